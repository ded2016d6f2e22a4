// Positions, sizes and font heights of a language file that no translator
// meant: the dialog still opens, held to the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/DialogTester.h"
#include "platform/ui/Gdi.h"
#include "resources/AppIniFixture.h"
#include "resources/CSampleDlg.h"
#include "resources/SampleDlgResource.h"

namespace hostile_dialog_entries_test {
namespace {

// Feeds extreme numbers to the sample dialog through its language file and checks that windows and
// fonts stay within limits set by the screen. Open writes the rows, sets the resolution, runs the
// dialog modally and calls the test's check while it is open, then closes it with Escape. The
// screen's size, in pixels, is the measure for the expected values, so none of them depends on a
// particular display.
CSize Screen() { return CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

// Opens the sample dialog as the program does (its texts applied in
// OnInitDialog) and hands it to the check.
class HostileDialogEntriesTest : public AppIniFixture {
protected:
    void TearDown() override {
        SetScreenLogPixels(0);
        AppIniFixture::TearDown();
    }
    // The language file and the resolution must be in place before the dialog runs, because
    // OnInitDialog reads them. Rows go in without a section header, which is added here.
    void Open(const std::string& rows, int dpi, const DialogTester::Script& check) {
        UseLanguage("[IDD_DLG_SAMPLE]\n" + rows);
        SetScreenLogPixels(dpi);
        CSampleDlg dlg;
        // Set from inside the script, so a dialog that never opened is reported even though its
        // checks never ran.
        bool opened = false;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            opened = t.IsOpen();
            // A fatal assertion inside the check returns from the check alone. Escape is still
            // pressed, so the modal loop ends.
            check(t);
            t.PressEscape();
        });
        EXPECT_TRUE(opened);
        // Escape has to be what closed the dialog; any other result means it ended in another way.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
    }
};

// The corner may lie up to one screen away in either direction and the size is between none and
// one screen. The right edge can thus reach two screen widths.
void ExpectWithinScreen(const CRect& rect, const CSize& screen) {
    EXPECT_GE(rect.left, -screen.cx);
    EXPECT_LE(rect.left, screen.cx);
    EXPECT_GE(rect.top, -screen.cy);
    EXPECT_LE(rect.top, screen.cy);
    EXPECT_GE(rect.Width(), 0);
    EXPECT_LE(rect.Width(), screen.cx);
    EXPECT_GE(rect.Height(), 0);
    EXPECT_LE(rect.Height(), screen.cy);
}

// The numbers test different limits: 2147483000 fits an int but twice that, as position plus size,
// does not, and the 20-digit strings do not even fit 64 bits. Each must be held to a bound, not
// wrap round to a value of the other sign.
TEST_F(HostileDialogEntriesTest, EveryRectStaysWithinTheScreen) {
    struct Case {
        const char* name;
        std::string rows;
        // At 144 dpi font sizes grow by 1.5 and at 120 dpi by 1.25, so a height near the limit of
        // an int would overflow when scaled.
        int dpi;
    };
    const std::vector<Case> cases = {
        {"huge x and cx", "IDC_CHECK_BUZZER=Beep, 2147483000, 20, 2147483000, 10\n", 96},
        {"huge y and cy", "IDC_EDIT_NAME=, 10, 2147483000, 40, 2147483000\n", 96},
        {"INT_MAX texts", "ID_TITLE=Big, 2147483647, 2147483647, 2147483647, 2147483647\n"
                          "IDOK=OK, 2147483647, 2147483647, 2147483647, 2147483647\n", 96},
        {"INT_MIN texts", "ID_TITLE=Small, -2147483648, -2147483648, -2147483648, -2147483648\n"
                          "IDCANCEL=, -2147483648, -2147483648, -2147483648, -2147483648\n", 96},
        {"over-long digit strings", "IDC_LIST_VALUES=, 99999999999999999999, -99999999999999999999, "
                                    "999999999999999999999999, 99999999999999999999\n", 96},
        {"negative sizes", "IDC_EDIT_GAIN=, 70, 48, -50, -14\nIDC_COMBO_COLOR=, 0, 0, -2147483647, -1\n", 96},
        {"huge font heights", "ID_TITLE=, 0, 0, 260, 212\n"
                              "ID_FONT=Arial,2147483647,2147483647,0,0,400,0,0,0,1,0,0,0,0\n"
                              "IDC_STATIC_INFO=Info, 7, 7, 180, 8\n", 144},
        {"INT_MIN font height", "ID_TITLE=, 0, 0, 260, 212\n"
                                "ID_FONT=Arial,-2147483648,-2147483648,0,0,400,0,0,0,1,0,0,0,0\n"
                                "IDC_STATIC_INFO=Info, 7, 7, 180, 8\n", 96},
        {"over-long font height", "ID_TITLE=, 0, 0, 260, 212\n"
                                  "ID_FONT=Arial,-99999999999999,0,0,0,400,0,0,0,1,0,0,0,0\n", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.rows, c.dpi, [](DialogTester& t) {
            const CSize screen = Screen();
            ExpectWithinScreen(t.ClientRect(), screen);
            // Goes over the whole template, not just the controls named in the rows, so a bad
            // entry that disturbs a neighbour is noticed too.
            for (const DialogControl& row : CSampleDlg::kTemplate.controls) {
                SCOPED_TRACE(row.id);
                ExpectWithinScreen(t.Rect(static_cast<int>(row.id)), screen);
            }
            LOGFONTA lf{};
            ASSERT_NE(t.Window().GetFont(), nullptr);
            t.Window().GetFont()->GetLogFont(&lf);
            // Font heights can have either sign, a negative one giving the character height and a
            // positive one the cell height, so both sides are bounded.
            EXPECT_GE(lf.lfHeight, -screen.cy);
            EXPECT_LE(lf.lfHeight, screen.cy);
            EXPECT_GE(lf.lfWidth, -screen.cx);
            EXPECT_LE(lf.lfWidth, screen.cx);
        });
    }
}

// A value beyond the screen is held at its edge; a negative size is none.
// The expected rect is given in screens: {1, 0, ...} is one screen's width
// (or height) from the dialog's corner.
TEST_F(HostileDialogEntriesTest, ControlsAreHeldAtTheScreensEdge) {
    struct Case {
        const char* name;
        std::string entry;  // of IDC_CHECK_BUZZER
        // Edges, not sizes. With INT_MAX the corner is held at 1 and the size at 1, so right is 1
        // + 1 = 2. With INT_MIN the corner is at -1 and the size is none, so right is -1 as well.
        // The over-long digits give left -1 and width 1, hence right 0.
        int left, top, right, bottom;
    };
    const std::vector<Case> cases = {
        {"INT_MAX", "2147483647, 2147483647, 2147483647, 2147483647", 1, 1, 2, 2},
        {"INT_MIN", "-2147483648, -2147483648, -2147483648, -2147483648", -1, -1, -1, -1},
        {"over-long digits", "-99999999999, 0, 99999999999, 99999999999", -1, 0, 0, 1},
        {"negative sizes at the corner", "0, 0, -60, -10", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("IDC_CHECK_BUZZER=Beep, " + c.entry + "\n", 96, [&c](DialogTester& t) {
            const CSize s = Screen();
            EXPECT_EQ(t.Rect(IDC_CHECK_BUZZER),
                      CRect(c.left * s.cx, c.top * s.cy, c.right * s.cx, c.bottom * s.cy));
            // Numbers out of range do not refuse the entry: its caption is applied along with the
            // held place.
            EXPECT_EQ(t.Text(IDC_CHECK_BUZZER), "Beep");
        });
    }
}

TEST_F(HostileDialogEntriesTest, TitleEntryBeyondTheScreenGivesAScreenSizedClientArea) {
    // One size is the largest int and the other has too many digits for one. Both must end at
    // exactly one screen, and the title is still set.
    Open("ID_TITLE=Huge, 0, 0, 2147483647, 99999999999999\n", 96, [](DialogTester& t) {
        EXPECT_EQ(t.ClientRect().Size(), Screen());
        EXPECT_EQ(t.Title(), "Huge");
    });
}

TEST_F(HostileDialogEntriesTest, FontHeightIsHeldToTheScreensHeight) {
    struct Case {
        const char* name;
        // Kept as text, since the over-long case has no value as an int.
        const char* height;
        int dpi;
        // A factor for the screen's height that also carries the sign, which must survive the
        // limit: -2147483648 ends at minus one screen height.
        int screens;  // the height held at +1 or -1 screen height
    };
    const std::vector<Case> cases = {
        {"INT_MAX", "2147483647", 96, 1},
        {"INT_MAX scaled to 144 dpi", "2147483647", 144, 1},
        {"INT_MIN", "-2147483648", 96, -1},
        {"INT_MIN scaled to 120 dpi", "-2147483648", 120, -1},
        {"over-long digits", "-99999999999999999999", 96, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The title row gives the dialog the font.
        const std::string rows =
            std::string("ID_TITLE=, 0, 0, 260, 212\nID_FONT=Arial,") + c.height + ",0,0,0,400,0,0,0,1,0,0,0,0\n";
        Open(rows, c.dpi, [&c](DialogTester& t) {
            LOGFONTA lf{};
            ASSERT_NE(t.Window().GetFont(), nullptr);
            t.Window().GetFont()->GetLogFont(&lf);
            // The limit holds for the final height. At 144 dpi the result is still one screen
            // height, not one and a half.
            EXPECT_EQ(lf.lfHeight, c.screens * Screen().cy);
        });
    }
}

}  // namespace

}  // namespace hostile_dialog_entries_test
