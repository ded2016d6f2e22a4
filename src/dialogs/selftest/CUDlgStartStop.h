#pragma once
// One small runner for the scanner's start/stop self-tests: the motors, the
// sleep and standby modes, the display patterns, the LED cycle and the CIS
// LED lamps. The opener sets the scanner and the test kind; the kind picks
// the caption, the option radios, what START and STOP send and what the
// timer watches. The run is watched on a timer so that the window stays
// responsive; every way out leaves the scanner stopped and released. The
// tests that grey Close while they run (the motors, the LED cycle) and the
// sleep test end the watch on a scanner gone with one box that says so, and
// Close closes.
#include <optional>
#include <string>

#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgStartStop : public CDialog {
public:
    explicit CUDlgStartStop(CWnd* parent = nullptr);
    // A session still held (the dialog destroyed mid-run) is released.
    ~CUDlgStartStop() override;

    // The test kinds the openers set.
    static constexpr BYTE kKindConveyor = 0;
    static constexpr BYTE kKindFeed = 1;
    static constexpr BYTE kKindSleep = 5;
    static constexpr BYTE kKindHopper = 10;
    static constexpr BYTE kKindDfpPressure = 14;
    static constexpr BYTE kKindPlaten = 17;
    static constexpr BYTE kKindExit = 19;
    static constexpr BYTE kKindDeskew = 20;
    static constexpr BYTE kKindSeparation = 21;
    static constexpr BYTE kKindStacker = 22;
    static constexpr BYTE kKindDfpMotor = 23;
    static constexpr BYTE kKindDisplay = 0xF0;
    static constexpr BYTE kKindLamp = 0xF8;
    static constexpr BYTE kKindLed = 0xFF;

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kWatchMs = 1000;
    static constexpr UINT kLedMs = 500;

    int m_nOptionA = 0;  // Sleep/Front/Left 0, Standby/Back/Right 1, Both 2
    int m_nOptionB = 0;  // Normal 0, Reverse 1
    CScannerInfo* m_pScanner = nullptr;
    int m_bRunning = 0;
    UINT_PTR m_nTimerId = 0;
    BYTE m_nKind = 0;
    BYTE m_nLedParameter = 0;
    BYTE m_nPattern = 0;
    int m_nTick = 0;
    int m_nOnTime = 0;   // [Debug] sleepOnOffTime, seconds
    int m_nOffTime = 0;  // [Debug] sleepOffOnTime, seconds
    int m_nOnOffCount = 0;
    // Set when the standby mode (16) was entered: the scanner dropped its
    // connection and the opener connects again.
    int m_bStandbyEntered = 0;
    int m_bFrontBack = 0;
    int m_nLampStep = 0;
    int m_bReserved = 0;

    // The kind's caption, option radios and commands by model (exposed for
    // the openers' and the tests' tables).
    static UINT CaptionOf(BYTE kind, const CScannerInfo& scanner);
    static BYTE FirstLedValue(const CScannerInfo& scanner);
    static BYTE NextLedValue(const CScannerInfo& scanner, BYTE value);
    static BYTE LedStopValue(const CScannerInfo& scanner);
    static BYTE NextPattern(const CScannerInfo& scanner, BYTE pattern);

    CFont m_font;
    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void OnRadioSleep();
    void OnRadioStandby();
    int SendTestMode();
    void UpdateButtons();
    // The scanner ended the run or could not be read: the watch ends and
    // the session is released; no command is sent.
    void AbortRun();
    // The kind's stop sent once: true when the scanner took it.
    bool SendStop();
    // The run stopped at the scanner, reserving again after a refusal
    // (StopTestRun). Refused twice, the run stays on: running, STOP
    // enabled, and a message says the scanner may still be running. True
    // when the scanner took the stop.
    bool StopAtScanner();
    // After a failed command of a test that greys Close while it runs, or of
    // the sleep test before standby: true
    // when the scanner is gone, the run then ended where it stands (said
    // once in a box).
    bool ScannerGone();
    bool ScannerFoundGone() const;
    void SleepTick();
    void WatchTick();
    void ShowCount();
    void Release();
    void FocusTo(UINT id);
    void ShowRadio(UINT id, bool show, UINT textId = 0);
    bool IsMotorKind() const;
    // The sleep, display and lamp tests leave Close usable while they run.
    bool KeepsCloseWhileRunning() const;
    BYTE Mode() const;
    BYTE Parameter() const;
    void EnableItem(UINT id, bool enable);

    // For the tests that grey Close while they run, and for the sleep test
    // until it enters standby: in standby the scanner drops its connection
    // on purpose.
    std::optional<ScannerGoneWatch> m_gone;

    static const MessageMap<CUDlgStartStop> kMessages;
};
