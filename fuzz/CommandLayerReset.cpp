/*
 * Zeroes the command layer's globals one by one, empties the sense record with a value-initialised
 * one, and clears the paper-adjust progress through its own function.
 */
#include "CommandLayerReset.h"

#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ReportCommandResult.h"

void ResetCommandLayer() {
    SimulationMode = 0;
    PollingInProgress = 0;
    ReportSilent = 0;
    SenseTableModelCode = 0;
    DeviceSessionOpen = 0;
    ScannerReserved = 0;
    CmdSense = CMD_SENSE_INFO{};
    ClearAdjustPaperProgress();
}
