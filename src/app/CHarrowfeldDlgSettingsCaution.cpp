// The main window's "Caution Setting..." button: the roller cautions
// through the maintenance dialog (scanners that keep after-roller counters,
// and the OEM variants of the brand mode) or through the caution dialog
// alone. The start-up keywords "W10" and "W20" open the maintenance dialog
// in its clearing modes and close the program after its OK.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/DeviceSession.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/settings/CUDlgRollerMaintenance.h"
#include "dialogs/settings/CUDlgWarning.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

constexpr ModelCodeSet kSecondReplaceCodes{37, 38};

// Whether the dialogs show a paper-feed row. The roller page of codes 37-43
// carries the paper-feed caution whether or not it is shown.
bool HasPaperFeedRow(const CScannerInfo& scanner) {
    return kSecondReplaceCodes.Contains(scanner.modelCode) && scanner.secondReplaceCounter;
}

}  // namespace

void CHarrowfeldDlg::OnButtonWarnCnt() {
    ScopedPollStop poll(*this, IDC_BUTTON_WARNCNT);
    // The cautions handed to the dialogs and written back after OK are the
    // scanner's: where the window's read of the roller page failed (as it
    // connected, or at a poll) it is read again now, or nothing is written.
    if (!m_counter.RollersRead()) {
        if (!m_counter.ReadRollerCounters(TRUE)) {
            AfxMessageBox(Text(IDS_ROLLER_CAUTIONS_UNREAD), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        m_counter.UpdateSecondReplaceCounter();
    }
    if (m_scanner.hasAfterRollerCounters || m_scanner.IsOemVariantForBrandMode()) {
        RunRollerMaintenance();
        return;
    }
    CUDlgWarning dlg;
    dlg.m_nCleanCycle = m_counter.cleanCaution;
    dlg.m_nReplaceCycle = m_counter.replaceCaution;
    // A hidden paper-feed row takes only 0: the caution goes to the dialog
    // only where it has a row for it, else OK could never pass.
    const bool paperFeedRow = HasPaperFeedRow(m_scanner);
    if (paperFeedRow) dlg.m_nReplaceCycle2 = m_counter.paperFeedCaution;
    dlg.m_pScanner = &m_scanner;
    if (dlg.DoModal() != IDOK) return;
    // A refused write has been reported; the panel then shows what the
    // scanner still holds. Without a row the paper-feed caution goes back
    // as the scanner holds it.
    const DWORD paperFeed = paperFeedRow ? dlg.m_nReplaceCycle2 : m_counter.paperFeedCaution;
    {
        ScopedHandlerReservation reservation(*this);
        if (!reservation.Held()) return;
        m_counter.WriteCautions(dlg.m_nCleanCycle, dlg.m_nReplaceCycle, paperFeed);
    }
    RefreshCounterPanel();
}

void CHarrowfeldDlg::RunRollerMaintenance() {
    CUDlgRollerMaintenance dlg;
    dlg.m_nMode = m_nCaution;
    dlg.m_nCleanCycle = m_counter.cleanCaution;
    dlg.m_nReplaceCycle = m_counter.replaceCaution;
    const bool paperFeedRow = HasPaperFeedRow(m_scanner);
    if (paperFeedRow) dlg.m_nReplaceCycle2 = m_counter.paperFeedCaution;
    if (m_scanner.WrnDsp) {
        dlg.m_nCleanNotify = static_cast<int>(m_counter.cleanWarningOff);
        dlg.m_nReplaceNotify = static_cast<int>(m_counter.replaceWarningOff);
        dlg.m_nGlassNotify = static_cast<int>(m_counter.paperFeedWarningOff);
    }
    dlg.m_writeCounterResetLog = [this](int kind) { WriteCounterResetLog(kind); };
    dlg.m_pScanner = &m_scanner;
    dlg.m_bReserved = 0;

    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;
    const auto releaseDialogs = [&] {
        if (dlg.m_bReserved) ReleaseScanner(host, target);
        dlg.m_bReserved = 0;
    };
    if (dlg.DoModal() != IDOK) {
        releaseDialogs();
        return;
    }
    // The dialog has written its settings; the window writes the cautions
    // and switches once more under its own session.
    if (!dlg.m_bReserved) {
        if (!ReserveScanner(&m_scanner)) return;
        dlg.m_bReserved = 1;
    }
    if (m_scanner.WrnDsp) {
        m_counter.WriteCautionsWithFlags(dlg.m_nCleanCycle, dlg.m_nReplaceCycle, dlg.m_nCleanNotify ? 0 : 1,
                                         dlg.m_nReplaceNotify ? 0 : 1, dlg.m_nGlassNotify ? 0 : 1);
    } else {
        // Without a row the paper-feed caution goes back as the scanner holds it.
        const DWORD paperFeed = paperFeedRow ? dlg.m_nReplaceCycle2 : m_counter.paperFeedCaution;
        m_counter.WriteCautions(dlg.m_nCleanCycle, dlg.m_nReplaceCycle, paperFeed);
    }
    if (m_counter.Read(FALSE) == 1) {
        SetDlgItemText(static_cast<int>(IDC_SYS_COUNT), m_counter.FormatSystemCounter());
        SetDlgItemText(static_cast<int>(IDC_FB_COUNT), m_counter.FormatFlatbedCounter());
    }
    releaseDialogs();
    // The start-up clearing modes end the program through its close path.
    if (m_nCaution == 1 || m_nCaution == 3) PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}
