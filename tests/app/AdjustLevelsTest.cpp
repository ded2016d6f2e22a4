// The gain and level buttons of the main window on emulated scanners of
// each kind: which dialog each model gets, the measurement run from it, a
// gain page that cannot be read, and the status poll restarted after every
// dialog. (The models whose buttons run the start/stop tests instead:
// TestStartStopTest.cpp.)
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/adjust/AdjustResource.h"
#include "emulator/DeviceRuntime.h"

namespace adjust_levels_test {
namespace {

using adjust_window::Click;

constexpr UINT kMarkedPollMs = 777;

}  // namespace

class AdjustLevels : public MainWindow {
protected:
    bool Measuring() {
        bool measuring = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { measuring = r.modes.LevelMeasuring(); });
        return measuring;
    }
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(AdjustLevels, EachModelGetsItsDialogAndThePollFollowsIt) {
    struct Case {
        int model;
        UINT button;
        const char* title;  // "": the button does nothing yet
        const char* shot;   // the picture of the dialog while it measures, or ""
    };
    const Case cases[] = {
        {22, IDC_BUTTON_CISLEVEL, "CCD Level", "adjust_levels_ccd.png"},
        {37, IDC_BUTTON_CISLEVEL, "CCD Level", ""},
        {17, IDC_BUTTON_CISLEVEL, "CIS Level", "adjust_levels_cis.png"},
        {5, IDC_BUTTON_BLCKPEAK, "CIS Black Level", "adjust_levels_black.png"},
        {62, IDC_BUTTON_BLCKPEAK, "CIS Black Level", ""},
        {5, IDC_BUTTON_LEDPEAK, "CIS LED Level", "adjust_levels_led.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " button " + std::to_string(c.button));
        RemoveScanners();
        scanner = AddProfile(c.model);
        ASSERT_TRUE(scanner);
        const bool opens = *c.title != '\0';
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.modelCode, c.model);
            t.Pump();
            dlg.KillPollTimer(dlg.m_nTimerId);
            dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), kMarkedPollMs);
            if (opens) {
                DialogTester::OnNextModal([&](DialogTester& d) {
                    EXPECT_EQ(d.Title(), c.title);
                    // The window's poll stays stopped while the dialog is open.
                    EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
                    ASSERT_TRUE(d.Click(IDC_BUTTON_START));
                    EXPECT_TRUE(Measuring());
                    EXPECT_TRUE(d.FireTimer(1));
                    if (*c.shot != '\0') {
                        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / c.shot).string()));
                    }
                    ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
                    EXPECT_FALSE(Measuring());
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
            }
            Click(dlg, c.button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), opens ? kPollRestartAtOnceMs : kMarkedPollMs);
            Close(t);
        });
    }
}

TEST_F(AdjustLevels, GainsThatCannotBeReadOpenNoDialog) {
    scanner = AddProfile(17);
    ASSERT_TRUE(scanner);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        messages->AllowAny(IDOK);
        scanner->Faults().CheckConditionOnPage(0xE0, 0x43, emu::SenseData{0x04, 0x44, 0x00});
        Click(dlg, IDC_BUTTON_CISLEVEL);
        scanner->Faults().Clear();
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        Close(t);
    });
}

// Whatever the gain dialog returns, the window then writes the gains the
// object holds: here, after a Cancel without a measurement, the gains the
// scanner held (bytes 0x80-0x87 of its page), in the model's form.
TEST_F(AdjustLevels, TheGainsAreWrittenBackAfterTheDialogWhateverItReturns) {
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kGainWritePage = 0x44;
    using Bytes = std::vector<BYTE>;
    // Six gains: gain 2, 1, 6, 5, 4, 3 in bytes 0-5, as they were read.
    const Bytes sixGains = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0, 0, 0, 0, 0, 0};
    struct Case {
        int model;
        std::vector<Bytes> writes;
    };
    const Case cases[] = {
        // The CCD dialog writes the gains itself as it closes; the window
        // writes them once more.
        {22, {sixGains, sixGains}},
        // The pair: gain 2 in byte 0, gain 1 in byte 4.
        {17, {{0x80, 0, 0, 0, 0x84, 0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        RemoveScanners();
        scanner = AddProfile(c.model);
        ASSERT_TRUE(scanner);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            DialogTester::OnNextModal([](DialogTester& d) { EXPECT_TRUE(d.Click(IDCANCEL)); });
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_CISLEVEL);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            std::vector<Bytes> writes;
            for (const WireCommand& w : WireLog::Get().Commands())
                if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kGainWritePage)
                    writes.push_back(w.dataOut);
            EXPECT_EQ(writes, c.writes);
            Close(t);
        });
    }
}

}  // namespace adjust_levels_test
