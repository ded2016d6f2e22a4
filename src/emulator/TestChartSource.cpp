#include "emulator/TestChartSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "emulator/LinePaint.h"

namespace emu {

namespace {

constexpr double kMmPerInch = 25.4;

struct Point {
    double x = 0, y = 0;
};

// What the scanner applies to one side's page.
struct Correction {
    double horizontalMm = 0;
    double verticalMm = 0;
    double widthPercent = 0;
    double lengthPercent = 0;
    double paperEndMm = 0;
    double unstretchedLeadMm = 0;  // the start of the page the length correction leaves
    bool flatbed = false;
    bool straightened = false;     // the scanner turns a skewed sheet square
};

// Codes 42 and 43 find the sheet on their own and straighten it before they
// cut the page about the centre they report.
bool StraightensPages(int modelCode) { return modelCode == 42 || modelCode == 43; }

Correction CorrectionFor(const ScanWindow& window, const ScanConditions& conditions) {
    const ScannerAdjustments& a = conditions.adjustments;
    Correction c;
    // Byte 49 of the window's parameter block marks a flatbed window.
    c.flatbed = (window.vendor[1] & 0x80) != 0;
    if (c.flatbed) {
        c.horizontalMm = a.flatbedHorizontal;
        c.verticalMm = a.flatbedVertical;
        c.lengthPercent = a.flatbedLength;
        return c;
    }
    const bool back = window.windowId == 0x80;
    c.horizontalMm = back ? a.backHorizontal : a.frontHorizontal;
    c.verticalMm = back ? a.backVertical : a.frontVertical;
    c.widthPercent = back ? a.backWidth : a.frontWidth;
    c.lengthPercent = a.paperLength;
    c.paperEndMm = a.paperEnd;
    c.unstretchedLeadMm = UnstretchedLeadTenths(conditions.modelCode) / 10.0;
    c.straightened = StraightensPages(conditions.modelCode);
    return c;
}

// A line of the chart: a rectangle in 1/10 mm on the sheet.
struct Bar {
    double x1, y1, x2, y2;
};

std::vector<Bar> BarsOf(const ChartGeometry& g) {
    const double half = std::max(g.lineWidth, 1) / 2.0;
    // The top and bottom lines run between the side lines, and always
    // across the probe columns and the middle column the analysis looks at.
    const double left = std::min({double(g.leftLineX), g.topLineX1 - 40.0, g.paperWidth / 2.0 - 40.0});
    const double right = std::max({double(g.rightLineX), g.topLineX2 + 40.0, g.paperWidth / 2.0 + 40.0});
    return {
        {left, g.topLineY - half, right, g.topLineY + half},
        {left, g.bottomLineY - half, right, g.bottomLineY + half},
        {g.leftLineX - half, double(g.leftLineY1), g.leftLineX + half, double(g.leftLineY2)},
        {g.rightLineX - half, double(g.leftLineY1), g.rightLineX + half, double(g.leftLineY2)},
    };
}

// One side's chart page: the bars mapped once into pixel coordinates (pixel
// x of a line lies at coordinate x), then every line painted from them.
class ChartPage final : public PageRender {
public:
    ChartPage(const ChartGeometry& geometry, const ChartPlacement& placement, const ScanWindow& window,
              const Correction& correction)
        : m_window(window) {
        const double windowMm = window.width * kMmPerInch / kWindowUnitsPerInch;
        const double sheetWidthMm = geometry.paperWidth / 10.0;
        const double sheetLengthMm = geometry.paperLength / 10.0;
        // The feeder centres the sheet on the window; on the flatbed it lies
        // against the corner.
        const double sheetCentreX = correction.flatbed ? sheetWidthMm / 2 : windowMm / 2;
        const double angle = correction.straightened ? 0.0 : placement.skewDegrees * std::numbers::pi / 180.0;
        const double cosA = std::cos(angle), sinA = std::sin(angle);
        const double xScale = window.xResolution / kMmPerInch;
        const double yScale = window.yResolution / kMmPerInch;
        const auto toPixels = [&](double xTenths, double yTenths) {
            const double dx = xTenths / 10.0 - sheetWidthMm / 2;
            const double dy = yTenths / 10.0 - sheetLengthMm / 2;
            const double rx = cosA * dx - sinA * dy;
            const double ry = sinA * dx + cosA * dy;
            // Where the sheet lies on the scanner ...
            const double xw = sheetCentreX + rx * placement.scaleX + placement.offsetXmm;
            const double yw = (sheetLengthMm / 2 + ry) * placement.scaleY + placement.offsetYmm;
            // ... and where the scanner's adjustment puts it in the image.
            const double xs = windowMm / 2 + (xw - windowMm / 2) * (1 + correction.widthPercent / 100) +
                              correction.horizontalMm;
            const double ys = yw * (1 + correction.lengthPercent / 100) + correction.verticalMm;
            return Point{xs * xScale, ys * yScale};
        };
        for (const Bar& bar : BarsOf(geometry)) {
            Quad quad;
            quad.corners = {toPixels(bar.x1, bar.y1), toPixels(bar.x2, bar.y1), toPixels(bar.x2, bar.y2),
                            toPixels(bar.x1, bar.y2)};
            quad.top = quad.bottom = quad.corners[0].y;
            for (const Point& p : quad.corners) {
                quad.top = std::min(quad.top, p.y);
                quad.bottom = std::max(quad.bottom, p.y);
            }
            m_quads.push_back(quad);
        }

        m_lines = window.Lines();
        if (!correction.flatbed) {
            // The scanner ends the page where it sees the sheet end, and
            // stretches and shortens it as its values say.
            const double sheetEnd = sheetLengthMm * placement.scaleY + placement.offsetYmm + placement.overrunMm;
            const double lead = std::min(correction.unstretchedLeadMm, sheetEnd);
            const double pageMm = lead + (sheetEnd - lead) * (1 + correction.lengthPercent / 100) -
                                  correction.paperEndMm;
            const double lines = std::floor(pageMm * yScale + 0.5);
            m_lines = static_cast<std::uint32_t>(std::clamp(lines, 1.0, double(m_lines)));
        }
    }

    std::uint32_t Lines() const override { return m_lines; }

    void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) override {
        PaintLine(m_window, out, kWhite);
        const double y = line;
        for (const Quad& quad : m_quads) {
            if (y < quad.top || y > quad.bottom) continue;
            double left = 0, right = 0;
            if (!quad.Across(y, left, right)) continue;
            const double first = std::ceil(left), last = std::floor(right);
            if (last < 0 || first > last) continue;
            // Clamped before the conversion: a bar far off the window must
            // not overflow the pixel index.
            constexpr double kMost = 4294967295.0;
            PaintSpan(m_window, out, static_cast<std::uint32_t>(std::clamp(first, 0.0, kMost)),
                      static_cast<std::uint32_t>(std::min(last, kMost)), kBlack);
        }
    }

private:
    struct Quad {
        std::array<Point, 4> corners;
        double top = 0, bottom = 0;
        // Where the row at `y` crosses the (convex) quadrilateral.
        bool Across(double y, double& left, double& right) const {
            bool any = false;
            for (std::size_t i = 0; i < corners.size(); ++i) {
                const Point& a = corners[i];
                const Point& b = corners[(i + 1) % corners.size()];
                if ((y < a.y && y < b.y) || (y > a.y && y > b.y)) continue;
                double x = 0;
                if (a.y == b.y) {
                    x = a.x;
                    Extend(b.x, any, left, right);
                } else {
                    x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                }
                Extend(x, any, left, right);
            }
            return any;
        }
        static void Extend(double x, bool& any, double& left, double& right) {
            if (!any) {
                left = right = x;
                any = true;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    };

    ScanWindow m_window;
    std::vector<Quad> m_quads;
    std::uint32_t m_lines = 0;
};

}  // namespace

std::unique_ptr<PageRender> TestChartSource::StartPage(const ScanWindow& window,
                                                       const ScanConditions& conditions) {
    const Correction correction = CorrectionFor(window, conditions);
    const ChartPlacement& placement = window.windowId == 0x80 && !correction.flatbed ? back : front;
    return std::make_unique<ChartPage>(geometry, placement, window, correction);
}

void TestChartSource::RenderLine(const ScanWindow& window, std::uint32_t line, std::span<std::uint8_t> out) {
    const auto page = StartPage(window, ScanConditions{});
    page->RenderLine(line, out);
}

}  // namespace emu
