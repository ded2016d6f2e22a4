#pragma once
// Caution Setting: the roller timings, the counter values at which the
// scanner asks for a roller to be cleaned or replaced, within limits that
// depend on the model and on who opened it (the main window or the
// maintenance dialog). It holds the values only: the opener puts the
// current cautions in and writes what it takes out after OK.
#include <initializer_list>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgWarning : public CDialog {
public:
    explicit CUDlgWarning(CWnd* parent = nullptr);

    CScannerInfo* m_pScanner = nullptr;
    // Opened from the maintenance dialog: its limits and labels.
    int m_bMaintenance = 0;
    // Set before DoModal, read back after IDOK.
    UINT m_nCleanCycle = 0;
    UINT m_nReplaceCycle = 0;
    UINT m_nReplaceCycle2 = 0;
    // Hidden in every layout: validated against 0 to 0.
    UINT m_nReplaceCycle3 = 0;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    struct Limits {
        UINT lower = 0;
        UINT upper = 0;
    };
    void OnDeltaposSpinCleancycle(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinReplacecycle(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinReplacecycle2(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinReplacecycle3(NMHDR* header, LRESULT* result);
    void Step(CSpinButtonCtrl& spin, UINT& value, Limits limits, NMHDR* header, LRESULT* result);
    void ShowRow(std::initializer_list<UINT> ids, BOOL show, BOOL enable);
    void SetRowLimits(CSpinButtonCtrl& spin, Limits& limits, UINT lower, UINT upper);
    BYTE ModelCode() const;
    bool ThirdRowShown() const;

    Limits m_clean;
    Limits m_replace;
    Limits m_replace2;
    Limits m_replace3;
    CSpinButtonCtrl m_spinClean;
    CSpinButtonCtrl m_spinReplace;
    CSpinButtonCtrl m_spinReplace2;
    CSpinButtonCtrl m_spinReplace3;

    static const MessageMap<CUDlgWarning> kMessages;
};
