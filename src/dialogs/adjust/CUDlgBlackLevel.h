#pragma once
// The CIS black offsets, front and back, set while the scanner measures the
// black peaks they produce. Models without a back offset of its own keep
// the back offset equal to the front one.
#include "device/model/CLedLevels.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgBlackLevel : public CDialog {
public:
    explicit CUDlgBlackLevel(CWnd* parent = nullptr);

    // Bound to the scanner by the opener; not owned.
    CLedLevels* m_pLevels = nullptr;
    int m_bRunning = 0;
    int m_bInKillfocus = 0;
    UINT_PTR m_nTimerId = 0;
    int m_nFront = 0;
    int m_nBack = 0;
    // 1 on the models with a back offset of its own.
    int m_bSeparateBack = 0;
    // The offsets were read from the scanner: until then START would
    // write the empty slots of the level object over the scanner's levels.
    int m_bLevelsRead = 0;
    // A command found the scanner gone: nothing more is sent, and the
    // opener writes nothing back.
    bool ScannerFoundGone() const { return m_gone.Found(); }
    CFont m_font;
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
    void OnKillfocusForward();
    void OnKillfocusBack();
    void OnDeltaposForward(NMHDR* header, LRESULT* result);
    void OnDeltaposBack(NMHDR* header, LRESULT* result);

    void Load();
    BOOL Store();
    void KillfocusOffset(UINT edit);
    void UpdateControls();
    BOOL TwoSided() const;

    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgBlackLevel> kMessages;
};
