// Dialog and control texts: titles, sizes, captions, positions and fonts of a
// dialog from its section of the language file.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/ui/Gdi.h"
#include "resources/CResIni.h"
#include "resources/DecimalText.h"
#include "resources/DialogEntryRect.h"
#include "platform/Utf8Cut.h"

namespace {

// Reads one number field: it must not be empty.
bool ReadField(std::string_view field, LONG& value) {
    if (field.empty()) return false;
    value = DecimalTextToInt(field);
    return true;
}

// The dialog behind a window handle; null when the handle is not a dialog's.
CDialog* DialogFromHandle(HWND hWnd) { return dynamic_cast<CDialog*>(CWnd::FromHandle(hWnd)); }

// A font size of the entry, given for a 96-dpi screen, scaled to the
// screen's resolution and held to the screen's extent either way.
LONG ScaleFontSize(LONG size, double scale, LONG screenExtent) {
    const double bound = screenExtent;
    return static_cast<LONG>(std::clamp(size * scale, -bound, bound));
}

}  // namespace

int CResIni::GetWndInfo(const char* text, _wnd_info* info) {
    if (!text || !info) return 0;
    // The four numbers are the last four fields, so the text may hold
    // commas. A comma byte is never part of a multi-byte UTF-8 character.
    std::string_view rest(text);
    LONG* fields[] = {&info->cy, &info->cx, &info->y, &info->x};
    bool hadComma = true;
    for (LONG* field : fields) {
        if (!hadComma) return 0;  // fewer than three commas
        const size_t comma = rest.rfind(',');
        hadComma = comma != std::string_view::npos;
        const std::string_view part = hadComma ? rest.substr(comma + 1) : rest;
        if (!ReadField(part, *field)) return 0;
        rest = hadComma ? rest.substr(0, comma) : std::string_view();
    }
    info->text.assign(rest);
    return 1;
}

int CResIni::GetFontInfo(const char* text, LOGFONTA* font) const {
    if (!text || !font) return 0;
    std::string_view rest(text);
    std::string_view face;
    if (!rest.empty() && rest.front() == '"') {
        // A quoted face name may hold commas; the comma after the closing
        // quote is skipped.
        const size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return 0;
        face = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ',') return 0;
        rest.remove_prefix(1);
    } else {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return 0;
        face = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }
    // The face field holds 31 bytes and its terminator; a longer name is cut
    // there, never inside a character.
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    Utf8CopyCut(font->lfFaceName, sizeof font->lfFaceName, face);

    LONG* longs[] = {&font->lfHeight, &font->lfWidth, &font->lfEscapement, &font->lfOrientation,
                     &font->lfWeight};
    BYTE* bytes[] = {&font->lfItalic,       &font->lfUnderline,     &font->lfStrikeOut,
                     &font->lfCharSet,      &font->lfOutPrecision,  &font->lfClipPrecision,
                     &font->lfQuality,      &font->lfPitchAndFamily};
    for (int i = 0; i < 13; ++i) {
        if (rest.data() == nullptr) return 0;  // the fields ran out
        const size_t comma = rest.find(',');
        const std::string_view field = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        LONG value = 0;
        if (!ReadField(field, value)) return 0;
        if (i < 5) *longs[i] = value;
        else *bytes[i - 5] = static_cast<BYTE>(value & 0xFF);
    }
    return 1;
}

int CResIni::GetDlgFont(_res_def row, CFont* font) {
    if (!font) return 0;
    const std::string value = ReadValue(row.section, row.key);
    LOGFONTA lf{};
    if (!GetFontInfo(value.c_str(), &lf)) return 0;
    if (font->GetSafeHandle()) return 1;

    // The entry's sizes are for a 96-dpi screen.
    CClientDC screen(nullptr);
    const double scaleX = screen.GetDeviceCaps(LOGPIXELSX) / 96.0;
    const double scaleY = screen.GetDeviceCaps(LOGPIXELSY) / 96.0;
    const CSize extent = ScreenSize();
    lf.lfHeight = ScaleFontSize(lf.lfHeight, scaleY, extent.cy);
    lf.lfWidth = ScaleFontSize(lf.lfWidth, scaleX, extent.cx);
    font->CreateFontA(lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight, lf.lfItalic,
                      lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                      lf.lfQuality, lf.lfPitchAndFamily, lf.lfFaceName);
    return 1;
}

int CResIni::SetDlgMain(_res_def row, CFont* font, int fontFlag, CDialog* dialog) {
    if (!dialog) return 0;
    const std::string value = ReadValue(row.section, row.key);
    _wnd_info info;
    if (value.empty() || !GetWndInfo(value.c_str(), &info)) return 0;

    const CRect client = MapDialogEntryRect(*dialog, info);
    const int width = client.Width() + 2 * GetSystemMetrics(SM_CXEDGE);
    const int height = client.Height() + 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION);
    CRect window;
    dialog->GetWindowRect(&window);
    dialog->MoveWindow(window.left, window.top, width, height, TRUE);

    if (!info.text.empty()) dialog->SetWindowText(info.text);
    if (fontFlag != 0 && font && font->GetSafeHandle())
        dialog->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
    return 1;
}

int CResIni::SetDlgMain(_res_def row, CFont* font, int fontFlag, HWND dialog) {
    return SetDlgMain(row, font, fontFlag, DialogFromHandle(dialog));
}

namespace {

// Applies a parsed control entry; every control gets the font unless the
// list views keep their own.
int ApplyControlEntry(const _res_def& row, const _wnd_info& info, CFont* font, int fontFlag,
                      CDialog& dialog, bool listViewsKeepFont) {
    const CRect rect = MapDialogEntryRect(dialog, info);
    CWnd* control = dialog.GetDlgItem(static_cast<int>(row.id));
    if (!control) return 1;  // not in this dialog: nothing to change
    control->MoveWindow(&rect, TRUE);
    if (!info.text.empty()) control->SetWindowText(info.text);
    if (fontFlag == 1 && font && font->GetSafeHandle()) {
        if (!(listViewsKeepFont && dynamic_cast<CListCtrl*>(control)))
            control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
    }
    return 1;
}

}  // namespace

int CResIni::SetDlgCtrl(_res_def row, CFont* font, int fontFlag, CDialog* dialog) {
    if (!dialog) return 0;
    const std::string value = ReadValue(row.section, row.key);
    _wnd_info info;
    if (value.empty() || !GetWndInfo(value.c_str(), &info)) return 0;
    return ApplyControlEntry(row, info, font, fontFlag, *dialog, true);
}

int CResIni::SetDlgCtrl(_res_def row, CFont* font, int fontFlag, HWND dialog) {
    CDialog* dlg = DialogFromHandle(dialog);
    if (!dlg) return 0;
    const std::string value = ReadValue(row.section, row.key);
    _wnd_info info;
    if (value.empty() || !GetWndInfo(value.c_str(), &info)) return 0;
    return ApplyControlEntry(row, info, font, fontFlag, *dlg, false);
}

std::string CResIni::LoadCtrlStringEX(LPCSTR section, LPCSTR key) {
    if (!section || !key) return {};
    const std::string value = ReadValue(section, key);
    _wnd_info info;
    if (value.empty() || !GetWndInfo(value.c_str(), &info)) return {};
    return info.text;
}
