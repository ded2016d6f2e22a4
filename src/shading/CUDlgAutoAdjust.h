#pragma once
// The adjustment runner: a small modal box that runs one procedure on the
// connected scanner (the scanner's own shading, the chart adjustments, the
// double-feed sensor adjustment, the vertical line reduction) and shows its
// outcome in one line. The procedure starts from a one-shot timer shortly
// after the box opens and runs on the user-interface thread, pumping
// messages between its steps; the user closes the box with OK afterwards
// and the opener reads m_nResult.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode57.h"
#include "shading/CShadingDataCode62.h"

class CSHRevise;
class CUScanRead;

class CUDlgAutoAdjust : public CDialog {
public:
    explicit CUDlgAutoAdjust(CWnd* parent = nullptr);
    ~CUDlgAutoAdjust() override;

    // The procedure's waits are counted in polls of the status page, one a
    // second. A shading pass and the sensor adjustment must show the scanner
    // busy (a state other than ready) within kPollsToStart polls, and only a
    // run seen busy counts as finished: a scanner that idles on after the
    // start command has run nothing. Every run must end within
    // kPollsToFinish polls.
    static constexpr int kPollsToStart = 30;
    static constexpr int kPollsToFinish = 15 * 60;
    static constexpr UINT_PTR kStartTimerId = 1;
    static constexpr UINT kStartDelayMs = 500;

    // Mode, scanner, factory switch, the 300 and 600 dpi choices and the
    // opener's reservation flag (1 while the scanner is reserved).
    void SetParam(BYTE mode, CScannerInfo* scanner, int factoryOperation, int with300dpi, int with600dpi,
                  int* reserved);

    BOOL IsSensorAdjustMode() const { return m_nMode == 11; }
    BOOL IsShadingMode() const { return m_nMode == 6 || m_nMode == 7; }
    BOOL IsLineReductionMode() const { return m_nMode == 14; }
    BOOL IsFactoryLengthMode() const { return m_bFactoryOperation && m_nMode == 5; }

    // ---- Set by the opener before DoModal ----
    BYTE m_nMode = 0;
    int m_bFactoryOperation = 0;
    int m_b300dpi = 0;
    int m_b600dpi = 0;
    int m_b600dpiGray = 0;
    int m_bAdf = 0;        // codes 62-66: shade through the sheet feeder
    int m_bFlatbed = 0;    // codes 62-66: shade on the flatbed
    int* m_pReserved = nullptr;
    CScannerInfo* m_pScannerInfo = nullptr;  // not owned
    DebugSettings* m_pSettings = nullptr;    // not owned; may stay null
    CSHRevise* m_pEngine = nullptr;          // not owned; the line reduction's engine

    // ---- Read by the opener after DoModal ----
    // 0 the shading finished; 1 nothing was started; 2 a pass or procedure
    // started and did not finish; 3 the line reduction finished; 5 it failed.
    int m_nResult = 0;

    // ---- State of the shading passes ----
    int m_nPassKind = 0;       // 0 simple shading, 1 shading, 2 second pass, 3 flatbed pass
    int m_nPassSelector = 0;   // sent with the start command
    int m_nPassesLeft = 0;
    int m_nFlatbedState = 0;   // 0 none, 1 flatbed prompt accepted, 2 flatbed pass started
    int m_bIdleSeen = 0;       // the status value read 0 during the current pass
    int m_bBusySeen = 0;       // the scanner showed itself busy since the run's start
    UINT_PTR m_nTimerId = 0;

    // The shading data objects; only the connected model's is initialised.
    CShadingData m_shadingData;
    CShadingDataCode40 m_shadingCode40;
    CShadingDataCode42 m_shadingCode42;
    CShadingDataCode57 m_shadingCode57;
    CShadingDataCode62 m_shadingCode62;
    CShadingDataCode62 m_shadingCode84;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

    // ---- The procedure's steps (1 done, 0 failed unless stated) ----
    // Waits for a ready scanner and runs the mode's procedure.
    int RunProcedure();
    int RunChartAdjust();
    int RunSensorAdjust();
    // Prepares and starts one shading pass of `kind`; `paperAsked` when the
    // user has already been asked for the test paper.
    int StartShadingPass(int kind, int paperAsked);
    // Polls until the shading passes end: 1 finished, 0 failed.
    int WaitForShading();
    // Polls until the sensor adjustment ends: 1 finished, 0 failed.
    int WaitForSensorAdjust();
    // One poll of a shading pass: 0 running, 1 pass finished, 2 failed,
    // 3 the user has set the test paper.
    int CheckShadingProgress();
    // One poll of the sensor adjustment: 4 running, 5 finished, 6 failed,
    // 7 the user has set the paper again.
    int CheckSensorAdjustProgress();
    int PromptReferencePlates(int kind, int paperAsked);
    int PromptShadingClean();
    int PromptLineReductionClean();
    int PromptWhiteSheets();
    void MarkLengthFailed();

    // ---- Vertical line reduction (mode 14): one procedure per family of
    // shading data. 1 (or the last revision's non-zero result) when the
    // revised shading data was written, 0 failed; nothing is written on a
    // failure, and every buffer is freed on every path.
    int ReduceLinesDefault();
    int ReduceLinesCode40();
    int ReduceLinesCode42();
    int ReduceLinesCode62();

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    // Escape and the close box: refused while the procedure runs, whose
    // loop would otherwise go on behind a box that is gone.
    void OnCancel() override;
    void OnDestroy() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    // The reservation flag the opener handed over, or the runner's own.
    int& Reserved();
    // Reserves when not reserved: 1 reserved. Nothing is reserved again on a
    // scanner found gone.
    int ReserveIfNeeded();
    // Asked after a failed command: true when the scanner is gone (said
    // once, in one box); the procedure then sends nothing more and holds no
    // reservation.
    bool ScannerGone();
    // Releases once when reserved.
    void ReleaseReservation();
    BYTE ModelCode() const;
    // The pass that follows a finished one: -1 none, 0 it failed to start,
    // 1 started.
    int StartFollowUpPass();
    // Ends a wait that ran past its bound: the message, the scanner released.
    void GiveUpWaiting(UINT messageId);
    // Before each poll of a run: the scanner reserved again where a lost
    // status read gave the reservation back. 0 when it could not be (the
    // wait has given up, saying the run may go on).
    int ReserveToFollowRun();
    void PumpWaitingMessages();
    void Repaint();
    void SetStatusText(UINT id);
    void EnableClose(BOOL enable);
    void InitShadingObject();

    // The line reduction of the families revised pass by pass (Code40,
    // Code42, Code62), described by a table of the family's steps.
    struct LineReductionFamily;
    int ReduceLinesByPasses(const LineReductionFamily& family);
    // One pass of white-sheet reads into the engine at `resolution` (grey or
    // colour), averaged over the reads, then median, detection (variant B or
    // A) and the dust verdict into `stop`. `firstRead`, when given, runs
    // after the first sheet was read and must succeed. 0 when a read, an
    // allocation or `firstRead` failed, or the reads leave no common range
    // (a message says so).
    int ReadWhiteSheets(CUScanRead& scan, std::vector<BYTE>& buffer, int resolution, BOOL grey, int* reserved,
                        BOOL variantB, const std::function<BOOL()>& firstRead, int& stop);

    int m_ownReservation = 0;
    BOOL m_bProcedureRunning = FALSE;
    // Held while the box is up: the opener's own commands before and after
    // it are the command layer's to report.
    std::optional<ScannerGoneWatch> m_gone;

    static const MessageMap<CUDlgAutoAdjust> kMessages;
};
