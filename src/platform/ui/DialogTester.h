#pragma once
// The test harness of the dialog layer: drives dialogs as a user would,
// offscreen, without ever blocking or waiting real time.
//
// Linking the harness switches the layer into test mode for the process:
// timers never fire by themselves (FireTimer fires them), and every DoModal
// runs the next script queued with OnNextModal (nested dialogs included)
// right after OnInitDialog; a script ends its dialog by clicking, as a user.
// A modal dialog without a script, or one its script leaves open, is ended
// with IDCANCEL; a message box or picker shown while no ScriptedMessages is
// installed answers at once (Cancel, No, OK alone). Each such problem is
// printed and reported by TakeProblems(): a test fixture should expect it
// empty.
//
//   CDlgSleepMode dlg;
//   INT_PTR r = DialogTester::RunModal(dlg, [](DialogTester& t) {
//       t.Type(IDC_EDIT_MINUTES, "30");
//       t.Click(IDOK);
//   });
//
// Message boxes go through the message service: install ScriptedMessages in
// the test to answer them and check their texts.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class DialogTester {
public:
    using Script = std::function<void(DialogTester&)>;

    // Queues the script for the next DoModal of any dialog.
    static void OnNextModal(Script script);
    // Runs `dialog.DoModal()` with `script` and returns its result.
    static INT_PTR RunModal(CDialog& dialog, Script script);
    static int PendingScripts();
    // Problems seen since the last call (unscripted dialogs, dialogs left
    // open by their script), one line each; clears the list.
    static std::vector<std::string> TakeProblems();

    // Drives an open dialog (modeless, or the one a script is handed).
    explicit DialogTester(CWnd& dialog);

    CWnd& Window() const { return m_wnd; }
    bool IsOpen() const;

    // What a user does. Each returns false, doing nothing, when a user could
    // not: the control is missing, hidden or disabled, or refuses the input.
    bool Click(int id);
    // Replaces the edit's text as typed: a digits-only edit refuses any other
    // character (false), keys past the text limit are dropped.
    bool Type(int id, const std::string& text);
    // Typing as a keyboard does: gives the focus to the control, then
    // presses and releases one key per character of `text` (ASCII) on
    // whatever control has the focus, so that the program's key handling (its
    // filter of typed characters, a list's search by letter) sees each.
    // False, pressing nothing, when the control cannot take the focus.
    bool PressKeys(int id, const std::string& text);
    bool Focus(int id);                           // the control losing the focus gets its kill-focus notice
    bool Choose(int id, int index);               // combo box, list box, list view row, tab
    bool Choose(int id, const std::string& text); // combo box or list box item by its exact text
    bool Spin(int id, int steps);                 // up-down arrows: positive steps press "up"
    bool Scroll(int id, UINT sbCode, int thumbPos = 0);  // scroll bar or slider, then SB_ENDSCROLL
    bool PressEnter();                            // the default button, or the focused push button
    bool PressEscape();
    bool CloseBox();                              // the title bar's close button; false when greyed
    bool SystemCommand(UINT id);                  // a system menu item by command id

    // Timers, fired as if their time had come.
    bool FireTimer(UINT_PTR id);                  // false when the timer is not set
    bool IsTimerSet(UINT_PTR id) const;
    UINT TimerInterval(UINT_PTR id) const;        // 0 when not set
    // Runs the posted messages.
    void Pump();

    // What a user sees.
    std::string Title() const;
    std::string Text(int id) const;               // window text; "" for a missing control
    bool Exists(int id) const;
    bool Checked(int id) const;
    bool Visible(int id) const;
    bool Enabled(int id) const;
    CRect Rect(int id) const;                     // in the dialog's client coordinates
    CRect ClientRect() const;
    CRect WindowRect() const;
    int FocusId() const;                          // 0 when no control of the dialog has it
    std::vector<std::string> Items(int id) const; // combo or list box items; list view first column
    int Selection(int id) const;                  // selected index, -1 for none
    std::string Cell(int id, int row, int column) const;
    int Position(int id) const;                   // spin, scroll bar, progress bar or slider
    // The colours a paint would use, after the control's and its dialog's
    // colour requests.
    COLORREF TextColor(int id) const;
    COLORREF BackColor(int id) const;
    bool CloseEnabled() const;                    // the title bar's close button
    // The colour shown at (x, y) of a control's client area (id 0: of the
    // dialog's), drawings of device contexts included.
    COLORREF Pixel(int id, int x, int y) const;

    bool SaveScreenshot(const std::string& pngPath) const;

private:
    HWND Control(int id) const;
    CWnd& m_wnd;
};
