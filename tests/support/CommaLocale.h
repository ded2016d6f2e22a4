#pragma once
// A locale that writes numbers with a decimal comma (German), built into a
// folder of its own with the C library's localedef: the test machines have
// only the C locales installed. A test runs tests of its own program again in
// a child process under it, as a technician whose desktop is set to German
// starts the program.
#include <string>
#include <vector>

#include "support/TempDir.h"

class CommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    // Builds the locale; Problem() says why not where this machine lacks
    // localedef or the locale's sources (a test skips then).
    CommaLocale();

    const std::string& Problem() const { return m_problem; }

    // Runs this test program again with only the named tests, under the
    // locale taken from the environment (LC_ALL); expects each to pass there.
    void ExpectEachPasses(const std::vector<std::string>& tests) const;

    // Whether this process is such a run. A test named to it checks there,
    // with ExpectTakenFromTheEnvironment, that the locale is in force.
    static bool ThisRunIsUnderIt();
    // Starts the application as the program does and expects the process's
    // character locale to be the comma one: what the program then shows and
    // reads is what a technician with that locale sees.
    static void ExpectTakenFromTheEnvironment();

private:
    TempDir m_dir;
    std::string m_problem;     // what this machine lacks to build it
    std::string m_buildError;  // what localedef said when it could not
};
