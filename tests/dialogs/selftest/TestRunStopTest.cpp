// The stop every test dialog sends: reserved first when the dialog holds
// nothing, sent once more after a refusal (which gave the reservation
// back) with the scanner reserved again, never a third time; the caller's
// flag follows the reservation throughout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/model/TestRunStop.h"
#include "emulator/DeviceRuntime.h"

namespace test_run_stop_test {
namespace {

// Puts an emulated scanner into a running test, arranges who holds the reservation and which
// commands fail, then calls StopTestRun with a callback that sends the real stop command. The
// outcome is read from several sides: the return value, the commands on the wire, the caller's
// flag, the ScannerReserved global and, where refusals are tested, the emulator's own state.
// Faults are set only after the test has been started and the wire log cleared, so setup can
// neither fail on them nor show up in the trace.
constexpr BYTE kTestRunMode = 4;
// Byte 2 is the page that Trace filters on, and the 2 in byte 8 matches the two bytes of
// kStopData.
const std::vector<BYTE> kModeCdb{0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0};
const std::vector<BYTE> kStopData{0x04, 0x00};

class TestRunStop : public TestDialog {
protected:
    // A failed ASSERT leaves the test body at once, possibly with the scanner still reserved, so
    // the release is repeated here before the base fixture is torn down.
    void TearDown() override {
        ReleaseScanner(info.hostAdapterId, info.targetId);
        TestDialog::TearDown();
    }
    // RESERVE, RELEASE and the stops on the wire, in order.
    static std::vector<std::string> Trace() {
        std::vector<std::string> seen;
        for (const WireCommand& w : WireLog::Get().Commands()) {
            if (w.cdb.empty()) continue;
            if (w.cdb[0] == test_dlg::kReserveUnit) seen.push_back("RESERVE");
            if (w.cdb[0] == test_dlg::kReleaseUnit) seen.push_back("RELEASE");
            // A mode page write that differs from the exact stop is recorded as "mode?" instead of
            // being skipped, so a wrong command or payload breaks the comparison with the expected
            // trace.
            if (w.cdb[0] == test_dlg::kVendorWrite && w.cdb.size() > 2 && w.cdb[2] == test_dlg::kModePage)
                seen.push_back(w.cdb == kModeCdb && w.dataOut == kStopData ? "stop" : "mode?");
        }
        return seen;
    }
};

TEST_F(TestRunStop, ARefusedStopIsSentOnceMoreReservedAgain) {
    struct Row {
        const char* name;
        bool heldBefore;     // the dialog holds the reservation when it stops
        int reserveRefusals;
        int stopRefusals;
        bool stopped;
        std::vector<std::string> wire;
    };
    // With two refusals while held, the first stop fails, RELEASE and RESERVE follow, the second
    // stop fails and a last RELEASE gives the scanner back. A refused RESERVE is likewise tried
    // once more, and after two refusals no stop is sent at all.
    const std::vector<Row> rows = {
        {"held, taken", true, 0, 0, true, {"stop"}},
        {"held, refused once", true, 0, 1, true, {"stop", "RELEASE", "RESERVE", "stop"}},
        {"held, refused twice", true, 0, 2, false, {"stop", "RELEASE", "RESERVE", "stop", "RELEASE"}},
        {"nothing held", false, 0, 0, true, {"RESERVE", "stop"}},
        {"nothing held, reserve refused once", false, 1, 0, true, {"RESERVE", "RESERVE", "stop"}},
        {"nothing held, reserve refused twice", false, 2, 0, false, {"RESERVE", "RESERVE"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenScanner(*emu::ModelProfile::FindByModelCode(22));
        messages->AllowAny(IDOK);
        ASSERT_EQ(ReserveScanner(&info), 1);
        ASSERT_EQ(SetOperationMode(info.hostAdapterId, info.targetId, kTestRunMode, 1, 0, 0, 0), 1);
        // The test is started under a reservation in both kinds of row. Giving it back here leaves
        // the test running with nothing held, which is the state StopTestRun has to cope with.
        if (!row.heldBefore) ReleaseScanner(info.hostAdapterId, info.targetId);
        BOOL reserved = row.heldBefore ? TRUE : FALSE;
        WireLog::Get().Clear();
        if (row.reserveRefusals > 0)
            scanner->Faults().CheckConditionOn(test_dlg::kReserveUnit, test_dlg::kHardwareFault, row.reserveRefusals);
        // The refusal is tied to the mode page, so the RESERVE and RELEASE between the two stops
        // still succeed.
        if (row.stopRefusals > 0)
            scanner->Faults().CheckConditionOnPage(test_dlg::kVendorWrite, test_dlg::kModePage, test_dlg::kHardwareFault,
                                                   row.stopRefusals);
        int stops = 0;
        // The callback's false is what makes StopTestRun try again; it is counted separately from
        // the wire trace.
        const bool stopped = StopTestRun(info, reserved, [&] {
            ++stops;
            EXPECT_EQ(ScannerReserved, 1) << "a stop went out unreserved";
            return SetOperationMode(info.hostAdapterId, info.targetId, kTestRunMode, 0, 0, 0, 0) != 0;
        });
        EXPECT_EQ(stopped, row.stopped);
        EXPECT_EQ(Trace(), row.wire);
        EXPECT_LE(stops, 2);
        // After a stop that worked the reservation stays with the caller, who must release it;
        // after a failure it is already gone.
        EXPECT_EQ(reserved, row.stopped ? TRUE : FALSE);
        EXPECT_EQ(ScannerReserved, reserved);
        EXPECT_EQ(scanner->ReservedBy().has_value(), reserved != 0);
        // The emulator is asked directly whether the test still runs, so a true result without a
        // real stop would be caught.
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { EXPECT_EQ(r.modes.TestRunning(), !row.stopped); });
        scanner->Faults().Clear();
        // Whatever the row left running ends before the next one.
        if (!row.stopped) {
            // A failed row ends unreserved, so the scanner is reserved again before the clean-up
            // stop. The faults were cleared just above, otherwise a leftover refusal could hit
            // these commands.
            ASSERT_EQ(ReserveScanner(&info), 1);
            SetOperationMode(info.hostAdapterId, info.targetId, kTestRunMode, 0, 0, 0, 0);
        }
        ReleaseScanner(info.hostAdapterId, info.targetId);
    }
}

// A scanner gone takes no stop, and trying again only sends more into
// nothing and asks more boxes: the stop gives up at once, after the one box
// of the command that found it gone.
TEST_F(TestRunStop, AScannerGoneIsNotAskedTwice) {
    struct Row {
        const char* name;
        bool heldBefore;
        bool offline;  // else vanished
        const char* box;
        int stops;
        std::vector<std::string> wire;
    };
    // When held, the one stop finds the scanner gone and a RELEASE is still attempted. When
    // nothing is held, the trace is empty: not even a RESERVE goes out, and the callback is never
    // reached.
    const std::vector<Row> rows = {
        {"held, vanished", true, false, "Error code=104", 1, {"stop", "RELEASE"}},
        {"held, offline", true, true, "Error code=104", 1, {"stop", "RELEASE"}},
        {"nothing held, vanished", false, false, "No Target Device!!", 0, {}},
        {"nothing held, offline", false, true, "No Target Device!!", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenScanner(*emu::ModelProfile::FindByModelCode(22));
        ASSERT_EQ(ReserveScanner(&info), 1);
        ASSERT_EQ(SetOperationMode(info.hostAdapterId, info.targetId, kTestRunMode, 1, 0, 0, 0), 1);
        if (!row.heldBefore) ReleaseScanner(info.hostAdapterId, info.targetId);
        BOOL reserved = row.heldBefore ? TRUE : FALSE;
        WireLog::Get().Clear();
        if (row.offline)
            scanner->Faults().SetOffline(true);
        else
            scanner->Faults().VanishAfter(0);
        messages->Expect(row.box, IDCANCEL);
        // Counted after setup, so the difference further down covers only the boxes StopTestRun
        // raises.
        const std::size_t boxesBefore = messages->shown().size();
        int stops = 0;
        const bool stopped = StopTestRun(info, reserved, [&] {
            ++stops;
            return SetOperationMode(info.hostAdapterId, info.targetId, kTestRunMode, 0, 0, 0, 0) != 0;
        });
        EXPECT_FALSE(stopped);
        EXPECT_EQ(stops, row.stops);
        EXPECT_EQ(Trace(), row.wire);
        EXPECT_EQ(messages->shown().size() - boxesBefore, 1u);
        EXPECT_EQ(reserved, FALSE);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        // With the faults cleared the scanner answers again, and the test started for this row is
        // stopped under a new reservation before the next row.
        scanner->Faults().Clear();
        ASSERT_EQ(ReserveScanner(&info), 1);
        SetOperationMode(info.hostAdapterId, info.targetId, kTestRunMode, 0, 0, 0, 0);
        ReleaseScanner(info.hostAdapterId, info.targetId);
    }
}

}  // namespace
}  // namespace test_run_stop_test
