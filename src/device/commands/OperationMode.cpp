#include "device/commands/OperationMode.h"

#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ReportCommandResult.h"

namespace {

constexpr BYTE kOperationModeCode = 0x45;

// Modes that keep no device session of their own.
bool SessionFree(BYTE mode) { return mode == 2 || mode == 4 || mode == 5 || mode == 16; }

bool Quiet(BYTE mode, int start) {
    switch (mode) {
        case 5:
        case 9:
        case 12:
        case 13:
        case 0xF0:
        case 0xFF: return true;
        case 6:
        case 11:
        case 27: return start == 0;
        default: return false;
    }
}

// `refusalCounts`: a refused stop of a quiet mode gives 0 (still without a
// message), for a caller that must know whether the mode ended.
int SendOperationMode(BYTE host, BYTE target, BYTE mode, int start, BYTE parameter, int optionA, int optionB,
                      bool refusalCounts) {
    if (start != 0 && !SessionFree(mode)) {
        const int ready = WaitScannerReady(host, target, 5, 1000);
        if (!PromptScannerBusy(host, target, ready, 0)) return 0;
    }
    TestUnitReadyFirst(host, target);
    const BYTE payload[2] = {
        static_cast<BYTE>((mode & 0x3F) | (start != 0 ? 0x80 : 0) | ((optionA & 1) << 6) |
                          ((optionB & 1) << 5)),
        parameter};
    const DWORD status = CmdVendorWrite(kOperationModeCode, host, target, payload, sizeof(payload), 0);

    if (Quiet(mode, start)) {
        // A quiet start that failed shows nothing, but it did not start the
        // mode: it gives up the session it opened and says so. The
        // maintenance mode opens none and is entered whatever its status.
        if (start != 0 && !SessionFree(mode) && !StatusCarriesNoError(status)) {
            EndDeviceSession();
            return 0;
        }
        // The scanner kept the mode: the session goes as after a refusal
        // that is reported, and with it the reservation.
        if (start == 0 && refusalCounts && !StatusCarriesNoError(status)) {
            ReleaseScanner(host, target);
            return 0;
        }
    } else if (!ReportCommandResult(status)) {
        if (mode != 2 && mode != 4 && mode != 5) EndDeviceSession();
        return 0;
    }
    if (SessionFree(mode)) return 1;
    if (start == 0) EndDeviceSession();
    return 1;
}

}  // namespace

int SetOperationMode(BYTE host, BYTE target, BYTE mode, int start, BYTE parameter, int optionA,
                     int optionB) {
    return SendOperationMode(host, target, mode, start, parameter, optionA, optionB, false);
}

int StopOperationMode(BYTE host, BYTE target, BYTE mode, BYTE parameter, int optionA, int optionB) {
    return SendOperationMode(host, target, mode, 0, parameter, optionA, optionB, true);
}
