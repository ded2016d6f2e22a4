#pragma once
// What the emulated scanner holds only while it is powered, beside its
// stored settings (EmulatorState) and its status page: the operation mode
// and its runs, the image memory, the scan in progress, the white reference
// its line profiles show, the lines its sensors have taken and the flatbed
// option unit. Tests and people set
// it up through ScannerEmulator::WithRuntime.
#include "emulator/EmulatorClock.h"
#include "emulator/OperationModes.h"
#include "emulator/OptionUnit.h"
#include "emulator/ScanEngine.h"
#include "emulator/ScannerMemory.h"
#include "emulator/SensorLineProfiles.h"
#include "emulator/ShadingSensor.h"
#include "emulator/WhiteReferenceProfiles.h"

namespace emu {

struct DeviceRuntime {
    OperationModes modes;
    ScannerMemory memory;
    ScanEngine scan;
    WhiteReferenceProfiles whiteReference;
    SensorLineProfiles sensorLines;
    OptionUnit optionUnit;
    // The clock of the timed runs and what those runs take and end with.
    EmulatorClock clock;
    ShadingRunScript shadingRuns;
    // The sensor's dirt and what its last shading run measured.
    ShadingSensorState shadingSensor;
};

}  // namespace emu
