// The chart measurements on a 1-bit page the fuzzer's bytes describe: a
// flags byte (bit 0 the back page is measured, bit 1 the positions are
// predicted under the length value, bit 2 the skew is corrected), the
// resolution, the width and the line count (16 bits each, little-endian,
// kept small), a byte that moves the chart's lines and one for the length
// value, then the pixel bytes, repeated to fill the page. Whatever the
// page, a measurement either fails or gives a value in its range.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FilledPage.h"
#include "PropertyFailed.h"
#include "device/model/CScannerInfo.h"
#include "imaging/CChartAdjust.h"
#include "imaging/CUScanRead.h"

namespace {

constexpr std::size_t kHeader = 9;
constexpr std::size_t kMaxPageBytes = std::size_t{1} << 21;

int Word(const uint8_t* p) { return p[0] | (p[1] << 8); }

void Within(const std::optional<double>& value, double low, double high, const char* what) {
    if (value && !(*value >= low - 1e-9 && *value <= high + 1e-9)) PropertyFailed(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const bool back = (data[0] & 1) != 0;
    const bool compensate = (data[0] & 2) != 0;
    const int dpi = Word(data + 1) % 1300;  // some the geometry check refuses
    const LONG width = 1 + Word(data + 3) % 4096;
    const LONG lines = Word(data + 5) % 8192;
    const int shift = static_cast<int8_t>(data[7]) * 10;
    const double length = static_cast<int8_t>(data[8]) % 100 * 0.1;
    if (DibStride(width, 1) * static_cast<std::size_t>(lines) * 2 > kMaxPageBytes) return 0;

    static CScannerInfo info;
    info.modelCode = 22;
    CUScanRead scan(&info, nullptr);
    CChartAdjust adjust(&info, &scan);
    CChartAdjust::Settings& s = adjust.m_settings;
    s.AdjustResolution = dpi;
    s.bEffectiveSkew = (data[0] & 4) != 0;
    s.AdjustTopLine_Y += shift;
    s.AdjustLeftLine_X += shift;
    if (!adjust.GeometryError().empty()) return 0;
    adjust.values[ADJUST_VALUE_SET::PaperLength] = length;
    adjust.values[ADJUST_VALUE_SET::FlatbedLength] = length;

    scan.m_frontPage = FilledPage(width, lines, 1, data + kHeader, size - kHeader);
    scan.m_lines = static_cast<DWORD>(lines);
    scan.m_pixels = static_cast<DWORD>(width);
    if (back) {
        scan.m_backPage = FilledPage(width, lines, 1, data + kHeader + 1, size > kHeader ? size - kHeader - 1 : 0);
        scan.m_frontOnly = 0;
        scan.m_bothSides = 1;
    }

    Within(adjust.MeasureHorizontal(false), -10, 10, "horizontal position to the image's centre");
    Within(adjust.MeasureHorizontal(true), -10, 10, "horizontal position to the chart's centre");
    Within(adjust.MeasureVerticalPosition(compensate), -10, 10, "vertical position");
    Within(adjust.MeasureVerticalFromTopLine(compensate), -10, 10, "vertical position from the top line");
    Within(adjust.MeasurePaperLength(), -10, 10, "paper length");
    Within(adjust.MeasurePaperWidth(), -3, 0, "paper width");
    Within(adjust.MeasurePaperEnd(compensate), -10, 10, "paper end");
    Within(adjust.MeasureFlatbedVerticalPosition(compensate), -10, 10, "flatbed vertical position");
    return 0;
}
