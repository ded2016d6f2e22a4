#pragma once
// What the memory and ionizer tests share: START checks that the scanner is
// free and arms a short tick; the tick starts the scanner's own test mode
// and from then on a one-second timer looks at the status page, counts the
// seconds down and, once the scanner is idle again, ends the device session
// and shows the verdict of the end bytes, in red when the test failed. The
// window stays responsive throughout; Escape and the close box are ignored
// until the verdict is shown. A run the scanner never ends is stopped
// after twice its countdown and a minute more, and so is a run whose
// status look failed: the scanner may still be testing. A stop the scanner
// refuses twice leaves the run on, Close greyed, and the next look sends
// the stop again. A scanner gone ends the looks at once, with one box that
// says so: nothing more is sent, START stays greyed and Close closes.
#include <string>

#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class SelfTestRunDialog : public CDialog {
public:
    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;  // set by the opener, not owned
    // The result box, its text and its failure flag (the text in red).
    CEdit m_editStatus;
    std::string m_strResult;
    int m_nFailed = 0;
    UINT_PTR m_nTimerId = 0;

    // The one-shot tick START arms, and the status look of a running test.
    static constexpr UINT_PTR kStartTimerId = 1;
    static constexpr UINT kStartDelayMs = 100;
    static constexpr UINT_PTR kPollTimerId = 2;
    static constexpr UINT kPollMs = 1000;

    // The test mode has been started and the scanner not yet seen idle.
    bool Running() const { return m_bRunning; }
    // Status looks after which a run the scanner never ends is stopped.
    int PollLimit() const { return 2 * CountdownSeconds() + 60; }

    // Replaces the result text with the language text of `stringId` (flag
    // 1) or appends it after a line break (flag 0).
    void SetResultText(UINT stringId, int replace);

protected:
    SelfTestRunDialog(const DialogTemplate& dialogTemplate, CWnd* parent);
    ~SelfTestRunDialog() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    // Close: ends the session and the dialog; ignored during a run (Close
    // is greyed then, and Escape waits for the verdict as well).
    void OnCancel() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) override;

    // The operation mode of the test and the countdown's length in seconds.
    virtual BYTE TestMode() const = 0;
    virtual int CountdownSeconds() const = 0;
    // Gives back what the dialog holds of the scanner besides the device
    // session (the memory test's reservation); nothing by default.
    virtual void ReleaseHeld() {}
    // Whether the dialog holds the scanner reserved; not by default.
    virtual bool HoldsReservation() const { return false; }
    // The verdict of a finished test's status page into the result text and
    // the failure flag.
    virtual void Judge(const CScannerStatus& status) = 0;

    // START's common part: the device session (5 tries a second apart, the
    // busy message without retry), the status page and whether another
    // program uses the scanner; then the tick is armed. False when START
    // stopped, with everything given back.
    bool OpenAndArm();
    // After a command of START failed: true when the scanner is gone (said
    // once in a box; START greyed from then on).
    bool ScannerGone();
    // Ends the device session and gives back what is held.
    void EndSession();
    // Shows the result text and its colour.
    void ShowResult();

private:
    void StartTest();
    void PollTest();
    // Stops the test at the scanner and shows `resultId` in red; when the
    // scanner refused the stop twice, the run stays on and the next look
    // sends it again.
    void StopRun(UINT resultId);
    // The run ends where it stands: the scanner is gone.
    void LoseRun();
    // The mode stop, reserved (again after a refusal); true when taken.
    bool StopAtScanner();
    void EndRun();
    void EnableButtons(bool enable);

    ScannerGoneWatch m_gone;
    bool m_bSessionOpen = false;
    bool m_bRunning = false;
    bool m_bWaiting = false;  // the wait cursor shown for a run
    bool m_bLooking = false;  // a status look is under way
    int m_nPolls = 0;
    UINT m_nStopResultId = 0;  // a stop still owed to the scanner, and its text
};
