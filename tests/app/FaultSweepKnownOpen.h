#pragma once
// The differences the fault sweep (FaultSweepTest.cpp) finds that are not
// mended yet, one a line: "<code> <button> <dialog> | <fault> | <what it
// left>". The sweep checks this list exactly: take a row out when its mend
// lands, and the sweep fails on a row whose difference no longer occurs.
#include <set>
#include <string>

namespace fault_sweep_test {

// clang-format off
const std::set<std::string> kKnownOpen = {
    "1 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "1 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "12 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "12 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "12 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "12 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "12 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
    "12 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
    "12 1057 IDD_DLG_ADJUSTING | read E0/A4 garbled | block shadingsource",
    "12 1057 IDD_DLG_ADJUSTING | read E0/A4 garbled | sent unreserved",
    "12 1069 IDD_DLG_COMPATIBLE | read E0/A2 garbled | block compatible",
    "22 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "22 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/9C garbled | block rollers",
    "22 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "22 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "22 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "22 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
    "22 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
    "22 1057 IDD_DLG_ADJUSTING | read E0/A4 garbled | block shadingsource",
    "22 1057 IDD_DLG_ADJUSTING | read E0/A4 garbled | sent unreserved",
    "22 1071 IDD_DLG_PAPER_BENT_ADJUST | read E0/4C garbled | block bentpaper",
    "37 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "37 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/9C garbled | block rollers",
    "37 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "37 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "37 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "37 1057 IDD_DLG_ADJUSTING | read E0/A4 garbled | block shadingsource",
    "41 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "41 1007 IDD_DLG_SETSLEEPMODE_QE_T4412R | connection read 28/93 fails | sent unreserved",
    "41 1023 IDD_DLG_SET_DEFAULT | connection read 28/93 fails | sent unreserved",
    "41 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "41 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "41 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "41 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
    "41 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
    "41 1057 IDD_DLG_SHADING_RESOL | read E0/A4 garbled | block shadingsource",
    "57 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "57 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/9C garbled | block rollers",
    "57 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/9D garbled | block feedassist",
    "57 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "57 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "57 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "57 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
    "57 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
    "57 1057 IDD_DLG_SHADING_RESOL | read E0/A4 garbled | block shadingsource",
    "57 1071 IDD_DLG_PAPER_BENT_ADJUST | read E0/4C garbled | block bentpaper",
    "62 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "62 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/95 garbled | block sound",
    "62 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/9C garbled | block rollers",
    "62 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "62 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "62 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "62 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
    "62 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
    "62 1057 IDD_DLG_SHADING_RESOL | read E0/A4 garbled | block shadingsource",
    "84 1006 IDD_DLG_SETADJUST | read E0/30 garbled | block adjust",
    "84 1010 IDD_DLG_ROLLER_MAITENANCE | read E0/9C garbled | block rollers",
    "84 1024 IDD_DLG_SET_SERIALNO | read E0/92 fails | sent unreserved",
    "84 1024 IDD_DLG_SET_SERIALNO | read E0/92 short | sent unreserved",
    "84 1027 IDD_DLG_ADJUSTING | read E0/30 garbled | block adjust",
    "84 1044 IDD_DLG_DOUBLEFEED_TEST2 | read E0/47 garbled | block dfsettings",
    "84 1050 IDD_DLG_DOUBLEFEED_ADJUST2 | read E0/30 garbled | block adjust",
    "84 1057 IDD_DLG_SHADING_RESOL | read E0/A4 garbled | block shadingsource",
    "84 1071 IDD_DLG_PAPER_BENT_ADJUST | read E0/4C garbled | block bentpaper",
};
// clang-format on

}  // namespace fault_sweep_test
