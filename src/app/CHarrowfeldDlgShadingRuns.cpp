// The main window's adjustment runs: the shading run with its resolution
// choice and the switch to the factory shading data meanwhile, simple
// shading, the chart adjustment of all positions, the user shading dialog
// and the shading checkers.
//
// A run switches the scanner to its factory shading data while it shades.
// Whatever way the run ends (finished, failed, cancelled by the user), a
// source that was switched is written back, the reservation the run took
// is released and the status poll restarts.
#include "app/AppResource.h"
#include "device/model/TestRunStop.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/CUDlgWifiRSSI.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CDlgShadingChecker.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/CUDlgShadingChecker_3318R.h"
#include "shading/CUDlgShadingResol.h"
#include "shading/CUDlgUserShading.h"

namespace {

// The runner's procedures started from here.
constexpr BYTE kProcedureAllPositions = 0;
constexpr BYTE kProcedureSimpleShading = 6;
constexpr BYTE kProcedureShading = 7;

// The shading source: the user's shading data (1) or the factory data (0).
constexpr BYTE kFactoryShading = 0;
constexpr BYTE kUserShading = 1;

// Models asked for resolutions (and, 62-66, paper sources) before a shading
// run, besides the families named at the check; 42 and 43 add 600 dpi grey.
constexpr ModelCodeSet kChooserModels{40, 41, 45, 46, 54, 84, 85};
constexpr ModelCodeSet kChooserWithGray{42, 43};
// Models whose shading source is switched for a shading run, besides the
// families named at the check.
constexpr ModelCodeSet kSourceModels{5, 6, 8, 10, {12, 14}, {16, 23}, {25, 29}, 32, {37, 43}, 45, 46, 55, 56, 84, 85};
// Of those, the ones whose shading run leaves the user's shading data
// alone: no warning before switching.
constexpr ModelCodeSet kNoOverwriteWarning{{37, 43}, 45, 46, 54, 84, 85};
// Models whose simple shading switches the shading source.
constexpr ModelCodeSet kSimpleShadingSourceModels{{12, 14}, {16, 23}, {25, 29}, 32, {37, 43}, 45, 46};
// The models of the line checker; the others use the coefficient checker.
constexpr ModelCodeSet kLineCheckerModels{54};

bool LaterFamilies(const CScannerInfo& s) {
    return s.IsModelCode62to66() || s.IsModelCode71to73() || s.IsModelCode74() || s.IsModelCode67to70() ||
           s.IsModelCode75to78() || s.IsModelCode79to83() || s.IsModelCode57or59or60() || s.IsModelCode58or61();
}

// The source the scanner holds, with the page's second byte, which no run
// edits and every source write carries back as held. A read that failed,
// came back without both bytes, or answered outside 0 and 1 (a bad reply),
// gives none: the run then neither switches the source nor puts one back.
bool ReadShadingSource(BYTE host, BYTE target, BYTE& source, BYTE& second) {
    return GetShadingSourcePage(host, target, &source, &second, 0) == 1;
}

// A command that failed on a scanner gone has been said by the command
// layer: no second box.
void ShowAdjustFailed() {
    if (CmdScannerGone()) return;
    AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_FAILED), MB_OK | MB_ICONSTOP);
}

// The choices a shading run hands to the runner.
struct ShadingChoices {
    int with300dpi = 0;
    int with600dpi = 0;
    int with600dpiGray = 0;
    int adf = 0;
    int flatbed = 0;
};

// The window's reservation, taken only when it holds none; true when held.
bool ReserveForWindow(CHarrowfeldDlg& window) {
    if (window.m_bReserved) return true;
    if (!ReserveScanner(&window.m_scanner)) return false;
    window.m_bReserved = 1;
    return true;
}

void ReleaseForWindow(CHarrowfeldDlg& window) {
    if (!window.m_bReserved) return;
    ReleaseScanner(window.m_scanner.hostAdapterId, window.m_scanner.targetId);
    window.m_bReserved = 0;
}

// The source a run switched goes back as a stop is sent: reserved, and once
// more reserved anew after a refusal. Refused twice, a box says the scanner
// was not switched back; a scanner gone is sent nothing more.
void PutSourceBack(CHarrowfeldDlg& window, BYTE source, BYTE second) {
    if (CmdScannerGone()) return;
    const BYTE host = window.m_scanner.hostAdapterId;
    const BYTE target = window.m_scanner.targetId;
    BOOL reserved = window.m_bReserved && ScannerReserved ? TRUE : FALSE;
    const bool back = StopTestRun(window.m_scanner, reserved,
                                  [&] { return SetShadingSourcePage(host, target, source, second) != 0; });
    window.m_bReserved = reserved ? 1 : 0;
    if (!back && !CmdScannerGone())
        AfxMessageBox(AppIni().LoadStringEX(IDS_USER_SHADING_SOURCE_KEPT), MB_OK | MB_ICONEXCLAMATION);
}

// Releases whatever the window holds reserved when the handler ends.
class ReleaseAtEnd {
public:
    explicit ReleaseAtEnd(CHarrowfeldDlg& window) : m_window(window) {}
    ~ReleaseAtEnd() { ReleaseForWindow(m_window); }
    ReleaseAtEnd(const ReleaseAtEnd&) = delete;
    ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

private:
    CHarrowfeldDlg& m_window;
};

}  // namespace

void CHarrowfeldDlg::RunShadingAdjustment(int kind) {
    // Stops the poll and clears the display now; restarts with 10 ms on
    // every way out, after the reservation below has been released.
    ScopedPollStop poll(*this, IDC_BUTTON_SHADING);
    const BOOL engineering = (m_bFactorySwitch || m_settings.Aging) ? TRUE : FALSE;
    const int code = m_scanner.modelCode;
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;

    ShadingChoices choices;
    const bool paperSources = m_scanner.IsModelCode62to66() != FALSE;
    if (kChooserModels.Contains(code) || kChooserWithGray.Contains(code) || LaterFamilies(m_scanner) ||
        m_scanner.IsModelCode47to53()) {
        CUDlgShadingResol chooser(this);
        chooser.m_pScanner = &m_scanner;
        if (paperSources && engineering) {
            // The button has fixed the paper source: Shading the sheet
            // feeder, Simple Shading the flatbed.
            chooser.m_bHidePaperSource = 1;
            if (kind == 1) {
                chooser.m_bAdf = 1;
                chooser.m_bFlatbed = 0;
            } else if (kind == 2) {
                chooser.m_bAdf = 0;
                chooser.m_bFlatbed = 1;
            }
        }
        if (chooser.DoModal() != IDOK) return;
        choices.with300dpi = chooser.m_b300dpi;
        choices.with600dpi = chooser.m_b600dpi;
        if (kChooserWithGray.Contains(code)) {
            choices.with600dpiGray = chooser.m_b600dpiGray;
            if (!choices.with300dpi && !choices.with600dpi && !choices.with600dpiGray) return;
        } else if (!choices.with300dpi && !choices.with600dpi) {
            return;
        }
        if (paperSources) {
            choices.adf = chooser.m_bAdf;
            choices.flatbed = chooser.m_bFlatbed;
            if (!choices.adf && !choices.flatbed) return;
        }
    }

    // Whatever the run leaves reserved is released before the poll restarts.
    ScopedHandlerReservation reservation(*this);
    if (!reservation.Held()) return;

    CUDlgAutoAdjust runner(this);
    runner.SetParam(kProcedureShading, &m_scanner, engineering, 0, 0, &m_bReserved);
    runner.m_pSettings = &m_settings;
    runner.m_b300dpi = choices.with300dpi;
    runner.m_b600dpi = choices.with600dpi;
    runner.m_b600dpiGray = choices.with600dpiGray;
    runner.m_bAdf = choices.adf;
    runner.m_bFlatbed = choices.flatbed;

    BYTE source = 0;
    BYTE second = 0;
    bool switched = false;
    if (kSourceModels.Contains(code) || LaterFamilies(m_scanner)) {
        if (!ReserveForWindow(*this)) return;
        if (!ReadShadingSource(host, target, source, second)) {
            ReleaseForWindow(*this);
            ShowAdjustFailed();
            return;
        }
        if (source == kUserShading && !m_settings.Shipment && !kNoOverwriteWarning.Contains(code) &&
            !LaterFamilies(m_scanner)) {
            // The scanner is free while the user decides. A scanner the
            // release found gone is asked nothing: the reservation below
            // says it is gone.
            ReleaseForWindow(*this);
            if (!CmdScannerGone() &&
                AfxMessageBox(AppIni().LoadStringEX(IDS_MSG_SHADING_OVERWRITE_USER), MB_OKCANCEL | MB_ICONQUESTION) !=
                    IDOK)
                return;
        }
        if (!ReserveForWindow(*this)) return;
        if (!SetShadingSourcePage(host, target, kFactoryShading, second)) {
            ReleaseForWindow(*this);
            ShowAdjustFailed();
            return;
        }
        switched = source != kFactoryShading;
    }

    runner.DoModal();

    // The user's shading data comes back into use however the run ended:
    // a failed or cancelled run must not leave the scanner on its factory
    // data without the user knowing. A scanner gone is sent nothing more.
    if (switched) {
        PutSourceBack(*this, source, second);
        ReleaseForWindow(*this);
    }
}

void CHarrowfeldDlg::OnButtonShading() {
    const BOOL engineering = (m_bFactorySwitch || m_settings.Aging) ? TRUE : FALSE;
    RunShadingAdjustment(m_scanner.IsModelCode62to66() && engineering ? 1 : 0);
}

void CHarrowfeldDlg::OnButtonEasyShading() {
    ScopedPollStop poll(*this, IDC_BUTTON_EASY_SHADING);
    if (m_scanner.IsModelCode62to66()) {
        // Simple shading of these models is the flatbed's shading run, for
        // engineering only.
        if (m_bFactorySwitch || m_settings.Aging) RunShadingAdjustment(2);
        return;
    }
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;

    // Released, whatever the runner left, before the poll restarts.
    ReleaseAtEnd release(*this);

    BYTE source = 0;
    BYTE second = 0;
    bool switched = false;
    if (kSimpleShadingSourceModels.Contains(m_scanner.modelCode)) {
        // The source is a setting written like any other: under the
        // window's reservation, which the runner then takes over.
        if (!ReserveForWindow(*this)) return;
        if (!ReadShadingSource(host, target, source, second) ||
            !SetShadingSourcePage(host, target, kFactoryShading, second)) {
            ReleaseForWindow(*this);
            ShowAdjustFailed();
            return;
        }
        switched = source != kFactoryShading;
    }

    CUDlgAutoAdjust runner(this);
    runner.SetParam(kProcedureSimpleShading, &m_scanner, 0, 0, 0, &m_bReserved);
    runner.DoModal();

    // As for the shading run: the source is restored however the run ended.
    if (switched) PutSourceBack(*this, source, second);
}

void CHarrowfeldDlg::OnButtonAutoAdjust() {
    ScopedPollStop poll(*this, IDC_BUTTON_AUTOADJUST);
    ScopedHandlerReservation reservation(*this);
    if (!reservation.Held()) return;
    CUDlgAutoAdjust runner(this);
    runner.SetParam(kProcedureAllPositions, &m_scanner, 0, 0, 0, &m_bReserved);
    runner.DoModal();
}

// The dialog holds its own reservation while it runs.
void CHarrowfeldDlg::OnButtonUserShading() {
    ScopedPollStop poll(*this, IDC_BUTTON_USER_SHADING);
    CUDlgUserShading dlg(this);
    dlg.m_pScannerInfo = &m_scanner;
    dlg.DoModal();
}

void CHarrowfeldDlg::OnButtonChadingCheckTest() {
    if (m_scanner.IsModelCode47to53() || kLineCheckerModels.Contains(m_scanner.modelCode)) {
        ScopedPollStop poll(*this, IDC_BUTTON_CHADING_CHECK_TEST);
        CUDlgShadingChecker_3318R dlg(this);
        dlg.SetScanner(&m_scanner);
        dlg.DoModal();
        return;
    }
    // The wireless models search the strongest signal here.
    if (m_scanner.HasWirelessLan()) {
        ScopedPollStop poll(*this, IDC_BUTTON_CHADING_CHECK_TEST);
        CUDlgWifiRSSI dlg(this);
        dlg.m_pScanner = &m_scanner;
        const bool ownBrand = m_scanner.brandKind == 0 || m_scanner.brandKind == 1;
        if (m_settings.SimpleShading || (m_bServiceMode && ownBrand))
            dlg.m_bSuppressWaitBox = m_bFactorySwitch ? TRUE : FALSE;
        dlg.DoModal();
        return;
    }
    ScopedPollStop poll(*this, IDC_BUTTON_CHADING_CHECK_TEST);
    CDlgShadingChecker dlg(this);
    dlg.SetScanner(&m_scanner);
    dlg.DoModal();
}
