#pragma once
// Keeps the user's clicks and keys away from a window, and from the
// dialogs it owns, while the object lives: the window is disabled and gets
// its former state back on every path. For waits that keep the messages
// flowing (timers, paints) while the state behind the window's buttons is
// not fit for a handler, for example while the connection library is shut
// down. A disabled dialog does not close from its close box either: its
// Cancel button is disabled with it.
#include "platform/ui/Wnd.h"

// The locks a window holds. Locks that overlap in any order (a resume that
// arrives during a restart wait) keep the window disabled until the last
// one ends; the window then gets the state it had before the first.
struct WindowInputLocks {
    int held = 0;
    BOOL wasDisabled = FALSE;
};

class WindowInputLock {
public:
    WindowInputLock(CWnd& window, WindowInputLocks& locks) : m_window(window), m_locks(locks) {
        if (m_locks.held++ == 0) m_locks.wasDisabled = window.EnableWindow(FALSE);
    }
    ~WindowInputLock() {
        if (--m_locks.held == 0 && !m_locks.wasDisabled) m_window.EnableWindow(TRUE);
    }
    WindowInputLock(const WindowInputLock&) = delete;
    WindowInputLock& operator=(const WindowInputLock&) = delete;

private:
    CWnd& m_window;
    WindowInputLocks& m_locks;
};
