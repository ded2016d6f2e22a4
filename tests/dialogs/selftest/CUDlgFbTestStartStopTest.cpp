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
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace cu_dlg_fb_test_start_stop_test {
namespace {

constexpr BYTE kOptionWrite = 0xE9;
constexpr BYTE kLedCode = 7;
constexpr BYTE kSleepTestCode = 3;
constexpr BYTE kReserveUnit = 0x16;
using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;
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
// detached), the run's end puts the LED back at 1 as STOP does; a unit
// that takes nothing leaves the test running, said once, with STOP to try
// again once it is back. Nothing is left held.
TEST_F(FbStartStop, AFailureOrADetachedUnitMidRunEndsTheLedTest) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> midRun;
        bool stopTaken;
    } cases[] = {
        {"step_refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kOptionWrite, kLedCode, kHardwareFault, 1); },
         true},
        {"unit_detached",
         [](emu::ScannerEmulator& s) { s.WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; }); },
         false},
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
            EXPECT_EQ(t.Enabled(kStart), c.stopTaken);
            EXPECT_EQ(t.Enabled(kStop), !c.stopTaken);
            EXPECT_EQ(t.CloseEnabled(), c.stopTaken);
            if (!c.stopTaken) {
                scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
                ASSERT_TRUE(t.Click(kStop));
                EXPECT_TRUE(t.CloseEnabled());
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Led(), 1);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
        scanner->WithRuntime([](emu::DeviceRuntime& r) {
            r.optionUnit.attached = true;
            r.optionUnit.ledState = 0;
        });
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

// A unit detached mid-run takes no stop: STOP and Close each say so once
// and leave the test running and the dialog open; with the unit back,
// Close stops it and closes.
TEST_F(FbStartStop, ASleepTestStopADetachedUnitRefusesIsSaidAndTriedAgain) {
    const std::string refusedTwice = AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED);
    messages->Expect(refusedTwice).Expect(refusedTwice);
    Run(CUDlgFbTestStartStop::kModeSleep, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; });
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(SleepTestRunning());
        EXPECT_TRUE(t.Click(IDCANCEL));
        ASSERT_TRUE(t.IsOpen());
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
        EXPECT_TRUE(t.Click(IDCANCEL));
        EXPECT_FALSE(t.IsOpen());
    });
    EXPECT_EQ(Written(kSleepTestCode), (std::vector<BYTE>{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(SleepTestRunning());
    EXPECT_EQ(messages->pending(), 0u);
}

// The LED put back at 1 as a stop is sent: reserved, and after a refusal
// once more, reserved anew; by STOP, and by the run's end when a step is
// refused. Taken, the test is idle; refused twice, a box says the unit may
// still be running it, and STOP stays to try again.
TEST_F(FbStartStop, TheLedStopIsSentReservedAndOnceMoreAfterARefusal) {
    const Bytes kStopCdb = {kOptionWrite, 0, kLedCode, 0, 0, 0, 0, 0, 8, 0};
    const Bytes kStopData = {1, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        bool byStep;   // the refused write is the run's second step (else STOP's)
        int refusals;  // of the writes after the LED stood at 2
        int stops;     // the stops sent
        bool stillRunning;
    } cases[] = {
        {"stop refused once", false, 1, 2, false},
        {"stop refused twice", false, 2, 2, true},
        {"a step refused", true, 1, 1, false},
        {"a step and the stop refused once", true, 2, 2, false},
    };
    const std::string refusedTwice = AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        const std::size_t boxesBefore = messages->shown().size();
        Wire sent;
        Run(CUDlgFbTestStartStop::kModeLed, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            ASSERT_TRUE(t.FireTimer(kTimer));
            ASSERT_EQ(Led(), 2);
            scanner->Faults().CheckConditionOnPage(kOptionWrite, kLedCode, kHardwareFault, c.refusals);
            WireLog::Get().Clear();
            if (c.byStep) {
                ASSERT_TRUE(t.FireTimer(kTimer));
            } else {
                ASSERT_TRUE(t.Click(kStop));
            }
            sent = WireLog::Get().Commands();
            EXPECT_FALSE(t.IsTimerSet(kTimer));
            EXPECT_EQ(t.Enabled(kStop), c.stillRunning);
            EXPECT_EQ(t.Enabled(kStart), !c.stillRunning);
            EXPECT_EQ(t.Enabled(IDCANCEL), !c.stillRunning);
            EXPECT_EQ(Led(), c.stillRunning ? 2 : 1);
            if (c.stillRunning) {
                // Taken at the next STOP.
                ASSERT_TRUE(t.Click(kStop));
                EXPECT_EQ(Led(), 1);
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Every stop byte for byte, each after a reservation of its own.
        std::vector<Bytes> cdbs, data;
        bool reservedSince = false, eachReserved = true, stepToSkip = c.byStep;
        for (const WireCommand& w : sent) {
            if (w.cdb.empty()) continue;
            if (w.cdb[0] == kReserveUnit) reservedSince = true;
            if (w.cdb[0] != kOptionWrite || w.cdb.size() <= 2 || w.cdb[2] != kLedCode) continue;
            if (stepToSkip) {
                // The refused step (state 1), sent as every step is.
                EXPECT_EQ(w.dataOut, kStopData);
                stepToSkip = false;
                reservedSince = false;
                continue;
            }
            eachReserved = eachReserved && reservedSince;
            reservedSince = false;
            cdbs.push_back(w.cdb);
            data.push_back(w.dataOut);
        }
        EXPECT_TRUE(eachReserved) << "a stop sent without reserving anew";
        EXPECT_EQ(cdbs, std::vector<Bytes>(static_cast<std::size_t>(c.stops), kStopCdb));
        EXPECT_EQ(data, std::vector<Bytes>(static_cast<std::size_t>(c.stops), kStopData));
        bool told = false;
        for (std::size_t i = boxesBefore; i < messages->shown().size(); ++i)
            told = told || messages->shown()[i].text == refusedTwice;
        EXPECT_EQ(told, c.stillRunning);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.ledState = 0; });
    }
}

// The sleep test's stop, by STOP or by Close: sent reserved, and after a
// refusal once more, reserved anew. Refused twice, a box says the unit may
// still be running it; the test stays running and the dialog open, and the
// next STOP stops it.
TEST_F(FbStartStop, TheSleepTestStopIsSentReservedAndOnceMoreAfterARefusal) {
    const Bytes kStopCdb = {kOptionWrite, 0, kSleepTestCode, 0, 0, 0, 0, 0, 2, 0};
    const Bytes kStopData = {0x00, 0x00};
    const std::string refusedTwice = AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED);
    for (bool byClose : {false, true}) {
        for (int refusals : {1, 2}) {
            SCOPED_TRACE(std::string(byClose ? "Close" : "STOP") + ", refused " + std::to_string(refusals));
            messages->AllowAny(IDOK);
            const std::size_t boxesBefore = messages->shown().size();
            Wire sent;
            bool openAfter = false;
            Run(CUDlgFbTestStartStop::kModeSleep, [&](DialogTester& t) {
                ASSERT_TRUE(t.Click(kStart));
                scanner->Faults().CheckConditionOnPage(kOptionWrite, kSleepTestCode, kHardwareFault, refusals);
                WireLog::Get().Clear();
                ASSERT_TRUE(t.Click(byClose ? static_cast<int>(IDCANCEL) : kStop));
                sent = WireLog::Get().Commands();
                openAfter = t.IsOpen();
                EXPECT_EQ(SleepTestRunning(), refusals == 2);
                if (!openAfter) return;
                if (refusals == 2) {
                    ASSERT_TRUE(t.Click(kStop));
                    EXPECT_FALSE(SleepTestRunning());
                }
                EXPECT_TRUE(t.Click(IDCANCEL));
            });
            EXPECT_EQ(openAfter, !byClose || refusals == 2);
            std::vector<Bytes> cdbs, data;
            bool reservedSince = false, eachReserved = true;
            for (const WireCommand& w : sent) {
                if (w.cdb.empty()) continue;
                if (w.cdb[0] == kReserveUnit) reservedSince = true;
                if (w.cdb[0] != kOptionWrite || w.cdb.size() <= 2 || w.cdb[2] != kSleepTestCode) continue;
                eachReserved = eachReserved && reservedSince;
                reservedSince = false;
                cdbs.push_back(w.cdb);
                data.push_back(w.dataOut);
            }
            EXPECT_TRUE(eachReserved) << "a stop sent without reserving anew";
            EXPECT_EQ(cdbs, std::vector<Bytes>(2, kStopCdb));
            EXPECT_EQ(data, std::vector<Bytes>(2, kStopData));
            std::vector<std::string> texts;
            for (std::size_t i = boxesBefore; i < messages->shown().size(); ++i)
                texts.push_back(messages->shown()[i].text);
            EXPECT_EQ(texts, refusals == 2 ? std::vector<std::string>{refusedTwice} : std::vector<std::string>{});
            EXPECT_FALSE(SleepTestRunning());
            EXPECT_EQ(ScannerReserved, 0);
            scanner->Faults().Clear();
        }
    }
}

// The scanner gone (switched off before START, or unplugged right after
// the LED's first step or the sleep test's start): one box says so, the
// run ends, nothing more goes to the scanner, START and STOP are greyed
// and each way of leaving closes the dialog.
TEST_F(FbStartStop, WithTheScannerGoneOneBoxAndTheDialogCloses) {
    enum class Leave { Close, Escape, CloseBox };
    const auto leaving = [](DialogTester& t, Leave leave) {
        switch (leave) {
            case Leave::Close: return t.Click(IDCANCEL);
            case Leave::Escape: return t.PressEscape();
            case Leave::CloseBox: return t.CloseBox();
        }
        return false;
    };
    struct Case {
        const char* name;
        int mode;
        bool beforeStart;  // offline before START, else unplugged after the first write
    } cases[] = {
        {"LED, offline before START", CUDlgFbTestStartStop::kModeLed, true},
        {"LED, gone after the first step", CUDlgFbTestStartStop::kModeLed, false},
        {"sleep, offline before START", CUDlgFbTestStartStop::kModeSleep, true},
        {"sleep, gone after the start", CUDlgFbTestStartStop::kModeSleep, false},
    };
    const std::string gone = AppIni().LoadStringEX(IDS_SCANNER_GONE);
    for (const Case& c : cases) {
        for (Leave leave : {Leave::Close, Leave::Escape, Leave::CloseBox}) {
            SCOPED_TRACE(std::string(c.name) + ", leave " + std::to_string(static_cast<int>(leave)));
            messages->AllowAny(IDOK);
            const std::size_t boxesBefore = messages->shown().size();
            std::size_t sentAfterGone = 0;
            bool closed = false;
            Run(c.mode, [&](DialogTester& t) {
                if (c.beforeStart) scanner->Faults().SetOffline(true);
                ASSERT_TRUE(t.Click(kStart));
                if (!c.beforeStart) {
                    if (c.mode == CUDlgFbTestStartStop::kModeLed) {
                        ASSERT_TRUE(t.FireTimer(kTimer));
                        scanner->Faults().VanishAfter(0);
                        ASSERT_TRUE(t.FireTimer(kTimer));
                    } else {
                        scanner->Faults().VanishAfter(0);
                        ASSERT_TRUE(t.Click(kStop));
                    }
                }
                EXPECT_FALSE(t.IsTimerSet(kTimer));
                EXPECT_FALSE(t.Enabled(kStart));
                EXPECT_FALSE(t.Enabled(kStop));
                const std::size_t before = WireLog::Get().Commands().size();
                t.Click(kStop);
                t.Click(kStart);
                EXPECT_TRUE(leaving(t, leave));
                sentAfterGone = WireLog::Get().Commands().size() - before;
                closed = !t.IsOpen();
            });
            EXPECT_TRUE(closed);
            std::vector<std::string> texts;
            for (std::size_t i = boxesBefore; i < messages->shown().size(); ++i)
                texts.push_back(messages->shown()[i].text);
            EXPECT_EQ(texts, std::vector<std::string>{gone});
            EXPECT_EQ(sentAfterGone, 0u);
            EXPECT_EQ(ScannerReserved, 0);
            scanner->Faults().Clear();
            scanner->WithRuntime([](emu::DeviceRuntime& r) {
                r.optionUnit.ledState = 0;
                r.optionUnit.sleepTestRunning = false;
            });
        }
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
