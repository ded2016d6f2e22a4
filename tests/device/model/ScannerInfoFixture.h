#pragma once
// Helpers that build the inputs of the scanner-information tests.
#include <cstring>
#include <string>

#include "device/connection/DeviceRecord.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ModelTable.h"
#include "device/model/TextField.h"

// A device record as the connection library delivers it.
inline DeviceRecord MakeRecord(const std::string& productId, BYTE kind, BYTE host = 0, BYTE target = 0,
                               BYTE usbSpeed = 0) {
    DeviceRecord record{};
    std::memcpy(record.InquiryData + 8, "QORVANTE", 8);
    std::memset(record.InquiryData + 16, ' ', 16);
    std::memcpy(record.InquiryData + 16, productId.data(), std::min<size_t>(productId.size(), 16));
    std::memcpy(record.InquiryData + 32, "1.07", 4);
    record.Kind = kind;
    record.HostAdapterId = host;
    record.TargetId = target;
    record.UsbSpeed = usbSpeed;
    const char16_t name[] = u"usb:001:007";
    std::memcpy(record.InternalName, name, sizeof name);
    return record;
}

// A valid object of the model, with the model's product name.
inline CScannerInfo MakeInfo(int modelCode, std::string_view productName = {}) {
    CScannerInfo info;
    info.valid = 1;
    info.modelCode = static_cast<BYTE>(modelCode);
    SetTextField(info.productName, productName.empty() ? GetModelName(info.modelCode) : productName);
    return info;
}
