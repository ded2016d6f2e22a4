/*
 * Edits eleven position, length and width corrections of a scanner, by typing, by arrows or by a
 * measuring run for a single value. The table kRows ties each value's edit, spin, button, run
 * mode, member and limit kind together, and the handlers, m_spins and m_notReadBack all use its
 * index. OnInitDialog fetches the model's limits, sets the spin ranges and then shows or greys
 * rows through LayOutForModel. AutoAdjust runs one measurement and takes the result from the
 * scanner's record; if that read fails, the row stays marked and OnOK must read it before the
 * dialog can close.
 */
#include "dialogs/adjust/CUDlgIndvAdjust.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>

#include "device/commands/DeviceSession.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/PositionSpinStep.h"
#include "imaging/CAdjustValues.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CUDlgAutoAdjust.h"

namespace {

// Models with a flatbed.
constexpr ModelCodeSet kFlatbedModels{12, 13, 25, 28, 55, 56};
// Width and paper-end groups: the first matching row decides.
constexpr ModelCodeSet kWidthModels{{37, 39}};
// Unlike the group above, these models get the back width enabled without a look at the scanner's
// side count.
constexpr ModelCodeSet kWidthAllEnabled{22, 23};
constexpr ModelCodeSet kPaperEndOnly{{40, 43}, 45, 46, 54, 55, 56, 84, 85};

// In the unit of the value itself, mm or %. The lower bound also serves the paper end, whose upper
// bound comes from the model.
constexpr double kFixedLower = -10.0;
constexpr double kFixedUpper = 10.0;

// Dialog units of one value's row inside its group box.
constexpr int kRowStep = 18;

// Continues kPaperEndOnly with families that are recognised by asking the scanner object, so the
// caller must have a scanner.
bool PaperEndOnlyFamilies(const CScannerInfo& s) {
    return s.IsModelCode62to66() || s.IsModelCode71to73() || s.IsModelCode74() || s.IsModelCode67to70() ||
           s.IsModelCode75to78() || s.IsModelCode79to83() || s.IsModelCode57or59or60() || s.IsModelCode58or61();
}

}  // namespace

// Expands to the five controls of one value, with x the left edge of the group box and y the top
// of the edit. VALUE_ROW(7, 21, ...) puts the label at 15,23, the edit at 91,21, the spin at
// 125,21, the unit at 137,23 and the button at 152,20, which ends at 237, inside the box that ends
// at 243. The last entry has no comma, so the use of the macro supplies it.
#define VALUE_ROW(x, y, label, labelText, edit, spin, unit, unitText, button)                                 \
    {label, DlgCtl::Static, labelText, (x) + 8, (y) + 2, 74, 8},                                              \
        {edit, DlgCtl::Edit, "", (x) + 84, (y), 34, 12, WS_TABSTOP},                                          \
        {spin, DlgCtl::Spin, "", (x) + 118, (y), 10, 12},                                                     \
        {unit, DlgCtl::Static, unitText, (x) + 130, (y) + 2, 13, 8},                                          \
        {button, DlgCtl::PushButton, "Adjust Automatically", (x) + 145, (y) - 1, 85, 14, WS_TABSTOP}

// Rows are 18 units apart: the fifth front row starts at 21 + 4 * 18 = 93 and its edit ends at
// 105, above the box's bottom at 113. Another row would need a taller box. No buddy style is named
// for the spins; the handlers write the edits and keep the spins in step.
const DialogTemplate CUDlgIndvAdjust::kTemplate = {
    "IDD_DLG_SETADJUST", IDD_DLG_SETADJUST, 493, 179, "Individual position", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_INDV_FRONT, DlgCtl::GroupBox, "Front", 7, 7, 236, 106},
        VALUE_ROW(7, 21, IDC_STATIC_INDV_FVPOSITION, "Vertical position:",
                  IDC_EDIT_FVPOSOTION, IDC_SPIN_FVPOSITION,
                  IDC_STATIC_INDV_FVPOSITION_UNIT, "mm", IDC_BUTTON_AUTOFVADJUST),
        VALUE_ROW(7, 21 + kRowStep, IDC_STATIC_INDV_FHPOSITION, "Horizontal position:",
                  IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION,
                  IDC_STATIC_INDV_FHPOSITION_UNIT, "mm", IDC_BUTTON_AUTOFHADJUST),
        VALUE_ROW(7, 21 + 2 * kRowStep, IDC_STATIC_INDV_LENGTH, "Length:",
                  IDC_EDIT_LENGTH, IDC_SPIN_LENGTH,
                  IDC_STATIC_INDV_LENGTH_UNIT, "%", IDC_BUTTON_AUTOLNGTADJUST),
        VALUE_ROW(7, 21 + 3 * kRowStep, IDC_STATIC_INDV_WIDTH_FRONT, "Paper width:",
                  IDC_EDIT_WIDTH_FRONT, IDC_SPIN_WIDTH_FRONT,
                  IDC_STATIC_INDV_WIDTH_FRONT_UNIT, "%", IDC_BUTTON_WIDTH_FRONT),
        VALUE_ROW(7, 21 + 4 * kRowStep, IDC_STATIC_INDV_PAPER_END, "Paper end position:",
                  IDC_EDIT_PAPER_END, IDC_SPIN_PAPER_END,
                  IDC_STATIC_INDV_PAPER_END_UNIT, "mm", IDC_BUTTON_PEPER_END),
        {IDC_STATIC_INDV_BACK, DlgCtl::GroupBox, "Back", 250, 7, 236, 70},
        VALUE_ROW(250, 21, IDC_STATIC_INDV_BVPOSITION, "Vertical position:",
                  IDC_EDIT_BVPOSITION, IDC_SPIN_BVPOSITION,
                  IDC_STATIC_INDV_BVPOSITION_UNIT, "mm", IDC_BUTTON_AUTOBVADJUST),
        VALUE_ROW(250, 21 + kRowStep, IDC_STATIC_INDV_BHPOSITION, "Horizontal position:",
                  IDC_EDIT_BHPOSITION, IDC_SPIN_BHPOSITION,
                  IDC_STATIC_INDV_BHPOSITION_UNIT, "mm", IDC_BUTTON_AUTOBHADJUST),
        VALUE_ROW(250, 21 + 2 * kRowStep, IDC_STATIC_INDV_WIDTH_BACK, "Paper width:",
                  IDC_EDIT_WIDTH_BACK, IDC_SPIN_WIDTH_BACK,
                  IDC_STATIC_INDV_WIDTH_BACK_UNIT, "%", IDC_BUTTON_WIDTH_BACK),
        {IDC_STATIC_FB, DlgCtl::GroupBox, "Flatbed", 250, 81, 236, 70},
        VALUE_ROW(250, 95, IDC_STATIC_INDV_BVPOSITION_FB, "Vertical position:",
                  IDC_EDIT_BVPOSITION_FB, IDC_SPIN_BVPOSITION_FB,
                  IDC_STATIC_INDV_BVPOSITION_FB_UNIT, "mm", IDC_BUTTON_AUTOBVADJUST_FB),
        VALUE_ROW(250, 95 + kRowStep, IDC_STATIC_INDV_BHPOSITION_FB, "Horizontal position:",
                  IDC_EDIT_BHPOSITION_FB, IDC_SPIN_BHPOSITION_FB,
                  IDC_STATIC_INDV_BHPOSITION_FB_UNIT, "mm", IDC_BUTTON_AUTOBHADJUST_FB),
        VALUE_ROW(250, 95 + 2 * kRowStep, IDC_STATIC_INDV_LENGTH_FB, "Length:",
                  IDC_EDIT_LENGTH_FB, IDC_SPIN_LENGTH_FB,
                  IDC_STATIC_INDV_LENGTH_FB_UNIT, "%", IDC_BUTTON_AUTOLNGTADJUST_FB),
        {IDOK, DlgCtl::PushButton, "OK", 382, 158, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 436, 158, 50, 14, WS_TABSTOP},
    }};
#undef VALUE_ROW

// The language file's section: title and font, then one row per control.
#define ROW(id) _res_def{id, "IDD_DLG_SETADJUST", #id}
// The first two entries are the title and the font, which OnInitDialog takes by index. The Front
// and Back captions spell out their keys because these differ from the control ids, so ROW would
// look up the wrong name. Odd spellings such as FVPOSOTION and PEPER_END are part of the keys and
// must match the language file.
const _res_def CUDlgIndvAdjust::kTexts[] = {
    _res_def{0, "IDD_DLG_SETADJUST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SETADJUST", "ID_FONT"},
    _res_def{IDC_STATIC_INDV_FRONT, "IDD_DLG_SETADJUST", "IDC_STATIC_FRONT"},
    _res_def{IDC_STATIC_INDV_BACK, "IDD_DLG_SETADJUST", "IDC_STATIC_BACK"}, ROW(IDC_STATIC_FB),
    ROW(IDC_STATIC_INDV_FVPOSITION), ROW(IDC_EDIT_FVPOSOTION), ROW(IDC_SPIN_FVPOSITION),
    ROW(IDC_STATIC_INDV_FVPOSITION_UNIT), ROW(IDC_BUTTON_AUTOFVADJUST),
    ROW(IDC_STATIC_INDV_FHPOSITION), ROW(IDC_EDIT_FHPOSITION), ROW(IDC_SPIN_FHPOSITION),
    ROW(IDC_STATIC_INDV_FHPOSITION_UNIT), ROW(IDC_BUTTON_AUTOFHADJUST),
    ROW(IDC_STATIC_INDV_LENGTH), ROW(IDC_EDIT_LENGTH), ROW(IDC_SPIN_LENGTH),
    ROW(IDC_STATIC_INDV_LENGTH_UNIT), ROW(IDC_BUTTON_AUTOLNGTADJUST),
    ROW(IDC_STATIC_INDV_WIDTH_FRONT), ROW(IDC_EDIT_WIDTH_FRONT), ROW(IDC_SPIN_WIDTH_FRONT),
    ROW(IDC_STATIC_INDV_WIDTH_FRONT_UNIT), ROW(IDC_BUTTON_WIDTH_FRONT),
    ROW(IDC_STATIC_INDV_PAPER_END), ROW(IDC_EDIT_PAPER_END), ROW(IDC_SPIN_PAPER_END),
    ROW(IDC_STATIC_INDV_PAPER_END_UNIT), ROW(IDC_BUTTON_PEPER_END),
    ROW(IDC_STATIC_INDV_BVPOSITION), ROW(IDC_EDIT_BVPOSITION), ROW(IDC_SPIN_BVPOSITION),
    ROW(IDC_STATIC_INDV_BVPOSITION_UNIT), ROW(IDC_BUTTON_AUTOBVADJUST),
    ROW(IDC_STATIC_INDV_BHPOSITION), ROW(IDC_EDIT_BHPOSITION), ROW(IDC_SPIN_BHPOSITION),
    ROW(IDC_STATIC_INDV_BHPOSITION_UNIT), ROW(IDC_BUTTON_AUTOBHADJUST),
    ROW(IDC_STATIC_INDV_WIDTH_BACK), ROW(IDC_EDIT_WIDTH_BACK), ROW(IDC_SPIN_WIDTH_BACK),
    ROW(IDC_STATIC_INDV_WIDTH_BACK_UNIT), ROW(IDC_BUTTON_WIDTH_BACK),
    ROW(IDC_STATIC_INDV_BVPOSITION_FB), ROW(IDC_EDIT_BVPOSITION_FB), ROW(IDC_SPIN_BVPOSITION_FB),
    ROW(IDC_STATIC_INDV_BVPOSITION_FB_UNIT), ROW(IDC_BUTTON_AUTOBVADJUST_FB),
    ROW(IDC_STATIC_INDV_BHPOSITION_FB), ROW(IDC_EDIT_BHPOSITION_FB), ROW(IDC_SPIN_BHPOSITION_FB),
    ROW(IDC_STATIC_INDV_BHPOSITION_FB_UNIT), ROW(IDC_BUTTON_AUTOBHADJUST_FB),
    ROW(IDC_STATIC_INDV_LENGTH_FB), ROW(IDC_EDIT_LENGTH_FB), ROW(IDC_SPIN_LENGTH_FB),
    ROW(IDC_STATIC_INDV_LENGTH_FB_UNIT), ROW(IDC_BUTTON_AUTOLNGTADJUST_FB),
    ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgIndvAdjust::kTextCount = static_cast<int>(std::size(kTexts));

using L = CUDlgIndvAdjust::Limits;
// The order is fixed by the button handlers, which pass a plain index: 0 is the front vertical
// position, 7 the paper end. The number after the button id is the mode given to the runner, and
// the same number finds the value in the record that is read back; it is not the row index (row 0
// has mode 2, row 1 has mode 1). Add new rows at the end, with a handler, map entries and a line
// in DoDataExchange.
const CUDlgIndvAdjust::ValueRow CUDlgIndvAdjust::kRows[] = {
    {IDC_EDIT_FVPOSOTION, IDC_SPIN_FVPOSITION, IDC_BUTTON_AUTOFVADJUST, 2, &CUDlgIndvAdjust::m_dFvPosition, L::Fixed},
    {IDC_EDIT_FHPOSITION, IDC_SPIN_FHPOSITION, IDC_BUTTON_AUTOFHADJUST, 1, &CUDlgIndvAdjust::m_dFhPosition,
     L::Horizontal},
    {IDC_EDIT_BVPOSITION, IDC_SPIN_BVPOSITION, IDC_BUTTON_AUTOBVADJUST, 4, &CUDlgIndvAdjust::m_dBvPosition, L::Fixed},
    {IDC_EDIT_BHPOSITION, IDC_SPIN_BHPOSITION, IDC_BUTTON_AUTOBHADJUST, 3, &CUDlgIndvAdjust::m_dBhPosition,
     L::Horizontal},
    {IDC_EDIT_LENGTH, IDC_SPIN_LENGTH, IDC_BUTTON_AUTOLNGTADJUST, 5, &CUDlgIndvAdjust::m_dLength, L::Fixed},
    {IDC_EDIT_WIDTH_FRONT, IDC_SPIN_WIDTH_FRONT, IDC_BUTTON_WIDTH_FRONT, 12, &CUDlgIndvAdjust::m_dWidthFront,
     L::Width},
    {IDC_EDIT_WIDTH_BACK, IDC_SPIN_WIDTH_BACK, IDC_BUTTON_WIDTH_BACK, 13, &CUDlgIndvAdjust::m_dWidthBack, L::Width},
    {IDC_EDIT_PAPER_END, IDC_SPIN_PAPER_END, IDC_BUTTON_PEPER_END, 15, &CUDlgIndvAdjust::m_dPaperEnd, L::PaperEnd},
    {IDC_EDIT_BVPOSITION_FB, IDC_SPIN_BVPOSITION_FB, IDC_BUTTON_AUTOBVADJUST_FB, 9, &CUDlgIndvAdjust::m_dFbVPosition,
     L::Fixed},
    {IDC_EDIT_BHPOSITION_FB, IDC_SPIN_BHPOSITION_FB, IDC_BUTTON_AUTOBHADJUST_FB, 8, &CUDlgIndvAdjust::m_dFbHPosition,
     L::Fixed},
    {IDC_EDIT_LENGTH_FB, IDC_SPIN_LENGTH_FB, IDC_BUTTON_AUTOLNGTADJUST_FB, 10, &CUDlgIndvAdjust::m_dFbLength, L::Fixed},
};
// The loops run over m_spins and m_notReadBack up to this count, so both arrays need at least as
// many elements as the table has rows.
const int CUDlgIndvAdjust::kRowCount = static_cast<int>(std::size(kRows));

// The edits' focus loss does nothing; OK is the base's.
const MessageMap<CUDlgIndvAdjust> CUDlgIndvAdjust::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_AUTOFVADJUST, &CUDlgIndvAdjust::OnButtonAutofvadjust),
    ON_BN_CLICKED(IDC_BUTTON_AUTOFHADJUST, &CUDlgIndvAdjust::OnButtonAutofhadjust),
    ON_BN_CLICKED(IDC_BUTTON_AUTOBVADJUST, &CUDlgIndvAdjust::OnButtonAutobvadjust),
    ON_BN_CLICKED(IDC_BUTTON_AUTOBHADJUST, &CUDlgIndvAdjust::OnButtonAutobhadjust),
    ON_BN_CLICKED(IDC_BUTTON_AUTOLNGTADJUST, &CUDlgIndvAdjust::OnButtonAutolngtadjust),
    ON_BN_CLICKED(IDC_BUTTON_WIDTH_FRONT, &CUDlgIndvAdjust::OnButtonWidthFront),
    ON_BN_CLICKED(IDC_BUTTON_WIDTH_BACK, &CUDlgIndvAdjust::OnButtonWidthBack),
    ON_BN_CLICKED(IDC_BUTTON_PEPER_END, &CUDlgIndvAdjust::OnButtonPeperEnd),
    ON_BN_CLICKED(IDC_BUTTON_AUTOBVADJUST_FB, &CUDlgIndvAdjust::OnButtonAutobvadjustFb),
    ON_BN_CLICKED(IDC_BUTTON_AUTOBHADJUST_FB, &CUDlgIndvAdjust::OnButtonAutobhadjustFb),
    ON_BN_CLICKED(IDC_BUTTON_AUTOLNGTADJUST_FB, &CUDlgIndvAdjust::OnButtonAutolngtadjustFb),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FVPOSITION, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FHPOSITION, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BVPOSITION, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BHPOSITION, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_LENGTH, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_WIDTH_FRONT, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_WIDTH_BACK, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_PAPER_END, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BVPOSITION_FB, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BHPOSITION_FB, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_LENGTH_FB, &CUDlgIndvAdjust::OnDeltaposValue),
    ON_EN_CHANGE(IDC_EDIT_FVPOSOTION, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_FHPOSITION, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_BVPOSITION, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_BHPOSITION, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_LENGTH, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_WIDTH_FRONT, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_WIDTH_BACK, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_PAPER_END, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_BVPOSITION_FB, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_BHPOSITION_FB, &CUDlgIndvAdjust::OnChangeValue),
    ON_EN_CHANGE(IDC_EDIT_LENGTH_FB, &CUDlgIndvAdjust::OnChangeValue),
};
const MessageMapBase* CUDlgIndvAdjust::GetMessageMap() const { return &kMessages; }

CUDlgIndvAdjust::CUDlgIndvAdjust(CWnd* parent) : CDialog(kTemplate, parent) {}

// Gives the bounds that an arrow step is held to. The horizontal, width and paper-end bounds come
// from members that OnInitDialog fills, so it must have run before.
void CUDlgIndvAdjust::LimitsOf(const ValueRow& row, double& lower, double& upper) const {
    switch (row.limits) {
        case Limits::Horizontal:
            lower = m_fHLower;
            upper = m_fHUpper;
            return;
        case Limits::Width:
            lower = m_fWLower;
            upper = m_fWUpper;
            return;
        case Limits::PaperEnd:
            // The paper end is the mixed case: a fixed lower bound with an upper bound that
            // depends on the model.
            lower = kFixedLower;
            upper = m_fPaperEndUpper;
            return;
        case Limits::Fixed:
            break;
    }
    // Reached from the Fixed case, so lower and upper are set whichever kind the row has.
    lower = kFixedLower;
    upper = kFixedUpper;
}

void CUDlgIndvAdjust::Exchange(CDataExchange* dx, CResIni& ini, UINT edit, double& value, double lower,
                               double upper) {
    // The range check is given no control id, so it has to come straight after the transfer of the
    // edit it belongs to, as in MFC.
    ini.DDX_Text(dx, static_cast<int>(edit), value);
    ini.DDV_MinMaxDouble(dx, value, lower, upper);
}

// The bounds are written out here a second time and have to agree with the limit kinds in kRows.
// If a row's kind changes in one place only, the arrows and the check on typed numbers follow
// different limits.
void CUDlgIndvAdjust::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Binds in table order, so m_spins[i] is the spin of kRows[i]; the other methods count on
    // that.
    for (int i = 0; i < kRowCount; ++i) DDX_Control(dx, static_cast<int>(kRows[i].spin), m_spins[i]);
    // The order in which a wrong entry is found first.
    CResIni& ini = AppIni();
    const double hLower = m_fHLower, hUpper = m_fHUpper, wLower = m_fWLower, wUpper = m_fWUpper;
    Exchange(dx, ini, IDC_EDIT_LENGTH, m_dLength, kFixedLower, kFixedUpper);
    Exchange(dx, ini, IDC_EDIT_PAPER_END, m_dPaperEnd, kFixedLower, m_fPaperEndUpper);
    Exchange(dx, ini, IDC_EDIT_WIDTH_FRONT, m_dWidthFront, wLower, wUpper);
    Exchange(dx, ini, IDC_EDIT_FVPOSOTION, m_dFvPosition, kFixedLower, kFixedUpper);
    Exchange(dx, ini, IDC_EDIT_FHPOSITION, m_dFhPosition, hLower, hUpper);
    Exchange(dx, ini, IDC_EDIT_WIDTH_BACK, m_dWidthBack, wLower, wUpper);
    Exchange(dx, ini, IDC_EDIT_BVPOSITION, m_dBvPosition, kFixedLower, kFixedUpper);
    Exchange(dx, ini, IDC_EDIT_BHPOSITION, m_dBhPosition, hLower, hUpper);
    Exchange(dx, ini, IDC_EDIT_LENGTH_FB, m_dFbLength, kFixedLower, kFixedUpper);
    Exchange(dx, ini, IDC_EDIT_BVPOSITION_FB, m_dFbVPosition, kFixedLower, kFixedUpper);
    Exchange(dx, ini, IDC_EDIT_BHPOSITION_FB, m_dFbHPosition, kFixedLower, kFixedUpper);
}

BOOL CUDlgIndvAdjust::OnInitDialog() {
    // The exchange started by the base attaches the spins and fills the edits, both of which are
    // needed below.
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    // Starts at 2 because the title and font entries were used above.
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // The limits the page's read holds the scanner's values to.
    const BYTE code = m_pScanner ? m_pScanner->modelCode : BYTE{0};
    // One pair of limits serves front and back alike: the front horizontal limits also bound the
    // back horizontal position, and the front width limits the back width.
    const AdjustValueLimits horizontal = AdjustValueLimitsOf(code, ADJUST_VALUE_SET::FrontH);
    const AdjustValueLimits width = AdjustValueLimitsOf(code, ADJUST_VALUE_SET::FrontWidth);
    m_fHLower = static_cast<float>(horizontal.Lower());
    m_fHUpper = static_cast<float>(horizontal.Upper());
    m_fWLower = static_cast<float>(width.Lower());
    m_fWUpper = static_cast<float>(width.Upper());
    m_fPaperEndUpper = static_cast<float>(AdjustValueLimitsOf(code, ADJUST_VALUE_SET::PaperEnd).Upper());

    // Spin positions are tenths of the value.
    for (int i = 0; i < kRowCount; ++i) {
        double lower = kFixedLower, upper = kFixedUpper;
        if (kRows[i].limits == Limits::Horizontal || kRows[i].limits == Limits::Width) LimitsOf(kRows[i], lower, upper);
        // A range of -10.0 to 10.0 becomes -100 to 100. The quotient is rounded, not cut off,
        // because 0.1 has no exact binary form: 0.3 / 0.1 gives slightly less than 3, which a
        // plain cast would turn into 2.
        m_spins[i].SetRange32(static_cast<int>(std::lround(lower / 0.1)), static_cast<int>(std::lround(upper / 0.1)));
    }
    LayOutForModel();
    // Brings the spins to the numbers already in the edits. It follows the range setting because
    // an up-down control holds its position within its range.
    OnChangeValue();
    return TRUE;
}

// Sorts the rows into groups that are switched as a whole. Two states are used for what a scanner
// lacks: the flatbed and back groups stay visible but greyed, while width and paper-end rows that
// the model does not have are hidden.
void CUDlgIndvAdjust::LayOutForModel() {
    // Takes visibility and enabling apart, so a group can be shown greyed. Ids without a control
    // in the dialog are skipped.
    const auto set = [this](std::span<const UINT> ids, bool shown, bool enabled) {
        for (UINT id : ids)
            if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
                control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
                control->EnableWindow(enabled ? TRUE : FALSE);
            }
    };
    static constexpr UINT kFlatbed[] = {
        IDC_STATIC_FB, IDC_STATIC_INDV_LENGTH_FB, IDC_STATIC_INDV_BVPOSITION_FB, IDC_STATIC_INDV_BHPOSITION_FB,
        IDC_EDIT_LENGTH_FB, IDC_EDIT_BVPOSITION_FB, IDC_EDIT_BHPOSITION_FB, IDC_SPIN_LENGTH_FB,
        IDC_SPIN_BVPOSITION_FB, IDC_SPIN_BHPOSITION_FB, IDC_STATIC_INDV_LENGTH_FB_UNIT,
        IDC_STATIC_INDV_BVPOSITION_FB_UNIT, IDC_STATIC_INDV_BHPOSITION_FB_UNIT, IDC_BUTTON_AUTOLNGTADJUST_FB,
        IDC_BUTTON_AUTOBVADJUST_FB, IDC_BUTTON_AUTOBHADJUST_FB};
    // Label, edit, spin, unit and button are listed together, so that no part of a row is left
    // behind when it is hidden.
    static constexpr UINT kFrontWidth[] = {
        IDC_STATIC_INDV_WIDTH_FRONT, IDC_EDIT_WIDTH_FRONT, IDC_SPIN_WIDTH_FRONT, IDC_STATIC_INDV_WIDTH_FRONT_UNIT,
        IDC_BUTTON_WIDTH_FRONT};
    static constexpr UINT kBackWidth[] = {
        IDC_STATIC_INDV_WIDTH_BACK, IDC_EDIT_WIDTH_BACK, IDC_SPIN_WIDTH_BACK, IDC_STATIC_INDV_WIDTH_BACK_UNIT,
        IDC_BUTTON_WIDTH_BACK};
    static constexpr UINT kPaperEnd[] = {
        IDC_STATIC_INDV_PAPER_END, IDC_EDIT_PAPER_END, IDC_SPIN_PAPER_END, IDC_STATIC_INDV_PAPER_END_UNIT,
        IDC_BUTTON_PEPER_END};
    // Leaves out the back width, which depends on the model group as well as on the number of
    // sides and is therefore set in the chain below.
    static constexpr UINT kBack[] = {
        IDC_STATIC_INDV_BACK, IDC_STATIC_INDV_BVPOSITION, IDC_STATIC_INDV_BHPOSITION, IDC_EDIT_BVPOSITION,
        IDC_EDIT_BHPOSITION, IDC_SPIN_BVPOSITION, IDC_SPIN_BHPOSITION, IDC_STATIC_INDV_BVPOSITION_UNIT,
        IDC_STATIC_INDV_BHPOSITION_UNIT, IDC_BUTTON_AUTOBVADJUST, IDC_BUTTON_AUTOBHADJUST};

    const CScannerInfo* s = m_pScanner;
    // Without a scanner the code is 0. A code of 13 can therefore only come from a scanner, which
    // is why the chain below may read model13Option without testing s first.
    const int code = s ? s->modelCode : 0;
    // Decides whether the back group can be used; without a scanner it is greyed.
    const bool twoSides = s && s->SideID == 2;

    const bool flatbed = kFlatbedModels.Contains(code) || (s && s->IsModelCode62to66());
    set(kFlatbed, true, flatbed);

    // Model 37 shows both widths and the paper end, with the back width enabled only if the
    // scanner has two sides. Model 22 enables all three regardless, model 45 shows just the paper
    // end, and a model that matches no branch shows none of them.
    if (kWidthModels.Contains(code)) {
        set(kFrontWidth, true, true);
        set(kBackWidth, true, twoSides);
        set(kPaperEnd, true, true);
    } else if (kWidthAllEnabled.Contains(code)) {
        set(kFrontWidth, true, true);
        set(kBackWidth, true, true);
        set(kPaperEnd, true, true);
    } else if (kPaperEndOnly.Contains(code) || (code == 13 && s->model13Option) || (s && PaperEndOnlyFamilies(*s))) {
        set(kFrontWidth, false, false);
        set(kBackWidth, false, false);
        set(kPaperEnd, true, true);
    } else {
        set(kFrontWidth, false, false);
        set(kBackWidth, false, false);
        set(kPaperEnd, false, false);
    }

    set(kBack, true, twoSides);
}

// Serves the arrows of all rows: the id in the notification header finds the row, and an id
// outside the table changes nothing.
void CUDlgIndvAdjust::OnDeltaposValue(NMHDR* header, LRESULT* result) {
    *result = 0;
    // The cast is valid because NMUPDOWN begins with the NMHDR that the handler receives.
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    for (int i = 0; i < kRowCount; ++i) {
        if (kRows[i].spin != header->idFrom) continue;
        // Brings typed text into the members first, so the step starts from the number on screen
        // and the exchange below does not reset the other edits to older values.
        UpdateData(TRUE);
        double lower = 0, upper = 0;
        LimitsOf(kRows[i], lower, upper);
        double& value = this->*kRows[i].value;
        // The step gets the row's own limits, so a horizontal or width row stops at the bound of
        // the model and not at the fixed one.
        value = PositionSpinStep(m_spins[i], value, updown->iDelta, lower, upper);
        UpdateData(FALSE);
        return;
    }
}

// The handler is not told which edit changed, so it brings all the spins into line. It reads the
// raw text instead of calling UpdateData, since a half-typed entry such as a lone minus sign would
// otherwise be refused with a message at a keystroke.
void CUDlgIndvAdjust::OnChangeValue() {
    for (int i = 0; i < kRowCount; ++i) {
        std::string text;
        GetDlgItemText(static_cast<int>(kRows[i].edit), text);
        FollowTypedValue(m_spins[i], text);
    }
}

void CUDlgIndvAdjust::KeepTypedValues() {
    for (int i = 0; i < kRowCount; ++i)
        if (m_notReadBack[i] && this->*kRows[i].value != *m_notReadBack[i]) m_notReadBack[i].reset();
}

// Copies only rows that carry a mark. A length typed as 0.5 therefore survives a run for the
// horizontal position, although the record holds a length too. The caller still has to show the
// result with UpdateData(FALSE).
void CUDlgIndvAdjust::TakeReadBack(const CAdjustValues& record) {
    for (int i = 0; i < kRowCount; ++i) {
        if (!m_notReadBack[i]) continue;
        // The record is not laid out in table order; the row's run mode is translated into the
        // place of its value.
        this->*kRows[i].value = record.values[CAdjustValues::ValueOfMode(kRows[i].mode)];
        m_notReadBack[i].reset();
    }
}

// Runs one measurement for the row at this index: take in the typed values, reserve the scanner,
// let the runner work, then read the record. The index must be valid in kRows, as it is not
// checked.
void CUDlgIndvAdjust::AutoAdjust(int index) {
    const ValueRow& row = kRows[index];
    if (!UpdateData(TRUE)) return;
    if (!m_pScanner) return;
    // A row left marked by an earlier failed read may have been typed over since. Without this
    // call, the read after the present run would replace that entry.
    KeepTypedValues();
    if (!m_bReserved) {
        // Leaves before a mark is set, so a run that never started does not make a value count as
        // unknown.
        if (!ReserveScanner(m_pScanner)) return;
        m_bReserved = 1;
    }
    {
        // The runner measures the value, stores it in the scanner and ends
        // the session through the flag.
        CUDlgAutoAdjust runner(this);
        runner.SetParam(row.mode, m_pScanner, m_nOption, 0, 0, &m_bReserved);
        runner.DoModal();
    }
    // Only the measured value is taken: the others keep what was typed. A
    // failed read-back is tried once more; failing again, the field keeps
    // what it showed, which OK must not write over the measured value.
    CAdjustValues values(m_pScanner);
    // The second read happens only when the first has failed.
    if (!values.Read() && !values.Read()) {
        m_notReadBack[index] = this->*row.value;
        return;
    }
    // The mark is what lets TakeReadBack fill this row. Rows still marked from earlier failures
    // are filled by the same record: if the length read failed before and the horizontal position
    // is measured now, both are updated.
    m_notReadBack[index] = this->*row.value;
    TakeReadBack(values);
    UpdateData(FALSE);
    OnChangeValue();  // the exchange tells no handler: the spins follow the measured value here
}

// The numbers passed by these handlers are positions in kRows, so reordering the table would make
// a button measure another value.
void CUDlgIndvAdjust::OnButtonAutofvadjust() { AutoAdjust(0); }
void CUDlgIndvAdjust::OnButtonAutofhadjust() { AutoAdjust(1); }
void CUDlgIndvAdjust::OnButtonAutobvadjust() { AutoAdjust(2); }
void CUDlgIndvAdjust::OnButtonAutobhadjust() { AutoAdjust(3); }
void CUDlgIndvAdjust::OnButtonAutolngtadjust() { AutoAdjust(4); }
void CUDlgIndvAdjust::OnButtonWidthFront() { AutoAdjust(5); }
void CUDlgIndvAdjust::OnButtonWidthBack() { AutoAdjust(6); }
void CUDlgIndvAdjust::OnButtonPeperEnd() { AutoAdjust(7); }
void CUDlgIndvAdjust::OnButtonAutobvadjustFb() { AutoAdjust(8); }
void CUDlgIndvAdjust::OnButtonAutobhadjustFb() { AutoAdjust(9); }
void CUDlgIndvAdjust::OnButtonAutolngtadjustFb() { AutoAdjust(10); }

void CUDlgIndvAdjust::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Has to run between the exchange and the read: it needs the fresh members, and it protects
    // typed values from the record.
    KeepTypedValues();
    bool unknown = false;
    // One remaining mark is enough to require another read before closing.
    for (const auto& shown : m_notReadBack) unknown = unknown || shown.has_value();
    if (unknown) {
        CAdjustValues values(m_pScanner);
        // A failed read leaves the marks in place and the dialog open, so a further OK tries
        // again; typing a different number into the row also settles it.
        if (!m_pScanner || !values.Read()) {
            AfxMessageBox(AppIni().LoadStringEX(IDS_POSITION_NOT_READ_BACK), MB_OK | MB_ICONSTOP);
            return;
        }
        TakeReadBack(values);
        // The edits still show the old numbers, and a later exchange from them would overwrite
        // what was just read.
        UpdateData(FALSE);
        OnChangeValue();
    }
    CDialog::OnOK();
}

void CUDlgIndvAdjust::OnCancel() {
    // Covers a session whose flag the runner has not cleared. Values already stored in the scanner
    // by a run are not taken back.
    if (m_bReserved && m_pScanner) {
        ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
        m_bReserved = 0;
    }
    CDialog::OnCancel();
}
