/*
 * Feeds a text to a dialog control as single key events, sent one after another through Qt so that
 * each key's handlers have run before the next key is made.
 */
#include "platform/ui/KeyPresses.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/ui/WndImpl.h"

using namespace ui_detail;

namespace {

// Both cases of a letter give one key: 'c' and 'C' are Key_A + 2, told apart by the Shift modifier
// and the text sent along.
int KeyOf(char c) {
    if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
    if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c - 'A');
    if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
    if (c == ' ') return Qt::Key_Space;
    return Qt::Key_unknown;
}

}  // namespace

bool PressKeys(CWnd& dialog, int id, const std::string& text) {
    HWND rec = dialog.m_hWnd;
    HWND control = IsLive(rec) ? rec->Child(static_cast<UINT>(id)) : nullptr;
    if (!control || !control->widget || control->widget->isHidden() || !control->widget->isEnabled() ||
        control->widget->focusPolicy() == Qt::NoFocus)
        return false;
    CWnd::FromHandle(control)->SetFocus();
    for (const char c : text) {
        const QString typed(QChar::fromLatin1(c));
        const Qt::KeyboardModifiers shift = (c >= 'A' && c <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
        // Looked up again for each key, since a handler may have moved the focus.
        QWidget* target = QApplication::focusWidget();
        if (!target) target = control->widget;
        QKeyEvent press(QEvent::KeyPress, KeyOf(c), shift, typed);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, KeyOf(c), shift, typed);
        QApplication::sendEvent(target, &release);
    }
    PumpMessages();
    return true;
}
