#pragma once
// The flatbed option unit's LED test and sleep test, by mode. The LED test
// steps the unit's LED through 2, 1, 0 every half second until STOP, which
// leaves it at 1; the sleep test starts and stops the unit's own sleep
// cycle. No device session is held between commands: each command opens
// and ends its own, but for the stop, which is sent reserved, and once more
// reserved anew when the unit refuses it. On a scanner gone the dialog says
// so once, sends nothing more and can be closed.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgFbTestStartStop : public CDialog {
public:
    explicit CUDlgFbTestStartStop(CWnd* parent = nullptr);

    static constexpr int kModeSleep = 1;
    static constexpr int kModeLed = 2;
    static constexpr UINT_PTR kLedTimerId = 1;
    static constexpr UINT kLedStepMs = 500;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    int m_nMode = kModeLed;              // set by the opener
    int m_bRunning = 0;
    BYTE m_ledRead = 0;   // the state read at START; 1 after STOP
    BYTE m_ledStep = 2;   // the next state written
    int m_nFixedStep = 0; // [Debug] QQ517LEDTestMode: one write of state 3
    BOOL m_bReserved = FALSE;  // held only while the stop is sent
    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Close during a sleep test stops it first, so the unit is never left
    // asleep; during the LED test Close is greyed and Escape ignored. On a
    // scanner gone it closes at once.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void UpdateStartStopButtons();
    // Sends the stop of the running test (the sleep test's stop, or the LED
    // back at 1). True when the unit took it, or the scanner is gone (said
    // once); false when it was refused twice and may still be running: the
    // test stays running, with STOP to try again.
    bool StopAtUnit();
    // After a failed command: true when the scanner is gone (said once);
    // the run ends and only Close is left.
    bool ScannerGone();

    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgFbTestStartStop> kMessages;
};
