#pragma once
// The little of the device context the dialogs use: the screen's resolution,
// text measuring, and the colours a control asks its owner for.
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/WinUser.h"

class CFont;
class CWnd;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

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

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    int GetDeviceCaps(int index) const;
    CFont* SelectObject(CFont* font);  // returns the previous font (null: the default)
    CSize GetTextExtent(const std::string& text) const;
    BOOL GetTextMetrics(TEXTMETRICA* metrics) const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_bkColor; }
    int GetBkMode() const { return m_bkMode; }

private:
    CFont* m_font = nullptr;
    COLORREF m_textColor;
    COLORREF m_bkColor;
    int m_bkMode = OPAQUE;
};

// A device context of a window's client area; of the screen for a null window.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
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
