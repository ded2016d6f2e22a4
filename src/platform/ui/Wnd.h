#pragma once
// CWnd: a window of the dialog framework, seen through its handle (HWND).
// Several CWnd objects may stand for the same window (a dialog's control
// member bound by DDX_Control and the object GetDlgItem returns are then the
// same object); the window itself belongs to the layer and goes when its
// dialog is destroyed.
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WinUser.h"

class CScrollBar;
class CDC;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;  // window size, frame included
    POINT ptMaxTrackSize;
};

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object that stands for a window: the one bound to it last, or the
    // layer's own object of the control's class. Null for a null handle.
    static CWnd* FromHandle(HWND hWnd);
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Binds this object to the dialog's control `id` (what DDX_Control does).
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL UnsubclassWindow() { return Detach() != nullptr; }
    BOOL IsWindow() const;

    // Window text (a caption's "&" marks the mnemonic, as on Windows).
    void SetWindowText(const std::string& text);
    void GetWindowText(std::string& text) const;
    int GetWindowText(LPSTR buffer, int maxCount) const;
    int GetWindowTextLength() const;

    // Geometry in pixels: window rectangles on the screen, client and child
    // rectangles relative to the parent's client area.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    // Moves and sizes as the flags allow (SWP_NOSIZE, SWP_NOMOVE, SWP_SHOWWINDOW,
    // SWP_HIDEWINDOW); the z-order is the template's and stays.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);

    BOOL ShowWindow(int cmdShow);  // returns whether it was visible before
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // returns whether it was disabled before
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    void SetRedraw(BOOL redraw = TRUE);
    DWORD GetStyle() const;

    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    CWnd* SetFocus();  // returns the window that had the focus
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    int GetDlgCtrlID() const;

    // The dialog's controls by id.
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    int GetDlgItemText(int id, std::string& text) const;
    int GetDlgItemText(int id, LPSTR buffer, int maxCount) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Timers per window and id; a second SetTimer with the same id restarts it.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC callback = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Messages: SendMessage handles at once, PostMessage when the message
    // loop next runs (DoModal's loop or PumpMessages).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // A message box through the message service; the caption defaults to the
    // application's title.
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    int MessageBox(const std::string& text, const std::string& caption = {}, UINT type = MB_OK) {
        return MessageBox(text.c_str(), caption.empty() ? nullptr : caption.c_str(), type);
    }

    // The window's system menu. Greying SC_CLOSE disables the close button
    // of the title bar (and Alt+F4).
    CMenu* GetSystemMenu(BOOL revert);

    // The window's icons (kept for the window; Linux shows the program's).
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    // Named window properties (SetProp/GetProp/RemoveProp of the platform).
    BOOL SetProp(const std::string& name, LPVOID data);
    LPVOID GetProp(const std::string& name) const;
    LPVOID RemoveProp(const std::string& name);

    // A device context of the client area, to be given back with ReleaseDC
    // (CClientDC is the scoped form).
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    void BeginWaitCursor();
    void EndWaitCursor();

    // Saves a picture of the window as PNG; false when it cannot.
    BOOL SaveScreenshot(const std::string& pngPath) const;

    virtual BOOL DestroyWindow();
    // The handler of every message sent or posted to this window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The colour request of a control, reflected to the control's own object
    // (WM_CTLCOLOR reflection): set the colours on `dc` and return a brush for
    // the background, or null to keep the default colours.
    virtual HBRUSH CtlColor(CDC* dc, UINT ctlColor) { return nullptr; }

protected:
    virtual const MessageMapBase* GetMessageMap() const { return nullptr; }
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void OnTimer(UINT_PTR idEvent) {}
    virtual void OnDestroy() {}
    // After the window is gone (modeless dialogs that delete themselves).
    virtual void PostNcDestroy() {}
    virtual void OnHScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar) {}
    virtual void OnVScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar) {}
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnClose();
    // After the window's own painting (only windows that draw something;
    // draw with a CPaintDC of this window).
    virtual void OnPaint() {}
    // A dialog resized by the user (WS_THICKFRAME) or by MoveWindow.
    virtual void OnSize(UINT type, int cx, int cy) {}
    // Asked once before a resizable dialog is shown: its smallest and
    // largest window size.
    virtual void OnGetMinMaxInfo(MINMAXINFO* info) {}
    // The colour request of a control, asked of its dialog after the
    // control's own CtlColor declined (returned null). The base sets the
    // default colours and returns the default background brush.
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor);
    LRESULT Default();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend struct HWND__;
    friend class DialogTester;
    UINT m_currentMessage = 0;
    WPARAM m_currentWParam = 0;
    LPARAM m_currentLParam = 0;
    int m_waitCursors = 0;
};

// Makes the program's application object, if it does not exist yet: the
// loop that delivers timers, posted messages and the system's events runs
// on it.
void EnsureMessageLoop();
// For a run that shows no window (the unattended report): the offscreen
// platform serves it whatever display the session names, reachable or not,
// unless the user named a platform. Called before the application object
// is made; after that it changes nothing.
void UseNoDisplay();
// Runs the pending messages, timers and paints once and returns: the call a
// long operation makes now and then so that its windows stay alive.
void PumpMessages();
// The same for messages numbered up to `lastMessage` only: a message posted
// with a higher number stays queued, in its order, and is handled after
// this pump, by the next message loop or unfiltered pump.
void PumpMessagesUpTo(UINT lastMessage);
