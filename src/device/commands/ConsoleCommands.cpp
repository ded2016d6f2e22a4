#include "device/commands/ConsoleCommands.h"

#include <cstring>

#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "platform/BigEndian.h"

int SendFirmwareCommand(BYTE host, BYTE target, const char* text) {
    if (text == nullptr) return 0;
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    const DWORD status =
        CmdVendorWrite(0x80, host, target, reinterpret_cast<const BYTE*>(text), length, 0);
    return CommandSucceeded(status, FailureStyle::Reported);
}

int ReadFirmwareReply(BYTE host, BYTE target, BYTE* buffer, DWORD* length) {
    if (buffer == nullptr || length == nullptr || *length < CONSOLE_REPLY_HEADER_LEN) return 0;
    TestUnitReadyFirst(host, target);
    const DWORD requested = *length;
    std::memset(buffer, 0, requested);
    const DWORD status = CmdVendorRead(0x80, host, target, buffer, requested, 0);
    if (!ReadSucceeded(status, CONSOLE_REPLY_HEADER_LEN, FailureStyle::Reported)) return 0;
    const DWORD claimed = be::Get32(buffer);
    // A length beyond the request, or one that cannot hold its own field:
    // the reply is not whole, and the caller must not walk it by that length.
    if (claimed > requested || claimed < CONSOLE_REPLY_HEADER_LEN) return 0;
    // Fewer bytes came than the reply says it has: a short reply.
    if (!ReplyComplete(claimed)) return RefuseShortReply(FailureStyle::Reported);
    *length = claimed;
    return 1;
}
