#include "resources/DialogEntryRect.h"

#include <algorithm>

#include "platform/ui/Gdi.h"

namespace {

// A dialog template holds its positions and sizes in 16 bits: entries are
// held to that before they are added and mapped, so no typo overflows.
constexpr LONG kMaxDialogUnits = 32767;

}  // namespace

CSize ScreenSize() {
    constexpr int kNoScreen = 32767;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    return CSize(cx > 0 ? cx : kNoScreen, cy > 0 ? cy : kNoScreen);
}

CRect MapDialogEntryRect(const CDialog& dialog, const _wnd_info& info) {
    const LONG x = std::clamp(info.x, -kMaxDialogUnits, kMaxDialogUnits);
    const LONG y = std::clamp(info.y, -kMaxDialogUnits, kMaxDialogUnits);
    const LONG cx = std::clamp(info.cx, LONG{0}, kMaxDialogUnits);
    const LONG cy = std::clamp(info.cy, LONG{0}, kMaxDialogUnits);
    CRect rect(x, y, x + cx, y + cy);
    dialog.MapDialogRect(&rect);
    const CSize screen = ScreenSize();
    const LONG left = std::clamp(rect.left, -screen.cx, screen.cx);
    const LONG top = std::clamp(rect.top, -screen.cy, screen.cy);
    const LONG width = std::clamp(rect.Width(), LONG{0}, screen.cx);
    const LONG height = std::clamp(rect.Height(), LONG{0}, screen.cy);
    return CRect(left, top, left + width, top + height);
}
