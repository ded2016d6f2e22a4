// The main window's Platen position button against emulated scanners: the
// platen dialog opens only when the scanner holds shading data and runs an
// adjustment to its end from there; the jam microphone models get their
// level dialog instead; the poll restarts at once on every way out.
#include <algorithm>
#include <memory>
#include <string>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgPlatenPositionAdjust.h"
#include "dialogs/adjust/UDlgJamMicrophoneAdjust.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/FaultInjector.h"
#include "support/EmulatedTime.h"

namespace adjust_platen_test {
namespace {

// SCSI opcodes for taking and giving back the scanner. The tests count both on the wire: equal
// counts show that each reservation the button took was released again.
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;

using adjust_window::Click;
using adjust_window::Count;

// Adds to the shared window fixture a scanner whose platen values and shading state are known
// before the main window opens.
class AdjustPlaten : public AdjustWindow {
protected:
    // Hides the base Attach and ends by calling it. The profile is a copy, so the presets stay
    // with this scanner, and they must be added before the base call hands the profile on. The
    // model code must exist, since the lookup result is dereferenced unchecked.
    void Attach(int model, bool shadingData) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        // Front and back position as signed bytes: 0x02 is 2 and 0xFF is -1, which are the texts
        // the dialog shows when it opens.
        profile.presetBlocks.push_back({"platen", {0x02, 0xFF, 0, 0}});
        // The first byte decides which way the button goes on model 45: with 1 the platen dialog
        // opens, with 0 the shading message appears instead.
        profile.presetBlocks.push_back({"page.bd", {static_cast<BYTE>(shadingData ? 1 : 0), 0}});
        AdjustWindow::Attach(profile);
    }
};

// Drives a whole run by hand: the script clicks the start button, then moves the emulated clock
// and fires the dialog's timer until the dialog stops it.
TEST_F(AdjustPlaten, WithShadingDataTheDialogRunsAnAdjustmentToItsEnd) {
    for (int model : {45, 84}) {
        SCOPED_TRACE(model);
        Attach(model, true);
        messages->Expect("Finished Adjusting.");
        bool opened = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            // The script has to be queued before the click below, because that click returns only
            // after the modal dialog has closed.
            DialogTester::OnNextModal([&](DialogTester& d) {
                // The flag lives outside the script because a failed ASSERT leaves only the
                // lambda; the check after Run also catches a script that never ran.
                opened = dynamic_cast<CUDlgPlatenPositionAdjust*>(&d.Window()) != nullptr;
                ASSERT_TRUE(opened);
                EXPECT_FALSE(t.IsTimerSet(kPollTimerId));  // the poll waits for the dialog
                EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_POSITION_ADJUST_FRONT)), "2");
                EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_POSITION_ADJUST_BACK)), "-1");
                EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_PLATEN_ADJUST)));
                // The clock moves before each tick so that the look finds a second of progress.
                // The dialog ends the loop by stopping its timer; the bound of 100 ticks keeps a
                // run that never finishes from hanging the test.
                for (int i = 0; i < 100 && d.IsTimerSet(CUDlgPlatenPositionAdjust::kPollTimerId); ++i) {
                    time->Advance(1000);
                    d.FireTimer(CUDlgPlatenPositionAdjust::kPollTimerId);
                }
                EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_POSITION_ADJUST_FRONT)), "3");
                EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_POSITION_ADJUST_BACK)), "-2");
                if (model == 45) {
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_platen_dialog.png").string()));
                }
                // Cancel only closes the dialog here. The values were changed by the run itself,
                // so the stored block checked below holds 3 and -2 (0x03, 0xFE) even though OK was
                // never pressed.
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            // Cleared after the window has opened, so the reserve and release counts cover only
            // what the button and its dialog send.
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_PLATENADJUST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(scanner->StoredBlock("platen").value_or(std::vector<BYTE>{}),
                  (std::vector<BYTE>{0x03, 0xFE, 0, 0}));
    }
}

// One status look of the running adjustment fails or comes back short (the
// first, the second or a later one): the scanner is not lost, and no
// command stops the adjustment. The dialog reserves again before its next
// look, watches the run to its end and shows the values it left; the
// scanner is idle and released when the dialog closes, nothing went out
// unreserved, and the start went out once, whole.
TEST_F(AdjustPlaten, ALostStatusLookDuringTheAdjustmentIsFollowedToTheRunsEnd) {
    // For vendor commands byte 2 of the command block is the page. The faults are aimed at the
    // status page read on each look, a write to the execute page starts the run, and the platen
    // page holds the two positions.
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kStatusPage = 0x01;
    constexpr BYTE kExecutePage = 0x40;
    constexpr BYTE kPlatenPage = 0xBC;
    // Sense key 4 is a hardware error, so the look fails with a CHECK CONDITION rather than a busy
    // or not-ready answer.
    const emu::SenseData refused{.key = 0x04, .asc = 0x44};
    // The expected start command. Byte 2 is the execute page and byte 8 the data length, 2,
    // matching the two bytes of startData.
    const std::vector<BYTE> startBlock{0xE1, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    const std::vector<BYTE> startData{0x85, 0x00};
    enum class Lost { Fails, Short };
    for (const int model : {45, 84}) {
        for (const Lost lost : {Lost::Fails, Lost::Short}) {
            // Looks are counted from 1, and the fault lets look - 1 status reads through first: 0,
            // 1 or 15.
            for (const int look : {1, 2, 16}) {
                SCOPED_TRACE(testing::Message() << model << (lost == Lost::Fails ? " fails" : " short") << " #" << look);
                Attach(model, true);
                messages->Expect("");  // the lost look's own message
                messages->Expect("Finished Adjusting.");
                bool opened = false;
                Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                    ASSERT_EQ(dlg.m_scanner.valid, 1);
                    t.Pump();
                    DialogTester::OnNextModal([&](DialogTester& d) {
                        auto* platen = dynamic_cast<CUDlgPlatenPositionAdjust*>(&d.Window());
                        opened = platen != nullptr;
                        ASSERT_TRUE(opened);
                        // Cleared inside the dialog, not before the button click, so that
                        // reservations made while opening it do not enter the count of two
                        // expected below.
                        WireLog::Get().Clear();
                        // The scanner's counter runs on from earlier commands, so only the
                        // difference from this point is judged.
                        const std::size_t unreserved = scanner->UnreservedCount();
                        if (lost == Lost::Fails)
                            scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, refused, 1, look - 1);
                        else
                            scanner->Faults().ReplaceReplyOnPage(kVendorRead, kStatusPage, {0x04, 0x00, 0x00}, 1,
                                                                 look - 1);
                        ASSERT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_PLATEN_ADJUST)));
                        for (int i = 0; i < 100 && d.IsTimerSet(CUDlgPlatenPositionAdjust::kPollTimerId); ++i) {
                            time->Advance(1000);
                            d.FireTimer(CUDlgPlatenPositionAdjust::kPollTimerId);
                            // The start click takes look 1 and tick i takes look i + 2, so look 2
                            // falls on i = 0 and look 16 on i = 14. For look 1 no tick matches and
                            // this check is skipped; the later checks still cover that case.
                            if (i + 2 == look) {
                                EXPECT_TRUE(platen->IsAdjusting()) << "the run goes on after the lost look";
                            }
                        }
                        // Starts as true so that the check fails if the callback never runs. The
                        // emulator is asked directly because a stopped dialog timer alone does not
                        // prove that the run has ended.
                        bool busy = true;
                        scanner->WithRuntime([&](emu::DeviceRuntime& r) { busy = r.modes.TimedRunBusy(); });
                        EXPECT_FALSE(busy) << "the dialog shows itself idle only once the run has ended";
                        // Only the read of the values after the release, as in a run
                        // that lost no look.
                        EXPECT_EQ(scanner->UnreservedCount(), unreserved + 1) << "a command went out unreserved";
                        // The one unreserved command must be the vendor read of the platen page,
                        // four bytes long like the preset block.
                        EXPECT_EQ(scanner->UnreservedCommands().back(),
                                  (std::vector<BYTE>{0xE0, 0x00, kPlatenPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}));
                        EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_POSITION_ADJUST_FRONT)), "3");
                        EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_POSITION_ADJUST_BACK)), "-2");
                        if (model == 84 && lost == Lost::Short && look == 16) {
                            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_platen_lost_look.png").string()));
                        }
                        // Collects the data of each write to the execute page. A second start, or
                        // any other write to that page, changes the list or fails the comparison
                        // with startBlock.
                        std::vector<std::vector<BYTE>> starts;
                        for (const WireCommand& c : WireLog::Get().Commands()) {
                            if (c.cdb.size() < 3 || c.cdb[0] != kVendorWrite || c.cdb[2] != kExecutePage) continue;
                            EXPECT_EQ(c.cdb, startBlock);
                            starts.push_back(c.dataOut);
                        }
                        EXPECT_EQ(starts, std::vector<std::vector<BYTE>>{startData});
                        EXPECT_EQ(Count(kReserveUnit), 2) << "the lost look gave the reservation back: taken again";
                        EXPECT_TRUE(d.Click(IDCANCEL));
                    });
                    Click(dlg, IDC_BUTTON_PLATENADJUST);
                    EXPECT_EQ(DialogTester::PendingScripts(), 0);
                    EXPECT_FALSE(scanner->ReservedBy().has_value());
                    Close(t);
                });
                scanner->Faults().Clear();
                EXPECT_TRUE(opened);
                // Both queued boxes must have appeared, the one for the lost look and the one for
                // the finished run; a lost look passed over in silence would leave one pending.
                EXPECT_EQ(messages->pending(), 0u);
                EXPECT_EQ(scanner->StoredBlock("platen").value_or(std::vector<BYTE>{}),
                          (std::vector<BYTE>{0x03, 0xFE, 0, 0}));
            }
        }
    }
}

TEST_F(AdjustPlaten, WithoutShadingDataTheButtonSaysSoAndOpensNothing) {
    Attach(45, false);
    messages->Expect("There is no shading data in the scanner.\r\nPlease execute shading correction.");
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        t.Pump();
        // An unscripted dialog would be reported as a problem.
        Click(dlg, IDC_BUTTON_PLATENADJUST);
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        // The program's own reservation state, as opposed to the scanner's record that ReservedBy
        // returns in the other tests.
        EXPECT_EQ(ScannerReserved, 0);
        Close(t);
    });
}

TEST_F(AdjustPlaten, JamMicrophoneModelsGetTheirLevelDialogWithoutTheShadingCheck) {
    for (int model : {57, 58}) {
        SCOPED_TRACE(model);
        // In this state model 45 refuses with a message, so a dialog opening here shows that these
        // models skip the shading check.
        Attach(model, false);
        bool opened = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                opened = dynamic_cast<UDlgJamMicrophoneAdjust*>(&d.Window()) != nullptr;
                EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_PLATENADJUST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            Close(t);
        });
        // No box about shading data (the scripted service fails on one).
        EXPECT_TRUE(opened);
    }
}


// The scanner gone at the start, in the middle of the looks or at Restore
// Default: the looks stop, one box says the scanner is gone and may still be
// adjusting, nothing is sent after it, and Close or Escape closes at once.
TEST_F(AdjustPlaten, AScannerGoneIsSaidOnceAndTheDialogCloses) {
    // The moment the scanner disappears: under the start click, on the third timer tick after two
    // good looks, or under the Restore Default click.
    enum class When { AtStart, MidLooks, AtDefault };
    struct Case {
        const char* name;
        int model;
        When when;
        bool offline;  // else vanished
        bool escape;   // else Close
    };
    const Case kCases[] = {
        {"84, at the start", 84, When::AtStart, false, false},
        {"84, mid-run", 84, When::MidLooks, false, true},
        {"84, mid-run, offline", 84, When::MidLooks, true, false},
        {"45, mid-run", 45, When::MidLooks, false, false},
        {"84, at Restore Default", 84, When::AtDefault, true, true},
    };
    const int adjust = static_cast<int>(IDC_BUTTON_PLATEN_ADJUST);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Attach(c.model, true);
        std::size_t boxesAt = 0;
        // The number of commands on the wire when the box appears. Commands sent while finding the
        // scanner gone are allowed; one sent after the box makes the final count differ.
        std::size_t wireAtBox = 0;
        std::string texts;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                // Must run just before the action that is to find the scanner gone. It notes where
                // the new boxes begin, queues the expected box and only then sets the fault.
                // Further boxes are allowed through so that the count at the end can report them
                // with their texts.
                const auto gone = [&] {
                    boxesAt = messages->shown().size();
                    messages->Expect("", IDOK, [&] { wireAtBox = WireLog::Get().Commands().size(); });
                    messages->AllowAny(IDOK);
                    if (c.offline)
                        scanner->Faults().SetOffline(true);
                    else
                        scanner->Faults().VanishAfter(0);
                };
                if (c.when == When::AtDefault) {
                    gone();
                    EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_PLATEN_DEFAULT)));
                } else if (c.when == When::AtStart) {
                    gone();
                    EXPECT_TRUE(d.Click(adjust));
                } else {
                    EXPECT_TRUE(d.Click(adjust));
                    // Two looks succeed first, so the scanner is lost in a run that is already
                    // being watched.
                    for (int i = 0; i < 2; ++i) {
                        time->Advance(1000);
                        EXPECT_TRUE(d.FireTimer(CUDlgPlatenPositionAdjust::kPollTimerId));
                    }
                    gone();
                    time->Advance(1000);
                    EXPECT_TRUE(d.FireTimer(CUDlgPlatenPositionAdjust::kPollTimerId));
                }
                EXPECT_FALSE(d.IsTimerSet(CUDlgPlatenPositionAdjust::kPollTimerId));
                EXPECT_TRUE(d.Enabled(IDCANCEL));
                EXPECT_FALSE(d.Enabled(adjust));
                // Up to three presses are tried so that a dialog refusing to close cannot hang the
                // test; the check below then demands that the first one was enough.
                int presses = 0;
                while (d.IsOpen() && presses < 3) {
                    EXPECT_TRUE(c.escape ? d.PressEscape() : d.Click(IDCANCEL));
                    ++presses;
                }
                EXPECT_FALSE(d.IsOpen()) << "the dialog cannot be closed";
                EXPECT_EQ(presses, 1);
                // Compared after the dialog has closed, so a release or any other command sent on
                // closing would show as well.
                EXPECT_EQ(WireLog::Get().Commands().size(), wireAtBox) << "a command after the box";
                // Wraps the first 60 characters of each box in a pair of quotes, so the phrase
                // searched for below must fall within them.
                for (std::size_t i = boxesAt; i < messages->shown().size(); ++i)
                    texts += "\"" + messages->shown()[i].text.substr(0, 60) + "\" ";
            });
            Click(dlg, IDC_BUTTON_PLATENADJUST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(ScannerReserved, 0);
            scanner->Faults().Clear();
            // A scanner that is gone takes no release and may still record a holder. Once the
            // faults are cleared, that holder is disconnected before the window closes.
            if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
            Close(t);
        });
        // Two quote marks mean exactly one box; a second box would make it four.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), '"'), 2) << texts;
        EXPECT_NE(texts.find("does not answer any more"), std::string::npos) << texts;
    }
}

}  // namespace

}  // namespace adjust_platen_test
