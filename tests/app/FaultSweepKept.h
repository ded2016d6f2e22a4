#pragma once
// The differences the fault sweep (FaultSweepTest.cpp) finds and keeps,
// each group with the reason it is sound, one row a difference: "<code>
// <button> <dialog> | <fault> | <what it left>". The sweep checks the rows
// exactly: a new difference fails, and so does a row that no longer occurs.
#include <set>
#include <string>
#include <vector>

namespace fault_sweep_test {

struct KeptGroup {
    std::set<std::string> rows;
};

// clang-format off
const std::vector<KeptGroup> kKept = {
    {
        // An adjustment page garbled to all 0xFF: every position, length and width value travels
        // as signed tenths of a millimetre, and 0xFF (-0.1) lies inside every field's limits; the
        // double-feed send levels run 0-255 and 0xFF is a code of both frequency lists. No dialog
        // can tell this reply from a real one: it shows the values, and OK or a run's put-back
        // writes what was shown; tried again, the scanner keeps what the technician confirmed.
        {
            "28 1027 IDD_DLG_ADJUSTING | command E0/30 garbled | block adjust",
            "28 1027 IDD_DLG_ADJUSTING | command E0/30 garbled | block adjust after step (its timers)",
            "28 1027 IDD_DLG_ADJUSTING | command E0/30 garbled | block adjust after step OK",
            "28 1027 IDD_DLG_ADJUSTING | command E0/30 garbled | tried again, block adjust",
            "57 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | command E0/30 garbled | block adjust",
            "57 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | command E0/30 garbled | tried again, block adjust",
            "62 1006 IDD_DLG_SETADJUST | command E0/30 garbled | block adjust",
            "62 1006 IDD_DLG_SETADJUST | command E0/30 garbled | tried again, block adjust",
        }},
    {
        // The double-feed settings garbled to all 0xFF: the send levels run 0-255 and 0xFF is a
        // code of both frequency lists, so the reply is one the scanner could give; the dialog
        // shows it and START writes what it showed.
        {
            "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | command E0/47 garbled | block dfsettings",
            "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | command E0/47 garbled | block dfsettings after step Close",
            "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | command E0/47 garbled | block dfsettings after step START",
            "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | command E0/47 garbled | block dfsettings after step STOP",
            "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | command E0/47 garbled | tried again, block dfsettings",
        }},
    {
        // The bent-paper levels garbled to all 0xFF: a level runs from the lower limit to 255, so
        // 255 is a level the scanner could hold; the dialog shows it and OK writes it.
        {
            "58 1071 IDD_DLG_PAPER_BENT_ADJUST | command E0/4C garbled | block bentpaper",
            "58 1071 IDD_DLG_PAPER_BENT_ADJUST | command E0/4C garbled | block bentpaper after step OK",
        }},
    {
        // The shading image garbled to all 0xFF while Get Shading Data reads it: 0xFF is what an
        // erased flash area holds and the fill byte of the shading images, so the scanner could
        // give it. Get saves it in the file the technician chose, and Put writes that file back
        // as the technician asked; the dialog cannot tell it from the scanner's own.
        {
            "71 1060@engineering IDD_DLG_SHADING_DATA | command F0/00 garbled | block flash.a00",
            "71 1060@engineering IDD_DLG_SHADING_DATA | command F0/00 garbled | block flash.a00 after step Close",
            "71 1060@engineering IDD_DLG_SHADING_DATA | command F0/00 garbled | block flash.a00 after step Put Shading Data",
            "71 1060@engineering IDD_DLG_SHADING_DATA | command F0/00 garbled | said done, block flash.a00 not written",
            "71 1060@engineering IDD_DLG_SHADING_DATA | command F0/00 garbled | tried again, block flash.a00",
        }},
};
// clang-format on

}  // namespace fault_sweep_test
