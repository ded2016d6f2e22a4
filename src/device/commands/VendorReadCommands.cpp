/*
 * Each scanner query here requests one page, judges the transfer by command status and by how many
 * bytes came, and only then unpacks the page into the caller's outputs. Most queries go through
 * ReadPage, or through ReadWith where the command has its own builder; the network pages end in
 * DeliverNetworkPage, which reports success whatever came. The received byte count is not passed
 * between these calls, so a length check has to follow its read with no other command in between.
 * SimulationMode is the other shared state: where it is 1, several queries replace decoded values
 * or skip range checks, but only after the read itself has passed.
 */
#include "device/commands/VendorReadCommands.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/RollerCautionLimits.h"
#include "device/connection/ConnectionLibrary.h"
#include "platform/BigEndian.h"

namespace {

// A plain vendor read of `length` bytes into a zeroed buffer.
DWORD Read(BYTE code, BYTE host, BYTE target, BYTE* reply, DWORD length) {
    // Bytes the scanner does not send stay 0. Callers that accept less than a full page, and the
    // unchecked reads, depend on this; without it they could hand on stack garbage.
    std::memset(reply, 0, length);
    return CmdVendorRead(code, host, target, reply, length, 0);
}

// The same through one of the fixed-code builders.
DWORD ReadWith(DWORD (*builder)(BYTE, BYTE, BYTE*, DWORD), BYTE host, BYTE target, BYTE* reply,
               DWORD length) {
    // The builder carries its own operation code, so nothing but ids, buffer and length goes in.
    // Functions that need a qualifier or a separate length cannot use this form and zero their
    // buffers themselves.
    std::memset(reply, 0, length);
    return builder(host, target, reply, length);
}

// A plain vendor read into a zeroed page, after TEST UNIT READY when
// `testUnitReady`: 1 when the style passes its status and its first
// `needed` bytes came.
template <std::size_t N>
int ReadPage(BYTE code, BYTE host, BYTE target, bool testUnitReady, FailureStyle style, int quiet,
             DWORD needed, BYTE (&reply)[N]) {
    // The ready check comes before the read and its outcome is not looked at here; the status of
    // the read alone decides the result.
    if (testUnitReady) TestUnitReadyFirst(host, target);
    // N is deduced from the caller's array, so the request is for the whole buffer while `needed`
    // may be smaller. GetCautionStatus, for example, asks for 12 bytes and accepts 7. `needed`
    // must not exceed N.
    const DWORD status = Read(code, host, target, reply, N);
    return ReadSucceeded(status, needed, style, quiet);
}

// A null `out` skips the copy, which is what makes raw page outputs optional. There is no size
// check: `out` must have room for `length` bytes.
void CopyRaw(BYTE* out, const BYTE* reply, DWORD length) {
    if (out != nullptr) std::memcpy(out, reply, length);
}

// An unchecked read delivers its page only when all of it came; a part of
// a page reads as nothing came (zeros), which its callers take as absent.
void KeepOnlyWhole(BYTE* reply, DWORD length, DWORD needed) {
    // The status passed is a constant 0, so the byte count alone decides here. With 8 bytes needed
    // and 5 received, all `length` bytes are cleared, the 5 good ones included.
    if (!ReadSucceeded(0, needed, FailureStyle::Unchecked)) std::memset(reply, 0, length);
}

// A network page read: unchecked, so the page is copied out whatever the
// status (zeros unless all `needed` bytes came); `pageRead` (optional) says
// whether the scanner really gave it, a good status and those bytes.
int DeliverNetworkPage(DWORD status, BYTE* reply, DWORD length, DWORD needed, BYTE* page,
                       BOOL* pageRead) {
    // This check weighs the real status as well as the count, while KeepOnlyWhole weighs the count
    // alone. A complete page under a failed status is therefore still copied out, but with
    // `pageRead` FALSE; a caller that must know whether the data is genuine has to look at
    // `pageRead`, as the result is 1 in both cases.
    StoreOutput(pageRead, ReadSucceeded(status, needed, FailureStyle::Silent) ? TRUE : FALSE);
    KeepOnlyWhole(reply, length, needed);
    CopyRaw(page, reply, length);
    return 1;
}

}  // namespace

// ---- Status, identity, capability and network pages ----

int GetScannerStatusPage(BYTE host, BYTE target, BYTE* byte1, BYTE* byte2, BYTE* errorBytes4,
                         DWORD* statusWord, BYTE* state, WORD* commandStatus, int quiet) {
    BYTE reply[12];
    const DWORD status = Read(0x01, host, target, reply, sizeof(reply));
    // A good status with a short page is stored as the transport failure the
    // read is refused as, so the word never says good for a failed read.
    const bool shortGood = (status & 0xFFFF) == 0 && !ReplyComplete(sizeof(reply));
    // Only the low 16 bits of the status are kept. A status of 0 with 8 of the 12 bytes received
    // is stored as CMD_STATUS_FAILED, while a failing status goes through as it is. This has to
    // stay ahead of the return below, since callers read the word after a failure too.
    StoreOutput(commandStatus, shortGood ? CMD_STATUS_FAILED : status & 0xFFFF);
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Quiet, quiet)) return 0;
    StoreOutput(byte1, reply[1]);
    StoreOutput(byte2, reply[2]);
    // The four bytes keep the scanner's order as raw data, unlike the next value, which is
    // converted from big-endian.
    CopyRaw(errorBytes4, reply + 4, 4);
    StoreOutput(statusWord, be::Get32(reply + 8));
    StoreOutput(state, reply[0]);
    return 1;
}

int GetSleepRangeKind(int* kind) { return GetSleepRangeKind(0, 0, kind); }

int GetSleepRangeKind(BYTE host, BYTE target, int* kind) {
    BYTE reply[32];
    const DWORD status = Read(0x7E, host, target, reply, sizeof(reply));
    // One byte of the 32 is enough because only byte 0 is decoded. The null test follows the read,
    // so a call with a null `kind` still talks to the scanner. Any byte 0 other than 1, zero
    // included, gives kind 1.
    if (!ReadSucceeded(status, 1, FailureStyle::Silent)) return 0;
    if (kind == nullptr) return 0;
    *kind = reply[0] == 1 ? 3 : 1;
    return 1;
}

int GetDocumentSensorAdjust(BYTE host, BYTE target, BYTE* page4) {
    BYTE reply[4];
    if (!ReadPage(0x8E, host, target, false, FailureStyle::Silent, 0, sizeof(reply), reply))
        return 0;
    CopyRaw(page4, reply, sizeof(reply));
    return 1;
}

int GetCautionStatus(BYTE host, BYTE target, BYTE* cleanRoller, BYTE* replaceRoller,
                     BYTE* replaceFrontLamp, BYTE* replaceBackLamp, BYTE* cleanFrontPlate,
                     BYTE* cleanBackPlate, BYTE* further, int quiet) {
    BYTE reply[12];
    // The last five bytes of the page are requested but not decoded, so a reply of 7 bytes is
    // accepted.
    if (!ReadPage(0x90, host, target, false, FailureStyle::Quiet, quiet, 7, reply)) return 0;
    // The overrides work on the reply buffer, before the outputs are stored, so each null output
    // still needs no special handling. The key acts as a switch and its number is not passed on:
    // DummyCleanRollerCaution set to 1 or to 50 both give 100. The two roller cautions are raised
    // to 100, the lamp and plate cautions to 255.
    if (SimulationMode == 1) {
        // Each key that is set raises its caution; the others keep the reply's.
        if (ReadDebugInt("DummyCleanRollerCaution", 0) != 0) reply[0] = 100;
        if (ReadDebugInt("DummyReplaceRollerCaution", 0) != 0) reply[1] = 100;
        if (ReadDebugInt("DummyReplaceFrontLampCaution", 0) != 0) reply[2] = 255;
        if (ReadDebugInt("DummyReplaceBackLampCaution", 0) != 0) reply[3] = 255;
        if (ReadDebugInt("DummyCleanFrontPlateCaution", 0) != 0) reply[4] = 255;
        if (ReadDebugInt("DummyCleanBackPlateCaution", 0) != 0) reply[5] = 255;
    }
    StoreOutput(cleanRoller, reply[0]);
    StoreOutput(replaceRoller, reply[1]);
    StoreOutput(replaceFrontLamp, reply[2]);
    StoreOutput(replaceBackLamp, reply[3]);
    StoreOutput(cleanFrontPlate, reply[4]);
    StoreOutput(cleanBackPlate, reply[5]);
    StoreOutput(further, reply[6]);
    return 1;
}

int GetUsbId(BYTE host, BYTE target, char* usbId17, int quiet) {
    BYTE reply[16];
    if (!ReadPage(0x92, host, target, true, FailureStyle::Quiet, quiet, sizeof(reply), reply))
        return 0;
    if (usbId17 != nullptr) {
        // All 16 characters are copied without trimming, so padding sent by the scanner stays in
        // the string. The terminator goes to index 16, which is why the caller's field needs 17
        // bytes.
        std::memcpy(usbId17, reply, sizeof(reply));
        usbId17[16] = '\0';
    }
    return 1;
}

int GetMemoryLayout(BYTE host, BYTE target, BYTE* page64, int quiet) {
    TestUnitReadyFirst(host, target);
    BYTE reply[64];
    const DWORD status = ReadWith(&CmdRead97, host, target, reply, sizeof(reply));
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Quiet, quiet)) return 0;
    CopyRaw(page64, reply, sizeof(reply));
    return 1;
}

int GetCompatibleMode(BYTE host, BYTE target, BYTE* deviceClass, BYTE* compatibleModel) {
    BYTE reply[2];
    if (!ReadPage(0xA2, host, target, true, FailureStyle::Reported, 0, sizeof(reply), reply))
        return 0;
    StoreOutput(deviceClass, reply[0]);
    StoreOutput(compatibleModel, reply[1]);
    return 1;
}

int GetCapabilities(BYTE host, BYTE target, BYTE* page130, int flag) {
    TestUnitReadyFirst(host, target);
    BYTE reply[CAPABILITIES_LEN] = {};
    const BYTE qualifier = flag == 0 ? 0x80 : 0x00;
    // This command takes a qualifier, so it bypasses the Read helpers and relies on the
    // initializer of `reply` for the zeroed buffer.
    const DWORD status = CmdVendorReadQ3(0xA3, host, target, reply, qualifier, 0, sizeof(reply));
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Reported)) return 0;
    CopyRaw(page130, reply, sizeof(reply));
    return 1;
}

int GetLcdFontInfo(BYTE host, BYTE target, BYTE* page4) {
    TestUnitReadyFirst(host, target);
    BYTE reply[4];
    const DWORD status = ReadWith(&CmdReadA9, host, target, reply, sizeof(reply));
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Silent)) return 0;
    CopyRaw(page4, reply, sizeof(reply));
    return 1;
}

int GetLatestErrorCodes(BYTE host, BYTE target, BYTE* code0, BYTE* code1, BYTE* code2) {
    BYTE reply[4];
    // Three bytes are enough, since the fourth is not handed out.
    if (!ReadPage(0xBA, host, target, false, FailureStyle::Reported, 0, 3, reply)) return 0;
    StoreOutput(code0, reply[0]);
    StoreOutput(code1, reply[1]);
    StoreOutput(code2, reply[2]);
    return 1;
}

int GetMacAddress(BYTE host, BYTE target, BYTE* page8, BOOL* pageRead) {
    BYTE reply[8];
    const DWORD status = ReadWith(&CmdReadC0, host, target, reply, sizeof(reply));
    return DeliverNetworkPage(status, reply, sizeof(reply), sizeof(reply), page8, pageRead);
}

int GetNetworkCapabilities(BYTE host, BYTE target, BYTE* page4, BOOL* pageRead) {
    BYTE reply[4];
    const DWORD status = ReadWith(&CmdReadC1, host, target, reply, sizeof(reply));
    return DeliverNetworkPage(status, reply, sizeof(reply), sizeof(reply), page4, pageRead);
}

namespace {

int ReadNetworkConfig(BYTE host, BYTE target, BYTE qualifier, BYTE* page236, BOOL* pageRead) {
    // Both configuration pages share this path and differ in the qualifier alone. CmdReadC4 does
    // not match the signature ReadWith expects, so the buffer is zeroed here.
    BYTE reply[NETWORK_CONFIG_LEN] = {};
    const DWORD status = CmdReadC4(host, target, qualifier, reply, sizeof(reply));
    return DeliverNetworkPage(status, reply, sizeof(reply), sizeof(reply), page236, pageRead);
}

}  // namespace

int GetNetworkConfig1(BYTE host, BYTE target, BYTE* page236, BOOL* pageRead) {
    return ReadNetworkConfig(host, target, 1, page236, pageRead);
}

int GetNetworkConfig0(BYTE host, BYTE target, BYTE* page236, BOOL* pageRead) {
    return ReadNetworkConfig(host, target, 0, page236, pageRead);
}

int GetNetworkSettings(BYTE host, BYTE target, BYTE* page128, BOOL* pageRead) {
    BYTE reply[NETWORK_SETTINGS_LEN];
    const DWORD status = ReadWith(&CmdReadC5, host, target, reply, sizeof(reply));
    return DeliverNetworkPage(status, reply, sizeof(reply), sizeof(reply), page128, pageRead);
}

int GetNetworkSettingsExtra(BYTE host, BYTE target, BYTE* page122, DWORD length, BOOL* pageRead) {
    // The reply buffer is the page's full size; a request beyond it would
    // let the scanner write past it.
    if (length > NETWORK_SETTINGS_EXTRA_LEN) return 0;
    BYTE reply[NETWORK_SETTINGS_EXTRA_LEN] = {};
    // The scanner is asked for `length` bytes, but the full 122 are copied out afterwards. With a
    // length of 110, bytes 110 to 121 of `page122` become 0, so the caller's buffer must hold 122
    // bytes even for the shorter page.
    const DWORD status = CmdReadC6(host, target, reply, length);
    // The caller asks for its model's length; that much must come.
    return DeliverNetworkPage(status, reply, sizeof(reply), length, page122, pageRead);
}

int GetWirelessTestResult(BYTE host, BYTE target, BYTE* byte16, BYTE* byte17, DWORD* value8) {
    BYTE reply[20];
    const DWORD status = ReadWith(&CmdReadC8, host, target, reply, sizeof(reply));
    // The highest byte decoded is byte 17, so 18 of the 20 bytes are needed; the last two are not
    // used.
    if (!ReadSucceeded(status, 18, FailureStyle::Reported)) return 0;
    StoreOutput(byte16, reply[16]);
    StoreOutput(byte17, reply[17]);
    StoreOutput(value8, be::Get32(reply + 8));
    return 1;
}

int GetWirelessLanChannel(BYTE host, BYTE target, BYTE* channelRange, BYTE* adaptivity) {
    BYTE reply[8];
    // The status is dropped on purpose of the unchecked style: two received bytes are taken even
    // when the command reports a failure. With fewer than two, both outputs become 0, and the
    // result is 1 either way.
    ReadWith(&CmdReadC9, host, target, reply, sizeof(reply));
    KeepOnlyWhole(reply, sizeof(reply), 2);
    StoreOutput(channelRange, reply[0]);
    StoreOutput(adaptivity, reply[1]);
    return 1;
}

int GetAdditionalSupportFlags(BYTE host, BYTE target, BYTE* page4, int quiet) {
    BYTE reply[4];
    if (!ReadPage(0xD0, host, target, true, FailureStyle::Quiet, quiet, sizeof(reply), reply))
        return 0;
    CopyRaw(page4, reply, sizeof(reply));
    return 1;
}

void GetFirmwareRebootCount(BYTE host, BYTE target, WORD* count) {
    TestUnitReadyFirst(host, target);
    BYTE reply[2];
    Read(0xF1, host, target, reply, sizeof(reply));
    // There is no result to test: a count of 0 can mean no reboots, a read that brought less than
    // two bytes, or simulation.
    KeepOnlyWhole(reply, sizeof(reply), sizeof(reply));
    StoreOutput(count, SimulationMode == 1 ? 0 : be::Get16(reply));
}

// ---- Settings pages ----

int GetDestinationSetting(BYTE host, BYTE target, BYTE* flags, int quiet) {
    BYTE reply[2];
    if (!ReadPage(0x7C, host, target, false, FailureStyle::Quiet, quiet, 1, reply))
        return 0;
    StoreOutput(flags, reply[0]);
    return 1;
}

int GetDetectPaperSize(BYTE host, BYTE target, BYTE* paperSize) {
    BYTE reply[2];
    // Only byte 0 is decoded, so the second byte may be absent. The ready check and the Reported
    // style also apply to the refusal below, which keeps an unknown size and a short page alike
    // for the caller.
    if (!ReadPage(0x8A, host, target, true, FailureStyle::Reported, 0, 1, reply)) return 0;
    // Letter or A4 and nothing else: another size is never shown as one of
    // them and written back.
    if (reply[0] > HIGHEST_PAPER_SIZE) return RefuseShortReply(FailureStyle::Reported);
    StoreOutput(paperSize, reply[0]);
    return 1;
}

int GetOperatingSoundSetting(BYTE host, BYTE target, BYTE* reduceSound, int quiet) {
    TestUnitReadyFirst(host, target);
    BYTE reply[2];
    const DWORD status = ReadWith(&CmdRead95, host, target, reply, sizeof(reply));
    if (!ReadSucceeded(status, 1, FailureStyle::Quiet, quiet)) return 0;
    // The switch is bit 0 alone; the byte's other bits are not its range.
    StoreOutput(reduceSound, reply[0] & 0x01);
    return 1;
}

namespace {

// These stand in for a timer the scanner holds as 0, so that a caller gets a usable number of
// minutes along with the disabled flag.
constexpr BYTE kDisabledSleepMinutes = 15;
constexpr WORD kDisabledPowerOffMinutes = 30;

// Zero minutes is how the page says disabled. A byte of 20 gives enabled 1 and 20 minutes; a byte
// of 0 gives enabled 0 and 15 minutes. A caller must therefore test the flag, as the minutes alone
// do not tell a disabled timer from one set to 15.
void DecodeSleepTimer(BYTE minutes, int* enabled, BYTE* outMinutes) {
    StoreOutput(enabled, minutes != 0 ? 1 : 0);
    StoreOutput(outMinutes, minutes != 0 ? minutes : kDisabledSleepMinutes);
}

}  // namespace

int GetSleepTimer(BYTE host, BYTE target, int* enabled, BYTE* minutes) {
    BYTE reply[2];
    if (!ReadPage(0x9E, host, target, true, FailureStyle::Reported, 0, 2, reply)) return 0;
    DecodeSleepTimer(reply[1], enabled, minutes);
    // Simulation overwrites what was just decoded, so the reply's own minutes do not reach the
    // caller.
    if (SimulationMode == 1) {
        StoreOutput(enabled, 1);
        StoreOutput(minutes, kDisabledSleepMinutes);
    }
    return 1;
}

int GetSleepTimers(BYTE host, BYTE target, int* sleepEnabled, BYTE* sleepMinutes,
                   int* powerOffEnabled, WORD* powerOffMinutes) {
    BYTE reply[4];
    if (!ReadPage(0x9E, host, target, true, FailureStyle::Reported, 0, sizeof(reply), reply))
        return 0;
    DecodeSleepTimer(reply[1], sleepEnabled, sleepMinutes);
    // The power-off time takes two bytes and can exceed 255: bytes 0x01 0x2C give 300 minutes.
    // Zero again means disabled and is reported as 30 minutes. Simulation has no override here, so
    // the decoded reply stands.
    const WORD powerOff = be::Get16(reply + 2);
    StoreOutput(powerOffEnabled, powerOff != 0 ? 1 : 0);
    StoreOutput(powerOffMinutes, powerOff != 0 ? powerOff : kDisabledPowerOffMinutes);
    return 1;
}

int GetBuzzerSetting(BYTE host, BYTE target, BYTE* buzzer) {
    BYTE reply[2];
    if (!ReadPage(0xA1, host, target, true, FailureStyle::Reported, 0, 1, reply)) return 0;
    StoreOutput(buzzer, reply[0]);
    return 1;
}

int GetBuzzerPage(BYTE host, BYTE target, BYTE* buzzer, BYTE* second) {
    BYTE reply[2];
    if (!ReadPage(0xA1, host, target, true, FailureStyle::Reported, 0, 2, reply)) return 0;
    StoreOutput(buzzer, reply[0]);
    StoreOutput(second, reply[1]);
    return 1;
}

int GetBuzzerPage(BYTE host, BYTE target, bool volume, BYTE* buzzer, BYTE* second) {
    // The page goes into locals first, so a refused buzzer byte leaves the caller's outputs as
    // they were. With `volume`, 0, 2, 3 and 4 pass and 1 is refused; without it, 0 and 1 pass and
    // 2 is refused.
    BYTE held = 0;
    BYTE heldSecond = 0;
    if (!GetBuzzerPage(host, target, &held, &heldSecond)) return 0;
    // A byte the model does not keep is not one of the choices it offers:
    // a model with a volume is on only at a volume.
    const bool kept = volume ? held == 0 || (held >= 2 && held <= 4) : held <= 1;
    if (!kept) return RefuseShortReply(FailureStyle::Reported);
    StoreOutput(buzzer, held);
    StoreOutput(second, heldSecond);
    return 1;
}

int GetShadingSource(BYTE host, BYTE target, BYTE* source, int quiet) {
    BYTE reply[2];
    if (!ReadPage(0xA4, host, target, true, FailureStyle::Quiet, quiet, 1, reply)) return 0;
    // The value is passed on unchecked here, for display as much as for a decision;
    // GetShadingSourcePage is the variant that limits it to 0 and 1.
    StoreOutput(source, SimulationMode == 1 ? ReadDebugInt("DummyShadingSource", 0) : reply[0]);
    return 1;
}

int GetShadingSourcePage(BYTE host, BYTE target, BYTE* source, BYTE* second, int quiet) {
    BYTE reply[2];
    if (!ReadPage(0xA4, host, target, true, FailureStyle::Quiet, quiet, 2, reply)) return 0;
    // The simulated source goes through the same limit as a real one: DummyShadingSource set to 2
    // makes the call fail. The cast comes first, so 256 wraps to 0 and passes.
    const BYTE held = SimulationMode == 1 ? static_cast<BYTE>(ReadDebugInt("DummyShadingSource", 0)) : reply[0];
    // The page is read to be written back: a source other than the factory
    // (0) or the user's (1) data is a bad reply, never a value to put back.
    if (held > 1) return RefuseShortReply(FailureStyle::Quiet, quiet);
    StoreOutput(source, held);
    StoreOutput(second, reply[1]);
    return 1;
}

int GetFeedSpeed(BYTE host, BYTE target, WORD* speed, int quiet) {
    BYTE reply[8];
    if (!ReadPage(0xA7, host, target, true, FailureStyle::Quiet, quiet, 2, reply)) {
        // Only the quiet form clears the speed; with `quiet` 0 a failure leaves the caller's value
        // alone.
        if (quiet) StoreOutput(speed, 0);
        return 0;
    }
    StoreOutput(speed, be::Get16(reply));
    return 1;
}

int GetFeedSpeedWithin(BYTE host, BYTE target, WORD* speed, WORD lower, WORD upper) {
    // Reading into a local keeps `speed` unchanged when the value is refused. Both limits are
    // inclusive: with 100 to 200, a held 200 passes and 201 is refused. Simulation skips the range
    // test, so its value is stored even outside the limits.
    WORD held = 0;
    if (!GetFeedSpeed(host, target, &held, 0)) return 0;
    if (SimulationMode != 1 && (held < lower || held > upper)) return RefuseShortReply(FailureStyle::Quiet, 0);
    StoreOutput(speed, held);
    return 1;
}

int GetPlatenCleaningInfo(BYTE host, BYTE target, BYTE* page8) {
    BYTE reply[8];
    // This is the same command as GetFeedSpeed, but all 8 bytes must come, since the whole page is
    // handed out raw.
    if (!ReadPage(0xA7, host, target, true, FailureStyle::Silent, 0, sizeof(reply), reply))
        return 0;
    CopyRaw(page8, reply, sizeof(reply));
    return 1;
}

int GetSpecialSettings(BYTE host, BYTE target, BYTE* flags2, int quiet) {
    BYTE reply[2];
    if (!ReadPage(0xAA, host, target, true, FailureStyle::Quiet, quiet, 2, reply)) return 0;
    CopyRaw(flags2, reply, sizeof(reply));
    return 1;
}

int GetSpecialSettingsEx(BYTE host, BYTE target, BYTE* flags4, int quiet) {
    BYTE reply[4];
    if (!ReadPage(0xAA, host, target, true, FailureStyle::Quiet, quiet, sizeof(reply), reply))
        return 0;
    CopyRaw(flags4, reply, sizeof(reply));
    return 1;
}

int GetDoubleFeedLength(BYTE host, BYTE target, WORD* length) {
    BYTE reply[2];
    if (!ReadPage(0xAA, host, target, true, FailureStyle::Reported, 0, 1, reply)) return 0;
    // The length is a single byte widened to a WORD, so it cannot exceed 255.
    StoreOutput(length, reply[0]);
    return 1;
}

int GetLcdSettings(BYTE host, BYTE target, BYTE* contrast, BYTE* brightness, int quiet) {
    TestUnitReadyFirst(host, target);
    BYTE reply[2];
    const DWORD status = ReadWith(&CmdReadB3, host, target, reply, sizeof(reply));
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Quiet, quiet)) return 0;
    StoreOutput(contrast, reply[0]);
    StoreOutput(brightness, reply[1]);
    return 1;
}

// ---- Counter and roller pages ----

namespace {

// Either output may be null, which lets GetSystemCounter share this with GetCounters by passing no
// flatbed counter.
void SimulatedCounters(DWORD* systemCounter, DWORD* flatbedCounter) {
    StoreOutput(systemCounter, static_cast<DWORD>(ReadDebugInt("DummySystemCount", 0)));
    StoreOutput(flatbedCounter, static_cast<DWORD>(ReadDebugInt("DummyFlatbedCount", 0)));
}

// The Rep1 keys feed the replacement pair and the Rep2 keys the paper-feed pair. With no keys set,
// every count is 14999999 against a cycle of 1000000, so each roller appears well past its cycle.
// The warning switches are not touched here.
void SimulatedRollerCounters(ROLLER_COUNTERS* counters) {
    counters->cleanCount = static_cast<DWORD>(ReadDebugInt("DummyCleanCount", 14999999));
    counters->cleaningCycle = static_cast<DWORD>(ReadDebugInt("DummyCleanNeed", 1000000));
    counters->replaceCount = static_cast<DWORD>(ReadDebugInt("DummyRep1Count", 14999999));
    counters->replacementCycle = static_cast<DWORD>(ReadDebugInt("DummyRep1Need", 1000000));
    counters->paperFeedCount = static_cast<DWORD>(ReadDebugInt("DummyRep2Count", 14999999));
    counters->paperFeedCycle = static_cast<DWORD>(ReadDebugInt("DummyRep2Need", 1000000));
}

// The cautions of a roller page within the model's limits (the paper-feed
// caution only where the page carries one).
bool CautionsWithinLimits(const BYTE* reply, DWORD length, BYTE modelCode) {
    constexpr DWORD kLongPage = 24;
    const RollerCautionLimits limits = RollerCautionLimitsOf(modelCode);
    // The cautions are the cycle values at bytes 8 and 12; the counts at bytes 0 and 4 have no
    // limit. A value equal to its limit passes.
    if (be::Get32(reply + 8) > limits.clean || be::Get32(reply + 12) > limits.replace) return false;
    // The length test comes first so that a page of 16 or 18 bytes is accepted without reading
    // bytes 20 to 23, which lie beyond its buffer.
    return length < kLongPage || be::Get32(reply + 20) <= limits.paperFeed;
}

// The roller page of `length` bytes; the first four values always.
int ReadRollerPage(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet, BYTE* reply,
                   DWORD length) {
    TestUnitReadyFirst(host, target);
    // The ready check has already been sent by now, but a null record stops the call before the
    // page is read.
    if (counters == nullptr) return 0;
    const DWORD status = Read(0x9C, host, target, reply, length);
    if (!ReadSucceeded(status, length, FailureStyle::Quiet, quiet)) return 0;
    // The limits are tested before the first assignment below, so a refused page leaves the record
    // as it was. The three callers add their own fields only after this function returns 1.
    if (SimulationMode != 1 && !CautionsWithinLimits(reply, length, modelCode))
        return RefuseShortReply(FailureStyle::Quiet, quiet);
    // The record's order differs from the page's: the page sends both counts and then both cycles,
    // while the structure starts with clean count, replace count and then the cycles by name.
    // Assign by field, not by a block copy, as the values also need converting from big-endian.
    counters->cleanCount = be::Get32(reply);
    counters->replaceCount = be::Get32(reply + 4);
    counters->cleaningCycle = be::Get32(reply + 8);
    counters->replacementCycle = be::Get32(reply + 12);
    return 1;
}

}  // namespace

int GetCounters(BYTE host, BYTE target, DWORD* systemCounter, DWORD* flatbedCounter, int quiet) {
    BYTE reply[20];
    if (!ReadPage(0x86, host, target, true, FailureStyle::Quiet, quiet, sizeof(reply), reply))
        return 0;
    StoreOutput(systemCounter, be::Get32(reply));
    StoreOutput(flatbedCounter, be::Get32(reply + 16));
    // The simulated numbers replace the decoded ones last; moved above the two stores, they would
    // be overwritten by the reply.
    if (SimulationMode == 1) SimulatedCounters(systemCounter, flatbedCounter);
    return 1;
}

int GetSystemCounter(BYTE host, BYTE target, DWORD* systemCounter, int quiet) {
    BYTE reply[14];
    // The counter fills the first four bytes, so the rest of the 14 requested may be missing.
    if (!ReadPage(0x86, host, target, true, FailureStyle::Quiet, quiet, 4, reply)) return 0;
    StoreOutput(systemCounter, be::Get32(reply));
    if (SimulationMode == 1) SimulatedCounters(systemCounter, nullptr);
    return 1;
}

int GetRollerCountersLong(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet) {
    BYTE reply[24];
    if (!ReadRollerPage(host, target, modelCode, counters, quiet, reply, sizeof(reply))) return 0;
    // These two values exist only on the 24-byte page. The paper-feed cycle read here has already
    // been checked against the model's limit.
    counters->paperFeedCount = be::Get32(reply + 16);
    counters->paperFeedCycle = be::Get32(reply + 20);
    if (SimulationMode == 1) SimulatedRollerCounters(counters);
    return 1;
}

int GetRollerCountersWithFlags(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet) {
    BYTE reply[18];
    if (!ReadRollerPage(host, target, modelCode, counters, quiet, reply, sizeof(reply))) return 0;
    // This page has no paper-feed values, so the fields are cleared instead of keeping what the
    // caller's record held. In simulation the debug values then replace these zeros.
    counters->paperFeedCount = 0;
    counters->paperFeedCycle = 0;
    // Two of the three switches share byte 16. With byte 16 = 0x03 and byte 17 = 0x00, the array
    // becomes 1, 0, 1: clean and paper feed set, replace clear. Other bits of both bytes are
    // masked off.
    counters->warningOff[0] = reply[16] & 0x01;
    counters->warningOff[1] = reply[17] & 0x01;
    counters->warningOff[2] = (reply[16] >> 1) & 0x01;
    if (SimulationMode == 1) {
        SimulatedRollerCounters(counters);
        std::fill(std::begin(counters->warningOff), std::end(counters->warningOff), 1u);
    }
    return 1;
}

int GetRollerCounters(BYTE host, BYTE target, BYTE modelCode, ROLLER_COUNTERS* counters, int quiet) {
    BYTE reply[16];
    if (!ReadRollerPage(host, target, modelCode, counters, quiet, reply, sizeof(reply))) return 0;
    // The warning switches are left as the caller had them, because this page does not carry any.
    counters->paperFeedCount = 0;
    counters->paperFeedCycle = 0;
    if (SimulationMode == 1) SimulatedRollerCounters(counters);
    return 1;
}

int GetRollerCautionPage(BYTE host, BYTE target, BYTE modelCode, BYTE* page, int quiet) {
    constexpr DWORD kLength = 18;
    BYTE reply[kLength];
    // The read is made directly and not through ReadRollerPage, which would send the ready check
    // and unpack into a record. The bytes stay in the scanner's big-endian order, ready to be
    // written back.
    const DWORD status = Read(0x9C, host, target, reply, kLength);
    if (!ReadSucceeded(status, kLength, FailureStyle::Quiet, quiet)) return 0;
    if (SimulationMode != 1 && !CautionsWithinLimits(reply, kLength, modelCode))
        return RefuseShortReply(FailureStyle::Quiet, quiet);
    // The switch bytes 16 and 17 are copied with all their bits, not just those
    // GetRollerCountersWithFlags decodes, so a write-back keeps the rest. `page` must hold 18
    // bytes.
    if (page != nullptr) std::memcpy(page, reply, kLength);
    return 1;
}

// ---- No command ----

int CountConnectedDevices() {
    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    if (DevEnumerate(&count, records) != 0) return 0;
    // The records themselves are discarded. The clamp keeps the result usable as a loop bound or
    // index limit: a negative count becomes 0 and one above MAX_DEVICES becomes MAX_DEVICES.
    return std::clamp(count, 0, MAX_DEVICES);
}
