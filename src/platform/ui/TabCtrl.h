#pragma once
// The tab control of a property sheet: a row of labelled tabs over a frame
// whose inside (the display area) shows the page of the selected tab.
#include "platform/ui/Wnd.h"

constexpr UINT TCIF_TEXT = 0x1;
constexpr UINT TCIF_PARAM = 0x8;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

// One tab; `mask` tells which fields count. GetItem copies the label into
// pszText, cut to cchTextMax - 1 bytes at a character boundary.
struct TCITEM {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};

class CTabCtrl : public CWnd {
public:
    int InsertItem(int item, LPCSTR text);  // returns the index, -1 on failure
    BOOL DeleteItem(int item);
    int GetItemCount() const;
    BOOL GetItem(int item, TCITEM* tcItem) const;
    BOOL SetItem(int item, TCITEM* tcItem);
    int GetCurSel() const;                  // -1 when there are no tabs
    int SetCurSel(int item);                // returns the previous selection, -1 on failure
    // larger FALSE: the window rectangle in, the display area out; TRUE: the
    // other way round. Both in the parent's client coordinates.
    void AdjustRect(BOOL larger, LPRECT rect) const;
};
