// The memory and ionizer self-tests against emulated scanners: the verdict
// of the end bytes per model group, whole runs on the scanner's clock (the
// countdown, the red result, the scanner released; Escape mid-run waits for
// the verdict), and every way a run can end early: a status page that
// cannot be read, a scanner that vanishes, one that never finishes, a
// refused start, a busy or silent scanner at START. Each leaves the scanner
// idle and released.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgIonizerTest.h"
#include "dialogs/selftest/CUDlgMemTest.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/VendorPages.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/WaitCursor.h"

namespace self_test_run_dialog_test {
namespace {

using test_dlg::kModePage;
using test_dlg::kTestUnitReady;
using test_dlg::kVendorRead;
using test_dlg::kVendorWrite;
using test_dlg::kStatusPage;
constexpr int kGo = static_cast<int>(IDC_SELFTEST_BUTTON_GO);
constexpr int kResult = static_cast<int>(IDC_SELFTEST_EDIT_STATUS);
constexpr COLORREF kRed = RGB(255, 0, 0);
using test_dlg::kHardwareFault;

// The running text is this plus the seconds left, for example " 35 sec" straight after the dots.
const std::string kChecking = "Now Checking\r\nPlease Wait...";
const std::string kOk = "Completed. Result: OK.";
// Only the first line of a failed memory test; the details from JudgeEndBytes are appended to it.
const std::string kRamError = "Internal RAM error occurred in Scanner.";

using Bytes = std::vector<BYTE>;
using test_dlg::Count;
using test_dlg::Writes;

std::string Shot(const std::string& name) { return test_dlg::Shot("selftest", name); }

// The two bytes that start a test mode: the top bit means start and the low bits name the mode.
// Mode 7 gives 87 00 and mode 15 gives 8F 00. The stop that some tests expect is the same page
// without the top bit, 07 00 or 0F 00.
Bytes ModeStart(BYTE mode) { return {static_cast<BYTE>(0x80 | mode), 0}; }

// Opens an emulated scanner, drives a self-test by firing the dialog's timers by hand, and checks
// after each test that nothing is left held: no reservation, no open session, no wait cursor and
// no running scanner.
class SelfTestDialog : public TestDialog {
protected:
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_FALSE(IsWaitCursorShown());
        // A test may end before it has opened a scanner, so the pointer is tested first.
        if (scanner) {
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(scanner->Status().scannerState, 0) << "the scanner is left idle";
        }
        TestDialog::TearDown();
    }

    void Open(int model, std::function<void(emu::SelfTestScript&)> script = {}) {
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        // Cases without special behaviour pass no script, and calling an empty std::function would
        // throw.
        if (script) scanner->WithRuntime([&](emu::DeviceRuntime& r) { script(r.selfTests); });
        // Cleared after the scanner has been opened, so the logged commands that Writes and Count
        // look at are the dialog's own. Loops that call Open for each case start counting afresh
        // this way.
        WireLog::Get().Clear();
    }

    // Opens the dialog on the fixture's scanner info, runs the script while it is up, and returns
    // the dialog's result code, such as IDCANCEL.
    template <class Dlg>
    INT_PTR Run(const std::function<void(Dlg&, DialogTester&)>& script) { return test_dlg::RunOn<Dlg>(info, script); }

    // START, then the tick that starts the test mode.
    static void Start(DialogTester& t) {
        // The button checks and reserves the scanner and sets the start timer; the mode page goes
        // out on that timer's tick. Tests of a START that fails at the button therefore click it
        // themselves instead of calling this.
        ASSERT_TRUE(t.Click(kGo));
        ASSERT_TRUE(t.FireTimer(SelfTestRunDialog::kStartTimerId));
    }
    // One status look a second later on the scanner's clock.
    void Look(DialogTester& t) {
        // The clock moves first, so the look reads a scanner that is one interval further on.
        time->Advance(SelfTestRunDialog::kPollMs);
        ASSERT_TRUE(t.FireTimer(SelfTestRunDialog::kPollTimerId));
    }
    // Looks until the run ends (at most `most`); the looks taken.
    int Watch(DialogTester& t, int most) {
        int looks = 0;
        // Two ways out: the run killed its timer, or `most` looks were taken. Callers tell them
        // apart by the text shown or by the buttons. A look that fails its own ASSERT is still
        // counted, so the loop always ends.
        while (t.IsTimerSet(SelfTestRunDialog::kPollTimerId) && looks < most) {
            Look(t);
            ++looks;
        }
        return looks;
    }
    // The dialog's OK command, as Enter gives it.
    static void Ok(DialogTester& t) { t.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    // The state after a finished run on a scanner that still answers. A vanished scanner does not
    // fit, since START stays greyed then, and is checked separately.
    static void ExpectIdleButtons(DialogTester& t) {
        EXPECT_TRUE(t.Enabled(kGo));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.CloseEnabled());
        EXPECT_FALSE(t.IsTimerSet(SelfTestRunDialog::kPollTimerId));
    }
};

// ---- The verdict of the end bytes ----

struct VerdictCase {
    const char* name;
    int model;
    std::array<BYTE, 4> end;
    bool failed;
    // Only what follows the headline. It is empty for a pass and a bare line break for a failure
    // that has no text of its own.
    std::string details;
};

// The same first byte reads differently by model group: 0x87 is a GA-IMG error on code 12, a plain
// SD-RAM error on code 54 and a pass on code 44. The status line prints the four bytes as
// lower-case hex padded to two places, so 9C 00 AB 00 becomes "9c  0 ab  0". On code 1, the bits
// after 0x8A choose the lines: 0x30 in the second byte gives two for G/A 1, and 0x10 in the third
// gives one for G/A 2.
const VerdictCase kVerdicts[] = {
    {"code12_second_list", 12, {0x87, 0x01, 0x02, 0x03}, true,
     "\r\n\r\nF17 GA-IMG SD-RAM error\r\nStatus, 87  1  2  3"},
    {"code13_first_list", 13, {0x9C, 0x00, 0xAB, 0x00}, true, "\r\n\r\nF38 Back GA error\r\nStatus, 9c  0 ab  0"},
    {"code62_family_first_list", 62, {0x88, 0, 0, 0}, true,
     "\r\n\r\nF18 Extension SD-RAM error\r\nStatus, 88  0  0  0"},
    {"code37_second_list", 37, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 GA-IMG SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code43_second_list", 43, {0x9A, 0, 0, 0}, true,
     "\r\n\r\nF36 Front GA-SEN SD-RAM error\r\nStatus, 9a  0  0  0"},
    {"code44_bit_list_0x87_passes", 44, {0x87, 0, 0, 0}, false, ""},
    {"code54_first_list", 54, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code56_first_list", 56, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code57_family_first_list", 57, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code58_family_first_list", 58, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code61_family_first_list", 61, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code67_family_first_list", 67, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code72_family_first_list", 72, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code74_first_list", 74, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code78_family_first_list", 78, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code83_family_first_list", 83, {0x87, 0, 0, 0}, true, "\r\n\r\nF17 SD-RAM error\r\nStatus, 87  0  0  0"},
    {"code47_0x89_bare", 47, {0x89, 0, 0, 0}, true, "\r\n"},
    {"code12_0x89_passes", 12, {0x89, 0, 0, 0}, false, ""},
    {"code12_0x8a_passes", 12, {0x8A, 0xFF, 0xFF, 0xFF}, false, ""},
    {"code1_bit_list", 1, {0x8A, 0x01, 0x01, 0x00}, true,
     "\r\n\r\nF20 SRAM error in G/A 1\r\nF28 Line Memory error for G/A 2"},
    {"code1_bit_list_order", 1, {0x8A, 0x30, 0x10, 0x00}, true,
     "\r\n\r\nF24 DRAM error for G/A 1\r\nF24 wrong SDRAM error for G/A 1\r\nF29 wrong SDRAM error for G/A 2"},
    {"code1_below_0x8a_passes", 1, {0x89, 0xFF, 0xFF, 0xFF}, false, ""},
    {"code1_zero_passes", 1, {0, 0, 0, 0}, false, ""},
};

TEST(MemTestVerdict, EndBytesGiveTheModelGroupsTexts) {
    for (const VerdictCase& c : kVerdicts) {
        SCOPED_TRACE(c.name);
        CScannerInfo info;
        // The model code is the only thing set: together with the end bytes it is enough to choose
        // the group, so no scanner and no dialog is needed here.
        info.modelCode = c.model;
        const MemTestVerdict v = CUDlgMemTest::JudgeEndBytes(info, c.end.data());
        EXPECT_EQ(v.failed, c.failed);
        EXPECT_EQ(v.details, c.details);
    }
}

// ---- Whole runs ----

TEST_F(SelfTestDialog, AMemoryErrorRunsOnTheClockAndEndsInRed) {
    // These bytes come back in the last line of the result as "87  0 10  0".
    Open(12, [](emu::SelfTestScript& s) { s.memoryEnd = {0x87, 0x00, 0x10, 0x00}; });
    Run<CUDlgMemTest>([&](CUDlgMemTest& dlg, DialogTester& t) {
        EXPECT_EQ(t.Title(), "Memory");
        Start(t);
        EXPECT_EQ(dlg.m_bReserved, 1);
        // Comparing with a list of one also shows that the start was sent only once.
        EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{ModeStart(7)});
        EXPECT_FALSE(t.Enabled(kGo));
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        EXPECT_TRUE(IsWaitCursorShown());
        for (int i = 0; i < 5; ++i) Look(t);
        // Five looks have been taken, and each takes one second off the countdown.
        EXPECT_EQ(t.Text(kResult), kChecking + " 35 sec");
        EXPECT_TRUE(t.SaveScreenshot(Shot("memory_code12_running")));

        // The limit is only a guard against a run that does not end; the result text below shows
        // that the verdict was reached.
        const int looks = Watch(t, 100);
        EXPECT_GE(looks, 20) << "the scanner takes its time";
        EXPECT_EQ(t.Text(kResult),
                  kRamError + "\r\n\r\nF17 GA-IMG SD-RAM error\r\nStatus, 87  0 10  0");
        EXPECT_EQ(t.TextColor(kResult), kRed);
        // The end of the run gave the scanner back by itself: the dialog is still open and no
        // button has been pressed.
        EXPECT_EQ(dlg.m_bReserved, 0);
        ExpectIdleButtons(t);
        EXPECT_TRUE(t.SaveScreenshot(Shot("memory_code12_ram_error")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(SelfTestDialog, TheLongMemoryTestCountsDownFrom300AndWaitsPastOne) {
    // At 320 seconds the scanner needs longer than the 300 the countdown starts from, so the text
    // has to hold at its last value while the looks go on.
    Open(5, [](emu::SelfTestScript& s) { s.slowMemoryMs = 320000; });
    Run<CUDlgMemTest>([&](CUDlgMemTest&, DialogTester& t) {
        Start(t);
        Look(t);
        EXPECT_EQ(t.Text(kResult), kChecking + " 300 sec");
        // The first look showed 300, so 299 more bring it to 1 and the last six of these 305 find
        // it already there. That is 306 seconds in, with the scanner still busy until 320.
        Watch(t, 305);
        EXPECT_EQ(t.Text(kResult), kChecking + " 1 sec") << "the countdown stops at 1";
        Watch(t, 100);
        EXPECT_EQ(t.Text(kResult), kOk);
        EXPECT_NE(t.TextColor(kResult), kRed);
        ExpectIdleButtons(t);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(SelfTestDialog, TheIonizerErrorShowsTheStatusBytesAsOneCode) {
    struct Case {
        std::array<BYTE, 4> end;
        std::string tail;  // after the last countdown text
        bool red;
    };
    // The first byte alone decides these: 0x61 is an error, while 0x62 and even 0xFF pass. For an
    // error the four bytes are written one after another as a single number, so 61 12 34 56 reads
    // 0x61123456.
    const Case cases[] = {
        {{0x61, 0x12, 0x34, 0x56}, "\r\n\r\nF81  Ionizer error. Code: 0x61123456", true},
        {{0x62, 0, 0, 0}, "", false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end[0]));
        Open(45, [&](emu::SelfTestScript& s) { s.ionizerEnd = c.end; });
        Run<CUDlgIonizerTest>([&](CUDlgIonizerTest&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Ionizer Test");
            Start(t);
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{ModeStart(15)});
            Look(t);
            EXPECT_EQ(t.Text(kResult), kChecking + " 39 sec");
            if (c.red) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("ionizer_running")));
            }
            Watch(t, 100);
            const std::string text = t.Text(kResult);
            if (c.red) {
                // The error is appended to whatever countdown text stood there last. Its seconds
                // depend on when the run ended, so only the beginning and the tail are compared.
                EXPECT_EQ(text.substr(0, kChecking.size()), kChecking);
                EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
                EXPECT_EQ(t.TextColor(kResult), kRed);
                EXPECT_TRUE(t.SaveScreenshot(Shot("ionizer_error")));
            } else {
                EXPECT_EQ(text, kOk);
                EXPECT_NE(t.TextColor(kResult), kRed);
            }
            ExpectIdleButtons(t);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// ---- Runs that end early ----

// Escape while the scanner tests is ignored: the test is not stopped at the
// scanner, and its verdict is shown before the dialog can close.
TEST_F(SelfTestDialog, EscapeMidRunWaitsForTheVerdict) {
    Open(1);
    const INT_PTR result = Run<CUDlgMemTest>([&](CUDlgMemTest&, DialogTester& t) {
        Start(t);
        Look(t);
        EXPECT_TRUE(t.PressEscape());
        ASSERT_TRUE(t.IsOpen());
        // At least one more look was needed after Escape, so the run was really still going on
        // when Escape came.
        EXPECT_GT(Watch(t, 100), 0);
        EXPECT_EQ(t.Text(kResult), kOk);
        ExpectIdleButtons(t);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    // The result comes from the click after the verdict; the Escape before it did not end the
    // dialog.
    EXPECT_EQ(result, IDCANCEL);
    // A stop would show up here as a second page, 07 00.
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{ModeStart(7)})) << "no stop sent";
    EXPECT_EQ(scanner->Status().errorCode[0], 0) << "the run ended by itself, with no end code";
}

TEST_F(SelfTestDialog, EveryEarlyEndLeavesTheScannerReleased) {
    struct Case {
        const char* name;
        // Done to the scanner after the first good look, so the start itself succeeds and the
        // failure falls in the middle of the run. Empty where the script alone causes the early
        // end.
        std::function<void(emu::ScannerEmulator&)> midRun;
        std::function<void(emu::SelfTestScript&)> script;
        std::string text;
        // Whether a second mode page, the stop, must follow the start.
        bool stopSent;
        // The scanner is gone: no stop can reach it. The looks end with the
        // one box that says so, START greyed, and Close closes; the
        // scanner's own test runs on to its end.
        bool gone;
    };
    const Case cases[] = {
        {"status_unreadable",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault); },
         {}, " ", true, false},
        {"scanner_vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, {},
         "The scanner does not answer any more: it is offline, switched off or disconnected.\r\n"
         "It may still be running what was started.\r\n"
         "Close this window, then check the scanner's power and connection.",
         false, true},
        {"never_finishes", {}, [](emu::SelfTestScript& s) { s.neverIdle = true; },
         "The scanner did not finish the test in time.\r\nThe test was stopped.", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(13, c.script);
        messages->AllowAny(IDOK);
        Run<CUDlgMemTest>([&](CUDlgMemTest& dlg, DialogTester& t) {
            Start(t);
            Look(t);
            if (c.midRun) c.midRun(*scanner);
            // Counted from here so that only boxes raised after the fault are taken into account.
            const std::size_t boxesBefore = messages->shown().size();
            // Far more looks than the dialog should take. The scanner that never finishes must be
            // given up by the dialog's own limit, which the next check confirms, and not by this
            // one.
            const int looks = Watch(t, 1000);
            EXPECT_LE(looks, dlg.PollLimit());
            EXPECT_EQ(t.Text(kResult), c.text);
            EXPECT_EQ(t.TextColor(kResult), kRed);
            EXPECT_EQ(dlg.m_bReserved, 0);
            if (c.gone) {
                // The first look that finds the scanner gone ends the run; it is not tried again.
                EXPECT_EQ(looks, 1);
                EXPECT_EQ(messages->shown().size() - boxesBefore, 1u);
                EXPECT_FALSE(dlg.Running());
                EXPECT_FALSE(t.Enabled(kGo)) << "nothing more starts on a scanner gone";
                EXPECT_TRUE(t.Enabled(IDCANCEL));
                EXPECT_TRUE(t.CloseEnabled());
                EXPECT_FALSE(t.IsTimerSet(SelfTestRunDialog::kPollTimerId));
            } else {
                ExpectIdleButtons(t);
            }
            // The name is a plain char pointer, so one side is made a string to compare the text
            // and not the addresses.
            if (c.name == std::string("never_finishes")) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("memory_timed_out")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        const std::vector<Bytes> modes = Writes(kModePage);
        EXPECT_EQ(modes.size(), c.stopSent ? 2u : 1u);
        if (c.stopSent) {
            // The last page written is the start page without its top bit: 87 00 began the test
            // and 07 00 ends it.
            EXPECT_EQ(modes.back(), (Bytes{0x07, 0x00})) << "the memory test mode, stopped";
        }
        // Lifted so that the scanner behaves normally again for whatever follows, here and in
        // TearDown.
        scanner->Faults().Clear();
        // What the scanner was left running ends by itself.
        if (c.gone) time->Advance(60000);
    }
}

// A status look that fails with a message box: the one-second look fires
// again while the box waits for its answer, and is passed over (the
// scanner is not read again, no second box); the answer ends the run.
TEST_F(SelfTestDialog, AFailedLookShowsOneBoxWhileTheLookFiresOn) {
    for (const int ionizer : {0, 1}) {
        SCOPED_TRACE(ionizer ? "ionizer" : "memory");
        Open(ionizer ? 45 : 13);
        // Takes the base class, so one script serves both dialogs; they differ only in model and
        // test mode.
        const auto run = [&](SelfTestRunDialog& dlg, DialogTester& t) {
            Start(t);
            Look(t);
            // Set after one good look, so the run is well under way when the status page stops
            // being readable.
            scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault);
            const std::size_t boxesBefore = messages->shown().size();
            // Starts at a value that cannot be right, so the test fails if the box, and with it
            // the callback, never came up.
            int readsWhileShown = -1;
            // The callback runs while the box is waiting for its answer, which is the only time a
            // second look could slip in.
            messages->Expect("", IDOK, [&] {
                const int reads = Count(kVendorRead, kStatusPage);
                // Each tick is delivered, but the dialog must pass it over: the number of status
                // reads stays the same across all three.
                for (int i = 0; i < 3; ++i) {
                    time->Advance(SelfTestRunDialog::kPollMs);
                    EXPECT_TRUE(t.FireTimer(SelfTestRunDialog::kPollTimerId));
                }
                readsWhileShown = Count(kVendorRead, kStatusPage) - reads;
            });
            // This look raises the box and does not return until it has been answered, so the
            // whole callback has run by the next line.
            Look(t);
            EXPECT_EQ(readsWhileShown, 0);
            EXPECT_EQ(messages->shown().size() - boxesBefore, 1u);
            EXPECT_EQ(messages->pending(), 0u);
            EXPECT_FALSE(dlg.Running());
            EXPECT_EQ(t.Text(kResult), " ");
            ExpectIdleButtons(t);
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        };
        if (ionizer) Run<CUDlgIonizerTest>([&](CUDlgIonizerTest& d, DialogTester& t) { run(d, t); });
        else Run<CUDlgMemTest>([&](CUDlgMemTest& d, DialogTester& t) { run(d, t); });
        // The look that failed does not end the test: it is stopped.
        EXPECT_EQ(Writes(kModePage),
                  (std::vector<Bytes>{ModeStart(ionizer ? 15 : 7), {static_cast<BYTE>(ionizer ? 15 : 7), 0}}));
    }
}

TEST_F(SelfTestDialog, AStartTheScannerRefusesGivesTheButtonsBack) {
    Open(1);
    messages->AllowAny(IDOK);
    // Only the write of the mode page fails. The button's own check still passes and sets the
    // start timer, so the refusal comes on its tick.
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault);
    Run<CUDlgMemTest>([&](CUDlgMemTest& dlg, DialogTester& t) {
        Start(t);
        // No countdown was begun, so the result box is empty, unlike after a failed status look,
        // which leaves a single space.
        EXPECT_EQ(t.Text(kResult), "");
        EXPECT_EQ(dlg.m_bReserved, 0);
        ExpectIdleButtons(t);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(SelfTestDialog, ABusyOrSilentScannerAtStartRunsNoTestAndIsReleased) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> arrange;
        const char* message;  // expected box, or null
    };
    const Case cases[] = {
        {"in_use_by_another_program",
         [](emu::ScannerEmulator& s) { test_dlg::SetScannerState(s, 1); },
         "being used by another program"},
        {"readiness_check_fails",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOn(kTestUnitReady, kHardwareFault); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both dialogs go through the same refusals, each on a fresh scanner and with its own
        // expected box.
        for (int ionizer = 0; ionizer < 2; ++ionizer) {
            Open(ionizer ? 22 : 12);
            c.arrange(*scanner);
            if (c.message) messages->Expect(c.message, IDOK);
            else messages->AllowAny(IDOK);
            auto script = [&](SelfTestRunDialog&, DialogTester& t) {
                ASSERT_TRUE(t.Click(kGo));
                // The check fails inside the button's handler, so the timer that would send the
                // mode page is not set.
                EXPECT_FALSE(t.IsTimerSet(SelfTestRunDialog::kStartTimerId));
                EXPECT_EQ(ScannerReserved, 0) << "a failed check gives the scanner back";
                EXPECT_EQ(DeviceSessionOpen, 0);
                EXPECT_TRUE(t.Click(IDCANCEL));
            };
            if (ionizer) Run<CUDlgIonizerTest>(script);
            else Run<CUDlgMemTest>(script);
            // Nothing was started, so there is no stop to send either: the scanner saw no mode
            // page at all.
            EXPECT_TRUE(Writes(kModePage).empty());
            scanner->Faults().Clear();
            // The state set by the case would otherwise still be there when TearDown expects the
            // scanner idle.
            test_dlg::SetScannerState(*scanner, 0);
        }
    }
}

TEST_F(SelfTestDialog, EnterGivesTheReservationBackButNotMidRun) {
    Open(1);
    Run<CUDlgMemTest>([&](CUDlgMemTest& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Click(kGo));
        // The reservation is made by the button itself, before the tick that starts the test.
        EXPECT_EQ(dlg.m_bReserved, 1);
        ASSERT_TRUE(t.FireTimer(SelfTestRunDialog::kStartTimerId));
        // Enter gives the reservation back when no test runs. In the middle of a run it must leave
        // it alone, or another user could take the scanner during the test.
        Ok(t);
        EXPECT_EQ(dlg.m_bReserved, 1) << "a running test keeps the scanner";
        Watch(t, 100);
        EXPECT_EQ(t.Text(kResult), kOk);
        EXPECT_EQ(dlg.m_bReserved, 0) << "the end of a test gives it back";

        // Reserved again by hand, as a START that stopped at the status
        // read would leave it: Enter gives it back and the dialog stays.
        ASSERT_EQ(ReserveScanner(&info), 1);
        // ReserveScanner was called past the dialog, so its own flag has to be set as well to
        // match what a START would have left behind.
        dlg.m_bReserved = 1;
        Ok(t);
        EXPECT_EQ(dlg.m_bReserved, 0);
        // Checked at the emulator too, so that clearing the flag alone would not pass.
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_TRUE(t.IsOpen());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

}  // namespace

}  // namespace self_test_run_dialog_test
