#include "dialogs/selftest/CUDlgFbTestStartStop.h"

#include <iterator>

#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/model/TestRunStop.h"
#include "dialogs/selftest/TestResource.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

constexpr BYTE kLedFirstStep = 2;
constexpr BYTE kLedFixedState = 3;
constexpr BYTE kLedAfterStop = 1;

}  // namespace

const DialogTemplate CUDlgFbTestStartStop::kTemplate = {
    "IDD_DLG_FB_STARTSTOP", IDD_DLG_FB_STARTSTOP, 176, 40, "FB Start Stop", {"MS Shell Dlg", 8},
    {
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 14, 50, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 63, 14, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 119, 14, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_FB_STARTSTOP", #id}
const _res_def CUDlgFbTestStartStop::kTexts[] = {
    _res_def{0, "IDD_DLG_FB_STARTSTOP", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FB_STARTSTOP", "ID_FONT"},
    ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP),
    ROW(IDCANCEL),
};
#undef ROW
const int CUDlgFbTestStartStop::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgFbTestStartStop> CUDlgFbTestStartStop::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgFbTestStartStop::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgFbTestStartStop::OnButtonStop),
};
const MessageMapBase* CUDlgFbTestStartStop::GetMessageMap() const { return &kMessages; }

CUDlgFbTestStartStop::CUDlgFbTestStartStop(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kLedTimerId}) {}

BOOL CUDlgFbTestStartStop::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    SetWindowText(ini.LoadStringEX(m_nMode == kModeSleep ? IDS_FB_SLEEP_TEST : IDS_FB_LED_TEST));
    m_bRunning = 0;
    UpdateStartStopButtons();
    m_nFixedStep = ReadDebugInt("QQ517LEDTestMode", 0);
    return TRUE;
}

// The sleep test leaves every button enabled: the unit runs it on its own.
void CUDlgFbTestStartStop::UpdateStartStopButtons() {
    if (m_nMode != kModeLed) return;
    const BOOL running = m_bRunning ? TRUE : FALSE;
    for (UINT id : {IDC_BUTTON_START, static_cast<UINT>(IDCANCEL)})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(!running);
    if (CWnd* stop = GetDlgItem(static_cast<int>(IDC_BUTTON_STOP))) stop->EnableWindow(running);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
    if (CWnd::GetFocus() == nullptr || !CWnd::GetFocus()->IsWindowEnabled()) {
        if (CWnd* next = GetDlgItem(static_cast<int>(running ? IDC_BUTTON_STOP : IDC_BUTTON_START)))
            GotoDlgCtrl(next);
    }
}

bool CUDlgFbTestStartStop::ScannerGone() {
    if (m_gone.Found()) return true;
    if (!m_gone.Gone()) return false;
    m_bReserved = FALSE;
    m_bRunning = 0;
    UpdateStartStopButtons();
    for (UINT id : {IDC_BUTTON_START, IDC_BUTTON_STOP})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(FALSE);
    if (CWnd* close = GetDlgItem(static_cast<int>(IDCANCEL))) GotoDlgCtrl(close);
    return true;
}

void CUDlgFbTestStartStop::OnButtonStart() {
    if (m_bRunning || m_pScanner == nullptr || m_gone.Found()) return;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    m_bRunning = 1;
    UpdateStartStopButtons();
    if (m_nMode == kModeSleep) {
        // A refused start is said, never taken for a running test.
        if (RunOptionUnitSleepTest(host, target, 0, 1) != 1) {
            m_bRunning = 0;
            UpdateStartStopButtons();
            if (!ScannerGone())
                AfxMessageBox(AppIni().LoadStringEX(IDS_FB_SLEEP_TEST_REFUSED), MB_OK | MB_ICONSTOP);
        }
        return;
    }
    if (GetOptionUnitLedState(host, target, &m_ledRead) != 1) {
        m_bRunning = 0;
        UpdateStartStopButtons();
        ScannerGone();
        return;
    }
    m_ledStep = kLedFirstStep;
    SetTimer(kLedTimerId, kLedStepMs);
}

void CUDlgFbTestStartStop::OnTimer(UINT_PTR id) {
    if (id != kLedTimerId || m_nMode != kModeLed || !m_bRunning || m_pScanner == nullptr) return;
    KillTimer(kLedTimerId);
    if (m_nFixedStep) m_ledStep = kLedFixedState;
    // A unit that no longer takes the steps ends the run (the failed write
    // has reported itself), with the LED put back as STOP leaves it.
    if (SetOptionUnitLedState(m_pScanner->hostAdapterId, m_pScanner->targetId, m_ledStep) != 1) {
        if (ScannerGone() || !StopAtUnit()) return;
        m_bRunning = 0;
        UpdateStartStopButtons();
        return;
    }
    m_ledStep = m_ledStep == 0 ? kLedFirstStep : static_cast<BYTE>(m_ledStep - 1);
    if (!m_nFixedStep) SetTimer(kLedTimerId, kLedStepMs);
}

bool CUDlgFbTestStartStop::StopAtUnit() {
    if (m_gone.Found()) return true;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    const bool sleep = m_nMode == kModeSleep;
    const bool stopped = StopTestRun(*m_pScanner, m_bReserved, [host, target, sleep] {
        return sleep ? RunOptionUnitSleepTest(host, target, 0, 0) == 1
                     : SetOptionUnitLedState(host, target, kLedAfterStop) == 1;
    });
    // The unit's commands hold no session between them: the stop's is
    // given back at once.
    if (m_bReserved) ReleaseScanner(host, target);
    m_bReserved = FALSE;
    if (stopped || ScannerGone()) return true;
    m_bRunning = 1;
    UpdateStartStopButtons();
    AfxMessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CUDlgFbTestStartStop::OnButtonStop() {
    if (m_pScanner == nullptr || m_gone.Found()) return;
    if (m_nMode == kModeLed) {
        KillTimer(kLedTimerId);
        m_ledRead = kLedAfterStop;
    }
    // Refused twice, the test stays marked running, so that STOP tries
    // again rather than leave the unit cycling.
    if (!StopAtUnit()) return;
    m_bRunning = 0;
    UpdateStartStopButtons();
}

void CUDlgFbTestStartStop::OnCancel() {
    // The LED test greys Close while the LED cycles, and Escape is ignored
    // then too: STOP first. The sleep test keeps Close, which stops the
    // unit's cycle before the dialog closes; a stop refused twice has been
    // said, and the dialog stays for STOP or Close to try again.
    if (m_bRunning && !m_gone.Found()) {
        if (m_nMode == kModeLed) return;
        OnButtonStop();
        if (m_bRunning) return;
    }
    CDialog::OnCancel();
}
