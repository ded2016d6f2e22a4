#pragma once
// The vendor reads (operation code 0xE0) of the status, identity, network,
// settings and counter pages. Each function reads one page into a zeroed
// buffer of the page's length and unpacks the big-endian reply into its
// outputs. Result 1 = done, outputs filled; 0 = failed, outputs untouched
// (unless stated). Outputs marked optional may be null. A reply that brings
// fewer bytes than a function decodes is refused as its style refuses a
// failed command; an unchecked (U) function then delivers zeros, as when
// nothing came, never a part of its page (CommandConventions.h).
//
// Failure styles (CommandConventions.h) and TEST UNIT READY (TUR) per
// function are given as [TUR, style]; "M" = maintenance mode first.
// The hopper-position and feed-assist reads are GetHopperPosition and
// GetFeedAssistMode (FeedSettingReads.h).
#include "platform/WinTypes.h"

// ---- Status, identity, capability and network pages ----

// 0x01, 12 bytes [-, Q]: byte 1, byte 2, bytes 4-7, BE32(8) (optional),
// byte 0 (optional). The command status is stored into `commandStatus`
// (optional) also when the read fails; a GOOD status whose page came short
// is stored as 0x104, the failure the read is refused as.
int GetScannerStatusPage(BYTE host, BYTE target, BYTE* byte1, BYTE* byte2, BYTE* errorBytes4,
                         DWORD* statusWord, BYTE* state, WORD* commandStatus, int quiet);

// 0x7E, 32 bytes [-, S], sent to host 0, target 0: 3 when byte 0 is 1, else
// 1 (the sleep-time cap: 120 minutes for 3, 240 otherwise). 0 when `kind`
// is null (after the read).
int GetSleepRangeKind(int* kind);
// The same query sent to the scanner's own host and target ids: a scanner
// that is not at 0/0 answers only there.
int GetSleepRangeKind(BYTE host, BYTE target, int* kind);

// 0x8E, 4 bytes [-, S], raw.
int GetDocumentSensorAdjust(BYTE host, BYTE target, BYTE* page4);

// 0x90, 12 bytes [-, Q]: bytes 0-6: clean roller, replace roller, replace
// front lamp, replace back lamp, clean front plate, clean back plate and one
// further caution. Simulation: the Dummy*Caution keys.
int GetCautionStatus(BYTE host, BYTE target, BYTE* cleanRoller, BYTE* replaceRoller,
                     BYTE* replaceFrontLamp, BYTE* replaceBackLamp, BYTE* cleanFrontPlate,
                     BYTE* cleanBackPlate, BYTE* further, int quiet);

// 0x92, 16 bytes [Y, Q]: the 16 characters into a 17-byte field, terminated.
int GetUsbId(BYTE host, BYTE target, char* usbId17, int quiet);

// 0x97, 64 bytes [Y, Q], raw.
int GetMemoryLayout(BYTE host, BYTE target, BYTE* page64, int quiet);

// 0xA2, 2 bytes [Y, R]: the scanner's own device class (byte 0) and the
// compatible model code in use (byte 1).
int GetCompatibleMode(BYTE host, BYTE target, BYTE* deviceClass, BYTE* compatibleModel);

// 0xA3, 130 bytes [Y, R], raw; qualifier 0x80 when `flag` is 0, else 0.
constexpr DWORD CAPABILITIES_LEN = 130;
int GetCapabilities(BYTE host, BYTE target, BYTE* page130, int flag);

// 0xA9, 4 bytes [Y, S], raw: LCD font existence and version.
int GetLcdFontInfo(BYTE host, BYTE target, BYTE* page4);

// 0xBA, 4 bytes [-, R]: bytes 0, 1 and 2 (optional).
int GetLatestErrorCodes(BYTE host, BYTE target, BYTE* code0, BYTE* code1, BYTE* code2);

// Network pages [-, U], raw; 1 whatever the status (zeros when nothing, or
// not the whole page, came). `pageRead` (optional) is set to whether the
// page really came: a good status and the whole page.
int GetMacAddress(BYTE host, BYTE target, BYTE* page8, BOOL* pageRead = nullptr);           // 0xC0, 8 bytes
int GetNetworkCapabilities(BYTE host, BYTE target, BYTE* page4, BOOL* pageRead = nullptr);  // 0xC1, 4 bytes
constexpr DWORD NETWORK_CONFIG_LEN = 236;
int GetNetworkConfig1(BYTE host, BYTE target, BYTE* page236, BOOL* pageRead = nullptr);  // 0xC4, qualifier 1
int GetNetworkConfig0(BYTE host, BYTE target, BYTE* page236, BOOL* pageRead = nullptr);  // 0xC4, qualifier 0
constexpr DWORD NETWORK_SETTINGS_LEN = 128;
int GetNetworkSettings(BYTE host, BYTE target, BYTE* page128, BOOL* pageRead = nullptr);  // 0xC5, 128 bytes
// 0xC6: `length` bytes asked for (110 or 122); 122 bytes copied into
// `page122`, the unrequested tail zero; the page came when `length` bytes
// did. A length beyond 122 is refused (0, `pageRead` untouched).
constexpr DWORD NETWORK_SETTINGS_EXTRA_LEN = 122;
int GetNetworkSettingsExtra(BYTE host, BYTE target, BYTE* page122, DWORD length, BOOL* pageRead = nullptr);

// 0xC8, 20 bytes [-, R]: byte 16, byte 17 and BE32(8), each optional.
int GetWirelessTestResult(BYTE host, BYTE target, BYTE* byte16, BYTE* byte17, DWORD* value8);

// 0xC9, 8 bytes [-, U]: channel range (byte 0) and adaptivity (byte 1).
int GetWirelessLanChannel(BYTE host, BYTE target, BYTE* channelRange, BYTE* adaptivity);

// 0xD0, 4 bytes [Y, Q], raw.
int GetAdditionalSupportFlags(BYTE host, BYTE target, BYTE* page4, int quiet);

// 0xF1, 2 bytes [Y, U]: the firmware reboot occurrence number BE16(0).
// 0 in simulation.
void GetFirmwareRebootCount(BYTE host, BYTE target, WORD* count);

// ---- Settings pages ----

// 0x7C, 2 bytes [-, Q]: destination special-setting flags (byte 0).
int GetDestinationSetting(BYTE host, BYTE target, BYTE* flags, int quiet);
// 0x8A, 2 bytes [Y, R]: the default detected paper size (byte 0): 0 Letter,
// 1 or 2 A4. Any other size is a bad reply, refused as a short one is.
constexpr BYTE HIGHEST_PAPER_SIZE = 2;
int GetDetectPaperSize(BYTE host, BYTE target, BYTE* paperSize);
// 0x95, 2 bytes [Y, Q]: reduce operating sound (byte 0 bit 0).
int GetOperatingSoundSetting(BYTE host, BYTE target, BYTE* reduceSound, int quiet);
// 0x9E, 2 bytes [Y, R]: sleep minutes = byte 1; enabled when it is not 0,
// else disabled with 15 minutes. Simulation: enabled, 15 minutes.
int GetSleepTimer(BYTE host, BYTE target, int* enabled, BYTE* minutes);
// 0x9E, 4 bytes [Y, R]: the sleep timer as GetSleepTimer; the power-off
// timer BE16(2), enabled when not 0, else disabled with 30 minutes.
int GetSleepTimers(BYTE host, BYTE target, int* sleepEnabled, BYTE* sleepMinutes,
                   int* powerOffEnabled, WORD* powerOffMinutes);
// 0xA1, 2 bytes [Y, R]: 0 off, 1 on, 2 on (small).
int GetBuzzerSetting(BYTE host, BYTE target, BYTE* buzzer);
// 0xA1, 2 bytes [Y], both needed: the buzzer byte and the page's second
// byte, which a buzzer write carries back as the scanner held it.
int GetBuzzerPage(BYTE host, BYTE target, BYTE* buzzer, BYTE* second);
// The same for a write of the buzzer the user chose from it: a buzzer byte
// the model does not keep (0 off and 1 on; with a `volume`, 0 off and 2 to
// 4 on low, middle, high) is a bad reply, refused as a short one is.
int GetBuzzerPage(BYTE host, BYTE target, bool volume, BYTE* buzzer, BYTE* second);
// 0xA4, 2 bytes [Y, Q]: 1 = the user shading data is in use.
// Simulation: [Debug] DummyShadingSource.
int GetShadingSource(BYTE host, BYTE target, BYTE* source, int quiet);
// 0xA4, 2 bytes [Y, Q], both needed: the source and the page's second byte,
// which a source write carries back as the scanner held it. A source other
// than 0 or 1 is a bad reply, refused as a short one is.
int GetShadingSourcePage(BYTE host, BYTE target, BYTE* source, BYTE* second, int quiet);
// 0xA7, 8 bytes [Y, Q]: BE16(0). A quiet failure also sets the speed to 0.
int GetFeedSpeed(BYTE host, BYTE target, WORD* speed, int quiet);
// The same, quiet flag 0, for a write of the speed the user chose from it:
// a speed outside `lower` to `upper`, the model's own limits, is a bad
// reply, refused as a short one is. Simulation answers no speed; the opener
// puts the model's own in its place.
int GetFeedSpeedWithin(BYTE host, BYTE target, WORD* speed, WORD lower, WORD upper);
// 0xA7, 8 bytes [Y, S], raw: platen cleaning mode flags and counter.
int GetPlatenCleaningInfo(BYTE host, BYTE target, BYTE* page8);
// 0xAA [Y, Q], raw: 2 bytes of special-setting flags, or 4 (models 45, 46,
// 54, 84, 85 and the report).
int GetSpecialSettings(BYTE host, BYTE target, BYTE* flags2, int quiet);
int GetSpecialSettingsEx(BYTE host, BYTE target, BYTE* flags4, int quiet);
// 0xAA, 2 bytes [Y, R]: the double-feed detection length, byte 0 (37, 38).
int GetDoubleFeedLength(BYTE host, BYTE target, WORD* length);
// 0xB3, 2 bytes [Y, Q]: LCD contrast (byte 0) and brightness (byte 1).
int GetLcdSettings(BYTE host, BYTE target, BYTE* contrast, BYTE* brightness, int quiet);

// ---- Counter and roller pages [Y, Q] ----

// The roller values in the counter record's order.
struct ROLLER_COUNTERS {
    DWORD cleanCount;        // after-clean-roller count
    DWORD replaceCount;      // after-replace-roller count
    DWORD cleaningCycle;
    DWORD replacementCycle;
    DWORD paperFeedCount;
    DWORD paperFeedCycle;
    DWORD warningOff[3];     // clean, replace, paper feed (GetRollerCountersWithFlags only)
};

// 0x86, 20 bytes: system counter BE32(0), flatbed counter BE32(16).
int GetCounters(BYTE host, BYTE target, DWORD* systemCounter, DWORD* flatbedCounter, int quiet);
// 0x86, 14 bytes: system counter BE32(0).
int GetSystemCounter(BYTE host, BYTE target, DWORD* systemCounter, int quiet);
// The roller page is read to be shown and written back: a caution above
// the limits of the scanner's model (`modelCode`, RollerCautionLimitsOf) is
// a bad reply, refused as a short one is, and the outputs stay untouched.
// 0x9C, 24 bytes: six BE32 values (the warning switches untouched).
int GetRollerCountersLong(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet);
// 0x9C, 18 bytes: four BE32 values, paper-feed count and cycle 0, the
// warning switches = byte 16 bit 0, byte 17 bit 0, byte 16 bit 1.
int GetRollerCountersWithFlags(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet);
// 0x9C, 16 bytes: four BE32 values, paper-feed count and cycle 0.
int GetRollerCounters(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet);
// 0x9C, the 18 bytes of the page with the warning switches as the scanner
// sent them, for a write that carries bytes 8-17 back (no TEST UNIT READY
// first); its cautions checked as above.
int GetRollerCautionPage(BYTE host, BYTE target, BYTE modelCode, BYTE* page, int quiet);

// ---- No command ----

// The number of devices the connection library finds (up to 16), 0 when
// the enumeration fails.
int CountConnectedDevices();
