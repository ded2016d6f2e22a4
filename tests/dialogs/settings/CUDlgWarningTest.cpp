// Caution Setting: the limits of each row by model and opener, the arrows
// in hundreds from the value as typed and stopping at the limits, and the
// rows and labels each layout shows.
#include <gtest/gtest.h>

#include <string>

#include "SettingsDialogFixture.h"
#include "dialogs/settings/CUDlgWarning.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace cu_dlg_warning_test {
namespace {

std::string Shot(const std::string& name) { return settings_dlg::Shot("warning", name); }

// Tests call Model for the scanner, then Prepare for the dialog, then run it modally. The scanner
// record belongs to the fixture and is reused from case to case, so each case sets it again, while
// the dialog is a new local object every time and carries no value over.
class CautionSetting : public SettingsDialog {
protected:
    // A scanner record of the model; no device is needed by a value holder.
    void Model(BYTE code, int secondReplace = 1) {
        info.modelCode = code;
        info.valid = 1;
        // The counter takes part in deciding whether the third row appears: model 37 shows it with
        // 1 and hides it with 0. It isn't enough alone, since model 70 with 1 still has two rows.
        info.secondReplaceCounter = secondReplace;
    }
    // The defaults of 10000 lie inside the limits of the first two rows for the models used here,
    // so a refusal can only come from the row a test changes. The third value defaults to 0
    // because a hidden third row accepts nothing else; a case that shows that row must type or
    // pass a value of its own.
    void Prepare(CUDlgWarning& dlg, int maintenance, UINT clean = 10000, UINT replace = 10000, UINT third = 0) {
        dlg.m_pScanner = &info;
        dlg.m_bMaintenance = maintenance;
        dlg.m_nCleanCycle = clean;
        dlg.m_nReplaceCycle = replace;
        dlg.m_nReplaceCycle2 = third;
    }
};

// One value typed into one row, with the other rows left at the defaults of Prepare.
struct LimitCase {
    BYTE code;
    int secondReplace;
    int maintenance;
    int edit;
    const char* typed;
    bool accepted;
};

TEST_F(CautionSetting, EachRowKeepsToTheLimitsOfItsModelAndOpener) {
    // Values sit on or just beside a limit where possible: 999 fails and 1000 passes for model 70.
    // The opener matters too: model 58 takes 2000000 in the replace row with maintenance 1 but
    // refuses it with 0.
    const LimitCase cases[] = {
        {40, 1, 0, IDC_EDIT_CLEANCYCLE, "1", true},
        {40, 1, 0, IDC_EDIT_CLEANCYCLE, "0", false},
        {40, 1, 0, IDC_EDIT_REPLACECYCLE, "4999", false},
        {70, 1, 0, IDC_EDIT_CLEANCYCLE, "999", false},
        {70, 1, 0, IDC_EDIT_CLEANCYCLE, "1000", true},
        {70, 1, 1, IDC_EDIT_CLEANCYCLE, "1000001", false},
        {12, 1, 0, IDC_EDIT_CLEANCYCLE, "4999", false},
        {12, 1, 1, IDC_EDIT_REPLACECYCLE, "5000", true},
        {58, 1, 1, IDC_EDIT_REPLACECYCLE, "2000000", true},
        {58, 1, 1, IDC_EDIT_REPLACECYCLE, "2000001", false},
        {58, 1, 0, IDC_EDIT_REPLACECYCLE, "2000000", false},
        {37, 1, 0, IDC_EDIT_REPLACECYCLE2, "4999", false},
        {37, 1, 1, IDC_EDIT_REPLACECYCLE2, "1000000", true},
        {70, 1, 0, IDC_EDIT_CLEANCYCLE, "x1", false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.edit) + " " + c.typed + " maintenance " +
                     std::to_string(c.maintenance));
        Model(c.code, c.secondReplace);
        CUDlgWarning dlg;
        Prepare(dlg, c.maintenance);
        // Text that is no number gets a different message from a number out of range. The
        // comparison goes through std::string because comparing two char pointers would compare
        // addresses.
        if (!c.accepted) messages->Expect(std::string(c.typed) == "x1" ? "Enter a positive integer" : "between",
                                          IDOK);
        // Recorded inside the script, right after OK, because the dialog has always closed by the
        // time RunModal returns.
        bool open = false;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(c.edit, c.typed));
            EXPECT_TRUE(t.Click(IDOK));
            open = t.IsOpen();
            if (open) {
                // A refusal puts the focus back on the offending row. Cancel must follow, or the
                // modal run would not end.
                EXPECT_EQ(t.FocusId(), c.edit);
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(open, !c.accepted);
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
    }
}

TEST_F(CautionSetting, AHiddenThirdRowPassesOnlyWithZero) {
    // With 5000 the hidden row fails its range of 0 to 0, so OK is refused and the script has to
    // cancel; with 0 the same click closes the dialog.
    for (const UINT third : {5000u, 0u}) {
        SCOPED_TRACE(third);
        Model(37, 0);
        CUDlgWarning dlg;
        Prepare(dlg, 1, 10000, 10000, third);
        if (third) messages->Expect("between 0 and 0", IDOK);
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_FALSE(t.Visible(IDC_EDIT_REPLACECYCLE2));
            EXPECT_TRUE(t.Click(IDOK));
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(result, third ? IDCANCEL : IDOK);
    }
}

struct SpinCase {
    BYTE code;
    int maintenance;
    int edit;
    int spin;
    const char* start;
    // The sign gives the direction and the magnitude the number of single arrow presses.
    int steps;
    const char* shown;
    bool refusedFirst = false;  // the typed value lies outside the limits
};

TEST_F(CautionSetting, ArrowsMoveByHundredsAndStopAtTheLimits) {
    // The typed value is divided by 100 without remainder, stepped and multiplied back: 1050 gives
    // 10, so up shows 1100 and down 1000. The result is then held to the limits: 100 stepped down
    // gives 0, shown as 1 for model 40. Only a typed value outside the limits brings up a message;
    // a step that runs past a limit stops there silently.
    const SpinCase cases[] = {
        {40, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "100", -1, "1"},
        {40, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "1", 1, "100"},
        {70, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "1050", 1, "1100"},
        {70, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "1050", -1, "1000"},
        {12, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "1050", 1, "5000", true},
        {12, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "1050", -1, "5000", true},
        // 32767 + 1 is negative in 16 bits: the lower limit, not the upper.
        {12, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "3276750", 1, "5000", true},
        {70, 0, IDC_EDIT_CLEANCYCLE, IDC_SPIN_CLEANCYCLE, "999950", 2, "1000000"},
        {58, 1, IDC_EDIT_REPLACECYCLE, IDC_SPIN_REPLACECYCLE, "1999950", 1, "2000000"},
        {58, 1, IDC_EDIT_REPLACECYCLE, IDC_SPIN_REPLACECYCLE, "2000000", 1, "2000000"},
        {37, 0, IDC_EDIT_REPLACECYCLE2, IDC_SPIN_REPLACECYCLE2, "5000", -1, "5000"},
        {37, 0, IDC_EDIT_REPLACECYCLE2, IDC_SPIN_REPLACECYCLE2, "5000", 3, "5300"},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.edit) + " " + c.start + " " +
                     std::to_string(c.steps));
        Model(c.code);
        CUDlgWarning dlg;
        // Model 37 shows the third row and needs a valid value in it for the closing OK; the other
        // models hide it and need 0.
        Prepare(dlg, c.maintenance, 10000, 10000, c.code == 37 ? 10000 : 0);
        if (c.refusedFirst) messages->Expect("between 5000 and 1000000", IDOK);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(c.edit, c.start));
            // Pressing one step at a time also tests repeated presses at a limit: 999950 goes to
            // 1000000 on the first press and stays there on the second.
            for (int i = 0; i < std::abs(c.steps); ++i) EXPECT_TRUE(t.Spin(c.spin, c.steps > 0 ? 1 : -1));
            EXPECT_EQ(t.Text(c.edit), c.shown);
            EXPECT_TRUE(t.Click(IDOK));
        });
    }
}

// The "x" is reported once and replaced by a step from the 3000 the dialog opened with: 30 + 1
// hundreds is 3100. OK then stores that number in the dialog's member.
TEST_F(CautionSetting, AnArrowOnTextThatIsNoNumberStepsFromTheLastValidValue) {
    Model(70);
    CUDlgWarning dlg;
    Prepare(dlg, 0, 3000, 10000);
    messages->Expect("Enter a positive integer", IDOK);
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Type(IDC_EDIT_CLEANCYCLE, "x"));
        EXPECT_TRUE(t.Spin(IDC_SPIN_CLEANCYCLE, 1));
        EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE), "3100");
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nCleanCycle, 3100u);
}

TEST_F(CautionSetting, ShowsTheRowsAndLabelsOfTheRollersTheScannerHas) {
    struct LayoutCase {
        BYTE code;
        int secondReplace;
        int maintenance;
        bool third;
        const char* name;
    };
    const LayoutCase cases[] = {
        {37, 1, 0, true, "code37_window"}, {37, 1, 1, true, "code37_maintenance"},
        {37, 0, 1, false, "code37_two_rollers"}, {70, 1, 1, false, "code70_maintenance"},
        {12, 1, 0, false, "code12_window"},
    };
    // Both labels come from the string resources, so the comparison follows their wording.
    const std::string dfp = AppIni().LoadStringEX(IDS_REP_DFP_ROLLER_TIMING);
    const std::string paperFeed = AppIni().LoadStringEX(IDS_REP_FEED_ROLLER_TIMING2);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model(c.code, c.secondReplace);
        CUDlgWarning dlg;
        // Three different values, so a row filled from the wrong member would show up.
        Prepare(dlg, c.maintenance, 20000, 30000, c.third ? 40000 : 0);
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Caution Setting");
            EXPECT_EQ(t.Text(IDC_EDIT_CLEANCYCLE), "20000");
            EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE), "30000");
            EXPECT_EQ(t.Visible(IDC_EDIT_REPLACECYCLE2), c.third);
            EXPECT_EQ(t.Visible(IDC_SPIN_REPLACECYCLE2), c.third);
            EXPECT_FALSE(t.Visible(IDC_EDIT_REPLACECYCLE7));
            // The range labels stay hidden in each layout, with maintenance on or off.
            for (int id : {IDC_STATIC_SETTING_RANGE, IDC_STATIC_SETTING_RANGE2, IDC_STATIC_SETTING_RANGE3})
                EXPECT_FALSE(t.Visible(id));
            if (c.third) {
                // Second row the double-feed prevention roller, third the paper feed roller.
                EXPECT_EQ(t.Text(IDC_STATIC_REPLACECYCLE), dfp);
                EXPECT_EQ(t.Text(IDC_STATIC_REPLACECYCLE2), paperFeed);
                EXPECT_EQ(t.Text(IDC_EDIT_REPLACECYCLE2), "40000");
            } else {
                // The ampersand that marks the access key is part of the text read back.
                EXPECT_EQ(t.Text(IDC_STATIC_REPLACECYCLE), "&Replace Roller Timing:");
            }
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));
            // OK on untouched values must pass, which also shows that what the dialog displays
            // lies within its own limits.
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
    }
}

}  // namespace

}  // namespace cu_dlg_warning_test
