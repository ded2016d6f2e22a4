#pragma once
// The printed adjustment chart as the scanner sees it: a sheet with a top
// line, a bottom line and two short side lines above the top line, nothing
// else. It is drawn at the window's resolution on both sides (the chart is
// printed on both faces), and the scanner's stored adjustment values move
// and stretch it as a real scanner's do, so that the values the chart
// analysis derives from one scan bring the lines back to where the chart
// has them in the next.
//
// Each side can be given a placement error (offset, scale, skew) and a
// read past the sheet's end, as a scanner out of adjustment shows them.
#include <cstdint>
#include <memory>
#include <span>

#include "emulator/ImageSource.h"

namespace emu {

// The chart, in 1/10 mm on the sheet from its leading edge (Y) and its left
// edge (X): the analysis's defaults.
struct ChartGeometry {
    int paperWidth = 2100;
    int paperLength = 2970;
    int topLineY = 300;
    int topLineX1 = 800;   // the two probe columns of the top line
    int topLineX2 = 1300;
    int bottomLineY = 2480;
    int leftLineX = 250;
    int leftLineY1 = 100;  // the side lines run from Y1 to Y2
    int leftLineY2 = 300;
    int rightLineX = 1850;
    int lineWidth = 4;     // every line is this thick (0.3 to 1 mm on a real chart)
};

// How a side's image departs from the chart when the scanner is out of
// adjustment.
struct ChartPlacement {
    double offsetXmm = 0;     // the chart shows this much further right
    double offsetYmm = 0;     // ... and further down
    double scaleX = 1;        // stretched across the feed about the window's centre
    double scaleY = 1;        // stretched along the feed about the leading edge
    double skewDegrees = 0;   // turned clockwise about the sheet's centre (codes 42, 43 straighten it)
    double overrunMm = 0;     // the scanner reads this far past the sheet's end
};

class TestChartSource final : public ImageSource {
public:
    ChartGeometry geometry;
    ChartPlacement front;    // also the flatbed's
    ChartPlacement back;

    std::unique_ptr<PageRender> StartPage(const ScanWindow& window,
                                          const ScanConditions& conditions) override;
    // The chart under no adjustment values at all.
    void RenderLine(const ScanWindow& window, std::uint32_t line,
                    std::span<std::uint8_t> out) override;
};

}  // namespace emu
