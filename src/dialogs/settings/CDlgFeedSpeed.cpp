/*
 * Lets the user type a paper feed speed or step it with the arrows, and hands it back only on OK.
 * m_nSpeed carries the value in and out, while m_nFeedSpeed is the working copy that UpdateData
 * moves to and from the edit. Typing moves the spin position through OnChangeFeedSpeed; an arrow
 * press goes through OnDeltaposSpinFeedSpeed, which works out the new speed and rewrites the edit.
 * Both handlers do nothing until OnInitDialog sets m_bReady.
 */
#include "dialogs/settings/CDlgFeedSpeed.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "device/model/SettingLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/DataExchange.h"

namespace {

constexpr int kStep = 10;
constexpr int kPercentLower = 10;
constexpr int kPercentUpper = 100;

}  // namespace

const DialogTemplate CDlgFeedSpeed::kTemplate = {
    "IDD_DLG_FEED_SPEED", IDD_DLG_FEED_SPEED, 187, 45, "Feed speed", {"MS Shell Dlg", 8},
    {
        {IDC_EDIT_FEED_SPEED, DlgCtl::Edit, "", 7, 8, 50, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_FEED_SPEED, DlgCtl::Spin, "", 57, 8, 10, 12, UDS_ALIGNRIGHT | UDS_ARROWKEYS},
        {IDC_STATIC_FEED_SPEED, DlgCtl::Static, "PPS", 71, 10, 30, 8},
        {IDOK, DlgCtl::PushButton, "OK", 76, 26, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 130, 26, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_FEED_SPEED", #id}
const _res_def CDlgFeedSpeed::kTexts[] = {
    _res_def{0, "IDD_DLG_FEED_SPEED", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FEED_SPEED", "ID_FONT"},
    ROW(IDC_EDIT_FEED_SPEED), ROW(IDC_SPIN_FEED_SPEED), ROW(IDC_STATIC_FEED_SPEED), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CDlgFeedSpeed::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CDlgFeedSpeed> CDlgFeedSpeed::kMessages = {
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_FEED_SPEED, &CDlgFeedSpeed::OnDeltaposSpinFeedSpeed),
    ON_EN_CHANGE(IDC_EDIT_FEED_SPEED, &CDlgFeedSpeed::OnChangeFeedSpeed),
};
const MessageMapBase* CDlgFeedSpeed::GetMessageMap() const { return &kMessages; }

CDlgFeedSpeed::CDlgFeedSpeed(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CDlgFeedSpeed::TakesPercent(const CScannerInfo& scanner) {
    return setting_limits::FeedSpeedInPercent(scanner);
}

void CDlgFeedSpeed::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_SPIN_FEED_SPEED), m_spin);
    CResIni& ini = AppIni();
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_FEED_SPEED), m_nFeedSpeed);
    // The value is stored before this check runs, which is why an arrow press can step on from a
    // speed that failed it.
    ini.DDV_MinMaxUInt(dx, m_nFeedSpeed, m_nMin, m_nMax);
}

BOOL CDlgFeedSpeed::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // The arrows run over the speed's own limits, so that they stop where
    // the speed does and "up" always speeds up.
    if (m_pScanner != nullptr && TakesPercent(*m_pScanner)) {
        SetDlgItemText(static_cast<int>(IDC_STATIC_FEED_SPEED), "%");
        // This limits the arrows alone; the range check and the stepping keep to m_nMin and m_nMax
        // on these models too.
        m_spin.SetRange32(kPercentLower, kPercentUpper);
    } else {
        m_spin.SetRange32(static_cast<int>(m_nMin), static_cast<int>(m_nMax));
    }
    m_nFeedSpeed = m_nSpeed;
    UpdateData(FALSE);
    m_spin.SetPos(static_cast<int>(m_nFeedSpeed));
    // Set last, since filling the edit above already raises change notices that the handler must
    // not act on.
    m_bReady = TRUE;
    return TRUE;
}

void CDlgFeedSpeed::OnChangeFeedSpeed() {
    // The arrows follow the speed as typed.
    if (!m_bReady) return;
    std::string text;
    GetDlgItemText(static_cast<int>(IDC_EDIT_FEED_SPEED), text);
    char* end = nullptr;
    const long typed = std::strtol(text.c_str(), &end, 10);
    // Text with no number at its start, such as an empty edit, leaves the arrows where they are.
    if (end != text.c_str()) m_spin.SetPos(static_cast<int>(typed));
}

void CDlgFeedSpeed::OnDeltaposSpinFeedSpeed(NMHDR* header, LRESULT* result) {
    *result = 0;
    if (!m_bReady) return;
    // A typed speed outside the limits shows the range message and is still
    // taken: the press steps on from it and stops at the limit it lies beyond.
    UpdateData(TRUE);
    // Signed 64-bit arithmetic keeps a step below zero from wrapping round in the unsigned speed:
    // 5 with iDelta -1 gives -5, which becomes m_nMin. With the default limits, 1745 with iDelta 1
    // gives 1755, cut to 1750.
    const long long next =
        static_cast<long long>(m_nFeedSpeed) + kStep * reinterpret_cast<const NMUPDOWN*>(header)->iDelta;
    if (next > static_cast<long long>(m_nMax))
        m_nFeedSpeed = m_nMax;
    else if (next < static_cast<long long>(m_nMin))
        m_nFeedSpeed = m_nMin;
    else
        m_nFeedSpeed = static_cast<UINT>(next);
    // The spin has no UDS_SETBUDDYINT style, so the new speed reaches the edit only through this
    // call.
    UpdateData(FALSE);
}

void CDlgFeedSpeed::OnOK() {
    if (!UpdateData(TRUE)) return;
    m_nSpeed = m_nFeedSpeed;
    EndDialog(IDOK);
}
