/*
 * Checks that the scanner is free before a level measurement, switches the dialog's controls with
 * the run, shows the peaks and winds the run down. The dialogs keep the state: the running flag
 * and the timer id come in by reference, and nothing is remembered here between calls.
 * StopLevelRun in the header fixes the order of the ending. EndLevelRun stops the ticks first,
 * then the dialog's own stop is sent unless the scanner is gone, and last either FinishLevelStop
 * ends the device session or ShowLevelStopRefused leaves it open for another try.
 */
#include "dialogs/adjust/LevelDialogControls.h"

#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CScannerStatus.h"
#include "device/model/TestRunStop.h"
#include "dialogs/adjust/AdjustResource.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

// The gain peak words in the order CGainLevels::ReadPeaks gives them: the
// front three, then the back three.
constexpr UINT kGainPeakTexts[6] = {IDC_STATIC_FRCISPEAK, IDC_STATIC_FBCISPEAK, IDC_STATIC_FGCISPEAK,
                                    IDC_STATIC_BRCISPEAK, IDC_STATIC_BBCISPEAK, IDC_STATIC_BGCISPEAK};

}  // namespace

BOOL LevelScannerTwoSided(const CScannerInfo* scanner) { return (scanner && scanner->SideID == 2) ? TRUE : FALSE; }

BOOL LevelScannerIsFree(CScannerInfo* scanner) {
    if (!scanner) return FALSE;
    CScannerStatus status(scanner);
    if (!status.Read(FALSE, FALSE)) return FALSE;
    // States 1 and 2 both count as in use. Only this refusal shows a message here; a failed read
    // above returns the same FALSE without one.
    if (status.scannerState == 1 || status.scannerState == 2) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_ScanBusy), MB_OK);
        return FALSE;
    }
    return TRUE;
}

void EnableLevelControls(CDialog& dialog, std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* control = dialog.GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
    }
}

void ShowLevelRunState(CDialog& dialog, BOOL running, BOOL valuesRead) {
    EnableLevelControls(dialog, {IDC_BUTTON_START}, (!running && valuesRead) ? TRUE : FALSE);
    EnableLevelControls(dialog, {IDC_BUTTON_STOP}, running ? TRUE : FALSE);
    EnableLevelControls(dialog, {IDCANCEL}, running ? FALSE : TRUE);
    // Greying the Close button alone would leave the title bar's close box working during a run,
    // so SC_CLOSE follows the same state.
    if (CMenu* menu = dialog.GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
}

void FocusLevelControlIfNone(CDialog& dialog, UINT id) {
    CWnd* focus = CWnd::GetFocus();
    // Another window's control can carry the same id, so the control looked up by id must be the
    // focused window itself. A button disabled while it had the focus does not count either.
    const bool ours = focus && focus->IsWindowEnabled() && dialog.GetDlgItem(focus->GetDlgCtrlID()) == focus;
    if (ours) return;
    if (CWnd* control = dialog.GetDlgItem(static_cast<int>(id)); control && control->IsWindowEnabled())
        dialog.GotoDlgCtrl(control);
}

void ShowLevelPeak(CDialog& dialog, UINT id, WORD peak) {
    dialog.SetDlgItemText(static_cast<int>(id), std::to_string(static_cast<unsigned>(peak)));
}

void EndLevelRun(CDialog& dialog, int& running, UINT_PTR& timerId) {
    dialog.KillTimer(kLevelPeakTimer);
    timerId = 0;
    running = 0;
}

void FinishLevelStop(CDialog& dialog) {
    FocusLevelControlIfNone(dialog, IDC_BUTTON_START);
    EndDeviceSession();
}

bool EndLevelMeasurement(const CScannerInfo* scanner, const std::function<bool()>& stop) {
    if (!scanner) return false;
    BOOL reserved = FALSE;
    const bool stopped = StopTestRun(*scanner, reserved, stop);
    // The release depends on the reservation and not on the stop's result, so a refused stop does
    // not leave the scanner reserved.
    if (reserved) ReleaseScanner(scanner->hostAdapterId, scanner->targetId);
    return stopped;
}

void ShowLevelStopRefused(CDialog& dialog) {
    FocusLevelControlIfNone(dialog, IDC_BUTTON_STOP);
    AfxMessageBox(AppIni().LoadStringEX(IDS_TEST_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
}

void ClearGainPeaks(CDialog& dialog) {
    for (UINT id : kGainPeakTexts) dialog.SetDlgItemText(static_cast<int>(id), "");
}

bool ShowGainPeaks(CDialog& dialog, CGainLevels* levels) {
    if (!levels || !levels->ReadPeaks()) return false;
    // The table lists the front texts first, so a count of 3 leaves the back texts untouched.
    const int shown = LevelScannerTwoSided(levels->m_pInfo) ? 6 : 3;
    for (int i = 0; i < shown; ++i) ShowLevelPeak(dialog, kGainPeakTexts[i], levels->peaks[i]);
    return true;
}

bool ShowLedPeaks(CDialog& dialog, CLedLevels* levels, const int (&words)[4]) {
    WORD peaks[8] = {};
    // The page is read unchecked (what did not come reads as zero): a read
    // that found the scanner gone shows no peaks and ends the measurement.
    if (!levels || !levels->ReadPeaks(peaks) || CmdScannerGone()) return false;
    // The four entries of words index the eight-word page and must lie in 0..7, which is not
    // checked here. With {0, 2, 4, 6} the front CIS text shows peaks[0] and the back CIS text
    // peaks[4].
    ShowLevelPeak(dialog, IDC_STATIC_FCISPEAK, peaks[words[0]]);
    ShowLevelPeak(dialog, IDC_STATIC_FDGPEAK, peaks[words[1]]);
    if (LevelScannerTwoSided(levels->m_pInfo)) {
        ShowLevelPeak(dialog, IDC_STATIC_BCISPEAK, peaks[words[2]]);
        ShowLevelPeak(dialog, IDC_STATIC_BDGPEAK, peaks[words[3]]);
    }
    return true;
}
