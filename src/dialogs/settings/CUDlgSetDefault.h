#pragma once
// Set Default: the values the scanner's user settings take when they are
// set back to the factory defaults (fixed per model until the scanner has
// been told to restore them; read back from the scanner afterwards), and
// the button that tells it to.
#include <string>

#include "device/model/CHopperPositionSetting.h"
#include "device/model/COperatingSoundSetting.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CTestModeSettings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgSetDefault : public CDialog {
public:
    explicit CUDlgSetDefault(CWnd* parent = nullptr);

    // The session's scanner, the main window's counters, the sleep timers it
    // has read and its test-mode settings (which this dialog does not use).
    void SetParam(CScannerInfo* scanner, CScannerCounters* counters, CSleepTimers* sleepTimers,
                  CTestModeSettings* testMode);

    int m_bDone = 0;  // 1 after a successful restore; read by the opener
    int m_bReserved = 0;
    CScannerInfo* m_pScanner = nullptr;
    CScannerCounters* m_pCounters = nullptr;
    CSleepTimers* m_pSleepTimers = nullptr;
    CTestModeSettings* m_pTestMode = nullptr;
    CHopperPositionSetting m_hopper;
    COperatingSoundSetting m_sound;
    int m_bShowFeedSpeed = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGo();
    // The values of the scanner after the restore, as far as it reads them.
    void ShowCurrentSettings();
    // The built-in factory values of the model, and which rows it shows.
    void ShowFactoryDefaults();
    void ShowRow(UINT title, UINT value, bool show);
    void ReleaseSession();
    std::string Text(UINT id) const;

    CFont m_font;

    static const MessageMap<CUDlgSetDefault> kMessages;
};
