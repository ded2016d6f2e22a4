// The main window's opener of the key and sensor test: a device session of
// its own around the dialog (reserved unless the window holds the scanner,
// readiness awaited with the busy prompt's retry), the dialog of the
// model's kind, then the session ended and the scanner released on every
// path.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ReportCommandResult.h"
#include "device/model/ModelTable.h"
#include "dialogs/selftest/CUDlgKeyTest.h"
#include "dialogs/selftest/CUDlgKeyTestQE.h"
#include "dialogs/selftest/CUDlgKeyTestQET4412R.h"

namespace {

// Ends the device session when the handler leaves, before the reservation
// is released.
class ScopedSessionEnd {
public:
    ScopedSessionEnd() = default;
    ~ScopedSessionEnd() { EndDeviceSession(); }
    ScopedSessionEnd(const ScopedSessionEnd&) = delete;
    ScopedSessionEnd& operator=(const ScopedSessionEnd&) = delete;
};

constexpr int kReadyTries = 5;
constexpr DWORD kReadyPauseMs = 1000;

}  // namespace

void CHarrowfeldDlg::OnButtonKeyTest() {
    ScopedPollStop poll(*this, IDC_BUTTON_KEYTEST);
    ScopedHandlerReservation reservation(*this);
    if (!reservation.Held()) return;
    const ScopedSessionEnd session;
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;
    const int ready = WaitScannerReady(host, target, kReadyTries, kReadyPauseMs);
    if (!PromptScannerBusy(host, target, ready, 1)) return;

    if (m_scanner.modelCode == 32) {
        CUDlgKeyTestQE dlg(this);
        dlg.m_pScanner = &m_scanner;
        dlg.DoModal();
    } else if (IsOnNameList(m_scanner.productName, OemNameListB)) {
        CUDlgKeyTestQET4412R dlg(this);
        dlg.m_pScanner = &m_scanner;
        dlg.DoModal();
    } else {
        CUDlgKeyTest dlg(this);
        dlg.m_pScanner = &m_scanner;
        dlg.m_nEngineering = m_settings.Aging | m_bFactorySwitch;
        dlg.DoModal();
    }
}
