// The main window's Feed button: the feed and aging test on a test-condition
// record of its own, bound to the scanner, with the engineering controls
// when the engineering keyword or [Debug] Aging asks for them.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/CTestModeSettings.h"
#include "dialogs/selftest/CUDlgAging.h"

void CHarrowfeldDlg::OnButtonTestMode() {
    // The poll restarts after 10 ms however the dialog ends.
    ScopedPollStop poll(*this, IDC_BUTTON_TESTMODE);
    CTestModeSettings settings(&m_scanner);
    CUDlgAging dlg(this);
    dlg.m_pTestMode = &settings;
    dlg.m_bEngineering = (m_bFactorySwitch || m_settings.Aging) ? 1 : 0;
    dlg.m_nScanCountLimit = m_settings.CarriageTest;
    dlg.DoModal();
}
