#pragma once
// The differences the fault sweep (FaultSweepTest.cpp) finds that are not
// mended yet, one row a difference: "<code> <button> <dialog> | <fault> |
// <what it left>". They are no verdict: each is to be mended, or kept in
// FaultSweepKept.h with its reason. The sweep checks the rows exactly, so a
// mend takes its rows out.
#include <set>
#include <string>

namespace fault_sweep_test {

// clang-format off
const std::set<std::string> kOpen = {
    // The capability page garbled at connection sets the warning-switch flag: the roller
    // page is read in its switch layout, which carries no paper-feed count, and the counter
    // write sends 0 over the count the scanner holds.
    "41 1059@inspection IDD_DLG_COUNTER_SETTING | connection command 28/93 garbled | block counters",
    "41 1059@inspection IDD_DLG_COUNTER_SETTING | connection command 28/93 garbled | block counters after step Close",
    "41 1059@inspection IDD_DLG_COUNTER_SETTING | connection command 28/93 garbled | block counters after step Write counter value",
    "41 1059@inspection IDD_DLG_COUNTER_SETTING | connection command 28/93 garbled | tried again, block counters",
};
// clang-format on

}  // namespace fault_sweep_test
