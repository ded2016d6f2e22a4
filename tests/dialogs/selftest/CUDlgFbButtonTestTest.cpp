// The flatbed option unit's start-button test against an emulated scanner:
// polls on its timer until the button is pressed, stops on a failed read,
// and Retry waits again.
#include <gtest/gtest.h>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgFbButtonTest.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_fb_button_test_test {
namespace {

constexpr UINT_PTR kTimer = CUDlgFbButtonTest::kPollTimerId;
constexpr int kResult = static_cast<int>(IDC_STATIC_BUTTON_ON);

// Each test starts with an emulated scanner whose option unit is attached, and changes that unit
// through Unit() while the dialog is open.
class FbButton : public TestDialog {
protected:
    void SetUp() override {
        TestDialog::SetUp();
        OpenScanner(*emu::ModelProfile::FindByModelCode(42));
        // A fatal failure here makes gtest skip the test body, so no script runs without a
        // scanner.
        ASSERT_TRUE(scanner);
        Unit([](emu::OptionUnit& u) { u.attached = true; });
    }
    void TearDown() override {
        // The dialog is a local of Run() and is gone by now, so a count other than 0 means a
        // session was left open.
        EXPECT_EQ(DeviceSessionOpen, 0);
        TestDialog::TearDown();
    }
    void Unit(const std::function<void(emu::OptionUnit&)>& change) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { change(r.optionUnit); });
    }
    // The scanner is set before the dialog opens, and pending messages are pumped before the
    // script starts. Each script closes the dialog itself with IDCANCEL.
    void Run(const std::function<void(DialogTester&)>& script) {
        CUDlgFbButtonTest dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(t);
        });
    }
};

TEST_F(FbButton, WaitsUntilThePressIsSeenAndRetryWaitsAgain) {
    Run([&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Start Button Test");
        EXPECT_FALSE(t.Enabled(IDOK));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.FireTimer(kTimer));  // not pressed: still waiting
        EXPECT_EQ(t.Text(kResult), "");
        Unit([](emu::OptionUnit& u) { u.buttonPressed = true; });
        ASSERT_TRUE(t.FireTimer(kTimer));
        EXPECT_EQ(t.Text(kResult), "Button ON was detected.");
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Enabled(IDOK));
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("flatbed", "button_on")));

        // Released before Retry, so the new wait does not begin with the button still down.
        Unit([](emu::OptionUnit& u) { u.buttonPressed = false; });
        ASSERT_TRUE(t.Click(IDOK));  // Retry
        EXPECT_EQ(t.Text(kResult), "");
        EXPECT_FALSE(t.Enabled(IDOK));
        EXPECT_TRUE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(FbButton, AFailedReadEndsTheWait) {
    messages->AllowAny(IDOK);
    Run([&](DialogTester& t) {
        // One good poll first, so the failure comes in the middle of a wait.
        ASSERT_TRUE(t.FireTimer(kTimer));
        Unit([](emu::OptionUnit& u) { u.attached = false; });
        ASSERT_TRUE(t.FireTimer(kTimer));
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Enabled(IDOK));
        // A detected press also stops the timer and enables Retry; only the empty result tells the
        // failure apart.
        EXPECT_EQ(t.Text(kResult), "");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

}  // namespace

}  // namespace cu_dlg_fb_button_test_test
