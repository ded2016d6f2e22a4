#pragma once
// How the sleep and power-off time dialogs drop the groups a scanner does
// not have: hide and disable their controls, take a group's place out of the
// window, and move a row into the places of the hidden hours controls; and
// the rows more than one of them lays out alike (the sleep Disable box, the
// hours-and-minutes power-off group, the flatbed unit's groups).
#include <array>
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

// Hides the sleep Disable box (and clears it) unless SleepDisableShown.
void OfferSleepDisable(CDialog& dlg, bool shown, int& sleepDisable);

// The power-off group of the dialogs that show it as hours and minutes:
// titled Standby on a standby scanner, dropped when the scanner has neither
// time, and without the hours when the time is short (the minutes taking
// their place on a standby scanner).
void LayoutHourMinutePowerOff(CDialog& dlg, const DialogTemplate& layout, bool powerOffSupport, bool standbySupport,
                              bool longFlag);
// Enables that group's time row with its box cleared (the hours only when
// they are shown).
void EnableHourMinutePowerOff(CDialog& dlg, bool on, bool longFlag);

// The flatbed option unit's rows of a dialog, and the scanner's own sleep
// row that the flatbed-only model hides.
struct FlatbedRows {
    std::array<UINT, 5> sleep;     // group, label, edit, spin, unit
    std::array<UINT, 6> powerOff;  // group, box, label, edit, spin, unit
    std::array<UINT, 5> ownSleep;  // box, label, edit, spin, unit
};
// Drops the flatbed groups when no unit is connected, and its power-off
// group when the unit keeps no power-off time.
void LayoutFlatbedRows(CDialog& dlg, const DialogTemplate& layout, const FlatbedRows& rows, int code, bool connected,
                       bool powerOffPresent);

}  // namespace sleep_mode
