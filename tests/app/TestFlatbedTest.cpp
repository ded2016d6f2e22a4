// The main window's Flatbed button against an emulated scanner with the
// flatbed option unit attached: the test menu opens with the poll stopped,
// its carriage drive scans through the unit's own device, and the scanner
// is the current device again afterwards; the poll restarts at once.
#include <memory>
#include <string>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/selftest/CUDlgFbCarriageTest.h"
#include "dialogs/selftest/CUDlgFbFlatbedTest.h"
#include "dialogs/selftest/CUDlgFbTestStartStop.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"

namespace test_flatbed_test {
namespace {

using adjust_window::Click;

class TestFlatbed : public AdjustWindow {};

TEST_F(TestFlatbed, TheCarriageDriveScansThroughTheUnitAndTheScannerIsCurrentAgain) {
    Attach(*emu::ModelProfile::FindByModelCode(42));
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    WriteDorvik("CarriageTest=2\n");
    bool menuOpened = false;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        t.Pump();
        auto unit = AddProfile(44);
        ASSERT_TRUE(unit);
        DialogTester::OnNextModal([&](DialogTester& menu) {
            menuOpened = dynamic_cast<CUDlgFbFlatbedTest*>(&menu.Window()) != nullptr;
            ASSERT_TRUE(menuOpened);
            EXPECT_EQ(menu.Title(), "Flatbed Test");
            EXPECT_FALSE(t.IsTimerSet(kPollTimerId));  // the poll waits for the menu
            EXPECT_TRUE(menu.SaveScreenshot((TestOutputDir() / "test_flatbed_menu.png").string()));

            // The scanner itself does not answer during the carriage test:
            // the scans reach the unit.
            DialogTester::OnNextModal([&](DialogTester& c) {
                c.Pump();
                scanner->Faults().SetOffline(true);
                ASSERT_TRUE(c.Click(static_cast<int>(IDC_BUTTON_START)));
                for (int i = 0; i < 3 && c.IsTimerSet(CUDlgFbCarriageTest::kScanTimerId); ++i)
                    EXPECT_TRUE(c.FireTimer(CUDlgFbCarriageTest::kScanTimerId));
                EXPECT_EQ(c.Text(static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT)), "2");
                scanner->Faults().SetOffline(false);
                unit->Faults().SetOffline(true);
                EXPECT_TRUE(c.Click(IDCANCEL));
            });
            EXPECT_TRUE(menu.Click(static_cast<int>(IDC_BUTTON_FB_CARRIAGE_TEST)));
            EXPECT_EQ(DialogTester::PendingScripts(), 0);

            // With the unit gone, the LED test still reaches the scanner.
            DialogTester::OnNextModal([&](DialogTester& led) {
                led.Pump();
                EXPECT_EQ(led.Title(), "LED");
                ASSERT_TRUE(led.Click(static_cast<int>(IDC_BUTTON_START)));
                EXPECT_TRUE(led.IsTimerSet(CUDlgFbTestStartStop::kLedTimerId));
                ASSERT_TRUE(led.Click(static_cast<int>(IDC_BUTTON_STOP)));
                EXPECT_TRUE(led.Click(IDCANCEL));
            });
            EXPECT_TRUE(menu.Click(static_cast<int>(IDC_BUTTON_FB_LED_TEST)));
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_TRUE(menu.Click(IDCANCEL));
        });
        Click(dlg, IDC_BUTTON_FLATBED);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        unit->Faults().Clear();
        Close(t);
    });
    EXPECT_TRUE(menuOpened);
}

}  // namespace

}  // namespace test_flatbed_test
