/*
 * Runs a tabbed dialog whose pages are dialogs themselves. DoModal and Create first build the
 * template from the caption, flags and pages; OnInitDialog then sizes the sheet, makes the tabs
 * and shows the start page. A tab click reaches OnNotify, which lets the old page take its values
 * before SetActivePage shows the new one. Tab indexes and m_pages indexes must stay equal, as both
 * methods use one for the other.
 */
#include "platform/ui/PropertySheet.h"

#include <algorithm>

#include "platform/ui/Controls.h"

// ---------------------------------------------------------------- CPropertyPage

CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate) : CDialog(dialogTemplate) {}

std::string CPropertyPage::GetTitle() const {
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) return m_psp.pszTitle;
    const char* caption = GetTemplate().caption;
    return caption ? caption : "";
}

// ---------------------------------------------------------------- CPropertySheet

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, UINT selectPage)
    : CDialog(sheetTemplate, parent), m_strCaption(caption) {
    m_psh.nStartPage = selectPage;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // A page is held once at most, so GetPageIndex names a single tab for it.
    if (!page || GetPageIndex(page) >= 0) return;
    m_pages.push_back(page);
    if (IsWindow()) GetTabControl()->InsertItem(GetPageCount() - 1, page->GetTitle().c_str());
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_active >= 0 ? m_active : static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CTabCtrl* CPropertySheet::GetTabControl() const { return static_cast<CTabCtrl*>(GetDlgItem(AFX_IDC_TAB_CONTROL)); }

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) return FALSE;
    if (!IsWindow()) {  // before the sheet is made: the page it starts with
        m_psh.nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (!page->IsWindow() && !page->CreateInside(this)) return FALSE;
    CTabCtrl* tab = GetTabControl();
    // The tab control's rectangle is taken in screen coordinates, turned into the sheet's own,
    // then shrunk to the display area below the tabs.
    CRect area;
    tab->GetWindowRect(area);
    ScreenToClient(area);
    tab->AdjustRect(FALSE, area);
    page->MoveWindow(area);
    // The page hears before it is shown, and may refuse: then the page shown
    // so far stays, with its tab selected.
    if (!page->OnSetActive()) {
        if (m_active >= 0) tab->SetCurSel(m_active);
        return FALSE;
    }
    // At the first selection m_active is still -1, so old is the start page, usually this very
    // page, or null when nStartPage lies past the last page.
    if (CPropertyPage* old = GetActivePage(); old && old != page && old->IsWindow()) old->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    tab->SetCurSel(index);
    m_active = index;
    return TRUE;
}

// Runs before each opening and assigns the control list anew, so reopening a sheet does not pile
// up buttons.
void CPropertySheet::BuildTemplate() {
    sheetTemplate.name = nullptr;
    sheetTemplate.resourceId = 0;
    sheetTemplate.cx = 1;  // Layout sizes the sheet to its largest page
    sheetTemplate.cy = 1;
    // Borrows the string's buffer, so m_strCaption must not change while the template is in use.
    sheetTemplate.caption = m_strCaption.c_str();
    sheetTemplate.font = m_pages.empty() ? DialogFont{"MS Shell Dlg", 8} : m_pages.front()->GetTemplate().font;
    sheetTemplate.controls = {
        {AFX_IDC_TAB_CONTROL, DlgCtl::Tab, "", 7, 7, 1, 1, WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 0, 0, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 0, 0, 50, 14, WS_TABSTOP},
    };
    if (m_psh.dwFlags & PSH_HASHELP)
        sheetTemplate.controls.push_back({IDHELP, DlgCtl::PushButton, "&Help", 0, 0, 50, 14, WS_TABSTOP});
}

INT_PTR CPropertySheet::DoModal() {
    BuildTemplate();
    return CDialog::DoModal();
}

BOOL CPropertySheet::Create(CWnd* parent) {
    BuildTemplate();
    return CDialog::Create(parent);
}

void CPropertySheet::Layout() {
    // The display area fits the largest page; 7 dialog units of margin
    // around the tab control, the buttons right-aligned below it.
    CSize pageSize;
    // Only templates are measured, as pages get their windows later. Width and height are
    // maximised apart: pages of 200 by 100 and 150 by 180 pixels give 200 by 180.
    for (const CPropertyPage* page : m_pages) {
        CRect r(0, 0, page->GetTemplate().cx, page->GetTemplate().cy);
        page->MapDialogRect(r);
        pageSize.cx = std::max(pageSize.cx, r.Width());
        pageSize.cy = std::max(pageSize.cy, r.Height());
    }
    CRect margin(0, 0, 7, 7), button(0, 0, 50, 14), gap(0, 0, 4, 4);
    MapDialogRect(margin);
    MapDialogRect(button);
    MapDialogRect(gap);
    CTabCtrl* tab = GetTabControl();
    // Starts as the display area. AdjustRect grows it to the whole control, which pushes its
    // corner past the margin, and OffsetRect moves it back: with a margin of 10 and a left edge
    // now at 6, it shifts by 4.
    CRect tabRect(margin.right, margin.bottom, margin.right + pageSize.cx, margin.bottom + pageSize.cy);
    tab->AdjustRect(TRUE, tabRect);
    tabRect.OffsetRect(margin.right - tabRect.left, margin.bottom - tabRect.top);
    tab->MoveWindow(tabRect);
    const int top = tabRect.bottom + margin.bottom;
    int right = tabRect.right;
    // Placed from the right edge leftwards, so they read OK, Cancel, Help. A missing Help button
    // leaves no hole: with right at 400, width 75 and gap 6, Cancel starts at 325 and OK at 244.
    for (UINT id : {IDHELP, static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDOK)}) {
        CWnd* b = GetDlgItem(static_cast<int>(id));
        if (!b) continue;
        b->MoveWindow(right - button.Width(), top, button.Width(), button.Height());
        right -= button.Width() + gap.Width();
    }
    CRect window;
    GetWindowRect(window);
    CRect client;
    GetClientRect(client);
    // Window size less client size is the frame and title bar, which is added to the space the
    // contents need.
    MoveWindow(window.left, window.top, window.Width() - client.Width() + tabRect.right + margin.right,
               window.Height() - client.Height() + top + button.Height() + margin.bottom, FALSE);
    CenterWindow();
}

BOOL CPropertySheet::OnInitDialog() {
    CDialog::OnInitDialog();
    Layout();
    for (int i = 0; i < GetPageCount(); ++i)
        GetTabControl()->InsertItem(i, m_pages[static_cast<size_t>(i)]->GetTitle().c_str());
    m_active = -1;
    // A start page past the end becomes the last page: 5 with three pages opens page 2. Without
    // pages the index is -1, which SetActivePage turns down.
    SetActivePage(std::min(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1));
    return TRUE;
}

void CPropertySheet::OnOK() {
    // The pages left before took their values on leaving; the one shown
    // takes its own now, through its own leaving check.
    CPropertyPage* page = m_active >= 0 ? GetActivePage() : nullptr;
    // With no page shown, page is null, since GetActivePage would name the start page instead. A
    // refusal leaves the sheet open.
    if (page && page->IsWindow() && !page->OnKillActive()) return;
    EndDialog(IDOK);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == TCN_SELCHANGE && header->idFrom == AFX_IDC_TAB_CONTROL) {
        CTabCtrl* tab = GetTabControl();
        // The tab control has already moved its selection here, while m_active still names the
        // page shown; a refusal therefore has to set the tab back.
        const int chosen = tab->GetCurSel();
        // The page left behind must take its values first, else it stays.
        if (CPropertyPage* old = GetActivePage(); old && old->IsWindow() && chosen != m_active && !old->OnKillActive())
            tab->SetCurSel(m_active);
        else
            SetActivePage(chosen);
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// Only the windows go; the page objects belong to the opener. Pages whose tab was not selected may
// have no window to destroy.
void CPropertySheet::OnDestroy() {
    for (CPropertyPage* page : m_pages)
        if (page->IsWindow()) page->DestroyWindow();
    m_active = -1;
    CDialog::OnDestroy();
}
