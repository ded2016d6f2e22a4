#pragma once
// Device sessions: a function dialog takes the driver's device lock and
// reserves the scanner before its first command, and releases both after
// its last, on every error path and when it is cancelled.
#include "platform/WinTypes.h"

// The device lock of a session is held (WaitScannerReady succeeded).
extern int DeviceSessionOpen;
// RESERVE UNIT succeeded.
extern int ScannerReserved;

// Opens the session: 0 open (or already open, or simulation), 3 the scanner
// stayed busy, 4 no device or offline. Sleeps `pauseMs` after each try that
// did not open it. The lock time-out is 2000 ms meanwhile, 30000 ms after.
int WaitScannerReady(BYTE host, BYTE target, int tries, DWORD pauseMs);

// Opens the session (asking to retry or cancel while the scanner is absent
// or busy) and reserves the scanner with the argument (0xC0000000 for a
// LAN-capable model not attached over the network, else 0). 1 reserved
// (also when RESERVE answered CHECK CONDITION with sense key 0: the lock is
// kept); 0 not (nothing is held; a message has been shown unless the main
// window polls).
int ReserveScannerWith(BYTE host, BYTE target, DWORD reserveArgument);

// The same for the scanner-information object: its ids, and the LAN
// argument when the model has a LAN interface and is not attached over the
// network (connection kind 6).
template <class ScannerInfo>
int ReserveScanner(const ScannerInfo* info) {
    constexpr BYTE kNetwork = 6;
    const DWORD argument =
        (info->HasLanInterface() && info->connectionKind != kNetwork) ? 0xC0000000u : 0u;
    return ReserveScannerWith(info->hostAdapterId, info->targetId, argument);
}

// RELEASE UNIT when reserved (its status ignored), then EndDeviceSession.
// Always 1; harmless when nothing is held.
int ReleaseScanner(BYTE host, BYTE target);

// Unlocks when a session is open: the unlock's result, else 0.
int EndDeviceSession();

// 1 when one of up to four TEST UNIT READY commands returns 0. No message.
int CheckScannerReady(BYTE host, BYTE target);

// Releases the scanner when it leaves scope, on every path (a return, a
// failed command, an exception). Construct it right after ReserveScanner.
class ScopedScannerRelease {
public:
    ScopedScannerRelease(BYTE host, BYTE target) : m_host(host), m_target(target) {}
    ~ScopedScannerRelease() { ReleaseScanner(m_host, m_target); }
    ScopedScannerRelease(const ScopedScannerRelease&) = delete;
    ScopedScannerRelease& operator=(const ScopedScannerRelease&) = delete;

private:
    BYTE m_host;
    BYTE m_target;
};
