// The bent-paper sensor dialog against emulated scanners: the levels and
// sensor states as the scanner holds them, per model group (six rows, four
// rows, the first and third left rows exchanged); Update and OK writing the
// page in its order; the clamp on leaving a level and the range message
// otherwise; Cancel putting back the opening levels; the scanner's own
// adjustment watched on the dialog's timer; the scanner released on every
// way out. And the jam microphone dialog, which holds one value.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustDialogFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgAdjustBentPaperSensor.h"
#include "dialogs/adjust/UDlgJamMicrophoneAdjust.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/WaitCursor.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "support/EmulatedTime.h"

namespace cu_dlg_adjust_bent_paper_sensor_test {
namespace {

using Dlg = CUDlgAdjustBentPaperSensor;
using Bytes = std::vector<BYTE>;

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kExecutePage = 0x40;
constexpr BYTE kLevelPage = 0x4C;
constexpr BYTE kStatusPage = 0x01;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
constexpr BYTE kRequestSense = 0x03;

constexpr int kEdits[6] = {static_cast<int>(IDC_EDIT_LEFT1),  static_cast<int>(IDC_EDIT_LEFT2),
                           static_cast<int>(IDC_EDIT_LEFT3),  static_cast<int>(IDC_EDIT_RIGHT1),
                           static_cast<int>(IDC_EDIT_RIGHT2), static_cast<int>(IDC_EDIT_RIGHT3)};
constexpr int kStates[6] = {static_cast<int>(IDC_STATIC_LEFT1_STATUS),  static_cast<int>(IDC_STATIC_LEFT2_STATUS),
                            static_cast<int>(IDC_STATIC_LEFT3_STATUS),  static_cast<int>(IDC_STATIC_RIGHT1_STATUS),
                            static_cast<int>(IDC_STATIC_RIGHT2_STATUS), static_cast<int>(IDC_STATIC_RIGHT3_STATUS)};
constexpr int kUpdate = static_cast<int>(IDC_BUTTON_UPDATE);
constexpr int kAdjust = static_cast<int>(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR);

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

// The page as a new scanner of the tests holds it: Right 3 first.
const Bytes kPage{0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xC1, 0, 0};

std::string Shot(const std::string& name) { return adjust_test::Shot("bent_paper", name); }

using adjust_test::Count;
using adjust_test::Writes;

std::array<std::string, 6> Texts(DialogTester& t, const int (&ids)[6]) {
    std::array<std::string, 6> texts;
    for (int i = 0; i < 6; ++i) texts[i] = t.Text(ids[i]);
    return texts;
}

class BentPaperDialog : public AdjustDialog {
protected:
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_FALSE(IsWaitCursorShown());
        AdjustDialog::TearDown();
    }

    // A new scanner of `model` holding `page` and sensor status byte `bits`.
    // A code without a profile of its own opens on its family's pages.
    void Open(int model, BYTE bits = 0x00, const Bytes& page = kPage) {
        emu::ModelProfile profile = FamilyProfile(model);
        profile.presetBlocks.push_back({"bentpaper", page});
        profile.presetBlocks.push_back({"page.32", {1, 0, 1, 1, bits, 1}});
        OpenScanner(profile);
    }
    Bytes Stored() const { return scanner->StoredBlock("bentpaper").value_or(Bytes{}); }

    INT_PTR RunDialog(const std::function<void(Dlg&, DialogTester&)>& script) {
        Dlg dlg;
        dlg.m_pScannerInfo = &info;
        WireLog::Get().Clear();
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
    }
    // Moves the clock on and fires whichever watch timer is set, until none
    // is; the poll ticks.
    int TickUntilDone(DialogTester& t, int most) {
        int polls = 0;
        for (int i = 0; i < most; ++i) {
            if (t.IsTimerSet(Dlg::kPollTimerId)) {
                time->Advance(Dlg::kPollMs);
                EXPECT_TRUE(t.FireTimer(Dlg::kPollTimerId));
                ++polls;
            } else if (t.IsTimerSet(Dlg::kSettleTimerId)) {
                time->Advance(Dlg::kSettleMs);
                EXPECT_TRUE(t.FireTimer(Dlg::kSettleTimerId));
            } else {
                break;
            }
        }
        return polls;
    }
};

TEST_F(BentPaperDialog, ShowsTheLevelsAndStatesPerModelGroup) {
    struct Case {
        int model;
        BYTE bits;
        const char* label1;
        const char* label3;
        std::array<bool, 6> shown;
        std::array<std::string, 6> levels;  // hidden rows: what the edit holds
        std::array<std::string, 6> states;
        const char* shot;
    } cases[] = {
        {62, 0x29, "Left  1 (&1):", "Left  3 (&3):", {1, 1, 1, 1, 1, 1},
         {"193", "194", "195", "196", "197", "198"}, {"ON", "OFF", "OFF", "ON", "OFF", "ON"}, "six"},
        {22, 0x1B, "Left  1 (&1):", "Left  3 (&3):", {1, 1, 0, 1, 1, 0},
         {"193", "194", "153", "196", "197", "153"}, {"ON", "ON", "", "ON", "ON", ""}, "four"},
        {84, 0x02, "Left  1 (&1):", "Left  3 (&3):", {1, 1, 0, 1, 1, 0},
         {"193", "194", "0", "196", "197", "0"}, {"OFF", "ON", "", "OFF", "OFF", ""}, nullptr},
        // Row 1 is the third sensor: byte 3 and bit 2; row 3 byte 5 and bit 0.
        {57, 0x04, "Left  3 (&1):", "Left  1 (&3):", {1, 1, 1, 1, 1, 1},
         {"195", "194", "193", "196", "197", "198"}, {"ON", "OFF", "OFF", "OFF", "OFF", "OFF"}, "exchanged"},
        {58, 0x01, "Left  3 (&1):", "Left  1 (&3):", {1, 1, 1, 1, 1, 1},
         {"195", "194", "193", "196", "197", "198"}, {"OFF", "OFF", "ON", "OFF", "OFF", "OFF"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model, c.bits);
        RunDialog([&](Dlg&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Adjust bent paper sensor");
            EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_LEFT1)), c.label1);
            EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_LEFT3)), c.label3);
            for (int i = 0; i < 6; ++i) EXPECT_EQ(t.Visible(kEdits[i]), c.shown[i]) << i;
            EXPECT_FALSE(t.Visible(static_cast<int>(IDC_STATIC_RIGHT3_STATUS)) && !c.shown[5]);
            EXPECT_EQ(Texts(t, kEdits), c.levels);
            EXPECT_EQ(Texts(t, kStates), c.states);
            EXPECT_TRUE(t.Enabled(kUpdate));
            EXPECT_TRUE(t.Enabled(IDOK));
            if (c.shot) {
                EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Nothing changed: Cancel writes nothing back.
        EXPECT_TRUE(Writes(kLevelPage).empty());
        EXPECT_EQ(Count(kReserveUnit), 0);
    }
}

TEST_F(BentPaperDialog, UpdateWritesThePageInItsOrderAndShowsWhatTheScannerHolds) {
    struct Case {
        int model;
        Bytes written;  // Right 3 first
    } cases[] = {
        {62, {0xF6, 0xF5, 0xF4, 0xF3, 0xF2, 0xF1, 0, 0}},
        // Left 3 and Right 3 are written as 0.
        {22, {0, 0xF5, 0xF4, 0, 0xF2, 0xF1, 0, 0}},
        {45, {0, 0xF5, 0xF4, 0, 0xF2, 0xF1, 0, 0}},
        {84, {0, 0xF5, 0xF4, 0, 0xF2, 0xF1, 0, 0}},
        // Row 1 goes to byte 3, row 3 to byte 5.
        {57, {0xF6, 0xF5, 0xF4, 0xF1, 0xF2, 0xF3, 0, 0}},
        {58, {0xF6, 0xF5, 0xF4, 0xF1, 0xF2, 0xF3, 0, 0}},
        // The codes of those lists without a profile of their own, on their
        // family's pages.
        {23, {0, 0xF5, 0xF4, 0, 0xF2, 0xF1, 0, 0}},
        {59, {0xF6, 0xF5, 0xF4, 0xF1, 0xF2, 0xF3, 0, 0}},
        {60, {0xF6, 0xF5, 0xF4, 0xF1, 0xF2, 0xF3, 0, 0}},
        {61, {0xF6, 0xF5, 0xF4, 0xF1, 0xF2, 0xF3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        RunDialog([&](Dlg& dlg, DialogTester& t) {
            for (int i = 0; i < 6; ++i)
                if (t.Visible(kEdits[i])) {
                    EXPECT_TRUE(t.Type(kEdits[i], std::to_string(0xF1 + i)));
                }
            EXPECT_TRUE(t.Click(kUpdate));
            EXPECT_EQ(adjust_test::Blocks(kLevelPage),
                      (std::vector<Bytes>{{kVendorWrite, 0, kLevelPage, 0, 0, 0, 0, 0, 8, 0}}));
            EXPECT_EQ(Writes(kLevelPage), std::vector<Bytes>{c.written});
            EXPECT_EQ(Count(kReserveUnit), 1);
            EXPECT_EQ(Count(kReleaseUnit), 1);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_EQ(t.Text(kEdits[0]), "241");  // read back
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(Stored(), c.written);
    }
}

TEST_F(BentPaperDialog, LeavingALevelBringsItIntoTheModelsRange) {
    struct Case {
        int model;
        const char* typed;
        const char* shown;
    } cases[] = {
        // An emptied level is left as the scanner holds it (0xC2).
        {62, "100", "153"}, {62, "300", "255"}, {62, "", "194"}, {84, "", "194"}, {45, "0", "1"}, {84, "0", "0"}, {57, "999", "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.typed);
        Open(c.model);
        RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Type(kEdits[1], c.typed));
            // No range message: the edit is put right as it is left.
            EXPECT_TRUE(t.Focus(kEdits[3]));
            EXPECT_EQ(t.Text(kEdits[1]), c.shown);
            EXPECT_EQ(dlg.m_nLevel[1], std::stoi(c.shown));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(BentPaperDialog, AnOutOfRangeLevelIsRefusedWithTheRangeMessage) {
    Open(62);
    // Once for Update, once for OK.
    messages->Expect("between 153 and 255").Expect("between 153 and 255");
    const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Type(kEdits[0], "100"));
        // Sent straight to the dialog: the edit keeps its focus, as with a
        // keyboard accelerator.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kUpdate, BN_CLICKED), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(t.IsOpen());
        EXPECT_TRUE(Writes(kLevelPage).empty());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Stored(), kPage);
}

// Cancel writes only under a reservation: while another program holds the
// scanner, it keeps what Update put there.
TEST_F(BentPaperDialog, CancelPutsBackTheOpeningLevelsAndOkWritesOnce) {
    const Bytes updated{0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xD0, 0, 0};
    struct Case {
        const char* name;
        bool update;       // Update new levels first
        bool busyAtClose;  // the reservation is refused from then on
        int close;
        std::vector<Bytes> writes;
        Bytes stored;
        int reserves;
    } cases[] = {
        {"update, then cancel", true, false, IDCANCEL, {updated, kPage}, kPage, 2},
        {"update, then cancel while busy", true, true, IDCANCEL, {updated}, updated, 2},
        {"cancel unchanged", false, false, IDCANCEL, {}, kPage, 0},
        {"ok unchanged", false, false, IDOK, {kPage}, kPage, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(62);
        if (c.busyAtClose) messages->AllowAny(IDOK);
        const INT_PTR result = RunDialog([&](Dlg&, DialogTester& t) {
            if (c.update) {
                EXPECT_TRUE(t.Type(kEdits[0], "208"));
                EXPECT_TRUE(t.Click(kUpdate));
            }
            if (c.busyAtClose) scanner->Faults().CheckConditionOn(kReserveUnit, kHardwareFault);
            EXPECT_TRUE(t.Click(c.close));
        });
        scanner->Faults().Clear();
        EXPECT_EQ(result, c.close);
        EXPECT_EQ(Writes(kLevelPage), c.writes);
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Count(kReserveUnit), c.reserves);
        EXPECT_EQ(Count(kReleaseUnit), c.busyAtClose ? c.reserves - 1 : c.reserves);
    }
}

// An eight-second adjustment: started once, polled every 200 ms on the
// timer (the dialog handles messages meanwhile), a second's settling, then
// the new levels and states read and the result told.
TEST_F(BentPaperDialog, AdjustWatchesTheRunOnItsTimerAndShowsTheNewLevels) {
    struct Case {
        int model;
        std::array<std::string, 6> levels;
        std::array<std::string, 6> states;
    } cases[] = {
        {62, {"172", "174", "176", "178", "180", "182"}, {"ON", "ON", "ON", "ON", "ON", "ON"}},
        {22, {"172", "174", "153", "178", "180", "153"}, {"ON", "ON", "", "ON", "ON", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model, 0x00);
        messages->Expect(kFinished);
        RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_EQ(t.Text(kStates[0]), "OFF");
            EXPECT_TRUE(t.Click(kAdjust));
            EXPECT_TRUE(dlg.IsAdjusting());
            EXPECT_EQ(Writes(kExecutePage), (std::vector<Bytes>{{0x84, 0x00}}));
            EXPECT_EQ(adjust_test::Blocks(kExecutePage), (std::vector<Bytes>{{0xE1, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}}));
            EXPECT_EQ(t.TimerInterval(Dlg::kPollTimerId), Dlg::kPollMs);
            EXPECT_TRUE(IsWaitCursorShown());
            EXPECT_FALSE(t.Enabled(kAdjust));
            EXPECT_FALSE(t.Enabled(kUpdate));
            EXPECT_FALSE(t.Enabled(IDOK));
            EXPECT_EQ(Count(kReleaseUnit), 0);
            // A click posted mid-run is handled before the run ends, and
            // Update writes nothing over the levels being measured.
            dlg.PostMessage(WM_COMMAND, MAKEWPARAM(kUpdate, BN_CLICKED), 0);
            t.Pump();
            EXPECT_TRUE(Writes(kLevelPage).empty());
            EXPECT_TRUE(dlg.IsAdjusting());
            if (c.model == 62) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("adjusting")));
            }

            EXPECT_EQ(TickUntilDone(t, 200), 40);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_EQ(Texts(t, kEdits), c.levels);
            EXPECT_EQ(Texts(t, kStates), c.states);
            EXPECT_TRUE(t.Enabled(kAdjust));
            EXPECT_TRUE(t.Enabled(kUpdate));
            EXPECT_EQ(Count(kReleaseUnit), 1);
            if (c.model == 62) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("adjusted")));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(messages->pending(), 0u);
    }
}

TEST_F(BentPaperDialog, ARunThatFailsOrNeverEndsEndsWithFailed) {
    struct Case {
        const char* name;
        emu::RunEnd how;
        std::vector<std::string> boxes;
        int polls;
    } cases[] = {
        {"hardware error", emu::RunEnd::HardwareError, {kFailed}, 40},
        {"never idle", emu::RunEnd::NeverIdle, {kFailed}, Dlg::kMaxPolls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(62, 0x3F);
        NextRunEnds(c.how);
        for (const std::string& box : c.boxes) messages->Expect(box);
        RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            const int polls = TickUntilDone(t, 2 * Dlg::kMaxPolls);
            EXPECT_EQ(polls, c.polls);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_FALSE(t.IsTimerSet(Dlg::kPollTimerId));
            EXPECT_FALSE(t.IsTimerSet(Dlg::kSettleTimerId));
            EXPECT_EQ(t.Text(kEdits[0]), "193");
            EXPECT_TRUE(t.Enabled(kAdjust));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(Stored(), kPage);
        EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
    }
}

// One look at the status page that fails (refused, BUSY, short) is
// reported, but the scanner goes on adjusting: the watch goes on, reserved
// anew, sees the run end and shows the measured levels, which OK then
// writes as the scanner gave them. On both sensor layouts.
TEST_F(BentPaperDialog, AFailedLookDuringTheRunDoesNotEndTheWatch) {
    const Bytes measuredSix{0xB6, 0xB4, 0xB2, 0xB0, 0xAE, 0xAC, 0, 0};
    const Bytes measuredFour{0, 0xB4, 0xB2, 0, 0xAE, 0xAC, 0, 0};
    struct Case {
        const char* name;
        int model;
        std::function<void(emu::FaultInjector&)> fault;
        Bytes measured;
        BYTE bits;
    } cases[] = {
        {"refused", 62,
         [](emu::FaultInjector& f) { f.CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1); },
         measuredSix, 0x3F},
        {"busy", 62, [](emu::FaultInjector& f) { f.Busy(1); }, measuredSix, 0x3F},
        {"short", 22, [](emu::FaultInjector& f) { f.ShortTransfer(2, 1); }, measuredFour, 0x1B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        messages->Expect("").Expect(kFinished);
        const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            EXPECT_EQ(TickUntilDone(t, 5), 5);
            c.fault(scanner->Faults());
            // The failed look, then the looks until the run ends at 8 s.
            EXPECT_EQ(TickUntilDone(t, 200), 35);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_EQ(t.Text(kEdits[0]), "172");
            EXPECT_EQ(t.Text(kStates[0]), "ON");
            EXPECT_EQ(Count(kReserveUnit), 2) << "reserved anew after the failed look";
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(Writes(kLevelPage), std::vector<Bytes>{c.measured});
        EXPECT_EQ(Stored(), c.measured);
        EXPECT_EQ(scanner->StoredBlock("page.32").value_or(Bytes(6, 0)).at(4), c.bits);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { EXPECT_FALSE(r.modes.TimedRunBusy()); });
    }
}

// The scanner gone during the run (vanished, offline) is not a failed
// look: the watch stops at once with one box that says so, nothing more is
// sent, and Close or Escape closes the dialog without writing. Gone just
// after the run's levels and states were read, the release finds it so:
// the one box says it is gone, rather than that the run finished.
TEST_F(BentPaperDialog, TheScannerGoneDuringTheRunStopsTheWatchWithOneBox) {
    const std::string gone = AppIni().LoadStringEX(IDS_SCANNER_GONE);
    struct Case {
        const char* name;
        int model;
        bool offline;
        bool escape;
        int afterRun;  // gone after this many commands of the run's end; -1: at a look
    } cases[] = {
        {"vanished, Close", 62, false, false, -1},
        {"offline, Escape", 62, true, true, -1},
        // The levels (TEST UNIT READY first) and the states are read.
        {"vanished at the release after the run", 58, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        messages->Expect(gone);
        const std::size_t boxesBefore = messages->shown().size();
        std::size_t sentAtGone = 0;
        const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
            // A level Cancel would otherwise put back.
            EXPECT_TRUE(t.Type(kEdits[0], "208"));
            EXPECT_TRUE(t.Click(kUpdate));
            EXPECT_TRUE(t.Click(kAdjust));
            if (c.afterRun < 0) {
                EXPECT_EQ(TickUntilDone(t, 3), 3);
            } else {
                while (!t.IsTimerSet(Dlg::kSettleTimerId) && TickUntilDone(t, 1) == 1) {
                }
            }
            if (c.offline)
                scanner->Faults().SetOffline(true);
            else
                scanner->Faults().VanishAfter(std::max(c.afterRun, 0));
            sentAtGone = WireLog::Get().Commands().size() + static_cast<std::size_t>(std::max(c.afterRun, 0));
            TickUntilDone(t, 50);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_FALSE(t.IsTimerSet(Dlg::kPollTimerId));
            EXPECT_FALSE(t.IsTimerSet(Dlg::kSettleTimerId));
            EXPECT_FALSE(t.Enabled(kAdjust));
            EXPECT_FALSE(t.Enabled(kUpdate));
            EXPECT_FALSE(t.Enabled(IDOK));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.CloseEnabled());
            if (c.escape)
                t.PressEscape();
            else
                EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(messages->shown().size(), boxesBefore + 1);
        // The look that found it gone, then only the command layer's own
        // sense and release of a failed command.
        const auto sent = WireLog::Get().Commands();
        ASSERT_GT(sent.size(), sentAtGone);
        EXPECT_EQ(sent[sentAtGone].cdb[0], c.afterRun < 0 ? kVendorRead : kReleaseUnit);
        for (std::size_t i = sentAtGone + 1; i < sent.size(); ++i) {
            EXPECT_TRUE(sent[i].cdb[0] == kRequestSense || sent[i].cdb[0] == kReleaseUnit) << i;
        }
        EXPECT_EQ(Writes(kLevelPage).size(), 1u) << "the Update's write only";
        scanner->Faults().Clear();
    }
}

// A run that outlasted the dialog's bound of looks: the levels it shows
// were read while the scanner still ran. By OK the run has ended and
// stored what it measured: the levels the technician left as shown are
// read again and written as the scanner now holds them, a level typed
// since goes as typed; when the read fails, OK writes nothing and a box
// says so, and Cancel then puts back the opening levels, as after any run.
// On both sensor layouts.
TEST_F(BentPaperDialog, AfterARunWhoseEndWasNotSeenOkReadsTheLevelsAgain) {
    const std::string notRead = AppIni().LoadStringEX(IDS_BENTPAPER_NOT_READ_BACK);
    struct Case {
        const char* name;
        int model;
        bool typed;        // Left 2 typed after the run
        bool readFails;    // the read at OK
        Bytes written;     // the one write, at OK or else at Cancel
        Bytes stored;
    } cases[] = {
        {"six sensors", 62, false, false, {0xB6, 0xB4, 0xB2, 0xB0, 0xAE, 0xAC, 0, 0},
         {0xB6, 0xB4, 0xB2, 0xB0, 0xAE, 0xAC, 0, 0}},
        {"six sensors, Left 2 typed", 62, true, false, {0xB6, 0xB4, 0xB2, 0xB0, 0xD0, 0xAC, 0, 0},
         {0xB6, 0xB4, 0xB2, 0xB0, 0xD0, 0xAC, 0, 0}},
        {"four sensors", 22, false, false, {0, 0xB4, 0xB2, 0, 0xAE, 0xAC, 0, 0}, {0, 0xB4, 0xB2, 0, 0xAE, 0xAC, 0, 0}},
        {"four sensors, Left 2 typed", 22, true, false, {0, 0xB4, 0xB2, 0, 0xD0, 0xAC, 0, 0},
         {0, 0xB4, 0xB2, 0, 0xD0, 0xAC, 0, 0}},
        {"the read again fails", 62, false, true, kPage, kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model, 0x00);
        // The run ends after the bound of looks, while the dialog is idle.
        NextRunEnds({emu::RunEnd::Finished, (Dlg::kMaxPolls + 50) * Dlg::kPollMs});
        messages->Expect(kFailed);
        if (c.readFails) messages->Expect("").Expect(notRead);
        const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            EXPECT_EQ(TickUntilDone(t, 2 * Dlg::kMaxPolls), Dlg::kMaxPolls);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_EQ(t.Text(kEdits[0]), "193");
            time->Advance(60 * Dlg::kPollMs);
            if (c.typed) {
                EXPECT_TRUE(t.Type(kEdits[1], "208"));
            }
            if (c.readFails) scanner->Faults().CheckConditionOnPage(kVendorRead, kLevelPage, kHardwareFault, 1);
            EXPECT_TRUE(t.Click(IDOK));
            if (c.readFails) {
                EXPECT_TRUE(t.IsOpen());
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(result, c.readFails ? IDCANCEL : IDOK);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(Writes(kLevelPage), std::vector<Bytes>{c.written});
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
    }
}

// A start the scanner refuses is reported, and the report frees the
// scanner: the dialog holds nothing after it, so Update reserves again.
TEST_F(BentPaperDialog, AfterARefusedStartUpdateReservesTheScannerAgain) {
    Open(62);
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kExecutePage, kHardwareFault, 1);
    messages->Expect("");
    const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));
        EXPECT_FALSE(dlg.IsAdjusting());
        EXPECT_TRUE(t.Type(kEdits[0], "208"));
        EXPECT_TRUE(t.Click(kUpdate));
        EXPECT_EQ(Count(kReserveUnit), 2);
        EXPECT_EQ(Stored()[5], 208);
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Count(kReserveUnit), 3);
}

// The scanner adjusts by itself: Close and the close box are greyed, and a
// Cancel or Escape that arrives meanwhile is refused, so nothing is written
// over the levels being measured. Cancel after the run puts the opening
// levels back.
TEST_F(BentPaperDialog, CancelWaitsForTheRunningAdjustmentToEnd) {
    Open(62);
    messages->Expect(kFinished);
    const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Type(kEdits[0], "208"));
        EXPECT_TRUE(t.Click(kUpdate));
        EXPECT_TRUE(t.Click(kAdjust));
        EXPECT_EQ(TickUntilDone(t, 5), 5);
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        t.Pump();
        t.PressEscape();
        ASSERT_TRUE(t.IsOpen());
        EXPECT_TRUE(dlg.IsAdjusting());
        EXPECT_EQ(Writes(kLevelPage).size(), 1u) << "the Update's write only";
        TickUntilDone(t, 200);
        EXPECT_FALSE(dlg.IsAdjusting());
        EXPECT_TRUE(t.CloseEnabled());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(messages->pending(), 0u);
    ASSERT_EQ(Writes(kLevelPage).size(), 2u);
    EXPECT_EQ(Writes(kLevelPage).back(), kPage);
    EXPECT_EQ(Stored(), kPage);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

TEST_F(BentPaperDialog, WithoutAReadNothingIsEverWritten) {
    Open(62);
    scanner->Faults().CheckConditionOnPage(kVendorRead, kLevelPage, kHardwareFault, 1);
    messages->Expect("");
    const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_bFirstRead, 1);
        EXPECT_FALSE(t.Enabled(kUpdate));
        EXPECT_FALSE(t.Enabled(IDOK));
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(t.IsOpen());
        EXPECT_TRUE(t.Type(kEdits[0], "200"));
        EXPECT_TRUE(t.Focus(kEdits[1]));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(Writes(kLevelPage).empty());
    EXPECT_EQ(Stored(), kPage);
}

// A level below its model's lower limit (153, 1 on code 45, 0 on 84 and the
// families 57-61) is a bad reply: the read refuses it with the command
// layer's message, so the dialog knows no levels and writes none, not at OK
// and not at Cancel. The sensors a four-sensor model lacks (bytes 0 and 3)
// are not its levels. At the limit the levels are shown and OK writes them
// back as held.
TEST_F(BentPaperDialog, ALevelBelowItsModelsLowerLimitIsABadReply) {
    struct Case {
        int model;
        Bytes page;  // Right 3 first
        bool accepted;
    } cases[] = {
        {62, {153, 153, 153, 153, 152, 153, 0, 0}, false},
        {62, {152, 153, 153, 153, 153, 153, 0, 0}, false},
        {62, {153, 200, 255, 154, 153, 160, 0, 0}, true},
        {22, {0, 153, 152, 0, 153, 153, 0, 0}, false},
        {22, {0, 153, 200, 0, 255, 153, 0, 0}, true},
        {45, {1, 1, 1, 1, 0, 1, 0, 0}, false},
        {45, {0, 1, 255, 0, 7, 1, 0, 0}, true},
        {84, {0, 0, 0, 0, 0, 0, 0, 0}, true},
        {57, {0, 9, 0, 80, 0, 255, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " byte 4: " + std::to_string(c.page[4]));
        Open(c.model, 0x00, c.page);
        if (!c.accepted) messages->Expect("Scanner request failed");
        const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_EQ(dlg.m_bFirstRead, c.accepted ? 0 : 1);
            EXPECT_EQ(t.Enabled(IDOK), c.accepted);
            if (c.accepted) {
                EXPECT_TRUE(t.Click(IDOK));
                return;
            }
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_TRUE(t.Type(kEdits[1], "200"));
            EXPECT_TRUE(t.Focus(kEdits[0]));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(Writes(kLevelPage), c.accepted ? std::vector<Bytes>{c.page} : std::vector<Bytes>{});
        EXPECT_EQ(Stored(), c.page);
    }
}

TEST_F(BentPaperDialog, AWriteThatFailsOnOkKeepsTheDialogOpenWithTheScannersLevels) {
    Open(62);
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kLevelPage, kHardwareFault, 1);
    messages->Expect("");
    const INT_PTR result = RunDialog([&](Dlg&, DialogTester& t) {
        EXPECT_TRUE(t.Type(kEdits[0], "222"));
        EXPECT_TRUE(t.Click(IDOK));
        EXPECT_TRUE(t.IsOpen());
        EXPECT_EQ(t.Text(kEdits[0]), "193");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
    EXPECT_EQ(Stored(), kPage);
}

// The jam microphone level: shown as 0, kept within 0..65535, and nothing
// exchanged with the scanner either way.
TEST_F(BentPaperDialog, TheJamMicrophoneDialogHoldsOneLevelAndSendsNothing) {
    Open(57);
    messages->Expect("65535");
    UDlgJamMicrophoneAdjust dlg;
    dlg.m_pScannerInfo = &info;
    WireLog::Get().Clear();
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        EXPECT_EQ(t.Title(), "Jam Microphone Detector");
        EXPECT_EQ(t.Text(static_cast<int>(IDC_EDIT_MICROPHONE_LEVEL_ADJUST)), "0");
        EXPECT_TRUE(t.SaveScreenshot(Shot("jam_microphone")));
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_MICROPHONE_LEVEL_AUTOADJUST)));
        EXPECT_TRUE(t.Type(static_cast<int>(IDC_EDIT_MICROPHONE_LEVEL_ADJUST), "70000"));
        EXPECT_TRUE(t.Click(IDOK));
        EXPECT_TRUE(t.IsOpen());
        EXPECT_TRUE(t.Type(static_cast<int>(IDC_EDIT_MICROPHONE_LEVEL_ADJUST), "1234"));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nLevel, 1234);
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

}  // namespace

}  // namespace cu_dlg_adjust_bent_paper_sensor_test
