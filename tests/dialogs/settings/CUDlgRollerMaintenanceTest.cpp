// Maintenance Setting on emulated scanners: what the scanner holds shown
// per model, the switches and settings written on OK and read back by a
// new run on the same state file, the counter clears with their error-log
// lines, the start-up modes, and nothing written after a failed read or
// past a refused write.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/model/ModelTable.h"
#include "dialogs/settings/CUDlgRollerMaintenance.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/ProfileEmulator.h"
#include "platform/BigEndian.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace cu_dlg_roller_maintenance_test {
namespace {

using settings_dlg::Bytes;
// Drives the maintenance dialog against an emulated scanner whose pages are preset as byte blocks,
// and compares the controls, the bytes sent and the bytes the scanner stores. Open adds the blocks
// to a profile and calls Attach, which replaces the device, the scanner and info. Run then makes a
// new dialog on info, clears the wire log and plays a script in it. Open therefore comes before
// Run, and faults are set between the two. The dialog object outlives Run, so its members can be
// read afterwards.
constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kRollerReadPage = 0x9C;
constexpr BYTE kRollerWritePage = 0x9D;
constexpr BYTE kLcdPage = 0xB3;
constexpr BYTE kFeedAssistWritePage = 0x9E;
constexpr BYTE kHopperPage = 0x94;
constexpr BYTE kSoundPage = 0x95;

std::string Shot(const std::string& name) { return settings_dlg::Shot("rollermaintenance", name); }

// Joins the values high byte first and without padding: 1000 becomes 00 00 03 E8.
Bytes Be32s(std::initializer_list<DWORD> values) {
    Bytes bytes;
    for (DWORD v : values) {
        BYTE b[4];
        be::Put32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}
// The roller block: clean, replace and paper-feed cautions, then the switch bytes.
Bytes Rollers(DWORD clean, DWORD replace, DWORD paperFeed, BYTE switches = 0, BYTE replaceSwitch = 0) {
    // The timings fill bytes 0 to 11, so the switches land in byte 12 and the replace switch in
    // byte 13, where the tests look for them.
    Bytes b = Be32s({clean, replace, paperFeed});
    b.push_back(switches);
    b.push_back(replaceSwitch);
    return b;
}
// The counter block: system, flatbed, after clean, after replace, paper feed.
Bytes Counters(DWORD afterClean, DWORD afterReplace, DWORD paperFeed = 0) {
    // System 1000 and flatbed 0 are fixed. That puts after clean at offset 8 and after replace at
    // 12, which the start-up test relies on.
    return Be32s({1000, 0, afterClean, afterReplace, paperFeed});
}
DWORD Get32(const Bytes& b, size_t at) { return be::Get32(b.data() + at); }

class RollerMaintenance : public SettingsDialog {
protected:
    // The checks come first: a test must leave neither a reservation nor an open session behind.
    // The time object goes before the scanner it was made from, and the base class cleans up last.
    void TearDown() override {
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        time.reset();
        scanner.reset();
        RemoveScanners();
        device.reset();
        SettingsDialog::TearDown();
    }
    // A new scanner of `code` holding the blocks, on a state file of its own.
    void Open(int code, std::vector<emu::PresetBlock> blocks) {
        Open(*emu::ModelProfile::FindByModelCode(code), std::move(blocks));
    }
    // The same with a profile the test changed.
    void Open(const emu::ModelProfile& base, std::vector<emu::PresetBlock> blocks) {
        // The blocks are added to a copy, so the profile found by its code stays as it is for the
        // next round.
        profile = base;
        for (auto& block : blocks) profile.presetBlocks.push_back(std::move(block));
        // The running number gives each Open in a test a new file name, so no round starts from
        // what an earlier one stored.
        statePath = (Dir().path() / ("rollers" + std::to_string(++opened) + ".state")).string();
        Attach(emu::MakeProfileEmulator(profile, statePath));
    }
    // The program started again: a new scanner object on the same state file.
    void Restart() {
        scanner.reset();
        // Built from the plain profile of the code, without the test's preset blocks, so the
        // choices shown after a restart can only come from the state file.
        Attach(emu::MakeProfileEmulator(*emu::ModelProfile::FindByModelCode(profile.modelCode), statePath));
    }
    void Attach(std::shared_ptr<emu::ScannerEmulator> emulator) {
        // The time object was made from the old scanner and the device from the old emulator, so
        // both go before new ones are set up.
        time.reset();
        RemoveScanners();
        device.reset();
        // The driver options come from the profile member, so Open has to set it before calling
        // Attach; after Restart it is still the one from the last Open.
        const sti::EmulatedDeviceOptions driver = DriverOf(profile);
        device = std::make_unique<sti::ScopedEmulatedDevice>(emulator, driver);
        scanner = std::move(emulator);
        info = CScannerInfo();
        info.Open(1, driver.vendorDescription.empty() ? 0 : 1, 1, 0, 0, 1);
        // This ASSERT leaves only Attach, and the test that called Open goes on, so a failure here
        // may bring others after it.
        ASSERT_EQ(info.valid, 1);
        time = std::make_unique<EmulatedTime>(*scanner);
    }
    INT_PTR Run(int mode, const std::function<void(DialogTester&)>& script) {
        // Kept in a member, not on the stack, so that a test can still read m_nCleanNotify and the
        // like once the dialog has closed.
        dlg = std::make_unique<CUDlgRollerMaintenance>();
        dlg->m_pScanner = &info;
        dlg->m_nMode = mode;
        // Keeps the kind of each log line in order: 0 for the clean counter, 1 for either replace
        // counter.
        dlg->m_writeCounterResetLog = [this](int kind) { logLines.push_back(kind); };
        // Commands sent while the scanner was opened are dropped here, so Count and Writes cover
        // this run alone.
        WireLog::Get().Clear();
        return DialogTester::RunModal(*dlg, [&](DialogTester& t) {
            // Lets the messages left from the dialog's start be handled before the script looks at
            // the controls.
            t.Pump();
            script(t);
        });
    }
    // A block the scanner does not have gives an empty vector and no error, hence the size checks
    // in tests before single bytes are picked out.
    Bytes Stored(const char* block) const { return scanner->StoredBlock(block).value_or(Bytes{}); }

    emu::ModelProfile profile;
    std::string statePath;
    int opened = 0;
    std::unique_ptr<sti::ScopedEmulatedDevice> device;
    std::unique_ptr<CUDlgRollerMaintenance> dlg;
    std::vector<int> logLines;
};

TEST_F(RollerMaintenance, ShowsWhatTheScannerHoldsAndWritesTheChoiceThatANewRunReadsBack) {
    // Code 57: warning switches, feeding assist, LCD contrast and brightness.
    Open(57, {{"rollers", Rollers(100000, 200000, 0, 0x01, 0)},
              {"counters", Counters(5000, 7000)},
              {"lcd", {2, 1}},
              {"feedassist", {1, 0}}});
    const INT_PTR result = Run(0, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Maintenance Setting");
        EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE), "100000");
        EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE2), "5000");
        EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE), "200000");
        EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE2), "7000");
        EXPECT_FALSE(t.Checked(IDC_CHECK1));  // the clean warning is switched off
        EXPECT_TRUE(t.Checked(IDC_CHECK2));
        EXPECT_FALSE(t.Visible(IDC_CHECK3));
        EXPECT_FALSE(t.Visible(IDC_COMBO_HOPPER_POSITION));
        EXPECT_FALSE(t.Visible(IDC_EDIT_REPLACECYCLE6));
        // The list runs downwards while the stored byte runs upwards, so byte b is row 4 - b:
        // contrast 2 selects row 2 ("3"), brightness 1 selects row 3, and choosing "5" stores 4.
        EXPECT_EQ(t.Items(IDC_COMBO_LCD_CONTRAST), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
        EXPECT_EQ(t.Selection(IDC_COMBO_LCD_CONTRAST), 2);
        EXPECT_EQ(t.Selection(IDC_COMBO_LCD_BRIGHTNESS), 3);
        EXPECT_EQ(t.Text(IDC_CHECK4), AppIni().LoadStringEX(IDS_STR_FEEDASSIST));
        EXPECT_TRUE(t.Checked(IDC_CHECK4));
        EXPECT_FALSE(t.Visible(ID_BUTTON_CUSTOM_POSITION));
        EXPECT_FALSE(t.Visible(IDC_BUTTON_FACTORY_RESET2));
        EXPECT_TRUE(t.SaveScreenshot(Shot("code57")));
        // A stored switch means off, a checked box means on. Clean starts from 0x01 as an empty
        // box and the click clears the bit; replace starts from 0 as a checked box and the click
        // stores 1.
        EXPECT_TRUE(t.Click(IDC_CHECK1));
        EXPECT_TRUE(t.Click(IDC_CHECK2));
        EXPECT_TRUE(t.Choose(IDC_COMBO_LCD_CONTRAST, "5"));
        EXPECT_TRUE(t.Click(IDC_CHECK4));
        EXPECT_TRUE(t.Click(IDOK));
    });
    ASSERT_EQ(result, IDOK);
    const Bytes rollers = Stored("rollers");
    ASSERT_EQ(rollers.size(), 14u);
    // The timings share a page with the switches, so writing the switches must also send the clean
    // timing back unchanged.
    EXPECT_EQ(Get32(rollers, 0), 100000u);
    EXPECT_EQ(rollers[12] & 0x01, 0);  // clean notification on
    EXPECT_EQ(rollers[13], 1);         // replace notification off
    // Only the contrast was chosen; the brightness in the second byte keeps its 1.
    EXPECT_EQ(Stored("lcd"), (Bytes{4, 1}));
    EXPECT_EQ(Stored("feedassist").at(0), 0);
    EXPECT_EQ(dlg->m_nCleanNotify, 1);
    EXPECT_EQ(dlg->m_nReplaceNotify, 0);

    Restart();
    Run(0, [&](DialogTester& t) {
        EXPECT_TRUE(t.Checked(IDC_CHECK1));
        EXPECT_FALSE(t.Checked(IDC_CHECK2));
        // Row 0 is the "5" chosen before the restart.
        EXPECT_EQ(t.Selection(IDC_COMBO_LCD_CONTRAST), 0);
        EXPECT_FALSE(t.Checked(IDC_CHECK4));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(RollerMaintenance, EachNotificationBoxWritesItsOwnSwitch) {
    // Code 62 has all three boxes; every notification starts on, and one box
    // clicked alone switches off its own notification and no other.
    struct Case {
        int box;
        BYTE switches, replaceSwitch;  // the stored switch bytes after OK
        const char* name;
    };
    // Clean and glass share the first byte as bits 0 and 1, while replace has the second byte to
    // itself.
    const Case cases[] = {
        {IDC_CHECK1, 0x01, 0, "clean_off"},
        {IDC_CHECK2, 0x00, 1, "replace_off"},
        {IDC_CHECK3, 0x02, 0, "glass_off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch bytes are left at their default 0, which is every warning on, so all three
        // boxes must start checked.
        Open(62, {{"rollers", Rollers(100000, 200000, 0)}, {"counters", Counters(1, 2)}});
        const INT_PTR result = Run(0, [&](DialogTester& t) {
            for (int box : {IDC_CHECK1, IDC_CHECK2, IDC_CHECK3}) EXPECT_TRUE(t.Checked(box)) << box;
            EXPECT_TRUE(t.Click(c.box));
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("code62_") + c.name)));
            EXPECT_TRUE(t.Click(IDOK));
        });
        ASSERT_EQ(result, IDOK);
        const Bytes rollers = Stored("rollers");
        ASSERT_EQ(rollers.size(), 14u);
        EXPECT_EQ(rollers[12], c.switches);
        EXPECT_EQ(rollers[13], c.replaceSwitch);
    }
}

TEST_F(RollerMaintenance, ShowsTheRowsOfTheFeaturesEachModelHas) {
    struct Case {
        int code;
        DWORD paperFeedCaution;
        bool notifications, glass, hopper, lcd, third;
        UINT check4Text;  // 0: hidden
        const char* name;
    };
    // Code 37 comes twice because its third roller row depends on the paper-feed timing held:
    // shown with 300000, gone with 0.
    const Case cases[] = {
        {47, 0, false, false, true, false, false, 0, "code47"},
        {57, 0, true, false, false, true, false, IDS_STR_FEEDASSIST, "code57_rows"},
        {62, 0, true, true, false, false, false, IDS_STR_REDUCEOPERATINGSOUND, "code62"},
        {37, 300000, false, false, false, false, true, 0, "code37"},
        {37, 0, false, false, false, false, false, 0, "code37_two_rollers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hopper block is preset for each code though only code 47 shows the row, so a page
        // the scanner can answer must not bring up the box by itself.
        Open(c.code, {{"rollers", Rollers(100000, 200000, c.paperFeedCaution)},
                      {"counters", Counters(1, 2, 3)},
                      {"hopper", {0, 0}}});
        Run(0, [&](DialogTester& t) {
            EXPECT_EQ(t.Visible(IDC_CHECK1), c.notifications);
            EXPECT_EQ(t.Visible(IDC_CHECK2), c.notifications);
            EXPECT_EQ(t.Visible(IDC_CHECK3), c.glass);
            EXPECT_EQ(t.Visible(IDC_COMBO_HOPPER_POSITION), c.hopper);
            if (c.hopper) {
                EXPECT_EQ(t.Text(IDC_COMBO_HOPPER_POSITION), AppIni().LoadStringEX(IDS_STR_HOPPER_POSITION_LOW));
            }
            EXPECT_EQ(t.Visible(IDC_COMBO_LCD_CONTRAST), c.lcd);
            // One box serves two features, feeding assist on code 57 and operating sound on code
            // 62, so its text is checked along with its presence.
            EXPECT_EQ(t.Visible(IDC_CHECK4), c.check4Text != 0);
            if (c.check4Text) {
                EXPECT_EQ(t.Text(IDC_CHECK4), AppIni().LoadStringEX(c.check4Text));
            }
            EXPECT_EQ(t.Visible(IDC_EDIT_REPLACECYCLE6), c.third);
            EXPECT_EQ(t.Visible(ID_BUTTON_RCYCLE_CLEAR2), c.third);
            if (c.third) {
                EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE6), "300000");
                EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE7), "3");
                EXPECT_EQ(t.Text(IDC_STATIC_REPLACE_PAPERFEED_TIMING_TITLE),
                          AppIni().LoadStringEX(IDS_REP_DFP_ROLLER_TIMING));
            } else {
                // The hidden edit still has a position, and the frame must end level with it, so
                // the frame does not run on below the rows that are shown.
                EXPECT_EQ(t.Rect(IDC_STATIC_REPLACE_ROLLER_BOX).bottom, t.Rect(IDC_EDIT_REPLACECYCLE6).bottom);
            }
            // A band as high as the OK button would mean that a hidden row had left its gap.
            EXPECT_LT(settings_dlg::LargestEmptyBand(t, CUDlgRollerMaintenance::kTemplate), t.Rect(IDOK).Height());
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(RollerMaintenance, AClearedCounterIsLoggedOnlyWhenItWentFromNonZeroToZero) {
    struct Case {
        int button;
        int edit;
        DWORD before;
        int answer;
        const char* shown;
        std::vector<int> log;
    };
    // The second row clears a counter that is 0 already and the third declines the question; both
    // must leave the log empty. Clean logs kind 0, and both replace rollers log kind 1.
    const Case cases[] = {
        {ID_BUTTON_CLEANCYCLE_CLEAR, IDC_EDIT_CLEANCYCLE2, 5, IDOK, "0", {0}},
        {ID_BUTTON_CLEANCYCLE_CLEAR, IDC_EDIT_CLEANCYCLE2, 0, IDOK, "0", {}},
        {ID_BUTTON_CLEANCYCLE_CLEAR, IDC_EDIT_CLEANCYCLE2, 5, IDCANCEL, "5", {}},
        {ID_BUTTON_RCYCLE_CLEAR, IDC_EDIT_REPLACECYCLE2, 6, IDOK, "0", {1}},
        {ID_BUTTON_RCYCLE_CLEAR2, IDC_EDIT_REPLACECYCLE7, 7, IDOK, "0", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + std::to_string(c.before) + " " + std::to_string(c.answer));
        logLines.clear();
        // The 300000 gives code 37 its third row, which ID_BUTTON_RCYCLE_CLEAR2 belongs to.
        Open(37, {{"rollers", Rollers(100000, 200000, 300000)},
                  {"counters", Counters(c.before, c.before, c.before)}});
        // The text is left empty because this test is about the answer and not the wording.
        messages->Expect("", c.answer);
        Run(0, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(c.button));
            EXPECT_EQ(t.Text(c.edit), c.shown);
            // Leaving by Cancel shows that the clear is sent by its own button and does not wait
            // for OK.
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(logLines, c.log);
        // Counted by the answer and not by the log: a counter that was 0 before is still written
        // once, though no line is logged for it.
        EXPECT_EQ(settings_dlg::Count(kVendorWrite, 0x91), c.answer == IDOK ? 1 : 0);
    }
}

TEST_F(RollerMaintenance, ACounterCellTurnsYellowOnceItsCautionIsReached) {
    struct Case {
        DWORD caution, count;
        bool yellow;
    };
    // Reached means the count is equal to the caution or above it: 999 of 1000 stays plain and
    // 1000 turns yellow. A caution of 0 is therefore reached by a count of 0.
    const Case cases[] = {{1000, 999, false}, {1000, 1000, true}, {1000, 5000, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.caution) + " " + std::to_string(c.count));
        Open(71, {{"rollers", Rollers(c.caution, 200000, 0)}, {"counters", Counters(c.count, 0)}});
        Run(0, [&](DialogTester& t) {
            EXPECT_EQ(t.BackColor(IDC_EDIT_CLEANCYCLE2) == CUDlgRollerMaintenance::kWarningColour, c.yellow);
            // The replace count is 0 of 200000, so its cell must stay plain: each cell is judged
            // by its own pair.
            EXPECT_NE(t.BackColor(IDC_EDIT_REPLACECYCLE2), CUDlgRollerMaintenance::kWarningColour);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(RollerMaintenance, AFailedReadLeavesOnlyCancelAndTheStartUpOkWritesNothing) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Open(57, {});
        scanner->Faults().CheckConditionOnPage(kVendorRead, kRollerReadPage, emu::SenseData{0x04, 0x44, 0x00});
        // Mode 1 still puts its start-up question, declined here. The OK that this mode presses by
        // itself must not close the dialog, so the script finds it open with only Cancel to leave
        // by.
        if (mode == 1) messages->Expect(AppIni().LoadStringEX(IDS_CLEAR_CLEAN_COUNTER2), IDCANCEL);
        const INT_PTR result = Run(mode, [&](DialogTester& t) {
            for (UINT id : {static_cast<UINT>(IDOK), ID_BUTTON_CLEANCYCLE_CHANGE, ID_BUTTON_CLEANCYCLE_CLEAR, IDC_CHECK1,
                           IDC_COMBO_LCD_CONTRAST, IDC_CHECK4})
                EXPECT_FALSE(t.Enabled(static_cast<int>(id))) << id;
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.IsOpen());
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
        // Without a page argument the count takes in vendor writes to whichever page.
        EXPECT_EQ(settings_dlg::Count(kVendorWrite), 0);
        scanner->Faults().Clear();
    }
}

TEST_F(RollerMaintenance, ARefusedWriteKeepsTheDialogOpenThoughLaterOnesWouldSucceed) {
    Open(57, {{"rollers", Rollers(100000, 200000, 0)}, {"lcd", {2, 2}}});
    // The fault is good for one write, so the second OK goes through.
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kRollerWritePage, emu::SenseData{0x04, 0x44, 0x00}, 1);
    messages->Expect("", IDOK);
    const INT_PTR result = Run(0, [&](DialogTester& t) {
        EXPECT_TRUE(t.Choose(IDC_COMBO_LCD_CONTRAST, "5"));
        EXPECT_TRUE(t.Click(IDOK));
        EXPECT_TRUE(t.IsOpen());
        // The roller page goes out first. Once it is refused, the LCD and feeding assist pages
        // must not be tried, or the scanner would hold part of the choice while the dialog reports
        // a failure.
        EXPECT_EQ(settings_dlg::Count(kVendorWrite, kLcdPage), 0);
        EXPECT_EQ(settings_dlg::Count(kVendorWrite, kFeedAssistWritePage), 0);
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // The "5" chosen before the refused OK was still selected, and the second OK stored it as 4;
    // the brightness stays 2.
    EXPECT_EQ(Stored("lcd"), (Bytes{4, 2}));
}

TEST_F(RollerMaintenance, StartUpModesClearTheirCountersAndPressOkEvenWhenDeclined) {
    struct Case {
        int mode;
        // The questions in the order they come up, each with its answer.
        std::vector<std::pair<UINT, int>> prompts;
        DWORD clean, replace;
    };
    // Mode 1 asks about the clean counter alone and leaves the replace count at 6; mode 3 asks
    // about replace and then clean. When declined, the count stays 5 and the dialog still ends
    // with IDOK.
    const Case cases[] = {
        {1, {{IDS_CLEAR_CLEAN_COUNTER2, IDCANCEL}}, 5, 6},
        {1, {{IDS_CLEAR_CLEAN_COUNTER2, IDOK}}, 0, 6},
        {3, {{IDS_CLEAR_REPLACE_COUNTER2, IDOK}, {IDS_CLEAR_CLEAN_COUNTER2, IDOK}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Open(47, {{"rollers", Rollers(100000, 200000, 0)}, {"counters", Counters(5, 6)}, {"hopper", {1, 0}}});
        for (const auto& [id, answer] : c.prompts) messages->Expect(AppIni().LoadStringEX(id), answer);
        // The script is empty, so the IDOK has to come from the dialog pressing its own OK.
        const INT_PTR result = Run(c.mode, [&](DialogTester&) {});
        EXPECT_EQ(result, IDOK);
        const Bytes counters = Stored("counters");
        ASSERT_EQ(counters.size(), 20u);
        EXPECT_EQ(Get32(counters, 8), c.clean);
        EXPECT_EQ(Get32(counters, 12), c.replace);
        // The hopper write shows that the start-up OK did the usual writing and did not merely
        // close the dialog.
        EXPECT_EQ(settings_dlg::Count(kVendorWrite, kHopperPage), 1);
    }
}

TEST_F(RollerMaintenance, ChangingATimingWritesItThroughTheCautionDialog) {
    Open(47, {{"rollers", Rollers(100000, 200000, 0)}});
    const INT_PTR result = Run(0, [&](DialogTester& t) {
        // Queued before the click: Change opens its dialog modally, so the click returns only
        // after that dialog has closed.
        DialogTester::OnNextModal([](DialogTester& w) {
            EXPECT_EQ(w.Text(IDC_EDIT_CLEANCYCLE), "100000");
            EXPECT_TRUE(w.Type(IDC_EDIT_CLEANCYCLE, "150000"));
            EXPECT_TRUE(w.Click(IDOK));
        });
        EXPECT_TRUE(t.Click(ID_BUTTON_CLEANCYCLE_CHANGE));
        EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE), "150000");
        // Back in the first dialog the focus is on the count beside the timing, not on the button
        // that was pressed.
        EXPECT_EQ(t.FocusId(), IDC_EDIT_CLEANCYCLE2);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    // Change has written the timing at once, so leaving the outer dialog by Cancel does not take
    // it back.
    EXPECT_EQ(Get32(Stored("rollers"), 0), 150000u);
}

TEST_F(RollerMaintenance, TheDebugFilesShowAllAppliesOnlyWithoutAScanner) {
    // The debug file asks for every row with made-up values; they belong to
    // a run without a scanner. An attached code-47 scanner (two cautions in
    // an 8-byte page, no warning switches) keeps its own values, and what
    // is written is its own: its timings 111 and 222 (0x6F, 0xDE) on OK, or
    // the clean timing changed to 150000 (0x249F0) with the replace timing
    // 200000 (0x30D40) as read, once by Change and once by OK.
    struct Case {
        bool attached;
        DWORD cleanCaution, replaceCaution;
        bool change;
        const char* clean;
        const char* cleanCount;
        const char* replace;
        const char* replaceCount;
        bool switches;  // the notification boxes and warning flags
        std::vector<Bytes> cautionWrites;
        const char* name;
    };
    const Bytes changed = {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40};
    const Case cases[] = {
        {true, 111, 222, false, "111", "5", "222", "6", false,
         {{0x00, 0x00, 0x00, 0x6F, 0x00, 0x00, 0x00, 0xDE}}, "scanner"},
        {true, 100000, 200000, true, "100000", "5", "200000", "6", false, {changed, changed}, "scanner_change"},
        {false, 0, 0, false, "1000", "100", "350000", "100", true, {}, "no_scanner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In place before the scanner is opened, since SimulationMode is checked straight after
        // opening: 0 with a scanner attached, 1 without.
        WriteDorvik("DummyModel=QV-8150\nDispAll=1\n");
        if (c.attached) {
            Open(47, {{"rollers", Rollers(c.cleanCaution, c.replaceCaution, 0)}, {"counters", Counters(5, 6)}});
            ASSERT_EQ(SimulationMode, 0);
        } else {
            // Takes down what the round before attached, in the same order as TearDown, so that
            // info.Open finds no scanner.
            time.reset();
            scanner.reset();
            RemoveScanners();
            device.reset();
            info = CScannerInfo();
            info.Open(1, 0, 0, 0, 0, 0);
            ASSERT_EQ(info.valid, 1);
            ASSERT_EQ(SimulationMode, 1);
        }
        const INT_PTR result = Run(0, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE), c.clean);
            EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE2), c.cleanCount);
            EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE), c.replace);
            EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE2), c.replaceCount);
            EXPECT_EQ(t.Visible(IDC_CHECK1), c.switches);
            EXPECT_EQ(t.Visible(IDC_CHECK3), c.switches);
            if (c.change) {
                // The inner dialog must offer the scanner's own replace timing, 200000, and not
                // the made-up 350000 of the debug file.
                DialogTester::OnNextModal([&](DialogTester& w) {
                    EXPECT_EQ(w.Text(IDC_EDIT_REPLACECYCLE), c.replace);
                    EXPECT_TRUE(w.Type(IDC_EDIT_CLEANCYCLE, "150000"));
                    EXPECT_TRUE(w.Click(IDOK));
                });
                EXPECT_TRUE(t.Click(ID_BUTTON_CLEANCYCLE_CHANGE));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        // Without a scanner the list is empty: OK still closes the dialog but writes no timings.
        EXPECT_EQ(settings_dlg::Writes(kRollerWritePage), c.cautionWrites);
        EXPECT_EQ(info.WrnDsp != 0, c.switches);
        EXPECT_EQ(info.ScanningGrassWrnDsp != 0, c.switches);
    }
    // The variable is global, and the last row has left it at 1; the tests that follow need it
    // back at 0.
    SimulationMode = 0;
}

// The page's second byte, which the dialog does not edit, goes back as the
// scanner holds it.
TEST_F(RollerMaintenance, EachFeedTrayRowWritesItsOwnByte) {
    // Not 0, so that a dialog sending a fixed 0 as the second byte would be caught.
    constexpr BYTE kHeldSecond = 0x5B;
    struct Case {
        BYTE stored;
        UINT row;
        Bytes written;
    };
    // High is 2, Middle is 1 and Low is 0; each row chooses a position other than the stored one,
    // so an unchanged byte cannot pass.
    const Case cases[] = {
        {0, IDS_STR_HOPPER_POSITION_HIGH, {2, kHeldSecond}},
        {0, IDS_STR_HOPPER_POSITION_MIDDLE, {1, kHeldSecond}},
        {2, IDS_STR_HOPPER_POSITION_LOW, {0, kHeldSecond}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Open(47, {{"rollers", Rollers(100000, 200000, 0)}, {"hopper", {c.stored, kHeldSecond}}});
        const INT_PTR result = Run(0, [&](DialogTester& t) {
            EXPECT_TRUE(t.Choose(IDC_COMBO_HOPPER_POSITION, AppIni().LoadStringEX(c.row)));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(settings_dlg::Writes(kHopperPage), std::vector<Bytes>{c.written});
        // Byte 8 is the length of the data: 2, for the position and the byte held with it.
        EXPECT_EQ(settings_dlg::Blocks(kHopperPage), (std::vector<Bytes>{{kVendorWrite, 0, kHopperPage, 0, 0, 0, 0, 0, 2, 0}}));
        EXPECT_EQ(Stored("hopper"), c.written);
    }
}

// A hopper page that came back without its second byte is not read: OK is
// left disabled and nothing is written, rather than a byte nobody read.
TEST_F(RollerMaintenance, AHopperPageReadShortWritesNothing) {
    Open(47, {{"rollers", Rollers(100000, 200000, 0)}, {"hopper", {1, 0x5B}}});
    // One reply is cut to its first byte, while the scanner itself goes on holding both.
    scanner->Faults().ReplaceReplyOnPage(kVendorRead, kHopperPage, {1}, 1);
    const INT_PTR result = Run(0, [&](DialogTester& t) {
        EXPECT_FALSE(t.Enabled(IDOK));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(settings_dlg::Count(kVendorWrite), 0);
    EXPECT_EQ(Stored("hopper"), (Bytes{1, 0x5B}));
}

TEST_F(RollerMaintenance, ChangeWritesTheTimingsInEachFamilysPageWithTheSwitchesAsTheScannerHoldsThem) {
    // The clean timing becomes 150000 (0x249F0); the replace timing 200000
    // (0x30D40) and the paper feed timing 300000 (0x493E0) stay. On the
    // models with warning switches the page carries the switches as read
    // from the scanner (byte 8: clean off | glass off << 1, byte 9: replace
    // off), not the glass box clicked before Change.
    struct Case {
        int code;
        DWORD paperFeed;
        BYTE switches, replaceSwitch;
        Bytes written;
        const char* name;
        int pagesOf = 0;  // a code without a profile of its own answers with this one's pages
    };
    // Two timings make a page of 8 bytes, three make 12, and two with the switch bytes make 10.
    const Case cases[] = {
        {47, 0, 0, 0, {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40}, "two_timings"},
        {37, 300000, 0, 0,
         {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0}, "three_timings"},
        // Codes 39-43 keep a paper feed timing without a row for it: the
        // one the scanner holds goes back as it is.
        {39, 300000, 0, 0,
         {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0}, "three_timings_no_row_39", 37},
        {43, 300000, 0, 0,
         {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0}, "three_timings_no_row_43", 37},
        {62, 0, 0x01, 0, {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x01, 0x00}, "clean_off"},
        {62, 0, 0x02, 1, {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x02, 0x01}, "glass_and_replace_off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile base = *emu::ModelProfile::FindByModelCode(c.pagesOf ? c.pagesOf : c.code);
        if (c.pagesOf) {
            // The borrowed profile takes the code and product name of the model under test, so
            // that it is opened as that model; the ASSERT on info.modelCode below makes sure of
            // it.
            base.modelCode = c.code;
            base.product = std::string(GetModelName(static_cast<BYTE>(c.code)));
            base.deviceClass = 0;
        }
        Open(base, {{"rollers", Rollers(100000, 200000, c.paperFeed, c.switches, c.replaceSwitch)},
                    {"counters", Counters(1, 2, 3)}});
        ASSERT_EQ(info.modelCode, c.code);
        Run(0, [&](DialogTester& t) {
            // The box belongs to the code 62 rows. Its click is never confirmed with OK, so it
            // must not show in the page: "clean_off" stays 0x01 and does not become 0x03.
            if (t.Visible(IDC_CHECK3)) {
                EXPECT_TRUE(t.Click(IDC_CHECK3));
            }
            DialogTester::OnNextModal([](DialogTester& w) {
                EXPECT_TRUE(w.Type(IDC_EDIT_CLEANCYCLE, "150000"));
                EXPECT_TRUE(w.Click(IDOK));
            });
            EXPECT_TRUE(t.Click(ID_BUTTON_CLEANCYCLE_CHANGE));
            EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE), "150000");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(settings_dlg::Writes(kRollerWritePage), std::vector<Bytes>{c.written});
    }
}

TEST_F(RollerMaintenance, TheLcdOfCodes75To78IsNeitherShownNorWritten) {
    // A code-75 scanner that reports both LCD settings: its panel is not
    // set from here. Code 57 shows the same settings and writes them.
    struct Case {
        int code;
        bool lcd;
    };
    for (const Case& c : {Case{75, false}, Case{57, true}}) {
        SCOPED_TRACE(c.code);
        emu::ModelProfile base = *emu::ModelProfile::FindByModelCode(c.code);
        // Both LCD bits are switched on without touching the others, so a hidden LCD on code 75
        // cannot be put down to a scanner that reports none.
        for (const emu::CapabilityBit bit : {emu::capability::kLcdContrast, emu::capability::kLcdBrightness})
            base.capabilityPage[static_cast<size_t>(bit.byte)] |= static_cast<BYTE>(1u << bit.bit);
        Open(base, {{"rollers", Rollers(100000, 200000, 0)}, {"lcd", {1, 3}}});
        ASSERT_TRUE(info.LCDContrastSetting && info.LCDBrightnessSetting);
        const INT_PTR result = Run(0, [&](DialogTester& t) {
            EXPECT_EQ(t.Visible(IDC_STATIC_VOLUME), c.lcd);
            EXPECT_EQ(t.Visible(IDC_COMBO_LCD_CONTRAST), c.lcd);
            EXPECT_EQ(t.Visible(IDC_COMBO_LCD_BRIGHTNESS), c.lcd);
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        // Nothing was chosen, yet on code 57 OK sends the page with the values held, 1 and 3; code
        // 75 sends no such page at all.
        EXPECT_EQ(settings_dlg::Writes(kLcdPage), (c.lcd ? std::vector<Bytes>{{1, 3}} : std::vector<Bytes>{}));
    }
}

// A feed tray byte outside High, Middle and Low (2, 1, 0), or an LCD byte
// outside the list's 0 to 4 on a model that shows the LCD, is a bad reply:
// no row stands in for it, OK stays disabled and nothing is written. The
// ends of each list are shown and OK writes them back as held.
TEST_F(RollerMaintenance, AFeedTrayOrLcdByteOutsideItsListIsABadReply) {
    struct Case {
        int code;
        Bytes hopper;
        Bytes lcd;
        bool accepted;
    };
    // The refused values lie just past the end, 3 for the tray and 5 for the LCD, besides 0xFF. In
    // the LCD rows one byte at a time is out of range, so each has to be checked by itself.
    const Case cases[] = {
        {47, {3, 0x5B}, {}, false},
        {47, {0xFF, 0x5B}, {}, false},
        {47, {2, 0x5B}, {}, true},
        {47, {0, 0x5B}, {}, true},
        {57, {}, {5, 2}, false},
        {57, {}, {2, 5}, false},
        {57, {}, {4, 0}, true},
        {57, {}, {0, 4}, true},
        // The panel of codes 75-78 is not set from here: its raw values stand.
        {75, {}, {5, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.hopper.empty() ? " lcd " + std::to_string(c.lcd[0]) + "," +
                                                                      std::to_string(c.lcd[1])
                                                                : " feed tray " + std::to_string(c.hopper[0])));
        std::vector<emu::PresetBlock> blocks = {{"rollers", Rollers(100000, 200000, 0)}};
        if (!c.hopper.empty()) blocks.push_back({"hopper", c.hopper});
        emu::ModelProfile base = *emu::ModelProfile::FindByModelCode(c.code);
        if (!c.lcd.empty()) {
            blocks.push_back({"lcd", c.lcd});
            // Both LCD settings reported, so that both bytes are the list's.
            for (const emu::CapabilityBit bit : {emu::capability::kLcdContrast, emu::capability::kLcdBrightness})
                base.capabilityPage[static_cast<size_t>(bit.byte)] |= static_cast<BYTE>(1u << bit.bit);
        }
        Open(base, blocks);
        const INT_PTR result = Run(0, [&](DialogTester& t) {
            EXPECT_EQ(t.Enabled(IDOK), c.accepted);
            EXPECT_TRUE(t.Click(c.accepted ? IDOK : IDCANCEL));
            // Should an accepted OK leave the dialog open after all, Cancel ends it, and the
            // failure shows up as a wrong result.
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        if (!c.hopper.empty()) {
            EXPECT_EQ(settings_dlg::Writes(kHopperPage), c.accepted ? std::vector<Bytes>{c.hopper} : std::vector<Bytes>{});
            // Holds for both outcomes: a refused page is left untouched, and an accepted one is
            // written back with the same bytes.
            EXPECT_EQ(Stored("hopper"), c.hopper);
        }
        if (!c.lcd.empty()) {
            // Accepted does not always mean written: code 75 takes {5, 5} without judging it and
            // still sends no LCD page.
            const bool written = c.accepted && c.code != 75;
            EXPECT_EQ(settings_dlg::Writes(kLcdPage), written ? std::vector<Bytes>{c.lcd} : std::vector<Bytes>{});
            EXPECT_EQ(Stored("lcd"), c.lcd);
        }
        if (!c.accepted) {
            // One bad page has to stop all the writes, the roller page with its valid timings
            // included.
            EXPECT_EQ(settings_dlg::Count(kVendorWrite), 0);
        }
    }
}

TEST_F(RollerMaintenance, TheNoiseReductionBoxWritesItsSwitch) {
    // Code 62 reduces its operation noise; the box shows the scanner's
    // switch and OK writes the box, {switch, 0}.
    struct Case {
        BYTE stored;
        bool shown;
        Bytes written;
    };
    // Here 1 means on, the reverse of the warning switches: a stored 1 is a checked box, and the
    // click turns it into {0, 0}.
    const Case cases[] = {{1, true, {0, 0}}, {0, false, {1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.stored});
        Open(62, {{"rollers", Rollers(100000, 200000, 0)}, {"sound", {c.stored, 0}}});
        const INT_PTR result = Run(0, [&](DialogTester& t) {
            EXPECT_EQ(t.Checked(IDC_CHECK4), c.shown);
            EXPECT_TRUE(t.Click(IDC_CHECK4));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(settings_dlg::Writes(kSoundPage), std::vector<Bytes>{c.written});
    }
}

}  // namespace

}  // namespace cu_dlg_roller_maintenance_test
