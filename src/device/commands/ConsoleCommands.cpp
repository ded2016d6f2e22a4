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
    if (!CommandSucceeded(status, FailureStyle::Reported)) return 0;
    const DWORD claimed = be::Get32(buffer);
    if (claimed > requested) return 0;
    *length = claimed;
    return 1;
}
