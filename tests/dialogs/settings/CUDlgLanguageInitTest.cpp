// The factory reset's language choice: the box starts clear, and the state
// it had when the dialog closed is what the opener reads, whichever way the
// dialog closed.
#include <gtest/gtest.h>

#include "SettingsDialogFixture.h"
#include "dialogs/settings/CUDlgLanguageInit.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_language_init_test {
namespace {

// Opens the dialog once for each row of a table, closes it by the row's button, and compares
// RunModal's result and m_nLangInit with the row. The member is read after the dialog has closed,
// so the dialog must have copied the box into it by then.
constexpr int kCheck = static_cast<int>(IDC_CHECK_LANG_INIT);

class LanguageInitDialog : public SettingsDialog {};

TEST_F(LanguageInitDialog, KeepsTheCheckStateForTheOpener) {
    struct Case {
        const char* name;
        bool check;
        int button;
        INT_PTR result;
        // Cancel keeps BST_CHECKED just as OK does, so the state alone does not tell how the
        // dialog closed.
        int state;
    } cases[] = {
        {"ok_checked", true, IDOK, IDOK, BST_CHECKED},
        {"ok_clear", false, IDOK, IDOK, BST_UNCHECKED},
        {"cancel_checked", true, IDCANCEL, IDCANCEL, BST_CHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each row, so a box checked in the row before cannot carry over.
        CUDlgLanguageInit dlg;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            EXPECT_EQ(t.Title(), "Initialization setting");
            EXPECT_FALSE(t.Checked(kCheck));
            if (c.check) {
                EXPECT_TRUE(t.Click(kCheck));
            }
            EXPECT_EQ(t.Checked(kCheck), c.check);
            if (c.check && c.button == IDOK) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("language_init", "checked")));
            }
            EXPECT_TRUE(t.Click(c.button));
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dlg.m_nLangInit, c.state);
        EXPECT_TRUE(WireLog::Get().Commands().empty()) << "the dialog sends nothing";
    }
}

}  // namespace

}  // namespace cu_dlg_language_init_test
