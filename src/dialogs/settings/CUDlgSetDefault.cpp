/*
 * Shows the factory defaults of the scanner's model as rows of title and value, and on Set Default
 * has the scanner restore its user settings. SetParam must supply the scanner and its helper
 * objects before the dialog opens. Opening fills the rows from tables keyed by model code and
 * closes the gaps of the rows that are hidden. The button then reserves the scanner, restores,
 * releases it and replaces the row values with what the scanner reports. m_bReserved ties each
 * release to a reservation, and m_bShowFeedSpeed carries the choice of the feed speed row from the
 * opening to the later reading.
 */
#include "dialogs/settings/CUDlgSetDefault.h"

#include <iterator>

#include "device/commands/DeviceSession.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/settings/ProductNameGroups.h"
#include "dialogs/settings/SettingsResource.h"
#include "dialogs/settings/ValueRows.h"
#include "resources/StringIds.h"

namespace {

// A title and its value label, as the template lays them out.
#define VALUE_ROW(y, title, titleText, value)                                  \
    {title, DlgCtl::Static, titleText, 16, (y), 150, 8},                       \
        {value, DlgCtl::Static, "-", 170, (y), 84, 8, SS_NOPREFIX}

// The rows of the "Default Setting" group, top to bottom, in dialog units.
constexpr int kFirstRowTop = 22;
// Must match the row distance in kTemplate: 11 rows from 22 in steps of 12 put the last at 22 + 10
// * 12 = 142, the Feed Speed row. The stacking computes positions from these constants.
constexpr int kRowPitch = 12;
// Keep this in the template's order from top to bottom, with one entry per row. Its size also
// tells ShowFactoryDefaults how many places were left empty, so a row added to the template needs
// an entry here.
constexpr ValueRow kDefaultRows[] = {
    {IDC_DEFAULT_SLEEP_TITLE, IDC_DEFAULT_SLEEP},
    {IDC_DEFAULT_POWER_OFF_TITLE, IDC_DEFAULT_POWER_OFF},
    {IDC_DEFAULT_CLEAN_TITLE, IDC_DEFAULT_CLEAN},
    {IDC_DEFAULT_REPLACE_TITLE, IDC_DEFAULT_REPLACE},
    {IDC_DEFAULT_PAPER_FEED_TITLE, IDC_DEFAULT_PAPER_FEED},
    {IDC_DEFAULT_CLEAN_WARNING_TITLE, IDC_DEFAULT_CLEAN_WARNING},
    {IDC_DEFAULT_REPLACE_WARNING_TITLE, IDC_DEFAULT_REPLACE_WARNING},
    {IDC_DEFAULT_GLASS_WARNING_TITLE, IDC_DEFAULT_GLASS_WARNING},
    {IDC_DEFAULT_HOPPER_TITLE, IDC_DEFAULT_HOPPER},
    {IDC_DEFAULT_SOUND_TITLE, IDC_DEFAULT_SOUND},
    {IDC_DEFAULT_FEED_SPEED_TITLE, IDC_DEFAULT_FEED_SPEED},
};

// The selector of InitializeSettings that restores the user settings.
constexpr BYTE kRestoreUserSettings = 1;
// Bit of the destination flags: the replace-roller notice is off by default.
constexpr BYTE kReplaceNoticeOff = 0x02;
// Shown for every model; unlike the power-off time, it does not depend on the model code.
constexpr int kDefaultSleepMinutes = 15;

// The clean and replace timings of one model, chosen as a pair so that one branch sets both.
struct RollerDefaults {
    DWORD clean;
    DWORD replace;
};

}  // namespace

// A new row means moving the group's bottom edge, the message and the buttons as well as adding a
// VALUE_ROW. The group ends at 7 + 152 = 159, just above the message at 166.
const DialogTemplate CUDlgSetDefault::kTemplate = {
    "IDD_DLG_SET_DEFAULT", IDD_DLG_SET_DEFAULT, 270, 212, "Set Default", {"MS Shell Dlg", 8},
    {
        {IDC_DEFAULT_GROUP, DlgCtl::GroupBox, "Default Setting", 7, 7, 256, 152},
        VALUE_ROW(22, IDC_DEFAULT_SLEEP_TITLE, "Sleep:", IDC_DEFAULT_SLEEP),
        VALUE_ROW(34, IDC_DEFAULT_POWER_OFF_TITLE, "Power Off:", IDC_DEFAULT_POWER_OFF),
        VALUE_ROW(46, IDC_DEFAULT_CLEAN_TITLE, "Clean Roller Timing:", IDC_DEFAULT_CLEAN),
        VALUE_ROW(58, IDC_DEFAULT_REPLACE_TITLE, "Replace Roller Timing:", IDC_DEFAULT_REPLACE),
        VALUE_ROW(70, IDC_DEFAULT_PAPER_FEED_TITLE, "Replace Paper Feed Roller Timing:", IDC_DEFAULT_PAPER_FEED),
        VALUE_ROW(82, IDC_DEFAULT_CLEAN_WARNING_TITLE, "Roller Cleaning Notification:", IDC_DEFAULT_CLEAN_WARNING),
        VALUE_ROW(94, IDC_DEFAULT_REPLACE_WARNING_TITLE, "Roller Replacement Notification:",
                  IDC_DEFAULT_REPLACE_WARNING),
        VALUE_ROW(106, IDC_DEFAULT_GLASS_WARNING_TITLE, "Scanning Glass Notification:", IDC_DEFAULT_GLASS_WARNING),
        VALUE_ROW(118, IDC_DEFAULT_HOPPER_TITLE, "Changing the Hopper Position:", IDC_DEFAULT_HOPPER),
        VALUE_ROW(130, IDC_DEFAULT_SOUND_TITLE, "Reduce Operation Noise When Feeding Documents:", IDC_DEFAULT_SOUND),
        VALUE_ROW(142, IDC_DEFAULT_FEED_SPEED_TITLE, "Feed Speed:", IDC_DEFAULT_FEED_SPEED),
        {IDC_DEFAULT_STATIC_MESSAGE, DlgCtl::Static, "Click Set Default button.", 7, 166, 256, 16},
        {IDC_DEFAULT_BUTTON_GO, DlgCtl::PushButton, "&Set Default", 159, 190, 50, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 213, 190, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};
#undef VALUE_ROW

// The language file's section: title and font, then one row per control,
// keyed by the names the ids carry there.
#define ROW(id, key) _res_def{id, "IDD_DLG_SET_DEFAULT", key}
// The keys differ from the control ids here, so ROW takes the key as a second argument. The first
// two entries are read by position in OnInitDialog, and the controls start at index 2.
const _res_def CUDlgSetDefault::kTexts[] = {
    _res_def{0, "IDD_DLG_SET_DEFAULT", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SET_DEFAULT", "ID_FONT"},
    ROW(IDC_DEFAULT_GROUP, "IDC_STATIC_DEFAULT_GROUP"),
    ROW(IDC_DEFAULT_SLEEP_TITLE, "IDC_STATIC_SLEEP_TITLE"),
    ROW(IDC_DEFAULT_SLEEP, "IDC_STATIC_SLEEP_VALUE"),
    ROW(IDC_DEFAULT_POWER_OFF_TITLE, "IDC_STATIC_POWER_OFF_TITLE"),
    ROW(IDC_DEFAULT_POWER_OFF, "IDC_STATIC_POWER_OFF_VALUE"),
    ROW(IDC_DEFAULT_CLEAN_TITLE, "IDC_STATIC_CLEAN_TITLE"),
    ROW(IDC_DEFAULT_CLEAN, "IDC_STATIC_CLEAN_VALUE"),
    ROW(IDC_DEFAULT_REPLACE_TITLE, "IDC_STATIC_REPLACE_TITLE"),
    ROW(IDC_DEFAULT_REPLACE, "IDC_STATIC_REPLACE_VALUE"),
    ROW(IDC_DEFAULT_PAPER_FEED_TITLE, "IDC_STATIC_PAPER_FEED_TITLE"),
    ROW(IDC_DEFAULT_PAPER_FEED, "IDC_STATIC_PAPER_FEED_VALUE"),
    ROW(IDC_DEFAULT_CLEAN_WARNING_TITLE, "IDC_STATIC_CLEAN_WARNING_TITLE"),
    ROW(IDC_DEFAULT_CLEAN_WARNING, "IDC_STATIC_CLEAN_WARNING_VALUE"),
    ROW(IDC_DEFAULT_REPLACE_WARNING_TITLE, "IDC_STATIC_REPLACE_WARNING_TITLE"),
    ROW(IDC_DEFAULT_REPLACE_WARNING, "IDC_STATIC_REPLACE_WARNING_VALUE"),
    ROW(IDC_DEFAULT_GLASS_WARNING_TITLE, "IDC_STATIC_GLASS_WARNING_TITLE"),
    ROW(IDC_DEFAULT_GLASS_WARNING, "IDC_STATIC_GLASS_WARNING_VALUE"),
    ROW(IDC_DEFAULT_HOPPER_TITLE, "IDC_STATIC_HOPPER_TITLE"),
    ROW(IDC_DEFAULT_HOPPER, "IDC_STATIC_HOPPER_VALUE"),
    ROW(IDC_DEFAULT_SOUND_TITLE, "IDC_STATIC_SOUND_TITLE"),
    ROW(IDC_DEFAULT_SOUND, "IDC_STATIC_SOUND_VALUE"),
    ROW(IDC_DEFAULT_FEED_SPEED_TITLE, "IDC_STATIC_FEED_SPEED"),
    ROW(IDC_DEFAULT_FEED_SPEED, "IDC_STATIC_FEED_SPEED_VALUE"),
    ROW(IDC_DEFAULT_STATIC_MESSAGE, "IDC_STATIC_MESSAGE"),
    ROW(IDC_DEFAULT_BUTTON_GO, "IDC_BUTTON_GO"),
    ROW(IDCANCEL, "IDCANCEL"),
};
#undef ROW
const int CUDlgSetDefault::kTextCount = static_cast<int>(std::size(kTexts));

// Only Set Default needs an entry; the Close button carries IDCANCEL and ends in OnCancel.
const MessageMap<CUDlgSetDefault> CUDlgSetDefault::kMessages = {
    ON_BN_CLICKED(IDC_DEFAULT_BUTTON_GO, &CUDlgSetDefault::OnButtonGo),
};
const MessageMapBase* CUDlgSetDefault::GetMessageMap() const { return &kMessages; }

CUDlgSetDefault::CUDlgSetDefault(CWnd* parent) : CDialog(kTemplate, parent) {}

// Keeps the pointers only, so the objects must outlive the dialog. With a null scanner the rows
// are not filled and the button does nothing. With a scanner, the counters and sleep timers must
// be given too, because ShowCurrentSettings calls through them without a test.
void CUDlgSetDefault::SetParam(CScannerInfo* scanner, CScannerCounters* counters, CSleepTimers* sleepTimers,
                               CTestModeSettings* testMode) {
    m_pScanner = scanner;
    m_pCounters = counters;
    m_pSleepTimers = sleepTimers;
    m_pTestMode = testMode;
}

std::string CUDlgSetDefault::Text(UINT id) const { return AppIni().LoadStringEX(id); }

BOOL CUDlgSetDefault::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    // The value labels have entries in kTexts too, so this loop runs before ShowFactoryDefaults;
    // in the other order the language file's texts could replace the values.
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    m_bDone = 0;
    if (m_pScanner) {
        // The results are not tested here; ShowCurrentSettings attaches both objects again and
        // shows a value only when that returns 1.
        m_hopper.Attach(m_pScanner, FALSE);
        m_sound.Attach(m_pScanner, FALSE);
        ShowFactoryDefaults();
    }
    return TRUE;
}

// Title and value are switched together, so that no row is left with half its labels. A control
// that is not found is skipped.
void CUDlgSetDefault::ShowRow(UINT title, UINT value, bool show) {
    const int cmd = show ? SW_SHOW : SW_HIDE;
    if (CWnd* w = GetDlgItem(static_cast<int>(title))) w->ShowWindow(cmd);
    if (CWnd* w = GetDlgItem(static_cast<int>(value))) w->ShowWindow(cmd);
}

// Picks each value by the model code and support flags and changes no setting of the scanner.
// Texts come first, then the visibility of the rows, then the stacking, which needs the final
// visibility to know which rows keep a place.
void CUDlgSetDefault::ShowFactoryDefaults() {
    const CScannerInfo& s = *m_pScanner;
    const int code = s.modelCode;
    const auto number = [](long long n) { return FormatMessageText("%d", {n}); };
    const auto minutes = [&](long long n) { return FormatMessageText(Text(IDS_SLEEP_TIME), {n}); };

    SetDlgItemText(static_cast<int>(IDC_DEFAULT_SLEEP), minutes(kDefaultSleepMinutes));

    // Power off (or standby): what the model falls back to.
    if (!s.PowerOffSupport && !s.StandbySupport) {
        ShowRow(IDC_DEFAULT_POWER_OFF_TITLE, IDC_DEFAULT_POWER_OFF, false);
    } else {
        static constexpr ModelCodeSet k30{21, 23, 40, 41};
        static constexpr ModelCodeSet k1440{54, 55, 56, 84, 85};
        // The first matching test wins, so the order matters. The OEM test stands before the plain
        // test for code 45: a product it accepts shows 1440 minutes, while another scanner of code
        // 45 shows 240. A code that no test accepts shows the text for a disabled timer.
        std::string text;
        if (k30.Contains(code))
            text = minutes(30);
        else if (IsCode45OemProduct(s))
            text = minutes(1440);
        else if (code == 45 || code == 46 || s.IsModelCode47to53())
            text = minutes(240);
        else if (k1440.Contains(code) || s.IsModelCode57or59or60() || s.IsModelCode58or61() ||
                 s.IsModelCode62to66() || s.IsModelCode67to70() || s.IsModelCode71to73() || s.IsModelCode74() ||
                 s.IsModelCode75to78() || s.IsModelCode79to83())
            text = minutes(1440);
        else
            text = Text(IDS_STRING_DISABLE);
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_POWER_OFF), text);
        // StandbySupport decides the title even when PowerOffSupport is set too; the value is
        // chosen the same way for both.
        if (s.StandbySupport) SetDlgItemText(static_cast<int>(IDC_DEFAULT_POWER_OFF_TITLE), Text(IDS_STANDBY2));
    }

    // Roller timings: codes 37 and 38 with the second replace counter also
    // show the paper-feed roller.
    const bool paperFeedRow = (code == 37 || code == 38) && s.secondReplaceCounter;
    // Start values for the codes that no branch below names. For code 37 the second replace
    // counter decides: with it the row values are 2000 and 50000, plus 100000 for the paper-feed
    // roller; without it they are 2000 and 100000, and the paper-feed row is hidden.
    RollerDefaults rollers{20000, 300000};
    static constexpr ModelCodeSet k2000{{39, 43}};
    static constexpr ModelCodeSet k400000{{17, 21}};
    static constexpr ModelCodeSet k350000{22, 23, 45, 46, 54};
    // Gives the same pair as the start values, but the match ends the chain, so no later model
    // test can change it for 55 and 56.
    static constexpr ModelCodeSet k300000{55, 56};
    if (code == 37 || code == 38)
        rollers = paperFeedRow ? RollerDefaults{2000, 50000} : RollerDefaults{2000, 100000};
    else if (k2000.Contains(code) || s.IsModelCode71to73() || s.IsModelCode74())
        rollers = {2000, 100000};
    else if (k400000.Contains(code))
        rollers = {20000, 400000};
    else if (k350000.Contains(code))
        rollers = {20000, 350000};
    else if (k300000.Contains(code))
        rollers = {20000, 300000};
    else if (s.IsModelCode57or59or60() || s.IsModelCode58or61())
        rollers = {30000, 600000};
    else if (code == 84 || code == 85)
        rollers = {60000, 700000};
    else if (s.IsModelCode62to66() || s.IsModelCode67or69or75or77() || s.IsModelCode79to83())
        rollers = {8000, 250000};
    else if (s.IsModelCode68or70or76or78() || s.IsModelCode47to53())
        rollers = {6000, 250000};
    SetDlgItemText(static_cast<int>(IDC_DEFAULT_CLEAN), number(rollers.clean));
    SetDlgItemText(static_cast<int>(IDC_DEFAULT_REPLACE), number(rollers.replace));
    // With two replaceable rollers on show, the replace title changes as well, so that the two
    // rows can be told apart.
    if (paperFeedRow) {
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_PAPER_FEED), number(100000));
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_REPLACE_TITLE), Text(IDS_REP_DFP_ROLLER_TIMING2));
    }
    ShowRow(IDC_DEFAULT_PAPER_FEED_TITLE, IDC_DEFAULT_PAPER_FEED, paperFeedRow);

    // Notifications, hopper and sound: only the models that keep them.
    if (s.HasAfterRollerCounters() || s.IsOemVariantForBrandMode()) {
        if (s.WrnDsp) {
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_CLEAN_WARNING), Text(IDS_STRING_OFF));
            if (code == 84 || code == 85) {
                // The destination decides; an unread setting keeps the label as it is.
                BYTE flags[2] = {};
                // Only bit 0x02 of the first byte counts: 0x06 shows OFF and 0x05 shows ON.
                if (GetDestinationSetting(s.hostAdapterId, s.targetId, flags, 1))
                    SetDlgItemText(static_cast<int>(IDC_DEFAULT_REPLACE_WARNING),
                                   Text((flags[0] & kReplaceNoticeOff) ? IDS_STRING_OFF : IDS_STRING_ON));
            } else {
                // OFF for the same products whose notice OnButtonGo writes as off after a restore,
                // so the value shown beforehand agrees with the result. Change both places
                // together.
                SetDlgItemText(static_cast<int>(IDC_DEFAULT_REPLACE_WARNING),
                               Text(IsSingleDestinationCode58Product(s) ? IDS_STRING_OFF : IDS_STRING_ON));
            }
        }
        if (s.ScanningGrassWrnDsp) SetDlgItemText(static_cast<int>(IDC_DEFAULT_GLASS_WARNING), Text(IDS_STRING_OFF));
        if (s.HopperPositionSetting)
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_HOPPER), Text(IDS_STR_HOPPER_POSITION_LOW));
        if (s.SupReduceOperatingSound) SetDlgItemText(static_cast<int>(IDC_DEFAULT_SOUND), Text(IDS_STRING_OFF));
    }

    // Feed speed: only the models that have one.
    static constexpr ModelCodeSet k1750{33, 34};
    static constexpr ModelCodeSet k100{13, {17, 23}, 28, 29, 45, 46, {54, 61}, 84, 85};
    static constexpr ModelCodeSet k800{12, 14, 16, {25, 27}, 32};
    // Set first and cleared only when the code is in none of the three sets. ShowCurrentSettings
    // tests the flag again and asks the scanner for its speed only if the row is on show.
    m_bShowFeedSpeed = 1;
    if (k1750.Contains(code))
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_FEED_SPEED), number(1750));
    else if (k100.Contains(code))
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_FEED_SPEED), number(100));
    else if (k800.Contains(code))
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_FEED_SPEED), number(800));
    else
        m_bShowFeedSpeed = 0;
    ShowRow(IDC_DEFAULT_FEED_SPEED_TITLE, IDC_DEFAULT_FEED_SPEED, m_bShowFeedSpeed != 0);

    // From here on only visibility is decided. These calls must stay ahead of StackShownRows, or a
    // row hidden later would leave a gap.
    ShowRow(IDC_DEFAULT_CLEAN_WARNING_TITLE, IDC_DEFAULT_CLEAN_WARNING, s.WrnDsp != 0);
    ShowRow(IDC_DEFAULT_REPLACE_WARNING_TITLE, IDC_DEFAULT_REPLACE_WARNING, s.WrnDsp != 0);
    ShowRow(IDC_DEFAULT_GLASS_WARNING_TITLE, IDC_DEFAULT_GLASS_WARNING, s.ScanningGrassWrnDsp != 0);
    ShowRow(IDC_DEFAULT_HOPPER_TITLE, IDC_DEFAULT_HOPPER, false);
    ShowRow(IDC_DEFAULT_SOUND_TITLE, IDC_DEFAULT_SOUND, false);
    // The places of the rows the model lacks leave the group too.
    const int shown = StackShownRows(*this, kDefaultRows, kFirstRowTop, kRowPitch);
    // With 7 rows shown, 11 - 7 = 4 places are unused. The band to close then starts at 22 + 7 *
    // 12 = 106 and is 4 * 12 = 48 units high.
    const int unused = static_cast<int>(std::size(kDefaultRows)) - shown;
    if (unused > 0) CloseUpBand(*this, kTemplate, kFirstRowTop + shown * kRowPitch, unused * kRowPitch);
}

// Sends a release only while m_bReserved is set and clears it whatever the release returns, so
// repeated calls do no harm. The flag is set only after OnButtonGo has found a scanner, which is
// why the pointer is not tested here.
void CUDlgSetDefault::ReleaseSession() {
    if (m_bReserved) ReleaseScanner(m_pScanner->hostAdapterId, m_pScanner->targetId);
    m_bReserved = 0;
}

// Goes through reserve, restore, release and reading back in that order. If the reservation is
// refused, it returns at once, and the rows and the message stay as they were.
void CUDlgSetDefault::OnButtonGo() {
    if (!m_pScanner) return;
    m_pScanner->EnterMaintenanceMode();
    if (!m_bReserved) {
        if (!ReserveScanner(m_pScanner)) return;
        m_bReserved = 1;
    }
    // Holds the failure text until the whole sequence has succeeded, so no failing step has to set
    // it.
    UINT message = IDS_ERR_SETDEFAULT;
    bool restored = InitializeSettings(m_pScanner->hostAdapterId, m_pScanner->targetId, kRestoreUserSettings) != 0;
    if (restored && IsSingleDestinationCode58Product(*m_pScanner)) {
        // These products keep the replace-roller notice off whatever the
        // scanner's own defaults say; the rest is written back as read.
        CScannerCounters& c = *m_pCounters;
        // Attach comes first because the write sends all five values, not just the changed one; if
        // it fails, nothing is written. The fixed 1 is the replace-roller notice switched off. A
        // failure here reports an error although the scanner has already restored its settings.
        restored = c.Attach(m_pScanner, FALSE) == 1 &&
                   c.WriteCautionsWithFlags(c.cleanCaution, c.replaceCaution, c.cleanWarningOff, 1,
                                            c.paperFeedWarningOff) == 1;
    }
    if (restored) {
        ReleaseSession();
        // Set only after the restore, and the extra write where there is one, went through;
        // OnInitDialog clears it at each opening.
        m_bDone = 1;
        message = IDS_SET_DEFAULT;
        if (CWnd* go = GetDlgItem(static_cast<int>(IDC_DEFAULT_BUTTON_GO))) go->EnableWindow(FALSE);
        // The button just disabled may hold the keyboard focus, so the focus moves to Close. After
        // a failure the button stays enabled, and the user can try again.
        GotoDlgCtrl(GetDlgItem(IDCANCEL));
    } else {
        // A failed command has ended the session already, but a counter
        // page that came short fails no command: the reservation is given
        // back here on every failure (a second release sends nothing).
        ReleaseSession();
    }
    // Runs after a failure too, since part of the settings may have changed by then; the rows then
    // show what can be read from the scanner.
    ShowCurrentSettings();
    SetDlgItemText(static_cast<int>(IDC_DEFAULT_STATIC_MESSAGE), Text(message));
}

// Replaces the factory values with the scanner's own, group by group, each only if its read
// returned 1. Rows are neither shown nor hidden here, so the layout made at the opening stays.
void CUDlgSetDefault::ShowCurrentSettings() {
    CScannerInfo& s = *m_pScanner;
    const StringLoader load = [this](UINT id) { return Text(id); };
    // Only what was read is shown: a failed read leaves the rows as they were.
    if (m_pCounters->ReadRollerCounters(FALSE) == 1) {
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_CLEAN), m_pCounters->FormatCleanCaution());
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_REPLACE), m_pCounters->FormatReplaceCaution());
        if (s.WrnDsp) {
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_CLEAN_WARNING),
                           m_pCounters->FormatWarningSwitch(m_pCounters->cleanWarningOff, load));
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_REPLACE_WARNING),
                           m_pCounters->FormatWarningSwitch(m_pCounters->replaceWarningOff, load));
        }
        // Wider than the test that shows the row: without the second replace counter the text goes
        // to a label that stays hidden.
        if (s.modelCode == 37 || s.modelCode == 38)
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_PAPER_FEED), m_pCounters->FormatPaperFeedCaution());
        // Nested in the counter read on purpose of order: when the counters cannot be read, the
        // timers are not asked for either, and the sleep and power-off rows keep their values.
        if (m_pSleepTimers->Read() == 1) {
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_SLEEP), m_pSleepTimers->FormatSleepTimer(load));
            if (s.PowerOffSupport || s.StandbySupport)
                SetDlgItemText(static_cast<int>(IDC_DEFAULT_POWER_OFF), m_pSleepTimers->FormatPowerOffTimer(load));
        }
    }

    if (m_hopper.Attach(m_pScanner, FALSE) == 1 && s.HopperPositionSetting) {
        // Position 2 is high and 1 is middle; 0 and any other value count as low.
        const UINT id = m_hopper.hopperPosition == 2   ? IDS_STR_HOPPER_POSITION_HIGH
                        : m_hopper.hopperPosition == 1 ? IDS_STR_HOPPER_POSITION_MIDDLE
                                                       : IDS_STR_HOPPER_POSITION_LOW;
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_HOPPER), Text(id));
    }
    if (m_sound.Attach(m_pScanner, FALSE) == 1 && s.SupReduceOperatingSound && s.valid)
        SetDlgItemText(static_cast<int>(IDC_DEFAULT_SOUND), Text(m_sound.operatingSound ? IDS_STRING_ON : IDS_STRING_OFF));

    if (m_bShowFeedSpeed) {
        s.EnterMaintenanceMode();
        WORD speed = 0;
        // The speed replaces the default only when the read returns 1, so the initial 0 is not
        // shown after a failed read.
        if (GetFeedSpeed(s.hostAdapterId, s.targetId, &speed, 0) == 1)
            SetDlgItemText(static_cast<int>(IDC_DEFAULT_FEED_SPEED), FormatMessageText("%d", {speed}));
    }
}

// Gives back a reservation still held before the dialog closes. After a finished OnButtonGo there
// is none, and the call sends nothing.
void CUDlgSetDefault::OnCancel() {
    if (m_pScanner) ReleaseSession();
    CDialog::OnCancel();
}
