#include "device/commands/FlashCommands.h"

#include <cstdint>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"

namespace {

constexpr std::uint64_t kSpace24 = std::uint64_t{1} << 24;
constexpr std::uint64_t kSpace32 = std::uint64_t{1} << 32;
constexpr DWORD kAddress24Mask = 0xFFFFFF;
// Bits 24-30: never carried by the 24-bit commands. Bit 31 alone is the
// processor's upper flash window that the 57-61 area is named through, and
// it reaches the same flash by the low 24 bits.
constexpr DWORD kUncarriedBits24 = 0x7F000000;

bool Fits(std::uint64_t address, DWORD length, std::uint64_t space) {
    return address + length <= space;
}

// The 24-bit commands' range check: an address with bits the field cannot
// carry names another part of the flash once masked, so it is refused.
bool Fits24(DWORD address, DWORD length) {
    return (address & kUncarriedBits24) == 0 && Fits(address & kAddress24Mask, length, kSpace24);
}

// R with the session ended first on a non-zero status.
int ReportedEndingSession(DWORD status) {
    if (Failed(status)) EndDeviceSession();
    return CommandSucceeded(status, FailureStyle::Reported);
}

}  // namespace

int ReadFlashData(BYTE host, BYTE target, DWORD address, DWORD length, BYTE* buffer) {
    TestUnitReadyFirst(host, target);
    const DWORD address24 = address & kAddress24Mask;
    const DWORD status = Fits24(address, length)
                             ? CmdReadFlash(host, target, address24, buffer, length)
                             : CMD_STATUS_FAILED;
    return ReadSucceeded(status, length, FailureStyle::Reported);
}

int WriteFlashData(BYTE host, BYTE target, DWORD address, DWORD length, const BYTE* buffer) {
    TestUnitReadyFirst(host, target);
    const DWORD address24 = address & kAddress24Mask;
    const DWORD status = Fits24(address, length)
                             ? CmdWriteFlash(host, target, address24, buffer, length)
                             : CMD_STATUS_FAILED;
    return CommandSucceeded(status, FailureStyle::Reported);
}

int ReadFlashData32(BYTE host, BYTE target, DWORD address, DWORD length, BYTE* buffer) {
    TestUnitReadyFirst(host, target);
    const DWORD status = Fits(address, length, kSpace32)
                             ? CmdReadFlash32(host, target, buffer, address, length)
                             : CMD_STATUS_FAILED;
    if (!ReportedEndingSession(status)) return 0;
    if (ReplyComplete(length)) return 1;
    // A short block is a failed transfer: the session ends as for one.
    EndDeviceSession();
    return RefuseShortReply(FailureStyle::Reported);
}

int WriteFlashData32(BYTE host, BYTE target, DWORD address, DWORD length, const BYTE* buffer) {
    TestUnitReadyFirst(host, target);
    const DWORD status = Fits(address, length, kSpace32)
                             ? CmdWriteFlash32(host, target, buffer, address, length)
                             : CMD_STATUS_FAILED;
    return ReportedEndingSession(status);
}

int ReadShadingPlane(BYTE host, BYTE target, BYTE* buffer, BYTE resolution, BYTE side) {
    TestUnitReadyFirst(host, target);
    // Bit 15 selects 600 dpi, bit 14 the back side; flags other than 0 and
    // 1 must not spill into each other's bit or out of the field.
    const WORD argument = static_cast<WORD>(((resolution != 0 ? 2 : 0) | (side != 0 ? 1 : 0)) << 14);
    const DWORD length = resolution != 0 ? SHADING_PLANE_LENGTH_600 : SHADING_PLANE_LENGTH_300;
    return ReadSucceeded(CmdReadShadingPlane(0xBE, host, target, buffer, length, argument), length,
                         FailureStyle::Reported);
}
