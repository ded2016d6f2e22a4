// The main window's "Sleep Mode..." button: the sleep and power-off timers
// (and the flatbed option unit's own times) read, shown in the dialog the
// model needs and written back after OK. Nothing is written after a failed
// read or a Cancel; a write the scanner refused has been reported by its
// command, and the dialog then comes back with what the scanner holds.
#include <type_traits>

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedHandlerReservation.h"
#include "app/ScopedPollStop.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CSleepTimers.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"
#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/CDlgSleepMode.h"
#include "dialogs/settings/CDlgSleepMode72.h"
#include "dialogs/settings/CDlgSleepModeQeT4412R.h"

namespace {

// The option unit that keeps a power-off time.
constexpr DWORD kOptionUnitWithPowerOff = 2;

// The flatbed option unit's times, as read and as written.
struct OptionTimes {
    bool connected = false;
    bool powerOffPresent = false;
    // The defaults are what the dialog gets when nothing was read. The power-off time must not be
    // 0 here, because 0 means switched off.
    BYTE sleepMinutes = 4;
    BYTE powerOffMinutes = 30;
};

// An absent unit counts as success and leaves the defaults; false means a time could not be read,
// and the caller then shows no dialog.
bool ReadOptionTimes(CScannerInfo& scanner, OptionTimes& times) {
    times.connected = scanner.IsFlatbedConnected() != 0;
    if (!times.connected) return true;
    // Preset to 1, so unless the call stores 2 the unit is taken to have no power-off time and is
    // not asked for one.
    DWORD kind = 1;
    DevGetOptionUnitKind(&kind);
    if (!GetOptionUnitSleepTime(scanner.hostAdapterId, scanner.targetId, &times.sleepMinutes)) return false;
    if (kind == kOptionUnitWithPowerOff) {
        times.powerOffPresent = true;
        if (!GetOptionUnitPowerOffTime(scanner.hostAdapterId, scanner.targetId, &times.powerOffMinutes)) return false;
    }
    // Simulation offers the power-off time whatever the kind; if it was not read, it stays at 30.
    if (SimulationMode != 0) times.powerOffPresent = true;
    return true;
}

// Stops at the first refusal, so the new sleep time may already be stored when the power-off time
// is refused.
bool WriteOptionTimes(CScannerInfo& scanner, const OptionTimes& times) {
    if (!times.connected) return true;
    if (!SetOptionUnitSleepTime(scanner.hostAdapterId, scanner.targetId, times.sleepMinutes)) return false;
    if (!times.powerOffPresent) return true;
    return SetOptionUnitPowerOffTime(scanner.hostAdapterId, scanner.targetId, times.powerOffMinutes) != 0;
}

// These two let "if constexpr" drop the code for members a dialog type does not have. The compact
// dialog has hours but no flatbed fields, the plain one flatbed fields but no hours.
template <class Dialog>
constexpr bool kHasFlatbed = !std::is_same_v<Dialog, CDlgSleepModeQeT4412R>;
template <class Dialog>
constexpr bool kHasHours = !std::is_same_v<Dialog, CDlgSleepMode>;

}  // namespace

bool CHarrowfeldDlg::CapabilityPageKnown() {
    if (m_scanner.capabilityPageRead) return true;
    // The read that failed gave the reservation back: the read again is
    // reserved anew.
    ScopedHandlerReservation reservation(*this);
    return reservation.Held() && m_scanner.ReadCapabilityPage();
}

void CHarrowfeldDlg::OnButtonSetSleep() {
    switch (sleep_mode::SleepDialogFor(m_scanner)) {
    case sleep_mode::SleepDialogKind::Compact: RunSleepDialog<CDlgSleepModeQeT4412R>(); break;
    case sleep_mode::SleepDialogKind::Hours72: RunSleepDialog<CDlgSleepMode72>(); break;
    case sleep_mode::SleepDialogKind::Plain: RunSleepDialog<CDlgSleepMode>(); break;
    }
}

template <class Dialog>
void CHarrowfeldDlg::RunSleepDialog() {
    ScopedPollStop poll(*this, IDC_BUTTON_SETSLEEP);
    // The flatbed-only model keeps no sleep timers of its own.
    const bool timersKept = m_scanner.modelCode != sleep_mode::kFlatbedOnlyModel;
    // Another round follows only a refused write; a failed read, a Cancel, a missing reservation
    // and a complete write all return. Dialog and timers are built anew, so the next round shows
    // values read again.
    for (;;) {
        Dialog dlg;
        if constexpr (kHasHours<Dialog>)
            dlg.SetScanner(&m_scanner);
        else
            dlg.m_pScanner = &m_scanner;
        dlg.m_pSettings = &m_settings;
        dlg.m_bFactorySwitch = m_bFactorySwitch;

        CSleepTimers timers(&m_scanner);
        // The flatbed-only model's timers are never read, so these presets are what its dialog
        // receives.
        timers.sleepEnabled = 1;
        timers.sleepMinutes = 15;
        timers.powerOffEnabled = 1;
        timers.powerOffMinutes = 30;
        OptionTimes option;
        // The order matters: the capability page must be known before the timers are read, and the
        // option unit is asked only once the scanner's own reads have succeeded.
        if ((timersKept && (!CapabilityPageKnown() || !timers.Read())) ||
            (kHasFlatbed<Dialog> && !ReadOptionTimes(m_scanner, option))) {
            RefreshScannerStatus(0);
            poll.RestartWith(kPollRestartAfterRefreshMs);
            return;
        }

        dlg.m_bSleepDisable = timers.sleepEnabled != 0 ? 0 : 1;
        dlg.m_nSleepMinutes = timers.sleepMinutes;
        dlg.m_bPowerOffDisable = timers.powerOffEnabled != 0 ? 0 : 1;
        if constexpr (kHasHours<Dialog>) {
            // With a power-off choice, 90 minutes are shown as 1 hour 30; without one the hours
            // stay 0 and the minutes field takes all 90.
            const bool split = m_scanner.powerOffChoice != 0;
            dlg.m_nPowerOffHours = split ? timers.powerOffMinutes / 60 : 0;
            dlg.m_nPowerOffMinutes = split ? timers.powerOffMinutes % 60 : timers.powerOffMinutes;
        } else {
            dlg.m_nPowerOffMinutes = timers.powerOffMinutes;
        }
        if constexpr (kHasFlatbed<Dialog>) {
            dlg.m_bFlatbedConnected = option.connected ? 1 : 0;
            dlg.m_bFlatbedPowerOffPresent = option.powerOffPresent ? 1 : 0;
            dlg.m_nFlatbedSleepMinutes = option.sleepMinutes;
            dlg.m_bFlatbedPowerOffDisable = option.powerOffMinutes == 0 ? 1 : 0;
            // A stored 0 ticks "disable" and leaves the dialog's own preset in the minutes field,
            // so 0 is not shown as a time.
            if (option.powerOffMinutes != 0) dlg.m_nFlatbedPowerOffMinutes = option.powerOffMinutes;
        }
        if (dlg.DoModal() != IDOK) return;

        timers.sleepEnabled = dlg.m_bSleepDisable != 0 ? 0 : 1;
        timers.sleepMinutes = static_cast<BYTE>(dlg.m_nSleepMinutes);
        timers.powerOffEnabled = dlg.m_bPowerOffDisable != 0 ? 0 : 1;
        int powerOff = dlg.m_nPowerOffMinutes;
        // Undoes either form of the split: 1 * 60 + 30 and 0 * 60 + 90 both give 90.
        if constexpr (kHasHours<Dialog>) powerOff += dlg.m_nPowerOffHours * 60;
        timers.powerOffMinutes = static_cast<WORD>(powerOff);
        if constexpr (kHasFlatbed<Dialog>) {
            option.sleepMinutes = static_cast<BYTE>(dlg.m_nFlatbedSleepMinutes);
            option.powerOffMinutes =
                dlg.m_bFlatbedPowerOffDisable != 0 ? BYTE{0} : static_cast<BYTE>(dlg.m_nFlatbedPowerOffMinutes);
        }
        {
            // The inner block ends the reservation before the status refresh below.
            ScopedHandlerReservation reservation(*this);
            if (!reservation.Held()) return;
            // The scanner's timers go first; if they are refused, the option unit is sent nothing.
            const bool written = (!timersKept || timers.Write()) &&
                                 (!kHasFlatbed<Dialog> || WriteOptionTimes(m_scanner, option));
            // Also runs after a refusal, since part of the values may have been stored by then.
            ShowUsbIdAndPowerOff();
            if (written) return;
        }
        RefreshScannerStatus(0);
    }
}
