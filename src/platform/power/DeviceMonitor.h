#pragma once
// Devices coming and going, as the device manager announces them: an add
// or remove of a USB device or of a SCSI generic node is a change of the
// device nodes, after which the program looks for its scanner again. The
// source's descriptor is watched by the program's message loop, so the
// handler runs on the UI thread between the other messages.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace power_detail {
class DeviceWatch;
}

// One announcement of the device manager.
struct DeviceEvent {
    std::string action;     // "add", "remove", "change", "bind", ...
    std::string subsystem;  // "usb", "scsi_generic", ...
    std::string devtype;    // "usb_device", "usb_interface", or empty
};

// Where the announcements come from: the device manager, or a test.
class IDeviceEventSource {
public:
    virtual ~IDeviceEventSource() = default;
    // Readable while announcements wait.
    virtual int Descriptor() const = 0;
    // The next waiting announcement; none when none waits. Never blocks.
    virtual std::optional<DeviceEvent> Next() = 0;
};

// Whether the announcement is one the program looks at: a USB device or a
// SCSI generic node added or removed.
bool IsDeviceNodeChange(const DeviceEvent& event);

class DeviceMonitor {
public:
    // Calls `changed` once for every batch of waiting announcements that
    // holds a device-node change. Without a source it does nothing.
    DeviceMonitor(std::function<void()> changed, std::unique_ptr<IDeviceEventSource> source);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // A source is being watched.
    bool Watching() const;

private:
    std::unique_ptr<power_detail::DeviceWatch> m_watch;
};
