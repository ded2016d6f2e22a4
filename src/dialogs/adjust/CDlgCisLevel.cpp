/*
 * Lets the user tune two scanner gains while watching the peaks they give. Values go from the
 * edits through DoDataExchange into m_nGain, and from there through WriteGains into the level
 * object, which sends them. The opener must set m_pLevels before the dialog opens, because
 * OnInitDialog reads the gains at once and START depends on that read. Starting, stopping and
 * polling go through the shared level helpers, which work on m_bRunning and m_nTimerId and call
 * back into this class. A gain write that fails during a measurement ends it through OnButtonStop.
 */
#include "dialogs/adjust/CDlgCisLevel.h"

#include <algorithm>
#include <iterator>

#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/LevelDialogControls.h"
#include "platform/ui/DataExchange.h"

namespace {

constexpr DWORD kSpinStyle = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

// In the order of CDlgCisLevel::m_nGain.
constexpr UINT kGainEdits[2] = {IDC_EDIT_BACK, IDC_EDIT_FORWARD};
// Must keep the order of kGainEdits: one index picks the edit, the spin, m_spin and m_nGain alike.
constexpr UINT kGainSpins[2] = {IDC_SPIN_BACK, IDC_SPIN_FORWARD};
constexpr int kBack = 0;
constexpr int kFront = 1;

}  // namespace

// Each spin row must directly follow its edit row: UDS_AUTOBUDDY takes the control created just
// before the spin as its buddy, so a row put between them would tie the spin to the wrong control.
const DialogTemplate CDlgCisLevel::kTemplate = {
    "IDD_DLG_CISLEVEL", IDD_DLG_CISLEVEL, 260, 114, "CIS Level", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_FRONTGROUP, DlgCtl::GroupBox, "Front", 7, 7, 120, 78},
        {IDC_STATIC_FRONT, DlgCtl::Static, "Gain", 14, 22, 30, 8},
        {IDC_EDIT_FORWARD, DlgCtl::Edit, "", 48, 20, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FORWARD, DlgCtl::Spin, "", 88, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_FRCISPEAK_TITLE, DlgCtl::Static, "Red Peak:", 14, 42, 50, 8},
        {IDC_STATIC_FRCISPEAK, DlgCtl::Static, "", 68, 41, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_FBCISPEAK_TITLE, DlgCtl::Static, "Green Peak:", 14, 56, 50, 8},
        {IDC_STATIC_FBCISPEAK, DlgCtl::Static, "", 68, 55, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_FGCISPEAK_TITLE, DlgCtl::Static, "Blue Peak:", 14, 70, 50, 8},
        {IDC_STATIC_FGCISPEAK, DlgCtl::Static, "", 68, 69, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BACKGROUP, DlgCtl::GroupBox, "Back", 133, 7, 120, 78},
        {IDC_STATIC_BACK, DlgCtl::Static, "Gain", 140, 22, 30, 8},
        {IDC_EDIT_BACK, DlgCtl::Edit, "", 174, 20, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_BACK, DlgCtl::Spin, "", 214, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_BRCISPEAK_TITLE, DlgCtl::Static, "Red Peak:", 140, 42, 50, 8},
        {IDC_STATIC_BRCISPEAK, DlgCtl::Static, "", 194, 41, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BBCISPEAK_TITLE, DlgCtl::Static, "Green Peak:", 140, 56, 50, 8},
        {IDC_STATIC_BBCISPEAK, DlgCtl::Static, "", 194, 55, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_STATIC_BGCISPEAK_TITLE, DlgCtl::Static, "Blue Peak:", 140, 70, 50, 8},
        {IDC_STATIC_BGCISPEAK, DlgCtl::Static, "", 194, 69, 50, 10, SS_SUNKEN | SS_RIGHT},
        {IDC_BUTTON_START, DlgCtl::PushButton, "START(&S)", 7, 93, 60, 14, WS_TABSTOP},
        {IDC_BUTTON_STOP, DlgCtl::PushButton, "STOP(&T)", 71, 93, 60, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 193, 93, 60, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_CISLEVEL", #id}
// The first two entries must stay title and font: OnInitDialog takes them by position and treats
// the rows from index 2 on as controls.
const _res_def CDlgCisLevel::kTexts[] = {
    _res_def{0, "IDD_DLG_CISLEVEL", "ID_TITLE"},
    _res_def{0, "IDD_DLG_CISLEVEL", "ID_FONT"},
    ROW(IDC_STATIC_FRONTGROUP), ROW(IDC_STATIC_FRONT), ROW(IDC_STATIC_FRCISPEAK_TITLE),
    ROW(IDC_STATIC_FBCISPEAK_TITLE), ROW(IDC_STATIC_FGCISPEAK_TITLE), ROW(IDC_STATIC_BACKGROUP),
    ROW(IDC_STATIC_BACK), ROW(IDC_STATIC_BRCISPEAK_TITLE), ROW(IDC_STATIC_BBCISPEAK_TITLE),
    ROW(IDC_STATIC_BGCISPEAK_TITLE), ROW(IDC_BUTTON_START), ROW(IDC_BUTTON_STOP), ROW(IDCANCEL),
};
#undef ROW
const int CDlgCisLevel::kTextCount = static_cast<int>(std::size(kTexts));

// One handler serves both edits because Store reads and writes both gains together; the spin
// handler tells its two senders apart by the control id.
const MessageMap<CDlgCisLevel> CDlgCisLevel::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CDlgCisLevel::OnButtonStart),
    ON_BN_CLICKED(IDC_BUTTON_STOP, &CDlgCisLevel::OnButtonStop),
    ON_EN_KILLFOCUS(IDC_EDIT_FORWARD, &CDlgCisLevel::OnKillfocusGain),
    ON_EN_KILLFOCUS(IDC_EDIT_BACK, &CDlgCisLevel::OnKillfocusGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FORWARD, &CDlgCisLevel::OnDeltaposGain),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_BACK, &CDlgCisLevel::OnDeltaposGain),
};
const MessageMapBase* CDlgCisLevel::GetMessageMap() const { return &kMessages; }

CDlgCisLevel::CDlgCisLevel(CWnd* parent) : CDialog(kTemplate, parent), m_gone(*this, {kLevelPeakTimer}) {}

void CDlgCisLevel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    for (int i = 0; i < 2; ++i) {
        DDX_Control(dx, static_cast<int>(kGainSpins[i]), m_spin[i]);
        ini.DDX_Text(dx, static_cast<int>(kGainEdits[i]), m_nGain[i]);
        // An entry outside 0 to 255 makes UpdateData(TRUE) fail, which Store and OnDeltaposGain
        // take as a reason to send nothing.
        ini.DDV_MinMaxInt(dx, m_nGain[i], 0, 255);
    }
}

BOOL CDlgCisLevel::TwoSided() const {
    return LevelScannerTwoSided(m_pLevels ? m_pLevels->m_pInfo : nullptr);
}

BOOL CDlgCisLevel::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // Has to come after the base OnInitDialog, since the spins take a range only once
    // DoDataExchange has attached them to their controls.
    for (CSpinButtonCtrl& spin : m_spin) spin.SetRange32(0, 255);
    m_bRunning = 0;
    ClearGainPeaks(*this);
    Load();
    UpdateControls();
    return TRUE;
}

// Without a level object, or after a failed read, m_bGainsRead stays 0 and the edits keep their
// initial values. OnInitDialog calls UpdateControls afterwards, which turns that into the state of
// START.
void CDlgCisLevel::Load() {
    if (!m_pLevels) return;
    // START stays disabled until the gains were read: it writes what the
    // edits show.
    m_bGainsRead = m_pLevels->ReadGains() ? 1 : 0;
    if (!m_bGainsRead) {
        m_gone.Gone();
        return;
    }
    BYTE back = 0, front = 0;
    m_pLevels->GetGains(&back, &front);
    // Kept for every scanner, since WriteGains puts it in place of the back edit when there is
    // only one side.
    m_scannerBack = back;
    // A single-sided scanner's back gain is not its own: it stays.
    if (TwoSided()) m_nGain[kBack] = back;
    m_nGain[kFront] = front;
    UpdateData(FALSE);
}

// The gains enter the level object before they are sent, so after a failed send the object already
// holds the new ones. Clamping comes before the cast because a BYTE would wrap: 256 would become 0
// instead of 255.
BOOL CDlgCisLevel::WriteGains(int back, int front) {
    if (!m_pLevels) return FALSE;
    // The back edit of a single-sided scanner shows no value of the
    // scanner's: what the scanner holds there is written back unchanged.
    if (!TwoSided()) back = m_scannerBack;
    m_pLevels->SetGains(static_cast<BYTE>(std::clamp(back, 0, 255)), static_cast<BYTE>(std::clamp(front, 0, 255)),
                        0, 0, 0, 0);
    return m_pLevels->WriteGains();
}

BOOL CDlgCisLevel::Store() {
    if (!UpdateData(TRUE)) return FALSE;
    return WriteGains(m_nGain[kBack], m_nGain[kFront]);
}

void CDlgCisLevel::UpdateControls() {
    ShowLevelRunState(*this, m_bRunning, (m_pLevels && m_bGainsRead && !m_gone.Found()) ? TRUE : FALSE);
    EnableLevelControls(*this,
                        {IDC_STATIC_BACKGROUP, IDC_STATIC_BACK, IDC_EDIT_BACK, IDC_SPIN_BACK,
                         IDC_STATIC_BRCISPEAK_TITLE, IDC_STATIC_BRCISPEAK, IDC_STATIC_BBCISPEAK_TITLE,
                         IDC_STATIC_BBCISPEAK, IDC_STATIC_BGCISPEAK_TITLE, IDC_STATIC_BGCISPEAK},
                        TwoSided());
}

void CDlgCisLevel::OnButtonStart() {
    if (m_bRunning || !m_pLevels || !m_bGainsRead || m_gone.Found()) return;
    if (!LevelScannerIsFree(m_pLevels->m_pInfo)) {
        if (m_gone.Gone()) UpdateControls();
        return;
    }
    // The order matters: if the edits are out of range or the write fails, Store returns FALSE and
    // level mode is never requested.
    StartLevelRun(*this, m_gone, m_bRunning, m_nTimerId, [this] { return Store() && m_pLevels->SetLevelMode(TRUE); });
    UpdateControls();
    if (m_bRunning) FocusLevelControlIfNone(*this, IDC_BUTTON_STOP);
}

void CDlgCisLevel::OnButtonStop() {
    StopLevelRun(
        *this, m_gone, m_bRunning, m_nTimerId,
        [this] {
            // With no level object there is nothing to switch off, so the end counts as
            // successful.
            return !m_pLevels ||
                   EndLevelMeasurement(m_pLevels->m_pInfo, [this] { return m_pLevels->SetLevelMode(FALSE) != 0; });
        },
        [this] { UpdateControls(); });
}

void CDlgCisLevel::OnTimer(UINT_PTR idEvent) {
    if (idEvent != kLevelPeakTimer) return;
    PollLevelPeaks(
        *this, m_bRunning, m_nTimerId, [this] { return ShowGainPeaks(*this, m_pLevels); },
        [this] { OnButtonStop(); });
}

void CDlgCisLevel::OnKillfocusGain() {
    StoreLeftLevel(m_bRunning, m_bInKillfocus, [&] {
        // An entry out of range fails Store just as a failed write does, so either one ends the
        // measurement.
        if (!Store()) OnButtonStop();
    });
}

// The notification arrives before the spin moves, so the edit still shows the old gain and the
// step is added here. At 254 with a step of 5 the sum 259 is sent as 255. The zero result lets the
// spin go on to update its edit, from which the next UpdateData picks up the new gain.
void CDlgCisLevel::OnDeltaposGain(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    const int index = header->idFrom == kGainSpins[kBack] ? kBack : kFront;
    // The edits are read even when idle, but only a running measurement sends the step; otherwise
    // START writes the gains later.
    if (!UpdateData(TRUE) || !m_bRunning) return;
    int gains[2] = {m_nGain[kBack], m_nGain[kFront]};
    gains[index] = std::clamp(gains[index] + updown->iDelta, 0, 255);
    if (!WriteGains(gains[kBack], gains[kFront])) OnButtonStop();
}

// The template has no OK button, yet Enter can still arrive here as IDOK.
void CDlgCisLevel::OnOK() {
    if (m_bRunning) return;
    CDialog::OnOK();
}

void CDlgCisLevel::OnCancel() {
    if (m_bRunning) return;
    CDialog::OnCancel();
}
