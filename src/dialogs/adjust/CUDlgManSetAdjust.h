#pragma once
// Adjust Scan Position: five of the scanner's adjustment values (front and
// back vertical and horizontal position, length), typed or spun in steps of
// 0.1 within -10 ... 10. It holds the values only: the opener reads them
// before DoModal and writes them after OK.
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgManSetAdjust : public CDialog {
public:
    explicit CUDlgManSetAdjust(CWnd* parent = nullptr);

    // Millimetres or per cent; set before DoModal, read back after IDOK.
    double m_dFvPosition = 0;
    double m_dFhPosition = 0;
    double m_dBvPosition = 0;
    double m_dBhPosition = 0;
    double m_dLength = 0;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnDeltaposFvposition(NMHDR* header, LRESULT* result);
    void OnDeltaposFhposition(NMHDR* header, LRESULT* result);
    void OnDeltaposBvposition(NMHDR* header, LRESULT* result);
    void OnDeltaposBhposition(NMHDR* header, LRESULT* result);
    void OnDeltaposLength(NMHDR* header, LRESULT* result);
    // Any value's text changed: the spins follow what the edits hold.
    void OnChangeValue();
    void Step(CSpinButtonCtrl& spin, double& value, NMHDR* header, LRESULT* result);

    CSpinButtonCtrl m_spinFv;
    CSpinButtonCtrl m_spinFh;
    CSpinButtonCtrl m_spinBv;
    CSpinButtonCtrl m_spinBh;
    CSpinButtonCtrl m_spinLength;

    static const MessageMap<CUDlgManSetAdjust> kMessages;
};
