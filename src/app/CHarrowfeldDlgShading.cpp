// The main window's openers of the shading data dialog (Get and Put of the
// scanner's shading data) and of the shading-sheet table.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "shading/CUDlgShadingData.h"
#include "shading/CUDlgShadingSheetInfomation.h"

void CHarrowfeldDlg::OnButtonShadingData() {
    ScopedPollStop poll(*this, IDC_BUTTON_SHADING_DATA);
    CUDlgShadingData dlg;
    dlg.m_pScanner = &m_scanner;
    // Full access (every control, no wait box) follows the engineering flag
    // where simple shading is allowed, or for a maker's or partner's scanner
    // in service mode.
    const BOOL engineering = (m_settings.Aging || m_bFactorySwitch) ? TRUE : FALSE;
    const bool ownBrand = m_scanner.brandKind == 0 || m_scanner.brandKind == 1;
    if (m_settings.SimpleShading || (m_bServiceMode && ownBrand)) dlg.m_bFullAccess = engineering;
    dlg.DoModal();
    ClearStatusDisplay();
}

// The table is the program's own: the poll keeps running meanwhile.
void CHarrowfeldDlg::OnButtonShadingSheetInfo() {
    CUDlgShadingSheetInfomation dlg(this);
    dlg.DoModal();
}
