/*
 * Drives dialogs from test code: queued scripts take the place of a user, and a driver registered
 * during static initialisation runs one script for each modal dialog handed to it. A script
 * receives a DialogTester, whose action methods look a control up by id, return false if a user
 * could not act on it, and otherwise work its Qt widget and pump messages, so that handlers have
 * run by the time the call returns. The query methods read the same control records without
 * pumping. The script queue and the problem list are shared by the whole process; a test must
 * therefore queue scripts in the order the dialogs open, and collect the problems itself.
 */
#include "platform/ui/DialogTester.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>

#include <cctype>
#include <cstdio>
#include <deque>

#include "platform/ui/Controls.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// Built on first use, so a call from another file's static initialiser finds a constructed queue.
// The front belongs to the next modal dialog to open.
std::deque<DialogTester::Script>& Scripts() {
    static std::deque<DialogTester::Script> scripts;
    return scripts;
}

std::vector<std::string>& Problems() {
    static std::vector<std::string> problems;
    return problems;
}

// A null name is replaced because a std::string must not be built from a null pointer.
std::string NameOf(const CDialog& dialog) {
    const char* name = dialog.GetTemplate().name;
    return name ? name : "(unnamed dialog)";
}

// Printed at once as well as stored, so the message is seen even when the test does not call
// TakeProblems.
void AddProblem(const std::string& problem) {
    std::fprintf(stderr, "dialog harness: %s\n", problem.c_str());
    Problems().push_back(problem);
}

class ScriptedModalDriver final : public IModalDriver {
public:
    void ReportProblem(const std::string& problem) override { AddProblem(problem); }
    // Runs the next script to its end inside this call. Whatever the script does, a dialog still
    // open afterwards is cancelled, so the code that opened it goes on.
    void RunModal(CDialog& dialog) override {
        // Taken before the script runs, because the script may destroy the window. IsLive must be
        // asked before rec->ended is read.
        HWND rec = dialog.m_hWnd;
        // With no script nothing would end the dialog, so it is reported and cancelled rather than
        // left to block the test.
        if (Scripts().empty()) {
            AddProblem("modal dialog " + NameOf(dialog) + " opened without a script");
            dialog.EndDialog(IDCANCEL);
            return;
        }
        // Moved out and popped before it runs, since the script may open another modal dialog and
        // re-enter this method. With A and B queued, A runs while B is already at the front for
        // the dialog that A opens.
        DialogTester::Script script = std::move(Scripts().front());
        Scripts().pop_front();
        {
            DialogTester tester(dialog);
            script(tester);
        }
        // Handlers still waiting in the message queue may end the dialog, so they run before it is
        // judged to be left open.
        PumpMessages();
        if (IsLive(rec) && !rec->ended) {
            AddProblem("modal dialog " + NameOf(dialog) + " left open by its script");
            dialog.EndDialog(IDCANCEL);
        }
    }
};

// Linking the harness puts the layer into test mode for the whole process.
struct InstallDriver {
    InstallDriver() {
        // Static because SetModalDriver gets a bare pointer, which has to outlive this
        // constructor.
        static ScriptedModalDriver driver;
        SetModalDriver(&driver);
    }
} g_installDriver;

// isHidden looks at the widget's own hidden state, not at whether it is on screen, so a control of
// a dialog that has not been shown still counts as usable. isEnabled is also false when a parent
// is disabled.
bool Usable(HWND rec) {
    return rec && rec->widget && !rec->widget->isHidden() && rec->widget->isEnabled();
}

}  // namespace

void DialogTester::OnNextModal(Script script) { Scripts().push_back(std::move(script)); }

// With B already queued, passing A gives the order A, B: this dialog takes A, and a dialog opened
// by A takes B.
INT_PTR DialogTester::RunModal(CDialog& dialog, Script script) {
    // Scripts queued before this call belong to dialogs that this one opens.
    Scripts().push_front(std::move(script));
    return dialog.DoModal();
}

// A script leaves the queue before it runs, so the running one is not counted. A count above zero
// at the end of a test means that a dialog it prepared for did not open.
int DialogTester::PendingScripts() { return static_cast<int>(Scripts().size()); }

// The swap leaves the shared list empty, so a problem is handed out once and does not leak into
// the next test.
std::vector<std::string> DialogTester::TakeProblems() {
    std::vector<std::string> out;
    out.swap(Problems());
    return out;
}

DialogTester::DialogTester(CWnd& dialog) : m_wnd(dialog) {}

// A window can still be live after its dialog has ended, so both states are tested.
bool DialogTester::IsOpen() const {
    HWND rec = m_wnd.m_hWnd;
    return IsLive(rec) && rec->widget && !rec->ended;
}

// Looked up afresh on each call, so the tester holds no control record that could outlast the
// window.
HWND DialogTester::Control(int id) const {
    HWND rec = m_wnd.m_hWnd;
    return IsLive(rec) ? rec->Child(static_cast<UINT>(id)) : nullptr;
}

void DialogTester::Pump() { PumpMessages(); }

// True means that the user could make the click, not that the control's handler ran.
bool DialogTester::Click(int id) {
    HWND c = Control(id);
    if (!IsOpen() || !Usable(c)) return false;
    if (c->kind == DlgCtl::Static) {
        // Without SS_NOTIFY a static control sends its parent no click notifications.
        if (!(c->style & SS_NOTIFY)) return false;
        c->Notify(STN_CLICKED);
    } else if (auto* b = qobject_cast<QAbstractButton*>(c->widget.data())) {
        // A click takes the focus first: the edit that had it hears of it.
        if (b->focusPolicy() != Qt::NoFocus) CWnd::FromHandle(c)->SetFocus();
        // The handler for the lost focus may have closed the dialog or disabled this button. The
        // user's click still happened, so the result is true although the button is not pressed.
        if (!IsLive(c) || !c->widget || !c->widget->isEnabled()) return true;
        b->click();
    } else {
        return false;
    }
    Pump();
    return true;
}

namespace {

// The key of a printable ASCII character has its code, a letter's upper case.
int KeyOf(char c) {
    // The cast comes first because toupper is undefined for negative values. For example 'a'
    // (0x61) gives 0x41, which is Qt::Key_A, while a tab or a byte from 0x7F up gives Key_unknown.
    const auto code = static_cast<unsigned char>(c);
    return code >= 0x20 && code < 0x7F ? std::toupper(code) : Qt::Key_unknown;
}

}  // namespace

// Sends real key events one at a time, so the widgets' own key handling decides what happens; Type
// instead replaces the whole text in one step.
bool DialogTester::PressKeys(int id, const std::string& text) {
    if (!Focus(id)) return false;
    // The focus change may have closed the dialog meanwhile.
    const HWND c = Control(id);
    // Guarded because a handler for an earlier key may delete the widget; the pointer then turns
    // null and the loop can stop.
    const QPointer<QWidget> control = c ? c->widget : nullptr;
    for (const char ch : text) {
        const QString typed(QChar::fromLatin1(ch));
        // Only capitals carry Shift. Other characters rely on the event's text: '!' arrives as key
        // 0x21 with the text "!" and no modifier.
        const Qt::KeyboardModifiers shift = (ch >= 'A' && ch <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
        // Asked again for each character, since a key may move the focus. Qt reports no focus
        // widget while no window of the application is active, and the control itself is used
        // then.
        QWidget* target = QApplication::focusWidget();
        if (!target) target = control;
        if (!target) break;
        QKeyEvent press(QEvent::KeyPress, KeyOf(ch), shift, typed);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, KeyOf(ch), shift, typed);
        QApplication::sendEvent(target, &release);
    }
    Pump();
    return true;
}

// Replaces the whole content rather than adding to it. The checks come before the focus moves, so
// refused input leaves the dialog as it was.
bool DialogTester::Type(int id, const std::string& text) {
    HWND c = Control(id);
    if (!IsOpen() || !Usable(c)) return false;
    if (c->kind == DlgCtl::Edit) {
        if (c->style & ES_READONLY) return false;
        // One character that is not a digit refuses the whole text: "12a" and "-5" both return
        // false and change nothing.
        if ((c->style & ES_NUMBER) && text.find_first_not_of("0123456789") != std::string::npos) return false;
        CWnd::FromHandle(c)->SetFocus();
        if (!IsLive(c) || !c->widget) return true;
        if (auto* l = qobject_cast<QLineEdit*>(c->widget.data())) {
            // Keys past the text limit are refused, one by one, as on Windows.
            QString typed = ToQt(text);
            // A limit of 0 leaves the text uncut; with a limit of 5, "1234567" becomes "12345".
            if (c->limit > 0 && static_cast<UINT>(typed.size()) > c->limit) typed.truncate(static_cast<int>(c->limit));
            l->selectAll();
            l->insert(typed);
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(c->widget.data())) {
            e->selectAll();
            e->insertPlainText(ToQt(text));
        }
    } else if (c->kind == DlgCtl::ComboBox) {
        auto* combo = qobject_cast<QComboBox*>(c->widget.data());
        // A combo box that is not editable has no line edit, so this check also guards the
        // lineEdit() calls below.
        if (!combo || !combo->isEditable()) return false;
        CWnd::FromHandle(c)->SetFocus();
        combo->lineEdit()->selectAll();
        combo->lineEdit()->insert(ToQt(text));
        emit combo->lineEdit()->textEdited(combo->lineEdit()->text());
    } else {
        return false;
    }
    Pump();
    return true;
}

// The pump may run handlers that close the dialog or move the focus on, so after a true result
// callers must look the control up again.
bool DialogTester::Focus(int id) {
    HWND c = Control(id);
    if (!IsOpen() || !Usable(c) || c->widget->focusPolicy() == Qt::NoFocus) return false;
    CWnd::FromHandle(c)->SetFocus();
    Pump();
    return true;
}

// Picks an entry by its zero-based index; an index outside the list returns false before anything
// changes.
bool DialogTester::Choose(int id, int index) {
    HWND c = Control(id);
    if (!IsOpen() || !Usable(c) || index < 0) return false;
    if (auto* combo = qobject_cast<QComboBox*>(c->widget.data())) {
        if (index >= combo->count()) return false;
        CWnd::FromHandle(c)->SetFocus();
        combo->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex. Sending it here
        // reaches those handlers, even when the chosen entry was already the current one.
        emit combo->activated(index);
    } else if (auto* list = qobject_cast<QListWidget*>(c->widget.data())) {
        if (index >= list->count()) return false;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(c->widget.data())) {
        if (index >= tree->topLevelItemCount()) return false;
        // Drops the earlier selection and selects the entire row, not just the cell in column 0.
        // The click signal has to follow by hand, as setting the current item does not emit it.
        tree->setCurrentItem(tree->topLevelItem(index), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit tree->itemClicked(tree->topLevelItem(index), 0);
    } else if (c->kind == DlgCtl::Tab) {
        // The tab record's widget is a container around the bar. Searching direct children only
        // keeps a tab bar nested deeper inside a page from being picked up.
        auto* bar = c->widget->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar || index >= bar->count()) return false;
        bar->setCurrentIndex(index);
    } else {
        return false;
    }
    Pump();
    return true;
}

// Turns the text into an index and leaves the remaining checks to the other overload. The kind
// test is what makes each cast valid; for other kinds the index stays -1 and the result is false.
bool DialogTester::Choose(int id, const std::string& text) {
    HWND c = Control(id);
    if (!c) return false;
    int index = -1;
    if (c->kind == DlgCtl::ComboBox) index = static_cast<CComboBox*>(c->own.get())->FindStringExact(-1, text);
    if (c->kind == DlgCtl::ListBox) index = static_cast<CListBox*>(c->own.get())->FindStringExact(-1, text);
    return index >= 0 && Choose(id, index);
}

bool DialogTester::Spin(int id, int steps) {
    HWND c = Control(id);
    if (!IsOpen() || !Usable(c) || c->kind != DlgCtl::Spin) return false;
    SpinBy(c, steps);
    Pump();
    return true;
}

bool DialogTester::Scroll(int id, UINT sbCode, int thumbPos) {
    HWND c = Control(id);
    if (!IsOpen() || !Usable(c) || (c->kind != DlgCtl::ScrollBar && c->kind != DlgCtl::Slider)) return false;
    ScrollBy(c, sbCode, thumbPos);
    Pump();
    return true;
}

// The key goes to the dialog's own widget, not to the focused control, so an edit cannot take the
// Enter or Escape first.
static bool SendKey(CWnd& wnd, int key) {
    HWND rec = wnd.m_hWnd;
    if (!IsLive(rec) || !rec->widget || rec->ended) return false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(rec->widget, &press);
    PumpMessages();
    return true;
}

bool DialogTester::PressEnter() { return SendKey(m_wnd, Qt::Key_Return); }
bool DialogTester::PressEscape() { return SendKey(m_wnd, Qt::Key_Escape); }

// True means that the box was pressed; the dialog's close handler may still keep it open.
bool DialogTester::CloseBox() {
    if (!IsOpen() || !CloseEnabled()) return false;
    m_wnd.m_hWnd->widget->close();
    Pump();
    return true;
}

bool DialogTester::SystemCommand(UINT id) {
    if (!IsOpen()) return false;
    CMenu* menu = m_wnd.m_hWnd->systemMenu.get();
    UINT state = menu ? menu->GetMenuState(id, MF_BYCOMMAND) : static_cast<UINT>(-1);
    // The value -1 stands for no system menu or no such item. It is tested apart from the flags
    // because all its bits are set.
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return false;
    m_wnd.SendMessage(WM_SYSCOMMAND, id);
    Pump();
    return true;
}

// Fires the timer at once, without waiting for its interval, and only if it is set. A timer with
// its own callback calls that, and the window gets no WM_TIMER.
bool DialogTester::FireTimer(UINT_PTR id) {
    HWND rec = m_wnd.m_hWnd;
    if (!IsLive(rec)) return false;
    auto it = rec->timers.find(id);
    if (it == rec->timers.end()) return false;
    if (it->second.proc)
        it->second.proc(rec, WM_TIMER, id, 0);
    else
        m_wnd.SendMessage(WM_TIMER, id);
    Pump();
    return true;
}

bool DialogTester::IsTimerSet(UINT_PTR id) const {
    HWND rec = m_wnd.m_hWnd;
    return IsLive(rec) && rec->timers.count(id) != 0;
}

UINT DialogTester::TimerInterval(UINT_PTR id) const {
    HWND rec = m_wnd.m_hWnd;
    if (!IsLive(rec)) return 0;
    auto it = rec->timers.find(id);
    return it == rec->timers.end() ? 0 : it->second.interval;
}

std::string DialogTester::Title() const {
    std::string text;
    m_wnd.GetWindowText(text);
    return text;
}

// An empty result may mean an empty text or no such control; Exists tells them apart.
std::string DialogTester::Text(int id) const {
    HWND c = Control(id);
    std::string text;
    if (c) CWnd::FromHandle(c)->GetWindowText(text);
    return text;
}

bool DialogTester::Exists(int id) const { return Control(id) != nullptr; }

// The third, indeterminate state of a check box counts as not checked.
bool DialogTester::Checked(int id) const {
    HWND c = Control(id);
    return c && CWnd::FromHandle(c)->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

bool DialogTester::Visible(int id) const {
    HWND c = Control(id);
    return c && c->widget && !c->widget->isHidden();
}

bool DialogTester::Enabled(int id) const {
    HWND c = Control(id);
    return c && CWnd::FromHandle(c)->IsWindowEnabled();
}

CRect DialogTester::Rect(int id) const {
    HWND c = Control(id);
    if (!c || !c->widget) return CRect();
    QRect g = c->widget->geometry();
    // Right and bottom are exclusive, as in a Windows RECT: x 10 and width 50 give 60, where
    // QRect::right() would give 59.
    return CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

CRect DialogTester::ClientRect() const {
    CRect r;
    m_wnd.GetClientRect(r);
    return r;
}

CRect DialogTester::WindowRect() const {
    CRect r;
    m_wnd.GetWindowRect(r);
    return r;
}

// Asks the window for its own focus widget, which Qt remembers even while the window is inactive.
// The parent test gives 0 for a control that belongs to a window nested inside this one.
int DialogTester::FocusId() const {
    HWND rec = m_wnd.m_hWnd;
    if (!IsLive(rec) || !rec->widget) return 0;
    HWND__* focus = RecordOf(rec->widget->focusWidget());
    return focus && focus->parent == rec ? static_cast<int>(focus->id) : 0;
}

// For a list view these are the texts of the first column; Cell reads the others.
std::vector<std::string> DialogTester::Items(int id) const {
    std::vector<std::string> items;
    HWND c = Control(id);
    if (!c || !c->widget) return items;
    if (auto* combo = qobject_cast<QComboBox*>(c->widget.data())) {
        for (int i = 0; i < combo->count(); ++i) items.push_back(FromQt(combo->itemText(i)));
    } else if (auto* list = qobject_cast<QListWidget*>(c->widget.data())) {
        for (int i = 0; i < list->count(); ++i) items.push_back(FromQt(list->item(i)->text()));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(c->widget.data())) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) items.push_back(FromQt(tree->topLevelItem(i)->text(0)));
    }
    return items;
}

// For a list view this is the first selected row, as the search starts before row 0. A missing
// control and a kind without a selection both give -1.
int DialogTester::Selection(int id) const {
    HWND c = Control(id);
    if (!c) return -1;
    switch (c->kind) {
    case DlgCtl::ComboBox: return static_cast<CComboBox*>(c->own.get())->GetCurSel();
    case DlgCtl::ListBox: return static_cast<CListBox*>(c->own.get())->GetCurSel();
    case DlgCtl::ListView: return static_cast<CListCtrl*>(c->own.get())->GetNextItem(-1, LVNI_SELECTED);
    default: return -1;
    }
}

std::string DialogTester::Cell(int id, int row, int column) const {
    HWND c = Control(id);
    return c && c->kind == DlgCtl::ListView ? static_cast<CListCtrl*>(c->own.get())->GetItemText(row, column) : std::string();
}

// The result 0 can be a real position, or stand for a missing control or a kind that has none.
int DialogTester::Position(int id) const {
    HWND c = Control(id);
    if (!c) return 0;
    switch (c->kind) {
    case DlgCtl::Spin: return static_cast<CSpinButtonCtrl*>(c->own.get())->GetPos32();
    case DlgCtl::ScrollBar: return static_cast<CScrollBar*>(c->own.get())->GetScrollPos();
    case DlgCtl::Progress: return static_cast<CProgressCtrl*>(c->own.get())->GetPos();
    case DlgCtl::Slider: return static_cast<CSliderCtrl*>(c->own.get())->GetPos();
    default: return 0;
    }
}

// Both colours are fetched in one request and one is dropped. A missing control gives 0, the same
// value as black.
COLORREF DialogTester::TextColor(int id) const {
    HWND c = Control(id);
    COLORREF text = 0, back = 0;
    if (c) RequestColours(c, text, back);
    return text;
}

COLORREF DialogTester::BackColor(int id) const {
    HWND c = Control(id);
    COLORREF text = 0, back = 0;
    if (c) RequestColours(c, text, back);
    return back;
}

// The qualifier is needed: inside the class the member of the same name hides the function in
// ui_detail.
bool DialogTester::CloseEnabled() const { return IsLive(m_wnd.m_hWnd) && ui_detail::CloseEnabled(m_wnd.m_hWnd); }

// An id of 0 means the dialog itself. Failure gives 0xFFFFFFFF, which no real pixel can match
// because RGB leaves the top byte zero.
COLORREF DialogTester::Pixel(int id, int x, int y) const {
    HWND rec = id == 0 ? m_wnd.m_hWnd : Control(id);
    if (!IsLive(rec) || !rec->widget) return static_cast<COLORREF>(-1);
    // grab renders the widget into an image, so the window need not be visible on a screen.
    QImage image = rec->widget->grab().toImage();
    if (!image.valid(x, y)) return static_cast<COLORREF>(-1);
    QColor c = image.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

bool DialogTester::SaveScreenshot(const std::string& pngPath) const { return m_wnd.SaveScreenshot(pngPath) != FALSE; }
