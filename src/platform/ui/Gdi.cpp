#include "platform/ui/Gdi.h"

#include <QFontMetrics>

#include "platform/ui/Font.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

CDC::CDC() : m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_bkColor(GetSysColor(COLOR_WINDOW)) {}
CDC::~CDC() = default;

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenLogPixels();
    default: return 0;
    }
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = m_font;
    m_font = font;
    return previous;
}

static QFont CurrentFont(const CFont* font) {
    EnsureApplication();
    if (font && font->GetSafeHandle()) return QFontOf(*font);
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(8, ScreenLogPixels(), 72);
    return FontFromLogFont(lf);
}

CSize CDC::GetTextExtent(const std::string& text) const {
    QFontMetrics fm(CurrentFont(m_font));
    return CSize(fm.horizontalAdvance(ToQt(text)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRICA* metrics) const {
    if (!metrics) return FALSE;
    QFontMetrics fm(CurrentFont(m_font));
    metrics->tmHeight = fm.height();
    metrics->tmAscent = fm.ascent();
    metrics->tmDescent = fm.descent();
    metrics->tmInternalLeading = fm.height() - CurrentFont(m_font).pixelSize();
    metrics->tmExternalLeading = fm.leading();
    metrics->tmAveCharWidth = fm.averageCharWidth();
    metrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    COLORREF previous = m_textColor;
    m_textColor = color;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    COLORREF previous = m_bkColor;
    m_bkColor = color;
    return previous;
}

int CDC::SetBkMode(int mode) {
    int previous = m_bkMode;
    m_bkMode = mode;
    return previous;
}

CClientDC::CClientDC(CWnd* wnd) {
    if (wnd) SelectObject(wnd->GetFont());
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    if (m_created) return FALSE;
    m_color = color;
    m_created = true;
    return TRUE;
}

BOOL CBrush::DeleteObject() {
    if (!m_created) return FALSE;
    m_created = false;
    return TRUE;
}
