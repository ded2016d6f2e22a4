#pragma once
// The connection library: plain functions over one global state that find
// the attached scanners, make one of them the current device, take and
// release its lock and execute request blocks on it. Requests to the STI
// transport are carried out one at a time in the turn of one worker thread
// (DeviceWorker.h); each function returns once its request is done, every
// wait bounded by the lock time-out.
//
// Codes: 0 success; 1 a filter list longer than 128 rows, or nothing to do;
// 2 no device, or the device object was not created; 3 the driver refused
// a lock; 4 no STI instance or device, a failed escape query, the device is
// offline, or the worker did not answer in time.
#include "device/connection/DeviceFilter.h"
#include "device/connection/DeviceRecord.h"
#include "device/connection/SRB_ExecSCSICmd.h"
#include "platform/WinTypes.h"

// DevInit flags and availability word
constexpr int DEV_INIT_ASPI = 0x1;
constexpr int DEV_INIT_STI = 0x2;
constexpr int DEV_AVAILABLE_NONE = 0;
constexpr int DEV_AVAILABLE_ASPI = 1;
constexpr int DEV_AVAILABLE_STI = 2;
constexpr int DEV_AVAILABLE_BOTH = 3;

constexpr DWORD DEV_DEFAULT_LOCK_TIMEOUT_MS = 30000;

// Starts the STI transport (bit 1; starts the worker) and/or ASPI (bit 0,
// not available on this platform), writes the availability word, resets
// both filter lists to their default row and clears the current device.
int DevInit(int* availability, int flags);

// Replace a filter list; more than 128 rows: 1 and the old list stays.
int DevSetStiFilter(int count, const StiFilterRow* const* rows);
int DevSetInquiryFilter(int count, const InquiryFilterRow* const* rows);

// Finds the scanners: `records` has room for MAX_DEVICES records.
int DevEnumerate(int* count, DeviceRecord* records);

// With a record: opens it and makes it the current device (0), or 2, 3, 4.
// With none: unlocks the current device and returns 1; it stays current.
int DevOpen(const DeviceRecord* record);

// Executes a request block on the current device and completes it before
// returning. No device: status 0x82, returns 0x82. STI: returns 0 with the
// block completed: status (SS_COMP, SS_ERR, SS_IN_USE), target status,
// sense area, and its event set with SRB_EVENT_NOTIFY. The host adapter
// status is HASTAT_SEL_TO when the block failed because no device answered
// (none open, or the driver said it is offline or gone), else HASTAT_OK.
//
// `transferred` (optional) receives the bytes a data-in command (flag 0x08)
// really received into the buffer, whatever the status: a short reply gives
// less than SRB_BufLen, and a read that ends with CHECK CONDITION keeps the
// bytes that came before it. The buffer past the count reads as zero. Other
// commands, and blocks that never reached the device, give 0.
//
// The command runs on the caller's thread once the worker is idle (see
// DeviceWorker.h). Each of its waits is bounded by the lock time-out in
// force: the wait for the worker, the driver's wait for the device lock,
// and the device's answer. A device that does not answer within the lock
// time-out ends the command with SS_ERR and no sense (the command status
// 0x104), and the next command finds the device as usual.
int DevExecuteSrb(SRB_ExecSCSICmd* srb, DWORD* transferred = nullptr);

// The block's status. DevExecuteSrb completes every block before it
// returns, so nothing is left to wait for; kept for callers that follow
// the post-and-wait protocol.
BYTE DevWaitSrb(SRB_ExecSCSICmd* srb);

// The session lock: 0 locked (or none needed), 3 refused, 4 no device/offline.
int DevLock();
int DevUnlock();
int DevSetLockTimeout(DWORD milliseconds);
DWORD DevGetLockTimeout();

// (Re)starts the button-event thread of the current device: 0, 2 or 4.
int DevStartEventThread();

// Which flatbed option unit is attached (escape 7): the value is 0 when no
// device is open; returns the query's code.
int DevGetOptionUnitKind(DWORD* value);

// Ends the worker and releases every STI object; a later DevInit starts anew.
int DevShutdown();

// The library's last error (a system error code; 0 after a successful
// open), which DevEnumerate and DevOpen hand back to their caller.
DWORD DevGetLastError();
