#pragma once
// The vendor reads (operation code 0xE0) of the sensor, level, profile and
// position pages that the per-feature objects and the adjustment and test
// dialogs use. Conventions as in VendorReadCommands.h: [TUR, style], where
// TUR "M" means TEST UNIT READY and then the maintenance mode first.
// Levels and positions are delivered in the order of the per-feature
// record they belong to.
#include "platform/WinTypes.h"

// ---- Key and sensor status (0x32, 0x51) [Q+] ----
int GetSensorStatus(BYTE host, BYTE target, BYTE* status4, int quiet);       // 4 bytes [Y]: bytes 0-3
int GetSensorStatusMaint(BYTE host, BYTE target, BYTE* status5, int quiet);  // 6 bytes [M]: bytes 0-4
int GetSensorStatusEx(BYTE host, BYTE target, BYTE* status6, int quiet);     // 6 bytes [-]: bytes 0-5
int GetExtraSensorStatus(BYTE host, BYTE target, BYTE* status, int quiet);   // 0x51, 2 bytes [Y]: byte 0

// ---- Sensor-level page (0x33) [R], one function per record layout ----
int GetSensorLevels18(BYTE host, BYTE target, WORD* levels6);    // [-] BE16(0), (2) ... (10)
int GetSensorLevels10(BYTE host, BYTE target, WORD* slots4);     // [Y] b0 bit 0, BE16(2), b6, b8
int GetSensorLevels50(BYTE host, BYTE target, WORD* slots4);     // [Y] b34, b36, b37, b38
int GetSensorLevels54(BYTE host, BYTE target, WORD* slots24);    // [Y] three groups of eight
int GetSensorLevels44(BYTE host, BYTE target, WORD* slots24);    // [-] four groups of six
int GetSensorLevels36(BYTE host, BYTE target, WORD* slots16);    // [Y] two groups of eight
int GetSensorLevels50B(BYTE host, BYTE target, WORD* slots6);    // [Y] b0, 2, 4, 18, 20, 22
int GetSensorLevels36B(BYTE host, BYTE target, WORD* slots19);   // [Y] b0 bit 0, b2-10, b12-20

// ---- Gain and LED levels (0x43) and their peaks (0x46) ----
// [Y, R] 12 bytes: gains 1-6 = bytes 1, 0, 5, 4, 3, 2.
int GetGainLevels(BYTE host, BYTE target, BYTE* gains6);
// [Y, R] 12 bytes: gain 1 = byte 4, gain 2 = byte 0.
int GetGainPair(BYTE host, BYTE target, BYTE* gain1, BYTE* gain2);
// [Y, R] the same from an 8-byte reply.
int GetGainPairShort(BYTE host, BYTE target, BYTE* gain1, BYTE* gain2);
// [Y, R] 12 bytes raw (or the first `length`, 8 on the models whose gain
// write carries 8), every byte needed.
int ReadGainLevels(BYTE host, BYTE target, BYTE* block12, DWORD length = 12);
// [M, R] models 45 and 46: 12 bytes, LED bytes = bytes 0, 4, 0, 4, 0, 4, 0, 4;
// others: 8 bytes in order.
int GetLedLevels(BYTE host, BYTE target, BYTE modelCode, BYTE* leds8);
// [M, R] the same page raw: the first `length` bytes (12 on models 45 and
// 46, 8 on the others), every byte needed.
int ReadLedLevels(BYTE host, BYTE target, BYTE* block12, DWORD length);
// [M, R] 16 bytes: peaks 1-6 = BE16(6), (0), (8), (2), (10), (4).
int GetGainPeaks(BYTE host, BYTE target, WORD* peaks6);
// [M, U] 16 bytes: peaks 1-8 = BE16(0), (4), (2), (6), (8), (12), (10), (14).
int GetLedPeaks(BYTE host, BYTE target, WORD* peaks8);

// ---- Double-feed settings (0x47) and levels (0x49) [R] ----
// [M] 4 bytes: settings 1-3 = bytes 0-2; flag = 0.
int GetDoubleFeedSettings3(BYTE host, BYTE target, BYTE* settings3, BYTE* flag);
// [M] 6 bytes, the caller's qualifier: settings 1-3 = bytes 0-2; flag =
// byte 3 for models 13, 28, 29, else 0.
int GetDoubleFeedSettings3Ex(BYTE host, BYTE target, BYTE modelCode, BYTE qualifier,
                             BYTE* settings3, BYTE* flag);
// [-] 6 bytes: settings 1-5 = bytes 0-4 (no flag).
int GetDoubleFeedSettings5(BYTE host, BYTE target, BYTE* settings5);
// [M] 2 bytes: setting 1 = byte 0, flag = byte 1.
int GetDoubleFeedSetting1(BYTE host, BYTE target, BYTE* setting, BYTE* flag);
// The page whole, `length` bytes (at most 6), every byte needed: a page
// written back must hold what the scanner held in every byte. [M] when
// `maintenanceFirst`; the caller's qualifier.
int ReadDoubleFeedSettingsPage(BYTE host, BYTE target, bool maintenanceFirst, BYTE qualifier, BYTE* page6,
                               DWORD length);
// [M] 6 bytes: BE16(2), BE16(0), BE16(4).
int GetDoubleFeedLevels3(BYTE host, BYTE target, WORD* level1, WORD* level2, WORD* level3);
// [-] 10 bytes: BE16(2), (0), (4), (6), (8).
int GetDoubleFeedLevels5(BYTE host, BYTE target, WORD* level1, WORD* level2, WORD* level3,
                         WORD* level4, WORD* level5);
// [M] 2 bytes: BE16(0).
int GetDoubleFeedLevel(BYTE host, BYTE target, WORD* level);

// ---- Further sensor pages [R] ----
// 0x4A, 6 bytes [Y]: the two slip-detect counters (bytes 0, 1).
int GetSlipDetectCounters(BYTE host, BYTE target, BYTE* counter1, BYTE* counter2);
// 0x4B, 4 bytes [Y]: BE16(0).
int GetRollerPressureLevel(BYTE host, BYTE target, WORD* level);
// 0x4C, 8 bytes [Y]: outputs = bytes 5, 4, 3, 2, 1, 0. Simulation: bytes
// 1, 2, 4, 5 = 0x9A, 0x99, 0x9C, 0x9B.
int GetBentPaperSensorLevels(BYTE host, BYTE target, BYTE* out1, BYTE* out2, BYTE* out3,
                             BYTE* out4, BYTE* out5, BYTE* out6);
// The same for the dialog that writes the levels back: a level of a sensor
// the model has (bit n of `sensors` for reply byte n) below `lower`, the
// model's lower limit, is a bad reply, refused as a short one is.
// Simulation's stand-in levels are not looked at.
int GetBentPaperSensorLevels(BYTE host, BYTE target, BYTE lower, BYTE sensors, BYTE* out1, BYTE* out2,
                             BYTE* out3, BYTE* out4, BYTE* out5, BYTE* out6);
// 0x9B, 2 bytes [-]: BE16(0), a length in 1/1200 inch.
int GetReadLength(BYTE host, BYTE target, WORD* length);
// 0xAF, 12 bytes [Y, Q]: BE16(0), BE16(2), BE16(4).
int GetReadOffsets(BYTE host, BYTE target, WORD* offset1, WORD* offset2, WORD* offset3,
                   int quiet);
// 0xBC, 4 bytes [Y]: front (byte 0) and back (byte 1) platen positions.
// 0 without the read when `positions2` is null.
int GetPlatenPositions(BYTE host, BYTE target, BYTE* positions2);
// 0xBD, 2 bytes [Y]: the presence value (byte 0). 0 without the read when
// `present` is null.
int GetShadingDataPresent(BYTE host, BYTE target, int* present);
// 0xBF, 2 bytes [Y]: non-zero = shading lines of 5184 pixels. 0 in simulation.
int GetShadingResolution(BYTE host, BYTE target, BYTE* resolution);
// 0x85 (or 0x7D for model 84 when `code84` is set), 10 bytes [-], raw.
int GetBuiltInClock(BYTE host, BYTE target, BYTE* clock10, int code84);

// ---- Line and focus profiles (0xA5 front, 0xA6 back) [R] ----
constexpr DWORD PROFILE_SAMPLES = 10000;
// [-] Qualifier byte 4 = (colour << 6) | ((mode & 3) << 4). 8-bit: 10000
// bytes, sample i = byte i; wide: 20000 bytes, sample i = BE16(2i). Always
// writes 10000 samples. Simulation: a front profile of 127 (32767 wide), a
// back profile of zeros.
int ReadLineProfile(BYTE host, BYTE target, WORD* samples10000, BYTE colour, BYTE mode,
                    int front, int wide);
// [Y] 10000 bytes raw, byte 4 = 0xC0.
int ReadFocusProfile(BYTE host, BYTE target, BYTE* profile10000, int front);
// [Y] 10000 bytes raw, plain vendor read.
int ReadFocusProfilePlain(BYTE host, BYTE target, BYTE* profile10000, int front);
