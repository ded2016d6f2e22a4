/*
 * Turns typed setting values into the byte pages that the scanner's vendor write command carries,
 * and reports each outcome as an int. The public functions lay out a payload on the stack or pass
 * on the caller's block, then go through Send, or through SendPair for two-byte pages; the shading
 * correction mode has no data and takes a path of its own. Send optionally checks readiness,
 * issues the command and hands the status to WriteSucceeded. Nothing is kept between calls, so a
 * page is written whole: bytes the caller does not supply go out as zero rather than keeping the
 * scanner's current value.
 */
#include "device/commands/VendorWriteCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "platform/BigEndian.h"

namespace {

// Scoped enums rather than bools: Tur and End sit side by side in the calls, and swapping them
// would not compile.
enum class Tur { No, Yes };
enum class End { No, Yes };

using FixedWriter = DWORD (*)(BYTE, BYTE, const BYTE*, DWORD);

// Sends `payload` as vendor write `code` (or through a fixed-code builder).
int Send(BYTE code, BYTE host, BYTE target, Tur tur, End end, const BYTE* payload, DWORD length,
         BYTE qualifier = 0, FixedWriter fixed = nullptr) {
    // Functions that check a pointer or a range send TEST UNIT READY themselves and pass Tur::No,
    // so that it is not sent twice.
    if (tur == Tur::Yes) TestUnitReadyFirst(host, target);
    // With a fixed builder, `code` and `qualifier` are ignored: the builder supplies its own
    // operation. The code given beside it must still match, because it tells the reader which page
    // is written.
    const DWORD status = fixed != nullptr
                             ? fixed(host, target, payload, length)
                             : CmdVendorWrite(code, host, target, payload, length, qualifier);
    return WriteSucceeded(status, end == End::Yes);
}

// The common two-byte page {first, second}.
int SendPair(BYTE code, BYTE host, BYTE target, Tur tur, End end, BYTE first, BYTE second,
             FixedWriter fixed = nullptr) {
    // The array lives until Send returns, which is long enough because the status is already in
    // hand by then.
    const BYTE payload[2] = {first, second};
    return Send(code, host, target, tur, end, payload, sizeof(payload), 0, fixed);
}

}  // namespace

// ---- Gain, LED and double-feed settings ----

int SetGainLevels(BYTE host, BYTE target, const BYTE* gains6) {
    TestUnitReadyFirst(host, target);
    // The readiness check has already gone out when a null pointer is refused. The 0 returned is
    // the same value as for a failed write, but no write was sent and no failure is reported here.
    if (gains6 == nullptr) return 0;
    BYTE payload[12] = {};
    // Neighbours are swapped in the first pair and the last four run backwards: gains6 = {10, 20,
    // 30, 40, 50, 60} goes out as 20, 10, 60, 50, 40, 30, then six zeros.
    const int gainAt[6] = {1, 0, 5, 4, 3, 2};  // payload byte -> gain index
    for (int i = 0; i < 6; ++i) payload[i] = gains6[gainAt[i]];
    return Send(0x44, host, target, Tur::No, End::No, payload, sizeof(payload));
}

int WriteGainLevels(BYTE host, BYTE target, const BYTE* block12, DWORD length) {
    TestUnitReadyFirst(host, target);
    if (block12 == nullptr) return 0;
    // The cap keeps a larger `length` from reading past the twelve bytes. A smaller one is sent as
    // given, so the block needs to hold just that many.
    return Send(0x44, host, target, Tur::No, End::No, block12, std::min<DWORD>(length, 12));
}

namespace {

// `length` must not exceed the 12-byte buffer; the two callers pass 12 and 8. Both lengths include
// byte 4, so gain 1 is sent either way.
int SendGainPair(BYTE host, BYTE target, BYTE gain1, BYTE gain2, DWORD length) {
    BYTE payload[12] = {};
    payload[0] = gain2;
    payload[4] = gain1;
    return Send(0x44, host, target, Tur::Yes, End::No, payload, length);
}

}  // namespace

int SetGainPair(BYTE host, BYTE target, BYTE gain1, BYTE gain2) {
    return SendGainPair(host, target, gain1, gain2, 12);
}

int SetGainPairShort(BYTE host, BYTE target, BYTE gain1, BYTE gain2) {
    return SendGainPair(host, target, gain1, gain2, 8);
}

int SetLedLevels(BYTE host, BYTE target, BYTE modelCode, const BYTE* leds8) {
    TestUnitReadyFirst(host, target);
    if (leds8 == nullptr) return 0;
    BYTE payload[12] = {};
    DWORD length = 8;
    // These models use just the first two LED bytes, spread four apart as in the gain pair page,
    // and need the longer page. The other six caller bytes are dropped.
    if (modelCode == 45 || modelCode == 46) {
        length = 12;
        payload[0] = leds8[0];
        payload[4] = leds8[1];
    } else {
        // Copies eight bytes whatever the caller means to set, so `leds8` must point to at least
        // eight.
        std::memcpy(payload, leds8, 8);
    }
    return Send(0x44, host, target, Tur::No, End::No, payload, length);
}

int SetDoubleFeedSettings3(BYTE host, BYTE target, const BYTE* settings3) {
    TestUnitReadyFirst(host, target);
    if (settings3 == nullptr) return 0;
    // The fourth byte stays zero; it pads the three settings to the page length.
    BYTE payload[4] = {};
    std::memcpy(payload, settings3, 3);
    return Send(0x48, host, target, Tur::No, End::No, payload, sizeof(payload));
}

int SetDoubleFeedSettings3Ex(BYTE host, BYTE target, BYTE modelCode, BYTE qualifier,
                             const BYTE* settings3, BYTE flag) {
    TestUnitReadyFirst(host, target);
    if (settings3 == nullptr) return 0;
    BYTE payload[6] = {};
    std::memcpy(payload, settings3, 3);
    // For other models `flag` is silently dropped and byte 3 stays zero. The page is six bytes
    // long in both cases.
    if (modelCode == 13 || modelCode == 28 || modelCode == 29) payload[3] = flag;
    return Send(0x48, host, target, Tur::No, End::No, payload, sizeof(payload), qualifier);
}

int SetDoubleFeedSettings5(BYTE host, BYTE target, const BYTE* settings5) {
    TestUnitReadyFirst(host, target);
    if (settings5 == nullptr) return 0;
    BYTE payload[6] = {};
    std::memcpy(payload, settings5, 5);
    return Send(0x48, host, target, Tur::No, End::No, payload, sizeof(payload));
}

int SetDoubleFeedSetting1(BYTE host, BYTE target, BYTE setting, BYTE flag) {
    return SendPair(0x48, host, target, Tur::Yes, End::No, setting, flag);
}

int WriteDoubleFeedSettingsPage(BYTE host, BYTE target, BYTE qualifier, const BYTE* page6, DWORD length) {
    TestUnitReadyFirst(host, target);
    if (page6 == nullptr) return 0;
    // The qualifier goes through to CmdVendorWrite, which works because no fixed builder is used
    // here. `page6` must hold the smaller of `length` and 6 bytes.
    return Send(0x48, host, target, Tur::No, End::No, page6, std::min<DWORD>(length, 6), qualifier);
}

// ---- Sensor writes ----

int ResetSlipDetectCounters(BYTE host, BYTE target, int first, int second) {
    // Any nonzero argument counts as set, so (1, 0) gives 1, (0, 7) gives 2 and (1, 1) gives 3.
    // With both zero the write is still sent, with an empty mask.
    const BYTE which = static_cast<BYTE>((first ? 1 : 0) | (second ? 2 : 0));
    return SendPair(0x4A, host, target, Tur::No, End::No, which, 0);
}

int SetBentPaperSensorLevels(BYTE host, BYTE target, BYTE level1, BYTE level2, BYTE level3,
                             BYTE level4, BYTE level5, BYTE level6) {
    // The order is reversed on the wire: level 6 goes first and level 1 sixth, followed by two
    // zero bytes.
    const BYTE payload[8] = {level6, level5, level4, level3, level2, level1, 0, 0};
    return Send(0x4C, host, target, Tur::No, End::No, payload, sizeof(payload));
}

// ---- Settings ----

int SetDestinationSetting(BYTE host, BYTE target, BYTE flags) {
    return SendPair(0x7C, host, target, Tur::No, End::No, flags, 0);
}

int InitializeSettings(BYTE host, BYTE target, BYTE selector) {
    // Shares its code and page size with SetDetectPaperSize, which puts 2 in the second byte. A
    // selector of 2 would therefore send the same bytes as setting paper size 0.
    return SendPair(0x8A, host, target, Tur::Yes, End::No, 0, selector);
}

int SetDetectPaperSize(BYTE host, BYTE target, BYTE paperSize) {
    return SendPair(0x8A, host, target, Tur::Yes, End::No, paperSize, 2);
}

int SetCounters(BYTE host, BYTE target, DWORD value1, DWORD value2, DWORD value3, DWORD value4,
                DWORD value5) {
    BYTE payload[24] = {};
    be::Put32(payload, value1);
    be::Put32(payload + 4, value2);
    // Bytes 8 to 11 are skipped on purpose of the layout and go out as zero, so value 3 starts at
    // 12, not at 8.
    be::Put32(payload + 12, value3);
    be::Put32(payload + 16, value4);
    be::Put32(payload + 20, value5);
    return Send(0x8C, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int ClearRollerCounter(BYTE host, BYTE target, BYTE mask) {
    const BYTE payload[4] = {mask, 0, 0, 0};
    return Send(0x91, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int SetUsbId(BYTE host, BYTE target, const char* usbId16) {
    TestUnitReadyFirst(host, target);
    if (usbId16 == nullptr) return 0;
    BYTE payload[16];
    // Reads all 16 positions and does not stop at a terminator, so the caller's buffer must be 16
    // bytes even for a short id. "AB" followed by 14 zero bytes becomes "AB" and 14 blanks.
    for (int i = 0; i < 16; ++i) payload[i] = usbId16[i] == '\0' ? ' ' : static_cast<BYTE>(usbId16[i]);
    return Send(0x93, host, target, Tur::No, End::No, payload, sizeof(payload));
}

int SetHopperPosition(BYTE host, BYTE target, BYTE value) {
    // Writes zero to the second byte; to keep the value the scanner holds there, use
    // SetHopperPositionPage.
    return SendPair(0x94, host, target, Tur::Yes, End::Yes, value, 0, &CmdWrite94);
}

int SetHopperPositionPage(BYTE host, BYTE target, BYTE value, BYTE second) {
    return SendPair(0x94, host, target, Tur::Yes, End::Yes, value, second, &CmdWrite94);
}

int SetOperatingSoundSetting(BYTE host, BYTE target, BYTE value) {
    return SendPair(0x95, host, target, Tur::Yes, End::Yes, value, 0, &CmdWrite95);
}

// The three roller caution writers share code 0x9D but send 12, 10 or 8 bytes, so the caller must
// choose the layout its scanner expects.
int SetRollerCautions3(BYTE host, BYTE target, DWORD cycle1, DWORD cycle2, DWORD cycle3) {
    BYTE payload[12] = {};
    be::Put32(payload, cycle1);
    be::Put32(payload + 4, cycle2);
    be::Put32(payload + 8, cycle3);
    return Send(0x9D, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int SetRollerCautionsWithFlags(BYTE host, BYTE target, DWORD cycle1, DWORD cycle2, BYTE switchA,
                               BYTE value, BYTE switchB) {
    BYTE payload[10] = {};
    be::Put32(payload, cycle1);
    be::Put32(payload + 4, cycle2);
    // The switches are not reduced to 0 or 1, so callers must pass those values: A = 1 and B = 1
    // give 3, but A = 2 would land on B's bit.
    payload[8] = static_cast<BYTE>(switchA | (switchB << 1));
    payload[9] = value;
    return Send(0x9D, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int SetRollerCautions2(BYTE host, BYTE target, DWORD cycle1, DWORD cycle2) {
    BYTE payload[8] = {};
    be::Put32(payload, cycle1);
    be::Put32(payload + 4, cycle2);
    return Send(0x9D, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int SetFeedAssist(BYTE host, BYTE target, BYTE value) {
    return SendPair(0x9E, host, target, Tur::Yes, End::Yes, value, 0, &CmdWrite9E);
}

int SetSleepTimer(BYTE host, BYTE target, int enabled, BYTE minutes) {
    // Zero minutes stands for disabled, so enabling the timer with 0 minutes sends the same page
    // as turning it off.
    return SendPair(0x9F, host, target, Tur::Yes, End::No, 0, enabled ? minutes : 0);
}

int SetSleepTimers(BYTE host, BYTE target, int sleepEnabled, BYTE sleepMinutes,
                   int powerOffEnabled, WORD powerOffMinutes) {
    BYTE payload[4] = {};
    payload[1] = sleepEnabled ? sleepMinutes : 0;
    // The power-off time needs two bytes because it may exceed 255: 300 minutes goes out as 0x01,
    // 0x2C. As with sleep, 0 means disabled.
    be::Put16(payload + 2, powerOffEnabled ? powerOffMinutes : 0);
    return Send(0x9F, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int StartImprinterCleaning(BYTE host, BYTE target, WORD value) {
    BYTE payload[2];
    be::Put16(payload, value);
    return Send(0xA0, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int SetBuzzer(BYTE host, BYTE target, BYTE setting) {
    return SendPair(0xA1, host, target, Tur::Yes, End::No, setting, 0);
}

int SetBuzzerPage(BYTE host, BYTE target, BYTE setting, BYTE second) {
    return SendPair(0xA1, host, target, Tur::Yes, End::No, setting, second);
}

int SetCompatibleMode(BYTE host, BYTE target, BYTE modelCode) {
    return SendPair(0xA2, host, target, Tur::Yes, End::No, 0, modelCode);
}

int SetShadingSource(BYTE host, BYTE target, BYTE source) {
    return SendPair(0xA4, host, target, Tur::Yes, End::No, source, 0);
}

int SetShadingSourcePage(BYTE host, BYTE target, BYTE source, BYTE second) {
    return SendPair(0xA4, host, target, Tur::Yes, End::No, source, second);
}

int SetFeedSpeed(BYTE host, BYTE target, WORD speed) {
    BYTE payload[8] = {};
    // A speed of 300 is sent as 0x01, 0x2C followed by six zero bytes.
    be::Put16(payload, speed);
    return Send(0xA7, host, target, Tur::Yes, End::No, payload, sizeof(payload));
}

int SetSpecialSettings(BYTE host, BYTE target, const BYTE* flags2) {
    TestUnitReadyFirst(host, target);
    if (flags2 == nullptr) return 0;
    // Same code and length as SetDoubleFeedLength, so the bytes alone do not show which setting is
    // meant; the caller must pick the function by model.
    return Send(0xAA, host, target, Tur::No, End::No, flags2, 2);
}

int SetDoubleFeedLength(BYTE host, BYTE target, WORD length) {
    TestUnitReadyFirst(host, target);
    // Checked before the cast below, which would otherwise wrap: 256 would be written as 0 and 300
    // as 44. The refusal comes after the readiness check but before any write.
    if (length > 0xFF) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "The double-feed detection length %u cannot be written: the scanner takes "
                      "0 to 255.\r\nNothing was written.",
                      static_cast<unsigned>(length));
        return RefuseUnwritableValue(text);
    }
    return SendPair(0xAA, host, target, Tur::No, End::No, static_cast<BYTE>(length), 0);
}

int SetCleaningMode(BYTE host, BYTE target, BYTE value) {
    return SendPair(0xAB, host, target, Tur::Yes, End::Yes, value, 0, &CmdWriteAB);
}

namespace {

int SendShadingCorrectionMode(BYTE host, BYTE target, DWORD argument) {
    TestUnitReadyFirst(host, target);
    // The mode travels in the command's argument with no payload, so Send does not fit. The final
    // 0 means the session is not ended.
    return WriteSucceeded(CmdVendorWriteArg(0xB1, host, target, argument), 0);
}

}  // namespace

int SetShadingCorrectionMode(BYTE host, BYTE target, int flag) {
    return SendShadingCorrectionMode(host, target, flag ? 1 : 0);
}

int SetShadingCorrectionModeEx(BYTE host, BYTE target, int flag, int second) {
    // `second` is inverted: its bit is set when it is zero. So (1, 0) gives 3, (1, 1) gives 1, (0,
    // 0) gives 2 and (0, 1) gives 0; a nonzero `second` matches SetShadingCorrectionMode.
    return SendShadingCorrectionMode(host, target, (flag ? 1u : 0u) + (second ? 0u : 2u));
}

int SetLcdSettings(BYTE host, BYTE target, BYTE contrast, BYTE brightness) {
    return SendPair(0xB3, host, target, Tur::Yes, End::Yes, contrast, brightness, &CmdWriteB3);
}

int SetPanelLanguage(BYTE host, BYTE target, BYTE language) {
    TestUnitReadyFirst(host, target);
    // The language belongs in the second byte; the four-byte length is why SendPair is not used.
    const BYTE payload[4] = {0, language, 0, 0};
    return Send(0xB7, host, target, Tur::No, End::Yes, payload, sizeof(payload), 0, &CmdWriteB7);
}

int SetPlatenPositions(BYTE host, BYTE target, const BYTE* positions2) {
    TestUnitReadyFirst(host, target);
    if (positions2 == nullptr) return 0;
    // Copied into a four-byte page because the caller supplies just two bytes; sending its pointer
    // with length 4 would read past them.
    const BYTE payload[4] = {positions2[0], positions2[1], 0, 0};
    return Send(0xBC, host, target, Tur::No, End::Yes, payload, sizeof(payload));
}

int SetWirelessTestParams(BYTE host, BYTE target, const BYTE* params8) {
    // No readiness check is made for the wireless pages, so a null pointer returns 0 without any
    // traffic to the scanner. Otherwise eight bytes are read from the caller.
    if (params8 == nullptr) return 0;
    return Send(0xC8, host, target, Tur::No, End::No, params8, 8, 0, &CmdWriteC8);
}

int SetWirelessLanChannel(BYTE host, BYTE target, const BYTE* params8) {
    if (params8 == nullptr) return 0;
    return Send(0xC9, host, target, Tur::No, End::No, params8, 8, 0, &CmdWriteC9);
}
