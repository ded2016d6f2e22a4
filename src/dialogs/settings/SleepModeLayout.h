#pragma once
// How the sleep and power-off time dialogs drop the groups a scanner does
// not have: hide and disable their controls, take a group's place out of the
// window, and move a row into
// the places of the hidden hours controls.
#include <initializer_list>

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

namespace sleep_mode {

void HideAndDisable(CDialog& dlg, std::initializer_list<UINT> ids);
void ShowAndEnable(CDialog& dlg, std::initializer_list<UINT> ids);
void EnableAll(CDialog& dlg, std::initializer_list<UINT> ids, bool enable);

// Takes a hidden group's place out of the window: every control of the
// template below the group moves up by the group's height (OK and Cancel
// with them) and the window becomes shorter by as much.
void CloseGroup(CDialog& dlg, const DialogTemplate& layout, UINT groupBoxId);

// Puts control `from` where control `to` is (its size kept).
void MoveOnto(CDialog& dlg, UINT from, UINT to);

}  // namespace sleep_mode
