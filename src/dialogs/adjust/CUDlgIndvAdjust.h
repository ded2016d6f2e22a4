#pragma once
// Individual position: the scanner's eleven position, length, width and
// paper-end adjustment values, set one by one by hand (a spin per value, in
// steps of 0.1) or measured on the test chart by the value's "Adjust
// Automatically" button. The opener reads the values before DoModal and
// writes them after OK; the dialog itself only runs the adjustment runner
// and reads back the value it measured. OK ends the dialog only when every
// value it hands back is known: one the scanner holds, or one typed.
#include <optional>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CAdjustValues;

class CUDlgIndvAdjust : public CDialog {
public:
    explicit CUDlgIndvAdjust(CWnd* parent = nullptr);

    // ---- Set by the opener before DoModal ----
    CScannerInfo* m_pScanner = nullptr;  // not owned
    int m_bReserved = 0;                 // 1 while a device session is held
    int m_nOption = 0;                   // the runner's option word (engineering flag)

    // ---- Values, millimetres or per cent; read back after IDOK ----
    double m_dFvPosition = 0;
    double m_dFhPosition = 0;
    double m_dBvPosition = 0;
    double m_dBhPosition = 0;
    double m_dLength = 0;
    double m_dWidthFront = 0;
    double m_dWidthBack = 0;
    double m_dPaperEnd = 0;
    double m_dFbVPosition = 0;
    double m_dFbHPosition = 0;
    double m_dFbLength = 0;

    // ---- Limits, set by OnInitDialog for the model ----
    float m_fHLower = -10.0f;
    float m_fHUpper = 10.0f;
    float m_fWLower = -3.0f;
    float m_fWUpper = 0.0f;
    float m_fPaperEndUpper = 10.0f;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

    // One value's controls, its member, its runner mode and which limits hold.
    enum class Limits { Fixed, Horizontal, Width, PaperEnd };
    struct ValueRow {
        UINT edit;
        UINT spin;
        UINT button;
        BYTE mode;
        double CUDlgIndvAdjust::*value;
        Limits limits;
    };
    static const ValueRow kRows[];
    static const int kRowCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Refused while a measured value could not be read back (read again
    // here first).
    void OnOK() override;
    // Releases a session the dialog still holds.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonAutofvadjust();
    void OnButtonAutofhadjust();
    void OnButtonAutobvadjust();
    void OnButtonAutobhadjust();
    void OnButtonAutolngtadjust();
    void OnButtonWidthFront();
    void OnButtonWidthBack();
    void OnButtonPeperEnd();
    void OnButtonAutobvadjustFb();
    void OnButtonAutobhadjustFb();
    void OnButtonAutolngtadjustFb();
    // The spin of any value (found by the notifying control's id).
    void OnDeltaposValue(NMHDR* header, LRESULT* result);
    // Any value's text changed: the spins follow what the edits hold.
    void OnChangeValue();

    // Runs the runner in the row's mode and shows the value it measured.
    void AutoAdjust(int index);
    // A row not read back whose field was typed into or spun since (the
    // values just exchanged) holds the technician's value: it is known.
    void KeepTypedValues();
    // Shows `record`'s value in every row not read back.
    void TakeReadBack(const CAdjustValues& record);
    void LayOutForModel();
    void LimitsOf(const ValueRow& row, double& lower, double& upper) const;
    void Exchange(CDataExchange* dx, CResIni& ini, UINT edit, double& value, double lower, double upper);

    CSpinButtonCtrl m_spins[11];
    // Per row of kRows: the value the field showed when the read-back after
    // a run failed. The scanner then holds a measured value the dialog does
    // not know, which OK must not overwrite with the one shown.
    std::optional<double> m_notReadBack[11];

    static const MessageMap<CUDlgIndvAdjust> kMessages;
};
