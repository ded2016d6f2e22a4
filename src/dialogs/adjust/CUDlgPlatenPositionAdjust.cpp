#include "dialogs/adjust/CUDlgPlatenPositionAdjust.h"

#include <iterator>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ReportCommandResult.h"
#include "dialogs/adjust/AdjustResource.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

constexpr int kReadyTries = 5;
constexpr DWORD kReadyPauseMs = 1000;

// PollAutoAdjust's verdicts.
constexpr int kRunFinished = 0;
constexpr int kRunFailed = 1;
constexpr int kRunGoing = 2;
constexpr int kStatusLost = 3;

// The platen values are signed bytes.
std::string Signed(BYTE value) { return std::to_string(static_cast<int>(static_cast<signed char>(value))); }

}  // namespace

const DialogTemplate CUDlgPlatenPositionAdjust::kTemplate = {
    "IDD_DLG_PLATENADJUST", IDD_DLG_PLATENADJUST, 172, 72, "Adjust Platen Position", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_PLATENPOSITON_FRONT, DlgCtl::Static, "Front :", 14, 12, 40, 8},
        {IDC_STATIC_POSITION_ADJUST_FRONT, DlgCtl::Static, "", 58, 11, 36, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_STATIC_PLATENPOSITON_BACK, DlgCtl::Static, "Back :", 14, 28, 40, 8},
        {IDC_STATIC_POSITION_ADJUST_BACK, DlgCtl::Static, "", 58, 27, 36, 10, SS_RIGHT | SS_SUNKEN | SS_NOPREFIX},
        {IDC_BUTTON_PLATEN_ADJUST, DlgCtl::PushButton, "&Adjust", 7, 50, 50, 14, WS_TABSTOP},
        {IDC_BUTTON_PLATEN_DEFAULT, DlgCtl::PushButton, "&Set Default", 61, 50, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 115, 50, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_PLATENADJUST", #id}
const _res_def CUDlgPlatenPositionAdjust::kTexts[] = {
    _res_def{0, "IDD_DLG_PLATENADJUST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_PLATENADJUST", "ID_FONT"},
    ROW(IDC_STATIC_PLATENPOSITON_FRONT),
    ROW(IDC_STATIC_PLATENPOSITON_BACK),
    ROW(IDC_STATIC_POSITION_ADJUST_FRONT),
    ROW(IDC_STATIC_POSITION_ADJUST_BACK),
    _res_def{IDC_BUTTON_PLATEN_ADJUST, "IDD_DLG_PLATENADJUST", "IDC_BUTTON_ADJUST"},
    _res_def{IDC_BUTTON_PLATEN_DEFAULT, "IDD_DLG_PLATENADJUST", "IDC_BUTTON_DEFAULT"},
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgPlatenPositionAdjust::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the framework's cancel (OnCancel).
const MessageMap<CUDlgPlatenPositionAdjust> CUDlgPlatenPositionAdjust::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_PLATEN_ADJUST, &CUDlgPlatenPositionAdjust::OnButtonAdjust),
    ON_BN_CLICKED(IDC_BUTTON_PLATEN_DEFAULT, &CUDlgPlatenPositionAdjust::OnButtonDefault),
};
const MessageMapBase* CUDlgPlatenPositionAdjust::GetMessageMap() const { return &kMessages; }

CUDlgPlatenPositionAdjust::CUDlgPlatenPositionAdjust(CWnd* parent) : CDialog(kTemplate, parent) {}

// A dialog torn down mid-run must not leave the scanner reserved.
CUDlgPlatenPositionAdjust::~CUDlgPlatenPositionAdjust() {
    if (m_bReserved && m_pScanner) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
}

int CUDlgPlatenPositionAdjust::CheckShadingData() {
    m_presence.Init(m_pScanner);
    m_platen.Init(m_pScanner);
    if (m_pScanner == nullptr) return 0;
    // The presence read tells; a scanner that refused the mode answers it too.
    m_pScanner->EnterMaintenanceMode();
    if (!m_presence.Read()) return 0;
    if (m_presence.present == 0) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_NOTEXIST_SHADINGDATA));
        return 0;
    }
    return 1;
}

BOOL CUDlgPlatenPositionAdjust::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // The value texts show only what the scanner has reported.
    SetDlgItemText(static_cast<int>(IDC_STATIC_POSITION_ADJUST_FRONT), "");
    SetDlgItemText(static_cast<int>(IDC_STATIC_POSITION_ADJUST_BACK), "");

    const BOOL read = m_platen.Read();
    m_gone.emplace(*this, std::initializer_list<UINT_PTR>{kPollTimerId});
    if (!read) {
        // The command layer has said the scanner is gone: only Close is left.
        if (CmdScannerGone()) {
            for (UINT id : {IDC_BUTTON_PLATEN_ADJUST, IDC_BUTTON_PLATEN_DEFAULT})
                if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(FALSE);
        }
        return FALSE;
    }
    ShowPositions();
    return TRUE;
}

bool CUDlgPlatenPositionAdjust::ScannerGone() {
    if (!m_gone || !m_gone->Gone()) return false;
    // Given back at the command layer with the box.
    m_bReserved = FALSE;
    if (m_bAdjusting) StopWatching();
    m_waitCursor.reset();
    for (UINT id : {IDC_BUTTON_PLATEN_ADJUST, IDC_BUTTON_PLATEN_DEFAULT})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    return true;
}

void CUDlgPlatenPositionAdjust::ShowPositions() {
    SetDlgItemText(static_cast<int>(IDC_STATIC_POSITION_ADJUST_FRONT), Signed(m_platen.frontPosition));
    SetDlgItemText(static_cast<int>(IDC_STATIC_POSITION_ADJUST_BACK), Signed(m_platen.backPosition));
    Invalidate();
    UpdateWindow();
}

void CUDlgPlatenPositionAdjust::EnableButtons(BOOL enable) {
    for (UINT id : {IDC_BUTTON_PLATEN_ADJUST, IDC_BUTTON_PLATEN_DEFAULT, static_cast<UINT>(IDCANCEL)})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(enable);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CUDlgPlatenPositionAdjust::OnButtonAdjust() {
    if (m_bAdjusting || m_pScanner == nullptr) return;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    m_waitCursor.emplace();

    if (!PromptScannerBusy(host, target, WaitScannerReady(host, target, kReadyTries, kReadyPauseMs), 1)) {
        m_waitCursor.reset();
        ScannerGone();
        return;
    }
    // A scanner that is not ready leaves the session it was given.
    if (!CheckScannerReady(host, target)) {
        EndDeviceSession();
        m_waitCursor.reset();
        ScannerGone();
        return;
    }
    if (!ReserveScanner(m_pScanner)) {
        m_waitCursor.reset();
        ScannerGone();
        return;
    }
    if (!m_platen.StartAutoAdjust()) {
        ReleaseScanner(host, target);
        EndDeviceSession();
        m_waitCursor.reset();
        ScannerGone();
        return;
    }

    m_bAdjusting = TRUE;
    m_bReserved = TRUE;
    m_nPolls = 0;
    EnableButtons(FALSE);
    SetTimer(kPollTimerId, kPollIntervalMs);
    PollAdjustment();
}

void CUDlgPlatenPositionAdjust::OnTimer(UINT_PTR id) {
    if (id == kPollTimerId && m_bAdjusting) PollAdjustment();
}

void CUDlgPlatenPositionAdjust::PollAdjustment() {
    ++m_nPolls;
    // A lost look gave the reservation back: it is taken again before the
    // next one, so that no look goes out unreserved.
    if (!m_bReserved) {
        if (!ReserveScanner(m_pScanner)) {
            if (ScannerGone()) return;
            StopWatching();
            AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_NOT_FOLLOWED), MB_OK | MB_ICONSTOP);
            return;
        }
        m_bReserved = TRUE;
    }
    const int verdict = m_platen.PollAutoAdjust();
    if (verdict == kStatusLost) {
        if (ScannerGone()) return;
        // One lost look does not lose the scanner, and no command stops its
        // adjustment: the run is watched on to its end, within the bound.
        m_bReserved = FALSE;
    } else if (verdict != kRunGoing) {
        EndAdjustment(verdict == kRunFinished ? kRunFinished : kRunFailed);
        return;
    }
    if (m_nPolls < kPollsToFinish) return;
    // The scanner never reported the end: free it and say so.
    StopWatching();
    AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_TIMED_OUT), MB_OK | MB_ICONSTOP);
    EndAdjustment(kRunFailed);
}

void CUDlgPlatenPositionAdjust::StopWatching() {
    KillTimer(kPollTimerId);
    if (m_bAdjusting && m_pScanner) {
        if (m_bReserved) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
        EndDeviceSession();
    }
    m_bAdjusting = FALSE;
    m_bReserved = FALSE;
    m_waitCursor.reset();
    EnableButtons(TRUE);
}

void CUDlgPlatenPositionAdjust::EndAdjustment(int result) {
    StopWatching();
    const std::string text = AppIni().LoadStringEX(result == kRunFinished ? IDS_ADJUST_END : IDS_ADJUST_FAILED);
    // A failed read has reported itself; its values would not be the scanner's.
    if (!m_platen.Read()) {
        ScannerGone();
        return;
    }
    ShowPositions();
    AfxMessageBox(text);
}

void CUDlgPlatenPositionAdjust::OnButtonDefault() {
    if (m_bAdjusting || m_pScanner == nullptr) return;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    if (!PromptScannerBusy(host, target, WaitScannerReady(host, target, kReadyTries, kReadyPauseMs), 1)) {
        ScannerGone();
        return;
    }

    const BYTE front = m_platen.frontPosition;
    const BYTE back = m_platen.backPosition;
    m_platen.frontPosition = 0;
    m_platen.backPosition = 0;
    // Nothing written: the scanner keeps what it held, and so does the dialog.
    auto keepHeld = [&] {
        m_platen.frontPosition = front;
        m_platen.backPosition = back;
    };
    if (!ReserveScanner(m_pScanner)) {
        keepHeld();
        ScannerGone();
        return;
    }
    const BOOL written = m_platen.Write();
    ReleaseScanner(host, target);
    EndDeviceSession();
    if (!written) {
        keepHeld();
        ScannerGone();
        return;
    }
    if (m_platen.Read())
        ShowPositions();
    else
        ScannerGone();
}

void CUDlgPlatenPositionAdjust::OnCancel() {
    // The dialog is not left while the scanner adjusts (Close is greyed):
    // the run ends with its result.
    if (m_bAdjusting) return;
    CDialog::OnCancel();
}

void CUDlgPlatenPositionAdjust::OnDestroy() {
    if (m_bAdjusting) StopWatching();
    CDialog::OnDestroy();
    m_gone.reset();
}
