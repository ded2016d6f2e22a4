/*
 * Shows the six CCD gains of a scanner, front and back, and lets them be changed while a level
 * measurement runs and its peaks are polled. Load fills the edits when the dialog opens, and START
 * needs that read to have succeeded, because a run begins by writing what the edits show. During a
 * run, spin steps go straight to WriteGains and typed values go there through Store; a failed
 * write ends the run through OnButtonStop. m_pLevels leads to the scanner and has to be set before
 * the dialog opens, or nothing is loaded. OK and Close are ignored until the run has stopped.
 */
#include "dialogs/adjust/CDlgCcdLevel.h"

#include <algorithm>
#include <iterator>

#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/LevelDialogControls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// Models that get their opening gains back when the dialog closes.
constexpr ModelCodeSet kRestoreOpeningGains{22, 23};

// UDS_SETBUDDYINT makes the spin write its position into its edit, so the handlers here never set
// the edit's text after a step.
constexpr DWORD kSpinStyle = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

// Ties one gain to its edit and spin. The index of a row is also the index into m_spin, m_nGain,
// m_openingGains and the byte arrays handed to m_pLevels, so rows cannot be reordered alone. Even
// rows are back gains, odd rows front gains.
struct GainControl {
    UINT edit;
    UINT spin;
    bool back;
};
// In the order of CDlgCcdLevel::m_nGain.
constexpr GainControl kGainControls[6] = {
    {IDC_EDIT_BACK, IDC_SPIN_BACK, true},       {IDC_EDIT_FORWARD, IDC_SPIN_FORWARD, false},
    {IDC_EDIT_BACK2, IDC_SPIN_BACK2, true},     {IDC_EDIT_FORWARD2, IDC_SPIN_FORWARD2, false},
    {IDC_EDIT_BACK3, IDC_SPIN_BACK3, true},     {IDC_EDIT_FORWARD3, IDC_SPIN_FORWARD3, false},
};

}  // namespace

// Order matters: with UDS_AUTOBUDDY a spin takes the control just before it as its buddy, so each
// spin has to follow its own edit directly.
const DialogTemplate CDlgCcdLevel::kTemplate = {
    "IDD_DLG_CCD_LEVEL", IDD_DLG_CCD_LEVEL, 260, 146, "CCD Level", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_FRONTGROUP, DlgCtl::GroupBox, "Front", 7, 7, 120, 110},
        {IDC_STATIC_FRONT, DlgCtl::Static, "Red", 14, 22, 30, 8},
        {IDC_EDIT_FORWARD, DlgCtl::Edit, "", 48, 20, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FORWARD, DlgCtl::Spin, "", 88, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_FRONT2, DlgCtl::Static, "Blue", 14, 38, 30, 8},
        {IDC_EDIT_FORWARD2, DlgCtl::Edit, "", 48, 36, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FORWARD2, DlgCtl::Spin, "", 88, 36, 10, 12, kSpinStyle},
        {IDC_STATIC_FRONT3, DlgCtl::Static, "Green", 14, 54, 30, 8},
        {IDC_EDIT_FORWARD3, DlgCtl::Edit, "", 48, 52, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FORWARD3, DlgCtl::Spin, "", 88, 52, 10, 12, kSpinStyle},
        {IDC_STATIC_FRCISPEAK_TITLE, DlgCtl::Static, "Red Peak:", 14, 74, 50, 8},
        {IDC_STATIC_FRCISPEAK, DlgCtl::Static, "", 68, 73, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_FBCISPEAK_TITLE, DlgCtl::Static, "Green Peak:", 14, 88, 50, 8},
        {IDC_STATIC_FBCISPEAK, DlgCtl::Static, "", 68, 87, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_FGCISPEAK_TITLE, DlgCtl::Static, "Blue Peak:", 14, 102, 50, 8},
        {IDC_STATIC_FGCISPEAK, DlgCtl::Static, "", 68, 101, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BACKGROUP, DlgCtl::GroupBox, "Back", 133, 7, 120, 110},
        {IDC_STATIC_BACK, DlgCtl::Static, "Red", 140, 22, 30, 8},
        {IDC_EDIT_BACK, DlgCtl::Edit, "", 174, 20, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_BACK, DlgCtl::Spin, "", 214, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_BACK2, DlgCtl::Static, "Blue", 140, 38, 30, 8},
        {IDC_EDIT_BACK2, DlgCtl::Edit, "", 174, 36, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_BACK2, DlgCtl::Spin, "", 214, 36, 10, 12, kSpinStyle},
        {IDC_STATIC_BACK3, DlgCtl::Static, "Green", 140, 54, 30, 8},
        {IDC_EDIT_BACK3, DlgCtl::Edit, "", 174, 52, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_BACK3, DlgCtl::Spin, "", 214, 52, 10, 12, kSpinStyle},
        {IDC_STATIC_BRCISPEAK_TITLE, DlgCtl::Static, "Red Peak:", 140, 74, 50, 8},
        {IDC_STATIC_BRCISPEAK, DlgCtl::Static, "", 194, 73, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BBCISPEAK_TITLE, DlgCtl::Static, "Green Peak:", 140, 88, 50, 8},
        {IDC_STATIC_BBCISPEAK, DlgCtl::Static, "", 194, 87, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BGCISPEAK_TITLE, DlgCtl::Static, "Blue Peak:", 140, 102, 50, 8},
        {IDC_STATIC_BGCISPEAK, DlgCtl::Static, "", 194, 101, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 125, 60, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 71, 125, 60, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 193, 125, 60, 14, WS_TABSTOP},
    }};

// #id turns the control's identifier into the text key, so renaming an identifier also changes the
// key that is looked up.
#define ROW(id) _res_def{id, "IDD_DLG_CCD_LEVEL", #id}
// The first two rows belong to no control. OnInitDialog takes the title from row 0 and the font
// from row 1 and starts its control loop at row 2, so they must keep their places.
const _res_def CDlgCcdLevel::kTexts[] = {
    _res_def{0, "IDD_DLG_CCD_LEVEL", "ID_TITLE"},
    _res_def{0, "IDD_DLG_CCD_LEVEL", "ID_FONT"},
    ROW(IDC_STATIC_FRONTGROUP), ROW(IDC_STATIC_FRONT), ROW(IDC_STATIC_FRONT2), ROW(IDC_STATIC_FRONT3),
    ROW(IDC_STATIC_FRCISPEAK_TITLE), ROW(IDC_STATIC_FBCISPEAK_TITLE), ROW(IDC_STATIC_FGCISPEAK_TITLE),
    ROW(IDC_STATIC_BACKGROUP), ROW(IDC_STATIC_BACK), ROW(IDC_STATIC_BACK2), ROW(IDC_STATIC_BACK3),
    ROW(IDC_STATIC_BRCISPEAK_TITLE), ROW(IDC_STATIC_BBCISPEAK_TITLE), ROW(IDC_STATIC_BGCISPEAK_TITLE),
    ROW(IDC_BUTTON_START), ROW(IDC_BUTTON_STOP), ROW(IDCANCEL),
};
#undef ROW
const int CDlgCcdLevel::kTextCount = static_cast<int>(std::size(kTexts));

// The six edits share one handler and so do the six spins. A further gain needs its rows here as
// well as in kGainControls.
const MessageMap<CDlgCcdLevel> CDlgCcdLevel::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CDlgCcdLevel::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CDlgCcdLevel::OnButtonStop),
    ON_EN_KILLFOCUS(IDC_EDIT_FORWARD, &CDlgCcdLevel::OnKillfocusGain),
    ON_EN_KILLFOCUS(IDC_EDIT_BACK, &CDlgCcdLevel::OnKillfocusGain),
    ON_EN_KILLFOCUS(IDC_EDIT_FORWARD2, &CDlgCcdLevel::OnKillfocusGain),
    ON_EN_KILLFOCUS(IDC_EDIT_BACK2, &CDlgCcdLevel::OnKillfocusGain),
    ON_EN_KILLFOCUS(IDC_EDIT_FORWARD3, &CDlgCcdLevel::OnKillfocusGain),
    ON_EN_KILLFOCUS(IDC_EDIT_BACK3, &CDlgCcdLevel::OnKillfocusGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FORWARD, &CDlgCcdLevel::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BACK, &CDlgCcdLevel::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FORWARD2, &CDlgCcdLevel::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BACK2, &CDlgCcdLevel::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FORWARD3, &CDlgCcdLevel::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BACK3, &CDlgCcdLevel::OnDeltaposGain),
};
const MessageMapBase* CDlgCcdLevel::GetMessageMap() const { return &kMessages; }

CDlgCcdLevel::CDlgCcdLevel(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kLevelPeakTimer}) {}

void CDlgCcdLevel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    for (int i = 0; i < 6; ++i) {
        // The spins are attached here, which is why OnInitDialog may set their ranges only after
        // the base class has run the first exchange.
        DDX_Control(dx, static_cast<int>(kGainControls[i].spin), m_spin[i]);
        ini.DDX_Text(dx, static_cast<int>(kGainControls[i].edit), m_nGain[i]);
        // Has to follow the DDX_Text of the same edit, since a range check applies to the control
        // exchanged last. The limits are those of a byte, the form in which the gains are sent.
        ini.DDV_MinMaxInt(dx, m_nGain[i], 0, 255);
    }
}

BOOL CDlgCcdLevel::TwoSided() const {
    return LevelScannerTwoSided(m_pLevels ? m_pLevels->m_pInfo : nullptr);
}

BOOL CDlgCcdLevel::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font is fetched first because the title and every control text below are set with it.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    for (CSpinButtonCtrl& spin : m_spin) spin.SetRange32(0, 255);
    m_bRunning = 0;
    ClearGainPeaks(*this);
    // UpdateControls must come after Load: it decides about START from m_bGainsRead and from what
    // m_gone found.
    Load();
    UpdateControls();
    return TRUE;
}

void CDlgCcdLevel::Load() {
    if (!m_pLevels) return;
    // START stays disabled until the gains were read: it writes what the
    // edits show.
    m_bGainsRead = m_pLevels->ReadGains() ? 1 : 0;
    // After a failed read the edits and opening gains stay untouched. m_gone gets to check whether
    // the scanner has disappeared, and UpdateControls asks for its finding later.
    if (!m_bGainsRead) {
        m_gone.Gone();
        return;
    }
    BYTE gains[6] = {};
    m_pLevels->GetGains(&gains[0], &gains[1], &gains[2], &gains[3], &gains[4], &gains[5]);
    // A single-sided scanner's back gains are not shown: their edits keep
    // what they held. The opening gains are all six as the scanner gave
    // them, so that giving them back at Close leaves the unshown ones too.
    const BOOL twoSided = TwoSided();
    // With gains 10, 20, 30, 40, 50, 60 from a single-sided scanner, m_openingGains takes all six,
    // while m_nGain takes only 20, 40 and 60, at indexes 1, 3 and 5.
    for (int i = 0; i < 6; ++i) {
        m_openingGains[i] = gains[i];
        if (!kGainControls[i].back || twoSided) m_nGain[i] = gains[i];
    }
    UpdateData(FALSE);
}

// Sends six gains in the order of kGainControls and returns whether the scanner took them. It
// relies on a successful Load, since the back gains of a single-sided scanner come from
// m_openingGains.
BOOL CDlgCcdLevel::WriteGains(const int (&gains)[6]) {
    if (!m_pLevels) return FALSE;
    // The back edits of a single-sided scanner show no value of the
    // scanner's: what the scanner holds there is written back unchanged.
    const BOOL twoSided = TwoSided();
    BYTE g[6];
    // Clamping comes before the cast: 300 becomes 255, where a bare cast to BYTE would give 44.
    for (int i = 0; i < 6; ++i)
        g[i] = (kGainControls[i].back && !twoSided) ? m_openingGains[i]
                                                    : static_cast<BYTE>(std::clamp(gains[i], 0, 255));
    m_pLevels->SetGains(g[0], g[1], g[2], g[3], g[4], g[5]);
    return m_pLevels->WriteGains();
}

BOOL CDlgCcdLevel::Store() {
    // When an edit fails its check, UpdateData returns FALSE and nothing is sent, so the scanner
    // keeps its gains.
    if (!UpdateData(TRUE)) return FALSE;
    return WriteGains(m_nGain);
}

void CDlgCcdLevel::UpdateControls() {
    // To be called again after each change of the run state or of what m_gone found, as the
    // buttons do not follow these by themselves.
    ShowLevelRunState(*this, m_bRunning, (m_pLevels && m_bGainsRead && !m_gone.Found()) ? TRUE : FALSE);
    const BOOL back = TwoSided();
    EnableLevelControls(*this,
                        {IDC_STATIC_BACKGROUP, IDC_STATIC_BACK, IDC_EDIT_BACK, IDC_SPIN_BACK, IDC_STATIC_BACK2,
                         IDC_EDIT_BACK2, IDC_SPIN_BACK2, IDC_STATIC_BACK3, IDC_EDIT_BACK3, IDC_SPIN_BACK3,
                         IDC_STATIC_BRCISPEAK_TITLE, IDC_STATIC_BRCISPEAK, IDC_STATIC_BBCISPEAK_TITLE,
                         IDC_STATIC_BBCISPEAK, IDC_STATIC_BGCISPEAK_TITLE, IDC_STATIC_BGCISPEAK},
                        back);
}

void CDlgCcdLevel::OnButtonStart() {
    if (m_bRunning || !m_pLevels || !m_bGainsRead || m_gone.Found()) return;
    if (!LevelScannerIsFree(m_pLevels->m_pInfo)) {
        // A busy scanner only refuses the start; the buttons are refreshed just when the scanner
        // turns out to be gone.
        if (m_gone.Gone()) UpdateControls();
        return;
    }
    // The gains are written before level mode is switched on, and a failed Store leaves the mode
    // alone.
    StartLevelRun(*this, m_gone, m_bRunning, m_nTimerId, [this] { return Store() && m_pLevels->SetLevelMode(TRUE); });
    UpdateControls();
    // StartLevelRun reports through m_bRunning whether the run began, so the flag is tested again
    // here.
    if (m_bRunning) FocusLevelControlIfNone(*this, IDC_BUTTON_STOP);
}

void CDlgCcdLevel::OnButtonStop() {
    StopLevelRun(
        *this, m_gone, m_bRunning, m_nTimerId,
        [this] {
            // Without m_pLevels there is no mode to switch off, and the stop counts as done.
            return !m_pLevels ||
                   EndLevelMeasurement(m_pLevels->m_pInfo, [this] { return m_pLevels->SetLevelMode(FALSE) != 0; });
        },
        [this] { UpdateControls(); });
}

void CDlgCcdLevel::OnTimer(UINT_PTR idEvent) {
    if (idEvent != kLevelPeakTimer) return;
    PollLevelPeaks(
        *this, m_bRunning, m_nTimerId, [this] { return ShowGainPeaks(*this, m_pLevels); },
        [this] { OnButtonStop(); });
}

void CDlgCcdLevel::OnKillfocusGain() {
    StoreLeftLevel(m_bRunning, m_bInKillfocus, [&] {
        // Ends the run for either cause of failure: an edit with an unacceptable value, or a
        // scanner that did not take the gains.
        if (!Store()) OnButtonStop();
    });
}

void CDlgCcdLevel::OnDeltaposGain(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    int index = -1;
    for (int i = 0; i < 6; ++i) {
        if (kGainControls[i].spin == header->idFrom) index = i;
    }
    // Outside a run the edits are still read into m_nGain, but nothing is sent; START writes the
    // values later.
    if (index < 0 || !UpdateData(TRUE) || !m_bRunning) return;
    int gains[6];
    std::copy(std::begin(m_nGain), std::end(m_nGain), gains);
    // UDN_DELTAPOS arrives before the spin moves, so the edit still shows the old value and the
    // step is added to a copy. From 250 a step of 1 sends 251; at 255 it sends 255 again.
    gains[index] = std::clamp(gains[index] + updown->iDelta, 0, 255);
    if (!WriteGains(gains)) OnButtonStop();
}

void CDlgCcdLevel::OnOK() {
    // The Enter key can reach OnOK though the template has no OK button. Closing during a run
    // would skip the stop that switches level mode off.
    if (m_bRunning) return;
    CDialog::OnOK();
}

void CDlgCcdLevel::OnCancel() {
    if (m_bRunning) return;
    CDialog::OnCancel();
}

void CDlgCcdLevel::OnDestroy() {
    CDialog::OnDestroy();
    // Gains the dialog never read are no opening gains to give back, and a
    // scanner gone takes none.
    if (!m_pLevels || !m_bGainsRead || m_gone.Found() || !m_pLevels->m_pInfo ||
        !kRestoreOpeningGains.Contains(m_pLevels->m_pInfo->modelCode))
        return;
    // All six gains go back as Load received them, whatever was written during the runs.
    const BYTE* g = m_openingGains;
    m_pLevels->SetGains(g[0], g[1], g[2], g[3], g[4], g[5]);
    // The technician must know the scanner may keep other gains than the
    // ones it had.
    if (!m_pLevels->WriteGains()) AfxMessageBox(AppIni().LoadStringEX(IDS_GAINS_NOT_RESTORED), MB_OK | MB_ICONSTOP);
}
