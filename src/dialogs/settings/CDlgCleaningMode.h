#pragma once
// Cleaning Mode: puts the scanner into its roller cleaning mode (Enter) and
// takes it out again (Exit). While in the mode the dialog holds the
// scanner's session and watches its status every 500 ms: a scanner that no
// longer answers, or a cleaning cancelled at the scanner, ends the mode.
// Closing the dialog always leaves the mode first: the dialog shows itself
// out of the mode, or closes, only once the scanner took the leave.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgCleaningMode : public CDialog {
public:
    explicit CDlgCleaningMode(CWnd* parent = nullptr);

    static constexpr UINT_PTR kStatusTimer = 1;
    static constexpr UINT kStatusIntervalMs = 500;

    CScannerInfo* m_pScanner = nullptr;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonEnter();
    void OnButtonExit();
    // Sends the mode on or off, reserving the scanner for the mode; 0 on
    // failure, with the session ended and the reservation given back.
    int SwitchCleaningMode(BOOL on);
    // Takes the scanner out of the mode: a refused leave is sent once more
    // under a new reservation (the refusal gave it back). FALSE when the
    // scanner refused it again: the dialog stays in the mode with Exit
    // enabled and says the scanner may still be in it.
    BOOL LeaveCleaningMode();
    // Leaves the mode without another command: timer, session and
    // reservation end.
    void StopCleaningMode();
    void UpdateCleaningButtons();
    void FocusWhenNone(UINT id);

    BOOL m_bInMode = FALSE;
    BOOL m_bEnded = FALSE;     // the status could no longer be read
    BOOL m_bReserved = FALSE;  // this dialog reserved the scanner
    // A scanner gone: the look stops, one box says so, and the dialog,
    // which can no longer leave the mode, closes as it is.
    ScannerGoneWatch m_gone{*this, {kStatusTimer}};
    bool ScannerGone();

    static const MessageMap<CDlgCleaningMode> kMessages;
};
