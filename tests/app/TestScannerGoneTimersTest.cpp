// The level, lamp, sleep, feed, wireless, sensor-level and CIS focus
// dialogs opened from their main-window buttons, with the scanner gone
// (vanished or offline) at each point: as the button is pressed, before
// START, while the run is watched on its timer, at STOP and at a Close that
// stops. One box says the scanner is gone and may still be running what was
// started; no timer of the dialog is left set, nothing more goes out, no
// write follows the box (the opener's neither), and one press of Close,
// Escape or the close box closes the dialog. The main window then finds the
// scanner gone and takes it back once it answers again.
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "device/commands/DeviceSession.h"
#include "emulator/DeviceRuntime.h"
#include "ScannerGoneSteps.h"
#include "emulator/FaultInjector.h"

namespace test_scanner_gone_timers_test {
namespace {

using adjust_window::Click;

// The dialogs, by the button that opens them.
enum class Kind { CisLevel, CcdLevel, BlackLevel, LedLevel, LampNew, Sleep, Feed, WifiRx, Search, SensorLevel, Focus };
enum class When { AtOpen, BeforeStart, MidRun, AtStop, AtClose };
using scanner_gone_steps::Leave;
using scanner_gone_steps::Leaving;

struct Row {
    const char* name;
    Kind kind;
    int model;
    When when;
    bool offline;  // else vanished
    Leave leave;
};

const Row kRows[] = {
    {"CIS level, at the button", Kind::CisLevel, 12, When::AtOpen, false, Leave::Close},
    {"CIS level, before START", Kind::CisLevel, 12, When::BeforeStart, false, Leave::Escape},
    {"CIS level, mid-run", Kind::CisLevel, 12, When::MidRun, false, Leave::Close},
    {"CIS level, at STOP", Kind::CisLevel, 12, When::AtStop, true, Leave::CloseBox},
    {"CCD level, mid-run", Kind::CcdLevel, 22, When::MidRun, false, Leave::Escape},
    {"CCD level, at STOP", Kind::CcdLevel, 22, When::AtStop, false, Leave::Close},
    {"black level, at the button", Kind::BlackLevel, 1, When::AtOpen, false, Leave::Escape},
    {"black level, mid-run", Kind::BlackLevel, 1, When::MidRun, true, Leave::Close},
    {"black level, at STOP", Kind::BlackLevel, 1, When::AtStop, false, Leave::Escape},
    {"LED level, before START", Kind::LedLevel, 3, When::BeforeStart, false, Leave::Close},
    {"LED level, mid-run", Kind::LedLevel, 3, When::MidRun, false, Leave::CloseBox},
    {"lamps, before START", Kind::LampNew, 67, When::BeforeStart, false, Leave::Close},
    {"lamps, at STOP", Kind::LampNew, 67, When::AtStop, false, Leave::Escape},
    {"lamps, at Close", Kind::LampNew, 67, When::AtClose, true, Leave::Close},
    {"sleep, before START", Kind::Sleep, 27, When::BeforeStart, false, Leave::Escape},
    {"sleep, at STOP", Kind::Sleep, 27, When::AtStop, false, Leave::Close},
    {"sleep, at Close", Kind::Sleep, 27, When::AtClose, false, Leave::Close},
    {"feed, before START", Kind::Feed, 13, When::BeforeStart, false, Leave::Close},
    {"feed, mid-run", Kind::Feed, 13, When::MidRun, false, Leave::Escape},
    {"feed, at STOP", Kind::Feed, 13, When::AtStop, true, Leave::CloseBox},
    {"receiver, before START", Kind::WifiRx, 74, When::BeforeStart, false, Leave::Close},
    {"receiver, mid-run", Kind::WifiRx, 74, When::MidRun, false, Leave::Escape},
    {"receiver, at STOP", Kind::WifiRx, 74, When::AtStop, true, Leave::Close},
    {"search, at the button", Kind::Search, 74, When::AtOpen, false, Leave::Close},
    {"search, mid-run", Kind::Search, 74, When::MidRun, false, Leave::Escape},
    {"sensor level, before Adjust", Kind::SensorLevel, 84, When::BeforeStart, false, Leave::Close},
    {"sensor level, mid-adjustment", Kind::SensorLevel, 84, When::MidRun, false, Leave::Escape},
    {"CIS focus, at the button", Kind::Focus, 62, When::AtOpen, false, Leave::Close},
    {"CIS focus, before START", Kind::Focus, 62, When::BeforeStart, true, Leave::Escape},
    {"CIS focus, mid-run", Kind::Focus, 62, When::MidRun, false, Leave::Close},
    {"CIS focus, at STOP", Kind::Focus, 62, When::AtStop, false, Leave::CloseBox},
};

constexpr int kStart = 1042;
constexpr int kStop = 1043;
constexpr int kFeedStart = 1011;
constexpr int kFeedStop = 1048;
constexpr int kAdjust = 1003;
constexpr BYTE kVendorWrite = 0xE1;

UINT Button(Kind kind) {
    switch (kind) {
        case Kind::CisLevel:
        case Kind::CcdLevel: return IDC_BUTTON_CISLEVEL;
        case Kind::BlackLevel: return IDC_BUTTON_BLCKPEAK;
        case Kind::LedLevel:
        case Kind::LampNew: return IDC_BUTTON_LEDPEAK;
        case Kind::Sleep: return IDC_BUTTON_SLEEPTEST;
        case Kind::Feed: return 1029;
        case Kind::WifiRx: return 1090;
        case Kind::Search: return IDC_BUTTON_CHADING_CHECK_TEST;
        case Kind::SensorLevel: return 1082;
        case Kind::Focus: return IDC_BUTTON_CISFOCUS;
    }
    return 0;
}
int StartId(Kind kind) { return kind == Kind::Feed ? kFeedStart : kind == Kind::SensorLevel ? kAdjust : kStart; }
int StopId(Kind kind) { return kind == Kind::Feed ? kFeedStop : kStop; }
// Every dialog watches on timer 1; the feed test's aging cycle and the
// sensor-level adjustment's watch are timer 2.
std::vector<UINT_PTR> Timers(Kind kind) {
    if (kind == Kind::Feed || kind == Kind::SensorLevel) return {1, 2};
    return {1};
}

class TestScannerGoneTimers : public AdjustWindow {
protected:
    void Open(const Row& row) {
        AdjustWindow::Attach(*emu::ModelProfile::FindByModelCode(row.model));
        // The receiver test is offered to the engineering keyword or with
        // aging set.
        WriteDorvik(row.kind == Kind::WifiRx ? "Aging=1\n" : "");
    }
    static bool AnyTimer(const DialogTester& d, Kind kind) {
        for (UINT_PTR id : Timers(kind))
            if (d.IsTimerSet(id)) return true;
        return false;
    }
    // One tick of whatever timer the dialog has set, a second later on the
    // scanner's clock; false when none is set.
    bool Tick(DialogTester& d, Kind kind) {
        for (UINT_PTR id : Timers(kind)) {
            if (!d.IsTimerSet(id)) continue;
            time->Advance(1000);
            return d.FireTimer(id);
        }
        return false;
    }
    // START (the search starts by itself as its dialog opens).
    void Start(DialogTester& d, Kind kind) {
        if (kind == Kind::Search) {
            d.Pump();
            return;
        }
        EXPECT_TRUE(d.Click(StartId(kind)));
    }
    void GoneNow(const Row& row, int answeredFirst = 0) {
        scanner_gone_steps::GoneNow(*scanner, row.offline, answeredFirst);
    }
};

// The gains' opener reads them before its dialog, and opens none on a
// scanner gone: the command layer says it.
bool Opens(const Row& row) {
    return row.when != When::AtOpen || (row.kind != Kind::CisLevel && row.kind != Kind::CcdLevel);
}

TEST_F(TestScannerGoneTimers, TheDialogSaysItOnceStopsItsTimersAndCloses) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Open(row));
        const std::string goneText =
            Opens(row) ? "does not answer any more" : "An unexpected communication error occurred";
        const std::size_t boxesBefore = messages->shown().size();
        std::size_t wireAtBox = 0;
        bool boxed = false;
        bool timerAtBox = false;
        DialogTester* shownOver = nullptr;
        // The sensor levels' Adjust asks for the cleaning first.
        if (row.kind == Kind::SensorLevel) messages->Expect("clean", IDOK);
        messages->Expect(goneText, IDOK, [&] {
            boxed = true;
            wireAtBox = WireLog::Get().Commands().size();
            timerAtBox = shownOver != nullptr && AnyTimer(*shownOver, row.kind);
        });
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            const auto script = [&](DialogTester& d) {
                shownOver = &d;
                switch (row.when) {
                    case When::AtOpen:
                        if (row.kind == Kind::Search) d.Pump();
                        break;
                    case When::BeforeStart:
                        GoneNow(row);
                        Start(d, row.kind);
                        break;
                    case When::MidRun:
                        Start(d, row.kind);
                        for (int i = 0; i < 2; ++i) ASSERT_TRUE(Tick(d, row.kind)) << "the run is watched";
                        GoneNow(row);
                        break;
                    case When::AtStop:
                        Start(d, row.kind);
                        ASSERT_TRUE(Tick(d, row.kind));
                        GoneNow(row);
                        EXPECT_TRUE(d.Click(StopId(row.kind)));
                        break;
                    case When::AtClose:
                        Start(d, row.kind);
                        GoneNow(row);
                        break;
                }
                // Whatever the dialog still has set runs on, a bounded number
                // of ticks: the box comes once, and nothing after it.
                for (int tick = 0; tick < 5 && Tick(d, row.kind); ++tick) {
                }
                if (row.when != When::AtClose) {
                    EXPECT_TRUE(boxed) << "no box says the scanner is gone";
                    EXPECT_TRUE(d.Enabled(IDCANCEL));
                    EXPECT_FALSE(d.Enabled(StartId(row.kind))) << "START offered on a scanner gone";
                }
                // (A Close that stops finds the scanner gone itself.)
                if (row.when != When::AtClose) {
                    EXPECT_FALSE(AnyTimer(d, row.kind)) << "a timer still talks to a scanner gone";
                }
                EXPECT_FALSE(timerAtBox) << "a timer was still set when the box came";
                int presses = 0;
                while (d.IsOpen() && presses < 3) {
                    EXPECT_TRUE(Leaving(d, row.when == When::AtClose ? Leave::Close : row.leave))
                        << "press " << presses;
                    ++presses;
                }
                EXPECT_FALSE(d.IsOpen()) << "the dialog cannot be closed";
                shownOver = nullptr;
                EXPECT_EQ(presses, 1);
                EXPECT_TRUE(boxed);
                if (boxed) {
                    EXPECT_EQ(WireLog::Get().Commands().size(), wireAtBox) << "a command after the box";
                }
            };
            // A dialog that opens unscripted fails the test.
            if (Opens(row)) DialogTester::OnNextModal(script);
            if (row.when == When::AtOpen) GoneNow(row);
            Click(dlg, Button(row.kind));
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(messages->pending(), 0u);
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_EQ(DeviceSessionOpen, 0);
            // Nothing is written to a scanner gone: not by the dialog, not by
            // its opener after it.
            if (boxed) {
                const auto& wire = WireLog::Get().Commands();
                const std::vector<WireCommand> after(wire.begin() + static_cast<std::ptrdiff_t>(wireAtBox), wire.end());
                EXPECT_EQ(adjust_window::Count(after, kVendorWrite), 0) << "a write after the box";
            }
            // The window polls again, finds the scanner gone, and takes it
            // back once it answers.
            ASSERT_TRUE(t.IsTimerSet(kPollTimerId));
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(dlg.m_scanner.valid, 0);
            scanner->Faults().Clear();
            if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
            for (int tick = 0; tick < 6 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(dlg.m_scanner.valid, 1);
            Close(t);
        });
        EXPECT_EQ(messages->shown().size() - boxesBefore, row.kind == Kind::SensorLevel ? 2u : 1u);
    }
}

}  // namespace
}  // namespace test_scanner_gone_timers_test
