// The main window's openers of the gain and level dialogs: the CIS or CCD
// gains, the CIS black level and the CIS LED level. Each stops the status
// poll around its dialog and hands it a level object bound to the window's
// scanner.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/CGainLevels.h"
#include "device/model/CLedLevels.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/TestRunStop.h"
#include "dialogs/adjust/CDlgCcdLevel.h"
#include "dialogs/adjust/CDlgCisLevel.h"
#include "dialogs/adjust/CUDlgBlackLevel.h"
#include "dialogs/adjust/CUDlgCISLevel.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "resources/StringIds.h"

namespace {

// CCD scanners: six gains, one per colour and side.
constexpr ModelCodeSet kCcdModels{22, 23, {37, 39}};
// Models whose LED levels the start/stop runner tests.
constexpr ModelCodeSet kLedRunnerModels{54, 84, 85};

}  // namespace

void CHarrowfeldDlg::OnButtonCisLevel() {
    ScopedPollStop poll(*this, IDC_BUTTON_CISLEVEL);
    CGainLevels levels(&m_scanner);
    if (!levels.ReadGains()) {
        RefreshScannerStatus(0);
        return;
    }
    bool gone = false;
    if (kCcdModels.Contains(m_scanner.modelCode)) {
        CDlgCcdLevel dlg;
        dlg.m_pLevels = &levels;
        dlg.DoModal();
        gone = dlg.ScannerFoundGone();
    } else {
        CDlgCisLevel dlg;
        dlg.m_pLevels = &levels;
        dlg.DoModal();
        gone = dlg.ScannerFoundGone();
    }
    // The dialog leaves in the object the gains the scanner keeps. They go
    // back as a stop does: reserved, once more reserved anew after a
    // refusal; a scanner gone takes none.
    if (!gone) {
        BOOL reserved = m_bReserved != 0 ? TRUE : FALSE;
        const bool putBack = StopTestRun(m_scanner, reserved, [&levels] { return levels.WriteGains() != 0; });
        if (reserved && !m_bReserved) ReleaseScanner(m_scanner.hostAdapterId, m_scanner.targetId);
        // Refused twice, the window's own reservation went with the refusals.
        if (!reserved) m_bReserved = 0;
        if (!putBack && !CmdScannerGone())
            AfxMessageBox(Text(IDS_LEVEL_GAINS_NOT_PUT_BACK), MB_OK | MB_ICONEXCLAMATION);
    }
    RefreshScannerStatus(0);
}

void CHarrowfeldDlg::OnButtonBlckPeak() {
    // These models run their DFP motor test from this button.
    if (m_scanner.IsModelCode57or59or60() || m_scanner.IsModelCode58or61()) {
        RunStartStop(CUDlgStartStop::kKindDfpMotor);
        return;
    }

    ScopedPollStop poll(*this, IDC_BUTTON_BLCKPEAK);
    CLedLevels levels(&m_scanner);
    CUDlgBlackLevel dlg;
    dlg.m_pLevels = &levels;
    dlg.DoModal();
}

void CHarrowfeldDlg::OnButtonLedPeak() {
    // These models test their CIS LED lamps with the start/stop runners.
    const CScannerInfo& s = m_scanner;
    if (kLedRunnerModels.Contains(s.modelCode) || s.IsModelCode57or59or60() || s.IsModelCode58or61()) {
        RunStartStop(CUDlgStartStop::kKindLamp);
        return;
    }
    if (s.IsModelCode62to66() || s.IsModelCode71to73() || s.IsModelCode74() || s.IsModelCode79to83() ||
        s.IsModelCode67to70() || s.IsModelCode75to78()) {
        RunStartStopNew();
        return;
    }

    ScopedPollStop poll(*this, IDC_BUTTON_LEDPEAK);
    CLedLevels levels(&m_scanner);
    CUDlgCISLevel dlg;
    dlg.m_pLevels = &levels;
    dlg.DoModal();
}
