#pragma once
// The sensitivity levels of the paper-path sensors as a grid that refreshes
// every 800 ms, and the scanner's own sensor-level adjustment. Which page
// layout the grid reads, which rows it shows and whether it polls at all
// depend on the model; the dialog holds a reservation only while an
// adjustment runs.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgSnsLevel : public CDialog {
public:
    explicit CUDlgSnsLevel(CWnd* parent = nullptr);
    // A reservation still held (the dialog destroyed mid-run) is released.
    ~CUDlgSnsLevel() override;

    // The scanner (not owned) and the option word: the engineering keyword
    // ORed with [Debug] Aging; non-zero skips the cleaning prompt.
    void SetParam(CScannerInfo* scanner, int optionWord);

    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;
    int m_nOption = 0;
    // 1 from the Adjust group, 0 from the Test group (codes 55 and 56 only
    // allow the adjustment from the Adjust group).
    int m_bAdjustEnabled = 0;
    int m_bReserved = 0;
    // The scanner could not be reserved again to follow an adjustment after
    // a lost status read: the polling ends.
    int m_bStop = 0;
    UINT_PTR m_nTimerId = 0;

    // The grid's refresh.
    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollMs = 800;
    // The status look while the scanner adjusts; the run is given up after
    // kAdjustPollLimit looks (two minutes), the scanner released.
    static constexpr UINT_PTR kAdjustTimerId = 2;
    static constexpr UINT kAdjustPollMs = 250;
    static constexpr int kAdjustPollLimit = 480;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Close while an adjustment runs gives the run up and releases.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonAdjust();
    // The family's page into the grid; 0 (nothing shown) when it failed.
    BOOL ReadGrid();
    void LayOut();
    void EnableRows();
    // Shows a value with the zero rule: "255 *" for 0 outside the families
    // that report 0 as a real level.
    void SetCell(UINT id, WORD value, bool zeroRule);
    // One status look of a running adjustment, the scanner reserved again
    // first where a lost look gave it back; ends the watch when the scanner
    // is idle, cannot be reserved again or the limit is reached.
    void PollAdjust();
    void FinishAdjust(bool statusFailed, bool timedOut, BYTE endCode);
    void Release();
    // Adjust, Close and the close box while a run is (not) under way.
    void EnableForRun(BOOL idle);
    void StartPolling();
    // After a failed command: true when the scanner is gone (said once).
    // The polling and the watch of an adjustment end where they stand,
    // Adjust is greyed and Close closes.
    bool ScannerGone();

    int m_nAdjustPolls = 0;
    bool m_bAdjusting = false;
    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgSnsLevel> kMessages;
};
