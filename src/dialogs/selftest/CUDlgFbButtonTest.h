#pragma once
// The flatbed option unit's start-button test: polls the unit every half
// second until its start button is seen pressed or a read fails; Retry
// waits again. Each read opens and ends its own device session.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgFbButtonTest : public CDialog {
public:
    explicit CUDlgFbButtonTest(CWnd* parent = nullptr);

    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollMs = 500;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    int m_bWaiting = 0;
    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override;  // Retry
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void UpdateRetryButton();
    void StopWaiting();

    static const MessageMap<CUDlgFbButtonTest> kMessages;
};
