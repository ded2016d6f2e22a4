// The main window's Double feed button: the detector's send levels and
// frequency through the adjustment record, or, on models 37 and 38, the
// detection paper length. The values are read before the dialog and
// written only after OK; nothing is written after a failed read, and a
// failed write brings the dialog back with what the scanner holds.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CDoubleFeedSensor.h"
#include "dialogs/adjust/CUDlgDoubleFeedAdjust2.h"
#include "dialogs/adjust/UDlgDoubleFeedLength.h"
#include "imaging/CAdjustValues.h"

namespace {

bool KeepsLengthOnly(int modelCode) { return modelCode == 37 || modelCode == 38; }

}  // namespace

void CHarrowfeldDlg::OnButtonDoubleFeedCenser() {
    // 10 ms after the work on every way out; 5000 after a failed read of
    // the adjustment record.
    ScopedPollStop poll(*this, IDC_BUTTON_DOUBLEFEED_CENSER);
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;

    // A write the scanner refused has been reported by the command; the
    // dialog comes back with what the scanner holds now, until a write goes
    // in or the user leaves it.
    if (KeepsLengthOnly(m_scanner.modelCode)) {
        for (;;) {
            m_scanner.EnterMaintenanceMode();
            WORD length = 0;
            if (!GetDoubleFeedLength(host, target, &length)) return;
            UDlgDoubleFeedLength dlg(this);
            dlg.m_nLength = length;
            if (dlg.DoModal() != IDOK) return;
            m_scanner.EnterMaintenanceMode();
            if (SetDoubleFeedLength(host, target, static_cast<WORD>(dlg.m_nLength))) return;
            RefreshScannerStatus(0);
        }
    }

    // By the detector's layout, as the dialog places the levels its
    // automatic adjustment stored: OK writes each back where it was.
    const auto at = CDoubleFeedSensor::RecordLayout(m_scanner);
    const bool keepsFrequency = CUDlgDoubleFeedAdjust2::KeepsFrequency(m_scanner.modelCode);
    for (;;) {
        CAdjustValues record(&m_scanner);
        if (!record.Read()) {
            RefreshScannerStatus(0);
            poll.RestartWith(kPollRestartAfterRefreshMs);
            return;
        }
        CUDlgDoubleFeedAdjust2 dlg(this);
        dlg.m_nLeft = record.options[at.left];
        dlg.m_nCenter = record.options[at.center];
        dlg.m_nRight = record.options[at.right];
        dlg.m_nLeftCenter = record.options[at.leftCenter];
        dlg.m_nRightCenter = record.options[at.rightCenter];
        dlg.m_pScanner = &m_scanner;
        dlg.m_bChangeDisable = m_settings.DobleFeedChangeDisable;
        dlg.m_bChangeEnable = m_settings.DobleFeedChangeEnableForDevelop;
        if (keepsFrequency)
            dlg.SetFrequencyCode(record.options[ADJUST_VALUE_SET::DfFrequency]);
        else
            dlg.m_nFrequency = 0;
        if (dlg.DoModal() != IDOK) return;

        record.options[at.left] = static_cast<BYTE>(dlg.m_nLeft);
        record.options[at.center] = static_cast<BYTE>(dlg.m_nCenter);
        record.options[at.right] = static_cast<BYTE>(dlg.m_nRight);
        record.options[at.leftCenter] = static_cast<BYTE>(dlg.m_nLeftCenter);
        record.options[at.rightCenter] = static_cast<BYTE>(dlg.m_nRightCenter);
        record.options[ADJUST_VALUE_SET::DfFrequency] = keepsFrequency ? dlg.GetFrequencyCode() : BYTE{0};
        {
            ScopedHandlerReservation reservation(*this);
            if (!reservation.Held()) return;
            if (record.Write()) return;
        }
        RefreshScannerStatus(0);
    }
}
