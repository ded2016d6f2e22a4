// Cleaning Mode on emulated scanners: Enter and Exit switch the mode under
// the dialog's own reservation, a scanner in use elsewhere is not switched,
// a cleaning cancelled at the scanner or a scanner that stops answering
// ends the mode, and Close always leaves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/CDlgCleaningMode.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/ModelProfile.h"
#include "platform/ui/DialogTester.h"
#include "resources/StringIds.h"

namespace c_dlg_cleaning_mode_test {
namespace {

using settings_dlg::Bytes;
using settings_dlg::Writes;

// Runs the dialog modally with scripts that press its buttons and fire its status timer by hand,
// then judges it by the writes to the cleaning page. Enter reserves the scanner, writes the on
// value and starts the timer; a tick looks at the status and may end the mode; leaving writes the
// off value, stops the timer and releases the scanner. The emulator and the reservation globals
// are shared by the dialogs that a looping test opens in turn, so a case has to end with both
// released.
constexpr BYTE kCleaningPage = 0xAB;
constexpr int kEnter = static_cast<int>(IDC_BUTTON_ENTER);
constexpr int kExit = static_cast<int>(IDC_BUTTON_EXIT);
// Tests compare the whole list of writes, so {kOn, kOff} means one switch on followed by one
// switch off, with no repeats.
const Bytes kOn = {1, 0};
const Bytes kOff = {0, 0};
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

class CleaningMode : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        OpenScanner(*emu::ModelProfile::FindByModelCode(22));
    }
    // Reads the current page and changes two fields, so the rest of the status stays as the
    // emulator had it.
    void SetState(BYTE state, BYTE code) {
        emu::StatusPage page = scanner->Status();
        page.scannerState = state;
        page.errorCode[0] = code;
        scanner->SetStatus(page);
    }
    // Checks both sides, because they can disagree: the emulator's record of who holds it, and the
    // program's own globals.
    void ExpectLeftClean() {
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
    }
};

TEST_F(CleaningMode, EnterAndExitSwitchTheModeUnderAReservation) {
    CDlgCleaningMode dlg;
    dlg.m_pScanner = &info;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Cleaning Mode");
        EXPECT_TRUE(t.Enabled(kEnter));
        EXPECT_FALSE(t.Enabled(kExit));
        EXPECT_TRUE(t.Click(kEnter));
        EXPECT_FALSE(t.Enabled(kEnter));
        EXPECT_TRUE(t.Enabled(kExit));
        EXPECT_EQ(t.TimerInterval(CDlgCleaningMode::kStatusTimer), 500u);
        EXPECT_TRUE(scanner->ReservedBy().has_value());
        EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("cleaning", "inmode")));
        // A status tick of a scanner still cleaning keeps the mode.
        EXPECT_TRUE(t.FireTimer(CDlgCleaningMode::kStatusTimer));
        EXPECT_TRUE(t.IsTimerSet(CDlgCleaningMode::kStatusTimer));
        EXPECT_TRUE(t.Click(kExit));
        EXPECT_TRUE(t.Enabled(kEnter));
        EXPECT_FALSE(t.Enabled(kExit));
        EXPECT_FALSE(t.IsTimerSet(CDlgCleaningMode::kStatusTimer));
        // Checked while the dialog is still open: Exit itself gives the reservation back, not the
        // closing of the dialog.
        ExpectLeftClean();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    // Close came after Exit here, and the single kOff shows that it does not switch the mode off a
    // second time.
    EXPECT_EQ(Writes(kCleaningPage), (std::vector<Bytes>{kOn, kOff}));
    ExpectLeftClean();
}

TEST_F(CleaningMode, AScannerInUseElsewhereIsNotSwitched) {
    // These are the two states that mean another program has the scanner. Enter must show the busy
    // message and leave the buttons, the timer and the cleaning page untouched.
    for (BYTE state : {BYTE{1}, BYTE{2}}) {
        SetState(state, 0);
        messages->Expect(AppIni().LoadStringEX(IDS_ERR_ScanBusy).substr(0, 30));
        CDlgCleaningMode dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kEnter));
            EXPECT_TRUE(t.Enabled(kEnter));
            EXPECT_FALSE(t.IsTimerSet(CDlgCleaningMode::kStatusTimer));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(kCleaningPage).empty());
        ExpectLeftClean();
    }
}

TEST_F(CleaningMode, ACleaningCancelledAtTheScannerLeavesTheMode) {
    CDlgCleaningMode dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kEnter));
        // Set after Enter, so the next tick is the first to see it: an idle state with code 10
        // makes the dialog report the stop, write kOff and release the scanner.
        SetState(0, 10);
        messages->Expect(AppIni().LoadStringEX(IDS_ERR_SCANSTOP));
        EXPECT_TRUE(t.FireTimer(CDlgCleaningMode::kStatusTimer));
        EXPECT_TRUE(t.Enabled(kEnter));
        EXPECT_FALSE(t.IsTimerSet(CDlgCleaningMode::kStatusTimer));
        ExpectLeftClean();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kCleaningPage), (std::vector<Bytes>{kOn, kOff}));
}

TEST_F(CleaningMode, AScannerThatStopsAnsweringEndsTheDialog) {
    CDlgCleaningMode dlg;
    dlg.m_pScanner = &info;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kEnter));
        messages->AllowAny(IDOK);
        // Only vendor reads (0xE0) are refused. The off value travels as a vendor write (0xE1), so
        // it still gets through.
        scanner->Faults().CheckConditionOn(0xE0, kHardwareFault);
        EXPECT_TRUE(t.FireTimer(CDlgCleaningMode::kStatusTimer));
    });
    scanner->Faults().Clear();
    // No button is pressed after the tick, so the dialog ended itself; the result is 0 and not the
    // IDCANCEL that Close gives.
    EXPECT_EQ(result, 0);
    // The reads fail, not the leave: the scanner is taken out of the mode
    // before the dialog ends.
    EXPECT_EQ(Writes(kCleaningPage), (std::vector<Bytes>{kOn, kOff}));
    ExpectLeftClean();
}

TEST_F(CleaningMode, CloseInTheModeLeavesItFirst) {
    CDlgCleaningMode dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kEnter));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kCleaningPage), (std::vector<Bytes>{kOn, kOff}));
    ExpectLeftClean();
}


// The scanner gone (unplugged, switched off) at each point: one box says
// so (and, once the mode was entered, that it may still be in it), the
// look stops, nothing more is sent, and Close or Escape closes at once.
TEST_F(CleaningMode, AScannerGoneIsSaidOnceAndTheDialogCloses) {
    // The moment the scanner disappears, which decides whether Enter, a timer tick, Exit or the
    // closing itself is the first to notice.
    enum class When { BeforeEnter, AtALook, AtExit, AtClose };
    struct Case {
        const char* name;
        When when;
        bool offline;  // else vanished
        bool escape;   // else Close
        // False only when the scanner goes before Enter, since the mode was then never switched
        // on.
        bool saysRunning;
    };
    const Case kCases[] = {
        {"before Enter", When::BeforeEnter, true, false, false},
        {"at a look", When::AtALook, false, false, true},
        {"at a look, offline", When::AtALook, true, true, true},
        {"at Exit", When::AtExit, false, true, true},
        {"at Close", When::AtClose, false, false, true},
        {"at Escape, offline", When::AtClose, true, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDlgCleaningMode dlg;
        dlg.m_pScanner = &info;
        // Lets unexpected extra boxes be answered, so they are counted and quoted in the failure
        // text after the dialog has closed.
        messages->AllowAny(IDOK);
        std::size_t boxesAt = 0;
        std::size_t wireAtBox = 0;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            const auto gone = [&] {
                boxesAt = messages->shown().size();
                // The callback runs when the box comes up and notes how many commands had been
                // sent by then; the same count at the end proves nothing followed.
                messages->Expect("", IDOK, [&] { wireAtBox = WireLog::Get().Commands().size(); });
                if (c.offline)
                    scanner->Faults().SetOffline(true);
                else
                    scanner->Faults().VanishAfter(0);
            };
            if (c.when == When::BeforeEnter) {
                gone();
                EXPECT_TRUE(t.Click(kEnter));
            } else {
                EXPECT_TRUE(t.Click(kEnter));
                gone();
                if (c.when == When::AtALook) {
                    EXPECT_TRUE(t.FireTimer(CDlgCleaningMode::kStatusTimer));
                }
                if (c.when == When::AtExit) {
                    EXPECT_TRUE(t.Click(kExit));
                }
            }
            // In the AtClose cases nothing has touched the scanner since it went, so the timer is
            // still running and there is nothing to check yet.
            if (c.when != When::AtClose) {
                EXPECT_FALSE(t.IsTimerSet(CDlgCleaningMode::kStatusTimer));
                EXPECT_TRUE(t.Enabled(IDCANCEL));
            }
            int presses = 0;
            // The limit of three presses keeps a dialog that refuses to close from looping
            // forever; one press is what is required.
            while (t.IsOpen() && presses < 3) {
                EXPECT_TRUE(c.escape ? t.PressEscape() : t.Click(IDCANCEL));
                ++presses;
            }
            EXPECT_FALSE(t.IsOpen()) << "the dialog cannot be closed";
            EXPECT_EQ(presses, 1);
        });
        std::string texts;
        for (std::size_t i = boxesAt; i < messages->shown().size(); ++i) texts += "\"" + messages->shown()[i].text + "\" ";
        EXPECT_EQ(messages->shown().size() - boxesAt, 1u) << texts;
        if (c.saysRunning) {
            EXPECT_NE(texts.find("may still be running"), std::string::npos) << texts;
        }
        EXPECT_EQ(WireLog::Get().Commands().size(), wireAtBox) << "a command after the box";
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        scanner->Faults().Clear();
        // A RELEASE cannot reach a scanner that is gone, so the emulator may still list a holder
        // although the program's globals are clear. Dropping that holder lets the next case
        // reserve the scanner.
        if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
    }
}

}  // namespace

}  // namespace c_dlg_cleaning_mode_test
