// The scanner's test run (operation mode 4) paced on the emulator's clock:
// pages fed one a page time, the run's end with the script's code and
// detail, no paper at once, aging and flatbed runs that go on until
// stopped, a stop that keeps the count, and the command-counted pace that
// the wire tests still ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulator/OperationModes.h"
#include "emulator/VendorPages.h"

namespace test_run_pacing_test {
namespace {

using emu::OperationModes;
using emu::StatusPage;

// Operation mode 4 with the top bit set starts the run, and the same mode number without that bit
// stops it: 0x84 is 0x80 | 4.
constexpr std::uint8_t kStart = 0x84;
constexpr std::uint8_t kStop = 0x04;

struct Look {
    std::uint64_t at;        // ms after the start
    std::uint8_t state;      // status byte 0
    std::uint8_t code;       // status byte 4
    std::uint32_t pages;     // status bytes 8-11
};

// The looks of one case share one run and one running total, so they have to be listed in rising
// order of time.
struct Case {
    const char* name;
    emu::TestRunScript script;
    std::uint8_t recordMode;
    std::vector<Look> looks;
};

TEST(TestRunPacing, PagesFollowTheClockAndTheRunEndsAsScripted) {
    const std::uint8_t busy = emu::kStateBusy;
    const Case cases[] = {
        {"feed_test", {.pageMs = 1500, .pages = 3}, 1,
         {{0, busy, 0, 0}, {1499, busy, 0, 0}, {1500, busy, 0, 1}, {4400, busy, 0, 2}, {4500, 0, 0x10, 3},
          {90000, 0, 0x10, 3}}},
        {"no_paper", {.pageMs = 1500, .pages = 0}, 1, {{0, 0, 0x10, 0}}},
        {"cancelled_at_scanner", {.pageMs = 1000, .pages = 2, .endCode = 0x0A}, 2, {{1000, busy, 0, 1}, {2000, 0, 0x0A, 2}}},
        {"unknown_code", {.pageMs = 1000, .pages = 1, .endCode = 0x77}, 1, {{5000, 0, 0x77, 1}}},
        {"aging_goes_on", {.pageMs = 1500, .pages = 3}, 3, {{60000, busy, 0, 40}, {600000, busy, 0, 400}}},
        {"flatbed_goes_on", {.pageMs = 2000, .pages = 1}, 5, {{10000, busy, 0, 5}}},
        {"aging_told_to_end", {.pageMs = 1500, .pages = 3, .endlessRunsEnd = true}, 3, {{60000, 0, 0x10, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationModes modes;
        modes.testRun = c.script;
        StatusPage status;
        // A start time other than zero shows that page times count from the run's own start and
        // not from the clock's zero.
        const std::uint64_t startedAt = 12345;
        modes.Apply(kStart, 0, status);
        // Apply is given no time, so this first AdvanceTestRun call is what ties the run to the
        // clock. Without it the first look would be taken as the start.
        std::uint32_t fedTotal = modes.AdvanceTestRun(startedAt, c.recordMode, status);
        for (const Look& look : c.looks) {
            SCOPED_TRACE(look.at);
            // AdvanceTestRun returns only the pages fed since the call before, so the sum has to
            // match the count in the status page. In "feed_test" 4400 ms gives 4400 / 1500 = 2
            // pages, 4500 ms gives the third and ends the run, and the look at 90000 ms adds
            // nothing.
            fedTotal += modes.AdvanceTestRun(startedAt + look.at, c.recordMode, status);
            EXPECT_EQ(status.scannerState, look.state);
            EXPECT_EQ(status.errorCode[0], look.code);
            EXPECT_EQ(status.statusWord, look.pages);
            EXPECT_EQ(fedTotal, look.pages) << "each page reported once";
        }
    }
}

TEST(TestRunPacing, TheEndCarriesItsDetailAndARestartClearsIt) {
    OperationModes modes;
    // The detail is a 24-bit number that goes into status bytes 5 to 7, high byte first: 0x010203
    // becomes 01 02 03 behind the end code 0x11.
    modes.testRun = {.pageMs = 100, .pages = 1, .endCode = 0x11, .endDetail = 0x010203};
    StatusPage status;
    modes.Apply(kStart, 0, status);
    modes.AdvanceTestRun(0, 1, status);
    modes.AdvanceTestRun(100, 1, status);
    EXPECT_EQ((std::vector<std::uint8_t>(status.errorCode, status.errorCode + 4)),
              (std::vector<std::uint8_t>{0x11, 0x01, 0x02, 0x03}));
    // The restart needs no stop in between, as the first run has already ended. It clears code,
    // detail and page count before any time passes.
    modes.Apply(kStart, 0, status);
    EXPECT_EQ(status.scannerState, emu::kStateBusy);
    EXPECT_EQ((std::vector<std::uint8_t>(status.errorCode, status.errorCode + 4)),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(status.statusWord, 0u);
    EXPECT_EQ(modes.TestRunsStarted(), 2);
}

TEST(TestRunPacing, StopKeepsTheCountAndAStoppedRunFeedsNoMore) {
    OperationModes modes;
    modes.testRun = {.pageMs = 1000, .pages = 100};
    StatusPage status;
    modes.Apply(kStart, 0, status);
    modes.AdvanceTestRun(0, 1, status);
    // One long step catches up on all the pages due: 5000 / 1000 = 5.
    modes.AdvanceTestRun(5000, 1, status);
    // A stopped run leaves code 0, unlike a run that ends by itself with its scripted end code.
    modes.Apply(kStop, 0, status);
    EXPECT_EQ(status.scannerState, 0);
    EXPECT_EQ(status.errorCode[0], 0);
    EXPECT_EQ(status.statusWord, 5u);
    // The 45 seconds since the last step would have fed 45 more of the 100 pages.
    EXPECT_EQ(modes.AdvanceTestRun(50000, 1, status), 0u);
    EXPECT_EQ(status.statusWord, 5u);
    EXPECT_FALSE(modes.TestRunning());
}

TEST(TestRunPacing, CommandCountedPaceIgnoresTheClock) {
    OperationModes modes;
    // Two commands a page and two pages a test make the run end at the fourth Tick, the loop's
    // last.
    modes.commandsPerPage = 2;
    modes.pagesPerTest = 2;
    StatusPage status;
    modes.Apply(kStart, 0, status);
    EXPECT_EQ(modes.AdvanceTestRun(1000000, 1, status), 0u);
    EXPECT_EQ(status.statusWord, 0u);
    for (int i = 0; i < 4; ++i) modes.Tick(status);
    EXPECT_EQ(status.scannerState, 0);
    EXPECT_EQ(status.errorCode[0], emu::kEndCodeTestFinished);
    EXPECT_EQ(status.statusWord, 2u);
}

}  // namespace

}  // namespace test_run_pacing_test
