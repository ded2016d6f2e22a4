#pragma once
// The system's sleep, wake and device changes, fed into the power events
// that the main window receives: the login manager's sleep is the suspend
// event, its wake the resume, an add or remove of a USB device or a SCSI
// generic node the device-node change. A suspend query cannot be asked at
// the moment of the sleep here, so its answer is kept ahead as the sleep
// lock: refused (a block lock) while a window refuses, else delayed until
// the suspend event has been handled.
#include <memory>
#include <string>

#include "app/PowerEvents.h"
#include "platform/power/DeviceMonitor.h"
#include "platform/power/SleepMonitor.h"

class SystemEventFeed {
public:
    // Listens on the bus at `busAddress` (the system bus when empty) and to
    // the device source (none: no device changes). Where neither is there,
    // nothing is raised and nothing is said.
    SystemEventFeed(PowerEvents& events, const std::string& busAddress, std::unique_ptr<IDeviceEventSource> devices);
    ~SystemEventFeed();
    SystemEventFeed(const SystemEventFeed&) = delete;
    SystemEventFeed& operator=(const SystemEventFeed&) = delete;

private:
    void UpdateSleepLock();

    PowerEvents& m_events;
    SleepMonitor m_sleep;
    DeviceMonitor m_devices;
};
