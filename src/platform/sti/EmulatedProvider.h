#pragma once
// The emulated devices' side of the service: their list entries and the
// opening of one by internal name.
#include <memory>
#include <string>
#include <vector>

#include "platform/sti/ScsiTarget.h"
#include "platform/sti/StillImage.h"

namespace sti::emulated {

// Appends the entries of the registered devices that have not vanished.
void AppendListEntries(std::vector<STI_DEVICE_INFORMATION>& entries);
// Opens a registered device; null with `hr` set when there is none of that
// name (STIERR_INVALID_DEVICE_NAME) or it has vanished (STIERR_DEVICE_OFFLINE).
std::unique_ptr<ScsiTarget> Open(const std::string& internalName, HRESULT& hr);
// True when a device of that name is registered.
bool IsRegistered(const std::string& internalName);
// Registers the devices of the configuration file: the file that the
// environment variable HARROWFELD_EMULATOR names, else "Emulator.ini" in the
// program's folder when it exists. Returns how many (-1: unreadable file).
int LoadConfiguration(std::vector<std::string>* problems = nullptr);
// LoadConfiguration, each problem printed on standard error as a line of its
// own: a person starting the program learns why a scanner is missing.
void LoadConfigurationReported();
// LoadConfigurationReported, once per process.
void LoadConfigurationOnce();

}  // namespace sti::emulated
