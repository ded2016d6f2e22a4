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
        // writes what was shown.
        {
            "1 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "1 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "12 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "12 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "12 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
            "22 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "22 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "22 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
            "37 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "37 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "41 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "41 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "41 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
            "57 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "57 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "57 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
            "62 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "62 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "62 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
            "84 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
            "84 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
            "84 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
        }},
    {
        // The double-feed settings garbled to all 0xFF: the send levels run 0-255 and 0xFF is a
        // code of both frequency lists, so the reply is one the scanner could give; the dialog
        // shows it and START writes what it showed.
        {
            "12 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
            "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
            "41 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
            "57 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
            "62 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
            "84 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
        }},
    {
        // The bent-paper levels garbled to all 0xFF: a level runs from the lower limit to 255, so
        // 255 is a level the scanner could hold; the dialog shows it and OK writes it.
        {
            "22 1071 IDD_DLG_PAPER_BENT_ADJUST | read E0/4C garbled | block bentpaper",
            "57 1071 IDD_DLG_PAPER_BENT_ADJUST | read E0/4C garbled | block bentpaper",
            "84 1071 IDD_DLG_PAPER_BENT_ADJUST | read E0/4C garbled | block bentpaper",
        }},
    {
        // The operating-sound byte garbled to 0xFF: the switch is bit 0 alone, so the byte reads
        // as "reduce"; the dialog shows it and OK writes that switch.
        {
            "62 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/95 garbled | block sound",
        }},
};
// clang-format on

}  // namespace fault_sweep_test
