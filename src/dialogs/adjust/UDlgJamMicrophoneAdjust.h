#pragma once
// The jam microphone detector's level: a holder of one value 0..65535. The
// scanner offers no command for the level, so the dialog exchanges nothing
// with it; its automatic adjustment does nothing.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class UDlgJamMicrophoneAdjust : public CDialog {
public:
    explicit UDlgJamMicrophoneAdjust(CWnd* parent = nullptr);

    CScannerInfo* m_pScannerInfo = nullptr;  // set by the opener; not used
    int m_nLevel = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonAutoAdjust();
    void OnKillfocusLevel();
    void OnDeltaposLevel(NMHDR* header, LRESULT* result);

    CFont m_font;
    CSpinButtonCtrl m_spin;

    static const MessageMap<UDlgJamMicrophoneAdjust> kMessages;
};
