// The tab control over a Qt tab bar with a frame drawn below it.
#include "platform/ui/TabCtrl.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QVariant>

#include <algorithm>

#include "platform/Utf8Cut.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// The height of the row of tabs; it follows the font only, so that the
// display area is known before any tab is added or the window is shown.
int BarHeight(const QWidget* w) { return QFontMetrics(w->font()).height() + 8; }

// The display area's distance from the window's edges.
QMargins DisplayMargins(const QWidget* w) { return QMargins(4, BarHeight(w) + 2, 4, 4); }

// The tab bar is a direct child of this frame, and BarOf relies on that to find it again. The
// frame places the bar and paints the border itself, both from BarHeight, so the two stay aligned.
class TabFrame final : public QWidget {
public:
    explicit TabFrame(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
        // The bar's own base line is off because paintEvent draws the frame edge that the tabs
        // stand on.
        m_bar->setDrawBase(false);
        m_bar->setExpanding(false);
    }
    QTabBar* Bar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent*) override { PlaceBar(); }
    void changeEvent(QEvent* e) override {
        // A new font changes BarHeight without a resize event, so the bar has to be placed again
        // here.
        if (e->type() == QEvent::FontChange) PlaceBar();
        QWidget::changeEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionTabWidgetFrame option;
        option.initFrom(this);
        // The frame starts on the bar's last pixel row, so the tabs touch it: with a font height
        // of 16 the bar covers rows 0 to 23 and the frame begins at row 23.
        const int top = BarHeight(this) - 1;
        option.rect = QRect(0, top, width(), height() - top);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, this);
    }

private:
    void PlaceBar() { m_bar->setGeometry(2, 0, std::max(0, width() - 4), BarHeight(this)); }
    QTabBar* m_bar;
};

// Null before the window exists or after it is gone; each method below checks for that first.
QTabBar* BarOf(const CWnd* wnd) {
    return wnd->IsWindow() ? wnd->m_hWnd->widget->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

namespace ui_detail {

QWidget* CreateTabWidget(HWND__* rec, QWidget* parent) {
    auto* frame = new TabFrame(parent);
    // Qt also emits currentChanged when code inserts, removes or selects a tab; the counter keeps
    // those from reaching the parent as a user's choice. With the frame as context, the connection
    // ends with it.
    QObject::connect(frame->Bar(), &QTabBar::currentChanged, frame, [rec](int) {
        if (rec->programmatic > 0) return;
        NMHDR header{};
        header.code = TCN_SELCHANGE;
        rec->NotifyParent(header);
    });
    return frame;
}

}  // namespace ui_detail

int CTabCtrl::InsertItem(int item, LPCSTR text) {
    QTabBar* bar = BarOf(this);
    if (!bar || item < 0) return -1;
    Quiet q(m_hWnd);
    // An index past the end appends: item 9 with three tabs becomes 3, and 3 is returned.
    return bar->insertTab(std::min(item, bar->count()), ToQt(text ? text : ""));
}

BOOL CTabCtrl::DeleteItem(int item) {
    QTabBar* bar = BarOf(this);
    if (!bar || item < 0 || item >= bar->count()) return FALSE;
    Quiet q(m_hWnd);
    bar->removeTab(item);
    return TRUE;
}

int CTabCtrl::GetItemCount() const {
    QTabBar* bar = BarOf(this);
    return bar ? bar->count() : 0;
}

BOOL CTabCtrl::GetItem(int item, TCITEM* tcItem) const {
    QTabBar* bar = BarOf(this);
    if (!bar || !tcItem || item < 0 || item >= bar->count()) return FALSE;
    if ((tcItem->mask & TCIF_TEXT) && tcItem->pszText && tcItem->cchTextMax > 0)
        Utf8CopyCut(tcItem->pszText, static_cast<size_t>(tcItem->cchTextMax), FromQt(bar->tabText(item)));
    // A tab whose data was never set yields 0.
    if (tcItem->mask & TCIF_PARAM) tcItem->lParam = static_cast<LPARAM>(bar->tabData(item).toLongLong());
    return TRUE;
}

BOOL CTabCtrl::SetItem(int item, TCITEM* tcItem) {
    QTabBar* bar = BarOf(this);
    if (!bar || !tcItem || item < 0 || item >= bar->count()) return FALSE;
    Quiet q(m_hWnd);
    if (tcItem->mask & TCIF_TEXT) bar->setTabText(item, ToQt(tcItem->pszText ? tcItem->pszText : ""));
    if (tcItem->mask & TCIF_PARAM) bar->setTabData(item, QVariant::fromValue(static_cast<qlonglong>(tcItem->lParam)));
    return TRUE;
}

int CTabCtrl::GetCurSel() const {
    QTabBar* bar = BarOf(this);
    return bar ? bar->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int item) {
    QTabBar* bar = BarOf(this);
    if (!bar || item < 0 || item >= bar->count()) return -1;
    Quiet q(m_hWnd);
    const int previous = bar->currentIndex();
    // Selecting the current tab again changes nothing and returns its own index.
    bar->setCurrentIndex(item);
    return previous;
}

// With a font height of 16 the margins are 4, 26, 4, 4: the window 0,0,200,100 gives the display
// area 4,26,196,96, and `larger` reverses it. Nothing is clamped, so a tiny rectangle can come out
// inverted.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
    if (!rect || !IsWindow()) return;
    const QMargins m = DisplayMargins(m_hWnd->widget);
    const int sign = larger ? -1 : 1;
    rect->left += sign * m.left();
    rect->top += sign * m.top();
    rect->right -= sign * m.right();
    rect->bottom -= sign * m.bottom();
}
