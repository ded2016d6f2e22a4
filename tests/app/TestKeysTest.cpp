// The main window's Key/Sensor button against emulated scanners: the
// dialog of the model's kind opened on the window's scanner inside a
// device session of the handler's own, a key pressed on the scanner shown
// while the window's other messages keep being handled, and the session
// ended, the scanner released and the poll restarted at once on every way
// out.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgKeyTest.h"
#include "dialogs/selftest/CUDlgKeyTestQE.h"
#include "dialogs/selftest/CUDlgKeyTestQET4412R.h"
#include "dialogs/selftest/TestResource.h"

namespace test_keys_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kKeyPage = 0x32;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;

using adjust_window::Click;
using adjust_window::Count;

constexpr int Id(UINT id) { return static_cast<int>(id); }

class TestKeys : public AdjustWindow {
protected:
    // Clicks the button with `prepare` run on the window first; `dialog`
    // drives the dialog that opens (none expected when null).
    void ClickButton(const std::function<void(CHarrowfeldDlg&)>& prepare, const DialogTester::Script& dialog) {
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            if (prepare) prepare(dlg);
            if (dialog) DialogTester::OnNextModal(dialog);
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_KEYTEST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            wire = WireLog::Get().Commands();
            pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
            reservedAfter = dlg.m_bReserved;
            scanner->Faults().Clear();
            Close(t);
        });
    }
    void ExpectLeftIdle() {
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
    }

    std::vector<WireCommand> wire;
    int pollAfter = -1;
    int reservedAfter = -1;
};

TEST_F(TestKeys, EachModelOpensItsKindOfKeyTestInASessionOfItsOwn) {
    // The window lists only the maker's products: the OEM product is its
    // code-41 scanner under the OEM product name.
    const struct {
        const char* name;
        emu::ModelProfile profile;
        const char* productName;
        const char* kind;
    } cases[] = {
        {"code 13", *emu::ModelProfile::FindByModelCode(13), nullptr, "main"},
        {"code 32", ProfileAs(32, 13), nullptr, "qe"},
        {"OEM BV-6540", ProfileAs(41, 37), "BV-6540", "oem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(c.profile);
        std::string opened;
        ClickButton(
            [&](CHarrowfeldDlg& dlg) {
                dlg.m_settings.Aging = 0;
                dlg.m_bFactorySwitch = 1;
                if (c.productName) std::snprintf(dlg.m_scanner.productName, sizeof dlg.m_scanner.productName, "%s",
                                                 c.productName);
            },
            [&](DialogTester& d) {
                EXPECT_EQ(ScannerReserved, 1);  // the session is held while the dialog runs
                if (auto* main = dynamic_cast<CUDlgKeyTest*>(&d.Window())) {
                    opened = "main";
                    EXPECT_NE(main->m_pScanner, nullptr);
                    EXPECT_EQ(main->m_nEngineering, 1);
                } else if (dynamic_cast<CUDlgKeyTestQE*>(&d.Window())) {
                    opened = "qe";
                } else if (dynamic_cast<CUDlgKeyTestQET4412R*>(&d.Window())) {
                    opened = "oem";
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
        EXPECT_EQ(opened, c.kind);
        EXPECT_EQ(Count(wire, kReserveUnit), 1);
        EXPECT_EQ(Count(wire, kReleaseUnit), 1);
        EXPECT_GE(Count(wire, kVendorRead, kKeyPage), 1);
        ExpectLeftIdle();
    }
}

TEST_F(TestKeys, AKeyPressedShowsAndAMessagePostedMeanwhileIsHandled) {
    Attach(*emu::ModelProfile::FindByModelCode(62));
    bool closedByPost = false;
    ClickButton(nullptr, [&](DialogTester& d) {
        const int startKey = Id(CUDlgKeyTest::kRows[4].on);
        EXPECT_EQ(d.Text(startKey), "OFF");
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.keys.Press(1, 0x01); });
        ASSERT_TRUE(d.FireTimer(CUDlgKeyTest::kPollTimerId));
        EXPECT_EQ(d.Text(startKey), "ON");
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_keys_m62_pressed.png").string()));
        // The poll holds no loop of its own: a Close posted while it runs
        // is handled by the dialog's loop.
        d.Window().PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        d.Pump();
        closedByPost = !d.IsOpen();
    });
    EXPECT_TRUE(closedByPost);
    ExpectLeftIdle();
}

TEST_F(TestKeys, AReservationTheWindowHeldIsReleasedAfterwards) {
    Attach(*emu::ModelProfile::FindByModelCode(1));
    bool opened = false;
    ClickButton(
        [](CHarrowfeldDlg& dlg) {
            ASSERT_TRUE(ReserveScanner(&dlg.m_scanner));
            dlg.m_bReserved = 1;
        },
        [&](DialogTester& d) {
            opened = true;
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(Count(wire, kReserveUnit), 0);  // the window's reservation served
    EXPECT_EQ(Count(wire, kReleaseUnit), 1);
    ExpectLeftIdle();
}

TEST_F(TestKeys, AScannerThatCannotBeReservedOpensNothingAndHoldsNothing) {
    Attach(*emu::ModelProfile::FindByModelCode(1));
    messages->AllowAny(IDCANCEL);
    ClickButton([&](CHarrowfeldDlg&) { scanner->Faults().Busy(); }, nullptr);
    EXPECT_FALSE(messages->shown().empty());
    EXPECT_EQ(Count(wire, kVendorRead, kKeyPage), 0);
    ExpectLeftIdle();
}

TEST_F(TestKeys, TheScannerVanishingMidTestEndsThePollAndTheSessionStillEnds) {
    Attach(*emu::ModelProfile::FindByModelCode(17));
    messages->AllowAny(IDOK);
    ClickButton(nullptr, [&](DialogTester& d) {
        scanner->Faults().VanishAfter(0);
        ASSERT_TRUE(d.FireTimer(CUDlgKeyTest::kPollTimerId));
        EXPECT_FALSE(d.IsTimerSet(CUDlgKeyTest::kPollTimerId));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_FALSE(messages->shown().empty());
    ExpectLeftIdle();
}

}  // namespace

}  // namespace test_keys_test
