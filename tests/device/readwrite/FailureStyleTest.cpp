// The five ways a command function handles a CHECK CONDITION of its own
// command (TEST UNIT READY before it passes): reported, quiet, quiet and
// strict, silent and unchecked; and the writes that end the device session
// before the failure is reported.
#include <gtest/gtest.h>

#include "ReadWriteFixture.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"

namespace failure_style_test {
namespace {

constexpr BYTE kRead = 0xE0;
constexpr BYTE kWrite = 0xE1;
// Sense 04 80 04: "Hopper error occurred in Scanner."
const emu::SenseData kHopperError{.key = 4, .asc = 0x80, .ascq = 0x04};
constexpr const char* kHopperText = "Hopper error";
// A CHECK CONDITION whose sense key is 0 counts as success when reported.
const emu::SenseData kNoSense{.key = 0, .asc = 0, .ascq = 0};

class RwFailureStyles : public ReadWrite {
protected:
    // A function dialog's session: locked and reserved.
    void Reserve() {
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        ASSERT_EQ(DeviceSessionOpen, 1);
        ASSERT_EQ(ScannerReserved, 1);
        WireLog::Get().Clear();
    }
    void FailNext(BYTE opcode, const emu::SenseData& sense) {
        scanner->Faults().CheckConditionOn(opcode, sense, 1);
    }
    bool Released() const {
        return DeviceSessionOpen == 0 && ScannerReserved == 0 && !scanner->ReservedBy().has_value();
    }
    bool StillHeld() const { return DeviceSessionOpen == 1 && ScannerReserved == 1; }
};

TEST_F(RwFailureStyles, ReportedShowsTheMessageReleasesAndLeavesTheOutputs) {
    Reserve();
    FailNext(kRead, kHopperError);
    ScriptedMessages messages;
    messages.Expect(kHopperText);
    BYTE deviceClass = 0x77, compatible = 0x77;
    EXPECT_EQ(GetCompatibleMode(0, 0, &deviceClass, &compatible), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(deviceClass, 0x77);
    EXPECT_EQ(compatible, 0x77);
    EXPECT_TRUE(Released());
    EXPECT_EQ(Opcodes().back(), 0x17);  // RELEASE UNIT
}

TEST_F(RwFailureStyles, QuietFailsWithoutAMessageOnlyWhenAsked) {
    Reserve();
    char id[17] = "unchanged";
    {
        ScriptedMessages none;
        FailNext(kRead, kHopperError);
        EXPECT_EQ(GetUsbId(0, 0, id, 1), 0);
        EXPECT_STREQ(id, "unchanged");
        EXPECT_TRUE(StillHeld());
    }
    ScriptedMessages messages;
    messages.Expect(kHopperText);
    FailNext(kRead, kHopperError);
    EXPECT_EQ(GetUsbId(0, 0, id, 0), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_TRUE(Released());
}

// While the main window polls every status counts as good: a strict read
// still fails, and so does a reported one, whose failed command brought
// nothing to decode (no message, nothing released, outputs untouched).
TEST_F(RwFailureStyles, StrictFailsEvenWhenTheReportPassesTheStatus) {
    Reserve();
    {
        ScriptedMessages none;
        PollingInProgress = 1;
        BYTE sensors[4] = {9, 9, 9, 9};
        FailNext(kRead, kHopperError);
        EXPECT_EQ(GetSensorStatus(0, 0, sensors, 0), 0);
        EXPECT_EQ(Bytes(sensors, sensors + 4), (Bytes{9, 9, 9, 9}));
        BYTE deviceClass = 0x77, compatible = 0x77;
        FailNext(kRead, kHopperError);
        EXPECT_EQ(GetCompatibleMode(0, 0, &deviceClass, &compatible), 0);
        EXPECT_EQ(deviceClass, 0x77);
        EXPECT_EQ(compatible, 0x77);
        PollingInProgress = 0;

        // Sense key 0: reported as success, still a failure to the strict read.
        FailNext(kRead, kNoSense);
        EXPECT_EQ(GetExtraSensorStatus(0, 0, sensors, 0), 0);
        EXPECT_TRUE(StillHeld());
    }
    // The reported read passes the sense-key-0 status, but no page came with
    // it: refused as a communication failure.
    ScriptedMessages messages;
    messages.Expect("unexpected communication error");
    BYTE deviceClass = 0x77, compatible = 0x77;
    FailNext(kRead, kNoSense);
    EXPECT_EQ(GetCompatibleMode(0, 0, &deviceClass, &compatible), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(deviceClass, 0x77);
    EXPECT_TRUE(Released());
}

TEST_F(RwFailureStyles, SilentFailsWithoutAMessageAndKeepsTheSession) {
    ScriptedMessages none;
    Reserve();
    BYTE font[4] = {1, 2, 3, 4};
    FailNext(kRead, kHopperError);
    EXPECT_EQ(GetLcdFontInfo(0, 0, font), 0);
    EXPECT_EQ(Bytes(font, font + 4), (Bytes{1, 2, 3, 4}));
    FailNext(kRead, kHopperError);
    EXPECT_EQ(GetPlatenCleaningInfo(0, 0, font), 0);
    EXPECT_TRUE(StillHeld());
}

TEST_F(RwFailureStyles, UncheckedDeliversZerosAndSucceeds) {
    ScriptedMessages none;
    Reserve();
    BYTE mac[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    FailNext(kRead, kHopperError);
    EXPECT_EQ(GetMacAddress(0, 0, mac), 1);
    EXPECT_EQ(Bytes(mac, mac + 8), Bytes(8, 0));
    WORD peaks[8];
    std::fill(std::begin(peaks), std::end(peaks), 0xFFFF);
    FailNext(kRead, kHopperError);
    EXPECT_EQ(GetLedPeaks(0, 0, peaks), 1);
    EXPECT_EQ(peaks[0], 0);
    WORD count = 0xFFFF;
    FailNext(kRead, kHopperError);
    GetFirmwareRebootCount(0, 0, &count);
    EXPECT_EQ(count, 0);
    // The start/stop test controls report a refusal, quietly: the test
    // says so itself.
    FailNext(kWrite, kHopperError);
    EXPECT_EQ(SetLampTest(0, 0, 1, 2, 3), 0);
    FailNext(kWrite, kHopperError);
    EXPECT_EQ(SetTestParameter(0, 0, 1), 0);
    EXPECT_TRUE(StillHeld());
}

// A write of a stored setting marked so ends the device session on any
// failing status, even one the report then passes; the others do not.
TEST_F(RwFailureStyles, SettingWritesEndTheSessionOnAFailingStatus) {
    ScriptedMessages none;
    struct Case {
        const char* name;
        std::function<int()> write;
        bool endsSession;
    } cases[] = {
        {"SetHopperPosition", [] { return SetHopperPosition(0, 0, 1); }, true},
        {"SetOperatingSoundSetting", [] { return SetOperatingSoundSetting(0, 0, 1); }, true},
        {"SetFeedAssist", [] { return SetFeedAssist(0, 0, 1); }, true},
        {"SetCleaningMode", [] { return SetCleaningMode(0, 0, 1); }, true},
        {"SetLcdSettings", [] { return SetLcdSettings(0, 0, 1, 2); }, true},
        {"SetPanelLanguage", [] { return SetPanelLanguage(0, 0, 1); }, true},
        {"SetPlatenPositions", [] { const BYTE p[2] = {1, 2}; return SetPlatenPositions(0, 0, p); }, true},
        {"StartDoubleFeedAdjust", [] { return StartDoubleFeedAdjust(0, 0); }, true},
        {"StartShadingRun4", [] { return StartShadingRun4(0, 0, 0x80, 0); }, true},
        {"SetBuzzer", [] { return SetBuzzer(0, 0, 1); }, false},
        {"StartSensorLevelAdjust", [] { return StartSensorLevelAdjust(0, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reserve();
        FailNext(kWrite, kNoSense);
        EXPECT_EQ(c.write(), 1);
        EXPECT_EQ(DeviceSessionOpen, c.endsSession ? 0 : 1);
        EXPECT_EQ(ScannerReserved, 1);
        ReleaseScanner(0, 0);
    }
}

TEST_F(RwFailureStyles, ReportedWriteFailureShowsTheMessageAndReleases) {
    Reserve();
    ScriptedMessages messages;
    messages.Expect(kHopperText);
    FailNext(kWrite, kHopperError);
    EXPECT_EQ(SetHopperPosition(0, 0, 1), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_TRUE(Released());
}

// The LED levels are a stored setting: their write no longer passes a
// failure over as success.
TEST_F(RwFailureStyles, LedLevelWriteReportsItsFailure) {
    Reserve();
    ScriptedMessages messages;
    messages.Expect(kHopperText);
    FailNext(kWrite, kHopperError);
    const BYTE leds[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SetLedLevels(0, 0, 62, leds), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_TRUE(Released());
}

TEST_F(RwFailureStyles, StatusPageKeepsTheCommandStatusOfAFailedRead) {
    ScriptedMessages none;
    FailNext(kRead, kHopperError);
    BYTE b1 = 0x77, b2 = 0x77, errors[4] = {};
    WORD status = 0;
    EXPECT_EQ(GetScannerStatusPage(0, 0, &b1, &b2, errors, nullptr, nullptr, &status, 1), 0);
    EXPECT_EQ(status, 0x204);
    EXPECT_EQ(b1, 0x77);
}

TEST_F(RwFailureStyles, QuietFeedSpeedFailureClearsTheSpeed) {
    WORD speed = 0x1234;
    {
        ScriptedMessages none;
        FailNext(kRead, kHopperError);
        EXPECT_EQ(GetFeedSpeed(0, 0, &speed, 1), 0);
        EXPECT_EQ(speed, 0);
    }
    speed = 0x1234;
    ScriptedMessages messages;
    messages.Expect(kHopperText);
    FailNext(kRead, kHopperError);
    EXPECT_EQ(GetFeedSpeed(0, 0, &speed, 0), 0);
    EXPECT_EQ(speed, 0x1234);
}

}  // namespace

}  // namespace failure_style_test
