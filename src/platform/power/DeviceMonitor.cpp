/*
 * Reduces a stream of device announcements to single callbacks. When the message loop finds the
 * source's descriptor readable, DeviceWatch takes the waiting events, tests each with
 * IsDeviceNodeChange and calls the handler at most once. DeviceMonitor only owns the watch and
 * passes calls on to it.
 */
#include "platform/power/DeviceMonitor.h"

#include <QObject>
#include <QSocketNotifier>

#include "platform/ui/Wnd.h"

bool IsDeviceNodeChange(const DeviceEvent& event) {
    if (event.action != "add" && event.action != "remove") return false;
    // A USB device announces each of its interfaces too: the device itself
    // is enough.
    if (event.subsystem == "usb") return event.devtype == "usb_device";
    return event.subsystem == "scsi_generic";
}

namespace power_detail {

class DeviceWatch {
public:
    DeviceWatch(std::function<void()> changed, std::unique_ptr<IDeviceEventSource> source)
        : m_changed(std::move(changed)), m_source(std::move(source)) {
        // Without a usable descriptor no notifier is made, so Watching() stays false and the
        // handler is never called.
        if (!m_source || m_source->Descriptor() < 0) return;
        EnsureMessageLoop();
        m_notifier = std::make_unique<QSocketNotifier>(m_source->Descriptor(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadWaiting(); });
    }

    bool Watching() const { return m_notifier != nullptr; }

private:
    void ReadWaiting() {
        bool nodesChanged = false;
        // The source is emptied before the handler runs: one usb_device add followed by two
        // usb_interface adds gives one call, not three.
        while (std::optional<DeviceEvent> event = m_source->Next())
            nodesChanged = IsDeviceNodeChange(*event) || nodesChanged;
        if (nodesChanged && m_changed) m_changed();
    }

    std::function<void()> m_changed;
    std::unique_ptr<IDeviceEventSource> m_source;
    std::unique_ptr<QSocketNotifier> m_notifier;  // goes before the source it watches
};

}  // namespace power_detail

DeviceMonitor::DeviceMonitor(std::function<void()> changed, std::unique_ptr<IDeviceEventSource> source)
    : m_watch(std::make_unique<power_detail::DeviceWatch>(std::move(changed), std::move(source))) {}

DeviceMonitor::~DeviceMonitor() = default;

bool DeviceMonitor::Watching() const { return m_watch->Watching(); }
