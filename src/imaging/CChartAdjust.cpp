#include "imaging/CChartAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CScannerInfo.h"
#include "device/model/TestRunStop.h"
#include "foundation/WorkFolder.h"
#include "imaging/CUScanRead.h"
#include "imaging/ScanPageJpeg.h"
#include "platform/FileIo.h"
#include "platform/PrivateProfile.h"
#include "device/model/DebugSimulation.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

using V = ADJUST_VALUE_SET;
using Int = std::int64_t;

constexpr const char* kPaperPrompt = "Please set the adjustment paper!";
constexpr DWORD kSmallBuffer = 256 * 1024;
constexpr DWORD kLargeBuffer = 1024 * 1024;

bool Between(int code, int low, int high) { return code >= low && code <= high; }

// A pixel count stretched by `percent`, rounded to whole pixels.
LONG Compensate(LONG pixels, double percent) {
    // The stretch counts whole tenths of a per cent, truncated toward zero
    // as the scanner keeps them (a flatbed length of 0.57 stretches by 0.5).
    // The nudge keeps a whole tenth whose binary form lies just below it,
    // as 0.7 - 0.4 does, from losing that tenth.
    const Int k = static_cast<Int>(std::fabs(percent * 10) + 1e-9);
    const Int delta = (500 + k * pixels) / 1000;
    return static_cast<LONG>(percent > 0 ? pixels + delta : pixels - delta);
}

// What a run measures, summed over its reads.
struct Mean {
    double sum = 0;
    int count = 0;
    void Add(double v) {
        sum += v;
        ++count;
    }
    bool Any() const { return count > 0; }
    double Value() const { return sum / count; }
};

std::vector<BYTE> TransferBuffer(DWORD size) {
    try {
        return std::vector<BYTE>(size);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

// The values taken before a run; puts them back into the record and the
// scanner unless the run ends well, as a stop is sent. A run that ended
// after a refused or failed command has had the reservation given back
// whatever the flag says: the values go back only under a reservation taken
// again, and once more, reserved anew, when the scanner refuses them. A run
// that failed otherwise (nothing found on the chart, a correction that could
// not be made) still holds it. Refused twice, the technician is told the
// scanner holds what the run set.
class CChartAdjust::KeptValues {
public:
    explicit KeptValues(CChartAdjust& owner) : m_owner(owner), m_kept(owner) {}
    ~KeptValues() {
        if (!m_armed) return;
        static_cast<ADJUST_VALUE_SET&>(m_owner) = m_kept;
        // A run that ended on a scanner gone has nothing to send them to;
        // the scanner gone has been said.
        if (CmdScannerGone()) return;
        BOOL reserved = ScannerReserved ? TRUE : FALSE;
        const bool back = StopTestRun(*m_owner.m_pInfo, reserved, [this] { return m_owner.Write() != 0; });
        m_owner.m_reserved = reserved ? 1 : 0;
        if (!back && !CmdScannerGone()) AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_VALUES_NOT_PUT_BACK), MB_OK | MB_ICONEXCLAMATION);
    }
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;
    void Arm() { m_armed = true; }
    void Dismiss() { m_armed = false; }

private:
    CChartAdjust& m_owner;
    ADJUST_VALUE_SET m_kept;
    bool m_armed = false;
};

CChartAdjust::CChartAdjust(CScannerInfo* info, CUScanRead* scanRead) : CAdjustValues(info), m_pScanRead(scanRead) {
    std::fill(std::begin(values), std::end(values), 0.1);
    values[V::FrontV] = 0;
    values[V::FlatbedV] = 0;
    options[0] = 0;
    options[5] = 0;
    if (info != nullptr && (info->modelCode == 42 || info->modelCode == 43)) m_settings.AdjustResolution = 300;
    LoadAdjustParameters();
}

void CChartAdjust::LoadAdjustParameters() {
    const std::string file = ProgramFolderFile("Dorvik.ini");
    const auto read = [&](const char* key, int& value) {
        value = static_cast<int>(GetPrivateProfileIntA("Debug", key, value, file.c_str()));
    };
    Settings& s = m_settings;
    read("AdjustResolution", s.AdjustResolution);
    read("AdjustPaperWidth", s.AdjustPaperWidth);
    read("AdjustPaperLenght", s.AdjustPaperLenght);
    read("AdjustTopLine_Y", s.AdjustTopLine_Y);
    read("AdjustTopLine_X1", s.AdjustTopLine_X1);
    read("AdjustTopLine_X2", s.AdjustTopLine_X2);
    read("AdjustBottomLine_Y", s.AdjustBottomLine_Y);
    read("AdjustLeftLine_X", s.AdjustLeftLine_X);
    read("AdjustLeftLine_Y1", s.AdjustLeftLine_Y1);
    read("AdjustLeftLine_Y2", s.AdjustLeftLine_Y2);
    read("AdjustRightLine_X", s.AdjustRightLine_X);
    read("AdjustReadNum", s.AdjustReadNum);
    read("AdjudtLengthOffset", s.AdjudtLengthOffset);
    read("AdjudtFrontWidthOffset", s.AdjudtFrontWidthOffset);
    read("AdjudtBackWidthOffset", s.AdjudtBackWidthOffset);
    read("doAdjustXPos", s.doAdjustXPos);
    read("doAdjustYPos", s.doAdjustYPos);
    read("doAdjustLength", s.doAdjustLength);
    read("doAdjustWidth", s.doAdjustWidth);
    read("doAdjustPaperEnd", s.doAdjustPaperEnd);
    read("bEffectiveSkew", s.bEffectiveSkew);
    read("bEffectiveSkewForLength", s.bEffectiveSkewForLength);
    read("doDupAdjust", s.doDupAdjust);
    read("bAdjustDebugMode", s.bAdjustDebugMode);
}

std::string CChartAdjust::GeometryError() const {
    const Settings& s = m_settings;
    // Every division and pixel conversion below relies on these.
    if (s.AdjustResolution < 50 || s.AdjustResolution > 1200) return "The adjustment resolution is out of range.";
    if (s.AdjustPaperWidth <= 0 || s.AdjustPaperLenght <= 0) return "The adjustment paper has no size.";
    // A metre of chart at most, so that every pixel position fits its type.
    for (const int v : {s.AdjustPaperWidth, s.AdjustPaperLenght, s.AdjustTopLine_Y, s.AdjustTopLine_X1,
                        s.AdjustTopLine_X2, s.AdjustBottomLine_Y, s.AdjustLeftLine_X, s.AdjustLeftLine_Y1,
                        s.AdjustLeftLine_Y2, s.AdjustRightLine_X})
        if (v < 0 || v > 10000) return "The adjustment chart's geometry is out of range.";
    if (s.AdjustTopLine_X2 <= s.AdjustTopLine_X1 || s.AdjustRightLine_X <= s.AdjustLeftLine_X ||
        s.AdjustBottomLine_Y <= s.AdjustTopLine_Y || s.AdjustLeftLine_Y2 <= s.AdjustLeftLine_Y1)
        return "The adjustment lines are out of order.";
    if (s.AdjustReadNum < 1 || s.AdjustReadNum > 100) return "The number of adjustment reads is out of range.";
    return {};
}

// ---------------------------------------------------------------- units

LONG CChartAdjust::P(double tenths) const {
    return static_cast<LONG>(std::trunc(tenths * m_settings.AdjustResolution / 254 + 0.5));
}

int CChartAdjust::PixelsToTenthsRounded(double pixels) const {
    const double t = pixels * 254.0 / m_settings.AdjustResolution;
    return static_cast<int>(std::trunc(pixels > 0 ? t + 0.5 : t - 0.5));
}

int CChartAdjust::PixelsToTenthsUp(double pixels) const {
    const double t = pixels * 254.0 / m_settings.AdjustResolution;
    return static_cast<int>(std::trunc(pixels > 0 ? t + 0.9 : t));
}

double CChartAdjust::RoundAdjustValue(double value) const {
    // Hundredths, nudged so that -0.62 is not taken as -61.99...
    const double scaled = value * 100;
    const Int x = static_cast<Int>(std::trunc(scaled + (scaled > 0 ? 1e-6 : -1e-6)));
    const int code = m_pInfo ? m_pInfo->modelCode : 0;
    if (Between(code, 1, 10)) return static_cast<double>((x > 0 ? x + 25 : x - 25) / 50) * 5 * 0.1;
    return static_cast<double>((x > 0 ? x + 5 : x - 5) / 10) * 0.1;
}

// ---------------------------------------------------------------- measurements

std::optional<CChartAdjust::Skew> CChartAdjust::ProbeSkew() const {
    const Settings& s = m_settings;
    const auto probe = [&](int x) -> std::optional<LONG> {
        const auto y = m_pScanRead->FindLineRowFromTop(P(x - 20), P(s.AdjustTopLine_Y - 80), P(x + 20),
                                                       P(s.AdjustTopLine_Y + 120));
        if (!y || *y > P(s.AdjustTopLine_Y + 80)) return std::nullopt;
        return y;
    };
    const auto y1 = probe(s.AdjustTopLine_X1);
    const auto y2 = probe(s.AdjustTopLine_X2);
    if (!y1 || !y2) return std::nullopt;
    return Skew{*y1, *y2};
}

std::optional<double> CChartAdjust::MeasureHorizontal(bool toChartCentre) const {
    const Settings& s = m_settings;
    Int shift = 0;
    // Codes 42 and 43 deliver their pages straightened and cut about the
    // sheet's centre: measured to the image's centre they need no skew term.
    const int code = m_pInfo ? m_pInfo->modelCode : 0;
    if (s.bEffectiveSkew && (toChartCentre || (code != 42 && code != 43))) {
        const auto skew = ProbeSkew();
        if (!skew) return std::nullopt;
        // The position wanted is the chart's middle line at the chart's
        // centre: an image of a turned sheet then lies off as far one way
        // above that point as the other way below it. The side lines are
        // read near the leading edge, `rise` above the centre, where the
        // turn has moved them sideways by that distance times the slope the
        // top line shows (to the left when the top line rises to the
        // right). How far apart across the sheet they lie does not enter:
        // a turn moves every point at one height sideways alike.
        const Int rise = s.AdjustPaperLenght / 2 - (s.AdjustLeftLine_Y1 + s.AdjustLeftLine_Y2) / 2;
        shift = Int{skew->y1 - skew->y2} * rise / (s.AdjustTopLine_X2 - s.AdjustTopLine_X1);
    }
    const LONG x1 = P(s.AdjustLeftLine_X - 80), y1 = P(s.AdjustLeftLine_Y1 + 80);
    const LONG x2 = P(s.AdjustRightLine_X + 80), y2 = P(s.AdjustLeftLine_Y2 - 80);
    const auto left = m_pScanRead->FindLineColumnFromLeft(x1, y1, x2, y2);
    if (!left || *left > P(s.AdjustLeftLine_X + 80)) return std::nullopt;
    const auto right = m_pScanRead->FindLineColumnFromRight(x1, y1, x2, y2);
    if (!right || *right < P(s.AdjustRightLine_X - 80)) return std::nullopt;
    const Int centre = toChartCentre ? P(s.AdjustLeftLine_X + (s.AdjustRightLine_X - s.AdjustLeftLine_X) / 2)
                                     : m_pScanRead->GetPixels() / 2;
    const int t = PixelsToTenthsRounded(static_cast<double>(centre - (Int{*left} + *right) / 2 - shift));
    if (t < -100 || t > 100) return std::nullopt;
    return t * 0.1;
}

std::optional<double> CChartAdjust::MeasureVerticalPosition(bool compensate) const {
    const Settings& s = m_settings;
    const LONG x1 = P(s.AdjustPaperWidth / 2 - 20), x2 = P(s.AdjustPaperWidth / 2 + 20);
    const auto top =
        m_pScanRead->FindLineRowFromTop(x1, P(s.AdjustTopLine_Y - 80), x2, P(s.AdjustBottomLine_Y + 80));
    if (!top || *top > P(s.AdjustTopLine_Y + 80)) return std::nullopt;
    // The top line counts by its middle, the bottom line by its lowest black
    // row, met first from below: the point the scanners' vertical values
    // are set to, a quarter of the bottom line's width below the point
    // halfway between the lines' middles.
    const auto bottom =
        m_pScanRead->FindLineRowFromBottom(x1, P(s.AdjustTopLine_Y - 80), x2, P(s.AdjustBottomLine_Y + 80));
    if (!bottom || *bottom < P(s.AdjustBottomLine_Y - 80) || *bottom > P(s.AdjustBottomLine_Y + 70))
        return std::nullopt;
    LONG h = (*top + *bottom) / 2;
    if (compensate) h = Compensate(h, values[V::PaperLength]);
    const int t = PixelsToTenthsUp(P(s.AdjustTopLine_Y + (s.AdjustBottomLine_Y - s.AdjustTopLine_Y) / 2) - h);
    if (t < -100 || t > 100) return std::nullopt;
    return t * 0.1;
}

std::optional<double> CChartAdjust::MeasureVerticalFromTopLine(bool compensate) const {
    const Settings& s = m_settings;
    auto top = m_pScanRead->FindLineRowFromTop(P(s.AdjustPaperWidth / 2 - 20), P(s.AdjustTopLine_Y - 80),
                                               P(s.AdjustPaperWidth / 2 + 20), P(s.AdjustBottomLine_Y + 80));
    if (!top || *top > P(s.AdjustTopLine_Y + 80)) return std::nullopt;
    LONG y = *top;
    if (compensate) y = Compensate(y, values[V::PaperLength]);
    const int t = PixelsToTenthsUp(P(s.AdjustTopLine_Y) - y);
    if (t < -100 || t > 100) return std::nullopt;
    return t * 0.1;
}

std::optional<double> CChartAdjust::MeasurePaperLength() const {
    const Settings& s = m_settings;
    const int R = s.AdjustResolution;
    const Int span = P(s.AdjustTopLine_X2 - s.AdjustTopLine_X1);
    Int chord = 0;
    if (s.bEffectiveSkew && s.bEffectiveSkewForLength) {
        const auto skew = ProbeSkew();
        if (!skew) return std::nullopt;
        const double dy = skew->y1 - skew->y2;
        chord = static_cast<Int>(std::sqrt(double(span) * double(span) + dy * dy) * 100);
    }

    std::unique_ptr<FILE, int (*)(FILE*)> log(nullptr, &std::fclose);
    if (s.bAdjustDebugMode) {
        std::string folder;
        if (GetWorkFolder(folder, "ScanLog")) log.reset(OpenFileToWrite(folder + "/adjust.log"));
    }
    const auto note = [&](const char* format, auto... args) {
        if (log) std::fprintf(log.get(), format, args...);
    };

    const int m = s.AdjustTopLine_X1 + (s.AdjustTopLine_X2 - s.AdjustTopLine_X1) / 2;
    const LONG x1 = P(m - 20), x2 = P(m + 20);
    const LONG topY1 = P(s.AdjustTopLine_Y - 80), topY2 = P(s.AdjustBottomLine_Y + 80);
    note("上線検索エリア(%d,%d)～(%d,%d) pix\n", int(x1), int(topY1), int(x2), int(topY2));
    const auto top = m_pScanRead->FindLineRowFromTop(x1, topY1, x2, topY2);
    if (!top || *top > P(s.AdjustTopLine_Y + 80)) return std::nullopt;
    note("検出した上線=%d pix\n", int(*top));
    const LONG bottomY1 = P(s.AdjustBottomLine_Y - 80);
    note("下線検索エリア(%d,%d)～(%d,%d) pix\n", int(x1), int(bottomY1), int(x2), int(topY2));
    const auto bottom = m_pScanRead->FindLineRowFromTop(x1, bottomY1, x2, topY2);
    if (!bottom) return std::nullopt;
    const Int theory = Int{s.AdjustBottomLine_Y - s.AdjustTopLine_Y} * R * 1000 / 254;
    Int d = Int{*bottom} - *top;
    note("検出した下線=%d pix\n上下線の間隔=%d pix", int(*bottom), int(d));
    note("理論上の画像の間隔 lengthTheory = %d 実際の画素の間隔 diff = %d\n", int(theory), int(d));
    if (s.bEffectiveSkew) {
        d = chord != 0 ? d * span * 100 / chord : d * span * 100;
        note("実際の画像の間隔 スキュー補正後の値 diff = %d\n", int(d));
    }
    if (d <= 0) return std::nullopt;
    const Int r = theory * 10 / d - 10000;
    if (r < -1000 || r > 1000) return std::nullopt;
    note("補正パーセント値 %d / 10\n", int(r));
    return r * 0.01;
}

std::optional<double> CChartAdjust::MeasurePaperWidth() const {
    const Settings& s = m_settings;
    const Int span = P(s.AdjustTopLine_X2 - s.AdjustTopLine_X1);
    Int chord = 0;
    if (s.bEffectiveSkew) {
        const auto skew = ProbeSkew();
        if (!skew) return std::nullopt;
        const double dy = skew->y1 - skew->y2;
        chord = static_cast<Int>(std::sqrt(double(span) * double(span) + dy * dy) * 100);
    }
    const LONG x1 = P(s.AdjustLeftLine_X - 80), y1 = P(s.AdjustLeftLine_Y1 + 80);
    const LONG x2 = P(s.AdjustRightLine_X + 80), y2 = P(s.AdjustLeftLine_Y2 - 80);
    // The side lines where the horizontal position looks for them: a stray
    // column in the band would otherwise give a narrow width, taken as 0.
    const auto left = m_pScanRead->FindLineColumnFromLeft(x1, y1, x2, y2);
    if (!left || *left == 0 || *left > P(s.AdjustLeftLine_X + 80)) return std::nullopt;
    const auto right = m_pScanRead->FindLineColumnFromRight(x1, y1, x2, y2);
    if (!right || *right == 0 || *right < P(s.AdjustRightLine_X - 80)) return std::nullopt;
    Int w = Int{*right} - *left;
    if (s.bEffectiveSkew) w = chord != 0 ? w * span * 100 / chord : w * span * 100;
    if (w <= 0) return std::nullopt;
    Int f = (Int{s.AdjustResolution} * (s.AdjustRightLine_X - s.AdjustLeftLine_X) * 1000 / 254) * 10 / w - 10000;
    if (f < -1000) return std::nullopt;
    if (f > 0) f = 0;
    if (f < -300) return std::nullopt;
    return f * 0.01;
}

std::optional<double> CChartAdjust::MeasurePaperEnd(bool compensate) const {
    const int code = m_pInfo->modelCode;
    LONG lines = m_pScanRead->GetLines();
    if (compensate) {
        int lead = 0;
        if (code == 22 || code == 23 || code == 45 || code == 46 || Between(code, 54, 85) ||
            (code == 13 && m_pInfo->model13Option))
            lead = 476;
        else if (Between(code, 37, 41))
            lead = 70;
        else if (code == 42 || code == 43)
            lead = 175;
        const LONG e = std::min(P(lead), lines);
        lines = Compensate(lines - e, values[V::PaperLength]) + e;
    }
    const int t = PixelsToTenthsUp(lines - P(m_settings.AdjustPaperLenght));
    if (t < -100 || t > 100) return std::nullopt;
    return t * 0.1;
}

std::optional<double> CChartAdjust::MeasureFlatbedVerticalPosition(bool compensate) const {
    const int R = m_settings.AdjustResolution;
    const auto Q = [R](double mm) { return static_cast<LONG>(std::trunc(R * mm * 10 / 254 + 0.5)); };
    const auto top = m_pScanRead->FindLineRowFromTop(Q(103), Q(22), Q(107), Q(256));
    if (!top || *top > Q(38)) return std::nullopt;
    // The bottom line by its lowest black row, as on the feeder's chart.
    const auto bottom = m_pScanRead->FindLineRowFromBottom(Q(103), Q(22), Q(107), Q(256));
    if (!bottom || *bottom < Q(240) || *bottom > Q(255)) return std::nullopt;
    const double length = values[V::FlatbedLength];
    LONG e = (*top + *bottom) / 2;
    if (compensate) e = Compensate(e, length);
    const LONG g = static_cast<LONG>(std::trunc(R * 16.68 * 10 / 254 + 0.5));
    // The scanner stretches the flatbed image from the carriage's start, g
    // above the image's first row. A page scanned without length correction
    // (the full run) is stretched here as the new length will stretch it,
    // lead-in included. Alone, the page was scanned under the stored length,
    // lead-in included: taking that stretch off again would count it twice.
    const int t = PixelsToTenthsUp(Q(139) - e - (compensate ? Compensate(g, length) - g : 0));
    if (t < -100 || t > 100) return std::nullopt;
    return t * 0.1;
}

// ---------------------------------------------------------------- model families

bool CChartAdjust::MeasuresWidth() const {
    const int code = m_pInfo->modelCode;
    return code == 22 || code == 23 || Between(code, 37, 39);
}

bool CChartAdjust::MeasuresPaperEnd() const {
    const int code = m_pInfo->modelCode;
    return MeasuresWidth() || Between(code, 40, 43) || code == 45 || code == 46 || Between(code, 54, 85) ||
           (code == 13 && m_pInfo->model13Option);
}

bool CChartAdjust::UsesImageCentre() const {
    const int code = m_pInfo->modelCode;
    return code == 22 || code == 23 || Between(code, 37, 43) || code == 45 || code == 46 || Between(code, 54, 85);
}

bool CChartAdjust::IsJpegModel() const {
    const int code = m_pInfo->modelCode;
    return code == 42 || code == 43 || m_pInfo->IsModelCode47to53();
}

bool CChartAdjust::BothSidesFromOneScan(BYTE mode) const {
    // A line-art scan (codes 1-10) reads one side into one page, so each
    // side needs a scan of its own.
    return mode == ModeAll && m_settings.doDupAdjust && m_pInfo->modelCode >= 12;
}

bool CChartAdjust::HasFlatbed() const {
    const int code = m_pInfo->modelCode;
    return code == 12 || code == 13 || code == 25 || code == 28 || code == 55 || code == 56 ||
           m_pInfo->IsModelCode62to66();
}

// ---------------------------------------------------------------- prompts and reservation

void CChartAdjust::SetChartPrompt(int total, int index, int frontSide, int bothFaces) {
    SetAdjustPaperProgress(total, index, frontSide, bothFaces);
}

void CChartAdjust::ResetChartPrompt() { ClearAdjustPaperProgress(); }

int CChartAdjust::Reserve() {
    if (m_reserved) return 1;
    if (ReserveScanner(m_pInfo) == 0) return 0;
    m_reserved = 1;
    return 1;
}

void CChartAdjust::Release() {
    if (!m_reserved) return;
    ReleaseScanner(m_pInfo->hostAdapterId, m_pInfo->targetId);
    m_reserved = 0;
}

int CChartAdjust::RetryAfterFailedRead() {
    Release();
    if (CmdScannerGone()) return 0;
    AfxMessageBox(AppIni().LoadStringEX(IDS_ADJUST_FAILED), MB_OK);
    return Reserve();
}

int CChartAdjust::ScanChart(int frontOnly, int flatbed) {
    const int code = m_pInfo->modelCode;
    if (!flatbed && IsJpegModel())
        return ScanPageJpeg(*m_pScanRead, *m_pInfo, m_pScanRead->Owner(), frontOnly, 0);
    if (code < 12) return m_pScanRead->ScanPageBinary(frontOnly);
    const bool large = flatbed ? (code == 45 || code == 46 || Between(code, 54, 56) || Between(code, 62, 85))
                               : (code == 45 || code == 46 || Between(code, 54, 85));
    std::vector<BYTE> buffer = TransferBuffer(large ? kLargeBuffer : kSmallBuffer);
    if (buffer.empty()) return 0;
    return m_pScanRead->ScanPage(buffer.data(), static_cast<DWORD>(buffer.size()), frontOnly, flatbed, &m_reserved);
}

// ---------------------------------------------------------------- procedures

int CChartAdjust::MeasureFrontSide(BYTE mode, int reads) {
    if (mode == ModeBackH || mode == ModeBackV || mode == ModeFlatbedH || mode == ModeFlatbedV ||
        mode == ModeFlatbedLength || mode == ModeBackWidth)
        return 1;
    m_sideFlag = 1;
    const Settings& s = m_settings;
    const bool all = mode == ModeAll;
    const bool dup = BothSidesFromOneScan(mode);
    const auto wanted = [&](BYTE own, int doSwitch) { return mode == own || (all && doSwitch); };
    // The vertical position and paper end are measured on a page scanned
    // without length correction; they are predicted under the new length
    // only when this run measures it.
    const bool compensate = all && s.doAdjustLength;
    Mean frontH, frontV, length, width, paperEnd;

    for (int i = 0; i < reads; ++i) {
        if (reads >= 2) {
            SetChartPrompt(reads, i, 1, dup);
            if (i == 0) {
                char line[96];
                const char* format =
                    dup ? "The both face adjustment. (%d / %d)\r\n" : "The front face adjustment. (%d / %d)\r\n";
                std::snprintf(line, sizeof line, format, i + 1, reads);
                if (AfxMessageBox(std::string(line) + kPaperPrompt, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
                    ResetChartPrompt();
                    return 0;
                }
            }
        }
        const int scanned = ScanChart(dup ? 0 : 1, 0);
        ResetChartPrompt();
        if (!scanned) return 0;
        m_pScanRead->m_frontOnly = 1;

        bool ok = true;
        std::optional<double> lengthRead, frontVRead, widthRead, endRead, frontHRead;
        if (wanted(ModeLength, s.doAdjustLength)) {
            lengthRead = MeasurePaperLength();
            if (lengthRead) values[V::PaperLength] = RoundAdjustValue(*lengthRead);
            ok = ok && lengthRead;
        }
        if (ok && wanted(ModeFrontV, s.doAdjustYPos)) {
            const int code = m_pInfo->modelCode;
            frontVRead = (code == 42 || code == 43) ? MeasureVerticalFromTopLine(compensate)
                                                    : MeasureVerticalPosition(compensate);
            ok = frontVRead.has_value();
        }
        if (ok && MeasuresWidth() && wanted(ModeFrontWidth, s.doAdjustWidth)) {
            widthRead = MeasurePaperWidth();
            ok = widthRead.has_value();
        }
        if (ok && MeasuresPaperEnd() && wanted(ModePaperEnd, s.doAdjustPaperEnd)) {
            endRead = MeasurePaperEnd(compensate);
            ok = endRead.has_value();
        }
        if (ok && wanted(ModeFrontH, s.doAdjustXPos)) {
            frontHRead = MeasureHorizontal(!UsesImageCentre());
            ok = frontHRead.has_value();
        }
        if (!ok) {
            if (reads == 1 || !RetryAfterFailedRead()) return 0;
            --i;  // the same read again
            continue;
        }
        if (lengthRead) length.Add(*lengthRead);
        if (frontVRead) frontV.Add(*frontVRead);
        if (widthRead) width.Add(*widthRead);
        if (endRead) paperEnd.Add(*endRead);
        if (frontHRead) frontH.Add(*frontHRead);
    }

    if (frontH.Any()) values[V::FrontH] = frontH.Value();
    if (frontV.Any()) values[V::FrontV] = frontV.Value();
    if (length.Any())
        values[V::PaperLength] =
            std::clamp(RoundAdjustValue(length.Value()) + s.AdjudtLengthOffset * 0.1, -10.0, 10.0);
    if (width.Any())
        values[V::FrontWidth] =
            std::clamp(RoundAdjustValue(width.Value()) + s.AdjudtFrontWidthOffset * 0.1, -3.0, 0.0);
    if (paperEnd.Any()) values[V::PaperEnd] = paperEnd.Value();
    return 1;
}

int CChartAdjust::MeasureBackSide(BYTE mode, int reads) {
    if (mode != ModeAll && mode != ModeBackH && mode != ModeBackV && mode != ModeBackWidth) return 1;
    m_sideFlag = 0;
    m_pScanRead->m_frontOnly = 0;
    if (m_pInfo->SideID == 1) return 1;
    const Settings& s = m_settings;
    const bool all = mode == ModeAll;
    const bool usesFrontScan = BothSidesFromOneScan(mode);
    const auto wanted = [&](BYTE own, int doSwitch) { return mode == own || (all && doSwitch); };
    Mean backH, backV, width;

    for (int i = 0; i < reads; ++i) {
        if (reads >= 2) SetChartPrompt(reads, i, 0, usesFrontScan);
        const int scanned = usesFrontScan ? 1 : ScanChart(0, 0);
        ResetChartPrompt();
        if (!scanned) return 0;
        // The searches look at the back side: the back page of a scan of both
        // sides, the only page of a line-art scan of the back.
        m_pScanRead->m_frontOnly = 0;

        bool ok = true;
        std::optional<double> vRead, wRead, hRead;
        if (wanted(ModeBackV, s.doAdjustYPos)) {
            const int code = m_pInfo->modelCode;
            vRead = (code == 42 || code == 43) ? MeasureVerticalFromTopLine(false) : MeasureVerticalPosition(false);
            ok = vRead.has_value();
        }
        if (ok && MeasuresWidth() && wanted(ModeBackWidth, s.doAdjustWidth)) {
            wRead = MeasurePaperWidth();
            ok = wRead.has_value();
        }
        if (ok && wanted(ModeBackH, s.doAdjustXPos)) {
            hRead = MeasureHorizontal(!UsesImageCentre());
            ok = hRead.has_value();
        }
        if (!ok) {
            if (reads == 1 || usesFrontScan || !RetryAfterFailedRead()) return 0;
            --i;
            continue;
        }
        if (vRead) backV.Add(*vRead);
        if (wRead) width.Add(*wRead);
        if (hRead) backH.Add(*hRead);
    }
    if (backH.Any()) values[V::BackH] = backH.Value();
    if (backV.Any()) values[V::BackV] = backV.Value();
    if (width.Any())
        values[V::BackWidth] = std::clamp(RoundAdjustValue(width.Value()) + s.AdjudtBackWidthOffset * 0.1, -3.0, 0.0);
    return 1;
}

int CChartAdjust::MeasureFlatbed(BYTE mode) {
    if (mode != ModeAll && mode != ModeFlatbedH && mode != ModeFlatbedV && mode != ModeFlatbedLength) return 1;
    m_sideFlag = 1;
    if (!ScanChart(1, 1)) return 0;
    m_pScanRead->m_frontOnly = 1;
    const bool all = mode == ModeAll;
    if (all || mode == ModeFlatbedLength) {
        const auto length = MeasurePaperLength();
        if (!length) return 0;
        values[V::FlatbedLength] = *length;
    }
    if (all || mode == ModeFlatbedV) {
        const auto vertical = MeasureFlatbedVerticalPosition(all);
        if (!vertical) return 0;
        values[V::FlatbedV] = *vertical;
    }
    if (all || mode == ModeFlatbedH) {
        const auto horizontal = MeasureHorizontal(true);
        if (!horizontal) return 0;
        values[V::FlatbedH] = *horizontal;
        if (all && !Write()) return 0;
    }
    return 1;
}

void CChartAdjust::ClearMeasuredValues() {
    const Settings& s = m_settings;
    if (m_mode != ModeAll) {
        const int value = ValueOfMode(m_mode);
        if (value >= 0) values[value] = 0;
        return;
    }
    if (s.doAdjustXPos) values[V::FrontH] = values[V::BackH] = 0;
    if (s.doAdjustYPos) values[V::FrontV] = values[V::BackV] = 0;
    if (s.doAdjustLength) values[V::PaperLength] = 0;
    if (s.doAdjustWidth) values[V::FrontWidth] = values[V::BackWidth] = 0;
    if (s.doAdjustPaperEnd) values[V::PaperEnd] = 0;
    if (s.doAdjustXPos && s.doAdjustYPos && s.doAdjustLength && s.doAdjustWidth && s.doAdjustPaperEnd)
        values[V::FlatbedH] = values[V::FlatbedV] = values[V::FlatbedLength] = 0;
}

void CChartAdjust::ShowSummary() const {
    const Settings& s = m_settings;
    std::string text;
    const auto add = [&text](const char* format, double value) {
        char line[96];
        std::snprintf(line, sizeof line, format, value);
        text += line;
    };
    if (s.doAdjustLength) add("Length [%f]%%\r\n", values[V::PaperLength]);
    if (s.doAdjustXPos) {
        add("Front\tHorizontal Position [%f]mm\r\n", values[V::FrontH]);
        add("Back\tHorizontal Position [%f]mm\r\n", values[V::BackH]);
    }
    if (s.doAdjustYPos) {
        add("Front\tVertical Position [%f]mm\r\n", values[V::FrontV]);
        add("Back\tVertical Position [%f]mm\r\n", values[V::BackV]);
    }
    if (MeasuresWidth() && s.doAdjustWidth) {
        add("Front\tPaper Width [%f]%%\r\n", values[V::FrontWidth]);
        add("Back\tPaper Width [%f]%%\r\n", values[V::BackWidth]);
    }
    if (MeasuresPaperEnd() && s.doAdjustPaperEnd) add("Paper End Position [%f]mm\r\n", values[V::PaperEnd]);
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------- the run

int CChartAdjust::RunAutoAdjust(BYTE mode, int* reserved) {
    const int callerHeld = reserved ? *reserved : 0;
    m_reserved = callerHeld;
    m_mode = mode;
    const int result = Run(mode);
    if (!result) {
        // A failed command has already given the scanner back, so the flag
        // cannot be trusted: give back what may still be held, and say so.
        Release();
        if (reserved) *reserved = 0;
        return 0;
    }
    // Leave the reservation as the caller had it.
    if (m_reserved && !callerHeld) Release();
    if (!m_reserved && callerHeld && !Reserve() && reserved) *reserved = 0;
    return 1;
}

int CChartAdjust::Run(BYTE mode) {
    if (mode != ModeAll && ValueOfMode(mode) < 0) return 0;
    const std::string geometryError = GeometryError();
    if (!geometryError.empty()) {
        AfxMessageBox(geometryError, MB_OK | MB_ICONSTOP);
        return 0;
    }
    const Settings& s = m_settings;
    m_pScanRead->m_saveImages = s.bAdjustDebugMode;

    // Scan with the measured corrections at 0; the values as found go back
    // into the scanner unless the run ends well.
    if (!Read()) return 0;
    KeptValues kept(*this);
    kept.Arm();
    ClearMeasuredValues();
    if (!Write()) return 0;

    const int reads = mode == ModeAll ? s.AdjustReadNum : 1;
    if (!m_pScanRead->ResetScanWindow()) return 0;
    if (!MeasureFrontSide(mode, reads)) return 0;
    if (mode == ModeAll) {
        if (!Write()) return 0;
        Release();
        if (!Reserve()) return 0;
    }
    const int code = m_pInfo->modelCode;
    if (m_pInfo->SideID == 2 &&
        (mode != ModeAll || s.doAdjustXPos || s.doAdjustYPos || (MeasuresWidth() && s.doAdjustWidth)) &&
        !MeasureBackSide(mode, reads))
        return 0;
    const bool allSwitches =
        s.doAdjustXPos && s.doAdjustYPos && s.doAdjustLength && s.doAdjustWidth && s.doAdjustPaperEnd;
    if (HasFlatbed() && (mode != ModeAll || allSwitches) && !MeasureFlatbed(mode)) return 0;
    if (mode == ModeAll && s.bAdjustDebugMode) ShowSummary();
    BOOL corrected = 1;
    if (Between(code, 40, 43)) {
        corrected = AutoCorrectHPositionAtFixedGain(mode);
    } else if (m_pInfo->IsModelCode71to73() || m_pInfo->IsModelCode74()) {
        Release();
        if (!Reserve()) return 0;
        corrected = AutoCorrectHPosition(mode);
    }
    // Positions the correction should have lowered are never written as
    // measured: the run fails, and the scanner gets back what it held.
    if (!corrected) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_HPOSITION_NOT_CORRECTED), MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (!Write()) return 0;
    kept.Dismiss();
    return 1;
}
