#pragma once
// The hourglass while a handler works: shown while the object lives.
// CWnd::BeginWaitCursor/EndWaitCursor are the unscoped form for waits that
// one handler starts and another ends.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the hourglass again after a message box replaced it.
    void Restore();

private:
    bool m_shown = false;
};

// Whether the wait cursor is showing (for tests).
bool IsWaitCursorShown();
