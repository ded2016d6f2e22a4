#pragma once
// The flatbed option unit's test menu: LED, sleep, start button and
// carriage drive, each run modally on the session's scanner. The carriage
// drive makes the option unit the current device while it runs and the
// scanner current again afterwards.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgFbFlatbedTest : public CDialog {
public:
    explicit CUDlgFbFlatbedTest(CWnd* parent = nullptr);

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonFbLedTest();
    void OnButtonFbSleepTest();
    void OnButtonFbStartButton();
    void OnButtonFbCarriageTest();
    void RunStartStop(int mode);

    static const MessageMap<CUDlgFbFlatbedTest> kMessages;
};
