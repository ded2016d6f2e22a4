#include "emulator/ModelProfile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace emu {

namespace {

// One representative model per family for now; the product identifications
// are the ones the model table identifies these codes by.
const std::array<ModelProfile, 7> kProfiles = {{
    {.modelCode = 1, .vendor = "QORVANTE", .product = "QV-3091", .revision = "1.10",
     .attachment = Attachment::Scsi, .usbSpeed = 0, .deviceClass = 15},
    {.modelCode = 13, .vendor = "QORVANTE", .product = "QV-5900", .revision = "2.04",
     .attachment = Attachment::Usb, .usbSpeed = 1, .deviceClass = 16},
    {.modelCode = 42, .vendor = "QORVANTE", .product = "QV-6110", .revision = "0.31",
     .attachment = Attachment::Usb, .usbSpeed = 1, .deviceClass = 0},
    {.modelCode = 44, .vendor = "QORVANTE", .product = "QV-FB650", .revision = "1.00",
     .attachment = Attachment::Usb, .usbSpeed = 1, .deviceClass = 0, .optionUnitKind = 2},
    {.modelCode = 57, .vendor = "QORVANTE", .product = "QV-7700", .revision = "1.21",
     .attachment = Attachment::Usb, .usbSpeed = 1, .deviceClass = 0},
    {.modelCode = 62, .vendor = "QORVANTE", .product = "QV-8150", .revision = "0.62",
     .attachment = Attachment::Usb, .usbSpeed = 3, .deviceClass = 0},
    {.modelCode = 84, .vendor = "QORVANTE", .product = "QV-9400", .revision = "1.05",
     .attachment = Attachment::Usb, .usbSpeed = 3, .deviceClass = 0},
}};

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

std::span<const ModelProfile> ModelProfile::All() { return kProfiles; }

const ModelProfile* ModelProfile::FindByModelCode(int modelCode) {
    for (const auto& profile : kProfiles)
        if (profile.modelCode == modelCode) return &profile;
    return nullptr;
}

const ModelProfile* ModelProfile::FindByProduct(const std::string& product) {
    const std::string wanted = TrimRight(product);
    if (wanted.empty()) return nullptr;
    for (const auto& profile : kProfiles)
        if (TrimRight(profile.product) == wanted) return &profile;
    return nullptr;
}

}  // namespace emu
