// The process-wide side of the layer: the application object, the message
// pump, system metrics and colours, the screen's resolution, the wait cursor.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>

#include "platform/ui/QtRuntimeFolder.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WndImpl.h"

namespace ui_detail {

namespace {
int g_screenDpiOverride = 0;
IModalDriver* g_driver = nullptr;
int g_waitCursors = 0;
}  // namespace

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // Lives until the process ends: widgets may outlive any scope here.
    static int argc = 1;
    static char name[] = "harrowfeld";
    static char* argv[] = {name, nullptr};
    // Without a display (a script over ssh, a cron job) the screen's platform
    // cannot start and would abort the process before the unattended report
    // is written; no window can be shown then anyway, so the offscreen
    // platform serves every run. A display, or a platform named, is used.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks at its runtime folder as it starts: never at the run's own,
    // whose rights may have changed since the run chose it.
    const QtRuntimeFolder qtLook;
    new QApplication(argc, argv);
    // Qt takes the user's locale from the environment as it starts. The
    // program's numbers (fields, prompts, logs, the files it writes) keep the
    // decimal point whatever the desktop's language writes.
    std::setlocale(LC_NUMERIC, "C");
}

QString ToQt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQt(const QString& s) { return s.toStdString(); }

QString StripMnemonic(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return ToQt(out);
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int ScreenLogPixels() {
    if (g_screenDpiOverride > 0) return g_screenDpiOverride;
    EnsureApplication();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
        if (dpi > 0) return dpi;
    }
    return 96;
}

CRect FrameInsets() {
    return CRect(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION),
                 GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
}

void SetModalDriver(IModalDriver* driver) { g_driver = driver; }
IModalDriver* ModalDriver() { return g_driver; }

}  // namespace ui_detail

using namespace ui_detail;

void SetScreenLogPixels(int dpi) { g_screenDpiOverride = dpi > 0 ? dpi : 0; }

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        EnsureApplication();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return index == SM_CXSCREEN ? 1024 : 768;
        return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 18;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
    }
}

COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    default: return RGB(0, 0, 0);
    }
}

void EnsureMessageLoop() { EnsureApplication(); }

// A display that cannot be reached (a closed forwarding, a variable a
// service inherited) would abort the process as Qt starts.
void UseNoDisplay() {
    if (QCoreApplication::instance() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void PumpMessages() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Windows destroyed from their own handlers go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PumpMessagesUpTo(UINT lastMessage) {
    // A pump inside a handler of a filtered one keeps the lower ceiling; the
    // outermost one of a message loop lets the messages held since it began
    // queue up again behind the rest. Those held before it, by a filtered
    // pump that opened the dialog of this loop, stay held until that pump
    // is over.
    struct Ceiling {
        explicit Ceiling(UINT last) : previous(SetPostedMessageCeiling(last)), heldBefore(HeldMessageCount()) {
            if (previous < last) SetPostedMessageCeiling(previous);
        }
        ~Ceiling() {
            SetPostedMessageCeiling(previous);
            if (previous == ~0u) ReleaseHeldMessages(heldBefore);
        }
        UINT previous;
        size_t heldBefore;
    } ceiling(lastMessage);
    PumpMessages();
}

CWaitCursor::CWaitCursor() { Restore(); }

CWaitCursor::~CWaitCursor() {
    if (m_shown && g_waitCursors > 0) {
        --g_waitCursors;
        if (QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
    }
}

void CWaitCursor::Restore() {
    if (m_shown) return;
    EnsureApplication();
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_waitCursors;
    m_shown = true;
}

bool IsWaitCursorShown() { return g_waitCursors > 0; }

// CWnd's unscoped form shares the count.
void CWnd::BeginWaitCursor() {
    EnsureApplication();
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_waitCursors;
    ++m_waitCursors;
}

void CWnd::EndWaitCursor() {
    if (m_waitCursors <= 0) return;  // an end without a begin changes nothing
    --m_waitCursors;
    --g_waitCursors;
    QGuiApplication::restoreOverrideCursor();
}
