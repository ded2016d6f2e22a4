#include "dialogs/settings/ValueRows.h"

#include "platform/ui/Geometry.h"
#include "platform/ui/WinUser.h"

void StackShownRows(CDialog& dlg, std::span<const ValueRow> rows, int firstTop, int pitch) {
    int slot = 0;
    for (const auto& [title, value] : rows) {
        CWnd* titleWnd = dlg.GetDlgItem(static_cast<int>(title));
        if (titleWnd == nullptr || !(titleWnd->GetStyle() & WS_VISIBLE)) continue;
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
}
