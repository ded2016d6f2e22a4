#pragma once
// Feed speed: the scanner's paper feed speed, typed or stepped by 10 within
// the model's limits (pages per second, or per cent of the full speed on
// the models that take a share). A value holder: the opener reads the speed
// and sets the limits before DoModal, and writes the speed after OK.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgFeedSpeed : public CDialog {
public:
    explicit CDlgFeedSpeed(CWnd* parent = nullptr);

    // The models whose speed is a share of the full speed, 10 to 100 %.
    static bool TakesPercent(const CScannerInfo& scanner);

    UINT m_nFeedSpeed = 0;    // what the edit shows
    UINT m_nMax = 1750;
    UINT m_nMin = 500;
    UINT m_nSpeed = 0;        // set by the opener, replaced on OK
    BOOL m_bReady = FALSE;    // initialisation is over
    CScannerInfo* m_pScanner = nullptr;

    CFont m_font;
    CSpinButtonCtrl m_spin;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnDeltaposSpinFeedSpeed(NMHDR* header, LRESULT* result);
    void OnChangeFeedSpeed();

    static const MessageMap<CDlgFeedSpeed> kMessages;
};
