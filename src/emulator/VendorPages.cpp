#include "emulator/VendorPages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "emulator/CommandPages.h"
#include "emulator/FlashArea.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

// ---- pages ---------------------------------------------------------------

// 0x01 read: the status page.
PageResult ReadStatusPage(VendorContext& context, const VendorRequest& request) {
    const StatusPage& s = context.status;
    std::uint8_t page[12] = {};
    page[0] = s.scannerState;
    page[1] = s.networkErrorFlag;
    page[2] = s.networkErrorCode;
    std::copy(std::begin(s.errorCode), std::end(s.errorCode), page + 4);
    be::Put32(page + 8, s.statusWord);
    return ReplyWith(request, page);
}

constexpr const char* kUsbIdBlock = "usbid";
constexpr std::size_t kUsbIdLength = 16;

// 0x92 read: the USB identifier (16 characters, blanks when never set).
PageResult ReadUsbId(VendorContext& context, const VendorRequest& request) {
    std::vector<std::uint8_t> id(kUsbIdLength, ' ');
    if (auto stored = context.state.Get(kUsbIdBlock); stored && stored->size() == kUsbIdLength)
        id = *stored;
    return ReplyWith(request, id);
}

// 0x93 write: the USB identifier; exactly 16 bytes.
PageResult WriteUsbId(VendorContext& context, const VendorRequest& request) {
    if (request.data.size() != kUsbIdLength) return IllegalRequest(0x1A);
    context.state.Set(kUsbIdBlock, {request.data.begin(), request.data.end()});
    PageResult result;
    result.transferred = kUsbIdLength;
    return result;
}

// The flash ROM, 24-bit addressed (FlashArea.h): the address in CDB
// bytes 3-5; a transfer that would leave the flash is refused.
constexpr std::uint8_t kAscAddressOutOfRange = 0x21;

// 0x96 read: flash ROM.
PageResult ReadFlash(VendorContext& context, const VendorRequest& request) {
    const std::uint32_t address = be::Get24(request.cdb.data() + 3);
    if (std::uint64_t{address} + request.length > kFlashSize)
        return IllegalRequest(kAscAddressOutOfRange);
    ReadFlashArea(context.state, address, request.reply);
    PageResult result;
    result.transferred = request.reply.size();
    return result;
}

// 0xA9 write: flash ROM.
PageResult WriteFlash(VendorContext& context, const VendorRequest& request) {
    const std::uint32_t address = be::Get24(request.cdb.data() + 3);
    if (std::uint64_t{address} + request.length > kFlashSize)
        return IllegalRequest(kAscAddressOutOfRange);
    if (request.data.size() != request.length) return IllegalRequest(0x1A);
    WriteFlashArea(context.state, address, request.data);
    PageResult result;
    result.transferred = request.data.size();
    return result;
}

// ---- the table -----------------------------------------------------------

const VendorPage kVendorPages[] = {
    {DataDirection::In, 0x01, &ReadStatusPage},
    {DataDirection::In, 0x92, &ReadUsbId},
    {DataDirection::Out, 0x93, &WriteUsbId},
    {DataDirection::In, 0x96, &ReadFlash},
    {DataDirection::Out, 0xA9, &WriteFlash},
    // operation mode and shading plane (CommandPages.h)
    {DataDirection::Out, 0x45, &WriteOperationModePage},
    {DataDirection::In, 0xBE, &ReadShadingPlanePage},
};

}  // namespace

VendorHandler FindVendorPage(DataDirection direction, std::uint8_t code) {
    for (const auto& page : kVendorPages)
        if (page.direction == direction && page.code == code) return page.handler;
    return nullptr;
}

PageResult ReplyWith(const VendorRequest& request, std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), request.reply.size());
    if (n != 0) std::memcpy(request.reply.data(), bytes.data(), n);
    PageResult result;
    result.transferred = n;
    return result;
}

PageResult IllegalRequest(std::uint8_t asc) {
    return {.checkCondition = SenseData{.key = kSenseIllegalRequest, .asc = asc}};
}

}  // namespace emu
