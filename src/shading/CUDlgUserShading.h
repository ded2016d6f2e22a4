#pragma once
// Renews the scanner's user shading data and switches the scanner between
// its user and its factory shading data (the shading source: 0 factory,
// 1 user). Most models run a full shading into the user set; the models
// with vertical line reduction (codes 37-43, 62-70, 75-83) run the line
// reduction instead and present the dialog under that name. The run goes
// through the adjustment runner with a streak and dust engine made for it.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgUserShading : public CDialog {
public:
    explicit CUDlgUserShading(CWnd* parent = nullptr);
    ~CUDlgUserShading() override;

    CScannerInfo* m_pScannerInfo = nullptr;  // set by the opener; not owned
    // 1 while this dialog holds the scanner reserved; handed to the runner.
    int m_bReserved = 0;
    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

    // Codes 37-43, 62-70, 75-83: line reduction in place of the shading.
    BOOL IsLineReductionModel() const;

protected:
    BOOL OnInitDialog() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonShadingStart();
    void OnButtonShadingDefault();

    BOOL ReserveIfNeeded();
    void ReleaseReservation();
    // Sets the shading source, reserving first when needed; a failed command
    // has released the scanner, so one more try reserves again. 1 when set.
    // `second` is the page's second byte as the scanner held it.
    BOOL SetSource(BYTE source, BYTE second);
    // Restore Default only while the scanner uses its user shading data;
    // left as it is when the source cannot be read.
    void UpdateDefaultButton();
    void FailedToAdjust();

    static const MessageMap<CUDlgUserShading> kMessages;
};
