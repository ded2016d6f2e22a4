#pragma once
// Emulated scanners as still-image devices. A registered emulator appears in
// every service instance's device list (before the SCSI generic devices) and
// is opened by its internal name. Registration is process-wide.
//
// Two ways to attach one:
//  - in a test: RegisterEmulatedDevice (or ScopedEmulatedDevice) with an
//    emulator the test keeps to inject faults;
//  - by configuration: the first StiCreateInstance reads the file named by
//    the environment variable HARROWFELD_EMULATOR, else "Emulator.ini" in
//    the program's folder, when there is one (see LoadEmulatedDevicesFromFile).
//    Without either, no emulated device exists.
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace emu {
class ScannerEmulator;
}

namespace sti {

// How the emulated driver presents the device. Empty texts and zero values
// take the profile's defaults.
struct EmulatedDeviceOptions {
    std::string internalName;        // default "emulated:<n>", n counting registrations from 1
    std::string vendorDescription;   // default as a real driver shows it (DriverDescriptions.h):
    std::string deviceDescription;   // "Morvessan" / "Morvessan Document Scanner"
    DWORD hardwareConfiguration = 0; // STI_HW_CONFIG_*; default from the profile's attachment
    BYTE requestMode = 0;            // answer of escape 0x1004: 1 raw, 2 packed (default)
    BYTE sessionMode = 0;            // answer of escape 5: 1 per command, 2 session (default)
    BYTE usbSpeed = 0;               // escape 4 byte 3 and escape 0x1003; default the profile's
    bool network = false;            // escape 4 byte 0 = 3 (also set by a Network profile)
    BYTE scsiTargetId = 0;           // escape 4 byte 2: the target id a SCSI driver reports
};

// Adds an emulated device; returns its internal name (UTF-8). A name already
// registered is replaced.
std::string RegisterEmulatedDevice(std::shared_ptr<emu::ScannerEmulator> scanner,
                                   const EmulatedDeviceOptions& options = {});
// Removes a device from the list; device objects already created keep
// working until released. False when no such name is registered.
bool UnregisterEmulatedDevice(const std::string& internalName);
// Removes every emulated device.
void ClearEmulatedDevices();

// Registers the devices a configuration file lists; returns how many, or -1
// when the file cannot be read. Lines that cannot be used are skipped and
// described in `problems` (when given). Format (INI, one section per device,
// in file order; keys case-insensitive, ';' or '#' start a comment):
//   [Scanner1]
//   Model=62              ; model code, or the product identification
//   StateFile=/var/tmp/scanner1.state   ; optional: settings persist there
//   Interface=USB         ; optional: USB (default from the model), SCSI or LAN
//   RequestMode=2         ; optional: 2 packed requests, 1 raw CDB escapes
//   SessionMode=2         ; optional: 2 session lock, 1 lock per command
//   Name=emulated:1       ; optional internal name (default emulated:<n>)
//   FailOpcode=E0         ; optional: every command of this operation code
//                         ; (hexadecimal) ends with CHECK CONDITION, HARDWARE ERROR
//   PageSource=Chart      ; optional: what scans show, and PagesInFeeder,
//                         ; ChartOffset (emulator/ImageSettings.h)
// A relative StateFile is taken relative to the configuration file's folder.
int LoadEmulatedDevicesFromFile(const std::string& path,
                                std::vector<std::string>* problems = nullptr);

// Registers for the lifetime of the object.
class ScopedEmulatedDevice {
public:
    explicit ScopedEmulatedDevice(std::shared_ptr<emu::ScannerEmulator> scanner,
                                  const EmulatedDeviceOptions& options = {});
    ~ScopedEmulatedDevice();
    ScopedEmulatedDevice(const ScopedEmulatedDevice&) = delete;
    ScopedEmulatedDevice& operator=(const ScopedEmulatedDevice&) = delete;

    const std::string& Name() const { return m_name; }
    // The internal name as the device list gives it.
    std::u16string WideName() const;

private:
    std::string m_name;
};

}  // namespace sti
