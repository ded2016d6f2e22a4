// The main window's two Sensor sensitive level buttons against emulated
// scanners: the Test group's opens the levels without the adjustment for
// codes 55 and 56, the Adjust group's with it; both hand the dialog the
// window's scanner and engineering keyword, stop the poll meanwhile and
// restart it at once. (The Test group's button of the families of 57-61
// runs the stacker motor test: TestStartStopTest.cpp.)
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/CommandConventions.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgSnsLevel.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/FaultInjector.h"
#include "platform/ui/WaitCursor.h"
#include "support/EmulatedTime.h"

namespace adjust_sensor_level_test {
namespace {

using Dlg = CUDlgSnsLevel;
constexpr int kAdjust = static_cast<int>(IDC_BUTTON_SNSLEV_ADJUST);

using adjust_window::Click;

class AdjustSensorLevel : public AdjustWindow {
protected:
    void Attach(int model) { AdjustWindow::Attach(*emu::ModelProfile::FindByModelCode(model)); }
};

TEST_F(AdjustSensorLevel, EachButtonOpensTheLevelsOnTheWindowsScannerWithItsAdjustFlag) {
    const struct {
        int model;
        UINT button;
        int adjustEnabled;
        bool adjustShown;
    } cases[] = {
        {55, IDC_BUTTON_SNSLEVTEST, 0, false},
        {55, IDC_BUTTON_KEYLEVEL2, 1, true},
        {45, IDC_BUTTON_SNSLEVTEST, 0, true},
        {62, IDC_BUTTON_KEYLEVEL2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " button " << c.button);
        Attach(c.model);
        bool opened = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* levels = dynamic_cast<Dlg*>(&d.Window());
                opened = levels != nullptr;
                ASSERT_TRUE(opened);
                EXPECT_EQ(levels->m_pScanner, &dlg.m_scanner);
                EXPECT_EQ(levels->m_bAdjustEnabled, c.adjustEnabled);
                EXPECT_EQ(levels->m_nOption, 0);
                EXPECT_FALSE(t.IsTimerSet(kPollTimerId));  // the poll waits for the dialog
                EXPECT_TRUE(IsWaitCursorShown());
                EXPECT_EQ(d.Enabled(kAdjust), c.adjustShown);
                if (c.model == 45 && c.button == IDC_BUTTON_SNSLEVTEST) {
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_sensor_level_m45.png").string()));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, c.button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_FALSE(IsWaitCursorShown());
            Close(t);
        });
        EXPECT_TRUE(opened);
    }
}

TEST_F(AdjustSensorLevel, TheAdjustButtonRunsTheScannersAdjustmentWithTheEngineeringKeyword) {
    Attach(45);
    Run(
        [&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* levels = dynamic_cast<Dlg*>(&d.Window());
                ASSERT_NE(levels, nullptr);
                EXPECT_EQ(levels->m_nOption, 1);
                const std::string before = d.Text(static_cast<int>(IDC_STATIC_SNSLEV_WAIT_ILLUM));
                EXPECT_TRUE(d.Click(kAdjust));  // no cleaning prompt with the keyword
                for (int i = 0; i < Dlg::kAdjustPollLimit && d.IsTimerSet(Dlg::kAdjustTimerId); ++i) {
                    time->Advance(Dlg::kAdjustPollMs);
                    d.FireTimer(Dlg::kAdjustTimerId);
                }
                EXPECT_NE(d.Text(static_cast<int>(IDC_STATIC_SNSLEV_WAIT_ILLUM)), before);
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_KEYLEVEL2);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            Close(t);
        },
        [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
}

// One status look of the running adjustment fails or comes back short (the
// first, the second or a later one): the scanner is not lost, and it has no
// command that stops the adjustment. The dialog takes the reservation the
// refusal gave back again before its next look, watches the run to its end
// and shows the levels it left; the scanner is idle and released when the
// dialog closes, and nothing went out unreserved.
TEST_F(AdjustSensorLevel, ALostStatusLookDuringTheAdjustmentIsFollowedToTheRunsEnd) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kStatusPage = 0x01;
    constexpr BYTE kExecutePage = 0x40;
    constexpr BYTE kReserveUnit = 0x16;
    const emu::SenseData refused{.key = 0x04, .asc = 0x44};
    const std::vector<BYTE> startBlock{0xE1, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    const std::vector<BYTE> startData{0x82, 0x00};
    const struct Family {
        int model;
        UINT button;
    } families[] = {{1, IDC_BUTTON_SNSLEVTEST}, {57, IDC_BUTTON_KEYLEVEL2}, {62, IDC_BUTTON_KEYLEVEL2},
                    {84, IDC_BUTTON_KEYLEVEL2}};
    enum class Lost { Fails, Short };
    for (const Family& f : families) {
        for (const Lost lost : {Lost::Fails, Lost::Short}) {
            for (const int look : {1, 2, 7}) {
                SCOPED_TRACE(testing::Message() << f.model << (lost == Lost::Fails ? " fails" : " short") << " #"
                                                << look);
                Attach(f.model);
                // A new scanner holds no levels of an adjustment of its own.
                ASSERT_FALSE(scanner->StoredBlock("page.33").has_value());
                messages->Expect("");  // the lost look's own message
                bool opened = false;
                Run(
                    [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                        ASSERT_EQ(dlg.m_scanner.valid, 1);
                        t.Pump();
                        DialogTester::OnNextModal([&](DialogTester& d) {
                            auto* levels = dynamic_cast<Dlg*>(&d.Window());
                            opened = levels != nullptr;
                            ASSERT_TRUE(opened);
                            WireLog::Get().Clear();
                            const std::size_t unreserved = scanner->UnreservedCount();
                            if (lost == Lost::Fails)
                                scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, refused, 1, look - 1);
                            else
                                scanner->Faults().ReplaceReplyOnPage(kVendorRead, kStatusPage, {0x04, 0x00, 0x00},
                                                                     1, look - 1);
                            ASSERT_TRUE(d.Click(kAdjust));
                            int looks = 0;
                            for (; looks < Dlg::kAdjustPollLimit && d.IsTimerSet(Dlg::kAdjustTimerId); ++looks) {
                                time->Advance(Dlg::kAdjustPollMs);
                                d.FireTimer(Dlg::kAdjustTimerId);
                                if (looks == look) {
                                    EXPECT_FALSE(d.Enabled(IDCANCEL)) << "the run goes on after the lost look";
                                    if (f.model == 57 && lost == Lost::Fails && look == 2) {
                                        EXPECT_TRUE(d.SaveScreenshot(
                                            (TestOutputDir() / "adjust_sensor_level_lost_look.png").string()));
                                    }
                                }
                            }
                            EXPECT_GT(looks, look);
                            bool busy = true;
                            scanner->WithRuntime([&](emu::DeviceRuntime& r) { busy = r.modes.TimedRunBusy(); });
                            EXPECT_FALSE(busy) << "the dialog shows itself idle only once the run has ended";
                            EXPECT_EQ(scanner->UnreservedCount(), unreserved) << "a command went out unreserved";
                            EXPECT_EQ(levels->m_bReserved, 0);
                            EXPECT_EQ(levels->m_bStop, 0);
                            EXPECT_TRUE(d.Enabled(IDCANCEL));
                            std::vector<std::vector<BYTE>> starts;
                            for (const WireCommand& c : WireLog::Get().Commands()) {
                                if (c.cdb.size() < 3 || c.cdb[0] != kVendorWrite || c.cdb[2] != kExecutePage) continue;
                                EXPECT_EQ(c.cdb, startBlock);
                                starts.push_back(c.dataOut);
                            }
                            EXPECT_EQ(starts, std::vector<std::vector<BYTE>>{startData});
                            // The lost look gave the reservation back; it was taken again.
                            EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kReserveUnit), 2);
                            EXPECT_TRUE(d.Click(IDCANCEL));
                        });
                        Click(dlg, f.button);
                        EXPECT_EQ(DialogTester::PendingScripts(), 0);
                        EXPECT_FALSE(scanner->ReservedBy().has_value());
                        Close(t);
                    },
                    [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
                scanner->Faults().Clear();
                EXPECT_TRUE(opened);
                EXPECT_EQ(messages->pending(), 0u);
                EXPECT_TRUE(scanner->StoredBlock("page.33").has_value()) << "the run finished and left its levels";
            }
        }
    }
}

}  // namespace

}  // namespace adjust_sensor_level_test
