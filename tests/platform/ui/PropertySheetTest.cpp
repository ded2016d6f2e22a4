// Property sheets: pages on tabs laid out in the tab control's display area,
// made when first shown, and the sheet's buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/PropertySheet.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace property_sheet_test {
namespace {

constexpr UINT IDC_EDIT_VALUE = 3001;
constexpr UINT IDC_CHECK_OPTION = 3002;

const DialogTemplate kGeneralPage = {
    "IDD_PAGE_GENERAL", 0, 180, 80, "General", {"MS Shell Dlg", 8},
    {
        {IDC_EDIT_VALUE, DlgCtl::Edit, "", 7, 7, 80, 14, ES_NUMBER | WS_TABSTOP},
        {IDC_CHECK_OPTION, DlgCtl::CheckBox, "&Option", 7, 28, 80, 10, WS_TABSTOP},
    }};
const DialogTemplate kAdvancedPage = {
    "IDD_PAGE_ADVANCED", 0, 150, 100, "Advanced", {"MS Shell Dlg", 8},
    {{IDC_CHECK_OPTION, DlgCtl::CheckBox, "&Expert mode", 7, 7, 100, 10, WS_TABSTOP}}};

class CountingPage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    int m_activations = 0;
    int m_value = 5;
    // A page may refuse to be shown.
    bool m_refuseShowing = false;
    BOOL OnSetActive() override {
        ++m_activations;
        return !m_refuseShowing;
    }
    // A page may refuse to be left for a reason of its own.
    bool m_refuseLeaving = false;
    BOOL OnKillActive() override { return !m_refuseLeaving && CPropertyPage::OnKillActive(); }

protected:
    void DoDataExchange(CDataExchange* dx) override {
        if (GetDlgItem(IDC_EDIT_VALUE)) {
            DDX_Text(dx, IDC_EDIT_VALUE, m_value);
            DDV_MinMaxInt(dx, m_value, 1, 9);
        }
    }
};

TEST(PropertySheetTest, PagesFillTheTabsDisplayAreaAndAreMadeWhenShown) {
    CountingPage general(kGeneralPage), advanced(kAdvancedPage);
    advanced.m_psp.dwFlags |= PSP_USETITLE;
    advanced.m_psp.pszTitle = "Expert";
    CPropertySheet sheet("Scanner Settings");
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    const INT_PTR result = DialogTester::RunModal(sheet, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Scanner Settings");
        CTabCtrl* tab = sheet.GetTabControl();
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(tab->GetItemCount(), 2);
        char label[32];
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = label;
        item.cchTextMax = sizeof label;
        ASSERT_TRUE(tab->GetItem(1, &item));
        EXPECT_STREQ(label, "Expert");  // the page's own title in place of its caption
        tab->GetItem(0, &item);
        EXPECT_STREQ(label, "General");

        // The first page shows in the display area, the largest page fits it.
        ASSERT_TRUE(general.IsWindow());
        EXPECT_FALSE(advanced.IsWindow());
        EXPECT_EQ(general.m_activations, 1);
        EXPECT_EQ(general.GetParent(), &sheet);
        CRect area = t.Rect(AFX_IDC_TAB_CONTROL);
        tab->AdjustRect(FALSE, area);
        CRect page;
        general.GetWindowRect(page);
        sheet.ScreenToClient(page);
        EXPECT_EQ(page, area);
        CRect largest(0, 0, 180, 100);
        general.MapDialogRect(largest);
        EXPECT_EQ(page.Size(), largest.Size());

        // The buttons, right-aligned below the tab control.
        const CRect tabRect = t.Rect(AFX_IDC_TAB_CONTROL);
        for (int id : {IDOK, IDCANCEL, static_cast<int>(IDHELP)}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(t.Visible(id));
            EXPECT_GT(t.Rect(id).top, tabRect.bottom);
        }
        EXPECT_EQ(t.Rect(IDHELP).right, tabRect.right);
        EXPECT_LT(t.Rect(IDOK).right, t.Rect(IDCANCEL).left);

        EXPECT_TRUE(t.Choose(AFX_IDC_TAB_CONTROL, 1));
        ASSERT_TRUE(advanced.IsWindow());
        EXPECT_EQ(sheet.GetActivePage(), &advanced);
        EXPECT_EQ(advanced.m_activations, 1);
        EXPECT_FALSE(general.IsWindowVisible());
        EXPECT_TRUE(advanced.IsWindowVisible());
        EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / "ui_property_sheet.png").string()));
        t.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(general.IsWindow());  // the pages go with their sheet
    EXPECT_FALSE(advanced.IsWindow());
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

// Leaving a page takes its values, and OK those of the page shown; a page
// that refuses them keeps the sheet open, showing that page.
TEST(PropertySheetTest, PagesTakeTheirValuesOnLeavingAndOnOk) {
    CountingPage general(kGeneralPage), advanced(kAdvancedPage);
    CPropertySheet sheet("Scanner Settings", nullptr, 1);
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    ScriptedMessages messages;
    messages.Expect("Enter an integer between 1 and 9.", IDOK).Expect("Enter an integer between 1 and 9.", IDOK);
    const INT_PTR result = DialogTester::RunModal(sheet, [&](DialogTester& t) {
        EXPECT_EQ(sheet.GetActivePage(), &advanced);  // the page asked for first
        EXPECT_FALSE(general.IsWindow());
        EXPECT_FALSE(t.Exists(IDHELP));               // no Help without PSH_HASHELP
        EXPECT_TRUE(t.Choose(AFX_IDC_TAB_CONTROL, 0));
        DialogTester page(general);
        EXPECT_EQ(page.Text(IDC_EDIT_VALUE), "5");
        EXPECT_TRUE(page.Type(IDC_EDIT_VALUE, "12"));
        EXPECT_TRUE(t.Choose(AFX_IDC_TAB_CONTROL, 1));  // refused: the page keeps the tab
        EXPECT_EQ(sheet.GetActivePage(), &general);
        EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
        t.Click(IDOK);
        EXPECT_TRUE(t.IsOpen());
        EXPECT_EQ(sheet.GetActivePage(), &general);
        EXPECT_TRUE(page.Type(IDC_EDIT_VALUE, "7"));
        // OK asks the shown page's own check, not only its data exchange.
        general.m_refuseLeaving = true;
        t.Click(IDOK);
        EXPECT_TRUE(t.IsOpen());
        general.m_refuseLeaving = false;
        const int advancedShown = advanced.m_activations;
        t.Click(IDOK);
        EXPECT_EQ(advanced.m_activations, advancedShown);  // no other page is shown for OK
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(general.m_value, 7);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST(PropertySheetTest, APageThatRefusesToBeShownLeavesThePageShownBefore) {
    CountingPage general(kGeneralPage), advanced(kAdvancedPage);
    advanced.m_refuseShowing = true;
    CPropertySheet sheet("Scanner Settings");
    sheet.AddPage(&general);
    sheet.AddPage(&advanced);
    DialogTester::RunModal(sheet, [&](DialogTester& t) {
        struct Way {
            const char* name;
            std::function<void()> choose;
        };
        const Way ways[] = {
            {"the tab clicked", [&] { EXPECT_TRUE(t.Choose(AFX_IDC_TAB_CONTROL, 1)); }},
            {"asked by the program", [&] { EXPECT_FALSE(sheet.SetActivePage(&advanced)); }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const int asked = advanced.m_activations;
            way.choose();
            EXPECT_EQ(advanced.m_activations, asked + 1);
            EXPECT_EQ(sheet.GetActivePage(), &general);
            EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
            EXPECT_TRUE(general.IsWindowVisible());
            EXPECT_FALSE(advanced.IsWindowVisible());
        }
        advanced.m_refuseShowing = false;
        EXPECT_TRUE(t.Choose(AFX_IDC_TAB_CONTROL, 1));
        EXPECT_EQ(sheet.GetActivePage(), &advanced);
        EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
        EXPECT_FALSE(general.IsWindowVisible());
        EXPECT_TRUE(advanced.IsWindowVisible());
        t.Click(IDOK);
    });
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

}  // namespace

}  // namespace property_sheet_test
