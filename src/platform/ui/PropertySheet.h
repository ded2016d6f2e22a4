#pragma once
// Property sheets: a dialog with a tab control whose tabs show one page
// each, and the OK, Cancel and (with PSH_HASHELP) Help buttons below it.
// A page is a dialog of its own template, made inside the sheet when its
// tab is first selected.
//
//   CPropertySheet sheet("Settings");
//   sheet.AddPage(&generalPage);
//   sheet.AddPage(&networkPage);
//   sheet.DoModal();
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"

constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSH_HASHELP = 0x200;
constexpr UINT IDHELP = 9;
constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;

// What the sheet takes from a page: with PSP_USETITLE in dwFlags, pszTitle
// (which must live until the sheet has made the page's tab) is the tab's
// label in place of the template's caption.
struct PROPSHEETPAGE {
    DWORD dwSize = sizeof(PROPSHEETPAGE);
    DWORD dwFlags = 0;
    LPCSTR pszTitle = nullptr;
};

struct PROPSHEETHEADER {
    DWORD dwSize = sizeof(PROPSHEETHEADER);
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
};

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(const DialogTemplate& dialogTemplate);

    PROPSHEETPAGE m_psp;

    // The page's title: pszTitle with PSP_USETITLE, else the template's caption.
    std::string GetTitle() const;

    // Called each time the page is about to be shown, also when it is
    // activated again; FALSE keeps the page shown before.
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }

private:
    friend class CPropertySheet;
};

namespace ui_detail {
// The sheet's own template lives before its CDialog part, which keeps a
// reference to it.
struct SheetTemplate {
    DialogTemplate sheetTemplate{};
};
}  // namespace ui_detail

class CPropertySheet : private ui_detail::SheetTemplate, public CDialog {
public:
    explicit CPropertySheet(const std::string& caption, CWnd* parent = nullptr, UINT selectPage = 0);

    PROPSHEETHEADER m_psh;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;  // before the sheet is made: the start page
    int GetPageIndex(const CPropertyPage* page) const;
    // Shows the page (making it on first use), laid out in the tab
    // control's display area; selecting the active page lays it out again.
    // FALSE when the page cannot be made or its OnSetActive refuses.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    CTabCtrl* GetTabControl() const;

    INT_PTR DoModal() override;
    BOOL Create(CWnd* parent = nullptr) override;

protected:
    BOOL OnInitDialog() override;
    // OK: the page shown must take its values (the pages left before took
    // theirs on leaving); then IDOK.
    void OnOK() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    void BuildTemplate();
    void Layout();

    std::string m_strCaption;
    std::vector<CPropertyPage*> m_pages;  // the opener's; the sheet only shows them
    int m_active = -1;  // the page shown; -1 while the sheet has no window
};
