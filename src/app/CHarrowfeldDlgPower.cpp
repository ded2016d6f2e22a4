// The main window and the system's power and device events: a suspend
// stops the poll and lets go of the device, a resume restarts the
// connection library and reconnects, a device change asks the next poll
// tick for a connection attempt; and the stay-awake request of a tick.
#include "app/CHarrowfeldApp.h"
#include "app/CHarrowfeldDlg.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OptionUnitCommands.h"

namespace {
constexpr UINT kResumePollMs = 100;
constexpr BYTE kUsb20 = 3;
constexpr BYTE kUsb11 = 4;
constexpr BYTE kUsb30 = 5;
}  // namespace

DWORD CHarrowfeldDlg::SetExecutionStateOnVista(DWORD flags) {
    return m_bVista ? SetThreadExecutionState(flags) : 0;
}

void CHarrowfeldDlg::HoldExecutionState() {
    if (m_bExecStateHeld) return;
    SetExecutionStateOnVista(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    m_bExecStateHeld = 1;
    // A system that must know ahead whether a suspend is refused is told.
    GetPowerEvents().SuspendAnswerChanged();
}

void CHarrowfeldDlg::ReleaseExecutionState() {
    if (!m_bExecStateHeld) return;
    SetExecutionStateOnVista(ES_CONTINUOUS);
    m_bExecStateHeld = 0;
    GetPowerEvents().SuspendAnswerChanged();
}

LRESULT CHarrowfeldDlg::OnPowerBroadcast(UINT event, LPARAM /*data*/) {
    switch (event) {
    case PBT_APMQUERYSUSPEND:
        // A tick is connecting or reading the status (inside a dialog of
        // its own): the system must not sleep under it.
        return m_bExecStateHeld ? BROADCAST_QUERY_DENY : 1;
    case PBT_APMSUSPEND:
        // A suspend before the resume's pause has run out: the next resume
        // does the reconnecting.
        KillTimer(kResumeTimerId);
        if (m_nTimerId != 0) {
            m_bSuspended = 1;
            KillPollTimer(m_nTimerId);
            SuspendCleanup();
        }
        return 1;
    case PBT_APMRESUMESUSPEND:
        m_nReconnect = 2;
        // The devices need a moment after a resume; the window stays alive
        // meanwhile. When the suspend let go of the device, no click may
        // reach a handler before the reconnection.
        if (m_bSuspended) m_resumeInputLock.emplace(*this, m_inputLocks);
        SetTimer(kResumeTimerId, kResumePauseMs);
        return 1;
    default:
        return 1;
    }
}

void CHarrowfeldDlg::OnResumePause() {
    KillTimer(kResumeTimerId);
    Invalidate(TRUE);
    if (m_bSuspended) {
        m_bSuspended = 0;
        ResumeReconnect();
        m_nTimerId = SetPollTimer(static_cast<int>(kPollTimerId), kResumePollMs);
    }
    m_resumeInputLock.reset();
}

void CHarrowfeldDlg::SuspendCleanup() {
    ClearOptionUnitErrorCode(m_scanner.hostAdapterId, m_scanner.targetId);
    EndDeviceSession();
    m_hDeviceMutex.Close();
    const int wasHeld = m_bExecStateHeld;
    m_bExecStateHeld = 0;
    SetExecutionStateOnVista(ES_CONTINUOUS);
    if (wasHeld) GetPowerEvents().SuspendAnswerChanged();
}

int CHarrowfeldDlg::ResumeReconnect() {
    CHarrowfeldApp::ReinitDeviceLayer();
    // The restarted library has no device open: the scanner is opened anew,
    // and a scanner that does not come back shows as gone at once.
    const int wasConnected = m_scanner.valid;
    m_scanner.valid = 0;
    m_nReconnect = 1;
    if (!ConnectScanner() && wasConnected) {
        FillScannerInfoPanel(0);
        RefreshScannerStatus(0);
    }
    return 0;
}

LRESULT CHarrowfeldDlg::OnDeviceChange(UINT event, LPARAM /*data*/) {
    if (event != DBT_DEVNODES_CHANGED) return 1;
    const BYTE kind = m_scanner.connectionKind;
    const bool usb = kind == kUsb20 || kind == kUsb11 || kind == kUsb30;
    if (!m_scanner.valid || usb) m_nReconnect = 1;
    return 1;
}

LRESULT CHarrowfeldDlg::OnPowerBroadcastMessage(WPARAM event, LPARAM data) {
    return OnPowerBroadcast(static_cast<UINT>(event), data);
}

LRESULT CHarrowfeldDlg::OnDeviceChangeMessage(WPARAM event, LPARAM data) {
    return OnDeviceChange(static_cast<UINT>(event), data);
}
