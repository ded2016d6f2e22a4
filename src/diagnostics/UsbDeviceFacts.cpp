#include "diagnostics/UsbDeviceFacts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/FileIo.h"
#include "platform/sti/StiText.h"
#include "platform/sti/StillImage.h"

namespace fs = std::filesystem;

namespace {

// A folder with more entries than this is read no further.
constexpr std::size_t kMaxListedDevices = 1024;
// The PCI class of USB host controllers (base class 0x0c, sub-class 0x03),
// whatever their programming interface.
constexpr unsigned long kUsbControllerClass = 0x0c03;

// A name for a report line: control characters would break the line.
std::string LineSafe(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Attribute(const fs::path& path) { return ReadSysfsAttribute(path.string()).value_or(std::string()); }

// The name of what a link points at; empty when it is no readable link.
std::string LinkTargetName(const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) return {};
    return Trim(LineSafe(target.filename().string()));
}

// The device, its bound driver and that driver's module. The driver is the
// name of the device's `driver` link; the module is the name of the driver's
// own `module` link (a driver built into the kernel may have none) and its
// version the module's `version` attribute, which only modules that declare
// one have.
UsbDeviceFacts DeviceFacts(const fs::path& device, const std::string& name, const std::string& sysfsRoot) {
    UsbDeviceFacts facts;
    facts.deviceName = Trim(LineSafe(name));
    facts.driver = LinkTargetName(device / "driver");
    if (!facts.driver.empty()) {
        facts.module = LinkTargetName(device / "driver" / "module");
        if (!facts.module.empty() && facts.module != "." && facts.module != "..")
            facts.moduleVersion = Attribute(fs::path(sysfsRoot) / "module" / facts.module / "version");
        else
            facts.module.clear();
    }
    return facts;
}

// The entries of a folder of device links, sorted by name.
std::vector<std::pair<std::string, fs::path>> ListDevices(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> devices;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator() && devices.size() < kMaxListedDevices; it.increment(ec))
        devices.emplace_back(it->path().filename().string(), it->path());
    std::sort(devices.begin(), devices.end());
    return devices;
}

// The class attribute "0x0c0330": base class, sub-class, programming interface.
bool IsUsbController(const fs::path& device) {
    const std::string text = Attribute(device / "class");
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    unsigned long value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || i > 7) return false;  // not a 24-bit class code
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return (value >> 8) == kUsbControllerClass;
}

}  // namespace

std::optional<std::string> ReadSysfsAttribute(const std::string& path) {
    const std::optional<std::string> line = ReadFirstLine(path, kMaxSysfsAttributeBytes);
    if (!line) return std::nullopt;
    std::string text = Trim(LineSafe(*line));
    if (text.empty()) return std::nullopt;
    return text;
}

UsbFacts ReadUsbFacts(const std::string& sysfsRoot) {
    UsbFacts facts;
    if (sysfsRoot.empty()) return facts;
    const fs::path root(sysfsRoot);
    for (const auto& [name, device] : ListDevices(root / "bus" / "pci" / "devices")) {
        if (!IsUsbController(device)) continue;
        UsbDeviceFacts controller = DeviceFacts(device, name, sysfsRoot);
        controller.label = Attribute(device / "label");
        facts.hostControllers.push_back(std::move(controller));
    }
    for (const auto& [name, device] : ListDevices(root / "bus" / "usb" / "devices")) {
        // "1-1:1.0" is an interface of device "1-1", not a device.
        if (name.find(':') != std::string::npos) continue;
        UsbDeviceFacts usb = DeviceFacts(device, name, sysfsRoot);
        usb.product = Attribute(device / "product");
        usb.manufacturer = Attribute(device / "manufacturer");
        facts.devices.push_back(std::move(usb));
    }
    return facts;
}

std::optional<std::vector<ImagingDeviceFacts>> ReadImagingDevices() {
    IStillImage* service = nullptr;
    if (FAILED(StiCreateInstance(nullptr, STI_VERSION, &service, nullptr)) || service == nullptr) return std::nullopt;
    DWORD count = 0;
    void* buffer = nullptr;
    const HRESULT listed = service->GetDeviceList(StiDeviceTypeDefault, 0, &count, &buffer);
    service->Release();
    if (FAILED(listed)) {
        LocalFree(buffer);
        return std::nullopt;
    }
    std::vector<ImagingDeviceFacts> devices;
    const auto* entries = static_cast<const STI_DEVICE_INFORMATION*>(buffer);
    for (DWORD i = 0; entries != nullptr && i < count; ++i) {
        ImagingDeviceFacts device;
        device.description = Trim(LineSafe(sti::Utf16ToUtf8(
            sti::ReadBoundedWide(entries[i].szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH))));
        const std::string maker = Trim(LineSafe(sti::Utf16ToUtf8(
            sti::ReadBoundedWide(entries[i].szVendorDescription, STI_MAX_DESCRIPTION_LENGTH))));
        if (!maker.empty()) device.manufacturer = maker;
        devices.push_back(std::move(device));
    }
    LocalFree(buffer);
    return devices;
}
