#pragma once
// The identity of one emulated scanner model: what INQUIRY answers, how the
// model is usually attached, and the pages identification reads that the
// model fixes (versions, boards, capabilities) or that a new scanner of the
// model starts with (USB identifier, counters, network settings). One
// profile per model code, and one more for an OEM partner's name where the
// program's rules tell it apart; together they cover every model family the
// program tells apart.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace emu {

enum class Attachment : std::uint8_t { Scsi, Usb, Network };

// A stored block a new scanner starts with (see SettingsPages.h and
// SensorPages.cpp for the names and layouts).
using PresetBlock = std::pair<std::string, std::vector<std::uint8_t>>;

// A bit of the capability page (READ(10) 0x93): byte, bit 0-7.
struct CapabilityBit {
    int byte;
    int bit;
};

namespace capability {
inline constexpr CapabilityBit kPostImprinter{0, 0};
inline constexpr CapabilityBit kPreImprinter{0, 1};
inline constexpr CapabilityBit kOneSide{0, 3};
inline constexpr CapabilityBit kNoColourOption{0, 4};
inline constexpr CapabilityBit kFlatbedOption{0, 5};
inline constexpr CapabilityBit kDoubleFeedLength{20, 5};
inline constexpr CapabilityBit kDoubleFeedNumFlag{21, 1};
inline constexpr CapabilityBit kFeedAssist{22, 5};
inline constexpr CapabilityBit kPowerOff{24, 0};
inline constexpr CapabilityBit kStandby{24, 1};
inline constexpr CapabilityBit kConverValue{24, 2};
inline constexpr CapabilityBit kDoubleFeedFrequency{25, 0};
inline constexpr CapabilityBit kDfLogFreq{25, 1};
inline constexpr CapabilityBit kStandby72{25, 2};
inline constexpr CapabilityBit kLcdContrast{25, 4};
inline constexpr CapabilityBit kReduceSound{25, 5};
inline constexpr CapabilityBit kHopperPosition{25, 6};
inline constexpr CapabilityBit kPaperTypeMode{26, 6};
inline constexpr CapabilityBit kLcdBrightness{27, 0};
inline constexpr CapabilityBit kCustomLcd{27, 1};
inline constexpr CapabilityBit kManualPressure{27, 2};
inline constexpr CapabilityBit kNoiseJam{27, 4};
inline constexpr CapabilityBit kDoubleFeedRetry{27, 5};
inline constexpr CapabilityBit kPlatenAdjust{29, 0};
inline constexpr CapabilityBit kWarningSwitches{29, 4};
inline constexpr CapabilityBit kGlassWarning{30, 4};
}  // namespace capability

struct ModelProfile {
    int modelCode = 0;               // the program's model code of this product
    std::string vendor;              // INQUIRY bytes 8-15, space-padded
    std::string product;             // INQUIRY bytes 16-31, space-padded
    std::string revision;            // INQUIRY bytes 32-35: firmware revision
    Attachment attachment = Attachment::Usb;  // hardware configuration of the device list entry
    std::uint8_t usbSpeed = 1;       // driver speed code: 1 high speed, 2 full speed, 3 super speed
    std::uint8_t deviceClass = 0;    // the scanner's own device class
    std::uint32_t optionUnitKind = 0;  // flatbed option unit kind answered by the driver (0: none)

    // Vendor read 0x83: boot, main, panel and mecha firmware versions and
    // the imprinters' (4 characters each, bytes 0, 4, 8, 12, 16, 20; a
    // missing one reads as zero bytes). A read of 24 bytes gets the first 24.
    std::array<std::uint8_t, 28> versionPage{};
    // Vendor read 0x81: the board versions, in the layout of the model's
    // family; a read of 4 bytes gets the first 4.
    std::array<std::uint8_t, 16> boardPage{};
    // READ(10) 0x93 without the plate bits (ApplyProfile puts it in place).
    std::array<std::uint8_t, 32> capabilityPage{};
    bool Has(CapabilityBit b) const {
        return (capabilityPage[static_cast<std::size_t>(b.byte)] >> b.bit & 1) != 0;
    }
    // Blocks of the emulator state a new scanner of the model starts with.
    std::vector<PresetBlock> presetBlocks;

    // The 96 bytes of standard INQUIRY data.
    void BuildInquiry(std::uint8_t (&out)[96]) const;

    // The built-in profiles.
    static std::span<const ModelProfile> All();
    // The first profile of a model code (the maker's own product where an
    // OEM partner's shares the code), or null.
    static const ModelProfile* FindByModelCode(int modelCode);
    // The profile whose product identification equals `product` after both
    // are trimmed of trailing blanks (case-sensitive), or null.
    static const ModelProfile* FindByProduct(const std::string& product);
};

}  // namespace emu
