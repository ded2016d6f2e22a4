#include "platform/ui/WindowActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include "platform/ui/WndImpl.h"

using namespace ui_detail;

BOOL BringWindowToFront(CWnd* window) {
    if (!window || !window->IsWindow() || !window->m_hWnd->widget) return FALSE;
    QWidget* widget = window->m_hWnd->widget;
    if (widget->isMinimized()) widget->showNormal();
    // The last active pop-up: a dialog that is modal over the window.
    QWidget* target = QApplication::activeModalWidget();
    if (!target || (target != widget && !widget->isAncestorOf(target) && target->parentWidget() != widget &&
                    RecordOf(target) == nullptr))
        target = widget;
    if (target->isMinimized()) target->showNormal();
    // The offscreen platform has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) target->raise();
    target->activateWindow();
    return TRUE;
}

CWnd* FindWindowWithProp(const std::string& property) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        HWND__* rec = RecordOf(widget);
        if (!rec || !rec->isDialog || rec->widget != widget) continue;
        if (rec->props.count(property) != 0) return CWnd::FromHandle(rec);
    }
    return nullptr;
}

BOOL IsForegroundWindow(const CWnd* window) {
    if (!window || !window->IsWindow() || !window->m_hWnd->widget) return FALSE;
    QWidget* active = QApplication::activeWindow();
    if (!active) return FALSE;
    QWidget* own = window->m_hWnd->widget;
    for (QWidget* w = active; w; w = w->parentWidget())
        if (w == own) return TRUE;
    return FALSE;
}

void FlashWindowTray(CWnd* window, UINT count, DWORD intervalMs) {
    if (!window || !window->IsWindow() || !window->m_hWnd->widget) return;
    // The desktop decides how to draw attention; the duration is what the
    // flashing would last.
    QApplication::alert(window->m_hWnd->widget, static_cast<int>(count * intervalMs));
}
