#pragma once
// The automatic adjustment from the printed adjustment chart: scans the
// chart, finds its lines on the 1-bit page and turns their positions into
// the scanner's adjustment values (image positions, length and width
// corrections, paper end). The runner builds one for one run, beside the
// CUScanRead that scans, and calls RunAutoAdjust once.
//
// Chart geometry is in tenths of a millimetre on the chart, from its
// leading edge (Y) and its left edge (X). Every setting has a default and
// may be overridden in [Debug] of Dorvik.ini.
#include <optional>
#include <string>

#include "imaging/CAdjustValues.h"
#include "platform/WinTypes.h"

class CScannerInfo;
class CUScanRead;

class CChartAdjust : public CAdjustValues {
public:
    // The modes of RunAutoAdjust.
    enum Mode : BYTE {
        ModeAll = 0,
        ModeFrontH = 1,
        ModeFrontV = 2,
        ModeBackH = 3,
        ModeBackV = 4,
        ModeLength = 5,
        ModeFlatbedH = 8,
        ModeFlatbedV = 9,
        ModeFlatbedLength = 10,
        ModeFrontWidth = 12,
        ModeBackWidth = 13,
        ModePaperEnd = 15,
    };

    struct Settings {
        int AdjustResolution = 400;  // dpi (300 for model codes 42, 43)
        int AdjustPaperWidth = 2100;
        int AdjustPaperLenght = 2970;
        int AdjustTopLine_Y = 300;
        int AdjustTopLine_X1 = 800;
        int AdjustTopLine_X2 = 1300;
        int AdjustBottomLine_Y = 2480;
        int AdjustLeftLine_X = 250;
        int AdjustLeftLine_Y1 = 100;
        int AdjustLeftLine_Y2 = 300;
        int AdjustRightLine_X = 1850;
        int AdjustReadNum = 1;
        int AdjudtLengthOffset = 0;      // tenths of a per cent
        int AdjudtFrontWidthOffset = 0;  // tenths of a per cent
        int AdjudtBackWidthOffset = 0;   // tenths of a per cent
        int doAdjustXPos = 1;
        int doAdjustYPos = 1;
        int doAdjustLength = 1;
        int doAdjustWidth = 1;
        int doAdjustPaperEnd = 1;
        int bEffectiveSkew = 1;
        int bEffectiveSkewForLength = 1;
        int doDupAdjust = 0;
        int bAdjustDebugMode = 0;
    };

    // `info` and `scanRead` are not owned and outlive the object. Reads the
    // [Debug] overrides.
    CChartAdjust(CScannerInfo* info, CUScanRead* scanRead);

    // The [Debug] overrides of Dorvik.ini, the current values as defaults.
    void LoadAdjustParameters();

    // Measures what `mode` asks for and writes it to the scanner. `reserved`
    // is the caller's reservation flag (may be null): left as passed after
    // success; after a failure the scanner is released and the flag 0.
    // 1 = values measured and written. Every failure leaves the scanner
    // holding the values it held before the run.
    int RunAutoAdjust(BYTE mode, int* reserved);

    // The no-paper prompt of the command layer while a multi-read run scans.
    static void SetChartPrompt(int total, int index, int frontSide, int bothFaces);
    static void ResetChartPrompt();

    // Rounds to the steps the model's record can hold: 0.5 for model codes
    // 1-10, 0.1 for the others.
    double RoundAdjustValue(double value) const;

    // Empty when the geometry cannot be measured with (a zero resolution, a
    // chart without width, lines out of order); otherwise the reason.
    std::string GeometryError() const;

    // The measurements on the page the scan-read object holds (the front,
    // or the back when its front-only flag is 0 and its both-sides flag 1).
    // Each gives its value (mm or per cent) or none when a line is missing,
    // out of its bounds or the result out of range. Only for a geometry
    // GeometryError accepts. The flags predict the position under the
    // length value the record holds.
    std::optional<double> MeasureHorizontal(bool toChartCentre) const;
    std::optional<double> MeasureVerticalPosition(bool compensate) const;
    std::optional<double> MeasureVerticalFromTopLine(bool compensate) const;
    std::optional<double> MeasurePaperLength() const;
    std::optional<double> MeasurePaperWidth() const;
    std::optional<double> MeasurePaperEnd(bool compensate) const;
    std::optional<double> MeasureFlatbedVerticalPosition(bool compensate) const;

    Settings m_settings;
    CUScanRead* m_pScanRead;
    int m_sideFlag = 1;
    BYTE m_mode = 0;

private:
    class KeptValues;
    friend class KeptValues;

    // Chart tenths of a millimetre to pixels at the adjustment resolution.
    LONG P(double tenths) const;
    int PixelsToTenthsRounded(double pixels) const;
    int PixelsToTenthsUp(double pixels) const;

    struct Skew {
        LONG y1 = 0, y2 = 0;
    };
    std::optional<Skew> ProbeSkew() const;

    // The run after the reservation is taken over: 1 done; a failure puts
    // the values found back before it returns.
    int Run(BYTE mode);
    void ClearMeasuredValues();
    int ScanChart(int frontOnly, int flatbed);
    int Reserve();
    void Release();
    int MeasureFrontSide(BYTE mode, int reads);
    int MeasureBackSide(BYTE mode, int reads);
    int MeasureFlatbed(BYTE mode);
    // After a failed read of a multi-read run: tells, and gets ready for the
    // next try. 0 when the scanner cannot be reserved again.
    int RetryAfterFailedRead();
    void ShowSummary() const;

    bool MeasuresWidth() const;
    bool MeasuresPaperEnd() const;
    bool UsesImageCentre() const;
    bool IsJpegModel() const;
    // Mode 0 with doDupAdjust, where one scan gives the pages of both sides.
    bool BothSidesFromOneScan(BYTE mode) const;
    bool HasFlatbed() const;

    int m_reserved = 0;
};
