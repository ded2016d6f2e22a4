// What the runner asks of the user before and between the passes: cleaning
// the scanner, turning the reference plates, setting the test paper or the
// white sheets.
#include "device/commands/ImageCommands.h"
#include "resources/StringIds.h"
#include "shading/CUDlgAutoAdjust.h"

namespace {

bool In(BYTE code, int first, int last) { return code >= first && code <= last; }

int AskOkCancel(const std::string& text) { return AfxMessageBox(text, MB_OKCANCEL); }

int AskOkCancel(UINT id) { return AskOkCancel(AppIni().LoadStringEX(id)); }

}  // namespace

// Returns 1 only when the pass may start; a Cancel or a failed plate read gives 0, on which
// StartShadingPass releases the reservation and starts nothing.
int CUDlgAutoAdjust::PromptReferencePlates(int kind, int paperAsked) {
    const BYTE code = ModelCode();
    CResIni& ini = AppIni();
    // Each OK leads back to a fresh read of the plates, so the user's answer alone never lets a
    // pass through.
    for (int paper = paperAsked;;) {
        PumpWaitingMessages();
        if (In(code, 62, 66)) {
            // The flatbed has no plates to read: the paper goes on the glass.
            if (kind == 2) return 1;
            if (AskOkCancel(IDS_FLATBED_BACKGROUND_SWITCH) != IDOK) return 0;
            // StartShadingPass raises this to 2 when it sends the start command, and
            // CheckShadingProgress then accepts an open cover as the end of the pass.
            m_nFlatbedState = 1;
            return 1;
        }
        int front = 0;
        int back = 0;
        if (!GetPlateState(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId, &front, &back)) return 0;
        if (kind > 3) return 1;
        // The second pass shades against the plates' black sides.
        const bool black = kind == 2;
        // A zero state counts as white. With front 1 and back 0, kind 1 finds the front wrong,
        // while kind 2 finds the back wrong.
        const bool frontWrong = (front != 0) != black;
        const bool backWrong = (back != 0) != black;
        if (!frontWrong && !backWrong) {
            if (kind == 0 || kind == 2 || paper) return 1;
            const UINT id = code == 14 ? IDS_BEFORE_SHADING_SETPAPER2
                            : In(code, 37, 43) ? IDS_BEFORE_SHADING_SETPAPER3
                                               : IDS_BEFORE_SHADING_SETPAPER;
            if (AskOkCancel(id) != IDOK) return 0;
            // The paper is asked for once; the plates are read again because they may have been
            // moved meanwhile.
            paper = 1;
            continue;
        }
        const bool reverses = In(code, 12, 13) || In(code, 22, 23) || In(code, 25, 29) || code == 32 ||
                              code == 55 || code == 56;
        std::string text = ini.LoadStringEX(reverses                  ? IDS_SENSOR_PLATE_TURN2
                                            : frontWrong && backWrong ? IDS_SENSOR_PLATE_SWITCH2
                                                                      : IDS_SENSOR_PLATE_SWITCH);
        const std::string side = ini.LoadStringEX(black ? IDS_SENSOR_PLATE_BLACK : IDS_SENSOR_PLATE_WHITE);
        if (frontWrong) text += ini.LoadStringEX(IDS_SENSOR_PLATE_FRONT) + side;
        if (backWrong) text += ini.LoadStringEX(IDS_SENSOR_PLATE_BACK) + side;
        if (AskOkCancel(text) != IDOK) return 0;
    }
}

int CUDlgAutoAdjust::PromptShadingClean() {
    const BYTE code = ModelCode();
    const bool asks = code == 5 || code == 6 || code == 8 || code == 10 || In(code, 12, 14) || In(code, 16, 23) ||
                      In(code, 25, 29) || code == 32 || In(code, 37, 43) || In(code, 45, 85);
    // Codes outside the list, such as 15 or 24, go on unasked with the reservation untouched.
    if (!asks || m_bFactoryOperation) return 1;
    const bool keepsReservation = In(code, 67, 85);
    if (!keepsReservation) ReleaseReservation();
    // A release that found the scanner gone asks the user for nothing.
    if (ScannerGone()) return 0;
    // Stays in force for the codes neither branch below names, among them 12, 45, 55 and 84.
    UINT id = IDS_BEFORE_SHADING_CLEAN2;
    if (code == 5 || code == 6 || code == 8 || code == 10 || In(code, 37, 43) || In(code, 47, 54) || In(code, 62, 83))
        id = IDS_BEFORE_SHADING_CLEAN3;
    else if (In(code, 57, 61))
        id = IDS_BEFORE_SHADING_CLEAN_BACKGROUNDPLATE;
    // On Cancel, codes 67-85 still hold their reservation, while the others have already given it
    // back.
    if (AskOkCancel(id) != IDOK) return 0;
    if (!keepsReservation && !ReserveIfNeeded()) return 0;
    return 1;
}

// Leaves the reservation alone: ReduceLinesByPasses releases it beforehand where the family needs
// that.
int CUDlgAutoAdjust::PromptLineReductionClean() {
    return AskOkCancel(IDS_BEFORE_VLINE_REDUCE_CLEAN) != IDCANCEL ? 1 : 0;
}

// Asked before every pass. A Cancel at a later one ends the run before the pack and write steps,
// so the earlier passes' revisions are not written either.
int CUDlgAutoAdjust::PromptWhiteSheets() { return AskOkCancel(IDS_BEFORE_VERTICAL_SETPAPRE) != IDCANCEL ? 1 : 0; }
