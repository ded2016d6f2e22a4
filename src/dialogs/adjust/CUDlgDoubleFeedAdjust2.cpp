/*
 * Shows the double-feed send levels and the frequency choice, lets them be typed, stepped with
 * arrows or measured by a run, and hands them back in public members. OnInitDialog hides and locks
 * controls by scanner model, and DoDataExchange carries values between members and controls in
 * both directions. A run marks the fields it may have changed in m_notReadBack; TakeReadBack fills
 * marked fields from the scanner's record and clears their marks, and OnOK tries again while a
 * mark remains. m_bReserved tells whether a scanner session is still open, so that OnOK and
 * OnCancel can end it before closing.
 */
#include "dialogs/adjust/CUDlgDoubleFeedAdjust2.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/DoubleFeedFrequency.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/AdjustResource.h"
#include "imaging/CAdjustValues.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CUDlgAutoAdjust.h"

namespace {

// The range check, the spin ranges and the clamp in StepLevel share these two bounds, so an arrow
// cannot produce a level that the next exchange would refuse.
constexpr int kMinLevel = 0;
constexpr int kMaxLevel = 255;
constexpr BYTE kSensorAdjustMode = 11;
// For this model code the paper exit is queried before a run, and an answer of 1 stops the run
// before the scanner is reserved.
constexpr BYTE kRearExitModel = 54;
using double_feed::kFixedFrequencyCode;
using double_feed::kFrequencyModels;
using double_feed::kNineStepItems;
using double_feed::kThreeStepItems;

// Models whose three channels are all locked with the locked levels.
constexpr ModelCodeSet kThreeChannelModels{{19, 21}};
// Models asked for the test paper before the adjustment.
constexpr ModelCodeSet kPaperPromptModels{{17, 23}};

// The families whose send levels are editable only on development request.
bool DevelopmentOnlyFamilies(const CScannerInfo& s) {
    // For these families m_bChangeEnable alone decides whether the levels can be edited;
    // OnInitDialog does not look at m_bChangeDisable for them.
    return s.IsModelCode57or59or60() || s.IsModelCode58or61() || s.IsModelCode71to73() || s.IsModelCode74() ||
           s.IsModelCode67to70() || s.IsModelCode75to78() || s.IsModelCode79to83() || s.IsModelCode62to66();
}

constexpr UINT kOuterChannels[] = {IDC_STATIC_FD_LEFT_TITLE, IDC_EDIT_SENDLEVEL_LEFT, IDC_SPIN_SENDLEVEL_LEFT,
                                   IDC_STATIC_FD_RIGHT_TITLE, IDC_EDIT_SENDLEVEL_RIGHT, IDC_SPIN_SENDLEVEL_RIGHT};
// The titles of the two inner columns are not listed, so hiding or showing these channels leaves
// those statics untouched; the template gives them empty text.
constexpr UINT kInnerChannels[] = {IDC_EDIT_SENDLEVEL_LEFTCENTER, IDC_SPIN_SENDLEVEL_LEFTCENTER,
                                   IDC_EDIT_SENDLEVEL_RIGHTCENTER, IDC_SPIN_SENDLEVEL_RIGHTCENTER};

// The fields that the read-back after an automatic adjustment fills, in
// the order of m_notReadBack; the frequency last.
constexpr int CUDlgDoubleFeedAdjust2::*kReadBackFields[] = {
    &CUDlgDoubleFeedAdjust2::m_nLeft,        &CUDlgDoubleFeedAdjust2::m_nCenter,
    &CUDlgDoubleFeedAdjust2::m_nRight,       &CUDlgDoubleFeedAdjust2::m_nLeftCenter,
    &CUDlgDoubleFeedAdjust2::m_nRightCenter, &CUDlgDoubleFeedAdjust2::m_nFrequency,
};
// Index of m_nFrequency in kReadBackFields. The five levels before it (0 to 4) line up with
// channels[] in TakeReadBack, so a new level must be added in both lists and this index moved.
constexpr std::size_t kFrequencyField = 5;

// UDS_AUTOBUDDY pairs a spin with the control just before it in the z-order, so in the template
// each spin has to follow its own edit directly. UDS_SETBUDDYINT lets the spin write its position
// into that edit.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kEditStyle = ES_NUMBER | WS_TABSTOP;

}  // namespace

// Columns from left to right as the channels sit across the feed path.
const DialogTemplate CUDlgDoubleFeedAdjust2::kTemplate = {
    "IDD_DLG_DOUBLEFEED_ADJUST2", IDD_DLG_DOUBLEFEED_ADJUST2, 262, 104, "Double feed detector",
    {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_FD_LEFT_TITLE, DlgCtl::Static, "Left", 58, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_LEFTCENTER_TITLE, DlgCtl::Static, "", 98, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_CENTER_TITLE, DlgCtl::Static, "Center", 138, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_RIGHTCENTER_TITLE, DlgCtl::Static, "", 178, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_FD_RIGHT_TITLE, DlgCtl::Static, "Right", 218, 8, 38, 8, SS_CENTER},
        {IDC_STATIC_SEND_LEVEL, DlgCtl::Static, "S&end Level:", 7, 22, 48, 8},
        {IDC_EDIT_SENDLEVEL_LEFT, DlgCtl::Edit, "", 58, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_LEFT, DlgCtl::Spin, "", 86, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_LEFTCENTER, DlgCtl::Edit, "", 98, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_LEFTCENTER, DlgCtl::Spin, "", 126, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_CENTER, DlgCtl::Edit, "", 138, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_CENTER, DlgCtl::Spin, "", 166, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_RIGHTCENTER, DlgCtl::Edit, "", 178, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_RIGHTCENTER, DlgCtl::Spin, "", 206, 20, 10, 12, kSpinStyle},
        {IDC_EDIT_SENDLEVEL_RIGHT, DlgCtl::Edit, "", 218, 20, 38, 12, kEditStyle},
        {IDC_SPIN_SENDLEVEL_RIGHT, DlgCtl::Spin, "", 246, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_FREQUENCY_TITLE, DlgCtl::Static, "&Frequency:", 7, 44, 48, 8},
        {IDC_COMBO_FREQUENCY, DlgCtl::ComboBox, "", 58, 42, 60, 90, CBS_DROPDOWNLIST | WS_TABSTOP},
        {IDC_BUTTON_AUTOFVADJUST, DlgCtl::PushButton, "&Adjust Automatically", 7, 62, 110, 14, WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 151, 83, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 205, 83, 50, 14, WS_TABSTOP},
    }};

// The macro turns the identifier itself into the language-file key, so renaming a control id also
// changes the key that is looked up.
#define ROW(id) _res_def{id, "IDD_DLG_DOUBLEFEED_ADJUST2", #id}
// OnInitDialog relies on the order: entry 0 is the title, entry 1 the font, and the control rows
// start at index 2.
const _res_def CUDlgDoubleFeedAdjust2::kTexts[] = {
    _res_def{0, "IDD_DLG_DOUBLEFEED_ADJUST2", "ID_TITLE"},
    _res_def{0, "IDD_DLG_DOUBLEFEED_ADJUST2", "ID_FONT"},
    ROW(IDC_STATIC_FD_LEFT_TITLE), ROW(IDC_STATIC_FD_CENTER_TITLE), ROW(IDC_STATIC_FD_RIGHT_TITLE),
    ROW(IDC_STATIC_FD_LEFTCENTER_TITLE), ROW(IDC_STATIC_FD_RIGHTCENTER_TITLE), ROW(IDC_STATIC_SEND_LEVEL),
    ROW(IDC_STATIC_FREQUENCY_TITLE), ROW(IDC_BUTTON_AUTOFVADJUST), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgDoubleFeedAdjust2::kTextCount = static_cast<int>(std::size(kTexts));

// The edits' focus changes need no handler: the values are taken on OK.
const MessageMap<CUDlgDoubleFeedAdjust2> CUDlgDoubleFeedAdjust2::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_AUTOFVADJUST, &CUDlgDoubleFeedAdjust2::OnButtonAutofvadjust),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_LEFT, &CUDlgDoubleFeedAdjust2::OnDeltaposLeft),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_CENTER, &CUDlgDoubleFeedAdjust2::OnDeltaposCenter),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_RIGHT, &CUDlgDoubleFeedAdjust2::OnDeltaposRight),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_LEFTCENTER, &CUDlgDoubleFeedAdjust2::OnDeltaposLeftCenter),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_SENDLEVEL_RIGHTCENTER, &CUDlgDoubleFeedAdjust2::OnDeltaposRightCenter),
};
const MessageMapBase* CUDlgDoubleFeedAdjust2::GetMessageMap() const { return &kMessages; }

CUDlgDoubleFeedAdjust2::CUDlgDoubleFeedAdjust2(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CUDlgDoubleFeedAdjust2::KeepsFrequency(int modelCode) { return kFrequencyModels.Contains(modelCode); }

// Chooses both the combo's item list and the table that converts between index and code, so the
// two stay in step. Without a scanner the three-step list applies.
bool CUDlgDoubleFeedAdjust2::NineSteps() const { return m_pScanner && m_pScanner->doubleFeedFrequencyFlag == 1; }

bool CUDlgDoubleFeedAdjust2::FixedFrequency() const { return double_feed::HasFixedFrequency(m_pScanner); }

BYTE CUDlgDoubleFeedAdjust2::GetFrequencyCode() const {
    // The fixed case is answered before the index is looked up, because m_nFrequency then holds a
    // mere 0 and not a choice.
    if (FixedFrequency()) return kFixedFrequencyCode;
    return double_feed::StepCodeAt(m_nFrequency, NineSteps());
}

void CUDlgDoubleFeedAdjust2::SetFrequencyCode(BYTE code) {
    if (FixedFrequency()) {
        // Not -1: OnOK refuses to close on -1, and with a fixed frequency the combo is hidden, so
        // nobody could choose an item.
        m_nFrequency = 0;
        return;
    }
    const int index = double_feed::StepIndexOf(code, NineSteps());
    // m_nFrequency stays as it was. If it was still -1, OnOK keeps the dialog open until an item
    // is chosen.
    if (index < 0) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_ERR_FREQUENCY), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nFrequency = index;
}

// Hidden channels are exchanged and range-checked like visible ones, so the opener has to supply a
// level from 0 to 255 for them as well. Each check directly follows the transfer of the same
// field, as MFC's exchange convention demands.
void CUDlgDoubleFeedAdjust2::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, IDC_COMBO_FREQUENCY, m_comboFrequency);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_LEFT, m_spinLeft);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_CENTER, m_spinCenter);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_RIGHT, m_spinRight);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_LEFTCENTER, m_spinLeftCenter);
    DDX_Control(dx, IDC_SPIN_SENDLEVEL_RIGHTCENTER, m_spinRightCenter);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_LEFT), m_nLeft);
    ini.DDV_MinMaxInt(dx, m_nLeft, kMinLevel, kMaxLevel);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_CENTER), m_nCenter);
    ini.DDV_MinMaxInt(dx, m_nCenter, kMinLevel, kMaxLevel);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_RIGHT), m_nRight);
    ini.DDV_MinMaxInt(dx, m_nRight, kMinLevel, kMaxLevel);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_FREQUENCY), m_nFrequency);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_LEFTCENTER), m_nLeftCenter);
    ini.DDV_MinMaxInt(dx, m_nLeftCenter, kMinLevel, kMaxLevel);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_SENDLEVEL_RIGHTCENTER), m_nRightCenter);
    ini.DDV_MinMaxInt(dx, m_nRightCenter, kMinLevel, kMaxLevel);
}

// Showing also enables and hiding also disables: a control that is hidden but enabled can still be
// reached through a keyboard mnemonic such as that of the frequency title. Because showing
// enables, locks must be applied after the last call that shows a control.
void CUDlgDoubleFeedAdjust2::ShowControl(UINT id, BOOL show) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show);
    }
}

void CUDlgDoubleFeedAdjust2::EnableControl(UINT id, BOOL enable) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
}

BOOL CUDlgDoubleFeedAdjust2::OnInitDialog() {
    // Comes first because the exchange it starts attaches the combo and spin members used below.
    CDialog::OnInitDialog();
    for (const char* item : kThreeStepItems) m_comboFrequency.AddString(item);
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // The inner channels start hidden and are shown again further down if the scanner has the
    // five-channel layout.
    for (UINT id : kInnerChannels) ShowControl(id, FALSE);

    const int code = m_pScanner ? m_pScanner->modelCode : 0;
    const bool offersFrequency = kFrequencyModels.Contains(code) && !FixedFrequency();
    if (!offersFrequency) {
        ShowControl(IDC_COMBO_FREQUENCY, FALSE);
        ShowControl(IDC_STATIC_FREQUENCY_TITLE, FALSE);
        // With no frequency to choose, a leftover -1 would make OnOK refuse to close.
        m_nFrequency = 0;
    }

    if (!m_pScanner || !double_feed::HasSideChannels(*m_pScanner))
        for (UINT id : kOuterChannels) ShowControl(id, FALSE);
    if (m_pScanner && CDoubleFeedSensor::FiveChannelLayout(*m_pScanner))
        for (UINT id : kInnerChannels) ShowControl(id, TRUE);

    constexpr UINT kAllLevels[] = {IDC_EDIT_SENDLEVEL_LEFT, IDC_SPIN_SENDLEVEL_LEFT, IDC_EDIT_SENDLEVEL_CENTER,
                                   IDC_SPIN_SENDLEVEL_CENTER, IDC_EDIT_SENDLEVEL_RIGHT, IDC_SPIN_SENDLEVEL_RIGHT,
                                   IDC_EDIT_SENDLEVEL_LEFTCENTER, IDC_SPIN_SENDLEVEL_LEFTCENTER,
                                   IDC_EDIT_SENDLEVEL_RIGHTCENTER, IDC_SPIN_SENDLEVEL_RIGHTCENTER};
    // Runs after the show and hide steps, which would otherwise enable locked controls again.
    if (m_pScanner && DevelopmentOnlyFamilies(*m_pScanner)) {
        for (UINT id : kAllLevels) EnableControl(id, m_bChangeEnable ? TRUE : FALSE);
    } else if (m_bChangeDisable) {
        // Past the families above, a lock on model 19 greys all the levels, while a model outside
        // this set loses just the center edit and spin and keeps its side levels editable.
        if (kThreeChannelModels.Contains(code)) {
            for (UINT id : kAllLevels) EnableControl(id, FALSE);
        } else {
            EnableControl(IDC_EDIT_SENDLEVEL_CENTER, FALSE);
            EnableControl(IDC_SPIN_SENDLEVEL_CENTER, FALSE);
        }
    }

    if (NineSteps()) {
        // Replaces the three items added at the start. Emptying the combo also drops its
        // selection, which the exchange at the end of this method restores from m_nFrequency.
        m_comboFrequency.ResetContent();
        for (UINT id : kNineStepItems) m_comboFrequency.AddString(ini.LoadStringEX(id));
    }

    for (CSpinButtonCtrl* spin : {&m_spinLeft, &m_spinCenter, &m_spinRight, &m_spinLeftCenter, &m_spinRightCenter})
        spin->SetRange32(kMinLevel, kMaxLevel);
    // The exchange in the base call ran while the combo was still empty, so the index is applied
    // again now that the items are there.
    UpdateData(FALSE);
    return TRUE;
}

void CUDlgDoubleFeedAdjust2::StepLevel(int& level, NMHDR* header, LRESULT* result) {
    // A value typed out of range is refused with its message; the arrows
    // then leave everything as it was rather than step from a wrong value.
    if (!UpdateData(TRUE)) {
        *result = 1;
        return;
    }
    // The exchange above has refreshed the member that level refers to, so the step starts from
    // the number in the edit, even one just typed.
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    // A level of 254 with a delta of 5 ends at 255, and 0 with a delta of -1 stays at 0.
    level = std::clamp(level + updown->iDelta, kMinLevel, kMaxLevel);
    UpdateData(FALSE);
    *result = 0;
}

void CUDlgDoubleFeedAdjust2::OnDeltaposLeft(NMHDR* header, LRESULT* result) { StepLevel(m_nLeft, header, result); }
void CUDlgDoubleFeedAdjust2::OnDeltaposCenter(NMHDR* header, LRESULT* result) {
    StepLevel(m_nCenter, header, result);
}
void CUDlgDoubleFeedAdjust2::OnDeltaposRight(NMHDR* header, LRESULT* result) { StepLevel(m_nRight, header, result); }
void CUDlgDoubleFeedAdjust2::OnDeltaposLeftCenter(NMHDR* header, LRESULT* result) {
    StepLevel(m_nLeftCenter, header, result);
}
void CUDlgDoubleFeedAdjust2::OnDeltaposRightCenter(NMHDR* header, LRESULT* result) {
    StepLevel(m_nRightCenter, header, result);
}

void CUDlgDoubleFeedAdjust2::OnButtonAutofvadjust() {
    // Typed text is taken into the members first; otherwise the exchange back to the controls
    // after the run could show outdated numbers, and the marks set below would not match what was
    // on screen.
    if (!UpdateData(TRUE) || !m_pScanner) return;
    const int code = m_pScanner->modelCode;
    // The query has shown its message when the front exit is selected.
    if (code == kRearExitModel && m_pScanner->CheckRearPaperExit() == 1) return;
    if (kPaperPromptModels.Contains(code) &&
        AfxMessageBox(AppIni().LoadStringEX(IDS_BEFORE_SHADING_SETPAPER4), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // A reservation still open is used again. If a new one fails, ScannerGone greys the buttons
    // when the scanner is gone; otherwise the dialog stays usable.
    if (!m_bReserved) {
        if (!ReserveScanner(m_pScanner)) {
            ScannerGone();
            return;
        }
        m_bReserved = 1;
    }
    {
        // The runner gives the scanner back and clears the flag at its end.
        CUDlgAutoAdjust runner(this);
        runner.SetParam(kSensorAdjustMode, m_pScanner, 0, 0, 0, &m_bReserved);
        runner.DoModal();
    }

    // Whatever the run's outcome, show what the scanner now holds. A failed
    // read-back is tried once more; failing again, the fields keep what they
    // showed, which OK must not write over the levels the run stored.
    for (std::size_t i = 0; i < std::size(kReadBackFields); ++i)
        if (i != kFrequencyField || KeepsFrequency(code)) m_notReadBack[i] = this->*kReadBackFields[i];
    // A run that found the scanner gone has said so: nothing is read back.
    if (ScannerGone()) return;
    CAdjustValues record(m_pScanner);
    // The second read is made only if the first failed with the scanner still present. If that
    // fails too, the marks stay set, so OnOK knows which fields are not known.
    if (!ReadBack(record) && (ScannerGone() || !ReadBack(record))) {
        ScannerGone();
        return;
    }
    TakeReadBack(record);
    UpdateData(FALSE);
}

bool CUDlgDoubleFeedAdjust2::ScannerGone() {
    // Once set, the flag is never cleared here, so later calls return at once without asking the
    // command layer or touching the controls again.
    if (m_scannerGone) return true;
    if (!CmdScannerGone() && !CmdScannerGoneSaid()) return false;
    m_scannerGone = true;
    m_bReserved = 0;  // a failed command has given the scanner back
    EnableControl(IDC_BUTTON_AUTOFVADJUST, FALSE);
    EnableControl(IDOK, FALSE);
    // The focus may sit on a button that was just greyed, where the keyboard would no longer work,
    // so it moves to the one button left for closing.
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    return true;
}

BOOL CUDlgDoubleFeedAdjust2::ReadBack(CAdjustValues& record) {
    if (m_bReserved) {
        // A failed read gives the scanner back.
        const BOOL read = record.Read();
        // With the flag cleared, a second call takes the other path and reserves the scanner anew
        // instead of counting on a session that has ended.
        if (!read) m_bReserved = 0;
        return read;
    }
    if (!ReserveScanner(m_pScanner)) return 0;
    // Created only after the reservation succeeded, so the failing return above has nothing to
    // give back.
    const ScopedScannerRelease release(m_pScanner->hostAdapterId, m_pScanner->targetId);
    return record.Read();
}

// Needs the members fresh from the controls. If a field showed 120 when it was marked and now
// holds 130, its mark goes and 130 is kept; if it still holds 120, it goes on waiting for the
// scanner's value.
void CUDlgDoubleFeedAdjust2::KeepTypedValues() {
    for (std::size_t i = 0; i < std::size(kReadBackFields); ++i)
        if (m_notReadBack[i] && this->*kReadBackFields[i] != *m_notReadBack[i]) m_notReadBack[i].reset();
}

void CUDlgDoubleFeedAdjust2::TakeReadBack(const CAdjustValues& record) {
    // Where a channel sits in the record depends on the scanner, so the positions are asked for
    // and then listed in the order of kReadBackFields.
    const auto at = CDoubleFeedSensor::RecordLayout(*m_pScanner);
    const int channels[] = {at.left, at.center, at.right, at.leftCenter, at.rightCenter};
    for (std::size_t i = 0; i < std::size(channels); ++i) {
        if (!m_notReadBack[i]) continue;
        this->*kReadBackFields[i] = record.options[channels[i]];
        m_notReadBack[i].reset();
    }
    if (m_notReadBack[kFrequencyField]) {
        m_notReadBack[kFrequencyField].reset();
        SetFrequencyCode(record.options[ADJUST_VALUE_SET::DfFrequency]);
    }
}

void CUDlgDoubleFeedAdjust2::ReleaseIfReserved() {
    if (!m_bReserved || !m_pScanner) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

void CUDlgDoubleFeedAdjust2::OnOK() {
    // Nothing the dialog shows can be written to a scanner gone.
    if (m_scannerGone) return;
    // A refused entry has shown its message once; the dialog stays open.
    if (!UpdateData(TRUE)) return;
    // Comes before the read, so that a level typed since the run is not overwritten by the record.
    KeepTypedValues();
    bool unknown = false;
    for (const auto& shown : m_notReadBack) unknown = unknown || shown.has_value();
    if (unknown) {
        CAdjustValues record(m_pScanner);
        // On failure the dialog stays open with its marks intact, and the next OK reads again.
        if (!m_pScanner || !ReadBack(record)) {
            AfxMessageBox(AppIni().LoadStringEX(IDS_DOUBLEFEED_NOT_READ_BACK), MB_OK | MB_ICONSTOP);
            return;
        }
        TakeReadBack(record);
        // Puts the levels read into the edits, so that a further exchange from the controls cannot
        // bring the old numbers back.
        UpdateData(FALSE);
    }
    // A frequency the scanner reported outside the table must be chosen anew.
    if (m_nFrequency == -1) return;
    // Done after the last refusal, so a dialog that stays open keeps its session.
    ReleaseIfReserved();
    CDialog::OnOK();
}

// Drops typed values but does not undo a run: levels that it stored in the scanner stay there.
void CUDlgDoubleFeedAdjust2::OnCancel() {
    ReleaseIfReserved();
    CDialog::OnCancel();
}
