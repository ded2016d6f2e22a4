#pragma once
// A white shading sheet as the scanner sees it: the sheet fills the window
// but for a dark border on the left and on the right, and columns where
// dust or a dirty sensor element lifts or lowers the level run down the
// whole page as streaks.
#include <cstdint>
#include <span>
#include <vector>

#include "emulator/ImageSource.h"
#include "emulator/LinePaint.h"

namespace emu {

// A column that shows brighter or darker than the sheet.
struct ColumnStreak {
    int side = 0;        // 0 front, 1 back, -1 both
    int column = 0;      // first sensor element at 600 dpi, from the window's left edge
    int width = 1;       // sensor elements at 600 dpi
    int level = -60;     // added to each colour (clipped to 0-255)
};

class ShadingSheetSource final : public ImageSource {
public:
    double borderMm = 8;            // dark border left and right of the sheet
    Rgb sheet{236, 234, 231};
    Rgb border{24, 24, 26};
    std::vector<ColumnStreak> streaks;

    void RenderLine(const ScanWindow& window, std::uint32_t line,
                    std::span<std::uint8_t> out) override;
};

}  // namespace emu
