#pragma once
// Initialization setting: the first step of the factory reset. It asks only
// whether the reset shall also send the scanner back to its language
// selection screen; it sends nothing itself. Cancel ends the factory reset.
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgLanguageInit : public CDialog {
public:
    explicit CUDlgLanguageInit(CWnd* parent = nullptr);

    // The check box's state when the dialog closed (BST_CHECKED or
    // BST_UNCHECKED); the opener uses it only after IDOK.
    int m_nLangInit = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    CButton m_checkLangInit;
    CFont m_font;
};
