// The main window's memory and wireless tests: the DMA button (the image
// memory test of the model, or the wireless transmitter test) and the
// wireless receiver button. Both leave the status poll running while their
// dialog is open.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/FunctionButtons.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/CUDlgDmaTest.h"
#include "dialogs/selftest/CUDlgDmaTestT6630R.h"
#include "dialogs/selftest/CUDlgWifiRx.h"
#include "dialogs/selftest/CUDlgWifiTx.h"

namespace {

// Models of the full memory test, besides the families named at the check.
constexpr ModelCodeSet kFullDmaTestModels{13, {17, 23}, 28, 29, {40, 43}, 45, 46, {54, 56}};

bool FullDmaTest(const CScannerInfo& s) {
    return kFullDmaTestModels.Contains(s.modelCode) || s.IsModelCode62to66() || s.IsModelCode57or59or60() ||
           s.IsModelCode58or61() || s.IsModelCode47to53();
}

}  // namespace

void CHarrowfeldDlg::OnButtonDmaTest() {
    m_scanner.EnterMaintenanceMode();
    if (FullDmaTest(m_scanner)) {
        CUDlgDmaTestT6630R dlg(this);
        dlg.SetScanner(&m_scanner);
        dlg.DoModal();
    } else if (m_scanner.HasWirelessLan()) {
        CUDlgWifiTx dlg(this);
        dlg.m_pScanner = &m_scanner;
        dlg.m_bEngineering = m_bFactorySwitch ? TRUE : FALSE;
        dlg.DoModal();
    } else {
        CUDlgDmaTest dlg(this);
        dlg.m_pScanner = &m_scanner;
        dlg.DoModal();
    }
    m_nTimerId = SetPollTimer(static_cast<int>(kPollTimerId), kPollRestartAtOnceMs);
}

void CHarrowfeldDlg::OnButtonWirelessRx() {
    if (!(m_bFactorySwitch || m_settings.Aging) || !m_scanner.HasWirelessLan()) return;
    CUDlgWifiRx dlg(this);
    dlg.m_pScanner = &m_scanner;
    dlg.DoModal();
}
