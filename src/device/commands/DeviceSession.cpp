#include "device/commands/DeviceSession.h"

#include <chrono>
#include <thread>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/DeviceSessionTesting.h"
#include "device/commands/ReportCommandResult.h"
#include "device/connection/ConnectionLibrary.h"

int DeviceSessionOpen = 0;
int ScannerReserved = 0;

namespace {

constexpr DWORD kSessionLockTimeoutMs = 2000;

SessionPauseFn g_pause = nullptr;

void Pause(DWORD milliseconds) {
    if (g_pause != nullptr)
        g_pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The session's short lock time-out, and the usual one again on every path.
class SessionLockTimeout {
public:
    SessionLockTimeout() { DevSetLockTimeout(kSessionLockTimeoutMs); }
    ~SessionLockTimeout() { DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS); }
    SessionLockTimeout(const SessionLockTimeout&) = delete;
    SessionLockTimeout& operator=(const SessionLockTimeout&) = delete;
};

}  // namespace

void SetSessionPauseForTest(SessionPauseFn pause) { g_pause = pause; }

int WaitScannerReady(BYTE host, BYTE target, int tries, DWORD pauseMs) {
    if (DeviceSessionOpen == 1 || SimulationMode == 1) return 0;
    SessionLockTimeout timeout;
    int result = 3;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if ((CmdTestUnitReady(host, target) & 0xFFFF) == CMD_STATUS_IN_USE) {
            result = 3;
        } else {
            result = DevLock();
            if (result == 0 || result == 4) break;
        }
        Pause(pauseMs);
    }
    if (result == 0) DeviceSessionOpen = 1;
    return result;
}

int ReserveScannerWith(BYTE host, BYTE target, DWORD reserveArgument) {
    const int ready = WaitScannerReady(host, target, 1, 1000);
    if (!PromptScannerBusy(host, target, ready, 1)) return 0;
    const DWORD status = CmdReserveUnit(host, target, reserveArgument);
    // A CHECK CONDITION with sense key 0 reserved the scanner: the lock stays
    // with the reservation. Any other failure holds nothing, also while the
    // main window polls and the report passes it without a message.
    const bool failed = !StatusCarriesNoError(status);
    if (failed) EndDeviceSession();
    if (!ReportCommandResult(status) || failed) return 0;
    ScannerReserved = 1;
    return 1;
}

int ReleaseScanner(BYTE host, BYTE target) {
    if (ScannerReserved == 1) {
        // A release the scanner refused (or was too busy to take) leaves it
        // reserved to this program, every other one locked out: it is sent
        // once more. A scanner gone or no device holds nothing to release.
        const DWORD low = CmdReleaseUnit(host, target) & 0xFFFF;
        if (!StatusCarriesNoError(low) && low != CMD_STATUS_FAILED && low != CMD_STATUS_NO_DEVICE)
            CmdReleaseUnit(host, target);
    }
    ScannerReserved = 0;
    EndDeviceSession();
    return 1;
}

int EndDeviceSession() {
    if (DeviceSessionOpen != 1) return 0;
    const int result = DevUnlock();
    DeviceSessionOpen = 0;
    return result;
}

int CheckScannerReady(BYTE host, BYTE target) {
    for (int i = 0; i < 4; ++i)
        if (CmdTestUnitReady(host, target) == 0) return 1;
    return 0;
}
