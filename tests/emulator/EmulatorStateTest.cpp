/*
 * Checks a store of named byte blocks that lives in a text file, or in memory when it is given no
 * path. Each test sets blocks and reads them back, from the same object or from a second one
 * opened on the same file. Set answers whether the block was stored as asked, so a failed save
 * returns false although Get already sees the new bytes.
 */
#include "emulator/EmulatorState.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace emulator_state_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EmulatorStateTest, BlocksSurviveInTheFile) {
    TempDir dir;
    const std::string file = (dir.path() / "s.state").string();
    {
        emu::EmulatorState state(file);
        EXPECT_TRUE(state.LoadError().empty()) << "a missing file is a fresh scanner";
        EXPECT_TRUE(state.Set("usbid", {0x00, 0xFF, 0x41}));
        EXPECT_TRUE(state.Set("empty", {}));
        // A repeated name replaces its block: the file ends with one usbid line, 1020, and no
        // trace of 00FF41.
        EXPECT_TRUE(state.Set("usbid", {0x10, 0x20}));
    }
    emu::EmulatorState again(file);
    EXPECT_EQ(again.Get("usbid"), (Bytes{0x10, 0x20}));
    EXPECT_EQ(again.Get("empty"), Bytes{});
    EXPECT_FALSE(again.Get("other").has_value());
    const std::map<std::string, Bytes> all = {{"empty", {}}, {"usbid", {0x10, 0x20}}};
    EXPECT_EQ(again.Blocks(), all);
    // Blocks are written in name order, not in the order set, with two hex digits a byte; the
    // empty block still gets its line, trailing space included.
    EXPECT_EQ(dir.Read("s.state"), "HarrowfeldEmulatorState 1\nempty \nusbid 1020\n");
}

TEST(EmulatorStateTest, BrokenFileIsReportedAndKept) {
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"no header", "usbid 0102\n"},
        {"odd hex", "HarrowfeldEmulatorState 1\nusbid 010\n"},
        {"not hex", "HarrowfeldEmulatorState 1\nusbid zz\n"},
        {"extra field", "HarrowfeldEmulatorState 1\nusbid 01 02\n"},
        {"other version", "HarrowfeldEmulatorState 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("s.state", c.content);
        emu::EmulatorState state((dir.path() / "s.state").string());
        EXPECT_FALSE(state.LoadError().empty());
        EXPECT_FALSE(state.Get("usbid").has_value());
        // Writes still work in memory but never replace the unreadable file.
        EXPECT_FALSE(state.Set("usbid", {1}));
        EXPECT_EQ(state.Get("usbid"), Bytes{1});
        EXPECT_FALSE(state.SaveError().empty());
        EXPECT_EQ(dir.Read("s.state"), c.content);
    }
}

TEST(EmulatorStateTest, UnwritableFolderIsReported) {
    emu::EmulatorState state("/nonexistent-folder/s.state");
    // A missing folder loads like a missing file; only the save fails.
    EXPECT_TRUE(state.LoadError().empty());
    EXPECT_FALSE(state.Set("usbid", {1}));
    EXPECT_FALSE(state.SaveError().empty());
    EXPECT_EQ(state.Get("usbid"), Bytes{1});
}

TEST(EmulatorStateTest, WithoutFileStaysInMemory) {
    emu::EmulatorState state;
    EXPECT_TRUE(state.Set("a", {7}));
    EXPECT_EQ(state.Get("a"), Bytes{7});
}

}  // namespace

}  // namespace emulator_state_test
