/*
 * Brings a scanner into the state it is delivered in and shows what it holds before and
 * afterwards. OnInitDialog reads the debug switches, lays out the rows for the model code and
 * fills them through ShowScannerCondition; the Go button passes OnButtonGo's checks into
 * RunSequence, whose result of 1, 0 or -1 decides what is shown next. m_bReserved records whether
 * the dialog holds the scanner, and Release ends that hold. m_nDestination is a button's position
 * in its group, so its meaning depends on the layout LayOut chose. SetParam must come before the
 * dialog opens, since opening reads through the scanner, counter and timer pointers.
 */
#include "dialogs/settings/CUDlgSetShipment.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CHopperPositionSetting.h"
#include "device/model/COperatingSoundSetting.h"
#include "device/model/ModelCodeCorrection.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/SettingLimits.h"
#include "device/model/TestRunStop.h"
#include "dialogs/settings/CUDlgSetSeialNO.h"
#include "dialogs/settings/ProductNameGroups.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/ValueRows.h"
#include "foundation/ModuleDir.h"
#include "platform/BigEndian.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

// Serves both as the template's name and as the section key of the text rows, so a change here
// also needs the language file's section renamed.
constexpr const char* kSection = "IDD_DLG_SET_SHIPMENT";
// Characters without the terminator; the buffers here are one byte longer. A generated identifier
// with the one-letter default prefix takes 1 + 14 = 15 of them.
constexpr int kUsbIdLength = 16;
// Counts as no identifier: OnCancel compares with it, and the clear box fills it into the edit to
// be written like any other text.
constexpr char kUnsetUsbId[] = "0000000000000000";
constexpr BYTE kCautionWrite = 0x9D;
// The read fills 18 bytes and the write takes the last 10 of them, so page byte n is block byte n
// - 8: page bytes 12 to 15 are block bytes 4 to 7, and page byte 17 is block byte 9.
constexpr DWORD kCautionPageLength = 18;
constexpr DWORD kCautionBlockLength = 10;
// The replace-roller caution a destination of the "-N" kind starts with.
constexpr DWORD kNorthCaution = 1000000;

// On these models a paper size is chosen where others choose a destination. Membership decides the
// two-button group, the delivery step and which reads fill the rows, and it keeps the timer step
// from running.
constexpr ModelCodeSet kPaperSizeModels{12, 14, 16, {25, 27}, 32};
constexpr ModelCodeSet kFlatbedRow{12, 13, 25, 28, 55, 56, {62, 66}};
// Works the other way round from kFlatbedRow and kCompatibleRow: a code listed here loses its
// buzzer row, so a new model left out of this set keeps the row.
constexpr ModelCodeSet kBuzzerGreyed{{1, 10}, {33, 34}, {37, 43}, {47, 54}, {62, 74}, {79, 83}};
constexpr ModelCodeSet kCompatibleRow{12, 14, 16, 30, 31, 33, 34, 44};
constexpr ModelCodeSet kFeedSpeedRow{{12, 14}, {16, 23}, {25, 29}, {32, 34}, 45, 46, {54, 61}, 84, 85};
constexpr ModelCodeSet kPaperExitRow{{47, 53}, {62, 66}, {79, 83}};
constexpr ModelCodeSet kMacRow{{67, 70}, 74, {75, 78}, 84};
// UserTimersKept, RunSequence and ShowScannerCondition also test 33 and 34 directly, so a change
// to this set has to be carried over to them.
constexpr ModelCodeSet kNoTimers{33, 34};
// On these models a run is complete only when SetPaperExitModeOff succeeds. Each code is the upper
// end of a pair in kPaperExitRow.
constexpr ModelCodeSet kPaperExitOff{53, 66, 83};
// The buzzer is a plain switch here, 0 for off and 1 for on, and the sequence sets it to 1.
constexpr ModelCodeSet kBuzzerOnOff{13, {17, 23}, 28, 29, 45, 46, 55, 56};
// The buzzer has steps here: 0 off, 2 small, 3 middle, 4 large. The sequence sets 3.
constexpr ModelCodeSet kBuzzerLevels{{57, 61}, {75, 78}, 84, 85};
// No destination is offered for these: the group is hidden and m_nDestination is forced to 0.
// LayOut asks this set only after the branches for scanners without power off support, so it has
// no effect on those.
constexpr ModelCodeSet kFixedDestinationCodes{54, 55, 56, {62, 66}, {71, 73}, {79, 83}};
// Their power-off timer is set to 1440 minutes, 24 hours, whatever the destination.
constexpr ModelCodeSet kDayLongPowerOff{54, 55, 56, {57, 85}};

std::string Load(UINT id) { return AppIni().LoadStringEX(id); }

// The same lookup as a callable, for the Format methods that take their text source as an
// argument.
const StringLoader kLoad = [](UINT id) { return Load(id); };

// The file name is appended directly, so the directory text has to end with a separator.
std::string DorvikIni() { return ModuleDirText(TRUE) + "Dorvik.ini"; }

// Looks in the file on each call; a missing file or key gives defaultValue. A switch asked for
// outside ReadSwitches, such as UsbIdCheckOffEnable, can therefore change its effect while the
// dialog is open.
int DebugSwitch(const char* key, int defaultValue) {
    return static_cast<int>(GetPrivateProfileIntA("Debug", key, defaultValue, DorvikIni().c_str()));
}

// The rows of the "Scanner Condition" group, title and value, top to bottom.
constexpr ValueRow kConditionRows[] = {
    {IDC_SHIP_SYSTEM_TITLE, IDC_SHIP_SYSTEM_COUNTER},
    {IDC_SHIP_FLATBED_TITLE, IDC_SHIP_FLATBED_COUNTER},
    {IDC_SHIP_PAPER_MODE_TITLE, IDC_SHIP_PAPER_MODE},
    {IDC_SHIP_BUZZER_TITLE, IDC_SHIP_BUZZER},
    {IDC_SHIP_COMPATIBLE_TITLE, IDC_SHIP_COMPATIBLE},
    {IDC_SHIP_SLEEP_TITLE, IDC_SHIP_SLEEP},
    {IDC_SHIP_POWER_OFF_TITLE, IDC_SHIP_POWER_OFF},
    {IDC_SHIP_CLEAN_TITLE, IDC_SHIP_CLEAN_ROLLER},
    {IDC_SHIP_REPLACE_TITLE, IDC_SHIP_REPLACE_ROLLER},
    {IDC_SHIP_PAPER_FEED_TITLE, IDC_SHIP_PAPER_FEED_ROLLER},
    {IDC_SHIP_CLEAN_WARNING_TITLE, IDC_SHIP_CLEAN_WARNING},
    {IDC_SHIP_REPLACE_WARNING_TITLE, IDC_SHIP_REPLACE_WARNING},
    {IDC_SHIP_GLASS_TITLE, IDC_SHIP_GLASS_WARNING},
    {IDC_SHIP_FEED_SPEED_TITLE, IDC_SHIP_FEED_SPEED},
    {IDC_SHIP_USBID_TITLE, IDC_SHIP_USBID},
    {IDC_SHIP_PAPER_EXIT_TITLE, IDC_SHIP_PAPER_EXIT},
    {IDC_SHIP_MAC_TITLE, IDC_SHIP_MAC_ADDRESS},
    {IDC_SHIP_HOPPER_TITLE, IDC_SHIP_HOPPER},
    {IDC_SHIP_SOUND_TITLE, IDC_SHIP_SOUND},
};

// Kept in the template's order: ShowDestinationGroup hands the buttons out from the front, so
// index i here is the value i that m_nDestination takes.
constexpr UINT kDestinationButtons[] = {IDC_SHIP_RADIO_DEST0, IDC_SHIP_RADIO_DEST1, IDC_SHIP_RADIO_DEST2,
                                        IDC_SHIP_RADIO_DEST3, IDC_SHIP_RADIO_DEST4, IDC_SHIP_RADIO_DEST5};

}  // namespace

// The rows of the "Scanner Condition" group, in dialog units.
constexpr int kFirstRowTop = 19;
// Used by the template and again by StackShownRows, so both agree on the grid. Row 18 starts at 19
// + 18 * 11 = 217 and ends at 225, inside the group box, which ends at 7 + 226 = 233.
constexpr int kRowPitch = 11;

// Expands to two initializer entries, the title at x 14 and its value at x 120, with the comma
// between them inside the macro; the comma after each use belongs to the table.
#define ROW_AT(y, title, titleText, value)                                                  \
    {title, DlgCtl::Static, titleText, 14, kFirstRowTop + (y) * kRowPitch, 104, 8},          \
        {value, DlgCtl::Static, "", 120, kFirstRowTop + (y) * kRowPitch, 82, 8}

// WS_GROUP on the first destination button opens the radio group, and the one on the model title
// closes it. A control with WS_GROUP placed between them would split the choice that DDX_Radio
// numbers from 0. The model controls start hidden and disabled.
const DialogTemplate CUDlgSetShipment::kTemplate = {
    kSection, IDD_DLG_SET_SHIPMENT, 340, 262, "Initialize for shipping", {"MS Shell Dlg", 8},
    {
        {IDC_SHIP_CONDITION_GROUP, DlgCtl::GroupBox, "Scanner Condition", 7, 7, 200, 226},
        ROW_AT(0, IDC_SHIP_SYSTEM_TITLE, "System Counter:", IDC_SHIP_SYSTEM_COUNTER),
        ROW_AT(1, IDC_SHIP_FLATBED_TITLE, "Flatbed Counter:", IDC_SHIP_FLATBED_COUNTER),
        ROW_AT(2, IDC_SHIP_PAPER_MODE_TITLE, "Paper Mode:", IDC_SHIP_PAPER_MODE),
        ROW_AT(3, IDC_SHIP_BUZZER_TITLE, "Buzzer Setting:", IDC_SHIP_BUZZER),
        ROW_AT(4, IDC_SHIP_COMPATIBLE_TITLE, "Compatible Mode:", IDC_SHIP_COMPATIBLE),
        ROW_AT(5, IDC_SHIP_SLEEP_TITLE, "Sleep:", IDC_SHIP_SLEEP),
        ROW_AT(6, IDC_SHIP_POWER_OFF_TITLE, "Power Off:", IDC_SHIP_POWER_OFF),
        ROW_AT(7, IDC_SHIP_CLEAN_TITLE, "Clean Roller Timing:", IDC_SHIP_CLEAN_ROLLER),
        ROW_AT(8, IDC_SHIP_REPLACE_TITLE, "Replacing Roller Timing:", IDC_SHIP_REPLACE_ROLLER),
        ROW_AT(9, IDC_SHIP_PAPER_FEED_TITLE, "Paper Feed Roller Timing:", IDC_SHIP_PAPER_FEED_ROLLER),
        ROW_AT(10, IDC_SHIP_CLEAN_WARNING_TITLE, "Roller Cleaning Notification:", IDC_SHIP_CLEAN_WARNING),
        ROW_AT(11, IDC_SHIP_REPLACE_WARNING_TITLE, "Roller Replacement Notification:", IDC_SHIP_REPLACE_WARNING),
        ROW_AT(12, IDC_SHIP_GLASS_TITLE, "Scanning Glass Notification:", IDC_SHIP_GLASS_WARNING),
        ROW_AT(13, IDC_SHIP_FEED_SPEED_TITLE, "Feed Speed:", IDC_SHIP_FEED_SPEED),
        ROW_AT(14, IDC_SHIP_USBID_TITLE, "USB ID:", IDC_SHIP_USBID),
        ROW_AT(15, IDC_SHIP_PAPER_EXIT_TITLE, "Paper Exit Mode:", IDC_SHIP_PAPER_EXIT),
        ROW_AT(16, IDC_SHIP_MAC_TITLE, "MAC Address:", IDC_SHIP_MAC_ADDRESS),
        ROW_AT(17, IDC_SHIP_HOPPER_TITLE, "Hopper Position:", IDC_SHIP_HOPPER),
        ROW_AT(18, IDC_SHIP_SOUND_TITLE, "Operating Sound:", IDC_SHIP_SOUND),
        {IDC_SHIP_CHANGE_GROUP, DlgCtl::GroupBox, "Change Setting", 213, 7, 120, 176},
        {IDC_SHIP_DEST_TITLE, DlgCtl::Static, "Paper Setting:", 220, 19, 106, 8},
        {IDC_SHIP_RADIO_DEST0, DlgCtl::RadioButton, "A4", 224, 31, 100, 10, WS_GROUP | WS_TABSTOP},
        {IDC_SHIP_RADIO_DEST1, DlgCtl::RadioButton, "Letter", 224, 43, 100, 10},
        {IDC_SHIP_RADIO_DEST2, DlgCtl::RadioButton, "", 224, 55, 100, 10},
        {IDC_SHIP_RADIO_DEST3, DlgCtl::RadioButton, "", 224, 67, 100, 10},
        {IDC_SHIP_RADIO_DEST4, DlgCtl::RadioButton, "", 224, 79, 100, 10},
        {IDC_SHIP_RADIO_DEST5, DlgCtl::RadioButton, "", 224, 91, 100, 10},
        {IDC_SHIP_MODEL_TITLE, DlgCtl::Static, "Model:", 220, 103, 106, 8, WS_GROUP | WS_HIDDEN | WS_DISABLED},
        {IDC_SHIP_RADIO_MODEL0, DlgCtl::RadioButton, "", 224, 113, 100, 10,
         WS_GROUP | WS_HIDDEN | WS_DISABLED},
        {IDC_SHIP_RADIO_MODEL1, DlgCtl::RadioButton, "", 224, 123, 100, 10, WS_HIDDEN | WS_DISABLED},
        {IDC_SHIP_CHECK_SERIAL, DlgCtl::CheckBox, "USB ID (&S):", 220, 137, 100, 10, WS_GROUP | WS_TABSTOP},
        {IDC_SHIP_EDIT_SERIALNO, DlgCtl::Edit, "", 220, 149, 106, 12, WS_TABSTOP},
        {IDC_SHIP_CHECK_CLEAR, DlgCtl::CheckBox, "&Clear USB ID", 220, 166, 100, 10, WS_TABSTOP},
        {IDC_SHIP_BUTTON_GO, DlgCtl::PushButton, "&Initialize for shipping", 213, 190, 120, 14, WS_TABSTOP},
        {IDC_SHIP_COMPLETE, DlgCtl::Static, "", 213, 208, 120, 24},
        {IDCANCEL, DlgCtl::PushButton, "Close", 283, 241, 50, 14, WS_TABSTOP},
    }};
#undef ROW_AT

// The language file's section: title and font, then one row per control,
// keyed by the controls' plain names.
#define ROW(id, key) _res_def{id, kSection, key}
// The first two rows must stay in front: OnInitDialog takes the title and the font by index 0 and
// 1 and treats the rows from index 2 on as controls.
const _res_def CUDlgSetShipment::kTexts[] = {
    _res_def{0, kSection, "ID_TITLE"},
    _res_def{0, kSection, "ID_FONT"},
    ROW(IDC_SHIP_CONDITION_GROUP, "IDC_STATIC_SCANNER_CONDITION"),
    ROW(IDC_SHIP_SYSTEM_TITLE, "IDC_STATIC_SYSTEM_COUNTER_TITLE"),
    ROW(IDC_SHIP_SYSTEM_COUNTER, "IDC_STATIC_SYSTEM_COUNTER"),
    ROW(IDC_SHIP_FLATBED_TITLE, "IDC_STATIC_FB_COUNTER_TITLE"),
    ROW(IDC_SHIP_FLATBED_COUNTER, "IDC_STATIC_FB_COUNTER"),
    ROW(IDC_SHIP_PAPER_MODE_TITLE, "IDC_STATIC_PAPER_MODE_TITLE"),
    ROW(IDC_SHIP_PAPER_MODE, "IDC_STATIC_PAPER_MODE"),
    ROW(IDC_SHIP_BUZZER_TITLE, "IDC_STATIC_BUZZER_TITLE"),
    ROW(IDC_SHIP_BUZZER, "IDC_STATIC_BUZZER"),
    ROW(IDC_SHIP_COMPATIBLE_TITLE, "IDC_STATIC_COMPATIBLE_TITLE"),
    ROW(IDC_SHIP_COMPATIBLE, "IDC_STATIC_COMPATIBLE"),
    ROW(IDC_SHIP_SLEEP_TITLE, "IDC_STATIC_SLEEP_TITLE"),
    ROW(IDC_SHIP_SLEEP, "IDC_STATIC_SLEEP"),
    ROW(IDC_SHIP_POWER_OFF_TITLE, "IDC_STATIC_POWER_OFF_TITLE"),
    ROW(IDC_SHIP_POWER_OFF, "IDC_STATIC_POWER_OFF"),
    ROW(IDC_SHIP_CLEAN_TITLE, "IDC_STATIC_CLEAN_ROLLER_TITLE"),
    ROW(IDC_SHIP_CLEAN_ROLLER, "IDC_STATIC_CLEAN_ROLLER"),
    ROW(IDC_SHIP_REPLACE_TITLE, "IDC_STATIC_REPLACE_ROLLER_TITLE"),
    ROW(IDC_SHIP_REPLACE_ROLLER, "IDC_STATIC_REPLACE_ROLLER"),
    ROW(IDC_SHIP_PAPER_FEED_TITLE, "IDC_STATIC_PAPER_FEED_ROLLER_TITLE"),
    ROW(IDC_SHIP_PAPER_FEED_ROLLER, "IDC_STATIC_PAPER_FEED_ROLLER"),
    ROW(IDC_SHIP_CLEAN_WARNING_TITLE, "IDC_STATIC_CLEAN_WARNING_TITLE"),
    ROW(IDC_SHIP_CLEAN_WARNING, "IDC_STATIC_CLEAN_WARNING"),
    ROW(IDC_SHIP_REPLACE_WARNING_TITLE, "IDC_STATIC_REPLACE_WARNING_TITLE"),
    ROW(IDC_SHIP_REPLACE_WARNING, "IDC_STATIC_REPLACE_WARNING"),
    ROW(IDC_SHIP_GLASS_TITLE, "IDC_STATIC_GLASS_WARNING_TITLE"),
    ROW(IDC_SHIP_GLASS_WARNING, "IDC_STATIC_GLASS_WARNING"),
    ROW(IDC_SHIP_FEED_SPEED_TITLE, "IDC_STATIC_FEED_SPEED_TITLE"),
    ROW(IDC_SHIP_FEED_SPEED, "IDC_STATIC_FEED_SPEED_VALUE"),
    ROW(IDC_SHIP_USBID_TITLE, "IDC_STATIC_USBID"),
    ROW(IDC_SHIP_USBID, "IDC_STATIC_USBID_VALUE"),
    ROW(IDC_SHIP_PAPER_EXIT_TITLE, "IDC_STATIC_PAPER_EXIT_TITLE"),
    ROW(IDC_SHIP_PAPER_EXIT, "IDC_STATIC_PAPER_EXIT"),
    ROW(IDC_SHIP_MAC_TITLE, "IDC_STATIC_MAC_TITLE"),
    ROW(IDC_SHIP_MAC_ADDRESS, "IDC_STATIC_MAC"),
    ROW(IDC_SHIP_HOPPER_TITLE, "IDC_STATIC_HOPPER_TITLE"),
    ROW(IDC_SHIP_HOPPER, "IDC_STATIC_HOPPER"),
    ROW(IDC_SHIP_SOUND_TITLE, "IDC_STATIC_SOUND_TITLE"),
    ROW(IDC_SHIP_SOUND, "IDC_STATIC_SOUND"),
    ROW(IDC_SHIP_CHANGE_GROUP, "IDC_STATIC_CHANGE_SETTING"),
    ROW(IDC_SHIP_DEST_TITLE, "IDC_STATIC_DESTINATION"),
    ROW(IDC_SHIP_RADIO_DEST0, "IDC_RADIO_A4"),
    ROW(IDC_SHIP_RADIO_DEST1, "IDC_RADIO_LETTER"),
    ROW(IDC_SHIP_RADIO_DEST2, "IDC_RADIO_DEST3"),
    ROW(IDC_SHIP_RADIO_DEST3, "IDC_RADIO_DEST4"),
    ROW(IDC_SHIP_RADIO_DEST4, "IDC_RADIO_DEST5"),
    ROW(IDC_SHIP_RADIO_DEST5, "IDC_RADIO_DEST6"),
    ROW(IDC_SHIP_MODEL_TITLE, "IDC_STATIC_SHIPMENT_MODEL"),
    ROW(IDC_SHIP_RADIO_MODEL0, "IDC_RADIO_MODEL1"),
    ROW(IDC_SHIP_RADIO_MODEL1, "IDC_RADIO_MODEL2"),
    ROW(IDC_SHIP_CHECK_SERIAL, "IDC_CHECK_SERIAL"),
    ROW(IDC_SHIP_EDIT_SERIALNO, "IDC_EDIT_SERIALNO"),
    ROW(IDC_SHIP_CHECK_CLEAR, "IDC_CHECK_SERIAL2"),
    ROW(IDC_SHIP_BUTTON_GO, "IDC_BUTTON_GO"),
    ROW(IDC_SHIP_COMPLETE, "IDC_STATIC_COMPLETE"),
    ROW(IDCANCEL, "IDCANCEL"),
};
#undef ROW
const int CUDlgSetShipment::kTextCount = static_cast<int>(std::size(kTexts));

// Close is the dialog's own OnCancel.
const MessageMap<CUDlgSetShipment> CUDlgSetShipment::kMessages = {
    ON_BN_CLICKED(IDC_SHIP_BUTTON_GO, &CUDlgSetShipment::OnButtonGo),
    ON_BN_CLICKED(IDC_SHIP_CHECK_SERIAL, &CUDlgSetShipment::OnCheckSerial),
    ON_BN_CLICKED(IDC_SHIP_CHECK_CLEAR, &CUDlgSetShipment::OnCheckSerial2),
    ON_EN_CHANGE(IDC_SHIP_EDIT_SERIALNO, &CUDlgSetShipment::OnChangeEditSerialno),
};
const MessageMapBase* CUDlgSetShipment::GetMessageMap() const { return &kMessages; }

CUDlgSetShipment::CUDlgSetShipment(CWnd* parent) : CDialog(kTemplate, parent) {}

// The pointers are kept and not owned, so what they point to must outlive the dialog. An empty
// prefix is allowed and becomes "K" where an identifier is made. The two support flags are only
// cleared here; OnInitDialog takes them from the scanner.
void CUDlgSetShipment::SetParam(RestartWaiter waitForRestart, CScannerInfo* scanner, CScannerCounters* counters,
                                CSleepTimers* sleepTimers, const std::string& prefix) {
    m_waitForRestart = std::move(waitForRestart);
    m_pScanner = scanner;
    m_pCounters = counters;
    m_pSleepTimers = sleepTimers;
    m_strPrefix = prefix;
    m_bPowerOffSupport = 0;
    m_bStandbySupport = 0;
}

// UpdateData(TRUE) brings the controls into the members and UpdateData(FALSE) puts the members
// onto the controls. A radio value of -1 stands for no button chosen. The USB ID check box is not
// exchanged and is asked directly with IsDlgButtonChecked where it matters.
void CUDlgSetShipment::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_Text(dx, static_cast<int>(IDC_SHIP_EDIT_SERIALNO), m_strUsbId);
    ini.DDV_MaxChars(dx, m_strUsbId, kUsbIdLength);
    ini.DDX_Radio(dx, static_cast<int>(IDC_SHIP_RADIO_DEST0), m_nDestination);
    ini.DDX_Check(dx, static_cast<int>(IDC_SHIP_CHECK_CLEAR), m_bClearUsbId);
    ini.DDX_Radio(dx, static_cast<int>(IDC_SHIP_RADIO_MODEL0), m_nShipmentModel);
}

// Visibility and enabling change together, so a hidden control cannot be reached by tab or by its
// shortcut key. An id without a control is passed over.
void CUDlgSetShipment::Show(UINT id, bool show) {
    CWnd* item = GetDlgItem(static_cast<int>(id));
    if (!item) return;
    item->ShowWindow(show ? SW_SHOW : SW_HIDE);
    item->EnableWindow(show ? TRUE : FALSE);
}

// Differs from hiding a row: the title stays on view, disabled, so the technician sees that the
// model lacks the setting; only the value disappears.
void CUDlgSetShipment::Grey(UINT title, UINT value) {
    if (CWnd* item = GetDlgItem(static_cast<int>(title))) item->EnableWindow(FALSE);
    Show(value, false);
}

// Does nothing when the flag is clear, so a stopped step, the end of OnButtonGo and OnCancel may
// each call it without releasing twice.
void CUDlgSetShipment::Release() {
    if (!m_bReserved) return;
    ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

// In this mode the identifier has to be typed in: no proposal is generated, Go refuses an empty
// edit, and percent signs are replaced while typing. Either the switch or the product itself turns
// it on.
bool CUDlgSetShipment::SerialNumberMode() const {
    return m_bSerialNoMode || IsSerialIdProduct(*m_pScanner);
}

// The prefix is followed by the local time as four digits for the year and two each for month,
// day, hour, minute and second. Two calls within the same second give the same text.
std::string CUDlgSetShipment::GeneratedUsbId() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
    return (m_strPrefix.empty() ? std::string("K") : m_strPrefix) + stamp;
}

// The order carries meaning: the texts come first because LayOut replaces some of them, then the
// flags and switches that LayOut asks, then the reads that fill the rows, and last the identifier
// controls and the destination-only exception.
BOOL CUDlgSetShipment::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // Limits typing only; text set by the program is not cut by this message. RunSequence cuts to
    // 16 characters once more before it writes.
    SendDlgItemMessage(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), EM_LIMITTEXT, kUsbIdLength);

    // Becomes 1 only when a run returns 1, never for one that ran through incomplete.
    m_bShipped = 0;
    m_bPowerOffSupport = m_pScanner->PowerOffSupport;
    m_bStandbySupport = m_pScanner->StandbySupport;
    m_bWrnDsp = m_pScanner->WrnDsp;
    m_bPaperSizeModel = kPaperSizeModels.Contains(m_pScanner->modelCode) ? 1 : 0;
    // The layout asks InspectionMode (the destination presets), so the
    // switches come first.
    ReadSwitches();
    LayOut();

    // An inspection leaves destination and identifier as they are. The identifier box is also
    // unchecked further down, so RunSequence, which asks the box and not this switch, writes none.
    if (m_bInspectionMode) {
        for (UINT id : {IDC_SHIP_DEST_TITLE, IDC_SHIP_CHECK_SERIAL, IDC_SHIP_CHECK_CLEAR})
            if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->EnableWindow(FALSE);
        for (UINT id : kDestinationButtons)
            if (CWnd* item = GetDlgItem(static_cast<int>(id))) item->EnableWindow(FALSE);
    }
    if (!m_bClearEnable)
        if (CWnd* item = GetDlgItem(static_cast<int>(IDC_SHIP_CHECK_CLEAR))) item->EnableWindow(FALSE);

    // Has to follow LayOut: on a paper-size model it turns the size it reads into the chosen
    // button, and its closing UpdateData(FALSE) shows that choice together with any preset LayOut
    // made.
    ShowScannerCondition();

    // Three opening states: destination-only mode hides the identifier controls; without the
    // preset, or under inspection, the box is off and the edit empty and disabled; otherwise the
    // box is on with a proposal in the edit.
    if (m_bDestinationCtrl) {
        for (UINT id : {IDC_SHIP_CHECK_SERIAL, IDC_SHIP_EDIT_SERIALNO, IDC_SHIP_CHECK_CLEAR}) Show(id, false);
    } else if (!m_bUsbIdPreset || m_bInspectionMode) {
        CheckDlgButton(static_cast<int>(IDC_SHIP_CHECK_SERIAL), BST_UNCHECKED);
        m_strUsbId.clear();
        SetDlgItemText(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), "");
        if (CWnd* item = GetDlgItem(static_cast<int>(IDC_SHIP_EDIT_SERIALNO))) item->EnableWindow(FALSE);
    } else {
        CheckDlgButton(static_cast<int>(IDC_SHIP_CHECK_SERIAL), BST_CHECKED);
        // CheckDlgButton sends no click notification, so the handler is called by hand to enable
        // the edit and fill in the proposal.
        OnCheckSerial();
    }
    m_bClearUsbId = 0;
    CheckDlgButton(static_cast<int>(IDC_SHIP_CHECK_CLEAR), BST_UNCHECKED);
    if (m_bDestinationCtrl && m_nDestinationButtons > 0) {
        // Destination-only mode: the group stays usable, also under InspectionMode.
        if (CWnd* item = GetDlgItem(static_cast<int>(IDC_SHIP_DEST_TITLE))) item->EnableWindow(TRUE);
        // Only the buttons this layout uses are enabled: with a group of two, the first two, while
        // the other four stay hidden and disabled.
        for (int i = 0; i < m_nDestinationButtons; ++i)
            GetDlgItem(static_cast<int>(kDestinationButtons[i]))->EnableWindow(TRUE);
    }
    // A read of the opening that found the scanner gone has been said.
    ScannerGone();
    return TRUE;
}

// Latches: once the scanner is found gone, m_scannerGone stays set, Go stays disabled and
// OnButtonGo returns at once. Later calls answer true without touching the controls or the focus
// again.
bool CUDlgSetShipment::ScannerGone() {
    if (m_scannerGone) return true;
    if (!CmdScannerGone() && !CmdScannerGoneSaid()) return false;
    m_scannerGone = true;
    if (CWnd* go = GetDlgItem(static_cast<int>(IDC_SHIP_BUTTON_GO))) go->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    return true;
}

// Read once per opening, so the layout and a later run see the same modes. Of the five, only
// UsbIdClearEnable is on when its key is missing.
void CUDlgSetShipment::ReadSwitches() {
    m_bSerialNoMode = DebugSwitch("UsbIdSerialNoMode", 0);
    m_bInspectionMode = DebugSwitch("InspectionMode", 0);
    m_bClearEnable = DebugSwitch("UsbIdClearEnable", 1);
    m_bDestinationCtrl = DebugSwitch("DestinationCtrl", 0);
    m_bUsbIdPreset = DebugSwitch("UsbIdPreset", 0);
}

// An id of 0 keeps the caption the control already has, so {0, 0} offers the template's two paper
// sizes. The list must not be longer than the six buttons. For two texts i ends at 2: buttons 0
// and 1 are shown and 2 to 5 hidden.
void CUDlgSetShipment::ShowDestinationGroup(UINT title, std::initializer_list<UINT> buttons) {
    if (title != 0) SetDlgItemText(static_cast<int>(IDC_SHIP_DEST_TITLE), Load(title));
    Show(IDC_SHIP_DEST_TITLE, true);
    std::size_t i = 0;
    for (UINT text : buttons) {
        const UINT id = kDestinationButtons[i++];
        if (text != 0) SetDlgItemText(static_cast<int>(id), Load(text));
        Show(id, true);
    }
    m_nDestinationButtons = static_cast<int>(i);
    for (; i < std::size(kDestinationButtons); ++i) Show(kDestinationButtons[i], false);
}

// Leaves m_nDestination alone; a layout that hides the group but needs a definite destination sets
// it to 0 itself.
void CUDlgSetShipment::HideDestinationGroup() {
    Show(IDC_SHIP_DEST_TITLE, false);
    for (UINT id : kDestinationButtons) Show(id, false);
    m_nDestinationButtons = 0;
}

// Works by subtraction: optional controls are hidden first, then rows the model lacks are greyed
// or hidden, then one destination layout is picked, and at the end the rows are stacked. The rows
// decided here must match the conditions under which ShowScannerCondition fills them.
void CUDlgSetShipment::LayOut() {
    const CScannerInfo& s = *m_pScanner;
    const int code = s.modelCode;
    for (UINT id : {IDC_SHIP_RADIO_DEST2, IDC_SHIP_RADIO_DEST3, IDC_SHIP_RADIO_DEST4, IDC_SHIP_RADIO_DEST5,
                    IDC_SHIP_MAC_TITLE, IDC_SHIP_MAC_ADDRESS, IDC_SHIP_MODEL_TITLE, IDC_SHIP_RADIO_MODEL0,
                    IDC_SHIP_RADIO_MODEL1, IDC_SHIP_HOPPER_TITLE, IDC_SHIP_HOPPER, IDC_SHIP_SOUND_TITLE,
                    IDC_SHIP_SOUND})
        Show(id, false);

    if (!kFlatbedRow.Contains(code)) Grey(IDC_SHIP_FLATBED_TITLE, IDC_SHIP_FLATBED_COUNTER);
    if (!m_bPaperSizeModel) Grey(IDC_SHIP_PAPER_MODE_TITLE, IDC_SHIP_PAPER_MODE);
    if (kBuzzerGreyed.Contains(code)) Grey(IDC_SHIP_BUZZER_TITLE, IDC_SHIP_BUZZER);
    if (!kCompatibleRow.Contains(code)) Grey(IDC_SHIP_COMPATIBLE_TITLE, IDC_SHIP_COMPATIBLE);
    if (kNoTimers.Contains(code)) {
        for (UINT id : {IDC_SHIP_SLEEP_TITLE, IDC_SHIP_SLEEP, IDC_SHIP_CLEAN_TITLE, IDC_SHIP_CLEAN_ROLLER,
                        IDC_SHIP_REPLACE_TITLE, IDC_SHIP_REPLACE_ROLLER})
            Show(id, false);
    }
    // One row serves both timers. With StandbySupport its title becomes the standby text, even if
    // power off is supported too.
    if (m_bPowerOffSupport || m_bStandbySupport) {
        if (m_bStandbySupport) SetDlgItemText(static_cast<int>(IDC_SHIP_POWER_OFF_TITLE), Load(IDS_STANDBY2));
    } else {
        Grey(IDC_SHIP_POWER_OFF_TITLE, IDC_SHIP_POWER_OFF);
    }
    // With a second replace counter the replace row gets another title and the paper feed row
    // stays. ShowScannerCondition repeats this condition before it fills the paper feed row, so
    // the two must change together.
    if ((code == 37 || code == 38) && s.secondReplaceCounter) {
        SetDlgItemText(static_cast<int>(IDC_SHIP_REPLACE_TITLE), Load(IDS_REP_DFP_ROLLER_TIMING2));
    } else {
        Show(IDC_SHIP_PAPER_FEED_TITLE, false);
        Show(IDC_SHIP_PAPER_FEED_ROLLER, false);
    }
    if (!m_bWrnDsp) {
        for (UINT id : {IDC_SHIP_CLEAN_WARNING_TITLE, IDC_SHIP_CLEAN_WARNING, IDC_SHIP_REPLACE_WARNING_TITLE,
                        IDC_SHIP_REPLACE_WARNING})
            Show(id, false);
    }
    if (!s.ScanningGrassWrnDsp) {
        Show(IDC_SHIP_GLASS_TITLE, false);
        Show(IDC_SHIP_GLASS_WARNING, false);
    }
    // Kept for ShowScannerCondition, which asks the scanner for the speed only when the row is
    // there.
    m_bShowFeedSpeed = kFeedSpeedRow.Contains(code) ? 1 : 0;
    if (!m_bShowFeedSpeed) {
        Show(IDC_SHIP_FEED_SPEED_TITLE, false);
        Show(IDC_SHIP_FEED_SPEED, false);
    }
    if (!kPaperExitRow.Contains(code)) {
        Show(IDC_SHIP_PAPER_EXIT_TITLE, false);
        Show(IDC_SHIP_PAPER_EXIT, false);
    }

    // The destination group, by the first layout that applies.
    const auto presetFromPanelLanguage = [&](int otherwise) {
        // Leaves before the read, so under inspection nothing is preselected here and no command
        // is sent.
        if (m_bInspectionMode) return;
        BYTE font[4] = {};
        // A failed read leaves no choice made: the technician must pick one.
        if (!GetLcdFontInfo(s.hostAdapterId, s.targetId, font)) return;
        // 9 and 11 are the same language numbers RunSequence sends for buttons 0 and 1, so the
        // preset mirrors that step. Any other number selects the group's last button: 2 in the
        // group of three, 4 in the group of five.
        m_nDestination = font[1] == 9 ? 0 : font[1] == 11 ? 1 : otherwise;
    };
    bool showMac = false;
    // The tests shadow each other, so their order is part of the rule: a paper-size model never
    // gets a destination group, and the product tests further down are reached only with power off
    // support.
    if (m_bPaperSizeModel) {
        ShowDestinationGroup(0, {0, 0});
    } else if (!m_bPowerOffSupport && !m_bStandbySupport) {
        // Nothing is offered and nothing is demanded: OnButtonGo insists on a choice only when
        // power off or standby is supported.
        HideDestinationGroup();
    } else if (!m_bPowerOffSupport) {
        if (code == 21 || code == 23) {
            HideDestinationGroup();
            // With 0 the timer step treats these two codes like the first button of the group
            // other standby models get: a timer that is off is turned on at 30 minutes.
            m_nDestination = 0;
        } else {
            ShowDestinationGroup(IDS_SHIPMENT_DISTINATION, {IDS_SHIPMENT_EUROPE, IDS_SHIPMENT_OTHERS});
        }
    } else if (IsFixedDestinationProduct(s) || kFixedDestinationCodes.Contains(code)) {
        HideDestinationGroup();
        m_nDestination = 0;
        // Code 74 is not in kFixedDestinationCodes, so it arrives here only through
        // IsFixedDestinationProduct; its MAC address row has to show in this layout as well.
        showMac = code == 74;
    } else if (s.IsModelCode57or59or60() || s.IsModelCode58or61()) {
        if (IsSingleDestinationCode58Product(s)) {
            HideDestinationGroup();
            m_nDestination = 0;
        } else {
            ShowDestinationGroup(IDS_SHIPMENT_DISTINATION, {IDS_SHIPMENT_DISTINATION_CHS,
                                                            IDS_SHIPMENT_DISTINATION_JPN, IDS_SHIPMENT_OTHERS});
            presetFromPanelLanguage(2);
        }
    } else if (s.HasWiredLanOnly() || s.HasWirelessLan()) {
        // RunSequence counts on this order: buttons 0 and 1 carry a panel language, and the
        // wireless region bytes are worked out from positions 1, 2 and 3.
        ShowDestinationGroup(IDS_SHIPMENT_DISTINATION,
                             {IDS_SHIPMENT_DISTINATION_CHS, IDS_SHIPMENT_DISTINATION_JPN,
                              IDS_SHIPMENT_DISTINATION_LA, IDS_SHIPMENT_EUROPE, IDS_SHIPMENT_OTHERS});
        presetFromPanelLanguage(4);
        showMac = true;
    } else if (code == 85) {
        if (s.IsModelCode85BaseModel()) {
            ShowDestinationGroup(IDS_SHIPMENT_DISTINATION,
                                 {IDS_SHIPMENT_DISTINATION_CHS, IDS_SHIPMENT_DISTINATION_JPN,
                                  IDS_SHIPMENT_DISTINATION_LA, IDS_SHIPMENT_EUROPE, IDS_SHIPMENT_OTHERS});
            // Starts on the last button without asking the panel language. RunSequence sends
            // destination 4 as flags 0, while the hidden group below, fixed at 0, is sent as flags
            // 2.
            m_nDestination = 4;
        } else {
            HideDestinationGroup();
            m_nDestination = 0;
        }
    } else {
        ShowDestinationGroup(IDS_SHIPMENT_DISTINATION, {IDS_SHIPMENT_EUROPE, IDS_SHIPMENT_OTHERS});
        showMac = code == 74;
    }
    if (showMac) {
        Show(IDC_SHIP_MAC_TITLE, true);
        Show(IDC_SHIP_MAC_ADDRESS, true);
    }
    // Stays last because the MAC address row is decided only just above; it uses the template's
    // own top and pitch.
    StackShownRows(*this, kConditionRows, kFirstRowTop, kRowPitch);
}

// ---- The USB identifier ----

void CUDlgSetShipment::OnCheckSerial() {
    // Unchecking empties and disables the edit, or, with UsbIdCheckOffEnable at 0, is undone and
    // the cursor goes back into the text. Checking fills in a proposal: the unset identifier when
    // the clear box is on, nothing in serial number mode, and otherwise a generated one.
    const bool checked = IsDlgButtonChecked(static_cast<int>(IDC_SHIP_CHECK_SERIAL)) == BST_CHECKED;
    const bool clear = IsDlgButtonChecked(static_cast<int>(IDC_SHIP_CHECK_CLEAR)) == BST_CHECKED;
    CWnd* edit = GetDlgItem(static_cast<int>(IDC_SHIP_EDIT_SERIALNO));
    if (!checked) {
        if (DebugSwitch("UsbIdCheckOffEnable", 1)) {
            m_strUsbId.clear();
            SetDlgItemText(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), "");
            edit->EnableWindow(FALSE);
        } else {
            CheckDlgButton(static_cast<int>(IDC_SHIP_CHECK_SERIAL), BST_CHECKED);
            edit->SetFocus();
            std::string text;
            GetDlgItemText(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), text);
            // Equal start and end select nothing and put the caret behind the last character: a
            // text of 15 characters gives 15 and 15.
            const auto end = static_cast<WPARAM>(text.size());
            SendDlgItemMessage(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), EM_SETSEL, end, static_cast<LPARAM>(end));
        }
        return;
    }
    edit->EnableWindow(TRUE);
    std::string proposal = clear ? std::string(kUnsetUsbId) : GeneratedUsbId();
    // The clear box wins over serial number mode: the zeros are filled in even where an identifier
    // would otherwise have to be typed.
    if (!clear && SerialNumberMode()) {
        proposal.clear();
        edit->SetFocus();
    }
    // Member and edit are set together, so that a later UpdateData(FALSE) does not bring an older
    // text back.
    m_strUsbId = proposal;
    SetDlgItemText(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), proposal);
}

// Runs when the clear box goes on and when it goes off. Both turn the USB ID box on: going on
// fills in the zeros, which the sequence then writes, and going off replaces them with a normal
// proposal.
void CUDlgSetShipment::OnCheckSerial2() {
    CheckDlgButton(static_cast<int>(IDC_SHIP_CHECK_SERIAL), BST_CHECKED);
    OnCheckSerial();
}

// In serial number mode each percent sign becomes an X as it is typed or pasted: AB%1 turns into
// ABX1. The other modes leave the text alone.
void CUDlgSetShipment::OnChangeEditSerialno() {
    if (!SerialNumberMode()) return;
    std::string text;
    GetDlgItemText(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), text);
    // Also ends the recursion: setting the text below raises the change notification again, and
    // that second pass finds no percent sign and returns.
    if (text.find('%') == std::string::npos) return;
    std::replace(text.begin(), text.end(), '%', 'X');
    SetDlgItemText(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), text);
    // Setting the text moves the caret to the front; it goes back to the end so that typing can go
    // on.
    const auto end = static_cast<WPARAM>(text.size());
    SendDlgItemMessage(static_cast<int>(IDC_SHIP_EDIT_SERIALNO), EM_SETSEL, end, static_cast<LPARAM>(end));
}

// ---- The scanner's paper exit mode and roller cautions ----

BOOL CUDlgSetShipment::ReadPaperExitMode() {
    // Bit 2 of byte 2 must be set for the mode to count at all. Bit 2 of byte 0 then holds the
    // mode inverted: set means off. On 0, whether from a failed read or a missing bit,
    // m_bPaperExitOn keeps its former value.
    BYTE flags[4] = {};
    if (!GetSpecialSettingsEx(m_pScanner->hostAdapterId, m_pScanner->targetId, flags, 0)) return 0;
    if (!(flags[2] & 0x04)) return 0;
    m_bPaperExitOn = (flags[0] & 0x04) ? 0 : 1;
    return 1;
}

// Reads the flags, changes one bit, writes and reads again. A failed command or a scanner without
// the bit that marks the mode gives 0, which RunSequence turns into an incomplete run and not into
// a stop.
BOOL CUDlgSetShipment::SetPaperExitModeOff() {
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    BYTE flags[4] = {};
    if (!GetSpecialSettingsEx(host, target, flags, 0) || !(flags[2] & 0x04)) return 0;
    // Only bit 2 of the first byte changes and the second goes back as read: a first byte of 0x21
    // is written as 0x25. Sending fresh bytes would overwrite the scanner's other flags.
    const BYTE off[2] = {static_cast<BYTE>(flags[0] | 0x04), flags[1]};
    if (!SetSpecialSettings(host, target, off)) return 0;
    BYTE after[4] = {};
    const int read = GetSpecialSettingsEx(host, target, after, 0);
    if (read && !(after[2] & 0x04)) return 0;
    if (read && (after[0] & 0x04)) {
        m_bPaperExitOn = 0;
        return 1;
    }
    return read ? 1 : 0;
}

// Fills the whole 18-byte page in spite of its name, so the caller's buffer needs
// kCautionPageLength bytes.
BOOL CUDlgSetShipment::ReadCautionBlock(BYTE* page18) {
    return GetRollerCautionPage(m_pScanner->hostAdapterId, m_pScanner->targetId, m_pScanner->modelCode, page18, 0);
}

// Expects the ten block bytes, not the page; a caller holding a page passes on what starts at its
// byte 8.
BOOL CUDlgSetShipment::WriteCautionBlock(const BYTE* block10) {
    const DWORD status = CmdVendorWrite(kCautionWrite, m_pScanner->hostAdapterId, m_pScanner->targetId, block10,
                                        kCautionBlockLength, 0);
    return CommandSucceeded(status, FailureStyle::Reported);
}

// Starts from the block the scanner holds now, so the bytes not touched here go back unchanged.
// Destination 0 sets bit 0 of byte 9; the other case stores 1000000 in bytes 4 to 7, highest byte
// first, as 00 0F 42 40. RunSequence calls it for destinations 0 and 1 only.
BOOL CUDlgSetShipment::ChangeCautionBlock(int destination) {
    BYTE page[kCautionPageLength] = {};
    if (!ReadCautionBlock(page)) return 0;
    BYTE block[kCautionBlockLength];
    std::memcpy(block, page + 8, kCautionBlockLength);
    if (destination == 0)
        block[9] |= 0x01;  // the replace-roller warning off
    else
        be::Put32(block + 4, kNorthCaution);
    return WriteCautionBlock(block);
}

BOOL CUDlgSetShipment::ReadOwnDeviceClass(BYTE* ownClass) {
    BYTE deviceClass = 0;
    BYTE compatible = 0;
    if (!GetCompatibleMode(m_pScanner->hostAdapterId, m_pScanner->targetId, &deviceClass, &compatible)) return 0;
    const BYTE code = m_pScanner->modelCode;
    const ModelCodeCorrection named = CorrectModelCode(code, deviceClass);
    // The class is accepted only if the correction table leads from it back to the model code in
    // use and has a name for it. Otherwise it is refused like a reply that came too short, and
    // ownClass stays unset.
    if (named.modelCode != code || !named.takeName) return RefuseShortReply(FailureStyle::Reported);
    *ownClass = deviceClass;
    return 1;
}

// ---- The user's settings under InspectionMode ----

bool CUDlgSetShipment::UserTimersKept() const {
    // False for the codes in kNoTimers, whose sleep timer is neither saved before an inspection
    // run nor put back after it.
    return m_pScanner->modelCode != 33 && m_pScanner->modelCode != 34;
}

// All or nothing: the reads go into locals, and the members are filled only after the last one
// succeeded. A failure leaves m_bUserSettingsRead as it was, so the next press of Go reads
// everything again.
BOOL CUDlgSetShipment::ReadUserSettings() {
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    CSleepTimers timers(m_pScanner);
    BYTE paperSize = 0;
    BYTE page[kCautionPageLength] = {};
    if (m_bPaperSizeModel && !GetDetectPaperSize(host, target, &paperSize)) return 0;
    if (UserTimersKept() && !timers.Read()) return 0;
    // The same models as cautionModels in RunSequence. For others the saved page stays all zero
    // and is never sent back.
    if ((m_pScanner->IsModelCode57or59or60() || m_pScanner->IsModelCode58or61()) && !ReadCautionBlock(page)) return 0;
    m_userTimers = timers;
    m_userPaperSize = paperSize;
    std::memcpy(m_userCautionPage, page, kCautionPageLength);
    m_bUserSettingsRead = 1;
    return 1;
}

// The write is handed to StopTestRun with the reservation flag instead of being called directly; a
// false result puts the setting's name on the list shown to the technician.
bool CUDlgSetShipment::PutBack(const std::function<bool()>& write) {
    return StopTestRun(*m_pScanner, m_bReserved, write);
}

// Takes a fresh block and replaces only the two places ChangeCautionBlock can alter: saved page
// bytes 12 to 15 go to block bytes 4 to 7, and page byte 17 to block byte 9. The remaining bytes
// stay as the scanner holds them now.
bool CUDlgSetShipment::PutBackCautionBlock() {
    BYTE now[kCautionPageLength] = {};
    if (!ReadCautionBlock(now)) return false;
    BYTE block[kCautionBlockLength];
    std::memcpy(block, now + 8, kCautionBlockLength);
    std::memcpy(block + 4, m_userCautionPage + 12, 4);
    block[9] = m_userCautionPage[17];
    return WriteCautionBlock(block) != 0;
}

// Each name gets an indented line of its own, and the list takes the place of %1. A translation
// without %1 is shown as it stands, without the names.
void CUDlgSetShipment::ShowNotPutBack(const std::vector<UINT>& names) {
    std::string list;
    for (UINT name : names) list += "\r\n    " + Load(name);
    std::string text = Load(IDS_SHIPMENT_NOT_PUT_BACK);
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, list);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

// ---- The sequence ----

void CUDlgSetShipment::OnButtonGo() {
    // The checks all come before RunSequence, so a press refused here has written nothing. After
    // the run, 1 disables Go and shows the completion text, 0 and -1 leave Go usable for another
    // try unless the scanner is gone, and the step that failed is named.
    if (m_scannerGone) return;
    UpdateData(TRUE);
    const int editId = static_cast<int>(IDC_SHIP_EDIT_SERIALNO);
    if (!m_bDestinationCtrl) {
        const bool usbIdChecked = IsDlgButtonChecked(static_cast<int>(IDC_SHIP_CHECK_SERIAL)) == BST_CHECKED;
        // Only serial number mode refuses an empty identifier; elsewhere RunSequence generates one
        // at the moment of writing.
        if (usbIdChecked && m_strUsbId.empty() && SerialNumberMode()) {
            AfxMessageBox(Load(IDS_SHIPMENT_FAIL) + "\n No USB ID", MB_OK | MB_ICONSTOP);
            GetDlgItem(editId)->SetFocus();
            return;
        }
        // Bytes 0x20 to 0x7E pass, so a blank is allowed, while a tab (0x09) or a byte with its
        // high bit set is refused.
        if (usbIdChecked && std::any_of(m_strUsbId.begin(), m_strUsbId.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b < 0x20 || b > 0x7E;
            })) {
            AfxMessageBox(Load(IDS_UI_ERR_STRING_HALFSIZE_ALPHAMERIC_CHARACTER), MB_OK | MB_ICONSTOP);
            GetDlgItem(editId)->SetFocus();
            return;
        }
        // Inspection needs no choice because RunSequence then leaves the destination step out.
        if ((m_bPowerOffSupport || m_bStandbySupport) && !m_bInspectionMode && m_nDestination == -1) {
            AfxMessageBox(Load(IDS_SHIPMENT_SDISTI_NOT_SELECT), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // No paper size shown means the read at opening failed, not Letter: it
    // is read again before the initialisation resets it, and without it
    // nothing is written. Inspection mode reads its own.
    if (m_bPaperSizeModel && !m_bInspectionMode && m_nDestination == -1 && !ReadPaperSizeChoice()) {
        AfxMessageBox(Load(IDS_SHIPMENT_PAPER_SIZE_UNREAD), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The previous run's message and step are cleared first; otherwise a run that ends without
    // naming a step would appear with the old one.
    SetDlgItemText(static_cast<int>(IDC_SHIP_COMPLETE), "");
    m_failedStep = 0;
    const int result = RunSequence();
    if (result == 1) {
        m_bShipped = 1;
        GetDlgItem(static_cast<int>(IDC_SHIP_BUTTON_GO))->EnableWindow(FALSE);
        GetDlgItem(IDCANCEL)->SetFocus();
        SetDlgItemText(static_cast<int>(IDC_SHIP_COMPLETE), Load(IDS_STR_COMPLETE));
    } else if (m_failedStep != 0) {
        // Reached after a stop and also after a run that went through incomplete. A reservation
        // refused at the start names no step, and the line then stays empty.
        std::string text = Load(IDS_SHIPMENT_STOPPED_AT);
        const std::size_t at = text.find("%1");
        if (at != std::string::npos) text.replace(at, 2, Load(m_failedStep));
        SetDlgItemText(static_cast<int>(IDC_SHIP_COMPLETE), text);
    }
    // After a stop the scanner may be gone or released by the failing
    // command: what it holds is shown only after a sequence that ran through.
    if (result >= 0) ShowScannerCondition();
    // A sequence that ran through returns with the scanner still reserved, so the reads above
    // happen under that reservation; after a stop this finds the flag already clear.
    Release();
}

// Returns 1 when complete, 0 when it ran through but the paper exit mode did not go off, and -1
// when it stopped. The destination, identifier, delivery and timer steps follow the general
// initialisation, which would otherwise replace what they set. With 0 the identifier and delivery
// steps are skipped, while the timer and restart steps still run.
int CUDlgSetShipment::RunSequence() {
    CScannerInfo& s = *m_pScanner;
    const BYTE host = s.hostAdapterId;
    const BYTE target = s.targetId;
    const int code = s.modelCode;
    const bool cautionModels = s.IsModelCode57or59or60() || s.IsModelCode58or61();
    const bool timers = m_bPowerOffSupport || m_bStandbySupport;
    const int destination = m_nDestination;
    constexpr int kStopped = -1;

    // Under InspectionMode the user's settings that the initialisation
    // replaces go back as a stop does, also when a later step stops the
    // run; each is sent once per attempt.
    bool initialised = false;
    bool paperSizeSent = false;
    bool timersSent = false;
    bool cautionSent = false;
    std::vector<UINT> notBack;
    const auto putBack = [&](bool& sent, UINT name, const std::function<bool()>& write) {
        if (sent) return;
        // Marked before the write: a setting the scanner refused is not sent a second time when
        // stop() comes through here again, and its name is listed only once.
        sent = true;
        if (!PutBack(write)) notBack.push_back(name);
    };
    const auto putBackUserSettings = [&] {
        // Does nothing until InitializeSettings has succeeded, so a stop before that point sends
        // no settings. The three flags make repeated calls harmless.
        if (!m_bInspectionMode || !initialised) return;
        if (m_bPaperSizeModel) {
            putBack(paperSizeSent, IDS_SHIPMENT_PUT_BACK_PAPER_SIZE,
                    [&] { return SetDetectPaperSize(host, target, m_userPaperSize) != 0; });
        }
        if (UserTimersKept())
            putBack(timersSent, IDS_SHIPMENT_STEP_TIMERS, [this] { return m_userTimers.Write() != 0; });
        if (cautionModels) putBack(cautionSent, IDS_SHIPMENT_STEP_CAUTION, [this] { return PutBackCautionBlock(); });
    };
    // The step a refused put-back names: the paper size is the delivery
    // step's, the others their own.
    const auto failedPutBack = [&] {
        // Needs a list that is not empty; its callers test that first. The earliest refusal names
        // the step.
        return notBack.front() == IDS_SHIPMENT_PUT_BACK_PAPER_SIZE ? IDS_SHIPMENT_STEP_DELIVERY : notBack.front();
    };
    // The common way out for a failed step: it records the step for OnButtonGo, puts the user's
    // settings back, and only then releases. It returns -1 in every case, so a step can end with
    // return stop(...).
    const auto stop = [&](UINT step) {
        m_failedStep = step;
        // A scanner gone takes no put-back: its box has said what it may
        // hold, and Go is withdrawn (it greys the button).
        if (ScannerGone()) {
            Release();
            return kStopped;
        }
        putBackUserSettings();
        if (!notBack.empty()) ShowNotPutBack(notBack);
        Release();
        return kStopped;
    };

    s.EnterMaintenanceMode();
    // Starting values only: the timer step reads the scanner's own record over them before it
    // changes and writes anything.
    CSleepTimers kept(m_pScanner);
    kept.sleepEnabled = 1;
    kept.sleepMinutes = 15;
    kept.powerOffEnabled = 1;
    kept.powerOffMinutes = 30;

    // What the user's settings are, to be put back after the initialisation:
    // read before the first attempt only, since a failed attempt leaves the
    // initialisation's values in the scanner. A read that fails aborts:
    // writing defaults back would replace the user's settings with them.
    if (m_bInspectionMode && !m_bUserSettingsRead && !ReadUserSettings()) return stop(IDS_SHIPMENT_STEP_PREREAD);

    if (!m_bReserved) {
        // Leaves without stop(): no setting has been changed yet, and there is no reservation to
        // end.
        if (!ReserveScanner(m_pScanner)) return kStopped;
        m_bReserved = 1;
    }

    if (!m_bInspectionMode && (code == 84 || code == 85)) {
        // In the group of five, button 3 (Europe) gives 1, button 0 gives 2 and the others give 0.
        // The flags go out before the general initialisation.
        const BYTE flags = destination == 3 ? 1 : destination == 0 ? 2 : 0;
        if (!SetDestinationSetting(host, target, flags)) return stop(IDS_SHIPMENT_STEP_DESTINATION_FLAGS);
    }
    if (!InitializeSettings(host, target, 0)) return stop(IDS_SHIPMENT_STEP_INITIALIZE);
    // From here on a stop under inspection sends the user's settings back.
    initialised = true;
    int result = 1;
    // A paper exit mode that stays on lets the sequence go on but keeps it
    // from completing, whatever the later steps do.
    if (kPaperExitOff.Contains(code) && !SetPaperExitModeOff()) {
        result = 0;
        m_failedStep = IDS_SHIPMENT_STEP_PAPER_EXIT;
    }

    if (!m_bInspectionMode || m_bDestinationCtrl) {
        // These two values stand for every destination but the first two. Button 0 gives selector
        // 4 and language 9, button 1 selector 4 and language 11. Only the branches below use them;
        // other models send nothing in this step.
        BYTE selector = 3;
        BYTE language = 0;
        if (destination == 0) {
            selector = 4;
            language = 9;
        } else if (destination == 1) {
            selector = 4;
            language = 11;
        }
        if (cautionModels || s.HasWiredLanOnly()) {
            // For these products 0 does not stand for the first button: selector and language
            // return to 3 and 0, and the caution block is left as the initialisation set it.
            const bool others = destination == 0 && IsOthersDestinationProduct(s);
            if (others) {
                selector = 3;
                language = 0;
            }
            if (!InitializeSettings(host, target, selector)) return stop(IDS_SHIPMENT_STEP_DESTINATION);
            if (!SetPanelLanguage(host, target, language)) return stop(IDS_SHIPMENT_STEP_DESTINATION);
            // A model that came in through HasWiredLanOnly alone gets the language but no caution
            // change.
            if (cautionModels && !others && (destination == 0 || destination == 1)) {
                if (!ChangeCautionBlock(destination)) return stop(IDS_SHIPMENT_STEP_CAUTION);
            }
        } else if (s.HasWirelessLan()) {
            if (!InitializeSettings(host, target, selector)) return stop(IDS_SHIPMENT_STEP_DESTINATION);
            if (!SetPanelLanguage(host, target, language)) return stop(IDS_SHIPMENT_STEP_DESTINATION);
            // The first two bytes come from the group of five: button 0 gives 1,0; button 1 gives
            // 1,1; button 2 gives 0,0; button 3 gives 1,1; button 4 gives 1,0. The other six stay
            // zero.
            BYTE region[8] = {};
            region[0] = destination == 2 ? 0 : 1;
            region[1] = (destination == 1 || destination == 3) ? 1 : 0;
            if (!SetWirelessLanChannel(host, target, region)) return stop(IDS_SHIPMENT_STEP_DESTINATION);
        }
    }

    if (!m_bDestinationCtrl && result == 1 &&
        IsDlgButtonChecked(static_cast<int>(IDC_SHIP_CHECK_SERIAL)) == BST_CHECKED) {
        // One byte longer than the identifier and zeroed, so the text stays terminated even when
        // all 16 characters are used; a longer text is cut to 16.
        char usbId[kUsbIdLength + 1] = {};
        const std::string text = m_strUsbId.empty() ? GeneratedUsbId() : m_strUsbId;
        std::memcpy(usbId, text.data(), std::min<std::size_t>(text.size(), kUsbIdLength));
        // A failed write has been reported and has released the scanner:
        // nothing more may be written behind it.
        if (!s.WriteUsbId(usbId)) return stop(IDS_SHIPMENT_STEP_USBID);
    }

    // The buzzer page is read whole just before its write: only the buzzer
    // byte is set, the page's second byte goes back as the scanner holds it,
    // and a page that cannot be read, or whose buzzer lies past the model's
    // own levels, is not written.
    const auto setBuzzer = [&](BYTE setting) {
        BYTE current = 0;
        BYTE second = 0;
        return GetBuzzerPage(host, target, setting_limits::BuzzerHasVolume(s), &current, &second) &&
               SetBuzzerPage(host, target, setting, second);
    };

    if (result == 1) {
        if (m_bPaperSizeModel) {
            if (m_bInspectionMode) {
                // Sends all the user's settings here, not only the paper size. The call in the
                // inspection block further down then finds them marked as sent and does nothing.
                putBackUserSettings();
                if (!notBack.empty()) return stop(failedPutBack());
                s.SetPaperDetectSize(m_userPaperSize);
            } else {
                // Button 0 is A4 and is written as 2; Letter is written as 0. ShowPaperSize turns
                // the value back into a button.
                const BYTE size = destination == 0 ? 2 : 0;
                if (!SetDetectPaperSize(host, target, size)) return stop(IDS_SHIPMENT_STEP_DELIVERY);
                // The scanner object follows only after the command has succeeded, so it does not
                // run ahead of what the device holds.
                s.SetPaperDetectSize(size);
            }
            if (!setBuzzer(1)) return stop(IDS_SHIPMENT_STEP_DELIVERY);
            s.SetBuzzer(1);
        } else if (kBuzzerOnOff.Contains(code)) {
            if (!setBuzzer(1)) return stop(IDS_SHIPMENT_STEP_DELIVERY);
            s.SetBuzzer(1);
        } else if (kBuzzerLevels.Contains(code)) {
            // 3 is the middle step in the table ShowScannerCondition uses for these models.
            if (!setBuzzer(3)) return stop(IDS_SHIPMENT_STEP_DELIVERY);
            s.SetBuzzer(3);
        } else if (code == 33 || code == 34) {
            // It answers as itself again: its own class, read now (the read
            // at opening may not have come), never a value it did not give.
            BYTE id = 0;
            if (!ReadOwnDeviceClass(&id) || !SetCompatibleMode(host, target, id))
                return stop(IDS_SHIPMENT_STEP_DELIVERY);
            // Both ids get the same value: the class it answers as and its own class are equal
            // again, which is what the command just sent asks for.
            s.SetCompatibleIds(id, id);
        }
    }

    if (m_bInspectionMode) {
        // Whatever left the run incomplete, the user's settings go back; one
        // the scanner does not take back stops the run.
        putBackUserSettings();
        if (!notBack.empty()) return stop(failedPutBack());
    } else if (!m_bPaperSizeModel) {
        if (timers) {
            // The timer record is read first: a failed read must not lead to
            // writing the record's defaults.
            if (!kept.Read()) return stop(IDS_SHIPMENT_STEP_TIMERS);
            bool write = false;
            // The first match wins. Models 47 to 53 always get 240 minutes, on for destination 0
            // and off otherwise; the day-long set is on at 1440. Elsewhere destination 0 turns a
            // timer that is off on at 30 minutes, and a running one keeps its minutes; other
            // destinations turn a running one off. When nothing changes, nothing is written.
            if (m_bPowerOffSupport && s.IsModelCode47to53()) {
                kept.powerOffEnabled = destination == 0 ? 1 : 0;
                kept.powerOffMinutes = 240;
                write = true;
            } else if (m_bPowerOffSupport && kDayLongPowerOff.Contains(code)) {
                kept.powerOffEnabled = 1;
                kept.powerOffMinutes = 1440;
                write = true;
            } else if (destination == 0) {
                if (!kept.powerOffEnabled) {
                    kept.powerOffEnabled = 1;
                    kept.powerOffMinutes = 30;
                    write = true;
                }
            } else if (kept.powerOffEnabled) {
                kept.powerOffEnabled = 0;
                kept.powerOffMinutes = 30;
                write = true;
            }
            // A timer that did not go in is the sequence's failure, not a success.
            if (write && !kept.Write()) return stop(IDS_SHIPMENT_STEP_TIMERS);
        }
    }

    if (s.IsModelCode67to85()) {
        // Without a waiter from SetParam the restart cannot be carried out, so the run stops here
        // instead of counting as complete.
        if (!m_waitForRestart) return stop(IDS_SHIPMENT_STEP_RESTART);
        // The restart is sent under the sequence's reservation and ends it
        // (a refused one has released it): nothing is left to release.
        const bool back = m_waitForRestart(m_bDestinationCtrl ? 1 : 0) != 0;
        m_bReserved = 0;
        // The settings take effect with the restart: a scanner that is not
        // back has not been seen to take them, so the sequence is not
        // Complete.
        if (!back) return stop(IDS_SHIPMENT_STEP_RESTART);
        // The restart ended the old reservation; a new one is taken so that OnButtonGo's read-back
        // runs on a reserved scanner. If it is refused, -1 keeps that read-back from running.
        if (!ReserveScanner(m_pScanner)) return kStopped;
        m_bReserved = 1;
    }
    return result;
}

// ---- The read-back ----

void CUDlgSetShipment::ShowScannerCondition() {
    // Reads the scanner anew and fills the rows the model has, at opening and after a run that
    // went through. Most reads stand alone, so one that fails does not keep the later rows from
    // being filled. On paper-size models it also sets m_nDestination.
    CScannerInfo& s = *m_pScanner;
    const BYTE host = s.hostAdapterId;
    const BYTE target = s.targetId;
    const int code = s.modelCode;
    const auto text = [this](UINT id, const std::string& value) { SetDlgItemText(static_cast<int>(id), value); };

    char usbId[kUsbIdLength + 1] = {};
    s.ReadUsbId(usbId, FALSE);
    const BOOL countersRead = m_pCounters->Read(FALSE);
    // Becomes false when the counters or the timers did not come, and the timers are not asked for
    // after failed counters. It holds back the paper size and compatible mode reads, but not the
    // buzzer reads of the other models.
    BOOL readsDone = countersRead;
    if (!kNoTimers.Contains(code) && countersRead) readsDone = m_pSleepTimers->Read();

    text(IDC_SHIP_SYSTEM_COUNTER, m_pCounters->FormatSystemCounter());
    text(IDC_SHIP_CLEAN_ROLLER, m_pCounters->FormatCleanCaution());
    text(IDC_SHIP_REPLACE_ROLLER, m_pCounters->FormatReplaceCaution());
    if ((code == 37 || code == 38) && s.secondReplaceCounter)
        text(IDC_SHIP_PAPER_FEED_ROLLER, m_pCounters->FormatPaperFeedCaution());
    text(IDC_SHIP_SLEEP, m_pSleepTimers->FormatSleepTimer(kLoad));
    text(IDC_SHIP_USBID, std::string(usbId));
    if (m_bWrnDsp) {
        text(IDC_SHIP_CLEAN_WARNING, m_pCounters->FormatWarningSwitch(m_pCounters->cleanWarningOff, kLoad));
        text(IDC_SHIP_REPLACE_WARNING, m_pCounters->FormatWarningSwitch(m_pCounters->replaceWarningOff, kLoad));
    }
    if (s.ScanningGrassWrnDsp) {
        // The counters keep no scanning-glass switch: it is byte 16, bit 1 of the caution block.
        BYTE page[kCautionPageLength] = {};
        // Shifts bit 1 down to the 0 or 1 that FormatWarningSwitch takes, in the same sense as
        // cleanWarningOff: 0x02 gives 1 and 0x01 gives 0.
        if (GetRollerCautionPage(host, target, s.modelCode, page, 1))
            text(IDC_SHIP_GLASS_WARNING, m_pCounters->FormatWarningSwitch((page[16] >> 1) & 0x01, kLoad));
    }
    if (s.HopperPositionSetting) {
        CHopperPositionSetting hopper;
        if (hopper.Attach(m_pScanner, TRUE)) {
            // 2 is high and 1 is middle; any other value is shown as low.
            const UINT id = hopper.hopperPosition == 2   ? IDS_STR_HOPPER_POSITION_HIGH
                            : hopper.hopperPosition == 1 ? IDS_STR_HOPPER_POSITION_MIDDLE
                                                         : IDS_STR_HOPPER_POSITION_LOW;
            text(IDC_SHIP_HOPPER, Load(id));
        }
    }
    if (s.SupReduceOperatingSound) {
        COperatingSoundSetting sound;
        if (sound.Attach(m_pScanner, TRUE))
            text(IDC_SHIP_SOUND, Load(sound.operatingSound ? IDS_STRING_ON : IDS_STRING_OFF));
    }
    text(IDC_SHIP_FLATBED_COUNTER, m_pCounters->FormatFlatbedCounter());

    // A page that did not come shows no model and leaves the ids the
    // scanner last gave: zeros would name the table's first model.
    const auto showCompatible = [&] {
        BYTE deviceClass = 0;
        BYTE compatible = 0;
        if (!GetCompatibleMode(host, target, &deviceClass, &compatible)) {
            text(IDC_SHIP_COMPATIBLE, "");
            return;
        }
        s.SetCompatibleIds(compatible, deviceClass);
        text(IDC_SHIP_COMPATIBLE, s.FormatCompatibleMode(kLoad));
    };
    if (m_bPaperSizeModel) {
        BYTE size = 0;
        BYTE buzzer = 0;
        // A chain: the buzzer is read only after the size came, and the compatible mode only after
        // the buzzer. The first failure leaves the remaining rows as they were.
        if (readsDone && GetDetectPaperSize(host, target, &size)) {
            // Also selects the matching button, so the size found in the scanner becomes the
            // choice unless the technician changes it.
            ShowPaperSize(size);
            if (GetBuzzerSetting(host, target, &buzzer)) {
                if (buzzer <= 1) text(IDC_SHIP_BUZZER, Load(buzzer ? IDS_STRING_ON : IDS_STRING_OFF));
                showCompatible();
            }
        }
    } else if (kBuzzerOnOff.Contains(code)) {
        BYTE buzzer = 0;
        if (GetBuzzerSetting(host, target, &buzzer) && buzzer <= 1)
            text(IDC_SHIP_BUZZER, Load(buzzer ? IDS_STRING_ON : IDS_STRING_OFF));
    } else if (kBuzzerLevels.Contains(code)) {
        BYTE buzzer = 0;
        if (GetBuzzerSetting(host, target, &buzzer)) {
            // Indexed by the buzzer value, with 0 marking a step that has no text. 3 shows the
            // middle step, while 1, or 5 and above, leaves the row unchanged.
            constexpr UINT kLevels[] = {IDS_STRING_OFF, 0, IDS_BUZZER_ON_SMALL, IDS_BUZZER_ON_MIDDLE,
                                        IDS_BUZZER_ON_LARGE};
            if (buzzer < std::size(kLevels) && kLevels[buzzer] != 0) text(IDC_SHIP_BUZZER, Load(kLevels[buzzer]));
        }
    } else if (code == 33 || code == 34) {
        if (readsDone) showCompatible();
    }

    if (m_bShowFeedSpeed) {
        s.EnterMaintenanceMode();
        WORD speed = 0;
        // Stays empty when the read fails, which clears an older speed from the row. Under
        // SimulationMode a fixed figure is shown instead: 1750 for codes 33 and 34, 800 for
        // paper-size models and 100 for the rest.
        std::string value;
        if (SimulationMode)
            value = std::to_string(kNoTimers.Contains(code) ? 1750 : m_bPaperSizeModel ? 800 : 100);
        else if (GetFeedSpeed(host, target, &speed, 1))
            value = std::to_string(speed);
        text(IDC_SHIP_FEED_SPEED, value);
    }
    if (m_bPowerOffSupport || m_bStandbySupport) text(IDC_SHIP_POWER_OFF, m_pSleepTimers->FormatPowerOffTimer(kLoad));
    if (kPaperExitRow.Contains(code) && ReadPaperExitMode())
        text(IDC_SHIP_PAPER_EXIT, Load(m_bPaperExitOn ? IDS_STRING_ON : IDS_STRING_OFF));
    if (kMacRow.Contains(code)) {
        BYTE page[8] = {};
        BOOL pageRead = FALSE;
        // The command may succeed without delivering a page, so both answers are needed before the
        // scanner object takes the address over.
        if (GetMacAddress(host, target, page, &pageRead) && pageRead) {
            s.ApplyMacPage(page);
            s.macPageRead = TRUE;
            text(IDC_SHIP_MAC_ADDRESS, s.FormatMacAddress());
        }
    }
    // Puts the destination onto the radio buttons. It also rewrites the identifier edit from
    // m_strUsbId, which OnButtonGo has already brought up to date with UpdateData(TRUE).
    UpdateData(FALSE);
}

// 0 is Letter and selects button 1; 1 and 2 both count as A4 and select button 0. A value above 2
// is refused, with the row and the choice left as they were.
BOOL CUDlgSetShipment::ShowPaperSize(BYTE size) {
    if (size > 2) return FALSE;
    SetDlgItemText(static_cast<int>(IDC_SHIP_PAPER_MODE), Load(size == 0 ? IDS_SIZE_LETTER : IDS_SIZE_A4));
    m_nDestination = size == 0 ? 1 : 0;
    return TRUE;
}

// On success m_nDestination is no longer -1, and the run goes on with the size the scanner holds.
// A value ShowPaperSize refuses counts as a failed read.
BOOL CUDlgSetShipment::ReadPaperSizeChoice() {
    BYTE size = 0;
    if (!GetDetectPaperSize(m_pScanner->hostAdapterId, m_pScanner->targetId, &size) || !ShowPaperSize(size))
        return FALSE;
    UpdateData(FALSE);
    return TRUE;
}

// ---- Closing ----

void CUDlgSetShipment::OnCancel() {
    // The reservation ends before the identifier is checked, since the USB ID dialog opened below
    // reserves the scanner for itself.
    Release();
    const int code = m_pScanner->modelCode;
    // No identifier is asked for in destination-only mode, on codes 1 and 3, or while the clear
    // box is on, where an unset one is what the technician wanted.
    if (!m_bDestinationCtrl && code != 1 && code != 3 &&
        IsDlgButtonChecked(static_cast<int>(IDC_SHIP_CHECK_CLEAR)) != BST_CHECKED) {
        char usbId[kUsbIdLength + 1] = {};
        // An empty text and the sixteen zeros both count as unset. A failed read counts as
        // neither, so the dialog then closes without the message.
        if (m_pScanner->ReadUsbId(usbId, FALSE) && (usbId[0] == 0 || std::strcmp(usbId, kUnsetUsbId) == 0)) {
            AfxMessageBox(Load(IDS_ERR_USBID), MB_OK | MB_ICONEXCLAMATION);
            // Falls back to "K" as GeneratedUsbId does, so the dialog is always given a prefix.
            // This one closes afterwards whether or not an identifier was written there.
            const std::string prefix = m_strPrefix.empty() ? std::string("K") : m_strPrefix;
            CUDlgSetSeialNO usbIdDlg(this);
            usbIdDlg.SetParam(m_pScanner, prefix.c_str());
            usbIdDlg.DoModal();
        }
    }
    CDialog::OnCancel();
}
