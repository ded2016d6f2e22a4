#include "app/ScopedPollStop.h"

#include "app/CHarrowfeldDlg.h"

ScopedPollStop::ScopedPollStop(CHarrowfeldDlg& window, UINT restartMs) : m_window(window), m_restartMs(restartMs) {
    m_window.KillPollTimer(m_window.m_nTimerId);
    m_window.ClearStatusDisplay();
}

ScopedPollStop::~ScopedPollStop() {
    if (m_abandoned) return;
    m_window.m_nTimerId = m_window.SetPollTimer(static_cast<int>(kPollTimerId), m_restartMs);
}
