// Feed speed: the arrows step by 10 and stop at the model's limits, the
// models that take a share show "%", and a typed speed outside the limits
// keeps the dialog open with the range message.
#include <gtest/gtest.h>

#include <string>

#include "SettingsDialogFixture.h"
#include "dialogs/settings/CDlgFeedSpeed.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DialogTester.h"

namespace c_dlg_feed_speed_test {
namespace {

// Runs the feed speed dialog modally under a tester script, with the scanner and the speed placed
// in its public members beforehand and the outcome read from those members after it has closed.
// One test steps the arrows through a table of cases; the other types a speed, presses OK in vain
// and leaves by Cancel.
constexpr int kEdit = static_cast<int>(IDC_EDIT_FEED_SPEED);
constexpr int kSpin = static_cast<int>(IDC_SPIN_FEED_SPEED);
constexpr int kUnit = static_cast<int>(IDC_STATIC_FEED_SPEED);

struct StepCase {
    int model;
    UINT minimum;
    UINT maximum;
    UINT start;
    int steps;
    const char* unit;
    UINT shown;
};

class FeedSpeed : public SettingsDialog {};

TEST_F(FeedSpeed, ArrowsStepByTenWithinTheLimits) {
    // 1740 plus two steps of 10 would be 1760, so 1750 is expected; 20 less four steps would be
    // -20, so 10 is. 1000 less seven steps is 930, with no limit met.
    const StepCase cases[] = {
        {20, 10, 100, 50, 3, "%", 80},      {20, 10, 100, 90, 5, "%", 100},
        {20, 10, 100, 20, -4, "%", 10},     {33, 500, 1750, 1740, 2, "PPS", 1750},
        {33, 500, 1750, 500, -1, "PPS", 500}, {33, 500, 1750, 1000, -7, "PPS", 930},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.start) + " " + std::to_string(c.steps));
        CScannerInfo scanner;
        scanner.modelCode = static_cast<BYTE>(c.model);
        CDlgFeedSpeed dlg;
        dlg.m_pScanner = &scanner;
        dlg.m_nMin = c.minimum;
        dlg.m_nMax = c.maximum;
        dlg.m_nSpeed = c.start;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(kEdit), std::to_string(c.start));
            EXPECT_EQ(t.Text(kUnit), c.unit);
            // The sign of steps gives the direction and its size the number of presses: -4 is four
            // presses down.
            for (int i = 0; i < std::abs(c.steps); ++i) t.Spin(kSpin, c.steps > 0 ? 1 : -1);
            EXPECT_EQ(t.Text(kEdit), std::to_string(c.shown));
            // One row alone starts at 50, so the screenshot is taken once.
            if (c.start == 50) { EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("feedspeed", "percent"))); }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_nSpeed, c.shown);
    }
}

TEST_F(FeedSpeed, ASpeedOutsideTheLimitsIsRefusedAndNothingReturned) {
    CScannerInfo scanner;
    scanner.modelCode = 33;
    CDlgFeedSpeed dlg;
    dlg.m_pScanner = &scanner;
    dlg.m_nSpeed = 800;
    messages->Expect("500");
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Type(kEdit, "1800"));
        EXPECT_TRUE(t.Click(IDOK));
        EXPECT_TRUE(t.IsOpen());
        // The refused OK has left the dialog open, so Cancel has to end it; m_nSpeed must then
        // still be the 800 set before, not the typed 1800.
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.m_nSpeed, 800u);
}

}  // namespace

}  // namespace c_dlg_feed_speed_test
