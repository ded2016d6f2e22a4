// Adjust Scan Position: the arrows in tenths from the value as typed,
// stopping at -10 and 10, and typed entries outside the limits or not
// numbers refused on OK with the dialog left open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AdjustDialogFixture.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgManSetAdjust.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"

namespace cu_dlg_man_set_adjust_test {
namespace {

const std::string kRange = "Enter a number between -10 and 10.";
const std::string kNumber = "Enter a number.";

std::string Shot(const std::string& name) { return adjust_test::Shot("manset", name); }

// Ties an edit to its arrow and, through a pointer to member, to the dialog value it fills, so the
// loops below can run the same cases over all five fields with dlg.*field.value.
struct Field {
    int edit;
    int spin;
    double CUDlgManSetAdjust::*value;
};
const Field kFields[] = {
    {IDC_EDIT_FVPOSOTION, IDC_SPIN_FVPOSITION, &CUDlgManSetAdjust::m_dFvPosition},
    {IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION, &CUDlgManSetAdjust::m_dFhPosition},
    {IDC_EDIT_BVPOSITION, IDC_SPIN_BVPOSITION, &CUDlgManSetAdjust::m_dBvPosition},
    {IDC_EDIT_BHPOSITION, IDC_SPIN_BHPOSITION, &CUDlgManSetAdjust::m_dBhPosition},
    {IDC_EDIT_LENGTH, IDC_SPIN_LENGTH, &CUDlgManSetAdjust::m_dLength},
};

class ManSetAdjust : public AdjustDialog {};

TEST_F(ManSetAdjust, ShowsTheValuesAndReturnsTheEditedOnesOnOk) {
    CUDlgManSetAdjust dlg;
    // The values differ in sign and size, so two fields wired to each other's member would show
    // up; 0 is expected as a bare "0", without a decimal.
    dlg.m_dFvPosition = 1.5;
    dlg.m_dFhPosition = -2.3;
    dlg.m_dBvPosition = 0;
    dlg.m_dBhPosition = 9.9;
    dlg.m_dLength = -0.4;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Adjust Scan Position");
        EXPECT_EQ(t.Text(IDC_EDIT_FVPOSOTION), "1.5");
        EXPECT_EQ(t.Text(IDC_EDIT_FHPOSITION), "-2.3");
        EXPECT_EQ(t.Text(IDC_EDIT_BVPOSITION), "0");
        EXPECT_EQ(t.Text(IDC_EDIT_BHPOSITION), "9.9");
        EXPECT_EQ(t.Text(IDC_EDIT_LENGTH), "-0.4");
        EXPECT_TRUE(t.SaveScreenshot(Shot("values")));
        // One field is edited and the rest left alone: after OK the edited one must hold -7.2, and
        // the two untouched ones checked below their starting values.
        EXPECT_TRUE(t.Type(IDC_EDIT_BVPOSITION, "-7.2"));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_DOUBLE_EQ(dlg.m_dBvPosition, -7.2);
    EXPECT_DOUBLE_EQ(dlg.m_dFhPosition, -2.3);
    EXPECT_DOUBLE_EQ(dlg.m_dBhPosition, 9.9);
}

struct SpinCase {
    const char* typed;
    // The sign is the arrow's direction and the size the number of presses: -3 presses down three
    // times.
    int steps;
    const char* shown;
};

TEST_F(ManSetAdjust, ArrowsStepFromTheTypedValueAndStopAtTheLimits) {
    // The expected texts are those of a step taken after the hundredths are dropped toward zero:
    // 2.25 counts as 2.2, giving 2.3 up and 2.1 down, and -2.25 counts as -2.2, giving -2.1 up.
    // From 9.9 one step lands exactly on 10, and a step past a limit leaves the limit.
    const SpinCase cases[] = {
        {"-10", -1, "-10"}, {"9.9", 1, "10"},  {"10", 1, "10"},   {"2.25", 1, "2.3"},
        {"2.25", -1, "2.1"}, {"-0.1", 1, "0"}, {"-2.25", 1, "-2.1"}, {"0", -3, "-0.3"},
    };
    for (const Field& field : kFields) {
        for (const SpinCase& c : cases) {
            SCOPED_TRACE(std::to_string(field.edit) + " " + c.typed + " " + std::to_string(c.steps));
            CUDlgManSetAdjust dlg;
            std::string other;
            DialogTester::RunModal(dlg, [&](DialogTester& t) {
                EXPECT_TRUE(t.Type(field.edit, c.typed));
                // A typed value stays as typed until its arrow is used.
                EXPECT_EQ(t.Text(field.edit), c.typed);
                // One press at a time, each starting from the text the last one left: 0, -0.1,
                // -0.2, -0.3.
                for (int i = 0; i < std::abs(c.steps); ++i) t.Spin(field.spin, c.steps > 0 ? 1 : -1);
                EXPECT_EQ(t.Text(field.edit), c.shown);
                // A second field watched for stray changes: Length, or the first field when Length
                // is under test. It must keep the "0" of a fresh dialog.
                other = t.Text(field.edit == IDC_EDIT_LENGTH ? IDC_EDIT_FVPOSOTION : IDC_EDIT_LENGTH);
                EXPECT_TRUE(t.Click(IDOK));
            });
            EXPECT_DOUBLE_EQ(dlg.*field.value, std::stod(c.shown));
            EXPECT_EQ(other, "0");
        }
    }
}

struct TypedCase {
    const char* typed;
    const char* message;  // nullptr: accepted
};

TEST_F(ManSetAdjust, EntriesOutsideTheLimitsOrNotNumbersKeepTheDialogOpen) {
    // -10.05 is outside by less than one arrow step, so it would slip through if the entry were
    // cut to tenths before the check; -10 and 10 show that the limits themselves are accepted.
    const TypedCase cases[] = {{"10.1", kRange.c_str()}, {"-10.05", kRange.c_str()}, {"12.7", kRange.c_str()},
                               {"abc", kNumber.c_str()}, {"-10", nullptr},          {"10", nullptr}};
    for (const Field& field : kFields) {
        for (const TypedCase& c : cases) {
            SCOPED_TRACE(std::to_string(field.edit) + " " + c.typed);
            CUDlgManSetAdjust dlg;
            // Starts away from both limits, so an accepted -10 or 10 must have come from the typed
            // text.
            dlg.*field.value = 1.0;
            if (c.message) messages->Expect(c.message, IDOK);
            bool openAfterOk = false;
            const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
                EXPECT_TRUE(t.Type(field.edit, c.typed));
                EXPECT_TRUE(t.Click(IDOK));
                openAfterOk = t.IsOpen();
                // A refused entry leaves the dialog open and it must be cancelled to end, hence
                // IDCANCEL as the expected result; an accepted one was already closed by OK.
                if (openAfterOk) {
                    if (field.edit == IDC_EDIT_LENGTH) {
                        EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("refused_") + c.typed)));
                    }
                    EXPECT_TRUE(t.Click(IDCANCEL));
                }
            });
            EXPECT_EQ(openAfterOk, c.message != nullptr);
            EXPECT_EQ(result, c.message ? IDCANCEL : IDOK);
            if (!c.message) {
                EXPECT_DOUBLE_EQ(dlg.*field.value, std::stod(c.typed));
            }
            EXPECT_EQ(messages->pending(), 0u);
        }
    }
}

}  // namespace

}  // namespace cu_dlg_man_set_adjust_test
