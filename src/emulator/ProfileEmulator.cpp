/*
 * Builds an emulated scanner from a model profile. The preset blocks go into the state file first,
 * then the emulator is constructed on that path, and last its runtime gets the capability page. An
 * existing state file is left as it is.
 */
#include "emulator/ProfileEmulator.h"

#include <filesystem>
#include <system_error>

#include "emulator/EmulatorState.h"

namespace emu {

void ApplyProfileRuntime(ScannerEmulator& scanner) {
    const auto& page = scanner.Profile().capabilityPage;
    // Replaces all 32 bytes, including the two that the ScanEngine constructor filled at offset 2.
    scanner.WithRuntime([&page](DeviceRuntime& runtime) { runtime.scan.capabilityPage = page; });
}

bool PresetProfileState(const ModelProfile& profile, const std::string& stateFile) {
    if (stateFile.empty()) return false;
    std::error_code error;
    if (std::filesystem::exists(stateFile, error)) return true;
    EmulatorState state(stateFile);
    return state.Set(profile.presetBlocks);
}

std::shared_ptr<ScannerEmulator> MakeProfileEmulator(const ModelProfile& profile,
                                                     const std::string& stateFile) {
    if (!stateFile.empty()) PresetProfileState(profile, stateFile);
    auto scanner = std::make_shared<ScannerEmulator>(profile, stateFile);
    ApplyProfileRuntime(*scanner);
    return scanner;
}

}  // namespace emu
