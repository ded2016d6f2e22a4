// The main window's openers of the start/stop self-tests (the motors, the
// sleep mode, the LEDs and lamps, the display) and of the slip-detect
// sensor counters. Each stops the poll around its dialog; the runner holds
// its own session. A test that put the scanner into standby dropped its
// connection: the window connects again afterwards.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/CUDlgSlipDetectSensor.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "dialogs/selftest/CUDlgStartStopNew.h"

namespace {

using Runner = CUDlgStartStop;

// The kinds whose opener asks for a connection on the next poll tick when
// the test dropped it.
bool ReconnectsAfter(BYTE kind) {
    switch (kind) {
        case Runner::kKindConveyor:
        case Runner::kKindPlaten:
        case Runner::kKindExit:
        case Runner::kKindDeskew:
        case Runner::kKindSeparation:
        case Runner::kKindStacker:
        case Runner::kKindDfpMotor:
            return true;
        default:
            return false;
    }
}

// The models whose slip-detect button runs the display test.
constexpr ModelCodeSet kDisplayTestModels{23, 32, 45, 54, 55, 56, 84};

UINT ButtonOf(BYTE kind) {
    switch (kind) {
        case Runner::kKindConveyor: return IDC_BUTTON_CNVMTR_TEST;
        case Runner::kKindFeed: return IDC_BUTTON_FEEDMOTOR_TEST;
        case Runner::kKindSleep: return IDC_BUTTON_SLEEPTEST;
        case Runner::kKindHopper: return IDC_BUTTON_HOPPER_TEST;
        case Runner::kKindDfpPressure: return IDC_BUTTON_RETERD_MOTER_TEST;
        case Runner::kKindPlaten: return IDC_BUTTON_REFERENCE_PLATE_TEST;
        case Runner::kKindExit: return IDC_BUTTON_PAPER_FEED_TEST;
        case Runner::kKindDeskew: return IDC_BUTTON_SKEW_MOTOR_TEST;
        case Runner::kKindSeparation: return IDC_BUTTON_CISFOCUS;
        case Runner::kKindStacker: return IDC_BUTTON_SNSLEVTEST;
        case Runner::kKindDfpMotor: return IDC_BUTTON_BLCKPEAK;
        case Runner::kKindDisplay: return IDC_BUTTON_SLIP_DETECT_SENSOR_TEST;
        case Runner::kKindLamp: return IDC_BUTTON_LEDPEAK;
        default: return IDC_BUTTON_LEDTEST;
    }
}

}  // namespace

void CHarrowfeldDlg::RunStartStop(BYTE kind) {
    ScopedPollStop poll(*this, ButtonOf(kind));
    CUDlgStartStop dlg(this);
    dlg.m_pScanner = &m_scanner;
    dlg.m_nKind = kind;
    dlg.DoModal();
    if (!dlg.m_bStandbyEntered) return;
    if (kind == Runner::kKindSleep) {
        // The standby dropped the connection: the library starts anew and
        // the scanner is opened again before the poll runs, as after a
        // resume (a scanner that does not come back shows as gone).
        ResumeReconnect();
    } else if (ReconnectsAfter(kind)) {
        m_nReconnect = 1;
    }
}

void CHarrowfeldDlg::RunStartStopNew() {
    ScopedPollStop poll(*this, IDC_BUTTON_LEDPEAK);
    CUDlgStartStopNew dlg(this);
    dlg.m_pScanner = &m_scanner;
    dlg.m_nKind = Runner::kKindLamp;
    dlg.DoModal();
}

void CHarrowfeldDlg::OnButtonCnvMtrTest() { RunStartStop(Runner::kKindConveyor); }
void CHarrowfeldDlg::OnButtonFeedMotorTest() { RunStartStop(Runner::kKindFeed); }
void CHarrowfeldDlg::OnButtonSleepTest() { RunStartStop(Runner::kKindSleep); }
void CHarrowfeldDlg::OnButtonHopperTest() { RunStartStop(Runner::kKindHopper); }
void CHarrowfeldDlg::OnButtonReterdMoterTest() { RunStartStop(Runner::kKindDfpPressure); }
void CHarrowfeldDlg::OnButtonReferencePlateTest() { RunStartStop(Runner::kKindPlaten); }
void CHarrowfeldDlg::OnButtonPaperFeedTest() { RunStartStop(Runner::kKindExit); }
void CHarrowfeldDlg::OnButtonSkewMotorTest() { RunStartStop(Runner::kKindDeskew); }
void CHarrowfeldDlg::OnButtonLedTest() { RunStartStop(Runner::kKindLed); }

void CHarrowfeldDlg::OnButtonSlipDetectSensorTest() {
    const CScannerInfo& s = m_scanner;
    if (kDisplayTestModels.Contains(s.modelCode) || s.IsModelCode57or59or60() || s.IsModelCode58or61() ||
        s.IsModelCode62to66() || s.IsModelCode67to70() || s.IsModelCode75to78() || s.IsModelCode79to83() ||
        s.IsModelCode47to53()) {
        RunStartStop(Runner::kKindDisplay);
        return;
    }
    if (s.modelCode == 46) return;
    ScopedPollStop poll(*this, IDC_BUTTON_SLIP_DETECT_SENSOR_TEST);
    CUDlgSlipDetectSensor dlg(this);
    dlg.m_pScanner = &m_scanner;
    dlg.DoModal();
}
