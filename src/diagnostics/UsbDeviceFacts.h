#pragma once
// What the report's USB and imaging-device sections say about this computer:
// the USB host controllers and devices as the kernel's device tree (sysfs)
// shows them, each with the driver bound to it and that driver's module,
// and the imaging devices the still-image service lists.
//
// Attributes are read to a fixed bound and only their first line is kept,
// with control characters made blanks; an attribute that is missing, empty
// or unreadable stays empty. Nothing is guessed.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The most bytes read from one attribute; a longer one is cut there.
constexpr std::size_t kMaxSysfsAttributeBytes = 4096;

// One USB host controller (a PCI device of the USB serial-bus class) or one
// USB device, as the device tree names it.
struct UsbDeviceFacts {
    std::string deviceName;     // the device's own name, such as "0000:00:14.0" or "1-1.2"
    std::string label;          // a controller's name given by the firmware ("label")
    std::string product;        // a USB device's product text
    std::string manufacturer;   // a USB device's manufacturer text
    std::string driver;         // the bound driver's name; empty when none is bound
    std::string module;         // the module that holds the driver; empty when not known
    std::string moduleVersion;  // that module's version; empty when it declares none
};

struct UsbFacts {
    std::vector<UsbDeviceFacts> hostControllers;  // sorted by device name
    std::vector<UsbDeviceFacts> devices;          // sorted by device name; interfaces left out
};

// The first line of an attribute file, read to kMaxSysfsAttributeBytes, with
// control characters made blanks and blanks trimmed at both ends; nothing
// when the file is missing, no regular file, unreadable or holds no text.
std::optional<std::string> ReadSysfsAttribute(const std::string& path);

// The USB host controllers under <sysfsRoot>/bus/pci/devices and the USB
// devices under <sysfsRoot>/bus/usb/devices. A missing folder lists nothing.
UsbFacts ReadUsbFacts(const std::string& sysfsRoot);

// One imaging device of the still-image service's list.
struct ImagingDeviceFacts {
    std::string description;                  // the device's description; empty when it gives none
    std::optional<std::string> manufacturer;  // nothing when the list gives no maker's name
};

// The still-image service's devices (emulated and SCSI-attached scanners);
// nothing when the service or its list cannot be had.
std::optional<std::vector<ImagingDeviceFacts>> ReadImagingDevices();
