/*
 * Builds the Adjust sub-menu from two lists in the same button order: English captions for the
 * dialog template and language keys for the texts. The opener constructs the dialog, sets
 * m_pButtons and m_pOwner, and only then shows it, because OnInitDialog reads the snapshot once.
 * Clicks on the buttons in kAdjustMenuButtonIds meet in OnMenuButton, which passes the control id
 * on to the main window.
 */
#include "app/CUDlgTopAdjust.h"

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/SubMenuButtons.h"

namespace {

// The # operator takes the identifier's spelling, not its value, so renaming an id in a row also
// changes its key string.
#define KEYED(id) SubMenuTextRow{id, #id}
// In the order of the snapshot record.
constexpr SubMenuTextRow kRows[ADJUST_MENU_BUTTON_COUNT] = {
    KEYED(IDC_BUTTON_SHADING),        KEYED(IDC_BUTTON_EASY_SHADING),      KEYED(IDC_BUTTON_SHADING_DATA),
    KEYED(IDC_BUTTON_AUTOADJUST),     KEYED(IDC_BUTTON_INDADJUST),         KEYED(IDC_BUTTON_DOUBLEFEED_CENSER),
    KEYED(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR), KEYED(IDC_BUTTON_SETSHIP), KEYED(IDC_BUTTON_FEED_SPEED),
    KEYED(IDC_BUTTON_COUNTER_SETTING), KEYED(IDC_BUTTON_INDSPECIAL),       KEYED(IDC_BUTTON_INIT_EEPROM),
    KEYED(IDC_BUTTON_FIRM_DOWNLOADER), KEYED(IDC_BUTTON_KEYLEVEL2),        KEYED(IDC_BUTTON_PLATENADJUST),
};
#undef KEYED

// The ampersand marks a caption's access key, and no two captions here share one: "Shading" uses H
// while "Sensor sensitive level" holds S.
constexpr SubMenuButton kButtons[ADJUST_MENU_BUTTON_COUNT] = {
    {IDC_BUTTON_SHADING, "S&hading"},
    {IDC_BUTTON_EASY_SHADING, "Simple Shadin&g"},
    {IDC_BUTTON_SHADING_DATA, "Shading &data..."},
    {IDC_BUTTON_AUTOADJUST, "&All position"},
    {IDC_BUTTON_INDADJUST, "Indi&vidual position..."},
    {IDC_BUTTON_DOUBLEFEED_CENSER, "Double feed(&8)..."},
    {IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, "&Bent paper sensor..."},
    {IDC_BUTTON_SETSHIP, "Initiali&ze for shipping..."},
    {IDC_BUTTON_FEED_SPEED, "&Feed speed..."},
    {IDC_BUTTON_COUNTER_SETTING, "&Counter setting..."},
    {IDC_BUTTON_INDSPECIAL, "&Individual setting..."},
    {IDC_BUTTON_INIT_EEPROM, "Init. EEPROM..."},
    {IDC_BUTTON_FIRM_DOWNLOADER, "Firmware Download..."},
    {IDC_BUTTON_KEYLEVEL2, "&Sensor sensitive level..."},
    {IDC_BUTTON_PLATENADJUST, "Platen position(&0)..."},
};

const DialogTemplate kTemplate = SubMenuTemplate("IDD_DLG_TOP_ADJUST", IDD_DLG_TOP_ADJUST, "Adjust", kButtons);
const std::vector<_res_def> kTexts = SubMenuTexts("IDD_DLG_TOP_ADJUST", kRows);

}  // namespace

// One row per button, and nothing else: Close is the dialog's own cancel.
const MessageMap<CUDlgTopAdjust> CUDlgTopAdjust::kMessages(SubMenuMessageRows(kAdjustMenuButtonIds,
                                                                              &CUDlgTopAdjust::OnMenuButton));
const MessageMapBase* CUDlgTopAdjust::GetMessageMap() const { return &kMessages; }

CUDlgTopAdjust::CUDlgTopAdjust(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgTopAdjust::OnInitDialog() {
    CDialog::OnInitDialog();
    // Language texts go first and the snapshot second, so that a caption from the snapshot is the
    // one that stays.
    ApplySubMenuTexts(*this, kTexts, m_font);
    if (m_pButtons)
        ShowSnapshotButtons(*this, kAdjustMenuButtonIds, m_pButtons->buttons, kAdjustMenuCaptionIds,
                            m_pButtons->captions);
    return TRUE;
}

void CUDlgTopAdjust::OnMenuButton(UINT id) {
    if (m_pOwner) m_pOwner->RunFunctionButton(id);
}
