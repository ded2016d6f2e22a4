#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/NamedMutex.h"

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

}  // namespace

}  // namespace named_mutex_test
