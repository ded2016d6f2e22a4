/*
 * Opens a udev monitor narrowed to USB devices and SCSI generic nodes and turns each announcement
 * into an event of plain strings. OpenUdevEventSource sets up the context and monitor, undoing its
 * work and returning null when a step fails. The source then owns both: its descriptor can be
 * polled, and Next drains what waits until it returns nothing.
 */
#include "platform/power/UdevEventSource.h"

#include <libudev.h>
#include <unistd.h>

namespace {

constexpr char kUdevRunFolder[] = "/run/udev";

class UdevEventSource : public IDeviceEventSource {
public:
    UdevEventSource(udev* context, udev_monitor* monitor) : m_context(context), m_monitor(monitor) {}
    ~UdevEventSource() override {
        udev_monitor_unref(m_monitor);
        udev_unref(m_context);
    }
    UdevEventSource(const UdevEventSource&) = delete;
    UdevEventSource& operator=(const UdevEventSource&) = delete;

    int Descriptor() const override { return udev_monitor_get_fd(m_monitor); }

    std::optional<DeviceEvent> Next() override {
        // The monitor's socket does not block: null when nothing waits.
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (!device) return std::nullopt;
        // libudev gives null for a property the device lacks, which std::string cannot be built
        // from; it becomes empty text.
        const auto text = [](const char* s) { return std::string(s ? s : ""); };
        DeviceEvent event{text(udev_device_get_action(device)), text(udev_device_get_subsystem(device)),
                          text(udev_device_get_devtype(device))};
        // The strings belong to the device, so it is released only after the event has its copies.
        udev_device_unref(device);
        return event;
    }

private:
    udev* m_context;
    udev_monitor* m_monitor;
};

}  // namespace

std::unique_ptr<IDeviceEventSource> OpenUdevEventSource() {
    // Without the device manager running nothing would ever be announced.
    if (access(kUdevRunFolder, F_OK) != 0) return nullptr;
    udev* context = udev_new();
    if (!context) return nullptr;
    // "udev" selects events sent once the device manager has processed its rules, not the raw
    // "kernel" ones.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor) {
        udev_unref(context);
        return nullptr;
    }
    // Only the devices the program looks at wake it.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "scsi_generic", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevEventSource>(context, monitor);
}
