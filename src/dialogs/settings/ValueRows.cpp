/*
 * Rearranges a dialog's controls at run time, working from positions in dialog units that
 * MapDialogRect turns into pixels. Current window rectangles are read in screen coordinates and
 * converted to client ones before a control is moved, and ids without a control are skipped.
 */
#include "dialogs/settings/ValueRows.h"

#include "platform/ui/Geometry.h"
#include "platform/ui/WinUser.h"

int StackShownRows(CDialog& dlg, std::span<const ValueRow> rows, int firstTop, int pitch) {
    int slot = 0;
    for (const auto& [title, value] : rows) {
        CWnd* titleWnd = dlg.GetDlgItem(static_cast<int>(title));
        // This tests the title's own style bit, so it works even while the dialog itself is still
        // hidden.
        if (titleWnd == nullptr || !(titleWnd->GetStyle() & WS_VISIBLE)) continue;
        // Each top is mapped from its full dialog-unit value, so pixel rounding does not add up
        // over the rows.
        CRect place(0, firstTop + slot * pitch, 0, 0);
        dlg.MapDialogRect(place);
        for (UINT id : {title, value}) {
            CWnd* control = dlg.GetDlgItem(static_cast<int>(id));
            if (control == nullptr) continue;
            CRect rect;
            control->GetWindowRect(rect);
            dlg.ScreenToClient(rect);
            control->MoveWindow(rect.left, place.top, rect.Width(), rect.Height());
        }
        ++slot;
    }
    return slot;
}

void CloseUpBand(CDialog& dlg, const DialogTemplate& layout, int top, int height) {
    CRect span(0, top, 0, top + height);
    dlg.MapDialogRect(span);
    for (const DialogControl& control : layout.controls) {
        CWnd* window = dlg.GetDlgItem(static_cast<int>(control.id));
        if (window == nullptr) continue;
        CRect rect;
        window->GetWindowRect(rect);
        dlg.ScreenToClient(rect);
        // Controls inside the band move up too, not just those below it; one that starts above and
        // reaches the band's end shrinks instead.
        if (rect.top >= span.top)
            window->MoveWindow(rect.left, rect.top - span.Height(), rect.Width(), rect.Height());
        else if (rect.bottom >= span.bottom)
            window->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height() - span.Height());
    }
    CRect frame;
    dlg.GetWindowRect(frame);
    dlg.MoveWindow(frame.left, frame.top, frame.Width(), frame.Height() - span.Height());
}
