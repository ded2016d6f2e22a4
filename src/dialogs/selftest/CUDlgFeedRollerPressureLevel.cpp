#include "dialogs/selftest/CUDlgFeedRollerPressureLevel.h"

#include <iterator>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/commands/SensorReadCommands.h"
#include "dialogs/selftest/TestResource.h"

const DialogTemplate CUDlgFeedRollerPressureLevel::kTemplate = {
    "IDD_DLG_FEED_ROLLER_PRESSURE", IDD_DLG_FEED_ROLLER_PRESSURE, 186, 52, "Roller pressure sensor level",
    {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SENSORLEVEL, DlgCtl::Static, "Roller Pressure Level:", 10, 12, 100, 8},
        {IDC_STATIC_ROLLER_PRESSURE_LEVEL, DlgCtl::Static, "", 114, 11, 60, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDCANCEL, DlgCtl::PushButton, "Close", 124, 31, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control,
// keyed by the control id's name.
#define ROW(id) _res_def{id, "IDD_DLG_FEED_ROLLER_PRESSURE", #id}
const _res_def CUDlgFeedRollerPressureLevel::kTexts[] = {
    _res_def{0, "IDD_DLG_FEED_ROLLER_PRESSURE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FEED_ROLLER_PRESSURE", "ID_FONT"},
    ROW(IDC_STATIC_SENSORLEVEL),
    ROW(IDC_STATIC_ROLLER_PRESSURE_LEVEL),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgFeedRollerPressureLevel::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgFeedRollerPressureLevel::CUDlgFeedRollerPressureLevel(CWnd* parent) : CDialog(kTemplate, parent) {}

CUDlgFeedRollerPressureLevel::~CUDlgFeedRollerPressureLevel() { Release(); }

BOOL CUDlgFeedRollerPressureLevel::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    if (!m_pScanner) return TRUE;
    // Only a reservation that was granted is counted as held; without one
    // nothing is read or polled (the reservation has said why).
    if (!Reserve()) return TRUE;
    // A first read that failed leaves the value blank; the tick 500 ms
    // later reads once more, and a second failure ends the polling.
    ShowPressureLevel();
    m_nTimerId = SetTimer(kPollTimerId, kPollMs);
    return TRUE;
}

BOOL CUDlgFeedRollerPressureLevel::Reserve() {
    if (m_bReserved == 0 && ReserveScanner(m_pScanner)) m_bReserved = 1;
    return m_bReserved != 0 ? TRUE : FALSE;
}

BOOL CUDlgFeedRollerPressureLevel::ShowPressureLevel() {
    // A read that failed has given the reservation back: the next one
    // reserves again first.
    const int ok = Reserve() &&
                   GetRollerPressureLevel(m_pScanner->hostAdapterId, m_pScanner->targetId, &m_wLevel);
    if (!ScannerReserved) m_bReserved = 0;
    if (ok) {
        SetDlgItemText(static_cast<int>(IDC_STATIC_ROLLER_PRESSURE_LEVEL), std::to_string(m_wLevel));
    } else {
        SetDlgItemText(static_cast<int>(IDC_STATIC_ROLLER_PRESSURE_LEVEL), "");
        KillTimer(kPollTimerId);
        m_nTimerId = 0;
    }
    return ok ? TRUE : FALSE;
}

void CUDlgFeedRollerPressureLevel::OnTimer(UINT_PTR id) {
    if (id != kPollTimerId) return;
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    if (ShowPressureLevel()) m_nTimerId = SetTimer(kPollTimerId, kPollMs);
}

void CUDlgFeedRollerPressureLevel::Release() {
    if (m_bReserved == 0 || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

void CUDlgFeedRollerPressureLevel::OnCancel() {
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    Release();
    CDialog::OnCancel();
}
