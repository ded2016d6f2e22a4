#pragma once
// An emulated scanner that starts as a new scanner of its model profile:
// the profile's capability page in place and its preset blocks (USB
// identifier, counters, network pages) in the state.
#include <memory>
#include <string>

#include "emulator/ModelProfile.h"
#include "emulator/ScannerEmulator.h"

namespace emu {

// Puts the profile's capability page in place in a running emulator.
void ApplyProfileRuntime(ScannerEmulator& scanner);

// Writes the profile's preset blocks into `stateFile` unless that file
// exists already (a scanner that has run keeps what it holds). False when
// the file could not be written.
bool PresetProfileState(const ModelProfile& profile, const std::string& stateFile);

// The emulator of a profile with its state in `stateFile` (preset when new)
// and its capability page in place. With an empty `stateFile` the state is
// kept in memory only and the preset blocks cannot be laid in: the scanner
// starts with the pages' own defaults.
std::shared_ptr<ScannerEmulator> MakeProfileEmulator(const ModelProfile& profile,
                                                     const std::string& stateFile);

}  // namespace emu
