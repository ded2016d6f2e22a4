// Short replies, lengths that exceed their buffers and values the scanner's
// fields cannot hold: refused with a failure, never an overrun, never a
// silently different value on the scanner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ReadWriteFixture.h"
#include "device/commands/AdjustValueCommands.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/TestModeCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"

namespace bad_input_test {
namespace {

using RwBadInput = ReadWrite;

bool AnyWrite() {
    for (const WireCommand& c : WireLog::Get().Commands())
        if (!c.cdb.empty() && c.cdb[0] == 0xE1) return true;
    return false;
}

TEST_F(RwBadInput, ConsoleReplyClaimingMoreThanItsBufferIsRefused) {
    ScriptedMessages none;
    // The scanner's answer is longer than the buffer asked for.
    ASSERT_EQ(SendFirmwareCommand(0, 0, "help\r"), 1);
    BYTE reply[64];
    std::memset(reply, 0xEE, sizeof(reply));
    DWORD length = 8;
    EXPECT_EQ(ReadFirmwareReply(0, 0, reply, &length), 0);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(reply[8], 0xEE);  // nothing beyond the request was touched

    // A length field that claims far more than anything sent.
    ReplyBytes({0x7F, 0xFF, 0xFF, 0xFF});
    length = sizeof(reply);
    EXPECT_EQ(ReadFirmwareReply(0, 0, reply, &length), 0);
    EXPECT_EQ(length, sizeof(reply));

    // A request that cannot even hold the length field: nothing is sent.
    WireLog::Get().Clear();
    length = 3;
    EXPECT_EQ(ReadFirmwareReply(0, 0, reply, &length), 0);
    EXPECT_EQ(ReadFirmwareReply(0, 0, nullptr, &length), 0);
    EXPECT_EQ(ReadFirmwareReply(0, 0, reply, nullptr), 0);
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

TEST_F(RwBadInput, NetworkPageLongerThanItsBufferIsRefused) {
    ScriptedMessages none;
    BYTE page[NETWORK_SETTINGS_EXTRA_LEN];
    EXPECT_EQ(GetNetworkSettingsExtra(0, 0, page, NETWORK_SETTINGS_EXTRA_LEN + 1), 0);
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

// Adjustment values travel as signed tenths: truncated toward zero, and a
// value outside one byte refused instead of sent as its low byte.
TEST_F(RwBadInput, AdjustValuesOutsideOneByteAreRefused) {
    struct Case {
        double value;
        bool sent;
        BYTE byte;
    } cases[] = {
        {-0.15, true, 0xFF},
        {12.79, true, 0x7F},
        {-12.89, true, 0x80},
        {25.6, false, 0},
        {12.8, false, 0},
        {-12.9, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
    };
    ASSERT_TRUE(AttachModel(1));
    // Written from the page as read once: a page left holding a value past
    // its limits is not read again.
    ADJUST_VALUE_SET held{};
    ASSERT_EQ(GetAdjustValues(0, 0, 1, 0, &held, 0), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        WireLog::Get().Clear();
        ScriptedMessages messages;
        if (!c.sent) messages.Expect("cannot be written");
        ADJUST_VALUE_SET v = held;
        v.values[ADJUST_VALUE_SET::BackV] = c.value;
        EXPECT_EQ(SetAdjustValues(0, 0, 1, 0, &v, 0), c.sent ? 1 : 0);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_EQ(AnyWrite(), c.sent);
        if (c.sent) {
            EXPECT_EQ((*scanner->StoredBlock("adjust"))[3], c.byte);
            ReleaseScanner(0, 0);
        } else {
            EXPECT_EQ(ScannerReserved, 0);  // released, as for a failed command
        }
    }
}

TEST_F(RwBadInput, AdjustWriteOfModel46StopsWhenTheSensorPageCannotBeRead) {
    ASSERT_TRUE(AttachModel(46));
    scanner->Faults().CheckConditionOn(0xE0, {.key = 4, .asc = 0x80, .ascq = 0x04}, 1);
    ScriptedMessages messages;
    messages.Expect("Hopper error");
    ADJUST_VALUE_SET v{};
    EXPECT_EQ(SetAdjustValues(0, 0, 46, 0, &v, 0), 0);
    EXPECT_FALSE(AnyWrite());
    EXPECT_FALSE(scanner->StoredBlock("adjust").has_value());
}

TEST_F(RwBadInput, ValuesBeyondTheirPageFieldsAreRefused) {
    CScannerInfo info;
    info.modelCode = 62;
    struct Case {
        const char* name;
        std::function<int()> write;
    } cases[] = {
        {"double-feed length 256", [] { return SetDoubleFeedLength(0, 0, 256); }},
        {"test-mode resolution 70000", [&info] {
             CTestModeSettings s(&info);
             s.resolution = 70000;
             return SetTestModeSettingsLong(0, 0, &s, 0);
         }},
        {"start/stop distance 300 mm", [&info] {
             CTestModeSettings s(&info);
             s.startStopMm = 300;
             return SetTestModeSettingsShort(0, 0, &s, 0);
         }},
        {"negative start/stop time", [&info] {
             CTestModeSettings s(&info);
             s.startStopMsec = -1;
             return SetTestModeSettingsLong(0, 0, &s, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WireLog::Get().Clear();
        ScriptedMessages messages;
        messages.Expect("cannot be written");
        EXPECT_EQ(c.write(), 0);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_FALSE(AnyWrite());
    }
    // The largest values that fit go out.
    ScriptedMessages none;
    EXPECT_EQ(SetDoubleFeedLength(0, 0, 255), 1);
}

// The scanner takes a settings page only at its model's length.
TEST_F(RwBadInput, ScannerRefusesPagesOfTheWrongLength) {
    ScriptedMessages none;
    struct Case {
        const char* name;
        int model;
        BYTE code;
        DWORD length;
    } cases[] = {
        {"adjustment values of another layout", 62, 0x31, 12},
        {"short test-mode page on a long-page model", 62, 0x42, 16},
        {"double-feed settings of another model", 62, 0x48, 4},
        {"counters", 62, 0x8C, 20},
        {"sleep timers", 62, 0x9F, 3},
        {"empty console command", 62, 0x80, 0},
        {"console command too long", 62, 0x80, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AttachModel(c.model));
        Bytes payload(std::max<DWORD>(c.length, 1), 0x20);
        EXPECT_EQ(CmdVendorWrite(c.code, 0, 0, payload.data(), c.length, 0), 0x204u);
        EXPECT_EQ(CmdSense.SenseKey, 5);
        EXPECT_EQ(CmdSense.ASC, 0x1A);
    }
}

}  // namespace

}  // namespace bad_input_test
