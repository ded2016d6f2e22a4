#pragma once
// Inside the dialog layer only: the window record behind an HWND and the Qt
// widgets that show it. Dialog code never sees this header.
#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class QEventLoop;
class QTimer;

// One window: a dialog or one of its controls.
struct HWND__ {
    ~HWND__();

    bool isDialog = false;
    CWnd* owner = nullptr;        // the object bound to the window (a member), if any
    std::unique_ptr<CWnd> own;    // the layer's object of the control's class
    HWND__* parent = nullptr;     // the dialog of a control
    CDialog* dialog = nullptr;    // the dialog object of a dialog record
    QPointer<QWidget> widget;

    UINT id = 0;
    DlgCtl kind = DlgCtl::Static;
    DWORD style = 0;
    std::string text;             // as set, with its "&"
    QFont font;
    std::unique_ptr<CFont> fontObject;  // what GetFont returns

    // Dialog
    std::vector<std::unique_ptr<HWND__>> children;  // in tab order
    CSize baseUnits;
    bool modal = false;
    bool running = false;         // inside DoModal's loop (or its test script)
    bool ended = false;
    int result = 0;
    QEventLoop* loop = nullptr;
    std::unique_ptr<CMenu> systemMenu;
    UINT defId = IDOK;
    HICON icons[2] = {nullptr, nullptr};
    std::map<std::string, LPVOID> props;
    struct Timer {
        UINT interval = 0;
        TIMERPROC proc = nullptr;
        QTimer* timer = nullptr;  // null in test mode
    };
    std::map<UINT_PTR, Timer> timers;

    // Controls
    int lower = 0, upper = 100, pos = 0, step = 10;  // spin, scroll bar, progress, slider
    HWND__* buddy = nullptr;      // spin
    DWORD exStyle = 0;            // list view
    UINT limit = 0;               // edit text limit, 0: none
    std::vector<DWORD> itemData;  // combo box
    int programmatic = 0;         // >0 while the layer itself changes the widget
    int exchanging = 0;           // dialog: >0 while its UpdateData runs (its controls' notifications are dropped)
    int track = 0;                // scroll bar: thumb position while dragged
    bool coloured = false;        // the palette comes from a colour request

    // Drawing through device contexts
    QPixmap canvas;               // what client DCs drew, shown above the window
    QPointer<QWidget> overlay;    // the widget that shows the canvas
    bool painting = false;        // inside the window's paint
    std::vector<std::unique_ptr<CDC>> dcs;  // GetDC's, until ReleaseDC

    CWnd* Object() const { return owner ? owner : own.get(); }
    // A window of its own on the screen: a dialog that is not a page inside
    // a property sheet.
    bool TopLevel() const { return isDialog && !parent; }
    HWND__* Child(UINT childId) const;
    // Sends a notification (WM_COMMAND with `code`) to the parent dialog.
    void Notify(UINT code);
    // Sends WM_NOTIFY to the parent dialog.
    LRESULT NotifyParent(NMHDR& header);
    static void CallPostNcDestroy(CWnd* wnd) { wnd->PostNcDestroy(); }
    static HBRUSH CallOnCtlColor(CWnd* wnd, CDC* dc, CWnd* control, UINT kind) { return wnd->OnCtlColor(dc, control, kind); }
};

namespace ui_detail {

// RAII: the layer changes a widget without notifying the dialog.
class Quiet {
public:
    explicit Quiet(HWND__* rec) : m_rec(rec) { ++m_rec->programmatic; }
    ~Quiet() { --m_rec->programmatic; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    HWND__* m_rec;
};

// Creates the application object on first use (the program and the tests
// need not).
void EnsureApplication();
// Every record alive is registered, so that posted messages and handles
// kept too long are recognised.
void RegisterRecord(HWND__* rec);
bool IsLive(HWND hWnd);
// The record of a widget (or of the control that holds it), null for none.
HWND__* RecordOf(QWidget* widget);
void Tag(QWidget* widget, HWND__* rec);

QString ToQt(const std::string& s);
std::string FromQt(const QString& s);
// A caption's "&&" -> "&" and single "&" dropped (static texts show no mnemonic).
QString StripMnemonic(const std::string& s);

int MulDiv(int number, int numerator, int denominator);
QFont FontFromLogFont(const LOGFONTA& lf);
LOGFONTA LogFontFromFont(const QFont& font);
const QFont& QFontOf(const CFont& font);
int ScreenLogPixels();

// The dialog frame as the layer reports it: client area plus SM_CXEDGE at
// the sides and the bottom, SM_CYEDGE + SM_CYCAPTION at the top.
CRect FrameInsets();

// Test mode (the harness): manual timers and scripted modal dialogs.
class IModalDriver {
public:
    virtual ~IModalDriver() = default;
    virtual void RunModal(CDialog& dialog) = 0;
    // Something a test did not script (a real message box, a picker).
    virtual void ReportProblem(const std::string& problem) = 0;
};
void SetModalDriver(IModalDriver* driver);
IModalDriver* ModalDriver();
inline bool TestMode() { return ModalDriver() != nullptr; }

// Control creation and text (Controls.cpp)
QWidget* CreateControlWidget(HWND__* rec, QWidget* parent);
std::unique_ptr<CWnd> CreateControlObject(DlgCtl kind);
QWidget* CreateTabWidget(HWND__* rec, QWidget* parent);  // TabCtrl.cpp
void SetControlText(HWND__* rec, const std::string& text);
std::string GetControlText(const HWND__* rec);
void ApplyFont(HWND__* rec, const QFont& font);
LRESULT ControlMessage(HWND__* rec, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
void PlaceSpin(HWND__* spin);
void SpinBy(HWND__* spin, int steps);
void ScrollBy(HWND__* bar, UINT code, int thumbPos);
void RefreshColours(HWND__* rec);
// Asks the control, then its dialog, for its colours (WM_CTLCOLOR*); false
// when both leave the defaults.
bool RequestColours(HWND__* rec, COLORREF& text, COLORREF& background);
// Asks a resizable dialog for its size limits and applies them.
void ApplyMinMaxInfo(HWND__* dialog);
bool IsPushButton(const HWND__* rec);

// The lasting drawing surface of a window, sized to it (Gdi.cpp).
QPixmap& CanvasOf(HWND__* rec);

// Dialog window (Dialog.cpp)
CSize BaseUnitsOf(const QFont& font);
void SendCommand(HWND__* dialog, UINT id);
void DestroyRecord(HWND__* rec);
bool CloseEnabled(const HWND__* dialog);

// Posted messages (Wnd.cpp): while a ceiling is set, a posted message with a
// higher number is held back instead of handled; ReleaseHeldMessages posts
// the held ones again in their order, from the one numbered `first` in the
// order they were held (HeldMessageCount: how many are held now). The
// ceiling starts at the highest number; SetPostedMessageCeiling returns the
// one it replaces.
UINT SetPostedMessageCeiling(UINT last);
size_t HeldMessageCount();
void ReleaseHeldMessages(size_t first);

}  // namespace ui_detail
