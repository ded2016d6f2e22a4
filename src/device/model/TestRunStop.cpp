#include "device/model/TestRunStop.h"

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"

namespace {
// The stop as sent, and once more after a refusal.
constexpr int kStopTries = 2;
}  // namespace

bool StopTestRun(const CScannerInfo& scanner, BOOL& reserved, const std::function<bool()>& stop) {
    for (int tries = 0; tries < kStopTries; ++tries) {
        // A command that failed since the reservation (a status look during
        // the run) has given it back at the command layer: reserve again.
        if (!reserved || ScannerReserved == 0) {
            if (!ReserveScanner(&scanner)) {
                // A scanner gone takes no stop: asking again only sends
                // more into nothing.
                if (CmdScannerGone()) return false;
                continue;
            }
            reserved = TRUE;
        }
        if (stop()) return true;
        // The refusal has given the reservation back; the release is sent
        // only while the scanner is still held, so the two views agree.
        ReleaseScanner(scanner.hostAdapterId, scanner.targetId);
        reserved = FALSE;
        if (CmdScannerGone()) return false;
    }
    return false;
}
