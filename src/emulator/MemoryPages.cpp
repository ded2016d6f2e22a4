// The image-memory read (0xE2) and write (0xE3) of the memory and DMA
// tests: CDB byte 1 bit 0 the bank, bytes 2-5 the address, 6-8 the length.
#include "emulator/CommandPages.h"
#include "emulator/DeviceRuntime.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscAddressOutOfRange = 0x21;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;

struct MemoryRange {
    int bank;
    std::uint32_t address;
    std::uint32_t length;
};

// Reads the CDB through byte 8. The mask leaves bank 0 or 1, and three length bytes cap a transfer
// at 0xFFFFFF bytes.
MemoryRange RangeOf(const CommandRequest& request) {
    return {request.cdb[1] & 1, be::Get32(request.cdb.data() + 2), be::Get24(request.cdb.data() + 6)};
}

}  // namespace

PageResult ReadMemoryCommand(VendorContext& context, const CommandRequest& request) {
    const MemoryRange range = RangeOf(request);
    // A zero length returns the default result before direction or address is checked.
    if (range.length == 0) return {};
    if (request.direction != DataDirection::In)
        return CheckCondition(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    // A reply buffer smaller than the requested length shortens the read; the memory access and
    // the reported count both use the shortened size.
    const auto reply = request.reply.first(std::min<std::size_t>(range.length, request.reply.size()));
    if (!context.runtime.memory.Read(range.bank, range.address, reply))
        return CheckCondition(kSenseIllegalRequest, kAscAddressOutOfRange);
    // Faults flip bits in the reply after the read, so the stored bytes stay as they are. With
    // address 0x1000, a fault at 0x1005 bit 3 flips 0x08 in reply[5]. Lower addresses are skipped
    // first because the unsigned subtraction would wrap.
    for (const MemoryBitError& fault : context.runtime.memoryFaults) {
        if (fault.bank != range.bank || fault.address < range.address) continue;
        const std::uint64_t at = fault.address - range.address;
        if (at < reply.size()) reply[at] ^= static_cast<std::uint8_t>(1u << (fault.bit & 7));
    }
    PageResult result;
    result.transferred = reply.size();
    return result;
}

PageResult WriteMemoryCommand(VendorContext& context, const CommandRequest& request) {
    const MemoryRange range = RangeOf(request);
    if (range.length == 0) return {};
    if (request.direction != DataDirection::Out)
        return CheckCondition(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    // Unlike a read, a write is not shortened: too little data is refused before memory is
    // touched, and surplus data is ignored.
    if (request.data.size() < range.length)
        return CheckCondition(kSenseIllegalRequest, kAscParameterListLength);
    if (!context.runtime.memory.Write(range.bank, range.address, request.data.first(range.length)))
        return CheckCondition(kSenseIllegalRequest, kAscAddressOutOfRange);
    PageResult result;
    result.transferred = range.length;
    return result;
}

}  // namespace emu
