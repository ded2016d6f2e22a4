#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/NamedMutex.h"
#include "support/TempDir.h"

namespace named_mutex_test {
namespace {

TEST(NamedMutexTest, OneHolderAtATimeWithinAProcess) {
    NamedMutex first, second;
    EXPECT_FALSE(NamedMutex::Exists("TavrUtilityDeviceLockMutex"));
    EXPECT_EQ(first.Create("TavrUtilityDeviceLockMutex"), NamedMutex::Result::Created);
    EXPECT_TRUE(NamedMutex::Exists("TavrUtilityDeviceLockMutex"));
    EXPECT_EQ(second.Create("TavrUtilityDeviceLockMutex"), NamedMutex::Result::AlreadyExists);
    EXPECT_FALSE(second.IsHeld());
    // Another name is another mutex; a name with separators stays in the runtime folder.
    NamedMutex other;
    EXPECT_EQ(other.Create("Global\\Other/Name"), NamedMutex::Result::Created);
    first.Close();
    EXPECT_FALSE(NamedMutex::Exists("TavrUtilityDeviceLockMutex"));
    EXPECT_EQ(second.Create("TavrUtilityDeviceLockMutex"), NamedMutex::Result::Created);
    EXPECT_EQ(NamedMutex().Create(""), NamedMutex::Result::Failed);
}

TEST(NamedMutexTest, AnotherProcessSeesTheHolderUntilItDies) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        NamedMutex mutex;
        const char ok = mutex.Create("TavrSUtilityMultiCheckMutex") == NamedMutex::Result::Created ? 'y' : 'n';
        (void)!write(toParent[1], &ok, 1);
        char c;
        (void)!read(toChild[0], &c, 1);  // hold until the parent has looked
        _exit(0);                        // dies holding it: the lock goes with the process
    }
    char ok = 0;
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    NamedMutex mine;
    EXPECT_TRUE(NamedMutex::Exists("TavrSUtilityMultiCheckMutex"));
    EXPECT_EQ(mine.Create("TavrSUtilityMultiCheckMutex"), NamedMutex::Result::AlreadyExists);
    const char go = 'g';
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(mine.Create("TavrSUtilityMultiCheckMutex"), NamedMutex::Result::Created);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// The lock file is the user's alone, and a link at its name is never
// followed: the file is neither made where the link points nor locked there.
TEST(NamedMutexTest, TheLockFileIsPrivateAndALinkAtItsNameIsNotFollowed) {
    TempDir dir;
    NamedMutex fresh;
    ASSERT_EQ(fresh.Create("TavrUtilityDeviceLockMutex"), NamedMutex::Result::Created);
    EXPECT_EQ(ModeOf(NamedMutex::LockFilePath("TavrUtilityDeviceLockMutex")), 0600u);

    const std::string lockFile = NamedMutex::LockFilePath("TavrSUtilityMultiCheckMutex");
    const std::string existing = dir.Write("existing", "kept").string();
    for (const std::string& target : {dir.str() + "/made", existing}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(lockFile);
        ASSERT_EQ(symlink(target.c_str(), lockFile.c_str()), 0);
        NamedMutex linked;
        EXPECT_EQ(linked.Create("TavrSUtilityMultiCheckMutex"), NamedMutex::Result::Failed);
        EXPECT_FALSE(linked.IsHeld());
        EXPECT_FALSE(NamedMutex::Exists("TavrSUtilityMultiCheckMutex"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "made"));
    EXPECT_EQ(dir.Read("existing"), "kept");
}

// The lock file is made 0600 whatever the umask, and one already there with
// other rights (an earlier run's under another umask) is set back to 0600:
// rights that keep the user out would keep every later start from locking.
TEST(NamedMutexTest, TheLockFileIsExactly0600WhateverTheUmaskOrTheRightsItHad) {
    const std::string name = "TavrUtilityDeviceLockMutex";
    const std::string lockFile = NamedMutex::LockFilePath(name);
    struct Case {
        mode_t umask;
        int rightsBefore;  // -1: no file there yet
    };
    const Case cases[] = {{0277, -1}, {0777, -1}, {0, -1}, {022, 0400}, {022, 0}, {022, 0644}, {0777, 0200}};
    for (const Case& c : cases) {
        char trace[64];
        std::snprintf(trace, sizeof trace, "umask %04o, rights before %04o", static_cast<unsigned>(c.umask),
                      static_cast<unsigned>(c.rightsBefore));
        SCOPED_TRACE(c.rightsBefore < 0 ? std::string(trace, 10) + ", no file before" : trace);
        std::filesystem::remove(lockFile);
        if (c.rightsBefore >= 0) {
            std::ofstream(lockFile).put('\0');
            ASSERT_EQ(chmod(lockFile.c_str(), static_cast<mode_t>(c.rightsBefore)), 0);
        }
        const mode_t before = umask(c.umask);
        NamedMutex mutex;
        const NamedMutex::Result result = mutex.Create(name);
        // The caller's umask is given back: what it makes next gets its usual rights.
        EXPECT_EQ(umask(before), c.umask);
        EXPECT_EQ(result, NamedMutex::Result::Created);
        EXPECT_EQ(ModeOf(lockFile), 0600u);
        NamedMutex second;
        EXPECT_EQ(second.Create(name), NamedMutex::Result::AlreadyExists);
    }
}

// A runtime folder that is not private (here open to others) is no place
// for a lock: there is none, and nothing is made there or elsewhere.
TEST(NamedMutexTest, WithoutAPrivateRuntimeFolderThereIsNoMutex) {
    TempDir dir;
    const std::filesystem::path open = dir.path() / "open";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);  // the test main gives the next test a folder of its own
    EXPECT_EQ(NamedMutex::LockFilePath("TavrUtilityDeviceLockMutex"), "");
    NamedMutex mutex;
    EXPECT_EQ(mutex.Create("TavrUtilityDeviceLockMutex"), NamedMutex::Result::Failed);
    EXPECT_FALSE(mutex.IsHeld());
    EXPECT_FALSE(NamedMutex::Exists("TavrUtilityDeviceLockMutex"));
    EXPECT_TRUE(std::filesystem::is_empty(open));
}

}  // namespace

}  // namespace named_mutex_test
