#pragma once
// The scanner's status page: its state (0 ready, 1 or 2 in use by another
// program, 3 becoming ready; any non-zero value means an operation is still
// running), its error code with the lookups in the error-code tables, and the
// network error code.
#include "device/model/CScannerInfo.h"
#include "device/model/ErrorCodeTables.h"
#include "platform/WinTypes.h"

class CScannerStatus {
public:
    explicit CScannerStatus(CScannerInfo* info);

    CScannerInfo* m_pInfo;
    DWORD statusWord = 0;        // bytes 8-11, big-endian
    BYTE networkErrorFlag = 0;   // byte 1; bit 0: a network error code is present
    BYTE networkErrorCode = 0;   // byte 2
    BYTE statusBytes[4] = {};    // bytes 4-7; the first is the scanner's error code
    BYTE scannerState = 0;       // byte 0
    WORD lastStatus = 0;         // command status of the last page read

    // Reads the status page (readiness check first unless skipped); the
    // command status goes into `lastStatus`, the page into the fields only
    // when all 12 bytes came. Sends commands.
    BOOL Read(BOOL silent, BOOL skipReadyCheck);
    // Reads the flatbed option unit's status page: byte 0 the state, bytes
    // 4-7 the status bytes, taken when at least 8 bytes came (in simulation
    // the debug values stand in for the bytes that read 0). Sends commands.
    BOOL ReadOptionUnitStatus(BOOL silent);

    // The row of the scanner's error code in its model group's table.
    const ErrorTableRow& FindErrorEntry() const;
    // The row of the first status byte in the flatbed option unit's table.
    const ErrorTableRow& FindFlatbedErrorEntry() const;
    // The row of the network error code in the network table.
    const ErrorTableRow& FindLanErrorEntry() const;
};

// The row of an error code in the default table (for the report).
const ErrorTableRow& FindDefaultErrorEntry(const CScannerInfo* info, BYTE code);
