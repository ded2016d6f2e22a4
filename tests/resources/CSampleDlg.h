#pragma once
// A dialog written as every dialog of the program is: a template with the
// English layout, a text table for the language file, a message map, and the
// data exchange through the language-file class. It has one control of
// every kind the layer offers.
#include <string>

#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CSampleDlg : public CDialog {
public:
    explicit CSampleDlg(CWnd* parent = nullptr);

    int m_nMinutes = 5;          // 1 to 10
    double m_dGain = 1.0;        // 0.5 to 2.25
    std::string m_strName = "Scan";  // at most 8 characters
    BYTE m_nLevel = 128;
    int m_bBuzzer = BST_CHECKED;
    int m_nSide = 0;             // 0 front, 1 back
    int m_nColor = 1;            // index in the colour combo
    int m_nStartClicks = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();

    CFont m_font;  // the language file's font: lives as long as the dialog
    static const MessageMap<CSampleDlg> kMessages;
};
