// The two reading dialogs against emulated scanners: the roller pressure
// level polled every 500 ms under a reservation that Close gives back, a
// failed read blanking the value and ending the polling (a failed first
// read is tried once more); and the built-in
// clock read as the scanner's clock runs, on the later model's page too,
// its fields padded with blanks.
#include <gtest/gtest.h>

#include <string>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgBuiltInClockTest.h"
#include "dialogs/selftest/CUDlgFeedRollerPressureLevel.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"

namespace reading_test_dialogs_test {
namespace {

using test_dlg::kVendorRead;
constexpr BYTE kPressurePage = 0x4B;
constexpr int kLevel = static_cast<int>(IDC_STATIC_ROLLER_PRESSURE_LEVEL);
constexpr int kDate = static_cast<int>(IDC_CLOCK_STATIC_CURRENT_DATE);
constexpr int kTime = static_cast<int>(IDC_CLOCK_STATIC_CURRENT_TIME);
// The clock dialog's Update button carries the START button's id.
constexpr int kUpdate = static_cast<int>(IDC_BUTTON_START);
using test_dlg::kHardwareFault;

using test_dlg::Count;

std::string Shot(const std::string& name) { return test_dlg::Shot("reading", name); }

class ReadingDialog : public TestDialog {
protected:
    // Every test of this fixture must leave no reservation and no open session behind, so each
    // script has to close its dialog. The checks come before the base TearDown, while the scanner
    // can still be asked who holds it; `scanner` may be null if none was opened.
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        if (scanner) {
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
        TestDialog::TearDown();
    }
    // The log is cleared after opening, so Count sees only what the dialog sends, and a test that
    // opens a scanner per case counts from zero each time.
    void Open(int model) {
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        WireLog::Get().Clear();
    }
    // Changes the emulated scanner's self-test values, before a dialog opens or while it is up;
    // the dialog shows a change only after its next read.
    void Set(const std::function<void(emu::SelfTestScript&)>& change) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { change(r.selfTests); });
    }
    template <class Dlg>
    INT_PTR Run(const std::function<void(Dlg&, DialogTester&)>& script) { return test_dlg::RunOn<Dlg>(info, script); }
};

TEST_F(ReadingDialog, TheRollerPressureFollowsTheSensorUnderAReservation) {
    Open(1);
    Set([](emu::SelfTestScript& s) { s.rollerPressure = 801; });
    // The dialog makes its first read while opening, so 801 is already shown before the timer has
    // fired.
    Run<CUDlgFeedRollerPressureLevel>([&](CUDlgFeedRollerPressureLevel& dlg, DialogTester& t) {
        EXPECT_EQ(t.Title(), "Roller pressure sensor level");
        EXPECT_EQ(t.Text(kLevel), "801");
        EXPECT_EQ(dlg.m_bReserved, 1);
        EXPECT_TRUE(scanner->ReservedBy().has_value());
        EXPECT_EQ(t.TimerInterval(CUDlgFeedRollerPressureLevel::kPollTimerId), 500u);
        EXPECT_TRUE(t.SaveScreenshot(Shot("roller_pressure")));

        // The largest 16-bit value must appear as 65535, not as a negative number.
        Set([](emu::SelfTestScript& s) { s.rollerPressure = 65535; });
        ASSERT_TRUE(t.FireTimer(CUDlgFeedRollerPressureLevel::kPollTimerId));
        EXPECT_EQ(t.Text(kLevel), "65535");
        EXPECT_TRUE(t.IsTimerSet(CUDlgFeedRollerPressureLevel::kPollTimerId));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    // One read at opening and one for the fired timer; Close adds none.
    EXPECT_EQ(Count(kVendorRead, kPressurePage), 2);
}

TEST_F(ReadingDialog, AFailedPressureReadBlanksTheValueAndStopsPolling) {
    Open(1);
    messages->AllowAny(IDOK);
    Run<CUDlgFeedRollerPressureLevel>([&](CUDlgFeedRollerPressureLevel&, DialogTester& t) {
        EXPECT_EQ(t.Text(kLevel), "801");
        // Given no count, this fault lasts until Clear. The opening read succeeded, so this first
        // failure ends the polling at once, without the second try a failed opening read gets.
        scanner->Faults().CheckConditionOnPage(kVendorRead, kPressurePage, kHardwareFault);
        ASSERT_TRUE(t.FireTimer(CUDlgFeedRollerPressureLevel::kPollTimerId));
        EXPECT_EQ(t.Text(kLevel), "");
        EXPECT_FALSE(t.IsTimerSet(CUDlgFeedRollerPressureLevel::kPollTimerId));
        scanner->Faults().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// A first read that fails blanks the value and is tried once more 500 ms
// later: a sensor that answers then is polled on; one that fails again
// stops the polling.
TEST_F(ReadingDialog, AFailedFirstPressureReadIsTriedOnceMore) {
    struct Case {
        const char* name;
        // With 1, only the opening read is refused and the timer's read shows 801; with 2, the
        // timer's read is refused as well.
        int failures;  // reads refused from the first
        const char* shown;
        bool polling;
    } cases[] = {
        {"answers_the_second_time", 1, "801", true},
        {"fails_again", 2, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(1);
        messages->AllowAny(IDOK);
        // Must be set before Run, because the first read happens while the dialog opens.
        scanner->Faults().CheckConditionOnPage(kVendorRead, kPressurePage, kHardwareFault, c.failures);
        Run<CUDlgFeedRollerPressureLevel>([&](CUDlgFeedRollerPressureLevel&, DialogTester& t) {
            EXPECT_EQ(t.Text(kLevel), "");
            // The value is blank but the timer still runs: that timer is what carries the second
            // try.
            EXPECT_EQ(t.TimerInterval(CUDlgFeedRollerPressureLevel::kPollTimerId), 500u);
            ASSERT_TRUE(t.FireTimer(CUDlgFeedRollerPressureLevel::kPollTimerId));
            EXPECT_EQ(t.Text(kLevel), c.shown);
            EXPECT_EQ(t.IsTimerSet(CUDlgFeedRollerPressureLevel::kPollTimerId), c.polling);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Refused reads are logged too, so both cases count two: the opening read and the one from
        // the timer.
        EXPECT_EQ(Count(kVendorRead, kPressurePage), 2);
        scanner->Faults().Clear();
    }
}

TEST_F(ReadingDialog, AReservationRefusedIsNotCountedAsHeld) {
    Open(1);
    messages->AllowAny(IDOK);
    // Refuses the reservation command from before the dialog opens. The dialog must then leave
    // m_bReserved at 0, and TearDown checks that the global count is 0 too.
    scanner->Faults().CheckConditionOn(0x16, kHardwareFault);
    Run<CUDlgFeedRollerPressureLevel>([&](CUDlgFeedRollerPressureLevel& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_bReserved, 0);
        scanner->Faults().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(ReadingDialog, TheClockShowsTheScannersTimePaddedWithBlanks) {
    struct Case {
        int model;
        std::int64_t at;  // the clock's setting, seconds since 1970 UTC
        const char* date;
        const char* time;
        const char* later;  // after 65 s and Update
    };
    // The first case has one-digit fields throughout, so each padding blank shows. The second
    // crosses midnight: 23:59:59 plus 65 s is 0:01:04. Only the time is compared after Update, not
    // the date.
    const Case cases[] = {
        {74, 1783328583, "2026,  7,  6", " 9: 3: 3", " 9: 4: 8"},    // 2026-07-06 09:03:03
        {84, 1798761599, "2026, 12, 31", "23:59:59", " 0: 1: 4"},    // the later model's page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        // The emulated clock runs on from its power-on setting, so the seconds already elapsed are
        // subtracted to make it read `at` when the dialog opens. If 5 s have passed, the setting
        // is `at` - 5. Now() is in milliseconds, hence the division.
        const std::int64_t poweredFor = static_cast<std::int64_t>(time->Now() / 1000);
        Set([&](emu::SelfTestScript& s) { s.clockAtPowerOn = c.at - poweredFor; });
        Run<CUDlgBuiltInClockTest>([&](CUDlgBuiltInClockTest&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Int.Clock Test");
            EXPECT_EQ(t.Text(kDate), c.date);
            EXPECT_EQ(t.Text(kTime), c.time);
            if (c.model == 74) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("clock")));
            }
            // The scanner's clock moves on by 65 s, but the new time is read only when Update is
            // clicked.
            time->Advance(65000);
            EXPECT_TRUE(t.Click(kUpdate));
            EXPECT_EQ(t.Text(kTime), c.later);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Model 84 is read through page 0x7D and model 74 through 0x85, once at opening and once
        // for Update.
        EXPECT_EQ(Count(kVendorRead, c.model == 84 ? 0x7D : 0x85), 2);
    }
}

TEST_F(ReadingDialog, AFailedClockReadKeepsThePreviousTexts) {
    Open(74);
    messages->AllowAny(IDOK);
    Run<CUDlgBuiltInClockTest>([&](CUDlgBuiltInClockTest&, DialogTester& t) {
        const std::string date = t.Text(kDate);
        // Without this check, two empty texts would compare equal below and the test would prove
        // nothing.
        ASSERT_FALSE(date.empty());
        scanner->Faults().CheckConditionOnPage(kVendorRead, 0x85, kHardwareFault);
        EXPECT_TRUE(t.Click(kUpdate));
        // Unlike the pressure dialog, which blanks its value on a failed read, the clock keeps the
        // last good text.
        EXPECT_EQ(t.Text(kDate), date);
        scanner->Faults().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST(BuiltInClockFormat, FieldsArePaddedToTheirWidths) {
    // Bytes 0 and 1 are the year, high byte first: 0x0007 is 7, padded to four places. Month, day,
    // hour, minute and second follow, padded to two. The last three bytes are filled with 0xFF to
    // show that they reach neither text.
    const BYTE reply[10] = {0x00, 0x07, 1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF};
    std::string date, time;
    CUDlgBuiltInClockTest::FormatClock(reply, date, time);
    EXPECT_EQ(date, "   7,  1,  2");
    EXPECT_EQ(time, " 3: 4: 5");
    // The widths are minimums: 65535 and 255 are written in full, neither cut nor checked against
    // the calendar.
    const BYTE wide[10] = {0xFF, 0xFF, 255, 255, 255, 255, 255, 0, 0, 0};
    CUDlgBuiltInClockTest::FormatClock(wide, date, time);
    EXPECT_EQ(date, "65535, 255, 255");
    EXPECT_EQ(time, "255:255:255");
}

}  // namespace

}  // namespace reading_test_dialogs_test
