#pragma once
// The image-transfer command functions: SET WINDOW, SCAN with the wait for
// scan data, and the READ(10) data types (image, pixel size, the capability
// page's plate state, deskew information). None sends TEST UNIT READY
// first. Each returns 1 done, 0 failed (reported through
// ReportCommandResult, which has shown its message and released the
// scanner), unless stated otherwise.
#include <chrono>
#include <functional>

#include "device/commands/CommandBuilders.h"
#include "device/commands/DeviceSession.h"
#include "platform/WinTypes.h"

// SET WINDOW with the 72-byte parameter list of `window`; with none, a SET
// WINDOW of length 0 without data.
int SetScanWindow(BYTE host, BYTE target, const SCAN_WINDOW* window);

// How long the wait for scan data may last in all, by the clock (its
// commands included; a pause counts at least the time it asked for): past
// it the wait gives up as a time-out (message 5206).
constexpr DWORD SCAN_DATA_WAIT_LIMIT_MS = 60000;
// SCAN commands in a row that fail, are passed as good and are sent again
// without the user being asked: past this the wait gives up as a time-out.
constexpr int SCAN_RESTART_LIMIT = 20;

// SCAN, then GET DATA BUFFER STATUS polled (window messages dispatched and
// a PollPause between polls) until the scanner holds data: 1. On a failure
// 0, with `retry` 1 when the user answered the adjustment-paper question
// with OK (the caller repeats the scan), else 0. `reserved` is the caller's
// record of having reserved the scanner: released and cleared before a
// failure is reported; a reservation made again here sets it, so that the
// caller releases that one as its own. It cannot be left out: the
// reservation made again outlives the wait, and only the caller knows when
// it is done with it.
// `reserve` reserves the scanner (ReserveScanner of the caller's scanner).
int ScanAndWaitForDataWith(BYTE host, BYTE target, const std::function<int()>& reserve, int* retry,
                           int& reserved);

// The same for the scanner-information object.
template <class ScannerInfo>
int ScanAndWaitForData(const ScannerInfo* info, int* retry, int& reserved) {
    return ScanAndWaitForDataWith(
        info->hostAdapterId, info->targetId, [info] { return ReserveScanner(info); }, retry,
        reserved);
}

// The same wait without message dispatch and without reservation handling:
// OK to the adjustment-paper question scans again at once. 1 data ready,
// 0 failed or cancelled.
int ScanAndWaitForDataNoPump(BYTE host, BYTE target);

// READ(10) of image data (data type 0), CDB bytes 4 and 5 from the caller
// (byte 5 = 0x80 for the back side); `buffer` holds `length` bytes. The
// end of a page (CHECK CONDITION with sense key 0, EOM/ILI) may bring fewer
// bytes, the rest in CmdSense.Information; a GOOD read that brings fewer is
// refused as a failed transfer.
int ReadImageBlock(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4, BYTE byte5);

// READ(10) data type 0x80: pixels per line, lines and the page's pixel
// count into `size` (untouched on failure, a reply short of its 12 decoded
// bytes included).
int ReadPixelSize(BYTE host, BYTE target, PIXEL_SIZE* size, BYTE qualifier);

// READ(10) data type 0x93 (the capability page): front = bit 7 and back =
// bit 6 of byte 0, 1 when the reference plate shows its black side. In
// simulation [Debug] DummyPrateFront and DummyPrateBack.
int GetPlateState(BYTE host, BYTE target, int* front, int* back);

// READ(10) data type 0x98 with CDB byte 4 from the caller: the deskew
// information of the feed test, raw; `buffer` holds `length` bytes, all of
// which must come (a shorter reply is a failed transfer).
int ReadDeskewInfo(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4);

// The pause between two polls of the scan wait: 11 to 20 ms.
void PollPause();

// Seams for tests: who waits in PollPause (null: the real sleep), and the
// message dispatch between polls (null: the dialog layer's pump of the
// messages up to 0x380).
using PollPauseFn = void (*)(DWORD milliseconds);
void SetPollPauseForTest(PollPauseFn pause);
using MessagePumpFn = void (*)();
void SetMessagePumpForTest(MessagePumpFn pump);
// The clock the scan wait's bound is measured on (null: the steady clock).
using ScanWaitClockFn = std::chrono::steady_clock::time_point (*)();
void SetScanWaitClockForTest(ScanWaitClockFn clock);
