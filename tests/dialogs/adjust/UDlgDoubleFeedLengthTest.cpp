// The double-feed detection length dialog: lengths typed by hand inside and
// outside 5..30, and the arrows stopping at both ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AdjustDialogFixture.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/UDlgDoubleFeedLength.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"

namespace u_dlg_double_feed_length_test {
namespace {

// Each table row opens a new dialog modally, with m_nLength set beforehand, and a script callback
// works its edit or spin control. What the script sees while the dialog is open is checked inside
// the callback; m_nLength is checked after RunModal returns.
constexpr int kEdit = static_cast<int>(IDC_EDIT_DFEED_LENGTH);
constexpr int kSpin = static_cast<int>(IDC_SPIN_DFEED_LENGTH);
const std::string kRange = "Enter an integer between 5 and 30.";

std::string Shot(const std::string& name) { return adjust_test::Shot("doublefeed_length", name); }

class DoubleFeedLength : public AdjustDialog {};

struct TypedCase {
    const char* typed;
    bool accepted;
};

// The starting 15 equals none of the typed values, so an accepted row passes only if OK stored
// what was typed.
TEST_F(DoubleFeedLength, TypedLengthsOutsideTheLimitsAreRefused) {
    const TypedCase cases[] = {{"4", false}, {"31", false}, {"0", false}, {"5", true}, {"30", true}, {"17", true}};
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        UDlgDoubleFeedLength dlg;
        dlg.m_nLength = 15;
        // Queued before RunModal, because the refusal appears while the script is still clicking
        // OK.
        if (!c.accepted) messages->Expect(kRange, IDOK);
        bool openAfterOk = false;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Double Feed Detection Paper Length");
            EXPECT_EQ(t.Text(kEdit), "15");
            EXPECT_TRUE(t.Type(kEdit, c.typed));
            EXPECT_TRUE(t.Click(IDOK));
            openAfterOk = t.IsOpen();
            // A refused length leaves the dialog open, so the script must cancel it, which makes
            // the result IDCANCEL; an accepted one has already closed it.
            if (openAfterOk) {
                EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("refused_") + c.typed)));
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(openAfterOk, !c.accepted);
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        if (c.accepted) {
            EXPECT_EQ(dlg.m_nLength, std::stoi(c.typed));
        }
        // A refusal that showed no message would leave the expected one pending here.
        EXPECT_EQ(messages->pending(), 0u);
    }
}

struct SpinCase {
    int start, steps, expected;
};

TEST_F(DoubleFeedLength, ArrowsStopAtFiveAndThirty) {
    // Steps are signed and move by one: 15 + 2 gives 17. Overshoots land on the limit: 28 + 5 = 33
    // becomes 30, 7 - 4 = 3 becomes 5.
    const SpinCase cases[] = {{30, 1, 30}, {5, -1, 5}, {28, 5, 30}, {7, -4, 5}, {15, 2, 17}, {15, -3, 12}};
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.start);
        UDlgDoubleFeedLength dlg;
        dlg.m_nLength = c.start;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Spin(kSpin, c.steps);
            EXPECT_EQ(t.Text(kEdit), std::to_string(c.expected));
            if (c.start == 30) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("at_30")));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(dlg.m_nLength, c.expected);
    }
}

}  // namespace

}  // namespace u_dlg_double_feed_length_test
