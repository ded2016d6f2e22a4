/*
 * Shows a scanner's roller timings, counters and related settings, and writes changes back.
 * OnInitDialog reads five settings objects, hides what the model lacks and closes the gaps.
 * Changed timings and cleared counters go to the scanner at once, while check boxes and lists wait
 * for OK, where ApplyMaintenanceSettings sends them one after another in one reservation.
 * m_bReserved records whether a reservation is held and is shared with the counter resets;
 * m_bReadAll blocks the OK write after an incomplete read. In start-up modes 1 and 3 the dialog
 * sends itself the button messages.
 */
#include "dialogs/settings/CUDlgRollerMaintenance.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/model/DebugSimulation.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/settings/CUDlgWarning.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/ValueRows.h"
#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"

namespace {

// HasThirdRow also needs a nonzero secondReplaceCounter, so these codes alone do not bring up the
// paper feed roller's row.
constexpr ModelCodeSet kSecondReplaceCodes{37, 38};

// The feed tray list, top to bottom: the byte each row writes.
struct HopperRow {
    BYTE value;
    UINT textId;
};
// A row's place is its list index, and value is the byte sent: index 0 sends 2, and a scanner
// holding 0 selects index 2.
constexpr HopperRow kHopperRows[] = {
    {2, IDS_STR_HOPPER_POSITION_HIGH},
    {1, IDS_STR_HOPPER_POSITION_MIDDLE},
    {0, IDS_STR_HOPPER_POSITION_LOW},
};
// The LCD lists: the panel counts from 1, the scanner from 0.
struct LcdRow {
    BYTE value;
    const char* text;
};
// Byte 4 is shown as "5" at index 0. The shared fallback, index 2, is the middle step "3" here but
// the low position in kHopperRows.
constexpr LcdRow kLcdRows[] = {{4, "5"}, {3, "4"}, {2, "3"}, {1, "2"}, {0, "1"}};
// The row chosen when the scanner's byte matches none.
constexpr int kFallbackRow = 2;

// Every control the technician could change, and OK: disabled when the
// scanner could not be read, so that nothing stale is written.
constexpr UINT kEditableControls[] = {
    IDC_STATIC_CLEAN_ROLLER_TITLE, IDC_EDIT_CLEANCYCLE, ID_BUTTON_CLEANCYCLE_CHANGE,
    IDC_STATIC_CLEAN_ROLLER_COUNT, IDC_EDIT_CLEANCYCLE2, ID_BUTTON_CLEANCYCLE_CLEAR,
    IDC_STATIC_REPLACE_PAPERFEED_TIMING_TITLE, IDC_EDIT_REPLACECYCLE, ID_BUTTON_RCYCLE_CHANGE,
    IDC_STATIC_AFTER_PAPERFEED_COUNTER_TITLE, IDC_EDIT_REPLACECYCLE2, ID_BUTTON_RCYCLE_CLEAR,
    IDC_STATIC_DOUBLEFEED_TIMING_TITLE, IDC_EDIT_REPLACECYCLE6, ID_BUTTON_RCYCLE_CHANGE2,
    IDC_STATIC_AFTER_DOUBLEFEED_COUNTER_TITLE, IDC_EDIT_REPLACECYCLE7, ID_BUTTON_RCYCLE_CLEAR2,
    IDC_CHECK1, IDC_CHECK2, IDC_CHECK3, IDC_STATIC_HOPPER_POSITION, IDC_COMBO_HOPPER_POSITION,
    IDC_STATIC_VOLUME, IDC_STATIC_LCD_CONTRAST, IDC_COMBO_LCD_CONTRAST, IDC_STATIC_LCD_BRIGHTNESS,
    IDC_COMBO_LCD_BRIGHTNESS, IDC_CHECK4, IDOK,
};

// The rows under the roller groups, top to bottom. A row whose controls are
// all hidden gives its height back: the rows below it, OK and Cancel move up.
struct LowerRow {
    UINT ids[3];
};
// CloseUpHiddenRows walks this backwards, so the order must follow the template from top to
// bottom. The brightness controls are not listed because they are shown only together with the
// contrast ones.
constexpr LowerRow kLowerRows[] = {
    {{IDC_CHECK3}},
    {{ID_BUTTON_CUSTOM_POSITION, IDC_STATIC_HOPPER_POSITION, IDC_COMBO_HOPPER_POSITION}},
    {{IDC_CHECK4}},
    {{IDC_STATIC_VOLUME, IDC_STATIC_LCD_CONTRAST, IDC_COMBO_LCD_CONTRAST}},
};

// The space a check-box row keeps above and below its box.
constexpr int kCheckRowGap = 2;

// Gives the place from the template, which stays the same after controls have been moved. The
// callers use the result unchecked, so the identifiers they pass must be in kTemplate.
const DialogControl* TemplateControl(const DialogTemplate& layout, UINT id) {
    for (const DialogControl& control : layout.controls)
        if (control.id == id) return &control;
    return nullptr;
}

}  // namespace

// The coordinates are also input to CloseUpHiddenRows, which works out the height of hidden rows
// from them; moving a control here changes those bands.
const DialogTemplate CUDlgRollerMaintenance::kTemplate = {
    "IDD_DLG_ROLLER_MAITENANCE", IDD_DLG_ROLLER_MAITENANCE, 328, 264, "Maintenance Setting", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_CLEAN_ROLLER_BOX, DlgCtl::GroupBox, "", 7, 4, 314, 60},
        {IDC_STATIC_CLEAN_ROLLER_TITLE, DlgCtl::Static, "&Clean Roller Timing:", 14, 17, 140, 8},
        {IDC_EDIT_CLEANCYCLE, DlgCtl::Edit, "", 160, 15, 70, 12, ES_READONLY | WS_TABSTOP},
        {ID_BUTTON_CLEANCYCLE_CHANGE, DlgCtl::PushButton, "C&hange...", 240, 14, 74, 14, WS_TABSTOP},
        {IDC_STATIC_CLEAN_ROLLER_COUNT, DlgCtl::Static, "After C&lean Roller Counter:", 14, 33, 140, 8},
        {IDC_EDIT_CLEANCYCLE2, DlgCtl::Edit, "", 160, 31, 70, 12, ES_READONLY | WS_TABSTOP},
        {ID_BUTTON_CLEANCYCLE_CLEAR, DlgCtl::PushButton, "Clear C&ounter", 240, 30, 74, 14, WS_TABSTOP},
        {IDC_CHECK1, DlgCtl::CheckBox, "Roller Cleaning &Notification", 14, 48, 200, 10, WS_TABSTOP},
        {IDC_STATIC_REPLACE_ROLLER_BOX, DlgCtl::GroupBox, "", 7, 66, 314, 98},
        {IDC_STATIC_REPLACE_PAPERFEED_TIMING_TITLE, DlgCtl::Static, "&Replace Roller Timing:", 14, 79, 140, 16},
        {IDC_EDIT_REPLACECYCLE, DlgCtl::Edit, "", 160, 77, 70, 12, ES_READONLY | WS_TABSTOP},
        {ID_BUTTON_RCYCLE_CHANGE, DlgCtl::PushButton, "Chan&ge...", 240, 76, 74, 14, WS_TABSTOP},
        {IDC_STATIC_AFTER_PAPERFEED_COUNTER_TITLE, DlgCtl::Static, "&After Replace Roller Counter:", 14, 97, 140,
         16},
        {IDC_EDIT_REPLACECYCLE2, DlgCtl::Edit, "", 160, 95, 70, 12, ES_READONLY | WS_TABSTOP},
        {ID_BUTTON_RCYCLE_CLEAR, DlgCtl::PushButton, "Clear Co&unter", 240, 94, 74, 14, WS_TABSTOP},
        {IDC_CHECK2, DlgCtl::CheckBox, "Roller Replacement No&tification", 14, 112, 200, 10, WS_TABSTOP},
        {IDC_STATIC_DOUBLEFEED_TIMING_TITLE, DlgCtl::Static, "R&eplace \"Paper Feed Roller\" Timing:", 14, 127,
         140, 16},
        {IDC_EDIT_REPLACECYCLE6, DlgCtl::Edit, "", 160, 125, 70, 12, ES_READONLY | WS_TABSTOP},
        {ID_BUTTON_RCYCLE_CHANGE2, DlgCtl::PushButton, "Change(&J)...", 240, 124, 74, 14, WS_TABSTOP},
        {IDC_STATIC_AFTER_DOUBLEFEED_COUNTER_TITLE, DlgCtl::Static,
         "After Replace \"Paper Feed Roller\" Counter:", 14, 145, 140, 16},
        {IDC_EDIT_REPLACECYCLE7, DlgCtl::Edit, "", 160, 143, 70, 12, ES_READONLY | WS_TABSTOP},
        {ID_BUTTON_RCYCLE_CLEAR2, DlgCtl::PushButton, "Clear Counter(&K)", 240, 142, 74, 14, WS_TABSTOP},
        {IDC_CHECK3, DlgCtl::CheckBox, "&Scanning Glass Cleaning Notification", 14, 168, 250, 10, WS_TABSTOP},
        {IDC_STATIC_HOPPER_POSITION, DlgCtl::Static, "Changing the Feed tray &position:", 14, 184, 140, 8},
        {IDC_COMBO_HOPPER_POSITION, DlgCtl::ComboBox, "", 160, 182, 70, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
        {ID_BUTTON_CUSTOM_POSITION, DlgCtl::PushButton, "Custom (&1)...", 240, 181, 74, 14,
         WS_TABSTOP | WS_DISABLED},
        {IDC_CHECK4, DlgCtl::CheckBox, "Reduce Operation Noise When &Feeding Documents", 14, 200, 250, 10,
         WS_TABSTOP},
        {IDC_STATIC_VOLUME, DlgCtl::GroupBox, "LCD (&O)", 7, 213, 314, 28},
        {IDC_STATIC_LCD_CONTRAST, DlgCtl::Static, "Contrast:", 14, 226, 50, 8},
        {IDC_COMBO_LCD_CONTRAST, DlgCtl::ComboBox, "", 66, 224, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDC_STATIC_LCD_BRIGHTNESS, DlgCtl::Static, "Brightness:", 130, 226, 50, 8},
        {IDC_COMBO_LCD_BRIGHTNESS, DlgCtl::ComboBox, "", 182, 224, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDC_BUTTON_FACTORY_RESET2, DlgCtl::PushButton, "Factory Reset (&Q)", 7, 245, 74, 14,
         WS_TABSTOP | WS_DISABLED},
        {IDOK, DlgCtl::PushButton, "OK", 217, 245, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 271, 245, 50, 14, WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control.
#define ROW(id) _res_def{id, "IDD_DLG_ROLLER_MAITENANCE", #id}
const _res_def CUDlgRollerMaintenance::kTexts[] = {
    _res_def{0, "IDD_DLG_ROLLER_MAITENANCE", "ID_TITLE"},
    _res_def{0, "IDD_DLG_ROLLER_MAITENANCE", "ID_FONT"},
    ROW(IDC_STATIC_CLEAN_ROLLER_BOX), ROW(IDC_STATIC_CLEAN_ROLLER_TITLE), ROW(IDC_EDIT_CLEANCYCLE),
    ROW(ID_BUTTON_CLEANCYCLE_CHANGE), ROW(IDC_STATIC_CLEAN_ROLLER_COUNT), ROW(IDC_EDIT_CLEANCYCLE2),
    ROW(ID_BUTTON_CLEANCYCLE_CLEAR), ROW(IDC_CHECK1), ROW(IDC_STATIC_REPLACE_ROLLER_BOX),
    ROW(IDC_STATIC_REPLACE_PAPERFEED_TIMING_TITLE), ROW(IDC_EDIT_REPLACECYCLE), ROW(ID_BUTTON_RCYCLE_CHANGE),
    ROW(IDC_STATIC_AFTER_PAPERFEED_COUNTER_TITLE), ROW(IDC_EDIT_REPLACECYCLE2), ROW(ID_BUTTON_RCYCLE_CLEAR),
    ROW(IDC_CHECK2), ROW(IDC_STATIC_DOUBLEFEED_TIMING_TITLE), ROW(IDC_EDIT_REPLACECYCLE6),
    ROW(ID_BUTTON_RCYCLE_CHANGE2), ROW(IDC_STATIC_AFTER_DOUBLEFEED_COUNTER_TITLE), ROW(IDC_EDIT_REPLACECYCLE7),
    ROW(ID_BUTTON_RCYCLE_CLEAR2), ROW(IDC_CHECK3), ROW(IDC_STATIC_HOPPER_POSITION),
    ROW(IDC_COMBO_HOPPER_POSITION), ROW(ID_BUTTON_CUSTOM_POSITION), ROW(IDC_CHECK4), ROW(IDC_STATIC_VOLUME),
    ROW(IDC_STATIC_LCD_CONTRAST), ROW(IDC_COMBO_LCD_CONTRAST), ROW(IDC_STATIC_LCD_BRIGHTNESS),
    ROW(IDC_COMBO_LCD_BRIGHTNESS), ROW(IDC_BUTTON_FACTORY_RESET2), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgRollerMaintenance::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgRollerMaintenance> CUDlgRollerMaintenance::kMessages = {
    ON_BN_CLICKED(ID_BUTTON_CLEANCYCLE_CHANGE, &CUDlgRollerMaintenance::OnButtonCleancycleChange),
    ON_BN_CLICKED(ID_BUTTON_RCYCLE_CHANGE, &CUDlgRollerMaintenance::OnButtonRcycleChange),
    ON_BN_CLICKED(ID_BUTTON_RCYCLE_CHANGE2, &CUDlgRollerMaintenance::OnButtonRcycleChange2),
    ON_BN_CLICKED(ID_BUTTON_CLEANCYCLE_CLEAR, &CUDlgRollerMaintenance::OnButtonCleancycleClear),
    ON_BN_CLICKED(ID_BUTTON_RCYCLE_CLEAR, &CUDlgRollerMaintenance::OnButtonRcycleClear),
    ON_BN_CLICKED(ID_BUTTON_RCYCLE_CLEAR2, &CUDlgRollerMaintenance::OnButtonRcycleClear2),
    ON_BN_CLICKED(IDC_CHECK1, &CUDlgRollerMaintenance::OnCheck),
    ON_BN_CLICKED(IDC_CHECK2, &CUDlgRollerMaintenance::OnCheck),
    ON_BN_CLICKED(IDC_CHECK3, &CUDlgRollerMaintenance::OnCheck),
    ON_BN_CLICKED(IDC_CHECK4, &CUDlgRollerMaintenance::OnCheck),
};
const MessageMapBase* CUDlgRollerMaintenance::GetMessageMap() const { return &kMessages; }

CUDlgRollerMaintenance::CUDlgRollerMaintenance(CWnd* parent) : CDialog(kTemplate, parent) {}

// The three timing members mirror the edits: on OK the cautions come from m_counter, so text in an
// edit is not what gets written. The bindings of the lists must exist before OnInitDialog fills
// them.
void CUDlgRollerMaintenance::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_CLEANCYCLE), m_nCleanCycle);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE), m_nReplaceCycle);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE6), m_nReplaceCycle2);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK1), m_nCleanNotify);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK2), m_nReplaceNotify);
    DDX_Control(dx, static_cast<int>(IDC_EDIT_CLEANCYCLE2), m_editCleanCount);
    DDX_Control(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE2), m_editReplaceCount);
    DDX_Control(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE7), m_editPaperFeedCount);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK3), m_nGlassNotify);
    DDX_Control(dx, static_cast<int>(IDC_COMBO_HOPPER_POSITION), m_comboHopper);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK4), m_nSoundOrAssist);
    DDX_Control(dx, static_cast<int>(IDC_COMBO_LCD_CONTRAST), m_comboContrast);
    DDX_Control(dx, static_cast<int>(IDC_COMBO_LCD_BRIGHTNESS), m_comboBrightness);
}

// Showing also enables, so a control disabled earlier comes back to life; that is why OnInitDialog
// disables the editable controls after its last call to this.
void CUDlgRollerMaintenance::ShowControls(std::initializer_list<UINT> ids, BOOL show) {
    for (UINT id : ids) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
            control->EnableWindow(show);
        }
    }
}

void CUDlgRollerMaintenance::EnableControls(std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids)
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
}

// A scanner that is missing or not valid gives a blank, so that a 0 in an edit means a count of
// zero.
void CUDlgRollerMaintenance::ShowNumber(UINT id, DWORD value) {
    SetDlgItemText(static_cast<int>(id), m_pScanner && m_pScanner->valid ? std::to_string(value) : "");
}

// The code set and the scanner's own value must both agree; display, timing changes and row
// closing all ask here, so they cannot disagree on the row.
bool CUDlgRollerMaintenance::HasThirdRow() const {
    return m_pScanner && kSecondReplaceCodes.Contains(m_pScanner->modelCode) && m_pScanner->secondReplaceCounter;
}

// Running without a scanner with the debug file's "show everything" switch.
// A scanner that was found shows and keeps its own values, whatever the
// debug file left behind says.
bool CUDlgRollerMaintenance::SimulationShowsAll() {
    if (SimulationMode != 1) return false;
    char model[DUMMY_MODEL_LEN + 1] = {};
    return LoadDummyModel(model) != 0 && DummyDispAll == 1;
}

// m_pScanner must be set before the dialog opens. The steps depend on their order: read, fill in,
// show or hide, close the gaps, disable after a failed read, and last the start-up clicks, which
// need a finished dialog.
BOOL CUDlgRollerMaintenance::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // The brightness controls start hidden and come back below if the scanner supports them; the
    // custom position button stays hidden.
    ShowControls({ID_BUTTON_CUSTOM_POSITION, IDC_STATIC_LCD_BRIGHTNESS, IDC_COMBO_LCD_BRIGHTNESS}, FALSE);

    // Every read is quiet; one that failed leaves nothing to change.
    bool readAll = m_counter.Attach(m_pScanner, TRUE) != 0;
    // Attach stands to the left of && so that it runs even when an earlier read failed; the other
    // way round, one failure would skip the rest and leave those objects unfilled.
    readAll = m_hopper.Attach(m_pScanner, TRUE) && readAll;
    readAll = m_lcd.Attach(m_pScanner, TRUE) && readAll;
    readAll = m_sound.Attach(m_pScanner, TRUE) && readAll;
    readAll = m_feedAssist.Attach(m_pScanner, TRUE) && readAll;
    m_bReadAll = readAll;

    CScannerInfo& scanner = *m_pScanner;
    m_showAll = SimulationShowsAll();
    // Sample values go in after the reads, which would overwrite them. The counts of 100 stay
    // below the cautions of 1000 and 350000, so OnCtlColor does not turn those cells yellow.
    if (m_showAll) {
        scanner.WrnDsp = 1;
        scanner.ScanningGrassWrnDsp = 1;
        m_counter.cleanWarningOff = 0;
        m_counter.paperFeedWarningOff = 0;
        m_counter.cleanCaution = 1000;
        m_counter.afterCleanCount = 100;
        m_counter.replaceCaution = 350000;
        m_counter.afterReplaceCount = 100;
        m_feedAssist.feedAssist = 1;
    }

    ShowNumber(IDC_EDIT_CLEANCYCLE, m_counter.cleanCaution);
    ShowNumber(IDC_EDIT_CLEANCYCLE2, m_counter.afterCleanCount);
    ShowNumber(IDC_EDIT_REPLACECYCLE, m_counter.replaceCaution);
    ShowNumber(IDC_EDIT_REPLACECYCLE2, m_counter.afterReplaceCount);

    if (HasThirdRow()) {
        ShowNumber(IDC_EDIT_REPLACECYCLE6, m_counter.paperFeedCaution);
        ShowNumber(IDC_EDIT_REPLACECYCLE7, m_counter.paperFeedCount);
        SetDlgItemText(static_cast<int>(IDC_STATIC_REPLACE_PAPERFEED_TIMING_TITLE),
                       ini.LoadStringEX(IDS_REP_DFP_ROLLER_TIMING));
        SetDlgItemText(static_cast<int>(IDC_STATIC_AFTER_PAPERFEED_COUNTER_TITLE),
                       ini.LoadStringEX(IDS_REP_ROLLER_TIMING3));
    } else {
        ShowControls({IDC_STATIC_DOUBLEFEED_TIMING_TITLE, IDC_STATIC_AFTER_DOUBLEFEED_COUNTER_TITLE}, FALSE);
        EnableControls({IDC_STATIC_DOUBLEFEED_TIMING_TITLE, IDC_STATIC_AFTER_DOUBLEFEED_COUNTER_TITLE}, TRUE);
        ShowControls({IDC_EDIT_REPLACECYCLE6, ID_BUTTON_RCYCLE_CHANGE2, IDC_EDIT_REPLACECYCLE7,
                      ID_BUTTON_RCYCLE_CLEAR2},
                     FALSE);
        // The group box is cut to end level with the bottom of the hidden first paper feed edit.
        // The live windows are measured because the template holds dialog units and MoveWindow
        // takes pixels.
        CWnd* box = GetDlgItem(static_cast<int>(IDC_STATIC_REPLACE_ROLLER_BOX));
        CWnd* edit = GetDlgItem(static_cast<int>(IDC_EDIT_REPLACECYCLE6));
        if (box && edit) {
            CRect boxRect;
            CRect editRect;
            box->GetWindowRect(&boxRect);
            edit->GetWindowRect(&editRect);
            // GetWindowRect gives screen coordinates, while MoveWindow places a child relative to
            // the dialog's client area.
            ScreenToClient(&boxRect);
            ScreenToClient(&editRect);
            box->MoveWindow(boxRect.left, boxRect.top, boxRect.Width(), editRect.bottom - boxRect.top);
        }
    }

    if (scanner.WrnDsp) {
        // The scanner stores a switch for off, so 0 becomes a ticked box; ApplyMaintenanceSettings
        // turns it round again before writing.
        CheckDlgButton(static_cast<int>(IDC_CHECK1), m_counter.cleanWarningOff == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(static_cast<int>(IDC_CHECK2),
                       m_counter.replaceWarningOff == 0 ? BST_CHECKED : BST_UNCHECKED);
    } else {
        ShowControls({IDC_CHECK1, IDC_CHECK2}, FALSE);
    }
    // The scanning glass switch travels in the third switch byte. Where the
    // box is hidden it still carries the switch the scanner holds, since OK
    // writes all three switches back from the boxes.
    CheckDlgButton(static_cast<int>(IDC_CHECK3), m_counter.paperFeedWarningOff == 0 ? BST_CHECKED : BST_UNCHECKED);
    if (!scanner.ScanningGrassWrnDsp) ShowControls({IDC_CHECK3}, FALSE);

    if (m_showAll) {
        ShowControls({IDC_STATIC_HOPPER_POSITION, IDC_COMBO_HOPPER_POSITION, IDC_STATIC_LCD_CONTRAST,
                      IDC_COMBO_LCD_CONTRAST},
                     TRUE);
        FillHopperPositionCombo();
        FillLcdCombos();
    } else {
        ShowControls({IDC_STATIC_HOPPER_POSITION, IDC_COMBO_HOPPER_POSITION}, scanner.HopperPositionSetting);
        if (scanner.HopperPositionSetting) FillHopperPositionCombo();
        // Codes 75 to 78 get no LCD group here whatever the contrast flag says.
        // ApplyMaintenanceSettings repeats this condition, so a change has to be made in both
        // places.
        const bool lcd = !scanner.IsModelCode75to78() && scanner.LCDContrastSetting;
        ShowControls({IDC_STATIC_VOLUME, IDC_STATIC_LCD_CONTRAST, IDC_COMBO_LCD_CONTRAST}, lcd);
        ShowControls({IDC_STATIC_LCD_BRIGHTNESS, IDC_COMBO_LCD_BRIGHTNESS}, lcd && scanner.LCDBrightnessSetting);
        if (lcd) FillLcdCombos();
    }

    // One check box serves two features, and its text says which. Where both are present, the
    // operating sound text and state are shown.
    if (scanner.SupReduceOperatingSound) {
        SetDlgItemText(static_cast<int>(IDC_CHECK4), ini.LoadStringEX(IDS_STR_REDUCEOPERATINGSOUND));
        CheckDlgButton(static_cast<int>(IDC_CHECK4), m_sound.operatingSound ? BST_CHECKED : BST_UNCHECKED);
    } else if (scanner.FeedAssist || m_showAll) {
        SetDlgItemText(static_cast<int>(IDC_CHECK4), ini.LoadStringEX(IDS_STR_FEEDASSIST));
        CheckDlgButton(static_cast<int>(IDC_CHECK4), m_feedAssist.feedAssist ? BST_CHECKED : BST_UNCHECKED);
    } else {
        ShowControls({IDC_CHECK4}, FALSE);
    }

    ShowControls({IDC_BUTTON_FACTORY_RESET2}, FALSE);

    // Looks at which controls are visible, so it has to follow the last ShowControls call.
    CloseUpHiddenRows();

    if (!readAll)
        for (UINT id : kEditableControls) EnableControls({id}, FALSE);

    // Mode 3 sends the replace clear, which finishes before SendMessage returns, and then posts
    // the clean clear, which waits for the message loop. The clean handler in turn posts OK, so
    // the order is replace, clean, OK. Mode 1 leaves out the first step.
    if (m_nMode == 3) SendMessage(WM_COMMAND, MAKEWPARAM(ID_BUTTON_RCYCLE_CLEAR, BN_CLICKED));
    if (m_nMode == 1 || m_nMode == 3) PostMessage(WM_COMMAND, MAKEWPARAM(ID_BUTTON_CLEANCYCLE_CLEAR, BN_CLICKED));
    return TRUE;
}

// Closes the bands the scanner's features left empty, lowest first so that
// each band is still where the template put it when it is taken out.
void CUDlgRollerMaintenance::CloseUpHiddenRows() {
    // Each band runs from the row's highest control to the top of the row below, starting at OK's
    // 245. The LCD row begins at 213 and gives 32 units, the noise check box at 200 gives 13, the
    // feed tray row at 181 gives 19, and the glass check box at 168 gives 13.
    int next = TemplateControl(kTemplate, IDOK)->y;
    for (auto row = std::rbegin(kLowerRows); row != std::rend(kLowerRows); ++row) {
        int top = next;
        bool shown = false;
        for (UINT id : row->ids) {
            if (id == 0) continue;
            top = std::min(top, TemplateControl(kTemplate, id)->y);
            const CWnd* window = GetDlgItem(static_cast<int>(id));
            // One visible control is enough to keep the row. The test uses the control's own style
            // flag, because the dialog may not be on screen yet.
            shown = shown || (window && (window->GetStyle() & WS_VISIBLE));
        }
        if (!shown) CloseUpBand(*this, kTemplate, top, next - top);
        next = top;
    }
    // Without the paper feed roller the replace group already ends at that
    // row's first edit; what it gave up closes too.
    if (!HasThirdRow()) {
        // With the template's numbers the box ends at 164 and the edit at 137, so what lies from
        // 164 down moves up by 27.
        const DialogControl* box = TemplateControl(kTemplate, IDC_STATIC_REPLACE_ROLLER_BOX);
        const DialogControl* edit = TemplateControl(kTemplate, IDC_EDIT_REPLACECYCLE6);
        CloseUpBand(*this, kTemplate, box->y + box->cy, (box->y + box->cy) - (edit->y + edit->cy));
    }
    // The notification switches, each the last row of its roller's group
    // (the replace switch's place also parts the two-line labels of the
    // replace rows from the paper feed roller's, so it stays with them).
    for (UINT id : {IDC_CHECK2, IDC_CHECK1}) {
        const CWnd* window = GetDlgItem(static_cast<int>(id));
        if (window && (window->GetStyle() & WS_VISIBLE)) continue;
        if (id == IDC_CHECK2 && HasThirdRow()) continue;
        const DialogControl* check = TemplateControl(kTemplate, id);
        // The band takes the 10-unit box and 2 units on each side: for IDC_CHECK2 at 112 that is
        // 110 to 124. Going from IDC_CHECK2 to IDC_CHECK1 keeps the lowest-first order.
        CloseUpBand(*this, kTemplate, check->y - kCheckRowGap, check->cy + 2 * kCheckRowGap);
    }
}

void CUDlgRollerMaintenance::FillHopperPositionCombo() {
    m_comboHopper.ResetContent();
    // The list is emptied before this test, so an unsupported list stays empty and has no
    // selection.
    if (!m_pScanner->HopperPositionSetting && !m_showAll) return;
    int selection = kFallbackRow;
    for (int i = 0; i < static_cast<int>(std::size(kHopperRows)); ++i) {
        m_comboHopper.AddString(AppIni().LoadStringEX(kHopperRows[i].textId));
        if (kHopperRows[i].value == m_hopper.hopperPosition) selection = i;
    }
    // The combo has no CBS_SORT style, so items keep the order of the table and the list index
    // equals the table index. ApplyMaintenanceSettings relies on that to find the byte.
    m_comboHopper.SetCurSel(selection);
}

void CUDlgRollerMaintenance::FillLcdCombos() {
    m_comboContrast.ResetContent();
    m_comboBrightness.ResetContent();
    const bool contrast = m_pScanner->LCDContrastSetting || m_showAll;
    const bool brightness = m_pScanner->LCDBrightnessSetting != 0;
    int contrastRow = kFallbackRow;
    int brightnessRow = kFallbackRow;
    for (int i = 0; i < static_cast<int>(std::size(kLcdRows)); ++i) {
        if (contrast) m_comboContrast.AddString(kLcdRows[i].text);
        if (brightness) m_comboBrightness.AddString(kLcdRows[i].text);
        // The match runs even for a list that is not filled; a contrast byte of 3 picks index 1,
        // shown as "4".
        if (kLcdRows[i].value == m_lcd.contrast) contrastRow = i;
        if (kLcdRows[i].value == m_lcd.brightness) brightnessRow = i;
    }
    if (contrast) m_comboContrast.SetCurSel(contrastRow);
    if (brightness) m_comboBrightness.SetCurSel(brightnessRow);
}

void CUDlgRollerMaintenance::OnCheck() { UpdateData(TRUE); }

// ---- Timings -----------------------------------------------------------------

void CUDlgRollerMaintenance::ChangeTimings(const UINT (&focusOrder)[3]) {
    // The three Change buttons open the same dialog with the current timings; they differ in where
    // the focus ends up. Any result but IDOK sends nothing from here.
    CUDlgWarning dlg;
    dlg.m_pScanner = m_pScanner;
    dlg.m_bMaintenance = 1;
    dlg.m_nCleanCycle = m_counter.cleanCaution;
    dlg.m_nReplaceCycle = m_counter.replaceCaution;
    if (HasThirdRow()) dlg.m_nReplaceCycle2 = m_counter.paperFeedCaution;
    if (dlg.DoModal() != IDOK) return;
    ApplyCautions(dlg.m_nCleanCycle, dlg.m_nReplaceCycle, dlg.m_nReplaceCycle2);
    // Focus moves through the list and stays on the last control that exists, so the caller puts
    // the counter of its own row at the end.
    for (UINT id : focusOrder)
        if (CWnd* edit = GetDlgItem(static_cast<int>(id))) edit->SetFocus();
}

void CUDlgRollerMaintenance::OnButtonCleancycleChange() {
    ChangeTimings({IDC_EDIT_REPLACECYCLE7, IDC_EDIT_REPLACECYCLE2, IDC_EDIT_CLEANCYCLE2});
}
void CUDlgRollerMaintenance::OnButtonRcycleChange() {
    ChangeTimings({IDC_EDIT_CLEANCYCLE2, IDC_EDIT_REPLACECYCLE7, IDC_EDIT_REPLACECYCLE2});
}
void CUDlgRollerMaintenance::OnButtonRcycleChange2() {
    ChangeTimings({IDC_EDIT_CLEANCYCLE2, IDC_EDIT_REPLACECYCLE2, IDC_EDIT_REPLACECYCLE7});
}

// A failed write has been reported by the command and left the counter
// object's cautions as they were, so the edits keep showing the old values.
void CUDlgRollerMaintenance::ApplyCautions(UINT clean, UINT replace, UINT third) {
    // Reads the scanner again first, because the write sends the warning switches or the paper
    // feed caution along with the new timings and they should be the current ones.
    m_counter.Attach(m_pScanner, TRUE);
    if (m_pScanner->WrnDsp) {
        // Box changes not yet confirmed with OK are not sent: the switches come from m_counter,
        // not from the check boxes.
        m_counter.WriteCautionsWithFlags(clean, replace, m_counter.cleanWarningOff, m_counter.replaceWarningOff,
                                         m_counter.paperFeedWarningOff);
    } else {
        // The page of codes 37-43 carries the paper-feed caution too: where
        // the dialog has no row for it, it goes back as the scanner holds it.
        m_counter.WriteCautions(clean, replace, HasThirdRow() ? third : m_counter.paperFeedCaution);
        if (HasThirdRow()) ShowNumber(IDC_EDIT_REPLACECYCLE6, m_counter.paperFeedCaution);
    }
    ShowNumber(IDC_EDIT_CLEANCYCLE, m_counter.cleanCaution);
    ShowNumber(IDC_EDIT_REPLACECYCLE, m_counter.replaceCaution);
}

// ---- Counters ----------------------------------------------------------------

void CUDlgRollerMaintenance::OnButtonCleancycleClear() {
    // Remembered before the reset so that a log entry needs a real change: 120 going to 0 is
    // logged, while a counter already at 0, or one not reset, is not.
    const DWORD before = m_counter.afterCleanCount;
    m_counter.Read(TRUE);
    // The reset gets m_bReserved by address; if it leaves a session open, OK goes on using it and
    // Cancel releases it.
    m_counter.ResetCleanRoller(TRUE, &m_bReserved);
    ShowNumber(IDC_EDIT_CLEANCYCLE2, m_counter.afterCleanCount);
    // The log decision rests on a fresh read rather than on what the reset left in the object.
    m_counter.Read(TRUE);
    if (before != 0 && m_counter.afterCleanCount == 0 && m_writeCounterResetLog) m_writeCounterResetLog(0);
    // The start-up modes end with OK whether or not the clear was confirmed.
    if (m_nMode == 1 || m_nMode == 3) PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
}

void CUDlgRollerMaintenance::OnButtonRcycleClear() {
    const DWORD before = m_counter.afterReplaceCount;
    m_counter.Read(TRUE);
    m_counter.ResetReplaceRoller(TRUE, &m_bReserved);
    ShowNumber(IDC_EDIT_REPLACECYCLE2, m_counter.afterReplaceCount);
    m_counter.Read(TRUE);
    if (before != 0 && m_counter.afterReplaceCount == 0 && m_writeCounterResetLog) m_writeCounterResetLog(1);
}

void CUDlgRollerMaintenance::OnButtonRcycleClear2() {
    // Logged as 1 as well, so the log call does not tell this roller from the other replaced one.
    const DWORD before = m_counter.paperFeedCount;
    m_counter.Read(TRUE);
    m_counter.ResetPaperFeedRoller(&m_bReserved);
    ShowNumber(IDC_EDIT_REPLACECYCLE7, m_counter.paperFeedCount);
    m_counter.Read(TRUE);
    if (before != 0 && m_counter.paperFeedCount == 0 && m_writeCounterResetLog) m_writeCounterResetLog(1);
}

// ---- OK and Cancel -------------------------------------------------------------

// Every write must go in for the dialog to close: the first one the scanner
// refuses has been reported, ended the session, and stops the rest.
BOOL CUDlgRollerMaintenance::ApplyMaintenanceSettings() {
    // What was not read is not written back: a start-up mode's own OK
    // reaches here even with OK disabled.
    if (!m_bReadAll) return 0;
    // Transfers the boxes before the scanner is reserved, so a refused transfer takes no
    // reservation.
    if (!UpdateData(TRUE)) return 0;
    // A reservation left by a counter reset is used again instead of taking a second one.
    if (!m_bReserved) {
        if (!ReserveScanner(m_pScanner)) return 0;
        m_bReserved = 1;
    }
    CScannerInfo& scanner = *m_pScanner;
    BOOL ok = 1;
    if (scanner.WrnDsp) {
        // Turned round from box to off switch: ticked gives 0. These are worked out into locals,
        // so the Attach below can refresh m_counter without losing the user's choice.
        const DWORD cleanOff = m_nCleanNotify ? 0 : 1;
        const DWORD replaceOff = m_nReplaceNotify ? 0 : 1;
        const DWORD glassOff = m_nGlassNotify ? 0 : 1;
        ok = m_counter.Attach(m_pScanner, FALSE);
        if (ok)
            ok = m_counter.WriteCautionsWithFlags(m_counter.cleanCaution, m_counter.replaceCaution, cleanOff,
                                                  replaceOff, glassOff);
    } else {
        // With no warning switches the cautions go back as m_counter holds them; the Change
        // buttons have already stored any new ones.
        ok = m_counter.WriteCautions(m_counter.cleanCaution, m_counter.replaceCaution, m_counter.paperFeedCaution);
    }
    if (ok && scanner.HopperPositionSetting) {
        const int row = m_comboHopper.GetCurSel();
        // GetCurSel is negative when nothing is selected; the byte read from the scanner then goes
        // back unchanged.
        if (row >= 0 && row < static_cast<int>(std::size(kHopperRows))) m_hopper.hopperPosition = kHopperRows[row].value;
        ok = m_hopper.Write();
    }
    if (ok && !scanner.IsModelCode75to78() && scanner.LCDContrastSetting) {
        const int contrastRow = m_comboContrast.GetCurSel();
        if (contrastRow >= 0 && contrastRow < static_cast<int>(std::size(kLcdRows)))
            m_lcd.contrast = kLcdRows[contrastRow].value;
        const int brightnessRow = m_comboBrightness.GetCurSel();
        // Without brightness support the byte read earlier stays in m_lcd and is written back
        // beside the contrast.
        if (scanner.LCDBrightnessSetting && brightnessRow >= 0 &&
            brightnessRow < static_cast<int>(std::size(kLcdRows)))
            m_lcd.brightness = kLcdRows[brightnessRow].value;
        ok = m_lcd.Write();
    }
    if (ok && scanner.SupReduceOperatingSound) {
        m_sound.operatingSound = m_nSoundOrAssist ? 1 : 0;
        ok = m_sound.Write();
    }
    if (ok && scanner.FeedAssist) {
        m_feedAssist.feedAssist = m_nSoundOrAssist ? 1 : 0;
        ok = m_feedAssist.Write();
    }
    // The steps above clear ok instead of returning, so a failure reaches this release too.
    if (m_bReserved) {
        ReleaseScanner(scanner.hostAdapterId, scanner.targetId);
        m_bReserved = 0;
    }
    return ok ? 1 : 0;
}

void CUDlgRollerMaintenance::OnOK() {
    if (ApplyMaintenanceSettings() != 1) return;
    if (!UpdateData(TRUE)) return;
    CDialog::OnOK();
}

void CUDlgRollerMaintenance::OnCancel() {
    // Gives back a session only; timings changed and counters cleared in the dialog have already
    // been written and are not undone.
    if (m_bReserved) {
        ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
        m_bReserved = 0;
    }
    CDialog::OnCancel();
}

// The counter cells turn yellow once a roller's counter has reached its
// caution; the normal colour is the one the cell had before, never the
// warning colour itself.
HBRUSH CUDlgRollerMaintenance::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, control, ctlColor);
    if (!dc || !control) return brush;
    bool due = false;
    switch (control->GetDlgCtrlID()) {
    // Reaching the caution is enough: 1000 against 1000 is marked, 999 is not.
    case static_cast<int>(IDC_EDIT_CLEANCYCLE2): due = m_counter.afterCleanCount >= m_counter.cleanCaution; break;
    case static_cast<int>(IDC_EDIT_REPLACECYCLE2):
        due = m_counter.afterReplaceCount >= m_counter.replaceCaution;
        break;
    case static_cast<int>(IDC_EDIT_REPLACECYCLE7): due = m_counter.paperFeedCount >= m_counter.paperFeedCaution; break;
    default: return brush;
    }
    const COLORREF current = dc->GetBkColor();
    // The context may still hold the yellow set here earlier; saving that as normal would leave a
    // cleared counter yellow.
    if (current != kWarningColour) m_normalColour = current;
    // SetBkColor colours the ground behind the text; the brush from the base class, returned
    // unchanged, fills the rest of the cell.
    dc->SetBkColor(due ? kWarningColour : m_normalColour);
    return brush;
}
