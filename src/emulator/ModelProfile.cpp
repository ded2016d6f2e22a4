#include "emulator/ModelProfile.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/BigEndian.h"

namespace emu {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Page28 = std::array<std::uint8_t, 28>;
using Page16 = std::array<std::uint8_t, 16>;
using Page32 = std::array<std::uint8_t, 32>;

void PutText(std::uint8_t* dst, std::size_t width, const char* text) {
    std::memcpy(dst, text, std::min(width, std::strlen(text)));
}

// ---- version page (0x83) ----

struct Versions {
    const char* boot = "";
    const char* main = "1.00";
    const char* panel = "";
    const char* mecha = "";
    const char* postImprinter = "";
    const char* preImprinter = "";
};

Page28 VersionPage(const Versions& v) {
    Page28 page{};
    PutText(&page[0], 4, v.boot);
    PutText(&page[4], 4, v.main);
    PutText(&page[8], 4, v.panel);
    PutText(&page[12], 4, v.mecha);
    PutText(&page[16], 4, v.postImprinter);
    PutText(&page[20], 4, v.preImprinter);
    return page;
}

// ---- board page (0x81), one layout per board family ----
// The values are distinct per family so that a field read from the wrong
// byte shows.

Page16 Board(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Page16 page{};
    for (const auto& [at, value] : bytes) page[static_cast<std::size_t>(at)] = value;
    return page;
}

// Codes 1-4, 7, 9, 30, 31, 44 and the others without a long page: 4 bytes.
Page16 BoardBasic() { return Board({{0, 1}, {1, 0x03}, {2, 0x20}, {3, 'A'}}); }
// Codes 5, 6, 8, 10.
Page16 BoardF5() { return Board({{2, 0x04}, {8, 0x31}, {12, 'C'}, {13, 'D'}}); }
// Codes 12, 14, 16, 25-27, 32.
Page16 BoardF12() {
    return Board({{0, 1}, {2, 0x05}, {3, 0x06}, {4, 0x07}, {8, 0x18}, {9, 0x19}, {10, 0x1A},
                  {12, 'E'}, {13, 'F'}});
}
// Codes 13, 17-23, 28, 29, 45, 46.
Page16 BoardF13() {
    return Board({{2, 0x06}, {3, 0x02}, {4, 0x03}, {5, 0x0B}, {6, 0x0C}, {7, 0x04}, {8, 0x05},
                  {9, 0x16}, {10, 0x07}, {11, 0x17}, {12, 'G'}, {13, 'H'}});
}
// Codes 33, 34.
Page16 BoardF33() { return Board({{12, 'J'}, {13, 'K'}, {14, 'L'}}); }
// Codes 37-43, 47-53, 62-83.
Page16 BoardF37() {
    return Board({{2, 0x08}, {7, 0x27}, {8, 0x28}, {9, 0x09}, {12, 'M'}, {13, 'N'}, {14, 0x30},
                  {15, 'P'}});
}
// Codes 54-56.
Page16 BoardF54() { return Board({{2, 0x0A}, {7, 0x2A}, {12, 'Q'}, {13, 'R'}}); }
// Codes 57-61.
Page16 BoardF57() {
    return Board({{2, 0x0B}, {4, 0x0C}, {5, 0x0D}, {6, 0x0E}, {7, 0x2B}, {8, 0x2C}, {12, 'S'},
                  {13, 'T'}, {14, 0x40}, {15, 'U'}});
}
// Codes 84, 85.
Page16 BoardF84() {
    return Board({{2, 0x0F}, {4, 0x10}, {5, 0x11}, {6, 0x12}, {7, 0x2D}, {8, 0x2E}, {9, 0x13},
                  {12, 'V'}, {13, 'W'}, {14, 0x50}});
}

// ---- capability page (READ(10) 0x93) ----

using namespace capability;

// Memory in MB (bytes 2-3; the back memory of codes 13, 28, 29 in 16-17)
// and the set bits; `channels` the double-feed sensor channels (byte 21
// bits 4-2).
Page32 Capabilities(std::uint16_t memoryMb, std::initializer_list<CapabilityBit> bits, std::uint16_t backMb = 0,
                    std::uint8_t channels = 0) {
    Page32 page{};
    be::Put16(&page[2], memoryMb);
    be::Put16(&page[16], backMb);
    page[21] = static_cast<std::uint8_t>((channels & 7) << 2);
    for (const CapabilityBit& b : bits)
        page[static_cast<std::size_t>(b.byte)] |= static_cast<std::uint8_t>(1u << b.bit);
    return page;
}

// ---- stored blocks a new scanner starts with ----

Bytes Text16(const char* text) {
    Bytes bytes(16, ' ');
    PutText(bytes.data(), 16, text);
    return bytes;
}

// "counters": system, flatbed, after-clean, after-replace, paper-feed (BE32).
Bytes Counters(std::uint32_t system, std::uint32_t flatbed, std::uint32_t clean, std::uint32_t replace,
               std::uint32_t paperFeed) {
    Bytes bytes(20, 0);
    const std::uint32_t values[] = {system, flatbed, clean, replace, paperFeed};
    for (std::size_t i = 0; i < 5; ++i) be::Put32(bytes.data() + 4 * i, values[i]);
    return bytes;
}

using Address = std::array<std::uint8_t, 4>;

void PutAddress(Bytes& page, std::size_t at, const Address& address) {
    std::copy(address.begin(), address.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
}

enum class Lan { Wired, Wireless };

// The network pages of a LAN model: MAC (0xC0), interfaces (0xC1), wired
// settings (0xC5), wireless station and wired 802.1X (0xC4), simple-AP
// settings (0xC6) and the prohibited flags (0xD0).
std::vector<PresetBlock> NetworkPages(Lan lan, std::uint8_t hostByte, const char* hostName,
                                      bool wirelessProhibited = false) {
    const bool wireless = lan == Lan::Wireless;
    const Address ip{192, 168, 10, hostByte};
    std::vector<PresetBlock> blocks;

    blocks.push_back({"page.c0", {0x00, 0x00, 0x00, 0x80, 0x45, 0x3A, 0x10, hostByte}});

    Bytes capabilities(4, 0);
    capabilities[0] = static_cast<std::uint8_t>(0x80 | 0x10 | (wireless ? 0x60 : 0) | (wireless ? 2 : 1));
    capabilities[1] = static_cast<std::uint8_t>(0x80 | (wireless ? 0x60 : 0));
    blocks.push_back({"page.c1", capabilities});

    Bytes settings(128, 0);
    settings[0] = 0x04;  // DHCP
    PutAddress(settings, 2, ip);
    PutAddress(settings, 6, {255, 255, 255, 0});
    PutAddress(settings, 10, {192, 168, 10, 1});
    PutAddress(settings, 14, {192, 168, 10, 2});
    PutAddress(settings, 18, {8, 8, 4, 4});
    PutAddress(settings, 22, {192, 168, 10, 3});
    PutText(&settings[30], 16, hostName);
    PutText(&settings[46], 32, "Ready");
    blocks.push_back({"page.c5", settings});

    Bytes station(236, 0);
    if (wireless) {
        PutText(&station[0], 32, "ScanRoom");
        station[32] = static_cast<std::uint8_t>(4 << 5 | 0x08 | 2);  // intensity 4, infrastructure, mode 2
        station[33] = static_cast<std::uint8_t>(11 << 3);           // channel 11
        station[34] = 0x90;                                         // open, WPA2-PSK
        station[36] = 0x08;                                         // AES
        station[38] = 4;
        station[39] = 5;
        be::Put32(&station[40], 144);
    }
    blocks.push_back({"page.c4.0", station});

    Bytes wired8021x(236, 0);
    wired8021x[37] = 0x82;  // verify the certificate, EAP-TLS
    PutText(&wired8021x[108], 32, "scanner-op");
    blocks.push_back({"page.c4.1", wired8021x});

    Bytes accessPoint(122, 0);
    if (wireless) {
        accessPoint[0] = 6;
        accessPoint[1] = 13;
        PutText(&accessPoint[2], 32, "QV-Direct");
        PutAddress(accessPoint, 98, {10, 0, 0, 1});
        PutAddress(accessPoint, 102, {255, 255, 255, 0});
        PutAddress(accessPoint, 106, {10, 0, 0, 1});
        PutAddress(accessPoint, 110, {10, 0, 0, 10});
        PutAddress(accessPoint, 114, {10, 0, 0, 20});
        be::Put32(&accessPoint[118], 86400);
    }
    blocks.push_back({"page.c6", accessPoint});

    // Byte 2 says which flags byte 0 carries (bit 7 wireless, bit 6 wired).
    blocks.push_back({"page.d0", {static_cast<std::uint8_t>(wirelessProhibited ? 0x80 : 0), 0, 0xC0, 0}});
    return blocks;
}

struct Identity {
    int modelCode;
    const char* product;
    const char* revision;
    Attachment attachment;
    std::uint8_t usbSpeed;
    std::uint8_t deviceClass = 0;
    std::uint32_t optionUnitKind = 0;
    const char* vendor = "QORVANTE";  // an OEM partner's product carries the partner's
};

ModelProfile Make(const Identity& id, const Versions& versions, const Page16& board, const Page32& capabilities,
                  std::vector<PresetBlock> extra = {}) {
    ModelProfile p;
    p.modelCode = id.modelCode;
    p.vendor = id.vendor;
    p.product = id.product;
    p.revision = id.revision;
    p.attachment = id.attachment;
    p.usbSpeed = id.usbSpeed;
    p.deviceClass = id.deviceClass;
    p.optionUnitKind = id.optionUnitKind;
    p.versionPage = VersionPage(versions);
    p.boardPage = board;
    p.capabilityPage = capabilities;
    // Every scanner leaves the factory with its serial text as USB identifier
    // and a few pages already fed.
    std::string serial = "SN" + std::to_string(id.modelCode * 1000 + 101);
    serial.resize(16, '0');
    p.presetBlocks.push_back({"usbid", Text16(serial.c_str())});
    p.presetBlocks.push_back({"counters", Counters(static_cast<std::uint32_t>(id.modelCode) * 10000 + 1234,
                                                   static_cast<std::uint32_t>(id.modelCode) * 100 + 7, 5000,
                                                   120000, 30000)});
    for (auto& block : extra) p.presetBlocks.push_back(std::move(block));
    return p;
}

// An OEM partner's product that is the maker's scanner under the partner's
// vendor and product names.
ModelProfile PartnerOf(const ModelProfile& maker, const char* vendor, const char* product) {
    ModelProfile p = maker;
    p.vendor = vendor;
    p.product = product;
    return p;
}

constexpr Attachment kScsi = Attachment::Scsi;
constexpr Attachment kUsb = Attachment::Usb;
constexpr Attachment kLan = Attachment::Network;

// One profile per model family the program tells apart: board families,
// button layouts and information panels (3 and 8 for the old families, 14,
// 17 and 22 for the panels with drive board, back memory and CCD boards),
// error tables, counter layouts, the device-class corrections (27 and 28
// are reached only through them, from the product identifications of 26
// and 30; 12, 14 and 33 answer the device classes that admit and keep them),
// the older "TQ " identification (80, admitted by its device class), LAN
// with and without wireless, the option unit, and the OEM partners' names
// that rules tell apart (41 under a name of list B: its own error table and
// no after-roller counters; 57 under a name of list A). A partner's product
// follows the maker's profile of its code, so that the code finds the
// maker's. Every model of codes 45-85 keeps the long power-off times
// (power-off timer and 72-hour range): its own factory power-off time of 4
// or 24 hours is one only they can show.
std::vector<ModelProfile> BuildProfiles() {
    std::vector<ModelProfile> p;
    p.push_back(Make({1, "QV-3091", "1.10", kScsi, 0},
                     {.main = "1.10", .mecha = "0.50"}, BoardBasic(),
                     Capabilities(64, {kOneSide})));
    // The older SCSI models still report the maker's former vendor name.
    p.push_back(Make({3, "QV-3096", "1.32", kScsi, 0, 0, 0, "R.T.Z."},
                     {.main = "1.32", .mecha = "0.52"}, BoardBasic(),
                     Capabilities(64, {kPreImprinter})));
    p.push_back(Make({5, "QV-4120", "2.31", kUsb, 2},
                     {.boot = "0.12", .main = "2.31"}, BoardF5(),
                     Capabilities(128, {kStandby, kPreImprinter})));
    p.push_back(Make({8, "QV-4340", "2.45", kScsi, 0, 0, 0, "R.T.Z."},
                     {.boot = "0.14", .main = "2.45"}, BoardF5(),
                     Capabilities(128, {kPowerOff, kStandby})));
    p.push_back(Make({12, "QV-4530", "3.02", kScsi, 0, 16},
                     {.main = "3.02", .mecha = "0.71"}, BoardF12(),
                     Capabilities(256, {kPostImprinter})));
    p.push_back(Make({13, "QV-5900", "2.04", kUsb, 1, 13},
                     {.boot = "1.02", .main = "2.04", .panel = "0.77", .postImprinter = "1.30"}, BoardF13(),
                     Capabilities(768, {kLcdContrast, kDoubleFeedFrequency, kPowerOff, kStandby}, 256)));
    p.push_back(Make({14, "QV-4630", "3.10", kUsb, 1, 17},
                     {.boot = "0.44", .main = "3.10", .mecha = "0.73"}, BoardF12(),
                     Capabilities(384, {kPreImprinter, kPostImprinter})));
    p.push_back(Make({17, "QV-5530", "2.12", kUsb, 1},
                     {.boot = "1.05", .main = "2.12", .panel = "0.81"}, BoardF13(),
                     Capabilities(512, {kPostImprinter, kPowerOff, kStandby})));
    p.push_back(Make({22, "QV-6800", "2.30", kUsb, 1},
                     {.boot = "1.08", .main = "2.30", .panel = "0.85"}, BoardF13(),
                     Capabilities(1024, {kPreImprinter, kStandby})));
    p.push_back(Make({27, "QV-4990", "1.40", kScsi, 0, 25},
                     {.main = "1.40"}, BoardF12(), Capabilities(256, {})));
    p.push_back(Make({28, "QV-4560", "1.51", kUsb, 1, 31},
                     {.boot = "0.40", .main = "1.51", .panel = "0.20"}, BoardF13(),
                     Capabilities(512, {}, 128)));
    p.push_back(Make({33, "QV-3970", "0.93", kScsi, 0, 21},
                     {.boot = "0.35", .main = "0.93", .mecha = "1.11"}, BoardF33(), Capabilities(32, {})));
    // Detects a double feed over 15 mm of paper (the special-setting page's byte 0).
    p.push_back(Make({37, "QV-6140", "1.60", kUsb, 1},
                     {.boot = "0.61", .main = "1.60"}, BoardF37(),
                     Capabilities(256, {kPowerOff, kStandby}), {{"special", {15, 0, 0, 0}}}));
    p.push_back(Make({41, "BV-6540", "1.61", kUsb, 1, 0, 0, "BRAVELL"},
                     {.boot = "0.62", .main = "1.61"}, BoardF37(),
                     Capabilities(256, {kPowerOff, kStandby})));
    p.push_back(Make({42, "QV-6110", "0.31", kUsb, 1, 0, 1},
                     {.boot = "0.10", .main = "0.31"}, BoardF37(),
                     Capabilities(512, {kWarningSwitches, kPowerOff, kStandby, kFlatbedOption})));
    p.push_back(Make({44, "QV-FB650", "1.00", kUsb, 1, 0, 2},
                     {.main = "1.00"}, BoardBasic(), Capabilities(64, {})));
    p.push_back(Make({45, "QV-6750", "2.20", kUsb, 1},
                     {.boot = "1.00", .main = "2.20", .panel = "1.05"}, BoardF13(),
                     Capabilities(512, {kWarningSwitches, kPowerOff, kStandby, kStandby72})));
    p.push_back(Make({47, "QV-7130", "1.12", kUsb, 1},
                     {.boot = "0.30", .main = "1.12"}, BoardF37(),
                     Capabilities(256, {kPowerOff, kStandby, kStandby72, kHopperPosition})));
    p.push_back(Make({54, "QV-7000", "0.88", kUsb, 1},
                     {.boot = "0.20", .main = "0.88", .panel = "0.33"}, BoardF54(),
                     Capabilities(1024, {kWarningSwitches, kPowerOff, kStandby, kStandby72})));
    p.push_back(Make({55, "QV-5800", "1.70", kUsb, 1},
                     {.boot = "0.21", .main = "1.70", .panel = "0.34"}, BoardF54(),
                     Capabilities(1024, {kPowerOff, kStandby, kStandby72})));
    p.push_back(Make({57, "QV-7700", "1.21", kUsb, 1},
                     {.boot = "0.50", .main = "1.21", .panel = "1.01"}, BoardF57(),
                     Capabilities(1024, {kWarningSwitches, kPowerOff, kStandby, kStandby72, kFeedAssist, kLcdContrast,
                                         kLcdBrightness}, 0, 5)));
    p.push_back(PartnerOf(p.back(), "LUQUENT", "LQ-7700"));
    p.push_back(Make({58, "QV-7800", "1.22", kUsb, 1},
                     {.boot = "0.50", .main = "1.22", .panel = "1.01"}, BoardF57(),
                     Capabilities(1024, {kWarningSwitches, kPowerOff, kStandby, kStandby72, kDoubleFeedNumFlag}, 0, 3)));
    p.push_back(Make({62, "QV-8150", "0.62", kUsb, 3},
                     {.boot = "0.15", .main = "0.62", .panel = "0.40"}, BoardF37(),
                     Capabilities(2048, {kWarningSwitches, kPowerOff, kStandby, kStandby72, kGlassWarning, kReduceSound})));
    p.push_back(Make({67, "QV-8230", "1.03", kUsb, 1},
                     {.boot = "0.70", .main = "1.03", .panel = "0.90"}, BoardF37(),
                     Capabilities(1024, {kWarningSwitches, kPowerOff, kStandby, kStandby72}),
                     NetworkPages(Lan::Wired, 67, "QV8230-OFFICE")));
    p.push_back(Make({68, "QV-8240", "1.04", kLan, 0},
                     {.boot = "0.70", .main = "1.04", .panel = "0.90"}, BoardF37(),
                     Capabilities(1024, {kWarningSwitches, kPowerOff, kStandby, kStandby72}),
                     NetworkPages(Lan::Wired, 68, "QV8240-MAIL")));
    p.push_back(Make({71, "QV-8330", "2.00", kUsb, 3},
                     {.boot = "0.80", .main = "2.00", .panel = "1.10"}, BoardF37(),
                     Capabilities(2048, {kWarningSwitches, kPowerOff, kStandby, kStandby72, kPaperTypeMode})));
    p.push_back(Make({74, "QV-8400", "1.30", kLan, 0},
                     {.boot = "0.90", .main = "1.30", .panel = "1.20"}, BoardF37(),
                     Capabilities(2048, {kWarningSwitches, kPowerOff, kStandby, kStandby72}),
                     NetworkPages(Lan::Wireless, 74, "QV8400-FLOOR2")));
    p.push_back(Make({75, "QV-8530", "1.41", kUsb, 3},
                     {.boot = "1.00", .main = "1.41", .panel = "1.30"}, BoardF37(),
                     Capabilities(2048, {kWarningSwitches, kPowerOff, kStandby, kStandby72}),
                     NetworkPages(Lan::Wired, 75, "QV8530-DESK")));
    p.push_back(Make({77, "QV-8550", "1.43", kLan, 0},
                     {.boot = "1.00", .main = "1.43", .panel = "1.30"}, BoardF37(),
                     Capabilities(2048, {kWarningSwitches, kPowerOff, kStandby, kStandby72}),
                     NetworkPages(Lan::Wireless, 77, "QV8550-LOBBY", true)));
    p.push_back(Make({80, "TQ 8640", "0.99", kUsb, 3, 15},
                     {.boot = "0.60", .main = "0.99", .panel = "0.80"}, BoardF37(),
                     Capabilities(4096, {kWarningSwitches, kPowerOff, kStandby, kStandby72})));
    p.push_back(Make({84, "QV-9400", "1.05", kUsb, 3},
                     {.boot = "0.41", .main = "1.05", .panel = "0.55"}, BoardF84(),
                     Capabilities(4096, {kWarningSwitches, kPowerOff, kStandby, kStandby72, kPlatenAdjust,
                                         kDoubleFeedLength, kDfLogFreq}),
                     NetworkPages(Lan::Wired, 84, "QV9400-PROD")));
    p.push_back(Make({85, "QV-9500", "1.10", kUsb, 3},
                     {.boot = "0.42", .main = "1.10", .panel = "0.56"}, BoardF84(),
                     Capabilities(4096, {kWarningSwitches, kPowerOff, kStandby, kStandby72, kNoiseJam, kManualPressure,
                                         kCustomLcd, kDoubleFeedRetry, kNoColourOption})));
    return p;
}

const std::vector<ModelProfile>& Profiles() {
    static const std::vector<ModelProfile> profiles = BuildProfiles();
    return profiles;
}

void PutPadded(std::uint8_t* dst, std::size_t width, const std::string& text) {
    std::memset(dst, ' ', width);
    std::memcpy(dst, text.data(), std::min(width, text.size()));
}

std::string TrimRight(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string{} : text.substr(0, end + 1);
}

}  // namespace

void ModelProfile::BuildInquiry(std::uint8_t (&out)[96]) const {
    std::fill(std::begin(out), std::end(out), std::uint8_t{0});
    out[0] = 0x06;              // peripheral type: scanner
    out[2] = 0x02;              // SCSI-2
    out[3] = 0x02;              // response data format
    out[4] = sizeof(out) - 5;   // additional length
    PutPadded(out + 8, 8, vendor);
    PutPadded(out + 16, 16, product);
    PutPadded(out + 32, 4, revision);
}

std::span<const ModelProfile> ModelProfile::All() { return Profiles(); }

const ModelProfile* ModelProfile::FindByModelCode(int modelCode) {
    for (const auto& profile : Profiles())
        if (profile.modelCode == modelCode) return &profile;
    return nullptr;
}

const ModelProfile* ModelProfile::FindByProduct(const std::string& product) {
    const std::string wanted = TrimRight(product);
    if (wanted.empty()) return nullptr;
    for (const auto& profile : Profiles())
        if (TrimRight(profile.product) == wanted) return &profile;
    return nullptr;
}

}  // namespace emu
