#pragma once
// CDialog: a dialog built from a constant template, modal (DoModal) or
// modeless (Create). The template holds the English layout in dialog units;
// the language file may move, relabel and re-font it in OnInitDialog.
//
//   const DialogTemplate CDlgSleepMode::kTemplate = {
//       "IDD_DLG_SETSLEEPMODE", 139, 186, 95, "Sleep Mode", {"MS Shell Dlg", 8},
//       {
//           {IDC_CHECK_SETSLEEP, DlgCtl::CheckBox, "Disable sleep mode", 7, 7, 120, 10, WS_TABSTOP},
//           {IDC_EDIT_MINUTES, DlgCtl::Edit, "", 7, 22, 40, 14, ES_NUMBER | WS_TABSTOP},
//           {IDOK, DlgCtl::PushButton, "OK", 75, 74, 50, 14, BS_DEFPUSHBUTTON},
//           {IDCANCEL, DlgCtl::PushButton, "Cancel", 129, 74, 50, 14},
//       }};
#include <string>
#include <vector>

#include "platform/ui/Wnd.h"

class CDataExchange;

enum class DlgCtl {
    Static,      // text label (SS_*)
    GroupBox,    // frame with a caption around other controls
    PushButton,  // BS_DEFPUSHBUTTON for the default button
    CheckBox,    // an automatic check box (BS_AUTOCHECKBOX)
    RadioButton, // automatic; WS_GROUP starts a new group of radio buttons
    Edit,        // ES_READONLY, ES_NUMBER, ES_MULTILINE, ES_RIGHT, ...
    Spin,        // up-down arrows; UDS_AUTOBUDDY takes the row before as buddy
    ComboBox,    // CBS_DROPDOWNLIST (or CBS_DROPDOWN with an edit), CBS_SORT; cy is the drop-down height
    ListBox,
    ListView,    // report view with columns (LVS_REPORT)
    ScrollBar,   // SBS_HORZ or SBS_VERT
    Progress,
    Slider,
    Tab,         // the tab control of a property sheet (CTabCtrl)
};

struct DialogControl {
    UINT id;
    DlgCtl kind;
    const char* caption;
    int x, y, cx, cy;  // dialog units
    DWORD style = 0;   // WS_TABSTOP, WS_GROUP, WS_DISABLED, WS_HIDDEN and the kind's own styles
};

struct DialogFont {
    const char* face;
    int pointSize;
};

struct DialogTemplate {
    const char* name;  // resource name, the language file's section (IDD_...)
    UINT resourceId;
    int cx, cy;        // client size in dialog units
    const char* caption;
    DialogFont font;
    std::vector<DialogControl> controls;  // in tab order
    DWORD style = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
};

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog; returns its result (IDOK, IDCANCEL,
    // ...) or -1 when the window could not be made.
    virtual INT_PTR DoModal();
    // Makes the dialog modeless; DestroyWindow ends it. As on Windows, it is
    // shown at once when the template's style holds WS_VISIBLE, else by
    // ShowWindow(SW_SHOW).
    virtual BOOL Create(CWnd* parent = nullptr);
    // Ends a modal dialog with `result`; hides a modeless one.
    void EndDialog(int result);
    BOOL IsModal() const;

    // Moves the data between the controls and the members through
    // DoDataExchange. On a failed validation the dialog stays, the focus is
    // on the offending control and the result is FALSE.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Converts dialog units into pixels with this dialog's base units.
    void MapDialogRect(LPRECT rect) const;
    // Horizontal and vertical base units of the dialog font, in pixels.
    CSize GetBaseUnits() const;

    // Moves the focus to a control (and selects an edit's whole text).
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    UINT GetDefID() const;

    const DialogTemplate& GetTemplate() const { return m_template; }
    CWnd* GetOwner() const { return m_parent; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Called once the window and its controls exist. The base moves the
    // members into the controls (UpdateData(FALSE)) and returns TRUE, which
    // puts the focus on the first control that takes it.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx) {}
    // The base validates (UpdateData(TRUE)) and ends the dialog with IDOK.
    virtual void OnOK();
    // The base ends the dialog with IDCANCEL.
    virtual void OnCancel();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The close button: IDCANCEL, unless the dialog's Cancel button is disabled.
    void OnClose() override;
    // Makes the dialog a hidden window inside `parent` (a page of a property
    // sheet) instead of one of its own, and initialises it; the caller
    // places and shows it.
    BOOL CreateInside(CWnd* parent);

private:
    friend struct HWND__;
    friend class DialogTester;
    BOOL CreateWindowAndControls(CWnd* parent, bool inside = false);
    BOOL RunInitDialog();

    const DialogTemplate& m_template;
    CWnd* m_parent;
    int m_nModalResult = -1;  // what EndDialog gave; -1 while none
};
