#include "device/model/ScannerGoneWatch.h"

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

ScannerGoneWatch::ScannerGoneWatch(CWnd& dialog, std::initializer_list<UINT_PTR> timers)
    : m_dialog(dialog), m_timers(timers) {}

bool ScannerGoneWatch::Gone() {
    if (m_found) return true;
    if (!CmdScannerGone()) return false;
    m_found = true;
    for (UINT_PTR id : m_timers) m_dialog.KillTimer(id);
    // Given back as a failed command gives it back (a quiet one does not),
    // so that nothing is left to send once the box is up.
    ReleaseScanner(0, 0);
    AfxMessageBox(AppIni().LoadStringEX(IDS_SCANNER_GONE), MB_OK | MB_ICONEXCLAMATION);
    return true;
}
