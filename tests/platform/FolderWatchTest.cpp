/*
 * Changes a temporary folder while a FolderWatch is open on it and compares the watch's generation
 * before and after. The count moves on another thread, so the tests that expect a change read it
 * first, make the change, then poll through WaitUntil instead of reading once. An empty generation
 * stands for a folder that can't be watched or whose watch was lost.
 */
#include "platform/FolderWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/TempDir.h"

namespace folder_watch_test {
namespace {

// The watching thread counts a change a moment after it happened: waits
// until `done` holds, at most a few seconds.
void WaitUntil(const std::function<bool()>& done) {
    // steady_clock keeps the limit right even if the system time is set meanwhile. Running out of
    // time reports nothing, so callers check the condition again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A lost watch ends the wait too, since an empty optional differs from a number; callers check
// has_value before they compare.
std::optional<std::uint64_t> GenerationAfter(const FolderWatch& watch, std::optional<std::uint64_t> before) {
    WaitUntil([&] { return watch.Generation() != before; });
    return watch.Generation();
}

TEST(FolderWatchTest, EveryChangeOfTheEntriesIsCounted) {
    TempDir dir;
    FolderWatch watch(dir.str());
    // The rows share one folder and depend on their order: sg3 must exist to be renamed, and sg4
    // to be removed.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"created", [&] { dir.Write("sg3", ""); }},
        {"renamed", [&] { std::filesystem::rename(dir.path() / "sg3", dir.path() / "sg4"); }},
        {"removed", [&] { std::filesystem::remove(dir.path() / "sg4"); }},
        {"folder created", [&] { std::filesystem::create_directory(dir.path() / "sub"); }},
    };
    for (const auto& c : cases) {
        const std::optional<std::uint64_t> before = watch.Generation();
        ASSERT_TRUE(before.has_value()) << c.what;
        c.change();
        const std::optional<std::uint64_t> after = GenerationAfter(watch, before);
        ASSERT_TRUE(after.has_value()) << c.what;
        // Asks only for a higher number, so a change may be counted more than once.
        EXPECT_GT(*after, *before) << c.what;
    }
}

TEST(FolderWatchTest, ChangesInsideAnEntryAreNotCounted) {
    TempDir dir;
    dir.Write("sg0", "a");
    FolderWatch watch(dir.str());
    const std::optional<std::uint64_t> before = watch.Generation();
    ASSERT_TRUE(before.has_value());
    dir.Write("sg0", "bb");
    // A created entry after the write proves the thread has read what came before it.
    dir.Write("sg1", "");
    const std::optional<std::uint64_t> after = GenerationAfter(watch, before);
    ASSERT_TRUE(after.has_value());
    // The one step is sg1's; had the write to sg0 counted as well, the generation would end up
    // higher.
    EXPECT_EQ(*after, *before + 1);
}

TEST(FolderWatchTest, AFolderThatCannotBeWatchedHasNoGeneration) {
    TempDir dir;
    dir.Write("file", "");
    for (const auto& path : {dir.path() / "absent", dir.path() / "file"})
        EXPECT_FALSE(FolderWatch(path.string()).Generation().has_value()) << path;
}

TEST(FolderWatchTest, AWatchLostWithItsFolderHasNoGeneration) {
    // A renamed folder is no longer the one at the path: its watch is lost too.
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> loseIt;
    } cases[] = {
        {"removed", [](const std::filesystem::path& folder) { std::filesystem::remove(folder); }},
        {"renamed",
         [](const std::filesystem::path& folder) { std::filesystem::rename(folder, folder.string() + ".old"); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto folder = dir.path() / "nodes";
        std::filesystem::create_directory(folder);
        FolderWatch watch(folder.string());
        // Without this, a watch that never started would pass the check below.
        ASSERT_TRUE(watch.Generation().has_value()) << c.what;
        c.loseIt(folder);
        WaitUntil([&] { return !watch.Generation().has_value(); });
        EXPECT_FALSE(watch.Generation().has_value()) << c.what;
    }
}

}  // namespace

}  // namespace folder_watch_test
