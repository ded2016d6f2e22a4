// The controls over Qt widgets: creation from a template row, texts, fonts,
// the notifications they send their dialog, and the controls' own API.
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QValidator>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/TabCtrl.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// What a user may type into a single-line edit: digits only (ES_NUMBER) and
// no more than the text limit. Texts set by the program pass unchecked, as
// on Windows.
class EditInputValidator final : public QValidator {
public:
    // The validator belongs to the line edit passed as parent. The record is only pointed at and
    // may be gone first, which is why validate asks IsLive before it reads a style or a limit.
    EditInputValidator(HWND__* rec, QObject* parent) : QValidator(parent), m_rec(rec) {}
    // Answers only Acceptable or Invalid, since every shorter text is already a complete one.
    // Empty input passes both tests. With ES_NUMBER and a limit of 3, "123" is accepted, while
    // "12a" and "1234" are Invalid, and the line edit turns such typing away. Style and limit are
    // read at each call, so later changes to them need no new validator.
    State validate(QString& input, int&) const override {
        if (!IsLive(m_rec)) return Acceptable;
        if ((m_rec->style & ES_NUMBER))
            for (QChar ch : input)
                if (!ch.isDigit()) return Invalid;
        // A limit of 0 means no limit. The size counts UTF-16 units, so a character outside the
        // basic plane takes two of them.
        if (m_rec->limit > 0 && static_cast<UINT>(input.size()) > m_rec->limit) return Invalid;
        return Acceptable;
    }

private:
    HWND__* m_rec;
};

// COLORREF keeps red in its lowest byte and Qt's packed colour keeps it in a higher one, so the
// colour crosses over component by component and not as one number.
QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Drops a carriage return only when a line feed follows it: "a\r\nb" becomes "a\nb", while a lone
// "\r" stays in the text. SetControlText uses it before filling a multi-line edit, and LfToCrLf
// undoes it on the way out.
std::string CrLfToLf(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// Puts a carriage return before each line feed without looking at what stands there, so the input
// must have bare line feeds, as toPlainText gives them. A text that already held "\r\n" would come
// out with "\r\r\n".
std::string LfToCrLf(const std::string& s) {
    std::string out;
    // The 16 spare bytes are room for that many line breaks before the string has to grow again.
    // They are no limit.
    out.reserve(s.size() + 16);
    for (char ch : s) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

// The low four bits hold the button type as one value, not as separate flags, so they are compared
// as a whole. Each type other than BS_RADIOBUTTON counts as automatic here.
bool IsAutoRadio(const HWND__* rec) { return (rec->style & 0xF) != BS_RADIOBUTTON; }

// The radio buttons of the group that holds `rec`: from the row with
// WS_GROUP before it up to the next row with WS_GROUP.
std::vector<HWND__*> RadioGroup(HWND__* rec) {
    // Works on the order of the parent's rows. With the rows radio A (WS_GROUP), edit, radio B,
    // static (WS_GROUP), a call for B finds it at 2, walks back to 0 and returns A and B. The
    // record must be among its parent's children, because the walk back starts from the place
    // where it was found.
    std::vector<HWND__*> group;
    if (!rec->parent) return group;
    auto& rows = rec->parent->children;
    size_t at = 0;
    while (at < rows.size() && rows[at].get() != rec) ++at;
    // A record that has WS_GROUP itself starts its own group, so the walk back ends at once. If no
    // row before it has the style, the group begins at row 0.
    size_t start = at;
    while (start > 0 && !(rows[start]->style & WS_GROUP)) --start;
    for (size_t i = start; i < rows.size(); ++i) {
        // The start row is exempt, as its own WS_GROUP opens the group and must not end it. Rows
        // of other kinds neither end the group nor enter the result.
        if (i > start && (rows[i]->style & WS_GROUP)) break;
        if (rows[i]->kind == DlgCtl::RadioButton) group.push_back(rows[i].get());
    }
    return group;
}

// Focus, paint and click events of the controls that the framework turns
// into notifications and colour requests.
// A group box drawn as the Windows dialog manager draws it: an etched frame
// whose top line runs half a text line below the box's top, the caption
// on that line 7 pixels in. Qt's own style puts the caption above the frame
// and so pushes the frame onto the controls the template places in the box.
class GroupFrame final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // Paints the whole box without calling the base class, so nothing of the style's own frame
    // appears. The order matters: the frame goes first, then a filled patch over its top line,
    // then the caption on that patch.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        // Half a text line less one pixel: a font 16 pixels high puts the top line at 7. The lower
        // bound of 0 keeps a tiny font from placing it outside the widget.
        const int top = std::max(0, fm.height() / 2 - 1);
        // Etched: a shadow line with a highlight line 1 pixel right and below.
        const QRect frame(0, top, width() - 2, height() - top - 2);
        // The highlight is drawn before the shadow, so where the two rectangles cross, the shadow
        // line stays on top. The frame is 2 pixels smaller than the widget because drawRect
        // reaches one pixel past the given width and the highlight is moved by one more: at width
        // 100 the shadow ends at column 98 and the highlight at 99.
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.translated(1, 1));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame);
        const QString text = title();
        // Without a caption the top line stays unbroken.
        if (text.isEmpty()) return;
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
        // The caption may use the width less 7 pixels on either side. boundingRect can return more
        // than the rectangle it was given, so the next step cuts the width back and a long caption
        // cannot wipe out the frame's right corner.
        QRect textRect = fm.boundingRect(QRect(7, 0, std::max(0, width() - 14), fm.height()), flags, text);
        textRect.setWidth(std::min(textRect.width(), std::max(0, width() - 14)));
        // The caption interrupts the line: its background hides the frame behind it.
        p.fillRect(textRect.adjusted(-1, 0, 1, 0), palette().color(backgroundRole()));
        // The flags include TextShowMnemonic, so an '&' in the title is drawn as an underline.
        // This is why SetControlText hands group box titles over with their '&' still in place.
        style()->drawItemText(&p, textRect, flags, palette(), isEnabled(), text, QPalette::WindowText);
    }
};

// Only watches: each path returns false, so the widget still handles the event itself.
// CreateControlWidget puts one on each control, and a further one on the inner widget of
// multi-line edits and editable combo boxes, where events arrive that the outer widget does not
// receive.
class ControlEvents final : public QObject {
public:
    // The filter is a child of the given parent and goes with it. The record is not owned.
    explicit ControlEvents(HWND__* rec, QObject* parent) : QObject(parent), m_rec(rec) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Qt can still deliver events while a window is being taken down, so the record is checked
        // before any field is read.
        if (!IsLive(m_rec)) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            if (m_rec->kind == DlgCtl::Edit) m_rec->Notify(EN_SETFOCUS);
            if (m_rec->kind == DlgCtl::ComboBox) m_rec->Notify(CBN_SETFOCUS);
            break;
        case QEvent::FocusOut:
            if (m_rec->kind == DlgCtl::Edit) m_rec->Notify(EN_KILLFOCUS);
            if (m_rec->kind == DlgCtl::ComboBox) m_rec->Notify(CBN_KILLFOCUS);
            break;
        // Colours are asked for at each paint, so a changed answer of the owner shows with the
        // next repaint. RefreshColours must therefore leave an unchanged palette alone: setting
        // one asks for another paint.
        case QEvent::Paint: RefreshColours(m_rec); break;
        case QEvent::MouseButtonRelease:
            // A label has no clicked signal, so the release of a mouse button stands for the
            // click. Statics without SS_NOTIFY stay silent.
            if (m_rec->kind == DlgCtl::Static && (m_rec->style & SS_NOTIFY)) m_rec->Notify(STN_CLICKED);
            break;
        default: break;
        }
        return false;
    }

private:
    HWND__* m_rec;
};

// Up-down arrows beside a buddy edit.
QWidget* CreateSpin(HWND__* rec, QWidget* parent) {
    // The box is what the record sees as the spin's widget. The two arrows are its children and
    // the layout stretches them, so resizing the box in PlaceSpin resizes them too.
    auto* box = new QWidget(parent);
    bool horizontal = rec->style & UDS_HORZ;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    // Without focus the arrows leave the caret in the buddy edit when they are pressed.
    // Auto-repeat sends further clicks while an arrow is held, and each one runs a full SpinBy
    // step.
    for (QToolButton* b : {up, down}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    // The object names let the arrows be found among the box's children.
    up->setObjectName("up");
    down->setObjectName("down");
    // In a horizontal spin the right arrow is "up", so the down arrow is added first to stand on
    // the left. In a vertical one "up" is added first and stands on top.
    if (horizontal) {
        layout->addWidget(down);
        layout->addWidget(up);
    } else {
        layout->addWidget(up);
        layout->addWidget(down);
    }
    // The box is the connection's context, so the connection ends with the widget. The sign only
    // says which arrow was pressed; SpinBy works out from the range whether the number rises or
    // falls.
    QObject::connect(up, &QToolButton::clicked, box, [rec] { SpinBy(rec, 1); });
    QObject::connect(down, &QToolButton::clicked, box, [rec] { SpinBy(rec, -1); });
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// Qt names slider actions by their effect on the value and the scroll codes name a direction, so
// "add" becomes down and "sub" becomes up. Horizontal bars use the same codes. An action without a
// counterpart becomes SB_ENDSCROLL.
UINT ScrollCodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
    }
}

// Sends the scroll message to the parent, with the control's record as the handle in lParam. The
// position travels in 16 bits: 70000 arrives as 4464. An owner of a scroll bar with a larger range
// reads the full value through GetScrollInfo. A control without a parent sends nothing.
void SendScroll(HWND__* rec, bool vertical, UINT code, int pos) {
    if (!rec->parent) return;
    CWnd::FromHandle(rec->parent)->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL,
                                               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                                               reinterpret_cast<LPARAM>(rec));
}

// The one way from a wrapper to its Qt widget. The result is null when the window is gone or the
// widget is of another class, so each caller tests it, and a method called on the wrong kind of
// control ends in its failure value.
template <class W>
W* As(const CWnd* wnd) {
    return wnd->IsWindow() ? qobject_cast<W*>(wnd->m_hWnd->widget.data()) : nullptr;
}

// Returns the place after the last entry that is not greater, ignoring case, so equal texts keep
// the order in which they were added: "pear" added to "Apple", "Pear" goes to 2. The scan stops at
// the first greater entry and so relies on a list that is already sorted.
int SortedIndex(const QComboBox* combo, const QString& text) {
    int i = 0;
    while (i < combo->count() && QString::compare(combo->itemText(i), text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

}  // namespace

namespace ui_detail {

bool IsPushButton(const HWND__* rec) { return rec->kind == DlgCtl::PushButton; }

// The class chosen here must match the casts elsewhere: ControlMessage and SpinBy turn the
// record's object into CEdit, CComboBox, CSpinButtonCtrl and others by kind, with no check at run
// time. Group boxes are CButton objects, as they are buttons on Windows as well. A kind outside
// the list gets a plain CWnd.
std::unique_ptr<CWnd> CreateControlObject(DlgCtl kind) {
    switch (kind) {
    case DlgCtl::Static: return std::make_unique<CStatic>();
    case DlgCtl::GroupBox:
    case DlgCtl::PushButton:
    case DlgCtl::CheckBox:
    case DlgCtl::RadioButton: return std::make_unique<CButton>();
    case DlgCtl::Edit: return std::make_unique<CEdit>();
    case DlgCtl::Spin: return std::make_unique<CSpinButtonCtrl>();
    case DlgCtl::ComboBox: return std::make_unique<CComboBox>();
    case DlgCtl::ListBox: return std::make_unique<CListBox>();
    case DlgCtl::ListView: return std::make_unique<CListCtrl>();
    case DlgCtl::ScrollBar: return std::make_unique<CScrollBar>();
    case DlgCtl::Progress: return std::make_unique<CProgressCtrl>();
    case DlgCtl::Slider: return std::make_unique<CSliderCtrl>();
    case DlgCtl::Tab: return std::make_unique<CTabCtrl>();
    }
    return std::make_unique<CWnd>();
}

// Builds the Qt widget for a record's kind and style and ties its signals to the record. The
// signal handlers keep the bare record pointer, so the record has to stay valid for as long as its
// widget can emit. Focus policy and the event filter are set at the end, for all kinds alike.
QWidget* CreateControlWidget(HWND__* rec, QWidget* parent) {
    QWidget* w = nullptr;
    const DWORD style = rec->style;
    switch (rec->kind) {
    case DlgCtl::Static: {
        auto* label = new QLabel(parent);
        // Plain text keeps Qt from taking a text with angle brackets for rich text.
        label->setTextFormat(Qt::PlainText);
        // The low two bits are enough to tell left, centre and right apart. SS_LEFTNOWORDWRAP is a
        // value of the whole five-bit type field, so the tests for it use the mask 0x1F.
        Qt::Alignment h = (style & 0x3) == SS_CENTER ? Qt::AlignHCenter : (style & 0x3) == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        if ((style & 0x1F) == SS_LEFTNOWORDWRAP) h = Qt::AlignLeft;
        label->setAlignment(h | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
        label->setWordWrap((style & 0x1F) != SS_LEFTNOWORDWRAP);
        // The sunken edge as this platform's style draws a field's frame: the
        // plain panel's light bottom and right edges vanish on the face.
        if (style & SS_SUNKEN) label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        w = label;
        break;
    }
    case DlgCtl::Tab: w = CreateTabWidget(rec, parent); break;
    case DlgCtl::GroupBox: {
        auto* box = new GroupFrame(parent);
        // The box covers the area of the controls inside it. Since it lets the mouse through, a
        // click within the frame reaches them whatever the stacking order.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        w = box;
        break;
    }
    case DlgCtl::PushButton: {
        auto* b = new QPushButton(parent);
        // In a dialog Qt would otherwise make whichever button has the focus the default one. With
        // this off, only BS_DEFPUSHBUTTON decides.
        b->setAutoDefault(false);
        b->setDefault((style & 0xF) == BS_DEFPUSHBUTTON);
        QObject::connect(b, &QPushButton::clicked, b, [rec] { rec->Notify(BN_CLICKED); });
        w = b;
        break;
    }
    case DlgCtl::CheckBox: {
        auto* b = new QCheckBox(parent);
        // Qt has flipped the box by the time clicked arrives, so for a manual check box the flip
        // is undone before the owner hears of it. The Quiet scope closes before Notify, so it
        // covers the state change and not the notification.
        QObject::connect(b, &QCheckBox::clicked, b, [rec, b](bool checked) {
            if ((rec->style & 0xF) == BS_CHECKBOX) {  // a manual check box leaves the state to its owner
                Quiet q(rec);
                b->setChecked(!checked);
            }
            rec->Notify(BN_CLICKED);
        });
        w = b;
        break;
    }
    case DlgCtl::RadioButton: {
        auto* b = new QRadioButton(parent);
        // Qt would treat all radio buttons under one parent as a single group. Groups here follow
        // WS_GROUP, so the exclusion is done by hand in the handler below.
        b->setAutoExclusive(false);
        // Without Qt's exclusion a click on a checked radio button unchecks it, so an automatic
        // one is set again and the others of its group are cleared. A manual one gets its earlier
        // state back and is left to the owner.
        QObject::connect(b, &QRadioButton::clicked, b, [rec, b] {
            Quiet q(rec);
            if (IsAutoRadio(rec)) {
                b->setChecked(true);
                for (HWND__* other : RadioGroup(rec))
                    if (other != rec && other->widget) qobject_cast<QRadioButton*>(other->widget.data())->setChecked(false);
            } else {
                b->setChecked(!b->isChecked());
            }
        });
        // A second connection on purpose: Qt calls slots in the order they were connected, so the
        // owner hears of the click after the group has settled and after the Quiet scope of the
        // first handler has ended.
        QObject::connect(b, &QRadioButton::clicked, b, [rec] { rec->Notify(BN_CLICKED); });
        w = b;
        break;
    }
    case DlgCtl::Edit: {
        if (style & ES_MULTILINE) {
            auto* e = new QPlainTextEdit(parent);
            e->setReadOnly(style & ES_READONLY);
            // Tab moves on to the next control, as in the rest of a dialog, and puts no tab
            // character into the text.
            e->setTabChangesFocus(true);
            // Either style means that long lines run on to the right. Without them the text wraps
            // at the edit's width.
            e->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            e->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            // EN_UPDATE goes before EN_CHANGE, the order a Windows edit keeps. The signal also
            // comes when the program sets the text, not just when the user types.
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [rec] {
                rec->Notify(EN_UPDATE);
                rec->Notify(EN_CHANGE);
            });
            // A scrolling edit paints its text in its viewport, a widget of its own, so the paint
            // events that refresh the colours are caught there. The filter set at the end of this
            // function watches the outer widget.
            e->viewport()->installEventFilter(new ControlEvents(rec, e));
            w = e;
        } else {
            auto* e = new QLineEdit(parent);
            e->setReadOnly(style & ES_READONLY);
            e->setAlignment((style & 0x3) == ES_RIGHT ? Qt::AlignRight : (style & 0x3) == ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
            // Only single-line edits get the validator, so the digit rule and the text limit act
            // on them alone.
            e->setValidator(new EditInputValidator(rec, e));
            QObject::connect(e, &QLineEdit::textChanged, e, [rec] {
                rec->Notify(EN_UPDATE);
                rec->Notify(EN_CHANGE);
            });
            w = e;
        }
        if (style & ES_READONLY) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Base, ToColor(GetSysColor(COLOR_BTNFACE)));
            w->setPalette(pal);
        }
        break;
    }
    case DlgCtl::Spin: w = CreateSpin(rec, parent); break;
    case DlgCtl::ComboBox: {
        auto* c = new QComboBox(parent);
        c->setEditable((style & 0x3) == CBS_DROPDOWN || (style & 0x3) == CBS_SIMPLE);
        // Enter in an editable combo box must not add an entry by itself: itemData runs parallel
        // to the entries, and one added by Qt would have no place in it.
        c->setInsertPolicy(QComboBox::NoInsert);
        // activated comes from a choice by the user, also when the same entry is chosen again.
        // Selections made by SetCurSel do not raise it.
        QObject::connect(c, &QComboBox::activated, c, [rec](int) { rec->Notify(CBN_SELCHANGE); });
        if (c->isEditable()) {
            // textEdited reports typing only, so SetControlText does not cause a CBN_EDITCHANGE.
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [rec] { rec->Notify(CBN_EDITCHANGE); });
            c->lineEdit()->installEventFilter(new ControlEvents(rec, c));
        }
        w = c;
        break;
    }
    case DlgCtl::ListBox: {
        auto* l = new QListWidget(parent);
        // Qt raises this signal for selections made by code as well, which is why the CListBox
        // methods that can change the selection hold a Quiet.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [rec] { rec->Notify(LBN_SELCHANGE); });
        w = l;
        break;
    }
    case DlgCtl::ListView: {
        // The tree serves as a flat table: each row is a top-level item, with no expanders and no
        // indentation. It starts with no columns; InsertColumn adds them.
        auto* t = new QTreeWidget(parent);
        t->setRootIsDecorated(false);
        t->setUniformRowHeights(true);
        t->setItemsExpandable(false);
        t->setColumnCount(0);
        t->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        // A stretched last column would not keep the width given to SetColumnWidth.
        t->header()->setStretchLastSection(false);
        t->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
        // Follows the current row, so it reports the row that gained the focus, or -1 when there
        // is none left. Rows merely added to a multiple selection without moving the current one
        // raise nothing here.
        QObject::connect(t, &QTreeWidget::currentItemChanged, t, [rec, t](QTreeWidgetItem* now, QTreeWidgetItem* before) {
            // Changes made by the program, such as deleting the current row, are not reported to
            // the parent.
            if (rec->programmatic > 0) return;
            NMLISTVIEW nm{};
            nm.iItem = now ? t->indexOfTopLevelItem(now) : -1;
            nm.uNewState = now ? (LVIS_SELECTED | LVIS_FOCUSED) : 0;
            nm.uOldState = 0;
            nm.uChanged = 0x8;  // LVIF_STATE
            nm.hdr.code = LVN_ITEMCHANGED;
            rec->NotifyParent(nm.hdr);
            (void)before;
        });
        QObject::connect(t, &QTreeWidget::itemClicked, t, [rec, t](QTreeWidgetItem* item, int column) {
            NMLISTVIEW nm{};
            nm.iItem = t->indexOfTopLevelItem(item);
            nm.iSubItem = column;
            nm.hdr.code = NM_CLICK;
            rec->NotifyParent(nm.hdr);
        });
        QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [rec, t](QTreeWidgetItem* item, int column) {
            NMLISTVIEW nm{};
            nm.iItem = t->indexOfTopLevelItem(item);
            nm.iSubItem = column;
            nm.hdr.code = NM_DBLCLK;
            rec->NotifyParent(nm.hdr);
        });
        w = t;
        break;
    }
    case DlgCtl::ScrollBar: {
        bool vertical = style & SBS_VERT;
        auto* s = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(0, 100);
        // The record keeps its own range beside Qt's. SetScrollPos clamps to the record's, so the
        // two must start out equal.
        rec->upper = 100;
        s->setPageStep(1);
        // Qt emits actionTriggered when the slider position has moved but the value has not, so
        // setting the position back here cancels the move. Example with the bar at 10: a drag to
        // 40 gives proposed 40, the bar returns to 10, and the parent gets SB_THUMBTRACK with 40.
        // The bar stands at 40 only once the owner calls SetScrollPos(40).
        QObject::connect(s, &QScrollBar::actionTriggered, s, [rec, s, vertical](int action) {
            if (rec->programmatic > 0) return;
            UINT code = ScrollCodeOf(action);
            int proposed = s->sliderPosition();
            // The bar stays where it is: its owner moves it with SetScrollPos.
            {
                Quiet q(rec);
                s->setSliderPosition(rec->pos);
            }
            // A drag keeps its position in track, because the release signal carries none and
            // GetScrollInfo hands it out as nTrackPos. Line and page steps send 0 instead: the
            // owner works out the new position itself.
            if (code == SB_THUMBTRACK) {
                rec->track = proposed;
                SendScroll(rec, vertical, SB_THUMBTRACK, proposed);
            } else {
                SendScroll(rec, vertical, code, 0);
                SendScroll(rec, vertical, SB_ENDSCROLL, 0);
            }
        });
        // Letting go of the thumb reports the last dragged position once more, now as final, and
        // closes the scroll.
        QObject::connect(s, &QScrollBar::sliderReleased, s, [rec, vertical] {
            SendScroll(rec, vertical, SB_THUMBPOSITION, rec->track);
            SendScroll(rec, vertical, SB_ENDSCROLL, 0);
        });
        w = s;
        break;
    }
    case DlgCtl::Progress: {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        p->setRange(0, 100);
        p->setValue(0);
        p->setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
        rec->lower = 0;
        rec->upper = 100;
        w = p;
        break;
    }
    case DlgCtl::Slider: {
        bool vertical = style & TBS_VERT;
        auto* s = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(0, 100);
        // A slider moves itself, unlike the scroll bar. The value is not updated until this signal
        // has been handled, so the position sent is sliderPosition, the one the slider is about to
        // take.
        QObject::connect(s, &QSlider::actionTriggered, s, [rec, s, vertical](int action) {
            if (rec->programmatic > 0) return;
            SendScroll(rec, vertical, ScrollCodeOf(action), s->sliderPosition());
        });
        w = s;
        break;
    }
    }
    // A kind without a widget of its own still gets a plain one, so the result is not null and the
    // steps below need no check.
    if (!w) w = new QWidget(parent);
    // Without WS_TABSTOP the Tab key passes the control by, but a click can still focus it. Edits,
    // combo boxes and lists keep the policy Qt gave them.
    if (!(style & WS_TABSTOP) && rec->kind != DlgCtl::Edit && rec->kind != DlgCtl::ComboBox &&
        rec->kind != DlgCtl::ListView && rec->kind != DlgCtl::ListBox)
        w->setFocusPolicy(Qt::ClickFocus);
    // Comes after the rule above so that it wins: these kinds take no focus at all, not even by a
    // click.
    if (rec->kind == DlgCtl::Static || rec->kind == DlgCtl::GroupBox || rec->kind == DlgCtl::Progress) w->setFocusPolicy(Qt::NoFocus);
    w->installEventFilter(new ControlEvents(rec, w));
    return w;
}

// The record takes the text first, even without a widget, so GetControlText can still return it
// later. For statics, group boxes and buttons the record is the only place that keeps the text
// exactly as it was given.
void SetControlText(HWND__* rec, const std::string& text) {
    rec->text = text;
    QWidget* w = rec->widget;
    if (!w) return;
    switch (rec->kind) {
    case DlgCtl::Static:
        // A label would show the '&' itself, so the prefixes are removed first: "Save && &Exit" is
        // shown as "Save & Exit". SS_NOPREFIX leaves the text as it is. Buttons and group boxes
        // get the '&' unchanged, as Qt draws it as an underline.
        static_cast<QLabel*>(w)->setText((rec->style & SS_NOPREFIX) ? ToQt(text) : StripMnemonic(text));
        break;
    case DlgCtl::GroupBox: static_cast<QGroupBox*>(w)->setTitle(ToQt(text)); break;
    case DlgCtl::PushButton:
    case DlgCtl::CheckBox:
    case DlgCtl::RadioButton: static_cast<QAbstractButton*>(w)->setText(ToQt(text)); break;
    case DlgCtl::Edit:
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            e->setPlainText(ToQt(CrLfToLf(text)));
        } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
            l->setText(ToQt(text));
        }
        break;
    case DlgCtl::ComboBox:
        // A drop-down list has no text field of its own, so only the record changes. Choosing an
        // entry goes through SetCurSel or SelectString.
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) c->setEditText(ToQt(text));
        break;
    default: break;
    }
}

// Edits and combo boxes are read from the widget, because the user may have changed them since the
// record's text was set. Other kinds answer from the record and so keep their '&' marks. A
// multi-line edit given "a\r\nb" holds "a\nb" and returns "a\r\nb" again.
std::string GetControlText(const HWND__* rec) {
    QWidget* w = rec->widget;
    if (!w) return rec->text;
    switch (rec->kind) {
    case DlgCtl::Edit:
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return LfToCrLf(FromQt(e->toPlainText()));
        if (auto* l = qobject_cast<QLineEdit*>(w)) return FromQt(l->text());
        return rec->text;
    case DlgCtl::ComboBox: return FromQt(static_cast<QComboBox*>(w)->currentText());
    default: return rec->text;
    }
}

// A combo box also takes the height its new font asks for and keeps its width. Other controls keep
// the size they have.
void ApplyFont(HWND__* rec, const QFont& font) {
    QWidget* w = rec->widget;
    if (!w) return;
    w->setFont(font);
    if (rec->kind == DlgCtl::ComboBox) w->resize(w->width(), w->sizeHint().height());
}

// Cuts the spin's place out of the buddy. With the buddy at x 10 and 60 wide and a spin 16 wide,
// right alignment leaves the buddy 44 wide and puts the spin at 54; left alignment moves the buddy
// to 26 and puts the spin at 10. Each call takes the width off the buddy's present size, so it
// belongs after the buddy has been given its full size.
void PlaceSpin(HWND__* spin) {
    HWND__* buddy = spin->buddy;
    if (!buddy || !buddy->widget || !spin->widget) return;
    // Without an alignment style the spin stays where the template put it and the buddy keeps its
    // width.
    if (!(spin->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    QRect b = buddy->widget->geometry();
    int width = spin->widget->width();
    if (spin->style & UDS_ALIGNRIGHT) {
        buddy->widget->setGeometry(b.x(), b.y(), std::max(0, b.width() - width), b.height());
        spin->widget->setGeometry(b.x() + b.width() - width, b.y(), width, b.height());
    } else {
        buddy->widget->setGeometry(b.x() + width, b.y(), std::max(0, b.width() - width), b.height());
        spin->widget->setGeometry(b.x(), b.y(), width, b.height());
    }
}

// Writes the position as plain decimal digits, the form GetPos32 reads back. Without
// UDS_SETBUDDYINT the buddy's text belongs to the owner alone.
static void SetBuddyText(HWND__* spin) {
    if (!spin->buddy || !(spin->style & UDS_SETBUDDYINT)) return;
    CWnd::FromHandle(spin->buddy)->SetWindowText(std::to_string(spin->pos));
}

// Performs the presses one at a time, each with its own announcement, clamping and scroll
// messages, so three steps look to the owner like three clicks. With the range 0 to 10 an up press
// adds 1; with 10 to 0 it subtracts 1, as the upper bound is then the smaller number.
void SpinBy(HWND__* spin, int steps) {
    if (steps == 0) return;
    auto* ctrl = static_cast<CSpinButtonCtrl*>(spin->own.get());
    // "Up" moves toward the upper bound, whichever way the range runs.
    const int press = (steps > 0) == (spin->upper >= spin->lower) ? 1 : -1;
    for (int i = 0; i < std::abs(steps); ++i) {
        // As the Windows control does, every press is announced, at a range
        // end too, so that an owner stepping its own value is never left
        // with a dead arrow; the owner may set the position meanwhile, and
        // the press then moves on from where the owner put it.
        NMUPDOWN nm{};
        nm.hdr.code = UDN_DELTAPOS;
        // GetPos32 also takes over a number typed into the buddy, so a press counts from what the
        // user sees and not from the last stored position.
        nm.iPos = ctrl->GetPos32();
        nm.iDelta = press;
        // A refusal ends the whole call, including the steps still to come.
        if (spin->NotifyParent(nm.hdr) != 0) return;  // the owner refused the change
        // The owner's handler may have destroyed the control, so the record is checked before it
        // is touched again.
        if (!IsLive(spin)) return;
        const int low = std::min(spin->lower, spin->upper);
        const int high = std::max(spin->lower, spin->upper);
        // Read after the announcement, so that a position set by the owner in its handler is the
        // starting point. The range is read just as late, for the same reason.
        const int current = spin->pos;
        // The owner may have put another iDelta into the structure. The sum is taken in 64 bits,
        // so a large step near the end of int cannot overflow before it is compared with the
        // range.
        long long next = static_cast<long long>(current) + nm.iDelta;
        // Wrapping goes to the opposite end and drops the excess: in 0 to 10, a step from 10 to 11
        // gives 0 with UDS_WRAP and 10 without it.
        if (next > high) next = (spin->style & UDS_WRAP) ? low : high;
        if (next < low) next = (spin->style & UDS_WRAP) ? high : low;
        spin->pos = static_cast<int>(next);
        // At a range end the position stays the same and the buddy is not rewritten, so its edit
        // sends no change notification. The text is set before the scroll messages, so an owner
        // that reads the edit in its scroll handler finds the new number.
        if (spin->pos != current) SetBuddyText(spin);
        bool horizontal = spin->style & UDS_HORZ;
        SendScroll(spin, !horizontal, SB_THUMBPOSITION, spin->pos);
        // The scroll handler may close the window too, so the closing message is sent only while
        // the record is live.
        if (!IsLive(spin)) return;
        SendScroll(spin, !horizontal, SB_ENDSCROLL, spin->pos);
    }
}

// Acts on a bar from code as a user would with the mouse. A slider is moved first and then reports
// where it stands; a scroll bar is not moved, only the request goes to the parent, which answers
// with SetScrollPos.
void ScrollBy(HWND__* bar, UINT code, int thumbPos) {
    bool vertical = bar->kind == DlgCtl::Slider ? (bar->style & TBS_VERT) != 0 : (bar->style & SBS_VERT) != 0;
    if (bar->kind == DlgCtl::Slider) {
        auto* s = qobject_cast<QSlider*>(bar->widget.data());
        if (!s) return;
        int pos = s->value();
        switch (code) {
        case SB_LINEUP: pos -= s->singleStep(); break;
        case SB_LINEDOWN: pos += s->singleStep(); break;
        case SB_PAGEUP: pos -= s->pageStep(); break;
        case SB_PAGEDOWN: pos += s->pageStep(); break;
        case SB_TOP: pos = s->minimum(); break;
        case SB_BOTTOM: pos = s->maximum(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = thumbPos; break;
        default: break;
        }
        {
            Quiet q(bar);
            // setValue keeps the result inside the slider's range, so the messages below send
            // s->value() and not pos. A page down from 95 in 0 to 100 with a page of 10 reports
            // 100.
            s->setValue(pos);
        }
        SendScroll(bar, vertical, code, s->value());
        if (code != SB_ENDSCROLL && IsLive(bar)) SendScroll(bar, vertical, SB_ENDSCROLL, s->value());
        return;
    }
    bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    SendScroll(bar, vertical, code, thumb ? thumbPos : 0);
    // A drag is still going on after SB_THUMBTRACK, so no end follows it. Each other request is
    // closed with SB_ENDSCROLL, unless it was that message itself.
    if (code != SB_ENDSCROLL && code != SB_THUMBTRACK && IsLive(bar)) SendScroll(bar, vertical, SB_ENDSCROLL, 0);
}

// Asks the control's own object first and the parent second. The brush only tells whether someone
// answered; the colours come from the device context. Both outputs are filled in each case, and
// the result is true only when an answer differs from the defaults.
bool RequestColours(HWND__* rec, COLORREF& text, COLORREF& background) {
    bool readOnly = rec->kind == DlgCtl::Edit && (rec->style & ES_READONLY);
    // Read-only edits ask as statics do, as on Windows.
    UINT kind = (rec->kind == DlgCtl::Edit && !readOnly) ? CTLCOLOR_EDIT : CTLCOLOR_STATIC;
    COLORREF defaultText = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF defaultBack = GetSysColor(kind == CTLCOLOR_EDIT ? COLOR_WINDOW : COLOR_BTNFACE);
    text = defaultText;
    background = defaultBack;
    // The context starts with the default colours, so a handler that sets just the text colour
    // leaves the default background in place.
    CDC dc;
    dc.SetTextColor(defaultText);
    dc.SetBkColor(defaultBack);
    HBRUSH brush = rec->Object() ? rec->Object()->CtlColor(&dc, kind) : nullptr;
    if (!brush && rec->parent && rec->parent->Object()) brush = HWND__::CallOnCtlColor(rec->parent->Object(), &dc, rec->Object(), kind);
    if (!brush) return false;
    text = dc.GetTextColor();
    // The text's own background colour is what shows behind the text.
    background = dc.GetBkColor();
    return text != defaultText || background != defaultBack;
}

// Turns the answer of RequestColours into the widget's palette, for edits and statics only. The
// coloured flag remembers that special colours are in place, so that the first default answer
// after them still gets through and puts the normal look back.
void RefreshColours(HWND__* rec) {
    QWidget* w = rec->widget;
    if (!w || !(rec->kind == DlgCtl::Edit || rec->kind == DlgCtl::Static)) return;
    COLORREF text = 0;
    COLORREF back = 0;
    bool special = RequestColours(rec, text, back);
    if (!special && !rec->coloured) return;  // the default look needs no palette of its own
    QPalette pal = w->palette();
    QColor qtext = ToColor(text);
    QColor qback = ToColor(back);
    // This runs from the paint event, so an unchanged palette must not be set again: setPalette
    // asks for a repaint, which would come back here.
    if (pal.color(QPalette::Text) == qtext && pal.color(QPalette::WindowText) == qtext && pal.color(QPalette::Base) == qback)
        return;
    pal.setColor(QPalette::Text, qtext);
    pal.setColor(QPalette::WindowText, qtext);
    pal.setColor(QPalette::Base, qback);
    rec->coloured = special;
    w->setPalette(pal);
}

// Routes the Windows messages a control understands to the methods of its class, so both ways in
// share one behaviour. The flag starts as true; a message sent to the wrong kind leaves the switch
// by break, reaches the end and is reported as not handled.
LRESULT ControlMessage(HWND__* rec, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    CWnd* object = rec->own.get();
    switch (message) {
    case BM_GETCHECK: return static_cast<CButton*>(object)->GetCheck();
    case BM_SETCHECK: static_cast<CButton*>(object)->SetCheck(static_cast<int>(wParam)); return 0;
    case EM_LIMITTEXT:
        if (rec->kind != DlgCtl::Edit) break;
        static_cast<CEdit*>(object)->SetLimitText(static_cast<UINT>(wParam));
        return 0;
    case EM_SETSEL:
        if (rec->kind != DlgCtl::Edit) break;
        static_cast<CEdit*>(object)->SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case EM_SETREADONLY:
        if (rec->kind != DlgCtl::Edit) break;
        return static_cast<CEdit*>(object)->SetReadOnly(static_cast<BOOL>(wParam));
    case CB_LIMITTEXT:
        if (rec->kind != DlgCtl::ComboBox) break;
        return static_cast<CComboBox*>(object)->LimitText(static_cast<int>(wParam));
    case CB_ADDSTRING:
        if (rec->kind != DlgCtl::ComboBox) break;
        // lParam carries a pointer to a zero-terminated string. A null one adds an empty entry.
        return static_cast<CComboBox*>(object)->AddString(lParam ? reinterpret_cast<const char*>(lParam) : "");
    case CB_RESETCONTENT:
        if (rec->kind != DlgCtl::ComboBox) break;
        static_cast<CComboBox*>(object)->ResetContent();
        return 0;
    case CB_GETCURSEL:
        if (rec->kind != DlgCtl::ComboBox) break;
        return static_cast<CComboBox*>(object)->GetCurSel();
    case CB_SETCURSEL:
        if (rec->kind != DlgCtl::ComboBox) break;
        return static_cast<CComboBox*>(object)->SetCurSel(static_cast<int>(wParam));
    case CB_GETCOUNT:
        if (rec->kind != DlgCtl::ComboBox) break;
        return static_cast<CComboBox*>(object)->GetCount();
    case TBM_GETPOS:
        if (rec->kind != DlgCtl::Slider) break;
        return static_cast<CSliderCtrl*>(object)->GetPos();
    case TBM_SETPOS:
        if (rec->kind != DlgCtl::Slider) break;
        // The position comes in lParam.
        static_cast<CSliderCtrl*>(object)->SetPos(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX: {
        if (rec->kind != DlgCtl::Slider) break;
        auto* s = static_cast<CSliderCtrl*>(object);
        int lo = 0, hi = 0;
        // The messages set one end at a time, so the other is read first and passed back
        // unchanged. SetRange raises a maximum that lies below the minimum: a new minimum of 150
        // on 0 to 100 gives 150 to 150.
        s->GetRange(lo, hi);
        if (message == TBM_SETRANGEMIN) lo = static_cast<int>(lParam);
        else hi = static_cast<int>(lParam);
        s->SetRange(lo, hi, static_cast<BOOL>(wParam));
        return 0;
    }
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace ui_detail

// ---------------------------------------------------------------- CButton

int CButton::GetCheck() const {
    // Push buttons are not checkable and a group box is no QAbstractButton, so both answer
    // BST_UNCHECKED.
    auto* b = As<QAbstractButton>(this);
    return b && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Each value other than BST_CHECKED clears the button. Setting a radio button from code does not
// clear the others of its group, since that happens in the click handler, and no BN_CLICKED is
// sent.
void CButton::SetCheck(int check) {
    auto* b = As<QAbstractButton>(this);
    if (!b || !b->isCheckable()) return;
    Quiet q(m_hWnd);
    b->setChecked(check == BST_CHECKED);
}

// Runs the same path as a mouse click: the state changes, the group is settled and the owner gets
// BN_CLICKED. A disabled button ignores it.
void CButton::Click() {
    if (auto* b = As<QAbstractButton>(this)) b->click();
}

// ---------------------------------------------------------------- CEdit

void CEdit::SetLimitText(UINT maxChars) {
    if (!IsWindow()) return;
    m_hWnd->limit = maxChars;  // heeded by typing (EditInputValidator), not by SetWindowText
}

UINT CEdit::GetLimitText() const {
    if (!IsWindow()) return 0;
    // The record stores 0 for "no limit set", and callers then see 30000. The validator reads the
    // stored 0 and does not hold typing to that number.
    return m_hWnd->limit ? m_hWnd->limit : 30000;
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    if (!IsWindow()) return FALSE;
    // The style bit has to follow the widget's state, because RequestColours reads it to decide
    // whether the edit asks for its colours as an edit or as a static.
    if (readOnly) m_hWnd->style |= ES_READONLY;
    else m_hWnd->style &= ~ES_READONLY;
    if (auto* l = As<QLineEdit>(this)) l->setReadOnly(readOnly);
    if (auto* e = As<QPlainTextEdit>(this)) e->setReadOnly(readOnly);
    // The two values are COLOR_BTNFACE and COLOR_WINDOW as GetSysColor gives them, 240 being 0xF0.
    // Greys read the same in either byte order, so they need no ToColor.
    QPalette pal = m_hWnd->widget->palette();
    pal.setColor(QPalette::Base, QColor::fromRgb(readOnly ? 0xF0F0F0 : 0xFFFFFF));
    m_hWnd->widget->setPalette(pal);
    return TRUE;
}

// 0 and -1 select everything, and a start of -1 removes the selection. Otherwise a negative end
// means the end of the text. Qt wants a length: 2 and 5 become start 2, length 3, and 1 and -1 in
// "hello" become start 1, length 4. An end before the start gives length 0. A multi-line edit
// knows only the select-all form and ignores other ranges.
void CEdit::SetSel(int startChar, int endChar, BOOL) {
    if (auto* l = As<QLineEdit>(this)) {
        if (startChar == 0 && endChar == -1) l->selectAll();
        else if (startChar == -1) l->deselect();
        else l->setSelection(startChar, std::max(0, (endChar < 0 ? static_cast<int>(l->text().size()) : endChar) - startChar));
    } else if (auto* e = As<QPlainTextEdit>(this)) {
        if (startChar == 0 && endChar == -1) e->selectAll();
    }
}

// Without a selection both values are the caret's position. A multi-line edit, or a window that is
// gone, reports 0 and 0.
void CEdit::GetSel(int& startChar, int& endChar) const {
    startChar = endChar = 0;
    if (auto* l = As<QLineEdit>(this)) {
        if (l->hasSelectedText()) {
            startChar = l->selectionStart();
            endChar = startChar + static_cast<int>(l->selectedText().size());
        } else {
            startChar = endChar = l->cursorPosition();
        }
    }
}

// Text inserted into a single-line edit passes the validator like typing does, so the digit rule
// and the limit apply, which they do not for SetWindowText. With nothing selected the text goes in
// at the caret.
void CEdit::ReplaceSel(const std::string& text, BOOL) {
    if (auto* l = As<QLineEdit>(this)) l->insert(ToQt(text));
    else if (auto* e = As<QPlainTextEdit>(this)) e->insertPlainText(ToQt(text));
}

// Counts the lines between line breaks, not the rows that wrapping makes of them. An empty
// multi-line edit has one line.
int CEdit::GetLineCount() const {
    if (auto* e = As<QPlainTextEdit>(this)) return e->blockCount();
    return IsWindow() ? 1 : 0;
}

// ---------------------------------------------------------------- CSpinButtonCtrl

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    if (!IsWindow()) return nullptr;
    CWnd* previous = m_hWnd->buddy ? m_hWnd->buddy->Object() : nullptr;
    // A null buddy, or one without a window, detaches the spin, and PlaceSpin then does nothing.
    // The new buddy's text is left alone here; SetPos or a press writes it.
    m_hWnd->buddy = buddy && buddy->IsWindow() ? buddy->m_hWnd : nullptr;
    PlaceSpin(m_hWnd);
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    // The buddy is a separate window that may be destroyed before the spin, so the stored pointer
    // is followed only while its record is live.
    return IsWindow() && m_hWnd->buddy && IsLive(m_hWnd->buddy) ? m_hWnd->buddy->Object() : nullptr;
}

// The lower bound may be the larger number, which turns the arrows round. The bounds are stored as
// given and the users sort them. A position outside the new range is not corrected here.
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    if (!IsWindow()) return;
    m_hWnd->lower = lower;
    m_hWnd->upper = upper;
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    lower = IsWindow() ? m_hWnd->lower : 0;
    upper = IsWindow() ? m_hWnd->upper : 0;
}

// The returned value comes from GetPos32 and so includes a number the user typed. The bounds are
// sorted first because std::clamp requires the smaller one in front.
int CSpinButtonCtrl::SetPos(int pos) {
    if (!IsWindow()) return 0;
    int previous = GetPos32();
    int low = std::min(m_hWnd->lower, m_hWnd->upper);
    int high = std::max(m_hWnd->lower, m_hWnd->upper);
    m_hWnd->pos = std::clamp(pos, low, high);
    SetBuddyText(m_hWnd);
    return previous;
}

int CSpinButtonCtrl::GetPos() const { return GetPos32(); }

// Reads the position and, although const, stores a valid number found in the buddy. With the range
// 0 to 100 and 5 stored, a buddy showing "42" gives 42 and stores it; "250", "12x" or an empty
// text gives 5 and sets the error.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    if (error) *error = FALSE;
    if (!IsWindow()) {
        if (error) *error = TRUE;
        return 0;
    }
    // With a numeric buddy the position is what the buddy shows.
    if (m_hWnd->buddy && IsLive(m_hWnd->buddy) && (m_hWnd->style & UDS_SETBUDDYINT)) {
        std::string text;
        m_hWnd->buddy->Object()->GetWindowText(text);
        char* end = nullptr;
        long v = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so the whole text counts as a number
        // only if the stop is at its end.
        bool ok = !text.empty() && end && *end == '\0';
        int low = std::min(m_hWnd->lower, m_hWnd->upper);
        int high = std::max(m_hWnd->lower, m_hWnd->upper);
        if (ok && v >= low && v <= high) {
            m_hWnd->pos = static_cast<int>(v);
        } else if (error) {
            *error = TRUE;
        }
    }
    return m_hWnd->pos;
}

// ---------------------------------------------------------------- CComboBox

int CComboBox::AddString(const std::string& text) {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    Quiet q(m_hWnd);
    int index = (m_hWnd->style & CBS_SORT) ? SortedIndex(c, ToQt(text)) : c->count();
    // Qt selects the first entry by itself when one is added to an empty list, so the missing
    // selection is noted before the insertion.
    bool wasEmptySelection = c->currentIndex() < 0;
    c->insertItem(index, ToQt(text));
    m_hWnd->itemData.insert(m_hWnd->itemData.begin() + std::min<size_t>(index, m_hWnd->itemData.size()), 0);
    // A drop-down list shows no selection until one is made, as on Windows.
    if (wasEmptySelection) c->setCurrentIndex(-1);
    return index;
}

// A negative index appends, and one beyond the end fails. The given place is kept even with
// CBS_SORT, so such a list may no longer be in order for the next AddString.
int CComboBox::InsertString(int index, const std::string& text) {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    if (index < 0) index = c->count();
    if (index > c->count()) return CB_ERR;
    Quiet q(m_hWnd);
    bool wasEmptySelection = c->currentIndex() < 0;
    c->insertItem(index, ToQt(text));
    m_hWnd->itemData.insert(m_hWnd->itemData.begin() + std::min<size_t>(index, m_hWnd->itemData.size()), 0);
    if (wasEmptySelection) c->setCurrentIndex(-1);
    return index;
}

int CComboBox::DeleteString(UINT index) {
    auto* c = As<QComboBox>(this);
    if (!c || static_cast<int>(index) >= c->count()) return CB_ERR;
    Quiet q(m_hWnd);
    c->removeItem(static_cast<int>(index));
    if (index < m_hWnd->itemData.size()) m_hWnd->itemData.erase(m_hWnd->itemData.begin() + index);
    // On success the number of entries left is returned, not the index.
    return c->count();
}

void CComboBox::ResetContent() {
    auto* c = As<QComboBox>(this);
    if (!c) return;
    Quiet q(m_hWnd);
    c->clear();
    // The values must go with the entries, or new entries would stand beside old values.
    m_hWnd->itemData.clear();
}

int CComboBox::GetCount() const {
    auto* c = As<QComboBox>(this);
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* c = As<QComboBox>(this);
    return c && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    auto* c = As<QComboBox>(this);
    if (!c) return CB_ERR;
    Quiet q(m_hWnd);
    // Each index outside the list, -1 included, clears the selection and returns CB_ERR. For a
    // caller that meant to clear it, this is the expected result.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, std::string& text) const {
    text.clear();
    auto* c = As<QComboBox>(this);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    text = FromQt(c->itemText(index));
    // The length is in UTF-8 bytes, the size of the returned string, and can exceed the number of
    // characters shown.
    return static_cast<int>(text.size());
}

int CComboBox::GetLBTextLen(int index) const {
    std::string text;
    return GetLBText(index, text);
}

// Searches all entries once in a circle, beginning behind startAfter, which itself comes last.
// With four entries and startAfter 2 the order is 3, 0, 1, 2. A start of -1, or one past the end,
// begins at 0. Case is ignored, and an empty prefix matches the first entry looked at.
int CComboBox::FindString(int startAfter, const std::string& prefix) const {
    auto* c = As<QComboBox>(this);
    if (!c || c->count() == 0) return CB_ERR;
    QString p = ToQt(prefix);
    int n = c->count();
    int first = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (c->itemText(i).startsWith(p, Qt::CaseInsensitive)) return i;
    }
    return CB_ERR;
}

// The same circular search as FindString, but the whole text must match. Case is still ignored.
int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    auto* c = As<QComboBox>(this);
    if (!c || c->count() == 0) return CB_ERR;
    QString t = ToQt(text);
    int n = c->count();
    int first = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (QString::compare(c->itemText(i), t, Qt::CaseInsensitive) == 0) return i;
    }
    return CB_ERR;
}

// When nothing matches, the present selection stays. The selection is made through SetCurSel, so
// the parent gets no CBN_SELCHANGE.
int CComboBox::SelectString(int startAfter, const std::string& prefix) {
    int i = FindString(startAfter, prefix);
    if (i != CB_ERR) SetCurSel(i);
    return i;
}

int CComboBox::SetItemData(int index, DWORD data) {
    if (!IsWindow() || index < 0 || static_cast<size_t>(index) >= m_hWnd->itemData.size()) return CB_ERR;
    m_hWnd->itemData[index] = data;
    return 0;
}

DWORD CComboBox::GetItemData(int index) const {
    // Failure is CB_ERR converted to DWORD, so an entry that stores the same bits looks like a
    // failure to the caller.
    if (!IsWindow() || index < 0 || static_cast<size_t>(index) >= m_hWnd->itemData.size()) return static_cast<DWORD>(CB_ERR);
    return m_hWnd->itemData[index];
}

BOOL CComboBox::LimitText(int maxChars) {
    auto* c = As<QComboBox>(this);
    if (!c || !c->isEditable()) return FALSE;
    // 0 or less restores 32767, the length a Qt line edit has by default. Unlike the limit of
    // CEdit, this one is enforced by the widget itself and also cuts a text that is already too
    // long.
    c->lineEdit()->setMaxLength(maxChars <= 0 ? 32767 : maxChars);
    return TRUE;
}

// ---------------------------------------------------------------- CListBox

int CListBox::AddString(const std::string& text) {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    Quiet q(m_hWnd);
    l->addItem(ToQt(text));
    return l->count() - 1;
}

int CListBox::InsertString(int index, const std::string& text) {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    if (index < 0) index = l->count();
    if (index > l->count()) return LB_ERR;
    Quiet q(m_hWnd);
    l->insertItem(index, ToQt(text));
    return index;
}

int CListBox::DeleteString(UINT index) {
    auto* l = As<QListWidget>(this);
    if (!l || static_cast<int>(index) >= l->count()) return LB_ERR;
    Quiet q(m_hWnd);
    // takeItem only removes the entry from the list and hands it over, so it has to be deleted
    // here.
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent() {
    if (auto* l = As<QListWidget>(this)) {
        Quiet q(m_hWnd);
        l->clear();
    }
}

int CListBox::GetCount() const {
    auto* l = As<QListWidget>(this);
    return l ? l->count() : LB_ERR;
}

// Goes by the selection and not by the current row, as a row can have the focus without being
// selected.
int CListBox::GetCurSel() const {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    auto items = l->selectedItems();
    return items.isEmpty() ? LB_ERR : l->row(items.first());
}

int CListBox::SetCurSel(int index) {
    auto* l = As<QListWidget>(this);
    if (!l) return LB_ERR;
    Quiet q(m_hWnd);
    // The old selection goes before the index is checked, so an index outside the list, such as
    // -1, leaves nothing selected.
    l->clearSelection();
    if (index < 0 || index >= l->count()) return LB_ERR;
    l->setCurrentRow(index);
    l->item(index)->setSelected(true);
    return index;
}

int CListBox::GetText(int index, std::string& text) const {
    text.clear();
    auto* l = As<QListWidget>(this);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = FromQt(l->item(index)->text());
    return static_cast<int>(text.size());
}

// Starts behind startAfter and goes round once, so repeated calls with the last result step
// through all matches. The start entry is looked at last and is found again if it is the only
// match.
int CListBox::FindString(int startAfter, const std::string& prefix) const {
    auto* l = As<QListWidget>(this);
    if (!l || l->count() == 0) return LB_ERR;
    int n = l->count();
    int first = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (l->item(i)->text().startsWith(ToQt(prefix), Qt::CaseInsensitive)) return i;
    }
    return LB_ERR;
}

int CListBox::FindStringExact(int startAfter, const std::string& text) const {
    auto* l = As<QListWidget>(this);
    if (!l || l->count() == 0) return LB_ERR;
    int n = l->count();
    int first = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        if (QString::compare(l->item(i)->text(), ToQt(text), Qt::CaseInsensitive) == 0) return i;
    }
    return LB_ERR;
}

// No match leaves the selection as it was. A match goes through SetCurSel, which works under
// Quiet.
int CListBox::SelectString(int startAfter, const std::string& prefix) {
    int i = FindString(startAfter, prefix);
    if (i != LB_ERR) SetCurSel(i);
    return i;
}

// ---------------------------------------------------------------- CListCtrl

int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    auto* t = As<QTreeWidget>(this);
    if (!t || column < 0) return -1;
    int count = t->columnCount();
    // A column past the end is appended, and the place really used is returned.
    column = std::min(column, count);
    QTreeWidgetItem* header = t->headerItem();
    std::vector<QString> titles;
    std::vector<int> widths;
    std::vector<int> aligns;
    for (int i = 0; i < count; ++i) {
        titles.push_back(header->text(i));
        widths.push_back(t->columnWidth(i));
        aligns.push_back(header->textAlignment(i));
    }
    Qt::Alignment align = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    titles.insert(titles.begin() + column, ToQt(heading));
    // A negative width stands for "not given" and becomes 100 pixels.
    widths.insert(widths.begin() + column, width >= 0 ? width : 100);
    aligns.insert(aligns.begin() + column, static_cast<int>(align | Qt::AlignVCenter));
    t->setColumnCount(count + 1);
    // Existing rows move their cells to the right of the new column.
    for (int r = 0; r < t->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = t->topLevelItem(r);
        // Goes from right to left so that each cell is copied before it is overwritten. aligns
        // already contains the new column, so index c is the right one for the cell that moves to
        // c.
        for (int c = count; c > column; --c) {
            item->setText(c, item->text(c - 1));
            item->setTextAlignment(c, Qt::Alignment::fromInt(aligns[c]));
        }
        item->setText(column, QString());
        item->setTextAlignment(column, Qt::Alignment::fromInt(aligns[column]));
    }
    // Runs up to and including count, as there is now one column more than counted at the start.
    for (int i = 0; i <= count; ++i) {
        header->setText(i, titles[i]);
        header->setTextAlignment(i, Qt::Alignment::fromInt(aligns[i]));
        t->setColumnWidth(i, widths[i]);
    }
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    auto* t = As<QTreeWidget>(this);
    if (!t || column < 0 || column >= t->columnCount()) return FALSE;
    int count = t->columnCount();
    QTreeWidgetItem* header = t->headerItem();
    // Moves titles, widths and cell texts one column to the left, beginning at the deleted one.
    // The last column is then a leftover copy, and the smaller column count removes it.
    for (int c = column; c + 1 < count; ++c) {
        header->setText(c, header->text(c + 1));
        t->setColumnWidth(c, t->columnWidth(c + 1));
        for (int r = 0; r < t->topLevelItemCount(); ++r) t->topLevelItem(r)->setText(c, t->topLevelItem(r)->text(c + 1));
    }
    t->setColumnCount(count - 1);
    return TRUE;
}

int CListCtrl::GetColumnCount() const {
    auto* t = As<QTreeWidget>(this);
    return t ? t->columnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    auto* t = As<QTreeWidget>(this);
    if (!t || column < 0 || column >= t->columnCount()) return FALSE;
    t->setColumnWidth(column, std::max(0, width));
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    auto* t = As<QTreeWidget>(this);
    return t && column >= 0 && column < t->columnCount() ? t->columnWidth(column) : 0;
}

std::string CListCtrl::GetColumnHeading(int column) const {
    auto* t = As<QTreeWidget>(this);
    return t && column >= 0 && column < t->columnCount() ? FromQt(t->headerItem()->text(column)) : std::string();
}

BOOL CListCtrl::SetColumnHeading(int column, const std::string& heading) {
    auto* t = As<QTreeWidget>(this);
    if (!t || column < 0 || column >= t->columnCount()) return FALSE;
    t->headerItem()->setText(column, ToQt(heading));
    return TRUE;
}

// A row number past the end appends, so callers should go on with the returned index. The tree
// owns the row once it is inserted.
int CListCtrl::InsertItem(int item, const std::string& text) {
    auto* t = As<QTreeWidget>(this);
    if (!t || item < 0) return -1;
    Quiet q(m_hWnd);
    item = std::min(item, t->topLevelItemCount());
    auto* row = new QTreeWidgetItem;
    row->setText(0, ToQt(text));
    QTreeWidgetItem* header = t->headerItem();
    // Each cell carries its own alignment in Qt, so a new row copies that of the header to line up
    // with its columns.
    for (int c = 0; c < t->columnCount(); ++c) row->setTextAlignment(c, Qt::Alignment::fromInt(header->textAlignment(c)));
    t->insertTopLevelItem(item, row);
    return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    auto* t = As<QTreeWidget>(this);
    // Column 0 is accepted even before any column exists, which matches InsertItem: it stores its
    // text there too.
    if (!t || item < 0 || item >= t->topLevelItemCount() || subItem < 0 || subItem >= std::max(1, t->columnCount()))
        return FALSE;
    t->topLevelItem(item)->setText(subItem, ToQt(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    auto* t = As<QTreeWidget>(this);
    if (!t || item < 0 || item >= t->topLevelItemCount() || subItem < 0) return {};
    return FromQt(t->topLevelItem(item)->text(subItem));
}

BOOL CListCtrl::DeleteItem(int item) {
    auto* t = As<QTreeWidget>(this);
    if (!t || item < 0 || item >= t->topLevelItemCount()) return FALSE;
    Quiet q(m_hWnd);
    // takeTopLevelItem gives the row up to the caller, so it is deleted here. Removing the current
    // row makes Qt choose another, a change that the Quiet above keeps from the parent.
    delete t->takeTopLevelItem(item);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    auto* t = As<QTreeWidget>(this);
    if (!t) return FALSE;
    Quiet q(m_hWnd);
    t->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    auto* t = As<QTreeWidget>(this);
    return t ? t->topLevelItemCount() : 0;
}

// Only the states named in mask are touched. Selection can be set and cleared. The focus can only
// be given, as it leaves a row when another receives it.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    auto* t = As<QTreeWidget>(this);
    if (!t || item < 0 || item >= t->topLevelItemCount()) return FALSE;
    Quiet q(m_hWnd);
    QTreeWidgetItem* row = t->topLevelItem(item);
    if (mask & LVIS_SELECTED) row->setSelected(state & LVIS_SELECTED);
    // NoUpdate moves the focus alone. Without it Qt would change the selection along with the
    // current row.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) t->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    auto* t = As<QTreeWidget>(this);
    if (!t || item < 0 || item >= t->topLevelItemCount()) return 0;
    QTreeWidgetItem* row = t->topLevelItem(item);
    UINT state = 0;
    if (row->isSelected()) state |= LVIS_SELECTED;
    if (t->currentItem() == row) state |= LVIS_FOCUSED;
    return state & mask;
}

// Begins behind start, so -1 looks from row 0. With rows 1 and 3 selected, passing each result
// back in gives 1, 3 and then -1. LVNI_SELECTED is the only flag looked at; without it the next
// row is returned.
int CListCtrl::GetNextItem(int start, int flags) const {
    auto* t = As<QTreeWidget>(this);
    if (!t) return -1;
    for (int i = start + 1; i < t->topLevelItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || t->topLevelItem(i)->isSelected()) return i;
    return -1;
}

// The current row serves as the mark, whether it is selected or not.
int CListCtrl::GetSelectionMark() const {
    auto* t = As<QTreeWidget>(this);
    if (!t || !t->currentItem()) return -1;
    return t->indexOfTopLevelItem(t->currentItem());
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    auto* t = As<QTreeWidget>(this);
    if (!t || item < 0 || item >= t->topLevelItemCount()) return FALSE;
    t->scrollToItem(t->topLevelItem(item));
    return TRUE;
}

// Replaces the whole set of styles, so a caller that wants to add one must combine it with
// GetExtendedStyle. Without LVS_EX_FULLROWSELECT a click selects single cells, although a new list
// starts with whole rows.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    if (!IsWindow()) return 0;
    DWORD previous = m_hWnd->exStyle;
    m_hWnd->exStyle = exStyle;
    if (auto* t = As<QTreeWidget>(this)) {
        // Grid lines: alternating rows are the closest look the widget has.
        t->setAlternatingRowColors(exStyle & LVS_EX_GRIDLINES);
        t->setSelectionBehavior((exStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    }
    return previous;
}

DWORD CListCtrl::GetExtendedStyle() const { return IsWindow() ? m_hWnd->exStyle : 0; }

// ---------------------------------------------------------------- CScrollBar

int CScrollBar::SetScrollPos(int pos, BOOL) {
    auto* s = As<QScrollBar>(this);
    if (!s) return 0;
    int previous = m_hWnd->pos;
    m_hWnd->pos = std::clamp(pos, std::min(m_hWnd->lower, m_hWnd->upper), std::max(m_hWnd->lower, m_hWnd->upper));
    Quiet q(m_hWnd);
    s->setValue(m_hWnd->pos);
    s->setSliderPosition(m_hWnd->pos);
    return previous;
}

int CScrollBar::GetScrollPos() const { return IsWindow() ? m_hWnd->pos : 0; }

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL) {
    auto* s = As<QScrollBar>(this);
    if (!s) return;
    m_hWnd->lower = minPos;
    m_hWnd->upper = maxPos;
    Quiet q(m_hWnd);
    // The record keeps the bounds as given, while Qt needs the smaller one first. The position is
    // pulled into the new range at the same time.
    s->setRange(std::min(minPos, maxPos), std::max(minPos, maxPos));
    m_hWnd->pos = std::clamp(m_hWnd->pos, s->minimum(), s->maximum());
    s->setValue(m_hWnd->pos);
}

void CScrollBar::GetScrollRange(int* minPos, int* maxPos) const {
    if (minPos) *minPos = IsWindow() ? m_hWnd->lower : 0;
    if (maxPos) *maxPos = IsWindow() ? m_hWnd->upper : 0;
}

// The order counts: SetScrollPos clamps to the range in force. A call with the range 0 to 500 and
// position 300 on a bar of 0 to 100 would end at 100 if the position came first. Parts not named
// in fMask stay as they are.
BOOL CScrollBar::SetScrollInfo(const SCROLLINFO* info, BOOL redraw) {
    auto* s = As<QScrollBar>(this);
    if (!s || !info) return FALSE;
    if (info->fMask & SIF_RANGE) SetScrollRange(info->nMin, info->nMax, redraw);
    if (info->fMask & SIF_PAGE) s->setPageStep(std::max(1, static_cast<int>(info->nPage)));
    if (info->fMask & SIF_POS) SetScrollPos(info->nPos, redraw);
    return TRUE;
}

// Fills only the fields named in mask and leaves the others untouched. nTrackPos is the last
// dragged position in full width, where the scroll message carries just 16 bits.
BOOL CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const {
    auto* s = As<QScrollBar>(this);
    if (!s || !info) return FALSE;
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = m_hWnd->lower;
        info->nMax = m_hWnd->upper;
    }
    if (mask & SIF_PAGE) info->nPage = static_cast<UINT>(s->pageStep());
    if (mask & SIF_POS) info->nPos = m_hWnd->pos;
    if (mask & SIF_TRACKPOS) info->nTrackPos = m_hWnd->track;
    return TRUE;
}

// ---------------------------------------------------------------- CProgressCtrl

void CProgressCtrl::SetRange32(int lower, int upper) {
    auto* p = As<QProgressBar>(this);
    if (!p) return;
    m_hWnd->lower = lower;
    m_hWnd->upper = upper;
    p->setRange(std::min(lower, upper), std::max(lower, upper));
    m_hWnd->pos = std::clamp(m_hWnd->pos, p->minimum(), p->maximum());
    p->setValue(m_hWnd->pos);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = IsWindow() ? m_hWnd->lower : 0;
    upper = IsWindow() ? m_hWnd->upper : 0;
}

// A position outside the range is moved to the nearer end. The return value is the old position,
// and so is that of OffsetPos, which goes through here.
int CProgressCtrl::SetPos(int pos) {
    auto* p = As<QProgressBar>(this);
    if (!p) return 0;
    int previous = m_hWnd->pos;
    m_hWnd->pos = std::clamp(pos, p->minimum(), p->maximum());
    p->setValue(m_hWnd->pos);
    return previous;
}

int CProgressCtrl::GetPos() const { return IsWindow() ? m_hWnd->pos : 0; }

int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int CProgressCtrl::SetStep(int step) {
    if (!IsWindow()) return 0;
    int previous = m_hWnd->step;
    m_hWnd->step = step;
    return previous;
}

// Moves on by the step and carries the excess over. In 0 to 100 with step 10, 90 goes to 100, 95
// goes to 5, and with step -10 a position of 5 goes to 95.
int CProgressCtrl::StepIt() {
    auto* p = As<QProgressBar>(this);
    if (!p) return 0;
    int previous = m_hWnd->pos;
    int low = p->minimum();
    int high = p->maximum();
    // The remainder below can be negative in C++, so the span is added and the remainder taken
    // again. The test for high above low also keeps an empty range from dividing by zero; the
    // position then stays at low.
    int next = previous + m_hWnd->step;
    // Past the end the bar starts over from the beginning.
    if (high > low && (next > high || next < low)) next = low + ((next - low) % (high - low) + (high - low)) % (high - low);
    m_hWnd->pos = std::clamp(next, low, high);
    p->setValue(m_hWnd->pos);
    return previous;
}

// ---------------------------------------------------------------- CSliderCtrl

void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL redraw) {
    auto* s = As<QSlider>(this);
    if (!s) return;
    Quiet q(m_hWnd);
    // A maximum below the minimum is raised to it, so a slider cannot run backwards as a scroll
    // bar's range can.
    s->setRange(minPos, std::max(minPos, maxPos));
    if (redraw) s->update();
}

void CSliderCtrl::GetRange(int& minPos, int& maxPos) const {
    auto* s = As<QSlider>(this);
    minPos = s ? s->minimum() : 0;
    maxPos = s ? s->maximum() : 0;
}

// Qt keeps the value within the range. The parent gets no scroll message, since those come from
// actionTriggered, which setValue does not raise.
void CSliderCtrl::SetPos(int pos) {
    auto* s = As<QSlider>(this);
    if (!s) return;
    Quiet q(m_hWnd);
    s->setValue(pos);
}

// Read from the widget, not the record: a slider moves itself when the user drags it, and the
// record's pos does not follow.
int CSliderCtrl::GetPos() const {
    auto* s = As<QSlider>(this);
    return s ? s->value() : 0;
}
