// The main window's openers of the position values: "Individual position..."
// (CUDlgIndvAdjust, eleven values, automatic adjustment per value) and
// "Adjust Scan Position..." (CUDlgManSetAdjust, five values typed). Both read
// the scanner's adjustment record first, show nothing when that fails, and
// write the record back only after OK.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/CmdExecute.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/CUDlgIndvAdjust.h"
#include "dialogs/adjust/CUDlgManSetAdjust.h"
#include "imaging/CAdjustValues.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WaitCursor.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

// Models whose horizontal positions are corrected from the white reference
// read at fixed gains before the values are written.
constexpr ModelCodeSet kFixedGainCorrection{{40, 43}};

using V = ADJUST_VALUE_SET;

// The individual dialog's values and the record's, by meaning.
struct IndvPair {
    double CUDlgIndvAdjust::*field;
    V::Value value;
};
constexpr IndvPair kIndvPairs[] = {
    {&CUDlgIndvAdjust::m_dLength, V::PaperLength},     {&CUDlgIndvAdjust::m_dPaperEnd, V::PaperEnd},
    {&CUDlgIndvAdjust::m_dWidthFront, V::FrontWidth},  {&CUDlgIndvAdjust::m_dFvPosition, V::FrontV},
    {&CUDlgIndvAdjust::m_dFhPosition, V::FrontH},      {&CUDlgIndvAdjust::m_dWidthBack, V::BackWidth},
    {&CUDlgIndvAdjust::m_dBvPosition, V::BackV},       {&CUDlgIndvAdjust::m_dBhPosition, V::BackH},
    {&CUDlgIndvAdjust::m_dFbLength, V::FlatbedLength}, {&CUDlgIndvAdjust::m_dFbVPosition, V::FlatbedV},
    {&CUDlgIndvAdjust::m_dFbHPosition, V::FlatbedH},
};

struct ManSetPair {
    double CUDlgManSetAdjust::*field;
    V::Value value;
};
constexpr ManSetPair kManSetPairs[] = {
    {&CUDlgManSetAdjust::m_dBhPosition, V::BackH},  {&CUDlgManSetAdjust::m_dBvPosition, V::BackV},
    {&CUDlgManSetAdjust::m_dFhPosition, V::FrontH}, {&CUDlgManSetAdjust::m_dFvPosition, V::FrontV},
    {&CUDlgManSetAdjust::m_dLength, V::PaperLength},
};

}  // namespace

// A write the scanner refused has been reported by the command; both
// dialogs then come back with what the scanner holds now, until a write goes
// in or the user leaves.

void CHarrowfeldDlg::OnButtonIndAdjust() {
    ScopedPollStop poll(*this, IDC_BUTTON_INDADJUST);
    for (;;) {
        CAdjustValues record(&m_scanner);
        if (!record.Read()) {
            RefreshScannerStatus(0);
            poll.RestartWith(kPollRestartAfterRefreshMs);
            return;
        }
        CUDlgIndvAdjust dlg;
        dlg.m_pScanner = &m_scanner;
        dlg.m_bReserved = m_bReserved;
        dlg.m_nOption = (m_bFactorySwitch || m_settings.Aging) ? 1 : 0;
        for (const IndvPair& pair : kIndvPairs) dlg.*pair.field = record.values[pair.value];
        const INT_PTR answer = dlg.DoModal();
        // The dialog's runs end the session they use, and its Cancel ends one
        // it still holds: the window's record follows what the dialog left.
        m_bReserved = dlg.m_bReserved;
        if (answer != IDOK) return;

        for (const IndvPair& pair : kIndvPairs) record.values[pair.value] = dlg.*pair.field;
        {
            // Declared after the poll stop: released before the poll restarts.
            ScopedHandlerReservation reservation(*this);
            if (!reservation.Held()) return;
            const int code = m_scanner.modelCode;
            BOOL corrected = 1;
            if (kFixedGainCorrection.Contains(code)) {
                CWaitCursor wait;
                corrected = record.AutoCorrectHPositionAtFixedGain(0);
            } else if (m_scanner.IsModelCode71to73() || m_scanner.IsModelCode74()) {
                CWaitCursor wait;
                corrected = record.AutoCorrectHPosition(0);
            }
            // Positions the correction should have measured are not written
            // uncorrected; nor does anything go out after a failed command.
            // A scanner gone has been said by the command that found it.
            if (!corrected) {
                if (!CmdScannerGone())
                    AfxMessageBox(AppIni().LoadStringEX(IDS_HPOSITION_NOT_CORRECTED), MB_OK | MB_ICONSTOP);
                return;
            }
            if (record.Write()) return;
        }
        RefreshScannerStatus(0);
    }
}

void CHarrowfeldDlg::OnButtonSetAdjust() {
    ScopedPollStop poll(*this, IDC_BUTTON_SET_ADJUST);
    for (;;) {
        CAdjustValues record(&m_scanner);
        if (!record.Read()) {
            RefreshScannerStatus(0);
            poll.RestartWith(kPollRestartAfterRefreshMs);
            return;
        }
        CUDlgManSetAdjust dlg;
        for (const ManSetPair& pair : kManSetPairs) dlg.*pair.field = record.values[pair.value];
        if (dlg.DoModal() != IDOK) return;
        for (const ManSetPair& pair : kManSetPairs) record.values[pair.value] = dlg.*pair.field;
        if (record.Write()) return;
        RefreshScannerStatus(0);
    }
}
