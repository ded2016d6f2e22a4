// The main window's function buttons through their table: every button of
// the window has its row, a button whose function is not built does
// nothing, each built handler treats the poll as its row says on every
// path, the reservation convention leaves nothing reserved, and a
// sub-menu's button runs the main window's handler of its id.
#include <algorithm>
#include <set>
#include <vector>

#include "MainWindowFixture.h"
#include "app/CUDlgTopTest.h"
#include "app/FunctionButtons.h"
#include "app/ScopedHandlerReservation.h"
#include "device/commands/DeviceSession.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace function_buttons_test {
namespace {

// The buttons whose functions are not built yet: a click on them does
// nothing visible. Each function that is built leaves this list.
const std::set<UINT> kNotBuilt = {};
// Built, and designed to do nothing.
const std::set<UINT> kDoNothing = {IDC_BUTTON_FIRM_DOWNLOADER};

void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

std::size_t CommandsOnTheWire() { return WireLog::Get().Commands().size(); }

// Passes every box and picker on to the test's scripted service, and tells
// the test when a file picker comes, while the handler is still running.
class WatchingMessages final : public IMessageService {
public:
    WatchingMessages(IMessageService& next, std::function<void()> onPicker)
        : m_next(next), m_onPicker(std::move(onPicker)), m_previous(SetMessageService(this)) {}
    ~WatchingMessages() override { SetMessageService(m_previous); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        return m_next.ShowMessage(text, caption, type);
    }
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override {
        m_onPicker();
        return m_next.ChooseFile(request, path);
    }
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override {
        return m_next.ChooseFolder(title, initialFolder, path);
    }

private:
    IMessageService& m_next;
    std::function<void()> m_onPicker;
    IMessageService* m_previous;
};

class FunctionButtonClicks : public MainWindow {
protected:
    // A poll interval no handler uses, so that a restart can be told apart.
    static void MarkPoll(CHarrowfeldDlg& dlg, DialogTester& t) {
        dlg.KillPollTimer(dlg.m_nTimerId);
        dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), 777);
        ASSERT_EQ(t.TimerInterval(kPollTimerId), 777u);
    }
};

}  // namespace

TEST(FunctionButtonTable, EveryFunctionButtonOfTheWindowHasItsRow) {
    std::set<UINT> templateButtons;
    for (const DialogControl& control : CHarrowfeldDlg::kTemplate.controls)
        if (control.kind == DlgCtl::PushButton && control.id >= kFirstFunctionButtonId &&
            control.id <= kLastFunctionButtonId)
            templateButtons.insert(control.id);
    std::set<UINT> rows;
    std::set<UINT> notBuilt;
    for (const FunctionButton& row : FunctionButtons()) {
        SCOPED_TRACE(row.handlerName);
        rows.insert(row.id);
        EXPECT_EQ(FindFunctionButton(row.id), &row);
        EXPECT_EQ(std::string(row.handlerName).rfind("On", 0), 0u);
        EXPECT_NE(std::string(row.action), "");
        if (!row.handler) notBuilt.insert(row.id);
    }
    EXPECT_EQ(rows, templateButtons);
    EXPECT_EQ(notBuilt, kNotBuilt);
    EXPECT_EQ(FindFunctionButton(IDCANCEL), nullptr);
    EXPECT_EQ(FindFunctionButton(IDC_STATIC_COUNTER), nullptr);
}

TEST_F(FunctionButtonClicks, AButtonWhoseFunctionIsNotBuiltOrDoesNothingChangesNothing) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        MarkPoll(dlg, t);
        const std::string status = t.Text(IDC_MAIN_EDIT_STATUS);
        std::set<UINT> ids = kNotBuilt;
        ids.insert(kDoNothing.begin(), kDoNothing.end());
        for (UINT id : ids) {
            SCOPED_TRACE(id);
            const std::size_t commands = CommandsOnTheWire();
            Click(dlg, id);
            // No box (the scripted service fails on one), no dialog (an
            // unscripted one is a problem), the display and the poll as they were.
            EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), status);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), 777u);
            EXPECT_EQ(dlg.m_nTimerId, static_cast<int>(kPollTimerId));
            EXPECT_EQ(CommandsOnTheWire(), commands);
            EXPECT_EQ(dlg.m_bReserved, 0);
        }
        Close(t);
    });
}

TEST_F(FunctionButtonClicks, EachBuiltHandlerStopsAndRestartsThePollAsItsRowSays) {
    // Each way the handler can end, and what the poll does during and after.
    struct Case {
        const char* name;
        UINT id;
        std::function<void()> script;  // answers what the handler asks
        bool dialog;                   // the handler runs a dialog of its own (a picker otherwise)
        bool runningDuring;
        UINT restartMs;                // 777: not restarted (never stopped)
    };
    const std::string target = (Dir().path() / "out.txt").string();
    const std::string unwritable = (Dir().path() / "missing" / "out.txt").string();
    const std::vector<Case> cases = {
        {"System Log cancelled", IDC_BUTTON_SAVE, [&] { messages->ExpectFile(""); }, false, false,
         kPollRestartAfterRefreshMs},
        {"System Log unwritable", IDC_BUTTON_SAVE,
         [&] {
             messages->ExpectFile(unwritable);
             messages->Expect(unwritable);
         },
         false, false, kPollRestartAfterRefreshMs},
        {"System Log written", IDC_BUTTON_SAVE, [&] { messages->ExpectFile(target); }, false, false,
         kPollRestartAfterRefreshMs},
        {"Error Log cancelled", IDC_BUTTON_LOG_SAVE, [&] { messages->ExpectFile(""); }, false, false,
         kPollRestartAfterRefreshMs},
        {"Error Log written", IDC_BUTTON_LOG_SAVE, [&] { messages->ExpectFile(target); }, false, false,
         kPollRestartAfterRefreshMs},
        {"Select Scanner cancelled", IDC_BUTTON_SELECT_SCANNER, nullptr, true, false, kPollRestartAfterRefreshMs},
        {"About", IDC_BUTTON_ABOUT, nullptr, true, true, 777},
        {"Adjust sub-menu", IDC_BUTTON_ADJUSTGROUP, nullptr, true, true, 777},
        {"Test sub-menu", IDC_BUTTON_TESTGROUP, nullptr, true, true, 777},
    };
    AddProfile(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FunctionButton* row = FindFunctionButton(c.id);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->handler, nullptr);
        // The row's rule and the case agree on whether the poll runs on.
        EXPECT_EQ(row->poll == PollRule::LeftRunning, c.runningDuring);
        if (c.script) c.script();
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            MarkPoll(dlg, t);
            int during = -1;
            const auto look = [&] { during = t.IsTimerSet(kPollTimerId) ? 1 : 0; };
            WatchingMessages watch(*messages, look);
            if (c.dialog) {
                DialogTester::OnNextModal([&](DialogTester& d) {
                    look();
                    EXPECT_TRUE(d.PressEscape());
                });
            }
            Click(dlg, c.id);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(during, c.runningDuring ? 1 : 0);
            EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
            EXPECT_EQ(t.TimerInterval(kPollTimerId), c.restartMs);
            EXPECT_EQ(dlg.m_nTimerId, static_cast<int>(kPollTimerId));
            EXPECT_EQ(ScannerReserved, 0);
            Close(t);
        });
    }
}

TEST_F(FunctionButtonClicks, TheReservationConventionLeavesNothingReserved) {
    // The handler's own reservation, one a runner left, and a scanner that
    // another program holds: whatever the window records is released at
    // the end, and a failed reservation records nothing.
    struct Case {
        const char* name;
        int reservedBefore;  // the window's record when the handler starts
        bool busy;           // another program holds the scanner
        bool held;
        std::vector<BYTE> opcodes;  // RESERVE 0x16, RELEASE 0x17 (TEST UNIT READY and REQUEST SENSE left out)
    };
    const std::vector<Case> cases = {
        {"reserved by the handler", 0, false, true, {0x16, 0x17}},
        {"left reserved by a runner", 1, false, true, {0x17}},
        {"held by another program", 0, true, false, {0x16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        auto scanner = AddProfile(62);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            if (c.reservedBefore) {
                ASSERT_EQ(ReserveScanner(&dlg.m_scanner), 1);
                dlg.m_bReserved = 1;
            }
            if (c.busy) {
                scanner->Faults().CheckConditionOn(0x16, {.key = 2, .asc = 0x04, .ascq = 0x00});
                messages->AllowAny(IDCANCEL);
            }
            WireLog::Get().Clear();
            {
                ScopedHandlerReservation reservation(dlg);
                EXPECT_EQ(reservation.Held(), c.held);
                EXPECT_EQ(dlg.m_bReserved, c.held ? 1 : 0);
            }
            scanner->Faults().Clear();
            std::vector<BYTE> opcodes;
            for (const WireCommand& command : WireLog::Get().Commands())
                if (command.cdb[0] == 0x16 || command.cdb[0] == 0x17) opcodes.push_back(command.cdb[0]);
            EXPECT_EQ(opcodes, c.opcodes);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_EQ(ScannerReserved, 0);
            Close(t);
        });
    }
}

TEST_F(FunctionButtonClicks, ASubMenuButtonRunsTheMainWindowsHandlerOfItsId) {
    // The Test sub-menu as the window opens it, its snapshot offering two
    // buttons: each click reaches the window's handler of the same id.
    class RecordingWindow : public CHarrowfeldDlg {
    public:
        void RunFunctionButton(UINT id) override {
            ran.push_back(id);
            CHarrowfeldDlg::RunFunctionButton(id);
        }
        std::vector<UINT> ran;
    };
    AddProfile(62);
    RecordingWindow dlg;
    dlg.m_bServiceMode = 1;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        MarkPoll(dlg, t);
        dlg.m_testButtons = {};
        dlg.m_testButtons.buttons[0] = {1, 1};  // LED test
        dlg.m_testButtons.buttons[1] = {1, 1};  // Key/Sensor
        dlg.ran.clear();
        const std::size_t commands = CommandsOnTheWire();
        DialogTester::OnNextModal([&](DialogTester& menu) {
            EXPECT_EQ(dlg.m_bTestMenuOpen, 1);
            EXPECT_NE(dlg.m_pTestMenu, nullptr);
            // Opening the sub-menu asks the scanner nothing.
            EXPECT_EQ(CommandsOnTheWire(), commands);
            bool ledTestOpened = false;
            DialogTester::OnNextModal([&](DialogTester& led) {
                ledTestOpened = true;
                EXPECT_EQ(led.Title(), "LED");
                EXPECT_TRUE(led.Click(IDCANCEL));
            });
            EXPECT_TRUE(menu.Click(IDC_BUTTON_LEDTEST));
            EXPECT_TRUE(ledTestOpened);
            bool keyTestOpened = false;
            DialogTester::OnNextModal([&](DialogTester& keys) {
                keyTestOpened = true;
                EXPECT_TRUE(keys.Click(IDCANCEL));
            });
            EXPECT_TRUE(menu.Click(IDC_BUTTON_KEYTEST));
            EXPECT_TRUE(keyTestOpened);
            EXPECT_FALSE(menu.Visible(IDC_BUTTON_MEMORY_TEST));
            EXPECT_TRUE(menu.IsOpen());  // it stays open while the handlers run
            EXPECT_TRUE(menu.Click(IDCANCEL));
        });
        ASSERT_TRUE(t.Click(IDC_BUTTON_TESTGROUP));
        EXPECT_EQ(dlg.ran, (std::vector<UINT>{IDC_BUTTON_TESTGROUP, IDC_BUTTON_LEDTEST, IDC_BUTTON_KEYTEST}));
        EXPECT_EQ(dlg.m_bTestMenuOpen, 0);
        EXPECT_EQ(dlg.m_pTestMenu, nullptr);
        // The key test's handler restarted the poll at once after its dialog.
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        Close(t);
    });
}

}  // namespace function_buttons_test
