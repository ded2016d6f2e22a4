// The pages the scanner measures or knows rather than stores: sensor states
// and levels, peaks, profiles, its clock, memory layout, network and
// capability pages. Each has fixed default bytes; a state file may replace
// a page with a block named "page.<code in hex>" of the page's length
// ("page.c4.<qualifier>" for the two network configuration pages).
#include <algorithm>
#include <functional>
#include <iterator>
#include <span>
#include <string>

#include "device/model/ModelCodeSet.h"
#include "emulator/SensorLineProfiles.h"
#include "emulator/SettingsPages.h"
#include "emulator/ShadingFlashContent.h"
#include "emulator/ShadingSensor.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sequence(std::size_t length, std::uint8_t first) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

Bytes Words(std::initializer_list<std::uint16_t> words, std::size_t length) {
    Bytes bytes(length, 0);
    std::size_t at = 0;
    for (std::uint16_t word : words) {
        be::Put16(bytes.data() + at, word);
        at += 2;
    }
    return bytes;
}

struct SensorPage {
    std::uint8_t code;
    std::function<Bytes()> defaults;
};

const SensorPage kSensorPages[] = {
    // key and sensor on/off bytes (the runtime's KeySensorPanel answers)
    {0x32, [] { return Bytes{1, 0, 1, 1, 0, 1}; }},
    // sensor levels: the longest layout (54 bytes), 0x40 upwards; a model's
    // page is its start (SensorLevelPageLength)
    {0x33, [] { return Sequence(54, 0x40); }},
    // gain and LED peaks, eight big-endian values
    {0x46, [] { return Words({0x1000, 0x1111, 0x1222, 0x1333, 0x1444, 0x1555, 0x1666, 0x1777}, 16); }},
    // double-feed levels, five big-endian values
    {0x49, [] { return Words({0x0101, 0x0202, 0x0303, 0x0404, 0x0505}, 10); }},
    // extra sensor status
    {0x51, [] { return Bytes{0x01, 0x00}; }},
    // sleep range kind: byte 0 = 1 caps the sleep time at 120 minutes
    {0x7E, [] { return Bytes(32, 0); }},
    // document-sensor adjustment
    {0x8E, [] { return Bytes{0x11, 0x22, 0x33, 0x44}; }},
    // memory layout: eight big-endian addresses and sizes
    {0x97, [] {
         Bytes page(64, 0);
         const std::uint32_t values[8] = {0x00000000, 0x10000000, 0x10000000, 0x08000000,
                                          0x18000000, 0x04000000, 0x1C000000, 0x04000000};
         for (int i = 0; i < 8; ++i) be::Put32(page.data() + 4 * i, values[i]);
         return page;
     }},
    // read length in 1/1200 inch (14 inches)
    {0x9B, [] { return Words({16800}, 2); }},
    // capabilities (130 bytes)
    {0xA3, [] { return Bytes(130, 0); }},
    // LCD font: present, version 1.02
    {0xA9, [] { return Bytes{0x01, 0x01, 0x02, 0x00}; }},
    // read offsets
    {0xAF, [] { return Words({0x0010, 0x0020, 0x0030}, 12); }},
    // latest error codes
    {0xBA, [] { return Bytes(4, 0); }},
    // shading data present
    {0xBD, [] { return Bytes{0x01, 0x00}; }},
    // shading resolution: byte 0 from the last shading run (ReadSensorPage)
    {0xBF, [] { return Bytes{0x00, 0x00}; }},
    // network pages
    {0xC0, [] { return Bytes{0x00, 0x80, 0x45, 0x12, 0x34, 0x56, 0x00, 0x00}; }},
    {0xC1, [] { return Bytes(4, 0); }},
    {0xC5, [] { return Bytes(128, 0); }},
    {0xC6, [] { return Bytes(122, 0); }},
    {0xD0, [] { return Bytes(4, 0); }},
};

// The sensor-level page's length in the layout of the model's family.
std::size_t SensorLevelPageLength(int model) {
    static constexpr ModelCodeSet k54{45, 46};
    static constexpr ModelCodeSet k44{84, 85};
    static constexpr ModelCodeSet k50{54, 55, 56};
    static constexpr ModelCodeSet k10{{47, 53}};
    static constexpr ModelCodeSet k36{{12, 14}, {16, 23}, {25, 29}, 32, {57, 70}, {75, 83}};
    if (k54.Contains(model)) return 54;
    if (k44.Contains(model)) return 44;
    if (k50.Contains(model)) return 50;
    if (k10.Contains(model)) return 10;
    if (k36.Contains(model)) return 36;
    return 18;
}

// Codes 62-85 report their shading area in the memory layout's first four
// values: area address, factory part size, user part address, user part size.
bool ReportsShadingArea(int model) { return model >= 62 && model <= 85; }

Bytes MemoryLayoutWithShadingArea(std::span<const std::uint8_t> defaults, int model) {
    Bytes page(defaults.begin(), defaults.end());
    const auto area = ShadingFlashAreaOf(model);
    if (!area) return page;
    const std::uint32_t part = area->size / 2;
    const std::uint32_t values[4] = {area->offset, part, area->offset + part, part};
    for (int i = 0; i < 4; ++i) be::Put32(page.data() + 4 * i, values[i]);
    return page;
}

// "page.<code as two lower-case hex digits>"; built by hand, as every
// sensor page read names its block.
std::string PageBlockName(std::uint8_t code) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "page.xx";
    name[5] = kHex[code >> 4];
    name[6] = kHex[code & 0x0F];
    return name;
}

// A stored block of the default's length answers, read straight into the
// reply; otherwise the default does. No page copy either way.
PageResult ReplyStoredOr(const EmulatorState& state, const std::string& name,
                         const VendorRequest& request, std::span<const std::uint8_t> defaults) {
    const std::span<std::uint8_t> reply =
        request.reply.first(std::min(defaults.size(), request.reply.size()));
    if (!state.Read(name, 0, reply, defaults.size())) return ReplyWith(request, defaults);
    return Took(reply.size());
}

// A byte of the gain page as the scanner reports it; 128 beyond a short
// page.
std::uint8_t GainOf(VendorContext& context, std::size_t index) {
    std::uint8_t page[12];
    std::fill(std::begin(page), std::end(page), std::uint8_t{128});
    VendorRequest gains;
    gains.opcode = 0xE0;
    gains.code = 0x43;
    gains.length = sizeof page;
    gains.reply = page;
    ReadGainPage(context, gains);
    return index < sizeof page ? page[index] : 128;
}

}  // namespace

PageResult ReadSensorPage(VendorContext& context, const VendorRequest& request) {
    if (request.code == 0x4A) {
        static const std::string kName = "slipcounters";
        static constexpr std::uint8_t kDefaults[] = {3, 5, 0, 0, 0, 0};
        return ReplyStoredOr(context.state, kName, request, kDefaults);
    }
    if (request.code == 0xC4) {
        // Two configuration pages, told apart by CDB byte 5.
        const std::uint8_t which = request.cdb[5];
        if (which > 1) return IllegalRequest(0x24);
        static const std::string kNames[] = {"page.c4.0", "page.c4.1"};
        static const Bytes kDefaults(236, 0);
        return ReplyStoredOr(context.state, kNames[which], request, kDefaults);
    }
    // The default pages never change: built once. A stored block of the
    // page's length answers instead, read straight into the reply.
    static const std::vector<Bytes> defaults = [] {
        std::vector<Bytes> built;
        for (const SensorPage& page : kSensorPages) built.push_back(page.defaults());
        return built;
    }();
    for (std::size_t i = 0; i < std::size(kSensorPages); ++i) {
        if (kSensorPages[i].code != request.code) continue;
        std::span<const std::uint8_t> page = defaults[i];
        if (request.code == 0x33) page = page.first(SensorLevelPageLength(context.profile.modelCode));
        Bytes layout;
        // Non-zero while the scanner holds 600-dpi shading lines.
        const Bytes resolution{ShadingResolutionByte(context), 0x00};
        if (request.code == 0xBF) page = resolution;
        // The keys and sensors as they stand now.
        const KeySensorPanel& keys = context.runtime.keys;
        const Bytes extra{keys.extra, 0x00};
        if (request.code == 0x32) page = keys.status;
        if (request.code == 0x51) page = extra;
        if (request.code == 0x97 && ReportsShadingArea(context.profile.modelCode)) {
            layout = MemoryLayoutWithShadingArea(page, context.profile.modelCode);
            page = layout;
        }
        return ReplyStoredOr(context.state, PageBlockName(request.code), request, page);
    }
    return IllegalRequest(0x24);
}

PageResult WriteSlipCounterResetPage(VendorContext& context, const VendorRequest& request) {
    if (request.length != 2 || request.data.size() != 2) return WrongLength();
    auto counters = StoredOr(context.state, "slipcounters", {3, 5, 0, 0, 0, 0});
    if (request.data[0] & 0x01) counters[0] = 0;
    if (request.data[0] & 0x02) counters[1] = 0;
    context.state.Set("slipcounters", std::move(counters));
    return Took(2);
}

PageResult ReadProfilePage(VendorContext& context, const VendorRequest& request) {
    // Byte 4: 0xC0 (or 0) for the focus profile, else colour << 6 | mode << 4.
    const int side = request.code == 0xA5 ? 0 : 1;
    const std::uint8_t argument = request.cdb[4];
    // Only line profiles come 16 bits wide; an 8-bit read with byte 4 = 0
    // looks like the plain focus read and is answered as one.
    constexpr std::uint32_t kWideLength = 20000;
    const bool wide = request.length == kWideLength;
    const bool focus = !wide && (argument == 0xC0 || argument == 0);
    const unsigned colour = focus ? 0 : argument >> 6;
    const OperationModes::LineRead& mode = context.runtime.modes.LineReading();
    if (mode.mode == 0) {
        context.runtime.whiteReference.Render(context.profile.modelCode, side, colour, focus, wide, request.reply);
        return Took(request.reply.size());
    }
    SensorLineRead read{.modelCode = context.profile.modelCode,
                        .side = side,
                        .colour = colour,
                        .focus = focus,
                        .qualifiedFocus = !wide && argument == 0xC0,
                        .wide = wide,
                        .mode = mode.mode,
                        .highResolution = mode.optionA,
                        .grey = mode.optionB};
    read.gain = GainOf(context, SensorLineProfiles::GainByte(read));
    SensorLineProfiles& lines = context.runtime.sensorLines;
    lines.TakeLineFor(read);
    lines.Render(read, context.runtime.whiteReference, request.reply);
    return Took(request.reply.size());
}

}  // namespace emu
