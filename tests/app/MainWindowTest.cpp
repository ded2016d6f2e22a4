// The main window against emulated scanners: start-up, the poll with its
// reconnection, the device-lock mutex, the status and error-code refresh,
// the error log's tick, suspend and resume, and scanners that misbehave.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "MainWindowFixture.h"
#include "app/CErrorLog.h"
#include "app/WindowInputLock.h"
#include "device/commands/CommandConventions.h"
#include "diagnostics/ScannerInfoReport.h"
#include "emulator/VendorPages.h"
#include "platform/NamedMutex.h"
#include "resources/StringIds.h"

// POSIX leaves this declaration to the program. MutexHolder hands it to posix_spawn so that the
// child runs with the same environment as the test.
extern char** environ;

namespace main_window_test {

namespace {

// The text colours the tests expect of the status box: red for an error or a missing connection,
// black for a good status and also for a scanner that another program is using.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A status page with an error code in its first status byte.
emu::StatusPage ErrorPage(BYTE code, BYTE second = 0) {
    // The remaining fields keep the defaults of StatusPage, which the tests use as the good
    // status. So a test sets the two bytes it cares about: ErrorPage(0x10, 0x05) gives the first
    // error byte 0x10 and the second 0x05.
    emu::StatusPage page;
    page.errorCode[0] = code;
    page.errorCode[1] = second;
    return page;
}

// Another process that holds a named mutex until it is told to let go.
class MutexHolder {
public:
    // Starts the holder program with its standard input and output on two pipes and returns once
    // it has answered or ended. A caller must check Held() before relying on the lock, because a
    // failed pipe, a failed start or another answer than 'H' shows up there and not as an
    // exception.
    explicit MutexHolder(const std::string& name) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The holder reads its orders from descriptor 0 and answers on descriptor 1, so the
        // child's ends of the pipes are put there.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The child must not keep the parent's ends. With its own copy of the writing end of its
        // input open, it would never see that input end, and Release would wait for it for ever.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::string program = HF_MUTEX_HOLDER;
        // posix_spawn wants an argument list of non-const pointers closed by a null pointer. The
        // program's name comes first by convention, then the mutex name.
        char* argv[] = {program.data(), const_cast<char*>(name.c_str()), nullptr};
        // On failure the pid is set to -1, so that Release does not wait for a process that never
        // started.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends as well. While it still had the writing end of the
        // answer pipe open, the read below could not return if the holder died without answering.
        close(toChild[0]);
        close(fromChild[1]);
        m_control = toChild[1];
        char answer = 0;
        // The read blocks until the holder writes its byte, so the mutex is already taken when the
        // constructor returns and the test needs no delay of its own.
        m_held = read(fromChild[0], &answer, 1) == 1 && answer == 'H';
        close(fromChild[0]);
    }
    // A test that leaves early through a failed ASSERT still ends the holder this way, and the
    // named mutex does not stay behind for the next test.
    ~MutexHolder() { Release(); }
    bool Held() const { return m_held; }
    // May be called more than once: the descriptor and the pid go back to -1, so the destructor's
    // call after an explicit one does nothing. The pipe is closed before the wait, since the
    // holder ends on the end of its input and the reverse order would block. When this returns the
    // process is gone.
    void Release() {
        if (m_control >= 0) close(m_control);  // the holder ends when its input ends
        m_control = -1;
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_held = false;
    }

private:
    // Greater than 0 while there is a child to wait for. -1 stands for not started, failed to
    // start or already waited for.
    pid_t m_pid = -1;
    // The writing end of the holder's input. Nothing is written to it; keeping it open is what
    // keeps the holder running.
    int m_control = -1;
    bool m_held = false;
};

}  // namespace

// Checks the text table against the dialog template in both directions. The rows are counted by
// control id, each control of the template takes its count out of the map, and whatever is left
// belongs to no control.
TEST(MainWindowTexts, EveryControlButTheWirelessReceiverButtonHasOneLanguageRow) {
    const _res_def* rows = CHarrowfeldDlg::kTexts;
    ASSERT_GE(CHarrowfeldDlg::kTextCount, 2);
    EXPECT_STREQ(rows[0].key, "ID_TITLE");
    EXPECT_STREQ(rows[1].key, "ID_FONT");
    std::map<UINT, int> rowsOf;
    // Rows 0 and 1 are the window title and the font, checked above. The rows for controls start
    // at 2.
    for (int i = 2; i < CHarrowfeldDlg::kTextCount; ++i) {
        EXPECT_STREQ(rows[i].section, "IDD_HARROWFELD_DIALOG");
        ++rowsOf[rows[i].id];
    }
    for (const DialogControl& control : CHarrowfeldDlg::kTemplate.controls) {
        const int expected = control.id == IDC_BUTTON_WIRELESS_RX ? 0 : 1;
        // The index operator adds a count of 0 for an id that has no row, so a missing row fails
        // as 0 against 1.
        EXPECT_EQ(rowsOf[control.id], expected) << "control " << control.id;
        // Erasing also removes the 0 entry the lookup may just have made, which would otherwise be
        // reported below as a row without a control. A template with the same id twice fails too:
        // the second control finds its count gone.
        rowsOf.erase(control.id);
    }
    for (const auto& [id, count] : rowsOf) ADD_FAILURE() << "row for control " << id << " not in the template";
}

TEST_F(MainWindow, StartUpConnectsShowsTheStatusAndStartsThePoll) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(dlg.m_scanner.modelCode, 62);
        // A search backwards from position 0 can match only at the very start, so this tests the
        // beginning of the title and leaves the version number open.
        EXPECT_EQ(t.Title().rfind("Harrowfeld - Version ", 0), 0u) << t.Title();
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kBlack);
        EXPECT_FALSE(t.Enabled(IDC_EDIT_ERRNO));
        EXPECT_FALSE(t.Enabled(IDC_EDIT_ERRNO2));
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollIntervalMs);
        EXPECT_EQ(dlg.m_nTimerId, static_cast<int>(kPollTimerId));
        EXPECT_NE(dlg.GetProp(kMainWindowProperty), nullptr);
        EXPECT_EQ(dlg.m_bInitDone, 1);
        // The connection took the device lock only for its own length.
        EXPECT_FALSE(NamedMutex::Exists(kDeviceLockMutexName));
        // The counters are bound and read.
        EXPECT_EQ(dlg.m_counter.m_pInfo, &dlg.m_scanner);
        Close(t);
    });
}

// In service mode the request follows a cycle: the first tick only counts a miss, the second sets
// the request, the third uses it up in an attempt that finds nothing, giving 0, 1, 0. With the
// engineering keyword or Shipment the request is there after each of the three ticks.
TEST_F(MainWindow, WithoutAScannerThePollAsksForAConnectionEverySecondTick) {
    struct Case {
        const char* name;
        std::string dorvik;
        bool engineering;
        std::vector<int> reconnectAfterTick;  // m_nReconnect after ticks 1, 2, 3
    };
    const std::vector<Case> cases = {
        {"service mode", "", false, {0, 1, 0}},
        {"engineering keyword", "", true, {1, 1, 1}},
        {"Shipment", "Shipment=1\n", false, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be written before Run, because the window goes through its start-up inside that
        // call.
        WriteDorvik(c.dorvik);
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                EXPECT_EQ(dlg.m_scanner.valid, 0);
                EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NOTCONNECT));
                EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kRed);
                EXPECT_FALSE(t.Enabled(IDC_EDIT_ERRNO));
                for (size_t tick = 0; tick < c.reconnectAfterTick.size(); ++tick) {
                    ASSERT_TRUE(t.FireTimer(kPollTimerId));
                    EXPECT_EQ(dlg.m_nReconnect, c.reconnectAfterTick[tick]) << "tick " << tick + 1;
                    // The tick sets the poll timer again, so the interval is looked at after each
                    // one and not just at the start.
                    EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollIntervalMs);
                }
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = c.engineering ? 1 : 0; });
    }
}

// Walks one connected window through four status pages: an error, a good page, a page whose first
// byte is 0x10, and a scanner becoming ready. The order matters, since the good page in between
// shows that the red colour and the code fields are taken back.
TEST_F(MainWindow, TheTickRefreshesTheErrorCodeAndShowsItsTextAndRemedyInRed) {
    auto scanner = AddProfile(62);
    messages->Expect(Text(IDS_ERR_USBID));  // none of the emulated scanners' identifiers is set on close
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        scanner->SetStatus(ErrorPage(0x20));  // the door is open: U30
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        // Two texts on two lines: what is wrong and, below it, what to do about it.
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Lines({5021, 5004}));
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kRed);
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO), "U30");
        // The second field shows the error bytes as two hex digits each. ErrorPage(0x20) sets the
        // first byte alone, so 20 is followed by six zeros.
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO2), "20000000");
        EXPECT_TRUE(t.Enabled(IDC_EDIT_ERRNO));
        EXPECT_TRUE(t.Enabled(IDC_EDIT_ERRNO2));

        // Closed again: the good status in the normal colour.
        scanner->SetStatus(emu::StatusPage{});
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kBlack);
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO), "");
        EXPECT_FALSE(t.Enabled(IDC_EDIT_ERRNO2));

        // The first byte 0x10 is no error to show; becoming ready has its text.
        scanner->SetStatus(ErrorPage(0x10, 0x05));
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        // The field stays blank and does not read 10050000, although the second byte is set too:
        // the first byte decides whether there is an error to show.
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO2), "");
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kBlack);
        emu::StatusPage ready;
        // The error bytes are 0 here, as on a good page. The text comes from the state field
        // alone.
        ready.scannerState = 3;
        scanner->SetStatus(ready);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_BecomeReady));
        scanner->SetStatus(emu::StatusPage{});
        (void)dlg;
        // The scanner's identifier is blanked so that closing asks for one.
        dlg.m_scanner.WriteUsbId("0000000000000000");
        // Has to be registered before Close. Closing opens the USB ID dialog as a nested modal
        // one, and Close does not return until that dialog has been ended.
        DialogTester::OnNextModal([](DialogTester& d) { EXPECT_TRUE(d.Click(IDCANCEL)); });
        Close(t);
    });
}

// Follows the way from a lost scanner back to a connection tick by tick: the failed status read, a
// counted miss, the request, an attempt. Each tick does one of these, so the checks between the
// ticks depend on the exact number of FireTimer calls.
TEST_F(MainWindow, AVanishedScannerCountsAMissAndIsReconnectedWhenItReturns) {
    auto scanner = AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        // The number is how many more commands are answered. With 0 the next one, the status read
        // of the coming tick, already fails.
        scanner->Faults().VanishAfter(0);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));  // the status read fails: not connected
        EXPECT_EQ(dlg.m_scanner.valid, 0);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NOTCONNECT));
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kRed);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));  // a miss
        EXPECT_EQ(dlg.m_nPollMisses, 1);
        EXPECT_EQ(dlg.m_nReconnect, 0);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));  // the connection is asked for
        EXPECT_EQ(dlg.m_nReconnect, 1);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));  // still gone: the attempt finds nothing
        EXPECT_EQ(dlg.m_scanner.valid, 0);

        scanner->Faults().Clear();  // back in the device list
        // From a failed attempt the cycle may need a miss, a request and a new attempt, hence up
        // to three ticks. The loop stops at the first one that connects, and the check after it
        // fails if none did.
        for (int tick = 0; tick < 3 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kBlack);
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
        Close(t);
    });
}

TEST_F(MainWindow, TheDeviceLockHeldByAnotherProgramKeepsTheWindowFromConnecting) {
    AddProfile(62);
    // The lock must be taken before Run, because the window tries its first connection during
    // start-up.
    MutexHolder other(kDeviceLockMutexName);
    ASSERT_TRUE(other.Held());
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_scanner.valid, 0);
        EXPECT_EQ(dlg.m_bMutexBusy, 1);
        // A busy lock leaves the attempt pending, unlike an attempt that finds no scanner, which
        // uses the request up. That is why the first tick after the release can connect without a
        // new miss.
        EXPECT_EQ(dlg.m_nReconnect, 2);
        // While the lock is busy the status text is left as it was.
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), "");
        for (int tick = 0; tick < 3; ++tick) {
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(dlg.m_scanner.valid, 0);
            EXPECT_GE(dlg.m_nReconnect, 1);  // the attempt stays pending
        }
        // Returns only after the other process has ended, so the very next tick must find the lock
        // free.
        other.Release();
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_bMutexBusy, 0);
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        // The attempt took the lock only for its own length.
        EXPECT_FALSE(NamedMutex::Exists(kDeviceLockMutexName));
        Close(t);
    });
}

// A scanner in use is still there, so it must not be treated like a vanished one: the window says
// so in black, blanks no connection and goes on polling. When the scanner is free again a single
// tick brings the good status back.
TEST_F(MainWindow, ABusyScannerShowsItIsInUseAndIsNotReconnected) {
    auto scanner = AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        scanner->Faults().Busy();
        // Four ticks are as many as a vanished scanner needs for the failed read, the miss, the
        // request and the attempt. A slide into that cycle would show as a changed text or colour.
        for (int tick = 0; tick < 4; ++tick) {
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(dlg.m_strStatus, Text(IDS_ERR_ScanUsed));
            // Compares with the literal words as well, so that a wrong row in the string table
            // does not pass just because both sides load it.
            EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS).rfind("The scanner is being used by another program.", 0), 0u);
            EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kBlack);
            EXPECT_EQ(dlg.m_bUsedByOther, 1);
            EXPECT_FALSE(t.Enabled(IDC_EDIT_ERRNO));
            EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
        }
        scanner->Faults().Clear();
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_bUsedByOther, 0);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        Close(t);
    });
}

TEST_F(MainWindow, GarbageAndShortStatusPagesKeepTheWindowRunning) {
    auto scanner = AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        // Every byte of the status page set: an unknown error code.
        WireLog::Get().SetTamper([](WireReply& reply) {
            const WireCommand& c = reply.command;
            // Only the reply to this one page is changed; the other commands of the tick get their
            // true answers. The size test comes first because byte 2 is read next, and replies
            // without incoming data are passed over.
            if (c.cdb.size() >= 3 && c.cdb[0] == 0xE0 && c.cdb[2] == 0x01 && reply.dataIn)
                for (DWORD i = 0; i < c.dataLength; ++i) reply.dataIn[i] = 0xEE;
        });
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        WireLog::Get().SetTamper(nullptr);
        // Four error bytes of 0xEE, two hex digits each. An unknown code has to be shown as it
        // came and must not leave the status box blank.
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO2), "eeeeeeee");
        EXPECT_FALSE(t.Text(IDC_MAIN_EDIT_STATUS).empty());
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));

        // A status page cut short.
        scanner->Faults().ShortTransfer(3, 4);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
        scanner->Faults().Clear();
        // The short page may or may not have cost the connection. If it did, up to four ticks are
        // given to get it back; if not, the loop does not run at all.
        for (int tick = 0; tick < 4 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        // One more tick in either case, so that a whole status page has been read before the text
        // is judged.
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        Close(t);
    });
}

// The suspend stops the poll and clears its timer id. The resume message only notes the request
// and starts a second timer; the reconnection itself happens when that timer fires.
TEST_F(MainWindow, SuspendStopsThePollAndResumeReconnects) {
    auto scanner = AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        // The answer 1 agrees to the suspend. The question alone changes nothing here; the work is
        // done on the message that follows.
        EXPECT_EQ(GetPowerEvents().RaisePowerBroadcast(PBT_APMQUERYSUSPEND), 1);
        GetPowerEvents().RaisePowerBroadcast(PBT_APMSUSPEND);
        EXPECT_EQ(dlg.m_bSuspended, 1);
        EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
        EXPECT_EQ(dlg.m_nTimerId, 0);
        EXPECT_EQ(dlg.GetProp(kMainWindowProperty), reinterpret_cast<LPVOID>(1));  // still findable

        GetPowerEvents().RaisePowerBroadcast(PBT_APMRESUMESUSPEND);
        EXPECT_EQ(dlg.m_nReconnect, 2);
        // The pause after the resume runs on a timer: the window stays alive.
        ASSERT_TRUE(t.IsTimerSet(kResumeTimerId));
        EXPECT_EQ(t.TimerInterval(kResumeTimerId), kResumePauseMs);
        // Emptied after the suspend and the resume message, so that the commands found below can
        // only come from the resume timer's tick.
        WireLog::Get().Clear();
        ASSERT_TRUE(t.FireTimer(kResumeTimerId));
        EXPECT_FALSE(t.IsTimerSet(kResumeTimerId));
        EXPECT_EQ(dlg.m_bSuspended, 0);
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_FALSE(WireLog::Get().Commands().empty());  // reopened on the restarted library
        // The first poll after a resume comes early, after 100 ms. The tick that it brings sets
        // the normal interval again.
        EXPECT_EQ(t.TimerInterval(kPollTimerId), 100u);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollIntervalMs);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        Close(t);
    });
}

// A poll that is not running means that some function is using the scanner. The suspend then
// leaves m_bSuspended at 0, and the resume timer neither takes up the request, which stays at 2,
// nor starts the poll behind that function's back.
TEST_F(MainWindow, ASuspendWhileAFunctionStoppedThePollReleasesNothing) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        dlg.KillPollTimer(dlg.m_nTimerId);  // as a function's handler does
        GetPowerEvents().RaisePowerBroadcast(PBT_APMSUSPEND);
        EXPECT_EQ(dlg.m_bSuspended, 0);
        GetPowerEvents().RaisePowerBroadcast(PBT_APMRESUMESUSPEND);
        ASSERT_TRUE(t.FireTimer(kResumeTimerId));
        EXPECT_EQ(dlg.m_nReconnect, 2);
        EXPECT_FALSE(t.IsTimerSet(kPollTimerId));  // its handler restarts it
        Close(t);
    });
}

// A change in the device tree matters to a window without a scanner or with one on USB. A network
// or SCSI connection must not be asked for again because something else was plugged in.
TEST_F(MainWindow, ADeviceChangeAsksForAConnectionOnlyWhenNoneOrUsb) {
    struct Case {
        const char* name;
        int valid;
        // 3, 4 and 5 are the USB kinds, 6 is the network and 2 is SCSI. With no scanner connected
        // the kind plays no part.
        BYTE kind;
        int reconnect;
    };
    const std::vector<Case> cases = {
        {"none connected", 0, 0, 1},  {"USB 2.0", 1, 3, 1}, {"USB 1.1", 1, 4, 1},
        {"USB 3.0", 1, 5, 1},         {"network", 1, 6, 0}, {"SCSI", 1, 2, 0},
    };
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The window's real values are kept and put back at the end of each round, so that it
            // closes with the connection it actually has.
            const int valid = dlg.m_scanner.valid;
            const BYTE kind = dlg.m_scanner.connectionKind;
            dlg.m_scanner.valid = c.valid;
            dlg.m_scanner.connectionKind = c.kind;
            // Set back to 0 before each message, so that a request left by the message before
            // cannot pass for the new one.
            dlg.m_nReconnect = 0;
            GetPowerEvents().RaiseDeviceChange(DBT_DEVNODES_CHANGED);
            EXPECT_EQ(dlg.m_nReconnect, c.reconnect);
            dlg.m_nReconnect = 0;
            GetPowerEvents().RaiseDeviceChange(0x8000);  // arrival: not looked at
            EXPECT_EQ(dlg.m_nReconnect, 0);
            dlg.m_scanner.valid = valid;
            dlg.m_scanner.connectionKind = kind;
        }
        Close(t);
    });
}

// Covers two rounds of thirty ticks. In the first the scanner reports zero counts and no file may
// appear; in the second it reports a count and exactly one line must be written. The hook counts
// the reads, which shows that the ticks in between do not ask the scanner at all.
TEST_F(MainWindow, TheErrorLogGetsItsLineEveryThirtiethTickWhenACountIsNotZero) {
    const std::string logFolder = (Dir().path() / "logs").string();
    std::filesystem::create_directories(logFolder);
    Dir().Write("program/ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + logFolder + "\n");
    const std::string log = logFolder + "/" + kErrorLogName;
    AddProfile(84);  // reports DfLogFreq
    int reads = 0;
    WireLog::Get().SetTamper([&reads](WireReply& reply) {
        const WireCommand& c = reply.command;
        if (c.cdb.size() >= 3 && c.cdb[0] == 0xE0 && c.cdb[2] == 0xBA && reply.dataIn && c.dataLength >= 3) {
            ++reads;
            // The hook counts the read before it answers. Read 1 gets 0 and 0, read 2 gets 2 and
            // 1, and the 2 is the number in brackets that the log line must show.
            reply.dataIn[0] = reads == 1 ? 0 : 2;  // nothing at the first line's tick
            reply.dataIn[1] = reads == 1 ? 0 : 1;
        }
    });
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        ASSERT_EQ(dlg.m_scanner.DfLogFreq, 1);
        for (int tick = 1; tick <= 29; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(reads, 0);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));  // the 30th: all counts 0, no line
        EXPECT_EQ(reads, 1);
        EXPECT_FALSE(std::filesystem::exists(log));
        // The countdown starts again after a tick without a line too, so the next read is another
        // thirty ticks away and not on the next tick.
        EXPECT_EQ(dlg.m_nErrLogCountdown, kErrorLogTickInterval);
        for (int tick = 1; tick <= 30; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(reads, 2);
        ASSERT_TRUE(std::filesystem::exists(log));
        std::ifstream in(log);
        std::string line;
        std::getline(in, line);
        EXPECT_NE(line.find("\"Double Feed Skip Detected.\"(2)"), std::string::npos) << line;
        // A second line would mean that the tick wrote the entry twice or that the round with zero
        // counts left one.
        EXPECT_FALSE(std::getline(in, line));
        // With an identifier set, closing does not ask for one.
        dlg.m_scanner.WriteUsbId("SERIAL0000000001");
        Close(t);
    });
    // Done outside the script, so that it happens even if a failed ASSERT left the script early.
    // The hook holds a reference to the local variable reads and must not outlive this test.
    WireLog::Get().SetTamper(nullptr);
}

// Calls the log method directly, twice, and compares everything after the date and time. The
// counters have different values, so that two swapped columns would be noticed.
TEST_F(MainWindow, TheWindowsCounterResetLinesCarryItsCounters) {
    const std::string logFolder = (Dir().path() / "logs").string();
    std::filesystem::create_directories(logFolder);
    Dir().Write("program/ErrLogFolder.ini", "[Setup]\nerrLogFolder=" + logFolder + "\n");
    const std::string log = logFolder + "/" + kErrorLogName;
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        // The counters as the window holds them when it is called, not as
        // the scanner last reported them.
        dlg.m_counter.systemCounter = 123456;
        dlg.m_counter.flatbedCounter = 7;
        dlg.m_counter.afterCleanCount = 0;
        dlg.m_counter.afterReplaceCount = 4321;
        dlg.m_counter.paperFeedCount = 55;
        // The flags say that a warning is off, so 1 is logged as OFF and 0 as ON. The lines below
        // must therefore read OFF,ON.
        dlg.m_counter.cleanWarningOff = 1;
        dlg.m_counter.replaceWarningOff = 0;
        // The argument picks the closing text: 0 the reset of the clean counter, 2 that of the
        // replace counter. The method logs the counters as they stand, so the counter in question
        // is set to 0 before the call.
        dlg.WriteCounterResetLog(0);
        dlg.m_counter.afterReplaceCount = 0;
        dlg.WriteCounterResetLog(2);

        const std::string scanner = dlg.m_scanner.FormatProductName(Text) + " [" +
                                    dlg.m_scanner.FormatFirmwareVersion(TRUE) + "]," + dlg.m_scanner.usbId;
        // Both the expected text and the log take the name from this call. An empty name would
        // match on both sides and prove nothing.
        ASSERT_FALSE(dlg.m_scanner.FormatProductName(Text).empty());
        std::ifstream in(log, std::ios::binary);
        std::vector<std::string> lines;
        // getline removes the LF and leaves the CR, which is why the expected endings close with
        // one.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u);
        const std::vector<std::string> endings = {
            scanner + ",0x-,-,123456,7,0,4321,55,OFF,ON," + Text(IDS_RESET_CLEAN_COUNTER) + "\r",
            scanner + ",0x-,-,123456,7,0,0,55,OFF,ON," + Text(IDS_RESET_REPLACE_COUNTER) + "\r",
        };
        for (size_t i = 0; i < lines.size(); ++i) {
            // After the date and the time.
            const size_t fields = lines[i].find(',', lines[i].find(',') + 1);
            ASSERT_NE(fields, std::string::npos) << lines[i];
            // The date and the time differ from run to run, so the comparison starts behind the
            // second comma.
            EXPECT_EQ(lines[i].substr(fields + 1), endings[i]);
        }
        Close(t);
    });
}

TEST_F(MainWindow, TypingIntoTheStatusFieldsChangesNothing) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        const std::string status = t.Text(IDC_MAIN_EDIT_STATUS);
        // Neither the box nor the member behind it may take over the typed text; both must still
        // hold what start-up put there.
        t.Type(IDC_MAIN_EDIT_STATUS, "typed");
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), status);
        EXPECT_EQ(dlg.m_strStatus, status);
        Close(t);
    });
}

// ... and then opens the USB ID dialog with the [Debug] Factory prefix, so
// that the identifier can be set before the program ends.
TEST_F(MainWindow, ClosingAsksForAnUnsetUsbIdentifierExceptOnTheModelsWithoutOne) {
    // One scanner serves all the cases and keeps its stored identifier from one to the next, so
    // each case writes its own first. The result is read from the emulator's storage and not from
    // the window's copy.
    struct Case {
        const char* name;
        std::string usbId;
        BYTE modelCode;  // what the window believes it has
        const char* debug;
        bool asks;
        std::string written;  // the identifier's first character after Set
    };
    const std::vector<Case> cases = {
        {"unset", "0000000000000000", 62, "", true, "Z"},
        {"unset, Factory prefix", "0000000000000000", 62, "Factory=K\n", true, "K"},
        {"unset, shipment configuration", "0000000000000000", 62, "Shipment=1\n", false, ""},
        {"set", "SERIAL0000000001", 62, "", false, ""},
        {"model 3", "0000000000000000", 3, "", false, ""},
        {"model 44", "0000000000000000", 44, "", false, ""},
    };
    auto scanner = AddProfile(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.debug);
        // Announced only where the question is due. In the other cases a message box would fail
        // the test.
        if (c.asks) messages->Expect(Text(IDS_ERR_USBID));
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            ASSERT_TRUE(dlg.m_scanner.WriteUsbId(c.usbId.c_str()));
            // Changes only what the window believes. The emulated scanner stays the same, so the
            // cases for models 3 and 44 differ from the first in nothing but this number.
            dlg.m_scanner.modelCode = c.modelCode;
            if (c.asks) {
                DialogTester::OnNextModal([](DialogTester& d) {
                    EXPECT_EQ(d.Title(), "USB ID");
                    EXPECT_TRUE(d.Click(1074));  // Set
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
            }
            Close(t);
        });
        EXPECT_EQ(messages->pending(), 0u);
        // A script still waiting would mean that the USB ID dialog never opened. Together with the
        // line above, this proves that both the question and the dialog came.
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        const auto stored = scanner->StoredBlock("usbid");
        ASSERT_TRUE(stored.has_value());
        const std::string held(stored->begin(), stored->end());
        if (c.asks) {
            // The prefix and fourteen digits of the local time, blank-padded.
            EXPECT_EQ(held.substr(0, 1), c.written) << held;
            // Position 0 is the prefix, positions 1 to 14 are the digits, so the first character
            // that is no digit must be at 15, the blank that fills the sixteen characters.
            EXPECT_EQ(held.find_first_not_of("0123456789", 1), 15u) << held;
        } else {
            EXPECT_EQ(held, c.usbId);
        }
    }
}

// Nobody watches the unattended report: whatever the scanner does, start-up
// and the report show no box (the scripted service fails the test on one),
// and the process ends with the report's code.
TEST_F(MainWindow, TheReportOfTheCommandLineEndsTheProcessBeforeTheWindowShows) {
    struct Case {
        const char* name;
        std::function<void(emu::FaultInjector&)> fault;
        int exitCode;
        bool fileStays;
    };
    const std::vector<Case> cases = {
        {"a working scanner", nullptr, REPORT_WRITTEN, true},
        {"a scanner whose reads fail",
         [](emu::FaultInjector& f) { f.CheckConditionOn(0xE0, emu::SenseData{.key = 0x4, .asc = 0x44}); },
         REPORT_SCANNER_FAILED, true},
        {"an offline scanner", [](emu::FaultInjector& f) { f.SetOffline(true); }, REPORT_NO_SCANNER, false},
        // The enumeration cannot open a scanner another program uses.
        {"a scanner in use by another program", [](emu::FaultInjector& f) { f.Busy(); }, REPORT_NO_SCANNER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new scanner, so that a fault set for the case before does not carry
        // over.
        RemoveScanners();
        auto scanner = AddProfile(62);
        if (c.fault) c.fault(scanner->Faults());
        const std::string path = (Dir().path() / "short.txt").string();
        // The cases share one path. A report left by an earlier case would make the check for a
        // missing file fail and could hide a report that was not written.
        std::filesystem::remove(path);
        // Stays -1 if the window never asks for the exit, so a missing call is not mistaken for a
        // result.
        int exitCode = -1;
        // The window is set up here and not through Run, because no script is to see it: the
        // report must be finished before the window would appear.
        CHarrowfeldDlg dlg;
        dlg.m_bServiceMode = 1;
        dlg.m_bInf = 1;
        dlg.m_strInf = path;
        // Takes the exit code where the window would otherwise end the process, which here is the
        // test program itself.
        dlg.m_exitProcess = [&](int code) { exitCode = code; };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // no script: the window never ran
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(std::filesystem::exists(path), c.fileStays);
        EXPECT_TRUE(messages->shown().empty());
    }
}

// The window a technician sees, for a scanner of several families: every
// visible control lies inside the window, no two visible controls overlap
// (a group box only holds others), and a picture is kept for people.
TEST_F(MainWindow, TheConnectedWindowIsLaidOutWithoutOverlapsOrClipping) {
    for (int model : {62, 84, 13, 45, 1, 57, 37, 33, 44, 77}) {
        SCOPED_TRACE(model);
        RemoveScanners();
        AddProfile(model);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();  // the panel's second fill after the window appeared
            // Every model, the option unit itself too, says how it is.
            EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
            const CRect client = t.ClientRect();
            std::vector<std::pair<UINT, CRect>> shown;
            for (const DialogControl& c : CHarrowfeldDlg::kTemplate.controls) {
                // Hidden controls are left out, since rows for other models may share the same
                // place.
                if (!t.Visible(static_cast<int>(c.id))) continue;
                const CRect r = t.Rect(static_cast<int>(c.id));
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << "control " << c.id << " outside the window";
                if (c.kind != DlgCtl::GroupBox) shown.push_back({c.id, r});
            }
            // Starting the inner loop at i + 1 looks at each pair once and never compares a
            // control with itself.
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    const CRect& a = shown[i].second;
                    const CRect& b = shown[j].second;
                    // The comparisons are strict because the right and bottom edges lie outside a
                    // rectangle. Controls that only touch do not overlap: with a ending at 50 and
                    // b starting at 50, b.left < a.right is false.
                    const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                    EXPECT_FALSE(overlap) << "controls " << shown[i].first << " and " << shown[j].first;
                }
            t.SaveScreenshot((TestOutputDir() / ("app_main_window_" + std::to_string(model) + ".png")).string());
            Close(t);
        });
    }
}

// Uses two hooks: one takes the waiting out of the command layer, the other records the pauses of
// the window's own wait. Model 84 must send the restart and wait; model 62 must report success
// without a command or a pause.
TEST_F(MainWindow, ARestartWaitsForTheScannerOfTheNetworkFamiliesOnly) {
    SetCommandPauseForTest([](DWORD) {});
    auto scanner = AddProfile(84);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        // The emulator keeps a count of restarts in a stored block. Before the first restart the
        // block may not exist, and two zero bytes stand in for it, so that a change can be seen
        // either way.
        const auto reboots = [&] { return scanner->StoredBlock("rebootcount").value_or(std::vector<std::uint8_t>{0, 0}); };
        const auto before = reboots();
        std::vector<DWORD> pauses;
        dlg.m_pause = [&pauses](DWORD ms) { pauses.push_back(ms); };
        WireLog::Get().Clear();
        EXPECT_EQ(dlg.WaitForScannerRestart(0, 1, 0, 1), 1);
        EXPECT_EQ(pauses, std::vector<DWORD>{1000});  // back at the first look
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_NE(reboots(), before) << "the restart command went out";
        dlg.EndWaitCursor();

        // Another family: nothing to wait for, nothing sent.
        dlg.m_scanner.modelCode = 62;
        // The log and the list of pauses still hold what the first wait did and are emptied, so
        // that the checks below see the second call alone.
        WireLog::Get().Clear();
        pauses.clear();
        EXPECT_EQ(dlg.WaitForScannerRestart(0, 1, 0, 1), 1);
        EXPECT_TRUE(WireLog::Get().Commands().empty());
        EXPECT_TRUE(pauses.empty());
        // The window gets its real model back before it closes.
        dlg.m_scanner.modelCode = 84;
        Close(t);
    });
    // Put back after Run and not in the script, because a failed ASSERT in there would skip it and
    // later tests would run without the pauses.
    SetCommandPauseForTest(nullptr);
}

TEST_F(MainWindow, NoClickReachesTheWindowWhileARestartIsAwaited) {
    SetCommandPauseForTest([](DWORD) {});
    struct Case {
        const char* name;
        bool refused;    // the scanner refuses the restart command
        bool comesBack;  // the scanner can be opened again after the restart
        int result;
        // The wait makes one pause before each look for the scanner. One is enough if it is back
        // at once, 60 are made before the wait gives up with 0, and a refused restart is not
        // waited for at all.
        int pauses;
    };
    const std::vector<Case> cases = {
        {"back at the first look", false, true, 1, 1},
        {"never back", false, false, 0, 60},
        {"restart refused", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        auto scanner = AddProfile(84);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            // Each control's own state is kept in template order and compared by the same index
            // after the wait. Controls that were disabled before must not come back enabled.
            std::vector<bool> enabled;
            for (const DialogControl& control : CHarrowfeldDlg::kTemplate.controls)
                enabled.push_back(t.Enabled(static_cast<int>(control.id)));
            ASSERT_TRUE(dlg.IsWindowEnabled());
            int pauses = 0;
            // The pause hook is the way into the middle of the wait: it runs while
            // WaitForScannerRestart is still on the stack, where a user's click would arrive.
            dlg.m_pause = [&](DWORD) {
                EXPECT_FALSE(dlg.IsWindowEnabled());
                // The clicks are tried in the first pause only. The later ones just count and
                // check that the window is still disabled.
                if (++pauses > 1) return;
                // The library is shut down: a handler would find no device,
                // and closing would tear the window down under the wait.
                EXPECT_FALSE(t.Click(IDC_BUTTON_SAVE));
                EXPECT_FALSE(t.Click(IDCANCEL));
                t.PressEscape();
                t.CloseBox();
                EXPECT_TRUE(t.IsOpen());
                // Taken away after the restart command has gone out, so that the command succeeds
                // and only the reopening fails, through all 60 looks.
                if (!c.comesBack) RemoveScanners();
            };
            if (c.refused) {
                // Makes the scanner refuse the restart command. The window reports that in a
                // message, which has to be announced to the scripted service beforehand.
                scanner->Faults().CheckConditionOn(0xE1, emu::SenseData{0x05, 0x24, 0x00});
                messages->Expect("");
            }
            EXPECT_EQ(dlg.WaitForScannerRestart(0, 1, 0, 1), c.result);
            EXPECT_EQ(pauses, c.pauses);
            dlg.EndWaitCursor();
            scanner->Faults().Clear();
            // The window and every control as they were before the wait.
            EXPECT_TRUE(dlg.IsWindowEnabled());
            for (size_t i = 0; i < enabled.size(); ++i)
                EXPECT_EQ(t.Enabled(static_cast<int>(CHarrowfeldDlg::kTemplate.controls[i].id)), enabled[i])
                    << "control " << CHarrowfeldDlg::kTemplate.controls[i].id;
            Close(t);
        });
    }
    SetCommandPauseForTest(nullptr);
}

// From the resume message until its timer has fired the window is disabled, so that no handler
// runs without a device. The timer's tick reconnects first and leaves the window enabled. The
// second half shows the exception for a resume while the poll was stopped.
TEST_F(MainWindow, NoClickReachesTheWindowBetweenAResumeAndItsReconnection) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        ASSERT_TRUE(dlg.IsWindowEnabled());
        GetPowerEvents().RaisePowerBroadcast(PBT_APMSUSPEND);
        GetPowerEvents().RaisePowerBroadcast(PBT_APMRESUMESUSPEND);
        ASSERT_TRUE(t.IsTimerSet(kResumeTimerId));
        // The suspend let go of the device: the System Log would find none.
        EXPECT_FALSE(dlg.IsWindowEnabled());
        EXPECT_FALSE(t.Click(IDC_BUTTON_SAVE));
        EXPECT_FALSE(t.Click(IDCANCEL));
        t.CloseBox();
        EXPECT_TRUE(t.IsOpen());
        ASSERT_TRUE(t.FireTimer(kResumeTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_TRUE(dlg.IsWindowEnabled());
        messages->ExpectFile("");  // the System Log's file, cancelled
        // The same click that was refused above is now taken, so the lock is really gone and not
        // just the connection back.
        EXPECT_TRUE(t.Click(IDC_BUTTON_SAVE));

        // A resume while a function had stopped the poll changes nothing:
        // that function's own dialog is in use.
        dlg.KillPollTimer(dlg.m_nTimerId);
        GetPowerEvents().RaisePowerBroadcast(PBT_APMSUSPEND);
        GetPowerEvents().RaisePowerBroadcast(PBT_APMRESUMESUSPEND);
        EXPECT_TRUE(dlg.IsWindowEnabled());
        ASSERT_TRUE(t.FireTimer(kResumeTimerId));
        EXPECT_TRUE(dlg.IsWindowEnabled());
        Close(t);
    });
}

// Both locks share one WindowInputLocks object, which is what lets them know of each other. The
// test ends them once in the order they were taken and once in reverse, and the window must come
// back only with the last.
TEST_F(MainWindow, InputLocksThatOverlapKeepTheWindowDisabledUntilTheLastEnds) {
    // A restart wait's lock, and a resume's taken during that wait: the
    // first to end must not give the window back to the user.
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        WindowInputLocks locks;
        // Held in an optional, so that reset can end a lock at a chosen moment and emplace can
        // take it again. The shared object is declared first and therefore outlives both.
        std::optional<WindowInputLock> restart(std::in_place, dlg, locks);
        std::optional<WindowInputLock> resume(std::in_place, dlg, locks);
        restart.reset();
        EXPECT_FALSE(dlg.IsWindowEnabled());
        EXPECT_FALSE(t.Click(IDC_BUTTON_SAVE));
        resume.reset();
        EXPECT_TRUE(dlg.IsWindowEnabled());

        // A window disabled before the first lock stays so after the last.
        dlg.EnableWindow(FALSE);
        // The first lock finds the window already disabled, and that is the state the last one has
        // to give back.
        restart.emplace(dlg, locks);
        resume.emplace(dlg, locks);
        resume.reset();
        restart.reset();
        EXPECT_FALSE(dlg.IsWindowEnabled());
        // Without this the window would not take the click with which Close ends it.
        dlg.EnableWindow(TRUE);
        Close(t);
    });
}

TEST_F(MainWindow, TheGroupBoxesCopyTheirPanelIntoAMessage) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        // The expected text is read from the panel itself, so the test does not depend on the
        // counter value in the scanner's profile.
        messages->Expect("Scanner Counter\r\nSystem:\t" + t.Text(IDC_SYS_COUNT) + "\r\n");
        // Sent as the message a clicked control sends to its parent: the control's id in the low
        // word and the notification code in the high word.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATIC_COUNTER, BN_CLICKED));
        messages->Expect("Scanner Information\r\nModel:\t" + t.Text(IDC_MODEL) + "\r\n");
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATIC_SCANNER_INF, BN_CLICKED));
        ASSERT_EQ(messages->shown().size(), 2u);
        // Hidden rows are left out.
        EXPECT_EQ(messages->shown()[0].text.find("After Clean Roller"), std::string::npos);
        Close(t);
    });
}

TEST_F(MainWindow, TheSystemMenuOpensTheAboutBox) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg&, DialogTester& t) {
        bool opened = false;
        DialogTester::OnNextModal([&](DialogTester& about) {
            // The checks in here run only if a dialog opens. The flag makes the test fail when
            // none does.
            opened = true;
            EXPECT_EQ(about.Title(), "Harrowfeld");
            about.Click(IDOK);
        });
        EXPECT_TRUE(t.SystemCommand(IDM_ABOUTBOX));
        EXPECT_TRUE(opened);
        Close(t);
    });
}

// Both settings leave the panel unfilled while the scanner is connected and its status is shown as
// usual. The command-line flag is set on the window before it runs; DispOnly comes from the
// configuration.
TEST_F(MainWindow, WithIndicatorOrDispOnlyThePanelStaysAsTheTemplateMadeIt) {
    AddProfile(62);
    struct Case {
        const char* name;
        std::string dorvik;
        int indicator;
    };
    for (const Case& c : std::vector<Case>{{"Indicator", "", 1}, {"DispOnly", "[Setup]\nDispOnly=1\n", 0}}) {
        SCOPED_TRACE(c.name);
        // Written as a whole file with its section header, because DispOnly stands under [Setup].
        // Writing it in both rounds also replaces the content left by the round before.
        Dir().Write("program/Dorvik.ini", c.dorvik);
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                EXPECT_EQ(dlg.m_scanner.valid, 1);
                EXPECT_EQ(t.Text(IDC_MODEL), "");
                EXPECT_TRUE(t.Visible(IDC_BUTTON_LEDTEST));  // the Test group is not folded away
                EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) { dlg.m_bIndicator = c.indicator; });
    }
}

TEST_F(MainWindow, AScannerThatVanishesInTheMiddleOfATickIsShownGone) {
    // After the status page, before the caution page: the tick still ends.
    auto scanner = AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        // One more command is answered, the status page, and the next one in the same tick fails.
        // The tick must still set the timer again, or the window would never notice the loss.
        scanner->Faults().VanishAfter(1);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
        ASSERT_TRUE(t.FireTimer(kPollTimerId));  // the next status read finds it gone
        EXPECT_EQ(dlg.m_scanner.valid, 0);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NOTCONNECT));
        scanner->Faults().Clear();
        // The tick that found the scanner gone does not ask for a connection yet. A miss, a
        // request and an attempt follow, which fit into the four ticks allowed.
        for (int tick = 0; tick < 4 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        Close(t);
    });
}

// The configured value counts only while SetPollingTime is 1: 1500 is used in the first case and
// ignored in the second.
TEST_F(MainWindow, ThePollIntervalComesFromTheDebugSettings) {
    struct Case {
        std::string dorvik;
        UINT interval;
    };
    const std::vector<Case> cases = {
        {"SetPollingTime=1\nQXPollingTimeValue=1500\n", 1500},
        {"SetPollingTime=0\nQXPollingTimeValue=1500\n", kPollIntervalMs},
        {"SetPollingTime=1\n", kPollIntervalMs},  // its default: 5000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dorvik);
        WriteDorvik(c.dorvik);
        Run([&](CHarrowfeldDlg&, DialogTester& t) {
            EXPECT_EQ(t.TimerInterval(kPollTimerId), c.interval);
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            // Checked again after a tick, because the tick sets the timer anew and must use the
            // same interval as start-up.
            EXPECT_EQ(t.TimerInterval(kPollTimerId), c.interval);
            Close(t);
        });
    }
}

TEST_F(MainWindow, TheNetworkErrorTestCodesAreEachHeldForTenSecondsWithoutBlocking) {
    WriteDorvik("CErrorCheck=1\n");
    AddProfile(84);  // a LAN model
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        std::vector<std::string> codes;
        // The first tick's code is recorded but not compared. The second and third must differ,
        // which shows that the test moves on by one code with each tick.
        for (int tick = 0; tick < 3; ++tick) {
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kRed);
            // The hold delays the next tick instead of stopping the window.
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollIntervalMs + 10000);
            codes.push_back(dlg.m_strStatus);
        }
        EXPECT_NE(codes[1], codes[2]);  // 8, then 9: different network errors
        Close(t);
    });
}

TEST_F(MainWindow, TheUsbIdentifierAndPowerOffTimeAreShownAgainOnlyInTheShippingConfigurations) {
    AddProfile(62);  // power-off and standby
    for (const std::string dorvik : {"Shipment=1\n", ""}) {
        SCOPED_TRACE(dorvik);
        WriteDorvik(dorvik);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            // A marker that no scanner reports. If it is still there after the call, the field was
            // left alone; if it is gone, the field was written again.
            dlg.SetDlgItemText(IDC_USBID, "old");
            dlg.ShowUsbIdAndPowerOff();
            if (dorvik.empty()) {
                EXPECT_EQ(t.Text(IDC_USBID), "old");
            } else {
                EXPECT_EQ(t.Text(IDC_USBID), std::string(dlg.m_scanner.usbId));
                // 0 minutes means that the power-off is disabled and has a text of its own. Other
                // values are shown as the number with its unit, so 240 would read 240min. with the
                // full stop.
                const std::string expected =
                    dlg.m_scanner.powerOffMinutes == 0
                        ? Text(IDS_STRING_DISABLE)
                        : std::to_string(dlg.m_scanner.powerOffMinutes) + "min.";
                EXPECT_EQ(t.Text(IDC_POWER_OFF), expected);
                EXPECT_EQ(t.Text(IDC_POWER_OFF_TITLE), Text(IDS_STANDBY2));
            }
            Close(t);
        });
    }
}

}  // namespace main_window_test
