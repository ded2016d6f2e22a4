// The CIS gain dialog on emulated CIS scanners: both gain page layouts, a
// single-sided scanner, and every way a measurement falls back to idle: a
// refused value typed during it, a failed peak read, and the scanner in use
// by another program at START.
#include <functional>

#include "LevelDialogFixture.h"
#include "device/model/CGainLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CDlgCisLevel.h"
#include "resources/StringIds.h"

namespace c_dlg_cis_level_test {
namespace {
// The command and the page that the failed peak read below has refused.
constexpr std::uint8_t kVendorRead = 0xE0;
constexpr std::uint8_t kPeakPage = 0x46;
}  // namespace

// Front and back gains differ, so a test that mixed up the two sides would show wrong numbers. The
// tests that run several dialogs make a new one for each pass and share only the gains object.
class CisLevel : public LevelDialog {
protected:
    // Opens `code` with front gain 0x30 and back gain 0x38 in the scanner.
    void OpenWithGains(int code) {
        ASSERT_TRUE(Open(code));
        CGainLevels gains(&info);
        // The back gain comes first here and in gains[], the front gain second. The scanner's page
        // begins with the front gain instead.
        gains.SetGains(0x38, 0x30, 0, 0, 0, 0);
        ASSERT_EQ(gains.WriteGains(), 1);
        // The gains go out through one object and come back through another, so the dialog starts
        // from what the scanner reports.
        ASSERT_EQ(levels.ReadGains(), 1);
        dlg.m_pLevels = &levels;
    }
    CGainLevels levels{&info};
    CDlgCisLevel dlg;
};

TEST_F(CisLevel, ShowsBothGainsAndTheirPeaksOnEachPageLayout) {
    // 17: the 12-byte gain page; 5: the 8-byte one.
    for (int code : {17, 5}) {
        SCOPED_TRACE("model " + std::to_string(code));
        CGainLevels fresh(&info);
        // Drops the gains read from the previous model, so the second pass cannot succeed on
        // values left over from the first.
        levels = fresh;
        OpenWithGains(code);
        CDlgCisLevel run;
        run.m_pLevels = &levels;
        DialogTester::RunModal(run, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "CIS Level");
            EXPECT_EQ(t.Text(IDC_EDIT_FORWARD), "48");
            EXPECT_EQ(t.Text(IDC_EDIT_BACK), "56");
            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            // The emulated peak here is 4 times the gain plus 12: 48 gives 204 and 56 gives 236.
            EXPECT_EQ(t.Text(IDC_STATIC_FRCISPEAK), "204");
            EXPECT_EQ(t.Text(IDC_STATIC_BRCISPEAK), "236");
            // Two steps down take the back gain from 56 to 54, so its peak falls by 8 to 228 while
            // the front peak stays.
            ASSERT_TRUE(t.Spin(IDC_SPIN_BACK, -2));
            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            EXPECT_EQ(t.Text(IDC_STATIC_BRCISPEAK), "228");
            EXPECT_EQ(t.Text(IDC_STATIC_FRCISPEAK), "204");
            ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
            if (code == 17) t.SaveScreenshot(Shot("CDlgCisLevel"));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // A separate object reads the scanner after Close: the spun back gain, 0x36, is kept and
        // the front gain is untouched.
        CGainLevels after(&info);
        ASSERT_EQ(after.ReadGains(), 1);
        EXPECT_EQ(after.gains[0], 0x36);
        EXPECT_EQ(after.gains[1], 0x30);
    }
}

TEST_F(CisLevel, SingleSidedScannerKeepsItsBackControlsOff) {
    OpenWithGains(17);
    // Set only after the gains are in place, so the scanner already holds a back gain that the
    // dialog must leave alone.
    info.SideID = 1;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        for (int id : {IDC_EDIT_BACK, IDC_SPIN_BACK, IDC_STATIC_BACK, IDC_STATIC_BRCISPEAK, IDC_STATIC_BACKGROUP})
            EXPECT_FALSE(t.Enabled(id)) << id;
        // The back gain is not this scanner's: it is not taken.
        EXPECT_EQ(t.Text(IDC_EDIT_BACK), "0");
        ASSERT_TRUE(t.Click(IDC_BUTTON_START));
        ASSERT_TRUE(t.FireTimer(kPeakTimer));
        EXPECT_EQ(t.Text(IDC_STATIC_FRCISPEAK), "204");
        EXPECT_EQ(t.Text(IDC_STATIC_BRCISPEAK), "");
        EXPECT_TRUE(t.Click(IDC_BUTTON_STOP));
        t.SaveScreenshot(Shot("CDlgCisLevel_single_sided"));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    CGainLevels after(&info);
    ASSERT_EQ(after.ReadGains(), 1);
    // The edit showed 0, yet the scanner still holds 0x38: neither START nor Close wrote the shown
    // 0 over it.
    EXPECT_EQ(after.gains[0], 0x38);
}

TEST_F(CisLevel, MeasurementFallsBackToIdle) {
    struct Case {
        const char* name;
        // Runs while the scanner measures and must by itself bring the dialog back to idle.
        std::function<void(DialogTester&)> fault;
    };
    const Case cases[] = {
        {"value out of range",
         [&](DialogTester& t) {
             messages->Expect(kRangeMessage);
             ASSERT_TRUE(t.Focus(IDC_EDIT_FORWARD));
             // A gain is one byte and 300 cut to a byte would be 0x2C, so a page that still begins
             // with 0x30 shows that nothing was sent. The value is checked when the focus moves to
             // the other edit.
             ASSERT_TRUE(t.Type(IDC_EDIT_FORWARD, "300"));
             ASSERT_TRUE(t.Focus(IDC_EDIT_BACK));
         }},
        {"peak read fails",
         [&](DialogTester& t) {
             messages->AllowAny(IDOK);
             scanner->Faults().CheckConditionOnPage(kVendorRead, kPeakPage, emu::SenseData{0x04, 0x44, 0x00});
             ASSERT_TRUE(t.FireTimer(kPeakTimer));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWithGains(17);
        CDlgCisLevel run;
        run.m_pLevels = &levels;
        DialogTester::RunModal(run, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            // The checks after the fault describe an idle dialog, so they would prove nothing if
            // START had not begun a measurement.
            ASSERT_TRUE(Measuring());
            c.fault(t);
            // Lifted before Close, so the fault cannot disturb what follows.
            scanner->Faults().Clear();
            EXPECT_FALSE(Measuring());
            EXPECT_FALSE(t.IsTimerSet(kPeakTimer));
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            EXPECT_FALSE(t.Enabled(IDC_BUTTON_STOP));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Nothing out of range reached the scanner.
        EXPECT_EQ(GainPageStart(1), Bytes{0x30});
        EXPECT_EQ(messages->pending(), 0u);
        // Resetting first destroys the old script before the new one is built; assignment alone
        // would build the new one while the old still existed. The next case then starts without
        // this one's allowances.
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
    }
}

TEST_F(CisLevel, ScannerInUseByAnotherProgramStartsNothing) {
    OpenWithGains(17);
    emu::StatusPage status = scanner->Status();
    status.scannerState = 1;
    scanner->SetStatus(status);
    // Counted after the setup, so any further mode write comes from the dialog.
    const int writes = ModeWrites();
    messages->Expect("The scanner is being used by another program.");
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        ASSERT_TRUE(t.Click(IDC_BUTTON_START));
        EXPECT_FALSE(Measuring());
        EXPECT_EQ(ModeWrites(), writes);
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
        EXPECT_FALSE(t.IsTimerSet(kPeakTimer));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// Gains the dialog could not read leave START off: it would write what the
// edits show.
TEST_F(CisLevel, UnreadGainsLeaveStartOff) {
    constexpr std::uint8_t kGainReadPage = 0x43;
    OpenWithGains(8);
    const Bytes before = GainPageStart(8);
    messages->AllowAny(IDOK);
    // Placed after the setup's own read, which has to succeed. The count of 1 spends the fault on
    // the dialog's read, leaving the final comparison unaffected.
    scanner->Faults().CheckConditionOnPage(kVendorRead, kGainReadPage, emu::SenseData{0x04, 0x44, 0x00}, 1);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_START));
        EXPECT_FALSE(t.Click(IDC_BUTTON_START));
        EXPECT_FALSE(Measuring());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(GainPageStart(8), before);
}

}  // namespace c_dlg_cis_level_test
