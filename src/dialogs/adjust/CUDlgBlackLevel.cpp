/*
 * Runs a dialog that edits the black offsets of front and back while the scanner measures, showing
 * four peak values on a timer. Load brings the offsets from the level object into m_nFront and
 * m_nBack and then the edits; Store and the spin handlers take them back through SetLevel, which
 * must come before the Write that sends them. Starting, stopping and polling go through shared
 * level helpers that are handed the dialog's own steps as lambdas. m_bRunning ties the handlers
 * together: it gates writes from the spins and keeps the dialog open during a measurement, while
 * m_bLevelsRead and m_gone decide whether START is possible.
 */
#include "dialogs/adjust/CUDlgBlackLevel.h"

#include <algorithm>
#include <iterator>

#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/LevelDialogControls.h"
#include "platform/ui/DataExchange.h"

namespace {

// The black level's slot of the level object and its measurement.
constexpr BYTE kBlackLevel = 255;
// Models whose back sensor has a black offset of its own.
constexpr ModelCodeSet kSeparateBackOffset{{3, 5}, 9, 10, 45, 46};

// UDS_AUTOBUDDY binds a spin to the control created just before it, so in the template a spin must
// directly follow its edit. UDS_SETBUDDYINT then lets the spin write its position into that edit.
constexpr DWORD kSpinStyle = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

// The peak words of the black level: front CIS, front digital gain, back CIS,
// back digital gain.
constexpr int kBlackPeakWords[4] = {4, 6, 5, 7};

}  // namespace

const DialogTemplate CUDlgBlackLevel::kTemplate = {
    "IDD_DLG_BLACKLEVELTEST", IDD_DLG_BLACKLEVELTEST, 260, 100, "CIS Black Level", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_FRONTGROUP, DlgCtl::GroupBox, "Front", 7, 7, 120, 64},
        {IDC_STATIC_FRONT, DlgCtl::Static, "Offset", 14, 22, 30, 8},
        {IDC_EDIT_FORWARD, DlgCtl::Edit, "", 48, 20, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FORWARD, DlgCtl::Spin, "", 88, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_FCISPEAK_TITLE, DlgCtl::Static, "CIS PEAK:", 14, 42, 60, 8},
        {IDC_STATIC_FCISPEAK, DlgCtl::Static, "", 78, 41, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_FDGPEAK_TITLE, DlgCtl::Static, "Digital Gain PEAK:", 14, 56, 62, 8},
        {IDC_STATIC_FDGPEAK, DlgCtl::Static, "", 78, 55, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BACKGROUP, DlgCtl::GroupBox, "Back", 133, 7, 120, 64},
        {IDC_STATIC_BACK, DlgCtl::Static, "Offset", 140, 22, 30, 8},
        {IDC_EDIT_BACK, DlgCtl::Edit, "", 174, 20, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_BACK, DlgCtl::Spin, "", 214, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_BCISPEAK_TITLE, DlgCtl::Static, "CIS PEAK:", 140, 42, 60, 8},
        {IDC_STATIC_BCISPEAK, DlgCtl::Static, "", 204, 41, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BDGPEAK_TITLE, DlgCtl::Static, "Digital Gain PEAK:", 140, 56, 62, 8},
        {IDC_STATIC_BDGPEAK, DlgCtl::Static, "", 204, 55, 42, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 79, 60, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 71, 79, 60, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 193, 79, 60, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_BLACKLEVELTEST", #id}
// The order matters: OnInitDialog takes entry 0 as the title and entry 1 as the font, and treats
// everything from entry 2 on as a control text.
const _res_def CUDlgBlackLevel::kTexts[] = {
    _res_def{0, "IDD_DLG_BLACKLEVELTEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_BLACKLEVELTEST", "ID_FONT"},
    ROW(IDC_STATIC_FRONTGROUP), ROW(IDC_STATIC_FRONT), ROW(IDC_STATIC_FCISPEAK_TITLE),
    ROW(IDC_STATIC_FDGPEAK_TITLE), ROW(IDC_STATIC_BACKGROUP), ROW(IDC_STATIC_BACK),
    ROW(IDC_STATIC_BCISPEAK_TITLE), ROW(IDC_STATIC_BDGPEAK_TITLE), ROW(IDC_BUTTON_START),
    ROW(IDC_BUTTON_STOP), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgBlackLevel::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgBlackLevel> CUDlgBlackLevel::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CUDlgBlackLevel::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CUDlgBlackLevel::OnButtonStop),
    ON_EN_KILLFOCUS(IDC_EDIT_FORWARD, &CUDlgBlackLevel::OnKillfocusForward),
    ON_EN_KILLFOCUS(IDC_EDIT_BACK, &CUDlgBlackLevel::OnKillfocusBack),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FORWARD, &CUDlgBlackLevel::OnDeltaposForward),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BACK, &CUDlgBlackLevel::OnDeltaposBack),
};
const MessageMapBase* CUDlgBlackLevel::GetMessageMap() const { return &kMessages; }

CUDlgBlackLevel::CUDlgBlackLevel(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kLevelPeakTimer}) {}

// The bounds 0 to 255 are what make the BYTE casts in Store lossless; a 256 let through here would
// be sent as 0. Keep a range check directly behind the transfer of its own field.
void CUDlgBlackLevel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, static_cast<int>(IDC_SPIN_FORWARD), m_spinFront);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_BACK), m_spinBack);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_FORWARD), m_nFront);
    ini.DDV_MinMaxInt(dx, m_nFront, 0, 255);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_BACK), m_nBack);
    ini.DDV_MinMaxInt(dx, m_nBack, 0, 255);
}

BOOL CUDlgBlackLevel::TwoSided() const {
    return LevelScannerTwoSided(m_pLevels ? m_pLevels->m_pInfo : nullptr);
}

BOOL CUDlgBlackLevel::OnInitDialog() {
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
    // Must be settled before Load, which uses m_bSeparateBack to choose the back value it shows.
    // With no scanner info the model counts as having a shared offset.
    const bool separate = m_pLevels && m_pLevels->m_pInfo && kSeparateBackOffset.Contains(m_pLevels->m_pInfo->modelCode);
    m_bSeparateBack = separate ? 1 : 0;
    Load();
    // Comes after Load because START is enabled according to m_bLevelsRead and m_gone, both of
    // which Load may change.
    UpdateControls();
    return TRUE;
}

void CUDlgBlackLevel::Load() {
    if (!m_pLevels) return;
    m_bLevelsRead = m_pLevels->Read() ? 1 : 0;
    // The answer is not needed here: UpdateControls and OnButtonStart ask m_gone.Found() later. A
    // failed read still fills the edits from the level object, but m_bLevelsRead at 0 blocks
    // START, so those values are not stored through it.
    if (!m_bLevelsRead) m_gone.Gone();
    BYTE front = 0, back = 0;
    m_pLevels->GetLevel(kBlackLevel, &front, &back);
    m_nFront = front;
    // On a shared-offset model the back slot is ignored: with 12 in front and 40 in back, both
    // edits show 12.
    m_nBack = m_bSeparateBack ? back : front;
    UpdateData(FALSE);
}

// Takes the edits into the members and writes them, returning FALSE for a refused value, a missing
// level object or a failed write. A refused value also stops a running measurement, before
// anything is sent.
BOOL CUDlgBlackLevel::Store() {
    if (!UpdateData(TRUE)) {
        if (m_bRunning) OnButtonStop();
        return FALSE;
    }
    // Mirrors front to back before the write, so a shared-offset model gets the same value in both
    // bytes, and refreshes the back edit to match.
    if (!m_bSeparateBack) {
        m_nBack = m_nFront;
        UpdateData(FALSE);
    }
    if (!m_pLevels) return FALSE;
    m_pLevels->SetLevel(kBlackLevel, static_cast<BYTE>(m_nFront), static_cast<BYTE>(m_nBack));
    return m_pLevels->Write();
}

void CUDlgBlackLevel::UpdateControls() {
    ShowLevelRunState(*this, m_bRunning, (m_pLevels && m_bLevelsRead && !m_gone.Found()) ? TRUE : FALSE);
    const BOOL back = TwoSided();
    // The back peaks depend on the scanner being two-sided alone; the back offset controls below
    // also need a model with its own back offset.
    EnableLevelControls(*this,
                        {IDC_STATIC_BACKGROUP, IDC_STATIC_BCISPEAK_TITLE, IDC_STATIC_BCISPEAK,
                         IDC_STATIC_BDGPEAK_TITLE, IDC_STATIC_BDGPEAK},
                        back);
    EnableLevelControls(*this, {IDC_STATIC_BACK, IDC_EDIT_BACK, IDC_SPIN_BACK},
                        (back && m_bSeparateBack) ? TRUE : FALSE);
}

void CUDlgBlackLevel::OnButtonStart() {
    // Repeats the conditions behind the button state, so a start that arrives some other way is
    // refused as well.
    if (m_bRunning || !m_pLevels || !m_bLevelsRead || m_gone.Found()) return;
    if (!LevelScannerIsFree(m_pLevels->m_pInfo)) {
        if (m_gone.Gone()) UpdateControls();
        return;
    }
    // The offsets are stored before the measuring mode is switched on; if Store fails, the &&
    // keeps SetLevelMode from being sent. Whether the run began is read from m_bRunning
    // afterwards.
    StartLevelRun(*this, m_gone, m_bRunning, m_nTimerId,
                  [this] { return Store() && m_pLevels->SetLevelMode(TRUE, kBlackLevel); });
    UpdateControls();
    if (m_bRunning) FocusLevelControlIfNone(*this, IDC_BUTTON_STOP);
}

void CUDlgBlackLevel::OnButtonStop() {
    StopLevelRun(
        *this, m_gone, m_bRunning, m_nTimerId,
        [this] {
            // Without a level object there is nothing to switch off, so the stop counts as done.
            return !m_pLevels ||
                   EndLevelMeasurement(m_pLevels->m_pInfo, [this] { return m_pLevels->SetLevelMode(FALSE, kBlackLevel) != 0; });
        },
        [this] { UpdateControls(); });
}

void CUDlgBlackLevel::OnTimer(UINT_PTR idEvent) {
    if (idEvent != kLevelPeakTimer) return;
    PollLevelPeaks(
        *this, m_bRunning, m_nTimerId,
        [this] { return ShowLedPeaks(*this, m_pLevels, kBlackPeakWords); },
        [this] { OnButtonStop(); });
}

// Shared by both edits; the edit's id serves to bring the focus back to the field that was left.
void CUDlgBlackLevel::KillfocusOffset(UINT edit) {
    StoreLeftLevel(m_bRunning, m_bInKillfocus, [&] {
        if (Store()) return;
        // A scanner gone ends the measurement where it stands.
        if (m_gone.Gone()) {
            OnButtonStop();
            return;
        }
        // A refused value: the measurement has stopped, the user corrects it.
        if (CWnd* control = GetDlgItem(static_cast<int>(edit))) GotoDlgCtrl(control);
    });
}

void CUDlgBlackLevel::OnKillfocusForward() { KillfocusOffset(IDC_EDIT_FORWARD); }
void CUDlgBlackLevel::OnKillfocusBack() { KillfocusOffset(IDC_EDIT_BACK); }

// UDN_DELTAPOS arrives before the spin moves, so the edit still holds the old value and the new
// one has to be computed: 100 with a delta of 1 gives 101, and 255 with a delta of 1 stays at 255.
// A result of 0 lets the spin carry out the move itself.
void CUDlgBlackLevel::OnDeltaposForward(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    if (!UpdateData(TRUE)) return;
    const int front = std::clamp(m_nFront + updown->iDelta, 0, 255);
    int back = m_nBack;
    if (!m_bSeparateBack) {
        // The back offset follows the front one, measuring or not.
        back = front;
        // Member, edit and spin position are set together; a spin left at its old position would
        // count on from there.
        m_nBack = back;
        SetDlgItemInt(IDC_EDIT_BACK, static_cast<UINT>(back), FALSE);
        m_spinBack.SetPos(back);
    }
    // While idle nothing is sent; the changed edits reach the scanner when START calls Store.
    if (!m_bRunning || !m_pLevels) return;
    m_pLevels->SetLevel(kBlackLevel, static_cast<BYTE>(front), static_cast<BYTE>(back));
    // A refused write leaves the scanner on its old offset: the measurement
    // would show peaks of a value the edit no longer holds.
    if (!m_pLevels->Write()) OnButtonStop();
}

void CUDlgBlackLevel::OnDeltaposBack(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    // No mirroring to the front is needed, since UpdateControls disables this spin on
    // shared-offset models.
    if (!UpdateData(TRUE) || !m_bRunning || !m_pLevels) return;
    const int back = std::clamp(m_nBack + updown->iDelta, 0, 255);
    m_pLevels->SetLevel(kBlackLevel, static_cast<BYTE>(m_nFront), static_cast<BYTE>(back));
    if (!m_pLevels->Write()) OnButtonStop();
}

void CUDlgBlackLevel::OnOK() {
    // Enter reaches a dialog as IDOK even though the template has no OK button, so this path needs
    // the same guard as Close. Ignoring it during a run keeps the window, and with it STOP,
    // available until the measurement has ended.
    if (m_bRunning) return;
    CDialog::OnOK();
}

void CUDlgBlackLevel::OnCancel() {
    // Covers Escape as well as the Close button, since both arrive as IDCANCEL.
    if (m_bRunning) return;
    CDialog::OnCancel();
}
