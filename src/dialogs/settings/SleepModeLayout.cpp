/*
 * Fits a sleep or power-off dialog to its scanner by hiding controls, closing the space they leave
 * and shifting others into freed places. The two Layout functions choose what goes and use the
 * small helpers to do it. Nothing is remembered between calls: positions are read from the live
 * windows, so several groups can be closed one after another.
 */
#include "dialogs/settings/SleepModeLayout.h"

#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/WinUser.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace sleep_mode {

namespace {

// The gap between two groups in dialog units.
constexpr int kGroupGap = 6;

// A missing control gives an empty rectangle instead of an error, so callers that need the control
// must test for it themselves.
CRect ClientRectOf(CDialog& dlg, UINT id) {
    CRect rect;
    CWnd* control = dlg.GetDlgItem(static_cast<int>(id));
    if (control == nullptr) return rect;
    control->GetWindowRect(rect);
    dlg.ScreenToClient(rect);
    return rect;
}

// The row tables are arrays while HideAndDisable takes a braced list, so the ids are passed on one
// at a time.
template <std::size_t N>
void HideAll(CDialog& dlg, const std::array<UINT, N>& ids) {
    for (UINT id : ids) HideAndDisable(dlg, {id});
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

// Hides nothing itself, so the group's controls must be hidden by the caller. With a group from 40
// to 90 and a gap of 10 pixels, the height is 60: a control at 100 moves to 40 and the window
// loses 60.
void CloseGroup(CDialog& dlg, const DialogTemplate& layout, UINT groupBoxId) {
    CRect gap(0, 0, 0, kGroupGap);
    dlg.MapDialogRect(gap);
    const CRect group = ClientRectOf(dlg, groupBoxId);
    const int height = group.Height() + gap.bottom;
    for (const DialogControl& control : layout.controls) {
        CWnd* window = dlg.GetDlgItem(static_cast<int>(control.id));
        if (window == nullptr || control.id == groupBoxId) continue;
        const CRect rect = ClientRectOf(dlg, control.id);
        // Controls above the group or inside it stay where they are; only those starting at or
        // below its bottom edge move.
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

// The reference should be the member tied to the box, since the closing exchange writes the
// dialog's members to its controls. Those members must therefore already hold the values to show.
void OfferSleepDisable(CDialog& dlg, bool shown, int& sleepDisable) {
    if (shown) return;
    HideAndDisable(dlg, {IDC_CHECK_SETSLEEP});
    sleepDisable = 0;
    dlg.UpdateData(FALSE);
}

void LayoutHourMinutePowerOff(CDialog& dlg, const DialogTemplate& layout, bool powerOffSupport, bool standbySupport,
                              bool longFlag) {
    if (standbySupport) dlg.SetDlgItemText(static_cast<int>(IDC_STATIC_POWER_OFF), AppIni().LoadStringEX(IDS_STANDBY));
    if (!powerOffSupport && !standbySupport) {
        HideAndDisable(dlg, {IDC_STATIC_POWER_OFF, IDC_CHECK_POWER_OFF, IDC_STATIC_WAITTIME_POFF,
                             IDC_EDIT_WAITINGTIME_POFF_HOUR, IDC_SPIN_WAITINGTIME_POFF_HOUR, IDC_STATIC_HOUR_POFF,
                             IDC_EDIT_WAITINGTIME_POFF_MIN, IDC_SPIN_WAITINGTIME_POFF_MIN, IDC_STATIC_MINUTES_POFF});
        CloseGroup(dlg, layout, IDC_STATIC_POWER_OFF);
        return;
    }
    // A long time needs both hours and minutes, so the full row stays.
    if (longFlag) return;
    // On a standby scanner the minutes move left into the hours' places; otherwise they stay put
    // and only the hours vanish.
    if (standbySupport) {
        MoveOnto(dlg, IDC_EDIT_WAITINGTIME_POFF_MIN, IDC_EDIT_WAITINGTIME_POFF_HOUR);
        MoveOnto(dlg, IDC_SPIN_WAITINGTIME_POFF_MIN, IDC_SPIN_WAITINGTIME_POFF_HOUR);
        MoveOnto(dlg, IDC_STATIC_MINUTES_POFF, IDC_STATIC_HOUR_POFF);
    }
    HideAndDisable(dlg, {IDC_EDIT_WAITINGTIME_POFF_HOUR, IDC_SPIN_WAITINGTIME_POFF_HOUR, IDC_STATIC_HOUR_POFF});
}

void EnableHourMinutePowerOff(CDialog& dlg, bool on, bool longFlag) {
    EnableAll(dlg,
              {IDC_STATIC_WAITTIME_POFF, IDC_EDIT_WAITINGTIME_POFF_MIN, IDC_SPIN_WAITINGTIME_POFF_MIN,
               IDC_STATIC_MINUTES_POFF},
              on);
    // With a short time the hours were hidden and disabled by the layout, so they are left alone
    // here.
    if (longFlag)
        EnableAll(dlg, {IDC_EDIT_WAITINGTIME_POFF_HOUR, IDC_SPIN_WAITINGTIME_POFF_HOUR, IDC_STATIC_HOUR_POFF}, on);
}

void LayoutFlatbedRows(CDialog& dlg, const DialogTemplate& layout, const FlatbedRows& rows, int code, bool connected,
                       bool powerOffPresent) {
    if (!connected) {
        HideAll(dlg, rows.sleep);
        HideAll(dlg, rows.powerOff);
        // Entry 0 of each row table is the group box, whose frame gives the height to take out.
        CloseGroup(dlg, layout, rows.powerOff[0]);
        CloseGroup(dlg, layout, rows.sleep[0]);
        return;
    }
    // This model loses its own sleep row but no group is closed, so the window keeps its size.
    if (code == kFlatbedOnlyModel) {
        HideAll(dlg, rows.ownSleep);
        if (!powerOffPresent) HideAll(dlg, rows.powerOff);
        return;
    }
    ShowAndEnable(dlg, {IDC_STATIC_SLEEP_MODE});
    if (!powerOffPresent) {
        HideAll(dlg, rows.powerOff);
        CloseGroup(dlg, layout, rows.powerOff[0]);
    }
}

}  // namespace sleep_mode
