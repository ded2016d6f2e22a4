/*
 * Shows five numeric fields, each an edit with a spin beside it, and takes the title, font and
 * control texts from the language file's section. The member doubles are the working values:
 * DoDataExchange moves them to and from the edits with a range check, and a spin click goes
 * through Step, which reads the edits in, changes one double and shows the result. A text change
 * runs from edit to spin instead, through OnChangeValue, and leaves the doubles alone.
 * OnInitDialog sets the spin ranges before it first lines the spins up with the edits.
 */
#include "dialogs/adjust/CUDlgManSetAdjust.h"

#include <iterator>
#include <string>
#include <utility>

#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/PositionSpinStep.h"
#include "platform/ui/DataExchange.h"

namespace {

// One range serves both the millimetre fields and the per cent field, for the check on typed text
// as well as for spin steps.
constexpr double kLower = -10.0;
constexpr double kUpper = 10.0;
// Spin positions are tenths of the value.
constexpr int kSpinLower = -100;
// Ten times kUpper, as 10.0 is position 100 and 1.2 is position 12. The spin limits are not
// computed from kLower and kUpper, so a change to one pair needs the same change to the other.
constexpr int kSpinUpper = 100;

}  // namespace

// Expands to four template entries for one value, placed relative to (x, y). With x = 7 the edit
// starts at 91 and is 34 wide, so it ends at 125, exactly where the spin begins. Only the edit is
// a tab stop.
#define VALUE_ROW(x, y, label, labelText, edit, spin, unit, unitText)                                         \
    {label, DlgCtl::Static, labelText, (x) + 8, (y) + 2, 74, 8},                                              \
        {edit, DlgCtl::Edit, "", (x) + 84, (y), 34, 12, WS_TABSTOP},                                          \
        {spin, DlgCtl::Spin, "", (x) + 118, (y), 10, 12},                                                     \
        {unit, DlgCtl::Static, unitText, (x) + 130, (y) + 2, 13, 8}

// The length row lies inside the Front group: it starts at y = 57 and its edit ends at 69, while
// the box ends at 73.
const DialogTemplate CUDlgManSetAdjust::kTemplate = {
    "IDD_DLG_MANSETADJUST", IDD_DLG_MANSETADJUST, 164, 155, "Adjust Scan Position", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_ADJUST_FRONT, DlgCtl::GroupBox, "Front", 7, 7, 150, 66},
        VALUE_ROW(7, 21, IDC_STATIC_MANSET_FVPOSITION, "Vertical position:",
                  IDC_EDIT_FVPOSOTION, IDC_SPIN_FVPOSITION,
                  IDC_STATIC_MANSET_FVPOSITION_UNIT, "mm"),
        VALUE_ROW(7, 39, IDC_STATIC_MANSET_FHPOSITION, "Horizontal position:",
                  IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION,
                  IDC_STATIC_MANSET_FHPOSITION_UNIT, "mm"),
        VALUE_ROW(7, 57, IDC_STATIC_MANSET_LENGTH, "Length:",
                  IDC_EDIT_LENGTH, IDC_SPIN_LENGTH, IDC_STATIC_MANSET_LENGTH_UNIT,
                  "%"),
        {IDC_STATIC_ADJUST_BACK, DlgCtl::GroupBox, "Back", 7, 79, 150, 48},
        VALUE_ROW(7, 93, IDC_STATIC_MANSET_BVPOSITION, "Vertical position:",
                  IDC_EDIT_BVPOSITION, IDC_SPIN_BVPOSITION,
                  IDC_STATIC_MANSET_BVPOSITION_UNIT, "mm"),
        VALUE_ROW(7, 111, IDC_STATIC_MANSET_BHPOSITION, "Horizontal position:",
                  IDC_EDIT_BHPOSITION, IDC_SPIN_BHPOSITION,
                  IDC_STATIC_MANSET_BHPOSITION_UNIT, "mm"),
        {IDOK, DlgCtl::PushButton, "OK", 53, 134, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 107, 134, 50, 14, WS_TABSTOP},
    }};
#undef VALUE_ROW

// The language file's section: title and font, then one row per control.
#define ROW(id) _res_def{id, "IDD_DLG_MANSETADJUST", #id}
// The first two entries must stay in this order, because OnInitDialog takes the title from index 0
// and the font from index 1 and treats the rest as controls. ROW turns the identifier's own
// spelling into the key, so renaming a control constant also changes the key looked up in the
// language file.
const _res_def CUDlgManSetAdjust::kTexts[] = {
    _res_def{0, "IDD_DLG_MANSETADJUST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_MANSETADJUST", "ID_FONT"},
    ROW(IDC_STATIC_ADJUST_FRONT), ROW(IDC_STATIC_ADJUST_BACK),
    ROW(IDC_STATIC_MANSET_FVPOSITION), ROW(IDC_EDIT_FVPOSOTION), ROW(IDC_SPIN_FVPOSITION),
    ROW(IDC_STATIC_MANSET_FVPOSITION_UNIT),
    ROW(IDC_STATIC_MANSET_FHPOSITION), ROW(IDC_EDIT_FHPOSITION), ROW(IDC_SPIN_FHPOSITION),
    ROW(IDC_STATIC_MANSET_FHPOSITION_UNIT),
    ROW(IDC_STATIC_MANSET_BVPOSITION), ROW(IDC_EDIT_BVPOSITION), ROW(IDC_SPIN_BVPOSITION),
    ROW(IDC_STATIC_MANSET_BVPOSITION_UNIT),
    ROW(IDC_STATIC_MANSET_BHPOSITION), ROW(IDC_EDIT_BHPOSITION), ROW(IDC_SPIN_BHPOSITION),
    ROW(IDC_STATIC_MANSET_BHPOSITION_UNIT),
    ROW(IDC_STATIC_MANSET_LENGTH), ROW(IDC_EDIT_LENGTH), ROW(IDC_SPIN_LENGTH), ROW(IDC_STATIC_MANSET_LENGTH_UNIT),
};
#undef ROW
// Has to follow the array's definition: the class declares kTexts without a size, so std::size
// works only from here on.
const int CUDlgManSetAdjust::kTextCount = static_cast<int>(std::size(kTexts));

// OK and Cancel are the base's.
const MessageMap<CUDlgManSetAdjust> CUDlgManSetAdjust::kMessages = {
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FVPOSITION, &CUDlgManSetAdjust::OnDeltaposFvposition),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FHPOSITION, &CUDlgManSetAdjust::OnDeltaposFhposition),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BVPOSITION, &CUDlgManSetAdjust::OnDeltaposBvposition),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BHPOSITION, &CUDlgManSetAdjust::OnDeltaposBhposition),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_LENGTH, &CUDlgManSetAdjust::OnDeltaposLength),
    ON_EN_CHANGE(IDC_EDIT_FVPOSOTION, &CUDlgManSetAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_FHPOSITION, &CUDlgManSetAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_BVPOSITION, &CUDlgManSetAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_BHPOSITION, &CUDlgManSetAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_LENGTH, &CUDlgManSetAdjust::OnChangeValue),
};
const MessageMapBase* CUDlgManSetAdjust::GetMessageMap() const { return &kMessages; }

CUDlgManSetAdjust::CUDlgManSetAdjust(CWnd* parent) : CDialog(kTemplate, parent) {}

// Runs in both directions, according to dx. Each range check directly follows the exchange of its
// own field, so it tests the value just transferred; keep the pairs together when adding a field.
void CUDlgManSetAdjust::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_LENGTH), m_spinLength);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_FVPOSITION), m_spinFv);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_FHPOSITION), m_spinFh);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_BVPOSITION), m_spinBv);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_BHPOSITION), m_spinBh);
    CResIni& ini = AppIni();
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_BHPOSITION), m_dBhPosition);
    ini.DDV_MinMaxDouble(dx, m_dBhPosition, kLower, kUpper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_BVPOSITION), m_dBvPosition);
    ini.DDV_MinMaxDouble(dx, m_dBvPosition, kLower, kUpper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_FHPOSITION), m_dFhPosition);
    ini.DDV_MinMaxDouble(dx, m_dFhPosition, kLower, kUpper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_FVPOSOTION), m_dFvPosition);
    ini.DDV_MinMaxDouble(dx, m_dFvPosition, kLower, kUpper);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_LENGTH), m_dLength);
    ini.DDV_MinMaxDouble(dx, m_dLength, kLower, kUpper);
}

BOOL CUDlgManSetAdjust::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font is loaded before any text is set, since the title and every control row are given
    // both m_font and this flag. m_font is a member so that it outlives this call and stays valid
    // while the controls draw with it.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    for (CSpinButtonCtrl* spin : {&m_spinFv, &m_spinFh, &m_spinBv, &m_spinBh, &m_spinLength})
        spin->SetRange32(kSpinLower, kSpinUpper);
    // Must come after the ranges are set, because an up-down control holds its position within its
    // current range. A starting value of -2.5 belongs at position -25, which needs the negative
    // half of the range.
    OnChangeValue();
    return TRUE;
}

// Reads the raw text instead of calling UpdateData, so a half-typed entry such as "-" is not
// range-checked while the user is still typing. The handler isn't told which edit changed, so it
// goes over all five pairs.
void CUDlgManSetAdjust::OnChangeValue() {
    const std::pair<UINT, CSpinButtonCtrl*> pairs[] = {{IDC_EDIT_FVPOSOTION, &m_spinFv},
                                                       {IDC_EDIT_FHPOSITION, &m_spinFh},
                                                       {IDC_EDIT_BVPOSITION, &m_spinBv},
                                                       {IDC_EDIT_BHPOSITION, &m_spinBh},
                                                       {IDC_EDIT_LENGTH, &m_spinLength}};
    for (const auto& [edit, spin] : pairs) {
        std::string text;
        GetDlgItemText(static_cast<int>(edit), text);
        FollowTypedValue(*spin, text);
    }
}

// Shared by the five spin handlers. value refers to one of the member doubles, so the
// UpdateData(TRUE) below also refreshes it, and the step starts from what was typed rather than
// from an older number. The zero result lets the up-down control carry out its own position
// change.
void CUDlgManSetAdjust::Step(CSpinButtonCtrl& spin, double& value, NMHDR* header, LRESULT* result) {
    *result = 0;
    UpdateData(TRUE);
    // iDelta is the change the control proposes, sent before its position moves; its sign gives
    // the direction.
    value = PositionSpinStep(spin, value, reinterpret_cast<const NMUPDOWN*>(header)->iDelta, kLower, kUpper);
    // Rewrites all five edits, not just the stepped one. The new text raises EN_CHANGE, which
    // brings OnChangeValue in to line the spins up again.
    UpdateData(FALSE);
}

// Each of these handlers only binds a spin to its double. The pair must match the control in the
// message map, or a click would step one value from another's spin.
void CUDlgManSetAdjust::OnDeltaposFvposition(NMHDR* header, LRESULT* result) {
    Step(m_spinFv, m_dFvPosition, header, result);
}
void CUDlgManSetAdjust::OnDeltaposFhposition(NMHDR* header, LRESULT* result) {
    Step(m_spinFh, m_dFhPosition, header, result);
}
void CUDlgManSetAdjust::OnDeltaposBvposition(NMHDR* header, LRESULT* result) {
    Step(m_spinBv, m_dBvPosition, header, result);
}
void CUDlgManSetAdjust::OnDeltaposBhposition(NMHDR* header, LRESULT* result) {
    Step(m_spinBh, m_dBhPosition, header, result);
}
void CUDlgManSetAdjust::OnDeltaposLength(NMHDR* header, LRESULT* result) {
    Step(m_spinLength, m_dLength, header, result);
}
