// "Initialize for shipping..." from the main window on a scanner that
// restarts at the end (code 84): the dialog's sequence, the restart awaited
// with the window locked while its messages are still handled, the
// reconnection, and the read-back of what was written; without [Debug]
// Shipment or the engineering keyword the USB ID dialog opens instead, and
// the identifier it sets is what the next run of the program finds.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/CUDlgSetShipment.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/DeviceRuntime.h"
#include "resources/StringIds.h"
#include "support/VanishAtCommand.h"

namespace settings_shipment_test {
namespace {

constexpr int Id(UINT id) { return static_cast<int>(id); }

std::vector<BYTE> WrittenPages() {
    std::vector<BYTE> pages;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == 0xE1) pages.push_back(c.cdb[2]);
    return pages;
}

using SettingsShipment = MainWindow;

}  // namespace

// The buzzer page's second byte, which shipping does not set, goes back as
// the scanner holds it.
TEST_F(SettingsShipment, TheSequenceRestartsTheScannerAndReadsBackWhatItWrote) {
    emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(84);
    profile.presetBlocks.push_back({"buzzer", {2, 0x5B}});
    auto scanner = AddProfile(profile);
    // The restarted scanner is away for three seconds on its clock.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.restart.downtimeMs = 3000; });
    const auto reboots = [&] { return scanner->StoredBlock("rebootcount").value_or(std::vector<BYTE>{0, 0}); };
    Run(
        [&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            const auto before = reboots();
            const auto pumpedPause = dlg.m_pause;
            int pauses = 0;
            bool probeHandled = false;
            DialogTester* shipping = nullptr;
            dlg.m_pause = [&](DWORD ms) {
                ++pauses;
                EXPECT_FALSE(dlg.IsWindowEnabled()) << "the window is locked while the scanner is away";
                if (pauses == 1) {
                    // A click posted to the dialog while the scanner is away is
                    // handled by the wait's own pause.
                    EXPECT_FALSE(shipping->Checked(Id(IDC_SHIP_CHECK_SERIAL)));
                    // The clicked Go button has the focus: its parent is the dialog.
                    CWnd* focus = CWnd::GetFocus();
                    ASSERT_NE(focus, nullptr);
                    focus->GetParent()->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_SHIP_CHECK_CLEAR, BN_CLICKED), 0);
                    pumpedPause(ms);
                    probeHandled = shipping->Checked(Id(IDC_SHIP_CHECK_SERIAL));
                }
                scanner->WithRuntime([ms](emu::DeviceRuntime& r) { r.clock.Advance(ms); });
            };
            DialogTester::OnNextModal([&](DialogTester& d) {
                shipping = &d;
                d.Pump();
                EXPECT_TRUE(d.Click(Id(IDC_SHIP_RADIO_DEST3)));
                WireLog::Get().Clear();
                EXPECT_TRUE(d.Click(Id(IDC_SHIP_BUTTON_GO)));
                EXPECT_EQ(d.Text(Id(IDC_SHIP_COMPLETE)), "Complete");
                EXPECT_EQ(d.Text(Id(IDC_SHIP_POWER_OFF)), "1440min.");
                EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "app_shipment_m84.png").string()));
                messages->AllowAny(IDOK);
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_SETSHIP, BN_CLICKED), 0);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_TRUE(probeHandled);
            // Away for a while, then back and opened again.
            EXPECT_GE(pauses, 2);
            EXPECT_NE(reboots(), before);
            EXPECT_EQ(dlg.m_scanner.valid, 1);
            EXPECT_TRUE(dlg.IsWindowEnabled());
            EXPECT_EQ(WrittenPages().front(), 0x7C);
            EXPECT_EQ(scanner->StoredBlock("buzzer"), (std::vector<BYTE>{3, 0x5B}));
            EXPECT_EQ(scanner->StoredBlock("restart"), (std::vector<BYTE>{0}));
            EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(ScannerReserved, 0);
            Close(t);
        },
        [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
}

// The restart goes out under the sequence's reservation, with its argument
// (0 here) in command byte 4. The scanner drops
// the reservation as it restarts: no RELEASE follows before the sequence
// reserves the scanner it reopened, and it gives that one back at the end.
TEST_F(SettingsShipment, TheRestartIsSentReservedAndNotReleasedAfter) {
    constexpr BYTE kReserve = 0x16;
    constexpr BYTE kRelease = 0x17;
    struct Row {
        const char* name;
        int code;
        std::vector<BYTE> restart;  // the command block
    };
    const Row rows[] = {
        {"code 84", 84, {0xE1, 0x00, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"code 71", 71, {0xE1, 0x00, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RemoveScanners();
        auto scanner = AddProfile(*emu::ModelProfile::FindByModelCode(row.code));
        ASSERT_TRUE(scanner);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.restart.downtimeMs = 3000; });
        std::vector<WireCommand> wire;
        std::vector<std::vector<BYTE>> unreserved;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                dlg.m_pause = [&](DWORD ms) {
                    scanner->WithRuntime([ms](emu::DeviceRuntime& r) { r.clock.Advance(ms); });
                };
                DialogTester::OnNextModal([&](DialogTester& d) {
                    d.Pump();
                    WireLog::Get().Clear();
                    const std::size_t before = scanner->UnreservedCount();
                    EXPECT_TRUE(d.Click(Id(IDC_SHIP_BUTTON_GO)));
                    const std::size_t sent = scanner->UnreservedCount() - before;
                    const auto kept = scanner->UnreservedCommands();
                    ASSERT_LE(sent, kept.size());
                    unreserved.assign(kept.end() - static_cast<std::ptrdiff_t>(sent), kept.end());
                    wire = WireLog::Get().Commands();
                    EXPECT_EQ(d.Text(Id(IDC_SHIP_COMPLETE)), "Complete");
                    messages->AllowAny(IDOK);
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_SETSHIP, BN_CLICKED), 0);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                EXPECT_EQ(dlg.m_scanner.valid, 1);
                EXPECT_EQ(ScannerReserved, 0);
                Close(t);
            },
            [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
        for (const auto& block : unreserved)
            EXPECT_FALSE(block.size() > 2 && block[0] == 0xE1 && block[2] == 0xEF) << "the restart went out unreserved";
        const auto restart = std::find_if(wire.begin(), wire.end(), [](const WireCommand& c) {
            return c.cdb.size() > 2 && c.cdb[0] == 0xE1 && c.cdb[2] == 0xEF;
        });
        ASSERT_NE(restart, wire.end());
        EXPECT_EQ(restart->cdb, row.restart);
        const auto next = std::find_if(restart, wire.end(), [&](const WireCommand& c) {
            return !c.cdb.empty() && (c.cdb[0] == kReserve || c.cdb[0] == kRelease);
        });
        ASSERT_NE(next, wire.end());
        EXPECT_EQ(next->cdb[0], kReserve) << "a RELEASE after the restart";
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}
// The scanner goes (unplugged, switched off) right after the nth command of
// one kind that code 57 sends, opening the dialog or running the sequence
// under InspectionMode: it is said in one box, and the dialog adds none of
// its own (the destination its failed read left unchosen, the user's
// settings it could not put back on a scanner that is not there, and tries
// no put-back): "Initialize for shipping" is greyed and Close closes.
TEST_F(SettingsShipment, TheScannerGoneIsSaidOnceAndOnlyCloseIsLeft) {
    struct Case {
        const char* name;
        bool inspectionRun;  // gone during Go under InspectionMode, else at opening
        BYTE opcode;
        int page;
        int nth;
    };
    const Case kCases[] = {
        {"after the panel language read", false, 0xE0, 0x9E, 1},
        {"after the first timer write", true, 0xE1, 0x9F, 1},
        {"after the buzzer read", true, 0xE0, 0xA1, 1},
        {"after the buzzer write", true, 0xE1, 0xA1, 1},
        {"after the caution read", true, 0xE0, 0x9C, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        WriteDorvik(c.inspectionRun ? "Shipment=1\nInspectionMode=1\n" : "");
        auto scanner = AddProfile(*emu::ModelProfile::FindByModelCode(57));
        ASSERT_TRUE(scanner);
        messages->AllowAny(IDOK);
        bool goAfter = true;
        std::size_t writes = 0;
        const auto arm = [&] {
            ArmVanishAtCommand(c.opcode, c.page, c.nth, scanner.get(), messages.get());
            SetExecuteHookForTest(&VanishAtTheCommand);
        };
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& d) {
                    d.Pump();
                    if (c.inspectionRun) arm();
                    if (d.Enabled(Id(IDC_SHIP_BUTTON_GO))) d.Click(Id(IDC_SHIP_BUTTON_GO));
                    SetExecuteHookForTest(nullptr);
                    goAfter = d.Enabled(Id(IDC_SHIP_BUTTON_GO));
                    EXPECT_TRUE(d.Click(IDCANCEL));
                    EXPECT_FALSE(d.IsOpen()) << "Close does not close the dialog";
                });
                if (!c.inspectionRun) arm();
                WireLog::Get().Clear();
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_SETSHIP, BN_CLICKED), 0);
                SetExecuteHookForTest(nullptr);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                writes = WrittenPages().size();
                scanner->Faults().Clear();
                if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
                Close(t);
            },
            [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
        ASSERT_TRUE(g_vanishAtCommand.met) << "that command never went out";
        EXPECT_EQ(messages->shown().size() - g_vanishAtCommand.boxesAt, 1u)
            << "boxes after the scanner went: " << BoxesSinceVanish();
        EXPECT_FALSE(goAfter) << "Initialize for shipping still offered";
        if (!c.inspectionRun) {
            EXPECT_EQ(writes, 0u);
        }
        g_vanishAtCommand = {};
    }
}

TEST_F(SettingsShipment, WithoutTheEngineeringSwitchesTheUsbIdDialogOpens) {
    AddProfile(62);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        t.Pump();
        std::string title;
        DialogTester::OnNextModal([&](DialogTester& d) {
            title = d.Title();
            EXPECT_FALSE(d.Exists(Id(IDC_SHIP_BUTTON_GO)) && d.Exists(Id(IDC_SHIP_COMPLETE)));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_SETSHIP, BN_CLICKED), 0);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_EQ(title, "USB ID");
        Close(t);
    });
}

namespace {

using SettingsUsbId = SettingsWindow;
using SettingsShipmentKept = SettingsWindow;

using settings_window::kHardwareFault;
using settings_window::kVendorRead;
using settings_window::kVendorWrite;
using settings_window::Trimmed;

std::vector<BYTE> Text16(const std::string& text) {
    std::vector<BYTE> bytes(16, ' ');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), bytes.size()), bytes.begin());
    return bytes;
}

}  // namespace

TEST_F(SettingsUsbId, TheIdentifierSetFromTheButtonIsWhatTheNextRunShows) {
    struct Case {
        const char* name;
        const char* held;
        const char* debug;  // [Debug] lines
        bool setOffered;
        char prefix;  // of the identifier Set gives; 0: Set not pressed
        const char* shot;
    };
    const Case cases[] = {
        {"unset", "0000000000000000", "", true, 'Z', "usb_id_unset"},
        {"unset, Factory prefix", "0000000000000000", "Factory=K\n", true, 'K', "usb_id_unset_prefix"},
        {"set", "SERIAL0000000001", "", false, 0, "usb_id_set"},
        {"set, Factory prefix", "SERIAL0000000001", "Factory=K\n", true, 'K', "usb_id_set_prefix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.debug);
        Forget();
        PowerOn(62, {{"usbid", Text16(c.held)}});
        const std::string shown = std::string(c.held) == "0000000000000000" ? "" : c.held;
        std::string written;
        ClickButton(IDC_BUTTON_SETSHIP, [&](DialogTester& d) {
            EXPECT_EQ(d.Title(), "USB ID");
            EXPECT_EQ(d.Text(Id(IDC_EDIT_SERIALNO)), shown);
            EXPECT_EQ(d.Enabled(Id(IDC_SERIALNO_BUTTON_GO)), c.setOffered);
            if (c.prefix) {
                EXPECT_TRUE(d.Click(Id(IDC_SERIALNO_BUTTON_GO)));
                EXPECT_FALSE(d.Enabled(Id(IDC_SERIALNO_BUTTON_GO)));
            }
            written = Trimmed(d.Text(Id(IDC_EDIT_SERIALNO)));
            EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot(c.shot)));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        if (c.prefix) {
            ASSERT_EQ(written.size(), 15u) << written;
            EXPECT_EQ(written[0], c.prefix);
            EXPECT_EQ(written.find_first_not_of("0123456789", 1), std::string::npos) << written;
        } else {
            EXPECT_EQ(written, shown);
            EXPECT_TRUE(settings_window::Writes(wire, 0x93).empty());
        }

        PowerOn(62);
        ClickButton(IDC_BUTTON_SETSHIP, [&](DialogTester& d) {
            EXPECT_EQ(Trimmed(d.Text(Id(IDC_EDIT_SERIALNO))), written);
            EXPECT_EQ(d.Enabled(Id(IDC_SERIALNO_BUTTON_GO)), c.debug[0] != '\0');  // a prefix replaces a set identifier
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_TRUE(settings_window::Writes(wire, 0x93).empty());
    }
}

// A paper-size model whose paper size could not be read when the dialog
// opened shows no choice; Go then reads it again before anything is written,
// and ships the size the scanner held. When that read fails too, Go writes
// nothing and says why. Every paper-size model, those without a profile of
// their own on a family's pages.
TEST_F(SettingsShipmentKept, AnUnreadPaperSizeIsReadAgainOrNothingIsWritten) {
    constexpr BYTE kPaperPage = 0x8A;
    struct Case {
        const char* name;
        int code;
        int pagesOf;               // 0: the model's own profile
        BYTE deviceClass;          // of a model on another's pages: the class it answers
        Bytes held;                // the detected paper size the scanner holds
        int failedReads;           // of the paper size, from the dialog's opening on (-1: one
                                   // reply outside Letter and A4 instead)
        std::vector<Bytes> sent;   // the writes of the paper page
        Bytes stored;              // the paper size held afterwards
    };
    const std::vector<Bytes> kShipA4 = {{0, 0}, {2, 2}};
    const std::vector<Bytes> kShipLetter = {{0, 0}, {0, 2}};
    const std::vector<Case> cases = {
        {"12_a4", 12, 0, 0, {2, 0}, 1, kShipA4, {2, 0}},
        {"14_a4", 14, 0, 0, {2, 0}, 1, kShipA4, {2, 0}},
        {"16_a4", 16, 14, 18, {2, 0}, 1, kShipA4, {2, 0}},
        {"25_a4", 25, 27, 0, {2, 0}, 1, kShipA4, {2, 0}},
        {"26_a4", 26, 27, 0, {2, 0}, 1, kShipA4, {2, 0}},
        {"27_a4", 27, 0, 0, {2, 0}, 1, kShipA4, {2, 0}},
        {"32_a4", 32, 12, 0, {2, 0}, 1, kShipA4, {2, 0}},
        {"12_a4_as_1", 12, 0, 0, {1, 0}, 1, kShipA4, {2, 0}},
        {"14_letter", 14, 0, 0, {0, 0}, 1, kShipLetter, {0, 0}},
        {"27_out_of_range", 27, 0, 0, {2, 0}, -1, kShipA4, {2, 0}},
        {"12_unread", 12, 0, 0, {2, 0}, 2, {}, {2, 0}},
        {"14_unread", 14, 0, 0, {2, 0}, 2, {}, {2, 0}},
        {"26_unread", 26, 27, 0, {2, 0}, 2, {}, {2, 0}},
    };
    const std::string unread = Text(IDS_SHIPMENT_PAPER_SIZE_UNREAD);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        emu::ModelProfile profile =
            c.pagesOf ? ProfileAs(c.code, c.pagesOf) : *emu::ModelProfile::FindByModelCode(c.code);
        if (c.pagesOf) profile.deviceClass = c.deviceClass;
        PowerOn(profile, {{"detectpaper", c.held}});
        messages->AllowAny(IDOK);
        std::size_t beforeGo = 0;
        std::string result;
        ClickButton(
            IDC_BUTTON_SETSHIP,
            [&](DialogTester& d) {
                d.Pump();
                auto& dlg = static_cast<CUDlgSetShipment&>(d.Window());
                EXPECT_EQ(dlg.m_bPaperSizeModel, 1);
                EXPECT_EQ(dlg.m_nDestination, -1) << "no paper size read, none chosen";
                EXPECT_EQ(d.Text(Id(IDC_SHIP_PAPER_MODE)), "");
                beforeGo = messages->shown().size();
                EXPECT_TRUE(d.Click(Id(IDC_SHIP_BUTTON_GO)));
                result = d.Text(Id(IDC_SHIP_COMPLETE));
                EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot(std::string("shipment_paper_unread_") + c.name)));
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            [&] {
                if (c.failedReads < 0)
                    scanner->Faults().ReplaceReplyOnPage(kVendorRead, kPaperPage, {7, 0}, 1);
                else
                    scanner->Faults().CheckConditionOnPage(kVendorRead, kPaperPage, kHardwareFault, c.failedReads);
            },
            [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
        EXPECT_EQ(settings_window::Writes(wire, kPaperPage), c.sent);
        EXPECT_EQ(Stored("detectpaper"), c.stored);
        const auto& shown = messages->shown();
        ASSERT_GE(shown.size(), beforeGo);
        const bool refusedShown = std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(beforeGo), shown.end(),
                                              [&](const auto& box) { return box.text == unread; });
        if (c.sent.empty()) {
            EXPECT_TRUE(refusedShown);
            EXPECT_EQ(result, "");
            // Nothing but the maintenance mode went to the scanner.
            for (const WireCommand& command : wire)
                if (command.cdb.size() > 2 && command.cdb[0] == kVendorWrite) {
                    EXPECT_EQ(command.cdb[2], 0x45);
                }
        } else {
            EXPECT_FALSE(refusedShown);
            EXPECT_EQ(result, "Complete");
        }
    }
}

// A capability read that failed as the program connected says nothing of
// the sleep page's layout or of the power-off timer that the sequence keeps:
// the button reads the page again, reserved, before the timers, and the
// dialog shows the power-off timer of a scanner that keeps one (code 41:
// both timers, four bytes). When it fails again nothing opens.
TEST_F(SettingsShipmentKept, ACapabilityPageTheConnectionMissedIsReadAgainBeforeTheTimers) {
    constexpr BYTE kCapabilityRead = 0x28;
    constexpr BYTE kCapabilityPage = 0x93;
    constexpr BYTE kReserveUnit = 0x16;
    constexpr BYTE kSleepPage = 0x9E;  // read; written as 0x9F
    const Bytes capabilityCdb = {kCapabilityRead, 0x00, kCapabilityPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00};
    const Bytes sleepRead = {kVendorRead, 0x00, kSleepPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    struct Case {
        const char* name;
        int failures;  // of the capability read, from the connection on
        bool opens;
    };
    for (const Case& c : {Case{"read again", 1, true}, Case{"failing again", 2, false}}) {
        SCOPED_TRACE(c.name);
        Forget();
        PowerOn(41);
        scanner->Faults().CheckConditionOnPage(kCapabilityRead, kCapabilityPage, kHardwareFault, c.failures);
        messages->AllowAny(IDOK);
        bool opened = false;
        std::string powerOff;
        ClickButton(
            IDC_BUTTON_SETSHIP,
            c.opens ? DialogTester::Script([&](DialogTester& d) {
                opened = true;
                d.Pump();
                powerOff = d.Text(Id(IDC_SHIP_POWER_OFF));
                EXPECT_TRUE(d.Click(IDCANCEL));
            })
                    : DialogTester::Script(nullptr),
            nullptr,
            // Code 41 is a partner's product, found under every brand's lists.
            [](CHarrowfeldDlg& dlg) {
                dlg.m_settings.OEM = 1;
                dlg.m_bFactorySwitch = 1;
            });
        EXPECT_EQ(opened, c.opens);
        int capabilityReads = 0;
        std::vector<Bytes> sleepReads;
        for (std::size_t i = 0; i < wire.size(); ++i) {
            const Bytes& cdb = wire[i].cdb;
            if (cdb == capabilityCdb) {
                ++capabilityReads;
                ASSERT_GT(i, 0u);
                EXPECT_EQ(wire[i - 1].cdb.at(0), kReserveUnit) << "the page is read again reserved";
            }
            if (cdb.size() > 2 && cdb[0] == kVendorRead && cdb[2] == kSleepPage) sleepReads.push_back(cdb);
            EXPECT_FALSE(cdb.size() > 2 && cdb[0] == kVendorWrite && cdb[2] != 0x45) << "a write at opening";
        }
        EXPECT_EQ(capabilityReads, 1);
        if (c.opens) {
            EXPECT_EQ(powerOff, "30min.");
            // At the button and at the dialog's opening, each in the four-byte layout.
            EXPECT_EQ(sleepReads, (std::vector<Bytes>{sleepRead, sleepRead}));
        } else {
            EXPECT_TRUE(sleepReads.empty());
        }
    }
}

// The identifier read that failed when the dialog opened does not mean "not
// set": Set reads it again first. A scanner that holds one keeps it and
// shows it; one that holds none gets the new identifier; when the read fails
// again nothing is written and the dialog says why.
TEST_F(SettingsUsbId, SetAfterAFailedIdentifierReadNeverWritesOverAnUnseenIdentifier) {
    constexpr BYTE kUsbIdRead = 0x92;
    constexpr BYTE kUsbIdWrite = 0x93;
    const std::string held = "SERIAL0000000001";
    struct Case {
        const char* name;
        const char* stored;   // what the scanner holds
        const char* debug;    // [Debug] lines
        int failedReads;      // of the identifier, from the dialog's opening on
        UINT message;         // the dialog's own message at Set (0: none)
        bool written;         // a new identifier went in
        bool setAfter;        // Set is offered afterwards
        const char* shot;
    };
    const Case cases[] = {
        {"set, no prefix", "SERIAL0000000001", "", 1, IDS_USBID_HELD, false, false, "set"},
        {"set, Factory prefix", "SERIAL0000000001", "Factory=K\n", 1, IDS_USBID_HELD, false, true, "set_prefix"},
        {"set, read fails again", "SERIAL0000000001", "Factory=K\n", 2, IDS_USBID_NOT_READ, false, true,
         "not_read"},
        {"unset", "0000000000000000", "Factory=K\n", 1, 0, true, false, "unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.debug);
        Forget();
        PowerOn(62, {{"usbid", Text16(c.stored)}});
        messages->AllowAny(IDOK);
        std::size_t beforeSet = 0;
        std::string shown;
        bool setAfter = false;
        ClickButton(
            IDC_BUTTON_SETSHIP,
            [&](DialogTester& d) {
                EXPECT_EQ(d.Title(), "USB ID");
                EXPECT_EQ(d.Text(Id(IDC_EDIT_SERIALNO)), "");
                beforeSet = messages->shown().size();
                EXPECT_TRUE(d.Click(Id(IDC_SERIALNO_BUTTON_GO)));
                shown = Trimmed(d.Text(Id(IDC_EDIT_SERIALNO)));
                setAfter = d.Enabled(Id(IDC_SERIALNO_BUTTON_GO));
                EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot(std::string("usb_id_unread_") + c.shot)));
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kUsbIdRead, kHardwareFault, c.failedReads); });
        const Bytes stored = Stored("usbid");
        const std::string now = Trimmed(std::string(stored.begin(), stored.end()));
        EXPECT_EQ(setAfter, c.setAfter);
        const auto& boxes = messages->shown();
        ASSERT_GE(boxes.size(), beforeSet);
        std::vector<std::string> atSet;
        for (std::size_t i = beforeSet; i < boxes.size(); ++i) atSet.push_back(boxes[i].text);
        if (c.written) {
            EXPECT_EQ(settings_window::Writes(wire, kUsbIdWrite).size(), 1u);
            ASSERT_EQ(now.size(), 15u) << now;
            EXPECT_EQ(now[0], 'K');
            EXPECT_EQ(shown, now);
            EXPECT_TRUE(atSet.empty());
        } else {
            EXPECT_TRUE(settings_window::Writes(wire, kUsbIdWrite).empty());
            EXPECT_EQ(now, c.stored);
            EXPECT_EQ(atSet.empty() ? std::string() : atSet.back(), Text(c.message));
            EXPECT_EQ(shown, c.message == IDS_USBID_HELD ? held : "");
        }
    }
}

// The failed identifier read gave the reservation back: Set reserves again
// before its maintenance mode, its second read and its write, and holds the
// scanner until the write is read back. Codes 67-85 enter no maintenance
// mode. Nothing of Set goes out unreserved, whatever the second read finds.
TEST_F(SettingsUsbId, SetAfterAFailedIdentifierReadSendsNothingUnreserved) {
    constexpr BYTE kUsbIdRead = 0x92;
    constexpr BYTE kUsbIdWrite = 0x93;
    const Bytes modeCdb = {kVendorWrite, 0x00, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00};
    const Bytes writeCdb = {kVendorWrite, 0x00, kUsbIdWrite, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
    struct Case {
        int model;
        const char* stored;
        int failedReads;
        std::vector<Bytes> modeWrites;  // whole, from Set on
        bool written;
    };
    const Case cases[] = {
        {62, "0000000000000000", 1, {modeCdb}, true},
        {62, "SERIAL0000000001", 1, {modeCdb}, false},
        {62, "SERIAL0000000001", 2, {modeCdb}, false},
        {84, "0000000000000000", 1, {}, true},
        {84, "SERIAL0000000001", 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.stored + " " + std::to_string(c.failedReads));
        WriteDorvik("Factory=K\n");
        Forget();
        PowerOn(c.model, {{"usbid", Text16(c.stored)}});
        messages->AllowAny(IDOK);
        std::vector<Bytes> unreserved;
        std::size_t fromSet = 0;
        ClickButton(
            IDC_BUTTON_SETSHIP,
            [&](DialogTester& d) {
                EXPECT_EQ(d.Title(), "USB ID");
                const std::size_t before = scanner->UnreservedCount();
                fromSet = WireLog::Get().Commands().size();
                EXPECT_TRUE(d.Click(Id(IDC_SERIALNO_BUTTON_GO)));
                const std::size_t sent = scanner->UnreservedCount() - before;
                const auto kept = scanner->UnreservedCommands();
                unreserved.assign(kept.end() - static_cast<std::ptrdiff_t>(std::min(sent, kept.size())), kept.end());
                if (c.model == 84 && c.written) {
                    EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot("usb_id_reserved_again_m84")));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kUsbIdRead, kHardwareFault, c.failedReads); });
        EXPECT_EQ(unreserved, std::vector<Bytes>{});
        const Wire atSet(wire.begin() + static_cast<std::ptrdiff_t>(std::min(fromSet, wire.size())), wire.end());
        EXPECT_EQ(settings_window::WritesWhole(atSet, 0x45), c.modeWrites);
        const auto writes = settings_window::WritesWhole(atSet, kUsbIdWrite);
        if (!c.written) {
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(Stored("usbid"), Text16(c.stored));
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        const Bytes& whole = writes[0];
        ASSERT_EQ(whole.size(), writeCdb.size() + 16);
        EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 10), writeCdb);
        // The prefix, fourteen digits of the local time, one blank.
        EXPECT_EQ(whole[10], 'K');
        for (std::size_t i = 11; i < 25; ++i) EXPECT_TRUE(whole[i] >= '0' && whole[i] <= '9') << i;
        EXPECT_EQ(whole[25], ' ');
        EXPECT_EQ(Stored("usbid"), Bytes(whole.begin() + 10, whole.end()));
    }
}

// On a scanner that does not restart (code 57) the next run of the program
// finds what the sequence left and the dialog showed.
TEST_F(SettingsShipmentKept, TheNextRunReadsBackWhatTheSequenceShowed) {
    const UINT values[] = {IDC_SHIP_SYSTEM_COUNTER, IDC_SHIP_PAPER_MODE,     IDC_SHIP_BUZZER,
                           IDC_SHIP_SLEEP,          IDC_SHIP_POWER_OFF,      IDC_SHIP_CLEAN_ROLLER,
                           IDC_SHIP_REPLACE_ROLLER, IDC_SHIP_CLEAN_WARNING,  IDC_SHIP_REPLACE_WARNING,
                           IDC_SHIP_FEED_SPEED,     IDC_SHIP_USBID};
    const auto engineering = [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; };
    const auto read = [&](DialogTester& d) {
        std::map<UINT, std::string> shown;
        for (UINT id : values)
            if (d.Visible(Id(id))) shown[id] = d.Text(Id(id));
        return shown;
    };
    PowerOn(57, {{"sleep", {0, 30, 0x00, 45}}, {"buzzer", {0, 0}}});
    std::map<UINT, std::string> shown;
    ClickButton(
        IDC_BUTTON_SETSHIP,
        [&](DialogTester& d) {
            d.Pump();
            EXPECT_TRUE(d.Click(Id(IDC_SHIP_RADIO_DEST1)));
            EXPECT_TRUE(d.Click(Id(IDC_SHIP_CHECK_SERIAL)));
            EXPECT_TRUE(d.Type(Id(IDC_SHIP_EDIT_SERIALNO), "SHIP-57"));
            EXPECT_TRUE(d.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(d.Text(Id(IDC_SHIP_COMPLETE)), "Complete");
            shown = read(d);
            EXPECT_TRUE(d.SaveScreenshot(settings_window::Shot("shipment_m57")));
            EXPECT_TRUE(d.Click(IDCANCEL));
        },
        nullptr, engineering);
    EXPECT_EQ(Trimmed(shown[IDC_SHIP_USBID]), "SHIP-57");
    EXPECT_NE(shown[IDC_SHIP_SLEEP], "");

    PowerOn(57);
    std::map<UINT, std::string> again;
    ClickButton(
        IDC_BUTTON_SETSHIP,
        [&](DialogTester& d) {
            d.Pump();
            again = read(d);
            EXPECT_TRUE(d.Click(IDCANCEL));
        },
        nullptr, engineering);
    EXPECT_EQ(again, shown);
    EXPECT_TRUE(settings_window::Writes(wire, 0x93).empty());
}

}  // namespace settings_shipment_test
