#pragma once
// The ultrasonic double-feed detector's send levels (one to five channels)
// and its frequency. A value holder: the opener reads the adjustment record
// before and writes it after OK. The dialog talks to the scanner only for
// its automatic adjustment, which stores new levels in the scanner and shows
// them here. OK ends the dialog only when every value it hands back is
// known: one the scanner holds, or one typed.
#include <optional>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CAdjustValues;

class CUDlgDoubleFeedAdjust2 : public CDialog {
public:
    explicit CUDlgDoubleFeedAdjust2(CWnd* parent = nullptr);

    // ---- Set by the opener before DoModal, read after IDOK ----
    int m_nLeft = 0;
    int m_nCenter = 0;
    int m_nRight = 0;
    int m_nLeftCenter = 0;
    int m_nRightCenter = 0;
    int m_nFrequency = -1;          // combo index; -1 none chosen
    int m_bChangeDisable = 0;       // [Debug] DobleFeedChangeDisable
    int m_bChangeEnable = 0;        // [Debug] DobleFeedChangeEnableForDevelop
    CScannerInfo* m_pScanner = nullptr;  // not owned
    int m_bReserved = 0;            // 1 while the automatic adjustment holds the scanner

    CFont m_font;
    CComboBox m_comboFrequency;
    CSpinButtonCtrl m_spinLeft;
    CSpinButtonCtrl m_spinCenter;
    CSpinButtonCtrl m_spinRight;
    CSpinButtonCtrl m_spinLeftCenter;
    CSpinButtonCtrl m_spinRightCenter;

    // The frequency code of the chosen item (0 for model 13 with the
    // fifth-generation board, whose detector has no frequency choice).
    BYTE GetFrequencyCode() const;
    // Chooses the item of a code from the scanner. A code the scanner's
    // table lacks keeps the choice and shows the frequency error.
    void SetFrequencyCode(BYTE code);

    // The models whose record carries the frequency code.
    static bool KeepsFrequency(int modelCode);

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Refused while the levels an automatic adjustment stored could not be
    // read back (read again here first).
    void OnOK() override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonAutofvadjust();
    void OnDeltaposLeft(NMHDR* header, LRESULT* result);
    void OnDeltaposCenter(NMHDR* header, LRESULT* result);
    void OnDeltaposRight(NMHDR* header, LRESULT* result);
    void OnDeltaposLeftCenter(NMHDR* header, LRESULT* result);
    void OnDeltaposRightCenter(NMHDR* header, LRESULT* result);
    void StepLevel(int& level, NMHDR* header, LRESULT* result);
    void ShowControl(UINT id, BOOL show);
    void EnableControl(UINT id, BOOL enable);
    bool NineSteps() const;
    bool FixedFrequency() const;
    void ReleaseIfReserved();
    // The values the read-back after an automatic adjustment should have
    // replaced: a field changed since holds what the technician typed.
    void KeepTypedValues();
    // Takes the levels (and the frequency, where the record carries it)
    // into the fields still waiting for their read-back.
    void TakeReadBack(const CAdjustValues& record);
    // Reads the record under a reservation (taken anew unless the dialog
    // holds one): a failed command before it has given the scanner back.
    BOOL ReadBack(CAdjustValues& record);
    // Asked after a failed command: true when the scanner is gone (the
    // command layer or the runner has said so). The dialog then says and
    // sends nothing more: OK and Adjust Automatically are greyed, Cancel
    // closes.
    bool ScannerGone();

    static const MessageMap<CUDlgDoubleFeedAdjust2> kMessages;
    // What each field showed when a read-back after an automatic adjustment
    // failed (Left, Center, Right, LeftCenter, RightCenter, frequency); none
    // while the field holds what the scanner holds or what was typed.
    std::optional<int> m_notReadBack[6];
    bool m_scannerGone = false;
};
