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
};
// clang-format on

}  // namespace fault_sweep_test
