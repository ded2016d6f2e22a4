// The main window's openers of the start/stop tests and the slip-detect
// counters on emulated scanners: which dialog and caption each button and
// model gets (the motor tests behind the CIS Focus, Sensor sensitive level
// and CIS Black Level buttons of the families of 57-61, the lamp tests
// behind CIS LED Level, the display test behind Slip detect sensor), a run
// started and stopped from each, the poll stopped meanwhile and restarted
// at once, the scanner released, and the connection rebuilt after standby.
#include <string>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"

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

}  // namespace

}  // namespace test_start_stop_test
