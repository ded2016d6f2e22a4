// The sample dialog end to end: its texts from the language file in
// OnInitDialog, its values through the translated data exchange, and a
// picture of it in English and translated.
#include <gtest/gtest.h>

#include "platform/ui/DialogTester.h"
#include "resources/AppIniFixture.h"
#include "resources/CSampleDlg.h"
#include "resources/SampleDlgResource.h"
#include "support/ScriptedMessages.h"

namespace sample_dialog_test {
namespace {

// Control rows read "text, x, y, width, height" in dialog units, keyed by the control's name; a
// row that starts with a comma supplies a place but no text. In IDC_RADIO_BACK, 230 and 22 are the
// corner and 45 by 10 the size, which the test below turns into a rectangle. ID_FONT starts with
// the face name and the height. The [Message] section translates the entries the dialog fills in
// itself and the range message of the data exchange.
const char kGerman[] =
    "; sample translation\r\n"
    "[IDD_DLG_SAMPLE]\r\n"
    "ID_TITLE=Beispiel-Einstellungen, 0, 0, 280, 212\r\n"
    "ID_FONT=\"DejaVu Serif\",-13,0,0,0,400,0,0,0,1,0,0,0,0\r\n"
    "IDC_STATIC_INFO=Einstellungen des Beispielscanners:, 7, 6, 200, 10\r\n"
    "IDC_GROUP_SETTINGS=Werte, 7, 18, 170, 102\r\n"
    "IDC_STATIC_MINUTES=Minuten:, 14, 31, 60, 10\r\n"
    "IDC_EDIT_MINUTES=, 80, 30, 40, 14\r\n"
    "IDC_SPIN_MINUTES=, 120, 30, 10, 14\r\n"
    "IDC_STATIC_GAIN=Verstärkung:, 14, 49, 60, 10\r\n"
    "IDC_EDIT_GAIN=, 80, 48, 50, 14\r\n"
    "IDC_STATIC_NAME=Name:, 14, 67, 60, 10\r\n"
    "IDC_EDIT_NAME=, 80, 66, 90, 14\r\n"
    "IDC_STATIC_LEVEL=Pegel:, 14, 85, 60, 10\r\n"
    "IDC_EDIT_LEVEL=, 80, 84, 40, 14\r\n"
    "IDC_CHECK_BUZZER=&Summer, 14, 102, 70, 10\r\n"
    "IDC_RADIO_FRONT=&Vorne, 185, 22, 40, 10\r\n"
    "IDC_RADIO_BACK=&Hinten, 230, 22, 45, 10\r\n"
    "IDC_STATIC_COLOR=Farbe:, 185, 37, 40, 10\r\n"
    "IDC_COMBO_COLOR=, 185, 48, 88, 60\r\n"
    "IDC_LIST_MODES=, 185, 66, 88, 40\r\n"
    "IDC_LIST_VALUES=, 7, 124, 170, 50\r\n"
    "IDC_SCROLLBAR_OFFSET=, 185, 110, 88, 10\r\n"
    "IDC_PROGRESS_RUN=, 185, 124, 88, 10\r\n"
    "IDC_SLIDER_SPEED=, 185, 138, 88, 16\r\n"
    "IDC_EDIT_STATUS=Bereit, 7, 178, 266, 12\r\n"
    "IDC_BUTTON_START=&Start, 7, 194, 50, 14\r\n"
    "IDOK=OK, 169, 194, 50, 14\r\n"
    "IDCANCEL=Abbrechen, 223, 194, 50, 14\r\n"
    "[Message]\r\n"
    "IDS_COLOR_RED=Rot\r\n"
    "IDS_COLOR_GREEN=Grün\r\n"
    "IDS_COLOR_BLUE=Blau\r\n"
    "IDS_COLOR_WHITE=Weiß\r\n"
    "IDS_TEST_NONE=Keiner\r\n"
    "IDS_TEST_FEED=Einzug\r\n"
    "IDS_TEST_FEED2=Einzug ohne Papier\r\n"
    "IDS_TEST_AGING=Dauerlauf\r\n"
    "IDS_STRING_OFFSET=Versatz\r\n"
    "IDS_STRING_SLICE=Schwelle\r\n"
    "IDS_STR_COMPLETE=Fertig\r\n"
    "AFX_IDP_PARSE_INT_RANGE=Geben Sie eine ganze Zahl zwischen %1 und %2 ein.\r\n";

class SampleDialogTest : public AppIniFixture {};

TEST_F(SampleDialogTest, EnglishRunAndScreenshot) {
    CSampleDlg dlg;
    // RunModal drives the open dialog through the lambda and returns the closing code. The members
    // of dlg are therefore checked after it, once OK has carried the controls' contents over.
    const INT_PTR result = DialogTester::RunModal(dlg, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Sample Settings");
        EXPECT_EQ(t.Text(IDC_EDIT_MINUTES), "5");
        EXPECT_EQ(t.Text(IDC_EDIT_GAIN), "1");
        EXPECT_EQ(t.Selection(IDC_COMBO_COLOR), 1);
        EXPECT_TRUE(t.Checked(IDC_CHECK_BUZZER));
        EXPECT_TRUE(t.Click(IDC_BUTTON_START));
        EXPECT_EQ(t.Text(IDC_EDIT_STATUS), "Complete");
        // Taken before the typing below, so the picture shows the starting values together with
        // the finished status line.
        EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / "resources_sample_english.png").string()));
        t.Type(IDC_EDIT_MINUTES, "7");
        t.Type(IDC_EDIT_GAIN, "2.25");
        t.Choose(IDC_COMBO_COLOR, 3);
        t.Click(IDC_RADIO_BACK);
        t.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nMinutes, 7);
    EXPECT_DOUBLE_EQ(dlg.m_dGain, 2.25);
    EXPECT_EQ(dlg.m_nColor, 3);
    // Sides and colours are zero-based positions: the second radio button gives 1, and choice 3 is
    // the fourth colour.
    EXPECT_EQ(dlg.m_nSide, 1);
    EXPECT_EQ(dlg.m_nStartClicks, 1);
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST_F(SampleDialogTest, TranslatedRunAndScreenshot) {
    // The language has to be in place before the dialog opens, because OnInitDialog is where the
    // texts and positions are taken from it.
    UseLanguage(kGerman);
    ScriptedMessages messages;
    // Scripted before RunModal because the box appears inside the click on OK, while the dialog is
    // still running. The limits 1 and 10 fill the %1 and %2 of the German text.
    messages.Expect("Geben Sie eine ganze Zahl zwischen 1 und 10 ein.", IDOK);
    CSampleDlg dlg;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Beispiel-Einstellungen");
        EXPECT_EQ(t.Text(IDC_CHECK_BUZZER), "&Summer");
        EXPECT_EQ(t.Text(IDCANCEL), "Abbrechen");
        EXPECT_EQ(t.Items(IDC_COMBO_COLOR), (std::vector<std::string>{"Rot", "Grün", "Blau", "Weiß"}));
        // From the row "230, 22, 45, 10": right is 230 + 45 = 275 and bottom is 22 + 10 = 32.
        // MapDialogRect turns dialog units into pixels by the dialog's own font, so the conversion
        // is done on the open dialog, after the font of the file has been applied.
        CRect expected(230, 22, 275, 32);
        dlg.MapDialogRect(&expected);
        EXPECT_EQ(t.Rect(IDC_RADIO_BACK), expected);
        // The file's font, larger than the template's, so that the picture shows it.
        LOGFONTA lf{};
        // A failed ASSERT leaves the lambda here, before the next line would go through a null
        // font.
        ASSERT_NE(dlg.GetDlgItem(IDC_EDIT_NAME)->GetFont(), nullptr);
        dlg.GetDlgItem(IDC_EDIT_NAME)->GetFont()->GetLogFont(&lf);
        EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
        EXPECT_EQ(lf.lfHeight, -13);
        EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / "resources_sample_translated.png").string()));
        // 11 is just above the upper limit and is refused; 10, typed further down, is the limit
        // itself and is accepted, so the range includes its ends.
        t.Type(IDC_EDIT_MINUTES, "11");
        t.Click(IDOK);  // refused in German, the dialog stays open
        EXPECT_TRUE(t.IsOpen());
        // The refusal puts the focus back on the field that holds the bad value.
        EXPECT_EQ(t.FocusId(), static_cast<int>(IDC_EDIT_MINUTES));
        t.Type(IDC_EDIT_MINUTES, "10");
        t.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nMinutes, 10);
    // Nothing left pending means the refusal message was really shown.
    EXPECT_EQ(messages.pending(), 0u);
}

// A language file without this dialog's section, or a broken one, leaves
// the English layout.
TEST_F(SampleDialogTest, MissingOrMalformedSectionKeepsEnglish) {
    // Three ways to fail: a title under another section, rows with empty or too few numbers, and
    // bytes that form no language file. The middle one has a readable "Weiter" for IDOK, yet the
    // button must stay "OK": a row with a bad number gives up its text as well as its place.
    for (const char* file : {"[Other]\nID_TITLE=Nope, 0, 0, 10, 10\n",
                             "[IDD_DLG_SAMPLE]\nID_TITLE=Broken,,,\nID_FONT=Arial,1,2\nIDOK=Weiter,1,,2,3\n",
                             "\x01\x02\xFF garbage"}) {
        SCOPED_TRACE(file);
        UseLanguage(file);
        CSampleDlg dlg;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Sample Settings");
            EXPECT_EQ(t.Text(IDOK), "OK");
            // The English place of the button, 50 by 14 units at x 149. The German file above puts
            // it at 169, so this rectangle tells the two layouts apart.
            CRect ok(149, 194, 199, 208);
            dlg.MapDialogRect(&ok);
            EXPECT_EQ(t.Rect(IDOK), ok);
            t.Click(IDCANCEL);
        });
    }
}

}  // namespace

}  // namespace sample_dialog_test
