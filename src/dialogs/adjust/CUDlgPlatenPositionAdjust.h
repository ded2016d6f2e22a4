#pragma once
// The platen position adjustment: shows the scanner's front and back platen
// values, starts the scanner's own adjustment of them or sets both to 0.
// The opener calls CheckShadingData first and runs the dialog only on 1.
//
// The adjustment runs on the scanner; the dialog watches it on a timer
// (once at the start, then every second) so that the window stays
// responsive, and gives up after kPollsToFinish polls. Each button holds
// its device session and reservation only while its work lasts: a watched
// run keeps them until it ends, is given up, or the dialog closes.
#include <optional>

#include "device/commands/CShadingDataPresence.h"
#include "device/model/CPlatenPosition.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "platform/ui/WaitCursor.h"
#include "resources/CResIni.h"

class CUDlgPlatenPositionAdjust : public CDialog {
public:
    explicit CUDlgPlatenPositionAdjust(CWnd* parent = nullptr);
    ~CUDlgPlatenPositionAdjust() override;

    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollIntervalMs = 1000;
    // Ten minutes of polls: a scanner that reports busy for longer has hung.
    static constexpr int kPollsToFinish = 600;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    CShadingDataPresence m_presence;
    CPlatenPosition m_platen;
    CFont m_font;

    // Binds the holders to the scanner, enters maintenance mode and asks for
    // shading data: 1 present; 0 none (message shown) or the read failed.
    int CheckShadingData();

    // An adjustment is being watched.
    BOOL IsAdjusting() const { return m_bAdjusting; }

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Close while an adjustment is watched stops watching it and frees the
    // scanner first.
    void OnCancel() override;
    void OnDestroy() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonAdjust();
    void OnButtonDefault();
    // One poll of the running adjustment, the scanner reserved again first
    // where a lost look gave it back; ends the watch when the run is over
    // or the scanner cannot be reserved again (said so: it may still run).
    void PollAdjustment();
    // The run is over: 0 finished, 1 failed. Frees the scanner, re-reads
    // the values and shows the outcome.
    void EndAdjustment(int result);
    // Stops the timer, frees the scanner and ends the wait cursor.
    void StopWatching();
    void ShowPositions();
    void EnableButtons(BOOL enable);
    // Asked after a failed command: true when the scanner is gone. The look
    // stops, one box says so (the adjustment may still run), and only Close
    // is left.
    bool ScannerGone();

    BOOL m_bAdjusting = FALSE;
    // Held while the dialog is up, from its first look on.
    std::optional<ScannerGoneWatch> m_gone;
    // The watch holds the reservation (a lost look gave it back).
    BOOL m_bReserved = FALSE;
    int m_nPolls = 0;
    std::optional<CWaitCursor> m_waitCursor;

    static const MessageMap<CUDlgPlatenPositionAdjust> kMessages;
};
