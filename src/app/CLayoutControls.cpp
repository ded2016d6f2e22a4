/*
 * Works on the dialog's controls by id for the layout steps. Controls are looked up afresh through
 * Item, so no control pointer outlives a call. The compound helpers rest on the basic ones: Offer
 * on Show and Enable, EnableIfShown on IsShown, while SetString and RestoreCaption end in SetText.
 */
#include "app/CLayoutControls.h"

#include "resources/CResIni.h"

std::string LoadLayoutString(UINT stringId) { return AppIni().LoadStringEX(stringId); }

CWnd* CLayoutControls::Item(UINT id) const { return m_dialog.GetDlgItem(static_cast<int>(id)); }

bool CLayoutControls::IsShown(UINT id) const {
    const CWnd* control = Item(id);
    // Reads the style bit, because IsWindowVisible also asks whether the parent is visible and
    // would report false during OnInitDialog.
    return control && (control->GetStyle() & WS_VISIBLE) != 0;
}

bool CLayoutControls::IsEnabled(UINT id) const {
    const CWnd* control = Item(id);
    return control && control->IsWindowEnabled();
}

void CLayoutControls::Show(UINT id, bool show) const {
    if (CWnd* control = Item(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CLayoutControls::Enable(UINT id, bool enable) const {
    if (CWnd* control = Item(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CLayoutControls::Offer(UINT id, bool offered) const {
    Show(id, offered);
    Enable(id, offered);
}

void CLayoutControls::Offer(std::initializer_list<UINT> ids, bool offered) const {
    for (UINT id : ids) Offer(id, offered);
}

// Judges by the visibility at the time of the call, so Show has to come first.
void CLayoutControls::EnableIfShown(UINT id, bool enable) const { Enable(id, IsShown(id) && enable); }

CRect CLayoutControls::Rect(UINT id) const {
    CRect rect;
    if (const CWnd* control = Item(id)) {
        control->GetWindowRect(rect);
        // GetWindowRect gives screen coordinates and MoveTo takes client ones. With the client
        // origin at (100, 50), a control at screen (130, 90) comes back at (30, 40).
        m_dialog.ScreenToClient(rect);
    }
    return rect;
}

void CLayoutControls::MoveTo(UINT id, int x, int y) const {
    if (CWnd* control = Item(id)) control->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLayoutControls::Resize(UINT id, int width, int height) const {
    if (CWnd* control = Item(id))
        control->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string CLayoutControls::Text(UINT id) const {
    std::string text;
    m_dialog.GetDlgItemText(static_cast<int>(id), text);
    return text;
}

void CLayoutControls::SetText(UINT id, const std::string& text) const {
    if (Item(id)) m_dialog.SetDlgItemText(static_cast<int>(id), text);
}

void CLayoutControls::SetString(UINT id, UINT stringId) const { SetText(id, LoadLayoutString(stringId)); }

void CLayoutControls::RestoreCaption(UINT id, const char* key) const {
    if (!Item(id)) return;
    const DialogTemplate& dialogTemplate = m_dialog.GetTemplate();
    std::string caption = AppIni().LoadCtrlStringEX(dialogTemplate.name, key);
    // An empty language text counts as missing. A null template caption, or no row with this id,
    // leaves the string empty and clears the control's text.
    if (caption.empty()) {
        for (const DialogControl& row : dialogTemplate.controls) {
            if (row.id == id) {
                caption = row.caption ? row.caption : "";
                break;
            }
        }
    }
    SetText(id, caption);
}
