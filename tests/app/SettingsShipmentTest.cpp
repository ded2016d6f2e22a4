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

TEST_F(SettingsShipment, TheSequenceRestartsTheScannerAndReadsBackWhatItWrote) {
    auto scanner = AddProfile(84);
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
            EXPECT_EQ(scanner->StoredBlock("buzzer"), (std::vector<BYTE>{3, 0}));
            EXPECT_EQ(scanner->StoredBlock("restart"), (std::vector<BYTE>{0}));
            EXPECT_TRUE(t.IsTimerSet(kPollTimerId));
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(ScannerReserved, 0);
            Close(t);
        },
        [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; });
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
