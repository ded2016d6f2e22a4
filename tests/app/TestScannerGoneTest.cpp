// The memory, ionizer and double-feed detector tests opened from their
// main-window buttons, with the scanner gone (vanished or offline) at each
// point of a run: before START, between START and the first look, in the
// middle of the looks, at the stop. The dialog stops its timers, shows one
// box that says the scanner is gone and may still be running what was
// started, sends nothing more, and Close, Escape and the close box close
// it; the main window then polls, finds the scanner gone and takes it back
// once it answers again. An idle dialog closes at once, without a box.
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgDoubleFeedTest2.h"
#include "dialogs/selftest/SelfTestRunDialog.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "ScannerGoneSteps.h"
#include "emulator/FaultInjector.h"

namespace test_scanner_gone_test {
namespace {

using adjust_window::Click;

enum class Kind { Memory, Ionizer, DoubleFeed };
enum class When { Idle, BeforeStart, AfterStart, MidLooks, AtStop };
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
    {"memory, idle", Kind::Memory, 13, When::Idle, false, Leave::Escape},
    {"memory, before START", Kind::Memory, 13, When::BeforeStart, false, Leave::Close},
    {"memory, after START", Kind::Memory, 13, When::AfterStart, false, Leave::Escape},
    {"memory, mid-run", Kind::Memory, 13, When::MidLooks, false, Leave::CloseBox},
    {"memory, mid-run, offline", Kind::Memory, 1, When::MidLooks, true, Leave::Escape},
    {"memory, at the stop", Kind::Memory, 13, When::AtStop, false, Leave::Close},
    {"ionizer, before START", Kind::Ionizer, 22, When::BeforeStart, true, Leave::Escape},
    {"ionizer, after START", Kind::Ionizer, 22, When::AfterStart, false, Leave::Close},
    {"ionizer, mid-run", Kind::Ionizer, 45, When::MidLooks, false, Leave::Escape},
    {"ionizer, at the stop", Kind::Ionizer, 22, When::AtStop, false, Leave::CloseBox},
    {"double feed, idle", Kind::DoubleFeed, 12, When::Idle, false, Leave::Close},
    {"double feed, before START", Kind::DoubleFeed, 12, When::BeforeStart, false, Leave::Escape},
    {"double feed, after START", Kind::DoubleFeed, 12, When::AfterStart, false, Leave::Close},
    {"double feed, mid-run", Kind::DoubleFeed, 57, When::MidLooks, true, Leave::Escape},
    {"double feed, at the stop", Kind::DoubleFeed, 12, When::AtStop, false, Leave::CloseBox},
    {"double feed, at the stop, offline", Kind::DoubleFeed, 57, When::AtStop, true, Leave::Close},
};

constexpr int Id(UINT id) { return static_cast<int>(id); }

class TestScannerGone : public AdjustWindow {
protected:
    void Open(const Row& row) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(row.model);
        if (row.kind == Kind::DoubleFeed) profile.presetBlocks.push_back({"dfsettings", {90, 0x01, 0, 0, 0, 0}});
        AdjustWindow::Attach(profile);
        // The run the stop ends is one the scanner never ends by itself.
        if (row.when == When::AtStop && row.kind != Kind::DoubleFeed)
            scanner->WithRuntime([](emu::DeviceRuntime& r) { r.selfTests.neverIdle = true; });
    }
    static UINT Button(Kind kind) {
        switch (kind) {
            case Kind::Memory: return IDC_BUTTON_MEMORY_TEST;
            case Kind::Ionizer: return IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL;
            case Kind::DoubleFeed: return IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST;
        }
        return 0;
    }
    static std::vector<UINT_PTR> Timers(Kind kind) {
        if (kind == Kind::DoubleFeed) return {CUDlgDoubleFeedTest2::kLevelTimerId};
        return {SelfTestRunDialog::kStartTimerId, SelfTestRunDialog::kPollTimerId};
    }
    static bool AnyTimer(const DialogTester& d, Kind kind) {
        for (UINT_PTR id : Timers(kind))
            if (d.IsTimerSet(id)) return true;
        return false;
    }
    static bool Start(DialogTester& d, Kind kind) {
        return d.Click(kind == Kind::DoubleFeed ? Id(IDC_BUTTON_START) : Id(IDC_SELFTEST_BUTTON_GO));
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
    void GoneNow(const Row& row, int answeredFirst = 0) {
        scanner_gone_steps::GoneNow(*scanner, row.offline, answeredFirst);
    }
};

TEST_F(TestScannerGone, TheDialogSaysItOnceStopsItsTimersAndCloses) {
    const std::string goneText = "does not answer any more";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(Open(row));
        const std::size_t boxesBefore = messages->shown().size();
        const bool boxed = row.when != When::Idle;
        std::size_t wireAtBox = 0;
        bool timerAtBox = false;
        DialogTester* shownOver = nullptr;
        if (boxed) {
            messages->Expect(goneText, IDOK, [&] {
                wireAtBox = WireLog::Get().Commands().size();
                timerAtBox = shownOver != nullptr && AnyTimer(*shownOver, row.kind);
            });
        }
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                shownOver = &d;
                switch (row.when) {
                    case When::Idle:
                    case When::BeforeStart:
                        GoneNow(row);
                        break;
                    case When::AfterStart:
                        ASSERT_TRUE(Start(d, row.kind));
                        GoneNow(row);
                        break;
                    case When::MidLooks:
                        ASSERT_TRUE(Start(d, row.kind));
                        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tick(d, row.kind));
                        GoneNow(row);
                        break;
                    case When::AtStop:
                        ASSERT_TRUE(Start(d, row.kind));
                        ASSERT_TRUE(Tick(d, row.kind));
                        if (row.kind == Kind::DoubleFeed) {
                            GoneNow(row);
                            EXPECT_TRUE(d.Click(Id(IDC_BUTTON_STOP)));
                        } else {
                            // Looks up to the last before the time-out; the
                            // last of them shows what one look sends, and the
                            // scanner goes right after that many more.
                            auto& run = dynamic_cast<SelfTestRunDialog&>(d.Window());
                            for (int look = 1; look < run.PollLimit() - 1; ++look) ASSERT_TRUE(Tick(d, row.kind));
                            const std::size_t before = WireLog::Get().Commands().size();
                            ASSERT_TRUE(Tick(d, row.kind));
                            const int perLook = static_cast<int>(WireLog::Get().Commands().size() - before);
                            ASSERT_GT(perLook, 0);
                            GoneNow(row, perLook);
                        }
                        break;
                }
                if (row.when == When::BeforeStart) {
                    EXPECT_TRUE(Start(d, row.kind));
                }
                // Whatever the dialog still has set runs on, a bounded number
                // of ticks: the box comes once, and nothing after it.
                for (int tick = 0; tick < 5 && Tick(d, row.kind); ++tick) {
                }
                EXPECT_EQ(messages->shown().size() - boxesBefore, boxed ? 1u : 0u);
                EXPECT_FALSE(AnyTimer(d, row.kind)) << "a timer still talks to a scanner gone";
                EXPECT_FALSE(timerAtBox) << "a timer was still set when the box came";
                if (boxed) {
                    EXPECT_TRUE(d.Enabled(IDCANCEL));
                    if (row.kind == Kind::DoubleFeed) {
                        EXPECT_FALSE(d.Enabled(Id(IDC_BUTTON_START)));
                        EXPECT_FALSE(d.Enabled(Id(IDC_BUTTON_STOP)));
                    } else {
                        EXPECT_FALSE(d.Enabled(Id(IDC_SELFTEST_BUTTON_GO)));
                        // A run that was under way says it in its result too.
                        const bool said = d.Text(Id(IDC_SELFTEST_EDIT_STATUS)).find(goneText) != std::string::npos;
                        EXPECT_EQ(said, row.when != When::BeforeStart);
                    }
                    if (row.model == 13 && row.when == When::MidLooks) {
                        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "test_memory_scanner_gone.png").string()));
                    }
                }
                int presses = 0;
                while (d.IsOpen() && presses < 3) {
                    EXPECT_TRUE(Leaving(d, row.leave)) << "press " << presses;
                    ++presses;
                }
                EXPECT_FALSE(d.IsOpen()) << "the dialog cannot be closed";
                EXPECT_EQ(presses, 1);
                if (boxed) {
                    EXPECT_EQ(WireLog::Get().Commands().size(), wireAtBox) << "a command after the box";
                }
            });
            Click(dlg, Button(row.kind));
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(messages->pending(), 0u);
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_EQ(DeviceSessionOpen, 0);
            // The window polls again, finds the scanner gone, and takes it
            // back once it answers.
            ASSERT_TRUE(t.IsTimerSet(kPollTimerId));
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(dlg.m_scanner.valid, 0);
            scanner->Faults().Clear();
            // Back after it was switched off or unplugged: it holds no
            // reservation any more.
            if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
            for (int tick = 0; tick < 6 && !dlg.m_scanner.valid; ++tick) ASSERT_TRUE(t.FireTimer(kPollTimerId));
            EXPECT_EQ(dlg.m_scanner.valid, 1);
            Close(t);
        });
        EXPECT_EQ(messages->shown().size() - boxesBefore, boxed ? 1u : 0u);
    }
}

}  // namespace
}  // namespace test_scanner_gone_test
