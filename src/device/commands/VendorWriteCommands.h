#pragma once
// The vendor writes (operation code 0xE1) of settings and records. Each
// function builds its payload in a zeroed buffer of the page's length, sends
// TEST UNIT READY first where marked [Y] and reports a failure through
// ReportCommandResult (result 0, message shown, scanner released). Writes
// marked "ends session" end the device session before a failure is
// reported, so a failed write never leaves the device lock held.
// The adjustment values and test-mode settings have their own files.
#include "platform/WinTypes.h"

// ---- Gain, LED and double-feed settings [Y] ----
// 0x44, 12 bytes: bytes 0-5 = gains 2, 1, 6, 5, 4, 3 (the read's order).
int SetGainLevels(BYTE host, BYTE target, const BYTE* gains6);
// 0x44, 12 bytes (or the first `length`, 8 for the short gain pair and the
// LED levels of most models): the caller's block unchanged.
int WriteGainLevels(BYTE host, BYTE target, const BYTE* block12, DWORD length = 12);
// 0x44, 12 (or 8) bytes: byte 0 = gain 2, byte 4 = gain 1.
int SetGainPair(BYTE host, BYTE target, BYTE gain1, BYTE gain2);
int SetGainPairShort(BYTE host, BYTE target, BYTE gain1, BYTE gain2);
// 0x44: models 45, 46: 12 bytes, byte 0 = LED byte 1, byte 4 = LED byte 2;
// other models: 8 bytes = the eight LED bytes. Reported like every write
// of a stored setting (a failure is not passed over as success).
int SetLedLevels(BYTE host, BYTE target, BYTE modelCode, const BYTE* leds8);
// 0x48, 4 bytes: settings 1-3.
int SetDoubleFeedSettings3(BYTE host, BYTE target, const BYTE* settings3);
// 0x48, 6 bytes, the caller's qualifier: settings 1-3, byte 3 = the flag for
// models 13, 28, 29.
int SetDoubleFeedSettings3Ex(BYTE host, BYTE target, BYTE modelCode, BYTE qualifier,
                             const BYTE* settings3, BYTE flag);
// 0x48, 6 bytes: settings 1-5.
int SetDoubleFeedSettings5(BYTE host, BYTE target, const BYTE* settings5);
// 0x48, 2 bytes: {setting, flag}.
int SetDoubleFeedSetting1(BYTE host, BYTE target, BYTE setting, BYTE flag);
// 0x48, the caller's page of `length` bytes (at most 6) unchanged, the
// caller's qualifier.
int WriteDoubleFeedSettingsPage(BYTE host, BYTE target, BYTE qualifier, const BYTE* page6, DWORD length);

// ---- Sensor writes [-] ----
// 0x4A, 2 bytes: (first ? 1 : 0) | (second ? 2 : 0).
int ResetSlipDetectCounters(BYTE host, BYTE target, int first, int second);
// 0x4C, 8 bytes: bytes 0-5 = the six levels in reverse order.
int SetBentPaperSensorLevels(BYTE host, BYTE target, BYTE level1, BYTE level2, BYTE level3,
                             BYTE level4, BYTE level5, BYTE level6);

// ---- Settings ----
int SetDestinationSetting(BYTE host, BYTE target, BYTE flags);        // 0x7C [-] {flags, 0}
// 0x8A [Y] {0, selector}: 0xFF EEPROM, 1 factory defaults, 3 before the
// language reset, 5 factory reset, 0 and 4 shipping.
int InitializeSettings(BYTE host, BYTE target, BYTE selector);
int SetDetectPaperSize(BYTE host, BYTE target, BYTE paperSize);       // 0x8A [Y] {size, 2}
// 0x8C, 24 bytes [Y]: the five values big-endian at 0, 4, 12, 16, 20.
int SetCounters(BYTE host, BYTE target, DWORD value1, DWORD value2, DWORD value3, DWORD value4,
                DWORD value5);
// 0x91, 4 bytes [Y]: {mask, 0, 0, 0}.
int ClearRollerCounter(BYTE host, BYTE target, BYTE mask);
// 0x93, 16 bytes [Y]: the 16 characters, each zero byte sent as a blank.
int SetUsbId(BYTE host, BYTE target, const char* usbId16);
int SetHopperPosition(BYTE host, BYTE target, BYTE value);            // 0x94 [Y] ends session
// 0x94 [Y] {value, second}, ends session: the second byte as the scanner held it.
int SetHopperPositionPage(BYTE host, BYTE target, BYTE value, BYTE second);
int SetOperatingSoundSetting(BYTE host, BYTE target, BYTE value);     // 0x95 [Y] ends session
// 0x9D [Y]: roller caution cycles, big-endian.
int SetRollerCautions3(BYTE host, BYTE target, DWORD cycle1, DWORD cycle2, DWORD cycle3);
// 0x9D, 10 bytes [Y]: cycles at 0 and 4, byte 8 = switch A | switch B << 1,
// byte 9 = value.
int SetRollerCautionsWithFlags(BYTE host, BYTE target, DWORD cycle1, DWORD cycle2, BYTE switchA,
                               BYTE value, BYTE switchB);
int SetRollerCautions2(BYTE host, BYTE target, DWORD cycle1, DWORD cycle2);
int SetFeedAssist(BYTE host, BYTE target, BYTE value);                // 0x9E [Y] ends session
// 0x9F [Y]: {0, enabled ? minutes : 0}.
int SetSleepTimer(BYTE host, BYTE target, int enabled, BYTE minutes);
// 0x9F, 4 bytes [Y]: sleep as above, then the power-off minutes BE16 when
// enabled, else 0.
int SetSleepTimers(BYTE host, BYTE target, int sleepEnabled, BYTE sleepMinutes,
                   int powerOffEnabled, WORD powerOffMinutes);
int StartImprinterCleaning(BYTE host, BYTE target, WORD value);       // 0xA0 [Y] BE16
int SetBuzzer(BYTE host, BYTE target, BYTE setting);                  // 0xA1 [Y] {setting, 0}
// 0xA1 [Y] {setting, second}: the second byte as the scanner held it.
int SetBuzzerPage(BYTE host, BYTE target, BYTE setting, BYTE second);
int SetCompatibleMode(BYTE host, BYTE target, BYTE modelCode);        // 0xA2 [Y] {0, model}
int SetShadingSource(BYTE host, BYTE target, BYTE source);            // 0xA4 [Y] {source, 0}
// 0xA4 [Y] {source, second}: the second byte as the scanner held it.
int SetShadingSourcePage(BYTE host, BYTE target, BYTE source, BYTE second);
int SetFeedSpeed(BYTE host, BYTE target, WORD speed);                 // 0xA7, 8 bytes [Y] BE16
int SetSpecialSettings(BYTE host, BYTE target, const BYTE* flags2);   // 0xAA [Y]
// 0xAA [Y] {length, 0} (models 37, 38). A length above 255 does not fit the
// page's byte and is refused (nothing sent, 0).
int SetDoubleFeedLength(BYTE host, BYTE target, WORD length);
int SetCleaningMode(BYTE host, BYTE target, BYTE value);              // 0xAB [Y] ends session
// 0xB1, no data [Y]: argument 1 with the flag, else 0.
int SetShadingCorrectionMode(BYTE host, BYTE target, int flag);
// 0xB1, no data [Y]: argument (flag ? 1 : 0) + (second ? 0 : 2).
int SetShadingCorrectionModeEx(BYTE host, BYTE target, int flag, int second);
int SetLcdSettings(BYTE host, BYTE target, BYTE contrast, BYTE brightness);  // 0xB3 [Y] ends session
int SetPanelLanguage(BYTE host, BYTE target, BYTE language);          // 0xB7 [Y] ends session
// 0xBC, 4 bytes [Y] ends session: {front, back, 0, 0}; 0 without sending
// when `positions2` is null.
int SetPlatenPositions(BYTE host, BYTE target, const BYTE* positions2);
int SetWirelessTestParams(BYTE host, BYTE target, const BYTE* params8);   // 0xC8 [-]
int SetWirelessLanChannel(BYTE host, BYTE target, const BYTE* params8);   // 0xC9 [-]
