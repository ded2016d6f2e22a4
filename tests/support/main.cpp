// Test main: every test gets its own configuration, data and runtime folders,
// so registry values, locks and saved choices never leak between tests (a
// test program runs many tests in one process) or into the user's own, and a
// message box no test answers fails the test that shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

// Under the sanitizers (the test build): the leak suppressions of
// tests/lsan.supp, read before main runs, and a stack with every report.
// The program runs a test starts get the same suppressions through the
// environment.
extern "C" const char* __lsan_default_options() { return "suppressions=" HF_LSAN_SUPPRESSIONS; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

namespace {

// Points the user's folders (configuration, data, runtime, home) below root.
void UseFoldersBelow(const std::filesystem::path& root) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        std::filesystem::path dir = root / name;
        std::filesystem::create_directories(dir);
        setenv(name, dir.c_str(), 1);
    }
    // Private to the user (rights 0700), as a runtime folder must be to be used.
    std::filesystem::permissions(root / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
}

// Gives each test fresh folders of its own for its run, removed after it;
// between tests (a suite's set-up) the process's own folders hold.
class FoldersOfItsOwn : public testing::EmptyTestEventListener {
public:
    explicit FoldersOfItsOwn(std::filesystem::path processRoot) : m_processRoot(std::move(processRoot)) {}

    void OnTestStart(const testing::TestInfo&) override {
        m_testRoot.emplace();
        UseFoldersBelow(m_testRoot->path());
    }
    void OnTestEnd(const testing::TestInfo&) override {
        UseFoldersBelow(m_processRoot);
        m_testRoot.reset();
    }

private:
    std::filesystem::path m_processRoot;
    std::optional<TempDir> m_testRoot;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("LSAN_OPTIONS", __lsan_default_options(), 0);
    static TempDir home;  // lives until the process ends
    UseFoldersBelow(home.path());
    // Emulated scanners come only from what a test registers itself.
    unsetenv("HARROWFELD_EMULATOR");
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FoldersOfItsOwn(home.path()));
    // Under whatever a test installs: a message box that no test answers
    // fails its test at once instead of waiting for a person.
    ScriptedMessages noBoxExpected;
    return RUN_ALL_TESTS();
}
