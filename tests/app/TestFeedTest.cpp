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

}  // namespace

}  // namespace test_feed_test
