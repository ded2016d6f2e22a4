#pragma once
// The device manager's announcements of USB devices and SCSI generic nodes
// (udev's monitor), as a source for DeviceMonitor.
#include <memory>

#include "platform/power/DeviceMonitor.h"

// The source, or null where there is no device manager to listen to (a
// container, a machine without udev): the program then does without.
std::unique_ptr<IDeviceEventSource> OpenUdevEventSource();
