#include "support/CommaLocale.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/ui/WndImpl.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Marks a child run under the locale.
constexpr const char* kChildMark = "HF_TEST_UNDER_COMMA_LOCALE";

struct Finished {
    int status = -1;     // the exit status; -1 when it did not end by itself
    int spawnError = 0;  // errno of a start that failed
    std::string output;  // standard output and error together
};

// Runs `argv` (looked up in PATH) with `env`, its output into `outputFile`.
Finished RunProgram(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& outputFile) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Finished finished;
    pid_t pid = -1;
    finished.spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (finished.spawnError != 0) return finished;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) finished.status = WEXITSTATUS(wstatus);
    std::ifstream in(outputFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    finished.output = text.str();
    return finished;
}

// This process's environment without the variables that choose a locale
// and those that split a test program into shards or name its report, so
// that a child runs all the tests it is given, under the locale it is given.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name == "LANG" || name == "LANGUAGE" || name == "LOCPATH" || name == kChildMark ||
            name.substr(0, 3) == "LC_" || name.substr(0, 6) == "GTEST_")
            continue;
        env.emplace_back(entry);
    }
    return env;
}

fs::path LocaleSources() {
    const char* i18n = std::getenv("I18NPATH");
    return fs::path(i18n && *i18n ? i18n : "/usr/share/i18n") / "locales";
}

}  // namespace

CommaLocale::CommaLocale() {
    if (!fs::exists(LocaleSources() / "de_DE")) {
        m_problem = "the locale source de_DE is not installed in " + LocaleSources().string();
        return;
    }
    const Finished built = RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", (m_dir.path() / kName).string()},
                                      ChildEnvironment(), m_dir.path() / "localedef.txt");
    if (built.spawnError == ENOENT) {
        m_problem = "localedef is not installed";
        return;
    }
    // localedef ends with 1 after mere warnings; the locale is there then.
    if (built.spawnError != 0 || built.status < 0 || built.status > 1 ||
        !fs::exists(m_dir.path() / kName / "LC_NUMERIC"))
        m_buildError = "localedef could not build " + std::string(kName) + ": " + built.output;
}

void CommaLocale::ExpectEachPasses(const std::vector<std::string>& tests) const {
    ASSERT_TRUE(m_problem.empty()) << m_problem;
    ASSERT_TRUE(m_buildError.empty()) << m_buildError;
    std::string filter;
    for (const std::string& test : tests) filter += (filter.empty() ? "" : ":") + test;
    std::vector<std::string> env = ChildEnvironment();
    env.push_back("LOCPATH=" + m_dir.str());
    env.push_back(std::string("LC_ALL=") + kName);
    env.push_back(std::string(kChildMark) + "=1");
    const Finished run =
        RunProgram({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + filter}, env,
                   m_dir.path() / "run.txt");
    ASSERT_EQ(run.spawnError, 0);
    // A name that matches no test would pass unseen.
    const bool eachPassed =
        run.status == 0 && run.output.find("[  PASSED  ] " + std::to_string(tests.size()) + " tests.") != std::string::npos;
    EXPECT_TRUE(eachPassed) << "exit status " << run.status << " of the run under " << kName << ":\n" << run.output;
}

bool CommaLocale::ThisRunIsUnderIt() { return std::getenv(kChildMark) != nullptr; }

void CommaLocale::ExpectTakenFromTheEnvironment() {
    ui_detail::EnsureApplication();
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    EXPECT_STREQ(ctype, kName);
}
