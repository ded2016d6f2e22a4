#pragma once
// The double-feed detector test: the scanner runs its detector test mode
// while the technician feeds paper and changes the send levels and the
// frequency live; the response level of each channel is shown every half
// second. The dialog holds the scanner reserved from its first read until
// STOP, a failed read or write or Close, and never leaves the test mode
// running. A scanner gone ends the level reads at once with one box that
// says so; nothing more is sent, START and STOP are greyed and Close closes.
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgDoubleFeedTest2 : public CDialog {
public:
    explicit CUDlgDoubleFeedTest2(CWnd* parent = nullptr);
    ~CUDlgDoubleFeedTest2() override;

    // The opener's send levels and frequency code, and its sensor (not
    // owned; bound to the session's scanner).
    void SetParam(int left, int center, int right, int leftCenter, int rightCenter, BYTE frequencyCode,
                  CDoubleFeedSensor* sensor);
    // The code of the chosen frequency item: 0 on model 13 with the
    // fifth-generation board; the first item's code when none is chosen.
    BYTE GetFrequencyCode() const;
    // Chooses the item of a code. A code the model's list lacks shows the
    // frequency error and no item; it is the code written until an item is
    // chosen.
    void SetFrequencyCode(BYTE code);
    // Write 1: the dialog's values to the scanner; write 0: the scanner's
    // values into the dialog. Non-zero on success.
    BOOL ApplySettings(BOOL write);

    int m_nLeft = 0;
    int m_nCenter = 0;
    int m_nRight = 0;
    int m_nLeftCenter = 0;
    int m_nRightCenter = 0;
    int m_nFrequency = -1;  // combo index; -1 none chosen
    int m_nUnlistedCode = -1;  // the scanner's code no item stands for; -1 none
    int m_bRunning = 0;     // 1 while the detector test runs
    UINT_PTR m_nTimerId = 0;
    int m_bReserved = 0;    // 1 while the dialog holds the scanner reserved
    CDoubleFeedSensor* m_pSensor = nullptr;

    CFont m_font;
    CComboBox m_comboFrequency;
    CSpinButtonCtrl m_spinLeft;
    CSpinButtonCtrl m_spinCenter;
    CSpinButtonCtrl m_spinRight;
    CSpinButtonCtrl m_spinLeftCenter;
    CSpinButtonCtrl m_spinRightCenter;

    static constexpr UINT_PTR kLevelTimerId = 1;
    static constexpr UINT kLevelPeriodMs = 500;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void OnDeltaposSpinSendlevelLeft(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinSendlevelCenter(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinSendlevelRight(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinSendlevelLeftcenter2(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinSendlevelRightcenter2(NMHDR* header, LRESULT* result);
    void OnKillfocusEditSendlevel();
    void OnSelchangeComboFrequency();

    void UpdateButtons();
    bool FocusOn(UINT buttonId) const;
    void HandFocusTo(UINT buttonId);
    void StepLevel(int& level, NMHDR* header, LRESULT* result);
    // The five levels, the frequency code, and a write of them.
    BOOL WriteLevels(int left, int center, int right, int leftCenter, int rightCenter, BYTE code);
    void ShowLevels();
    BOOL Reserve();
    void ReleaseIfReserved();
    // The detector test ended at the scanner, reserving again after a
    // refusal (StopTestRun). False when the scanner may still run it.
    bool StopDetectorTest();
    // After a failed command: true when the scanner is gone, the dialog
    // then stopped where it stands (said once in a box).
    bool ScannerGone();
    void ShowControl(UINT id, BOOL show);
    CScannerInfo* Info() const;
    bool FiveChannels() const;
    bool FrequencyModel() const;
    bool FixedFrequency() const;
    bool NineSteps() const;
    // What START and a typed level send as the frequency: the chosen item's
    // code on the models with a frequency choice (the scanner's own code
    // while no item stands for it), 0xFF (no frequency) on the rest.
    BYTE CodeToWrite() const;
    // What an arrow or a new frequency sends while the test runs: the
    // chosen item's code on every model; when no item is chosen, the
    // scanner's own code on the models with a frequency choice, else 0xFF
    // (no frequency).
    BYTE ChosenCode() const;
    // The scanner's code no item stands for, while no item is chosen on a
    // model with a frequency choice.
    bool KeepsUnlistedCode() const;

    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgDoubleFeedTest2> kMessages;
};
