#pragma once
// The main window: a modal dialog that owns the session's scanner, its
// counters and the settings record, connects to the scanner under the
// device-lock mutex, and keeps the status box, the two error-code fields
// and the information and counter panels current through a poll timer.
// The function buttons stop the poll, run their function and restart it
// through the operations below.
#include <functional>
#include <optional>
#include <string>

#include "app/CErrorLog.h"
#include "app/CUEditStatus.h"
#include "app/MenuButtons.h"
#include "app/PowerEvents.h"
#include "app/WindowInputLock.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "platform/NamedMutex.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

struct MainLayoutContext;

// The mutex other programs of the family hold while they use the scanner.
constexpr char kDeviceLockMutexName[] = "TavrUtilityDeviceLockMutex";
// The property that marks the running main window for a second start.
constexpr char kMainWindowProperty[] = "TavrSUtilityWindowClass";
// The poll timer, and its interval unless [Debug] SetPollingTime says otherwise.
constexpr UINT_PTR kPollTimerId = 1;
constexpr UINT kPollIntervalMs = 5000;
// The pause after a resume before the window reconnects.
constexpr UINT_PTR kResumeTimerId = 2;
constexpr UINT kResumePauseMs = 2000;
// The private message that fills the information panel once more after
// the window has appeared.
constexpr UINT WM_REFILL_INFO_PANEL = 0x504;
// The system menu's About item.
constexpr UINT IDM_ABOUTBOX = 0x10;

class CHarrowfeldDlg : public CDialog, public IPowerEventSink {
public:
    explicit CHarrowfeldDlg(CWnd* parent = nullptr);
    ~CHarrowfeldDlg() override;

    // ---- Members (the status area, the scanner, the flags) -------------------
    CUEditStatus m_editStatus;      // status box 1160; m_nStatus 1 shows the text in red
    std::string m_strErrNo;         // 1034: the code text of the current error's row
    std::string m_strStatus;        // 1160: the status lines, joined by CR LF
    std::string m_strErrNo2;        // 1040: the error code as eight hexadecimal digits
    int m_bFirstPaint = 1;
    CScannerInfo m_scanner;         // its valid flag is what "connected" means
    CScannerCounters m_counter;     // bound to m_scanner
    DebugSettings m_settings{};     // read once by the constructor
    int m_bFactorySwitch = 0;       // "WQJ"
    int m_bServiceMode = 0;         // set to 1 by start-up before the dialog runs
    int m_nOemMode = 0;             // the [Debug] OEM value, handed to the scanner's opening
    int m_nTimerId = 0;             // the running poll timer (1), 0 while stopped
    int m_bInitDone = 0;
    int m_bInspection = 0;          // "INSPECTION" or "RESET"
    std::string m_strInspection;
    int m_nReconnect = 0;           // pending connection attempts: above 0, the next tick connects
    NamedMutex m_hDeviceMutex;      // the device-lock mutex while a connection attempt runs
    int m_bMutexBusy = 0;           // the device-lock mutex existed at the last attempt
    int m_bUsedByOther = 0;         // the last status read: another program uses the scanner
    int m_nPollMisses = 0;          // ticks without a scanner since the last connection request
    int m_bExecStateHeld = 0;       // the system has been asked to stay awake
    int m_bVista = 0;               // the stay-awake request reaches the system
    int m_bSuspended = 0;           // a suspend stopped the poll
    int m_nErrLogCountdown = kErrorLogTickInterval;
    int m_bTestMenuOpen = 0;
    int m_bAdjustMenuOpen = 0;
    CDialog* m_pTestMenu = nullptr;
    CDialog* m_pAdjustMenu = nullptr;
    TEST_MENU_BUTTONS m_testButtons{};
    ADJUST_MENU_BUTTONS m_adjustButtons{};
    CRect m_rcCounterGroup;         // box 1153 as the template made it, in client coordinates
    int m_nCaution = 0;             // "W10" 1, "W20" 3
    int m_bCautionPost = 0;         // "W21" or "W22"
    int m_bInf = 0;                 // "INF"
    std::string m_strInf;           // the report's path
    int m_bReserved = 0;            // a handler holds the scanner reserved
    int m_nInterface = 0;           // "NW" 2, "USB" 1, else 0
    CDialog* m_pLoadWriteDlg = nullptr;  // the factory reset's modeless wait box, owned
    HICON m_hIcon = nullptr;
    CFont m_font;                   // the language file's font: lives as long as the dialog
    // The application's "Indicator" keyword, copied in by start-up: the
    // information panel then stays as the template made it.
    int m_bIndicator = 0;

    // ---- Operations every handler uses ---------------------------------------
    void KillPollTimer(int id);
    // The platform's timer id; callers store it in m_nTimerId.
    int SetPollTimer(int id, UINT milliseconds, TIMERPROC callback = nullptr);
    // Error texts empty, the status a single blank, the option-unit marker
    // hidden, the controls updated from the members.
    void ClearStatusDisplay();
    // The string becomes the whole status (replace) or is appended after a
    // CR LF; the blank string 5114 is never appended.
    void SetStatusText(UINT stringId, int replace);
    void SetStatusText(const std::string& text, int replace);
    // 1 when it opened a scanner or the connection changed, else 0.
    int ConnectScanner();
    // The status box, the error-code fields and the alert colour from the
    // scanner's status page, its cautions and counters. A non-zero flag
    // re-reads the counters first and refills the information panel last.
    void RefreshScannerStatus(int reread);
    // With [Debug] Shipment or "WQJ": the USB identifier and power-off time
    // read again and shown.
    void ShowUsbIdAndPowerOff();

    // ---- The information panel and the layout (their own classes) ------------
    void FillScannerInfoPanel(int save);
    void EnableFunctionButtons();
    void PlaceBottomButtons();
    void ShowOptionUnitErrorMarker(BOOL show);

    // ---- Called from other subsystems ------------------------------------------
    // Restarts a scanner of model codes 67-85 and waits (at most 60 tries a
    // second apart, the window kept alive) until it can be opened again:
    // 1 reopened (or another model: nothing to do), 0 not.
    int WaitForScannerRestart(int brandKind, int includeSpecial, int interfaceFilter, BYTE restartArgument);
    // The error log's line for a reset roller counter, with the counters
    // and the scanner's names as this window holds them now: the
    // clean-roller text for flag 0, the replace-roller text for any other.
    void WriteCounterResetLog(int replaceFlag);
    // The poll's periodic line: written when the ready scanner reports a
    // skip or dog-ear count that is not 0.
    void WritePeriodicErrorLog();
    // Both logs of every folder where they are found into the target (with
    // an empty target a save dialog asks for it): 1 when written or when the
    // user cancelled, 0 after a file error, which has been shown.
    BOOL ExportErrorLog(const std::string& targetPath);
    void DeleteLoadWriteDlg();
    void ShowFileErrorMessage(int kind, const std::string& fileName);

    // ---- Power and device changes (IPowerEventSink) -------------------------
    LRESULT OnPowerBroadcast(UINT event, LPARAM data) override;
    LRESULT OnDeviceChange(UINT event, LPARAM data) override;
    // The platform call, limited to the systems that need it.
    DWORD SetExecutionStateOnVista(DWORD flags);
    void SuspendCleanup();
    int ResumeReconnect();

    // ---- Function buttons whose functions are built here ---------------------
    // "System Log": the scanner-information report into a file the user
    // chooses; with "INF" the unattended short report, then the process ends.
    void OnButtonSave();
    // "Error Log": the export of the error log into a file the user chooses.
    void OnButtonLogSave();
    // "Select Scanner": another of the connected scanners becomes the
    // window's scanner (the choice is kept for the next start).
    void OnButtonSelectScanner();
    void OnButtonAbout();
    // "Help": the help document for the user's language and the OEM
    // setting; "Download the latest version": the download web page;
    // "Scanner Cleaning Video": the model's cleaning video. None touches
    // the scanner or the poll (CHarrowfeldDlgHelp.cpp).
    void OnButtonHelp();
    void OnButtonDownload();
    void OnButtonCleaningVideo();
    // "CIS Focus..." and "Image Sensor Output...": the sensor line view in
    // focus or image-sensor mode (CHarrowfeldDlgCisFocus.cpp).
    void OnButtonCisFocus();
    void OnButtonImageSensorTest();
    // "Shading data...": Get and Put of the scanner's shading data; "Shading
    // Sheet Infomation...": the sheet part numbers by model group, the poll
    // left running (CHarrowfeldDlgShading.cpp).
    void OnButtonShadingData();
    void OnButtonShadingSheetInfo();
    // "Shading" (kind 0, or 1 for codes 62-66 in engineering mode) and, for
    // codes 62-66 in engineering mode, "Simple Shading" (kind 2): the
    // scanner's shading run after the resolution choice, on its factory
    // shading data meanwhile. "Simple Shading" of the other models, "All
    // position", "User Shading..." and "Shading check..."
    // (CHarrowfeldDlgShadingRuns.cpp).
    void RunShadingAdjustment(int kind);
    void OnButtonShading();
    void OnButtonEasyShading();
    void OnButtonAutoAdjust();
    void OnButtonUserShading();
    void OnButtonChadingCheckTest();
    // The image memory test or the wireless transmitter test (DMA button),
    // and the wireless receiver test.
    void OnButtonDmaTest();
    void OnButtonWirelessRx();
    // Double-feed levels or detection length (CHarrowfeldDlgAdjustDoubleFeed.cpp).
    void OnButtonDoubleFeedCenser();
    // The double-feed detector test (CHarrowfeldDlgTestDoubleFeed.cpp).
    void OnButtonDoubleFeedDetectorTest();
    // The flatbed option unit's tests (CHarrowfeldDlgTestFlatbed.cpp).
    void OnButtonFlatbed();
    // The memory self-test, and by model the ionizer test, the built-in
    // clock or the roller pressure level (CHarrowfeldDlgTestSelfTests.cpp).
    void OnButtonMemoryTest();
    void OnButtonFeedRolerPressureLevel();
    // "Feed...": the feed and aging test (CHarrowfeldDlgTestFeed.cpp).
    void OnButtonTestMode();
    // Platen position (CHarrowfeldDlgAdjustPlaten.cpp).
    void OnButtonPlatenAdjust();
    // Bent-paper sensor levels (CHarrowfeldDlgAdjustBentPaper.cpp).
    void OnButtonAdjustBentPaperSensor();
    // "Individual position..." and "Adjust Scan Position...": the position
    // values read, edited and written after OK (CHarrowfeldDlgAdjustPosition.cpp).
    void OnButtonIndAdjust();
    void OnButtonSetAdjust();
    // "Sleep Mode...": the sleep and power-off times in the dialog the model
    // needs, read and written back after OK (CHarrowfeldDlgSettingsSleep.cpp).
    void OnButtonSetSleep();
    template <class Dialog>
    void RunSleepDialog();
    // The capability page that identification did not get, read again under
    // the window's reservation before the sleep timers, whose layout its
    // support flags choose; true when it is known.
    bool CapabilityPageKnown();
    // "Counter setting...": the counter dialog on the window's counters
    // (CHarrowfeldDlgSettingsCounterSetting.cpp).
    void OnButtonCounterSetting();
    // "Sensor sensitive level..." of the Test and of the Adjust group
    // (CHarrowfeldDlgAdjustSensorLevel.cpp).
    void OnButtonSnsLevTest();
    void OnButtonKeyLevel2();
    // "Key/Sensor...": the key and sensor test in a device session of its
    // own (CHarrowfeldDlgTestKeys.cpp).
    void OnButtonKeyTest();
    // "CIS Level...", "CIS Black Level..." and "CIS LED Level...": the sensor
    // gains and levels set while the scanner measures their peaks
    // (CHarrowfeldDlgAdjustLevels.cpp).
    void OnButtonCisLevel();
    void OnButtonBlckPeak();
    void OnButtonLedPeak();
    // The start/stop self-tests and the slip-detect sensor counters
    // (CHarrowfeldDlgTestStartStop.cpp): the runner of a test kind with the
    // poll stopped around it and the connection rebuilt when the test
    // dropped it, and the lamp test of the newer families.
    void RunStartStop(BYTE kind);
    void RunStartStopNew();
    void OnButtonCnvMtrTest();
    void OnButtonFeedMotorTest();
    void OnButtonSleepTest();
    void OnButtonHopperTest();
    void OnButtonReterdMoterTest();
    void OnButtonReferencePlateTest();
    void OnButtonPaperFeedTest();
    void OnButtonSkewMotorTest();
    void OnButtonLedTest();
    void OnButtonSlipDetectSensorTest();
    // The counter and caution actions (CHarrowfeldDlgSettingsCounters.cpp):
    // "Clear Counter" of the after-clean, after-replace and paper-feed
    // roller counters, and "&Update Counters".
    void OnButtonClrClean();
    void OnButtonClrRep();
    void OnButtonClrRep2();
    void OnButtonRedisp();
    // The counter panel read again from the scanner: 1 with the system,
    // flatbed and roller counter texts rewritten (the paper-feed one for
    // codes 37 and 38), 0 when the read failed and every text stays.
    BOOL RefreshCounterPanel();
    // The small settings (CHarrowfeldDlgSettingsSmall.cpp): paper mode and
    // buzzer, feed speed and compatible mode read, edited and written after
    // OK; the cleaning mode and the individual special settings.
    void OnButtonSetDetectPapaerSize();
    void OnButtonFeedSpeed();
    void OnButtonCpmpatibleMode();
    void OnButtonCleaningMode();
    void OnButtonIndSpecial();
    // "Set Default...", "Factory Reset", "Init. EEPROM..." and "Clean
    // Imprinter" (CHarrowfeldDlgSettingsDefaults.cpp). The factory reset is
    // also run by the roller-maintenance dialog.
    void OnButtonResetDef();
    void OnFactoryReset();
    void OnButtonInitEeprom();
    void OnButtonSetImprinter();
    // "Caution Setting...": the roller cautions through the maintenance
    // dialog or the caution dialog, by the scanner; also the start-up
    // keywords' action (CHarrowfeldDlgSettingsCaution.cpp).
    void OnButtonWarnCnt();
    void RunRollerMaintenance();
    // "Initialize for shipping...": the shipping dialog with [Debug] Shipment
    // or "WQJ", else the USB ID dialog (CHarrowfeldDlgSettingsShipment.cpp).
    void OnButtonSetShip();
    // "Firmware Download": does nothing, not even to the status display.
    void OnButtonFirmDownloader() {}
    // "Ad&just..." and "Test(&W)...": the sub-menu of the group, built from
    // its snapshot; the poll keeps running while it is open.
    void OnButtonAdjustGroup();
    void OnButtonTestGroup();

    // Runs the handler that the function-button table names for the control
    // id, as a click on the button does (the sub-menus' buttons come here);
    // nothing for a button whose function is not built.
    virtual void RunFunctionButton(UINT id);

    // How the process ends for "INF" (default: at once, with the code and
    // nothing else run). Tests put their own in.
    std::function<void(int exitCode)> m_exitProcess;
    // The pause between the restart polls of WaitForScannerRestart (default:
    // the given time with the window's messages handled meanwhile).
    std::function<void(DWORD ms)> m_pause;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    static const MessageMap<CHarrowfeldDlg> kMessages;

    LRESULT OnRefillInfoPanel(WPARAM, LPARAM);
    LRESULT OnPowerBroadcastMessage(WPARAM event, LPARAM data);
    LRESULT OnDeviceChangeMessage(WPARAM event, LPARAM data);
    void OnEditUpdate();
    void OnStaticScannerInf();
    void OnStaticCounter();

    void OnPollTick();
    void OnResumePause();
    // The stay-awake request of a tick.
    void HoldExecutionState();
    void ReleaseExecutionState();
    UINT PollInterval() const;
    void RestartPollTimer();
    // Tries the device-lock mutex; true when this attempt may connect.
    bool TakeDeviceLock();
    MainLayoutContext LayoutContext();
    // The panel's text for the message box of a group: the group's caption
    // and each visible label with its value.
    std::string PanelText(UINT groupId, const UINT (*rows)[2], int rowCount, UINT twoTabLabel);
    void EnableErrorFields(BOOL errNo, BOOL errNo2);
    void FlashIfInBackground();
    std::string Text(UINT id) const;

    CErrorLog m_errorLog;
    int m_nStatusHoldMs = 0;      // a network-error test code holds the display this much longer
    int m_nNetworkTestIndex = 0;  // the next [Debug] CErrorCheck test code
    bool m_bUpdating = false;     // the controls are being updated from the members
    bool m_bSubscribed = false;   // to the power and device-change events
    WindowInputLocks m_inputLocks;
    // Held from a resume until the reconnection after its pause.
    std::optional<WindowInputLock> m_resumeInputLock;
};
