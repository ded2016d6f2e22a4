#include "dialogs/settings/SleepModeLayout.h"

#include "platform/ui/Geometry.h"
#include "platform/ui/WinUser.h"

namespace sleep_mode {

namespace {

// The gap between two groups in dialog units.
constexpr int kGroupGap = 6;

CRect ClientRectOf(CDialog& dlg, UINT id) {
    CRect rect;
    CWnd* control = dlg.GetDlgItem(static_cast<int>(id));
    if (control == nullptr) return rect;
    control->GetWindowRect(rect);
    dlg.ScreenToClient(rect);
    return rect;
}

}  // namespace

void HideAndDisable(CDialog& dlg, std::initializer_list<UINT> ids) {
    for (UINT id : ids) {
        if (CWnd* control = dlg.GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(SW_HIDE);
            control->EnableWindow(FALSE);
        }
    }
}

void ShowAndEnable(CDialog& dlg, std::initializer_list<UINT> ids) {
    for (UINT id : ids) {
        if (CWnd* control = dlg.GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(SW_SHOW);
            control->EnableWindow(TRUE);
        }
    }
}

void EnableAll(CDialog& dlg, std::initializer_list<UINT> ids, bool enable) {
    for (UINT id : ids)
        if (CWnd* control = dlg.GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable ? TRUE : FALSE);
}

void CloseGroup(CDialog& dlg, const DialogTemplate& layout, UINT groupBoxId) {
    CRect gap(0, 0, 0, kGroupGap);
    dlg.MapDialogRect(gap);
    const CRect group = ClientRectOf(dlg, groupBoxId);
    const int height = group.Height() + gap.bottom;
    for (const DialogControl& control : layout.controls) {
        CWnd* window = dlg.GetDlgItem(static_cast<int>(control.id));
        if (window == nullptr || control.id == groupBoxId) continue;
        const CRect rect = ClientRectOf(dlg, control.id);
        if (rect.top < group.bottom) continue;
        window->MoveWindow(rect.left, rect.top - height, rect.Width(), rect.Height());
    }
    CRect frame;
    dlg.GetWindowRect(frame);
    dlg.MoveWindow(frame.left, frame.top, frame.Width(), frame.Height() - height);
}

void MoveOnto(CDialog& dlg, UINT from, UINT to) {
    CWnd* control = dlg.GetDlgItem(static_cast<int>(from));
    if (control == nullptr) return;
    const CRect size = ClientRectOf(dlg, from);
    const CRect place = ClientRectOf(dlg, to);
    control->MoveWindow(place.left, place.top, size.Width(), size.Height());
}

}  // namespace sleep_mode
