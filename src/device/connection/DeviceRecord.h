#pragma once
// One found scanner, copied by value between the connection library, its
// callers and the saved scanner choice. The layout is fixed (356 bytes): the
// saved choice stores its fields one by one.
#include <cstddef>

#include "platform/WinTypes.h"

// Record kinds
constexpr BYTE DEVICE_KIND_ASPI = 1;     // ASPI device
constexpr BYTE DEVICE_KIND_STI_SCSI = 2; // STI device whose hardware configuration is SCSI
constexpr BYTE DEVICE_KIND_STI_USB = 3;  // any other STI device (USB)
constexpr BYTE DEVICE_KIND_STI_NET = 4;  // STI device that reports a network attachment

constexpr size_t DEVICE_INQUIRY_LEN = 96;
constexpr size_t DEVICE_NAME_LEN = 256;      // bytes of the UTF-16 internal name field
constexpr size_t DEVICE_NAME_COPY_LEN = 128; // bytes of it that are filled, the rest stays zero

// Each transport's enumeration delivers at most this many records ...
constexpr int MAX_DEVICES_PER_TRANSPORT = 8;
// ... and the merged list at most this many: the room every caller provides.
constexpr int MAX_DEVICES = 16;

struct DeviceRecord {
    // Standard INQUIRY reply: peripheral type in the low 5 bits of byte 0,
    // vendor bytes 8-15, product bytes 16-31, revision bytes 32-35.
    BYTE InquiryData[DEVICE_INQUIRY_LEN];
    BYTE Kind;          // DEVICE_KIND_*
    BYTE HostAdapterId; // ASPI host adapter number; 0 for STI records
    BYTE TargetId;      // ASPI target number; 0 for STI records
    BYTE UsbSpeed;      // kind 3: the driver's speed code 1, 2 or 3, else 0
    // The STI device's internal name in UTF-16 (little-endian code units) as
    // the device list gives it; empty for ASPI records.
    BYTE InternalName[DEVICE_NAME_LEN];
};

static_assert(sizeof(DeviceRecord) == 356, "DeviceRecord is 356 bytes");
