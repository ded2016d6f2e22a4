#pragma once
// The CIS LED intensities of one colour (red, green or blue), front and
// back, set while the scanner measures the peaks they produce. Changing the
// colour during a measurement restarts it for the new colour.
#include "device/model/CLedLevels.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgCISLevel : public CDialog {
public:
    explicit CUDlgCISLevel(CWnd* parent = nullptr);

    // Bound to the scanner by the opener; not owned.
    CLedLevels* m_pLevels = nullptr;
    int m_bRunning = 0;
    int m_bInKillfocus = 0;
    UINT_PTR m_nTimerId = 0;
    // Index of the colour combo; the LED colour code is index + 1.
    int m_nColor = -1;
    int m_nFront = 0;
    int m_nBack = 0;
    // The levels were read from the scanner: until then START would write
    // the empty slots of the level object over the scanner's levels.
    int m_bLevelsRead = 0;
    // A command found the scanner gone: nothing more is sent, and the
    // opener writes nothing back.
    bool ScannerFoundGone() const { return m_gone.Found(); }
    CFont m_font;
    CComboBox m_comboLed;
    CSpinButtonCtrl m_spinFront;
    CSpinButtonCtrl m_spinBack;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR idEvent) override;
    // Neither closes the dialog while the scanner measures.
    void OnOK() override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void OnKillfocusLevel();
    void OnDeltaposForward(NMHDR* header, LRESULT* result);
    void OnDeltaposBack(NMHDR* header, LRESULT* result);
    void OnSelchangeComboLed();

    void Load();
    BOOL Store();
    BOOL WriteLevels(int front, int back);
    void UpdateControls();
    BOOL TwoSided() const;
    BYTE ColourCode() const { return static_cast<BYTE>(m_nColor + 1); }

    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgCISLevel> kMessages;
};
