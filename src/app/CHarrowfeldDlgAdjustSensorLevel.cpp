// The main window's openers of the sensor sensitivity levels: the Test
// group's button (the adjustment only where the model allows it from there)
// and the Adjust group's button (the adjustment pre-confirmed). Both stop
// the poll around the dialog, which reserves the scanner itself while it
// adjusts.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "dialogs/adjust/CUDlgSnsLevel.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "platform/ui/WaitCursor.h"

namespace {

void RunSensorLevels(CHarrowfeldDlg& window, int adjustEnabled) {
    const int engineering = (window.m_bFactorySwitch || window.m_settings.Aging) ? 1 : 0;
    CUDlgSnsLevel dlg(&window);
    dlg.SetParam(&window.m_scanner, engineering);
    dlg.m_bAdjustEnabled = adjustEnabled;
    CWaitCursor wait;
    dlg.DoModal();
}

}  // namespace

void CHarrowfeldDlg::OnButtonSnsLevTest() {
    // These models run their stacker motor test from this button.
    if (m_scanner.IsModelCode57or59or60() || m_scanner.IsModelCode58or61()) {
        RunStartStop(CUDlgStartStop::kKindStacker);
        return;
    }
    ScopedPollStop poll(*this, IDC_BUTTON_SNSLEVTEST);
    RunSensorLevels(*this, 0);
}

void CHarrowfeldDlg::OnButtonKeyLevel2() {
    ScopedPollStop poll(*this, IDC_BUTTON_KEYLEVEL2);
    RunSensorLevels(*this, 1);
}
