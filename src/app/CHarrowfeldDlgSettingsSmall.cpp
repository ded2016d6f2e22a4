// The main window's small settings: "Paper Mode / Buzzer Setting...", "Feed
// speed..." and "Compatible Mode..." read the scanner, hand the values to
// their dialog and write what the user confirmed; "Cleaning Mode..." and
// "Individual setting..." open dialogs that talk to the scanner
// themselves. Nothing is written after a failed read or without OK.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/SettingLimits.h"
#include "dialogs/settings/CDlgCleaningMode.h"
#include "dialogs/settings/CDlgCompatibleMode.h"
#include "dialogs/settings/CDlgFeedSpeed.h"
#include "dialogs/settings/CDlgIndividualSetting.h"
#include "dialogs/settings/CDlgSetPaperSize.h"
#include "dialogs/settings/CUDlgSetBuzzerSetting.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// The models whose paper mode is not settable: the button sets their
// buzzer alone.
constexpr ModelCodeSet kBuzzerOnlyCodes{13, {17, 23}, 28, 29, 45, 46, 55, 56, 84, 85};

bool SetsBuzzerOnly(const CScannerInfo& scanner) {
    return kBuzzerOnlyCodes.Contains(scanner.modelCode) || scanner.IsModelCode57or59or60() ||
           scanner.IsModelCode58or61() || scanner.IsModelCode75to78();
}

// Buzzer bytes: 0 off, 1 on, 2 to 4 on with the volume low, middle, high.
constexpr BYTE kBuzzerOff = 0;
constexpr BYTE kBuzzerOn = 1;
constexpr BYTE kBuzzerLow = 2;
constexpr BYTE kBuzzerMiddle = 3;
constexpr BYTE kBuzzerHigh = 4;
// Paper bytes: 0 Letter, 1 and 2 A4.
constexpr BYTE kPaperLetter = 0;

// The buzzer dialog's radios for the byte the scanner holds.
void PresetBuzzer(CUDlgSetBuzzerSetting& dlg, BYTE buzzer, bool volume) {
    if (!volume) {
        dlg.m_nBuzzer = buzzer == kBuzzerOff ? 1 : 0;
        return;
    }
    switch (buzzer) {
    case kBuzzerOff: dlg.m_nBuzzer = 1; dlg.m_nVolume = 0; break;
    case kBuzzerLow: dlg.m_nBuzzer = 0; dlg.m_nVolume = 0; break;
    case kBuzzerHigh: dlg.m_nBuzzer = 0; dlg.m_nVolume = 2; break;
    default: dlg.m_nBuzzer = 0; dlg.m_nVolume = 1; break;  // kBuzzerMiddle: the read refuses any other
    }
}

// The byte the confirmed radios stand for; no on/off choice counts as on.
BYTE ChosenBuzzer(const CUDlgSetBuzzerSetting& dlg, bool volume) {
    if (dlg.m_nBuzzer == 1) return kBuzzerOff;
    if (!volume) return kBuzzerOn;
    switch (dlg.m_nVolume) {
    case 0: return kBuzzerLow;
    case 2: return kBuzzerHigh;
    default: return kBuzzerMiddle;
    }
}

// The speed simulation shows, by model.
constexpr ModelCodeSet kFastFeedCodes{33, 34};
constexpr ModelCodeSet kSlowFeedCodes{12, 14, 16, {25, 27}, 32};

// A compatible-model byte outside the values the scanner keeps is a bad
// reply: it is neither shown as a choice nor written back.
// True when the window refused it.
bool RefuseOutOfRange(CHarrowfeldDlg& window, bool inRange) {
    if (inRange) return false;
    AfxMessageBox(AppIni().LoadStringEX(IDS_SETTING_OUT_OF_RANGE), MB_OK | MB_ICONEXCLAMATION);
    window.RefreshScannerStatus(0);
    return true;
}

}  // namespace

void CHarrowfeldDlg::OnButtonSetDetectPapaerSize() {
    ScopedPollStop poll(*this, IDC_BUTTON_SET_DETECT_PAPAER_SIZE);
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;
    bool written = true;

    if (SetsBuzzerOnly(m_scanner)) {
        const bool volume = setting_limits::BuzzerHasVolume(m_scanner);
        BYTE buzzer = 0;
        BYTE buzzerSecond = 0;  // not edited here: written back as held
        if (!GetBuzzerPage(host, target, setting_limits::BuzzerHasVolume(m_scanner), &buzzer, &buzzerSecond)) {
            RefreshScannerStatus(0);
            return;
        }
        CUDlgSetBuzzerSetting dlg;
        dlg.m_pScanner = &m_scanner;
        PresetBuzzer(dlg, buzzer, volume);
        if (dlg.DoModal() != IDOK) return;
        const BYTE chosen = ChosenBuzzer(dlg, volume);
        {
            ScopedHandlerReservation reservation(*this);
            if (!reservation.Held()) return;
            written = SetBuzzerPage(host, target, chosen, buzzerSecond) != 0;
            if (written) m_scanner.SetBuzzer(chosen);
        }
        if (!written) RefreshScannerStatus(0);
        return;
    }

    BYTE paper = 0;
    BYTE buzzer = 0;
    BYTE buzzerSecond = 0;  // not edited here: written back as held
    if (!GetDetectPaperSize(host, target, &paper) ||
        !GetBuzzerPage(host, target, setting_limits::BuzzerHasVolume(m_scanner), &buzzer, &buzzerSecond)) {
        RefreshScannerStatus(0);
        return;
    }
    CDlgSetPaperSize dlg;
    dlg.m_nPaper = paper == kPaperLetter ? 1 : 0;
    dlg.m_nBuzzer = buzzer != kBuzzerOff ? 0 : 1;
    if (dlg.DoModal() != IDOK) return;
    const BYTE paperByte = dlg.m_nPaper == 0 ? 1 : 0;
    const BYTE buzzerByte = dlg.m_nBuzzer == 0 ? kBuzzerOn : kBuzzerOff;
    {
        ScopedHandlerReservation reservation(*this);
        if (!reservation.Held()) return;
        // A refused paper write leaves the buzzer as it is.
        written = SetDetectPaperSize(host, target, paperByte) != 0;
        if (written) {
            m_scanner.SetPaperDetectSize(paperByte);
            written = SetBuzzerPage(host, target, buzzerByte, buzzerSecond) != 0;
            if (written) m_scanner.SetBuzzer(buzzerByte);
        }
    }
    if (!written) RefreshScannerStatus(0);
}

void CHarrowfeldDlg::OnButtonFeedSpeed() {
    ScopedPollStop poll(*this, IDC_BUTTON_FEED_SPEED);
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;
    const int code = m_scanner.modelCode;
    const bool percent = setting_limits::FeedSpeedInPercent(m_scanner);
    // The model's own limits: the read refuses a speed outside them, and the
    // dialog offers and checks the same.
    const setting_limits::Range limits = setting_limits::FeedSpeed(m_scanner);

    m_scanner.EnterMaintenanceMode();
    WORD speed = 0;
    if (!GetFeedSpeedWithin(host, target, &speed, limits.lower, limits.upper)) return;
    if (SimulationMode) {
        if (kFastFeedCodes.Contains(code))
            speed = 1750;
        else if (kSlowFeedCodes.Contains(code))
            speed = 800;
        else
            speed = percent && !m_scanner.IsModelCode62to66() ? 100 : 0;
    }

    CDlgFeedSpeed dlg;
    dlg.m_pScanner = &m_scanner;
    dlg.m_nSpeed = speed;
    dlg.m_nMin = limits.lower;
    dlg.m_nMax = limits.upper;
    if (dlg.DoModal() != IDOK) return;

    m_scanner.EnterMaintenanceMode();
    bool written = false;
    {
        ScopedHandlerReservation reservation(*this);
        if (!reservation.Held()) return;
        written = SetFeedSpeed(host, target, static_cast<WORD>(dlg.m_nSpeed)) != 0;
    }
    if (!written) RefreshScannerStatus(0);
}

void CHarrowfeldDlg::OnButtonCpmpatibleMode() {
    ScopedPollStop poll(*this, IDC_BUTTON_CPMPATIBLE_MODE);
    const BYTE host = m_scanner.hostAdapterId;
    const BYTE target = m_scanner.targetId;
    BYTE deviceClass = 0;
    BYTE compatible = 0;
    if (!GetCompatibleMode(host, target, &deviceClass, &compatible)) {
        RefreshScannerStatus(0);
        return;
    }
    if (SimulationMode) {
        switch (m_scanner.modelCode) {
        case 12: deviceClass = compatible = 16; break;
        case 16: deviceClass = compatible = 18; break;
        case 14: deviceClass = compatible = 17; break;
        default: break;
        }
    }
    if (RefuseOutOfRange(*this, CDlgCompatibleMode::Lists(deviceClass, compatible))) return;
    CDlgCompatibleMode dlg;
    dlg.m_byDeviceClass = deviceClass;
    dlg.m_byCompatible = compatible;
    dlg.m_bServiceMode = m_bServiceMode;
    dlg.m_pScanner = &m_scanner;
    if (dlg.DoModal() != IDOK) return;
    // Sent without a reservation of its own, as the scanner takes it.
    if (!SetCompatibleMode(host, target, dlg.m_byCompatible)) {
        RefreshScannerStatus(0);
        return;
    }
    m_scanner.SetCompatibleIds(dlg.m_byCompatible, deviceClass);
    SetDlgItemText(static_cast<int>(IDC_COMPATIBLEMODE),
                   m_scanner.FormatCompatibleMode([this](UINT id) { return Text(id); }));
}

void CHarrowfeldDlg::OnButtonCleaningMode() {
    ScopedPollStop poll(*this, IDC_BUTTON_CLEANING_MODE);
    CDlgCleaningMode dlg;
    dlg.m_pScanner = &m_scanner;
    dlg.DoModal();
}

void CHarrowfeldDlg::OnButtonIndSpecial() {
    ScopedPollStop poll(*this, IDC_BUTTON_INDSPECIAL);
    CDlgIndSpecialSetting dlg;
    dlg.SetScanner(&m_scanner);
    dlg.DoModal();
}
