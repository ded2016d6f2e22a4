// The main window's Bent paper sensor button: the dialog reads, writes and
// adjusts the sensors itself, under a reservation of its own.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "dialogs/adjust/CUDlgAdjustBentPaperSensor.h"

void CHarrowfeldDlg::OnButtonAdjustBentPaperSensor() {
    // The poll restarts after 10 ms however the dialog ends.
    ScopedPollStop poll(*this, IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR);
    CUDlgAdjustBentPaperSensor dlg(this);
    dlg.m_pScannerInfo = &m_scanner;
    dlg.DoModal();
}
