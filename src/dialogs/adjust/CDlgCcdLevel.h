#pragma once
// The six analogue gains of a CCD scanner (red, blue and green, front and
// back) set while the scanner measures the peaks they produce: START writes
// the gains and starts the level measurement, the peaks are shown twice a
// second, every spin of a gain during the measurement is written at once,
// STOP ends it. Codes 22 and 23 get back the gains the dialog found when it
// opened; codes 37-39 keep the last written ones.
#include "device/model/CGainLevels.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgCcdLevel : public CDialog {
public:
    explicit CDlgCcdLevel(CWnd* parent = nullptr);

    // Bound to the scanner and read by the opener; not owned. The opener
    // writes its gains once more after the dialog.
    CGainLevels* m_pLevels = nullptr;
    int m_bRunning = 0;
    // 1 once the dialog read the gains from the scanner.
    int m_bGainsRead = 0;
    // A command found the scanner gone: nothing more is sent, and the
    // opener writes nothing back.
    bool ScannerFoundGone() const { return m_gone.Found(); }
    int m_bInKillfocus = 0;
    UINT_PTR m_nTimerId = 0;
    // In the order of CGainLevels: red back, red front, blue back, blue
    // front, green back, green front.
    int m_nGain[6] = {};
    // The six gains as the scanner gave them when the dialog opened; a
    // single-sided scanner's back gains, which the dialog does not show,
    // are always written back as these.
    BYTE m_openingGains[6] = {};
    CFont m_font;
    CSpinButtonCtrl m_spin[6];

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR idEvent) override;
    void OnDestroy() override;
    // Neither closes the dialog while the scanner measures.
    void OnOK() override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void OnKillfocusGain();
    void OnDeltaposGain(NMHDR* header, LRESULT* result);

    void Load();
    BOOL Store();
    BOOL WriteGains(const int (&gains)[6]);
    void UpdateControls();
    BOOL TwoSided() const;

    ScannerGoneWatch m_gone;

    static const MessageMap<CDlgCcdLevel> kMessages;
};
