// The main window's life: initialisation, connecting under the device-lock
// mutex, the poll tick, the operations every handler uses, closing and
// destruction.
#include "app/CHarrowfeldDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>
#include <thread>

#include "app/AppResource.h"
#include "app/CAboutDlg.h"
#include "app/CHarrowfeldApp.h"
#include "app/CInfoPanel.h"
#include "app/CMainLayout.h"
#include "app/Environment.h"
#include "app/CUDlgTopAdjust.h"
#include "app/CUDlgTopTest.h"
#include "app/FileErrorMessage.h"
#include "app/FunctionButtons.h"
#include "app/MainLayoutContext.h"
#include "app/ScopedPollStop.h"
#include "app/WindowInputLock.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CUDlgSelectScanner.h"
#include "device/model/DebugSimulation.h"
#include "device/model/ScannerOpening.h"
#include "foundation/Persistence.h"
#include "diagnostics/ScannerInfoReport.h"
#include "dialogs/settings/CUDlgSetSeialNO.h"
#include "dialogs/settings/UsbIdText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WaitCursor.h"
#include "resources/StringIds.h"

namespace {

constexpr DWORD kConnectLockTimeoutMs = 500;
constexpr DWORD kFlatbedCheckWaitMs = 100;
constexpr int kRestartTries = 60;
constexpr DWORD kRestartPauseMs = 1000;

// Why the unattended report ended with `result`, in one line; "" when it
// was written. A file that cannot be written carries the system's reason.
std::string ShortReportProblem(int result, const std::string& path, const std::error_code& fileError) {
    switch (result) {
    case REPORT_WRITTEN: return {};
    case REPORT_NO_SCANNER:
        return "no scanner was found (a flatbed option unit alone has no report); nothing written";
    case REPORT_FILE_FAILED: return path + " cannot be written" + (fileError ? ": " + fileError.message() : "");
    default: return "the scanner could not be found, opened or read to the end";
    }
}

// The text of a control, "" for a missing one.
std::string ItemText(const CWnd& dialog, UINT id) {
    std::string text;
    dialog.GetDlgItemText(static_cast<int>(id), text);
    return text;
}

bool IsVisible(const CWnd& dialog, UINT id) {
    const CWnd* item = dialog.GetDlgItem(static_cast<int>(id));
    return item && (item->GetStyle() & WS_VISIBLE) != 0;
}

// The panels as the group boxes' message boxes list them: label, value.
constexpr UINT kCounterRows[][2] = {
    {IDC_STATIC_SYSTEM, IDC_SYS_COUNT},          {IDC_STATIC_FB_COUNT, IDC_FB_COUNT},
    {IDC_STATIC_CREAN_ROLLER, IDC_WARN_CLEANING}, {IDC_STATIC_CHANGE_ROLLER, IDC_WARN_REPLACE},
    {IDC_STATIC_CHANGE_ROLLER2, IDC_WARN_REPLACE2},
};
constexpr UINT kInfoRows[][2] = {
    {IDC_MODEL_TITLE, IDC_MODEL},           {IDC_FIRM_VER_TITLE, IDC_FIRM_VER},
    {IDC_MAIN_VER_TITLE, IDC_MAIN_VER},     {IDC_IF_VER_TITLE, IDC_IF_VER},
    {IDC_DRIVE_VER_TITLE, IDC_DRIVE_VER},   {IDC_GA_VER_TITLE, IDC_GA_VER},
    {IDC_GA_VER2_TITLE, IDC_GA_VER2},       {IDC_GA_VER3_TITLE, IDC_GA_VER3},
    {IDC_IMAGE_MEM1_TITLE, IDC_IMAGE_MEM1}, {IDC_IMAGE_MEM2_TITLE, IDC_IMAGE_MEM2},
    {IDC_SCSI_ID_TITLE, IDC_SCSI_ID},       {IDC_TERMINATER_TITLE, IDC_TERMINATER},
    {IDC_IMPRINTER2_TITLE, IDC_IMPRINTER2}, {IDC_IMPRINTER3_TITLE, IDC_IMPRINTER3},
    {IDC_FLATBED_TITLE, IDC_FLATBED},       {IDC_COMPATIBLEMODE_TITLE, IDC_COMPATIBLEMODE},
};

// The pause of the restart wait: the given time in short steps, the
// window's messages handled between them.
void PumpedPause(DWORD ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}


}  // namespace

const MessageMap<CHarrowfeldDlg> CHarrowfeldDlg::kMessages = {
    ON_MESSAGE(WM_REFILL_INFO_PANEL, &CHarrowfeldDlg::OnRefillInfoPanel),
    ON_MESSAGE(WM_POWERBROADCAST, &CHarrowfeldDlg::OnPowerBroadcastMessage),
    ON_MESSAGE(WM_DEVICECHANGE, &CHarrowfeldDlg::OnDeviceChangeMessage),
    ON_EN_UPDATE(IDC_MAIN_EDIT_STATUS, &CHarrowfeldDlg::OnEditUpdate),
    ON_EN_UPDATE(IDC_EDIT_ERRNO, &CHarrowfeldDlg::OnEditUpdate),
    ON_EN_UPDATE(IDC_EDIT_ERRNO2, &CHarrowfeldDlg::OnEditUpdate),
    ON_BN_CLICKED(IDC_STATIC_SCANNER_INF, &CHarrowfeldDlg::OnStaticScannerInf),
    ON_BN_CLICKED(IDC_STATIC_COUNTER, &CHarrowfeldDlg::OnStaticCounter),
    // Every function button through its row of the function-button table.
    ON_CONTROL_RANGE(BN_CLICKED, kFirstFunctionButtonId, kLastFunctionButtonId, &CHarrowfeldDlg::RunFunctionButton),
};

const MessageMapBase* CHarrowfeldDlg::GetMessageMap() const { return &kMessages; }

CHarrowfeldDlg::CHarrowfeldDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    m_settings.ReadDebugSettings();
    m_exitProcess = [](int code) {
        // The report's file is closed; nothing else may run, as for an
        // unattended run the exit code is all that counts.
        std::fflush(nullptr);
        std::_Exit(code);
    };
    m_pause = PumpedPause;
}

CHarrowfeldDlg::~CHarrowfeldDlg() {
    if (m_bSubscribed) GetPowerEvents().Unsubscribe(this);
    DeleteLoadWriteDlg();
}

void CHarrowfeldDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    DDX_Control(dx, IDC_MAIN_EDIT_STATUS, m_editStatus);
    ini.DDX_Text(dx, IDC_EDIT_ERRNO, m_strErrNo);
    ini.DDX_Text(dx, IDC_MAIN_EDIT_STATUS, m_strStatus);
    ini.DDX_Text(dx, IDC_EDIT_ERRNO2, m_strErrNo2);
}

std::string CHarrowfeldDlg::Text(UINT id) const { return AppIni().LoadStringEX(id); }

BOOL CHarrowfeldDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    if (CMenu* menu = GetSystemMenu(FALSE)) {
        const std::string about = Text(IDS_ABOUTBOX);
        if (!about.empty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    // The icon resource by its id; the platform shows the program's own.
    m_hIcon = LoadIcon(IDR_MAINFRAME);
    SetIcon(m_hIcon, TRUE);

    std::string version;
    GetOwnVersionString(version);
    SetWindowText(Text(IDS_APP_NAME) + " - Version " + version);

    m_nOemMode = m_settings.OEM;

    if (CWnd* counterBox = GetDlgItem(IDC_STATIC_COUNTER)) {
        CRect rect;
        counterBox->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_rcCounterGroup = rect;
    }

    m_counter.Attach(&m_scanner, 1);

    if (TakeDeviceLock()) {
        ConnectScanner();
        m_hDeviceMutex.Close();
    } else {
        // Another program works with the scanner: the poll connects later.
        m_nReconnect = 2;
    }

    ShowOptionUnitErrorMarker(FALSE);
    RefreshScannerStatus(0);
    m_scanner.hasAfterRollerCounters = m_scanner.HasAfterRollerCounters();
    FillScannerInfoPanel(0);

    SetProp(kMainWindowProperty, reinterpret_cast<LPVOID>(1));
    GetPowerEvents().Subscribe(this);
    m_bSubscribed = true;

    m_nTimerId = SetPollTimer(static_cast<int>(kPollTimerId), PollInterval());

    PlaceBottomButtons();
    PostMessage(WM_REFILL_INFO_PANEL);

    m_bInitDone = 1;
    m_bVista = IsVistaSystem();

    // The command-line actions: the caution setting before the window
    // appears (twice with "W21"/"W22", the second time once it is shown);
    // the report needs no window.
    const WPARAM caution = MAKEWPARAM(IDC_BUTTON_WARNCNT, BN_CLICKED);
    if (m_bCautionPost) SendMessage(WM_COMMAND, caution);
    if (m_nCaution != 0) SendMessage(WM_COMMAND, caution);
    if (m_bCautionPost) PostMessage(WM_COMMAND, caution);
    if (m_bInf) SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_SAVE, BN_CLICKED));
    return FALSE;
}

bool CHarrowfeldDlg::TakeDeviceLock() {
    // A mutex that cannot be made at all does not keep the scanner away.
    if (m_hDeviceMutex.Create(kDeviceLockMutexName) == NamedMutex::Result::AlreadyExists) {
        m_bMutexBusy = 1;
        m_hDeviceMutex.Close();
        return false;
    }
    m_bMutexBusy = 0;
    return true;
}

UINT CHarrowfeldDlg::PollInterval() const {
    if (m_settings.SetPollingTime == 1 && m_settings.QXPollingTimeValue > 0)
        return static_cast<UINT>(m_settings.QXPollingTimeValue);
    return kPollIntervalMs;
}

void CHarrowfeldDlg::KillPollTimer(int id) {
    KillTimer(static_cast<UINT_PTR>(id));
    m_nTimerId = 0;
}

int CHarrowfeldDlg::SetPollTimer(int id, UINT milliseconds, TIMERPROC callback) {
    return static_cast<int>(SetTimer(static_cast<UINT_PTR>(id), milliseconds, callback));
}

void CHarrowfeldDlg::RestartPollTimer() {
    const UINT interval = PollInterval() + static_cast<UINT>(m_nStatusHoldMs);
    m_nStatusHoldMs = 0;
    m_nTimerId = SetPollTimer(static_cast<int>(kPollTimerId), interval);
}

void CHarrowfeldDlg::ClearStatusDisplay() {
    m_strErrNo2.clear();
    m_strErrNo.clear();
    SetStatusText(IDS_NULL, 1);
    ShowOptionUnitErrorMarker(FALSE);
    m_bUpdating = true;
    UpdateData(FALSE);
    m_bUpdating = false;
}

void CHarrowfeldDlg::SetStatusText(UINT stringId, int replace) {
    const std::string text = Text(stringId);
    if (replace) {
        m_strStatus = text;
    } else if (stringId != IDS_NULL) {
        m_strStatus += "\r\n" + text;
    }
}

void CHarrowfeldDlg::SetStatusText(const std::string& text, int replace) {
    if (replace)
        m_strStatus = text;
    else
        m_strStatus += "\r\n" + text;
}

int CHarrowfeldDlg::ConnectScanner() {
    const int wasConnected = m_scanner.valid;
    PollingInProgress = 1;
    DevSetLockTimeout(kConnectLockTimeoutMs);

    if (m_scanner.CheckFlatbedChange(kFlatbedCheckWaitMs)) {
        // The option unit came or went on a USB scanner: its devices changed.
        CHarrowfeldApp::ReinitDeviceLayer();
        m_scanner.valid = 0;
    }

    int opened = 0;
    int changed = 0;
    if (!m_scanner.valid) {
        m_scanner.Open(1, m_nOemMode, m_bServiceMode, 0, m_nInterface, m_bInf);
        m_counter.Attach(&m_scanner, 1);
        opened = m_scanner.valid;
        if (wasConnected && !m_scanner.valid) changed = 1;
    }
    if ((m_nOemMode == 0 || m_nOemMode == 1) && !m_scanner.IsFlatbedConnected())
        ClearOptionUnitErrorCode(m_scanner.hostAdapterId, m_scanner.targetId);
    DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS);

    int result = 0;
    if (opened || changed) {
        FillScannerInfoPanel(0);
        RefreshScannerStatus(0);
        result = 1;
    }
    PollingInProgress = 0;
    return result;
}

void CHarrowfeldDlg::OnTimer(UINT_PTR id) {
    if (id == kPollTimerId) {
        OnPollTick();
    } else if (id == kResumeTimerId) {
        OnResumePause();
    } else {
        CDialog::OnTimer(id);
    }
}

void CHarrowfeldDlg::OnPollTick() {
    KillPollTimer(m_nTimerId ? m_nTimerId : static_cast<int>(kPollTimerId));

    if (m_nReconnect > 0 && !m_bUsedByOther) {
        if (TakeDeviceLock()) {
            CWaitCursor wait;
            --m_nReconnect;
            HoldExecutionState();
            ConnectScanner();
            m_hDeviceMutex.Close();
            m_nPollMisses = 0;
        }
    }

    if (m_scanner.valid) {
        HoldExecutionState();
        RefreshScannerStatus(0);
        m_nPollMisses = 0;
        ReleaseExecutionState();
        // The refresh may just have lost the scanner: its error log waits
        // for the next connection rather than asking a scanner that is gone.
        if (m_scanner.valid && CErrorLog::CountPollTick(m_nErrLogCountdown, m_scanner.DfLogFreq))
            WritePeriodicErrorLog();
    } else {
        RefreshScannerStatus(0);
        ReleaseExecutionState();
        m_bUsedByOther = 0;
        const int threshold = (m_settings.Shipment || m_bFactorySwitch) ? 0 : 1;
        if (m_nPollMisses >= threshold) {
            m_nPollMisses = 0;
            m_nReconnect = 1;
        } else {
            ++m_nPollMisses;
        }
        m_scanner.ClearVersionInfo();
    }

    if (m_bUsedByOther && m_nReconnect != 0) m_nReconnect = 1;

    // The window may have been closed from inside the tick.
    if (IsWindow()) RestartPollTimer();
}

void CHarrowfeldDlg::ShowUsbIdAndPowerOff() {
    if (!m_settings.Shipment && !m_bFactorySwitch) return;
    m_scanner.ReadPowerOffTime();  // reads the USB identifier first
    SetDlgItemText(IDC_USBID, m_scanner.usbId);
    if (m_scanner.PowerOffSupport || m_scanner.StandbySupport) {
        const std::string text = m_scanner.powerOffMinutes == 0
                                     ? Text(IDS_STRING_DISABLE)
                                     : FormatMessageText(Text(IDS_SLEEP_TIME), {m_scanner.powerOffMinutes});
        SetDlgItemText(IDC_POWER_OFF, text);
    }
    if (m_scanner.StandbySupport) SetDlgItemText(IDC_POWER_OFF_TITLE, Text(IDS_STANDBY2));
    m_bUpdating = true;
    UpdateData(FALSE);
    m_bUpdating = false;
}

MainLayoutContext CHarrowfeldDlg::LayoutContext() {
    MainLayoutContext context;
    context.scanner = &m_scanner;
    context.counter = &m_counter;
    context.settings = &m_settings;
    context.bFactorySwitch = m_bFactorySwitch;
    context.bInspection = m_bInspection;
    context.bIndicator = m_bIndicator;
    context.rcCounterGroup = m_rcCounterGroup;
    context.adjustButtons = &m_adjustButtons;
    context.testButtons = &m_testButtons;
    context.bTestMenuOpen = &m_bTestMenuOpen;
    context.pTestMenu = &m_pTestMenu;
    context.bAdjustMenuOpen = &m_bAdjustMenuOpen;
    context.pAdjustMenu = &m_pAdjustMenu;
    return context;
}

void CHarrowfeldDlg::FillScannerInfoPanel(int save) {
    m_bUpdating = true;
    CInfoPanel(*this, LayoutContext()).FillScannerInfoPanel(save);
    m_bUpdating = false;
}

void CHarrowfeldDlg::EnableFunctionButtons() { CMainLayout(*this, LayoutContext()).EnableFunctionButtons(); }

void CHarrowfeldDlg::PlaceBottomButtons() { CMainLayout(*this, LayoutContext()).PlaceBottomButtons(); }

void CHarrowfeldDlg::ShowOptionUnitErrorMarker(BOOL show) {
    CMainLayout(*this, LayoutContext()).ShowOptionUnitErrorMarker(show);
}

int CHarrowfeldDlg::WaitForScannerRestart(int brandKind, int includeSpecial, int interfaceFilter,
                                          BYTE restartArgument) {
    if (!m_scanner.IsModelCode67to85()) return 1;
    BeginWaitCursor();  // the caller ends it
    // The pauses keep the window alive, but no click may run a handler (or
    // close the window) while the connection library is shut down.
    const WindowInputLock inputLock(*this, m_inputLocks);
    if (!RebootScanner(m_scanner.hostAdapterId, m_scanner.targetId, restartArgument)) {
        if (m_bReserved) ReleaseScanner(m_scanner.hostAdapterId, m_scanner.targetId);
        m_bReserved = 0;
        return 0;
    }
    ClearOptionUnitErrorCode(m_scanner.hostAdapterId, m_scanner.targetId);
    EndDeviceSession();
    m_hDeviceMutex.Close();
    DevShutdown();
    bool running = false;
    for (int attempt = 0; attempt < kRestartTries; ++attempt) {
        m_pause(kRestartPauseMs);
        if (!running) {
            int availability = DEV_AVAILABLE_NONE;
            DevInit(&availability, DEV_INIT_STI);
            // Without a transport the next try starts the library again.
            running = (availability & DEV_AVAILABLE_STI) != 0;
            if (!running) {
                DevShutdown();
                continue;
            }
        }
        m_scanner.Open(1, brandKind, includeSpecial, 0, interfaceFilter, m_bInf);
        if (m_scanner.valid) return 1;
    }
    return 0;
}

void CHarrowfeldDlg::DeleteLoadWriteDlg() {
    delete m_pLoadWriteDlg;
    m_pLoadWriteDlg = nullptr;
}

void CHarrowfeldDlg::ShowFileErrorMessage(int kind, const std::string& fileName) {
    ::ShowFileErrorMessage(kind, fileName);
}

void CHarrowfeldDlg::WriteCounterResetLog(int replaceFlag) {
    m_errorLog.WriteCounterResetLog(m_scanner, m_counter, replaceFlag);
}

void CHarrowfeldDlg::WritePeriodicErrorLog() { m_errorLog.WritePeriodicErrorLog(m_scanner, m_counter); }

BOOL CHarrowfeldDlg::ExportErrorLog(const std::string& targetPath) { return m_errorLog.ExportErrorLog(targetPath); }

std::string CHarrowfeldDlg::PanelText(UINT groupId, const UINT (*rows)[2], int rowCount, UINT twoTabLabel) {
    std::string text = ItemText(*this, groupId) + "\r\n";
    for (int i = 0; i < rowCount; ++i) {
        const UINT label = rows[i][0];
        if (!IsVisible(*this, label)) continue;
        text += ItemText(*this, label) + (label == twoTabLabel ? "\t\t" : "\t") + ItemText(*this, rows[i][1]) + "\r\n";
    }
    return text;
}

void CHarrowfeldDlg::OnStaticCounter() {
    MessageBox(PanelText(IDC_STATIC_COUNTER, kCounterRows, static_cast<int>(std::size(kCounterRows)),
                         IDC_STATIC_CREAN_ROLLER),
               std::string(), MB_OK | MB_ICONINFORMATION);
}

void CHarrowfeldDlg::OnStaticScannerInf() {
    MessageBox(PanelText(IDC_STATIC_SCANNER_INF, kInfoRows, static_cast<int>(std::size(kInfoRows)), 0),
               std::string(), MB_OK | MB_ICONINFORMATION);
}

void CHarrowfeldDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        OnButtonAbout();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CHarrowfeldDlg::OnButtonAbout() {
    CAboutDlg about;
    about.m_bServiceMode = m_bServiceMode;
    about.DoModal();
}

void CHarrowfeldDlg::OnPaint() {
    if (IsIconic()) return;  // the platform draws the minimised window's icon
    if (m_bFirstPaint) {
        m_bFirstPaint = 0;
        EnableFunctionButtons();
    }
}

LRESULT CHarrowfeldDlg::OnRefillInfoPanel(WPARAM, LPARAM) {
    FillScannerInfoPanel(0);
    return 1;
}

void CHarrowfeldDlg::OnEditUpdate() {
    // The three fields show the members: typing into them is undone at once.
    if (m_bUpdating) return;
    m_bUpdating = true;
    UpdateData(FALSE);
    m_bUpdating = false;
}

void CHarrowfeldDlg::OnButtonSave() {
    ScopedPollStop poll(*this, IDC_BUTTON_SAVE);
    const int wasValid = m_scanner.valid;

    ScannerInfoReport report;
    report.m_pScanner = &m_scanner;
    report.m_bExtended = (m_settings.Shipment || m_bFactorySwitch) ? TRUE : FALSE;
    report.m_bServiceMode = m_bServiceMode ? TRUE : FALSE;
    report.m_loadString = [](UINT id) { return AppIni().LoadStringEX(id); };

    if (m_bInf && !m_strInf.empty()) {
        int result = REPORT_SCANNER_FAILED;
        report.WriteShortScannerReport(m_strInf, &result);
        // The exit code is all a script is given; a person reads why.
        if (const std::string problem = ShortReportProblem(result, m_strInf, report.m_fileError);
            !problem.empty())
            std::fprintf(stderr, "harrowfeld: INF: %s\n", problem.c_str());
        m_exitProcess(result);
        // Only a replaced process end comes back: the window closes unseen.
        poll.Abandon();
        EndDialog(IDCANCEL);
        return;
    }

    // The report asks for its file itself (a cancel writes and shows
    // nothing) and shows its own wait cursor and file errors.
    report.WriteScannerReport([this](int code, const std::string& path) { ShowFileErrorMessage(code, path); },
                              std::string());

    // The command line's report is done with: a later click writes the full one.
    m_strInf.clear();
    m_bInf = 0;

    // The report reopens the window's scanner; when that was lost the
    // counters and the panel are read again.
    RefreshScannerStatus(m_scanner.valid != wasValid ? 1 : 0);
}

void CHarrowfeldDlg::OnButtonLogSave() {
    ScopedPollStop poll(*this, IDC_BUTTON_LOG_SAVE);
    CWaitCursor wait;
    // Asks for the target itself; its file errors are its own messages.
    ExportErrorLog(std::string());
    RefreshScannerStatus(0);
}

void CHarrowfeldDlg::OnButtonSelectScanner() {
    ScopedPollStop poll(*this, IDC_BUTTON_SELECT_SCANNER);
    const std::string noTarget = Text(IDS_ERR_NoTarget);
    int changed = 0;

    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    int found;
    bool simulated = false;
    {
        CWaitCursor wait;
        found = EnumerateScanners(&count, records, m_nOemMode, m_bServiceMode, 0, 0);
        if (found == 0 && count == 0) {
            char model[DUMMY_MODEL_LEN + 1] = {};
            if (LoadDummyModel(model)) {
                records[0] = SimulatedScannerRecord(model);
                count = 1;
                simulated = true;
                // From now on no command reaches a scanner until an opening
                // of the scanner sets the mode afresh.
                SimulationMode = 1;
            }
        }
    }
    if (found != 0 || count == 0) {
        AfxMessageBox(noTarget, MB_OK);
        RefreshScannerStatus(0);
        // The next tick connects again at once.
        poll.RestartWith(kPollRestartAtOnceMs);
        return;
    }
    count = std::min(count, static_cast<int>(MAX_DEVICES));

    // The cursor is the ordinary one while the user chooses.
    CUDlgSelectScanner dialog(records, count, &m_scanner.deviceRecord, TRUE, &m_scanner, this);
    const INT_PTR answer = dialog.DoModal();

    CWaitCursor wait;
    if (answer == IDOK && dialog.m_nIndex >= 0 && dialog.m_nIndex < count) {
        const DeviceRecord chosen = records[dialog.m_nIndex];
        if (simulated) {
            // The simulated scanner has no device to open; like every
            // opening of it, it is not kept as the saved choice.
            m_scanner.Identify(chosen, 0);
            changed = 1;
            FillScannerInfoPanel(0);
        } else if (DevOpen(&chosen) != 0) {
            AfxMessageBox(noTarget, MB_OK);
            wait.Restore();
        } else {
            DevStartEventThread();
            if (!m_scanner.Identify(chosen, 1)) {
                // The chosen scanner did not answer its identification.
                AfxMessageBox(noTarget, MB_OK);
                wait.Restore();
            }
            changed = 1;
            FillScannerInfoPanel(0);
            NotifyStatusIndicator();
        }
    }
    // The window's scanner (the new one, or the previous one after a
    // cancel or a failure) is the current device again.
    const DeviceRecord current = m_scanner.deviceRecord;
    if (!simulated && DevOpen(&current) == 0) DevStartEventThread();

    RefreshScannerStatus(changed);
}

void CHarrowfeldDlg::RunFunctionButton(UINT id) {
    const FunctionButton* button = FindFunctionButton(id);
    if (button && button->handler) (this->*button->handler)();
}

namespace {

// Runs a sub-menu modally with the window's record of it open for the
// time of the run (the poll may close it when the scanner is lost); the
// record is cleared on every way out.
template <class Menu, class Snapshot>
void RunSubMenu(CHarrowfeldDlg& window, Snapshot& snapshot, int& open, CDialog*& pointer) {
    Menu menu;
    menu.m_pOwner = &window;
    menu.m_pButtons = &snapshot;
    struct OpenRecord {
        int& open;
        CDialog*& pointer;
        ~OpenRecord() {
            open = 0;
            pointer = nullptr;
        }
    } record{open, pointer};
    open = 1;
    pointer = &menu;
    menu.DoModal();
}

}  // namespace

void CHarrowfeldDlg::OnButtonAdjustGroup() {
    RunSubMenu<CUDlgTopAdjust>(*this, m_adjustButtons, m_bAdjustMenuOpen, m_pAdjustMenu);
}

void CHarrowfeldDlg::OnButtonTestGroup() {
    RunSubMenu<CUDlgTopTest>(*this, m_testButtons, m_bTestMenuOpen, m_pTestMenu);
}

void CHarrowfeldDlg::OnCancel() {
    if (!m_settings.Shipment && !m_bFactorySwitch && m_scanner.valid && m_scanner.modelCode != 1 &&
        m_scanner.modelCode != 3 && m_scanner.modelCode != 44) {
        char usbId[17] = {};
        if (m_scanner.ReadUsbId(usbId, FALSE)) {
            const std::string id(usbId);
            if (!IsUsbIdSet(id)) {
                AfxMessageBox(Text(IDS_ERR_USBID), MB_OK);
                // The window is closing: no poll runs beside the dialog.
                KillPollTimer(m_nTimerId);
                m_nTimerId = 0;
                CUDlgSetSeialNO dlg(this);
                dlg.SetParam(&m_scanner, m_settings.Factory);
                dlg.DoModal();
            }
        }
    }
    if (m_bReserved) {
        ReleaseScanner(m_scanner.hostAdapterId, m_scanner.targetId);
        m_bReserved = 0;
    }
    CDialog::OnCancel();
}

void CHarrowfeldDlg::OnDestroy() {
    KillTimer(kPollTimerId);
    KillTimer(kResumeTimerId);
    m_resumeInputLock.reset();
    m_nTimerId = 0;
    RemoveProp(kMainWindowProperty);
    ClearOptionUnitErrorCode(m_scanner.hostAdapterId, m_scanner.targetId);
    EndDeviceSession();
    m_hDeviceMutex.Close();
    const int wasHeld = m_bExecStateHeld;
    if (m_bExecStateHeld) {
        SetExecutionStateOnVista(ES_CONTINUOUS);
        m_bExecStateHeld = 0;
    }
    if (m_bSubscribed) {
        GetPowerEvents().Unsubscribe(this);
        m_bSubscribed = false;
    }
    if (wasHeld) GetPowerEvents().SuspendAnswerChanged();
    CDialog::OnDestroy();
}
