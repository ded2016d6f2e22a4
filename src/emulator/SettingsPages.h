#pragma once
// The vendor pages of the scanner's settings, counters, sensors, operations
// and console (rows in kVendorPages). Settings are stored blocks of the
// emulator state that writes change and reads return; reads answer with the
// page length of the model where the scanner's length depends on it, and
// writes of a wrong length end with ILLEGAL REQUEST, parameter list length
// error (0x1A).
//
// Stored block names and layouts (a state file may preset any of them):
//   "adjust"      24 bytes, the adjustment value page (0x30 / 0x31)
//   "testmode"    18 bytes, the test-mode page (0x41 / 0x42)
//   "gains"       12 bytes, gain and LED levels (0x43 / 0x44)
//   "dfsettings"   6 bytes, double-feed settings (0x47 / 0x48)
//   "sleep"        4 bytes, {0, sleep minutes, power-off minutes BE16} (0x9E / 0x9F)
//   "counters"    20 bytes, system, flatbed, after-clean, after-replace and
//                 paper-feed counts, BE32 each (0x86 / 0x8C)
//   "rollers"     14 bytes, clean, replace and paper-feed caution cycles BE32,
//                 then the clean/paper-feed switch byte and the replace switch
//                 byte (0x9C / 0x9D)
//   "console"     the console's last answer, header included (0x80)
//   and one block per two-byte setting named in SettingsPages.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/VendorPages.h"

namespace emu {

// The adjustment value page as the scanner holds it: the stored block, or
// zeros when none of its length is stored. What the 0x30 read answers and
// what a scan moves and stretches the page by.
std::vector<std::uint8_t> StoredAdjustValues(const EmulatorState& state);

// ---- shared by the page files ----

// A stored block, or `defaults` when none of that size is stored.
std::vector<std::uint8_t> StoredOr(const EmulatorState& state, const std::string& name,
                                   std::vector<std::uint8_t> defaults);
// A write that took `count` bytes.
PageResult Took(std::size_t count);
// A write whose length is not the page's.
PageResult WrongLength();

// ---- settings (SettingsPages.cpp) ----
PageResult ReadAdjustValuesPage(VendorContext& context, const VendorRequest& request);      // 0x30 in
PageResult WriteAdjustValuesPage(VendorContext& context, const VendorRequest& request);     // 0x31 out
PageResult ReadTestModePage(VendorContext& context, const VendorRequest& request);          // 0x41 in
PageResult WriteTestModePage(VendorContext& context, const VendorRequest& request);         // 0x42 out
PageResult ReadGainPage(VendorContext& context, const VendorRequest& request);              // 0x43 in
PageResult WriteGainPage(VendorContext& context, const VendorRequest& request);             // 0x44 out
PageResult ReadDoubleFeedSettingsPage(VendorContext& context, const VendorRequest& request);   // 0x47 in
PageResult WriteDoubleFeedSettingsPage(VendorContext& context, const VendorRequest& request);  // 0x48 out
PageResult ReadSleepTimersPage(VendorContext& context, const VendorRequest& request);       // 0x9E in
PageResult WriteSleepTimersPage(VendorContext& context, const VendorRequest& request);      // 0x9F out
PageResult ReadCompatibleModePage(VendorContext& context, const VendorRequest& request);    // 0xA2 in
PageResult WriteCompatibleModePage(VendorContext& context, const VendorRequest& request);   // 0xA2 out
// 0x8A out: {0, selector} initialises settings, {paper size, 2} sets the
// detected paper size.
PageResult WriteInitializeSettingsPage(VendorContext& context, const VendorRequest& request);
// What the user-settings restore (selector 1) sets for the model: the sleep
// and power-off timers, the roller cautions and notices, the hopper
// position, the operating sound and the feed speed; nothing else
// (SettingsPagesDefaults.cpp).
void RestoreFactoryDefaults(EmulatorState& state, const ModelProfile& profile);
// The sleep and power-off timers the model leaves the factory with, as the
// "sleep" block: what a new scanner holds and the restore puts back.
std::vector<std::uint8_t> FactorySleepTimers(const ModelProfile& profile);
// The buzzer page a new scanner holds: on, at the middle volume on the
// models with a volume setting.
std::vector<std::uint8_t> FactoryBuzzer(const ModelProfile& profile);
// The feed-speed page a new scanner holds: the model's factory speed (the
// top of the range its Feed speed dialog takes), then the platen cleaning
// information.
std::vector<std::uint8_t> FactoryFeedSpeedPage(const ModelProfile& profile);
// The panel contrast and brightness a new scanner holds: values of the
// maintenance dialog's list where the model shows them there.
std::vector<std::uint8_t> FactoryLcd(const ModelProfile& profile);
// The two-byte (and other fixed-size) settings that keep one block each:
// the read and the write pages of 0x7C, 0x8A (read), 0x94, 0x95, 0x9D
// (read: feed assist) / 0x9E (write: feed assist), 0xA1, 0xA4, 0xA7, 0xAA,
// 0xB3, 0xBC, 0xC9 and the write-only records of 0x4C, 0xA0, 0xAB, 0xB7,
// 0xC8.
PageResult ReadSettingPage(VendorContext& context, const VendorRequest& request);
PageResult WriteSettingPage(VendorContext& context, const VendorRequest& request);
// 0xB1 out, no data: the shading correction mode in CDB bytes 3-5.
PageResult WriteShadingCorrectionModePage(VendorContext& context, const VendorRequest& request);

// ---- counters (CounterPages.cpp) ----
// The "rollers" block as stored, or a new scanner's of the model.
std::vector<std::uint8_t> StoredRollers(const EmulatorState& state, const ModelProfile& profile);
PageResult ReadCountersPage(VendorContext& context, const VendorRequest& request);          // 0x86 in
PageResult WriteCountersPage(VendorContext& context, const VendorRequest& request);         // 0x8C out
PageResult ReadRollerCountersPage(VendorContext& context, const VendorRequest& request);    // 0x9C in
PageResult WriteRollerCautionsPage(VendorContext& context, const VendorRequest& request);   // 0x9D out
PageResult WriteRollerCounterClearPage(VendorContext& context, const VendorRequest& request);  // 0x91 out
PageResult ReadCautionStatusPage(VendorContext& context, const VendorRequest& request);     // 0x90 in

// ---- sensors and fixed information (SensorPages.cpp) ----
// The read-only pages whose bytes the scanner measures or knows: 0x32,
// 0x33, 0x46, 0x49, 0x4A, 0x4B, 0x51, 0x7D, 0x7E, 0x85, 0x8E, 0x97, 0x9B,
// 0xA3, 0xA9, 0xAF, 0xBA, 0xBD, 0xBF, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6, 0xC8,
// 0xD0.
PageResult ReadSensorPage(VendorContext& context, const VendorRequest& request);
PageResult WriteSlipCounterResetPage(VendorContext& context, const VendorRequest& request);  // 0x4A out
PageResult ReadProfilePage(VendorContext& context, const VendorRequest& request);  // 0xA5, 0xA6 in

// ---- operations (OperationPages.cpp) ----
PageResult WriteExecuteOperationPage(VendorContext& context, const VendorRequest& request);  // 0x40 out
PageResult WriteLampTestPage(VendorContext& context, const VendorRequest& request);     // 0x32 out
PageResult WriteTestParameterPage(VendorContext& context, const VendorRequest& request);  // 0x34 out
PageResult WriteTestPatternPage(VendorContext& context, const VendorRequest& request);  // 0x4D out
PageResult WriteRestartPage(VendorContext& context, const VendorRequest& request);      // 0xEF out
// SettingsPagesShipment.cpp: the shipping initialisation's selectors 0, 3
// and 4 (the others go on to WriteInitializeSettingsPage), and the restart
// that takes the scanner away for RestartScript::downtimeMs.
PageResult WriteShipmentInitializePage(VendorContext& context, const VendorRequest& request);  // 0x8A out
PageResult WriteRestartAwayPage(VendorContext& context, const VendorRequest& request);         // 0xEF out
PageResult ReadRebootCountPage(VendorContext& context, const VendorRequest& request);   // 0xF1 in

// ---- firmware console (ConsolePage.cpp) ----
PageResult WriteConsoleCommandPage(VendorContext& context, const VendorRequest& request);  // 0x80 out
PageResult ReadConsoleReplyPage(VendorContext& context, const VendorRequest& request);     // 0x80 in

}  // namespace emu
