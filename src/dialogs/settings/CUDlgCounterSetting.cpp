/*
 * Lets the user compare a scanner's counters with a column of values, save a copy of the scanner's
 * counters, and write the column into the scanner. One row table links each counter field to its
 * two controls and its dialog member, and the display, exchange, comparison and copy steps loop
 * over it. SetParam must run before the dialog opens, because OnInitDialog already reads through
 * the pointers it stores. An edit change goes through ValuesDiffer to enable or disable Write, and
 * a write runs as validate, reserve, send counters, send identifier, release, read back.
 */
#include "dialogs/settings/CUDlgCounterSetting.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "device/commands/DeviceSession.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/ValueRows.h"
#include "foundation/Persistence.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WinUser.h"
#include "resources/StringIds.h"

namespace {

constexpr DWORD kMaxCounter = 14999999;
// ES_NUMBER stops letters from being typed but limits neither length nor emptiness, so
// ValuesDiffer has to cope with blank and overlong text.
constexpr DWORD kEditStyle = ES_NUMBER | WS_TABSTOP;
// The models that keep a flatbed counter.
constexpr ModelCodeSet kFlatbedCounterModels{12, 13, 25, 28, 55, 56, {62, 66}};
constexpr ModelCodeSet kThirdRollerModels{37, 38};
constexpr char kUnreadUsbId[] = "0000000000000000";

// A row of the two columns: the scanner's value, the value to write, and
// the counter it maps to.
struct CounterRow {
    UINT shown;
    UINT edit;
    DWORD CUDlgCounterSetting::*value;
    DWORD CScannerCounters::*counter;
};
constexpr std::array<CounterRow, 5> kRows = {{
    {IDC_COUNTER_SYSTEM, IDC_EDIT_SYSTEM, &CUDlgCounterSetting::m_dwSystem, &CScannerCounters::systemCounter},
    {IDC_COUNTER_FB, IDC_EDIT_FB, &CUDlgCounterSetting::m_dwFlatbed, &CScannerCounters::flatbedCounter},
    {IDC_COUNTER_AFTER_CLEAN, IDC_EDIT_AFTER_CLEAN, &CUDlgCounterSetting::m_dwAfterClean,
     &CScannerCounters::afterCleanCount},
    {IDC_COUNTER_AFTER_REPLACE, IDC_EDIT_AFTER_REPLACE, &CUDlgCounterSetting::m_dwAfterReplace,
     &CScannerCounters::afterReplaceCount},
    {IDC_COUNTER_AFTER_REPLACE2, IDC_EDIT_AFTER_REPLACE2, &CUDlgCounterSetting::m_dwAfterReplace2,
     &CScannerCounters::paperFeedCount},
}};

// The rows a model may not have, and the distance of one row to the next.
constexpr int kRowPitch = 16;
constexpr int kFlatbedRowTop = 46;
constexpr int kThirdRollerRowTop = 94;

}  // namespace

// The texts start 2 units below the edit so that 8-unit text is centred in a 12-unit edit: with y
// 30 the edit spans 30 to 42 and the text 32 to 40.
#define COUNTER_ROW(y, title, titleText, shown, edit)                                  \
    {title, DlgCtl::Static, titleText, 14, (y) + 2, 220, 8},                           \
        {shown, DlgCtl::Static, "0", 240, (y) + 2, 100, 8},                            \
        {edit, DlgCtl::Edit, "", 350, (y), 90, 12, kEditStyle}

const DialogTemplate CUDlgCounterSetting::kTemplate = {
    "IDD_DLG_COUNTER_SETTING", IDD_DLG_COUNTER_SETTING, 462, 157, "Counter Setting", {"MS Shell Dlg", 8},
    {
        {IDC_COUNTER_GROUP, DlgCtl::GroupBox, "", 7, 7, 448, 122},
        {IDC_STATIC_CONECT_SCANNER, DlgCtl::Static, "The value of connected scanner", 240, 16, 105, 8},
        {IDC_STATIC_CHANGE_COUNTER, DlgCtl::Static, "The value written in a scanner", 350, 16, 100, 8},
        COUNTER_ROW(30, IDC_COUNTER_SYS_TITLE, "System Counter:", IDC_COUNTER_SYSTEM, IDC_EDIT_SYSTEM),
        COUNTER_ROW(kFlatbedRowTop, IDC_COUNTER_FB_TITLE, "Flatbed Counter:", IDC_COUNTER_FB, IDC_EDIT_FB),
        COUNTER_ROW(62, IDC_COUNTER_CLEAN_TITLE, "After Clean Roller Counter:", IDC_COUNTER_AFTER_CLEAN,
                    IDC_EDIT_AFTER_CLEAN),
        COUNTER_ROW(78, IDC_COUNTER_REPLACE_TITLE, "After Replace \"Double-feed Prevention Roller\" Counter:",
                    IDC_COUNTER_AFTER_REPLACE, IDC_EDIT_AFTER_REPLACE),
        COUNTER_ROW(kThirdRollerRowTop, IDC_COUNTER_REPLACE2_TITLE, "After Replace \"Paper Feed Roller\" Counter:",
                    IDC_COUNTER_AFTER_REPLACE2, IDC_EDIT_AFTER_REPLACE2),
        {IDC_COUNTER_STATIC_USBID, DlgCtl::Static, "USB ID:", 14, 112, 220, 8},
        {IDC_COUNTER_SERIALNO, DlgCtl::Static, "", 240, 112, 100, 8},
        {IDC_BUTTON_SAVE_COUNTER, DlgCtl::PushButton, "&Get counter value", 7, 136, 100, 14, WS_TABSTOP},
        {IDC_BUTTON_WRITE_COUNTER, DlgCtl::PushButton, "&Write counter value", 113, 136, 100, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 405, 136, 50, 14, WS_TABSTOP},
    }};
#undef COUNTER_ROW

// The language file's section: title and font, then one row per control,
// keyed by the control's name in that file.
#define ROW(id) _res_def{id, "IDD_DLG_COUNTER_SETTING", #id}
#define KEYED(id, key) _res_def{id, "IDD_DLG_COUNTER_SETTING", key}
// The first two places are fixed: OnInitDialog takes the title from index 0 and the font from
// index 1, then treats index 2 onwards as controls.
const _res_def CUDlgCounterSetting::kTexts[] = {
    _res_def{0, "IDD_DLG_COUNTER_SETTING", "ID_TITLE"},
    _res_def{0, "IDD_DLG_COUNTER_SETTING", "ID_FONT"},
    KEYED(IDC_COUNTER_GROUP, "IDC_STATIC_GROUP1"),
    ROW(IDC_STATIC_CONECT_SCANNER),
    ROW(IDC_STATIC_CHANGE_COUNTER),
    KEYED(IDC_COUNTER_SYS_TITLE, "IDC_STATIC_SYS_TITLE"),
    KEYED(IDC_COUNTER_FB_TITLE, "IDC_STATIC_FB_TITLE"),
    KEYED(IDC_COUNTER_CLEAN_TITLE, "IDC_STATIC_CREAN_ROLLER"),
    KEYED(IDC_COUNTER_REPLACE_TITLE, "IDC_STATIC_CHANGE_ROLLER"),
    KEYED(IDC_COUNTER_REPLACE2_TITLE, "IDC_STATIC_CHANGE_ROLLER2"),
    KEYED(IDC_COUNTER_SYSTEM, "IDC_STATIC_SYSTEM"),
    KEYED(IDC_COUNTER_FB, "IDC_STATIC_FB"),
    KEYED(IDC_COUNTER_AFTER_CLEAN, "IDC_STATIC_AFTER_CLEAN"),
    KEYED(IDC_COUNTER_AFTER_REPLACE, "IDC_STATIC_AFTER_REPLACE"),
    KEYED(IDC_COUNTER_AFTER_REPLACE2, "IDC_STATIC_AFTER_REPLACE2"),
    ROW(IDC_EDIT_SYSTEM),
    ROW(IDC_EDIT_FB),
    ROW(IDC_EDIT_AFTER_CLEAN),
    ROW(IDC_EDIT_AFTER_REPLACE),
    ROW(IDC_EDIT_AFTER_REPLACE2),
    KEYED(IDC_COUNTER_STATIC_USBID, "IDC_STATIC_USBID"),
    KEYED(IDC_COUNTER_SERIALNO, "IDC_STATIC_SERIALNO"),
    ROW(IDC_BUTTON_SAVE_COUNTER),
    ROW(IDC_BUTTON_WRITE_COUNTER),
    ROW(IDCANCEL),
};
#undef KEYED
#undef ROW
const int CUDlgCounterSetting::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgCounterSetting> CUDlgCounterSetting::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_SAVE_COUNTER, &CUDlgCounterSetting::OnButtonSaveCounter),
    ON_BN_CLICKED(IDC_BUTTON_WRITE_COUNTER, &CUDlgCounterSetting::OnButtonWriteCounter),
    ON_EN_CHANGE(IDC_EDIT_SYSTEM, &CUDlgCounterSetting::OnChangeCounterEdit),
    ON_EN_CHANGE(IDC_EDIT_FB, &CUDlgCounterSetting::OnChangeCounterEdit),
    ON_EN_CHANGE(IDC_EDIT_AFTER_CLEAN, &CUDlgCounterSetting::OnChangeCounterEdit),
    ON_EN_CHANGE(IDC_EDIT_AFTER_REPLACE, &CUDlgCounterSetting::OnChangeCounterEdit),
    ON_EN_CHANGE(IDC_EDIT_AFTER_REPLACE2, &CUDlgCounterSetting::OnChangeCounterEdit),
};
const MessageMapBase* CUDlgCounterSetting::GetMessageMap() const { return &kMessages; }

CUDlgCounterSetting::CUDlgCounterSetting(CWnd* parent) : CDialog(kTemplate, parent) {}

// Copies the start word but keeps the two pointers as they are, so both objects must outlive the
// dialog. Either may be null; OnInitDialog then skips the read concerned and OnButtonWriteCounter
// returns at once.
void CUDlgCounterSetting::SetParam(CScannerCounters* counters, const std::string& startWord,
                                   CScannerInfo* scanner) {
    m_pCounters = counters;
    m_strStartWord = startWord;
    m_pScanner = scanner;
}

// The result is one letter followed by fourteen digits of local time, 15 characters in all. RESET
// gives P whatever the OEM mode; INSPECTION picks the letter by mode, so mode 3 gives V and a mode
// without a case, such as 4, gives Z.
std::string CUDlgCounterSetting::UsbIdFor(const std::string& startWord, int oemMode, std::time_t now) {
    char prefix = 0;
    if (startWord == "RESET") {
        prefix = 'P';
    } else if (startWord == "INSPECTION") {
        switch (oemMode) {
            case 2: prefix = 'W'; break;
            case 5: prefix = 'U'; break;
            case 3: prefix = 'V'; break;
            case 6: prefix = 'M'; break;
            default: prefix = 'Z'; break;
        }
    } else {
        // An empty result tells OnButtonWriteCounter that no identifier is to be sent, and clears
        // usbIdOwed there.
        return {};
    }
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16] = {};
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local) == 0) return {};
    return std::string(1, prefix) + stamp;
}

// Runs in both directions: UpdateData(FALSE) puts the members into the edits, UpdateData(TRUE)
// reads them back. The range check follows its own transfer, so it sees the number just read.
void CUDlgCounterSetting::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    for (const CounterRow& row : kRows) {
        ini.DDX_Text(dx, static_cast<int>(row.edit), this->*row.value);
        ini.DDV_MinMaxDWord(dx, this->*row.value, 0, kMaxCounter);
    }
}

void CUDlgCounterSetting::ShowScannerCounters() {
    for (const CounterRow& row : kRows) {
        char text[16];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(m_pCounters->*row.counter));
        SetDlgItemText(static_cast<int>(row.shown), text);
    }
}

// The order matters: members are loaded, those of absent rows are zeroed, and then
// UpdateData(FALSE) fills the edits. OnChangeCounterEdit comes last because it compares the text
// in the edits, not the members.
BOOL CUDlgCounterSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    if (m_pCounters != nullptr && m_pCounters->Read(FALSE)) ShowScannerCounters();
    if (!LoadCounterSettings(m_dwSystem, m_dwFlatbed, m_dwAfterClean, m_dwAfterReplace, m_dwAfterReplace2))
        m_dwSystem = m_dwFlatbed = m_dwAfterClean = m_dwAfterReplace = m_dwAfterReplace2 = 0;
    char usbId[17] = {};
    if (m_pScanner == nullptr || !m_pScanner->ReadUsbId(usbId, FALSE))
        std::snprintf(usbId, sizeof usbId, "%s", kUnreadUsbId);
    SetDlgItemText(static_cast<int>(IDC_COUNTER_SERIALNO), usbId);

    // Code 0 stands for no scanner; neither model set lists it, so both optional rows are taken
    // out.
    const int code = m_pScanner != nullptr ? m_pScanner->modelCode : 0;
    if (!kFlatbedCounterModels.Contains(code)) {
        for (UINT id : {IDC_COUNTER_FB_TITLE, IDC_COUNTER_FB, IDC_EDIT_FB}) {
            GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
            GetDlgItem(static_cast<int>(id))->EnableWindow(FALSE);
        }
        m_dwFlatbed = 0;
    }
    // With no scanner, code is 0 and Contains fails first, so the pointer is not dereferenced.
    // Keep 0 out of kThirdRollerModels.
    const bool thirdRoller = kThirdRollerModels.Contains(code) && m_pScanner->secondReplaceCounter != 0;
    if (!thirdRoller) {
        for (UINT id : {IDC_COUNTER_REPLACE2_TITLE, IDC_COUNTER_AFTER_REPLACE2, IDC_EDIT_AFTER_REPLACE2}) {
            GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
            GetDlgItem(static_cast<int>(id))->EnableWindow(FALSE);
        }
        m_dwAfterReplace2 = 0;
        SetDlgItemText(static_cast<int>(IDC_COUNTER_REPLACE_TITLE), ini.LoadStringEX(IDS_AFTER_REP_ROLLER_COUNTER));
        CloseUpBand(*this, kTemplate, kThirdRollerRowTop, kRowPitch);
    }
    // The flatbed row last: it lies above the third roller's.
    if (!kFlatbedCounterModels.Contains(code)) CloseUpBand(*this, kTemplate, kFlatbedRowTop, kRowPitch);
    UpdateData(FALSE);
    OnChangeCounterEdit();
    return TRUE;
}

// Works on the text in the edits, so it can run on every keystroke without UpdateData and its
// range check. The other side is the counter object as last read, not a fresh query.
BOOL CUDlgCounterSetting::ValuesDiffer() const {
    if (m_pCounters == nullptr) return FALSE;
    for (const CounterRow& row : kRows) {
        // WS_VISIBLE is the control's own flag, so the test holds in OnInitDialog too, where the
        // dialog itself need not be on screen yet.
        const CWnd* edit = GetDlgItem(static_cast<int>(row.edit));
        // A hidden row is written as 0 whatever the scanner holds: it
        // cannot make the columns differ.
        if (edit == nullptr || (edit->GetStyle() & WS_VISIBLE) == 0) continue;
        std::string text;
        GetDlgItemText(static_cast<int>(row.edit), text);
        // A number too long for the counter is as different as a blank.
        long long typed = 0;
        // A blank edit fails as invalid and a number beyond 64 bits as out of range; both count as
        // different. Leading zeros do not: "0012" parses to 12.
        if (std::from_chars(text.data(), text.data() + text.size(), typed).ec != std::errc()) return TRUE;
        // Compared in 64 bits, so a typed 4294967296 is not cut down to 0 and taken for an empty
        // counter.
        if (typed != static_cast<long long>(m_pCounters->*row.counter)) return TRUE;
    }
    return FALSE;
}

// Takes the values from the last read rather than asking the scanner again. The saved copy is what
// OnInitDialog loads next time, and the shown edits now match, so Write stays enabled only for an
// owed identifier.
void CUDlgCounterSetting::OnButtonSaveCounter() {
    if (m_pCounters == nullptr) return;
    for (const CounterRow& row : kRows) this->*row.value = m_pCounters->*row.counter;
    UpdateData(FALSE);
    SaveCounterSettings(m_dwSystem, m_dwFlatbed, m_dwAfterClean, m_dwAfterReplace, m_dwAfterReplace2);
    OnChangeCounterEdit();
}

// A second call does nothing, because the flag is cleared; the write's failure path, its normal
// end and Cancel can all call it without asking first.
void CUDlgCounterSetting::ReleaseIfReserved() {
    if (m_bReserved == 0 || m_pScanner == nullptr) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

void CUDlgCounterSetting::OnButtonWriteCounter() {
    if (m_pCounters == nullptr || m_pScanner == nullptr) return;
    if (!UpdateData(TRUE)) return;
    // Counts the scanner already holds are not written again: only the
    // identifier an earlier Write could not send goes.
    if (ValuesDiffer()) {
        if (m_bReserved == 0) {
            if (!ReserveScanner(m_pScanner)) return;
            m_bReserved = 1;
        }
        // Takes the flag by address, so it can record there that the session was given back;
        // ReleaseIfReserved then does not release twice.
        if (!m_pCounters->WriteCounters(m_dwSystem, m_dwFlatbed, m_dwAfterClean, m_dwAfterReplace,
                                        m_dwAfterReplace2, &m_bReserved)) {
            ReleaseIfReserved();
            return;
        }
    }
    const std::string usbId = UsbIdFor(m_strStartWord, m_pScanner->brandKind, std::time(nullptr));
    // The counter write has given the reservation back: the identifier is
    // written under one taken again.
    if (!usbId.empty() && m_bReserved == 0 && ReserveScanner(m_pScanner)) m_bReserved = 1;
    // Marked as owed before the attempt and cleared after a successful write. If reserving or
    // writing fails, the mark stays and keeps Write enabled although the counters already agree.
    m_pScanner->usbIdOwed = !usbId.empty();
    if (!usbId.empty() && m_bReserved != 0 && m_pScanner->WriteUsbId(usbId.c_str())) {
        m_pScanner->usbIdOwed = false;
        // The window shows the identifier it keeps: it follows the scanner.
        std::snprintf(m_pScanner->usbId, sizeof m_pScanner->usbId, "%s", usbId.c_str());
        SetDlgItemText(static_cast<int>(IDC_COUNTER_SERIALNO), usbId);
    }
    ReleaseIfReserved();
    if (m_pCounters->Read(FALSE)) ShowScannerCounters();
    OnChangeCounterEdit();
}

// Write is enabled for a difference or for an owed identifier; without the second case a failed
// identifier could not be retried once the counters match.
void CUDlgCounterSetting::OnChangeCounterEdit() {
    if (CWnd* write = GetDlgItem(static_cast<int>(IDC_BUTTON_WRITE_COUNTER)))
        write->EnableWindow(ValuesDiffer() || (m_pScanner != nullptr && m_pScanner->usbIdOwed));
}

void CUDlgCounterSetting::OnCancel() {
    ReleaseIfReserved();
    CDialog::OnCancel();
}
