// The main window's opener of "Initialize for shipping...": with [Debug]
// Shipment or the engineering keyword the shipping dialog, which restarts
// scanners of codes 67-85 through this window's restart wait; otherwise the
// USB ID dialog alone.
#include <string>

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/CSleepTimers.h"
#include "dialogs/settings/CUDlgSetSeialNO.h"
#include "dialogs/settings/CUDlgSetShipment.h"

void CHarrowfeldDlg::OnButtonSetShip() {
    ScopedPollStop poll(*this, IDC_BUTTON_SETSHIP);
    const std::string prefix = m_settings.Factory;
    if (!m_settings.Shipment && !m_bFactorySwitch) {
        CUDlgSetSeialNO dlg;
        dlg.SetParam(&m_scanner, prefix.c_str());
        dlg.DoModal();
        return;
    }
    CSleepTimers timers(&m_scanner);
    timers.sleepEnabled = 1;
    timers.sleepMinutes = 15;
    timers.powerOffEnabled = 1;
    timers.powerOffMinutes = 30;
    const int code = m_scanner.modelCode;
    // The sequence keeps the timers in the layout the capability page gives:
    // one the connection could not read is read again first.
    if (code != 33 && code != 34 && (!CapabilityPageKnown() || !timers.Read())) {
        RefreshScannerStatus(0);
        poll.RestartWith(kPollRestartAfterRefreshMs);
        return;
    }
    CUDlgSetShipment dlg;
    dlg.SetParam(
        [this](BYTE restartArgument) {
            const int back = WaitForScannerRestart(m_nOemMode, m_bServiceMode, m_nInterface, restartArgument);
            EndWaitCursor();
            return back;
        },
        &m_scanner, &m_counter, &timers, prefix);
    dlg.DoModal();
    if (dlg.m_bShipped != 1) return;
    const StringLoader load = [this](UINT id) { return Text(id); };
    SetDlgItemText(static_cast<int>(IDC_COMPATIBLEMODE), m_scanner.FormatCompatibleMode(load));
    RefreshCounterPanel();
    ShowUsbIdAndPowerOff();
}
