// The flatbed option unit's LED and sleep tests against an emulated scanner
// with the unit attached: the LED steps written on the half-second timer
// until STOP leaves the LED at 1, the single fixed step of the debug
// setting, the sleep test's start and stop, and a unit that refuses or
// vanishes ending the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgFbTestStartStop.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_fb_test_start_stop_test {
namespace {

constexpr BYTE kOptionWrite = 0xE9;
constexpr BYTE kLedCode = 7;
constexpr BYTE kSleepTestCode = 3;
using test_dlg::kHardwareFault;
constexpr UINT_PTR kTimer = CUDlgFbTestStartStop::kLedTimerId;
constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
constexpr int kStop = static_cast<int>(IDC_BUTTON_STOP);

// The first data byte of every option-unit write of `code`, in order.
std::vector<BYTE> Written(BYTE code) {
    std::vector<BYTE> values;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kOptionWrite && c.cdb[2] == code && !c.dataOut.empty())
            values.push_back(c.dataOut[0]);
    return values;
}

class FbStartStop : public TestDialog {
protected:
    void SetUp() override {
        TestDialog::SetUp();
        OpenScanner(*emu::ModelProfile::FindByModelCode(42));
        ASSERT_TRUE(scanner);
        scanner->WithRuntime([](emu::DeviceRuntime& r) {
            r.optionUnit.attached = true;
            r.optionUnit.ledState = 0;
        });
    }
    void TearDown() override {
        EXPECT_EQ(DeviceSessionOpen, 0);
        TestDialog::TearDown();
    }
    void Run(int mode, const std::function<void(DialogTester&)>& script) {
        CUDlgFbTestStartStop dlg;
        dlg.m_pScanner = &info;
        dlg.m_nMode = mode;
        WireLog::Get().Clear();
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(t);
        });
    }
    BYTE Led() {
        BYTE led = 0xFF;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { led = r.optionUnit.ledState; });
        return led;
    }
    bool SleepTestRunning() {
        bool running = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { running = r.optionUnit.sleepTestRunning; });
        return running;
    }
};

TEST_F(FbStartStop, TheLedTestStepsTwoOneZeroUntilStopLeavesItAtOne) {
    Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "LED");
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_FALSE(t.Enabled(kStop));
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_FALSE(t.Enabled(kStart));
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        EXPECT_TRUE(t.Enabled(kStop));
        const BYTE expected[] = {2, 1, 0, 2, 1};
        for (BYTE state : expected) {
            ASSERT_TRUE(t.FireTimer(kTimer));
            EXPECT_EQ(Led(), state);
        }
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("flatbed", "led_running")));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Written(kLedCode), (std::vector<BYTE>{2, 1, 0, 2, 1, 1}));
    EXPECT_EQ(Led(), 1);
}

TEST_F(FbStartStop, TheFixedStepSettingWritesStateThreeOnceAndWaitsForStop) {
    WriteDorvik("QQ517LEDTestMode=1\n");
    Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.FireTimer(kTimer));
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Enabled(kStop));  // still running until STOP
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Written(kLedCode), (std::vector<BYTE>{3, 1}));
}

// Escape while the LED cycles (Close greyed) is ignored: the cycle goes on
// until STOP leaves the LED at 1.
TEST_F(FbStartStop, EscapeDuringTheLedTestIsIgnoredUntilStop) {
    Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.FireTimer(kTimer));
        EXPECT_TRUE(t.PressEscape());
        ASSERT_TRUE(t.IsOpen());
        ASSERT_TRUE(t.FireTimer(kTimer));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Written(kLedCode), (std::vector<BYTE>{2, 1, 1}));
}

// However the LED cycle loses the unit part-way (a step refused, the unit
// or the whole scanner gone), the run ends with its timer and the dialog
// can be closed; nothing is left held.
TEST_F(FbStartStop, AFailureOrAVanishedUnitMidRunEndsTheLedTest) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> midRun;
    } cases[] = {
        {"step_refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kOptionWrite, kLedCode, kHardwareFault, 1); }},
        {"unit_detached",
         [](emu::ScannerEmulator& s) { s.WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; }); }},
        {"scanner_vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            ASSERT_TRUE(t.FireTimer(kTimer));
            c.midRun(*scanner);
            ASSERT_TRUE(t.FireTimer(kTimer));
            EXPECT_FALSE(t.IsTimerSet(kTimer));
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(kStop));
            EXPECT_TRUE(t.CloseEnabled());
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    }
}

// The steps run on the timer, so a STOP posted while the LED cycles is
// handled by the window before the next step: the LED is left at 1.
TEST_F(FbStartStop, AStopPostedDuringTheLedTestIsHandledBeforeTheNextStep) {
    Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.FireTimer(kTimer));
        t.Window().PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(kStop), BN_CLICKED), 0);
        EXPECT_TRUE(t.IsTimerSet(kTimer));
        t.Pump();
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_EQ(Led(), 1);
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Written(kLedCode), (std::vector<BYTE>{2, 1}));
}

TEST_F(FbStartStop, AFailedLedReadAtStartLeavesTheTestIdle) {
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; });
    messages->AllowAny(IDOK);
    Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_FALSE(t.Enabled(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Written(kLedCode).empty());
}

TEST_F(FbStartStop, TheSleepTestStartsAndStopsWithEveryButtonEnabled) {
    Run(CUDlgFbTestStartStop::kModeSleep, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Sleep");
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_TRUE(SleepTestRunning());
        for (int id : {kStart, kStop, static_cast<int>(IDCANCEL)}) EXPECT_TRUE(t.Enabled(id)) << id;
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("flatbed", "sleep_running")));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_FALSE(SleepTestRunning());
        // Started again and closed: Close stops it too.
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Written(kSleepTestCode), (std::vector<BYTE>{0x80, 0x00, 0x80, 0x00}));
    EXPECT_FALSE(SleepTestRunning());
}

// A stop the unit refuses mid-run is said and the test stays running: the
// next STOP or Close sends the stop again, and Close still closes when the
// unit is gone for good.
TEST_F(FbStartStop, ARefusedSleepTestStopIsSaidAndTriedAgain) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> midRun;
        bool retriedByStop;  // else by Close
        std::vector<BYTE> written;
    } cases[] = {
        {"stop_refused_once",
         [](emu::ScannerEmulator& s) {
             s.Faults().CheckConditionOnPage(kOptionWrite, kSleepTestCode, kHardwareFault, 1);
         },
         true, {0x80, 0x00, 0x00}},
        {"unit_detached",
         [](emu::ScannerEmulator& s) { s.WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; }); },
         false, {0x80, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int boxes = c.retriedByStop ? 1 : 2;
        for (int i = 0; i < boxes; ++i) messages->Expect("did not stop the sleep test");
        Run(CUDlgFbTestStartStop::kModeSleep, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            c.midRun(*scanner);
            ASSERT_TRUE(t.Click(kStop));
            EXPECT_TRUE(SleepTestRunning());
            if (c.retriedByStop) {
                ASSERT_TRUE(t.Click(kStop));
                EXPECT_FALSE(SleepTestRunning());
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Written(kSleepTestCode), c.written);
        scanner->Faults().Clear();
        scanner->WithRuntime([](emu::DeviceRuntime& r) {
            r.optionUnit.attached = true;
            r.optionUnit.sleepTestRunning = false;
        });
    }
}

TEST_F(FbStartStop, ARefusedSleepTestIsSaidAndNotTakenForRunning) {
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; });
    messages->Expect("The flatbed option unit did not start the sleep test.");
    Run(CUDlgFbTestStartStop::kModeSleep, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        // Nothing runs, so Close sends no stop.
        WireLog::Get().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Written(kSleepTestCode).empty());
}

}  // namespace

}  // namespace cu_dlg_fb_test_start_stop_test
