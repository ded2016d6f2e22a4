// The main window's "Set Default...", "Factory Reset", "Init. EEPROM..."
// and "Clean Imprinter" against emulated scanners: what goes to the scanner
// in which order and what the next run finds, that nothing goes before
// every confirmation, the wait box and the disabled window only while the
// reset runs, the panels refreshed, and the poll and the reservation on
// every way out.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/CUDlgLanguageInit.h"
#include "dialogs/settings/CUDlgSetDefault.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"
#include "support/VanishAtCommand.h"

namespace settings_defaults_test {
namespace {

constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kInitializePage = 0x8A;
constexpr BYTE kLanguagePage = 0xB7;
constexpr BYTE kImprinterPage = 0xA0;
constexpr BYTE kSleepPage = 0x9E;
constexpr BYTE kRestartPage = 0xEF;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

using adjust_window::Click;
using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;

// The data of the vendor writes of the pages named, in wire order.
std::vector<std::pair<BYTE, Bytes>> WritesOf(const Wire& wire, std::initializer_list<BYTE> pages) {
    std::vector<std::pair<BYTE, Bytes>> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && std::count(pages.begin(), pages.end(), c.cdb[2]))
            writes.emplace_back(c.cdb[2], c.dataOut);
    return writes;
}

class SettingsDefaults : public AdjustWindow {
protected:
    void Attach(int model) { AdjustWindow::Attach(*emu::ModelProfile::FindByModelCode(model)); }

    // Clicks `button` on a connected window; `during` sees the window while
    // the first modal dialog is open (none expected when null).
    void ClickButton(UINT button, const DialogTester::Script& during = nullptr) {
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                dlg.m_pause = [](DWORD) {};
                if (during) DialogTester::OnNextModal(during);
                arm(dlg);
                WireLog::Get().Clear();
                Click(dlg, button);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                wire = WireLog::Get().Commands();
                scanner->Faults().Clear();
                poll = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
                reserved = dlg.m_bReserved;
                waitBoxLeft = dlg.m_pLoadWriteDlg != nullptr;
                windowEnabled = t.Window().IsWindowEnabled() != 0;
                cleaning = t.Text(static_cast<int>(IDC_WARN_CLEANING));
                Close(t);
            },
            prepare);
    }
    void ExpectLeftClean(int pollMs) {
        EXPECT_EQ(poll, pollMs);
        EXPECT_EQ(reserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_FALSE(waitBoxLeft);
        EXPECT_TRUE(windowEnabled);
    }
    int Writes(BYTE page) const { return adjust_window::Count(wire, kVendorWrite, page); }

    std::function<void(CHarrowfeldDlg&)> arm = [](CHarrowfeldDlg&) {};
    std::function<void(CHarrowfeldDlg&)> prepare;
    Wire wire;
    int poll = -2;
    int reserved = -1;
    bool waitBoxLeft = true;
    bool windowEnabled = false;
    std::string cleaning;
};

// ------------------------------------------------------------ Set Default

TEST_F(SettingsDefaults, SetDefaultRestoresThroughItsDialogAndRefreshesTheCounters) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    bool disabledDuring = false;
    ClickButton(IDC_BUTTON_RESET_DEF, [&](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgSetDefault*>(&d.Window()), nullptr);
        // The window's panel still shows the old caution.
        EXPECT_TRUE(d.Click(static_cast<int>(IDC_DEFAULT_BUTTON_GO)));
        EXPECT_EQ(d.Text(static_cast<int>(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
        disabledDuring = !d.Enabled(static_cast<int>(IDC_DEFAULT_BUTTON_GO));
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_set_default_from_button_m62.png").string()));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_TRUE(disabledDuring);
    EXPECT_EQ(Writes(kInitializePage), 1);
    // Model 62 restores a clean-roller caution of 8000: the panel shows it.
    EXPECT_NE(cleaning.find("8000"), std::string::npos) << cleaning;
    ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
}

using SettingsDefaultsKept = SettingsWindow;

// What "Set Default..." restores is what the next run of the program finds.
TEST_F(SettingsDefaultsKept, SetDefaultFromTheButtonIsWhatTheNextRunShows) {
    Bytes rollers(14, 0);
    be::Put32(rollers.data(), 20000);
    be::Put32(rollers.data() + 4, 200000);
    PowerOn(62, {{"rollers", rollers}});
    ClickButton(IDC_BUTTON_RESET_DEF, [](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgSetDefault*>(&d.Window()), nullptr);
        EXPECT_TRUE(d.Click(static_cast<int>(IDC_DEFAULT_BUTTON_GO)));
        EXPECT_EQ(d.Text(static_cast<int>(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(settings_window::Writes(wire, kInitializePage).size(), 1u);

    PowerOn(62);
    std::string shown;
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        t.Pump();
        shown = t.Text(static_cast<int>(IDC_WARN_CLEANING));
        Close(t);
    });
    // Model 62's clean-roller caution is 8000 from the factory.
    EXPECT_NE(shown.find("(Caution 8000)"), std::string::npos) << shown;
    const Bytes kept = Stored("rollers");
    ASSERT_GE(kept.size(), 4u);
    EXPECT_EQ(be::Get32(kept.data()), 8000u);
}

TEST_F(SettingsDefaults, SetDefaultOpensNothingWhenTheSleepTimersCannotBeRead) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    messages->AllowAny(IDOK);
    arm = [&](CHarrowfeldDlg&) { scanner->Faults().CheckConditionOnPage(kVendorRead, kSleepPage, kHardwareFault, 1); };
    ClickButton(IDC_BUTTON_RESET_DEF);
    EXPECT_EQ(Writes(kInitializePage), 0);
    ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));
}

// A read of the capability page that failed as the program connected says
// nothing of the sleep page's layout or of the power-off timer: the button
// reads the page again, reserved, before the timers, so that the dialog
// shows the power-off row of a scanner that keeps one (code 41 keeps both
// timers: four bytes) and reads the timers back in that layout.
TEST_F(SettingsDefaults, SetDefaultReadsAgainACapabilityPageTheConnectionMissed) {
    constexpr BYTE kCapabilityRead = 0x28;
    constexpr BYTE kCapabilityPage = 0x93;
    const Bytes capabilityCdb = {kCapabilityRead, 0x00, kCapabilityPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00};
    const Bytes sleepRead = {kVendorRead, 0x00, kSleepPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    const Bytes restore = {kVendorWrite, 0x00, kInitializePage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01};
    ASSERT_NO_FATAL_FAILURE(Attach(41));
    scanner->Faults().CheckConditionOnPage(kCapabilityRead, kCapabilityPage, kHardwareFault, 1);
    // Code 41 is a partner's product, found under every brand's lists.
    prepare = [](CHarrowfeldDlg& dlg) { dlg.m_settings.OEM = 1; };
    bool powerOffShown = false;
    std::string powerOff;
    ClickButton(IDC_BUTTON_RESET_DEF, [&](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgSetDefault*>(&d.Window()), nullptr);
        powerOffShown = d.Visible(static_cast<int>(IDC_DEFAULT_POWER_OFF));
        powerOff = d.Text(static_cast<int>(IDC_DEFAULT_POWER_OFF));
        EXPECT_TRUE(d.Click(static_cast<int>(IDC_DEFAULT_BUTTON_GO)));
        EXPECT_EQ(d.Text(static_cast<int>(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_set_default_capability_again_m41.png").string()));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_TRUE(powerOffShown);
    EXPECT_EQ(powerOff, "30min.");
    std::vector<Bytes> sleepReads;
    std::vector<Bytes> restores;
    int capabilityReads = 0;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        const Bytes& cdb = wire[i].cdb;
        if (cdb == capabilityCdb) {
            ++capabilityReads;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(wire[i - 1].cdb.at(0), kReserveUnit) << "the page is read again reserved";
        }
        if (cdb.size() > 2 && cdb[0] == kVendorRead && cdb[2] == kSleepPage) sleepReads.push_back(cdb);
        if (cdb.size() > 2 && cdb[0] == kVendorWrite && cdb[2] == kInitializePage) {
            Bytes whole = cdb;
            whole.insert(whole.end(), wire[i].dataOut.begin(), wire[i].dataOut.end());
            restores.push_back(whole);
        }
    }
    EXPECT_EQ(capabilityReads, 1);
    // At the button, and read back after the defaults.
    EXPECT_EQ(sleepReads, (std::vector<Bytes>{sleepRead, sleepRead}));
    EXPECT_EQ(restores, std::vector<Bytes>{restore});
    ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
}

// ---------------------------------------------------------- Factory reset

TEST_F(SettingsDefaults, FactoryResetSendsNothingUntilEveryQuestionIsAnsweredYes) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    struct Case {
        const char* name;
        int languageButton;
        int firstAnswer;
        int secondAnswer;  // 0: not asked
    } cases[] = {
        {"language dialog cancelled", IDCANCEL, 0, 0},
        {"first question declined", IDOK, IDNO, 0},
        {"second question declined", IDOK, IDYES, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstAnswer) messages->Expect(Text(IDS_CAUTION_FACTORY_RESET_1), c.firstAnswer);
        if (c.secondAnswer) messages->Expect(Text(IDS_CAUTION_FACTORY_RESET_2), c.secondAnswer);
        ClickButton(IDC_BUTTON_FACTORY_RESET, [&](DialogTester& d) {
            ASSERT_NE(dynamic_cast<CUDlgLanguageInit*>(&d.Window()), nullptr);
            EXPECT_TRUE(d.Click(static_cast<int>(IDC_CHECK_LANG_INIT)));
            EXPECT_TRUE(d.Click(c.languageButton));
        });
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_TRUE(WritesOf(wire, {kInitializePage, kLanguagePage}).empty());
        EXPECT_EQ(adjust_window::Count(wire, kReserveUnit), 0);
        ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
    }
}

TEST_F(SettingsDefaults, FactoryResetWithTheLanguageResetsInOrderAndSaysCompleted) {
    for (int model : {62, 84}) {
        SCOPED_TRACE(model);
        ASSERT_NO_FATAL_FAILURE(Attach(model));
        messages->Expect(Text(IDS_CAUTION_FACTORY_RESET_1), IDYES)
            .Expect(Text(IDS_CAUTION_FACTORY_RESET_2), IDYES)
            .Expect(Text(IDS_STR_FACTORY_RESET_COMPLETE_OK), IDOK);
        ClickButton(IDC_BUTTON_FACTORY_RESET, [&](DialogTester& d) {
            EXPECT_TRUE(d.Click(static_cast<int>(IDC_CHECK_LANG_INIT)));
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "settings_language_init_from_button.png").string()));
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(messages->pending(), 0u);
        const std::vector<std::pair<BYTE, Bytes>> expected = {
            {kInitializePage, {0, 3}}, {kLanguagePage, {0, 0, 0, 0}}, {kInitializePage, {0, 5}}};
        EXPECT_EQ(WritesOf(wire, {kInitializePage, kLanguagePage}), expected);
        ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
    }
}

TEST_F(SettingsDefaults, FactoryResetWithoutTheLanguageAndInQuietModeSaysNothingAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    prepare = [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; };
    messages->Expect(Text(IDS_CAUTION_FACTORY_RESET_1), IDYES).Expect(Text(IDS_CAUTION_FACTORY_RESET_2), IDYES);
    ClickButton(IDC_BUTTON_FACTORY_RESET, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
    EXPECT_EQ(messages->pending(), 0u);
    EXPECT_EQ(WritesOf(wire, {kInitializePage, kLanguagePage}),
              (std::vector<std::pair<BYTE, Bytes>>{{kInitializePage, {0, 5}}}));
    ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
}

TEST_F(SettingsDefaults, AFailedFactoryResetSaysFailedInEveryMode) {
    for (int quiet : {0, 1}) {
        SCOPED_TRACE(quiet);
        ASSERT_NO_FATAL_FAILURE(Attach(62));
        prepare = [quiet](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = quiet; };
        messages->Expect(Text(IDS_CAUTION_FACTORY_RESET_1), IDYES)
            .Expect(Text(IDS_CAUTION_FACTORY_RESET_2), IDYES)
            .Expect("", IDOK)  // the command's own message
            .Expect(Text(IDS_INITIALIZE_FAILED), IDOK);
        arm = [&](CHarrowfeldDlg&) {
            scanner->Faults().CheckConditionOnPage(kVendorWrite, kInitializePage, kHardwareFault, 1);
        };
        ClickButton(IDC_BUTTON_FACTORY_RESET, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        EXPECT_EQ(messages->pending(), 0u);
        ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
        arm = [](CHarrowfeldDlg&) {};
    }
}

// The scanner goes (unplugged, switched off) right after the nth command of
// one kind, from the reservation through the restart and the reopening. It
// is said in one box: after the command layer has said it, neither "Failed!"
// nor "Completed." follows. A restart the scanner never comes back from,
// which no command layer's box has said, is still "Failed!".
TEST_F(SettingsDefaults, AFactoryResetThatLosesTheScannerSaysItOnce) {
    struct Case {
        const char* name;
        BYTE opcode;
        int page;
        UINT closingBox;  // the one box, when it is the reset's own
    };
    const Case kCases[] = {
        {"after the reservation", kReserveUnit, -1, 0},
        {"after the reset's write", kVendorWrite, kInitializePage, 0},
        {"after the restart command", kVendorWrite, kRestartPage, IDS_INITIALIZE_FAILED},
        {"in the reopening", 0xE8, 0x04, 0},
        {"in the reopening's reads", kVendorRead, 0xC6, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(67));
        messages->Expect(Text(IDS_CAUTION_FACTORY_RESET_1), IDYES).Expect(Text(IDS_CAUTION_FACTORY_RESET_2), IDYES);
        messages->AllowAny(IDOK);
        arm = [&](CHarrowfeldDlg&) {
            ArmVanishAtCommand(c.opcode, c.page, 1, scanner.get(), messages.get());
            SetExecuteHookForTest(&VanishAtTheCommand);
        };
        ClickButton(IDC_BUTTON_FACTORY_RESET, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        SetExecuteHookForTest(nullptr);
        arm = [](CHarrowfeldDlg&) {};
        ASSERT_TRUE(g_vanishAtCommand.met) << "that command never went out";
        std::vector<std::string> after;
        for (std::size_t i = g_vanishAtCommand.boxesAt; i < messages->shown().size(); ++i)
            after.push_back(messages->shown()[i].text);
        if (c.closingBox) {
            EXPECT_EQ(after, std::vector<std::string>{Text(c.closingBox)});
        } else {
            EXPECT_EQ(after.size(), 1u) << "boxes after the scanner went: " << testing::PrintToString(after);
            for (const std::string& text : after) {
                EXPECT_NE(text, Text(IDS_INITIALIZE_FAILED));
                EXPECT_NE(text, Text(IDS_STR_FACTORY_RESET_COMPLETE_OK));
            }
        }
        EXPECT_EQ(reserved, 0);
        EXPECT_FALSE(waitBoxLeft);
        EXPECT_TRUE(windowEnabled);
        g_vanishAtCommand = {};
    }
}

TEST_F(SettingsDefaults, FactoryResetOverTheNetworkSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(Attach(68));  // attached over the network
    ClickButton(IDC_BUTTON_FACTORY_RESET);
    EXPECT_TRUE(WritesOf(wire, {kInitializePage, kLanguagePage}).empty());
    EXPECT_EQ(adjust_window::Count(wire, kVendorRead, kSleepPage), 0);
    ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
}

// Over the network "Init. EEPROM..." asks nothing, sends nothing and only
// refreshes the status over what the display shows: where the refresh
// keeps the old text, that text stays.
TEST_F(SettingsDefaults, InitEepromOverTheNetworkSendsNothingAndLeavesTheStatusShown) {
    struct Case {
        const char* name;
        bool lockedOut;  // the scanner went away and another program holds the device lock
        UINT shown;      // the status text before and after
    } cases[] = {
        {"connected", false, IDS_ERR_NONE},
        {"scanner gone, device lock held elsewhere", true, IDS_ERR_NOTCONNECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(68));  // attached over the network
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            if (c.lockedOut) {
                scanner->Faults().VanishAfter(0);
                ASSERT_TRUE(t.FireTimer(kPollTimerId));  // the status read fails: not connected
                ASSERT_EQ(dlg.m_scanner.valid, 0);
                dlg.m_bMutexBusy = 1;  // as the reconnection finds the lock taken
            }
            ASSERT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(c.shown));
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_INIT_EEPROM);
            EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Text(c.shown));
            const Wire sent = WireLog::Get().Commands();
            EXPECT_EQ(adjust_window::Count(sent, kVendorWrite), 0);
            EXPECT_EQ(adjust_window::Count(sent, kReserveUnit), 0);
            EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(dlg.m_bReserved, 0);
            scanner->Faults().Clear();
            Close(t);
        });
    }
}

// -------------------------------------------------------- EEPROM, imprinter

TEST_F(SettingsDefaults, EepromIsErasedOnlyAfterOkAndTheCountersShowTheResult) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    messages->Expect(Text(IDS_INIT_EEPROM), IDCANCEL);
    ClickButton(IDC_BUTTON_INIT_EEPROM);
    EXPECT_EQ(Writes(kInitializePage), 0);
    ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));

    // Codes 67-85 restart after the erase (the restart drops the
    // reservation); the others do not. Codes without a profile of their own
    // run on their family's pages.
    for (int model = 62; model <= 85; ++model) {
        SCOPED_TRACE(model);
        const bool restarts = model >= 67;
        // Over the network nothing is erased: the LAN models are attached by USB.
        emu::ModelProfile profile = FamilyProfile(model);
        if (profile.attachment == emu::Attachment::Network) {
            profile.attachment = emu::Attachment::Usb;
            profile.usbSpeed = 3;
        }
        ASSERT_NO_FATAL_FAILURE(AdjustWindow::Attach(profile));
        messages->Expect(Text(IDS_INIT_EEPROM), IDOK);
        ClickButton(IDC_BUTTON_INIT_EEPROM);
        EXPECT_EQ(WritesOf(wire, {kInitializePage}), (std::vector<std::pair<BYTE, Bytes>>{{kInitializePage, {0, 0xFF}}}));
        std::vector<Bytes> restartBlocks;
        for (const WireCommand& c : wire)
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kRestartPage)
                restartBlocks.push_back(c.cdb);
        const std::vector<Bytes> restart = {{kVendorWrite, 0, kRestartPage, 0, 0, 0, 0, 0, 0, 0}};
        EXPECT_EQ(restartBlocks, restarts ? restart : std::vector<Bytes>{});
        // Erased counters: the after-clean count reads 0.
        EXPECT_EQ(cleaning.rfind("0 ", 0), 0u) << cleaning;
        EXPECT_EQ(adjust_window::Count(wire, kReserveUnit), adjust_window::Count(wire, kReleaseUnit) + restarts);
        ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));
    }
}

// Confirmed, but another program holds the scanner: nothing is written, and
// the poll comes back at once to fill the cleared status display again.
TEST_F(SettingsDefaults, EepromConfirmedOnAScannerHeldElsewhereWritesNothingAndPollsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    messages->Expect(Text(IDS_INIT_EEPROM), IDOK);
    messages->AllowAny(IDCANCEL);  // the reservation's own question
    arm = [&](CHarrowfeldDlg&) {
        scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 2, .asc = 0x04, .ascq = 0x00});
    };
    ClickButton(IDC_BUTTON_INIT_EEPROM);
    EXPECT_EQ(messages->pending(), 0u);
    EXPECT_GE(adjust_window::Count(wire, kReserveUnit), 1);
    EXPECT_EQ(Writes(kInitializePage), 0);
    ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
}

TEST_F(SettingsDefaults, ImprinterCleaningSaysCompleteOnlyWhenTheScannerTookIt) {
    ASSERT_NO_FATAL_FAILURE(Attach(62));
    messages->Expect(Text(IDS_STR_COMPLETE), IDOK);
    ClickButton(IDC_BUTTON_SET_IMPRINTER);
    EXPECT_EQ(WritesOf(wire, {kImprinterPage}), (std::vector<std::pair<BYTE, Bytes>>{{kImprinterPage, {0, 100}}}));
    ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));

    messages->Expect("", IDOK);  // the command's own message
    arm = [&](CHarrowfeldDlg&) { scanner->Faults().CheckConditionOnPage(kVendorWrite, kImprinterPage, kHardwareFault, 1); };
    ClickButton(IDC_BUTTON_SET_IMPRINTER);
    EXPECT_EQ(messages->pending(), 0u);
    ExpectLeftClean(static_cast<int>(kPollRestartAtOnceMs));
}

}  // namespace

}  // namespace settings_defaults_test
