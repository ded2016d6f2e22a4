/*
 * Runs the About box modally and checks what it shows, first with the default texts and then with
 * texts from a language file. Each test hands RunModal a script that inspects the open dialog and
 * then closes it, with OK or with Escape.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AppFixture.h"
#include "app/AppResource.h"
#include "app/CAboutDlg.h"
#include "app/Environment.h"
#include "platform/ui/DialogTester.h"

namespace about_dlg_test {
namespace {

class AboutBox : public testing::Test, public AppEnvironment {
protected:
    // Runs after each test of the fixture, so a problem recorded by DialogTester fails a test
    // whose own checks passed.
    void TearDown() override { EXPECT_TRUE(DialogTester::TakeProblems().empty()); }
};

TEST_F(AboutBox, ShowsNameAndVersionAndHidesTheAbsentTool) {
    CAboutDlg dlg;
    dlg.m_bServiceMode = 1;
    const INT_PTR result = DialogTester::RunModal(dlg, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Harrowfeld");
        EXPECT_EQ(t.Text(IDC_STATIC_ABOUT_NAME), "Harrowfeld");
        EXPECT_EQ(t.Text(IDC_STATIC_VERSION), GetOwnFileVersion());
        EXPECT_EQ(t.Text(IDC_STATIC_VERSION), FormatFixedFileVersion(HF_VERSION));
        // The program's icon (resource 128) in the picture control.
        const CWnd* picture = t.Window().GetDlgItem(IDC_STATIC_ABOUT_ICON);
        // A failed ASSERT returns from the script alone, not from the test, and the click on OK
        // further down is then not reached.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture->GetIcon(TRUE)), std::uintptr_t{IDR_MAINFRAME});
        EXPECT_TRUE(t.Visible(IDC_STATIC_COPYRIGHT));
        EXPECT_TRUE(t.Visible(IDC_STATIC_IJG));
        // No network scanner setting tool here: its three controls are gone.
        for (int id : {IDC_STATIC_LANTOOL_NAME, IDC_STATIC_LANTOOL_VERSION_TITLE, IDC_STATIC_LANTOOL_VERSION}) {
            EXPECT_FALSE(t.Visible(id)) << id;
            EXPECT_FALSE(t.Enabled(id)) << id;
        }
        // Every control lies inside the box.
        const CRect client = t.ClientRect();
        for (const DialogControl& c : CAboutDlg::kTemplate.controls) {
            // Right and bottom are exclusive edges, so a control may end exactly on the client
            // area's border.
            const CRect r = t.Rect(static_cast<int>(c.id));
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << c.id;
        }
        t.SaveScreenshot((TestOutputDir() / "app_about_box.png").string());
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(AboutBox, TextsComeFromTheLanguageFile) {
    // The language is set before the dialog is made. The single IDS_APP_NAME entry must reach both
    // the title and the name line; of the dialog's own entries the script checks the text, not the
    // four numbers after it.
    UseLanguage(
        "[Message]\n"
        "IDS_APP_NAME=Harrowfeld Dienstprogramm\n"
        "[IDD_ABOUTBOX]\n"
        "IDC_STATIC_VERSION_TITLE=Fassung, 48, 30, 50, 8\n"
        "IDOK=Schliessen, 145, 226, 50, 14\n");
    CAboutDlg dlg;
    dlg.m_bServiceMode = 1;
    DialogTester::RunModal(dlg, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Harrowfeld Dienstprogramm");
        EXPECT_EQ(t.Text(IDC_STATIC_ABOUT_NAME), "Harrowfeld Dienstprogramm");
        EXPECT_EQ(t.Text(IDC_STATIC_VERSION_TITLE), "Fassung");
        EXPECT_EQ(t.Text(IDOK), "Schliessen");
        EXPECT_TRUE(t.PressEscape());
    });
}

}  // namespace

}  // namespace about_dlg_test
