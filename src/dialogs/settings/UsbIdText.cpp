#include "dialogs/settings/UsbIdText.h"

#include <algorithm>

#include "platform/LocalTime.h"

bool IsUsbIdSet(const std::string& usbId) { return !usbId.empty() && usbId != kUnsetUsbId; }

std::string MakeUsbId(const std::string& prefix, std::time_t when) {
    const std::tm local = LocalTimeOf(when);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return (prefix.empty() ? std::string("Z") : prefix) + stamp;
}

bool IsWritableUsbId(const std::string& usbId) {
    if (usbId.empty() || usbId.size() > kUsbIdLength) return false;
    const bool visible = std::all_of(usbId.begin(), usbId.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F;
    });
    // Any run of "0" shorter than the field goes out blank-padded and is a
    // real identifier; only the full sixteen mean "not set".
    return visible && IsUsbIdSet(usbId);
}
