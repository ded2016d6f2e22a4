// The flatbed option unit's read (0xE8) and write (0xE9), selected by the
// code in CDB byte 2; the length in bytes 6-8. Without a unit attached only
// the connection query answers (not connected); everything else ends with
// "Flatbed Scanner is not connected" (05 2C 88).
#include <algorithm>
#include <cstring>

#include "emulator/CommandPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kAscSequenceError = 0x2C;
constexpr std::uint8_t kAscqNotConnected = 0x88;

// The unit's settings, kept like the scanner's own.
constexpr const char* kSleepBlock = "optionunit.sleep";
constexpr const char* kPowerOffBlock = "optionunit.poweroff";
// Reported until the program writes a time of its own; the defaults themselves are not stored.
constexpr std::uint8_t kDefaultSleepMinutes = 15;
constexpr std::uint8_t kDefaultPowerOffMinutes = 30;

// Read codes
constexpr std::uint8_t kReadStatus = 0;
// Reads the block that write code 2 stores. Codes 8 and 9 pair up the same way, and read code 6
// returns what write code 7 left in ledState.
constexpr std::uint8_t kReadSleepTime = 1;
constexpr std::uint8_t kReadConnected = 4;
constexpr std::uint8_t kReadButton = 5;
constexpr std::uint8_t kReadLed = 6;
constexpr std::uint8_t kReadPowerOffTime = 8;
// Write codes
constexpr std::uint8_t kWriteSleepTime = 2;
constexpr std::uint8_t kWriteSleepTest = 3;
constexpr std::uint8_t kWriteLed = 7;
constexpr std::uint8_t kWritePowerOffTime = 9;

// A stored block of any size but one byte is ignored in favour of the fallback, so the index is in
// range.
std::uint8_t Setting(const EmulatorState& state, const char* name, std::uint8_t fallback) {
    const auto stored = state.Get(name);
    return stored && stored->size() == 1 ? (*stored)[0] : fallback;
}

PageResult Illegal(std::uint8_t asc, std::uint8_t ascq = 0) {
    return CheckCondition(kSenseIllegalRequest, asc, ascq);
}

PageResult NotConnected() { return Illegal(kAscSequenceError, kAscqNotConnected); }

}  // namespace

PageResult OptionUnitReadCommand(VendorContext& context, const CommandRequest& request) {
    const std::uint8_t code = request.cdb[2];
    const std::uint32_t length = be::Get24(request.cdb.data() + 6);
    // A read of length 0 is accepted with any direction, as no data moves.
    if (length != 0 && request.direction != DataDirection::In) return Illegal(kAscInvalidFieldInCdb);
    const OptionUnit& unit = context.runtime.optionUnit;
    // Twelve bytes hold the largest page, the status. Starting from zeros means bytes not set
    // below read as 0.
    std::uint8_t page[12] = {};
    std::size_t size = 0;
    switch (code) {
        case kReadConnected:
            size = 8;
            page[0] = unit.attached ? 1 : 0;
            break;
        case kReadStatus:
            size = 12;
            page[0] = unit.state;
            // The error code starts at byte 4; bytes 1-3 stay zero.
            std::copy(std::begin(unit.errorCode), std::end(unit.errorCode), page + 4);
            break;
        case kReadSleepTime:
            size = 2;
            // The minutes go in the second byte, so the default reads as 00 0F.
            page[1] = Setting(context.state, kSleepBlock, kDefaultSleepMinutes);
            break;
        case kReadButton:
            size = 8;
            page[0] = unit.buttonPressed ? 1 : 0;
            break;
        case kReadLed:
            size = 8;
            page[0] = unit.ledState;
            break;
        case kReadPowerOffTime:
            size = 2;
            page[1] = Setting(context.state, kPowerOffBlock, kDefaultPowerOffMinutes);
            break;
        default:
            return Illegal(kAscInvalidFieldInCdb);
    }
    // Checked after the switch, so an unknown code is answered as an invalid field even with no
    // unit attached, and the connection query can still report 0.
    if (code != kReadConnected && !unit.attached) return NotConnected();
    // A short read gets the start of the page and a long one no more than the page: asking for 4
    // bytes of status returns 4, asking for 100 returns at most 12.
    const std::size_t n = std::min({std::size_t{length}, request.reply.size(), size});
    // Skips the copy for an empty reply, whose data pointer may be null.
    if (n != 0) std::memcpy(request.reply.data(), page, n);
    PageResult result;
    result.transferred = n;
    return result;
}

PageResult OptionUnitWriteCommand(VendorContext& context, const CommandRequest& request) {
    const std::uint8_t code = request.cdb[2];
    const std::uint32_t length = be::Get24(request.cdb.data() + 6);
    // Settled from the code first, so an unknown code is refused before direction or length is
    // looked at.
    std::uint32_t expected = 0;
    switch (code) {
        case kWriteSleepTime:
        case kWriteSleepTest:
        case kWritePowerOffTime: expected = 2; break;
        case kWriteLed: expected = 8; break;
        default: return Illegal(kAscInvalidFieldInCdb);
    }
    if (request.direction != DataDirection::Out) return Illegal(kAscInvalidFieldInCdb);
    // Unlike a read, a write must declare the exact length. Bytes supplied beyond it are cut off
    // below, and fewer are refused, which keeps data[0] and data[1] in range.
    if (length != expected || request.data.size() < expected) return Illegal(kAscParameterListLength);
    OptionUnit& unit = context.runtime.optionUnit;
    // Comes last of the checks: a malformed write gets its own error even without a unit, and no
    // state has been changed by then.
    if (!unit.attached) return NotConnected();
    const auto data = request.data.first(expected);
    switch (code) {
        // The two times go to the emulator's state, from byte 1 to match the reads, and byte 0 is
        // ignored. The sleep test and LED live in the unit object instead.
        case kWriteSleepTime: context.state.Set(kSleepBlock, {data[1]}); break;
        case kWritePowerOffTime: context.state.Set(kPowerOffBlock, {data[1]}); break;
        case kWriteSleepTest:
            unit.sleepTestValue = data[0];
            // Only bit 7 decides: 0x80 starts the test and 0x00 stops it. The whole byte is kept
            // beside the flag.
            unit.sleepTestRunning = (data[0] & 0x80) != 0;
            break;
        case kWriteLed: unit.ledState = data[0]; break;
        default: break;
    }
    PageResult result;
    result.transferred = expected;
    return result;
}

}  // namespace emu
