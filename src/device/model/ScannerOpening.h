#pragma once
// Finding, choosing and opening the scanner: the serviced scanners among the
// attached devices, the one to work with (the only one, the saved choice,
// or the user's choice in the selection dialog), its opening and
// identification, or the simulated scanner of the debug settings when none
// is attached; and the flatbed option unit among the attached devices.
#include "device/connection/DeviceRecord.h"
#include "platform/WinTypes.h"

class CScannerInfo;

// The serviced scanners: `records` has room for MAX_DEVICES. Sets the
// brand's filter lists, enumerates, and admits each record by its product
// identification, its interface and, for unknown products, its device
// class. Every candidate is opened in turn, so the connection library's
// current device is the last one opened. 0 with the records; the
// connection library's code when it refuses a filter list.
int EnumerateScanners(int* count, DeviceRecord* records, int brandKind, int includeSpecial, int noSave,
                      int interfaceFilter);

// Opens a scanner for `info` and identifies it: 1 identified; 0 when
// nothing could be opened, the user cancelled the choice, or no scanner is
// attached and the debug settings name no model to simulate. With several
// scanners, `useSaved` reopens the saved choice; otherwise `allowChoice`
// (1) lets the user choose, else the first is taken.
int OpenScanner(CScannerInfo* info, BOOL useSaved, BOOL allowChoice);

// The simulated scanner's record ([Debug] DummyModel): the model as
// product identification, attached as [Debug] DummyInterface says.
DeviceRecord SimulatedScannerRecord(const char* model);

// 1 when the flatbed option unit is attached (its record copied into
// `record` when given), else 0. Uses the filter lists in force.
int FindOptionUnitRecord(DeviceRecord* record);
