#pragma once
// Keeps the user's clicks and keys away from a window, and from the
// dialogs it owns, while the object lives: the window is disabled and gets
// its former state back on every path. For waits that keep the messages
// flowing (timers, paints) while the state behind the window's buttons is
// not fit for a handler, for example while the connection library is shut
// down. A disabled dialog does not close from its close box either: its
// Cancel button is disabled with it.
#include "platform/ui/Wnd.h"

class WindowInputLock {
public:
    explicit WindowInputLock(CWnd& window) : m_window(window), m_wasDisabled(window.EnableWindow(FALSE)) {}
    ~WindowInputLock() {
        if (!m_wasDisabled) m_window.EnableWindow(TRUE);
    }
    WindowInputLock(const WindowInputLock&) = delete;
    WindowInputLock& operator=(const WindowInputLock&) = delete;

private:
    CWnd& m_window;
    BOOL m_wasDisabled;
};
