// The level measurements run on the peak timer, not in a loop of START's:
// while a dialog measures, the window takes the messages posted to it, so
// a STOP posted in the middle of a measurement ends it.
#include <functional>
#include <string>

#include "LevelDialogFixture.h"
#include "device/model/CGainLevels.h"
#include "device/model/CLedLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CDlgCcdLevel.h"
#include "dialogs/adjust/CDlgCisLevel.h"
#include "dialogs/adjust/CUDlgBlackLevel.h"
#include "dialogs/adjust/CUDlgCISLevel.h"

namespace level_measurement_window_test {
class LevelMeasurementWindow : public LevelDialog {
public:
    // Starts the measurement of `dlg`, lets a peak tick run, posts STOP and
    // checks that the window handles it while the scanner still measures.
    void StopPostedDuringMeasurement(CDialog& dlg) {
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            ASSERT_TRUE(Measuring());
            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            t.Window().PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_STOP, BN_CLICKED), 0);
            EXPECT_TRUE(Measuring());
            t.Pump();
            EXPECT_FALSE(Measuring());
            EXPECT_FALSE(t.IsTimerSet(kPeakTimer));
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
};

TEST_F(LevelMeasurementWindow, StopPostedDuringEachMeasurementIsHandled) {
    struct Case {
        const char* dialog;
        int model;
        std::function<void(LevelMeasurementWindow&, CScannerInfo&)> run;
    };
    const Case cases[] = {
        {"CCD gains", 37,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CGainLevels levels(&info);
             ASSERT_EQ(levels.ReadGains(), 1);
             CDlgCcdLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
        {"CIS gains", 17,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CGainLevels levels(&info);
             ASSERT_EQ(levels.ReadGains(), 1);
             CDlgCisLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
        {"black level", 5,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CLedLevels levels(&info);
             CUDlgBlackLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
        {"LED level", 5,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CLedLevels levels(&info);
             CUDlgCISLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(Open(c.model));
        c.run(*this, info);
    }
}

}  // namespace level_measurement_window_test
