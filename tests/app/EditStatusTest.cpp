// The status box's colours and the combo filler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/CUEditStatus.h"
#include "app/FillComboFromStringIds.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTester.h"
#include "resources/StringIds.h"

namespace edit_status_test {
namespace {

constexpr UINT IDC_TEST_STATUS = 2001;
constexpr UINT IDC_TEST_COMBO = 2002;

// A box with one status field bound to the class, and a combo box.
class CStatusTestDlg : public CDialog {
public:
    CStatusTestDlg() : CDialog(kTemplate) {}
    CUEditStatus m_status;

protected:
    // Attaches m_status to the edit control when the dialog's data exchange runs. The tests
    // therefore touch m_status only inside the RunModal callback, while the window exists.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_TEST_STATUS, m_status); }

private:
    static const DialogTemplate kTemplate;
};

// CBS_SORT decides the item order the combo test expects, whatever order the ids are given in.
const DialogTemplate CStatusTestDlg::kTemplate = {
    "IDD_TEST_STATUS", 900, 160, 80, "Status", {"MS Shell Dlg", 8},
    {
        {IDC_TEST_STATUS, DlgCtl::Edit, "text", 7, 7, 146, 30, ES_MULTILINE | ES_READONLY},
        {IDC_TEST_COMBO, DlgCtl::ComboBox, "", 7, 42, 100, 60, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 103, 60, 50, 14},
    }};

class EditStatus : public testing::Test, public AppEnvironment {
protected:
    // Takes whatever problems the dialog tester recorded and fails the test on any, so none
    // carries over to the next test.
    void TearDown() override { EXPECT_TRUE(DialogTester::TakeProblems().empty()); }
};

TEST_F(EditStatus, OnlyStatusOneShowsTheTextInRed) {
    struct Case {
        int status;
        COLORREF text;
    };
    // The values 2 and -1 show that red depends on equality with 1, not on being non-zero or
    // positive. Placing 2 straight after 1 also checks that the text turns black again.
    const std::vector<Case> cases = {{0, RGB(0, 0, 0)}, {1, RGB(255, 0, 0)}, {2, RGB(0, 0, 0)}, {-1, RGB(0, 0, 0)}};
    CStatusTestDlg dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(dlg.m_status.m_nStatus, 0);
        for (const Case& c : cases) {
            dlg.m_status.m_nStatus = c.status;
            // The status is a plain field, so the text is set after it and the colours are read
            // only once the control has been updated.
            dlg.m_status.SetWindowText("refreshed");
            EXPECT_EQ(t.TextColor(IDC_TEST_STATUS), c.text) << c.status;
            EXPECT_EQ(t.BackColor(IDC_TEST_STATUS), GetSysColor(COLOR_WINDOW)) << c.status;
        }
        t.Click(IDCANCEL);
    });
}

TEST_F(EditStatus, TheComboGetsTheTextsOfItsIdsUpToTheFirstZero) {
    // Only red is translated. Green and blue have no entry in the language file and must keep
    // their built-in English texts.
    UseLanguage("[Message]\nIDS_COLOR_RED=Rot\n");
    struct Case {
        const char* name;
        std::vector<UINT> ids;
        std::vector<std::string> items;  // the combo sorts
    };
    // Id 1 has no text but still adds an item, an empty one that sorts first. In the second list,
    // blue lies behind the zero and must not appear.
    const std::vector<Case> cases = {
        {"colours", {IDS_COLOR_RED, IDS_COLOR_GREEN, IDS_COLOR_BLUE, 0}, {"Blue", "Green", "Rot"}},
        {"ends at the first zero", {IDS_COLOR_GREEN, 0, IDS_COLOR_BLUE, 0}, {"Green"}},
        {"empty list", {0, IDS_COLOR_BLUE, 0}, {}},
        {"id without a text", {IDS_COLOR_BLUE, 1, 0}, {"", "Blue"}},
    };
    CStatusTestDlg dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_TEST_COMBO));
        // This item must be gone after the first fill. The same combo serves all cases, so each
        // one also checks that the previous items were cleared.
        combo->AddString("left over");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FillComboFromStringIds(combo, c.ids.data());
            EXPECT_EQ(t.Items(IDC_TEST_COMBO), c.items);
        }
        FillComboFromStringIds(nullptr, cases[0].ids.data());  // nothing to fill: no harm
        t.Click(IDCANCEL);
    });
}

}  // namespace

}  // namespace edit_status_test
