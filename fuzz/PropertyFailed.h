#pragma once
// Ends a fuzz target's run when a property of the code under test does not
// hold: says which one, then stops as a crash does, so that the fuzzer keeps
// the input and the replay test fails on it.
#include <cstdio>

[[noreturn]] inline void PropertyFailed(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}
