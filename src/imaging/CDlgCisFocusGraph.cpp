// The graph of the CIS focus dialog: one polyline per colour over the
// displayed pixel range, a dotted grid, the two reference levels of the
// focus adjustment and, for engineering use, the expected paper edges.
#include <algorithm>

#include "device/model/ModelCodeSet.h"
#include "imaging/CDlgCisFocus.h"
#include "imaging/ImagingResource.h"

namespace {

// In focus mode these models get the graph without the two reference level lines.
constexpr ModelCodeSet kGroupL{{40, 43}, {45, 54}, {57, 85}};
// Samples of these models are scaled against 65535 with the offset taken off first, unless
// m_bShadingRevice is set; the other models use 255 and no offset.
constexpr ModelCodeSet kSixteenBit{42, 43};
constexpr ModelCodeSet kColourLines{33, 34, {37, 43}, {45, 54}, {57, 85}};
constexpr ModelCodeSet kImageColourLines{13, {17, 23}, 28, 29, 55, 56};
constexpr ModelCodeSet kStepGrid{{37, 39}};

constexpr COLORREF kGridColour = RGB(0x6D, 0x9E, 0xE8);
// COLORREF keeps red in the low byte and blue in the high one, so 0x0000FF is red here.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGrey = 0x323232;

// Adds a half and truncates, which rounds to the nearest for values from zero up: 2.6 becomes 3.1,
// then 3.
int Round(double v) { return static_cast<int>(v + 0.5); }

// The expected paper edges (pixel numbers from 0) of a model; false when the
// model has none.
bool PaperEdges(int code, BOOL focusMode, int side, int resolution, int pixels, const ADJUST_VALUE_SET& adjust,
                int& left, int& right) {
    const bool front = side == 0;
    const double h = front ? adjust.values[ADJUST_VALUE_SET::FrontH] : adjust.values[ADJUST_VALUE_SET::BackH];
    const double w = front ? adjust.values[ADJUST_VALUE_SET::FrontWidth] : adjust.values[ADJUST_VALUE_SET::BackWidth];
    const bool at600 = resolution == 1;
    const int r = at600 ? 600 : 300;
    // Millimetres to pixels at r dpi, with 25.4 mm to the inch: 216 mm at 300 dpi is 2551.18, so
    // 2551.
    auto mm = [r](double v) { return Round(r * v * 10 / 254); };
    const int d = mm(h);
    // Counted at 600 dpi whatever the resolution is; the branches that take their centre from the
    // pixel count use this shift instead of d.
    const int d600 = Round(h * 600 * 10 / 254);
    // The paper width in thousandths, less ten for each unit of w: w = 1.5 gives 985, and a full
    // width of 5150 then has a half of 2536.
    const int narrowing = 1000 - static_cast<int>(w * 10);
    int centre = 0;
    int half = 0;
    if (code == 40 || code == 41) {
        // The shift d moves the front centre down and the back centre up in pixel numbers.
        centre = front ? mm(110.5) - d : mm(108.5) + d;
        half = mm(216) * 1000 / 2000;
    } else if (code == 42 || code == 43) {
        centre = mm(110.5) - d;
        half = mm(216) * 1000 / 2000;
    } else if (code == 45 || code == 46 || (code >= 57 && code <= 61)) {
        centre = front ? mm(155.5) - d : mm(155.5) + d;
        half = mm(307) * 1000 / 2000;
    } else if (code >= 47 && code <= 54) {
        const int base = at600 ? 2592 : 1296;
        centre = front ? base - d : base + d;
        half = (at600 ? 5112 : 2556) * 1000 / 2000;
    } else if (code >= 62 && code <= 66) {
        const int base = at600 ? 2592 : 1296;
        centre = front ? base - d : base + d;
        half = (at600 ? 5184 : 2592) * 1000 / 2000;
    } else if (code >= 71 && code <= 74) {
        centre = mm(110.5) - d;
        half = mm(216.91) * 1000 / 2000;
    } else if ((code >= 67 && code <= 70) || (code >= 75 && code <= 83)) {
        const int base = at600 ? 2586 : 1293;
        centre = front ? base - d : base + d;
        half = (at600 ? 5172 : 2586) * 1000 / 2000;
    } else if (code >= 37 && code <= 39) {
        centre = pixels / 2 - d600;
        half = (narrowing * 5150) / 2000;
    } else if (code == 22 || code == 23) {
        // In focus mode the centre is fixed and the h adjustment has no effect; w still narrows
        // the half width.
        if (focusMode)
            centre = front ? 3647 : 3654;
        else
            centre = (front ? 3834 : 3654) - d600;
        half = (narrowing * 7205) / 2000;
    } else if (!focusMode && (code == 13 || (code >= 17 && code <= 21) || code == 28 || code == 29 || code == 55 ||
                              code == 56)) {
        centre = pixels / 2 - d600;
        half = ((code == 17 || code == 19) ? 5362 : 7134) * 1000 / 2000;
    } else {
        // left and right keep the caller's values here, so they may be used only after a true
        // result.
        return false;
    }
    left = centre - half;
    right = centre + half;
    return true;
}

}  // namespace

void CDlgCisFocus::DrawFocusGraph(int side) {
    if (!m_bReady) return;
    CWnd* graph = GetDlgItem(IDC_STATIC_FOCUS_DISP);
    if (!graph) return;
    const int code = Model();

    int first = 0;
    int n = std::clamp(m_nPixels, 0, kMaxPixels);
    if (m_nDispMode == 1) {
        // The range is counted from 1 with both ends included: 101 to 200 gives first = 100 and n
        // = 100. The clamps keep first + n within kMaxPixels, and an end before the start gives n
        // = 0, which leaves only the horizontal grid and any level lines.
        first = std::clamp(m_nRangeStart - 1, 0, kMaxPixels - 1);
        n = std::clamp(m_nRangeEnd - m_nRangeStart + 1, 0, kMaxPixels - first);
    }
    CRect client;
    graph->GetClientRect(&client);
    const long long W = client.Width();
    const long long H = client.Height();

    const bool sixteen = kSixteenBit.Contains(code) && !m_bShadingRevice;
    const long long full = sixteen ? 65535 : 255;
    const long long offset = sixteen ? m_nOffset : 0;
    const int lineSide = side == 0 ? 0 : 1;
    for (auto& points : m_points) std::fill(points.begin(), points.end(), POINT{0, 0});
    for (int colour = 0; colour < 3 && n > 0; ++colour) {
        // The lines are stored in pairs, front then back, for each colour: green back is index 1 *
        // 2 + 1 = 3.
        const auto& line = m_line[colour * 2 + lineSide];
        for (int j = 0; j < n; ++j) {
            // A sample below the offset counts as 0, so the curve does not drop under the bottom
            // edge.
            const long long value = std::max(0LL, static_cast<long long>(line[first + j]) - offset);
            // Screen y grows downwards, so the value is taken from H: with H = 200 and full = 255,
            // 0 lands on 200, 128 on 100 and 255 on 0.
            m_points[colour][j] = POINT{static_cast<LONG>((j * W) / n), static_cast<LONG>(H - (value * H) / full)};
        }
    }
    m_nPointCount = n;

    {
        // The context is given back before the window updates.
        CClientDC dc(graph);
        CRect background = client;
        background.InflateRect(1, 1);
        dc.FillSolidRect(&background, RGB(255, 255, 255));

        CPen grid(PS_DOT, 1, kGridColour);
        dc.SelectObject(&grid);
        for (long long k = 0; k < 10; ++k) {
            // Tenths of the height, rounded: with H = 200, k = 3 gives 60500 / 1000 = 60.
            const int y = static_cast<int>((500 + k * H * 100) / 1000);
            dc.MoveTo(0, y);
            dc.LineTo(static_cast<int>(W), y);
        }
        if (n > 0) {
            if (kStepGrid.Contains(code)) {
                // The step is in hundredths of a screen pixel and grows fivefold until lines are
                // at least 10 pixels apart: W = 600 and n = 5000 give 12, 60, 300, then 1500. The
                // minimum of 1 matters, as a step of 0 would stay 0 and the loop would not end.
                long long step = std::max(1LL, (W * 100) / n);
                while (step < 1000) step *= 5;
                for (long long t = 0; t < W * 100; t += step) {
                    const int x = static_cast<int>(t / 100);
                    dc.MoveTo(x, 0);
                    dc.LineTo(x, static_cast<int>(H));
                }
            } else {
                // Looks for the smallest count of samples that spans about 20 screen pixels: W =
                // 600 and n = 1000 give 33. If no count below 100 is enough, a line is drawn every
                // 100 samples.
                long long m = 100;
                for (long long c = 1; c < 100; ++c) {
                    if ((W * 100 * c) / n + 50 > 2000) {
                        m = c;
                        break;
                    }
                }
                for (long long i = 0; i < n; i += m) {
                    const int x = static_cast<int>(((W * i * 100) / n + 50) / 100);
                    dc.MoveTo(x, 0);
                    dc.LineTo(x, static_cast<int>(H));
                }
            }
        }
        // The grid's pen ends before the context does: it is not left selected.
        dc.SelectObject(static_cast<CPen*>(nullptr));

        if (m_bFocusMode && !kGroupL.Contains(code)) {
            CPen level1(PS_SOLID, 1, kGreen);
            dc.SelectObject(&level1);
            // The level is a percentage of the height measured from the bottom: 75 with H = 200
            // gives y = 50.
            const int y1 = static_cast<int>(H - (H * m_nLine1Percent + 50) / 100);
            dc.MoveTo(0, y1);
            dc.LineTo(static_cast<int>(W), y1);
            CPen level2(PS_SOLID, 1, kRed);
            dc.SelectObject(&level2);
            const int y2 = static_cast<int>(H - (H * m_nLine2Percent + 50) / 100);
            dc.MoveTo(0, y2);
            dc.LineTo(static_cast<int>(W), y2);
            dc.SelectObject(static_cast<CPen*>(nullptr));
        }

        int left = 0;
        int right = 0;
        // The n > 0 test also guards the division by n below.
        if (m_bEdgeMarkers && n > 0 &&
            PaperEdges(code, m_bFocusMode, side, m_nResolution, m_nPixels, m_adjust, left, right)) {
            CPen edge(PS_SOLID, 1, RGB(0, 0, 0));
            dc.SelectObject(&edge);
            for (const int pixel : {left, right}) {
                // Edges are numbered over the whole line, so the start of the displayed range
                // comes off first: pixel 350 with first = 100, n = 1000 and W = 600 lands on x =
                // 150. An edge outside the graph is skipped on its own, and the other may still be
                // drawn.
                const long long x = (W * (pixel - first) + n / 2) / n;
                if (x < 0 || x > W) continue;
                dc.MoveTo(static_cast<int>(x), 0);
                dc.LineTo(static_cast<int>(x), static_cast<int>(H));
            }
            dc.SelectObject(static_cast<CPen*>(nullptr));
        }

        bool draw[3] = {false, false, false};
        COLORREF colours[3] = {kRed, kGreen, kBlue};
        const bool colourMode = m_nColorMode == 0;
        if (kColourLines.Contains(code)) {
            // Outside colour mode a single grey curve is drawn from the first line, whatever the
            // three show flags say.
            draw[0] = m_bShowR || !colourMode;
            draw[1] = m_bShowG && colourMode;
            draw[2] = m_bShowB && colourMode;
            if (!colourMode) colours[0] = kGrey;
        } else if (!m_bFocusMode && kImageColourLines.Contains(code)) {
            draw[0] = m_bShowR;
            draw[1] = m_bShowG;
            draw[2] = m_bShowB;
        } else {
            // Models in neither list, and the image list in focus mode, get the first line alone,
            // in blue.
            draw[0] = true;
            colours[0] = kBlue;
        }
        for (int colour = 0; colour < 3 && n > 0; ++colour) {
            if (!draw[colour]) continue;
            CPen pen(PS_SOLID, 1, colours[colour]);
            dc.SelectObject(&pen);
            // Drawn last, so the curves lie over the grid, levels and edges.
            dc.Polyline(m_points[colour].data(), n);
            dc.SelectObject(static_cast<CPen*>(nullptr));
        }
    }
    // UpdateWindow handles a pending paint at once, so it is left out while m_bPainting is set.
    if (!m_bPainting) UpdateWindow();
}
