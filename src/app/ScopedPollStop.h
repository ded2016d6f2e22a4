#pragma once
// The common shape of a main-window handler around its work: the status
// poll is stopped and the status display cleared (unless kept) when the
// object is made, and the poll restarted when it ends, on every path, so
// that no handler leaves the window without its poll.
#include "app/FunctionButtons.h"
#include "platform/WinTypes.h"

class CHarrowfeldDlg;

class ScopedPollStop {
public:
    // What happens to the status display while the poll is stopped.
    enum class Display {
        Cleared,  // emptied for the function's work
        Kept,     // left as it is (a path that only refreshes the status)
    };

    // The poll restarts with the interval the button's row of the
    // function-button table gives after the function's work.
    ScopedPollStop(CHarrowfeldDlg& window, UINT buttonId, Display display = Display::Cleared);
    ~ScopedPollStop();
    ScopedPollStop(const ScopedPollStop&) = delete;
    ScopedPollStop& operator=(const ScopedPollStop&) = delete;

    // Another interval on the paths the row names (the handler's path decides).
    void RestartWith(UINT milliseconds) { m_restartMs = milliseconds; }
    // The window is closing: the poll is not started again.
    void Abandon() { m_abandoned = true; }

private:
    CHarrowfeldDlg& m_window;
    UINT m_restartMs;
    bool m_abandoned = false;
};
