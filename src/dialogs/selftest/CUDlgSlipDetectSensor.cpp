/*
 * Shows the counts of two slip-detect rollers and lets each be set back. ReadCounters fills both
 * fields and both texts; a timer repeats it, and Reset runs the same read after the scanner has
 * taken the reset. The timer works as a single shot: OnTimer and Reset stop it first and arm it
 * again only after a read that worked, so one failure there ends the polling, and a later reset
 * that works starts it again. The scanner pointer must be set before the dialog opens; without it
 * the two counts stay blank.
 */
#include "dialogs/selftest/CUDlgSlipDetectSensor.h"

#include <iterator>
#include <string>

#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "dialogs/selftest/TestResource.h"

// The English layout: one row per roller, its count and its reset.
const DialogTemplate CUDlgSlipDetectSensor::kTemplate = {
    "IDD_DLG_ENCODER_TEST", IDD_DLG_ENCODER_TEST, 250, 74, "Slip detect sensor", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SLIP_COUNT1, DlgCtl::Static, "Slip Detect Sensor Roller (1) Count:", 10, 12, 130, 8},
        {IDC_STATIC_SLIP_ENCODER_LEVEL, DlgCtl::Static, "", 144, 10, 40, 12, SS_CENTER | SS_SUNKEN},
        {IDC_BUTTON_SLIP_DETECT_SENSOR_RESET, DlgCtl::PushButton, "Reset(&F)", 190, 9, 50, 14, WS_TABSTOP},
        {IDC_STATIC_SLIP_COUNT2, DlgCtl::Static, "Slip Detect Sensor Roller (2) Count:", 10, 32, 130, 8},
        {IDC_STATIC_JAM_ENCODER_LEVEL2, DlgCtl::Static, "", 144, 30, 40, 12, SS_CENTER | SS_SUNKEN},
        {IDC_BUTTON_SLIP_DETECT_SENSOR1_RESET, DlgCtl::PushButton, "Reset(J)", 190, 29, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 190, 53, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_ENCODER_TEST", #id}
const _res_def CUDlgSlipDetectSensor::kTexts[] = {
    _res_def{0, "IDD_DLG_ENCODER_TEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_ENCODER_TEST", "ID_FONT"},
    ROW(IDC_STATIC_SLIP_COUNT1),
    ROW(IDC_STATIC_SLIP_ENCODER_LEVEL),
    ROW(IDC_BUTTON_SLIP_DETECT_SENSOR_RESET),
    ROW(IDC_STATIC_SLIP_COUNT2),
    ROW(IDC_STATIC_JAM_ENCODER_LEVEL2),
    ROW(IDC_BUTTON_SLIP_DETECT_SENSOR1_RESET),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgSlipDetectSensor::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgSlipDetectSensor> CUDlgSlipDetectSensor::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_SLIP_DETECT_SENSOR_RESET, &CUDlgSlipDetectSensor::OnButtonSlipDetectSensorReset),
    ON_BN_CLICKED(IDC_BUTTON_SLIP_DETECT_SENSOR1_RESET, &CUDlgSlipDetectSensor::OnButtonSlipDetectSensor1Reset),
};
const MessageMapBase* CUDlgSlipDetectSensor::GetMessageMap() const { return &kMessages; }

CUDlgSlipDetectSensor::CUDlgSlipDetectSensor(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgSlipDetectSensor::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    SetDlgItemText(static_cast<int>(IDC_STATIC_SLIP_ENCODER_LEVEL), "");
    SetDlgItemText(static_cast<int>(IDC_STATIC_JAM_ENCODER_LEVEL2), "");
    if (!m_pScanner) return TRUE;
    ReadCounters();
    m_pScanner->EnterMaintenanceMode();
    m_nTimerId = SetTimer(kTimerId, kPollMs);
    return TRUE;
}

BOOL CUDlgSlipDetectSensor::ReadCounters() {
    if (!GetSlipDetectCounters(m_pScanner->hostAdapterId, m_pScanner->targetId, &m_nCounter1, &m_nCounter2)) {
        KillTimer(kTimerId);
        m_nTimerId = 0;
        return FALSE;
    }
    // std::to_string takes the byte as an int, so a count of 65 shows as "65" and not as a letter.
    SetDlgItemText(static_cast<int>(IDC_STATIC_SLIP_ENCODER_LEVEL), std::to_string(m_nCounter1));
    SetDlgItemText(static_cast<int>(IDC_STATIC_JAM_ENCODER_LEVEL2), std::to_string(m_nCounter2));
    return TRUE;
}

void CUDlgSlipDetectSensor::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return;
    // Stopped before the read, so ticks cannot pile up behind a scanner that answers slowly.
    KillTimer(kTimerId);
    m_nTimerId = 0;
    CDialog::OnTimer(id);
    if (m_pScanner && ReadCounters()) m_nTimerId = SetTimer(kTimerId, kPollMs);
}

void CUDlgSlipDetectSensor::Reset(int mask) {
    KillTimer(kTimerId);
    m_nTimerId = 0;
    if (!m_pScanner) return;
    m_pScanner->EnterMaintenanceMode();
    // Bit 0 stands for roller 1 and bit 1 for roller 2: Reset(1) passes 1 and 0, Reset(2) passes 0
    // and 1. A refusal leaves the timer stopped.
    if (!ResetSlipDetectCounters(m_pScanner->hostAdapterId, m_pScanner->targetId, mask & 1, (mask >> 1) & 1))
        return;
    // Reading at once shows the new counts without waiting for the next 500 ms tick.
    if (ReadCounters()) m_nTimerId = SetTimer(kTimerId, kPollMs);
}

void CUDlgSlipDetectSensor::OnButtonSlipDetectSensorReset() { Reset(1); }

void CUDlgSlipDetectSensor::OnButtonSlipDetectSensor1Reset() { Reset(2); }

void CUDlgSlipDetectSensor::OnCancel() {
    // No tick may come once the dialog is closing.
    KillTimer(kTimerId);
    m_nTimerId = 0;
    CDialog::OnCancel();
}
