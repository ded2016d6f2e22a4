// Individual position: the groups each model shows and enables, the limits
// of typed values and of the arrows, and the automatic adjustment of one
// value on an emulated scanner's test chart (the measured value shown, the
// others kept as typed, the session ended on every path).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdjustDialogFixture.h"
#include "device/commands/ImageCommands.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgIndvAdjust.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/TestChartSource.h"
#include "imaging/CAdjustValues.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"

namespace cu_dlg_indv_adjust_test {
namespace {

// Reserving is the first thing a run asks of the scanner, so the last test both makes this command
// fail and counts it to show that no run began.
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kVendorWrite = 0xE1;
// Counted together with the vendor write command to show that closing the dialog sends no
// adjustment values.
constexpr BYTE kAdjustWritePage = 0x31;

// Puts the pictures of these tests under their own "individual" group.
std::string Shot(const std::string& name) { return adjust_test::Shot("individual", name); }

using adjust_test::Count;

// Fixture for runs on an emulated scanner. A test calls Attach first, then queues NextRunnerRuns
// inside the dialog script before it clicks a button, and compares the dialog with Stored
// afterwards. The layout and limit tests skip Attach and give the dialog a bare CScannerInfo.
class IndvAdjust : public AdjustRunnerDialog {
protected:
    // A scanner of `model` holding `stored`, its runs on a clock the
    // runner's pauses move, its chart printed off by known amounts.
    void Attach(int model, const std::vector<std::pair<ADJUST_VALUE_SET::Value, double>>& stored) {
        // A fatal failure while opening ends Attach here, before the chart and the record are set
        // on a scanner that is not open. The model must have an emulator profile, as the result of
        // the lookup is dereferenced at once.
        ASSERT_NO_FATAL_FAILURE(OpenScanner(*emu::ModelProfile::FindByModelCode(model)));
        auto chart = std::make_shared<emu::TestChartSource>();
        // Front and back are shifted by different amounts and in opposite directions, so a value
        // measured on the wrong side would not match by chance.
        chart->front = {.offsetXmm = 0.8, .offsetYmm = -0.6};
        chart->back = {.offsetXmm = -0.5, .offsetYmm = 0.4};
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
        // The record is read before it is written, so values missing from `stored` keep what the
        // scanner held.
        CAdjustValues record(&info);
        ASSERT_TRUE(record.Read());
        for (const auto& [value, v] : stored) record.values[value] = v;
        ASSERT_TRUE(record.Write());
        // Drops the commands of this setup, so that later counts hold only what the test itself
        // causes.
        WireLog::Get().Clear();
    }
    // Reads the record from the scanner again on each call, so the result is what the device holds
    // and not what the dialog shows. The check is an EXPECT because a fatal assertion cannot be
    // used in a function that returns a value.
    double Stored(ADJUST_VALUE_SET::Value value) {
        CAdjustValues record(&info);
        EXPECT_TRUE(record.Read());
        return record.values[value];
    }
    // Queues the runner's script: start it, let it finish, close it.
    void NextRunnerRuns() {
        // Cleared for each run, so a loop cannot pass on the runner seen in the case before it.
        runnerShown = false;
        runnerMode = -1;
        // Must be queued before the button is clicked: the click opens the runner as a modal
        // window and returns only when this script has closed it.
        DialogTester::OnNextModal([this](DialogTester& r) {
            // The cast gives null for any other window, which leaves runnerShown false and
            // runnerMode at -1 for the test to notice.
            auto* runner = dynamic_cast<CUDlgAutoAdjust*>(&r.Window());
            runnerShown = runner != nullptr;
            if (runner) runnerMode = runner->m_nMode;
            r.Pump();
            // The timer is fired by hand instead of waited for. The run is over when the call
            // returns, so its end text can be read on the next line.
            EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            // Read before the click below, which closes the window.
            runnerEnd = r.Text(IDC_STATIC_ADJUST);
            EXPECT_TRUE(r.Click(IDOK));
        });
    }

    bool runnerShown = false;
    int runnerMode = -1;  // the mode the runner was given
    // The runner's last status text, which tells a finished run from a failed one.
    std::string runnerEnd;
};

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* name;
    BYTE code;
    // Copied to SideID; 2 enables the back position fields, 1 disables them.
    BYTE sides;
    // Makes a difference within code 13: with 0 the paper-end group is hidden, with 1 it is shown.
    int model13Option;
    bool flatbed;          // flatbed group enabled (always shown)
    bool widths;           // width groups shown
    // Counts only where `widths` is true, since the test combines the two.
    bool backWidthEnabled;
    bool paperEnd;         // paper-end group shown and enabled
};

// Needs no scanner: the dialog chooses its groups from the CScannerInfo fields alone.
TEST_F(IndvAdjust, EachModelShowsAndEnablesItsGroups) {
    // Several rows differ in one input. With one side, code 38 loses the back width while code 22
    // keeps it; code 13 gains the paper end through its option alone.
    const LayoutCase cases[] = {
        {"m38 two sides", 38, 2, 0, false, true, true, true},
        {"m38 one side", 38, 1, 0, false, true, false, true},
        {"m22 one side", 22, 1, 0, false, true, true, true},
        {"m5 neither", 5, 2, 0, false, false, false, false},
        {"m12 flatbed", 12, 2, 0, true, false, false, false},
        {"m13 plain", 13, 2, 0, true, false, false, false},
        {"m13 variant", 13, 2, 1, true, false, false, true},
        {"m62 family", 62, 2, 0, true, false, false, true},
        {"m42", 42, 2, 0, false, false, false, true},
        {"m71 family", 71, 1, 0, false, false, false, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScannerInfo scannerInfo;
        scannerInfo.modelCode = c.code;
        scannerInfo.SideID = c.sides;
        scannerInfo.model13Option = c.model13Option;
        CUDlgIndvAdjust dlg;
        dlg.m_pScanner = &scannerInfo;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Individual position");
            // These front and length controls are enabled for every model in the table.
            for (int id : {IDC_EDIT_FVPOSOTION, IDC_EDIT_FHPOSITION, IDC_EDIT_LENGTH, IDC_BUTTON_AUTOFHADJUST})
                EXPECT_TRUE(t.Enabled(id)) << id;
            EXPECT_TRUE(t.Visible(IDC_EDIT_LENGTH_FB));
            EXPECT_EQ(t.Enabled(IDC_EDIT_LENGTH_FB), c.flatbed);
            EXPECT_EQ(t.Enabled(IDC_BUTTON_AUTOBHADJUST_FB), c.flatbed);
            EXPECT_EQ(t.Visible(IDC_EDIT_WIDTH_FRONT), c.widths);
            EXPECT_EQ(t.Enabled(IDC_BUTTON_WIDTH_FRONT), c.widths);
            EXPECT_EQ(t.Visible(IDC_EDIT_WIDTH_BACK), c.widths);
            EXPECT_EQ(t.Enabled(IDC_BUTTON_WIDTH_BACK), c.widths && c.backWidthEnabled);
            EXPECT_EQ(t.Visible(IDC_EDIT_PAPER_END), c.paperEnd);
            EXPECT_EQ(t.Enabled(IDC_BUTTON_PEPER_END), c.paperEnd);
            // The back position follows the side count alone. Code 22 with one side therefore has
            // it disabled while its back width stays enabled.
            EXPECT_EQ(t.Enabled(IDC_EDIT_BVPOSITION), c.sides == 2);
            EXPECT_EQ(t.Enabled(IDC_BUTTON_AUTOBHADJUST), c.sides == 2);
            // Code, sides and option together give each row its own picture name, such as
            // layout_m13_2sides_1 for the variant of code 13.
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("layout_m") + std::to_string(c.code) + "_" +
                                              std::to_string(c.sides) + "sides_" + std::to_string(c.model13Option))));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// ---------------------------------------------------------------- limits

struct SpinCase {
    BYTE code;
    int edit;
    int spin;
    const char* typed;
    // The sign gives the direction and the size the number of clicks: -3 is three clicks down.
    int steps;
    const char* shown;
};

// An arrow moves a value by 0.1 and stops at the limit of that field and model. From 6.9 on code
// 38, the first of three clicks reaches 7 and the other two change nothing, while code 5 goes on
// to 10.
TEST_F(IndvAdjust, ArrowsStopAtEachValuesLimits) {
    // The last row shows that an arrow leaves one decimal: 2.25 goes up to 2.3, not 2.35. The row
    // from -0.1 to 0 checks that zero is shown without a sign.
    const SpinCase cases[] = {
        {38, IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION, "6.9", 3, "7"},
        {38, IDC_EDIT_BHPOSITION, IDC_SPIN_BHPOSITION, "-3.9", -3, "-4"},
        {5, IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION, "9.9", 1, "10"},
        {5, IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION, "10", 1, "10"},
        {5, IDC_EDIT_FVPOSOTION, IDC_SPIN_FVPOSITION, "-0.1", 1, "0"},
        {5, IDC_EDIT_LENGTH, IDC_SPIN_LENGTH, "-9.9", -2, "-10"},
        {22, IDC_EDIT_WIDTH_FRONT, IDC_SPIN_WIDTH_FRONT, "-0.1", 1, "0"},
        {22, IDC_EDIT_WIDTH_FRONT, IDC_SPIN_WIDTH_FRONT, "0", 1, "0"},
        {22, IDC_EDIT_WIDTH_BACK, IDC_SPIN_WIDTH_BACK, "-2.9", -2, "-3"},
        {22, IDC_EDIT_PAPER_END, IDC_SPIN_PAPER_END, "9.9", 2, "10"},
        {12, IDC_EDIT_BHPOSITION_FB, IDC_SPIN_BHPOSITION_FB, "2.25", 1, "2.3"},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.edit) + " " + c.typed);
        CScannerInfo scannerInfo;
        scannerInfo.modelCode = c.code;
        CUDlgIndvAdjust dlg;
        dlg.m_pScanner = &scannerInfo;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(c.edit, c.typed));
            // One click per call, so the clicks after the limit is reached are tested one by one.
            for (int i = 0; i < std::abs(c.steps); ++i) t.Spin(c.spin, c.steps > 0 ? 1 : -1);
            EXPECT_EQ(t.Text(c.edit), c.shown);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

struct TypedCase {
    BYTE code;
    int edit;
    const char* typed;
    const char* message;  // nullptr: accepted
};

// The limits themselves are allowed: on code 38, 7 is accepted and 8 refused, while code 5 accepts
// 8. Text that is no number gets its own message instead of the range.
TEST_F(IndvAdjust, TypedValuesOutsideTheirLimitsAreRefusedOnOk) {
    const TypedCase cases[] = {
        {38, IDC_EDIT_FHPOSITION, "8", "Enter a number between -4 and 7."},
        {38, IDC_EDIT_BHPOSITION, "-4.1", "Enter a number between -4 and 7."},
        {38, IDC_EDIT_FHPOSITION, "7", nullptr},
        {5, IDC_EDIT_FHPOSITION, "8", nullptr},
        {22, IDC_EDIT_WIDTH_FRONT, "0.5", "Enter a number between -3 and 0."},
        {22, IDC_EDIT_WIDTH_BACK, "-3.1", "Enter a number between -3 and 0."},
        {22, IDC_EDIT_PAPER_END, "10.1", "Enter a number between -10 and 10."},
        {12, IDC_EDIT_LENGTH_FB, "-11", "Enter a number between -10 and 10."},
        {5, IDC_EDIT_LENGTH, "x", "Enter a number."},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.edit) + " " + c.typed);
        CScannerInfo scannerInfo;
        scannerInfo.modelCode = c.code;
        CUDlgIndvAdjust dlg;
        dlg.m_pScanner = &scannerInfo;
        // Announced before the dialog runs, with the answer the box will get; the pending count at
        // the end shows whether it appeared.
        if (c.message) messages->Expect(c.message, IDOK);
        bool openAfterOk = false;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(c.edit, c.typed));
            EXPECT_TRUE(t.Click(IDOK));
            // Noted before Cancel, which would close the dialog in either case.
            openAfterOk = t.IsOpen();
            // Only a refused entry leaves the dialog open, and Cancel is then needed to end
            // RunModal. An accepted one has already closed it with IDOK.
            if (openAfterOk) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(openAfterOk, c.message != nullptr);
        EXPECT_EQ(result, c.message ? IDCANCEL : IDOK);
        EXPECT_EQ(messages->pending(), 0u);
    }
}

// ---------------------------------------------------------------- automatic adjustment

TEST_F(IndvAdjust, AnAutomaticRunShowsOnlyTheMeasuredValueAndCancelKeepsIt) {
    using V = ADJUST_VALUE_SET;
    Attach(22, {{V::FrontH, 3.0}, {V::FrontV, 1.5}, {V::BackH, -0.7}});
    CUDlgIndvAdjust dlg;
    dlg.m_pScanner = &info;
    // What the dialog shows differs from the scanner except for the
    // measured value.
    dlg.m_dFhPosition = 3.0;
    // The scanner holds 1.5 here and -0.7 for the back horizontal value, so a dialog that reloaded
    // the whole record after the run would show in the texts.
    dlg.m_dFvPosition = 0.3;
    dlg.m_dBhPosition = 2.0;
    double measured = 0;
    // Stays -1 if the script never reaches the count, which then fails the check for 0.
    int writesAfterRun = -1;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        NextRunnerRuns();
        EXPECT_TRUE(t.Click(IDC_BUTTON_AUTOFHADJUST));
        EXPECT_TRUE(runnerShown);
        EXPECT_EQ(runnerEnd, "Finished Adjusting.");
        // The session must be over on both sides: the dialog's own flag here, and the scanner's
        // record of who reserved it on the next line.
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        measured = Stored(V::FrontH);
        // Without this, a run that stored nothing would pass the comparison that follows.
        EXPECT_NE(measured, 3.0);
        EXPECT_DOUBLE_EQ(dlg.m_dFhPosition, measured);
        EXPECT_EQ(t.Text(IDC_EDIT_FVPOSOTION), "0.3");
        EXPECT_EQ(t.Text(IDC_EDIT_BHPOSITION), "2");
        EXPECT_TRUE(t.SaveScreenshot(Shot("after_front_horizontal_run")));
        // The run writes its result to the scanner, so the log is emptied to leave only what
        // Cancel sends.
        WireLog::Get().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
        writesAfterRun = Count(kVendorWrite, kAdjustWritePage);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(writesAfterRun, 0);
    // Cancel does not undo the run: the measured value stays in the scanner, and the two values
    // shown differently in the dialog were not written to it.
    EXPECT_DOUBLE_EQ(Stored(V::FrontH), measured);
    EXPECT_DOUBLE_EQ(Stored(V::FrontV), 1.5);
    EXPECT_DOUBLE_EQ(Stored(V::BackH), -0.7);
}

// Each of the eleven buttons hands the runner its own mode: the runner
// measures that value alone and stores it in the scanner, and the dialog
// shows it in the button's own field; every other value, in the scanner and
// in the dialog, stays as it was.
TEST_F(IndvAdjust, EachButtonRunsItsOwnModeAndShowsTheValueItStored) {
    using V = ADJUST_VALUE_SET;
    using Field = double CUDlgIndvAdjust::*;
    // The dialog's field of each value, in the record's order.
    const Field fields[V::ValueCount] = {
        &CUDlgIndvAdjust::m_dFhPosition, &CUDlgIndvAdjust::m_dFvPosition, &CUDlgIndvAdjust::m_dBhPosition,
        &CUDlgIndvAdjust::m_dBvPosition, &CUDlgIndvAdjust::m_dLength,     &CUDlgIndvAdjust::m_dWidthFront,
        &CUDlgIndvAdjust::m_dWidthBack,  &CUDlgIndvAdjust::m_dPaperEnd,   &CUDlgIndvAdjust::m_dFbHPosition,
        &CUDlgIndvAdjust::m_dFbVPosition, &CUDlgIndvAdjust::m_dFbLength};
    const struct {
        const char* name;
        int model;  // 22 has both sides, the widths and the paper end; 62 the flatbed
        int button;
        // The number expected in the runner's m_nMode. It is not the index of the value in the
        // record.
        BYTE mode;
        // Indexes the scanner's record, `fields` and `before` alike, so all three must keep the
        // same order.
        V::Value value;
        int edit;
    } cases[] = {
        {"front_vertical", 22, IDC_BUTTON_AUTOFVADJUST, 2, V::FrontV, IDC_EDIT_FVPOSOTION},
        {"front_horizontal", 22, IDC_BUTTON_AUTOFHADJUST, 1, V::FrontH, IDC_EDIT_FHPOSITION},
        {"back_vertical", 22, IDC_BUTTON_AUTOBVADJUST, 4, V::BackV, IDC_EDIT_BVPOSITION},
        {"back_horizontal", 22, IDC_BUTTON_AUTOBHADJUST, 3, V::BackH, IDC_EDIT_BHPOSITION},
        {"length", 22, IDC_BUTTON_AUTOLNGTADJUST, 5, V::PaperLength, IDC_EDIT_LENGTH},
        {"front_width", 22, IDC_BUTTON_WIDTH_FRONT, 12, V::FrontWidth, IDC_EDIT_WIDTH_FRONT},
        {"back_width", 22, IDC_BUTTON_WIDTH_BACK, 13, V::BackWidth, IDC_EDIT_WIDTH_BACK},
        {"paper_end", 22, IDC_BUTTON_PEPER_END, 15, V::PaperEnd, IDC_EDIT_PAPER_END},
        {"flatbed_vertical", 62, IDC_BUTTON_AUTOBVADJUST_FB, 9, V::FlatbedV, IDC_EDIT_BVPOSITION_FB},
        {"flatbed_horizontal", 62, IDC_BUTTON_AUTOBHADJUST_FB, 8, V::FlatbedH, IDC_EDIT_BHPOSITION_FB},
        {"flatbed_length", 62, IDC_BUTTON_AUTOLNGTADJUST_FB, 10, V::FlatbedLength, IDC_EDIT_LENGTH_FB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Values no measurement of this chart gives, so that the one measured shows.
        Attach(c.model, {{V::FrontH, 2.0}, {V::FrontV, 1.5}, {V::BackH, -1.7}, {V::BackV, 0.9}, {V::PaperLength, 0},
                         {V::FrontWidth, -2.5}, {V::BackWidth, -2.2}, {V::PaperEnd, 4.0}, {V::FlatbedH, 3.0},
                         {V::FlatbedV, -2.0}, {V::FlatbedLength, -1.5}});
        // The chart also stretched, so that the widths and lengths measure off 0.
        auto chart = std::make_shared<emu::TestChartSource>();
        chart->front = {.offsetXmm = 0.8, .offsetYmm = -0.6, .scaleX = 1.012, .scaleY = 1.012};
        chart->back = {.offsetXmm = -0.5, .offsetYmm = 0.4, .scaleX = 1.012};
        // Has to follow Attach, which installs its own unstretched chart.
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
        double before[V::ValueCount];
        // Read back from the scanner instead of taken from the list above, so the comparisons
        // start from what it really stored.
        for (int v = 0; v < V::ValueCount; ++v) before[v] = Stored(static_cast<V::Value>(v));
        // What the dialog shows differs from the scanner, so that a dialog
        // that took every value back from the scanner after the run shows.
        constexpr double kShownApart = 0.3;
        CUDlgIndvAdjust dlg;
        dlg.m_pScanner = &info;
        // A stored front vertical value of 1.5, for example, is shown as 1.8.
        for (int v = 0; v < V::ValueCount; ++v) dlg.*fields[v] = before[v] + kShownApart;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            NextRunnerRuns();
            EXPECT_TRUE(t.Click(c.button));
            EXPECT_EQ(runnerEnd, "Finished Adjusting.");
            // The button's own field shows the value the scanner now holds.
            EXPECT_DOUBLE_EQ(std::stod(t.Text(c.edit)), Stored(c.value));
            EXPECT_TRUE(t.SaveScreenshot(Shot("auto_" + std::string(c.name))));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(runnerMode, static_cast<int>(c.mode));
        for (int v = 0; v < V::ValueCount; ++v) {
            const double stored = Stored(static_cast<V::Value>(v));
            // In the front vertical case, that field must equal the scanner's new value while
            // front horizontal stays at its stored value plus 0.3.
            EXPECT_DOUBLE_EQ(dlg.*fields[v], v == c.value ? stored : before[v] + kShownApart) << "value " << v;
            if (v == c.value) {
                // Shows that the run really stored a new value, as an unchanged one would satisfy
                // the check above.
                EXPECT_NE(stored, before[v]) << "value " << v;
            } else {
                EXPECT_DOUBLE_EQ(stored, before[v]) << "value " << v;
            }
        }
    }
}

TEST_F(IndvAdjust, AFailedRunShowsWhatTheScannerHoldsAndEndsTheSession) {
    using V = ADJUST_VALUE_SET;
    Attach(22, {{V::FrontV, 1.5}});
    // An empty feeder makes the run fail after the runner has opened.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = 0; });
    messages->AllowAny(IDCANCEL);
    CUDlgIndvAdjust dlg;
    dlg.m_pScanner = &info;
    // Differs from the 1.5 in the scanner, so the text checked after the run can only have come
    // from the device.
    dlg.m_dFvPosition = -2.0;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        NextRunnerRuns();
        EXPECT_TRUE(t.Click(IDC_BUTTON_AUTOFVADJUST));
        EXPECT_TRUE(runnerShown);
        EXPECT_EQ(runnerEnd, "Failed to adjust!");
        EXPECT_EQ(t.Text(IDC_EDIT_FVPOSOTION), "1.5");
        EXPECT_TRUE(t.Click(IDOK));
    });
    // The session ends after a failure just as after a finished run, and OK hands back the
    // reloaded 1.5 instead of the -2 set at the start.
    EXPECT_EQ(dlg.m_bReserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
    EXPECT_DOUBLE_EQ(dlg.m_dFvPosition, 1.5);
}

TEST_F(IndvAdjust, NoRunWithoutTheScannerOrWithAWrongEntry) {
    using V = ADJUST_VALUE_SET;
    Attach(22, {{V::BackV, 0.4}});
    // Another program holds the scanner: its busy prompt, then nothing.
    scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 2, .asc = 0x04, .ascq = 0x00});
    // Message boxes in both halves of this test are answered with Cancel.
    messages->AllowAny(IDCANCEL);
    CUDlgIndvAdjust dlg;
    dlg.m_pScanner = &info;
    dlg.m_dBvPosition = -1.0;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // No runner script is queued, because neither click in this test may get as far as opening
        // the runner.
        EXPECT_TRUE(t.Click(IDC_BUTTON_AUTOBVADJUST));
        // The scanner holds 0.4, but a run that never started leaves the field as it was, unlike a
        // run that failed.
        EXPECT_EQ(t.Text(IDC_EDIT_BVPOSITION), "-1");
        EXPECT_EQ(dlg.m_bReserved, 0);
        // With the fault gone, only the wrong entry can stop the second attempt.
        scanner->Faults().Clear();
        // A wrong entry stops the run before the scanner is asked.
        WireLog::Get().Clear();
        // 11 is above the length limit of 10. The button pressed next belongs to another field, so
        // entries other than its own are checked too.
        EXPECT_TRUE(t.Type(IDC_EDIT_LENGTH, "11"));
        EXPECT_TRUE(t.Click(IDC_BUTTON_AUTOBVADJUST));
        EXPECT_EQ(Count(kReserveUnit), 0);
        EXPECT_TRUE(t.Type(IDC_EDIT_LENGTH, "0"));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(DialogTester::PendingScripts(), 0);
    EXPECT_DOUBLE_EQ(Stored(V::BackV), 0.4);
}

}  // namespace

}  // namespace cu_dlg_indv_adjust_test
