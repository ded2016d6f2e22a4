/*
 * Carries out device context drawing with a QPainter and measures text with Qt's font metrics. A
 * context attached to a window paints straight onto the widget during its paint, and otherwise
 * onto a pixmap kept with the window, which a see-through child widget shows on top. Selected
 * pens, brushes and fonts are kept as bare pointers and turned into Qt objects at each call, so
 * they must outlive their selection. Without a window the drawing calls leave no pixels, while
 * measuring, colours and the current position still work.
 */
#include "platform/ui/Gdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

#include "platform/ui/Font.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// Shows a window's canvas above the window's own painting.
class CanvasOverlay final : public QWidget {
public:
    CanvasOverlay(HWND__* rec, QWidget* parent) : QWidget(parent), m_rec(rec) {
        // The overlay covers the whole window, so mouse events must pass through it, what lies
        // below must show through, and it must not take the focus.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The record is checked first because its canvas may be touched only while the window
        // lives.
        if (!IsLive(m_rec)) return;
        QPainter p(this);
        p.drawPixmap(0, 0, m_rec->canvas);
    }

private:
    HWND__* m_rec;
};

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// The selected font, or an 8-point default when none is selected or the selected one has no
// handle. Measuring and drawing both come here, so their sizes agree.
static QFont CurrentFont(const CFont* font) {
    EnsureApplication();
    if (font && font->GetSafeHandle()) return QFontOf(*font);
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(8, ScreenLogPixels(), 72);
    return FontFromLogFont(lf);
}


namespace ui_detail {

// Brings the window's canvas to the widget's present size and makes sure the overlay shows it.
// Earlier drawing is kept at the top left: going from 100 to 120 pixels wide adds 20 transparent
// columns, and shrinking cuts off what no longer fits.
QPixmap& CanvasOf(HWND__* rec) {
    QWidget* w = rec->widget;
    QSize size = w ? w->size() : QSize(1, 1);
    // A painter cannot work on an empty pixmap, so the canvas is at least one pixel.
    if (size.isEmpty()) size = QSize(1, 1);
    if (rec->canvas.size() != size) {
        QPixmap fresh(size);
        fresh.fill(Qt::transparent);
        if (!rec->canvas.isNull()) {
            QPainter p(&fresh);
            p.drawPixmap(0, 0, rec->canvas);
        }
        rec->canvas = fresh;
    }
    if (w && !rec->overlay) {
        rec->overlay = new CanvasOverlay(rec, w);
        // A child added to a window already on screen stays hidden until it is shown.
        rec->overlay->show();
    }
    if (rec->overlay) {
        rec->overlay->setGeometry(0, 0, size.width(), size.height());
        // Raised on each call, because sibling controls created since would otherwise cover the
        // drawing.
        rec->overlay->raise();
    }
    return rec->canvas;
}

}  // namespace ui_detail

// What a context draws on. `onCanvas` tells the lasting canvas from a widget being painted; only
// the canvas needs the overlay refreshed afterwards.
struct CDC::Surface {
    HWND__* rec = nullptr;
    bool onCanvas = false;
    std::unique_ptr<QPainter> painter;
    ~Surface() {
        // The painter must finish with the pixmap before the overlay is asked to show it. The
        // window may have gone while the context lived, hence the check that follows.
        painter.reset();
        if (onCanvas && IsLive(rec) && rec->overlay) rec->overlay->update();
    }
};

CDC::CDC() : m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_bkColor(GetSysColor(COLOR_WINDOW)) {}
CDC::~CDC() = default;

void CDC::AttachWindow(CWnd* wnd, bool paint) {
    if (!wnd || !wnd->IsWindow()) return;
    auto surface = std::make_unique<Surface>();
    surface->rec = wnd->m_hWnd;
    // Qt lets a widget be painted only during its paint event, so a paint context made at another
    // time draws on the canvas instead.
    if (paint && surface->rec->painting) {
        surface->painter = std::make_unique<QPainter>(surface->rec->widget.data());
    } else {
        surface->onCanvas = true;
        surface->painter = std::make_unique<QPainter>(&CanvasOf(surface->rec));
    }
    // Lines keep hard pixel edges, without blended neighbours.
    surface->painter->setRenderHint(QPainter::Antialiasing, false);
    m_surface = std::move(surface);
    // Text starts out in the window's own font.
    SelectObject(wnd->GetFont());
}

namespace {

// A created pen wins over the stock one; a pen not created, or deleted while selected, falls back
// to the stock pen. Width 0 is drawn as 1.
QPen PenOf(const CPen* pen, int stock) {
    if (pen && pen->IsCreated()) {
        if (pen->GetStyle() == PS_NULL) return QPen(Qt::NoPen);
        QPen q(ToColor(pen->GetColor()));
        q.setWidth(std::max(1, pen->GetWidth()));
        // Widths are device pixels, as on the window's own surface; a
        // cosmetic pen also takes the painter's fast line drawing.
        q.setCosmetic(true);
        switch (pen->GetStyle()) {
        case PS_DASH: q.setStyle(Qt::DashLine); break;
        case PS_DOT: q.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: q.setStyle(Qt::DashDotLine); break;
        default: q.setStyle(Qt::SolidLine); break;
        }
        return q;
    }
    if (stock == NULL_PEN) return QPen(Qt::NoPen);
    return QPen(stock == WHITE_PEN ? Qt::white : Qt::black);
}

// Follows the same rule as PenOf: the stock brush serves when the selected one has no handle.
QBrush BrushOf(const CBrush* brush, int stock) {
    if (brush && brush->GetSafeHandle()) return QBrush(ToColor(brush->GetColor()));
    if (stock == NULL_BRUSH) return QBrush(Qt::NoBrush);
    return QBrush(stock == BLACK_BRUSH ? Qt::black : Qt::white);
}

}  // namespace

// A null result means a stock pen was in use. Selecting null gives the black pen, whichever stock
// pen came before.
CPen* CDC::SelectObject(CPen* pen) {
    CPen* previous = m_pen;
    m_pen = pen;
    if (!pen) m_stockPen = BLACK_PEN;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* previous = m_brush;
    m_brush = brush;
    if (!brush) m_stockBrush = WHITE_BRUSH;
    return previous;
}

void CDC::SelectStockObject(int index) {
    // Pens and brushes share one range of indexes, so the index alone tells which of the two is
    // replaced; other indexes change nothing.
    if (index == WHITE_PEN || index == BLACK_PEN || index == NULL_PEN) {
        m_pen = nullptr;
        m_stockPen = index;
    } else if (index == WHITE_BRUSH || index == BLACK_BRUSH || index == NULL_BRUSH) {
        m_brush = nullptr;
        m_stockBrush = index;
    }
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint previous = m_position;
    m_position = CPoint(x, y);
    return previous;
}

BOOL CDC::LineTo(int x, int y) {
    if (m_surface) {
        m_surface->painter->setPen(PenOf(m_pen, m_stockPen));
        m_surface->painter->drawLine(m_position.x, m_position.y, x, y);
    }
    // The position moves even when nothing can be drawn, so a chain of LineTo calls stays
    // consistent.
    m_position = CPoint(x, y);
    return m_surface ? TRUE : FALSE;
}

namespace {

// The points of a solid line with each run of points on one column cut to
// that run's first, extreme and last points: on one column the run's
// segments cover exactly the span between its lowest and highest point, so
// the pixels are the same and far fewer segments are stroked (a sensor line
// of thousands of samples drawn over a few hundred columns).
std::vector<QPoint> ColumnRunsCut(const POINT* points, int count) {
    // Heights 3, 5, 9, 1, 2, 4 on one column become 3, 9, 1, 4: first, highest value, lowest
    // value, last. A line that leaves a column and returns to it later starts a new run there.
    std::vector<QPoint> q;
    q.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count;) {
        int last = i;
        int low = i;
        int high = i;
        while (last + 1 < count && points[last + 1].x == points[i].x) {
            ++last;
            if (points[last].y < points[low].y) low = last;
            if (points[last].y > points[high].y) high = last;
        }
        q.emplace_back(points[i].x, points[i].y);
        // The extremes go in the order they occur. The first point is already in, and a point
        // equal to the one just added is skipped, so a run of identical points leaves a single
        // one.
        for (const int k : {std::min(low, high), std::max(low, high), last})
            if (k != i && QPoint(points[k].x, points[k].y) != q.back()) q.emplace_back(points[k].x, points[k].y);
        i = last + 1;
    }
    return q;
}

}  // namespace

// Needs two points or more, and neither uses nor moves the current position.
BOOL CDC::Polyline(const POINT* points, int count) {
    if (!m_surface || !points || count < 2) return FALSE;
    const QPen pen = PenOf(m_pen, m_stockPen);
    std::vector<QPoint> q;
    if (pen.style() == Qt::SolidLine) {
        q = ColumnRunsCut(points, count);
    } else {
        // A pattern's phase runs along every segment: each is kept.
        q.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) q.emplace_back(points[i].x, points[i].y);
    }
    // Points all alike still make a line of their own length.
    if (q.size() == 1) q.push_back(q.front());
    m_surface->painter->setPen(pen);
    m_surface->painter->drawPolyline(q.data(), static_cast<int>(q.size()));
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    if (!m_surface) return FALSE;
    QPainter& p = *m_surface->painter;
    // The outline lies inside the rectangle, as on Windows.
    QRect r(left, top, std::max(0, right - left), std::max(0, bottom - top));
    // The fill goes first so that the outline lies over it. Corners given in reverse order count
    // as size 0 and draw nothing.
    p.fillRect(r, BrushOf(m_brush, m_stockBrush));
    p.setPen(PenOf(m_pen, m_stockPen));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one more column and row than the size passed to drawRect: for 0
    // to 10 a width of 9 marks columns 0 to 9.
    if (r.width() > 0 && r.height() > 0) p.drawRect(r.adjusted(0, 0, -1, -1));
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    if (!m_surface) return FALSE;
    QPainter& p = *m_surface->painter;
    p.setPen(PenOf(m_pen, m_stockPen));
    p.setBrush(BrushOf(m_brush, m_stockBrush));
    // One is taken off each size for the same reason as in Rectangle, to keep the outline inside
    // the right and bottom edges.
    p.drawEllipse(QRect(left, top, std::max(0, right - left - 1), std::max(0, bottom - top - 1)));
    return TRUE;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    if (!rect) return;
    FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

// The colour remains as the background of later opaque text, and is set even without a surface.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    m_bkColor = color;  // as the platform's own does
    if (m_surface) m_surface->painter->fillRect(QRect(x, y, std::max(0, cx), std::max(0, cy)), ToColor(color));
}

// Fills with the brush passed in; the selected brush is neither used nor changed.
int CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (!m_surface || !rect || !brush) return 0;
    m_surface->painter->fillRect(QRect(rect->left, rect->top, std::max(0, static_cast<int>(rect->right - rect->left)),
                                       std::max(0, static_cast<int>(rect->bottom - rect->top))),
                                 ToColor(brush->GetColor()));
    return 1;
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
    if (!m_surface) return FALSE;
    QPainter& p = *m_surface->painter;
    QFont font = CurrentFont(m_font);
    p.setFont(font);
    QFontMetrics fm(font);
    // (x, y) is the top left of the text cell, not the baseline. The same box takes the opaque
    // background, which must be filled before the text.
    QRect box(x, y, fm.horizontalAdvance(ToQt(text)), fm.height());
    if (m_bkMode == OPAQUE) p.fillRect(box, ToColor(m_bkColor));
    p.setPen(ToColor(m_textColor));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ToQt(text));
    return TRUE;
}

int CDC::DrawText(const std::string& text, LPRECT rect, UINT format) {
    if (!rect) return 0;
    QFont font = CurrentFont(m_font);
    QFontMetrics fm(font);
    // Without a surface the answer is the height of one line.
    if (!m_surface) return fm.height();
    QPainter& p = *m_surface->painter;
    p.setFont(font);
    QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // Where formats conflict, centring wins over right and bottom; left and top are what remains
    // when no bit is set.
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    QString shown = (format & DT_NOPREFIX) ? ToQt(text) : StripMnemonic(text);
    // Only the area the laid-out text takes up is filled, not the whole rectangle.
    if (m_bkMode == OPAQUE) p.fillRect(p.boundingRect(box, flags, shown), ToColor(m_bkColor));
    p.setPen(ToColor(m_textColor));
    QRect used;
    p.drawText(box, flags, shown, &used);
    // The height the text really took, so wrapped lines count.
    return used.height();
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    // All bits set marks failure, a value no RGB colour has.
    if (!m_surface) return static_cast<COLORREF>(-1);
    m_surface->painter->setPen(ToColor(color));
    m_surface->painter->drawPoint(x, y);
    return color;
}

// A pen already created must be deleted before it can be given new values.
BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    if (m_created) return FALSE;
    m_style = style;
    m_width = width;
    m_color = color;
    m_created = true;
    return TRUE;
}

// Only the flag is cleared. A context that still has this pen selected draws with its stock pen
// from then on.
BOOL CPen::DeleteObject() {
    if (!m_created) return FALSE;
    m_created = false;
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenLogPixels();
    default: return 0;
    }
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = m_font;
    m_font = font;
    return previous;
}

// Measures the text as one line and without the mnemonic stripping of DrawText, so a prefix
// character adds to the width. No window is needed.
CSize CDC::GetTextExtent(const std::string& text) const {
    QFontMetrics fm(CurrentFont(m_font));
    return CSize(fm.horizontalAdvance(ToQt(text)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRICA* metrics) const {
    if (!metrics) return FALSE;
    QFontMetrics fm(CurrentFont(m_font));
    metrics->tmHeight = fm.height();
    metrics->tmAscent = fm.ascent();
    metrics->tmDescent = fm.descent();
    // The part of the cell beyond the character height: a cell of 16 for a 13-pixel font gives 3.
    // CurrentFont's fonts are sized in pixels, so pixelSize is set.
    metrics->tmInternalLeading = fm.height() - CurrentFont(m_font).pixelSize();
    metrics->tmExternalLeading = fm.leading();
    metrics->tmAveCharWidth = fm.averageCharWidth();
    metrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    COLORREF previous = m_textColor;
    m_textColor = color;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    COLORREF previous = m_bkColor;
    m_bkColor = color;
    return previous;
}

// Text drawing compares the mode with OPAQUE alone; with another value no background is filled.
int CDC::SetBkMode(int mode) {
    int previous = m_bkMode;
    m_bkMode = mode;
    return previous;
}

CClientDC::CClientDC(CWnd* wnd) {
    if (wnd) {
        // Selected before attaching, because AttachWindow returns early for a window not yet
        // created and measuring should still use its font.
        SelectObject(wnd->GetFont());
        AttachWindow(wnd, false);
    }
}

CPaintDC::CPaintDC(CWnd* wnd) {
    if (wnd) AttachWindow(wnd, true);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    if (m_created) return FALSE;
    m_color = color;
    m_created = true;
    return TRUE;
}

// The handle turns null, so drawing with this brush selected falls back to the stock brush.
BOOL CBrush::DeleteObject() {
    if (!m_created) return FALSE;
    m_created = false;
    return TRUE;
}
