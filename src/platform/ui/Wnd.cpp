/*
 * Implements a Windows-style window class on top of Qt widgets. A CWnd is a thin object holding an
 * HWND, and the HWND__ record behind it carries the widget, style, timers, properties and child
 * controls. A handle counts as a window only while its record is in the set of live ones, so calls
 * on a stale handle do nothing or return null, zero or FALSE. SendMessage runs a message at once
 * through WindowProc, which falls back to DefWindowProc for what no handler took. PostMessage
 * queues it as a Qt event instead, and a ceiling can hold queued messages back until they are
 * released.
 */
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/Utf8Cut.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// CWnd objects alive: a handler may delete its own window object (a
// modeless dialog's PostNcDestroy), so WindowProc checks before it touches
// the object again.
std::set<const CWnd*>& LiveObjects() {
    // A function-local static is built on first use, so a CWnd constructed during static
    // initialisation can already register itself here.
    static std::set<const CWnd*> live;
    return live;
}

// Records that exist, kept by address. A handle is looked up here before it is dereferenced, so a
// pointer to a destroyed record is only compared and not read.
std::set<const HWND__*>& LiveRecords() {
    static std::set<const HWND__*> live;
    return live;
}

// A message posted to a window, delivered when the message loop runs.
class PostedMessage final : public QEvent {
public:
    static QEvent::Type Kind() {
        // The type is registered once and kept. Registering on each call would give a new number
        // every time, and the comparison in PostedMessageTarget::event would not match.
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    PostedMessage(HWND hWnd, QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(Kind()), hWnd(hWnd), widget(widget), message(message), wParam(wParam), lParam(lParam) {}
    HWND hWnd;
    // Becomes null when Qt deletes the widget, which lets delivery notice that the window has gone
    // while the message was queued.
    QPointer<QWidget> widget;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages above the ceiling wait here until the filtered pump is over.
struct HeldMessage {
    HWND hWnd;
    QPointer<QWidget> widget;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The highest message number that is delivered now. The starting value is the largest UINT, so
// nothing is held back until SetPostedMessageCeiling lowers it.
UINT g_postedCeiling = ~0u;
std::vector<HeldMessage>& HeldMessages() {
    static std::vector<HeldMessage> held;
    return held;
}

// The single receiver of posted messages for all windows. Because the events belong to this object
// and not to a widget, they outlive the window they were meant for, so delivery has to check the
// window again.
class PostedMessageTarget final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != PostedMessage::Kind()) return QObject::event(e);
        auto* m = static_cast<PostedMessage*>(e);
        // The ceiling is tested at delivery, not at posting, so it also catches messages that were
        // queued before it was lowered. Returning true takes the event off Qt's queue; the copy in
        // HeldMessages is then the only one left.
        if (m->message > g_postedCeiling) {
            HeldMessages().push_back({m->hWnd, m->widget, m->message, m->wParam, m->lParam});
            return true;
        }
        // The window may have gone since: then the message goes with it.
        if (m->widget && IsLive(m->hWnd) && m->hWnd->widget == m->widget)
            CWnd::FromHandle(m->hWnd)->SendMessage(m->message, m->wParam, m->lParam);
        return true;
    }
};

PostedMessageTarget& PostTarget() {
    static PostedMessageTarget* target = new PostedMessageTarget;  // lives with the application
    return *target;
}

const char kRecordProperty[] = "hf_hwnd";

}  // namespace

namespace ui_detail {

// Returns the old ceiling so that a nested pump can put back what it found rather than reset it to
// no limit.
UINT SetPostedMessageCeiling(UINT last) {
    const UINT previous = g_postedCeiling;
    g_postedCeiling = last;
    return previous;
}

// Taken before a filtered pump starts, this count is the index to hand to ReleaseHeldMessages
// afterwards, so that only messages held since then are released.
size_t HeldMessageCount() { return HeldMessages().size(); }

// Queues the held messages from index first onwards again, in their old order. With 2 held before
// a pump and 5 after it, ReleaseHeldMessages(2) posts the last 3 and leaves the first 2 waiting.
// They go to the back of Qt's queue and meet the ceiling again on delivery, so raise it first or
// they are held once more.
void ReleaseHeldMessages(size_t first) {
    std::vector<HeldMessage>& all = HeldMessages();
    if (first >= all.size()) return;
    const auto from = all.begin() + static_cast<std::ptrdiff_t>(first);
    // The tail is copied out and erased before posting, so the list no longer contains a message
    // that is on its way again.
    const std::vector<HeldMessage> held(from, all.end());
    all.erase(from, all.end());
    for (const HeldMessage& m : held)
        QCoreApplication::postEvent(&PostTarget(),
                                    new PostedMessage(m.hWnd, m.widget, m.message, m.wParam, m.lParam));
}

void RegisterRecord(HWND__* rec) { LiveRecords().insert(rec); }
bool IsLive(HWND hWnd) { return hWnd && LiveRecords().count(hWnd) != 0; }

// Stores the record's address on the widget as a plain integer. The property does not keep the
// record alive, which is why RecordOf checks it with IsLive.
void Tag(QWidget* widget, HWND__* rec) {
    widget->setProperty(kRecordProperty, QVariant::fromValue(reinterpret_cast<quintptr>(rec)));
}

// Climbs from the widget through its parents to the nearest tagged one, so an untagged inner
// widget of a control resolves to that control. The search ends at the first tag: if its record is
// dead the answer is null, not the record of a window further up.
HWND__* RecordOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kRecordProperty);
        if (v.isValid()) {
            auto* rec = reinterpret_cast<HWND__*>(v.value<quintptr>());
            return IsLive(rec) ? rec : nullptr;
        }
    }
    return nullptr;
}

}  // namespace ui_detail

// Leaves the live set first, then clears the handle in the objects that still point here. The
// owner is cleared only if it still holds this record, since it may have been attached to another
// window meanwhile.
HWND__::~HWND__() {
    LiveRecords().erase(this);
    if (owner && owner->m_hWnd == this) owner->m_hWnd = nullptr;
    if (own) own->m_hWnd = nullptr;
}

// Searches direct children only. If two share an id, the first in the list wins.
HWND__* HWND__::Child(UINT childId) const {
    for (const auto& c : children)
        if (c->id == childId) return c.get();
    return nullptr;
}

// Sends the parent a WM_COMMAND with the control id in the low word, the notification code in the
// high word and this record as lParam. While programmatic is above zero nothing is sent, so
// changes made by code are not reported as if the user had made them.
void HWND__::Notify(UINT code) {
    if (!parent || programmatic > 0) return;
    CWnd::FromHandle(parent)->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                                          reinterpret_cast<LPARAM>(this));
}

// Fills in the sender fields of the header, so the caller sets only the code and any extra data.
// The call is synchronous, so the header may live on the caller's stack. Unlike Notify, it does
// not look at programmatic.
LRESULT HWND__::NotifyParent(NMHDR& header) {
    if (!parent) return 0;
    header.hwndFrom = this;
    header.idFrom = id;
    return CWnd::FromHandle(parent)->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

// ---------------------------------------------------------------- CWnd

CWnd::CWnd() { LiveObjects().insert(this); }

CWnd::~CWnd() {
    LiveObjects().erase(this);
    // The record may outlive the object or be gone already, so it is checked before it is touched.
    // The window itself is not destroyed here; it only loses its owner.
    if (m_hWnd && IsLive(m_hWnd) && m_hWnd->owner == this) m_hWnd->owner = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) { return IsLive(hWnd) ? hWnd->Object() : nullptr; }

// Ties this object to an existing window. It fails if the object already holds a handle, even a
// stale one, so Detach must come first. A previous owner loses its handle, which keeps a record to
// one owner at a time.
BOOL CWnd::Attach(HWND hWnd) {
    if (m_hWnd || !IsLive(hWnd)) return FALSE;
    if (hWnd->owner && hWnd->owner != this) hWnd->owner->m_hWnd = nullptr;
    hWnd->owner = this;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (IsLive(h) && h->owner == this) h->owner = nullptr;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent || !IsLive(parent->m_hWnd)) return FALSE;
    HWND__* child = parent->m_hWnd->Child(id);
    if (!child) return FALSE;
    // A repeated call for the same control succeeds. Without this test Attach would refuse it,
    // because m_hWnd is already set.
    if (m_hWnd == child) return TRUE;
    return Attach(child);
}

BOOL CWnd::IsWindow() const { return IsLive(m_hWnd) && m_hWnd->widget; }

void CWnd::SetWindowText(const std::string& text) {
    if (!IsWindow()) return;
    if (m_hWnd->isDialog) {
        m_hWnd->text = text;
        m_hWnd->widget->setWindowTitle(ToQt(text));
    } else {
        SetControlText(m_hWnd, text);
    }
}

void CWnd::GetWindowText(std::string& text) const {
    text.clear();
    if (!IsWindow()) return;
    text = m_hWnd->isDialog ? m_hWnd->text : GetControlText(m_hWnd);
}

int CWnd::GetWindowText(LPSTR buffer, int maxCount) const {
    if (!buffer || maxCount <= 0) return 0;
    std::string text;
    GetWindowText(text);
    return static_cast<int>(Utf8CopyCut(buffer, static_cast<size_t>(maxCount), text));
}

// The length is in bytes of the string, not characters, so a UTF-8 text with accents counts higher
// than what is seen on screen.
int CWnd::GetWindowTextLength() const {
    std::string text;
    GetWindowText(text);
    return static_cast<int>(text.size());
}

// For a top-level window the rectangle includes the frame, while Qt's geometry is the client area,
// so the insets are taken off. With insets of 4 left, 23 top, 4 right and 4 bottom,
// MoveWindow(100, 100, 300, 200) gives a client area of 292 by 173 at (104, 123). Child
// coordinates are passed on as they are, relative to the parent.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    if (!IsWindow()) return;
    QWidget* w = m_hWnd->widget;
    if (m_hWnd->TopLevel()) {
        CRect in = FrameInsets();
        int cw = std::max(0, width - in.left - in.right);
        int ch = std::max(0, height - in.top - in.bottom);
        // A window without a sizing border is locked to its size. The new fixed size must be set
        // before the geometry, because Qt would otherwise clamp the geometry to the previous fixed
        // size.
        if (!(m_hWnd->style & WS_THICKFRAME)) w->setFixedSize(cw, ch);
        w->setGeometry(x + in.left, y + in.top, cw, ch);
    } else if (m_hWnd->kind == DlgCtl::ComboBox) {
        // The height of a combo box row is that of its drop-down list; the
        // box itself keeps the height its font gives it.
        w->setGeometry(x, y, std::max(0, width), w->height());
    } else {
        w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    if (repaint) w->update();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow()) return FALSE;
    CRect now;
    GetWindowRect(now);
    // GetWindowRect answers in screen coordinates, but MoveWindow expects a child's position in
    // its parent's client area. Without the conversion, SWP_NOMOVE would shift the child by the
    // parent's position on screen.
    if (GetParent() && !m_hWnd->TopLevel()) GetParent()->ScreenToClient(now);
    if (flags & SWP_NOMOVE) {
        x = now.left;
        y = now.top;
    }
    if (flags & SWP_NOSIZE) {
        cx = now.Width();
        cy = now.Height();
    }
    // Moving is skipped only when both flags are set; with one of them, the current position or
    // size filled in above is passed along unchanged.
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) MoveWindow(x, y, cx, cy, !(flags & SWP_NOREDRAW));
    if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CWnd::IsIconic() const { return IsWindow() && m_hWnd->widget->isMinimized(); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    if (!IsWindow()) return nullptr;
    HICON previous = m_hWnd->icons[bigIcon ? 1 : 0];
    m_hWnd->icons[bigIcon ? 1 : 0] = icon;
    return previous;
}

HICON CWnd::GetIcon(BOOL bigIcon) const { return IsWindow() ? m_hWnd->icons[bigIcon ? 1 : 0] : nullptr; }

BOOL CWnd::SetProp(const std::string& name, LPVOID data) {
    if (!IsWindow()) return FALSE;
    m_hWnd->props[name] = data;
    return TRUE;
}

LPVOID CWnd::GetProp(const std::string& name) const {
    if (!IsWindow()) return nullptr;
    auto it = m_hWnd->props.find(name);
    return it == m_hWnd->props.end() ? nullptr : it->second;
}

LPVOID CWnd::RemoveProp(const std::string& name) {
    if (!IsWindow()) return nullptr;
    auto it = m_hWnd->props.find(name);
    if (it == m_hWnd->props.end()) return nullptr;
    LPVOID data = it->second;
    m_hWnd->props.erase(it);
    return data;
}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    // The defaults: window colours for an edit, the dialog's face for the rest.
    static CBrush window(GetSysColor(COLOR_WINDOW));
    // The brushes are static because their handles are returned and must stay valid after the
    // call.
    static CBrush face(GetSysColor(COLOR_BTNFACE));
    bool edit = ctlColor == CTLCOLOR_EDIT;
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE));
    return edit ? window.GetSafeHandle() : face.GetSafeHandle();
}

void CWnd::GetWindowRect(LPRECT rect) const {
    if (!rect) return;
    *rect = CRect();
    if (!IsWindow()) return;
    QWidget* w = m_hWnd->widget;
    if (m_hWnd->TopLevel()) {
        QRect g = w->geometry();
        // Adds back the insets that MoveWindow takes off, so a rectangle read here can be passed
        // to MoveWindow and leaves a top-level window where it was.
        CRect in = FrameInsets();
        *rect = CRect(g.x() - in.left, g.y() - in.top, g.x() + g.width() + in.right, g.y() + g.height() + in.bottom);
    } else {
        QPoint p = w->mapToGlobal(QPoint(0, 0));
        *rect = CRect(p.x(), p.y(), p.x() + w->width(), p.y() + w->height());
    }
}

void CWnd::GetClientRect(LPRECT rect) const {
    if (!rect) return;
    *rect = CRect();
    if (IsWindow()) *rect = CRect(0, 0, m_hWnd->widget->width(), m_hWnd->widget->height());
}

void CWnd::ScreenToClient(LPPOINT point) const {
    if (!point || !IsWindow()) return;
    QPoint p = m_hWnd->widget->mapFromGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
}

void CWnd::ScreenToClient(LPRECT rect) const {
    if (!rect) return;
    POINT tl{rect->left, rect->top};
    POINT br{rect->right, rect->bottom};
    ScreenToClient(&tl);
    ScreenToClient(&br);
    *rect = CRect(tl.x, tl.y, br.x, br.y);
}

void CWnd::ClientToScreen(LPPOINT point) const {
    if (!point || !IsWindow()) return;
    QPoint p = m_hWnd->widget->mapToGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
}

void CWnd::ClientToScreen(LPRECT rect) const {
    if (!rect) return;
    POINT tl{rect->left, rect->top};
    POINT br{rect->right, rect->bottom};
    ClientToScreen(&tl);
    ClientToScreen(&br);
    *rect = CRect(tl.x, tl.y, br.x, br.y);
}

// Centres over the alternate owner, else the parent, else the screen; an owner that is not visible
// is ignored. For an area from 200 to 1000 and a window 300 wide, x is 200 + (800 - 300) / 2 =
// 450. Negative results become 0, so the caption of a window larger than its owner stays reachable
// at the top left.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (!IsWindow() || !m_hWnd->TopLevel()) return;
    CRect area(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    CWnd* over = alternateOwner ? alternateOwner : GetParent();
    if (over && over->IsWindow() && over->IsWindowVisible()) over->GetWindowRect(area);
    CRect mine;
    GetWindowRect(mine);
    int x = area.left + (area.Width() - mine.Width()) / 2;
    int y = area.top + (area.Height() - mine.Height()) / 2;
    MoveWindow(std::max(0, x), std::max(0, y), mine.Width(), mine.Height(), FALSE);
}

BOOL CWnd::ShowWindow(int cmdShow) {
    if (!IsWindow()) return FALSE;
    QWidget* w = m_hWnd->widget;
    // The result is the state before the call. It reflects the widget's own hidden flag, so a
    // child that is shown inside a hidden dialog counts as visible here, unlike in
    // IsWindowVisible.
    BOOL wasVisible = !w->isHidden();
    switch (cmdShow) {
    case SW_HIDE: w->hide(); break;
    case SW_MINIMIZE: w->showMinimized(); break;
    default:
        w->show();
        if (m_hWnd->TopLevel() && cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE) {
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
            w->activateWindow();
        }
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    if (!IsWindow()) return FALSE;
    QWidget* w = m_hWnd->widget;
    return m_hWnd->TopLevel() ? w->isVisible() : (!w->isHidden() && w->parentWidget() && w->parentWidget()->isVisible());
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!IsWindow()) return FALSE;
    // Returns whether the window was disabled before, not whether the call worked.
    BOOL wasDisabled = !IsWindowEnabled();
    m_hWnd->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    if (!IsWindow()) return FALSE;
    QWidget* w = m_hWnd->widget;
    // Measured against the parent, so a control reports its own state: it still counts as enabled
    // while the whole dialog is disabled.
    return w->parentWidget() ? w->isEnabledTo(w->parentWidget()) : w->isEnabled();
}

void CWnd::Invalidate(BOOL) {
    if (IsWindow()) m_hWnd->widget->update();
}

void CWnd::UpdateWindow() {
    // Paints what waits to be painted, and only that, as the system does: a
    // window with nothing invalid is left as it is. Qt keeps the waiting
    // paints of a whole window as one request of its top-level widget.
    if (IsWindow() && m_hWnd->widget->isVisible())
        QCoreApplication::sendPostedEvents(m_hWnd->widget->window(), QEvent::UpdateRequest);
}

void CWnd::SetRedraw(BOOL redraw) {
    if (IsWindow()) m_hWnd->widget->setUpdatesEnabled(redraw != FALSE);
}

DWORD CWnd::GetStyle() const {
    if (!IsWindow()) return 0;
    // The visible and disabled bits in the stored style may be out of date, so they are dropped
    // and worked out again from the widget.
    DWORD style = m_hWnd->style & ~(WS_VISIBLE | WS_DISABLED | WS_HIDDEN);
    if (!m_hWnd->widget->isHidden()) style |= WS_VISIBLE;
    if (!IsWindowEnabled()) style |= WS_DISABLED;
    return style;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    if (!IsWindow() || !font || !font->GetSafeHandle()) return;
    LOGFONTA lf{};
    font->GetLogFont(&lf);
    // The window keeps its own copy, rebuilt from the font's description, so the caller's CFont
    // need not live as long as the window.
    auto copy = std::make_unique<CFont>();
    copy->CreateFontIndirect(&lf);
    m_hWnd->fontObject = std::move(copy);
    m_hWnd->font = QFontOf(*font);
    if (m_hWnd->isDialog)
        m_hWnd->widget->setFont(m_hWnd->font);
    else
        ApplyFont(m_hWnd, m_hWnd->font);
    if (redraw) m_hWnd->widget->update();
}

CFont* CWnd::GetFont() const { return IsWindow() ? m_hWnd->fontObject.get() : nullptr; }

CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    if (IsWindow()) {
        QWidget* w = m_hWnd->widget;
        if (QWidget* top = w->window(); top && top->isVisible() && !top->isActiveWindow()) {
            top->activateWindow();
            // activateWindow only asks the window system, which may answer later. Setting Qt's
            // active window directly lets the setFocus below take effect at once, so that GetFocus
            // sees it.
            QApplication::setActiveWindow(top);
        }
        w->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

CWnd* CWnd::GetFocus() {
    if (!QApplication::instance()) return nullptr;
    QWidget* w = QApplication::focusWidget();
    // Qt's focus may sit on an inner part of a control, so the record is looked up through the
    // parents.
    HWND__* rec = w ? RecordOf(w) : nullptr;
    return rec ? rec->Object() : nullptr;
}

CWnd* CWnd::GetParent() const {
    if (!IsWindow()) return nullptr;
    if (m_hWnd->parent) return m_hWnd->parent->Object();
    // A dialog without a parent record answers with its owner, which CenterWindow relies on to
    // place it.
    if (m_hWnd->isDialog && m_hWnd->dialog) return m_hWnd->dialog->GetOwner();
    return nullptr;
}

int CWnd::GetDlgCtrlID() const { return IsWindow() ? static_cast<int>(m_hWnd->id) : 0; }

CWnd* CWnd::GetDlgItem(int id) const {
    if (!IsWindow()) return nullptr;
    HWND__* child = m_hWnd->Child(static_cast<UINT>(id));
    return child ? child->Object() : nullptr;
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, std::string& text) const {
    text.clear();
    if (CWnd* c = GetDlgItem(id)) c->GetWindowText(text);
    return static_cast<int>(text.size());
}

int CWnd::GetDlgItemText(int id, LPSTR buffer, int maxCount) const {
    if (CWnd* c = GetDlgItem(id)) return c->GetWindowText(buffer, maxCount);
    // With no such control the buffer is still ended, so the caller reads an empty string rather
    // than old contents.
    if (buffer && maxCount > 0) buffer[0] = '\0';
    return 0;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    char buf[16];
    if (isSigned)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else
        std::snprintf(buf, sizeof buf, "%u", value);
    SetDlgItemText(id, buf);
}

// Reads a whole number strictly: "12x", an empty text or a value out of range gives 0 with
// translated FALSE. As 0 is also a valid value, only translated tells the two apart. Signed "-5"
// is read as 5 with the negative flag and returned as 0xFFFFFFFB, which the caller casts to int.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    if (translated) *translated = FALSE;
    CWnd* c = GetDlgItem(id);
    if (!c) return 0;
    std::string text;
    c->GetWindowText(text);
    // Blanks around, an optional minus sign when signed, then only digits.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    size_t digits = i;
    unsigned long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        // Testing after each digit keeps v far below the limit of its 64-bit type, however long
        // the text is.
        if (v > 0xFFFFFFFFull) return 0;
        ++i;
    }
    // No digit was read, as for a blank text or a lone minus sign.
    if (i == digits) return 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i != text.size()) return 0;
    if (isSigned) {
        // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
        if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    }
    if (translated) *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check); }

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* c = GetDlgItem(id);
    return c ? static_cast<UINT>(c->SendMessage(BM_GETCHECK)) : 0;
}

// Checks one control and clears the others whose ids lie in the range, both ends included. With
// 10, 12 and 11, control 11 is checked while 10 and 12 are cleared. A checkId outside the range
// clears them all.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    if (!IsWindow()) return;
    for (const auto& c : m_hWnd->children) {
        int id = static_cast<int>(c->id);
        if (id >= firstId && id <= lastId && c->Object())
            c->Object()->SendMessage(BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Returns the first checked control in child order, which need not be the lowest id, or 0 if none
// is checked.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    if (!IsWindow()) return 0;
    for (const auto& c : m_hWnd->children) {
        int id = static_cast<int>(c->id);
        if (id >= firstId && id <= lastId && c->Object() && c->Object()->SendMessage(BM_GETCHECK) == BST_CHECKED)
            return id;
    }
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* c = GetDlgItem(id);
    return c ? c->SendMessage(message, wParam, lParam) : 0;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC callback) {
    if (!IsWindow()) return 0;
    // A timer with the same id is replaced, as its entry and its QTimer must not be left running
    // beside the new one.
    KillTimer(id);
    HWND__::Timer t;
    t.interval = elapseMs;
    t.proc = callback;
    // In test mode the timer is recorded but no clock runs, so it does not fire by itself.
    if (!TestMode()) {
        HWND hWnd = m_hWnd;
        t.timer = new QTimer(m_hWnd->widget);
        t.timer->setInterval(static_cast<int>(std::min<UINT>(elapseMs, 0x7FFFFFFF)));
        // The handle is captured, not this object, because the window may be attached to another
        // CWnd by the time the timer fires. Record and entry are looked up afresh on each tick,
        // and nothing is touched after the callback, which may kill the timer or destroy the
        // window.
        QObject::connect(t.timer, &QTimer::timeout, t.timer, [hWnd, id] {
            if (!IsLive(hWnd)) return;
            auto it = hWnd->timers.find(id);
            if (it == hWnd->timers.end()) return;
            if (it->second.proc)
                it->second.proc(hWnd, WM_TIMER, id, 0);
            else
                CWnd::FromHandle(hWnd)->SendMessage(WM_TIMER, id, 0);
        });
        t.timer->start();
    }
    m_hWnd->timers[id] = t;
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    if (!IsWindow()) return FALSE;
    auto it = m_hWnd->timers.find(id);
    if (it == m_hWnd->timers.end()) return FALSE;
    if (it->second.timer) {
        it->second.timer->stop();
        // A timer is often killed from its own callback, while Qt is still inside its timeout
        // signal. Deleting it there directly would destroy the object in use, so deletion waits
        // for the event loop.
        it->second.timer->deleteLater();
    }
    m_hWnd->timers.erase(it);
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow()) return 0;
    // The message goes to the object the record names now, which need not be the one the call was
    // made on, so a subclassing object gets its handlers called.
    CWnd* target = FromHandle(m_hWnd);
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}

// TRUE means queued, not handled. The message runs when the event loop does, so anything wParam or
// lParam points to must stay valid until then.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow()) return FALSE;
    QCoreApplication::postEvent(&PostTarget(), new PostedMessage(m_hWnd, m_hWnd->widget, message, wParam, lParam));
    return TRUE;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return GetMessageService().ShowMessage(text ? text : "", caption ? caption : GetAppTitle(), type);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    if (!IsWindow() || !m_hWnd->isDialog || !m_hWnd->systemMenu) return nullptr;
    if (revert) {
        // Empties the menu from position 0, as the remaining items move up, and puts back the
        // single Close entry. The menu object stays the same, so a pointer obtained earlier
        // remains usable.
        CMenu& menu = *m_hWnd->systemMenu;
        while (menu.GetMenuItemCount() > 0) menu.DeleteMenu(0, MF_BYPOSITION);
        menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
        return nullptr;
    }
    return m_hWnd->systemMenu.get();
}

CDC* CWnd::GetDC() {
    if (!IsWindow()) return nullptr;
    // The record owns the context until ReleaseDC deletes it. The list holds pointers, so contexts
    // handed out earlier stay valid when it grows.
    m_hWnd->dcs.push_back(std::make_unique<CClientDC>(this));
    return m_hWnd->dcs.back().get();
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!IsWindow() || !dc) return 0;
    auto& dcs = m_hWnd->dcs;
    for (auto it = dcs.begin(); it != dcs.end(); ++it)
        if (it->get() == dc) {
            dcs.erase(it);
            return 1;
        }
    return 0;
}

BOOL CWnd::SaveScreenshot(const std::string& pngPath) const {
    if (!IsWindow()) return FALSE;
    QWidget* w = m_hWnd->widget;
    if (!w->isVisible()) PumpMessages();
    QPixmap client = w->grab();
    if (!m_hWnd->TopLevel()) return client.save(ToQt(pngPath), "PNG") ? TRUE : FALSE;
    // A dialog gets the frame and the caption the offscreen platform lacks.
    CRect in = FrameInsets();
    // The picture is the client area plus the insets: 292 by 173 with insets of 4, 23, 4 and 4
    // gives 300 by 200.
    QPixmap framed(client.width() + in.left + in.right, client.height() + in.top + in.bottom);
    framed.fill(QColor(0, 84, 153));
    QPainter p(&framed);
    QFont captionFont = m_hWnd->font;
    captionFont.setBold(true);
    p.setFont(captionFont);
    p.setPen(Qt::white);
    p.drawText(QRect(in.left + 4, 0, framed.width() - 8, in.top), Qt::AlignVCenter | Qt::AlignLeft,
               ToQt(m_hWnd->text));
    if (CloseEnabled(m_hWnd)) p.drawText(QRect(0, 0, framed.width() - 6, in.top), Qt::AlignVCenter | Qt::AlignRight, "X");
    p.drawPixmap(in.left, in.top, client);
    p.end();
    return framed.save(ToQt(pngPath), "PNG") ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (!IsWindow()) return FALSE;
    DestroyRecord(m_hWnd);
    return TRUE;
}

// Commands and notifications go to their own virtual handlers; other messages try the message map
// first and then the switch below. The current message is kept for Default() and saved on entry,
// because a handler may send further messages that pass through here before it returns.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    UINT savedMessage = m_currentMessage;
    WPARAM savedW = m_currentWParam;
    LPARAM savedL = m_currentLParam;
    m_currentMessage = message;
    m_currentWParam = wParam;
    m_currentLParam = lParam;
    LRESULT result = 0;
    bool handled = true;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) result = DefWindowProc(message, wParam, lParam);
    } else if (message == WM_NOTIFY) {
        if (!OnNotify(wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    } else if (const MessageMapBase* map = GetMessageMap(); map && map->Dispatch(this, message, wParam, lParam, result)) {
        // handled by the map
    } else {
        switch (message) {
        case WM_TIMER: OnTimer(wParam); break;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            // For a spin button the pointer is the spin's own object, as on Windows.
            auto* bar = static_cast<CScrollBar*>(static_cast<void*>(FromHandle(reinterpret_cast<HWND>(lParam))));
            if (message == WM_HSCROLL)
                OnHScroll(LOWORD(wParam), HIWORD(wParam), bar);
            else
                OnVScroll(LOWORD(wParam), HIWORD(wParam), bar);
            break;
        }
        case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
        case WM_CLOSE: OnClose(); break;
        case WM_DESTROY: OnDestroy(); break;
        case WM_PAINT: OnPaint(); break;
        // The low word is the width and the high word the height: an lParam of 0x00C8012C means
        // 300 by 200.
        case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); break;
        case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
        default: handled = false; break;
        }
        if (!handled) result = DefWindowProc(message, wParam, lParam);
    }
    // A handler may have deleted this object, so the members are restored only if it is still
    // registered. The result is a local and can be returned either way.
    if (LiveObjects().count(this)) {
        m_currentMessage = savedMessage;
        m_currentWParam = savedW;
        m_currentLParam = savedL;
    }
    return result;
}

// A control's notification to a dialog whose data exchange runs is taken
// and dropped (see CDialog::UpdateData); commands without a control (menus,
// the keyboard) still go through.
static bool ExchangeRuns(HWND__* rec) { return IsLive(rec) && rec->exchanging > 0; }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // TRUE marks the command as handled, so WindowProc does not pass it to DefWindowProc either. A
    // non-zero lParam is what shows that a control sent it.
    if (lParam && ExchangeRuns(m_hWnd)) return TRUE;
    LRESULT result = 0;
    const MessageMapBase* map = GetMessageMap();
    return map && map->Dispatch(this, WM_COMMAND, wParam, lParam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (ExchangeRuns(m_hWnd)) {
        if (result) *result = 0;
        return TRUE;
    }
    LRESULT r = 0;
    const MessageMapBase* map = GetMessageMap();
    if (!map || !map->Dispatch(this, WM_NOTIFY, wParam, lParam, r)) return FALSE;
    if (result) *result = r;
    return TRUE;
}

void CWnd::OnSysCommand(UINT id, LPARAM) {
    // The low four bits are masked off because the system may use them: 0xF063 still counts as
    // SC_CLOSE, 0xF060. Closing goes through WM_CLOSE, so a handler for that message can keep the
    // window open.
    if ((id & 0xFFF0) == SC_CLOSE && IsWindow() && CloseEnabled(m_hWnd)) SendMessage(WM_CLOSE);
}

void CWnd::OnClose() { DestroyWindow(); }

// Lets a handler pass on the message it is handling with its original parameters, as WindowProc
// stored them.
LRESULT CWnd::Default() { return DefWindowProc(m_currentMessage, m_currentWParam, m_currentLParam); }

// Handles text and font messages for all windows, then offers the rest to the control's own code.
// A dialog has no such step and answers 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow()) return 0;
    switch (message) {
    case WM_SETTEXT:
        SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXTLENGTH: return GetWindowTextLength();
    case WM_GETTEXT: return GetWindowText(reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_SETFONT: {
        // The handle is that of a CFont (see CFont::m_hObject).
        if (!wParam) return 0;
        CFont temp;
        LOGFONTA lf{};
        CFont probe;
        probe.m_hObject = reinterpret_cast<HFONT>(wParam);
        probe.GetLogFont(&lf);
        // The probe only borrowed the sender's handle to read its description, so it gives the
        // handle up before it goes out of scope.
        probe.m_hObject = nullptr;
        temp.CreateFontIndirect(&lf);
        SetFont(&temp, static_cast<BOOL>(lParam));
        return 0;
    }
    case WM_GETFONT: return m_hWnd->fontObject ? reinterpret_cast<LRESULT>(m_hWnd->fontObject->GetSafeHandle()) : 0;
    default: break;
    }
    if (!m_hWnd->isDialog) {
        bool handled = false;
        LRESULT r = ControlMessage(m_hWnd, message, wParam, lParam, handled);
        if (handled) return r;
    }
    return 0;
}
