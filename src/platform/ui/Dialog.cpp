/*
 * Builds a dialog's Qt window and controls from its template, runs it modally or modeless, and
 * turns Qt events into the window messages CDialog handles. An HWND__ record ties together the
 * CDialog, the Qt widget and the child records. CreateWindowAndControls fills it, then
 * WM_INITDIALOG loads the controls through UpdateData(FALSE). OnOK and OnCancel lead to EndDialog,
 * which only hides the window and marks a modal record as ended; DoModal then takes it down
 * through DestroyRecord. A message can run a handler that destroys the dialog, so IsLive is tested
 * after sending one before the record is used again.
 */
#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QTimer>

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

constexpr UINT SC_MOVE = 0xF010;

// The top-level window of a dialog. Enter, Escape and the close button
// become the dialog's commands, as the Windows dialog manager makes them.
class DialogWidget final : public QDialog {
public:
    DialogWidget(HWND__* rec, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
          m_rec(rec) {}

    // Qt's own accept and reject both end in done, so the empty body keeps them from hiding the
    // window behind the record's back.
    void done(int) override {}  // only EndDialog ends a dialog

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!IsLive(m_rec)) return;
        if (!isWindow()) {  // a page: Enter and Escape are its sheet's
            e->ignore();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            SendCommand(m_rec, IDCANCEL);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            HWND__* focus = RecordOf(QApplication::focusWidget());
            // A focused push button of this dialog takes Enter; from any other control Enter goes
            // to the default button.
            UINT id = (focus && focus->parent == m_rec && IsPushButton(focus)) ? focus->id : m_rec->defId;
            HWND__* button = m_rec->Child(id);
            // A disabled or hidden button swallows the key. When no control has the id there is
            // nothing to ask, and the command is still sent.
            if (button && (!button->widget || !button->widget->isEnabled() || button->widget->isHidden())) return;
            SendCommand(m_rec, id);
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // Refused for Qt in every case: the SC_CLOSE message decides, and the window goes only if
        // its handling ends the dialog.
        e->ignore();
        if (IsLive(m_rec)) CWnd::FromHandle(m_rec)->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    }
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        if (IsLive(m_rec))
            CWnd::FromHandle(m_rec)->SendMessage(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
                                                 static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(width()), static_cast<WORD>(height()))));
    }
    void paintEvent(QPaintEvent* e) override {
        QDialog::paintEvent(e);
        if (!IsLive(m_rec)) return;
        m_rec->painting = true;
        CWnd::FromHandle(m_rec)->SendMessage(WM_PAINT);
        // The WM_PAINT handler may have destroyed the record, in which case there is no flag left
        // to clear.
        if (IsLive(m_rec)) m_rec->painting = false;
    }

private:
    // Not owned. The widget can outlive the record, since teardown often uses deleteLater, so each
    // event tests it with IsLive first.
    HWND__* m_rec;
};

QFont TemplateFont(const DialogFont& f) {
    LOGFONTA lf{};
    // A negative height asks for the character height rather than the cell height. 8 points at 96
    // pixels per inch give MulDiv(8, 96, 72) = 11, so -11; a size of 0 or less counts as 8.
    lf.lfHeight = -MulDiv(f.pointSize > 0 ? f.pointSize : 8, ScreenLogPixels(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::string face = f.face ? f.face : "";
    // copy adds no terminating zero. The structure starts zeroed and its last byte is left alone,
    // so a long name is cut but still terminated.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return FontFromLogFont(lf);
}

std::unique_ptr<CFont> FontObjectOf(const QFont& font) {
    LOGFONTA lf = LogFontFromFont(font);
    auto object = std::make_unique<CFont>();
    object->CreateFontIndirect(&lf);
    return object;
}

}  // namespace

namespace ui_detail {

CSize BaseUnitsOf(const QFont& font) {
    // As the dialog manager: the average width of the 52 letters, rounded,
    // and the height of the font's cell.
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds width / 52 in integers: 340 / 26 is 13, and (13 + 1) / 2 gives 7 for an average of
    // 6.5.
    return CSize((width / 26 + 1) / 2, fm.height());
}

// The notification is BN_CLICKED even without a button, because CDialog::OnCommand acts on that
// code alone. Without a control of this id the LPARAM is null.
void SendCommand(HWND__* dialog, UINT id) {
    if (!IsLive(dialog)) return;
    HWND__* control = dialog->Child(id);
    CWnd::FromHandle(dialog)->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                                          reinterpret_cast<LPARAM>(control));
}

void ApplyMinMaxInfo(HWND__* dialog) {
    // Only a dialog with a sizing frame is asked; the others got a fixed size when they were
    // created.
    if (!IsLive(dialog) || !dialog->widget || !(dialog->style & WS_THICKFRAME)) return;
    CRect in = FrameInsets();
    MINMAXINFO info{};
    // The screen size is the starting value, which the WM_GETMINMAXINFO handler may overwrite.
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    info.ptMaxSize = info.ptMaxTrackSize;
    CWnd::FromHandle(dialog)->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!IsLive(dialog) || !dialog->widget) return;
    int fw = in.left + in.right;
    int fh = in.top + in.bottom;
    // Track sizes include the frame, Qt's sizes do not. A minimum width of 300 with 8 pixels on
    // each side becomes 284, and an unset 0 stays 0 instead of -16.
    dialog->widget->setMinimumSize(std::max(0, static_cast<int>(info.ptMinTrackSize.x) - fw),
                                   std::max(0, static_cast<int>(info.ptMinTrackSize.y) - fh));
    if (info.ptMaxTrackSize.x > 0 && info.ptMaxTrackSize.y > 0)
        dialog->widget->setMaximumSize(std::max(1, static_cast<int>(info.ptMaxTrackSize.x) - fw),
                                       std::max(1, static_cast<int>(info.ptMaxTrackSize.y) - fh));
}

bool CloseEnabled(const HWND__* dialog) {
    if (!dialog || !dialog->systemMenu) return false;
    UINT state = dialog->systemMenu->GetMenuState(SC_CLOSE, MF_BYCOMMAND);
    // GetMenuState gives -1 when the item has been removed from the menu, which counts as
    // disabled. It must be tested first, because as a bit mask -1 has every flag set.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void DestroyRecord(HWND__* rec) {
    if (!IsLive(rec)) return;
    if (!rec->isDialog) {
        // A single control: it leaves its dialog.
        if (rec->widget) {
            // Disconnected first so that no late signal reaches the record. The widget itself is
            // deleted later, as the call may come from one of its own handlers.
            rec->widget->disconnect();
            rec->widget->hide();
            rec->widget->deleteLater();
        }
        if (HWND__* parent = rec->parent) {
            auto& list = parent->children;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == rec) {
                    // The list owns the record, so erasing the entry deletes it; rec must not be
                    // used after this.
                    list.erase(it);
                    break;
                }
        }
        return;
    }
    // Stops a second call made while the teardown below is under way. EndDialog also sets `ended`
    // but keeps the widget, so an ended dialog still gets through.
    if (rec->ended && !rec->widget) return;
    CWnd* object = rec->Object();
    CDialog* dialog = rec->dialog;
    object->SendMessage(WM_DESTROY);
    if (!IsLive(rec)) return;  // OnDestroy destroyed it already
    for (auto& [id, timer] : rec->timers)
        if (timer.timer) timer.timer->stop();
    rec->timers.clear();
    rec->ended = true;
    // Destroying a running modal dialog has to release DoModal, which is still waiting in this
    // loop.
    if (rec->loop) rec->loop->quit();
    QPointer<QWidget> widget = rec->widget;
    // Cleared before the widget is touched, so that a call coming back in is stopped by the test
    // above.
    rec->widget = nullptr;
    if (widget) {
        for (auto& c : rec->children)
            if (c->widget) c->widget->disconnect();
        widget->disconnect();
        widget->hide();
        // Once the modal loop is over, or was never entered, the widget can be deleted at once.
        if (rec->modal && !rec->running)
            delete widget.data();
        else
            widget->deleteLater();  // destroyed from a handler of its own: the widgets go after it returns
    }
    delete rec;
    // Comes last and uses only the saved pointer: the record is gone, and a PostNcDestroy may by
    // custom delete the dialog object itself.
    if (dialog) HWND__::CallPostNcDestroy(dialog);
}

}  // namespace ui_detail

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent) : m_template(dialogTemplate), m_parent(parent) {}

CDialog::~CDialog() {
    if (IsLive(m_hWnd)) {
        // Destroyed with its window still open: the window goes quietly.
        HWND__* rec = m_hWnd;
        // Cut loose first so that nothing calls back into the object. Unlike DestroyRecord it
        // sends no WM_DESTROY: the derived part is already destroyed, and its overrides could no
        // longer run.
        rec->owner = nullptr;
        rec->dialog = nullptr;
        for (auto& [id, timer] : rec->timers)
            if (timer.timer) timer.timer->stop();
        if (rec->loop) rec->loop->quit();
        if (rec->widget) {
            for (auto& c : rec->children)
                if (c->widget) c->widget->disconnect();
            rec->widget->disconnect();
            rec->widget->hide();
            rec->widget->deleteLater();
        }
        delete rec;
        m_hWnd = nullptr;
    }
}

BOOL CDialog::CreateWindowAndControls(CWnd* parent, bool inside) {
    if (IsLive(m_hWnd)) return FALSE;
    // A page goes inside its sheet's window, or nowhere.
    QWidget* parentWidget = parent && parent->IsWindow() ? parent->m_hWnd->widget.data() : nullptr;
    if (inside && !parentWidget) return FALSE;
    EnsureApplication();
    auto* rec = new HWND__;
    RegisterRecord(rec);
    rec->isDialog = true;
    rec->dialog = this;
    rec->owner = this;
    rec->style = m_template.style;
    rec->text = m_template.caption ? m_template.caption : "";
    rec->font = TemplateFont(m_template.font);
    rec->fontObject = FontObjectOf(rec->font);
    rec->baseUnits = BaseUnitsOf(rec->font);
    // Set before any rectangle is mapped: MapDialogRect takes baseUnits from the record once the
    // window exists.
    m_hWnd = rec;

    rec->systemMenu = std::make_unique<CMenu>();
    rec->systemMenu->CreatePopupMenu();
    rec->systemMenu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
    rec->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");

    // A dialog hangs on the top-level window of its parent, a page on the sheet's own widget.
    auto* widget = new DialogWidget(rec, parentWidget && !inside ? parentWidget->window() : parentWidget);
    if (inside) {
        // The constructor gave it dialog flags, which would make it a window of its own. As a
        // plain widget isWindow() is false, and keyPressEvent leaves Enter and Escape to the
        // sheet.
        widget->setWindowFlags(Qt::Widget);
        rec->parent = parent->m_hWnd;
    }
    rec->widget = widget;
    Tag(widget, rec);
    widget->setFont(rec->font);
    widget->setWindowTitle(ToQt(rec->text));
    CRect client(0, 0, m_template.cx, m_template.cy);
    MapDialogRect(client);
    if (inside || (m_template.style & WS_THICKFRAME))
        widget->resize(client.Width(), client.Height());
    else
        widget->setFixedSize(client.Width(), client.Height());

    HWND__* previous = nullptr;
    for (const DialogControl& row : m_template.controls) {
        auto child = std::make_unique<HWND__>();
        HWND__* c = child.get();
        RegisterRecord(c);
        c->parent = rec;
        c->id = row.id;
        c->kind = row.kind;
        c->style = row.style;
        c->programmatic = 1;  // no notifications while the dialog is built
        // The record gets a control object of the type its kind calls for; the data exchange casts
        // to that type without checking.
        c->own = CreateControlObject(row.kind);
        c->own->m_hWnd = c;
        QWidget* w = CreateControlWidget(c, widget);
        c->widget = w;
        Tag(w, c);
        c->font = rec->font;
        c->fontObject = FontObjectOf(rec->font);
        ApplyFont(c, rec->font);
        SetControlText(c, row.caption ? row.caption : "");
        CRect r(row.x, row.y, row.x + row.cx, row.y + row.cy);
        MapDialogRect(r);
        // A combo box's template height includes the dropped list, so the closed control takes the
        // height its widget suggests.
        int height = row.kind == DlgCtl::ComboBox ? w->sizeHint().height() : r.Height();
        w->setGeometry(r.left, r.top, r.Width(), height);
        if (row.style & WS_DISABLED) w->setEnabled(false);
        if (row.style & WS_HIDDEN) w->hide();
        // The low four bits of a button's style are its type, so they are compared as a number.
        // With several default buttons the last row wins.
        if (row.kind == DlgCtl::PushButton && (row.style & 0xF) == BS_DEFPUSHBUTTON) rec->defId = row.id;
        // Put beneath its siblings, so that the frame does not cover the controls placed inside
        // it.
        if (row.kind == DlgCtl::GroupBox) w->lower();
        // An auto-buddy spin attaches to the row just before it, so the order of the template rows
        // matters.
        if (row.kind == DlgCtl::Spin && (row.style & UDS_AUTOBUDDY) && previous) {
            c->buddy = previous;
            PlaceSpin(c);
        }
        c->programmatic = 0;
        previous = c;
        // Moving the pointer leaves the record where it is, so `previous` stays valid for the next
        // row.
        rec->children.push_back(std::move(child));
    }
    // Tab order follows the template.
    QWidget* last = nullptr;
    for (auto& c : rec->children) {
        if (!c->widget || c->widget->focusPolicy() == Qt::NoFocus) continue;
        if (last) QWidget::setTabOrder(last, c->widget);
        last = c->widget;
    }
    if (!inside) CenterWindow();
    return TRUE;
}

BOOL CDialog::CreateInside(CWnd* parent) {
    if (!CreateWindowAndControls(parent, true)) return FALSE;
    // Kept in a local because OnInitDialog may destroy the dialog; the answer tells whether the
    // page survived it.
    HWND__* rec = m_hWnd;
    RunInitDialog();
    return IsLive(rec) ? TRUE : FALSE;
}

BOOL CDialog::RunInitDialog() {
    return static_cast<BOOL>(SendMessage(WM_INITDIALOG));
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Sent as a message rather than called directly, so a derived WindowProc can see it before
    // OnInitDialog runs.
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

static void FocusFirstControl(HWND__* rec) {
    for (auto& c : rec->children) {
        if (!c->widget || c->widget->isHidden() || !c->widget->isEnabled()) continue;
        // A writable edit may take the first focus even without WS_TABSTOP; other controls need
        // the style.
        bool writableEdit = c->kind == DlgCtl::Edit && !(c->style & ES_READONLY);
        if (!(c->style & WS_TABSTOP) && !writableEdit) continue;
        if (c->widget->focusPolicy() == Qt::NoFocus) continue;
        CWnd::FromHandle(c.get())->SetFocus();
        if (c->kind == DlgCtl::Edit) static_cast<CEdit*>(CWnd::FromHandle(c.get()))->SetSel(0, -1);
        return;
    }
}

INT_PTR CDialog::DoModal() {
    // The answer when creation fails or the dialog goes away without EndDialog.
    m_nModalResult = -1;
    if (!CreateWindowAndControls(m_parent)) return -1;
    HWND__* rec = m_hWnd;
    // Set before OnInitDialog: an EndDialog called from there then marks the record as ended, and
    // the window is neither shown nor run.
    rec->modal = true;
    rec->widget->setWindowModality(Qt::ApplicationModal);
    // TRUE asks for the default focus; FALSE means OnInitDialog has placed it already.
    BOOL focus = RunInitDialog();
    ApplyMinMaxInfo(rec);
    if (IsLive(rec) && !rec->ended && rec->widget) {
        rec->widget->show();
        rec->widget->activateWindow();
        QApplication::setActiveWindow(rec->widget);
        if (focus) FocusFirstControl(rec);
    }
    if (IsLive(rec) && !rec->ended) {
        rec->running = true;
        // A box opened while a filtered pump runs (a scan wait) gets every
        // message in its own loop; the held ones stay held until that pump
        // is over.
        struct NoCeiling {
            UINT previous = SetPostedMessageCeiling(~0u);
            ~NoCeiling() { SetPostedMessageCeiling(previous); }
        } noCeiling;
        // An installed driver takes the place of the Qt event loop and decides when the dialog is
        // over.
        if (IModalDriver* driver = ModalDriver()) {
            driver->RunModal(*this);
        } else {
            QEventLoop loop;
            // Lets EndDialog and DestroyRecord end the loop. It lives on this stack frame, so the
            // pointer is cleared as soon as exec returns.
            rec->loop = &loop;
            loop.exec(QEventLoop::DialogExec);
            if (IsLive(rec)) rec->loop = nullptr;
        }
        // Cleared before DestroyRecord below, which then deletes the widget directly instead of
        // later.
        if (IsLive(rec)) rec->running = false;
    }
    // Destroyed inside the loop (DestroyWindow from a handler): the result
    // EndDialog gave, else -1, as the framework returns.
    if (IsLive(rec)) DestroyRecord(rec);
    return m_nModalResult;
}

BOOL CDialog::Create(CWnd* parent) {
    if (parent) m_parent = parent;
    if (!CreateWindowAndControls(m_parent)) return FALSE;
    HWND__* rec = m_hWnd;
    BOOL focus = RunInitDialog();
    ApplyMinMaxInfo(rec);
    // Without WS_VISIBLE the dialog is complete but stays hidden, and no control gets the focus.
    if (IsLive(rec) && rec->widget && (m_template.style & WS_VISIBLE)) {
        rec->widget->show();
        if (focus) FocusFirstControl(rec);
    }
    return IsLive(rec) ? TRUE : FALSE;
}

void CDialog::EndDialog(int result) {
    if (!IsWindow()) return;
    HWND__* rec = m_hWnd;
    rec->result = result;
    // Copied into the object because the record may be deleted before DoModal returns the value.
    m_nModalResult = result;
    if (rec->modal) {
        rec->ended = true;
        rec->widget->hide();
        if (rec->loop) rec->loop->quit();
    } else {
        // A modeless dialog is only hidden; its window and record stay until they are destroyed.
        rec->widget->hide();
    }
}

BOOL CDialog::IsModal() const { return IsWindow() && m_hWnd->modal; }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // What the controls report while the exchange fills or reads them is the
    // program's own doing, not the user's: it reaches no handler of this
    // dialog (see CWnd::OnCommand).
    struct Exchanging {
        HWND__* rec;
        explicit Exchanging(HWND__* r) : rec(IsLive(r) ? r : nullptr) {
            // A count rather than a flag, so that an UpdateData inside another does not reopen
            // notifications too early.
            if (rec) ++rec->exchanging;
        }
        ~Exchanging() {
            if (rec && IsLive(rec)) --rec->exchanging;
        }
    } exchanging(m_hWnd);
    CDataExchange dx(this, saveAndValidate);
    try {
        // Only a failed check becomes FALSE. Other exceptions, such as the one for a missing
        // control, pass on, and the destructor above still lowers the count.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::MapDialogRect(LPRECT rect) const {
    if (!rect) return;
    CSize units = IsWindow() ? m_hWnd->baseUnits : BaseUnitsOf(TemplateFont(m_template.font));
    // A dialog unit is a quarter of the base width and an eighth of the base height. With units of
    // 6 by 13, x = 50 becomes 75 and y = 14 becomes 23, rounded from 22.75.
    rect->left = MulDiv(rect->left, units.cx, 4);
    rect->right = MulDiv(rect->right, units.cx, 4);
    rect->top = MulDiv(rect->top, units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, units.cy, 8);
}

CSize CDialog::GetBaseUnits() const {
    return IsWindow() ? m_hWnd->baseUnits : BaseUnitsOf(TemplateFont(m_template.font));
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (!control || !control->IsWindow()) return;
    control->SetFocus();
    if (control->m_hWnd->kind == DlgCtl::Edit) static_cast<CEdit*>(CWnd::FromHandle(control->m_hWnd))->SetSel(0, -1);
}

void CDialog::SetDefID(UINT id) {
    if (!IsWindow()) return;
    m_hWnd->defId = id;
}

UINT CDialog::GetDefID() const { return IsWindow() ? m_hWnd->defId : 0; }

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A refused value leaves the dialog open, with the focus already back on the control at fault.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The base class goes first: a handler that takes the command there keeps OnOK or OnCancel
    // from running.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

void CDialog::OnClose() {
    if (!IsWindow()) return;
    HWND__* cancel = m_hWnd->Child(IDCANCEL);
    // A disabled Cancel button blocks closing as well. A dialog that has no such button still gets
    // the command.
    if (cancel && cancel->widget && !cancel->widget->isEnabled()) return;
    SendCommand(m_hWnd, IDCANCEL);
}
