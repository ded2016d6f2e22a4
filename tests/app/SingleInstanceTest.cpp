// One running copy: the mutex, and a later start bringing the first copy's
// main window to the front.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "app/CHarrowfeldApp.h"
#include "app/CHarrowfeldDlg.h"
#include "platform/NamedMutexTesting.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/WindowActivation.h"
#include "support/ScopedEnv.h"

namespace single_instance_test {
namespace {

class CMarkedDlg : public CDialog {
public:
    CMarkedDlg() : CDialog(kTemplate) {}

private:
    static const DialogTemplate kTemplate;
};
const DialogTemplate CMarkedDlg::kTemplate = {
    "IDD_TEST_MARKED", 901, 120, 40, "First copy", {"MS Shell Dlg", 8},
    {{IDCANCEL, DlgCtl::PushButton, "Close", 63, 20, 50, 14}}};

// Every named mutex takes its lock through the call given, for the scope
// (null: the system's).
class ScopedLockCall {
public:
    explicit ScopedLockCall(LockCallFn call) { SetLockCallForTest(call); }
    ~ScopedLockCall() { SetLockCallForTest(nullptr); }
    ScopedLockCall(const ScopedLockCall&) = delete;
    ScopedLockCall& operator=(const ScopedLockCall&) = delete;
};

// A file system that keeps no locks refuses every one.
int NoLocksAvailable(int, struct flock*) {
    errno = ENOLCK;
    return -1;
}

class SingleCopy : public testing::Test, public AppEnvironment {
protected:
    void TearDown() override { EXPECT_TRUE(DialogTester::TakeProblems().empty()); }
};

TEST_F(SingleCopy, TheFirstHoldsTheMutexUntilItEnds) {
    SingleInstance first;
    EXPECT_EQ(first.Claim(kMultiCheckMutexName, kMainWindowProperty), SingleInstance::Result::First);
    EXPECT_TRUE(first.IsFirst());
    EXPECT_EQ(first.SocketPath(), NamedMutex::LockFilePath(kMultiCheckMutexName) + ".socket");
    EXPECT_TRUE(std::filesystem::exists(first.SocketPath()));
    {
        SingleInstance second;
        EXPECT_EQ(second.Claim(kMultiCheckMutexName, kMainWindowProperty), SingleInstance::Result::Other);
        EXPECT_FALSE(second.IsFirst());
    }
    first.Release();
    SingleInstance again;
    EXPECT_EQ(again.Claim(kMultiCheckMutexName, kMainWindowProperty), SingleInstance::Result::First);
    // No one listens any more on a released copy's name.
    again.Release();
    SingleInstance late;
    EXPECT_EQ(late.Claim("SomeOtherMutex", kMainWindowProperty), SingleInstance::Result::First);
}

// The lock file and the socket are made private whatever the umask, and the
// caller's umask is given back: what the window makes later (its error log)
// gets the user's usual rights.
TEST_F(SingleCopy, ClaimingLeavesTheCallersUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        const mode_t before = umask(mask);
        SingleInstance first;
        const SingleInstance::Result result = first.Claim(kMultiCheckMutexName, kMainWindowProperty);
        EXPECT_EQ(umask(before), mask);
        EXPECT_EQ(result, SingleInstance::Result::First);
    }
}

TEST_F(SingleCopy, ASecondStartRestoresAndRaisesTheMarkedWindow) {
    SingleInstance first;
    ASSERT_EQ(first.Claim(kMultiCheckMutexName, kMainWindowProperty), SingleInstance::Result::First);
    CMarkedDlg window;
    DialogTester::RunModal(window, [&](DialogTester& t) {
        EXPECT_EQ(FindWindowWithProp(kMainWindowProperty), nullptr);  // not marked yet
        window.SetProp(kMainWindowProperty, reinterpret_cast<LPVOID>(1));
        EXPECT_EQ(FindWindowWithProp(kMainWindowProperty), &window);
        window.ShowWindow(SW_MINIMIZE);
        ASSERT_TRUE(window.IsIconic());

        CHarrowfeldApp second;
        EXPECT_EQ(second.CheckSingleInstance(), 0);  // asks the first copy and ends
        for (int i = 0; i < 20 && window.IsIconic(); ++i) t.Pump();
        EXPECT_FALSE(window.IsIconic());
        t.Click(IDCANCEL);
    });
}

TEST_F(SingleCopy, WithoutARunningCopyThereIsNoOneToAsk) {
    SingleInstance lonely;
    EXPECT_FALSE(lonely.ActivateRunning(100));  // never claimed: no name
    SingleInstance other;
    {
        SingleInstance first;
        ASSERT_EQ(first.Claim(kMultiCheckMutexName, kMainWindowProperty), SingleInstance::Result::First);
        ASSERT_EQ(other.Claim(kMultiCheckMutexName, kMainWindowProperty), SingleInstance::Result::Other);
    }
    EXPECT_FALSE(other.ActivateRunning(100));  // the first copy has gone
}

// The runtime folder fails its check while a start claims the lock (the
// session's folder opened to others meanwhile): the socket lies beside the
// lock file the start holds, never in the shared temporary folder under a
// bare name of its own. The folder's rights flip all the while; each claim
// that holds the lock is looked at.
TEST_F(SingleCopy, TheSocketLiesBesideTheLockHeldWhenTheFolderChangesMeanwhile) {
    const std::filesystem::path runtime = program.path() / "flipping";
    const std::filesystem::path temp = program.path() / "tmp";
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(temp);
    chmod(runtime.c_str(), 0700);
    const ScopedEnv session("XDG_RUNTIME_DIR", runtime.string());
    const ScopedEnv temporary("TMPDIR", temp.string());
    const std::filesystem::path socket = runtime / (std::string(kMultiCheckMutexName) + ".lock.socket");
    std::atomic<bool> stop{false};
    std::thread flipping([&] {
        while (!stop) {
            chmod(runtime.c_str(), 0755);
            chmod(runtime.c_str(), 0700);
        }
    });
    int held = 0;
    // Sockets anywhere but beside the lock, and ones missing there; the
    // first claim that shows one ends the run.
    std::vector<std::string> misplaced;
    for (int i = 0; i < 3000 && held < 300 && misplaced.empty(); ++i) {
        SingleInstance start;
        if (start.Claim(kMultiCheckMutexName, kMainWindowProperty) != SingleInstance::Result::First) continue;
        ++held;
        for (const auto& entry : std::filesystem::directory_iterator(temp)) misplaced.push_back(entry.path().string());
        if (start.SocketPath() != socket.string() || !std::filesystem::exists(socket))
            misplaced.push_back("none at " + socket.string());
    }
    stop = true;
    flipping.join();
    chmod(runtime.c_str(), 0700);
    EXPECT_GT(held, 0);
    EXPECT_EQ(misplaced, std::vector<std::string>{});
}

// The runtime folder chosen at the start no longer serves when the lock is
// taken (changed meanwhile, or never one): the line that ends the run names
// the folder and why, not an empty lock path. Where the folder serves and
// the lock file cannot be made or locked, the line names the file and the
// system's reason.
TEST_F(SingleCopy, ALockThatCannotBeMadeForWantOfAPrivateFolderSaysWhichFolderAndWhy) {
    const std::filesystem::path open = program.path() / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    std::filesystem::create_directory_symlink(program.path() / "XDG_RUNTIME_DIR", program.path() / "link");
    // A sound folder where the lock file cannot be made: a folder at its name.
    const std::filesystem::path sound = program.path() / "sound";
    const std::filesystem::path lockFile = sound / (std::string(kMultiCheckMutexName) + ".lock");
    std::filesystem::create_directories(lockFile);
    std::filesystem::permissions(sound, std::filesystem::perms::owner_all);
    // A sound folder whose lock file is made, and its lock refused.
    const std::filesystem::path unlocked = program.path() / "unlocked";
    std::filesystem::create_directory(unlocked);
    std::filesystem::permissions(unlocked, std::filesystem::perms::owner_all);
    struct Case {
        std::optional<std::string> runtimeFolder;
        std::string what;
        LockCallFn lockCall = nullptr;
    };
    const Case cases[] = {
        {open.string(),
         "cannot be made: the runtime folder " + open.string() + " is not used: its rights are 0755, not 0700"},
        {(program.path() / "link").string(), "cannot be made: the runtime folder " +
                                                 (program.path() / "link").string() + " is not used: it is a symbolic link"},
        {(program.path() / "missing").string(), "cannot be made: the runtime folder " +
                                                    (program.path() / "missing").string() +
                                                    " is not used: it cannot be examined: No such file or directory"},
        {std::nullopt, "cannot be made: no runtime folder is named"},
        {"relative", "cannot be made: no runtime folder is named"},
        // The system's reason, as for the folder.
        {sound.string(), lockFile.string() + " cannot be made: Is a directory"},
        {unlocked.string(),
         (unlocked / (std::string(kMultiCheckMutexName) + ".lock")).string() + " cannot be made: No locks available",
         &NoLocksAvailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtimeFolder.value_or("(unset)"));
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtimeFolder);
        const ScopedLockCall lockCall(c.lockCall);
        CHarrowfeldApp app;
        int exitCode = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.CheckSingleInstance(&exitCode), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "harrowfeld: the single-instance lock " + c.what + "; nothing is done\n");
        EXPECT_EQ(exitCode, 3);
        EXPECT_FALSE(app.m_hMultiCheckMutex.IsFirst());
    }
    EXPECT_TRUE(std::filesystem::is_empty(open));
}

}  // namespace

}  // namespace single_instance_test
