// How each failure style of these command functions meets a CHECK
// CONDITION: a message or none, the result, and whether the scanner is
// released or the device session ended.
#include <gtest/gtest.h>

#include <optional>

#include "TransferFixture.h"
#include "device/commands/CmdExecuteTesting.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/OperationMode.h"
#include "device/commands/OptionUnitCommands.h"
#include "platform/CException.h"

namespace failure_styles_test {
namespace {

constexpr const char* kRamError = "Internal RAM error occurred in Scanner.";
const emu::SenseData kRamSense{.key = 4, .asc = 0x44, .ascq = 0x80};

class FailureStyles : public TransferLayer {
protected:
    // A reserved scanner inside an open session, as a function dialog has it.
    void Reserve() {
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        ASSERT_EQ(DeviceSessionOpen, 1);
        ASSERT_EQ(ScannerReserved, 1);
        ClearWire();
    }
    void FailNext(BYTE opcode) { scanner->Faults().CheckConditionOn(opcode, kRamSense, 1); }
};

TEST_F(FailureStyles, ReportedShowsTheSenseReleasesAndFails) {
    Reserve();
    FailNext(0xE0);
    ScriptedMessages messages;
    messages.Expect(kRamError);
    BYTE block[256];
    EXPECT_EQ(ReadFlashData(0, 0, 0x1000, sizeof(block), block), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

TEST_F(FailureStyles, ReportedEndingTheSessionEndsItBeforeTheMessage) {
    // Lock only, no reservation: the 32-bit flash read ends the session itself.
    ASSERT_EQ(WaitScannerReady(0, 0, 1, 1000), 0);
    FailNext(0xF0);
    ScriptedMessages messages;
    messages.Expect(kRamError);
    BYTE block[256];
    EXPECT_EQ(ReadFlashData32(0, 0, 0x80000000, sizeof(block), block), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(DeviceSessionOpen, 0);
}

TEST_F(FailureStyles, QuietFlagSuppressesTheMessageButKeepsTheStatusWord) {
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    const struct {
        int quiet;
        bool message;
    } cases[] = {{1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quiet);
        FailNext(0xE8);
        ScriptedMessages messages;
        if (c.message) messages.Expect(kRamError);
        BYTE errors[4] = {9, 9, 9, 9};
        BYTE state = 9;
        DWORD word = 0;
        EXPECT_EQ(GetOptionUnitStatus(0, 0, errors, &state, &word, c.quiet), 0);
        EXPECT_EQ(word, 0x204u);  // stored also on failure
        EXPECT_EQ(state, 9);      // outputs untouched
        EXPECT_EQ(errors[0], 9);
        EXPECT_EQ(messages.shown().size(), c.message ? 1u : 0u);
    }
}

TEST_F(FailureStyles, SilentFailsWithoutMessage) {
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    Reserve();
    FailNext(0xE8);
    ScriptedMessages messages;
    EXPECT_EQ(GetOptionUnitConnected(0, 0), 0);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(ScannerReserved, 1);  // nothing released
}

TEST_F(FailureStyles, SleepTestAlwaysEndsTheSessionAndNeverShowsAMessage) {
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    ScriptedMessages messages;
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail);
        ASSERT_EQ(WaitScannerReady(0, 0, 1, 1000), 0);
        if (fail) FailNext(0xE9);
        EXPECT_EQ(RunOptionUnitSleepTest(0, 0, 0, 1), fail ? 0 : 1);
        EXPECT_EQ(DeviceSessionOpen, 0);
    }
    EXPECT_TRUE(messages.shown().empty());
}

// An exception in the option unit's command path: a read counts as good
// with its prepared reply (not attached, 15 and 30 minutes), whatever the
// unit holds; a write counts as a failed transfer and is reported.
TEST_F(FailureStyles, OptionUnitExceptionReadsThePresetsAndFailsAWrite) {
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    ASSERT_EQ(SetOptionUnitSleepTime(0, 0, 45), 1);
    ASSERT_EQ(SetOptionUnitPowerOffTime(0, 0, 50), 1);
    struct RaiseOnOptionUnit {
        RaiseOnOptionUnit() {
            SetExecuteHookForTest([] {
                // The TEST UNIT READY before it runs outside the guard.
                const BYTE opcode = CmdSrb.CDBByte[0];
                if (opcode == 0xE8 || opcode == 0xE9) throw CException("raised in the command path");
            });
        }
        ~RaiseOnOptionUnit() { SetExecuteHookForTest(nullptr); }
    };
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "raised" : "answered");
        std::optional<RaiseOnOptionUnit> guard;
        if (raise) guard.emplace();
        Reserve();
        ScriptedMessages messages;
        BYTE sleep = 0, powerOff = 0;
        EXPECT_EQ(GetOptionUnitConnected(0, 0), raise ? 0 : 1);
        EXPECT_EQ(GetOptionUnitSleepTime(0, 0, &sleep), 1);
        EXPECT_EQ(sleep, raise ? 15 : 45);
        EXPECT_EQ(GetOptionUnitPowerOffTime(0, 0, &powerOff), 1);
        EXPECT_EQ(powerOff, raise ? 30 : 50);
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_EQ(ScannerReserved, 1);

        if (raise) messages.Expect("An unexpected communication error occurred.");
        EXPECT_EQ(SetOptionUnitSleepTime(0, 0, 20), raise ? 0 : 1);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_EQ(ScannerReserved, raise ? 0 : 1);
        EXPECT_EQ(scanner->StoredBlock("optionunit.sleep"),
                  (std::vector<std::uint8_t>{static_cast<std::uint8_t>(raise ? 45 : 20)}));
        if (!raise) {
            ASSERT_EQ(SetOptionUnitSleepTime(0, 0, 45), 1);
        }
        ReleaseScanner(0, 0);
    }
}

TEST_F(FailureStyles, OperationModeQuietOrReportedByMode) {
    const emu::SenseData kNoError{.key = 0, .asc = 0x24};  // sense key 0 carries no error
    const struct {
        const char* name;
        BYTE mode;
        int start;
        emu::SenseData sense;  // of the CHECK CONDITION the write meets
        int result;
        bool message;
        int sessionAfter;  // DeviceSessionOpen after the call (a session is open before)
    } cases[] = {
        {"maintenance is quiet", 5, 0, kRamSense, 1, false, 1},
        {"0xFF is quiet", 0xFF, 0, kRamSense, 1, false, 0},
        {"level measurement stopped is quiet", 6, 0, kRamSense, 1, false, 0},
        {"level measurement started is reported", 6, 1, kRamSense, 0, true, 0},
        {"memory test stopped is reported and ends the session", 7, 0, kRamSense, 0, true, 0},
        // The report itself releases, which ends the session in any case.
        {"test mode is reported", 4, 0, kRamSense, 0, true, 0},
        // A quiet start that failed shows nothing but gives up its session;
        // one that met no error keeps it.
        {"double-feed test started", 9, 1, kRamSense, 0, false, 0},
        {"line read 12 started", 12, 1, kRamSense, 0, false, 0},
        {"line read 13 started", 13, 1, kRamSense, 0, false, 0},
        {"0xF0 started", 0xF0, 1, kRamSense, 0, false, 0},
        {"double-feed test started, no error", 9, 1, kNoError, 1, false, 1},
        {"maintenance started stays quiet and keeps the session", 5, 1, kRamSense, 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WaitScannerReady(0, 0, 1, 1000), 0);
        scanner->Faults().CheckConditionOn(0xE1, c.sense, 1);
        ScriptedMessages messages;
        if (c.message) messages.Expect(kRamError);
        EXPECT_EQ(SetOperationMode(0, 0, c.mode, c.start, 0, 0, 0), c.result);
        EXPECT_EQ(messages.shown().size(), c.message ? 1u : 0u);
        EXPECT_EQ(DeviceSessionOpen, c.sessionAfter);
        EndDeviceSession();
        scanner->Faults().Clear();
    }
}

// The stop for a caller that must know the mode ended: a refusal counts for
// the quiet modes too, still without a message, and the scanner is given
// back as after any refused command; a stop taken is 1 and sends the same
// bytes as SetOperationMode's.
TEST_F(FailureStyles, AModeStopThatMustBeKnownCountsTheRefusalOfAQuietMode) {
    const emu::SenseData kNoError{.key = 0, .asc = 0x24};
    const struct {
        const char* name;
        BYTE mode;
        BYTE parameter;
        int optionA;
        std::optional<emu::SenseData> sense;  // of the CHECK CONDITION the write meets
        int result;
        bool message;
        BYTE byte0;  // the mode byte on the wire
    } cases[] = {
        {"double-feed test refused", 9, 0, 0, kRamSense, 0, false, 0x09},
        {"maintenance refused", 5, 0, 0, kRamSense, 0, false, 0x05},
        {"0xFF refused", 0xFF, 0, 0, kRamSense, 0, false, 0x3F},
        {"level measurement refused", 6, 0, 0, kRamSense, 0, false, 0x06},
        {"memory test refused is reported", 7, 0, 0, kRamSense, 0, true, 0x07},
        {"double-feed test, sense key 0", 9, 0, 0, kNoError, 1, false, 0x09},
        {"motor test taken", 20, 0x11, 1, std::nullopt, 1, false, 0x54},
        {"double-feed test taken", 9, 0, 0, std::nullopt, 1, false, 0x09},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        if (c.sense) scanner->Faults().CheckConditionOn(0xE1, *c.sense, 1);
        ScriptedMessages messages;
        if (c.message) messages.Expect(kRamError);
        ClearWire();
        EXPECT_EQ(StopOperationMode(0, 0, c.mode, c.parameter, c.optionA, 0), c.result);
        EXPECT_EQ(messages.shown().size(), c.message ? 1u : 0u);
        EXPECT_EQ(ScannerReserved, c.result) << "a refusal gives the scanner back";
        EXPECT_EQ(scanner->ReservedBy().has_value(), c.result == 1);
        int modeWrites = 0;
        for (const WireCommand& w : Wire()) {
            if (w.cdb[0] != 0xE1) continue;
            ++modeWrites;
            EXPECT_EQ(w.cdb[2], 0x45);
            EXPECT_EQ(w.dataOut, (std::vector<BYTE>{c.byte0, c.parameter}));
        }
        EXPECT_EQ(modeWrites, 1);
        ReleaseScanner(0, 0);
        scanner->Faults().Clear();
    }
}

TEST_F(FailureStyles, StartingAModeOnABusyScannerAsksOnceAndSendsNothing) {
    scanner->Faults().Busy();
    ScriptedMessages messages;
    messages.Expect("being used by another program", IDOK);
    ClearWire();
    EXPECT_EQ(SetOperationMode(0, 0, 7, 1, 0, 0, 0), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(Pauses(), (std::vector<DWORD>{1000, 1000, 1000, 1000, 1000}));  // 5 tries
    for (const WireCommand& c : Wire()) EXPECT_NE(c.cdb[0], 0xE1);
}

TEST_F(FailureStyles, EndOfPageWithSenseKeyZeroCountsAsGood) {
    const SCAN_WINDOW window = GreyWindow(0, 100, 1, 1);  // 100 x 100 grey: 10000 bytes
    ASSERT_EQ(SetScanWindow(0, 0, &window), 1);
    ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    std::vector<BYTE> page(8192);
    ASSERT_EQ(ReadImageBlock(0, 0, 8192, page.data(), 0, 0), 1);
    ScriptedMessages messages;
    // 1808 bytes are left: a read of 4096 meets the end of the page.
    EXPECT_EQ(ReadImageBlock(0, 0, 4096, page.data(), 0, 0), 1);
    EXPECT_EQ(CmdSense.SenseKey, 0);
    EXPECT_EQ(CmdSense.EOM, 0x40);
    EXPECT_EQ(CmdSense.ILI, 0x20);
    EXPECT_EQ(CmdSense.Information, 4096u - 1808u);  // the residue
    EXPECT_TRUE(messages.shown().empty());
}

}  // namespace

}  // namespace failure_styles_test
