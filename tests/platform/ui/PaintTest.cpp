// Drawing with device contexts, colour requests of the dialog, resizable
// dialogs and SetWindowPos.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/Gdi.h"
#include "support/TempDir.h"

namespace paint_test {
namespace {

constexpr UINT IDC_GRAPH = 2001;
constexpr UINT IDC_EDIT_COUNTER = 2002;
constexpr UINT IDC_LABEL = 2003;
constexpr COLORREF kWarning = RGB(255, 255, 0);

// A graph drawn into a static control from a timer, as a measuring dialog does.
class CGraphDialog : public CDialog {
public:
    CGraphDialog() : CDialog(kTemplate) {}
    // Read at each colour request, so a test can switch it after the dialog exists and see the
    // effect at the next request.
    bool m_warn = false;
    int m_sizes = 0;
    CSize m_lastSize;
    // The smallest outer size, frame and caption included, that the dialog reports in
    // OnGetMinMaxInfo.
    CSize m_minTrack{300, 200};
    static const DialogTemplate kTemplate;

    // Paints straight onto the control outside any paint message. The background goes first, then
    // the grid, then the red line, so the line covers the grid where they cross.
    void DrawGraph() {
        CWnd* graph = GetDlgItem(IDC_GRAPH);
        CRect r;
        graph->GetClientRect(r);
        CClientDC dc(graph);
        dc.FillSolidRect(r, RGB(255, 255, 255));
        CPen grid(PS_DOT, 1, RGB(0x6D, 0x9E, 0xE8));
        CPen line(PS_SOLID, 1, RGB(255, 0, 0));
        dc.SelectObject(&grid);
        for (int k = 0; k < 10; ++k) {
            // Row of the k-th tenth of the height, rounded to nearest by the added 500. With a
            // height of 163, k = 1 gives 16800 / 1000 = 16 and k = 5 gives 82000 / 1000 = 82.
            int y = (500 + k * r.Height() * 100) / 1000;
            dc.MoveTo(0, y);
            dc.LineTo(r.Width(), y);
        }
        dc.SelectObject(&line);
        std::vector<POINT> points;
        // One point per column, rising from the bottom row. With a width of 100 and a height of 51
        // it starts at row 50 and ends at row 50 - 49 = 1, just short of the top.
        for (int x = 0; x < r.Width(); ++x) points.push_back({x, r.Height() - 1 - (x * (r.Height() - 1)) / r.Width()});
        dc.Polyline(points.data(), static_cast<int>(points.size()));
        // The pens are declared after dc and so are destroyed before it; deselecting keeps dc from
        // holding a pen that is gone.
        dc.SelectObject(static_cast<CPen*>(nullptr));
    }

protected:
    // Drawing is left to timer 1, so the graph stays blank until that timer first fires.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1, 100);
        return TRUE;
    }
    void OnTimer(UINT_PTR) override { DrawGraph(); }
    // The base class runs first so that the colour set here replaces its default. Its brush is
    // returned unchanged; only the background colour in the device context differs.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) override {
        HBRUSH brush = CDialog::OnCtlColor(dc, control, kind);
        if (m_warn && control->GetDlgCtrlID() == static_cast<int>(IDC_EDIT_COUNTER)) dc->SetBkColor(kWarning);
        return brush;
    }
    // Keeps the client size that the message carries, which is smaller than the window size passed
    // to MoveWindow.
    void OnSize(UINT, int cx, int cy) override {
        ++m_sizes;
        m_lastSize = CSize(cx, cy);
    }
    void OnGetMinMaxInfo(MINMAXINFO* info) override {
        info->ptMinTrackSize.x = m_minTrack.cx;
        info->ptMinTrackSize.y = m_minTrack.cy;
    }
};

// Positions and sizes are in dialog units, not pixels. WS_THICKFRAME makes the dialog resizable,
// and ES_READONLY gives the edit the face colour that the colour test expects.
const DialogTemplate CGraphDialog::kTemplate = {
    "IDD_DLG_GRAPH", 905, 220, 140, "Graph", {"MS Shell Dlg", 8},
    {{IDC_GRAPH, DlgCtl::Static, "", 7, 7, 206, 100, SS_SUNKEN},
     {IDC_LABEL, DlgCtl::Static, "Counter:", 7, 114, 40, 8},
     {IDC_EDIT_COUNTER, DlgCtl::Edit, "123", 50, 112, 50, 12, ES_READONLY},
     {IDCANCEL, DlgCtl::PushButton, "Close", 163, 112, 50, 14, WS_TABSTOP}},
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME};

TEST(PaintTest, ClientDcDrawingStaysOnTheControl) {
    CGraphDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        CRect graph = t.Rect(IDC_GRAPH);
        // Row 2 lies below the grid line on row 0 and above the next one a tenth of the height
        // down, while the red line crosses this column near half height. After drawing, the pixel
        // therefore shows plain background.
        EXPECT_NE(t.Pixel(IDC_GRAPH, graph.Width() / 2, 2), RGB(255, 255, 255));  // nothing drawn yet
        ASSERT_TRUE(t.FireTimer(1));
        EXPECT_EQ(t.Pixel(IDC_GRAPH, graph.Width() / 2, 2), RGB(255, 255, 255));
        EXPECT_EQ(t.Pixel(IDC_GRAPH, 0, graph.Height() - 1), RGB(255, 0, 0));  // the line starts bottom left
        std::filesystem::path png = TestOutputDir() / "ui_graph_dialog.png";
        EXPECT_TRUE(t.SaveScreenshot(png.string()));
        t.Click(IDCANCEL);
    });
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

// A sensor line of many samples per column, drawn as one polyline and
// segment by segment: the same pixels, for solid lines with runs on one
// column, lone points between them and a last point alike its neighbour.
TEST(PaintTest, APolylineDrawsThePixelsOfItsSegments) {
    CGraphDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        const CRect graph = t.Rect(IDC_GRAPH);
        std::vector<POINT> points;
        // The width is spread over 4000 samples: at 400 pixels, ten share a column. The level
        // switches between low and high every three samples, and (i * 7) % 11 shifts it by 0 to 10
        // rows, so many segments run up and down within one column.
        for (int i = 0; i < 4000; ++i) {
            const int x = (i * graph.Width()) / 4000;
            const int bar = (i / 3) % 2 ? graph.Height() / 5 : graph.Height() - 10;
            points.push_back({x, bar + (i * 7) % 11});
        }
        // The same point twice makes a last segment of zero length, which must come out alike in
        // both ways of drawing.
        points.push_back({graph.Width() - 1, 3});
        points.push_back({graph.Width() - 1, 3});
        // Clears the control, draws the points in one of the two ways and returns the bytes of the
        // saved screenshot. The fill removes the previous drawing, so the two results are
        // independent.
        const auto draw = [&](bool asPolyline, const std::string& name) {
            CClientDC dc(dlg.GetDlgItem(IDC_GRAPH));
            CRect r(0, 0, graph.Width(), graph.Height());
            dc.FillSolidRect(r, RGB(255, 255, 255));
            CPen line(PS_SOLID, 1, RGB(0, 0, 255));
            dc.SelectObject(&line);
            if (asPolyline) {
                dc.Polyline(points.data(), static_cast<int>(points.size()));
            } else {
                // Starts at 1 because a segment needs a point before it: 4002 points make 4001
                // segments.
                for (size_t i = 1; i < points.size(); ++i) {
                    dc.MoveTo(points[i - 1].x, points[i - 1].y);
                    dc.LineTo(points[i].x, points[i].y);
                }
            }
            dc.SelectObject(static_cast<CPen*>(nullptr));
            const std::filesystem::path png = TestOutputDir() / name;
            EXPECT_TRUE(t.SaveScreenshot(png.string()));
            std::ifstream in(png, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string whole = draw(true, "ui_polyline_whole.png");
        const std::string segments = draw(false, "ui_polyline_segments.png");
        // A file that could not be read gives an empty string, and two empty strings would pass
        // the comparison below.
        EXPECT_FALSE(whole.empty());
        // Compared inside EXPECT_TRUE, so that a failure prints the message and not the bytes of
        // two PNG files.
        EXPECT_TRUE(whole == segments) << "the polyline's pixels differ from its segments'";
        t.Click(IDCANCEL);
    });
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

TEST(PaintTest, DialogColoursAControlAfterTheDefaults) {
    CGraphDialog dlg;
    ASSERT_TRUE(dlg.Create());
    DialogTester t(dlg);
    EXPECT_EQ(t.BackColor(IDC_EDIT_COUNTER), GetSysColor(COLOR_BTNFACE));  // read-only: the face colour
    dlg.m_warn = true;
    EXPECT_EQ(t.BackColor(IDC_EDIT_COUNTER), kWarning);
    // The dialog changes only the background, so the text keeps its default colour, and the label
    // keeps both.
    EXPECT_EQ(t.TextColor(IDC_EDIT_COUNTER), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(t.BackColor(IDC_LABEL), GetSysColor(COLOR_BTNFACE));
    dlg.DestroyWindow();
}

TEST(PaintTest, ResizableDialogHearsItsSizeAndKeepsItsMinimum) {
    CGraphDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowWindow(SW_SHOW);
    DialogTester t(dlg);
    // MoveWindow takes the outer size, so the frame is added to the client size wanted: one edge
    // on either side, plus the caption in the height. With edges of 2 and a caption of 19, a
    // client area of 500 x 400 needs a window of 504 x 423.
    int fw = 2 * GetSystemMetrics(SM_CXEDGE);
    int fh = 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION);
    CRect w = t.WindowRect();
    dlg.MoveWindow(w.left, w.top, 500 + fw, 400 + fh);
    EXPECT_EQ(t.ClientRect(), CRect(0, 0, 500, 400));
    EXPECT_EQ(dlg.m_lastSize, CSize(500, 400));
    dlg.MoveWindow(w.left, w.top, 100, 100);  // below the minimum the dialog asked for
    EXPECT_EQ(t.WindowRect().Width(), dlg.m_minTrack.cx);
    EXPECT_EQ(t.WindowRect().Height(), dlg.m_minTrack.cy);
    dlg.DestroyWindow();
}

TEST(PaintTest, SetWindowPosMovesWithoutResizing) {
    CGraphDialog dlg;
    ASSERT_TRUE(dlg.Create());
    DialogTester t(dlg);
    CRect before = t.Rect(IDCANCEL);
    // SWP_NOSIZE makes the two zeros for the size count for nothing; 20 and 30 are in the dialog's
    // client coordinates.
    dlg.GetDlgItem(IDCANCEL)->SetWindowPos(nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(t.Rect(IDCANCEL), CRect(20, 30, 20 + before.Width(), 30 + before.Height()));
    // Here SWP_NOMOVE discards the zero position, so the button stays at (20, 30) and ends at 20 +
    // 70 = 90 and 30 + 25 = 55. The new size applies although the same call hides it.
    dlg.GetDlgItem(IDCANCEL)->SetWindowPos(nullptr, 0, 0, 70, 25, SWP_NOMOVE | SWP_HIDEWINDOW);
    EXPECT_EQ(t.Rect(IDCANCEL), CRect(20, 30, 90, 55));
    EXPECT_FALSE(t.Visible(IDCANCEL));
    dlg.DestroyWindow();
}

}  // namespace

}  // namespace paint_test
