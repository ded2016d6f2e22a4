// The Memory and roller pressure buttons of the main window on emulated
// scanners: which dialog each model gets, a memory test started and
// stopped from it (the scanner idle and released afterwards), the status
// poll stopped while the dialog is open and restarted after it, and a
// memory or ionizer test that a failed look or the time-out stops.
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgFeedRollerPressureLevel.h"
#include "dialogs/selftest/SelfTestRunDialog.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/FaultInjector.h"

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

class TestSelfTestStops : public AdjustWindow {
protected:
    int RunningTest() {
        int mode = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { mode = r.selfTests.runningMode; });
        return mode;
    }
};

// Opened from its main-window button: a status look that fails mid-run,
// or the time-out, stops the test at the scanner before Close is given
// back; the stop goes out reserved after a failure, and a stop refused
// twice keeps Close greyed, says the scanner may still be running, and
// the next look sends it again. The scanner ends idle and released.
TEST_F(TestSelfTestStops, TheTestEndsAtTheScannerBeforeCloseIsGivenBack) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kStatusPage = 0x01;
    constexpr BYTE kModePage = 0x45;
    constexpr int kResult = static_cast<int>(IDC_SELFTEST_EDIT_STATUS);
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    struct Test {
        const char* name;
        int model;
        UINT button;
        std::vector<BYTE> stop;  // the mode write that stops it
    };
    const Test tests[] = {
        {"memory", 13, IDC_BUTTON_MEMORY_TEST, {0x07, 0x00}},
        {"memory, long", 1, IDC_BUTTON_MEMORY_TEST, {0x07, 0x00}},
        {"ionizer", 22, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, {0x0F, 0x00}},
    };
    enum class Fault { LookFails, LookFailsStopRefusedTwice, TimeOutStopRefusedTwice };
    for (const Test& k : tests) {
        for (Fault fault : {Fault::LookFails, Fault::LookFailsStopRefusedTwice, Fault::TimeOutStopRefusedTwice}) {
            SCOPED_TRACE(std::string(k.name) + " fault " + std::to_string(static_cast<int>(fault)));
            Attach(*emu::ModelProfile::FindByModelCode(k.model));
            messages->AllowAny(IDOK);
            const bool refusedTwice = fault != Fault::LookFails;
            const bool timeOut = fault == Fault::TimeOutStopRefusedTwice;
            if (timeOut) scanner->WithRuntime([](emu::DeviceRuntime& r) { r.selfTests.neverIdle = true; });
            Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& d) {
                    ASSERT_TRUE(d.Click(static_cast<int>(IDC_SELFTEST_BUTTON_GO)));
                    ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kStartTimerId));
                    ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kPollTimerId));
                    ASSERT_NE(RunningTest(), 0);
                    WireLog::Get().Clear();
                    if (refusedTwice) scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, hardwareFault, 2);
                    if (!timeOut) scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, hardwareFault, 1);
                    // Looks until the dialog stops the run or gives up on
                    // the stop (the long memory test's limit is 662 looks).
                    for (int i = 0; i < 700 && d.Enabled(IDCANCEL) == false; ++i) {
                        if (refusedTwice && d.Text(kResult).find("may still be running") != std::string::npos) break;
                        time->Advance(SelfTestRunDialog::kPollMs);
                        ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kPollTimerId));
                    }
                    EXPECT_EQ(RunningTest() != 0, refusedTwice);
                    EXPECT_EQ(d.Enabled(IDCANCEL), !refusedTwice);
                    if (refusedTwice) {
                        EXPECT_NE(d.Text(kResult).find("may still be running"), std::string::npos);
                        EXPECT_FALSE(scanner->ReservedBy().has_value());
                        if (k.model == 13 && timeOut) {
                            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_memory_stop_refused.png").string()));
                        }
                        // Close stays greyed; the next look stops the test.
                        EXPECT_TRUE(d.PressEscape());
                        ASSERT_TRUE(d.IsOpen()) << "closed while the scanner may still test";
                        time->Advance(SelfTestRunDialog::kPollMs);
                        ASSERT_TRUE(d.FireTimer(SelfTestRunDialog::kPollTimerId));
                        EXPECT_EQ(RunningTest(), 0);
                    }
                    // Every stop after a failure went out reserved again: a
                    // failed look and a refused stop give the reservation back.
                    bool reservedSinceLast = timeOut;
                    int stops = 0;
                    for (const WireCommand& c : WireLog::Get().Commands()) {
                        if (c.cdb[0] == kReserveUnit) reservedSinceLast = true;
                        if (c.cdb[0] != kVendorWrite || c.cdb[2] != kModePage) continue;
                        EXPECT_EQ(c.dataOut, k.stop) << "stop " << stops;
                        EXPECT_TRUE(reservedSinceLast) << "stop " << stops << " went out unreserved";
                        reservedSinceLast = false;
                        ++stops;
                    }
                    EXPECT_EQ(stops, refusedTwice ? 3 : 1);
                    EXPECT_TRUE(d.Enabled(IDCANCEL));
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
                Click(dlg, k.button);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                EXPECT_EQ(RunningTest(), 0) << "the scanner still runs the test";
                Close(t);
            });
            scanner->Faults().Clear();
        }
    }
}

// Opened from its main-window button: the roller pressure is read only
// under a reservation. A refused reservation (reported by the reservation)
// reads nothing and polls nothing; a read that failed gave the reservation
// back, so the next tick reserves again before it reads.
TEST_F(TestSelfTests, TheRollerPressureIsReadOnlyWithTheScannerReserved) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kPressurePage = 0x4B;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr int kLevel = static_cast<int>(IDC_STATIC_ROLLER_PRESSURE_LEVEL);
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    struct Row {
        const char* name;
        int model;
        bool reservationRefused;
        int readsFailing;
        int reads;     // pressure reads over the opening and one tick
        bool shownAtTick;
        bool polling;
    };
    const Row rows[] = {
        {"reservation refused", 1, true, 0, 0, false, false},
        {"reservation refused", 57, true, 0, 0, false, false},
        {"first read fails", 1, false, 1, 2, true, true},
        {"first read fails", 58, false, 1, 2, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", model " + std::to_string(row.model));
        RemoveScanners();
        scanner = AddProfile(row.model);
        ASSERT_TRUE(scanner);
        messages->AllowAny(IDOK);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            std::size_t unreservedBefore = 0;
            DialogTester::OnNextModal([&](DialogTester& d) {
                EXPECT_EQ(d.Title(), "Roller pressure sensor level");
                EXPECT_EQ(d.Text(kLevel), "");
                EXPECT_EQ(d.IsTimerSet(CUDlgFeedRollerPressureLevel::kPollTimerId), !row.reservationRefused);
                if (d.IsTimerSet(CUDlgFeedRollerPressureLevel::kPollTimerId)) {
                    ASSERT_TRUE(d.FireTimer(CUDlgFeedRollerPressureLevel::kPollTimerId));
                }
                EXPECT_EQ(d.Text(kLevel).empty(), !row.shownAtTick);
                EXPECT_EQ(d.IsTimerSet(CUDlgFeedRollerPressureLevel::kPollTimerId), row.polling);
                if (row.model == 1 && row.reservationRefused) {
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_roller_pressure_not_reserved.png").string()));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            if (row.reservationRefused) scanner->Faults().CheckConditionOn(kReserveUnit, hardwareFault, 1);
            if (row.readsFailing)
                scanner->Faults().CheckConditionOnPage(kVendorRead, kPressurePage, hardwareFault, row.readsFailing);
            WireLog::Get().Clear();
            unreservedBefore = scanner->UnreservedCount();
            Click(dlg, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(scanner->UnreservedCount(), unreservedBefore) << "a command went out unreserved";
            EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorRead, kPressurePage), 0 + row.reads);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(ScannerReserved, 0);
            scanner->Faults().Clear();
            Close(t);
        });
    }
}

}  // namespace test_self_tests_test
