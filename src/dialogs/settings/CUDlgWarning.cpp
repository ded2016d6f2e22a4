/*
 * Lays out up to three visible timing rows for the connected model and lets the user type values
 * or step them by arrow. OnInitDialog reads the scanner and the maintenance flag once to choose
 * rows, labels and limits, so both must be set before the window opens. DoDataExchange carries the
 * values between edits and members and checks them against those limits. An arrow click goes
 * through Step, which reads the edits, moves one value and writes the edits back. The arrows take
 * their limits from the model code through the small functions below, the typed text from the
 * Limits members.
 */
#include "dialogs/settings/CUDlgWarning.h"

#include <initializer_list>
#include <iterator>

#include "device/commands/RollerCautionLimits.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"

namespace {

// At 100 per spin position this is position 10000, which still fits the signed 16 bits that Step
// tests.
constexpr UINT kUpper = 1000000;
// The arrows move a timing by 100: spin positions are hundreds.
constexpr int kSpinUnit = 100;

constexpr ModelCodeSet kThreeRollerCodes{{37, 43}};
constexpr ModelCodeSet kSecondReplaceCodes{37, 38};
constexpr ModelCodeSet kHighMinimumCodes{{12, 14}, {16, 23}, {25, 29}, 32};
// The maintenance layout's codes whose third row is only hidden.
constexpr ModelCodeSet kMaintenanceCodes{{45, 85}};
constexpr ModelCodeSet kThirdLowMinimumCodes{45, 46};

// The lower limits the arrows keep to.
UINT CleanStepLower(BYTE code) {
    if (kThreeRollerCodes.Contains(code)) return 1;
    return kHighMinimumCodes.Contains(code) ? 5000 : 1000;
}
// Differs from the clean timing for the three-roller codes: code 40 may be cleaned from 1 but
// replaced only from 5000.
UINT ReplaceStepLower(BYTE code) {
    if (kHighMinimumCodes.Contains(code) || kThreeRollerCodes.Contains(code)) return 5000;
    return 1000;
}
// The longest replace timing the model keeps: the roller page's own limit.
UINT ReplaceStepUpper(BYTE code) { return RollerCautionLimitsOf(code).replace; }
UINT ThirdStepLower(BYTE code) { return kThirdLowMinimumCodes.Contains(code) ? 1000 : 5000; }

}  // namespace

// Each label stands directly before its edit, because Windows gives the focus of a label's access
// key to the next control that can take it.
const DialogTemplate CUDlgWarning::kTemplate = {
    "IDD_DLG_WARNIG", IDD_DLG_WARNIG, 250, 137, "Caution Setting", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_CLEAN, DlgCtl::Static, "&Clean Roller Timing:", 7, 9, 150, 8},
        {IDC_EDIT_CLEANCYCLE, DlgCtl::Edit, "", 160, 7, 60, 12, WS_TABSTOP},
        {IDC_SPIN_CLEANCYCLE, DlgCtl::Spin, "", 220, 7, 10, 12},
        {IDC_STATIC_SETTING_RANGE_TITLE, DlgCtl::Static, "Setting Range:", 7, 21, 60, 8},
        {IDC_STATIC_SETTING_RANGE, DlgCtl::Static, "", 70, 21, 150, 8},
        {IDC_STATIC_REPLACECYCLE, DlgCtl::Static, "&Replace Roller Timing:", 7, 35, 150, 8},
        {IDC_EDIT_REPLACECYCLE, DlgCtl::Edit, "", 160, 33, 60, 12, WS_TABSTOP},
        {IDC_SPIN_REPLACECYCLE, DlgCtl::Spin, "", 220, 33, 10, 12},
        {IDC_STATIC_REPLACECYCLE2, DlgCtl::Static, "Replace \"&Double-feed Prevention Roller\" Timing:", 7, 61,
         150, 16},
        {IDC_EDIT_REPLACECYCLE2, DlgCtl::Edit, "", 160, 59, 60, 12, WS_TABSTOP},
        {IDC_SPIN_REPLACECYCLE2, DlgCtl::Spin, "", 220, 59, 10, 12},
        {IDC_STATIC_SETTING_RANGE_TITLE2, DlgCtl::Static, "Setting Range:", 7, 47, 60, 8},
        {IDC_STATIC_SETTING_RANGE2, DlgCtl::Static, "", 70, 47, 150, 8},
        {IDC_STATIC_REPLACECYCLE3, DlgCtl::Static, "R&eplace \"Paper Feed Roller\" Timing:", 7, 87, 150, 16},
        {IDC_EDIT_REPLACECYCLE7, DlgCtl::Edit, "", 160, 85, 60, 12, WS_TABSTOP},
        {IDC_SPIN_REPLACECYCLE3, DlgCtl::Spin, "", 220, 85, 10, 12},
        {IDC_STATIC_SETTING_RANGE_TITLE3, DlgCtl::Static, "Setting Range:", 7, 73, 60, 8},
        {IDC_STATIC_SETTING_RANGE3, DlgCtl::Static, "", 70, 73, 150, 8},
        {IDOK, DlgCtl::PushButton, "OK", 139, 116, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 193, 116, 50, 14, WS_TABSTOP},
    }};

// The language file's section: title and font, then one row per control.
#define ROW(id) _res_def{id, "IDD_DLG_WARNIG", #id}
// OnInitDialog takes the title and font by index 0 and 1 and loops over the rest from 2, so a new
// row belongs after the font row.
const _res_def CUDlgWarning::kTexts[] = {
    _res_def{0, "IDD_DLG_WARNIG", "ID_TITLE"},
    _res_def{0, "IDD_DLG_WARNIG", "ID_FONT"},
    ROW(IDC_STATIC_CLEAN), ROW(IDC_EDIT_CLEANCYCLE), ROW(IDC_SPIN_CLEANCYCLE),
    ROW(IDC_STATIC_SETTING_RANGE_TITLE), ROW(IDC_STATIC_SETTING_RANGE),
    ROW(IDC_STATIC_REPLACECYCLE), ROW(IDC_EDIT_REPLACECYCLE), ROW(IDC_SPIN_REPLACECYCLE),
    ROW(IDC_STATIC_REPLACECYCLE2), ROW(IDC_EDIT_REPLACECYCLE2), ROW(IDC_SPIN_REPLACECYCLE2),
    ROW(IDC_STATIC_SETTING_RANGE_TITLE2), ROW(IDC_STATIC_SETTING_RANGE2),
    ROW(IDC_STATIC_REPLACECYCLE3), ROW(IDC_EDIT_REPLACECYCLE7), ROW(IDC_SPIN_REPLACECYCLE3),
    ROW(IDC_STATIC_SETTING_RANGE_TITLE3), ROW(IDC_STATIC_SETTING_RANGE3),
    ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
// Taken from the array itself, so the loop in OnInitDialog follows when a row is added or removed.
const int CUDlgWarning::kTextCount = static_cast<int>(std::size(kTexts));

// Only the arrows have handlers. Typed text is not looked at while it is being typed, but at the
// next arrow click or on OK.
const MessageMap<CUDlgWarning> CUDlgWarning::kMessages = {
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_CLEANCYCLE, &CUDlgWarning::OnDeltaposSpinCleancycle),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_REPLACECYCLE, &CUDlgWarning::OnDeltaposSpinReplacecycle),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_REPLACECYCLE2, &CUDlgWarning::OnDeltaposSpinReplacecycle2),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_REPLACECYCLE3, &CUDlgWarning::OnDeltaposSpinReplacecycle3),
};
const MessageMapBase* CUDlgWarning::GetMessageMap() const { return &kMessages; }

CUDlgWarning::CUDlgWarning(CWnd* parent) : CDialog(kTemplate, parent) {}

// Without a scanner the code is 0, which is in none of the code sets here, so the window falls
// back to the ordinary layout with lower limits of 1000.
BYTE CUDlgWarning::ModelCode() const { return m_pScanner ? m_pScanner->modelCode : 0; }

// Codes 39 to 43 share the three-roller limits but never show this row; codes 37 and 38 show it
// only when the scanner has the second replace counter.
bool CUDlgWarning::ThirdRowShown() const {
    return m_pScanner && kSecondReplaceCodes.Contains(m_pScanner->modelCode) && m_pScanner->secondReplaceCounter;
}

void CUDlgWarning::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_REPLACECYCLE), m_spinReplace);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_REPLACECYCLE2), m_spinReplace2);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_CLEANCYCLE), m_spinClean);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_REPLACECYCLE3), m_spinReplace3);
    CResIni& ini = AppIni();
    // Each check follows its own row's text exchange, the order MFC's DDV routines expect so that
    // a failure leads back to that row's control.
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_CLEANCYCLE), m_nCleanCycle);
    ini.DDV_MinMaxUInt(dx, m_nCleanCycle, m_clean.lower, m_clean.upper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE), m_nReplaceCycle);
    ini.DDV_MinMaxUInt(dx, m_nReplaceCycle, m_replace.lower, m_replace.upper);
    // Hidden rows are exchanged too. The limits of this one stay 0 to 0 unless OnInitDialog shows
    // it, so the value has to be 0 whenever the row is hidden, or OK is refused.
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE2), m_nReplaceCycle2);
    ini.DDV_MinMaxUInt(dx, m_nReplaceCycle2, m_replace2.lower, m_replace2.upper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_REPLACECYCLE7), m_nReplaceCycle3);
    ini.DDV_MinMaxUInt(dx, m_nReplaceCycle3, m_replace3.lower, m_replace3.upper);
}

// Showing and enabling are separate: a row may be hidden yet enabled, as the range labels are. An
// id without a control is skipped.
void CUDlgWarning::ShowRow(std::initializer_list<UINT> ids, BOOL show, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
            control->EnableWindow(enable);
        }
    }
}

// Keeps one pair of limits in two units: as it is for the check of typed text, in hundreds for the
// spin. 5000 to 1000000 becomes 50 to 10000; a lower limit of 1 becomes position 0, which Step
// turns back into 1.
void CUDlgWarning::SetRowLimits(CSpinButtonCtrl& spin, Limits& limits, UINT lower, UINT upper) {
    limits = {lower, upper};
    spin.SetRange32(static_cast<int>(lower / kSpinUnit), static_cast<int>(upper / kSpinUnit));
}

// The base call comes first because the spin members used below are attached to their controls by
// the data exchange.
BOOL CUDlgWarning::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    ShowRow({IDC_STATIC_SETTING_RANGE_TITLE, IDC_STATIC_SETTING_RANGE, IDC_STATIC_SETTING_RANGE_TITLE2,
             IDC_STATIC_SETTING_RANGE2, IDC_STATIC_SETTING_RANGE_TITLE3, IDC_STATIC_SETTING_RANGE3},
            FALSE, TRUE);
    // The fourth row is never shown; its value must stay 0.
    const BOOL fourthEnabled = m_bMaintenance ? TRUE : FALSE;
    ShowRow({IDC_STATIC_REPLACECYCLE3, IDC_EDIT_REPLACECYCLE7, IDC_SPIN_REPLACECYCLE3}, FALSE, fourthEnabled);

    const BYTE code = ModelCode();
    bool showValues = m_bMaintenance != 0;
    BOOL thirdEnabled = FALSE;
    // The code sets tested here do not overlap, so a model meets the same branch whatever their
    // order.
    if (kThreeRollerCodes.Contains(code)) {
        SetRowLimits(m_spinClean, m_clean, 1, kUpper);
        SetRowLimits(m_spinReplace, m_replace, 5000, kUpper);
        showValues = true;
        if (ThirdRowShown()) {
            SetRowLimits(m_spinReplace2, m_replace2, 5000, kUpper);
            // The second row is then the double-feed prevention roller and
            // the third the paper feed roller, whichever window opened it.
            SetDlgItemText(static_cast<int>(IDC_STATIC_REPLACECYCLE), ini.LoadStringEX(IDS_REP_DFP_ROLLER_TIMING));
            // These labels replace what the language-file loop gave the two controls, so they must
            // be set after it.
            SetDlgItemText(static_cast<int>(IDC_STATIC_REPLACECYCLE2),
                           ini.LoadStringEX(IDS_REP_FEED_ROLLER_TIMING2));
        } else {
            // Neither limits nor a spin range are set for this row here, which keeps its check at
            // 0 to 0.
            ShowRow({IDC_STATIC_REPLACECYCLE2, IDC_EDIT_REPLACECYCLE2, IDC_SPIN_REPLACECYCLE2}, FALSE, FALSE);
            if (m_bMaintenance)
                ShowRow({IDC_STATIC_REPLACECYCLE3, IDC_EDIT_REPLACECYCLE7, IDC_SPIN_REPLACECYCLE3}, FALSE, FALSE);
        }
    } else {
        if (kHighMinimumCodes.Contains(code)) {
            SetRowLimits(m_spinClean, m_clean, 5000, kUpper);
            SetRowLimits(m_spinReplace, m_replace, 5000, kUpper);
            thirdEnabled = m_bMaintenance ? TRUE : FALSE;
        } else if (m_bMaintenance && kMaintenanceCodes.Contains(code)) {
            // Only the maintenance dialog narrows the typed replace timing of these codes to the
            // roller page's limit; the clean timing keeps the common upper limit.
            SetRowLimits(m_spinClean, m_clean, 1000, kUpper);
            SetRowLimits(m_spinReplace, m_replace, 1000, ReplaceStepUpper(code));
            thirdEnabled = TRUE;
        } else {
            SetRowLimits(m_spinClean, m_clean, 1000, kUpper);
            SetRowLimits(m_spinReplace, m_replace, 1000, kUpper);
        }
        ShowRow({IDC_STATIC_REPLACECYCLE2, IDC_EDIT_REPLACECYCLE2, IDC_SPIN_REPLACECYCLE2}, FALSE, thirdEnabled);
    }
    // The language-file loop has gone over the edits as well, so the values are written after it.
    if (showValues) UpdateData(FALSE);
    // The arrows start where the values stand.
    m_spinClean.SetPos(static_cast<int>(m_nCleanCycle / kSpinUnit));
    // The ranges must be set before the positions, since an up-down control confines a position to
    // its current range.
    m_spinReplace.SetPos(static_cast<int>(m_nReplaceCycle / kSpinUnit));
    m_spinReplace2.SetPos(static_cast<int>(m_nReplaceCycle2 / kSpinUnit));
    return TRUE;
}

// A value outside its row's limits fails the exchange and the window stays open, so the opener
// sees IDOK only with checked values.
void CUDlgWarning::OnOK() {
    if (!UpdateData(TRUE)) return;
    CDialog::OnOK();
}

// One arrow click: from the row's value in hundreds, by the click's delta,
// kept within the row's limits.
void CUDlgWarning::Step(CSpinButtonCtrl& spin, UINT& value, Limits limits, NMHDR* header, LRESULT* result) {
    // Reads the edits first so that the click starts from what was just typed, not from the value
    // stored earlier.
    UpdateData(TRUE);
    // The division drops the part below a hundred: from 12345 the position is 123, so one click up
    // gives 12400 and one click down 12200.
    const int position = static_cast<int>(value / kSpinUnit);
    spin.SetPos(position);
    const int moved = position + reinterpret_cast<const NMUPDOWN*>(header)->iDelta;
    // Computed as a signed 64-bit number, so a step below zero compares as negative instead of
    // wrapping to a huge unsigned value.
    const long long next = static_cast<long long>(moved) * kSpinUnit;
    // With a lower limit of 1, a click down from 100 gives 0 and is raised to 1; the next click up
    // starts at position 0 and gives 100. At 1000000 a click up would give 1000100 and is cut
    // back.
    if (next < static_cast<long long>(limits.lower) || static_cast<short>(moved & 0xFFFF) < 0)
        value = limits.lower;
    else if (next > static_cast<long long>(limits.upper))
        value = limits.upper;
    else
        value = static_cast<UINT>(next);
    // Writes every row back, not only the stepped one. The zero result then lets the control carry
    // out its own move.
    UpdateData(FALSE);
    *result = 0;
}

// The limits are worked out from the model code at each click, so they must be kept in step with
// those OnInitDialog sets for typed text.
void CUDlgWarning::OnDeltaposSpinCleancycle(NMHDR* header, LRESULT* result) {
    Step(m_spinClean, m_nCleanCycle, {CleanStepLower(ModelCode()), kUpper}, header, result);
}

void CUDlgWarning::OnDeltaposSpinReplacecycle(NMHDR* header, LRESULT* result) {
    const BYTE code = ModelCode();
    Step(m_spinReplace, m_nReplaceCycle, {ReplaceStepLower(code), ReplaceStepUpper(code)}, header, result);
}

// For codes 37 and 38, which alone show this row, the lower limit is 5000, as in OnInitDialog.
void CUDlgWarning::OnDeltaposSpinReplacecycle2(NMHDR* header, LRESULT* result) {
    Step(m_spinReplace2, m_nReplaceCycle2, {ThirdStepLower(ModelCode()), kUpper}, header, result);
}

// The fourth row is never shown.
void CUDlgWarning::OnDeltaposSpinReplacecycle3(NMHDR*, LRESULT* result) { *result = 0; }
