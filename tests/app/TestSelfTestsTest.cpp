// The Memory and roller pressure buttons of the main window on emulated
// scanners: which dialog each model gets, a memory test started and
// stopped from it (the scanner idle and released afterwards), and the
// status poll stopped while the dialog is open and restarted after it.
#include <string>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/SelfTestRunDialog.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"

namespace test_self_tests_test {
namespace {

using adjust_window::Click;

constexpr UINT kMarkedPollMs = 777;

}  // namespace

class TestSelfTests : public MainWindow {
protected:
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(TestSelfTests, EachModelGetsItsDialogAndThePollFollowsIt) {
    struct Case {
        int model;
        UINT button;
        const char* title;
        const char* shot;  // a picture while it runs, or ""
    };
    const Case cases[] = {
        {1, IDC_BUTTON_MEMORY_TEST, "Memory", "test_memory_running.png"},
        {62, IDC_BUTTON_MEMORY_TEST, "Memory", ""},
        {22, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Ionizer Test", "test_ionizer_running.png"},
        {45, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Ionizer Test", ""},
        {74, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Int.Clock Test", "test_clock.png"},
        {67, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Int.Clock Test", ""},
        {84, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Int.Clock Test", ""},
        {1, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Roller pressure sensor level", "test_roller_pressure.png"},
        {62, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "Roller pressure sensor level", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " button " + std::to_string(c.button));
        RemoveScanners();
        scanner = AddProfile(c.model);
        ASSERT_TRUE(scanner);
        const std::string title = c.title;
        const bool selfTest = title == "Memory" || title == "Ionizer Test";
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.modelCode, c.model);
            t.Pump();
            dlg.KillPollTimer(dlg.m_nTimerId);
            dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), kMarkedPollMs);
            DialogTester::OnNextModal([&](DialogTester& d) {
                EXPECT_EQ(d.Title(), title);
                EXPECT_FALSE(t.IsTimerSet(kPollTimerId)) << "the window's poll waits for the dialog";
                if (selfTest) {
                    // Started and looked at once; Escape waits for the
                    // verdict, after which Close ends the dialog.
                    ASSERT_TRUE(d.Click(static_cast<int>(IDC_SELFTEST_BUTTON_GO)));
                    ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kStartTimerId));
                    ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kPollTimerId));
                    EXPECT_EQ(scanner->Status().scannerState, emu::kStateBusy);
                    EXPECT_NE(d.Text(static_cast<int>(IDC_SELFTEST_EDIT_STATUS)).find(" sec"), std::string::npos);
                    if (*c.shot) {
                        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / c.shot).string()));
                    }
                    EXPECT_TRUE(d.PressEscape());
                    ASSERT_TRUE(d.IsOpen()) << "closed under the running test";
                    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.selfTests.endsAt = 0; });
                    ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kPollTimerId));
                    EXPECT_EQ(d.Text(static_cast<int>(IDC_SELFTEST_EDIT_STATUS)), "Completed. Result: OK.");
                    EXPECT_TRUE(d.Click(IDCANCEL));
                    return;
                }
                if (*c.shot) {
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / c.shot).string()));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, c.button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(scanner->Status().scannerState, 0) << "the scanner is left idle";
            Close(t);
        });
    }
}

}  // namespace test_self_tests_test
