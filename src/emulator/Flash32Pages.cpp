// The 32-bit flash read (0xF0) and write (0xF1) of the large shading
// areas: CDB bytes 3-6 the address, 7-9 the length. They reach the same
// flash as the 24-bit vendor pages (FlashArea.h).
#include "emulator/CommandPages.h"
#include "emulator/FlashArea.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscAddressOutOfRange = 0x21;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;

}  // namespace

// An empty length returns the default result before the direction or address is looked at, so a
// zero-length read of an address outside the flash is not refused.
PageResult ReadFlash32Command(VendorContext& context, const CommandRequest& request) {
    const std::uint32_t address = be::Get32(request.cdb.data() + 3);
    const std::uint32_t length = be::Get24(request.cdb.data() + 7);
    if (length == 0) return {};
    if (request.direction != DataDirection::In)
        return CheckCondition(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    const auto offset = FlashOffsetOf32(address);
    // The range may end exactly at the top of the flash: offset 0xFFF000 with length 0x1000
    // passes, while length 0x1001 is refused.
    if (!offset || std::uint64_t{*offset} + length > kFlashSize)
        return CheckCondition(kSenseIllegalRequest, kAscAddressOutOfRange);
    // A reply buffer smaller than the CDB's length cuts the read short, and `transferred` then
    // reports the bytes really filled. The span can't exceed `length`, so the range check above
    // still covers it.
    const auto reply = request.reply.first(std::min<std::size_t>(length, request.reply.size()));
    ReadFlashArea(context.state, context.profile.modelCode, *offset, reply);
    PageResult result;
    result.transferred = reply.size();
    return result;
}

PageResult WriteFlash32Command(VendorContext& context, const CommandRequest& request) {
    const std::uint32_t address = be::Get32(request.cdb.data() + 3);
    const std::uint32_t length = be::Get24(request.cdb.data() + 7);
    if (length == 0) return {};
    if (request.direction != DataDirection::Out)
        return CheckCondition(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    const auto offset = FlashOffsetOf32(address);
    if (!offset || std::uint64_t{*offset} + length > kFlashSize)
        return CheckCondition(kSenseIllegalRequest, kAscAddressOutOfRange);
    // Data shorter than the CDB's length is refused whole, with nothing stored, unlike the read,
    // which shortens. This must come before first(length), which needs at least that many bytes;
    // surplus data is ignored.
    if (request.data.size() < length)
        return CheckCondition(kSenseIllegalRequest, kAscParameterListLength);
    WriteFlashArea(context.state, context.profile.modelCode, *offset, request.data.first(length));
    PageResult result;
    result.transferred = length;
    return result;
}

}  // namespace emu
