/*
 * Reserves the scanner on construction and releases it on destruction, with the window's
 * m_bReserved as the shared record.
 */
#include "app/ScopedHandlerReservation.h"

#include "app/CHarrowfeldDlg.h"
#include "device/commands/DeviceSession.h"

ScopedHandlerReservation::ScopedHandlerReservation(CHarrowfeldDlg& window) : m_window(window) {
    if (m_window.m_bReserved) {
        m_held = true;
        return;
    }
    if (ReserveScanner(&m_window.m_scanner)) {
        m_window.m_bReserved = 1;
        m_held = true;
    }
}

ScopedHandlerReservation::~ScopedHandlerReservation() {
    // The flag decides, not m_held: if the work has already cleared it, nothing is released.
    if (!m_window.m_bReserved) return;
    ReleaseScanner(m_window.m_scanner.hostAdapterId, m_window.m_scanner.targetId);
    m_window.m_bReserved = 0;
}
