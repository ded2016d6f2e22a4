#include "dialogs/adjust/CUDlgAdjustBentPaperSensor.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerStatus.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/adjust/AdjustResource.h"
#include "resources/GetOnOffText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"

namespace {

using Row = CUDlgAdjustBentPaperSensor::Row;
constexpr int kRows = CUDlgAdjustBentPaperSensor::kRows;

// Left 3 and Right 3 are missing on these; their levels are held at a
// fixed value and written as 0.
constexpr ModelCodeSet kFourSensors{22, 23, 45, 84};
constexpr ModelCodeSet kHeldAt153{22, 23};
constexpr int kModelLowerOne = 45;
constexpr int kModelLowerZero = 84;

constexpr int kDefaultLower = 153;
constexpr int kUpper = 255;

constexpr UINT kLabelIds[kRows] = {IDC_STATIC_LEFT1,  IDC_STATIC_LEFT2,  IDC_STATIC_LEFT3,
                                   IDC_STATIC_RIGHT1, IDC_STATIC_RIGHT2, IDC_STATIC_RIGHT3};
constexpr UINT kEditIds[kRows] = {IDC_EDIT_LEFT1,  IDC_EDIT_LEFT2,  IDC_EDIT_LEFT3,
                                  IDC_EDIT_RIGHT1, IDC_EDIT_RIGHT2, IDC_EDIT_RIGHT3};
constexpr UINT kSpinIds[kRows] = {IDC_SPIN_LEFT1,  IDC_SPIN_LEFT2,  IDC_SPIN_LEFT3,
                                  IDC_SPIN_RIGHT1, IDC_SPIN_RIGHT2, IDC_SPIN_RIGHT3};
constexpr UINT kStatusIds[kRows] = {IDC_STATIC_LEFT1_STATUS,  IDC_STATIC_LEFT2_STATUS,  IDC_STATIC_LEFT3_STATUS,
                                    IDC_STATIC_RIGHT1_STATUS, IDC_STATIC_RIGHT2_STATUS, IDC_STATIC_RIGHT3_STATUS};

// The sensors a good adjustment leaves seeing paper: bits 0, 1, 3 and 4 of
// the status byte on the four-sensor models, bits 0-5 on the others.
constexpr BYTE kFourSensorMask = 0x1B;
constexpr BYTE kSixSensorMask = 0x3F;
// The level page's bytes of the sensors a model has: the four-sensor models
// lack Right 3 (byte 0) and Left 3 (byte 3).
constexpr BYTE kFourSensorBytes = 0x36;
constexpr BYTE kSixSensorBytes = 0x3F;

constexpr DWORD kSpinStyle = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

BOOL IsThirdRow(int row) { return (row == Row::kLeft3 || row == Row::kRight3) ? TRUE : FALSE; }

}  // namespace

const DialogTemplate CUDlgAdjustBentPaperSensor::kTemplate = {
    "IDD_DLG_PAPER_BENT_ADJUST", IDD_DLG_PAPER_BENT_ADJUST, 196, 152, "Adjust bent paper sensor",
    {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SENSOR_LEVEL, DlgCtl::GroupBox, "Sensor Level", 7, 7, 112, 104},
        {IDC_STATIC_LEFT1, DlgCtl::Static, "Left  1 (&1):", 14, 22, 50, 8},
        {IDC_EDIT_LEFT1, DlgCtl::Edit, "", 66, 20, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_LEFT1, DlgCtl::Spin, "", 102, 20, 10, 12, kSpinStyle},
        {IDC_STATIC_LEFT2, DlgCtl::Static, "Left  2 (&2):", 14, 37, 50, 8},
        {IDC_EDIT_LEFT2, DlgCtl::Edit, "", 66, 35, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_LEFT2, DlgCtl::Spin, "", 102, 35, 10, 12, kSpinStyle},
        {IDC_STATIC_LEFT3, DlgCtl::Static, "Left  3 (&3):", 14, 52, 50, 8},
        {IDC_EDIT_LEFT3, DlgCtl::Edit, "", 66, 50, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_LEFT3, DlgCtl::Spin, "", 102, 50, 10, 12, kSpinStyle},
        {IDC_STATIC_RIGHT1, DlgCtl::Static, "Right 1 (&4):", 14, 67, 50, 8},
        {IDC_EDIT_RIGHT1, DlgCtl::Edit, "", 66, 65, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_RIGHT1, DlgCtl::Spin, "", 102, 65, 10, 12, kSpinStyle},
        {IDC_STATIC_RIGHT2, DlgCtl::Static, "Right 2 (&5):", 14, 82, 50, 8},
        {IDC_EDIT_RIGHT2, DlgCtl::Edit, "", 66, 80, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_RIGHT2, DlgCtl::Spin, "", 102, 80, 10, 12, kSpinStyle},
        {IDC_STATIC_RIGHT3, DlgCtl::Static, "Right 3 (&6):", 14, 97, 50, 8},
        {IDC_EDIT_RIGHT3, DlgCtl::Edit, "", 66, 95, 36, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_RIGHT3, DlgCtl::Spin, "", 102, 95, 10, 12, kSpinStyle},
        // The state of each sensor, on the line of its level.
        {IDC_STATIC_SENSOR_STATUS, DlgCtl::GroupBox, "Sensor Status", 125, 7, 64, 104},
        {IDC_STATIC_LEFT1_STATUS, DlgCtl::Static, "", 135, 22, 44, 8},
        {IDC_STATIC_LEFT2_STATUS, DlgCtl::Static, "", 135, 37, 44, 8},
        {IDC_STATIC_LEFT3_STATUS, DlgCtl::Static, "", 135, 52, 44, 8},
        {IDC_STATIC_RIGHT1_STATUS, DlgCtl::Static, "", 135, 67, 44, 8},
        {IDC_STATIC_RIGHT2_STATUS, DlgCtl::Static, "", 135, 82, 44, 8},
        {IDC_STATIC_RIGHT3_STATUS, DlgCtl::Static, "", 135, 97, 44, 8},
        {IDC_BUTTON_UPDATE, DlgCtl::PushButton, "&Update", 7, 116, 60, 14, WS_TABSTOP},
        {IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, DlgCtl::PushButton, "&Adjust Automaticaly", 72, 116, 117, 14,
         WS_TABSTOP},
        {IDOK, DlgCtl::PushButton, "OK", 85, 134, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Cancel", 139, 134, 50, 14, WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_PAPER_BENT_ADJUST", #id}
const _res_def CUDlgAdjustBentPaperSensor::kTexts[] = {
    _res_def{0, "IDD_DLG_PAPER_BENT_ADJUST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_PAPER_BENT_ADJUST", "ID_FONT"},
    ROW(IDC_STATIC_SENSOR_LEVEL), ROW(IDC_STATIC_SENSOR_STATUS),
    ROW(IDC_STATIC_LEFT1), ROW(IDC_EDIT_LEFT1), ROW(IDC_SPIN_LEFT1), ROW(IDC_STATIC_LEFT1_STATUS),
    ROW(IDC_STATIC_LEFT2), ROW(IDC_EDIT_LEFT2), ROW(IDC_SPIN_LEFT2), ROW(IDC_STATIC_LEFT2_STATUS),
    ROW(IDC_STATIC_LEFT3), ROW(IDC_EDIT_LEFT3), ROW(IDC_SPIN_LEFT3), ROW(IDC_STATIC_LEFT3_STATUS),
    ROW(IDC_STATIC_RIGHT1), ROW(IDC_EDIT_RIGHT1), ROW(IDC_SPIN_RIGHT1), ROW(IDC_STATIC_RIGHT1_STATUS),
    ROW(IDC_STATIC_RIGHT2), ROW(IDC_EDIT_RIGHT2), ROW(IDC_SPIN_RIGHT2), ROW(IDC_STATIC_RIGHT2_STATUS),
    ROW(IDC_STATIC_RIGHT3), ROW(IDC_EDIT_RIGHT3), ROW(IDC_SPIN_RIGHT3), ROW(IDC_STATIC_RIGHT3_STATUS),
    ROW(IDC_BUTTON_UPDATE), ROW(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR), ROW(IDOK), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgAdjustBentPaperSensor::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgAdjustBentPaperSensor> CUDlgAdjustBentPaperSensor::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_UPDATE, &CUDlgAdjustBentPaperSensor::OnButtonUpdate),
    ON_BN_CLICKED(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, &CUDlgAdjustBentPaperSensor::OnButtonAdjustBentPaperSensor),
    ON_EN_KILLFOCUS(IDC_EDIT_LEFT1, &CUDlgAdjustBentPaperSensor::OnKillfocusLevel),
    ON_EN_KILLFOCUS(IDC_EDIT_LEFT2, &CUDlgAdjustBentPaperSensor::OnKillfocusLevel),
    ON_EN_KILLFOCUS(IDC_EDIT_LEFT3, &CUDlgAdjustBentPaperSensor::OnKillfocusLevel),
    ON_EN_KILLFOCUS(IDC_EDIT_RIGHT1, &CUDlgAdjustBentPaperSensor::OnKillfocusLevel),
    ON_EN_KILLFOCUS(IDC_EDIT_RIGHT2, &CUDlgAdjustBentPaperSensor::OnKillfocusLevel),
    ON_EN_KILLFOCUS(IDC_EDIT_RIGHT3, &CUDlgAdjustBentPaperSensor::OnKillfocusLevel),
};
const MessageMapBase* CUDlgAdjustBentPaperSensor::GetMessageMap() const { return &kMessages; }

CUDlgAdjustBentPaperSensor::CUDlgAdjustBentPaperSensor(CWnd* parent) : CDialog(kTemplate, parent) {}

// Only a dialog torn down without its Cancel or OK can still hold the
// scanner; it is never left reserved.
CUDlgAdjustBentPaperSensor::~CUDlgAdjustBentPaperSensor() {
    if (m_bAdjusting) EndWaitCursor();
    ReleaseOwnReservation();
}

// ---------------------------------------------------------------- helpers

int CUDlgAdjustBentPaperSensor::Model() const { return m_pScannerInfo ? m_pScannerInfo->modelCode : 0; }

BOOL CUDlgAdjustBentPaperSensor::FourSensors() const { return kFourSensors.Contains(Model()) ? TRUE : FALSE; }

BOOL CUDlgAdjustBentPaperSensor::RowsSwapped() const {
    return (m_pScannerInfo && (m_pScannerInfo->IsModelCode57or59or60() || m_pScannerInfo->IsModelCode58or61()))
               ? TRUE
               : FALSE;
}

int CUDlgAdjustBentPaperSensor::LowerLimit() const {
    if (Model() == kModelLowerOne) return 1;
    if (Model() == kModelLowerZero || RowsSwapped()) return 0;
    return kDefaultLower;
}

BOOL CUDlgAdjustBentPaperSensor::Reserve() {
    if (!m_pScannerInfo || m_gone.Found()) return FALSE;
    if (!ReserveScanner(m_pScannerInfo)) {
        ScannerGone();
        return FALSE;
    }
    m_bReserved = 1;
    return TRUE;
}

bool CUDlgAdjustBentPaperSensor::ScannerGone() {
    if (!m_gone.Found() && !CmdScannerGone()) return false;
    // The watch ends before the box: there is no run left to wait for.
    StopAdjusting();
    m_gone.Gone();
    // The scanner was given back with the box.
    m_bReserved = 0;
    m_bAdjustReserved = FALSE;
    EnableWrites();
    return true;
}

void CUDlgAdjustBentPaperSensor::ReleaseOwnReservation() {
    if (!m_bReserved || !m_pScannerInfo) return;
    ReleaseScanner(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId);
    m_bReserved = 0;
}

void CUDlgAdjustBentPaperSensor::EnableWrites() {
    // With the scanner gone the dialog sends nothing more: it only closes.
    const BOOL gone = m_gone.Found() ? TRUE : FALSE;
    const BOOL known = (!m_bFirstRead && !m_bAdjusting && !gone) ? TRUE : FALSE;
    for (UINT id : {IDC_BUTTON_UPDATE, static_cast<UINT>(IDOK)})
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->EnableWindow(known);
    // Nor is the dialog left while the scanner adjusts.
    const BOOL idle = m_bAdjusting ? FALSE : TRUE;
    if (CWnd* button = GetDlgItem(static_cast<int>(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR)))
        button->EnableWindow((idle && !gone) ? TRUE : FALSE);
    if (CWnd* button = GetDlgItem(IDCANCEL)) button->EnableWindow(idle);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
}

BOOL CUDlgAdjustBentPaperSensor::ReadLevels(int (&read)[kRows]) {
    BYTE levels[kRows] = {};
    // A level below the model's lower limit is a bad reply: the dialog
    // never shows it as held nor writes it back at Cancel.
    if (!GetBentPaperSensorLevels(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId,
                                  static_cast<BYTE>(LowerLimit()), FourSensors() ? kFourSensorBytes : kSixSensorBytes,
                                  &levels[0], &levels[1], &levels[2], &levels[3], &levels[4], &levels[5]))
        return FALSE;
    std::copy(std::begin(levels), std::end(levels), std::begin(read));
    if (FourSensors()) {
        const int held = kHeldAt153.Contains(Model()) ? kDefaultLower : LowerLimit();
        read[Row::kLeft3] = held;
        read[Row::kRight3] = held;
    }
    // The rows are kept in the order shown: the families whose first and
    // third left rows change places hold them exchanged here too, so that
    // Cancel compares and restores like with like.
    if (RowsSwapped()) std::swap(read[Row::kLeft1], read[Row::kLeft3]);
    return TRUE;
}

BOOL CUDlgAdjustBentPaperSensor::ReadAndShow(BOOL* levelsShown) {
    if (levelsShown) *levelsShown = FALSE;
    if (!m_pScannerInfo || m_gone.Found()) return FALSE;
    const BYTE host = m_pScannerInfo->hostAdapterId;
    const BYTE target = m_pScannerInfo->targetId;

    // A failed read gives back a reservation the dialog held: the sensor
    // states are then not read, which would go out unreserved.
    const BOOL held = m_bReserved;
    int read[kRows];
    const BOOL levelsRead = ReadLevels(read);
    if (levelsRead) {
        if (m_bFirstRead) {
            std::copy(std::begin(read), std::end(read), std::begin(m_nOpeningLevel));
            m_bFirstRead = 0;
        }
        std::copy(std::begin(read), std::end(read), std::begin(m_nLevel));
        std::copy(std::begin(read), std::end(read), std::begin(m_nReadLevel));
        if (levelsShown) *levelsShown = TRUE;
    } else if (ScannerGone()) {
        UpdateData(FALSE);
        return FALSE;
    }

    if (held && !ScannerReserved) {
        m_bReserved = 0;
        UpdateData(FALSE);
        return FALSE;
    }

    BYTE status[6] = {};
    const BOOL plainRead = (Model() == kModelLowerZero || RowsSwapped()) ? TRUE : FALSE;
    const BOOL statusRead =
        (plainRead ? GetSensorStatusEx(host, target, status, 0) : GetSensorStatusMaint(host, target, status, 0))
            ? TRUE
            : FALSE;
    if (!statusRead && ScannerGone()) {
        UpdateData(FALSE);
        return FALSE;
    }
    if (statusRead) {
        m_bySensorStatus = status[4];
        for (int row = 0; row < kRows; ++row) {
            if (FourSensors() && IsThirdRow(row)) continue;
            int bit = row;
            if (RowsSwapped() && row == Row::kLeft1) bit = Row::kLeft3;
            if (RowsSwapped() && row == Row::kLeft3) bit = Row::kLeft1;
            SetDlgItemText(static_cast<int>(kStatusIds[row]), GetOnOffText(m_bySensorStatus & (1 << bit)));
        }
    }
    UpdateData(FALSE);
    return (levelsRead && statusRead) ? TRUE : FALSE;
}

BOOL CUDlgAdjustBentPaperSensor::WriteLevels(const int (&levels)[kRows]) {
    if (!m_pScannerInfo) return FALSE;
    int page[kRows];
    std::copy(std::begin(levels), std::end(levels), std::begin(page));
    if (FourSensors()) {
        page[Row::kLeft3] = 0;
        page[Row::kRight3] = 0;
    }
    if (RowsSwapped()) std::swap(page[Row::kLeft1], page[Row::kLeft3]);
    auto byte = [&page](int row) { return static_cast<BYTE>(std::clamp(page[row], 0, kUpper)); };
    return SetBentPaperSensorLevels(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId, byte(0), byte(1),
                                    byte(2), byte(3), byte(4), byte(5))
               ? TRUE
               : FALSE;
}

BOOL CUDlgAdjustBentPaperSensor::TakeLevelsAfterRun() {
    int read[kRows];
    if (!ReadLevels(read)) {
        if (ScannerGone()) return FALSE;
        if (!ScannerReserved) m_bReserved = 0;
        AfxMessageBox(AppIni().LoadStringEX(IDS_BENTPAPER_NOT_READ_BACK), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // A level typed since the run stays as typed.
    for (int row = 0; row < kRows; ++row)
        if (m_nLevel[row] == m_nReadLevel[row]) m_nLevel[row] = read[row];
    std::copy(std::begin(read), std::end(read), std::begin(m_nReadLevel));
    m_bRunUnread = FALSE;
    UpdateData(FALSE);
    return TRUE;
}

BOOL CUDlgAdjustBentPaperSensor::WriteAndReadBack() {
    // Without a first read there is nothing the dialog knows to write.
    if (m_bFirstRead || m_bAdjusting || m_gone.Found()) return FALSE;
    const BOOL own = m_bReserved ? FALSE : TRUE;
    if (own && !Reserve()) return FALSE;
    // The levels shown may be older than what the last run stored.
    if (m_bRunUnread && !TakeLevelsAfterRun()) {
        if (own) ReleaseOwnReservation();
        EnableWrites();
        return FALSE;
    }
    const BOOL written = WriteLevels(m_nLevel);
    if (!written && ScannerGone()) return FALSE;
    // A refused write gave the reservation back: the read-back goes out
    // only reserved again. Refused that too (reported by the reservation),
    // the dialog holds nothing and reads nothing.
    if (!written && m_bReserved && !ScannerReserved) {
        m_bReserved = 0;
        if (!Reserve()) {
            EnableWrites();
            return FALSE;
        }
    }
    // Shows what the scanner holds now, whether or not the write went in.
    ReadAndShow();
    if (own) ReleaseOwnReservation();
    EnableWrites();
    return written;
}

// ---------------------------------------------------------------- start-up

BOOL CUDlgAdjustBentPaperSensor::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    for (CSpinButtonCtrl& spin : m_spin) spin.SetRange32(LowerLimit(), kUpper);
    for (UINT id : kStatusIds) SetDlgItemText(static_cast<int>(id), "");

    if (FourSensors()) {
        if (kHeldAt153.Contains(Model())) {
            for (int row : {Row::kLeft3, Row::kRight3}) {
                m_nLevel[row] = kDefaultLower;
                m_nOpeningLevel[row] = kDefaultLower;
            }
        } else {
            std::fill(std::begin(m_nLevel), std::end(m_nLevel), LowerLimit());
        }
        for (int row : {Row::kLeft3, Row::kRight3}) {
            for (UINT id : {kLabelIds[row], kEditIds[row], kSpinIds[row], kStatusIds[row]}) {
                if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
                    control->ShowWindow(SW_HIDE);
                    control->EnableWindow(FALSE);
                }
            }
        }
    } else if (RowsSwapped()) {
        SetDlgItemText(static_cast<int>(IDC_STATIC_LEFT1), ini.LoadStringEX(IDS_STR_BENTPAPER_SENSER_PF4_LEFT1));
        SetDlgItemText(static_cast<int>(IDC_STATIC_LEFT3), ini.LoadStringEX(IDC_STR_BENTPAPER_SENSER_PF4_LEFT3));
        std::fill(std::begin(m_nLevel), std::end(m_nLevel), 0);
    }
    ReadAndShow();
    EnableWrites();
    return TRUE;
}

void CUDlgAdjustBentPaperSensor::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    for (int row = 0; row < kRows; ++row) DDX_Control(dx, static_cast<int>(kSpinIds[row]), m_spin[row]);
    for (int row = 0; row < kRows; ++row) {
        ini.DDX_Text(dx, static_cast<int>(kEditIds[row]), m_nLevel[row]);
        ini.DDV_MinMaxInt(dx, m_nLevel[row], LowerLimit(), kUpper);
    }
}

// ---------------------------------------------------------------- handlers

// Leaving a level brings it into range at once, without the range message:
// the edit shows the nearest level the scanner takes.
void CUDlgAdjustBentPaperSensor::OnKillfocusLevel() {
    for (int row = 0; row < kRows; ++row) {
        const int id = static_cast<int>(kEditIds[row]);
        CWnd* edit = GetDlgItem(id);
        if (!edit || !edit->IsWindowVisible()) continue;
        BOOL translated = FALSE;
        const int typed = static_cast<int>(GetDlgItemInt(id, &translated, TRUE));
        // What is not a number leaves the level as it was.
        const int level = std::clamp(translated ? typed : m_nLevel[row], LowerLimit(), kUpper);
        m_nLevel[row] = level;
        if (!translated || level != typed) SetDlgItemInt(id, static_cast<UINT>(level), TRUE);
    }
}

void CUDlgAdjustBentPaperSensor::OnButtonUpdate() {
    if (!UpdateData(TRUE)) return;
    WriteAndReadBack();
}

void CUDlgAdjustBentPaperSensor::OnButtonAdjustBentPaperSensor() {
    if (m_bAdjusting || !m_pScannerInfo || m_gone.Found()) return;
    m_bAdjustReserved = FALSE;
    if (!m_bReserved) {
        if (!Reserve()) return;
        m_bAdjustReserved = TRUE;
    }
    // A start the scanner refused has been reported; nothing runs to wait for.
    if (!StartBentPaperSensorAdjust(m_pScannerInfo->hostAdapterId, m_pScannerInfo->targetId)) {
        if (ScannerGone()) return;
        if (m_bAdjustReserved) ReleaseOwnReservation();
        m_bAdjustReserved = FALSE;
        return;
    }
    BeginWaitCursor();
    m_bAdjusting = TRUE;
    m_bRunUnread = TRUE;
    m_nPolls = 0;
    EnableWrites();
    SetTimer(kPollTimerId, kPollMs);
}

BOOL CUDlgAdjustBentPaperSensor::LookAtRun(BYTE* state) {
    if (m_bReserved && !ScannerReserved) m_bReserved = 0;
    if (!m_bReserved) {
        if (!Reserve()) return FALSE;
        m_bAdjustReserved = TRUE;
    }
    CScannerStatus status(m_pScannerInfo);
    if (!status.Read(FALSE, TRUE)) {
        // Reported, and the reservation given back with the report.
        if (!ScannerReserved) m_bReserved = 0;
        return FALSE;
    }
    *state = status.scannerState;
    return TRUE;
}

void CUDlgAdjustBentPaperSensor::OnTimer(UINT_PTR id) {
    if (!m_bAdjusting) {
        KillTimer(id);
        return;
    }
    if (id == kSettleTimerId) {
        KillTimer(kSettleTimerId);
        FinishAdjusting(TRUE);
        return;
    }
    if (id != kPollTimerId) return;
    // One look at a time: the box of a failed look runs a message loop of
    // its own, in which the timer would fire again.
    KillTimer(kPollTimerId);
    ++m_nPolls;
    BYTE state = 0;
    if (!LookAtRun(&state)) {
        if (ScannerGone()) return;
        // The scanner is still there and still adjusting, as far as
        // anyone knows: the next look tells.
        state = 1;
    }
    if (state == 0) {
        SetTimer(kSettleTimerId, kSettleMs);
        return;
    }
    if (m_nPolls < kMaxPolls) {
        SetTimer(kPollTimerId, kPollMs);
        return;
    }
    // Never seen to finish within the bound: failed, whatever the sensors
    // read.
    FinishAdjusting(FALSE);
}

void CUDlgAdjustBentPaperSensor::StopAdjusting() {
    if (!m_bAdjusting) return;
    KillTimer(kPollTimerId);
    KillTimer(kSettleTimerId);
    EndWaitCursor();
    m_bAdjusting = FALSE;
}

void CUDlgAdjustBentPaperSensor::FinishAdjusting(BOOL ended) {
    StopAdjusting();
    // After a failed look the levels are read only reserved anew.
    if (m_bReserved && !ScannerReserved) m_bReserved = 0;
    BOOL levelsShown = FALSE;
    BOOL shown = FALSE;
    if (!m_bReserved && Reserve()) m_bAdjustReserved = TRUE;
    if (m_bReserved) shown = ReadAndShow(&levelsShown);
    // The scanner gone has had its one box.
    if (m_gone.Found()) return;
    // Levels read while the scanner may still be adjusting are not what it
    // measured: Update and OK read them again.
    if (ended && levelsShown) m_bRunUnread = FALSE;
    if (m_bAdjustReserved) ReleaseOwnReservation();
    m_bAdjustReserved = FALSE;
    // Gone by the release, the scanner is said to be gone instead.
    if (ScannerGone()) return;
    EnableWrites();
    // Stale states of an earlier read never count: the sensors must read
    // ON now.
    const BYTE mask = FourSensors() ? kFourSensorMask : kSixSensorMask;
    const BOOL adjusted = (ended && shown && (m_bySensorStatus & mask) == mask) ? TRUE : FALSE;
    AfxMessageBox(AppIni().LoadStringEX(adjusted ? IDS_ADJUST_END : IDS_ADJUST_FAILED),
                  MB_OK | (adjusted ? MB_ICONINFORMATION : MB_ICONSTOP));
}

void CUDlgAdjustBentPaperSensor::OnOK() {
    if (m_bAdjusting || m_bFirstRead || m_gone.Found()) return;
    if (!UpdateData(TRUE)) return;
    // A write that did not go in keeps the dialog open, showing what the
    // scanner holds.
    if (!WriteAndReadBack()) return;
    CDialog::OnOK();
}

void CUDlgAdjustBentPaperSensor::OnCancel() {
    // Close is greyed while the scanner adjusts, and Escape waits as long:
    // the run ends with its levels read and its result shown.
    if (m_bAdjusting) return;
    // Only levels once read are ever written back, and, as every write of
    // the dialog, only with the scanner reserved: while another program
    // holds it (reported by the reservation) the scanner keeps its levels.
    // A run whose measured levels were never read may have changed them
    // too. With the scanner gone nothing is sent.
    const BOOL changed =
        (m_bRunUnread || !std::equal(std::begin(m_nLevel), std::end(m_nLevel), std::begin(m_nOpeningLevel)))
            ? TRUE
            : FALSE;
    if (!m_gone.Found() && !m_bFirstRead && changed && (m_bReserved || Reserve())) WriteLevels(m_nOpeningLevel);
    ReleaseOwnReservation();
    CDialog::OnCancel();
}
