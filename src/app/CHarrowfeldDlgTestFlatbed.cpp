// The main window's Flatbed button: the flatbed option unit's test menu on
// the session's scanner, the poll stopped while it is open.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "dialogs/selftest/CUDlgFbFlatbedTest.h"

void CHarrowfeldDlg::OnButtonFlatbed() {
    ScopedPollStop poll(*this, IDC_BUTTON_FLATBED);
    CUDlgFbFlatbedTest dlg(this);
    dlg.m_pScanner = &m_scanner;
    dlg.DoModal();
}
