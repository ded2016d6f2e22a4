#include "device/commands/OptionUnitCommands.h"

#include <cstring>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "platform/CException.h"
#include "platform/Registry.h"

namespace {

constexpr BYTE kReadStatus = 0;
constexpr BYTE kReadSleepTime = 1;
constexpr BYTE kWriteSleepTime = 2;
constexpr BYTE kWriteSleepTest = 3;
constexpr BYTE kReadConnected = 4;
constexpr BYTE kReadButton = 5;
constexpr BYTE kReadLed = 6;
constexpr BYTE kWriteLed = 7;
constexpr BYTE kReadPowerOffTime = 8;
constexpr BYTE kWritePowerOffTime = 9;

constexpr BYTE kDefaultSleepMinutes = 15;
constexpr BYTE kDefaultPowerOffMinutes = 30;
// The times the unit keeps, in minutes.
constexpr BYTE kLeastMinutes = 1;
constexpr BYTE kMostMinutes = 60;

// The message of an exception is fetched, as the framework wants it
// consumed, and dropped.
void DropMessage(const CException& e) {
    char text[255];
    e.GetErrorMessage(text, sizeof(text));
}

// A read inside the guard and the verdict of its status and length
// (`needed`: the bytes the function decodes). An exception counts as a
// good status and the prepared reply (zeros or the preset default) stands
// whole: no length is checked then.
int GuardedRead(BYTE code, BYTE host, BYTE target, BYTE* reply, DWORD length, DWORD needed,
                FailureStyle style, int quiet = 0, DWORD* statusOut = nullptr) {
    DWORD status = CMD_STATUS_GOOD;
    bool thrown = false;
    try {
        status = CmdOptionRead(code, host, target, reply, length, 0);
    } catch (const CException& e) {
        DropMessage(e);
        thrown = true;
    }
    if (statusOut != nullptr) {
        // A good status with a short reply is stored as the transport
        // failure it is refused as.
        const bool shortGood = !thrown && (status & 0xFFFF) == 0 && !ReplyComplete(needed);
        *statusOut = shortGood ? CMD_STATUS_FAILED : status;
    }
    if (thrown) return CommandSucceeded(status, style, quiet);
    return ReadSucceeded(status, needed, style, quiet);
}

// A write inside the guard: an exception means the unit may not have taken
// the data, so it counts as a failed transfer.
DWORD GuardedWrite(BYTE code, BYTE host, BYTE target, const BYTE* payload, DWORD length) {
    try {
        return CmdOptionWrite(code, host, target, payload, length);
    } catch (const CException& e) {
        DropMessage(e);
        return CMD_STATUS_FAILED;
    }
}

int ReportedWrite(BYTE code, BYTE host, BYTE target, const BYTE* payload, DWORD length) {
    TestUnitReadyFirst(host, target);
    return CommandSucceeded(GuardedWrite(code, host, target, payload, length), FailureStyle::Reported);
}

}  // namespace

int GetOptionUnitStatus(BYTE host, BYTE target, BYTE errors[4], BYTE* state, DWORD* statusWord,
                        int quiet) {
    TestUnitReadyFirst(host, target);
    BYTE reply[12] = {};
    DWORD status = 0;
    const int read = GuardedRead(kReadStatus, host, target, reply, sizeof(reply), 8,
                                 FailureStyle::Quiet, quiet, &status);
    StoreOutput(statusWord, status);
    if (!read) return 0;
    StoreOutput(state, reply[0]);
    if (errors != nullptr) {
        std::memcpy(errors, reply + 4, 4);
        if (SimulationMode == 1) {
            for (int n = 0; n < 4; ++n) {
                const std::string key = "DummyQQ517Sts" + std::to_string(n);
                const int dummy = ReadDebugInt(key.c_str(), 0);
                if (errors[n] == 0 && dummy != 0) errors[n] = static_cast<BYTE>(dummy);
            }
        }
    }
    return 1;
}

int GetOptionUnitSleepTime(BYTE host, BYTE target, BYTE* minutes) {
    TestUnitReadyFirst(host, target);
    BYTE reply[2] = {0, kDefaultSleepMinutes};
    if (!GuardedRead(kReadSleepTime, host, target, reply, sizeof(reply), 2, FailureStyle::Reported))
        return 0;
    // The unit keeps a sleep of 1 to 60 minutes: another is a bad reply,
    // never shown as its time and written back.
    if (reply[1] < kLeastMinutes || reply[1] > kMostMinutes) return RefuseShortReply(FailureStyle::Reported);
    StoreOutput(minutes, reply[1]);
    return 1;
}

int GetOptionUnitConnected(BYTE host, BYTE target) {
    TestUnitReadyFirst(host, target);
    BYTE reply[8] = {};
    if (!GuardedRead(kReadConnected, host, target, reply, sizeof(reply), 1, FailureStyle::Silent))
        return 0;
    return (reply[0] & 0x01) != 0 ? 1 : 0;
}

int GetOptionUnitButton(BYTE host, BYTE target, int* pressed) {
    TestUnitReadyFirst(host, target);
    BYTE reply[8] = {};
    if (!GuardedRead(kReadButton, host, target, reply, sizeof(reply), 1, FailureStyle::Reported))
        return 0;
    StoreOutput(pressed, reply[0] & 0x01);
    return 1;
}

int GetOptionUnitLedState(BYTE host, BYTE target, BYTE* state) {
    TestUnitReadyFirst(host, target);
    BYTE reply[8] = {};
    if (!GuardedRead(kReadLed, host, target, reply, sizeof(reply), 1, FailureStyle::Reported))
        return 0;
    StoreOutput(state, reply[0]);
    return 1;
}

int GetOptionUnitPowerOffTime(BYTE host, BYTE target, BYTE* minutes) {
    StoreOutput(minutes, kDefaultPowerOffMinutes);
    TestUnitReadyFirst(host, target);
    BYTE reply[2] = {0, kDefaultPowerOffMinutes};
    if (!GuardedRead(kReadPowerOffTime, host, target, reply, sizeof(reply), 2,
                     FailureStyle::Reported))
        return 0;
    // Up to an hour, 0 for disabled: another time is a bad reply.
    if (reply[1] > kMostMinutes) return RefuseShortReply(FailureStyle::Reported);
    StoreOutput(minutes, reply[1]);
    return 1;
}

int SetOptionUnitSleepTime(BYTE host, BYTE target, BYTE minutes) {
    const BYTE payload[2] = {0, minutes};
    return ReportedWrite(kWriteSleepTime, host, target, payload, sizeof(payload));
}

int RunOptionUnitSleepTest(BYTE host, BYTE target, BYTE value, int start) {
    TestUnitReadyFirst(host, target);
    const BYTE payload[2] = {static_cast<BYTE>(value | (start != 0 ? 0x80 : 0)), 0};
    const DWORD status = GuardedWrite(kWriteSleepTest, host, target, payload, sizeof(payload));
    EndDeviceSession();
    return (status & 0xFFFF) == 0 ? 1 : 0;
}

int SetOptionUnitLedState(BYTE host, BYTE target, BYTE state) {
    const BYTE payload[8] = {state, 0, 0, 0, 0, 0, 0, 0};
    return ReportedWrite(kWriteLed, host, target, payload, sizeof(payload));
}

int SetOptionUnitPowerOffTime(BYTE host, BYTE target, BYTE minutes) {
    const BYTE payload[2] = {0, minutes};
    return ReportedWrite(kWritePowerOffTime, host, target, payload, sizeof(payload));
}

int ClearOptionUnitErrorCode(BYTE, BYTE) {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, "Software\\Morvessan\\TQ-QQ517\\Save",
                 KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS)
        return 1;
    DWORD errorCode = 0;
    if (key.QueryDWORDValue("ErrorCode", errorCode) == ERROR_SUCCESS && errorCode != 0)
        key.SetDWORDValue("ErrorCode", 0);
    return 1;
}
