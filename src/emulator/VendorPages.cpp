#include "emulator/VendorPages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// The flash ROM, 24-bit addressed: 16 MiB, erased (0xFF) until written,
// stored in 4 KiB pages named "flash.<page number in hex>".
constexpr std::uint32_t kFlashSize = 1u << 24;
constexpr std::uint32_t kFlashPage = 4096;
constexpr std::uint8_t kAscAddressOutOfRange = 0x21;

std::string FlashPageName(std::uint32_t page) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = "flash.";
    for (int shift = 8; shift >= 0; shift -= 4) name.push_back(kHex[(page >> shift) & 0xF]);
    return name;
}

std::vector<std::uint8_t> FlashPage(const EmulatorState& state, std::uint32_t page) {
    auto stored = state.Get(FlashPageName(page));
    if (stored && stored->size() == kFlashPage) return std::move(*stored);
    return std::vector<std::uint8_t>(kFlashPage, 0xFF);
}

// The address of a flash command, CDB bytes 3-5; false when the transfer
// the CDB asks for does not fit the flash.
bool FlashAddress(const VendorRequest& request, std::uint32_t& address) {
    address = be::Get24(request.cdb.data() + 3);
    return std::uint64_t{address} + request.length <= kFlashSize;
}

// 0x96 read: flash ROM.
PageResult ReadFlash(VendorContext& context, const VendorRequest& request) {
    std::uint32_t address = 0;
    if (!FlashAddress(request, address)) return IllegalRequest(kAscAddressOutOfRange);
    std::size_t done = 0;
    while (done < request.reply.size()) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(done);
        const std::uint32_t offset = at % kFlashPage;
        const std::size_t n = std::min<std::size_t>(kFlashPage - offset, request.reply.size() - done);
        const auto page = FlashPage(context.state, at / kFlashPage);
        std::memcpy(request.reply.data() + done, page.data() + offset, n);
        done += n;
    }
    PageResult result;
    result.transferred = done;
    return result;
}

// 0xA9 write: flash ROM.
PageResult WriteFlash(VendorContext& context, const VendorRequest& request) {
    std::uint32_t address = 0;
    if (!FlashAddress(request, address)) return IllegalRequest(kAscAddressOutOfRange);
    if (request.data.size() != request.length) return IllegalRequest(0x1A);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pages;
    std::size_t done = 0;
    while (done < request.data.size()) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(done);
        const std::uint32_t offset = at % kFlashPage;
        const std::size_t n = std::min<std::size_t>(kFlashPage - offset, request.data.size() - done);
        auto page = FlashPage(context.state, at / kFlashPage);
        std::memcpy(page.data() + offset, request.data.data() + done, n);
        pages.emplace_back(FlashPageName(at / kFlashPage), std::move(page));
        done += n;
    }
    context.state.Set(std::move(pages));
    PageResult result;
    result.transferred = done;
    return result;
}

// ---- the table -----------------------------------------------------------

const VendorPage kVendorPages[] = {
    {DataDirection::In, 0x01, &ReadStatusPage},
    {DataDirection::In, 0x92, &ReadUsbId},
    {DataDirection::Out, 0x93, &WriteUsbId},
    {DataDirection::In, 0x96, &ReadFlash},
    {DataDirection::Out, 0xA9, &WriteFlash},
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
