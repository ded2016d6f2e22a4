// The system's sleep, wake and device changes reaching the main window: a
// private bus with a stand-in login manager, and device announcements from
// an injected source, fed as the program feeds them.
#include "MainWindowFixture.h"
#include "app/SystemEventFeed.h"
#include "device/commands/DeviceSession.h"
#include "device/model/ModelResource.h"
#include "platform/power/PrivateBus.h"
#include "platform/power/StandInLogin.h"
#include "resources/StringIds.h"
#include "support/PumpUntil.h"
#include "support/ScriptedDeviceEvents.h"
#include "support/TempDir.h"

namespace system_event_feed_test {
namespace {

using std::chrono::milliseconds;

// A window that notes what the stand-in login manager holds at the moment
// the suspend reaches it (it subscribes after the main window).
class SuspendWitness : public IPowerEventSink {
public:
    explicit SuspendWitness(const StandInLogin& login) : m_login(login) {}
    LRESULT OnPowerBroadcast(UINT event, LPARAM) override {
        if (event == PBT_APMSUSPEND) {
            delayHeld = m_login.Held("delay");
            sessionOpen = DeviceSessionOpen;
        }
        return 1;
    }
    LRESULT OnDeviceChange(UINT, LPARAM) override { return 1; }
    int delayHeld = -1;
    int sessionOpen = -1;

private:
    const StandInLogin& m_login;
};

class SystemEvents : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        ASSERT_TRUE(bus.Started()) << bus.Problem();
        ASSERT_TRUE(login.Registered());
    }
    std::vector<std::string> Modes() const {
        std::vector<std::string> modes;
        for (const InhibitRequest& r : login.Requests()) modes.push_back(r.mode);
        return modes;
    }

    TempDir busDir;
    PrivateBus bus{busDir.str()};
    StandInLogin login{bus.Address()};
};

TEST_F(SystemEvents, ASleepWhileIdleEndsTheSessionBeforeTheDelayLockGoesAndTheWakeReconnects) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        SystemEventFeed feed(GetPowerEvents(), bus.Address(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
        // A session open, as a function leaves it while it runs.
        ASSERT_EQ(WaitScannerReady(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId, 1, 0), 0);
        SuspendWitness witness(login);
        ScopedPowerSubscription subscription(&witness);

        SettleAnswers();
        login.PrepareForSleep(true);
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_bSuspended == 1; }));
        EXPECT_EQ(witness.delayHeld, 1);    // the sleep waited for the clean-up
        EXPECT_EQ(witness.sessionOpen, 0);  // which had ended the session
        EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
        EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 0; }));

        login.PrepareForSleep(false);
        ASSERT_TRUE(PumpUntil([&] { return t.IsTimerSet(kResumeTimerId); }));
        EXPECT_EQ(dlg.m_nReconnect, 2);
        ASSERT_TRUE(t.FireTimer(kResumeTimerId));
        EXPECT_EQ(dlg.m_bSuspended, 0);
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), 100u);
        EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
        EXPECT_EQ(Modes(), (std::vector<std::string>{"delay", "delay"}));
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / "app_main_window_after_wake.png").string()));
        Close(t);
    });
}

TEST_F(SystemEvents, IdlePollTicksAskTheLoginManagerForNothing) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        SystemEventFeed feed(GetPowerEvents(), bus.Address(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
        // Each tick asks to stay awake while it reads the status, and lets
        // go before it returns: no lock is made for that.
        for (int tick = 0; tick < 10; ++tick) {
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            PumpFor(milliseconds(20));
        }
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        PumpFor(milliseconds(200));
        EXPECT_EQ(Modes(), (std::vector<std::string>{"delay"}));
        EXPECT_EQ(login.Held("delay"), 1);
        EXPECT_EQ(login.Held("block"), 0);
        Close(t);
    });
}

TEST_F(SystemEvents, APluggedScannerIsLookedForAndTheStayAwakeRequestHoldsABlockLockMeanwhile) {
    auto owned = std::make_unique<ScriptedDeviceEvents>();
    ScriptedDeviceEvents& devices = *owned;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 0);
        SystemEventFeed feed(GetPowerEvents(), bus.Address(), std::move(owned));
        ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
        dlg.m_nReconnect = 0;
        // Two scanners plugged in: the connection asks which one.
        AddProfile(62);
        AddProfile(84);
        devices.Push({"add", "usb", "usb_interface"});
        ASSERT_TRUE(PumpUntil([&] { return devices.Waiting() == 0; }));
        EXPECT_EQ(dlg.m_nReconnect, 0);  // an interface is not a device
        devices.Push({"add", "usb", "usb_device"});
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_nReconnect == 1; }));

        bool asked = false;
        DialogTester::OnNextModal([&](DialogTester& d) {
            asked = true;
            // While the tick waits for the user, the system must not sleep.
            EXPECT_EQ(dlg.m_bExecStateHeld, 1);
            EXPECT_TRUE(PumpUntil([&] { return login.Held("block") == 1 && login.Held("delay") == 0; }));
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "app_select_scanner_kept_awake.png").string()));
            EXPECT_TRUE(d.Choose(IDC_COMBO_SELSCAN, 0));
            EXPECT_TRUE(d.Click(IDOK));
        });
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_TRUE(asked);
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(dlg.m_bExecStateHeld, 0);
        EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 1 && login.Held("block") == 0; }));
        EXPECT_EQ(Modes(), (std::vector<std::string>{"delay", "block", "delay"}));
        Close(t);
    });
}

TEST_F(MainWindow, WithoutBusOrDeviceManagerTheWindowRunsAsBeforeAndNothingIsSaid) {
    TempDir dir;
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        {
            SystemEventFeed feed(GetPowerEvents(), "unix:path=" + dir.str() + "/no-bus", nullptr);
            PumpFor(milliseconds(100));
            // The window's own events still work.
            GetPowerEvents().RaisePowerBroadcast(PBT_APMSUSPEND);
            EXPECT_EQ(dlg.m_bSuspended, 1);
            GetPowerEvents().RaisePowerBroadcast(PBT_APMRESUMESUSPEND);
            // Not ASSERT: standard error is still captured here.
            EXPECT_TRUE(t.FireTimer(kResumeTimerId));
            EXPECT_EQ(dlg.m_scanner.valid, 1);
        }
        // Not a timing: a connection left waiting for a bus would take the
        // bus library's limit (25 s); this allows for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        Close(t);
    });
}

}  // namespace
}  // namespace system_event_feed_test
