#pragma once
// The flatbed option unit's LED test and sleep test, by mode. The LED test
// steps the unit's LED through 2, 1, 0 every half second until STOP, which
// leaves it at 1; the sleep test starts and stops the unit's own sleep
// cycle. No device session is held between commands: each command opens
// and ends its own.
#include "device/model/CScannerInfo.h"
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
    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Close during a sleep test stops it first, so the unit is never left
    // asleep; during the LED test Close is greyed and Escape ignored.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void UpdateStartStopButtons();

    static const MessageMap<CUDlgFbTestStartStop> kMessages;
};
