/*
 * Kills the window's poll timer while an object lives and sets it again at the end, with an
 * interval taken from the button's table row.
 */
#include "app/ScopedPollStop.h"

#include "app/CHarrowfeldDlg.h"

namespace {

UINT RestartAfterWork(UINT buttonId) {
    const FunctionButton* row = FindFunctionButton(buttonId);
    // A button without a row restarts at once.
    const bool afterRefresh =
        row && (row->poll == PollRule::Restart5000 || row->poll == PollRule::Restart5000Else10);
    return afterRefresh ? kPollRestartAfterRefreshMs : kPollRestartAtOnceMs;
}

}  // namespace

ScopedPollStop::ScopedPollStop(CHarrowfeldDlg& window, UINT buttonId, Display display)
    : m_window(window), m_restartMs(RestartAfterWork(buttonId)) {
    m_window.KillPollTimer(m_window.m_nTimerId);
    if (display == Display::Cleared) m_window.ClearStatusDisplay();
}

ScopedPollStop::~ScopedPollStop() {
    if (m_abandoned) return;
    // The window keeps the new id, which the next stop kills.
    m_window.m_nTimerId = m_window.SetPollTimer(static_cast<int>(kPollTimerId), m_restartMs);
}
