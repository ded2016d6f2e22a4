#pragma once
// The front and back gains of a CIS scanner set while the scanner measures
// the peaks they produce: START writes the gains and starts the level
// measurement, the peaks are shown twice a second, every spin of a gain
// during the measurement is written at once, STOP ends it. The opener
// writes the gains the dialog leaves in the level object.
#include "device/model/CGainLevels.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgCisLevel : public CDialog {
public:
    explicit CDlgCisLevel(CWnd* parent = nullptr);

    // Bound to the scanner and read by the opener; not owned.
    CGainLevels* m_pLevels = nullptr;
    int m_bRunning = 0;
    // 1 once the dialog read the gains from the scanner.
    int m_bGainsRead = 0;
    // A command found the scanner gone: nothing more is sent, and the
    // opener writes nothing back.
    bool ScannerFoundGone() const { return m_gone.Found(); }
    int m_bInKillfocus = 0;
    UINT_PTR m_nTimerId = 0;
    // Back, front: the first two gains of CGainLevels.
    int m_nGain[2] = {};
    // The back gain as the scanner holds it (a single-sided scanner keeps it).
    BYTE m_scannerBack = 0;
    CFont m_font;
    CSpinButtonCtrl m_spin[2];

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
    void OnKillfocusGain();
    void OnDeltaposGain(NMHDR* header, LRESULT* result);

    void Load();
    BOOL Store();
    BOOL WriteGains(int back, int front);
    void UpdateControls();
    BOOL TwoSided() const;

    ScannerGoneWatch m_gone;

    static const MessageMap<CDlgCisLevel> kMessages;
};
