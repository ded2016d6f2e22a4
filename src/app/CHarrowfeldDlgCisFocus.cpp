// The main window's openers of the CIS focus view: "CIS Focus..." in focus
// mode and "Image Sensor Output..." in image-sensor mode. Both stop the
// status poll around the dialog and hand it profile readers bound to the
// window's scanner.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "imaging/CDlgCisFocus.h"

namespace {

// Models whose sensors the CIS focus measurement does not drive: their
// image-sensor output is the line view.
constexpr ModelCodeSet kNoFocusMeasurement{{40, 43}, 54};

void BindReaders(CDlgCisFocus& dlg, CScannerInfo& scanner) {
    dlg.m_focusProfiles.m_pInfo = &scanner;
    dlg.m_lineProfiles.m_pInfo = &scanner;
    dlg.m_pFocusProfiles = &dlg.m_focusProfiles;
    dlg.m_pLineProfiles = &dlg.m_lineProfiles;
}

}  // namespace

void CHarrowfeldDlg::OnButtonCisFocus() {
    // These models run their separation motor test from this button.
    if (m_scanner.IsModelCode57or59or60() || m_scanner.IsModelCode58or61()) {
        RunStartStop(CUDlgStartStop::kKindSeparation);
        return;
    }

    ScopedPollStop poll(*this, IDC_BUTTON_CISFOCUS);
    m_scanner.EnterMaintenanceMode();
    CDlgCisFocus dlg(this);
    BindReaders(dlg, m_scanner);
    dlg.m_pSettings = &m_settings;
    const BOOL engineering = (m_settings.Aging || m_bFactorySwitch) ? TRUE : FALSE;
    dlg.m_bEdgeMarkers = engineering;
    const int code = m_scanner.modelCode;
    dlg.m_bBackSide = ((code == 14 || code == 16) && !engineering && !m_settings.CISFocusBack) ? FALSE : TRUE;
    const bool lineView = kNoFocusMeasurement.Contains(code) || m_scanner.IsModelCode62to66() ||
                          m_scanner.IsModelCode71to73() || m_scanner.IsModelCode74() ||
                          m_scanner.IsModelCode67to70() || m_scanner.IsModelCode75to78() ||
                          m_scanner.IsModelCode79to83() || m_scanner.IsModelCode47to53();
    dlg.m_bFocusMode = lineView ? FALSE : TRUE;
    dlg.DoModal();
}

void CHarrowfeldDlg::OnButtonImageSensorTest() {
    ScopedPollStop poll(*this, IDC_BUTTON_IMAGE_SENSOR_TEST);
    CDlgCisFocus dlg(this);
    BindReaders(dlg, m_scanner);
    dlg.m_pSettings = &m_settings;
    dlg.m_bEdgeMarkers = (m_settings.Aging || m_bFactorySwitch) ? TRUE : FALSE;
    dlg.m_bBackSide = TRUE;
    dlg.m_bFocusMode = FALSE;
    dlg.DoModal();
}
