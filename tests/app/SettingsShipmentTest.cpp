// "Initialize for shipping..." from the main window on a scanner that
// restarts at the end (code 84): the dialog's sequence, the restart awaited
// with the window locked while its messages are still handled, the
// reconnection, and the read-back of what was written; without [Debug]
// Shipment or the engineering keyword the USB ID dialog opens instead.
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/CUDlgSetShipment.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/DeviceRuntime.h"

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
