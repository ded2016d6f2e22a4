/*
 * Runs a dialog that switches the scanner's cleaning mode on and off and watches the status in
 * between. Enter checks the scanner, reserves it, sends the mode and arms a timer that is stopped
 * for each look and armed again while the mode lasts. Exit, Close and the timer leave through
 * LeaveCleaningMode, which sends the switch-off at most twice. These paths share the flags for
 * mode and reservation, which must follow what the scanner has accepted because they decide what
 * is sent next.
 */
#include "dialogs/settings/CDlgCleaningMode.h"

#include <iterator>

#include "device/commands/DeviceSession.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerStatus.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// Status page state bytes: another program has the scanner.
constexpr BYTE kStateInUse1 = 1;
constexpr BYTE kStateInUse2 = 2;
// Status byte 4 after the user cancelled the cleaning at the scanner.
constexpr BYTE kCancelledAtScanner = 10;

}  // namespace

const DialogTemplate CDlgCleaningMode::kTemplate = {
    "IDD_DLG_CLEANINGMODE", IDD_DLG_CLEANINGMODE, 134, 55, "Cleaning Mode", {"MS Shell Dlg", 8},
    {
        {IDC_BUTTON_ENTER, DlgCtl::PushButton, "&Enter", 7, 7, 56, 14, WS_TABSTOP},
        {IDC_BUTTON_EXIT, DlgCtl::PushButton, "E&xit", 71, 7, 56, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 71, 34, 56, 14, WS_TABSTOP},
    }};

// The constant's name becomes the text key, so renaming a control constant also changes its key in
// the table.
#define ROW(id) _res_def{id, "IDD_DLG_CLEANINGMODE", #id}
// OnInitDialog relies on the order: row 0 is the title, row 1 the font, and the controls start at
// row 2.
const _res_def CDlgCleaningMode::kTexts[] = {
    _res_def{0, "IDD_DLG_CLEANINGMODE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_CLEANINGMODE", "ID_FONT"},
    ROW(IDC_BUTTON_ENTER), ROW(IDC_BUTTON_EXIT), ROW(IDCANCEL),
};
#undef ROW
const int CDlgCleaningMode::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CDlgCleaningMode> CDlgCleaningMode::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_ENTER, &CDlgCleaningMode::OnButtonEnter),
    ON_BN_CLICKED(IDC_BUTTON_EXIT, &CDlgCleaningMode::OnButtonExit),
};
const MessageMapBase* CDlgCleaningMode::GetMessageMap() const { return &kMessages; }

CDlgCleaningMode::CDlgCleaningMode(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CDlgCleaningMode::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    UpdateCleaningButtons();
    return TRUE;
}

void CDlgCleaningMode::UpdateCleaningButtons() {
    if (CWnd* enter = GetDlgItem(static_cast<int>(IDC_BUTTON_ENTER))) enter->EnableWindow(!m_bInMode);
    if (CWnd* exit = GetDlgItem(static_cast<int>(IDC_BUTTON_EXIT))) exit->EnableWindow(m_bInMode);
}

void CDlgCleaningMode::FocusWhenNone(UINT id) {
    // A button that was just disabled drops the focus; the other takes it.
    const CWnd* focus = CWnd::GetFocus();
    CWnd* control = GetDlgItem(static_cast<int>(id));
    if (control == nullptr) return;
    if (focus == nullptr || !focus->IsWindowEnabled()) GotoDlgCtrl(control);
}

void CDlgCleaningMode::OnButtonEnter() {
    UpdateData(TRUE);
    if (m_pScanner == nullptr || m_gone.Found()) return;
    if (!CheckScannerReady(m_pScanner->hostAdapterId, m_pScanner->targetId)) {
        ScannerGone();
        return;
    }
    CScannerStatus status(m_pScanner);
    if (!status.Read(FALSE, TRUE)) {
        StopCleaningMode();
        ScannerGone();
        return;
    }
    if (status.scannerState == kStateInUse1 || status.scannerState == kStateInUse2) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_ScanBusy), MB_OK);
        return;
    }
    // Set before the command, so Enter is already disabled while it runs; a failure below takes it
    // back.
    m_bInMode = TRUE;
    UpdateCleaningButtons();
    if (!SwitchCleaningMode(TRUE)) {
        m_bInMode = FALSE;
        UpdateCleaningButtons();
        ScannerGone();
        return;
    }
    UpdateCleaningButtons();
    FocusWhenNone(IDC_BUTTON_EXIT);
    SetTimer(kStatusTimer, kStatusIntervalMs);
}

// Keeps the reservation after switching on and gives it back after switching off or after a failed
// write. Setting m_bInMode is left to the callers, and m_pScanner must not be null.
int CDlgCleaningMode::SwitchCleaningMode(BOOL on) {
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    if (on && !m_bReserved) {
        if (!ReserveScanner(m_pScanner)) return 0;
        m_bReserved = TRUE;
    }
    if (SetCleaningMode(host, target, on ? 1 : 0)) {
        if (!on) {
            ReleaseScanner(host, target);
            m_bReserved = FALSE;
        }
        return 1;
    }
    // The failed write has ended the session and shown its message.
    EndDeviceSession();
    if (m_bReserved) ReleaseScanner(host, target);
    // A failed switch-off ends up here too, which is why LeaveCleaningMode reserves again before
    // its second try.
    m_bReserved = FALSE;
    return 0;
}

void CDlgCleaningMode::OnTimer(UINT_PTR id) {
    if (id != kStatusTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Stopped during the look, so that a message box opened by a failed read cannot let the timer
    // fire again underneath it.
    KillTimer(kStatusTimer);
    CScannerStatus status(m_pScanner);
    if (!status.Read(FALSE, TRUE)) {
        if (ScannerGone()) return;
        // The failed read gave the reservation back: the leave reserves anew.
        m_bReserved = FALSE;
        // Makes the exit skip its own status read and close the dialog once the mode has been
        // left.
        m_bEnded = TRUE;
        OnButtonExit();
        return;
    }
    // An idle scanner alone does not end the watch; the cancel code must be there as well.
    if (status.scannerState == 0 && status.statusBytes[0] == kCancelledAtScanner) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_SCANSTOP), MB_OK);
        OnButtonExit();
        return;
    }
    if (m_bInMode) SetTimer(kStatusTimer, kStatusIntervalMs);
}

void CDlgCleaningMode::OnButtonExit() {
    KillTimer(kStatusTimer);
    UpdateData(TRUE);
    if (m_gone.Found()) return;
    if (!m_bEnded && m_pScanner != nullptr && CheckScannerReady(m_pScanner->hostAdapterId, m_pScanner->targetId)) {
        // The status is looked at before leaving; a failed read does not
        // mean the scanner is lost, so the leave goes out all the same.
        CScannerStatus status(m_pScanner);
        if (!status.Read(FALSE, TRUE)) m_bReserved = FALSE;  // given back with the failed read
    }
    if (!LeaveCleaningMode()) return;
    // An ordinary Exit stops here and leaves the dialog open, ready for Enter again.
    if (!m_bEnded) return;
    StopCleaningMode();
    EndDialog(0);
}

// TRUE means nothing is left to switch off: the mode was not on, has been left, or the scanner is
// gone. FALSE means both tries failed, the mode may still be on and the user has been told.
BOOL CDlgCleaningMode::LeaveCleaningMode() {
    if (!m_bInMode || m_pScanner == nullptr) {
        StopCleaningMode();
        return TRUE;
    }
    constexpr int kTries = 2;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!m_bReserved) {
            if (!ReserveScanner(m_pScanner)) {
                if (ScannerGone()) return TRUE;
                // A failed reservation uses up one of the two tries.
                continue;
            }
            m_bReserved = TRUE;
        }
        if (SwitchCleaningMode(FALSE)) {
            m_bInMode = FALSE;
            UpdateCleaningButtons();
            FocusWhenNone(IDC_BUTTON_ENTER);
            return TRUE;
        }
        // Asked again, a scanner gone only takes more into nothing.
        if (ScannerGone()) return TRUE;
    }
    UpdateCleaningButtons();
    FocusWhenNone(IDC_BUTTON_EXIT);
    AfxMessageBox(AppIni().LoadStringEX(IDS_CLEANING_MODE_NOT_LEFT), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// Sends no switch-off: it only gives the scanner back and resets the flags, so a mode that is on
// has to be left through LeaveCleaningMode first.
void CDlgCleaningMode::StopCleaningMode() {
    KillTimer(kStatusTimer);
    if (m_bReserved && m_pScanner != nullptr) {
        // Gives the reservation back and ends the session.
        ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
        m_bReserved = FALSE;
    } else {
        EndDeviceSession();
    }
    m_bInMode = FALSE;
    UpdateCleaningButtons();
    FocusWhenNone(IDC_BUTTON_ENTER);
}

bool CDlgCleaningMode::ScannerGone() {
    if (!m_gone.Gone()) return false;
    // Given back at the command layer with the box; nothing more is sent.
    m_bReserved = FALSE;
    m_bInMode = FALSE;
    // UpdateCleaningButtons would enable Enter now that m_bInMode is FALSE, so both buttons are
    // disabled directly.
    if (CWnd* enter = GetDlgItem(static_cast<int>(IDC_BUTTON_ENTER))) enter->EnableWindow(FALSE);
    if (CWnd* exit = GetDlgItem(static_cast<int>(IDC_BUTTON_EXIT))) exit->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    return true;
}

void CDlgCleaningMode::OnCancel() {
    if (m_gone.Found()) {
        CDialog::OnCancel();
        return;
    }
    // A failed leave keeps the dialog open, so the user can try again while the scanner may still
    // be in cleaning mode.
    if (m_bInMode && !LeaveCleaningMode()) return;
    StopCleaningMode();
    CDialog::OnCancel();
}
