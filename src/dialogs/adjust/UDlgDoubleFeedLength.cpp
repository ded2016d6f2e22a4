/*
 * Edits one length from 5 to 30, typed or stepped with the arrows, and leaves it in m_nLength for
 * the opener. DoDataExchange carries the number between the edit and the member and checks the
 * limits. An arrow press goes through it twice: once to fetch what was typed, once to show the
 * stepped result.
 */
#include "dialogs/adjust/UDlgDoubleFeedLength.h"

#include <algorithm>
#include <iterator>

#include "dialogs/adjust/AdjustResource.h"
#include "platform/ui/DataExchange.h"

const DialogTemplate UDlgDoubleFeedLength::kTemplate = {
    "IDD_DLG_FEED_LENGTH", IDD_DLG_FEED_LENGTH, 186, 58, "Double Feed Detection Paper Length", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_DFEED_LENGTH, DlgCtl::Static, "&Detection Paper Length", 7, 12, 100, 8},
        {IDC_EDIT_DFEED_LENGTH, DlgCtl::Edit, "", 110, 10, 40, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_DFEED_LENGTH, DlgCtl::Spin, "", 140, 10, 10, 12,
         UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS},
        {IDOK, DlgCtl::PushButton, "OK", 75, 37, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 129, 37, 50, 14, WS_TABSTOP},
    }};

#define ROW(id) _res_def{id, "IDD_DLG_FEED_LENGTH", #id}
// OnInitDialog takes the first two rows by position, 0 for the title and 1 for the font, and
// treats the rows from 2 on as controls. A new control row therefore belongs after them.
const _res_def UDlgDoubleFeedLength::kTexts[] = {
    _res_def{0, "IDD_DLG_FEED_LENGTH", "ID_TITLE"},
    _res_def{0, "IDD_DLG_FEED_LENGTH", "ID_FONT"},
    ROW(IDC_STATIC_DFEED_LENGTH), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int UDlgDoubleFeedLength::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<UDlgDoubleFeedLength> UDlgDoubleFeedLength::kMessages = {
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_DFEED_LENGTH, &UDlgDoubleFeedLength::OnDeltaposLength),
};
const MessageMapBase* UDlgDoubleFeedLength::GetMessageMap() const { return &kMessages; }

UDlgDoubleFeedLength::UDlgDoubleFeedLength(CWnd* parent) : CDialog(kTemplate, parent) {}

void UDlgDoubleFeedLength::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, IDC_SPIN_DFEED_LENGTH, m_spin);
    ini.DDX_Text(dx, static_cast<int>(IDC_EDIT_DFEED_LENGTH), m_nLength);
    // The check has to follow the text's transfer, as it tests the number just read into
    // m_nLength.
    ini.DDV_MinMaxInt(dx, m_nLength, kMinLength, kMaxLength);
}

BOOL UDlgDoubleFeedLength::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // The arrows run over the length's own limits, so that they stop where
    // the value does and "up" always lengthens.
    m_spin.SetRange32(kMinLength, kMaxLength);
    return TRUE;
}

void UDlgDoubleFeedLength::OnDeltaposLength(NMHDR* header, LRESULT* result) {
    // A length typed out of range is refused with its message; the arrows
    // leave it for the user to correct.
    if (!UpdateData(TRUE)) {
        *result = 1;
        // The non-zero result makes the up-down control drop its own move.
        return;
    }
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    // The spin is set to the fetched length first, so the step counts from what the edit shows.
    // With 12 typed and an iDelta of 1 the length becomes 13; at 30 the sum of 31 is clamped back
    // to 30.
    m_spin.SetPos(m_nLength);
    const int position = m_spin.GetPos32();
    m_nLength = std::clamp(position + updown->iDelta, kMinLength, kMaxLength);
    UpdateData(FALSE);
    *result = 0;
}
