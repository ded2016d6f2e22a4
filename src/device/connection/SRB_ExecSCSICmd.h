#pragma once
// The execute-SCSI request block in the published ASPI layout: the unit of
// exchange between the command builders and the connection library. The
// field order and names are ASPI's; on a 64-bit build the two pointers make
// it wider than the 32-bit 80 bytes, which nothing relies on.
#include "device/connection/CompletionEvent.h"
#include "platform/WinTypes.h"

// Command code
constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;

// Request status (SRB_Status)
constexpr BYTE SS_PENDING = 0x00;   // the transport still owns the block
constexpr BYTE SS_COMP = 0x01;      // completed; the target status is valid
constexpr BYTE SS_ERR = 0x04;       // failed below the target, or device offline
constexpr BYTE SS_NO_DEVICE = 0x82; // no device is open
constexpr BYTE SS_IN_USE = 0xE5;    // another program holds the scanner (lock refused, busy)

// Flags (SRB_Flags)
constexpr BYTE SRB_DIR_IN = 0x08;       // data flows from the scanner
constexpr BYTE SRB_DIR_OUT = 0x10;      // data to the scanner, and commands without data
constexpr BYTE SRB_EVENT_NOTIFY = 0x40; // signal SRB_PostProc at completion

// Host adapter status (SRB_HaStat)
constexpr BYTE HASTAT_OK = 0x00;
constexpr BYTE HASTAT_SEL_TO = 0x11;  // no device answered: it is offline or gone

// Target status (SRB_TargStat)
constexpr BYTE STATUS_GOOD = 0x00;
constexpr BYTE STATUS_CHKCOND = 0x02;

constexpr int SENSE_LEN = 14;
constexpr int CDB_MAX_LEN = 16;

struct SRB_ExecSCSICmd {
    BYTE SRB_Cmd;       // SC_EXEC_SCSI_CMD
    BYTE SRB_Status;    // SS_*, written by the transport
    BYTE SRB_HaId;      // host adapter id
    BYTE SRB_Flags;     // SRB_DIR_* | SRB_EVENT_NOTIFY
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;    // target id
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;      // bytes to transfer, 0 without data
    BYTE* SRB_BufPointer;  // the caller's buffer, none without data
    BYTE SRB_SenseLen;     // bytes of REQUEST SENSE wanted in SenseArea
    BYTE SRB_CDBLen;       // 6 or 10
    BYTE SRB_HaStat;       // host adapter status, written by the transport
    BYTE SRB_TargStat;     // target status, written by the transport
    CompletionEvent* SRB_PostProc; // signalled at completion with SRB_EVENT_NOTIFY
    BYTE SRB_Rsvd2[20];
    BYTE CDBByte[CDB_MAX_LEN];
    BYTE SenseArea[SENSE_LEN + 2];
};
