#pragma once
// The feed and aging test: reads the scanner's test conditions, lets the
// technician change and write them, starts the scanner's test mode and
// watches the run on a 500 ms timer (fed pages, or flatbed scans) until the
// technician stops it or the scanner stops by itself and says why. An
// optional second timer alternates the run between moving and pausing (the
// aging cycle). On models 57-61 it also saves the deskew information the
// feed test gathered.
//
// The dialog holds the device session from START until the run ends; every
// way out (STOP, the scanner's end, a failed command, Close, destruction)
// stops the test mode and releases the scanner.
#include <string>

#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"
#include "device/model/ScannerGoneWatch.h"
#include "dialogs/selftest/DeskewInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgAging : public CDialog {
public:
    explicit CUDlgAging(CWnd* parent = nullptr);
    ~CUDlgAging() override;

    static constexpr UINT_PTR kProgressTimerId = 1;
    static constexpr UINT_PTR kCycleTimerId = 2;
    static constexpr UINT kProgressIntervalMs = 500;
    // Progress ticks a scanner may stay idle with a code that reports no
    // error before the run counts as finished (five seconds).
    static constexpr int kIdleTicksToEnd = 10;

    // Set by the opener before DoModal.
    CTestModeSettings* m_pTestMode = nullptr;  // bound to the scanner; not owned
    int m_bEngineering = 1;                    // full mode list and engineering controls
    int m_nScanCountLimit = -1;                // [Debug] CarriageTest; -1 no limit

    BOOL IsRunning() const { return m_bRunning; }
    BOOL IsReserved() const { return m_bReserved; }
    const DeskewInfo& Deskew() const { return m_deskew; }
    const std::string& DeskewPath() const { return m_strDeskewPath; }

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    // Close; ignored while a test runs (Close is greyed then; Escape too).
    void OnCancel() override;
    void OnDestroy() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonSetTestMode();
    void OnButtonTestStart();
    void OnButtonTestEnd();
    void OnButtonDeskewInfo();
    void OnConditionChanged();
    void OnCheckStartStop();
    void OnDeltaposSpinResol(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinWait(NMHDR* header, LRESULT* result);
    void OnNothing() {}
    void SyncSpins();

    void UpdateControls();
    // Read direction (`apply` 0): the scanner's conditions into the fields;
    // apply direction: the fields into the record, written with `set`.
    BOOL TransferTestConditions(BOOL apply, BOOL set);
    void UpdateProgress(BOOL starting);
    void EndRun();
    // The test mode stopped at the scanner, reserving again after a refusal
    // (StopTestRun). Refused twice, the run stays on: running, STOP
    // enabled, and a message says the scanner may still be running. True
    // when the scanner took the stop, or when the scanner is gone: then no
    // stop is sent and the run ends where it stands, said once.
    bool StopScannerTest();
    // Outside the engineering mode the run's test mode goes back to none
    // once the run has ended or failed to start: sent as a stop is, and
    // refused twice, said in a box. True when the scanner took it.
    bool PutBackNoTestMode();
    bool StoppedGone();
    // START could not start the run: the scanner is given back, and a
    // scanner gone is said once.
    void StartFailed();
    // The scanner is idle: ends the run with the message its end code
    // calls for (a code that reports no error only after a while).
    void ShowRunEnd(BYTE endCode, DWORD fedPages, DWORD statusValue);
    void Release();
    std::string ChooseDeskewInfoFile();
    void SaveDeskewInfo();

    BYTE Model() const;
    CScannerInfo* Scanner() const;
    BOOL IsFlatbedMode() const;
    BOOL IsFeedMode() const;
    BOOL IsFeedIndex() const;  // the mode index is Feed (1) with the engineering flag
    void Show(UINT id, BOOL show);
    void Enable(UINT id, BOOL enable);
    void ShowEnable(UINT id, BOOL on);
    void FillCombos();

    CFont m_font;
    CScannerCounters m_counters;
    DeskewInfo m_deskew;
    std::string m_strDeskewPath;
    BOOL m_bRunning = FALSE;
    BOOL m_bReserved = FALSE;
    UINT_PTR m_nTimer1 = 0;
    UINT_PTR m_nTimer2 = 0;
    int m_nMoveSeconds = 0;
    int m_nPauseSeconds = 0;
    BOOL m_bMoving = FALSE;
    DWORD m_nFlatbedStart = 0;
    BOOL m_bInitialised = FALSE;
    int m_nIdleTicks = 0;
    BOOL m_bStopRefused = FALSE;  // the last stop was refused twice: running, not watched
    ScannerGoneWatch m_gone;

    // Dialog fields.
    int m_nTestMode = -1;
    int m_nResolution = 0;
    int m_nImageType = -1;
    int m_nMultiStream = 0;
    int m_nFeedSpeed = -1;
    int m_nPaperSize = -1;
    int m_bLengthControl = 0;
    int m_bDoubleFeed = 0;
    int m_nDoubleFeedAction = -1;
    int m_bJamNoise = 0;
    int m_nJamNoiseLevel = 0;
    int m_bStapled = 0;
    int m_nStapledLevel = 0;
    int m_bOutputControl = 0;
    int m_bMechanicalDeskew = 0;
    int m_bThinPaper = 0;
    int m_bImprinter = 0;
    int m_nImprinterPosition = 0;
    int m_nBackground = 0;
    int m_nLedColour = -1;
    int m_nSide = -1;
    int m_bStartStop = 0;
    int m_nInterval = 0;
    int m_nWait = 0;

    static const MessageMap<CUDlgAging> kMessages;
};
