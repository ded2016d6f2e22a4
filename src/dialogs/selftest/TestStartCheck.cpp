/*
 * Decides from one read of the status page whether a test may start, and hands the scanner back
 * through the caller's callback before it returns a refusal.
 */
#include "dialogs/selftest/TestStartCheck.h"

#include "device/model/CScannerStatus.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {
// Status page state bytes of a scanner another program uses.
bool InUseElsewhere(BYTE state) { return state == 1 || state == 2; }
}  // namespace

TestStart CheckTestStart(CScannerInfo* scanner, BOOL lampFlag, const std::function<void()>& release,
                         UINT busyBoxType) {
    CScannerStatus status(scanner);
    // The null test comes first, so Read does not run without a scanner; both cases end as Stop.
    if (scanner == nullptr || !status.Read(lampFlag, FALSE)) {
        release();
        return TestStart::Stop;
    }
    if (InUseElsewhere(status.scannerState)) {
        release();
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_ScanBusy), busyBoxType);
        return TestStart::Busy;
    }
    return TestStart::Go;
}
