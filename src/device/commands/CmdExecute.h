#pragma once
// The single request block of the program, its executor and the decoded
// sense data of the last command that ended with CHECK CONDITION.
//
// Command status (the executor's result; callers look at the low 16 bits):
//   0                  completed with target status GOOD, or simulation mode
//   1..0xFF            completed; this is the target status
//   0x100 + status     failed below the target: 0x104 transport failure or
//                      device offline, 0x182 no device open, 0x1E5 the
//                      scanner is in use by another program
//   0x200 + status     CHECK CONDITION (as a rule 0x204); CmdSense decoded
#include "device/connection/SRB_ExecSCSICmd.h"
#include "platform/WinTypes.h"

constexpr DWORD CMD_STATUS_GOOD = 0;
constexpr DWORD CMD_STATUS_TRANSPORT = 0x100;     // + request status
constexpr DWORD CMD_STATUS_CHECK = 0x200;         // + request status
constexpr DWORD CMD_STATUS_FAILED = 0x104;        // transport failed / device offline
constexpr DWORD CMD_STATUS_NO_DEVICE = 0x182;     // no device is open
constexpr DWORD CMD_STATUS_IN_USE = 0x1E5;        // another program holds the scanner

struct CMD_SENSE_INFO {
    BYTE EOM;         // sense byte 2 AND 0x40 (0x40 or 0)
    BYTE ILI;         // sense byte 2 AND 0x20 (0x20 or 0)
    BYTE SenseKey;    // sense byte 2 AND 0x0F
    BYTE ASC;         // sense byte 12
    BYTE ASCQ;        // sense byte 13
    DWORD Information; // sense bytes 3-6, big-endian
};

extern SRB_ExecSCSICmd CmdSrb;
extern CMD_SENSE_INFO CmdSense;
// No scanner: no command reaches the transport and every command succeeds.
extern int SimulationMode;

// Executes CmdSrb as the builder filled it; returns the command status.
DWORD CmdExecute();

// Copies CmdSense to the caller.
void CmdGetSenseInfo(CMD_SENSE_INFO* info);

// The bytes the last CmdExecute really received into CmdSrb's buffer, for a
// data-in command (flag SRB_DIR_IN); 0 for commands that send or carry no
// data. Valid whatever the command status: a short reply gives less than
// the length asked (the rest of the buffer reads as zero), and a read that
// ends with CHECK CONDITION (the end of a scanned page: EOM or ILI with
// sense key 0) gives the bytes that came before it. A command that failed
// below the target (0x1xx) gives what arrived, as a rule 0. In simulation
// mode the whole length counts as received.
//
// A command function that needs a reply of a certain length compares it
// with this count and refuses a shorter one, rather than reading zeros:
//     if (CmdReadXx(host, target, buf, 16) == 0 && CmdGetTransferredLength() < 16) -> failure
DWORD CmdGetTransferredLength();

// The last command found no scanner: no device was open, or the driver
// answered that the device is offline or gone. Not so for a command the
// scanner refused (CHECK CONDITION), answered BUSY or short, or did not
// answer in time: that scanner is still there. The status alone cannot
// tell, as a scanner gone and a short reply both come out as 0x104. Holds
// until the next command goes out; a command that reaches the scanner
// again clears it.
bool CmdScannerGone();

// The scanner has been said to be gone since a command last reached it:
// the command layer says it once, not once a command, so a handler or a
// dialog that goes on sending while the window has not noticed yet adds no
// box after box. A command that reaches the scanner again clears it.
bool CmdScannerGoneSaid();
void CmdSetScannerGoneSaid();

// Decodes a sense area of REQUEST SENSE (at least 14 bytes) the way the
// executor fills CmdSense.
CMD_SENSE_INFO DecodeSense(const BYTE* senseArea);
