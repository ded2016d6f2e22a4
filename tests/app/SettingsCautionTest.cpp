// The main window's "Caution Setting..." button against emulated scanners:
// the caution dialog alone or the maintenance dialog by model, and each
// write the technician chose.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "app/AppResource.h"
#include "dialogs/settings/CUDlgRollerMaintenance.h"
#include "dialogs/settings/CUDlgWarning.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"

namespace settings_caution_test {
namespace {

using Bytes = std::vector<BYTE>;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kRollerWritePage = 0x9D;

Bytes Be32s(std::initializer_list<DWORD> values) {
    Bytes bytes;
    for (DWORD v : values) {
        BYTE b[4];
        be::Put32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}
Bytes Rollers(DWORD clean, DWORD replace, DWORD paperFeed = 0) {
    Bytes b = Be32s({clean, replace, paperFeed});
    b.push_back(0);
    b.push_back(0);
    return b;
}
DWORD Get32(const Bytes& b, size_t at) { return b.size() >= at + 4 ? be::Get32(b.data() + at) : 0; }

class SettingsCaution : public SettingsWindow {
protected:
    // A new scanner of `code` on the test's state file.
    void Open(int code) {
        Forget();
        PowerOn(code, {{"rollers", Rollers(100000, 200000)}, {"counters", Be32s({1000, 0, 5, 6, 0})}});
    }
    // The roller fields as the window shows them right after the click.
    void AfterClick(DialogTester& t) override {
        shownAfter.clear();
        for (UINT field : {IDC_WARN_CLEANING, IDC_WARN_REPLACE, IDC_WARN_REPLACE2})
            shownAfter.push_back(t.Text(static_cast<int>(field)));
    }
    std::vector<std::string> shownAfter;
};

TEST_F(SettingsCaution, AScannerWithoutAfterRollerCountersGetsTheCautionDialogAndItsTimings) {
    Open(12);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        DialogTester::OnNextModal([](DialogTester& d) {
            ASSERT_NE(dynamic_cast<CUDlgWarning*>(&d.Window()), nullptr);
            EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "100000");
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_caution_m12.png").string()));
            EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "20000"));
            EXPECT_TRUE(d.Click(IDOK));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kRollerWritePage), 1);
        EXPECT_NE(t.Text(IDC_WARN_CLEANING).find("20000"), std::string::npos);
        // Cancel writes nothing.
        DialogTester::OnNextModal([](DialogTester& d) {
            EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "30000"));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kRollerWritePage), 0);
        Close(t);
    });
    EXPECT_EQ(Get32(Stored("rollers"), 0), 20000u);

    // The next run of the program shows what was kept.
    PowerOn(12);
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "20000");
        EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE), "200000");
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(adjust_window::Count(wire, kVendorWrite, kRollerWritePage), 0);
}

TEST_F(SettingsCaution, AScannerWithAfterRollerCountersGetsTheMaintenanceDialogAndBothWrites) {
    Open(57);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        DialogTester::OnNextModal([](DialogTester& d) {
            d.Pump();
            ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
            EXPECT_TRUE(d.Checked(IDC_CHECK2));
            EXPECT_TRUE(d.Click(IDC_CHECK2));
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_caution_m57.png").string()));
            EXPECT_TRUE(d.Click(IDOK));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        // The dialog's own write, then the window's.
        EXPECT_EQ(adjust_window::Count(WireLog::Get().Commands(), kVendorWrite, kRollerWritePage), 2);
        EXPECT_EQ(dlg.m_counter.replaceWarningOff, 1u);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        t.Pump();
        EXPECT_TRUE(t.IsOpen());
        Close(t);
    });
    EXPECT_EQ(Stored("rollers").at(13), 1);

    // The next run of the program shows the notification switched off.
    PowerOn(57);
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        d.Pump();
        EXPECT_FALSE(d.Checked(IDC_CHECK2));
        EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "100000");
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(adjust_window::Count(wire, kVendorWrite, kRollerWritePage), 0);
}

// The feed tray position goes back with the hopper page's second byte as
// the scanner holds it: the dialog edits the position only.
TEST_F(SettingsCaution, TheFeedTrayPositionKeepsThePagesSecondByte) {
    constexpr BYTE kHopperPage = 0x94;
    constexpr BYTE kHeldSecond = 0x5B;
    Forget();
    PowerOn(47, {{"rollers", Rollers(100000, 200000)},
                 {"counters", Be32s({1000, 0, 5, 6, 0})},
                 {"hopper", {0, kHeldSecond}}});
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        d.Pump();
        ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
        EXPECT_TRUE(d.Choose(IDC_COMBO_HOPPER_POSITION, AppIni().LoadStringEX(IDS_STR_HOPPER_POSITION_HIGH)));
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_caution_m47_hopper.png").string()));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(settings_window::WritesWhole(wire, kHopperPage),
              (std::vector<Bytes>{{kVendorWrite, 0, kHopperPage, 0, 0, 0, 0, 0, 2, 0, 2, kHeldSecond}}));
    EXPECT_EQ(Stored("hopper"), (Bytes{2, kHeldSecond}));
}

// Code 37 keeps a third roller, the paper feed roller: a change of another
// timing leaves its timing as the scanner holds it.
TEST_F(SettingsCaution, ThePaperFeedTimingOfCode37StaysWhenAnotherTimingChanges) {
    Forget();
    PowerOn(37, {{"rollers", Rollers(100000, 200000, 300000)}, {"counters", Be32s({1000, 0, 5, 6, 7})}});
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        d.Pump();
        ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
        EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "100000");
        EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE6), "300000");
        DialogTester::OnNextModal([](DialogTester& w) {
            EXPECT_EQ(w.Text(IDC_EDIT_REPLACECYCLE2), "300000");
            EXPECT_TRUE(w.Type(IDC_EDIT_CLEANCYCLE, "150000"));
            EXPECT_TRUE(w.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(ID_BUTTON_CLEANCYCLE_CHANGE));
        EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot("caution_m37")));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(Get32(Stored("rollers"), 0), 150000u);
    EXPECT_EQ(Get32(Stored("rollers"), 8), 300000u);

    PowerOn(37);
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        d.Pump();
        EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "150000");
        EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE6), "300000");
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(adjust_window::Count(wire, kVendorWrite, kRollerWritePage), 0);
}

// Without the maintenance dialog the window writes the caution dialog's
// values once, here in the 8-byte form of the models outside codes 37-43:
// clean 20000 as typed, replace 200000 as held.
TEST_F(SettingsCaution, TheCautionDialogsValuesAreWrittenInTheModelsForm) {
    Open(12);
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgWarning*>(&d.Window()), nullptr);
        EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "20000"));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(settings_window::Writes(wire, kRollerWritePage),
              (std::vector<Bytes>{{0x00, 0x00, 0x4E, 0x20, 0x00, 0x03, 0x0D, 0x40}}));
    EXPECT_EQ(shownAfter.at(0), "5 (Caution 20000)");
}

// An arrow steps from the timing the edit holds, however far it lies from
// where the arrows last stood: on code 71 (through the maintenance dialog)
// a replace timing typed as 5000 below the opened 1000000 goes up to 5100;
// on code 12 (the caution dialog alone) a clean timing opened at 1050,
// below its limit, goes down to the limit 5000 after the range message.
TEST_F(SettingsCaution, AnArrowStepsFromTheTimingTheEditHolds) {
    struct Row {
        const char* name;
        emu::ModelProfile profile;
        DWORD clean, replace;  // the cautions the scanner holds
        int edit, spin;
        const char* typed;     // none: as opened
        int press;
        const char* message;   // shown before the step, if any
        const char* shown;
        DWORD cleanAfter, replaceAfter;
        std::vector<Bytes> writes;  // none checked when empty
    };
    const std::vector<Row> rows = {
        {"code 71, replace typed below the opened timing, up", *emu::ModelProfile::FindByModelCode(71), 100000, 1000000,
         IDC_EDIT_REPLACECYCLE, IDC_SPIN_REPLACECYCLE, "5000", 1, nullptr, "5100", 100000, 5100, {}},
        {"code 12, clean opened below its limit, down", *emu::ModelProfile::FindByModelCode(12), 1050, 200000,
         IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, nullptr, -1, "between 5000 and 1000000", "5000", 5000, 200000,
         // clean 5000, replace 200000
         {{0x00, 0x00, 0x13, 0x88, 0x00, 0x03, 0x0D, 0x40}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Forget();
        PowerOn(row.profile, {{"rollers", Rollers(row.clean, row.replace)}, {"counters", Be32s({1000, 0, 5, 6, 0})}});
        const DialogTester::Script caution = [&](DialogTester& w) {
            ASSERT_NE(dynamic_cast<CUDlgWarning*>(&w.Window()), nullptr);
            if (row.typed) {
                EXPECT_TRUE(w.Type(row.edit, row.typed));
            }
            if (row.message) messages->Expect(row.message, IDOK);
            EXPECT_TRUE(w.Spin(row.spin, row.press));
            EXPECT_EQ(w.Text(row.edit), row.shown);
            EXPECT_TRUE(w.Click(IDOK));
            if (w.IsOpen()) {
                EXPECT_TRUE(w.Click(IDCANCEL));
            }
        };
        const bool maintenance = row.profile.modelCode == 71;
        ClickButton(IDC_BUTTON_WARNCNT, maintenance ? DialogTester::Script([&](DialogTester& d) {
            d.Pump();
            ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
            DialogTester::OnNextModal(caution);
            EXPECT_TRUE(d.Click(ID_BUTTON_RCYCLE_CHANGE));
            EXPECT_EQ(d.Text(row.edit), row.shown);
            EXPECT_TRUE(d.Click(IDOK));
        }) : caution);
        if (!row.writes.empty()) {
            EXPECT_EQ(settings_window::Writes(wire, kRollerWritePage), row.writes);
        }
        EXPECT_EQ(Get32(Stored("rollers"), 0), row.cleanAfter);
        EXPECT_EQ(Get32(Stored("rollers"), 4), row.replaceAfter);
    }
}

// After the maintenance dialog's OK the window writes the cautions a second
// time, in the roller page's form for the model: the 10-byte form with the
// warning switches, the 12-byte form with the paper-feed caution on codes
// 37-43, the 8-byte form elsewhere. Where the dialog has no paper-feed row
// (codes 39-43, and 37 or 38 without the second replace counter) the
// paper-feed caution goes back as the scanner holds it.
TEST_F(SettingsCaution, TheWindowsSecondWriteAfterTheMaintenanceDialog) {
    using Script = DialogTester::Script;
    const Script okAsShown = [](DialogTester& d) {
        d.Pump();
        ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
        EXPECT_TRUE(d.Click(IDOK));
    };
    const auto clickThenOk = [](UINT check) -> Script {
        return [check](DialogTester& d) {
            d.Pump();
            ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
            EXPECT_TRUE(d.Click(static_cast<int>(check)));
            EXPECT_TRUE(d.Click(IDOK));
        };
    };
    // Code 37 with the paper-feed row: its timing edited to 250000 through
    // the caution dialog (which writes at once), then OK.
    const Script paperFeedEdited = [](DialogTester& d) {
        d.Pump();
        DialogTester::OnNextModal([](DialogTester& w) {
            EXPECT_EQ(w.Text(IDC_EDIT_REPLACECYCLE2), "300000");
            EXPECT_TRUE(w.Type(IDC_EDIT_REPLACECYCLE2, "250000"));
            EXPECT_TRUE(w.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(ID_BUTTON_RCYCLE_CHANGE2));
        EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE6), "250000");
        EXPECT_TRUE(d.Click(IDOK));
    };
    // Cautions 100000, 200000 and 300000.
    const Bytes threeRollers = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0};
    const Bytes paperFeed250000 = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x03, 0xD0, 0x90};
    const Bytes twoRollers = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40};
    struct Row {
        const char* name;
        int code;
        int profileOf;    // the built-in profile the scanner answers with, under its code's name
        BYTE switches;    // the scanner's switch byte 16 (clean bit 0, paper feed bit 1)
        Script dialog;
        std::vector<Bytes> writes;  // the dialog's own, then the window's
        DWORD paperFeedAfter;
    };
    const std::vector<Row> rows = {
        {"code 39 without switches", 39, 37, 0, okAsShown, {threeRollers, threeRollers}, 300000},
        {"code 43 without switches", 43, 37, 0, okAsShown, {threeRollers, threeRollers}, 300000},
        {"code 37, paper-feed timing edited", 37, 37, 0, paperFeedEdited,
         {paperFeed250000, paperFeed250000, paperFeed250000}, 250000},
        {"code 17, two rollers", 17, 17, 0, okAsShown, {twoRollers, twoRollers}, 300000},
        // Clean notification switched off; the paper-feed switch stays off
        // as the scanner holds it.
        {"code 57, clean warning off", 57, 57, 0x02, clickThenOk(IDC_CHECK1),
         {{0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x03, 0x00},
          {0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x03, 0x00}},
         300000},
        {"code 57, replace warning off", 57, 57, 0x00, clickThenOk(IDC_CHECK2),
         {{0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x01},
          {0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x01}},
         300000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Forget();
        emu::ModelProfile profile = row.code == row.profileOf ? *emu::ModelProfile::FindByModelCode(row.code)
                                                              : ProfileAs(row.code, row.profileOf);
        Bytes rollers = Rollers(100000, 200000, 300000);
        rollers[12] = row.switches;
        PowerOn(profile, {{"rollers", rollers}, {"counters", Be32s({1000, 0, 5, 6, 7})}});
        ClickButton(IDC_BUTTON_WARNCNT, row.dialog, nullptr, nullptr);
        EXPECT_EQ(settings_window::Writes(wire, kRollerWritePage), row.writes);
        EXPECT_EQ(Get32(Stored("rollers"), 8), row.paperFeedAfter);
    }
}

// An OEM scanner of codes 37-43 (code 41 sold as BV-6540) has no counters
// after the roller change: the window opens the caution dialog itself,
// which has no paper-feed row. The paper-feed caution the scanner holds
// (300000) neither stops OK nor is lost: it goes back as it is beside the
// clean caution typed (150000) and the replace caution held (200000).
TEST_F(SettingsCaution, TheCautionDialogOfAnOemScannerKeepsThePaperFeedCaution) {
    Forget();
    PowerOn(ProfileAs(41, 37), {{"rollers", Rollers(100000, 200000, 300000)}, {"counters", Be32s({1000, 0, 5, 6, 7})}});
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        std::snprintf(dlg.m_scanner.productName, sizeof dlg.m_scanner.productName, "%s", "BV-6540");
        dlg.m_scanner.FinishIdentification();
        ASSERT_EQ(dlg.m_scanner.hasAfterRollerCounters, 0);
        DialogTester::OnNextModal([](DialogTester& d) {
            ASSERT_NE(dynamic_cast<CUDlgWarning*>(&d.Window()), nullptr);
            EXPECT_FALSE(d.Visible(IDC_EDIT_REPLACECYCLE2));
            EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "150000"));
            EXPECT_TRUE(d.Click(IDOK));
            if (d.IsOpen()) {
                EXPECT_TRUE(d.Click(IDCANCEL));
            }
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        const Bytes written = {0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0};
        EXPECT_EQ(settings_window::Writes(WireLog::Get().Commands(), kRollerWritePage), std::vector<Bytes>{written});
        Close(t);
    });
    EXPECT_EQ(Get32(Stored("rollers"), 0), 150000u);
    EXPECT_EQ(Get32(Stored("rollers"), 8), 300000u);
}

// The caution dialog's OK writes the cautions under the window's own
// reservation, as every writing handler does, and gives it back after: the
// write in the 8-byte form (codes 1 and 12) and in the 12-byte form of codes
// 37-43 (code 41 sold as BV-6540, which has no after-roller counters). The
// clean caution typed is 150000, the replace caution held 200000.
TEST_F(SettingsCaution, TheCautionDialogsWriteIsMadeReserved) {
    struct Row {
        const char* name;
        int code;
        const char* productName;  // set on the window's scanner before the click; null: as identified
        Bytes whole;              // the command block, then the data
    };
    const std::vector<Row> rows = {
        {"code 1", 1, nullptr,
         {0xE1, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00,  //
          0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40}},
        {"code 12", 12, nullptr,
         {0xE1, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00,  //
          0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40}},
        {"code 41 under the partner's name", 41, "BV-6540",
         {0xE1, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,  //
          0x00, 0x02, 0x49, 0xF0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Forget();
        const emu::ModelProfile profile =
            row.code == 41 ? ProfileAs(41, 37) : *emu::ModelProfile::FindByModelCode(row.code);
        PowerOn(profile, {{"rollers", Rollers(100000, 200000, 300000)}, {"counters", Be32s({1000, 0, 5, 6, 7})}});
        std::size_t before = 0;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            if (row.productName != nullptr) {
                std::snprintf(dlg.m_scanner.productName, sizeof dlg.m_scanner.productName, "%s", row.productName);
                dlg.m_scanner.FinishIdentification();
            }
            DialogTester::OnNextModal([](DialogTester& d) {
                ASSERT_NE(dynamic_cast<CUDlgWarning*>(&d.Window()), nullptr);
                EXPECT_TRUE(d.Type(IDC_EDIT_CLEANCYCLE, "150000"));
                EXPECT_TRUE(d.Click(IDOK));
            });
            WireLog::Get().Clear();
            before = scanner->UnreservedCount();
            adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            const std::size_t unreserved = scanner->UnreservedCount() - before;
            const auto kept = scanner->UnreservedCommands();
            ASSERT_LE(unreserved, kept.size());
            for (auto block = kept.end() - static_cast<std::ptrdiff_t>(unreserved); block != kept.end(); ++block)
                EXPECT_FALSE(block->size() > 2 && (*block)[0] == kVendorWrite && (*block)[2] == kRollerWritePage)
                    << "the caution write went out unreserved";
            EXPECT_EQ(settings_window::WritesWhole(WireLog::Get().Commands(), kRollerWritePage),
                      std::vector<Bytes>{row.whole});
            EXPECT_EQ(dlg.m_bReserved, 0);
            Close(t);
        });
        EXPECT_EQ(Get32(Stored("rollers"), 0), 150000u);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// The window's roller read fails as it connects (every read of the page
// until the click): the cautions it hands on were never read. The caution
// write after OK carries the cautions the scanner holds (clean 100000,
// replace 200000, paper feed 300000), read again at the click; when that
// read fails too, no dialog opens, nothing is written and a message says
// why. Codes 43 and 41 under the maker's name and 37 go through the
// maintenance dialog (which writes once itself), 41 under the partner's
// name through the caution dialog alone.
TEST_F(SettingsCaution, ARollerReadThatFailedAtConnectionIsReadAgainBeforeTheCautionWrite) {
    constexpr BYTE kRollerReadPage = 0x9C;
    const Bytes held = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x04, 0x93, 0xE0};
    const Bytes cautionBlock = {kVendorWrite, 0, kRollerWritePage, 0, 0, 0, 0, 0, 12, 0};
    using Script = DialogTester::Script;
    const auto maintenance = [](const char* shot, bool paperFeedRow) -> Script {
        return [=](DialogTester& d) {
            d.Pump();
            ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
            EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "100000");
            EXPECT_EQ(d.Visible(IDC_EDIT_REPLACECYCLE6), paperFeedRow);
            if (paperFeedRow) {
                EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE6), "300000");
            }
            EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot(shot)));
            EXPECT_TRUE(d.Click(IDOK));
        };
    };
    const Script caution = [](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgWarning*>(&d.Window()), nullptr);
        EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "100000");
        EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE), "200000");
        EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot("caution_read_again_m41_partner")));
        EXPECT_TRUE(d.Click(IDOK));
        if (d.IsOpen()) {
            EXPECT_TRUE(d.Click(IDCANCEL));
        }
    };
    struct Row {
        const char* name;
        emu::ModelProfile profile;  // a partner's product is opened in the partners' brand mode
        bool readFailsAtClick;      // the read at the click fails as well
        Script dialog;          // none when nothing may open
        std::vector<Bytes> writes;
    };
    const emu::ModelProfile m43 = ProfileAs(43, 37);
    const emu::ModelProfile m41 = ProfileAs(41, 37);
    const emu::ModelProfile m41Partner = *emu::ModelProfile::FindByModelCode(41);
    const emu::ModelProfile m37 = *emu::ModelProfile::FindByModelCode(37);
    const std::vector<Row> rows = {
        {"code 43", m43, false, maintenance("caution_read_again_m43", false), {held, held}},
        {"code 41, maker's name", m41, false, maintenance("caution_read_again_m41", false), {held, held}},
        {"code 41, partner's name", m41Partner, false, caution, {held}},
        {"code 37", m37, false, maintenance("caution_read_again_m37", true), {held, held}},
        {"code 43, read fails again", m43, true, nullptr, {}},
        {"code 41 maker's name, read fails again", m41, true, nullptr, {}},
        {"code 41 partner's name, read fails again", m41Partner, true, nullptr, {}},
        {"code 37, read fails again", m37, true, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteDorvik(DriverOf(row.profile).vendorDescription.empty() ? "" : "OEM=1\n");
        Forget();
        PowerOn(row.profile, {{"rollers", Rollers(100000, 200000, 300000)}, {"counters", Be32s({1000, 0, 5, 6, 7})}});
        if (row.readFailsAtClick) messages->Expect("roller cautions could not be read");
        ClickButton(
            IDC_BUTTON_WARNCNT, row.dialog,
            [&] {
                if (!row.readFailsAtClick) scanner->Faults().Clear();
            },
            [&](CHarrowfeldDlg&) {
                scanner->Faults().CheckConditionOnPage(settings_window::kVendorRead, kRollerReadPage,
                                                       settings_window::kHardwareFault);
            });
        EXPECT_EQ(settings_window::Writes(wire, kRollerWritePage), row.writes);
        std::vector<Bytes> blocks;
        for (const WireCommand& c : wire)
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kRollerWritePage) blocks.push_back(c.cdb);
        EXPECT_EQ(blocks, std::vector<Bytes>(row.writes.size(), cautionBlock));
        EXPECT_EQ(Get32(Stored("rollers"), 0), 100000u);
        EXPECT_EQ(Get32(Stored("rollers"), 4), 200000u);
        EXPECT_EQ(Get32(Stored("rollers"), 8), 300000u);
    }
}

// The roller fields keep the cautions they showed before the maintenance
// dialog until the next "&Update Counters"; the paper-feed field is the
// window's only on codes 37 and 38.
// The maintenance dialog on a reply garbled on the way (all 0xFF): a
// caution beyond the longest timing the model keeps, or a feed assist
// switch other than 0 and 1, is a bad reply, like a failed read. OK is not
// offered and nothing is written over what the scanner holds. (The sound
// switch is bit 0 of its byte alone: any byte is a reply it can read.)
TEST_F(SettingsCaution, AGarbledMaintenanceReadOffersNoOkAndWritesNothing) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kRollerPage = 0x9C;
    constexpr BYTE kSoundPage = 0x95;
    constexpr BYTE kFeedAssistPage = 0x9D;
    const Bytes garbled(24, 0xFF);
    // Counts 5 and 6, cautions 100000 and 200000; then the paper feed
    // roller's count 7 and a caution one beyond the longest timing.
    const Bytes paperFeedBeyond = Be32s({5, 6, 100000, 200000, 7, 2000001});
    struct Row {
        int code;
        BYTE page;  // the read that comes back garbled
        Bytes reply;
        const char* block;
    };
    const Row rows[] = {
        {22, kRollerPage, garbled, "rollers"},  // two rollers
        {37, kRollerPage, garbled, "rollers"},  // three rollers
        {37, kRollerPage, paperFeedBeyond, "rollers"},
        {57, kRollerPage, garbled, "rollers"},  // two rollers with switches
        {62, kRollerPage, garbled, "rollers"},
        {84, kRollerPage, garbled, "rollers"},
        {57, kFeedAssistPage, garbled, "feedassist"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " page " + std::to_string(row.page) + " reply ending " +
                     std::to_string(row.reply.back()));
        Open(row.code);
        const Bytes held = Stored(row.block);  // none yet: the setting as the scanner came
        bool okOffered = true;
        ClickButton(
            IDC_BUTTON_WARNCNT,
            [&](DialogTester& d) {
                d.Pump();
                ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
                okOffered = d.Enabled(IDOK);
                if (row.code == 57 && row.page == kRollerPage) {
                    EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot("maintenance_garbled_rollers_m57")));
                }
                if (okOffered) d.Click(IDOK);
                if (d.IsOpen()) {
                    EXPECT_TRUE(d.Click(IDCANCEL));
                }
            },
            [&] { scanner->Faults().ReplaceReplyOnPage(kVendorRead, row.page, row.reply, 1); });
        EXPECT_FALSE(okOffered);
        EXPECT_EQ(adjust_window::Count(wire, kVendorWrite, kRollerWritePage), 0);
        EXPECT_EQ(settings_window::Writes(wire, kSoundPage), std::vector<Bytes>{});
        EXPECT_EQ(settings_window::Writes(wire, 0x9E), std::vector<Bytes>{});  // the feed assist write
        EXPECT_EQ(Stored(row.block), held);
    }
}

// A caution the scanner answers with above its model's own limit (what the
// caution dialog of that model takes) is a bad reply: the window's read at
// connection and its read again at the click refuse it, the window says so,
// no dialog opens and nothing is written. At the limit the caution is the
// scanner's and goes back as held. Clean and paper-feed timings end at
// 1000000 on every model, the replace timing at 2000000 on codes 57-61 and
// at 1000000 on the others.
TEST_F(SettingsCaution, ACautionAboveItsModelsLimitIsRefusedAndNeverWrittenBack) {
    struct Row {
        const char* name;
        int code;
        DWORD clean, replace, paperFeed;
        bool refused;
        Bytes written;  // each caution write at the limit: the held values
    };
    // Held counters and switches distinct in every slot.
    const Row rows[] = {
        {"57 clean at its limit", 57, 1000000, 0x000B4C5D, 0, false,
         {0x00, 0x0F, 0x42, 0x40, 0x00, 0x0B, 0x4C, 0x5D, 0x01, 0x01}},
        {"57 clean above", 57, 1000001, 0x000B4C5D, 0, true, {}},
        {"57 replace at its limit", 57, 0x00031A2B, 2000000, 0, false,
         {0x00, 0x03, 0x1A, 0x2B, 0x00, 0x1E, 0x84, 0x80, 0x01, 0x01}},
        {"57 replace above", 57, 0x00031A2B, 2000001, 0, true, {}},
        {"62 replace at its limit", 62, 0x00031A2B, 1000000, 0, false,
         {0x00, 0x03, 0x1A, 0x2B, 0x00, 0x0F, 0x42, 0x40, 0x01, 0x01}},
        {"62 replace above", 62, 0x00031A2B, 1000001, 0, true, {}},
        {"12 clean at its limit", 12, 1000000, 0x000B4C5D, 0, false,
         {0x00, 0x0F, 0x42, 0x40, 0x00, 0x0B, 0x4C, 0x5D}},
        {"12 replace above", 12, 0x00031A2B, 1000001, 0, true, {}},
        {"37 paper feed at its limit", 37, 0x00031A2B, 0x000B4C5D, 1000000, false,
         {0x00, 0x03, 0x1A, 0x2B, 0x00, 0x0B, 0x4C, 0x5D, 0x00, 0x0F, 0x42, 0x40}},
        {"37 paper feed above", 37, 0x00031A2B, 0x000B4C5D, 1000001, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Forget();
        Bytes rollers = Be32s({row.clean, row.replace, row.paperFeed});
        rollers.push_back(0x01);  // clean notice off
        rollers.push_back(0x01);  // replace notice off
        PowerOn(row.code, {{"rollers", rollers}, {"counters", Be32s({0x1234, 0x2345, 0x3456, 0x4567, 0x5678})}});
        messages->AllowAny(IDOK);
        const std::size_t boxesBefore = messages->shown().size();
        // Refused: no dialog may open (the click runs without a script).
        DialogTester::Script okScript = [](DialogTester& d) {
            d.Pump();
            EXPECT_TRUE(d.Enabled(IDOK));
            EXPECT_TRUE(d.Click(IDOK));
            if (d.IsOpen()) {
                EXPECT_TRUE(d.Click(IDCANCEL));
            }
        };
        ClickButton(IDC_BUTTON_WARNCNT, row.refused ? DialogTester::Script() : okScript);
        bool unreadSaid = false;
        for (std::size_t i = boxesBefore; i < messages->shown().size(); ++i)
            unreadSaid |= messages->shown()[i].text.find("The roller cautions could not be read") != std::string::npos;
        EXPECT_EQ(unreadSaid, row.refused);
        const std::vector<Bytes> writes = settings_window::Writes(wire, kRollerWritePage);
        if (row.refused) {
            EXPECT_TRUE(writes.empty());
        } else {
            ASSERT_FALSE(writes.empty());
            for (const Bytes& w : writes) EXPECT_EQ(w, row.written);
        }
        EXPECT_EQ(Stored("rollers"), rollers);
    }
}

TEST_F(SettingsCaution, TheRollerFieldsKeepTheirTextsAfterTheMaintenanceDialog) {
    Forget();
    PowerOn(37, {{"rollers", Rollers(100000, 200000, 300000)}, {"counters", Be32s({1000, 0, 5, 6, 7})}});
    ClickButton(IDC_BUTTON_WARNCNT, [](DialogTester& d) {
        d.Pump();
        DialogTester::OnNextModal([](DialogTester& w) {
            EXPECT_TRUE(w.Type(IDC_EDIT_CLEANCYCLE, "150000"));
            EXPECT_TRUE(w.Type(IDC_EDIT_REPLACECYCLE, "160000"));
            EXPECT_TRUE(w.Type(IDC_EDIT_REPLACECYCLE2, "250000"));
            EXPECT_TRUE(w.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(ID_BUTTON_CLEANCYCLE_CHANGE));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(Get32(Stored("rollers"), 0), 150000u);
    const std::vector<std::string> kept = {"5 (Caution 100000)", "6 (Caution 200000)", "7 (Caution 300000)"};
    EXPECT_EQ(shownAfter, kept);
}

// The debug file's switch that shows every row with made-up values belongs
// to a run without a scanner: with a code-47 scanner attached (two cautions
// in an 8-byte page, no warning switches) the dialog shows the scanner's
// own timings, the dialog and the window each write them back as they are
// (111 and 222), and the window's scanner keeps its own switch flags.
TEST_F(SettingsCaution, TheDebugFilesShowAllLeavesAnAttachedScannersValuesAndSwitchFlags) {
    WriteDorvik("DummyModel=QV-8150\nDispAll=1\n");
    Forget();
    PowerOn(47, {{"rollers", Rollers(111, 222)}, {"counters", Be32s({1000, 0, 5, 6, 0})}});
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        ASSERT_EQ(dlg.m_scanner.WrnDsp, 0);
        DialogTester::OnNextModal([](DialogTester& d) {
            d.Pump();
            ASSERT_NE(dynamic_cast<CUDlgRollerMaintenance*>(&d.Window()), nullptr);
            EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE), "111");
            EXPECT_EQ(d.Text(IDC_EDIT_CLEANCYCLE2), "5");
            EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE), "222");
            EXPECT_EQ(d.Text(IDC_EDIT_REPLACECYCLE2), "6");
            EXPECT_FALSE(d.Visible(IDC_CHECK1));
            EXPECT_TRUE(d.Click(IDOK));
        });
        WireLog::Get().Clear();
        adjust_window::Click(dlg, IDC_BUTTON_WARNCNT);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        const Bytes own = {0x00, 0x00, 0x00, 0x6F, 0x00, 0x00, 0x00, 0xDE};
        EXPECT_EQ(settings_window::Writes(WireLog::Get().Commands(), kRollerWritePage), (std::vector<Bytes>{own, own}));
        EXPECT_EQ(dlg.m_scanner.WrnDsp, 0);
        EXPECT_EQ(dlg.m_scanner.ScanningGrassWrnDsp, 0);
        Close(t);
    });
    EXPECT_EQ(Get32(Stored("rollers"), 0), 111u);
    EXPECT_EQ(Get32(Stored("rollers"), 4), 222u);
}

}  // namespace

}  // namespace settings_caution_test
