#pragma once
// SCSI-attached scanners through the Linux SCSI generic driver: every
// sg<N> device of a folder (normally /dev) whose INQUIRY names a connected
// scanner (qualifier 0, peripheral type 6) is listed, its internal name the
// device's path. Commands go through SG_IO (v3 header); the device lock is
// an exclusive open.
#include <memory>
#include <string>
#include <vector>

#include "platform/sti/ScsiTarget.h"
#include "platform/sti/StillImage.h"

namespace sti::scsi_generic {

// Appends the scanners found in `folder`; nothing when there are none or
// the folder cannot be read.
void AppendListEntries(std::vector<STI_DEVICE_INFORMATION>& entries,
                       const std::string& folder = "/dev");
// True when the name has the form of this provider's internal names.
bool IsDeviceName(const std::string& internalName, const std::string& folder = "/dev");
// Opens a listed device; null with `hr` set (STIERR_DEVICE_OFFLINE) when it
// cannot be reached.
std::unique_ptr<ScsiTarget> Open(const std::string& internalName, HRESULT& hr);

}  // namespace sti::scsi_generic
