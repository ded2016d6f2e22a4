/*
 * Lists each test button twice, once with its English caption for the template and once with its
 * language key, and wires the ids to a single click handler. The template is needed at
 * construction, the texts and the main window's snapshot when the dialog opens, so the opener has
 * to set m_pButtons before that. m_pOwner is read at each click and must stay valid while the
 * dialog is open. The tests themselves are started through the main window, by control id.
 */
#include "app/CUDlgTopTest.h"

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/SubMenuButtons.h"

namespace {

#define KEYED(id) SubMenuTextRow{id, #id}
// In the order of the snapshot record.
constexpr SubMenuTextRow kRows[TEST_MENU_BUTTON_COUNT] = {
    KEYED(IDC_BUTTON_LEDTEST),          KEYED(IDC_BUTTON_KEYTEST),          KEYED(IDC_BUTTON_SNSLEVTEST),
    KEYED(IDC_BUTTON_FEEDMOTOR_TEST),   KEYED(IDC_BUTTON_CNVMTR_TEST),      KEYED(IDC_BUTTON_RETERD_MOTER_TEST),
    KEYED(IDC_BUTTON_HOPPER_TEST),      KEYED(IDC_BUTTON_TESTMODE),         KEYED(IDC_BUTTON_SLIP_DETECT_SENSOR_TEST),
    KEYED(IDC_BUTTON_SLEEPTEST),        KEYED(IDC_BUTTON_LEDPEAK),          KEYED(IDC_BUTTON_CISLEVEL),
    KEYED(IDC_BUTTON_BLCKPEAK),         KEYED(IDC_BUTTON_CISFOCUS),         KEYED(IDC_BUTTON_IMAGE_SENSOR_TEST),
    KEYED(IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST), KEYED(IDC_BUTTON_MEMORY_TEST), KEYED(IDC_BUTTON_DMA_TEST),
    KEYED(IDC_BUTTON_CHADING_CHECK_TEST), KEYED(IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL), KEYED(IDC_BUTTON_FLATBED),
    KEYED(IDC_BUTTON_SKEW_MOTOR_TEST),  KEYED(IDC_BUTTON_PAPER_FEED_TEST),  KEYED(IDC_BUTTON_REFERENCE_PLATE_TEST),
    KEYED(IDC_BUTTON_WIFI_RX_TEST),
};
#undef KEYED

// Some access keys are digits or signs in brackets, as in "DMA(&7)...". A new caption needs a key
// that none of the others has: F belongs to "Feed motor", so "Feed" uses its D.
constexpr SubMenuButton kButtons[TEST_MENU_BUTTON_COUNT] = {
    {IDC_BUTTON_LEDTEST, "LED(&T)..."},
    {IDC_BUTTON_KEYTEST, "&Key/Sensor..."},
    {IDC_BUTTON_SNSLEVTEST, "Se&nsor sensitive level..."},
    {IDC_BUTTON_FEEDMOTOR_TEST, "&Feed motor..."},
    {IDC_BUTTON_CNVMTR_TEST, "Conveyor &motor..."},
    {IDC_BUTTON_RETERD_MOTER_TEST, "DFP &pressure drive..."},
    {IDC_BUTTON_HOPPER_TEST, "Hopper drive(&3)..."},
    {IDC_BUTTON_TESTMODE, "Fee&d..."},
    {IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, "S&lip detect sensor..."},
    {IDC_BUTTON_SLEEPTEST, "Sleep m&ode..."},
    {IDC_BUTTON_LEDPEAK, "CIS L&ED level..."},
    {IDC_BUTTON_CISLEVEL, "CIS level(&4)..."},
    {IDC_BUTTON_BLCKPEAK, "CIS black level(&5)..."},
    {IDC_BUTTON_CISFOCUS, "CIS focus(&9)..."},
    {IDC_BUTTON_IMAGE_SENSOR_TEST, "Image sensor output(&G)..."},
    {IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, "Double feed(&6)..."},
    {IDC_BUTTON_MEMORY_TEST, "Memor&y..."},
    {IDC_BUTTON_DMA_TEST, "DMA(&7)..."},
    {IDC_BUTTON_CHADING_CHECK_TEST, "Shading &check..."},
    {IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, "&Roller pressure sensor level..."},
    {IDC_BUTTON_FLATBED, "Flat&bed..."},
    {IDC_BUTTON_SKEW_MOTOR_TEST, "Deskew assist motor(&[)..."},
    {IDC_BUTTON_PAPER_FEED_TEST, "Exit motor(&])..."},
    {IDC_BUTTON_REFERENCE_PLATE_TEST, "Platen motor(&=)..."},
    {IDC_BUTTON_WIFI_RX_TEST, "Wireless(RX) (&2)..."},
};

// This object and kTexts are built during static initialisation, so a dialog of this class must
// not be constructed from another file's static initialiser: the template might not exist yet.
const DialogTemplate kTemplate = SubMenuTemplate("IDD_DLG_TOP_TEST", IDD_DLG_TOP_TEST, "Test", kButtons);
const std::vector<_res_def> kTexts = SubMenuTexts("IDD_DLG_TOP_TEST", kRows);

}  // namespace

// One row per button, and nothing else: Close is the dialog's own cancel.
const MessageMap<CUDlgTopTest> CUDlgTopTest::kMessages(SubMenuMessageRows(kTestMenuButtonIds,
                                                                              &CUDlgTopTest::OnMenuButton));
const MessageMapBase* CUDlgTopTest::GetMessageMap() const { return &kMessages; }

CUDlgTopTest::CUDlgTopTest(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CUDlgTopTest::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplySubMenuTexts(*this, kTexts, m_font);
    // Without a snapshot this step is skipped and the language texts stand.
    if (m_pButtons)
        ShowSnapshotButtons(*this, kTestMenuButtonIds, m_pButtons->buttons, kTestMenuCaptionIds,
                            m_pButtons->captions);
    return TRUE;
}

void CUDlgTopTest::OnMenuButton(UINT id) {
    // Without an owner a click does nothing. The menu is not closed here.
    if (m_pOwner) m_pOwner->RunFunctionButton(id);
}
