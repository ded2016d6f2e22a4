#pragma once
// A still-image service with one scanner, put between the connection
// library and the driver stand-in with DevSetStiFactory: the device list
// shows the scanner as the maker's driver does, and every device object
// opened on it is the real driver (sti::StiDevice) over a target of the
// caller's, so that everything from the escapes up runs as in the program.
#include <functional>
#include <memory>

#include "platform/sti/ScsiTarget.h"

namespace scanner_service {

using TargetMaker = std::function<std::unique_ptr<sti::ScsiTarget>()>;

// Lists one scanner attached as the hardware configuration says, whose
// device objects carry their commands to a target `make` gives (null: the
// device is offline). Installs the service as the library's.
void Install(DWORD hardwareConfiguration, TargetMaker make);
// The library's own service again.
void Remove();

}  // namespace scanner_service
