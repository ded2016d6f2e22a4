/*
 * Paints every line alike, whatever its number: border colour across the full width, the sheet
 * over the middle, then the streaks, each step overwriting the one before.
 */
#include "emulator/ShadingSheetSource.h"

#include <algorithm>
#include <cmath>

namespace emu {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr std::uint32_t kSensorDpi = 600;

std::uint8_t Lift(std::uint8_t value, int level) {
    return static_cast<std::uint8_t>(std::clamp(int{value} + level, 0, 255));
}

}  // namespace

void ShadingSheetSource::RenderLine(const ScanWindow& window, std::uint32_t, std::span<std::uint8_t> out) {
    const std::uint32_t pixels = window.PixelsPerLine();
    PaintLine(window, out, border);
    // Rounded to the nearest pixel: 8 mm at 300 dpi is 94.49, so 94.
    const auto borderPixels =
        static_cast<std::uint32_t>(std::max(0.0, std::floor(borderMm * window.xResolution / kMmPerInch + 0.5)));
    // A line too narrow for both borders stays all border; the test also keeps the unsigned end
    // from wrapping.
    if (pixels > 2 * borderPixels) PaintSpan(window, out, borderPixels, pixels - 1 - borderPixels, sheet);
    const int side = window.windowId == 0x80 ? 1 : 0;
    for (const ColumnStreak& streak : streaks) {
        if (streak.side != -1 && streak.side != side) continue;
        if (streak.column < 0 || streak.width < 1) continue;
        const auto first = static_cast<std::uint32_t>(std::uint64_t(streak.column) * window.xResolution / kSensorDpi);
        const auto end = static_cast<std::uint32_t>(
            std::uint64_t(streak.column + streak.width) * window.xResolution / kSensorDpi);
        // At least one pixel, so a narrow streak survives low resolutions: column 100, width 1 at
        // 300 dpi gives first 50 and end 50, hence last 50.
        const std::uint32_t last = std::max(first, end == 0 ? 0 : end - 1);
        for (std::uint32_t x = first; x <= last && x < pixels; ++x) {
            const bool onSheet = x >= borderPixels && x + borderPixels < pixels;
            // The level is added to the base colour, not the painted pixel, so where streaks
            // overlap the later one replaces the earlier.
            const Rgb& base = onSheet ? sheet : border;
            PaintSpan(window, out, x, x, Rgb{Lift(base.r, streak.level), Lift(base.g, streak.level),
                                              Lift(base.b, streak.level)});
        }
    }
}

}  // namespace emu
