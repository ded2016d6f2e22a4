#pragma once
// The scanner chosen last, kept between runs in the current user's registry:
// its record value by value. Each operation opens the key, reads or writes
// and closes it again; neither shows a message.
#include "device/connection/DeviceRecord.h"
#include "platform/WinTypes.h"

// The saved scanner choice: the record is zeroed, then filled value by value
// up to the first one missing; TRUE only when all six were read.
BOOL LoadSelectedScanner(DeviceRecord& record);
// Saves the record as the choice; TRUE only when all six values were written.
BOOL SaveSelectedScanner(const DeviceRecord& record);
