// The whole program in this process: the application object's start-up
// with its command line, the language, the single-instance mutex and the
// connection library, the main window against an emulated scanner driven
// by its poll timer, and the shut-down.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "app/AppResource.h"
#include "app/CHarrowfeldApp.h"
#include "app/CHarrowfeldDlg.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/NamedMutex.h"
#include "platform/ProgramFolder.h"
#include "platform/power/MuteBus.h"
#include "platform/power/PrivateBus.h"
#include "platform/power/StandInLogin.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"
#include "support/PumpUntil.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace start_up_test {
namespace {

class WholeProgram : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "program");
        SetProgramFolderForTesting((dir.path() / "program").string());
        // No configured scanners: only those this test attaches.
        setenv("HARROWFELD_EMULATOR", (dir.path() / "none.ini").c_str(), 1);
        sti::ClearEmulatedDevices();
    }
    void TearDown() override {
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        m_device.reset();
        sti::ClearEmulatedDevices();
        AppIni() = CResIni();
        SetProgramFolderForTesting("");
    }
    std::shared_ptr<emu::ScannerEmulator> Attach(int modelCode) {
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
        auto emulator = emu::MakeProfileEmulator(*profile, (dir.path() / "scanner.state").string());
        m_device = std::make_unique<sti::ScopedEmulatedDevice>(emulator);
        return emulator;
    }
    // Runs the program with the arguments, the script driving its main
    // window; the program's exit code.
    int Run(std::vector<const char*> args, std::function<void(CHarrowfeldDlg&, DialogTester&)> script) {
        args.insert(args.begin(), "harrowfeld");
        CHarrowfeldApp app;
        app.m_beforeMainWindow = [&](CHarrowfeldDlg& dlg) {
            DialogTester::OnNextModal([&dlg, script](DialogTester& t) { script(dlg, t); });
        };
        return app.Run(static_cast<int>(args.size()), args.data());
    }
    static std::string Text(UINT id) { return AppIni().LoadStringEX(id); }

    TempDir dir;
    ScriptedMessages messages;

private:
    std::unique_ptr<sti::ScopedEmulatedDevice> m_device;
};

TEST_F(WholeProgram, StartsConnectedPollsAndShutsDownInOrder) {
    auto scanner = Attach(62);
    bool ran = false;
    const int code = Run({"USB"}, [&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ran = true;
        // Start-up: one copy, service mode, the keywords handed over.
        EXPECT_TRUE(NamedMutex::Exists(kMultiCheckMutexName));
        EXPECT_EQ(dlg.m_bServiceMode, 1);
        EXPECT_EQ(dlg.m_nInterface, 1);
        EXPECT_EQ(GetAppTitle(), "Harrowfeld");
        // Connected, the panel filled, the status shown, the poll running.
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MODEL).rfind("QV-8150", 0), 0u) << t.Text(IDC_MODEL);
        EXPECT_FALSE(t.Text(IDC_SYS_COUNT).empty());
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
        EXPECT_TRUE(t.IsTimerSet(kPollTimerId));

        // The poll follows the scanner: an error, gone, back.
        emu::StatusPage jam;
        jam.errorCode[0] = 0x11;
        scanner->SetStatus(jam);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO), "U11");
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), RGB(255, 0, 0));
        scanner->SetStatus(emu::StatusPage{});
        scanner->Faults().VanishAfter(0);
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NOTCONNECT));
        scanner->Faults().Clear();
        for (int tick = 0; tick < 4 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));

        // A second start while this one runs ends at once (its shut-down
        // would be another process's: only its start-up check runs here).
        CHarrowfeldApp second;
        EXPECT_EQ(second.CheckSingleInstance(), 0);
        EXPECT_TRUE(NamedMutex::Exists(kMultiCheckMutexName));
        EXPECT_TRUE(t.IsOpen());

        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(code, 0);
    // Shut down: the single-instance mutex is free for the next start.
    EXPECT_FALSE(NamedMutex::Exists(kMultiCheckMutexName));
    EXPECT_FALSE(NamedMutex::Exists(kDeviceLockMutexName));
}

TEST_F(WholeProgram, StartsWithoutAScannerAndConnectsWhenOneIsAttached) {
    const int code = Run({}, [&](CHarrowfeldDlg& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_scanner.valid, 0);
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NOTCONNECT));
        Attach(62);
        for (int tick = 0; tick < 3 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_EQ(t.Text(IDC_MODEL).rfind("QV-8150", 0), 0u) << t.Text(IDC_MODEL);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(code, 0);
}

TEST_F(WholeProgram, SleepAndWakeOnTheSystemBusReachTheMainWindow) {
    TempDir busDir;
    PrivateBus bus(busDir.str());
    ASSERT_TRUE(bus.Started()) << bus.Problem();
    StandInLogin login(bus.Address());
    ASSERT_TRUE(login.Registered());
    // The program's system bus is this private one.
    const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
    Attach(62);
    const int code = Run({}, [&](CHarrowfeldDlg& dlg, DialogTester& t) {
        EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
        login.PrepareForSleep(true);
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_bSuspended == 1; }));
        EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 0; }));
        login.PrepareForSleep(false);
        EXPECT_TRUE(PumpUntil([&] { return t.IsTimerSet(kResumeTimerId); }));
        EXPECT_TRUE(t.FireTimer(kResumeTimerId));
        EXPECT_EQ(dlg.m_scanner.valid, 1);
        EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(code, 0);
    // The program has ended: it holds nothing any more.
    EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 0; }));
}

TEST_F(WholeProgram, ASystemBusThatNeverAnswersHoldsNeitherTheWindowNorTheEnd) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        MuteBus::Manner manner;
    };
    // A bus silent from the first byte, and one that logs the program in
    // and then never answers its greeting (the bus library's own limit for
    // that is 25 s, longer than the bounds below).
    const std::vector<Case> cases = {{"silent", MuteBus::Manner::Silent},
                                     {"logs in only", MuteBus::Manner::LogsInOnly}};
    Attach(62);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir busDir;
        // Held longer than the bounds below: a program that waited for it fails them.
        MuteBus bus(busDir.str(), 30s, c.manner);
        ASSERT_TRUE(bus.Started()) << bus.Problem();
        const ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.Address());
        const auto start = std::chrono::steady_clock::now();
        bool ran = false;
        const int code = Run({}, [&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ran = true;
            // The window is up and connected while the bus still sits on the
            // program's connection, unanswered.
            EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
            EXPECT_TRUE(PumpUntil([&] { return bus.Taken() == 1; }));
            EXPECT_EQ(bus.Held(), 1);
            if (c.manner == MuteBus::Manner::LogsInOnly) {
                EXPECT_TRUE(PumpUntil([&] { return bus.LoggedIn() == 1; }));
            }
            EXPECT_EQ(dlg.m_scanner.valid, 1);
            EXPECT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(IDS_ERR_NONE));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(code, 0);
        // Nor does the end wait for it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    }
}

TEST_F(WholeProgram, ARefusedCommandLineStartsNothing) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
    };
    const std::vector<Case> cases = {
        {"no keyword", {"hello"}},
        {"report without a path", {"INF"}},
        {"report with a relative path", {"INF", "report.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        EXPECT_EQ(Run(c.args, [&](CHarrowfeldDlg&, DialogTester&) { ran = true; }), 1);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(NamedMutex::Exists(kMultiCheckMutexName));
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
    }
}

// A dialog with one control of each kind that typed keys can reach.
class KeyTargets : public CDialog {
public:
    enum : UINT { kEdit = 2001, kCombo = 2002, kList = 2003, kView = 2004 };
    KeyTargets() : CDialog(kTemplate) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* list = static_cast<CListBox*>(GetDlgItem(kList));
        auto* view = static_cast<CListCtrl*>(GetDlgItem(kView));
        view->InsertColumn(0, "Scanner", LVCFMT_LEFT, 120);
        int row = 0;
        for (const char* name : {"alpha", "bravo", "charlie"}) {
            list->AddString(name);
            view->InsertItem(row++, name);
        }
        list->SetCurSel(0);
        view->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return TRUE;
    }

private:
    static const DialogTemplate kTemplate;
};

const DialogTemplate KeyTargets::kTemplate = {
    "IDD_KEY_TARGETS", 9001, 200, 150, "Keys", {"MS Shell Dlg", 8},
    {
        {kEdit, DlgCtl::Edit, "", 7, 7, 90, 14, WS_TABSTOP},
        {kCombo, DlgCtl::ComboBox, "", 103, 7, 90, 60, CBS_DROPDOWN | WS_TABSTOP},
        {kList, DlgCtl::ListBox, "", 7, 28, 90, 50, WS_TABSTOP},
        {kView, DlgCtl::ListView, "", 103, 28, 90, 50, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 143, 129, 50, 14, WS_TABSTOP},
    }};

// What typing "c" into each control of KeyTargets left behind.
struct Typed {
    std::string edit;
    std::string combo;
    int list = -1;
    int view = -1;

    bool operator==(const Typed&) const = default;
    friend void PrintTo(const Typed& t, std::ostream* os) {
        *os << "edit \"" << t.edit << "\", combo \"" << t.combo << "\", list " << t.list << ", view " << t.view;
    }
};

Typed TypeIntoEachControl() {
    Typed typed;
    KeyTargets dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.PressKeys(KeyTargets::kEdit, "c"));
        EXPECT_TRUE(t.PressKeys(KeyTargets::kCombo, "c"));
        EXPECT_TRUE(t.PressKeys(KeyTargets::kList, "c"));
        EXPECT_TRUE(t.PressKeys(KeyTargets::kView, "c"));
        typed = {t.Text(KeyTargets::kEdit), t.Text(KeyTargets::kCombo), t.Selection(KeyTargets::kList),
                 t.Selection(KeyTargets::kView)};
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    return typed;
}

TEST_F(WholeProgram, WhileTheMainWindowRunsTypedCharactersReachOnlyEditsAndComboBoxes) {
    // Without the program's main window, lists search by the letter typed.
    const Typed before = TypeIntoEachControl();
    EXPECT_EQ(before.list, 2);
    EXPECT_EQ(before.view, 2);

    Typed during;
    const int code = Run({}, [&](CHarrowfeldDlg&, DialogTester& t) {
        during = TypeIntoEachControl();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(during.edit, "c");
    EXPECT_EQ(during.combo, "c");
    EXPECT_EQ(during.list, 0) << "a typed letter moved the list box's selection";
    EXPECT_EQ(during.view, 0) << "a typed letter moved the list view's selection";

    // The filter ends with the main window.
    EXPECT_EQ(TypeIntoEachControl(), before);
}

}  // namespace

}  // namespace start_up_test
