// Every command function of the vendor reads, writes, operations and the
// console: the command blocks and data-out bytes it sends, in order (TEST
// UNIT READY and the maintenance-mode write included), for each model
// variant, against an emulated scanner of that model that must accept them.
#include <gtest/gtest.h>

#include <string>

#include "ReadWriteFixture.h"
#include "device/commands/AdjustValueCommands.h"
#include "device/commands/CShadingDataPresence.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/FeedSettingReads.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/TestModeCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"

namespace wire_bytes_test {
namespace {

// One command as the scanner sees it: the command block and the data-out bytes that go with it. It
// is used for both sides of the comparison: the helpers below build the expected ones, and
// RwWireBytes::Check copies the logged ones into the same type.
struct Wire {
    Bytes cdb;
    // Stays empty for commands that send nothing: TEST UNIT READY, the vendor reads and the writes
    // whose argument sits in the command block.
    Bytes data;
    // Compares both byte vectors with their sizes, so a block of 6 bytes never equals one of 10,
    // and a payload with one padding zero too few fails even if its other bytes match.
    bool operator==(const Wire&) const = default;
};

// GoogleTest calls this to print the two sequences when a comparison fails. It finds the operator
// through the namespace of Wire, so both have to stay in the same one; otherwise the failure shows
// less readable output.
std::ostream& operator<<(std::ostream& os, const Wire& wire) {
    auto hex = [&os](const Bytes& bytes) {
        // The cast matters because a BYTE would be streamed as a character. Digits are not padded,
        // so 5 prints as "5" and 0xE0 as "e0". The switch back to decimal after each byte keeps
        // the caller's stream from printing later numbers in hex.
        for (BYTE b : bytes) os << ' ' << std::hex << static_cast<int>(b) << std::dec;
    };
    os << "cdb";
    hex(wire.cdb);
    // Leaving the word "data" out for an empty payload makes a read, or a write with no payload,
    // easy to tell apart in a failure. TEST UNIT READY prints just "cdb 0 0 0 0 0 0".
    if (!wire.data.empty()) {
        os << " data";
        hex(wire.data);
    }
    return os;
}

using Wires = std::vector<Wire>;

// Picks one byte out of a number: the shift moves it to the bottom and the cast drops everything
// above it. For 10000 (0x2710), shifts 16, 8 and 0 give 0x00, 0x27 and 0x10, which is the
// high-byte-first order the command blocks use.
BYTE B(DWORD v, int shift) { return static_cast<BYTE>(v >> shift); }

// TEST UNIT READY is a block of six zeros with no data. The vendor commands built below have ten
// bytes.
Wire Tur() { return {{0, 0, 0, 0, 0, 0}, {}}; }
// Vendor read: E0 00 code qual b4 b5 len24 00.
Wire Rd(BYTE code, DWORD length, BYTE qualifier = 0, BYTE b4 = 0, BYTE b5 = 0) {
    // The length fills bytes 6 to 8, high byte first; more than 24 bits would lose its top byte.
    // Rd(0xA5, 10000, 0, 0xC0) gives E0 00 A5 00 C0 00 00 27 10 00. The data part is empty because
    // a read sends nothing out, and what comes back is not part of a Wire.
    return {{0xE0, 0, code, qualifier, b4, b5, B(length, 16), B(length, 8), B(length, 0), 0}, {}};
}
// Vendor write: E1 00 code qual 00 00 len24 00 and the payload.
Wire Wr(BYTE code, Bytes data, BYTE qualifier = 0) {
    // The length is derived from the payload, so a row can't state a wrong one: a payload of 12
    // bytes gives 00 00 0C in bytes 6 to 8. It is taken before the vector is moved into the
    // result, since the moved-from vector could no longer be relied on for its size.
    const DWORD n = static_cast<DWORD>(data.size());
    return {{0xE1, 0, code, qualifier, 0, 0, B(n, 16), B(n, 8), B(n, 0), 0}, std::move(data)};
}
// A write that carries its argument in the block itself: 24 bits in bytes 3 to 5, high byte first,
// with a zero length and no payload. WrArg(0xB1, 3) gives E1 00 B1 00 00 03 00 00 00 00. Byte 3 is
// where Rd and Wr put the qualifier, so the two forms must not be mixed up.
Wire WrArg(BYTE code, DWORD argument) {
    return {{0xE1, 0, code, B(argument, 16), B(argument, 8), B(argument, 0), 0, 0, 0, 0}, {}};
}
// TEST UNIT READY, then the maintenance mode (its own TEST UNIT READY and
// the operation-mode write {5, 0}), then the command.
Wires M(Wire command) { return {Tur(), Tur(), Wr(0x45, {0x05, 0x00}), std::move(command)}; }
// The common case: one TEST UNIT READY, then the command. Rows that use neither T nor M list a
// command that has to go out without any TEST UNIT READY before it.
Wires T(Wire command) { return {Tur(), std::move(command)}; }
// Pads a short payload with zeros up to the page length, so a row spells out just its leading
// bytes. With({0x01, 0x23}, 8) gives 01 23 and six zeros. A length below the number of bytes given
// would cut the payload instead, so it must be at least that large.
Bytes With(Bytes bytes, std::size_t length) {
    bytes.resize(length, 0);
    return bytes;
}

// One table entry: which scanner to emulate, what to call and the complete sequence expected on
// the wire. The tables only build these entries; nothing is sent until RwWireBytes::Check runs the
// call.
struct Row {
    const char* name;
    // The model to attach before the call, which need not equal the model code the call itself
    // passes. The L5 row for code 29 runs with 28 attached, for example.
    int model;
    // Must return 1, which Check takes as success. A function whose result is not used for this is
    // wrapped, as GetFirmwareRebootCount is, in a lambda that returns 1 itself; its row then rests
    // on the wire comparison alone.
    std::function<int()> call;
    // The full sequence in order, including TEST UNIT READY, since Check compares it as a whole
    // and not just the last command.
    Wires wire;
};

// Output scratch the calls write into.
BYTE b[64];
// The scratch arrays have static storage, so the lambdas can use them without capturing anything
// and they are still there when the calls run later. Rows share and overwrite them, and no test
// looks at their contents, so a row must not depend on what an earlier one left there.
WORD w[32];
DWORD d[8];
int n[4];
char text[32];
ROLLER_COUNTERS rollers;
// The profile buffers are sized by PROFILE_SAMPLES rather than by the transfer lengths in the
// rows, because the read functions, not the rows, decide how many samples they store.
WORD samples[PROFILE_SAMPLES];
BYTE profile[PROFILE_SAMPLES];
// Takes the larger pages. A new row that reads into it has to stay within 256 bytes; the longest
// page read into it now is 236 bytes.
BYTE page[256];

// The adjustment values 0.1 ... 1.1 (bytes 1 ... 11 in record order) and
// the double-feed bytes 0xD0 ... 0xD5.
ADJUST_VALUE_SET Numbered() {
    // Starts from an all-zero set, so anything not filled below is known. Each adjustment row
    // makes its own set with this function, so no row begins with a set that an earlier call has
    // changed.
    ADJUST_VALUE_SET v{};
    // Different values in each slot make a swapped or shifted field visible. On the wire a value
    // is expected in tenths: slot 10 holds 1.1 and shows up as 11, which the L4 row expects at
    // byte 5.
    for (int i = 0; i < ADJUST_VALUE_SET::ValueCount; ++i) v.values[i] = (i + 1) * 0.1;
    // The 0xD0 range can't be confused with the values, which stay at 11 or below on the wire, so
    // an option byte that lands in a value's place stands out.
    for (int i = 0; i < ADJUST_VALUE_SET::OptionCount; ++i) v.options[i] = static_cast<BYTE>(0xD0 + i);
    return v;
}

// Runs one test-mode read with a settings object made for the given model. The short form is
// expected to ask for 16 bytes and the long form for 18; the caller chooses the form, which is not
// derived from the model here.
int ReadTestMode(int model, bool longPage) {
    static CScannerInfo info;
    // The record is static and so keeps the code of the previous call. It has to be set each time,
    // and before the settings object is given a pointer to the record.
    info.modelCode = static_cast<BYTE>(model);
    CTestModeSettings settings(&info);
    return longPage ? GetTestModeSettingsLong(0, 0, &settings) : GetTestModeSettingsShort(0, 0, &settings);
}

// Writes the settings of a newly made object, so the payloads in the rows pin down the defaults
// that CTestModeSettings starts with as well as the byte layout. A changed default shows up here
// as a wire mismatch.
int WriteTestMode(int model, bool longPage, BYTE imprinterFlags = 0) {
    static CScannerInfo info;
    info.modelCode = static_cast<BYTE>(model);
    CTestModeSettings settings(&info);
    // Set after construction, so it replaces whatever the constructor put there. With the default
    // argument of 0, byte 11 of the payload is expected to be 0.
    settings.imprinterFlags = imprinterFlags;
    // The long and the short form are called with different last arguments, 1 and 0, and the
    // expected payloads hold for just these. Changing an argument here means checking the rows
    // again.
    return longPage ? SetTestModeSettingsLong(0, 0, &settings, 1)
                    : SetTestModeSettingsShort(0, 0, &settings, 0);
}

// The table of reads. The wrapper of each row is part of what is tested: for code 0x32,
// GetSensorStatus needs T and 4 bytes, GetSensorStatusMaint needs M and 6 bytes, and
// GetSensorStatusEx sends the same 6-byte read with nothing before it. Functions that share a code
// and length, such as GetFeedSpeed and GetPlatenCleaningInfo, differ only in what they do with the
// reply, which this table does not check.
std::vector<Row> ReadRows() {
    // Some arguments don't reach the block unchanged. GetCapabilities sends qualifier 0x80 for
    // flag 0 and 0x00 for flag 1. GetNetworkConfig1 and GetNetworkConfig0 differ in byte 5 alone.
    // In the adjustment rows the model code decides the length: 24 bytes for code 62, 8 for code
    // 1, and 16 with qualifier 1 for code 13. Rows with equal models are best kept together,
    // because Check attaches again whenever the model changes.
    return {
        // status, identity, capability and network pages
        {"GetScannerStatusPage", 62, [] { WORD s; return GetScannerStatusPage(0, 0, b, b + 1, b + 2, d, b + 6, &s, 0); }, {Rd(0x01, 12)}},
        {"GetSleepRangeKind", 62, [] { return GetSleepRangeKind(n); }, {Rd(0x7E, 32)}},
        {"GetDocumentSensorAdjust", 62, [] { return GetDocumentSensorAdjust(0, 0, b); }, {Rd(0x8E, 4)}},
        {"GetCautionStatus", 62, [] { return GetCautionStatus(0, 0, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, 0); }, {Rd(0x90, 12)}},
        {"GetUsbId", 62, [] { return GetUsbId(0, 0, text, 0); }, T(Rd(0x92, 16))},
        {"GetMemoryLayout", 62, [] { return GetMemoryLayout(0, 0, page, 0); }, T(Rd(0x97, 64))},
        {"GetCompatibleMode", 62, [] { return GetCompatibleMode(0, 0, b, b + 1); }, T(Rd(0xA2, 2))},
        {"GetCapabilities flag 0", 62, [] { return GetCapabilities(0, 0, page, 0); }, T(Rd(0xA3, 130, 0x80))},
        {"GetCapabilities flag 1", 62, [] { return GetCapabilities(0, 0, page, 1); }, T(Rd(0xA3, 130, 0x00))},
        {"GetLcdFontInfo", 62, [] { return GetLcdFontInfo(0, 0, b); }, T(Rd(0xA9, 4))},
        {"GetLatestErrorCodes", 62, [] { return GetLatestErrorCodes(0, 0, b, b + 1, nullptr); }, {Rd(0xBA, 4)}},
        {"GetMacAddress", 84, [] { return GetMacAddress(0, 0, b); }, {Rd(0xC0, 8)}},
        {"GetNetworkCapabilities", 84, [] { return GetNetworkCapabilities(0, 0, b); }, {Rd(0xC1, 4)}},
        {"GetNetworkConfig1", 84, [] { return GetNetworkConfig1(0, 0, page); }, {Rd(0xC4, 236, 0, 0, 1)}},
        {"GetNetworkConfig0", 84, [] { return GetNetworkConfig0(0, 0, page); }, {Rd(0xC4, 236, 0, 0, 0)}},
        {"GetNetworkSettings", 84, [] { return GetNetworkSettings(0, 0, page); }, {Rd(0xC5, 128)}},
        {"GetNetworkSettingsExtra 110", 84, [] { return GetNetworkSettingsExtra(0, 0, page, 110); }, {Rd(0xC6, 110)}},
        {"GetNetworkSettingsExtra 122", 74, [] { return GetNetworkSettingsExtra(0, 0, page, 122); }, {Rd(0xC6, 122)}},
        {"GetWirelessTestResult", 74, [] { return GetWirelessTestResult(0, 0, b, b + 1, d); }, {Rd(0xC8, 20)}},
        {"GetWirelessLanChannel", 74, [] { return GetWirelessLanChannel(0, 0, b, b + 1); }, {Rd(0xC9, 8)}},
        {"GetAdditionalSupportFlags", 84, [] { return GetAdditionalSupportFlags(0, 0, b, 0); }, T(Rd(0xD0, 4))},
        {"GetFirmwareRebootCount", 62, [] { GetFirmwareRebootCount(0, 0, w); return 1; }, T(Rd(0xF1, 2))},
        // settings pages
        {"GetDestinationSetting", 62, [] { return GetDestinationSetting(0, 0, b, 0); }, {Rd(0x7C, 2)}},
        {"GetDetectPaperSize", 62, [] { return GetDetectPaperSize(0, 0, b); }, T(Rd(0x8A, 2))},
        {"GetHopperPosition", 62, [] { return GetHopperPosition(0, 0, b, 0); }, T(Rd(0x94, 2))},
        {"GetOperatingSoundSetting", 62, [] { return GetOperatingSoundSetting(0, 0, b, 0); }, T(Rd(0x95, 2))},
        {"GetFeedAssistMode", 62, [] { return GetFeedAssistMode(0, 0, b, 0); }, T(Rd(0x9D, 2))},
        {"GetSleepTimer", 13, [] { return GetSleepTimer(0, 0, n, b); }, T(Rd(0x9E, 2))},
        {"GetSleepTimers", 62, [] { return GetSleepTimers(0, 0, n, b, n + 1, w); }, T(Rd(0x9E, 4))},
        {"GetBuzzerSetting", 62, [] { return GetBuzzerSetting(0, 0, b); }, T(Rd(0xA1, 2))},
        {"GetBuzzerPage", 62, [] { return GetBuzzerPage(0, 0, b, b + 1); }, T(Rd(0xA1, 2))},
        {"GetShadingSource", 62, [] { return GetShadingSource(0, 0, b, 0); }, T(Rd(0xA4, 2))},
        {"GetShadingSourcePage", 62, [] { return GetShadingSourcePage(0, 0, b, b + 1, 0); }, T(Rd(0xA4, 2))},
        {"GetFeedSpeed", 62, [] { return GetFeedSpeed(0, 0, w, 0); }, T(Rd(0xA7, 8))},
        {"GetPlatenCleaningInfo", 62, [] { return GetPlatenCleaningInfo(0, 0, b); }, T(Rd(0xA7, 8))},
        {"GetSpecialSettings", 62, [] { return GetSpecialSettings(0, 0, b, 0); }, T(Rd(0xAA, 2))},
        {"GetSpecialSettingsEx", 45, [] { return GetSpecialSettingsEx(0, 0, b, 0); }, T(Rd(0xAA, 4))},
        {"GetDoubleFeedLength", 37, [] { return GetDoubleFeedLength(0, 0, w); }, T(Rd(0xAA, 2))},
        {"GetLcdSettings", 62, [] { return GetLcdSettings(0, 0, b, b + 1, 0); }, T(Rd(0xB3, 2))},
        // counters
        {"GetCounters", 62, [] { return GetCounters(0, 0, d, d + 1, 0); }, T(Rd(0x86, 20))},
        {"GetSystemCounter", 42, [] { return GetSystemCounter(0, 0, d, 0); }, T(Rd(0x86, 14))},
        {"GetRollerCountersLong", 37, [] { return GetRollerCountersLong(0, 0, 37, &rollers, 0); }, T(Rd(0x9C, 24))},
        {"GetRollerCountersWithFlags", 62, [] { return GetRollerCountersWithFlags(0, 0, 62, &rollers, 0); }, T(Rd(0x9C, 18))},
        {"GetRollerCounters", 1, [] { return GetRollerCounters(0, 0, 1, &rollers, 0); }, T(Rd(0x9C, 16))},
        // adjustment values, one row per layout
        {"GetAdjustValues L1", 12, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 12, 0, &v, 1); }, T(Rd(0x30, 12))},
        {"GetAdjustValues L2", 37, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 37, 0, &v, 1); }, T(Rd(0x30, 12))},
        {"GetAdjustValues L3", 50, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 50, 0, &v, 1); }, T(Rd(0x30, 12))},
        {"GetAdjustValues L4", 62, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 62, 0, &v, 1); }, T(Rd(0x30, 24))},
        {"GetAdjustValues L5", 13, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 13, 1, &v, 1); }, T(Rd(0x30, 16, 1))},
        {"GetAdjustValues L6", 22, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 22, 0, &v, 1); }, T(Rd(0x30, 16))},
        {"GetAdjustValues L7", 1, [] { auto v = Numbered(); return GetAdjustValues(0, 0, 1, 0, &v, 1); }, T(Rd(0x30, 8))},
        // key and sensor status
        {"GetSensorStatus", 62, [] { return GetSensorStatus(0, 0, b, 0); }, T(Rd(0x32, 4))},
        {"GetSensorStatusMaint", 62, [] { return GetSensorStatusMaint(0, 0, b, 0); }, M(Rd(0x32, 6))},
        {"GetSensorStatusEx", 62, [] { return GetSensorStatusEx(0, 0, b, 0); }, {Rd(0x32, 6)}},
        {"GetExtraSensorStatus", 42, [] { return GetExtraSensorStatus(0, 0, b, 0); }, T(Rd(0x51, 2))},
        // sensor levels
        {"GetSensorLevels18", 1, [] { return GetSensorLevels18(0, 0, w); }, {Rd(0x33, 18)}},
        {"GetSensorLevels10", 50, [] { return GetSensorLevels10(0, 0, w); }, T(Rd(0x33, 10))},
        {"GetSensorLevels50", 54, [] { return GetSensorLevels50(0, 0, w); }, T(Rd(0x33, 50))},
        {"GetSensorLevels54", 45, [] { return GetSensorLevels54(0, 0, w); }, T(Rd(0x33, 54))},
        {"GetSensorLevels44", 84, [] { return GetSensorLevels44(0, 0, w); }, {Rd(0x33, 44)}},
        {"GetSensorLevels36", 12, [] { return GetSensorLevels36(0, 0, w); }, T(Rd(0x33, 36))},
        {"GetSensorLevels50B", 55, [] { return GetSensorLevels50B(0, 0, w); }, T(Rd(0x33, 50))},
        {"GetSensorLevels36B", 62, [] { return GetSensorLevels36B(0, 0, w); }, T(Rd(0x33, 36))},
        // test-mode settings
        {"GetTestModeSettingsShort", 1, [] { return ReadTestMode(1, false); }, T(Rd(0x41, 16))},
        {"GetTestModeSettingsLong", 62, [] { return ReadTestMode(62, true); }, T(Rd(0x41, 18))},
        // gains, LED levels and peaks
        {"GetGainLevels", 37, [] { return GetGainLevels(0, 0, b); }, T(Rd(0x43, 12))},
        {"GetGainPair", 42, [] { return GetGainPair(0, 0, b, b + 1); }, T(Rd(0x43, 12))},
        {"GetGainPairShort", 62, [] { return GetGainPairShort(0, 0, b, b + 1); }, T(Rd(0x43, 8))},
        {"ReadGainLevels", 62, [] { return ReadGainLevels(0, 0, b); }, T(Rd(0x43, 12))},
        {"ReadGainLevels of 8", 62, [] { return ReadGainLevels(0, 0, b, 8); }, T(Rd(0x43, 8))},
        {"GetLedLevels 45", 45, [] { return GetLedLevels(0, 0, 45, b); }, M(Rd(0x43, 12))},
        {"GetLedLevels 62", 62, [] { return GetLedLevels(0, 0, 62, b); }, M(Rd(0x43, 8))},
        {"ReadLedLevels 45", 45, [] { return ReadLedLevels(0, 0, b, 12); }, M(Rd(0x43, 12))},
        {"ReadLedLevels 62", 62, [] { return ReadLedLevels(0, 0, b, 8); }, M(Rd(0x43, 8))},
        {"GetGainPeaks", 42, [] { return GetGainPeaks(0, 0, w); }, M(Rd(0x46, 16))},
        {"GetLedPeaks", 62, [] { return GetLedPeaks(0, 0, w); }, M(Rd(0x46, 16))},
        // double-feed settings and levels
        {"GetDoubleFeedSettings3", 17, [] { return GetDoubleFeedSettings3(0, 0, b, b + 3); }, M(Rd(0x47, 4))},
        {"GetDoubleFeedSettings3Ex", 13, [] { return GetDoubleFeedSettings3Ex(0, 0, 13, 1, b, b + 3); }, M(Rd(0x47, 6, 1))},
        {"GetDoubleFeedSettings5", 62, [] { return GetDoubleFeedSettings5(0, 0, b); }, {Rd(0x47, 6)}},
        {"GetDoubleFeedSetting1", 1, [] { return GetDoubleFeedSetting1(0, 0, b, b + 1); }, M(Rd(0x47, 2))},
        {"ReadDoubleFeedSettingsPage 22", 22, [] { return ReadDoubleFeedSettingsPage(0, 0, true, 1, b, 6); }, M(Rd(0x47, 6, 1))},
        {"ReadDoubleFeedSettingsPage 17", 17, [] { return ReadDoubleFeedSettingsPage(0, 0, true, 0, b, 4); }, M(Rd(0x47, 4))},
        {"ReadDoubleFeedSettingsPage 62", 62, [] { return ReadDoubleFeedSettingsPage(0, 0, false, 0, b, 6); }, {Rd(0x47, 6)}},
        {"GetDoubleFeedLevels3", 42, [] { return GetDoubleFeedLevels3(0, 0, w, w + 1, w + 2); }, M(Rd(0x49, 6))},
        {"GetDoubleFeedLevels5", 62, [] { return GetDoubleFeedLevels5(0, 0, w, w + 1, w + 2, w + 3, w + 4); }, {Rd(0x49, 10)}},
        {"GetDoubleFeedLevel", 1, [] { return GetDoubleFeedLevel(0, 0, w); }, M(Rd(0x49, 2))},
        // further sensor pages
        {"GetSlipDetectCounters", 62, [] { return GetSlipDetectCounters(0, 0, b, b + 1); }, T(Rd(0x4A, 6))},
        {"GetRollerPressureLevel", 62, [] { return GetRollerPressureLevel(0, 0, w); }, T(Rd(0x4B, 4))},
        {"GetBentPaperSensorLevels", 62, [] { return GetBentPaperSensorLevels(0, 0, b, b + 1, b + 2, b + 3, b + 4, b + 5); }, T(Rd(0x4C, 8))},
        {"GetReadLength", 62, [] { return GetReadLength(0, 0, w); }, {Rd(0x9B, 2)}},
        {"GetReadOffsets", 42, [] { return GetReadOffsets(0, 0, w, w + 1, w + 2, 0); }, T(Rd(0xAF, 12))},
        {"GetPlatenPositions", 62, [] { return GetPlatenPositions(0, 0, b); }, T(Rd(0xBC, 4))},
        {"GetShadingDataPresent", 62, [] { return GetShadingDataPresent(0, 0, n); }, T(Rd(0xBD, 2))},
        {"CShadingDataPresence::Read", 62, [] {
             static CScannerInfo info;
             CShadingDataPresence presence;
             // Init has to come before Read, because Read takes no arguments and the object gets
             // its scanner record here. The row expects the same sequence as the plain
             // GetShadingDataPresent above it.
             presence.Init(&info);
             return presence.Read();
         }, T(Rd(0xBD, 2))},
        {"GetShadingResolution", 50, [] { return GetShadingResolution(0, 0, b); }, T(Rd(0xBF, 2))},
        {"GetBuiltInClock", 62, [] { return GetBuiltInClock(0, 0, b, 0); }, {Rd(0x85, 10)}},
        {"GetBuiltInClock code 84", 84, [] { return GetBuiltInClock(0, 0, b, 1); }, {Rd(0x7D, 10)}},
        // line and focus profiles
        {"ReadLineProfile front 8-bit", 62, [] { return ReadLineProfile(0, 0, samples, 2, 1, 1, 0); }, {Rd(0xA5, 10000, 0, 0x90)}},
        {"ReadLineProfile back wide", 62, [] { return ReadLineProfile(0, 0, samples, 1, 7, 0, 1); }, {Rd(0xA6, 20000, 0, 0x70)}},
        {"ReadFocusProfile", 13, [] { return ReadFocusProfile(0, 0, profile, 1); }, T(Rd(0xA5, 10000, 0, 0xC0))},
        {"ReadFocusProfilePlain", 62, [] { return ReadFocusProfilePlain(0, 0, profile, 0); }, T(Rd(0xA6, 10000))},
        // console reply
        {"ReadFirmwareReply", 62, [] { DWORD length = 64; return ReadFirmwareReply(0, 0, page, &length); }, T(Rd(0x80, 64))},
    };
}

// A record never read has the page read first (here all zeros), and only
// then written: TEST UNIT READY and the read, TEST UNIT READY and the write.
Wires ReadThenWrite(BYTE length, BYTE qualifier, Wire write) {
    // The length and qualifier given here reach only the read of code 0x30. The write arrives
    // already built, so a row with a qualifier has to name it twice, as the L5 rows do with 1, and
    // has to keep the payload as long as the page: 16 in the call and 16 bytes in the list.
    return {Tur(), Rd(0x30, length, qualifier), Tur(), std::move(write)};
}

// Builds a page from pairs of offset and value, for layouts with gaps where a plain list would be
// hard to check by eye. Offsets that are not named stay 0, which matches a page that was read as
// zeros and is sent back with only the known fields changed.
Bytes AdjustPayload(std::initializer_list<std::pair<int, BYTE>> bytes, std::size_t length) {
    Bytes payload(length, 0);
    // The offset is not checked against the length, so it has to be below it. In the L4 row the
    // pair {12, 8} puts value 0.8 at byte 12 of 24, while byte 11 stays 0.
    for (auto [at, value] : bytes) payload[at] = value;
    return payload;
}

// The table of writes and operations. Numbers wider than a byte go out high byte first:
// SetCounters turns 0x01020304 into 1, 2, 3, 4 and leaves four zeros at bytes 8 to 11. Arguments
// are often reshaped: SetGainLevels sends 1 to 6 as 2, 1, 6, 5, 4, 3, SetSleepTimer sends 0
// instead of 30 when disabled, and ResetSlipDetectCounters takes 5 as a plain yes and sends 2.
std::vector<Row> WriteRows() {
    // A local that is gone when Check runs the calls, so the lambda that needs it captures a copy.
    // A capture by reference would leave it with a dangling one.
    const Bytes five = {1, 2, 3, 4, 5};
    // In the rows for codes 45 and 46 the bytes 0x64 to 0x6B stand for sensor-page bytes 36 to 43,
    // which is why a 54-byte read of code 0x33 comes before the write. Code 45 takes bytes 16 to
    // 19 from there, while code 46 keeps the option 0xD4 at byte 17 and sends 0 at byte 18. The
    // shading runs fix the bits that each function adds or drops: StartShadingRun1 turns 6 into
    // 0x0E and StartShadingRun4 turns 7 into 3. The restart block is written out because its
    // argument sits in byte 4, where Wr puts 0.
    return {
        // adjustment values, one row per layout (values 1 ... 11 in tenths)
        {"SetAdjustValues L1", 12, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 12, 0, &v, 1); },
         ReadThenWrite(12, 0, Wr(0x31, AdjustPayload({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 11}, {6, 9}, {7, 10}, {10, 0xD0}, {11, 0xD5}}, 12)))},
        {"SetAdjustValues L2", 37, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 37, 0, &v, 1); },
         ReadThenWrite(12, 0, Wr(0x31, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}))},
        {"SetAdjustValues L3", 42, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 42, 0, &v, 1); },
         ReadThenWrite(12, 0, Wr(0x31, {1, 2, 3, 4, 5, 6, 7, 8, 0xD0, 0, 0, 0}))},
        {"SetAdjustValues L4", 62, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 62, 0, &v, 1); },
         ReadThenWrite(24, 0, Wr(0x31, AdjustPayload({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 11}, {6, 9}, {7, 10}, {8, 6}, {9, 7}, {10, 0xD0},
                                   {12, 8}, {13, 0xD1}, {14, 0xD2}, {16, 0xD3}, {17, 0xD4}}, 24)))},
        // 45 and 46 send sensor-page bytes 36-43 in place of some double-feed bytes
        {"SetAdjustValues L4 code 45", 45, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 45, 0, &v, 0); },
         {Tur(), Rd(0x30, 24), Tur(), Tur(), Rd(0x33, 54),
          Wr(0x31, AdjustPayload({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 11}, {6, 9}, {7, 10}, {8, 6}, {9, 7}, {10, 0xD0},
                                  {12, 8}, {13, 0xD1}, {14, 0xD2}, {16, 0x64}, {17, 0x65}, {18, 0x66}, {19, 0x67},
                                  {21, 0x69}, {23, 0x6B}}, 24))}},
        {"SetAdjustValues L4 code 46", 46, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 46, 0, &v, 0); },
         {Tur(), Rd(0x30, 24), Tur(), Tur(), Rd(0x33, 54),
          Wr(0x31, AdjustPayload({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 11}, {6, 9}, {7, 10}, {8, 6}, {9, 7}, {10, 0xD0},
                                  {12, 8}, {13, 0xD1}, {14, 0xD2}, {16, 0x64}, {17, 0xD4}, {19, 0x67},
                                  {21, 0x69}, {23, 0x6B}}, 24))}},
        {"SetAdjustValues L5 code 13 with paper end", 13, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 13, 1, &v, 1); },
         ReadThenWrite(16, 1, Wr(0x31, {1, 2, 3, 4, 5, 11, 9, 10, 8, 0, 0xD0, 0xD5, 0xD1, 0, 0xD2, 0}, 1))},
        // 29 has no flatbed: its flatbed and paper-end bytes go back as held, whatever the flag
        {"SetAdjustValues L5 code 29", 28, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 29, 1, &v, 1); },
         ReadThenWrite(16, 1, Wr(0x31, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0xD0, 0xD5, 0xD1, 0, 0xD2, 0}, 1))},
        // 17-21 keep no frequency code: byte 11 goes back as held
        {"SetAdjustValues L5 code 17", 17, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 17, 0, &v, 1); },
         ReadThenWrite(16, 1, Wr(0x31, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0xD0, 0, 0xD1, 0, 0xD2, 0}, 1))},
        {"SetAdjustValues L6", 22, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 22, 0, &v, 1); },
         ReadThenWrite(16, 0, Wr(0x31, {1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 0xD0, 0, 8, 0, 0, 0}))},
        {"SetAdjustValues L7", 1, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 1, 0, &v, 1); },
         ReadThenWrite(8, 0, Wr(0x31, {1, 2, 3, 4, 5, 0, 0, 0}))},
        {"SetAdjustValues L7 code 5", 5, [] { auto v = Numbered(); return SetAdjustValues(0, 0, 5, 0, &v, 1); },
         ReadThenWrite(8, 0, Wr(0x31, {1, 2, 3, 4, 5, 0xD0, 0, 0}))},
        // test-mode settings of a new record
        {"SetTestModeSettingsShort", 1, [] { return WriteTestMode(1, false); },
         T(Wr(0x42, {0x00, 0, 0x00, 150, 1, 1, 7, 1, 1, 0, 0, 0, 1, 10, 0x00, 100}))},
        {"SetTestModeSettingsLong", 62, [] { return WriteTestMode(62, true); },
         T(Wr(0x42, {0x80, 0, 0x00, 150, 1, 1, 7, 1, 1, 0, 0, 0, 1, 10, 0x00, 100, 17, 0}))},
        // both imprinters on: byte 11 is a plain 1 on code 27, the flags themselves on code 62
        {"SetTestModeSettingsLong imprinters code 27", 27, [] { return WriteTestMode(27, true, 0x11); },
         T(Wr(0x42, {0x80, 0, 0x00, 150, 1, 1, 7, 1, 1, 0, 0, 1, 1, 10, 0x00, 100, 17, 0}))},
        {"SetTestModeSettingsLong imprinters code 62", 62, [] { return WriteTestMode(62, true, 0x11); },
         T(Wr(0x42, {0x80, 0, 0x00, 150, 1, 1, 7, 1, 1, 0, 0, 0x11, 1, 10, 0x00, 100, 17, 0}))},
        // gains and LED levels
        {"SetGainLevels", 37, [] { const BYTE g[6] = {1, 2, 3, 4, 5, 6}; return SetGainLevels(0, 0, g); },
         T(Wr(0x44, With({2, 1, 6, 5, 4, 3}, 12)))},
        {"WriteGainLevels", 62, [] { const BYTE g[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFE}; return WriteGainLevels(0, 0, g); },
         T(Wr(0x44, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFE}))},
        {"WriteGainLevels of 8", 62, [] { const BYTE g[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFE}; return WriteGainLevels(0, 0, g, 8); },
         T(Wr(0x44, {9, 8, 7, 6, 5, 4, 3, 2}))},
        {"SetGainPair", 42, [] { return SetGainPair(0, 0, 0x11, 0x22); }, T(Wr(0x44, With({0x22, 0, 0, 0, 0x11}, 12)))},
        {"SetGainPairShort", 62, [] { return SetGainPairShort(0, 0, 0x11, 0x22); }, T(Wr(0x44, With({0x22, 0, 0, 0, 0x11}, 8)))},
        {"SetLedLevels 45", 45, [] { const BYTE l[8] = {0x31, 0x32, 3, 4, 5, 6, 7, 8}; return SetLedLevels(0, 0, 45, l); },
         T(Wr(0x44, With({0x31, 0, 0, 0, 0x32}, 12)))},
        {"SetLedLevels 62", 62, [] { const BYTE l[8] = {1, 2, 3, 4, 5, 6, 7, 8}; return SetLedLevels(0, 0, 62, l); },
         T(Wr(0x44, {1, 2, 3, 4, 5, 6, 7, 8}))},
        // double-feed settings
        {"SetDoubleFeedSettings3", 17, [] { const BYTE s[3] = {7, 8, 9}; return SetDoubleFeedSettings3(0, 0, s); }, T(Wr(0x48, {7, 8, 9, 0}))},
        {"SetDoubleFeedSettings3Ex 13", 13, [] { const BYTE s[3] = {7, 8, 9}; return SetDoubleFeedSettings3Ex(0, 0, 13, 1, s, 0x5A); },
         T(Wr(0x48, {7, 8, 9, 0x5A, 0, 0}, 1))},
        {"SetDoubleFeedSettings3Ex 42", 42, [] { const BYTE s[3] = {7, 8, 9}; return SetDoubleFeedSettings3Ex(0, 0, 42, 0, s, 0x5A); },
         T(Wr(0x48, {7, 8, 9, 0, 0, 0}))},
        {"SetDoubleFeedSettings5", 62, [five] { return SetDoubleFeedSettings5(0, 0, five.data()); }, T(Wr(0x48, {1, 2, 3, 4, 5, 0}))},
        {"SetDoubleFeedSetting1", 1, [] { return SetDoubleFeedSetting1(0, 0, 4, 1); }, T(Wr(0x48, {4, 1}))},
        {"WriteDoubleFeedSettingsPage 13", 13, [] { const BYTE p[6] = {7, 8, 9, 0x5A, 0xA5, 0xA6}; return WriteDoubleFeedSettingsPage(0, 0, 1, p, 6); },
         T(Wr(0x48, {7, 8, 9, 0x5A, 0xA5, 0xA6}, 1))},
        {"WriteDoubleFeedSettingsPage 17", 17, [] { const BYTE p[4] = {7, 8, 9, 0xA4}; return WriteDoubleFeedSettingsPage(0, 0, 0, p, 4); },
         T(Wr(0x48, {7, 8, 9, 0xA4}))},
        {"WriteDoubleFeedSettingsPage 1", 1, [] { const BYTE p[2] = {4, 0x21}; return WriteDoubleFeedSettingsPage(0, 0, 0, p, 2); },
         T(Wr(0x48, {4, 0x21}))},
        // sensor writes
        {"ResetSlipDetectCounters both", 62, [] { return ResetSlipDetectCounters(0, 0, 1, 1); }, {Wr(0x4A, {3, 0})}},
        {"ResetSlipDetectCounters second", 62, [] { return ResetSlipDetectCounters(0, 0, 0, 5); }, {Wr(0x4A, {2, 0})}},
        {"SetBentPaperSensorLevels", 62, [] { return SetBentPaperSensorLevels(0, 0, 1, 2, 3, 4, 5, 6); }, {Wr(0x4C, {6, 5, 4, 3, 2, 1, 0, 0})}},
        // settings
        {"SetDestinationSetting", 62, [] { return SetDestinationSetting(0, 0, 3); }, {Wr(0x7C, {3, 0})}},
        {"InitializeSettings", 62, [] { return InitializeSettings(0, 0, 5); }, T(Wr(0x8A, {0, 5}))},
        {"SetDetectPaperSize", 62, [] { return SetDetectPaperSize(0, 0, 4); }, T(Wr(0x8A, {4, 2}))},
        {"SetCounters", 62, [] { return SetCounters(0, 0, 0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314); },
         T(Wr(0x8C, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}))},
        {"ClearRollerCounter", 62, [] { return ClearRollerCounter(0, 0, 0x80); }, T(Wr(0x91, {0x80, 0, 0, 0}))},
        {"SetUsbId", 62, [] { return SetUsbId(0, 0, "ABCDEFGHIJ\0\0\0\0\0\0"); },
         T(Wr(0x93, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', ' ', ' ', ' ', ' ', ' ', ' '}))},
        {"SetHopperPosition", 62, [] { return SetHopperPosition(0, 0, 2); }, T(Wr(0x94, {2, 0}))},
        {"SetOperatingSoundSetting", 62, [] { return SetOperatingSoundSetting(0, 0, 1); }, T(Wr(0x95, {1, 0}))},
        {"SetRollerCautions3", 42, [] { return SetRollerCautions3(0, 0, 0x00010203, 0x04050607, 0x08090A0B); },
         T(Wr(0x9D, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))},
        {"SetRollerCautionsWithFlags", 62, [] { return SetRollerCautionsWithFlags(0, 0, 0x00010203, 0x04050607, 1, 1, 1); },
         T(Wr(0x9D, {0, 1, 2, 3, 4, 5, 6, 7, 3, 1}))},
        {"SetRollerCautions2", 1, [] { return SetRollerCautions2(0, 0, 0x00010203, 0x04050607); }, T(Wr(0x9D, {0, 1, 2, 3, 4, 5, 6, 7}))},
        {"SetFeedAssist", 62, [] { return SetFeedAssist(0, 0, 1); }, T(Wr(0x9E, {1, 0}))},
        {"SetSleepTimer enabled", 13, [] { return SetSleepTimer(0, 0, 1, 30); }, T(Wr(0x9F, {0, 30}))},
        {"SetSleepTimer disabled", 13, [] { return SetSleepTimer(0, 0, 0, 30); }, T(Wr(0x9F, {0, 0}))},
        {"SetSleepTimers", 62, [] { return SetSleepTimers(0, 0, 1, 15, 1, 0x0100); }, T(Wr(0x9F, {0, 15, 1, 0}))},
        {"SetSleepTimers power-off disabled", 62, [] { return SetSleepTimers(0, 0, 1, 15, 0, 0x0100); }, T(Wr(0x9F, {0, 15, 0, 0}))},
        {"StartImprinterCleaning", 62, [] { return StartImprinterCleaning(0, 0, 100); }, T(Wr(0xA0, {0, 100}))},
        {"SetBuzzer", 62, [] { return SetBuzzer(0, 0, 2); }, T(Wr(0xA1, {2, 0}))},
        {"SetBuzzerPage", 62, [] { return SetBuzzerPage(0, 0, 2, 0x5B); }, T(Wr(0xA1, {2, 0x5B}))},
        {"SetCompatibleMode", 13, [] { return SetCompatibleMode(0, 0, 42); }, T(Wr(0xA2, {0, 42}))},
        {"SetShadingSource", 62, [] { return SetShadingSource(0, 0, 1); }, T(Wr(0xA4, {1, 0}))},
        {"SetShadingSourcePage", 62, [] { return SetShadingSourcePage(0, 0, 1, 0x5B); }, T(Wr(0xA4, {1, 0x5B}))},
        {"SetFeedSpeed", 62, [] { return SetFeedSpeed(0, 0, 0x0123); }, T(Wr(0xA7, With({0x01, 0x23}, 8)))},
        {"SetSpecialSettings", 62, [] { const BYTE f[2] = {0x81, 0x42}; return SetSpecialSettings(0, 0, f); }, T(Wr(0xAA, {0x81, 0x42}))},
        {"SetDoubleFeedLength", 37, [] { return SetDoubleFeedLength(0, 0, 80); }, T(Wr(0xAA, {80, 0}))},
        {"SetCleaningMode", 62, [] { return SetCleaningMode(0, 0, 1); }, T(Wr(0xAB, {1, 0}))},
        {"SetShadingCorrectionMode", 62, [] { return SetShadingCorrectionMode(0, 0, 1); }, T(WrArg(0xB1, 1))},
        {"SetShadingCorrectionModeEx 1 0", 62, [] { return SetShadingCorrectionModeEx(0, 0, 1, 0); }, T(WrArg(0xB1, 3))},
        {"SetShadingCorrectionModeEx 0 1", 62, [] { return SetShadingCorrectionModeEx(0, 0, 0, 1); }, T(WrArg(0xB1, 0))},
        {"SetLcdSettings", 62, [] { return SetLcdSettings(0, 0, 3, 4); }, T(Wr(0xB3, {3, 4}))},
        {"SetPanelLanguage", 62, [] { return SetPanelLanguage(0, 0, 7); }, T(Wr(0xB7, {0, 7, 0, 0}))},
        {"SetPlatenPositions", 62, [] { const BYTE p[2] = {0x12, 0x34}; return SetPlatenPositions(0, 0, p); }, T(Wr(0xBC, {0x12, 0x34, 0, 0}))},
        {"SetWirelessTestParams", 74, [] { const BYTE p[8] = {1, 2, 3, 4, 5, 6, 7, 8}; return SetWirelessTestParams(0, 0, p); },
         {Wr(0xC8, {1, 2, 3, 4, 5, 6, 7, 8})}},
        {"SetWirelessLanChannel", 74, [] { const BYTE p[8] = {2, 1, 0, 0, 0, 0, 0, 0}; return SetWirelessLanChannel(0, 0, p); },
         {Wr(0xC9, {2, 1, 0, 0, 0, 0, 0, 0})}},
        // execute operation
        {"StartSensorLevelAdjust", 62, [] { return StartSensorLevelAdjust(0, 0); }, T(Wr(0x40, {0x82, 0}))},
        {"StartBentPaperSensorAdjust", 62, [] { return StartBentPaperSensorAdjust(0, 0); }, {Wr(0x40, {0x84, 0})}},
        {"StartDoubleFeedAdjust", 62, [] { return StartDoubleFeedAdjust(0, 0); }, T(Wr(0x40, {0x83, 0}))},
        {"StartPlatenPositionAdjust", 62, [] { return StartPlatenPositionAdjust(0, 0); }, T(Wr(0x40, {0x85, 0}))},
        {"StartShadingRun1", 50, [] { return StartShadingRun1(0, 0, 0x85, 6); }, T(Wr(0x40, {0x85, 0x0E}))},
        {"StartShadingRun2", 62, [] { return StartShadingRun2(0, 0, 0x80, 1); }, T(Wr(0x40, {0x80, 0x05}))},
        {"StartShadingRun3 kind 1", 62, [] { return StartShadingRun3(0, 0, 1, 2); }, T(Wr(0x40, {0x80, 0x06}))},
        {"StartShadingRun3 kind 2", 62, [] { return StartShadingRun3(0, 0, 2, 1); }, T(Wr(0x40, {0x80, 0x01}))},
        {"StartShadingRun3 kind 0", 62, [] { return StartShadingRun3(0, 0, 0, 3); }, T(Wr(0x40, {0x81, 0x03}))},
        {"StartShadingRun4", 62, [] { return StartShadingRun4(0, 0, 0x80, 7); }, T(Wr(0x40, {0x80, 0x03}))},
        {"StartShadingRun5", 62, [] { return StartShadingRun5(0, 0, 0, 3); }, T(Wr(0x40, {0x81, 0x01}))},
        {"StartShadingRun6", 62, [] { return StartShadingRun6(0, 0, 0x1D); }, T(Wr(0x40, {0x80, 0x1D}))},
        {"StartShadingRun7", 62, [] { return StartShadingRun7(0, 0, 0x80, 1, 1, 1); }, T(Wr(0x40, {0x80, 0x19}))},
        // test controls, restart and console command
        {"RebootScanner", 62, [] { return RebootScanner(0, 0, 3); }, {{{0xE1, 0, 0xEF, 0, 3, 0, 0, 0, 0, 0}, {}}}},
        {"SetLampTest start", 62, [] { return SetLampTest(0, 0, 1, 2, 9); }, {Wr(0x32, {0x82, 9})}},
        {"SetLampTest stop", 62, [] { return SetLampTest(0, 0, 2, 2, 9); }, {Wr(0x32, {0x02, 9})}},
        {"SetTestParameter", 62, [] { return SetTestParameter(0, 0, 5); }, {Wr(0x34, {5, 0})}},
        {"SetTestPattern", 62, [] { return SetTestPattern(0, 0, 3); }, {Wr(0x4D, {3, 0})}},
        {"SendFirmwareCommand", 62, [] { return SendFirmwareCommand(0, 0, "linecycle 250\r"); },
         {Wr(0x80, {'l', 'i', 'n', 'e', 'c', 'y', 'c', 'l', 'e', ' ', '2', '5', '0', '\r'})}},
    };
}

// Adds the comparison loop that both table tests share; attaching a model comes from the base
// fixture.
class RwWireBytes : public ReadWrite {
protected:
    // Runs the rows in order, each against the emulated scanner of its model, and compares what
    // was logged during the call with the expected sequence. It has to return void, because the
    // fatal assertion inside it leaves the function with a plain return.
    void Check(const std::vector<Row>& rows) {
        // No row uses -1 as a model, so the first row is sure to attach one.
        int attached = -1;
        for (const Row& row : rows) {
            // Adds the row's name to any failure within this pass of the loop; without it, a
            // failure would point to the same few lines whichever row caused it.
            SCOPED_TRACE(row.name);
            // Neighbouring rows with the same model share one attached scanner, so state that a
            // write leaves in it can still be there for the next row. Reordering rows, or putting
            // another model between them, changes where a fresh attach happens.
            if (row.model != attached) {
                // Fatal on purpose: without the right scanner the remaining rows would say
                // nothing, so the loop ends here and they are not run.
                ASSERT_TRUE(AttachModel(row.model));
                attached = row.model;
            }
            // Comes after the attach and right before the call, so that neither the attach nor an
            // earlier row can add commands to the sequence compared below.
            WireLog::Get().Clear();
            // Not fatal, so the wire is still compared after a failed call and the later rows
            // still run. The sequence logged up to the failure usually shows which command was
            // refused.
            EXPECT_EQ(row.call(), 1);
            Wires sent;
            // Takes over just the command block and the data-out bytes; anything else the log
            // keeps about a command plays no part in the comparison.
            for (const WireCommand& c : WireLog::Get().Commands()) sent.push_back({c.cdb, c.dataOut});
            // Compares the whole vectors, so a missing, additional or swapped command fails as
            // surely as a wrong byte. An extra TEST UNIT READY before a row without T is caught
            // here.
            EXPECT_EQ(sent, row.wire);
        }
    }
};

TEST_F(RwWireBytes, ReadsSendTheirCommandBlocks) {
    ScriptedMessages none;
    // The replies are not inspected. The test holds that each read is accepted and sends exactly
    // the listed blocks, not that the values are decoded correctly.
    Check(ReadRows());
}

TEST_F(RwWireBytes, WritesSendTheirCommandBlocksAndPayloads) {
    ScriptedMessages none;
    // Also covers reads that a write brings with it, such as the page read before an adjustment
    // write, since they are part of the expected sequences.
    Check(WriteRows());
}

// The test-mode data has an operation code of its own.
TEST_F(RwWireBytes, TestModeDataIsOperationCodeE4WithNineBytes) {
    ScriptedMessages none;
    // Called outside the table because its block starts with 0xE4, which neither Rd nor Wr can
    // build. No model is attached here, so it runs against whatever the fixture has set up.
    EXPECT_EQ(SendTestModeData(0, 0), 1);
    // The log is read without being cleared first, unlike in Check, so the indexes below hold only
    // if nothing was logged before the call.
    const auto wire = WireLog::Get().Commands();
    // Fatal, because the lines below index the first two entries and would read past the end of a
    // shorter log. Further commands would be accepted, since only a minimum is asked for.
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(wire[0].cdb, Tur().cdb);
    // The length sits where the other vendor commands have it, with its low byte at byte 8, and
    // the 9 there has to match the nine data bytes checked next.
    EXPECT_EQ(wire[1].cdb, (Bytes{0xE4, 0, 0, 0, 0, 0, 0, 0, 9, 0}));
    // The call is given no data, so these bytes are supplied by SendTestModeData itself: seven
    // zeros, then 0x1B and 0xFF.
    EXPECT_EQ(wire[1].dataOut, (Bytes{0, 0, 0, 0, 0, 0, 0, 0x1B, 0xFF}));
}

// The pause before a restart is asked for, not slept in the test.
TEST_F(RwWireBytes, RestartWaitsHalfASecondFirst) {
    ScriptedMessages none;
    // A failed restart ends the test here, so the pause is judged only for a call that succeeded.
    // The command block for a restart is covered by the table, with argument 3.
    ASSERT_EQ(RebootScanner(0, 0, 0), 1);
    // Compares the full list of requested pauses, in milliseconds, so a missing pause, a second
    // one or a different length would each fail.
    EXPECT_EQ(CommandPauses(), (std::vector<DWORD>{500}));
}

}  // namespace

}  // namespace wire_bytes_test
