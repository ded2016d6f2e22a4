// The main window's actions that set the scanner's settings back: "Set
// Default..." (the user settings through CUDlgSetDefault), "Factory Reset"
// (every setting, optionally the panel language too), "Init. EEPROM..." and
// "Clean Imprinter". The destructive ones ask first; each refreshes what it
// changed.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CTestModeSettings.h"
#include "dialogs/settings/CUDlgLanguageInit.h"
#include "dialogs/settings/CUDlgSetDefault.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CUDlgLoadWrite.h"

namespace {

// Network connections are set up by their own tool; these actions send
// nothing over them.
constexpr BYTE kNetworkConnection = 6;

// Selectors of InitializeSettings.
constexpr BYTE kPrepareLanguageReset = 3;
constexpr BYTE kFactoryReset = 5;
constexpr BYTE kEraseEeprom = 0xFF;
// The panel language that makes the scanner ask for one at its next start.
constexpr BYTE kAskForLanguage = 0;
// The wait box tells the main window when it goes.
constexpr int kWaitBoxOwnerMainWindow = 2;
constexpr UINT kWaitBoxTextId = 1393;
constexpr WORD kImprinterCleaningValue = 100;

// A new sleep-timer record as the openers start it: sleep after 15
// minutes, power off after 30.
void StartValues(CSleepTimers& timers) {
    timers.sleepEnabled = 1;
    timers.sleepMinutes = 15;
    timers.powerOffEnabled = 1;
    timers.powerOffMinutes = 30;
}

// The window's reservation for one action: taken unless a handler holds
// it already. False when the scanner could not be reserved.
bool HoldScanner(CHarrowfeldDlg& window) {
    if (window.m_bReserved) return true;
    if (!ReserveScanner(&window.m_scanner)) return false;
    window.m_bReserved = 1;
    return true;
}

}  // namespace

void CHarrowfeldDlg::OnButtonResetDef() {
    ScopedPollStop poll(*this, IDC_BUTTON_RESET_DEF);
    CSleepTimers timers(&m_scanner);
    StartValues(timers);
    if (!CapabilityPageKnown() || !timers.Read()) {
        RefreshScannerStatus(0);
        poll.RestartWith(kPollRestartAfterRefreshMs);
        return;
    }
    CTestModeSettings testMode(&m_scanner);
    CUDlgSetDefault dlg;
    dlg.SetParam(&m_scanner, &m_counter, &timers, &testMode);
    dlg.DoModal();
    if (dlg.m_bDone != 1) return;
    RefreshCounterPanel();
    ShowUsbIdAndPowerOff();
}

void CHarrowfeldDlg::OnFactoryReset() {
    ScopedPollStop poll(*this, IDC_BUTTON_FACTORY_RESET);
    if (m_scanner.connectionKind == kNetworkConnection) {
        RefreshScannerStatus(0);
        return;
    }
    CSleepTimers timers(&m_scanner);
    StartValues(timers);
    if (!timers.Read()) {
        RefreshScannerStatus(0);
        poll.RestartWith(kPollRestartAfterRefreshMs);
        return;
    }

    CUDlgLanguageInit language;
    if (language.DoModal() == IDCANCEL) {
        RefreshScannerStatus(0);
        return;
    }
    const bool resetLanguage = language.m_nLangInit == BST_CHECKED;

    IMessageService& boxes = GetMessageService();
    const std::string caption = Text(IDS_CAUTION_FACTORY_RESET_CAPTION);
    constexpr UINT kAsk = MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING;
    if (boxes.ShowMessage(Text(IDS_CAUTION_FACTORY_RESET_1), caption, kAsk) != IDYES) return;
    if (boxes.ShowMessage(Text(IDS_CAUTION_FACTORY_RESET_2), caption, kAsk) != IDYES) return;

    // The scanner of codes 67-85 restarts; it is opened again as it was.
    const int brandKind = m_nOemMode;
    const int includeSpecial = m_bServiceMode;
    const int interfaceFilter = m_nInterface;
    const bool quiet = m_bFactorySwitch || m_settings.Aging;

    if (!HoldScanner(*this)) return;

    if (!quiet) {
        EnableWindow(FALSE);
        auto* box = new CUDlgLoadWrite(this);
        box->m_nOwnerKind = kWaitBoxOwnerMainWindow;
        m_pLoadWriteDlg = box;
        if (box->Create(this)) {
            box->SetWindowText(Text(IDS_TITLE_FACTORYRESET));
            box->SetDlgItemText(static_cast<int>(kWaitBoxTextId), Text(IDS_INITIALIZING));
        }
    }
    const auto closeWaitBox = [&] {
        if (quiet) return;
        if (auto* box = dynamic_cast<CUDlgLoadWrite*>(m_pLoadWriteDlg)) box->OnCancel();
        DeleteLoadWriteDlg();
        EnableWindow(TRUE);
    };

    if (resetLanguage) {
        const BYTE host = m_scanner.hostAdapterId;
        const BYTE target = m_scanner.targetId;
        if (!InitializeSettings(host, target, kPrepareLanguageReset) ||
            !SetPanelLanguage(host, target, kAskForLanguage)) {
            // The failed command has shown its message and released the scanner.
            m_bReserved = 0;
            closeWaitBox();
            return;
        }
    }

    // A scanner the command layer has said to be gone gets no box of the
    // reset's own after that one.
    if (!InitializeSettings(m_scanner.hostAdapterId, m_scanner.targetId, kFactoryReset)) {
        closeWaitBox();
        if (!CmdScannerGoneSaid()) AfxMessageBox(Text(IDS_INITIALIZE_FAILED), MB_ICONINFORMATION);
        m_bReserved = 0;  // the failed command has released the scanner
        return;
    }

    const bool restarts = m_scanner.IsModelCode67to85() != 0;
    const int back = WaitForScannerRestart(brandKind, includeSpecial, interfaceFilter, 0);
    // The restart command, or the reopening after it, found it gone.
    const bool goneSaid = CmdScannerGoneSaid();
    EndWaitCursor();  // the wait's, in quiet mode too
    // A scanner that restarted has dropped the reservation; one that did
    // not still holds it.
    if (!restarts && m_bReserved) ReleaseScanner(m_scanner.hostAdapterId, m_scanner.targetId);
    closeWaitBox();
    m_bReserved = 0;
    if (!quiet && !goneSaid)
        AfxMessageBox(Text(back == 1 ? IDS_STR_FACTORY_RESET_COMPLETE_OK : IDS_INITIALIZE_FAILED), MB_ICONINFORMATION);
    RefreshScannerStatus(0);
    FillScannerInfoPanel(0);
}

void CHarrowfeldDlg::OnButtonInitEeprom() {
    // Over the network the status is only refreshed, over what the display
    // shows: a refresh that keeps the old text (another program holds the
    // device lock) would leave a cleared display empty.
    if (m_scanner.connectionKind == kNetworkConnection) {
        ScopedPollStop poll(*this, IDC_BUTTON_INIT_EEPROM, ScopedPollStop::Display::Kept);
        RefreshScannerStatus(0);
        poll.RestartWith(kPollRestartAtOnceMs);
        return;
    }
    ScopedPollStop poll(*this, IDC_BUTTON_INIT_EEPROM);
    if (AfxMessageBox(Text(IDS_INIT_EEPROM), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        RefreshScannerStatus(0);
        return;
    }
    if (!HoldScanner(*this)) {
        poll.RestartWith(kPollRestartAtOnceMs);
        return;
    }
    if (!InitializeSettings(m_scanner.hostAdapterId, m_scanner.targetId, kEraseEeprom)) {
        m_bReserved = 0;  // the failed command has released the scanner
        RefreshScannerStatus(0);
        return;
    }
    if (m_scanner.IsModelCode67to85()) {
        const int back = WaitForScannerRestart(m_nOemMode, m_bServiceMode, m_nInterface, 0);
        EndWaitCursor();
        // The restart ended the old reservation either way.
        m_bReserved = 0;
        if (back != 1) {
            RefreshScannerStatus(0);
            return;
        }
        if (!HoldScanner(*this)) {
            poll.RestartWith(kPollRestartAtOnceMs);
            return;
        }
    }
    // The erased counters, without the paper-feed roller's.
    if (m_counter.Read(FALSE)) {
        const StringLoader load = [this](UINT id) { return Text(id); };
        SetDlgItemText(static_cast<int>(IDC_SYS_COUNT), m_counter.FormatSystemCounter());
        SetDlgItemText(static_cast<int>(IDC_FB_COUNT), m_counter.FormatFlatbedCounter());
        SetDlgItemText(static_cast<int>(IDC_WARN_CLEANING), m_counter.FormatCleanCountWithCaution(load));
        SetDlgItemText(static_cast<int>(IDC_WARN_REPLACE), m_counter.FormatReplaceCountWithCaution(load));
    }
    ShowUsbIdAndPowerOff();
    if (m_bReserved) ReleaseScanner(m_scanner.hostAdapterId, m_scanner.targetId);
    m_bReserved = 0;
    RefreshScannerStatus(0);
}

void CHarrowfeldDlg::OnButtonSetImprinter() {
    ScopedPollStop poll(*this, IDC_BUTTON_SET_IMPRINTER);
    if (!HoldScanner(*this)) {
        poll.RestartWith(kPollRestartAtOnceMs);
        return;
    }
    if (!StartImprinterCleaning(m_scanner.hostAdapterId, m_scanner.targetId, kImprinterCleaningValue)) {
        RefreshScannerStatus(0);
        m_bReserved = 0;  // the failed command has released the scanner
        poll.RestartWith(kPollRestartAtOnceMs);
        return;
    }
    if (m_bReserved) ReleaseScanner(m_scanner.hostAdapterId, m_scanner.targetId);
    m_bReserved = 0;
    AfxMessageBox(Text(IDS_STR_COMPLETE), MB_ICONINFORMATION);
    RefreshScannerStatus(0);
}
