// Every dialog that runs a test or a procedure with its Close button
// greyed, against emulated scanners: Escape (Cancel) and the close box that
// arrive while the run goes on are ignored, so the dialog stays up and the
// run goes on to its end (or to STOP) and holds the scanner until then;
// afterwards the dialog shows the run's outcome and closes as always. The
// run goes on either inside a handler that pumps its messages between the
// scanner's commands, or on the dialog's timers between handlers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/CTestModeSettings.h"
#include "dialogs/selftest/CUDlgAging.h"
#include "dialogs/selftest/CUDlgDmaTest.h"
#include "dialogs/selftest/CUDlgDmaTestT6630R.h"
#include "dialogs/selftest/CUDlgDoubleFeedTest2.h"
#include "dialogs/selftest/CUDlgFbCarriageTest.h"
#include "dialogs/selftest/CUDlgFbTestStartStop.h"
#include "dialogs/selftest/CUDlgIonizerTest.h"
#include "dialogs/selftest/CUDlgMemTest.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "dialogs/selftest/CUDlgWifiRSSI.h"
#include "dialogs/selftest/CUDlgWifiRx.h"
#include "dialogs/selftest/CUDlgWifiTx.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/selftest/WirelessTestSteps.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/OperationModes.h"
#include "emulator/TestPagesStartStop.h"
#include "imaging/CDlgCisFocus.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/WinUser.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/CUDlgShadingChecker_3318R.h"
#include "shading/ShadingResource.h"
#include "support/TempDir.h"

namespace run_in_own_loop_test {
namespace {

// Escape and the close box, as the window layer turns them into messages,
// waiting for the next pump: the run's own.
void PostCancelAndClose(CWnd& dlg) {
    // PostMessage only queues, so nothing is handled in this function. Whichever pump comes next
    // delivers both messages in this order: the one inside the run's handler, or the tester's own
    // between two timer ticks.
    dlg.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
    // The close box travels as a system command, not as the Cancel command, so a dialog that held
    // back only one of the two routes would still be closed by the other.
    dlg.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The tester's calls take a control id as int while the resource ids are unsigned. A control id
// fits in 16 bits, so the cast loses nothing.
int Id(UINT id) { return static_cast<int>(id); }

// The picture of a case's dialog showing its run's outcome after Escape.
std::string Shot(std::string name) {
    // The case name doubles as the file name of its picture, and each replaced character gives its
    // own underscore: "checker, line" becomes "checker__line". Names that differ only in these
    // characters would overwrite each other's picture.
    for (char& ch : name)
        if (ch == ' ' || ch == ',' || ch == '-') ch = '_';
    return test_dlg::Shot("escape_during_run", name);
}

// The CIS focus view's START and STOP are the shared START and STOP ids
// (its own resource header's names clash with the shading one's here).
constexpr int kFocusStart = static_cast<int>(IDC_BUTTON_START);
constexpr int kFocusStop = static_cast<int>(IDC_BUTTON_STOP);

// The opener of the dialogs that need only the scanner.
template <class D>
std::unique_ptr<CDialog> WithScanner(CScannerInfo& info, int&) {
    // The unnamed int only makes the signature fit Case::make. The dialog gets a bare pointer to
    // the scanner info, which belongs to the fixture and so outlives the dialog.
    auto dlg = std::make_unique<D>();
    dlg->m_pScanner = &info;
    return dlg;
}

// Adds a private program folder to the fixture, the helper that drives timer runs to their end,
// and ownership of the objects that some dialogs only point to.
class RunInOwnLoop : public ReleasingTestDialog {
protected:
    void SetUp() override {
        ReleasingTestDialog::SetUp();
        // Whatever looks up the program folder during the test gets this temporary directory and
        // not the folder of the test binary.
        SetProgramFolderForTesting(program.str());
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the setting stops naming the
        // temporary directory while that directory still exists.
        SetProgramFolderForTesting("");
        ReleasingTestDialog::TearDown();
    }
    // Fires `timer` every `ms` of the scanner's clock while it is set, at
    // most `most` times.
    void TickWhileSet(DialogTester& t, UINT_PTR timer, UINT ms, int most) {
        // The timer is looked at before each tick, so the loop stops as soon as the run kills it.
        // If the timer is not set on entry, no tick is fired and the helper passes.
        for (int i = 0; i < most && t.IsTimerSet(timer); ++i) {
            // The clock moves before the tick, so the handler finds a scanner that has already
            // worked for another `ms`.
            time->Advance(ms);
            // A failed ASSERT leaves only this helper; the calling step and the rest of the case
            // go on.
            ASSERT_TRUE(t.FireTimer(timer));
        }
        // Tells a run that ended by itself from one that merely used up its `most` ticks.
        EXPECT_FALSE(t.IsTimerSet(timer)) << "the run did not end";
    }

    TempDir program;
    // What the openers of the feed and double-feed tests hand the dialog.
    std::unique_ptr<CTestModeSettings> testMode;
    // Owned by the fixture because the dialog receives a raw pointer that must stay valid after
    // the opener has returned and for as long as the dialog is up.
    std::unique_ptr<CDoubleFeedSensor> doubleFeed;
};

// Each case queues Escape and the close box before its run step, so they are already waiting when
// the run first pumps. The dialog must survive them, show its outcome, and then close on an
// ordinary click.
TEST_F(RunInOwnLoop, CancelAndTheCloseBoxWaitForTheRunToEnd) {
    struct Case {
        const char* name;
        int model;
        // The int reference is the loop's `reserved` variable. Only the shading run hands its
        // address to the dialog; the other openers ignore it.
        std::function<std::unique_ptr<CDialog>(CScannerInfo&, int&)> make;
        // What the run needs first (the tester pumps after each step).
        std::function<void(DialogTester&)> prepare;
        // Starts the run (or lets it go on): a run inside a handler has
        // ended when it returns; a run on the dialog's timers goes on.
        std::function<void(DialogTester&)> run;
        // Ends a run that goes on on the dialog's timers.
        std::function<void(DialogTester&)> end;
        // What the finished run shows.
        std::function<void(DialogTester&)> finished;
        // Closes the dialog once the run is over.
        std::function<void(DialogTester&)> close;
    };
    // The loop calls every step of a case without testing it, and calling an empty std::function
    // throws, so a step with nothing to do still needs a body.
    const auto nothing = [](DialogTester&) {};
    // Sends the same command that was ignored during the run. That it closes the dialog now is
    // checked by closedAfter in the loop.
    const auto cancel = [](DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); };
    const Case cases[] = {
        {"shading run", 1,
         [](CScannerInfo& info, int& reserved) {
             auto dlg = std::make_unique<CUDlgAutoAdjust>();
             // The dialog gets the address of `reserved`, which lets the loop check after the
             // dialog has closed that the value is 0.
             dlg->SetParam(6, &info, 0, 0, 0, &reserved);
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.FireTimer(CUDlgAutoAdjust::kStartTimerId)); }, nothing,
         [](DialogTester& t) {
             EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_ADJUST)), "Finished Adjusting.");
             // This case closes through OK and not through Cancel, so OK must be enabled by the
             // time the run has finished.
             EXPECT_TRUE(t.Enabled(IDOK));
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(IDOK)); }},
        {"shading checker, line after a shading run", 47,
         [](CScannerInfo& info, int&) {
             auto dlg = std::make_unique<CUDlgShadingChecker_3318R>();
             dlg->SetScanner(&info);
             return dlg;
         },
         [](DialogTester& t) { ASSERT_TRUE(t.Click(static_cast<int>(IDC_CHECK_SHADING_CORRECTION))); },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_GET))); }, nothing,
         [](DialogTester& t) {
             // The outcome is read from the dialog's own field, hence the cast: 1 shows that GET
             // went on and read its data although Escape arrived meanwhile.
             EXPECT_EQ(static_cast<CUDlgShadingChecker_3318R&>(t.Window()).m_bPlanesRead, 1);
         },
         cancel},
        {"memory block test", 1,
         [](CScannerInfo& info, int&) {
             info.memoryMb = 1;
             auto dlg = std::make_unique<CUDlgDmaTest>();
             dlg->m_pScanner = &info;
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_DMA_BUTTON_GO))); }, nothing,
         [](DialogTester& t) {
             EXPECT_EQ(t.Text(static_cast<int>(IDC_DMA_EDIT_STATUS)), "Completed. Result: OK.");
         },
         cancel},
        {"memory test of the larger families", 13,
         [](CScannerInfo& info, int&) {
             info.memoryMb = 64;
             auto dlg = std::make_unique<CUDlgDmaTestT6630R>();
             dlg->SetScanner(&info);
             return dlg;
         },
         [](DialogTester& t) { ASSERT_TRUE(t.Type(static_cast<int>(IDC_EDIT_DMA_CHECK), "32768")); },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_DMA_TESTSTART))); }, nothing,
         [](DialogTester& t) {
             // One pass begun, one completed and no error: Escape neither cut the pass short nor
             // was counted as a failure. The search leaves room for other text in the status box.
             EXPECT_NE(t.Text(static_cast<int>(IDC_DMA_EDIT_STATUS)).find("<<<<<< repeat:1 complete:1 error:0 >>>>>>"),
                       std::string::npos);
             EXPECT_TRUE(t.Enabled(static_cast<int>(IDC_BUTTON_DMA_TESTSTART)));
         },
         cancel},
        // STOP ends the passes at the loop's next pump; Escape and the close
        // box behind it still find the loop on its way out.
        {"memory test stopped", 13,
         [](CScannerInfo& info, int&) {
             info.memoryMb = 64;
             auto dlg = std::make_unique<CUDlgDmaTestT6630R>();
             dlg->SetScanner(&info);
             return dlg;
         },
         [](DialogTester& t) {
             ASSERT_TRUE(t.Type(static_cast<int>(IDC_EDIT_DMA_CHECK), "32768"));
             // Posted after Type, because the tester pumps after each of its steps and would
             // deliver STOP before any run exists. The loop posts Escape and the close box after
             // this step, so STOP is the first of the three to be handled.
             t.Window().PostMessage(WM_COMMAND,
                                    MAKEWPARAM(static_cast<WORD>(IDC_BUTTON_DMA_TESTEND), BN_CLICKED), 0);
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_DMA_TESTSTART))); }, nothing,
         [](DialogTester& t) {
             // The stop came before a first pass was counted, so repeat and complete stay at 0,
             // and stopping does not count as an error.
             EXPECT_NE(t.Text(static_cast<int>(IDC_DMA_EDIT_STATUS)).find("<<<<<< repeat:0 complete:0 error:0 >>>>>>"),
                       std::string::npos);
         },
         cancel},
        {"flatbed carriage scan", 42,
         WithScanner<CUDlgFbCarriageTest>,
         [](DialogTester& t) { ASSERT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_START))); },
         [](DialogTester& t) { EXPECT_TRUE(t.FireTimer(CUDlgFbCarriageTest::kScanTimerId)); }, nothing,
         [](DialogTester& t) { EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT)), "1"); },
         [](DialogTester& t) {
             // The scan handler has returned but the carriage run still goes on by timer, and
             // Cancel is ignored while it does. STOP therefore has to come before Cancel.
             EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_STOP)));
             EXPECT_TRUE(t.Click(IDCANCEL));
         }},
        // From here the run goes on on the dialog's timers: Escape and the
        // close box arrive between two of its ticks.
        {"flatbed carriage between two scans", 42,
         WithScanner<CUDlgFbCarriageTest>,
         [](DialogTester& t) {
             ASSERT_TRUE(t.Click(Id(IDC_BUTTON_START)));
             // The first scan is done here, before Escape is posted. The bare pump of the run step
             // then delivers the messages while no handler of the run is active.
             ASSERT_TRUE(t.FireTimer(CUDlgFbCarriageTest::kScanTimerId));
         },
         [](DialogTester& t) { t.Pump(); },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP))); },
         [](DialogTester& t) {
             // Still the one scan from the preparation: neither the ignored messages nor STOP
             // added another.
             EXPECT_EQ(t.Text(Id(IDC_STATIC_CARRIGE_TEST_COUNT)), "1");
             EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));
         },
         cancel},
        {"flatbed carriage resting in its cycle", 42,
         WithScanner<CUDlgFbCarriageTest>,
         [](DialogTester& t) {
             auto& dlg = static_cast<CUDlgFbCarriageTest&>(t.Window());
             // Set before START so that the run alternates between moving and pausing. The test
             // fires the cycle timer by hand, so these seconds are not waited for.
             dlg.m_nMoveSeconds = 1;
             dlg.m_nSleepSeconds = 1;
             ASSERT_TRUE(t.Click(Id(IDC_BUTTON_START)));
             ASSERT_TRUE(t.FireTimer(CUDlgFbCarriageTest::kCycleTimerId));  // the pause
             // The pause belongs to the run: the carriage rests, but Cancel must stay greyed.
             ASSERT_FALSE(t.Enabled(IDCANCEL));
         },
         [](DialogTester& t) { t.Pump(); },
         [](DialogTester& t) {
             EXPECT_TRUE(t.FireTimer(CUDlgFbCarriageTest::kCycleTimerId));  // moving again
             // The only scan of this case, fired once the cycle is moving again, which is why the
             // count ends at 1.
             EXPECT_TRUE(t.FireTimer(CUDlgFbCarriageTest::kScanTimerId));
             EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
         },
         [](DialogTester& t) { EXPECT_EQ(t.Text(Id(IDC_STATIC_CARRIGE_TEST_COUNT)), "1"); },
         cancel},
        {"memory test", 84,
         WithScanner<CUDlgMemTest>,
         [](DialogTester& t) { ASSERT_TRUE(t.Click(Id(IDC_SELFTEST_BUTTON_GO))); },
         [](DialogTester& t) { EXPECT_TRUE(t.FireTimer(SelfTestRunDialog::kStartTimerId)); },
         [this](DialogTester& t) { TickWhileSet(t, SelfTestRunDialog::kPollTimerId, SelfTestRunDialog::kPollMs, 100); },
         [](DialogTester& t) {
             EXPECT_EQ(t.Text(Id(IDC_SELFTEST_EDIT_STATUS)), "Completed. Result: OK.");
             EXPECT_TRUE(t.Enabled(IDCANCEL));
         },
         cancel},
        {"ionizer test", 22,
         WithScanner<CUDlgIonizerTest>,
         [](DialogTester& t) { ASSERT_TRUE(t.Click(Id(IDC_SELFTEST_BUTTON_GO))); },
         [](DialogTester& t) { EXPECT_TRUE(t.FireTimer(SelfTestRunDialog::kStartTimerId)); },
         [this](DialogTester& t) { TickWhileSet(t, SelfTestRunDialog::kPollTimerId, SelfTestRunDialog::kPollMs, 100); },
         [](DialogTester& t) { EXPECT_EQ(t.Text(Id(IDC_SELFTEST_EDIT_STATUS)), "Completed. Result: OK."); },
         cancel},
        {"feed test", 62,
         [this](CScannerInfo& info, int&) {
             testMode = std::make_unique<CTestModeSettings>(&info);
             auto dlg = std::make_unique<CUDlgAging>();
             // The dialog works on the settings object kept by the fixture and does not own it.
             dlg->m_pTestMode = testMode.get();
             dlg->m_bEngineering = 1;
             return dlg;
         },
         [this](DialogTester& t) {
             scanner->WithRuntime([](emu::DeviceRuntime& r) {
                 // Two pages of 1500 ms each make a feed of about 3000 ms on the scanner's clock,
                 // and the count shown at the end must be those 2 pages.
                 r.modes.testRun.pageMs = 1500;
                 r.modes.testRun.pages = 2;
                 r.modes.testRun.endCode = emu::kEndCodeTestFinished;
             });
             // Announced before START because the box comes up while the end step is still firing
             // progress ticks.
             messages->Expect("Feed Test Finished.");
             ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART))); },
         [this](DialogTester& t) { TickWhileSet(t, CUDlgAging::kProgressTimerId, CUDlgAging::kProgressIntervalMs, 100); },
         [](DialogTester& t) {
             EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Feed Count: 2");
             EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_TESTSTART)));
         },
         cancel},
        {"CIS focus measurement", 84,
         [](CScannerInfo& info, int&) {
             info.EnterMaintenanceMode();
             auto dlg = std::make_unique<CDlgCisFocus>();
             dlg->m_focusProfiles.m_pInfo = &info;
             dlg->m_lineProfiles.m_pInfo = &info;
             // Both pointers lead to members of the same dialog, so they stay valid exactly as
             // long as it does. The dialog lives on the heap, so returning the unique_ptr does not
             // move it.
             dlg->m_pFocusProfiles = &dlg->m_focusProfiles;
             dlg->m_pLineProfiles = &dlg->m_lineProfiles;
             dlg->m_bFocusMode = TRUE;
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(kFocusStart)); },
         [](DialogTester& t) {
             EXPECT_TRUE(t.FireTimer(CDlgCisFocus::kMeasureTimerId));
             EXPECT_TRUE(t.Click(kFocusStop));
         },
         [](DialogTester& t) {
             // Checked after STOP: ending the measurement must not wipe the line drawn by the one
             // tick before it.
             EXPECT_GT(static_cast<CDlgCisFocus&>(t.Window()).GraphPointCount(), 0) << "the last line drawn";
             EXPECT_TRUE(t.Enabled(kFocusStart));
         },
         cancel},
        {"double-feed detector test", 57,
         [this](CScannerInfo& info, int&) {
             doubleFeed = std::make_unique<CDoubleFeedSensor>(&info);
             auto dlg = std::make_unique<CUDlgDoubleFeedTest2>();
             dlg->SetParam(1, 2, 3, 4, 5, 0xFF, doubleFeed.get());
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START))); },
         [this](DialogTester& t) {
             time->Advance(1750);  // a sheet in the detector
             // A single look is enough: the levels it puts on display are the ones that must still
             // be there after STOP.
             EXPECT_TRUE(t.FireTimer(CUDlgDoubleFeedTest2::kLevelTimerId));
             EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
         },
         [](DialogTester& t) {
             EXPECT_NE(t.Text(Id(IDC_STATIC_FCISPEAK_LEFT)), "") << "the last levels left in view";
             EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));
         },
         cancel},
        {"conveyor motor", 12,
         [](CScannerInfo& info, int&) {
             auto dlg = std::make_unique<CUDlgStartStop>();
             dlg->m_pScanner = &info;
             dlg->m_nKind = CUDlgStartStop::kKindConveyor;
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START))); },
         [this](DialogTester& t) {
             time->Advance(CUDlgStartStop::kWatchMs);
             EXPECT_TRUE(t.FireTimer(CUDlgStartStop::kTimerId));
             EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
         },
         [this](DialogTester& t) {
             EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));
             int mode = 0;
             // Asks the emulator and not the dialog, so the check shows that STOP reached the
             // scanner and did more than reset the buttons.
             scanner->WithRuntime([&](emu::DeviceRuntime& r) { mode = r.startStop.runningMode; });
             EXPECT_EQ(mode, emu::StartStopTestScript::kNone) << "STOP has stopped the motor";
         },
         cancel},
        {"flatbed LED test", 42,
         [](CScannerInfo& info, int&) {
             auto dlg = std::make_unique<CUDlgFbTestStartStop>();
             dlg->m_pScanner = &info;
             dlg->m_nMode = CUDlgFbTestStartStop::kModeLed;
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START))); },
         [](DialogTester& t) {
             EXPECT_TRUE(t.FireTimer(CUDlgFbTestStartStop::kLedTimerId));
             EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
         },
         [this](DialogTester& t) {
             EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START)));
             // Starts at a value other than the expected 1, so the check can pass only if the LED
             // state was really read.
             BYTE led = 0xFF;
             scanner->WithRuntime([&](emu::DeviceRuntime& r) { led = r.optionUnit.ledState; });
             EXPECT_EQ(led, 1) << "STOP leaves the LED at 1";
         },
         cancel},
        {"wireless transmitter test", 74,
         WithScanner<CUDlgWifiTx>,
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START))); },
         [this](DialogTester& t) {
             time->Advance(1000);
             EXPECT_TRUE(t.FireTimer(kWifiPollTimerId));
             EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_START))); },
         cancel},
        {"wireless receiver test", 77,
         [this](CScannerInfo& info, int&) {
             scanner->WithRuntime([](emu::DeviceRuntime& r) { r.wireless.packetsPerSecond = 150; });
             auto dlg = std::make_unique<CUDlgWifiRx>();
             dlg->m_pScanner = &info;
             return dlg;
         },
         nothing, [](DialogTester& t) { EXPECT_TRUE(t.Click(Id(IDC_BUTTON_START))); },
         [this](DialogTester& t) {
             // Two looks one second apart at 150 packets a second give the 300 that the finished
             // step expects.
             for (int i = 0; i < 2; ++i) {
                 time->Advance(1000);
                 EXPECT_TRUE(t.FireTimer(kWifiPollTimerId));
             }
             EXPECT_TRUE(t.Click(Id(IDC_BUTTON_STOP)));
         },
         [](DialogTester& t) { EXPECT_EQ(t.Text(Id(IDC_EDIT_RECIEVEPACKET)), "300"); },
         cancel},
        // The search starts by itself as the dialog opens.
        {"wireless signal search", 74,
         [this](CScannerInfo& info, int&) {
             // Arranged before the dialog exists, because the search begins on opening and would
             // otherwise run with the emulator's own values. At 1000 ms a tick, 4000 ms of search
             // stays well below the 30 ticks allowed.
             scanner->WithRuntime([](emu::DeviceRuntime& r) {
                 r.wireless.searchMs = 4000;
                 r.wireless.foundChannel = 11;
             });
             auto dlg = std::make_unique<CUDlgWifiRSSI>();
             dlg->m_pScanner = &info;
             dlg->m_bSuppressWaitBox = TRUE;
             return dlg;
         },
         [](DialogTester& t) { ASSERT_FALSE(t.Enabled(IDCANCEL)) << "searching"; },
         [](DialogTester& t) { t.Pump(); },
         [this](DialogTester& t) { TickWhileSet(t, kWifiPollTimerId, 1000, 30); },
         [](DialogTester& t) { EXPECT_EQ(t.Text(Id(IDC_STATIC_DATA_CHANNEL)), "11"); },
         cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a scanner of its own, so no state is carried over from the case before.
        // The code must have a profile, as the result is dereferenced directly.
        OpenScanner(*emu::ModelProfile::FindByModelCode(c.model));
        // Must be in place before the dialog opens. The flatbed LED case later reads its result
        // from this unit.
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
        // Declared before the dialog so that it is destroyed after it; the shading dialog holds
        // its address.
        int reserved = 0;
        std::unique_ptr<CDialog> dlg = c.make(info, reserved);
        // Set only by the last line of the script. If an ASSERT in the script returns early it
        // stays false, and the check after RunModal fails as well.
        bool closedAfter = false;
        DialogTester::RunModal(*dlg, [&](DialogTester& t) {
            // Lets the dialog finish opening, so that its opening messages are out of the way
            // before the case begins.
            t.Pump();
            c.prepare(t);
            // After the preparation, whose tester steps pump and would deliver the messages too
            // early, and before the run step, which has to meet them.
            PostCancelAndClose(t.Window());
            c.run(t);
            EXPECT_TRUE(t.IsOpen()) << "closed under its running procedure";
            // Both arrived during the run: none is left to close it now.
            t.Pump();
            // For a run inside a handler the run is over by now, so a Cancel that had been put off
            // instead of dropped would close the dialog in this pump.
            ASSERT_TRUE(t.IsOpen());
            c.end(t);
            ASSERT_TRUE(t.IsOpen());
            c.finished(t);
            // Taken before the close step, while the window still exists.
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));
            c.close(t);
            closedAfter = !t.IsOpen();
        });
        EXPECT_TRUE(closedAfter);
        EXPECT_EQ(reserved, 0);
        // Asked of the emulator itself: whatever the dialog believes, no reservation may be left
        // at the scanner.
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

}  // namespace

}  // namespace run_in_own_loop_test
