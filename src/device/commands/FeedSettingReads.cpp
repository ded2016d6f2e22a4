/*
 * Fetches one or two setting bytes from the scanner into the caller's variables. The two one-byte
 * getters share a helper and differ just in the read command they hand it.
 */
#include "device/commands/FeedSettingReads.h"

#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"

namespace {

int ReadSettingByte(DWORD (*read)(BYTE, BYTE, BYTE*, DWORD), BYTE host, BYTE target, BYTE* value,
                    int quiet) {
    TestUnitReadyFirst(host, target);
    BYTE reply[2] = {};
    const DWORD status = read(host, target, reply, sizeof(reply));
    // One byte is enough here, because reply[1] is not used; a null `value` still reports whether
    // the read worked.
    if (!ReadSucceeded(status, 1, FailureStyle::Quiet, quiet)) return 0;
    if (value != nullptr) *value = reply[0];
    return 1;
}

}  // namespace

int GetFeedAssistMode(BYTE host, BYTE target, BYTE* mode, int quiet) {
    return ReadSettingByte(&CmdRead9D, host, target, mode, quiet);
}

int GetHopperPosition(BYTE host, BYTE target, BYTE* position, int quiet) {
    return ReadSettingByte(&CmdRead94, host, target, position, quiet);
}

int GetHopperPositionPage(BYTE host, BYTE target, BYTE* position, BYTE* second, int quiet) {
    TestUnitReadyFirst(host, target);
    BYTE reply[2] = {};
    const DWORD status = CmdRead94(host, target, reply, sizeof(reply));
    // A one-byte reply fails here, so `second` is not filled from the zeroed buffer.
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Quiet, quiet)) return 0;
    if (position != nullptr) *position = reply[0];
    if (second != nullptr) *second = reply[1];
    return 1;
}
