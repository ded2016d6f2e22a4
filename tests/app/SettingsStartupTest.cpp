// The start-up keywords of the caution setting against emulated scanners:
// "W10"/"W20" clear roller counters through the maintenance dialog and end
// the program after its OK; "W21"/"W22" open the caution setting at start
// and once more after the window has appeared.
//
// The caution setting opens inside the window's initialisation, before the
// window's own modal run takes a script: the scripts are queued in the
// order the dialogs open and the window is run by DoModal itself.
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/AppResource.h"
#include "app/CUCommandLineInfo.h"
#include "dialogs/settings/CUDlgRollerMaintenance.h"
#include "dialogs/settings/CUDlgWarning.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"

namespace settings_startup_test {
namespace {

using Bytes = std::vector<BYTE>;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kRollerWritePage = 0x9D;
constexpr BYTE kClearPage = 0x91;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
constexpr DWORD kClean = 1234;
constexpr DWORD kReplace = 5678;

Bytes Be32s(std::initializer_list<DWORD> values) {
    Bytes bytes;
    for (DWORD v : values) {
        BYTE b[4];
        be::Put32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}
DWORD Get32(const Bytes& b, size_t at) { return b.size() >= at + 4 ? be::Get32(b.data() + at) : 0xFFFFFFFF; }

// Which caution dialog a script was handed, and in which mode.
std::string NameOf(CWnd& wnd) {
    if (auto* m = dynamic_cast<CUDlgRollerMaintenance*>(&wnd)) return "maintenance " + std::to_string(m->m_nMode);
    if (dynamic_cast<CUDlgWarning*>(&wnd)) return "caution";
    return "other";
}

class SettingsStartup : public AdjustWindow {
protected:
    // Model 57 keeps after-roller counters (the maintenance dialog); 12 does
    // not (the caution dialog alone).
    void Open(int code) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(code);
        Bytes rollers = Be32s({100000, 200000, 0});
        rollers.resize(rollers.size() + 2, 0);  // the notification switches
        profile.presetBlocks.push_back({"rollers", rollers});
        profile.presetBlocks.push_back({"counters", Be32s({1000, 0, kClean, kReplace, 0})});
        ASSERT_NO_FATAL_FAILURE(Attach(profile));
    }
    Bytes Stored(const char* block) const { return scanner->StoredBlock(block).value_or(Bytes{}); }

    // Starts the window as the command line `caution`/`post` ask. Each
    // caution dialog's script records its dialog into `opened` and then
    // runs the matching entry of `dialogs`; `window` sees the window once
    // its initialisation is over ("window" is recorded then).
    INT_PTR StartUp(int caution, int post, const std::vector<DialogTester::Script>& atStart,
                    const std::function<void(CHarrowfeldDlg&, DialogTester&)>& window,
                    const std::vector<DialogTester::Script>& afterShown = {}) {
        const auto recorded = [this](const DialogTester::Script& script) {
            return [this, script](DialogTester& d) {
                opened.push_back(NameOf(d.Window()));
                if (script) script(d);
            };
        };
        CHarrowfeldDlg dlg;
        dlg.m_bServiceMode = 1;
        dlg.m_nCaution = caution;
        dlg.m_bCautionPost = post;
        for (const auto& s : atStart) DialogTester::OnNextModal(recorded(s));
        DialogTester::OnNextModal([&](DialogTester& t) {
            opened.push_back("window");
            window(dlg, t);
        });
        for (const auto& s : afterShown) DialogTester::OnNextModal(recorded(s));
        const INT_PTR result = dlg.DoModal();
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        return result;
    }
    static void Cancel(DialogTester& d) { EXPECT_TRUE(d.Click(IDCANCEL)); }

    std::vector<std::string> opened;
};

TEST_F(SettingsStartup, TheClearingModesClearWithConfirmationsPressOkAndEndTheProgram) {
    struct Case {
        const char* name;
        int caution;
        std::vector<std::pair<UINT, int>> confirmations;  // prompt, answer, in order
        DWORD clean;
        DWORD replace;
        int clears;
    };
    const std::vector<Case> cases = {
        {"W10", 1, {{IDS_CLEAR_CLEAN_COUNTER2, IDOK}}, 0, kReplace, 1},
        {"W10 declined", 1, {{IDS_CLEAR_CLEAN_COUNTER2, IDCANCEL}}, kClean, kReplace, 0},
        {"W20", 3, {{IDS_CLEAR_REPLACE_COUNTER2, IDOK}, {IDS_CLEAR_CLEAN_COUNTER2, IDOK}}, 0, 0, 2},
        {"W20 replace declined", 3, {{IDS_CLEAR_REPLACE_COUNTER2, IDCANCEL}, {IDS_CLEAR_CLEAN_COUNTER2, IDOK}}, 0,
         kReplace, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(57));
        opened.clear();
        for (const auto& [prompt, answer] : c.confirmations) messages->Expect(Text(prompt), answer);
        WireLog::Get().Clear();
        bool openAfterInit = true;
        const INT_PTR result = StartUp(c.caution, 0, {nullptr}, [&](CHarrowfeldDlg&, DialogTester& t) {
            // The close is already posted: the first messages end the window.
            t.Pump();
            openAfterInit = t.IsOpen();
        });
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(opened, (std::vector<std::string>{"maintenance " + std::to_string(c.caution), "window"}));
        EXPECT_FALSE(openAfterInit);
        EXPECT_EQ(result, IDCANCEL);
        const auto& wire = WireLog::Get().Commands();
        EXPECT_EQ(adjust_window::Count(wire, kVendorWrite, kClearPage), c.clears);
        // The dialog's OK writes the timings, then the window once more.
        EXPECT_EQ(adjust_window::Count(wire, kVendorWrite, kRollerWritePage), 2);
        EXPECT_EQ(Get32(Stored("counters"), 8), c.clean);
        EXPECT_EQ(Get32(Stored("counters"), 12), c.replace);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

TEST_F(SettingsStartup, AFailedOkLeavesTheDialogToTheUserAndTheProgramRunsOnAfterCancel) {
    ASSERT_NO_FATAL_FAILURE(Open(57));
    messages->Expect(Text(IDS_CLEAR_CLEAN_COUNTER2), IDCANCEL);
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kRollerWritePage, kHardwareFault, 1);
    messages->Expect("", IDOK);  // the command layer's report of the refused write
    bool dialogOpen = false;
    bool windowOpen = false;
    const INT_PTR result = StartUp(
        1, 0,
        {[&](DialogTester& d) {
            d.Pump();
            dialogOpen = d.IsOpen();
            Cancel(d);
        }},
        [&](CHarrowfeldDlg&, DialogTester& t) {
            t.Pump();
            windowOpen = t.IsOpen();
            Close(t);
        });
    EXPECT_TRUE(dialogOpen);
    EXPECT_TRUE(windowOpen);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(opened, (std::vector<std::string>{"maintenance 1", "window"}));
    EXPECT_EQ(Get32(Stored("counters"), 8), kClean);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

TEST_F(SettingsStartup, TheKeywordsOpenTheCautionSettingAtStartAndAgainOnceTheWindowIsShown) {
    struct Case {
        const char* name;
        int model;
        int caution;
        int post;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"W21, maintenance", 57, 0, 1, {"maintenance 0", "window", "maintenance 0"}},
        {"W21, caution dialog", 12, 0, 1, {"caution", "window", "caution"}},
        // Without after-roller counters the clearing keywords open the
        // caution dialog as a click does, and the program runs on.
        {"W10, caution dialog", 12, 1, 0, {"caution", "window"}},
        {"W20, caution dialog", 12, 3, 0, {"caution", "window"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Open(c.model));
        opened.clear();
        WireLog::Get().Clear();
        const std::vector<DialogTester::Script> later =
            c.post ? std::vector<DialogTester::Script>{Cancel} : std::vector<DialogTester::Script>{};
        bool openAfterInit = false;
        std::vector<std::string> openedBeforePump;
        const INT_PTR result = StartUp(
            c.caution, c.post, {Cancel},
            [&](CHarrowfeldDlg&, DialogTester& t) {
                openedBeforePump = opened;
                t.Pump();
                openAfterInit = t.IsOpen();
                Close(t);
            },
            later);
        EXPECT_EQ(opened, c.opened);
        // The second opening waits for the window's own messages.
        EXPECT_EQ(openedBeforePump, (std::vector<std::string>{c.opened[0], "window"}));
        EXPECT_TRUE(openAfterInit);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kClearPage), 0);
        EXPECT_EQ(Get32(Stored("counters"), 8), kClean);
    }
}

// "W22" reaches the window through the command line as the program hands it
// over: the caution setting opens at start and again once the window is
// shown, and a timing chosen in that second opening is written.
TEST_F(SettingsStartup, W22OpensTheCautionSettingTwiceAndTheSecondOpeningWrites) {
    struct Case {
        int model;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {12, {"caution", "window", "caution"}},
        {57, {"maintenance 0", "window", "maintenance 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(Open(c.model));
        opened.clear();
        CUCommandLineInfo command;
        const char* argv[] = {"harrowfeld", "W22"};
        command.ParseCommandLine(2, argv);
        ASSERT_EQ(command.StartUpExitCode(), 0);
        const DialogTester::Script changeTiming = [](DialogTester& d) {
            if (dynamic_cast<CUDlgRollerMaintenance*>(&d.Window())) {
                // The maintenance dialog changes a timing through the caution dialog.
                DialogTester::OnNextModal([](DialogTester& w) {
                    EXPECT_TRUE(w.Type(IDC_EDIT_CLEANCYCLE, "20000"));
                    EXPECT_TRUE(w.Click(IDOK));
                });
                EXPECT_TRUE(d.Click(ID_BUTTON_CLEANCYCLE_CHANGE));
            } else {
                EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "20000"));
            }
            EXPECT_TRUE(d.Click(IDOK));
        };
        const INT_PTR result = StartUp(
            command.m_nCaution, command.m_bCautionPost, {Cancel},
            [&](CHarrowfeldDlg&, DialogTester& t) {
                t.Pump();
                EXPECT_TRUE(t.IsOpen());
                Close(t);
            },
            {changeTiming});
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(Get32(Stored("rollers"), 0), 20000u);
        EXPECT_EQ(Get32(Stored("counters"), 8), kClean);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

}  // namespace

}  // namespace settings_startup_test
