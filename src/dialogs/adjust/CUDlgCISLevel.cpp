/*
 * Runs a dialog that edits the front and back levels of one LED colour at a time while the scanner
 * measures, showing four peak values on a timer. The combo box picks the colour, and Load,
 * WriteLevels and the measuring mode all work on the code that ColourCode gives for it. Edits
 * travel through Store and spin clicks go straight to WriteLevels, where SetLevel fills the level
 * object before Write sends it. Changing colour during a run has to end the old colour's
 * measurement first, then load the new levels, then measure again. m_bRunning gates spin writes
 * and closing, and START needs levels that were read and a scanner not found gone.
 */
#include "dialogs/adjust/CUDlgCISLevel.h"

#include <algorithm>
#include <iterator>

#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/LevelDialogControls.h"
#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"

namespace {

// The automatic buddy is the control created just before the spin, which is why the template lists
// a level's edit immediately ahead of its spin.
constexpr DWORD kSpinStyle = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

// The peak words of an LED colour: front CIS, front digital gain, back CIS,
// back digital gain.
constexpr int kLedPeakWords[4] = {0, 2, 1, 3};

}  // namespace

// The LED list has no CBS_SORT style, and must not get one: its entries have to stay in the order
// they are added, because their index is used as the colour.
const DialogTemplate CUDlgCISLevel::kTemplate = {
    "IDD_DLG_LEDLEVELTEST", IDD_DLG_LEDLEVELTEST, 260, 118, "CIS LED Level", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_LED, DlgCtl::Static, "LED:", 7, 9, 30, 8},
        {IDC_COMBO_LED, DlgCtl::ComboBox, "", 40, 7, 70, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC_FRONTGROUP, DlgCtl::GroupBox, "Front", 7, 25, 120, 64},
        {IDC_STATIC_FRONT, DlgCtl::Static, "Level", 14, 40, 30, 8},
        {IDC_EDIT_FORWARD, DlgCtl::Edit, "", 48, 38, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FORWARD, DlgCtl::Spin, "", 88, 38, 10, 12, kSpinStyle},
        {IDC_STATIC_FCISPEAK_TITLE, DlgCtl::Static, "CIS PEAK:", 14, 60, 60, 8},
        {IDC_STATIC_FCISPEAK, DlgCtl::Static, "", 78, 59, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_FDGPEAK_TITLE, DlgCtl::Static, "Digital Gain PEAK:", 14, 74, 62, 8},
        {IDC_STATIC_FDGPEAK, DlgCtl::Static, "", 78, 73, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BACKGROUP, DlgCtl::GroupBox, "Back", 133, 25, 120, 64},
        {IDC_STATIC_BACK, DlgCtl::Static, "Level", 140, 40, 30, 8},
        {IDC_EDIT_BACK, DlgCtl::Edit, "", 174, 38, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_BACK, DlgCtl::Spin, "", 214, 38, 10, 12, kSpinStyle},
        {IDC_STATIC_BCISPEAK_TITLE, DlgCtl::Static, "CIS PEAK:", 140, 60, 60, 8},
        {IDC_STATIC_BCISPEAK, DlgCtl::Static, "", 204, 59, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BDGPEAK_TITLE, DlgCtl::Static, "Digital Gain PEAK:", 140, 74, 62, 8},
        {IDC_STATIC_BDGPEAK, DlgCtl::Static, "", 204, 73, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 97, 60, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 71, 97, 60, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 193, 97, 60, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_LEDLEVELTEST", #id}
// Entries 0 and 1 are the title and the font, used by index in OnInitDialog; control texts start
// at entry 2. The combo box has no row, as its entries come from string resources instead.
const _res_def CUDlgCISLevel::kTexts[] = {
    _res_def{0, "IDD_DLG_LEDLEVELTEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_LEDLEVELTEST", "ID_FONT"},
    ROW(IDC_STATIC_LED), ROW(IDC_STATIC_FRONTGROUP), ROW(IDC_STATIC_FRONT), ROW(IDC_STATIC_FCISPEAK_TITLE),
    ROW(IDC_STATIC_FDGPEAK_TITLE), ROW(IDC_STATIC_BACKGROUP), ROW(IDC_STATIC_BACK),
    ROW(IDC_STATIC_BCISPEAK_TITLE), ROW(IDC_STATIC_BDGPEAK_TITLE), ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgCISLevel::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgCISLevel> CUDlgCISLevel::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgCISLevel::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgCISLevel::OnButtonStop),
    ON_EN_KILLFOCUS(IDC_EDIT_FORWARD, &CUDlgCISLevel::OnKillfocusLevel),
    ON_EN_KILLFOCUS(IDC_EDIT_BACK, &CUDlgCISLevel::OnKillfocusLevel),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FORWARD, &CUDlgCISLevel::OnDeltaposForward),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BACK, &CUDlgCISLevel::OnDeltaposBack),
    ON_CBN_SELCHANGE(IDC_COMBO_LED, &CUDlgCISLevel::OnSelchangeComboLed),
};
const MessageMapBase* CUDlgCISLevel::GetMessageMap() const { return &kMessages; }

CUDlgCISLevel::CUDlgCISLevel(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kLevelPeakTimer}) {}

// Moves the colour index along with both levels, so UpdateData(FALSE) also sets the list's
// selection from m_nColor. A range check stays directly behind the transfer of its own field.
void CUDlgCISLevel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, static_cast<int>(IDC_COMBO_LED), m_comboLed);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_FORWARD), m_spinFront);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_BACK), m_spinBack);
    ini.DDX_CBIndex(dx, static_cast<int>(IDC_COMBO_LED), m_nColor);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_FORWARD), m_nFront);
    ini.DDV_MinMaxInt(dx, m_nFront, 0, 255);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_BACK), m_nBack);
    ini.DDV_MinMaxInt(dx, m_nBack, 0, 255);
}

BOOL CUDlgCISLevel::TwoSided() const {
    return LevelScannerTwoSided(m_pLevels ? m_pLevels->m_pInfo : nullptr);
}

BOOL CUDlgCISLevel::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    m_spinFront.SetRange32(0, 255);
    m_spinBack.SetRange32(0, 255);
    m_bRunning = 0;
    for (UINT id : {IDC_STATIC_FCISPEAK, IDC_STATIC_FDGPEAK, IDC_STATIC_BCISPEAK, IDC_STATIC_BDGPEAK})
        SetDlgItemText(static_cast<int>(id), "");
    // The order of adding fixes the index: red 0, green 1, blue 2. The dialog therefore opens on
    // red, and m_nColor has to be set before Load, which asks for the current colour's levels.
    for (UINT id : {IDS_COLOR_RED, IDS_COLOR_GREEN, IDS_COLOR_BLUE}) m_comboLed.AddString(ini.LoadStringEX(id));
    m_nColor = 0;
    m_comboLed.SetCurSel(m_nColor);
    Load();
    UpdateControls();
    return TRUE;
}

// Runs on opening and again on a colour change, so m_bLevelsRead can fall back to 0 after an
// earlier success. It overwrites both edits with the levels held for the current colour.
void CUDlgCISLevel::Load() {
    if (!m_pLevels) return;
    m_bLevelsRead = m_pLevels->Read() ? 1 : 0;
    // Called for its effect on m_gone; the outcome is picked up later through Found(), which keeps
    // START disabled.
    if (!m_bLevelsRead) m_gone.Gone();
    BYTE front = 0, back = 0;
    m_pLevels->GetLevel(ColourCode(), &front, &back);
    m_nFront = front;
    m_nBack = back;
    UpdateData(FALSE);
}

// The clamp is needed because the spin handlers pass a sum that may leave the byte range: 255 + 1
// would be cast to 0 and 0 - 1 to 255, while clamped they stay at 255 and 0.
BOOL CUDlgCISLevel::WriteLevels(int front, int back) {
    if (!m_pLevels) return FALSE;
    m_pLevels->SetLevel(ColourCode(), static_cast<BYTE>(std::clamp(front, 0, 255)),
                        static_cast<BYTE>(std::clamp(back, 0, 255)));
    return m_pLevels->Write();
}

// Returns FALSE for a refused edit as well as for a failed write, and leaves the reaction to the
// caller: START does not switch the measurement on, and leaving an edit stops it.
BOOL CUDlgCISLevel::Store() {
    if (!UpdateData(TRUE)) return FALSE;
    return WriteLevels(m_nFront, m_nBack);
}

// Has to run again after a change to m_bRunning, m_bLevelsRead or m_gone, since the button states
// are derived from them. The back controls follow the scanner's sides alone; there is no
// shared-level case as with the black offsets.
void CUDlgCISLevel::UpdateControls() {
    ShowLevelRunState(*this, m_bRunning, (m_pLevels && m_bLevelsRead && !m_gone.Found()) ? TRUE : FALSE);
    EnableLevelControls(*this,
                        {IDC_STATIC_BACKGROUP, IDC_STATIC_BACK, IDC_EDIT_BACK, IDC_SPIN_BACK,
                         IDC_STATIC_BCISPEAK_TITLE, IDC_STATIC_BCISPEAK, IDC_STATIC_BDGPEAK_TITLE,
                         IDC_STATIC_BDGPEAK},
                        TwoSided());
}

void CUDlgCISLevel::OnButtonStart() {
    if (m_bRunning || !m_pLevels || !m_bLevelsRead || m_gone.Found()) return;
    // A scanner that is not free ends the attempt; the controls are refreshed just when it turns
    // out to be gone, because that disables START.
    if (!LevelScannerIsFree(m_pLevels->m_pInfo)) {
        if (m_gone.Gone()) UpdateControls();
        return;
    }
    // Levels go out before the measuring mode is switched on, and a failed Store skips the switch.
    // m_bRunning tells afterwards whether the run began, and the focus moves to STOP in that case
    // alone.
    StartLevelRun(*this, m_gone, m_bRunning, m_nTimerId,
                  [this] { return Store() && m_pLevels->SetLevelMode(TRUE, ColourCode()); });
    UpdateControls();
    if (m_bRunning) FocusLevelControlIfNone(*this, IDC_BUTTON_STOP);
}

void CUDlgCISLevel::OnButtonStop() {
    StopLevelRun(
        *this, m_gone, m_bRunning, m_nTimerId,
        [this] {
            // The colour switched off is the one currently held in the dialog, which is why
            // OnSelchangeComboLed leaves m_nColor alone until the old measurement has ended.
            return !m_pLevels ||
                   EndLevelMeasurement(m_pLevels->m_pInfo, [this] { return m_pLevels->SetLevelMode(FALSE, ColourCode()) != 0; });
        },
        [this] { UpdateControls(); });
}

void CUDlgCISLevel::OnTimer(UINT_PTR idEvent) {
    // Ticks of other timers are ignored. Polling receives the stop handler as its last step, so a
    // run it has to end goes through the same path as the STOP button.
    if (idEvent != kLevelPeakTimer) return;
    PollLevelPeaks(
        *this, m_bRunning, m_nTimerId,
        [this] { return ShowLedPeaks(*this, m_pLevels, kLedPeakWords); },
        [this] { OnButtonStop(); });
}

// One handler serves both edits because Store sends front and back together.
void CUDlgCISLevel::OnKillfocusLevel() {
    StoreLeftLevel(m_bRunning, m_bInKillfocus, [&] {
        if (!Store()) OnButtonStop();
    });
}

void CUDlgCISLevel::OnDeltaposForward(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    // The notification comes before the spin moves, so the edit holds the old level and the delta
    // is added for the write: 100 and a delta of 1 sends 101. While idle nothing is sent, and
    // START stores the edits later.
    if (!UpdateData(TRUE) || !m_bRunning) return;
    if (!WriteLevels(m_nFront + updown->iDelta, m_nBack)) OnButtonStop();
}

void CUDlgCISLevel::OnDeltaposBack(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    if (!UpdateData(TRUE) || !m_bRunning) return;
    // A failed write ends the run, as the peaks would otherwise belong to a level the edit no
    // longer shows.
    if (!WriteLevels(m_nFront, m_nBack + updown->iDelta)) OnButtonStop();
}

void CUDlgCISLevel::OnSelchangeComboLed() {
    // Taken before UpdateData below moves m_nColor to the new entry. With red measuring and green
    // chosen, the stop must still name red.
    const BYTE oldColour = ColourCode();
    if (m_bRunning && m_pLevels) {
        // The old colour's measurement ends first; one that may go on keeps
        // the dialog on that colour, measuring, with STOP to try again.
        if (!EndLevelMeasurement(m_pLevels->m_pInfo,
                                 [&] { return m_pLevels->SetLevelMode(FALSE, oldColour) != 0; })) {
            // Setting the selection from code sends no CBN_SELCHANGE, so this handler is not
            // entered again.
            m_comboLed.SetCurSel(m_nColor);
            // A scanner gone takes no stop: the measurement ends there.
            if (m_gone.Gone()) {
                OnButtonStop();
                return;
            }
            ShowLevelStopRefused(*this);
            return;
        }
        if (m_pLevels->m_pInfo) m_pLevels->m_pInfo->EnterMaintenanceMode();
    }
    UpdateData(TRUE);
    // The list decides the colour even when an edit held a refused value.
    const int selected = m_comboLed.GetCurSel();
    // GetCurSel gives -1 when nothing is selected; the previous colour is kept then, so m_nColor
    // stays a valid index.
    if (selected >= 0) m_nColor = selected;
    Load();
    // When idle, the new colour's levels are merely shown. The controls are refreshed because Load
    // may have changed whether START is allowed.
    if (!m_bRunning) {
        UpdateControls();
        return;
    }
    // Levels that could not be read must not be measured or written.
    if (!m_bLevelsRead || !m_pLevels->SetLevelMode(TRUE, ColourCode())) OnButtonStop();
}

void CUDlgCISLevel::OnOK() {
    // Enter arrives here as IDOK although the template has no OK button. During a run it is
    // ignored, so the measurement is ended through STOP before the window can close.
    if (m_bRunning) return;
    CDialog::OnOK();
}

void CUDlgCISLevel::OnCancel() {
    // Escape and the Close button both arrive here, and both wait for the end of the run.
    if (m_bRunning) return;
    CDialog::OnCancel();
}
