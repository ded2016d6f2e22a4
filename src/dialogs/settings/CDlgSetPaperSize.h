#pragma once
// Paper Mode / Buzzer Setting: the paper size the scanner assumes when it
// detects none (A4 or Letter) and whether its buzzer sounds. A value holder:
// the opener reads both before DoModal and writes them after OK.
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgSetPaperSize : public CDialog {
public:
    explicit CDlgSetPaperSize(CWnd* parent = nullptr);

    // Radio indices, -1 for none chosen: paper 0 A4, 1 Letter; buzzer 0 ON, 1 OFF.
    int m_nPaper = -1;
    int m_nBuzzer = -1;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
