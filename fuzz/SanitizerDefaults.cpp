// The sanitizers' settings of every fuzz target, as the test programs have
// them (tests/support/main.cpp), read before main runs in the replay and
// under the fuzzer alike: the leak suppressions of tests/lsan.supp, and a
// stack with every report of undefined behaviour.
extern "C" const char* __lsan_default_options() { return "suppressions=" HF_LSAN_SUPPRESSIONS; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
