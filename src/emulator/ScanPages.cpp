// The image-transfer commands: SET WINDOW, SCAN, READ(10) with its data
// types, GET DATA BUFFER STATUS, and the vendor reads of a shading plane and
// of the page geometry the scan reader asks for (read length, read offsets).
#include <algorithm>
#include <cstring>
#include <vector>

#include "emulator/CommandPages.h"
#include "emulator/SettingsPages.h"
#include "emulator/ShadingSensor.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kAscParameterListLength = 0x1A;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kAscInvalidFieldInParameters = 0x26;
constexpr std::uint8_t kAscSequenceError = 0x2C;
constexpr std::uint8_t kSenseMediumError = 0x3;  // no paper: key 3, ASC 0x3A
constexpr std::uint8_t kAscNoMedium = 0x3A;

constexpr std::size_t kWindowHeaderLength = 8;
constexpr std::size_t kBufferStatusLength = 12;
constexpr std::size_t kPixelSizeLength = 16;

// READ(10) data-type codes (CDB byte 2).
constexpr std::uint8_t kReadImage = 0x00;
constexpr std::uint8_t kReadPixelSize = 0x80;
constexpr std::uint8_t kReadCapabilityPage = 0x93;
constexpr std::uint8_t kReadDeskewInfo = 0x98;

// The shading plane of 2592 or 5184 pixels, four planes.
constexpr std::uint32_t kShadingPlaneLow = 4 * 2592;
constexpr std::uint32_t kShadingPlaneHigh = 4 * 5184;

PageResult Illegal(std::uint8_t asc) { return CheckCondition(kSenseIllegalRequest, asc); }

PageResult Moved(std::size_t n) {
    PageResult result;
    result.transferred = n;
    return result;
}

PageResult Reply(std::span<std::uint8_t> reply, std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(reply.size(), bytes.size());
    if (n != 0) std::memcpy(reply.data(), bytes.data(), n);
    return Moved(n);
}

}  // namespace

PageResult SetWindowCommand(VendorContext& context, const CommandRequest& request) {
    const std::uint32_t length = be::Get24(request.cdb.data() + 6);
    if (length == 0) return {};  // no window list: nothing changes
    if (request.direction != DataDirection::Out) return Illegal(kAscInvalidFieldInCdb);
    if (request.data.size() < length || length < kWindowHeaderLength + kWindowDescriptorLength)
        return Illegal(kAscParameterListLength);
    const auto list = request.data.first(length);
    const std::size_t descriptorLength = be::Get16(&list[6]);
    if (descriptorLength != kWindowDescriptorLength ||
        (length - kWindowHeaderLength) % kWindowDescriptorLength != 0)
        return Illegal(kAscInvalidFieldInParameters);
    // All windows or none.
    std::vector<ScanWindow> windows;
    for (std::size_t at = kWindowHeaderLength; at < length; at += kWindowDescriptorLength) {
        const auto window = ScanWindow::Parse(list.subspan(at, kWindowDescriptorLength));
        if (!window) return Illegal(kAscInvalidFieldInParameters);
        windows.push_back(*window);
    }
    for (const auto& window : windows) context.runtime.scan.SetWindow(window);
    return Moved(length);
}

PageResult ScanCommand(VendorContext& context, const CommandRequest&) {
    // The scanner applies the adjustment values it holds to every page.
    ScanConditions conditions;
    conditions.modelCode = context.profile.modelCode;
    conditions.adjustments = ScannerAdjustments::Decode(conditions.modelCode, StoredAdjustValues(context.state));
    // ... and corrects it with the shading data in its flash.
    const auto shading = [&context](std::unique_ptr<PageRender> page, const ScanWindow& window) {
        return ThroughShadingData(context, std::move(page), window);
    };
    switch (context.runtime.scan.Scan(conditions, shading)) {
        case ScanEngine::Start::Started: return {};
        case ScanEngine::Start::NoWindow: return Illegal(kAscSequenceError);
        case ScanEngine::Start::NoPaper: return CheckCondition(kSenseMediumError, kAscNoMedium);
        case ScanEngine::Start::CannotEncode: return Illegal(kAscInvalidFieldInParameters);
    }
    return {};
}

PageResult GetDataBufferStatusCommand(VendorContext& context, const CommandRequest& request) {
    const std::size_t allocation = be::Get16(request.cdb.data() + 7);
    const auto reply = request.reply.first(std::min(allocation, request.reply.size()));
    ScanEngine& scan = context.runtime.scan;
    const std::uint32_t filled = scan.PollFilled();
    std::uint8_t page[kBufferStatusLength] = {};
    be::Put24(page, kBufferStatusLength - 4);  // bytes that follow the length field
    be::Put24(page + 6, scan.bufferSize - std::min(filled, scan.bufferSize));
    be::Put24(page + 9, std::min<std::uint32_t>(filled, 0xFFFFFF));
    return Reply(reply, page);
}

PageResult Read10Command(VendorContext& context, const CommandRequest& request) {
    const std::uint8_t type = request.cdb[2];
    const std::uint32_t length = be::Get24(request.cdb.data() + 6);
    if (length == 0) return {};
    if (request.direction != DataDirection::In) return Illegal(kAscInvalidFieldInCdb);
    const auto reply = request.reply.first(std::min<std::size_t>(length, request.reply.size()));
    ScanEngine& scan = context.runtime.scan;

    switch (type) {
        case kReadImage: {
            const std::uint8_t side = request.cdb[5] & 0x80;
            const auto read = scan.ReadImage(side, reply);
            if (!read.active) return Illegal(kAscSequenceError);
            if (!read.endOfPage && read.delivered == length) return Moved(read.delivered);
            // The page ended with this read: what came, with end of medium,
            // and when it came short incorrect length and the residue in the
            // information. A page that fills its last read exactly ends
            // there too, so no read ever waits for a page that is over.
            PageResult result = CheckCondition(kSenseNoSense, 0);
            result.checkCondition->eom = read.endOfPage;
            result.checkCondition->ili = read.delivered < length;
            result.checkCondition->information = static_cast<std::uint32_t>(length - read.delivered);
            result.transferred = read.delivered;
            return result;
        }
        case kReadPixelSize: {
            const std::uint8_t side = request.cdb[5] & 0x80;
            if (!scan.Window(side)) return Illegal(kAscSequenceError);
            const ScanEngine::PixelSize size = scan.PixelSizeOf(side);
            std::uint8_t page[kPixelSizeLength] = {};
            be::Put32(page, size.pixels);
            be::Put32(page + 4, size.lines);
            be::Put32(page + 8, size.pagePixels);
            return Reply(reply, page);
        }
        case kReadCapabilityPage: {
            const auto page = scan.CapabilityPage();
            return Reply(reply, page);
        }
        case kReadDeskewInfo:
            return Reply(reply, scan.deskewInfo);
        default:
            return Illegal(kAscInvalidFieldInCdb);
    }
}

PageResult ReadShadingPlanePage(VendorContext& context, const VendorRequest& request) {
    const std::uint16_t argument = be::Get16(request.cdb.data() + 4);
    const bool high = (argument & 0x8000) != 0;
    const int side = (argument & 0x4000) != 0 ? 1 : 0;
    if ((argument & 0x3FFF) != 0) return Illegal(kAscInvalidFieldInCdb);
    const std::uint32_t expected = high ? kShadingPlaneHigh : kShadingPlaneLow;
    if (request.length != expected) return Illegal(kAscInvalidFieldInCdb);
    std::vector<std::uint8_t> plane(expected);
    // The sensor's shading lines, whatever sheet the image source paints.
    RenderShadingLines(context, side, high, plane);
    return Reply(request.reply, plane);
}

namespace {

// A page a state file presets ("page.<code>") answers as a sensor page does;
// otherwise the scanner answers from its scan.
bool PresetPage(const VendorContext& context, const char* name) {
    return context.state.Get(name).has_value();
}

}  // namespace

PageResult ReadReadLengthPage(VendorContext& context, const VendorRequest& request) {
    if (PresetPage(context, "page.9b")) return ReadSensorPage(context, request);
    // How far the back sensor reads behind the front one, 1/1200 inch.
    std::uint8_t page[2] = {};
    be::Put16(page, context.runtime.scan.backSensorLag);
    return ReplyWith(request, page);
}

PageResult ReadReadOffsetsPage(VendorContext& context, const VendorRequest& request) {
    const ScanEngine& scan = context.runtime.scan;
    const ScanWindow* front = scan.Window(0x00);
    if (PresetPage(context, "page.af") || !front) return ReadSensorPage(context, request);
    // Where each side's page has its centre column (a JPEG page holds more
    // than the window on both sides), and how many lines the back page
    // starts late.
    const ScanWindow* back = scan.Window(0x80);
    const auto centre = [&scan](const ScanWindow& window) {
        const std::uint32_t pixels = window.compressionType == kCompressionJpeg
                                         ? JpegLinePixels(window, scan.jpeg)
                                         : window.PixelsPerLine();
        return static_cast<std::uint16_t>(pixels / 2);
    };
    std::uint8_t page[12] = {};
    be::Put16(page, centre(*front));
    be::Put16(page + 2, centre(back ? *back : *front));
    be::Put16(page + 4, static_cast<std::uint16_t>(ScanEngine::BackLags(context.profile.modelCode)
                                                       ? std::min<std::uint32_t>(scan.BackLagLines(), 0x7FFF)
                                                       : 0));
    return ReplyWith(request, page);
}

}  // namespace emu
