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

}  // namespace

}  // namespace adjust_sensor_level_test
