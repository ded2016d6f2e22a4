/*
 * Moves blocks to and from scanner memory, checking the range before the command and turning its
 * status into 1 or 0.
 */
#include "device/commands/MemoryCommands.h"

#include <cstdint>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"

namespace {

// The sum is taken in 64 bits, since in 32 it would itself wrap. Address 0xFFFFFFF0 with length
// 0x10 ends exactly at the limit and passes; length 0x11 is refused.
bool WrapsAddressSpace(DWORD address, DWORD length) {
    return std::uint64_t{address} + length > (std::uint64_t{1} << 32);
}

}  // namespace

int ReadScannerMemory(BYTE host, BYTE target, DWORD address, BYTE* buffer, DWORD length, BYTE bank) {
    const DWORD status = WrapsAddressSpace(address, length)
                             ? CMD_STATUS_FAILED
                             : CmdReadMemory(host, target, address, buffer, length, bank);
    return ReadSucceeded(status, length, FailureStyle::Reported);
}

int WriteScannerMemory(BYTE host, BYTE target, DWORD address, const BYTE* buffer, DWORD length,
                       BYTE bank) {
    const DWORD status = WrapsAddressSpace(address, length)
                             ? CMD_STATUS_FAILED
                             : CmdWriteMemory(host, target, address, buffer, length, bank);
    return CommandSucceeded(status, FailureStyle::Reported);
}
