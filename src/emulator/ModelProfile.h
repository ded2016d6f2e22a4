#pragma once
// The identity of one emulated scanner model: what INQUIRY answers and how
// the model is usually attached. One row per model code.
#include <cstdint>
#include <span>
#include <string>

namespace emu {

enum class Attachment : std::uint8_t { Scsi, Usb, Network };

struct ModelProfile {
    int modelCode = 0;               // the program's model code of this product
    std::string vendor;              // INQUIRY bytes 8-15, space-padded
    std::string product;             // INQUIRY bytes 16-31, space-padded
    std::string revision;            // INQUIRY bytes 32-35: firmware revision
    Attachment attachment = Attachment::Usb;  // hardware configuration of the device list entry
    std::uint8_t usbSpeed = 1;       // driver speed code: 1 high speed, 2 full speed, 3 super speed
    std::uint8_t deviceClass = 0;    // the scanner's own device class
    std::uint32_t optionUnitKind = 0;  // flatbed option unit kind answered by the driver (0: none)

    // The 96 bytes of standard INQUIRY data.
    void BuildInquiry(std::uint8_t (&out)[96]) const;

    // The built-in profiles.
    static std::span<const ModelProfile> All();
    // The profile of a model code, or null.
    static const ModelProfile* FindByModelCode(int modelCode);
    // The profile whose product identification equals `product` after both
    // are trimmed of trailing blanks (case-sensitive), or null.
    static const ModelProfile* FindByProduct(const std::string& product);
};

}  // namespace emu
