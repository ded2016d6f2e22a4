// The main window's openers of the start/stop tests and the slip-detect
// counters on emulated scanners: which dialog and caption each button and
// model gets (the motor tests behind the CIS Focus, Sensor sensitive level
// and CIS Black Level buttons of the families of 57-61, the lamp tests
// behind CIS LED Level, the display test behind Slip detect sensor), a run
// started and stopped from each, the poll stopped meanwhile and restarted
// at once, the scanner released, and the connection rebuilt after standby.
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/FaultInjector.h"

namespace test_start_stop_test {
namespace {

using adjust_window::Click;

constexpr UINT kMarkedPollMs = 777;
constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
constexpr int kStop = static_cast<int>(IDC_BUTTON_STOP);

class TestStartStop : public AdjustWindow {
protected:
    void Attach(int model, bool standby = false) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        if (standby) profile.capabilityPage[24] |= 0x02;
        AdjustWindow::Attach(profile);
    }
    int RunningMode() {
        int mode = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { mode = r.startStop.runningMode; });
        return mode;
    }
    static void MarkPoll(CHarrowfeldDlg& dlg) {
        dlg.KillPollTimer(dlg.m_nTimerId);
        dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), kMarkedPollMs);
    }
};

TEST_F(TestStartStop, EachButtonOpensItsTestAndThePollFollowsIt) {
    struct Case {
        int model;
        UINT button;
        const char* title;
        int mode;         // the motor mode START runs, -1: none
        const char* shot;  // the picture mid-run, or ""
    };
    const Case cases[] = {
        {12, IDC_BUTTON_CNVMTR_TEST, "Conveyor motor", 0, "conveyor"},
        {12, IDC_BUTTON_FEEDMOTOR_TEST, "Feed motor", 1, ""},
        {12, IDC_BUTTON_SLEEPTEST, "Sleep mode", -1, "sleep"},
        {62, IDC_BUTTON_HOPPER_TEST, "Gate Drive", 10, "gate"},
        {45, IDC_BUTTON_RETERD_MOTER_TEST, "DFP pressure drive", 14, ""},
        {12, IDC_BUTTON_REFERENCE_PLATE_TEST, "Platen motor", 17, "platen"},
        {13, IDC_BUTTON_PAPER_FEED_TEST, "Exit motor", 19, ""},
        {57, IDC_BUTTON_SKEW_MOTOR_TEST, "Deskew assist motor", 20, "deskew"},
        {12, IDC_BUTTON_LEDTEST, "LED", -1, "led"},
        {57, IDC_BUTTON_CISFOCUS, "Separation motor", 21, ""},
        {58, IDC_BUTTON_SNSLEVTEST, "Stacker motor", 22, ""},
        {57, IDC_BUTTON_BLCKPEAK, "DFP motor", 23, ""},
        {54, IDC_BUTTON_LEDPEAK, "CIS LED lamp test", -1, "cis_led_lamp"},
        {84, IDC_BUTTON_LEDPEAK, "CIS LED lamp test", -1, ""},
        {62, IDC_BUTTON_LEDPEAK, "CIS LED Lamp Test", -1, "cis_led_lamp_new"},
        {45, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "LCD test", -1, "lcd"},
        {62, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "7-segment LED Test", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " button " + std::to_string(c.button));
        Attach(c.model);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.modelCode, c.model);
            t.Pump();
            MarkPoll(dlg);
            DialogTester::OnNextModal([&](DialogTester& d) {
                EXPECT_EQ(d.Title(), c.title);
                EXPECT_FALSE(t.IsTimerSet(kPollTimerId)) << "the poll rests while the test runs";
                ASSERT_TRUE(d.Click(kStart));
                if (c.mode >= 0) {
                    EXPECT_EQ(RunningMode(), c.mode);
                }
                if (d.IsTimerSet(CUDlgStartStop::kTimerId)) {
                    time->Advance(d.TimerInterval(CUDlgStartStop::kTimerId));
                    EXPECT_TRUE(d.FireTimer(CUDlgStartStop::kTimerId));
                }
                if (*c.shot != '\0') {
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / ("test_startstop_" + std::string(c.shot) +
                                                                     ".png")).string()));
                }
                ASSERT_TRUE(d.Click(kStop));
                EXPECT_EQ(RunningMode(), emu::StartStopTestScript::kNone);
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, c.button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
    }
}

// Opened from its main-window button: a status look that fails mid-run,
// or a stop the scanner refuses once, still ends the test at the scanner
// before the dialog shows itself stopped; refused twice, the dialog stays
// running with STOP enabled and says the scanner may still be running, and
// STOP again ends it. A refused stop goes out again only after the scanner
// is reserved again, and the scanner ends released.
TEST_F(TestStartStop, TheTestEndsAtTheScannerBeforeTheDialogShowsItStopped) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kStatusPage = 0x01;
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    // What the test leaves at the scanner, and the page its stop writes.
    enum class Runs { Motor, Sleep, Led, Lamp, Pattern };
    struct Kind {
        const char* name;
        int model;
        UINT button;
        Runs runs;
        BYTE page;
        bool closeStaysUsable;  // the sleep, display and lamp tests
    };
    const Kind kinds[] = {
        {"conveyor motor", 12, IDC_BUTTON_CNVMTR_TEST, Runs::Motor, 0x45, false},
        {"deskew motor", 57, IDC_BUTTON_SKEW_MOTOR_TEST, Runs::Motor, 0x45, false},
        {"sleep", 12, IDC_BUTTON_SLEEPTEST, Runs::Sleep, 0x45, true},
        {"LED", 12, IDC_BUTTON_LEDTEST, Runs::Led, 0x34, false},
        {"LED, stop 0x80", 45, IDC_BUTTON_LEDTEST, Runs::Led, 0x34, false},
        {"CIS LED lamp", 54, IDC_BUTTON_LEDPEAK, Runs::Lamp, 0x32, true},
        {"LCD", 45, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, Runs::Pattern, 0x4D, true},
    };
    enum class Fault { StatusRefused, StopRefusedOnce, StopRefusedTwice, CloseRefusedTwice };
    auto running = [&](const Kind& k) {
        bool on = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            if (k.runs == Runs::Motor) on = r.startStop.runningMode != emu::StartStopTestScript::kNone;
            if (k.runs == Runs::Sleep) on = r.modes.Mode() == 5 && r.modes.Started();
        });
        const BYTE ledStop = k.model == 45 ? 0x80 : 0x00;
        if (k.runs == Runs::Led) on = scanner->StoredBlock("testparameter").value_or(std::vector<std::uint8_t>{})
                                          != std::vector<std::uint8_t>{ledStop, 0};
        if (k.runs == Runs::Lamp) on = scanner->StoredBlock("lamptest").value_or(std::vector<std::uint8_t>{})
                                           != std::vector<std::uint8_t>{0x83, 0};
        if (k.runs == Runs::Pattern) on = scanner->StoredBlock("testpattern").value_or(std::vector<std::uint8_t>{})
                                              != std::vector<std::uint8_t>{0, 0};
        return on;
    };
    for (const Kind& k : kinds) {
        for (Fault fault : {Fault::StatusRefused, Fault::StopRefusedOnce, Fault::StopRefusedTwice,
                            Fault::CloseRefusedTwice}) {
            // Only the motor tests look at the status while they run; only
            // the tests that leave Close usable stop at Close.
            if (fault == Fault::StatusRefused && k.runs != Runs::Motor) continue;
            if (fault == Fault::CloseRefusedTwice && !k.closeStaysUsable) continue;
            SCOPED_TRACE(std::string(k.name) + " fault " + std::to_string(static_cast<int>(fault)));
            Attach(k.model);
            messages->AllowAny(IDOK);
            const size_t boxesBefore = messages->shown().size();
            const bool refusedTwice = fault == Fault::StopRefusedTwice || fault == Fault::CloseRefusedTwice;
            Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& d) {
                    ASSERT_TRUE(d.Click(kStart));
                    ASSERT_TRUE(running(k));
                    if (d.IsTimerSet(CUDlgStartStop::kTimerId)) {
                        time->Advance(d.TimerInterval(CUDlgStartStop::kTimerId));
                        EXPECT_TRUE(d.FireTimer(CUDlgStartStop::kTimerId));
                    }
                    WireLog::Get().Clear();
                    if (fault == Fault::StatusRefused) {
                        scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, hardwareFault, 1);
                        time->Advance(d.TimerInterval(CUDlgStartStop::kTimerId));
                        EXPECT_TRUE(d.FireTimer(CUDlgStartStop::kTimerId));
                    } else {
                        scanner->Faults().CheckConditionOnPage(kVendorWrite, k.page, hardwareFault,
                                                               refusedTwice ? 2 : 1);
                        ASSERT_TRUE(d.Click(fault == Fault::CloseRefusedTwice ? IDCANCEL : kStop));
                    }
                    EXPECT_EQ(running(k), refusedTwice);
                    if (!k.closeStaysUsable) {
                        EXPECT_EQ(d.Enabled(kStop), refusedTwice);
                        EXPECT_EQ(d.Enabled(IDCANCEL), !refusedTwice);
                    } else if (refusedTwice) {
                        EXPECT_TRUE(d.Enabled(kStop));
                    }
                    // Every stop after the first went out with the scanner
                    // reserved again.
                    // A failed status read gave the reservation back.
                    bool reservedSinceLast = fault != Fault::StatusRefused;
                    int stops = 0;
                    for (const WireCommand& c : WireLog::Get().Commands()) {
                        if (c.cdb[0] == kReserveUnit) reservedSinceLast = true;
                        if (c.cdb[0] != kVendorWrite || c.cdb[2] != k.page) continue;
                        EXPECT_TRUE(reservedSinceLast) << "stop " << stops << " went out unreserved";
                        reservedSinceLast = false;
                        ++stops;
                    }
                    EXPECT_EQ(stops, fault == Fault::StatusRefused ? 1 : 2);
                    if (refusedTwice) {
                        EXPECT_FALSE(scanner->ReservedBy().has_value());
                        if (fault == Fault::StopRefusedTwice && k.model == 12 && k.runs == Runs::Motor) {
                            EXPECT_TRUE(d.SaveScreenshot(
                                (TestOutputDir() / "test_startstop_stop_refused_twice.png").string()));
                        }
                        ASSERT_TRUE(d.Click(kStop));
                        EXPECT_FALSE(running(k));
                    }
                    EXPECT_TRUE(d.Enabled(IDCANCEL));
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
                Click(dlg, k.button);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                EXPECT_FALSE(running(k));
                Close(t);
            });
            int stillRunningBoxes = 0;
            for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
                stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
            EXPECT_EQ(stillRunningBoxes, refusedTwice ? 1 : 0);
            scanner->Faults().Clear();
        }
    }
}

// The CIS LED lamp test of the newer families, opened from its main-window
// button: a lamps-off the scanner refuses once at STOP is sent again after
// the scanner is reserved again and the lamps go off; refused twice, at
// STOP or at Close, the dialog stays open and running with STOP enabled,
// says the scanner may still be running, and STOP again switches the lamps
// off. The scanner ends released with its lamps off.
TEST_F(TestStartStop, TheNewLampTestSwitchesTheLampsOffBeforeItShowsItStopped) {
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kLampPage = 0x32;
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    struct Family {
        int model;
        std::vector<std::uint8_t> off;  // the lamps-off write
    };
    const Family families[] = {{62, {0x87, 0x00}}, {71, {0x83, 0x00}}};
    enum class Fault { StopRefusedOnce, StopRefusedTwice, CloseRefusedTwice };
    for (const Family& f : families) {
        const auto lit = [&] { return scanner->StoredBlock("lamptest").value_or(std::vector<std::uint8_t>{}) != f.off; };
        for (Fault fault : {Fault::StopRefusedOnce, Fault::StopRefusedTwice, Fault::CloseRefusedTwice}) {
            SCOPED_TRACE("model " + std::to_string(f.model) + " fault " + std::to_string(static_cast<int>(fault)));
            Attach(f.model);
            messages->AllowAny(IDOK);
            const size_t boxesBefore = messages->shown().size();
            const bool refusedTwice = fault != Fault::StopRefusedOnce;
            Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& d) {
                    ASSERT_EQ(d.Title(), "CIS LED Lamp Test");
                    ASSERT_TRUE(d.Click(kStart));
                    ASSERT_TRUE(lit());
                    WireLog::Get().Clear();
                    scanner->Faults().CheckConditionOnPage(kVendorWrite, kLampPage, hardwareFault,
                                                           refusedTwice ? 2 : 1);
                    ASSERT_TRUE(d.Click(fault == Fault::CloseRefusedTwice ? IDCANCEL : kStop));
                    ASSERT_TRUE(d.IsOpen());
                    EXPECT_EQ(lit(), refusedTwice);
                    // The colours stay greyed while the lamps may be lit.
                    EXPECT_EQ(d.Enabled(static_cast<int>(IDC_RADIO_RGB)), !refusedTwice);
                    EXPECT_TRUE(d.Enabled(kStop));
                    // The first lamps-off went out under the reservation of
                    // START, every one after a refusal reserved again.
                    bool reservedSinceLast = true;
                    int offs = 0;
                    for (const WireCommand& c : WireLog::Get().Commands()) {
                        if (c.cdb[0] == kReserveUnit) reservedSinceLast = true;
                        if (c.cdb[0] != kVendorWrite || c.cdb[2] != kLampPage) continue;
                        EXPECT_EQ(c.dataOut, f.off) << "lamps-off " << offs;
                        EXPECT_TRUE(reservedSinceLast) << "lamps-off " << offs << " went out unreserved";
                        reservedSinceLast = false;
                        ++offs;
                    }
                    EXPECT_EQ(offs, 2);
                    if (refusedTwice) {
                        EXPECT_FALSE(scanner->ReservedBy().has_value());
                        if (f.model == 62 && fault == Fault::StopRefusedTwice) {
                            EXPECT_TRUE(d.SaveScreenshot(
                                (TestOutputDir() / "test_startstop_new_lamp_off_refused.png").string()));
                        }
                        ASSERT_TRUE(d.Click(kStop));
                        EXPECT_FALSE(lit());
                        EXPECT_TRUE(d.Enabled(static_cast<int>(IDC_RADIO_RGB)));
                    }
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
                Click(dlg, IDC_BUTTON_LEDPEAK);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                EXPECT_FALSE(lit());
                Close(t);
            });
            int stillRunningBoxes = 0;
            for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
                stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
            EXPECT_EQ(stillRunningBoxes, refusedTwice ? 1 : 0);
            scanner->Faults().Clear();
        }
    }
}

TEST_F(TestStartStop, TheSlipDetectButtonShowsTheCountersOnTheOtherModels) {
    Attach(12);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        MarkPoll(dlg);
        DialogTester::OnNextModal([&](DialogTester& d) {
            EXPECT_EQ(d.Title(), "Slip detect sensor");
            EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_SLIP_ENCODER_LEVEL)), "3");
            EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_JAM_ENCODER_LEVEL2)), "5");
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_slip_detect_counters.png").string()));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        Click(dlg, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        Close(t);
    });
}

TEST_F(TestStartStop, AfterStandbyTheConnectionIsRebuiltBeforeThePoll) {
    Attach(12, true);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.StandbySupport, 1);
        t.Pump();
        MarkPoll(dlg);
        DialogTester::OnNextModal([&](DialogTester& d) {
            ASSERT_TRUE(d.Click(static_cast<int>(IDC_RADIO_STANDBY)));
            ASSERT_TRUE(d.Click(kStart));
            bool asleep = false;
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { asleep = r.startStop.asleep; });
            EXPECT_TRUE(asleep);
            // The sleeping scanner has dropped its connection: nothing answers.
            EXPECT_EQ(CheckScannerReady(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId), 0);
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        WireLog::Get().Clear();
        Click(dlg, IDC_BUTTON_SLEEPTEST);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        // The scanner was opened anew: its identity was asked again.
        EXPECT_GT(adjust_window::Count(0x12), 0) << "an INQUIRY of the reopened scanner";
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        bool asleep = true;
        int wakes = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            asleep = r.startStop.asleep;
            wakes = r.startStop.wakes;
        });
        EXPECT_FALSE(asleep) << "opening the scanner anew woke it";
        EXPECT_EQ(wakes, 1);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        Close(t);
    });
}

// The tests that keep Close while they run (the lamp and display tests):
// a scanner gone at the stop is said in one box, not taken for a refused
// stop said again at every press, and Close closes.
TEST_F(TestStartStop, TheLampAndDisplayTestsCloseWithTheirScannerGone) {
    struct Case {
        int model;
        UINT button;
    };
    const Case cases[] = {
        {57, IDC_BUTTON_LEDPEAK},
        {57, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST},
        {62, IDC_BUTTON_LEDPEAK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " button " + std::to_string(c.button));
        Attach(c.model);
        messages->AllowAny(IDOK);
        std::size_t boxesAt = 0;
        bool closed = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                ASSERT_TRUE(d.Click(kStart));
                boxesAt = messages->shown().size();
                scanner->Faults().VanishAfter(0);
                d.Click(kStop);
                for (int presses = 0; d.IsOpen() && presses < 3; ++presses) d.Click(IDCANCEL);
                closed = !d.IsOpen();
            });
            Click(dlg, c.button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            scanner->Faults().Clear();
            if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
            Close(t);
        });
        std::string texts;
        for (std::size_t i = boxesAt; i < messages->shown().size(); ++i)
            texts += "\"" + messages->shown()[i].text.substr(0, 60) + "\" ";
        EXPECT_TRUE(closed) << "the dialog could not be closed";
        EXPECT_LE(messages->shown().size() - boxesAt, 1u) << texts;
        EXPECT_EQ(texts.find("did not take the stop"), std::string::npos) << texts;
    }
}

}  // namespace

}  // namespace test_start_stop_test
