// The PC sections about USB hardware: the USB host controllers and devices
// with their drivers, and the imaging devices the still-image service lists.
#include <string>

#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/UsbDeviceFacts.h"

namespace {

// One device's entry. The title is the device's own name where the system
// gives one (a controller's firmware label; a USB device's product text,
// else its maker's), else the name of the driver bound to it; a device with
// neither is left out. This system keeps no driver date and no driver
// version apart from its module's, so the title has no Date or Version
// lines. The service is the bound driver; its file is the module that holds
// the driver, written with the module's version, and only when the module
// declares one (as a file without version information gets no lines). A
// device without a driver has no service lines. The key name is the
// device's own name in the device tree.
std::string DeviceEntry(const UsbDeviceFacts& device, const std::string& ownName) {
    const std::string& title = !ownName.empty() ? ownName : device.driver;
    if (title.empty()) return {};
    std::string text = "<< " + title + " >>\n";
    if (!device.driver.empty()) {
        text += "Service, " + device.driver + "\n";
        if (!device.module.empty() && !device.moduleVersion.empty())
            text += "File Name, " + device.module + "\nVersion, " + device.moduleVersion + "\n";
    }
    return text + "DeviceKeyName, " + device.deviceName + "\n\n";
}

}  // namespace

BOOL ScannerInfoReport::WriteUsbDriverSection(ReportFile& file) {
    if (!m_bModernOs) return TRUE;
    // The device tree lists present devices only, as the newer layout does.
    m_bNtRegistry = TRUE;
    const UsbFacts usb = ReadUsbFacts(m_pcSources.sysfs);
    std::string text = "<< USB Driver Information >>\n\n";
    for (const UsbDeviceFacts& controller : usb.hostControllers) text += DeviceEntry(controller, controller.label);
    for (const UsbDeviceFacts& device : usb.devices)
        text += DeviceEntry(device, !device.product.empty() ? device.product : device.manufacturer);
    return file.Write(text);
}

BOOL ScannerInfoReport::WriteImagingDeviceSection(ReportFile& file) {
    if (!m_bModernOs) return TRUE;
    const std::optional<std::vector<ImagingDeviceFacts>> devices =
        m_pcSources.imagingDevices ? m_pcSources.imagingDevices() : ReadImagingDevices();
    std::string text = "<< Imaging Device Information >>\n";
    // Without the service's list there is nothing to say about the devices.
    if (!devices) {
        file.Write(text);
        return FALSE;
    }
    int counted = 0;
    for (const ImagingDeviceFacts& device : *devices) {
        if (device.description.empty()) continue;
        text += "<< " + device.description + " >>\n";
        // A device without a maker's name keeps its title and is not counted.
        if (!device.manufacturer) continue;
        text += "Name of the device manufacturer, " + *device.manufacturer + "\n";
        ++counted;
    }
    if (counted == 0) text += "Imaging device is not connected.\n";
    return file.Write(text + "\n");
}
