// Titles, sizes, captions, positions and fonts of a dialog from its section
// of the language file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/Gdi.h"
#include "resources/AppIniFixture.h"
#include "resources/CSampleDlg.h"
#include "resources/SampleDlgResource.h"

namespace dialog_texts_test {
namespace {

// Applies entries of a language file's dialog section to an open sample dialog and checks what the
// window then shows. A test writes the section with UseLanguage, applies a row through AppIni(),
// then reads title, rects, captions or fonts back from the controls. Expected rects start as
// dialog units and go through the dialog's own mapping, so they compare in pixels. The dialog
// lives for a whole test, so later steps start from what earlier ones left behind.
const _res_def kTitle{0, "IDD_DLG_SAMPLE", "ID_TITLE"};
const _res_def kFont{0, "IDD_DLG_SAMPLE", "ID_FONT"};
// The id picks the control in the dialog and the key picks the entry in the file. The two are
// independent, so a test can pair a real key with an id that no control has.
_res_def Row(UINT id, const char* key) { return {id, "IDD_DLG_SAMPLE", key}; }

// The template row of a control.
const DialogControl& TemplateRow(UINT id) {
    for (const DialogControl& row : CSampleDlg::kTemplate.controls)
        if (row.id == id) return row;
    // A wrong id ends the test here instead of comparing against some other control's place.
    throw std::logic_error("no such row");
}

// Takes position and size but maps corners, because MapDialogRect converts a rect in place. The
// dialog must already have its window, whose units are used.
CRect Pixels(const CDialog& dlg, int x, int y, int cx, int cy) {
    CRect rect(x, y, x + cx, y + cy);
    dlg.MapDialogRect(&rect);
    return rect;
}

CRect TemplatePixels(const CDialog& dlg, UINT id) {
    const DialogControl& row = TemplateRow(id);
    return Pixels(dlg, row.x, row.y, row.cx, row.cy);
}

// An open sample dialog (modeless, English layout) to apply entries to.
class DialogTextsTest : public AppIniFixture {
protected:
    // The base fixture is set up first. If Create fails, the fatal assertion keeps the test body
    // from running on a dialog without a window.
    void SetUp() override {
        AppIniFixture::SetUp();
        ASSERT_TRUE(m_dlg.Create());
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, in the reverse order of SetUp.
        m_dlg.DestroyWindow();
        // Tests may change the resolution without undoing it, since TearDown also runs after an
        // ASSERT has left the test early.
        SetScreenLogPixels(0);
        AppIniFixture::TearDown();
    }
    CSampleDlg m_dlg;
    // Bound to m_dlg, so it has to be declared after it: members are initialised in the order of
    // declaration.
    DialogTester m_tester{m_dlg};
    // Never filled by a test. It serves as the font argument of calls whose flag is 0.
    CFont m_font;
};

TEST_F(DialogTextsTest, WithoutLanguageFileTheTemplateLayoutStands) {
    EXPECT_EQ(m_tester.Title(), "Sample Settings");
    // The template's 260 by 212 units describe the client area, not the outer window with its
    // frame and caption.
    EXPECT_EQ(m_tester.ClientRect().Size(), Pixels(m_dlg, 0, 0, 260, 212).Size());
    for (const DialogControl& row : CSampleDlg::kTemplate.controls) {
        SCOPED_TRACE(row.id);
        if (row.kind == DlgCtl::ComboBox) continue;  // the height given is the drop-down's
        // A spin button joins its buddy edit, which gives it room.
        if (row.id == IDC_SPIN_MINUTES || row.id == IDC_EDIT_MINUTES) continue;
        EXPECT_EQ(m_tester.Rect(row.id), TemplatePixels(m_dlg, row.id));
    }
    EXPECT_EQ(m_tester.Text(IDC_BUTTON_START), "&Start");
    EXPECT_EQ(m_tester.Items(IDC_COMBO_COLOR), (std::vector<std::string>{"Red", "Green", "Blue", "White"}));
}

TEST_F(DialogTextsTest, TitleEntrySizesTheClientAreaAndKeepsTheCorner) {
    // The last four fields are the numbers and all before them is text, so the commas inside the
    // title survive.
    UseLanguage("[IDD_DLG_SAMPLE]\nID_TITLE=Settings, sample, with commas, 0, 0, 200, 100\n");
    const CRect before = m_tester.WindowRect();
    EXPECT_EQ(AppIni().SetDlgMain(kTitle, &m_font, 0, &m_dlg), 1);
    const CRect client = Pixels(m_dlg, 0, 0, 200, 100);
    const CRect after = m_tester.WindowRect();
    EXPECT_EQ(m_tester.Title(), "Settings, sample, with commas");
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    // The entry sizes the client area, so the outer width adds an edge on the left and one on the
    // right. The height below adds two edges and one caption bar.
    EXPECT_EQ(after.Width(), client.Width() + 2 * GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(after.Height(), client.Height() + 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(DialogTextsTest, LargerTitleEntryGrowsRightAndDown) {
    // 400 by 300 units exceed the template's 260 by 212. The position 5, 5 is given but must not
    // move the window, which keeps its top left corner.
    UseLanguage("[IDD_DLG_SAMPLE]\nID_TITLE=, 5, 5, 400, 300\n");
    const CRect before = m_tester.WindowRect();
    EXPECT_EQ(AppIni().SetDlgMain(kTitle, &m_font, 0, &m_dlg), 1);
    const CRect after = m_tester.WindowRect();
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    EXPECT_GT(after.right, before.right);
    EXPECT_GT(after.bottom, before.bottom);
    EXPECT_EQ(m_tester.Title(), "Sample Settings");  // empty text keeps the title
}

// Where an entry puts a control, in dialog units.
struct Place {
    int x, y, cx, cy;
};

struct ControlCase {
    const char* name;
    std::string entry;  // value of IDC_CHECK_BUZZER; empty: no key
    int result;
    // Kept apart from the result, so that a refused entry is also checked for leaving the control
    // in place.
    std::optional<Place> movedTo;  // none: stays where it was
    std::string caption;
};

constexpr Place kEntryPlace{10, 20, 60, 12};

// Fields are counted from the end: "a, b, c, 10, 20, 60, 12" gives the place 10, 20, 60, 12 and
// the caption "a, b, c". An empty number field or fewer than four fields refuses the entry, and
// then neither place nor caption may change. A number that is merely unreadable, such as "x",
// counts as 0.
TEST_F(DialogTextsTest, ControlEntriesApplyWholeOrNotAtAll) {
    const std::vector<ControlCase> cases = {
        {"text and four numbers", "Sum&mer, 10, 20, 60, 12", 1, kEntryPlace, "Sum&mer"},
        {"text with commas", "a, b, c, 10, 20, 60, 12", 1, kEntryPlace, "a, b, c"},
        {"empty text keeps the caption", ", 10, 20, 60, 12", 1, kEntryPlace, "&Buzzer"},
        {"three commas: the first field is x", "10, 20, 60, 12", 1, kEntryPlace, "&Buzzer"},
        {"empty number field", "Beep, 10,, 60, 12", 0, std::nullopt, "&Buzzer"},
        {"trailing comma", "Beep, 10, 20, 60, 12,", 0, std::nullopt, "&Buzzer"},
        {"two commas", "20, 60, 12", 0, std::nullopt, "&Buzzer"},
        {"empty value", "", 0, std::nullopt, "&Buzzer"},
        {"letters read as 0", "Beep, x, 20, 60, 12", 1, Place{0, 20, 60, 12}, "Beep"},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseEnglish();
        // The cases share one dialog, so caption and place are put back first. Otherwise "Sum&mer"
        // from the first case would still be there when a later one expects "&Buzzer".
        m_dlg.SetDlgItemText(IDC_CHECK_BUZZER, "&Buzzer");
        const CRect original = TemplatePixels(m_dlg, IDC_CHECK_BUZZER);
        m_dlg.GetDlgItem(IDC_CHECK_BUZZER)->MoveWindow(&original);
        UseLanguage("[IDD_DLG_SAMPLE]\nIDC_CHECK_BUZZER=" + c.entry + "\n");
        EXPECT_EQ(AppIni().SetDlgCtrl(Row(IDC_CHECK_BUZZER, "IDC_CHECK_BUZZER"), &m_font, 0, &m_dlg), c.result);
        if (c.movedTo) {
            const Place& to = *c.movedTo;
            EXPECT_EQ(m_tester.Rect(IDC_CHECK_BUZZER), Pixels(m_dlg, to.x, to.y, to.cx, to.cy));
        } else {
            // A refused entry must not be half applied: "Beep, 10,, 60, 12" has a good x, yet the
            // control stays at its template place.
            EXPECT_EQ(m_tester.Rect(IDC_CHECK_BUZZER), original);
        }
        EXPECT_EQ(m_tester.Text(IDC_CHECK_BUZZER), c.caption);
    }
}

TEST_F(DialogTextsTest, UnknownControlIdCountsAsApplied) {
    UseLanguage("[IDD_DLG_SAMPLE]\nIDC_NOT_HERE=Ghost, 1, 2, 3, 4\n");
    std::vector<CRect> before;
    for (const DialogControl& row : CSampleDlg::kTemplate.controls) before.push_back(m_tester.Rect(row.id));
    // The result tells that the entry could be read, not that a control was found. The rects taken
    // before show that no other control was moved in its stead.
    EXPECT_EQ(AppIni().SetDlgCtrl(Row(4242, "IDC_NOT_HERE"), &m_font, 0, &m_dlg), 1);
    size_t i = 0;
    for (const DialogControl& row : CSampleDlg::kTemplate.controls) EXPECT_EQ(m_tester.Rect(row.id), before[i++]);
    // The cast names the CDialog form of the call, as there is also one that takes a window
    // handle.
    EXPECT_EQ(AppIni().SetDlgCtrl(Row(IDOK, "IDOK"), &m_font, 0, static_cast<CDialog*>(nullptr)), 0);
    EXPECT_EQ(AppIni().SetDlgMain(kTitle, &m_font, 0, static_cast<CDialog*>(nullptr)), 0);
}

// An entry is a face name and exactly 13 numbers, in the order of CreateFont: height first, weight
// fifth, italic sixth. Italic is a byte, so 257 is kept as 257 - 256 = 1. A face holds 31 bytes
// and its terminating zero, which is why 40 letters are cut to 31.
TEST_F(DialogTextsTest, FontEntries) {
    struct Case {
        const char* name;
        std::string entry;
        int result;
        // This and the fields below are compared only when the result is 1; refused entries leave
        // them empty or 0.
        std::string face;
        LONG height;
        LONG weight;
        BYTE italic;
    };
    const std::vector<Case> cases = {
        {"plain", "Arial,-12,0,0,0,700,1,0,0,1,0,0,0,0", 1, "Arial", -12, 700, 1},
        {"quoted face with a comma", "\"Face, Name\",-11,0,0,0,400,0,0,0,1,0,0,0,0", 1, "Face, Name", -11, 400, 0},
        {"bytes keep their low 8 bits", "Arial,-12,0,0,0,400,257,0,0,1,0,0,0,0", 1, "Arial", -12, 400, 1},
        {"twelve numbers", "Arial,-12,0,0,0,400,0,0,0,1,0,0,0", 0, "", 0, 0, 0},
        {"an empty number", "Arial,-12,0,,0,400,0,0,0,1,0,0,0,0", 0, "", 0, 0, 0},
        {"unclosed quote", "\"Arial,-12,0,0,0,400,0,0,0,1,0,0,0,0", 0, "", 0, 0, 0},
        {"long face cut to 31 bytes", std::string(40, 'F').append(",-12,0,0,0,400,0,0,0,1,0,0,0,0"), 1,
         std::string(31, 'F'), -12, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseLanguage("[IDD_DLG_SAMPLE]\nID_FONT=" + c.entry + "\n");
        // A new font for each case, because GetDlgFont keeps a font that is already made and would
        // report 1 for a bad entry.
        CFont font;
        EXPECT_EQ(AppIni().GetDlgFont(kFont, &font), c.result);
        // A refused entry must leave the font without a handle, so result and handle agree.
        EXPECT_EQ(font.GetSafeHandle() != nullptr, c.result == 1);
        if (c.result != 1) continue;
        LOGFONTA lf{};
        ASSERT_NE(font.GetLogFont(&lf), 0);
        EXPECT_EQ(std::string(lf.lfFaceName), c.face);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
    }
    // The last case left a valid entry in force, so the 0 comes from the missing font object.
    EXPECT_EQ(AppIni().GetDlgFont(kFont, nullptr), 0);
}

TEST_F(DialogTextsTest, FontSizesAreFor96Dpi) {
    UseLanguage("[IDD_DLG_SAMPLE]\nID_FONT=Arial,-12,8,0,0,400,0,0,0,1,0,0,0,0\n");
    // Set before the font is made, since scaling happens at that moment. At 120 dpi the factor is
    // 120 / 96 = 1.25, so height -12 becomes -15 and width 8 becomes 10.
    SetScreenLogPixels(120);
    CFont font;
    ASSERT_EQ(AppIni().GetDlgFont(kFont, &font), 1);
    LOGFONTA lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWidth, 10);
    // A font already made is kept as it is.
    SetScreenLogPixels(96);
    // At 96 dpi a newly made font would have height -12. Still reading -15 shows that the existing
    // one was neither replaced nor scaled again.
    EXPECT_EQ(AppIni().GetDlgFont(kFont, &font), 1);
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -15);
}

// Whether the control shows the font (the layer keeps its own copy of it).
bool HasFont(CWnd* control, const CFont& font) {
    // Compares face, height and weight instead of handles, which differ when the control holds a
    // copy. Fonts compared in a test must therefore differ in one of these three.
    const CFont* shown = control->GetFont();
    if (!shown || !shown->GetSafeHandle()) return false;
    LOGFONTA a{}, b{};
    shown->GetLogFont(&a);
    font.GetLogFont(&b);
    return std::string(a.lfFaceName) == b.lfFaceName && a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight;
}

TEST_F(DialogTextsTest, ListViewKeepsItsOwnFont) {
    UseLanguage("[IDD_DLG_SAMPLE]\nID_FONT=DejaVu Serif,-17,0,0,0,700,0,0,0,1,0,0,0,0\n"
                "IDC_EDIT_NAME=, 70, 66, 80, 14\nIDC_LIST_VALUES=, 7, 124, 150, 50\n");
    CFont font;
    // The result of GetDlgFont is passed on as the flag of SetDlgCtrl, so controls are given the
    // font only if it could be made.
    const int flag = AppIni().GetDlgFont(kFont, &font);
    ASSERT_EQ(flag, 1);
    CWnd* edit = m_dlg.GetDlgItem(IDC_EDIT_NAME);
    CWnd* list = m_dlg.GetDlgItem(IDC_LIST_VALUES);
    // Without this check, finding the font on the edit later would not prove that SetDlgCtrl put
    // it there.
    ASSERT_FALSE(HasFont(edit, font));
    AppIni().SetDlgCtrl(Row(IDC_EDIT_NAME, "IDC_EDIT_NAME"), &font, flag, &m_dlg);
    AppIni().SetDlgCtrl(Row(IDC_LIST_VALUES, "IDC_LIST_VALUES"), &font, flag, &m_dlg);
    EXPECT_TRUE(HasFont(edit, font));
    // The CDialog form leaves a list view's font alone, though it was given the same font and flag
    // as the edit.
    EXPECT_FALSE(HasFont(list, font));
    // The window-handle form gives every control the font.
    AppIni().SetDlgCtrl(Row(IDC_LIST_VALUES, "IDC_LIST_VALUES"), &font, flag, m_dlg.GetSafeHwnd());
    EXPECT_TRUE(HasFont(list, font));
    // Flag 0: no font at all.
    CFont other;
    // Differs from the first font in face, height and weight, so HasFont would notice if flag 0
    // still applied it.
    other.CreateFontA(-30, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "DejaVu Sans");
    AppIni().SetDlgCtrl(Row(IDC_EDIT_NAME, "IDC_EDIT_NAME"), &other, 0, &m_dlg);
    EXPECT_TRUE(HasFont(edit, font));
    // The title row with the flag re-fonts the dialog itself.
    UseLanguage("[IDD_DLG_SAMPLE]\nID_TITLE=, 0, 0, 260, 212\n");
    // The entry has empty text and the template's own size, which leaves the font as the change to
    // look for.
    AppIni().SetDlgMain(kTitle, &other, 1, &m_dlg);
    EXPECT_TRUE(HasFont(&m_dlg, other));
}

// Returns just the text part of an entry. An empty text, a malformed entry, a missing key and a
// null section all give an empty string, so a caller cannot tell them apart by the result.
TEST_F(DialogTextsTest, LoadCtrlStringEX) {
    UseLanguage("[IDD_DLG_SAMPLE]\nIDOK=Weiter, 1, 2, 3, 4\nIDCANCEL=, 1, 2, 3, 4\nIDC_BAD=x, 1,,3,4\n");
    EXPECT_EQ(AppIni().LoadCtrlStringEX("IDD_DLG_SAMPLE", "IDOK"), "Weiter");
    EXPECT_EQ(AppIni().LoadCtrlStringEX("IDD_DLG_SAMPLE", "IDCANCEL"), "");
    EXPECT_EQ(AppIni().LoadCtrlStringEX("IDD_DLG_SAMPLE", "IDC_BAD"), "");
    EXPECT_EQ(AppIni().LoadCtrlStringEX("IDD_DLG_SAMPLE", "IDC_MISSING"), "");
    EXPECT_EQ(AppIni().LoadCtrlStringEX(nullptr, "IDOK"), "");
}

}  // namespace

}  // namespace dialog_texts_test
