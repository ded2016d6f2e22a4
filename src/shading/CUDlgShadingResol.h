#pragma once
// Asked before a shading run: which resolutions the run covers (300 dpi,
// 600 dpi, and 600 dpi grey for codes 42 and 43) and, for codes 62-66,
// which paper sources (sheet feeder, flatbed). The opener reads the flags
// after OK.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgShadingResol : public CDialog {
public:
    explicit CUDlgShadingResol(CWnd* parent = nullptr);

    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    int m_b300dpi = 1;
    int m_b600dpi = 1;
    int m_b600dpiGray = 0;
    int m_bAdf = 1;
    int m_bFlatbed = 1;
    // Set by the opener when it has fixed the paper source itself.
    int m_bHidePaperSource = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Code 54 stays open while the front paper exit is selected.
    void OnOK() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    // OK only while the run would cover some resolution.
    void OnCheckResolution();
    BOOL OffersGray() const;

    static const MessageMap<CUDlgShadingResol> kMessages;
};
