// The main window's Platen position button: the jam microphone level on the
// models that have one, else the platen position dialog, run only when the
// scanner holds shading data (the adjustment measures against it).
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "dialogs/adjust/CUDlgPlatenPositionAdjust.h"
#include "dialogs/adjust/UDlgJamMicrophoneAdjust.h"
#include "platform/ui/WaitCursor.h"

void CHarrowfeldDlg::OnButtonPlatenAdjust() {
    // The poll restarts after 10 ms on every way out, the check's too.
    ScopedPollStop poll(*this, IDC_BUTTON_PLATENADJUST);
    if (m_scanner.IsModelCode57or59or60() || m_scanner.IsModelCode58or61()) {
        UDlgJamMicrophoneAdjust dlg(this);
        dlg.m_pScannerInfo = &m_scanner;
        CWaitCursor wait;
        dlg.DoModal();
        return;
    }
    CUDlgPlatenPositionAdjust dlg(this);
    dlg.m_pScanner = &m_scanner;
    if (dlg.CheckShadingData() != 1) return;
    CWaitCursor wait;
    dlg.DoModal();
}
