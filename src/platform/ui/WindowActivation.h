#pragma once
// Drawing the user's eye to a window: bringing it to the front (a second
// start of the program brings the first one's window forward) and flashing
// its taskbar entry (an alert while another program has the focus).
#include <string>

#include "platform/WinTypes.h"

class CWnd;

// Restores a minimised window, then raises and activates the dialog that is
// modal over it, or the window itself. FALSE for no window.
BOOL BringWindowToFront(CWnd* window);
// The top-level dialog that carries the named window property (SetProp),
// or null.
CWnd* FindWindowWithProp(const std::string& property);
// The window, or a dialog it owns, is the active window.
BOOL IsForegroundWindow(const CWnd* window);
// Asks the desktop to flash the window's taskbar entry about `count` times,
// `intervalMs` apart (FlashWindowEx with FLASHW_TRAY). Nothing happens
// where the desktop has no such notice.
void FlashWindowTray(CWnd* window, UINT count, DWORD intervalMs);
