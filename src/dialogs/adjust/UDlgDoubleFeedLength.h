#pragma once
// The double-feed detection paper length (models 37 and 38), 5 to 30. A
// value holder: the opener reads the length before and writes it after OK.
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class UDlgDoubleFeedLength : public CDialog {
public:
    explicit UDlgDoubleFeedLength(CWnd* parent = nullptr);

    static constexpr int kMinLength = 5;
    static constexpr int kMaxLength = 30;

    int m_nLength = 0;  // set by the opener, read after IDOK
    CFont m_font;
    CSpinButtonCtrl m_spin;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnDeltaposLength(NMHDR* header, LRESULT* result);

    static const MessageMap<UDlgDoubleFeedLength> kMessages;
};
