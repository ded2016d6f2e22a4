#pragma once
// The little of the device context the dialogs use: the screen's resolution,
// text measuring, and the colours a control asks its owner for.
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/WinUser.h"

class CFont;
class CWnd;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;
// Stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// DrawText formats
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOPREFIX = 0x800;

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    CPen(const CPen&) = delete;
    CPen& operator=(const CPen&) = delete;
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL DeleteObject();
    int GetStyle() const { return m_style; }
    int GetWidth() const { return m_width; }
    COLORREF GetColor() const { return m_color; }
    BOOL IsCreated() const { return m_created; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;
    bool m_created = false;
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
};

// The screen's logical resolution in dots per inch as GetDeviceCaps reports
// it; 0 restores the screen's own value. Tests set it to check the 96-dpi
// scaling of language-file fonts.
void SetScreenLogPixels(int dpi);

class CBrush;

// A device context: measuring, colours, and drawing onto a window. What a
// client DC draws stays on the window until the window draws anew, as a
// graph drawn from a timer expects; a paint DC draws during the window's
// OnPaint.
class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    int GetDeviceCaps(int index) const;
    CFont* SelectObject(CFont* font);  // returns the previous font (null: the default)
    CPen* SelectObject(CPen* pen);     // null restores the default black pen
    CBrush* SelectObject(CBrush* brush);
    // WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN
    void SelectStockObject(int index);
    CSize GetTextExtent(const std::string& text) const;
    BOOL GetTextMetrics(TEXTMETRICA* metrics) const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }
    int GetBkMode() const { return m_bkMode; }

    // Drawing, in the window's client coordinates; nothing happens on a DC
    // without a window.
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Polyline(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    int FillRect(LPCRECT rect, CBrush* brush);
    BOOL TextOut(int x, int y, const std::string& text);
    int DrawText(const std::string& text, LPRECT rect, UINT format);
    COLORREF SetPixel(int x, int y, COLORREF color);

protected:
    // Draws onto `wnd`: during its paint when `paint`, else onto the
    // window's lasting drawing surface.
    void AttachWindow(CWnd* wnd, bool paint);

private:
    struct Surface;
    CFont* m_font = nullptr;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    int m_stockPen = BLACK_PEN;
    int m_stockBrush = WHITE_BRUSH;
    CPoint m_position;
    COLORREF m_textColor;
    COLORREF m_bkColor;
    int m_bkMode = OPAQUE;
    std::unique_ptr<Surface> m_surface;
};

// A device context of a window's client area; of the screen for a null
// window (measuring and the screen's resolution only).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
};

// The device context of a window's OnPaint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
};

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    ~CBrush() = default;
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;

    BOOL CreateSolidBrush(COLORREF color);
    BOOL DeleteObject();
    COLORREF GetColor() const { return m_color; }
    HBRUSH GetSafeHandle() const { return m_created ? reinterpret_cast<HBRUSH>(const_cast<CBrush*>(this)) : nullptr; }
    operator HBRUSH() const { return GetSafeHandle(); }
    // The brush behind a handle that GetSafeHandle gave (null for null).
    static CBrush* FromHandle(HBRUSH brush) { return reinterpret_cast<CBrush*>(brush); }

private:
    COLORREF m_color = 0;
    bool m_created = false;
};
