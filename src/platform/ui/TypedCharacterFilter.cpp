#include "platform/ui/TypedCharacterFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>

#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// A key press that would reach the focused control as a typed character.
bool IsTypedCharacter(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // The space bar presses buttons and ticks boxes as a key.
    if (key.key() == Qt::Key_Space || key.key() == Qt::Key_Select) return false;
    const QString text = key.text();
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (!c.isPrint()) return false;  // Enter, Escape, Tab, Backspace
    return true;
}

// Whether a character typed with this widget focused goes through.
bool TakesCharacters(QWidget* focus) {
    if (!focus) return false;
    HWND__* rec = RecordOf(focus);
    // A message box or picker is a window of its own owned by a program
    // dialog: the record found above its window is the dialog's, not its own.
    if (!rec || !rec->widget || rec->widget->window() != focus->window()) return true;
    return rec->kind == DlgCtl::Edit || rec->kind == DlgCtl::ComboBox;
}

}  // namespace

struct TypedCharacterFilter::Impl : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        if (!IsTypedCharacter(*static_cast<QKeyEvent*>(event))) return false;
        return !TakesCharacters(QApplication::focusWidget());
    }
};

TypedCharacterFilter::TypedCharacterFilter() : m_impl(std::make_unique<Impl>()) {
    EnsureApplication();
    QCoreApplication::instance()->installEventFilter(m_impl.get());
}

TypedCharacterFilter::~TypedCharacterFilter() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(m_impl.get());
}
