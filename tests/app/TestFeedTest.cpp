// The main window's Feed button on emulated scanners: the feed and aging
// test opens with the engineering controls when the keyword or [Debug]
// Aging asks for them, runs a feed test on the scanner's clock while the
// window's poll waits, and leaves the scanner idle and released with the
// poll restarted at once.
#include <string>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/selftest/CUDlgAging.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"

namespace test_feed_test {
namespace {

using adjust_window::Click;

constexpr UINT kMarkedPollMs = 777;

int Id(UINT id) { return static_cast<int>(id); }

class TestFeed : public AdjustWindow {};

TEST_F(TestFeed, FeedButtonRunsTheTestAndThePollFollows) {
    struct Case {
        const char* name;
        int model;
        bool keyword;
        std::vector<std::string> modes;
    };
    const Case cases[] = {
        {"keyword", 22, true, {"None", "Feed", "Imitation Feed", "Aging"}},
        {"plain", 13, false, {"Feed", "Flatbed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(*emu::ModelProfile::FindByModelCode(c.model));
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.modes.testRun.pages = 2; });
        messages->Expect("Feed Test Finished.");
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                dlg.KillPollTimer(dlg.m_nTimerId);
                dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), kMarkedPollMs);
                DialogTester::OnNextModal([&](DialogTester& d) {
                    EXPECT_EQ(d.Title(), "Feed");
                    EXPECT_EQ(d.Items(Id(IDC_COMBO_TESTMODE)), c.modes);
                    EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
                    ASSERT_TRUE(d.Choose(Id(IDC_COMBO_TESTMODE), c.keyword ? 1 : 0));
                    ASSERT_TRUE(d.Click(Id(IDC_BUTTON_TESTSTART)));
                    for (int i = 0; i < 20 && d.IsTimerSet(CUDlgAging::kProgressTimerId); ++i) {
                        time->Advance(CUDlgAging::kProgressIntervalMs);
                        d.FireTimer(CUDlgAging::kProgressTimerId);
                    }
                    EXPECT_EQ(d.Text(Id(IDC_STATIC_FEEDCOUNT)), "Feed Count: 2");
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
                Click(dlg, IDC_BUTTON_TESTMODE);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                EXPECT_EQ(scanner->Status().scannerState, 0);
                EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = c.keyword ? 1 : 0; });
    }
}

// Opened from the Feed button: a status look that fails mid-run, or a
// stop the scanner refuses once, still ends the scanner's feed test before
// the dialog shows itself stopped; refused twice, the dialog stays running
// with STOP enabled and says the scanner may still be running, and STOP
// again ends it. Either way the scanner ends idle and released, and the
// poll waits until the dialog has closed.
TEST_F(TestFeed, TheFeedTestEndsAtTheScannerBeforeTheDialogShowsItStopped) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kStatusPage = 0x01;
    constexpr BYTE kModePage = 0x45;
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    struct Row {
        const char* name;
        bool statusRefused;  // else STOP is pressed
        int stopRefusals;
    };
    const Row rows[] = {
        {"status refused", true, 0},
        {"stop refused once", false, 1},
        {"stop refused twice", false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Attach(*emu::ModelProfile::FindByModelCode(22));
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.modes.testRun.pages = 100; });
        messages->AllowAny(IDOK);
        const size_t boxesBefore = messages->shown().size();
        const bool stopped = row.stopRefusals < 2;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& d) {
                    ASSERT_TRUE(d.Choose(Id(IDC_COMBO_TESTMODE), 1));
                    ASSERT_TRUE(d.Click(Id(IDC_BUTTON_TESTSTART)));
                    time->Advance(CUDlgAging::kProgressIntervalMs);
                    d.FireTimer(CUDlgAging::kProgressTimerId);
                    if (row.stopRefusals > 0)
                        scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, hardwareFault, row.stopRefusals);
                    if (row.statusRefused) {
                        scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, hardwareFault, 1);
                        time->Advance(CUDlgAging::kProgressIntervalMs);
                        d.FireTimer(CUDlgAging::kProgressTimerId);
                    } else {
                        ASSERT_TRUE(d.Click(Id(IDC_BUTTON_TESTEND)));
                    }
                    scanner->WithRuntime([&](emu::DeviceRuntime& r) { EXPECT_EQ(r.modes.TestRunning(), !stopped); });
                    EXPECT_FALSE(scanner->ReservedBy().has_value());
                    EXPECT_EQ(d.Enabled(Id(IDC_BUTTON_TESTEND)), !stopped);
                    EXPECT_EQ(d.Enabled(IDCANCEL), stopped);
                    EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
                    if (!stopped) {
                        EXPECT_TRUE(d.SaveScreenshot(
                            (TestOutputDir() / "window_feed_stop_refused_twice.png").string()));
                        ASSERT_TRUE(d.Click(Id(IDC_BUTTON_TESTEND)));
                    }
                    scanner->WithRuntime([](emu::DeviceRuntime& r) { EXPECT_FALSE(r.modes.Running()); });
                    EXPECT_TRUE(d.Enabled(IDCANCEL));
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
                Click(dlg, IDC_BUTTON_TESTMODE);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
                Close(t);
            },
            [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
        int stillRunningBoxes = 0;
        for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
            stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
        EXPECT_EQ(stillRunningBoxes, stopped ? 0 : 1);
        scanner->Faults().Clear();
    }
}

}  // namespace

}  // namespace test_feed_test
