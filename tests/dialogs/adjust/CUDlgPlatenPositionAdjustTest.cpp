// The platen position dialog against emulated scanners: the values as the
// scanner holds them, the scanner's own adjustment watched on the dialog's
// timer until it ends (well, failed, cancelled at the scanner, or never),
// Set Default, the shading-data check, and the scanner released on every
// way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdjustDialogFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgPlatenPositionAdjust.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/WaitCursor.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/EmulatedTime.h"

namespace cu_dlg_platen_position_adjust_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kExecutePage = 0x40;
constexpr BYTE kPlatenPage = 0xBC;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
constexpr UINT_PTR kTimer = CUDlgPlatenPositionAdjust::kPollTimerId;
constexpr int kFront = static_cast<int>(IDC_STATIC_POSITION_ADJUST_FRONT);
constexpr int kBack = static_cast<int>(IDC_STATIC_POSITION_ADJUST_BACK);
constexpr int kAdjust = static_cast<int>(IDC_BUTTON_PLATEN_ADJUST);
constexpr int kDefault = static_cast<int>(IDC_BUTTON_PLATEN_DEFAULT);

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

using Bytes = std::vector<BYTE>;

std::string Shot(const std::string& name) { return adjust_test::Shot("platen", name); }

using adjust_test::Count;
using adjust_test::Writes;

emu::RunEnding Ending(emu::RunEnd how, BYTE code = emu::kEndCodeSystemError) {
    emu::RunEnding ending;
    ending.how = how;
    ending.errorCode = code;
    return ending;
}

class PlatenDialog : public AdjustDialog {
protected:
    void TearDown() override {
        time.reset();
        // Whatever way the dialog ended, nothing is left held.
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_FALSE(IsWaitCursorShown());
        AdjustDialog::TearDown();
    }

    // A new scanner of `model` holding the platen values {front, back} and
    // shading data (or none), its clock moved only by the test.
    void Open(int model, BYTE front, BYTE back, bool shadingData = true) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"platen", {front, back, 0, 0}});
        profile.presetBlocks.push_back({"page.bd", {static_cast<BYTE>(shadingData ? 1 : 0), 0}});
        OpenScanner(profile);
    }
    Bytes Stored() const { return scanner->StoredBlock("platen").value_or(Bytes{}); }

    // Runs the dialog after its check (which must pass); the script ends it.
    INT_PTR RunDialog(const std::function<void(CUDlgPlatenPositionAdjust&, DialogTester&)>& script) {
        CUDlgPlatenPositionAdjust dlg;
        dlg.m_pScanner = &info;
        EXPECT_EQ(dlg.CheckShadingData(), 1);
        WireLog::Get().Clear();
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
    }
    // Fires the poll a second at a time until the dialog stops polling;
    // the number of ticks.
    int TickUntilDone(DialogTester& t, int most) {
        int ticks = 0;
        while (t.IsTimerSet(kTimer) && ticks < most) {
            time->Advance(1000);
            EXPECT_TRUE(t.FireTimer(kTimer));
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(PlatenDialog, ShowsTheScannersValuesAsSignedNumbers) {
    struct Case {
        int model;
        BYTE front, back;
        const char* frontText;
        const char* backText;
    } cases[] = {
        {45, 0x05, 0xFF, "5", "-1"},
        {84, 0x80, 0x7F, "-128", "127"},
        {85, 0x00, 0x00, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model, c.front, c.back);
        RunDialog([&](CUDlgPlatenPositionAdjust&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Adjust Platen Position");
            EXPECT_EQ(t.Text(kFront), c.frontText);
            EXPECT_EQ(t.Text(kBack), c.backText);
            EXPECT_TRUE(t.Enabled(kAdjust));
            EXPECT_TRUE(t.Enabled(kDefault));
            if (c.model == 45) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("values")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Count(kVendorRead, kPlatenPage), 1);
    }
}

TEST_F(PlatenDialog, AFailedFirstReadLeavesTheValuesEmpty) {
    Open(45, 0x05, 0x06);
    scanner->Faults().CheckConditionOnPage(kVendorRead, kPlatenPage, kHardwareFault, 1);
    messages->Expect("");
    RunDialog([&](CUDlgPlatenPositionAdjust&, DialogTester& t) {
        EXPECT_EQ(t.Text(kFront), "");
        EXPECT_EQ(t.Text(kBack), "");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// A minute-long adjustment: started once, polled at once and then every
// second on the timer (the dialog handles messages meanwhile), the new
// values shown when the scanner reports the end.
TEST_F(PlatenDialog, AdjustWatchesTheRunOnItsTimerAndShowsTheNewValues) {
    Open(45, 0x01, 0x01);
    scanner->WithRuntime([](emu::DeviceRuntime& r) {
        r.shadingRuns.platenMs = 60000;
        r.shadingRuns.platenFront = 0x04;
        r.shadingRuns.platenBack = 0xFD;
    });
    messages->Expect(kFinished);
    RunDialog([&](CUDlgPlatenPositionAdjust& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));
        // The handler has returned with the run going: the window is live.
        EXPECT_TRUE(dlg.IsAdjusting());
        EXPECT_EQ(Writes(kExecutePage), (std::vector<Bytes>{{0x85, 0x00}}));
        EXPECT_EQ(adjust_test::Blocks(kExecutePage), (std::vector<Bytes>{{0xE1, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}}));
        EXPECT_EQ(Count(kReserveUnit), 1);
        EXPECT_EQ(Count(kReleaseUnit), 0);
        EXPECT_TRUE(t.IsTimerSet(kTimer));
        EXPECT_EQ(t.TimerInterval(kTimer), 1000u);
        EXPECT_TRUE(IsWaitCursorShown());
        EXPECT_FALSE(t.Enabled(kAdjust));
        EXPECT_FALSE(t.Enabled(kDefault));
        EXPECT_EQ(t.Text(kFront), "1");
        // A click posted mid-run is handled before the end, and Set
        // Default does not write over the values being measured.
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(kDefault, BN_CLICKED), 0);
        t.Pump();
        EXPECT_TRUE(Writes(kPlatenPage).empty());
        EXPECT_TRUE(dlg.IsAdjusting());
        EXPECT_TRUE(t.SaveScreenshot(Shot("adjusting")));

        EXPECT_EQ(TickUntilDone(t, 200), 60);
        EXPECT_FALSE(dlg.IsAdjusting());
        EXPECT_EQ(t.Text(kFront), "4");
        EXPECT_EQ(t.Text(kBack), "-3");
        EXPECT_TRUE(t.Enabled(kAdjust));
        EXPECT_EQ(Count(kReleaseUnit), 1);
        EXPECT_TRUE(t.SaveScreenshot(Shot("adjusted")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Stored(), (Bytes{0x04, 0xFD, 0, 0}));
}

TEST_F(PlatenDialog, ARunThatFailsOrNeverEndsIsReportedAndTheValuesReRead) {
    struct Case {
        const char* name;
        emu::RunEnding ending;
        std::vector<std::string> boxes;
        int ticks;
    } cases[] = {
        {"cancelled at the scanner", Ending(emu::RunEnd::Cancelled), {"User canceled operation.", kFailed}, 30},
        {"hardware error", Ending(emu::RunEnd::HardwareError, 0x50), {"", kFailed}, 30},
        {"never idle", Ending(emu::RunEnd::NeverIdle),
         {"did not finish the adjustment in time", kFailed}, CUDlgPlatenPositionAdjust::kPollsToFinish - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(84, 0x02, 0xFE);
        NextRunEnds(c.ending);
        for (const std::string& box : c.boxes) messages->Expect(box);
        RunDialog([&](CUDlgPlatenPositionAdjust& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            EXPECT_EQ(TickUntilDone(t, 2 * CUDlgPlatenPositionAdjust::kPollsToFinish), c.ticks);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_FALSE(t.IsTimerSet(kTimer));
            // The values the scanner still holds, read again.
            EXPECT_EQ(t.Text(kFront), "2");
            EXPECT_EQ(t.Text(kBack), "-2");
            EXPECT_EQ(Count(kVendorRead, kPlatenPage), 2);  // the first read and the re-read
            EXPECT_TRUE(t.Enabled(kAdjust));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(Stored(), (Bytes{0x02, 0xFE, 0, 0}));
    }
}

// A status look refused mid-run gives the reservation and the session
// back; the scanner goes on adjusting. The next look reserves again and the
// run is watched to its end, its values shown; where the scanner cannot be
// reserved again, the watch ends saying the scanner may still be adjusting,
// and nothing is read from it meanwhile.
TEST_F(PlatenDialog, ALostStatusLookIsFollowedReservedAgainOrSaidSo) {
    const struct {
        const char* name;
        bool reservedAgain;
        std::vector<std::string> boxes;  // after the lost look's own
        const char *front, *back;
    } cases[] = {
        {"reserved again", true, {kFinished}, "3", "-2"},
        {"not reserved again", false, {"", "could not be reserved again to follow the adjustment"}, "2", "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(84, 0x02, 0xFE);
        messages->Expect("");  // the lost look's own message
        for (const std::string& box : c.boxes) messages->Expect(box);
        RunDialog([&](CUDlgPlatenPositionAdjust& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            scanner->Faults().CheckConditionOnPage(kVendorRead, 0x01, kHardwareFault, 1);
            if (!c.reservedAgain) scanner->Faults().CheckConditionOn(kReserveUnit, kHardwareFault, 1);
            time->Advance(1000);
            ASSERT_TRUE(t.FireTimer(kTimer));
            EXPECT_TRUE(dlg.IsAdjusting()) << "one lost look does not end the watch";
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            TickUntilDone(t, 100);
            EXPECT_FALSE(dlg.IsAdjusting());
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_EQ(t.Text(kFront), c.front);
            EXPECT_EQ(t.Text(kBack), c.back);
            // The opening read, and the read after the run only.
            EXPECT_EQ(Count(kVendorRead, kPlatenPage), c.reservedAgain ? 2 : 1);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        scanner->Faults().Clear();
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(Count(kReserveUnit), 2) << "the start's, and the one after the lost look";
    }
}

TEST_F(PlatenDialog, ARefusedStartStartsNoWatch) {
    Open(45, 0x03, 0x04);
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kExecutePage, kHardwareFault, 1);
    messages->Expect("");
    RunDialog([&](CUDlgPlatenPositionAdjust& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));
        EXPECT_FALSE(dlg.IsAdjusting());
        EXPECT_FALSE(t.IsTimerSet(kTimer));
        EXPECT_TRUE(t.Enabled(kAdjust));
        EXPECT_EQ(t.Text(kFront), "3");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// The scanner adjusts by itself: the dialog is not left before the run has
// ended and its result is told. Close and the close box are greyed, and a
// Close or Escape that arrives meanwhile is refused.
TEST_F(PlatenDialog, CloseWaitsForTheRunningAdjustmentToEnd) {
    Open(45, 0x03, 0x04);
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.shadingRuns.platenMs = 20000; });
    messages->Expect(kFinished);
    const INT_PTR result = RunDialog([&](CUDlgPlatenPositionAdjust& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));
        EXPECT_EQ(TickUntilDone(t, 5), 5);
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        t.Pump();
        t.PressEscape();
        ASSERT_TRUE(t.IsOpen());
        EXPECT_TRUE(dlg.IsAdjusting());
        EXPECT_EQ(Count(kReleaseUnit), 0);
        TickUntilDone(t, 200);
        EXPECT_FALSE(dlg.IsAdjusting());
        EXPECT_EQ(Count(kReleaseUnit), 1);
        EXPECT_TRUE(t.CloseEnabled());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Count(kReserveUnit), 1);
}

TEST_F(PlatenDialog, SetDefaultWritesZerosAndShowsWhatTheScannerHolds) {
    Open(45, 0x07, 0xF9);
    RunDialog([&](CUDlgPlatenPositionAdjust&, DialogTester& t) {
        EXPECT_TRUE(t.Click(kDefault));
        EXPECT_EQ(t.Text(kFront), "0");
        EXPECT_EQ(t.Text(kBack), "0");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kPlatenPage), (std::vector<Bytes>{{0, 0, 0, 0}}));
    EXPECT_EQ(Count(kVendorRead, kPlatenPage), 2);  // the first read and the read-back
    EXPECT_EQ(Count(kReleaseUnit), 1);
    EXPECT_EQ(Stored(), (Bytes{0, 0, 0, 0}));
}

TEST_F(PlatenDialog, AFailedSetDefaultIsReportedAndKeepsTheValues) {
    Open(45, 0x07, 0xF9);
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kPlatenPage, kHardwareFault, 1);
    messages->Expect("");
    RunDialog([&](CUDlgPlatenPositionAdjust& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kDefault));
        EXPECT_EQ(t.Text(kFront), "7");
        EXPECT_EQ(t.Text(kBack), "-7");
        EXPECT_EQ(dlg.m_platen.frontPosition, 0x07);
        EXPECT_EQ(dlg.m_platen.backPosition, 0xF9);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Count(kVendorRead, kPlatenPage), 1);
    EXPECT_EQ(Stored(), (Bytes{0x07, 0xF9, 0, 0}));
}

TEST_F(PlatenDialog, CheckShadingDataTellsWhetherTheDialogMayRun) {
    struct Case {
        const char* name;
        bool shadingData;
        bool readFails;
        int result;
        const char* box;  // null: none
    } cases[] = {
        {"present", true, false, 1, nullptr},
        {"none", false, false, 0, "There is no shading data in the scanner.\r\nPlease execute shading correction."},
        {"read failed", true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(45, 1, 2, c.shadingData);
        if (c.readFails) scanner->Faults().CheckConditionOnPage(kVendorRead, 0xBD, kHardwareFault, 1);
        if (c.box) messages->Expect(c.box);
        CUDlgPlatenPositionAdjust dlg;
        dlg.m_pScanner = &info;
        EXPECT_EQ(dlg.CheckShadingData(), c.result);
        EXPECT_EQ(dlg.m_platen.m_pInfo, &info);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(messages->shown().size(), c.box ? 1u : 0u);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { EXPECT_TRUE(r.modes.Maintenance()); });
        // One scripted service at a time: the old one puts back what it replaced.
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
    }
}

}  // namespace

}  // namespace cu_dlg_platen_position_adjust_test
