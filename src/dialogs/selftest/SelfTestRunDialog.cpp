#include "dialogs/selftest/SelfTestRunDialog.h"

#include <algorithm>
#include <memory>

#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/TestStartCheck.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

constexpr int kReadyTries = 5;
constexpr DWORD kReadyPauseMs = 1000;
constexpr COLORREF kAlertColour = RGB(255, 0, 0);

}  // namespace

SelfTestRunDialog::SelfTestRunDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : CDialog(dialogTemplate, parent), m_gone(*this, {kStartTimerId, kPollTimerId}) {}

// A dialog torn down with a session open must not leave the scanner held.
SelfTestRunDialog::~SelfTestRunDialog() {
    if (m_bSessionOpen) EndDeviceSession();
}

void SelfTestRunDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SELFTEST_EDIT_STATUS), m_editStatus);
    AppIni().DDX_Text(dx, static_cast<int>(IDC_SELFTEST_EDIT_STATUS), m_strResult);
}

HBRUSH SelfTestRunDialog::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, control, ctlColor);
    if (dc && control && control->GetDlgCtrlID() == static_cast<int>(IDC_SELFTEST_EDIT_STATUS))
        dc->SetTextColor(m_nFailed == 1 ? kAlertColour : GetSysColor(COLOR_WINDOWTEXT));
    return brush;
}

void SelfTestRunDialog::SetResultText(UINT stringId, int replace) {
    const std::string text = AppIni().LoadStringEX(stringId);
    if (replace == 1)
        m_strResult = text;
    else
        m_strResult += "\r\n" + text;
}

void SelfTestRunDialog::ShowResult() {
    UpdateData(FALSE);
    m_editStatus.Invalidate();
}

bool SelfTestRunDialog::OpenAndArm() {
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    const int wait = WaitScannerReady(host, target, kReadyTries, kReadyPauseMs);
    if (!PromptScannerBusy(host, target, wait, 0)) {
        EndSession();
        ScannerGone();
        return false;
    }
    m_bSessionOpen = true;
    if (CheckTestStart(m_pScanner, FALSE, [this] { EndSession(); }) != TestStart::Go) {
        ScannerGone();
        return false;
    }
    m_nFailed = 0;
    SetResultText(IDS_Checking, 1);
    ShowResult();
    m_nTimerId = SetTimer(kStartTimerId, kStartDelayMs);
    return true;
}

bool SelfTestRunDialog::ScannerGone() {
    if (!m_gone.Gone()) return false;
    EnableButtons(true);
    return true;
}

void SelfTestRunDialog::EndSession() {
    if (m_bSessionOpen) {
        EndDeviceSession();
        m_bSessionOpen = false;
    }
    ReleaseHeld();
}

void SelfTestRunDialog::EnableButtons(bool enable) {
    // Nothing more starts on a scanner gone.
    if (CWnd* go = GetDlgItem(static_cast<int>(IDC_SELFTEST_BUTTON_GO)))
        go->EnableWindow(enable && !m_gone.Found() ? TRUE : FALSE);
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->EnableWindow(enable ? TRUE : FALSE);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void SelfTestRunDialog::OnTimer(UINT_PTR id) {
    if (id == kStartTimerId) {
        KillTimer(kStartTimerId);
        m_nTimerId = 0;
        StartTest();
    } else if (id == kPollTimerId) {
        PollTest();
    }
}

void SelfTestRunDialog::StartTest() {
    BeginWaitCursor();
    m_bWaiting = true;
    EnableButtons(false);
    if (!SetOperationMode(m_pScanner->hostAdapterId, m_pScanner->targetId, TestMode(), 1, 0, 0, 0)) {
        // Whether the start reached a scanner gone nobody knows: it is said
        // so, as for a run under way.
        if (m_gone.Gone()) {
            LoseRun();
            return;
        }
        m_strResult.clear();
        ShowResult();
        EndSession();
        EndRun();
        return;
    }
    m_bRunning = true;
    m_nPolls = 0;
    m_nTimerId = SetTimer(kPollTimerId, kPollMs);
}

void SelfTestRunDialog::PollTest() {
    // One status look at a time: a failed read's message box runs its own
    // message loop, in which this timer fires on; those looks are passed over.
    if (!m_bRunning || m_bLooking) return;
    m_bLooking = true;
    const std::unique_ptr<bool, void (*)(bool*)> looking(&m_bLooking, [](bool* flag) { *flag = false; });
    if (m_nStopResultId != 0) {
        StopRun(m_nStopResultId);
        return;
    }
    CScannerStatus status(m_pScanner);
    if (!status.Read(FALSE, FALSE)) {
        if (m_gone.Gone()) {
            LoseRun();
            return;
        }
        // The command layer has said why and given the scanner back. A look
        // that failed does not end the test: it is stopped as at the
        // time-out, reserved again.
        ReleaseHeld();
        StopRun(IDS_NULL);
        return;
    }
    if (status.scannerState == 0) {
        EndSession();
        Judge(status);
        ShowResult();
        EndRun();
        return;
    }
    ++m_nPolls;
    if (m_nPolls >= PollLimit()) {
        // The scanner never came back: stop its test and give it back.
        StopRun(IDS_SELFTEST_TIMED_OUT);
        return;
    }
    SetResultText(IDS_Checking, 1);
    const int left = std::max(CountdownSeconds() - m_nPolls, 1);
    m_strResult += FormatMessageText(AppIni().LoadStringEX(IDS_STR_SECLEFT), {left});
    ShowResult();
}

void SelfTestRunDialog::StopRun(UINT resultId) {
    m_nFailed = 1;
    if (!StopAtScanner()) {
        if (m_gone.Gone()) {
            LoseRun();
            return;
        }
        m_nStopResultId = resultId;
        SetResultText(IDS_SELFTEST_STOP_REFUSED, 1);
        ShowResult();
        return;
    }
    m_nStopResultId = 0;
    EndSession();
    SetResultText(resultId, 1);
    ShowResult();
    EndRun();
}

bool SelfTestRunDialog::StopAtScanner() {
    const CScannerInfo& scanner = *m_pScanner;
    const BYTE mode = TestMode();
    BOOL reserved = HoldsReservation() ? TRUE : FALSE;
    const bool stopped = StopTestRun(scanner, reserved, [&scanner, mode] {
        return StopOperationMode(scanner.hostAdapterId, scanner.targetId, mode, 0, 0, 0) != 0;
    });
    // The reservation the stop took goes back with the session; a refusal
    // has given back the dialog's own as well.
    if (reserved) ReleaseScanner(scanner.hostAdapterId, scanner.targetId);
    ReleaseHeld();
    return stopped;
}

void SelfTestRunDialog::LoseRun() {
    m_nStopResultId = 0;
    EndSession();
    m_nFailed = 1;
    SetResultText(IDS_SCANNER_GONE, 1);
    ShowResult();
    EndRun();
}

void SelfTestRunDialog::EndRun() {
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    m_bRunning = false;
    EnableButtons(true);
    if (m_bWaiting) {
        m_bWaiting = false;
        EndWaitCursor();
    }
}

void SelfTestRunDialog::OnCancel() {
    // Close is greyed while the scanner tests, and Escape waits for the
    // verdict too: closing then would leave the technician without it.
    if (m_bRunning) return;
    KillTimer(kStartTimerId);
    EndSession();
    EndRun();
    CDialog::OnCancel();
}
