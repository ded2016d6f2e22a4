#pragma once
// The controls of a dialog. GetDlgItem gives an object of the control's own
// class (a combo box row gives a CComboBox), so the framework's casts
// `static_cast<CComboBox*>(GetDlgItem(IDC_COMBO))` hold; a member bound with
// DDX_Control is the same window seen through the member.
#include <string>

#include "platform/ui/Wnd.h"

constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

class CStatic : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const;           // BST_UNCHECKED, BST_CHECKED
    void SetCheck(int check);
    void Click();                   // as if the user clicked it
};

class CEdit : public CWnd {
public:
    void SetLimitText(UINT maxChars);  // 0: the largest
    UINT GetLimitText() const;
    void LimitText(UINT maxChars) { SetLimitText(maxChars); }
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void SetSel(int startChar, int endChar, BOOL noScroll = FALSE);  // (0, -1): all
    void GetSel(int& startChar, int& endChar) const;
    void ReplaceSel(const std::string& text, BOOL canUndo = FALSE);
    int GetLineCount() const;
};

class CSpinButtonCtrl : public CWnd {
public:
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int pos);            // returns the previous position
    int GetPos() const;             // the position (from the buddy's text with UDS_SETBUDDYINT)
    int GetPos32(BOOL* error = nullptr) const;
};

class CComboBox : public CWnd {
public:
    int AddString(const std::string& text);        // with CBS_SORT: at its sorted place
    int InsertString(int index, const std::string& text);  // -1: at the end
    int DeleteString(UINT index);                  // returns the count left, CB_ERR
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;                         // CB_ERR when none
    int SetCurSel(int index);                      // -1 clears; CB_ERR when out of range
    int GetLBText(int index, std::string& text) const;  // length or CB_ERR
    int GetLBTextLen(int index) const;
    int FindString(int startAfter, const std::string& prefix) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SelectString(int startAfter, const std::string& prefix);
    int SetItemData(int index, DWORD data);
    DWORD GetItemData(int index) const;
    BOOL LimitText(int maxChars);
};

class CListBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;
    int FindString(int startAfter, const std::string& prefix) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    int SelectString(int startAfter, const std::string& prefix);
};

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr int LVNI_ALL = 0;
constexpr int LVNI_SELECTED = 2;

class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    std::string GetColumnHeading(int column) const;
    BOOL SetColumnHeading(int column, const std::string& heading);

    int InsertItem(int item, const std::string& text);  // returns the index, -1 on failure
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, int flags) const;  // LVNI_SELECTED: the next selected after start
    int GetSelectionMark() const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
};

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// A scroll bar only reports what the user does (WM_HSCROLL/WM_VSCROLL to the
// parent); the parent moves it with SetScrollPos, as on Windows.
class CScrollBar : public CWnd {
public:
    int SetScrollPos(int pos, BOOL redraw = TRUE);  // returns the previous position
    int GetScrollPos() const;
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int* minPos, int* maxPos) const;
    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const;
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);   // returns the previous position
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();          // advances by the step, wrapping to the start past the end
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    void GetRange(int& minPos, int& maxPos) const;
    void SetPos(int pos);
    int GetPos() const;
};
