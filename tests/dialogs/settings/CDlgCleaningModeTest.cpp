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

constexpr BYTE kCleaningPage = 0xAB;
constexpr int kEnter = static_cast<int>(IDC_BUTTON_ENTER);
constexpr int kExit = static_cast<int>(IDC_BUTTON_EXIT);
const Bytes kOn = {1, 0};
const Bytes kOff = {0, 0};
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

class CleaningMode : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        OpenScanner(*emu::ModelProfile::FindByModelCode(22));
    }
    void SetState(BYTE state, BYTE code) {
        emu::StatusPage page = scanner->Status();
        page.scannerState = state;
        page.errorCode[0] = code;
        scanner->SetStatus(page);
    }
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
        ExpectLeftClean();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Writes(kCleaningPage), (std::vector<Bytes>{kOn, kOff}));
    ExpectLeftClean();
}

TEST_F(CleaningMode, AScannerInUseElsewhereIsNotSwitched) {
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
        scanner->Faults().CheckConditionOn(0xE0, kHardwareFault);
        EXPECT_TRUE(t.FireTimer(CDlgCleaningMode::kStatusTimer));
    });
    scanner->Faults().Clear();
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

}  // namespace

}  // namespace c_dlg_cleaning_mode_test
