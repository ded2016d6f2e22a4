#pragma once
// The reservation convention of the main-window handlers that write to the
// scanner themselves: they reserve only when the window holds no
// reservation (and record theirs in m_bReserved), and when their work is
// done release whatever m_bReserved records, on every path. A reservation
// that a runner was handed and left is thereby released too.
class CHarrowfeldDlg;

class ScopedHandlerReservation {
public:
    explicit ScopedHandlerReservation(CHarrowfeldDlg& window);
    ~ScopedHandlerReservation();
    ScopedHandlerReservation(const ScopedHandlerReservation&) = delete;
    ScopedHandlerReservation& operator=(const ScopedHandlerReservation&) = delete;

    // The scanner is reserved for the work: false when reserving failed
    // (its busy prompt has been shown); the handler then skips its work.
    bool Held() const { return m_held; }

private:
    CHarrowfeldDlg& m_window;
    bool m_held = false;
};
