// Replies shorter than what a read decodes (the scanner completes GOOD but
// fewer bytes arrive): refused as the read's style refuses a failed
// command, never decoded from the zeros of the cleared buffer.
#include <gtest/gtest.h>

#include <functional>

#include "ReadWriteFixture.h"
#include "ShortReplyTable.h"
#include "device/commands/AdjustValueCommands.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/FeedSettingReads.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/TestModeCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"

namespace short_reply_test {
namespace {

// Checks that a read whose reply arrives incomplete is turned down instead of decoded. The table
// tests describe each read by style, needed byte count and a call, and hand the rows to
// CheckShortReplies, which cuts the emulated scanner's transfer and judges result, outputs,
// message and reservation. Behaviour that does not fit such a row, such as an output cleared on
// failure or a reply that states its own length, has its own test that sets the fault directly.
// SetUp attaches a model 62 scanner with filled pages; a test for another layout attaches its
// model afterwards, before it makes the read.
class RwShortReplies : public ReadWrite {
protected:
    // A scanner whose unchecked pages hold data in every byte, so that the
    // zeros a cut page gives are not what it holds anyway.
    void SetUp() override {
        ReadWrite::SetUp();
        std::vector<emu::PresetBlock> presets;
        // An unchecked row reads its page whole before any cut and fails if the outputs are all
        // zero, since a cut read is then recognised by its zeros alone. A page such a row reads
        // must therefore hold data.
        const std::pair<const char*, std::size_t> pages[] = {
            {"page.c0", 8},  {"page.c1", 4}, {"page.c4.0", NETWORK_CONFIG_LEN},
            {"page.c4.1", NETWORK_CONFIG_LEN}, {"page.c5", NETWORK_SETTINGS_LEN},
            {"page.c6", NETWORK_SETTINGS_EXTRA_LEN}, {"wlanchannel", 8}, {"rebootcount", 2}};
        for (const auto& [name, length] : pages) presets.push_back({name, Filled(length)});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the scanner it dereferences.
        ASSERT_TRUE(AttachModel(62, presets));
    }
    // Bytes 1, 2, 3 ...: none of them zero.
    static Bytes Filled(std::size_t length) {
        Bytes bytes(length);
        // The count wraps after 255: index 254 gives 255 and index 255 gives 1 again. Without the
        // modulo, index 255 would be cast from 256 to 0.
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(1 + i % 255);
        return bytes;
    }
};

using S = ShortStyle;
using O = Outputs;

// All four styles occur in this table. With 11 of the 12 status bytes, the quiet run fails without
// a message and the scanner stays reserved, while the run without the flag shows the message and
// gives the scanner up. A cut MAC address page instead returns 1 with zeros.
TEST_F(RwShortReplies, StatusIdentityAndNetworkPages) {
    // The number in a row is the index of the last decoded byte plus one. A row that needs 1 byte
    // is first tried with ShortTransfer(0), that is with nothing delivered, and then with its
    // single byte.
    CheckShortReplies(*scanner, {
        {"GetScannerStatusPage", S::Quiet, 12, [](O& o, int q) {
             // The null stands in the place of the status word. This read stores a status even
             // when it refuses the page, as StatusPageStoresAShortPageAsATransportFailure checks,
             // so an output taken here would lose its 0x5A fill and fail the row.
             return GetScannerStatusPage(0, 0, o.Take(), o.Take(), o.Take(4), o.Take<DWORD>(),
                                         o.Take(), nullptr, q);
         }},
        {"GetSleepRangeKind", S::Silent, 1, [](O& o, int) { return GetSleepRangeKind(o.Take<int>()); }},
        {"GetDocumentSensorAdjust", S::Silent, 4,
         [](O& o, int) { return GetDocumentSensorAdjust(0, 0, o.Take(4)); }},
        {"GetCautionStatus", S::Quiet, 7, [](O& o, int q) {
             // C++ does not fix the order in which these arguments are evaluated, so the outputs
             // may get their pieces in any order. That does not matter, because Untouched and
             // AllZero look at the whole stretch handed out and not at single outputs.
             return GetCautionStatus(0, 0, o.Take(), o.Take(), o.Take(), o.Take(), o.Take(), o.Take(),
                                     o.Take(), q);
         }},
        {"GetUsbId", S::Quiet, 16,
         [](O& o, int q) { return GetUsbId(0, 0, reinterpret_cast<char*>(o.Take(17)), q); }},
        {"GetMemoryLayout", S::Quiet, 64, [](O& o, int q) { return GetMemoryLayout(0, 0, o.Take(64), q); }},
        {"GetCompatibleMode", S::Reported, 2,
         [](O& o, int) { return GetCompatibleMode(0, 0, o.Take(), o.Take()); }},
        {"GetCapabilities", S::Reported, CAPABILITIES_LEN,
         [](O& o, int) { return GetCapabilities(0, 0, o.Take(CAPABILITIES_LEN), 0); }},
        {"GetLcdFontInfo", S::Silent, 4, [](O& o, int) { return GetLcdFontInfo(0, 0, o.Take(4)); }},
        {"GetLatestErrorCodes", S::Reported, 3,
         [](O& o, int) { return GetLatestErrorCodes(0, 0, o.Take(), o.Take(), o.Take()); }},
        {"GetMacAddress", S::Unchecked, 8, [](O& o, int) { return GetMacAddress(0, 0, o.Take(8)); }},
        {"GetNetworkCapabilities", S::Unchecked, 4,
         [](O& o, int) { return GetNetworkCapabilities(0, 0, o.Take(4)); }},
        {"GetNetworkConfig1", S::Unchecked, NETWORK_CONFIG_LEN,
         [](O& o, int) { return GetNetworkConfig1(0, 0, o.Take(NETWORK_CONFIG_LEN)); }},
        {"GetNetworkConfig0", S::Unchecked, NETWORK_CONFIG_LEN,
         [](O& o, int) { return GetNetworkConfig0(0, 0, o.Take(NETWORK_CONFIG_LEN)); }},
        {"GetNetworkSettings", S::Unchecked, NETWORK_SETTINGS_LEN,
         [](O& o, int) { return GetNetworkSettings(0, 0, o.Take(NETWORK_SETTINGS_LEN)); }},
        {"GetNetworkSettingsExtra of 110 bytes", S::Unchecked, 110, [](O& o, int) {
             // The read is asked for 110 bytes but the output taken is the full-length buffer.
             // AllZero looks at all of it, so a cut read has to leave zeros up to the end of the
             // buffer, not just in the first 110 bytes.
             return GetNetworkSettingsExtra(0, 0, o.Take(NETWORK_SETTINGS_EXTRA_LEN), 110);
         }},
        {"GetWirelessTestResult", S::Reported, 18,
         [](O& o, int) { return GetWirelessTestResult(0, 0, o.Take(), o.Take(), o.Take<DWORD>()); }},
        {"GetWirelessLanChannel", S::Unchecked, 2,
         [](O& o, int) { return GetWirelessLanChannel(0, 0, o.Take(), o.Take()); }},
        {"GetAdditionalSupportFlags", S::Quiet, 4,
         [](O& o, int q) { return GetAdditionalSupportFlags(0, 0, o.Take(4), q); }},
        {"GetFirmwareRebootCount", S::Unchecked, 2, [](O& o, int) {
             // The call's own result is not used; the row supplies the 1 expected of an unchecked
             // read. What this row really tests is the count: nonzero from the whole page, zero
             // from the cut one.
             GetFirmwareRebootCount(0, 0, o.Take<WORD>());
             return 1;
         }},
    });
}

// A quiet row makes three calls. For GetHopperPosition: nothing delivered with the flag, result 0
// and no message; nothing delivered without it, result 0 and the message; then 1 byte without the
// flag, result 1 and the output written.
TEST_F(RwShortReplies, SettingsAndCounterPages) {
    // The needed count follows the page and not the size of the outputs: GetCounters fills two
    // DWORDs, 8 bytes, but its last decoded byte is the page's 20th, so the cut is made at 19.
    CheckShortReplies(*scanner, {
        {"GetDestinationSetting", S::Quiet, 1,
         [](O& o, int q) { return GetDestinationSetting(0, 0, o.Take(), q); }},
        {"GetDetectPaperSize", S::Reported, 1, [](O& o, int) { return GetDetectPaperSize(0, 0, o.Take()); }},
        {"GetHopperPosition", S::Quiet, 1, [](O& o, int q) { return GetHopperPosition(0, 0, o.Take(), q); }},
        {"GetFeedAssistMode", S::Quiet, 1, [](O& o, int q) { return GetFeedAssistMode(0, 0, o.Take(), q); }},
        {"GetOperatingSoundSetting", S::Quiet, 1,
         [](O& o, int q) { return GetOperatingSoundSetting(0, 0, o.Take(), q); }},
        {"GetSleepTimer", S::Reported, 2,
         [](O& o, int) { return GetSleepTimer(0, 0, o.Take<int>(), o.Take()); }},
        {"GetSleepTimers", S::Reported, 4, [](O& o, int) {
             // Mixed types leave alignment gaps between the pieces, and the gaps keep the 0x5A
             // fill. That suits a reported row, which is checked with Untouched; in an unchecked
             // row a gap would make AllZero fail.
             return GetSleepTimers(0, 0, o.Take<int>(), o.Take(), o.Take<int>(), o.Take<WORD>());
         }},
        {"GetBuzzerSetting", S::Reported, 1, [](O& o, int) { return GetBuzzerSetting(0, 0, o.Take()); }},
        {"GetBuzzerPage (both bytes)", S::Reported, 2,
         [](O& o, int) { return GetBuzzerPage(0, 0, o.Take(), o.Take()); }},
        {"GetShadingSource", S::Quiet, 1, [](O& o, int q) { return GetShadingSource(0, 0, o.Take(), q); }},
        {"GetShadingSourcePage (both bytes)", S::Quiet, 2,
         [](O& o, int q) { return GetShadingSourcePage(0, 0, o.Take(), o.Take(), q); }},
        {"GetPlatenCleaningInfo", S::Silent, 8,
         [](O& o, int) { return GetPlatenCleaningInfo(0, 0, o.Take(8)); }},
        {"GetSpecialSettings", S::Quiet, 2, [](O& o, int q) { return GetSpecialSettings(0, 0, o.Take(2), q); }},
        {"GetSpecialSettingsEx", S::Quiet, 4,
         [](O& o, int q) { return GetSpecialSettingsEx(0, 0, o.Take(4), q); }},
        {"GetDoubleFeedLength", S::Reported, 1,
         [](O& o, int) { return GetDoubleFeedLength(0, 0, o.Take<WORD>()); }},
        {"GetLcdSettings", S::Quiet, 2, [](O& o, int q) { return GetLcdSettings(0, 0, o.Take(), o.Take(), q); }},
        {"GetCounters", S::Quiet, 20,
         [](O& o, int q) { return GetCounters(0, 0, o.Take<DWORD>(), o.Take<DWORD>(), q); }},
        {"GetSystemCounter", S::Quiet, 4, [](O& o, int q) { return GetSystemCounter(0, 0, o.Take<DWORD>(), q); }},
    });
}

TEST_F(RwShortReplies, SensorLevelAndProfilePages) {
    // Where the bytes used depend on the model code or the sample width, each variant has its own
    // row. LED levels of code 45 use bytes 0 and 4, so 5 bytes are enough, while code 62 needs 8;
    // a line profile of 16-bit samples needs twice the bytes of one of 8-bit samples, though both
    // fill WORDs.
    CheckShortReplies(*scanner, {
        {"GetSensorStatus", S::Quiet, 4, [](O& o, int q) { return GetSensorStatus(0, 0, o.Take(4), q); }},
        {"GetSensorStatusMaint", S::Quiet, 5,
         [](O& o, int q) { return GetSensorStatusMaint(0, 0, o.Take(5), q); }},
        {"GetSensorStatusEx", S::Quiet, 6, [](O& o, int q) { return GetSensorStatusEx(0, 0, o.Take(6), q); }},
        {"GetExtraSensorStatus", S::Quiet, 1,
         [](O& o, int q) { return GetExtraSensorStatus(0, 0, o.Take(), q); }},
        {"GetGainLevels", S::Reported, 6, [](O& o, int) { return GetGainLevels(0, 0, o.Take(6)); }},
        {"GetGainPair", S::Reported, 5, [](O& o, int) { return GetGainPair(0, 0, o.Take(), o.Take()); }},
        {"GetGainPairShort", S::Reported, 5,
         [](O& o, int) { return GetGainPairShort(0, 0, o.Take(), o.Take()); }},
        {"ReadGainLevels", S::Reported, 12, [](O& o, int) { return ReadGainLevels(0, 0, o.Take(12)); }},
        {"GetLedLevels of code 45 (bytes 0 and 4)", S::Reported, 5,
         [](O& o, int) { return GetLedLevels(0, 0, 45, o.Take(8)); }},
        {"GetLedLevels of code 62", S::Reported, 8,
         [](O& o, int) { return GetLedLevels(0, 0, 62, o.Take(8)); }},
        {"ReadLedLevels of 12", S::Reported, 12, [](O& o, int) { return ReadLedLevels(0, 0, o.Take(12), 12); }},
        {"ReadLedLevels of 8", S::Reported, 8, [](O& o, int) { return ReadLedLevels(0, 0, o.Take(8), 8); }},
        {"GetGainPeaks", S::Reported, 12, [](O& o, int) { return GetGainPeaks(0, 0, o.Take<WORD>(6)); }},
        {"GetLedPeaks", S::Unchecked, 16, [](O& o, int) { return GetLedPeaks(0, 0, o.Take<WORD>(8)); }},
        {"GetDoubleFeedSettings3", S::Reported, 3,
         [](O& o, int) { return GetDoubleFeedSettings3(0, 0, o.Take(3), o.Take()); }},
        {"GetDoubleFeedSettings3Ex of code 13 (flag byte 3)", S::Reported, 4,
         [](O& o, int) { return GetDoubleFeedSettings3Ex(0, 0, 13, 0, o.Take(3), o.Take()); }},
        {"GetDoubleFeedSettings3Ex of code 42", S::Reported, 3,
         [](O& o, int) { return GetDoubleFeedSettings3Ex(0, 0, 42, 0, o.Take(3), o.Take()); }},
        {"GetDoubleFeedSettings5", S::Reported, 5,
         [](O& o, int) { return GetDoubleFeedSettings5(0, 0, o.Take(5)); }},
        {"GetDoubleFeedSetting1", S::Reported, 2,
         [](O& o, int) { return GetDoubleFeedSetting1(0, 0, o.Take(), o.Take()); }},
        {"ReadDoubleFeedSettingsPage (every byte)", S::Reported, 6,
         [](O& o, int) { return ReadDoubleFeedSettingsPage(0, 0, true, 0, o.Take(6), 6); }},
        {"GetDoubleFeedLevels3", S::Reported, 6, [](O& o, int) {
             // Cut at 5 of 6 bytes, the first two levels have come whole and the third by half.
             // Even so none of the three may be stored.
             return GetDoubleFeedLevels3(0, 0, o.Take<WORD>(), o.Take<WORD>(), o.Take<WORD>());
         }},
        {"GetDoubleFeedLevels5", S::Reported, 10, [](O& o, int) {
             return GetDoubleFeedLevels5(0, 0, o.Take<WORD>(), o.Take<WORD>(), o.Take<WORD>(),
                                         o.Take<WORD>(), o.Take<WORD>());
         }},
        {"GetDoubleFeedLevel", S::Reported, 2, [](O& o, int) { return GetDoubleFeedLevel(0, 0, o.Take<WORD>()); }},
        {"GetSlipDetectCounters", S::Reported, 2,
         [](O& o, int) { return GetSlipDetectCounters(0, 0, o.Take(), o.Take()); }},
        {"GetRollerPressureLevel", S::Reported, 2,
         [](O& o, int) { return GetRollerPressureLevel(0, 0, o.Take<WORD>()); }},
        {"GetBentPaperSensorLevels", S::Reported, 6, [](O& o, int) {
             // Each output is one byte, so a cut at 5 still brings five complete values. The read
             // has to check the length before it stores the first of them.
             return GetBentPaperSensorLevels(0, 0, o.Take(), o.Take(), o.Take(), o.Take(), o.Take(),
                                             o.Take());
         }},
        {"GetReadLength", S::Reported, 2, [](O& o, int) { return GetReadLength(0, 0, o.Take<WORD>()); }},
        {"GetReadOffsets", S::Quiet, 6, [](O& o, int q) {
             // Unlike the other multi-level reads around it, this one takes the quiet flag, so the
             // same cut at 5 bytes is tried both with and without the message.
             return GetReadOffsets(0, 0, o.Take<WORD>(), o.Take<WORD>(), o.Take<WORD>(), q);
         }},
        {"GetPlatenPositions", S::Reported, 2, [](O& o, int) { return GetPlatenPositions(0, 0, o.Take(2)); }},
        {"GetShadingDataPresent", S::Reported, 1,
         [](O& o, int) { return GetShadingDataPresent(0, 0, o.Take<int>()); }},
        {"GetShadingResolution", S::Reported, 1,
         [](O& o, int) { return GetShadingResolution(0, 0, o.Take()); }},
        {"GetBuiltInClock", S::Reported, 10, [](O& o, int) { return GetBuiltInClock(0, 0, o.Take(10), 0); }},
        {"ReadLineProfile, 8 bits", S::Reported, PROFILE_SAMPLES,
         [](O& o, int) { return ReadLineProfile(0, 0, o.Take<WORD>(PROFILE_SAMPLES), 1, 0, 1, 0); }},
        {"ReadLineProfile, 16 bits", S::Reported, 2 * PROFILE_SAMPLES,
         [](O& o, int) { return ReadLineProfile(0, 0, o.Take<WORD>(PROFILE_SAMPLES), 1, 0, 0, 1); }},
        {"ReadFocusProfile", S::Reported, PROFILE_SAMPLES,
         [](O& o, int) { return ReadFocusProfile(0, 0, o.Take(PROFILE_SAMPLES), 1); }},
        {"ReadFocusProfilePlain", S::Reported, PROFILE_SAMPLES,
         [](O& o, int) { return ReadFocusProfilePlain(0, 0, o.Take(PROFILE_SAMPLES), 0); }},
    });
}

// The roller and sensor-level pages are as long as the model's layout:
// each read runs against a scanner of a model that reads it.
TEST_F(RwShortReplies, PagesInTheModelsLayout) {
    // Each row names the scanner to attach and the read to try on it. The roller reads are also
    // passed a model code, which has to agree with the row's model; the sensor-level reads take
    // none and depend on the attached scanner alone.
    const struct {
        int model;
        ShortCase read;
    } cases[] = {
        {37, {"GetRollerCountersLong", S::Quiet, 24,
              [](O& o, int q) { return GetRollerCountersLong(0, 0, 37, o.Take<ROLLER_COUNTERS>(), q); }}},
        {62, {"GetRollerCountersWithFlags", S::Quiet, 18,
              [](O& o, int q) { return GetRollerCountersWithFlags(0, 0, 62, o.Take<ROLLER_COUNTERS>(), q); }}},
        {1, {"GetRollerCounters", S::Quiet, 16,
             [](O& o, int q) { return GetRollerCounters(0, 0, 1, o.Take<ROLLER_COUNTERS>(), q); }}},
        {1, {"GetSensorLevels18", S::Reported, 12,
             [](O& o, int) { return GetSensorLevels18(0, 0, o.Take<WORD>(6)); }}},
        {50, {"GetSensorLevels10", S::Reported, 9,
              [](O& o, int) { return GetSensorLevels10(0, 0, o.Take<WORD>(4)); }}},
        {54, {"GetSensorLevels50", S::Reported, 39,
              [](O& o, int) { return GetSensorLevels50(0, 0, o.Take<WORD>(4)); }}},
        {45, {"GetSensorLevels54", S::Reported, 44,
              [](O& o, int) { return GetSensorLevels54(0, 0, o.Take<WORD>(24)); }}},
        {84, {"GetSensorLevels44", S::Reported, 41,
              [](O& o, int) { return GetSensorLevels44(0, 0, o.Take<WORD>(24)); }}},
        {12, {"GetSensorLevels36", S::Reported, 26,
              [](O& o, int) { return GetSensorLevels36(0, 0, o.Take<WORD>(16)); }}},
        {55, {"GetSensorLevels50B", S::Reported, 23,
              [](O& o, int) { return GetSensorLevels50B(0, 0, o.Take<WORD>(6)); }}},
        {62, {"GetSensorLevels36B", S::Reported, 21,
              [](O& o, int) { return GetSensorLevels36B(0, 0, o.Take<WORD>(19)); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Replaces the model 62 scanner from SetUp. It has to come before the scanner is
        // dereferenced for the call below, so that the cut is set on the scanner this row reads
        // from. A failed attach ends the whole test.
        ASSERT_TRUE(AttachModel(c.model));
        // A table of one row, because the model changes from row to row. A fatal failure inside
        // CheckShortReplies leaves just that function, and the loop goes on with the next model.
        CheckShortReplies(*scanner, {c.read});
    }
}

// A read in another model's layout gets the page of the scanner's own
// model: shorter than it asks, it is refused, never decoded from zeros.
TEST_F(RwShortReplies, AReadInAnotherModelsLayoutComesShort) {
    // The buffers are shared by all rows through reference captures, so each must hold the longest
    // result: 24 words is what the 54-byte sensor-level read fills, and 12 bytes the raw gain
    // block.
    WORD levels[24] = {};
    ROLLER_COUNTERS rollers{};
    BYTE gains[12] = {};
    // No fault is set in this test; the shortness comes from the attached model's own page. The 36
    // bytes of a code-62 scanner are too few for the 54-byte read but more than enough for the
    // 18-byte one, which therefore succeeds.
    const struct {
        const char* name;
        int model;
        std::function<int()> read;
        int result;
    } cases[] = {
        {"54-byte sensor levels of a code-62 scanner (36)", 62, [&] { return GetSensorLevels54(0, 0, levels); }, 0},
        {"36-byte sensor levels of a code-1 scanner (18)", 1, [&] { return GetSensorLevels36(0, 0, levels); }, 0},
        {"18-byte sensor levels of a code-62 scanner", 62, [&] { return GetSensorLevels18(0, 0, levels); }, 1},
        // The gain and LED decoders take bytes 0-5 at most: only the raw
        // 12-byte block needs the long page.
        {"12-byte gain block of a code-1 scanner (8)", 1, [&] { return ReadGainLevels(0, 0, gains); }, 0},
        {"12-byte gain block of a code-84 scanner (8)", 84, [&] { return ReadGainLevels(0, 0, gains); }, 0},
        {"12-byte gain block of a code-62 scanner", 62, [&] { return ReadGainLevels(0, 0, gains); }, 1},
        {"12-byte gain block of a code-13 scanner", 13, [&] { return ReadGainLevels(0, 0, gains); }, 1},
        {"three rollers of a scanner with warning switches (18)", 62,
         [&] { return GetRollerCountersLong(0, 0, 62, &rollers, 0); }, 0},
        {"warning switches of a code-1 scanner (16)", 1,
         [&] { return GetRollerCountersWithFlags(0, 0, 1, &rollers, 0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AttachModel(c.model));
        ScriptedMessages messages;
        // The message can be derived from the result because the refusals in this table are
        // reported ones; the roller reads are called with the quiet flag 0 for that reason. A
        // quiet row would need its own column.
        if (c.result == 0) messages.Expect(kShortReplyText);
        EXPECT_EQ(c.read(), c.result);
        EXPECT_EQ(messages.pending(), 0u);
    }
}

TEST_F(RwShortReplies, AdjustmentAndTestModeRecords) {
    // Static storage lets the inner lambda use the record without capturing it, and keeps it alive
    // for as long as the calls stored in the table, which hand its address to the settings.
    static CScannerInfo info;
    // Makes the call for one table row. The settings object is built inside the call instead of
    // being taken from Outputs, so the row reports a change through MarkChanged.
    auto testMode = [](int model, bool longPage) {
        return [model, longPage](O& o, int) {
            // Set when the call runs and not when the table is built: both rows share the one
            // record, and a code stored early would be overwritten by the row built last.
            info.modelCode = static_cast<BYTE>(model);
            CTestModeSettings settings(&info);
            // These two values act as the sentinel. Nothing is taken from Outputs here, so its
            // byte check passes on an empty stretch, and MarkChanged alone separates a refused
            // page from a decoded one.
            settings.resolution = 4321;
            settings.testMode = 77;
            const int result = longPage ? GetTestModeSettingsLong(0, 0, &settings)
                                        : GetTestModeSettingsShort(0, 0, &settings);
            // Either field differing counts as a change. A refused page must leave both as they
            // were, and the final full-length run must alter at least one, or the row fails for an
            // output left untouched.
            if (settings.resolution != 4321 || settings.testMode != 77) o.MarkChanged();
            return result;
        };
    };
    // The scanner stays model 62 throughout this table. The code passed to GetAdjustValues selects
    // the layout, and with it the length: 12 bytes for code 12, 8 for codes 1 and 8, 24 for code
    // 62.
    CheckShortReplies(*scanner, {
        // The whole page of each layout: it is written back whole, so the
        // bytes after the last value it decodes must have come too.
        {"GetAdjustValues L1 (code 12)", S::Reported, 12,
         [](O& o, int) { return GetAdjustValues(0, 0, 12, 0, o.Take<ADJUST_VALUE_SET>(), 0); }},
        {"GetAdjustValues L7 (code 1)", S::Reported, 8,
         [](O& o, int) { return GetAdjustValues(0, 0, 1, 0, o.Take<ADJUST_VALUE_SET>(), 0); }},
        {"GetAdjustValues L7 with the centre level (code 8)", S::Reported, 8,
         [](O& o, int) { return GetAdjustValues(0, 0, 8, 0, o.Take<ADJUST_VALUE_SET>(), 0); }},
        {"GetAdjustValues L4 (code 62)", S::Reported, 24,
         [](O& o, int) { return GetAdjustValues(0, 0, 62, 0, o.Take<ADJUST_VALUE_SET>(), 0); }},
        {"GetTestModeSettingsLong", S::Reported, TEST_MODE_PAGE_LONG_LEN, testMode(62, true)},
        {"GetTestModeSettingsShort", S::Reported, TEST_MODE_PAGE_SHORT_LEN, testMode(1, false)},
    });
}

// The quiet feed-speed read clears its output on any failure, a short
// reply included; without the flag the output stays.
TEST_F(RwShortReplies, QuietFeedSpeedClearsTheSpeed) {
    WORD stored = 0;
    {
        ScriptedMessages none;
        ASSERT_EQ(GetFeedSpeed(0, 0, &stored, 0), 1);
        // The last check below compares with this value. If the scanner held 0x1234 itself, a read
        // that stored nothing would look like one that succeeded.
        ASSERT_NE(stored, 0x1234);
    }
    WORD speed = 0x1234;
    {
        ScriptedMessages none;
        // The speed is a two-byte value, so one byte is the longest reply that is still short.
        scanner->Faults().ShortTransfer(1);
        EXPECT_EQ(GetFeedSpeed(0, 0, &speed, 1), 0);
        EXPECT_EQ(speed, 0);
    }
    // The quiet read has just cleared the speed. The sentinel must be put back, or an output left
    // alone could not be told from one cleared again.
    speed = 0x1234;
    ScriptedMessages messages;
    messages.Expect(kShortReplyText);
    scanner->Faults().ShortTransfer(1);
    EXPECT_EQ(GetFeedSpeed(0, 0, &speed, 0), 0);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(speed, 0x1234);
    // Both bytes arrive now, and the same call without the flag overwrites the sentinel with the
    // speed read at the start.
    scanner->Faults().ShortTransfer(2);
    EXPECT_EQ(GetFeedSpeed(0, 0, &speed, 0), 1);
    EXPECT_EQ(speed, stored);
}

// A status page that came short is stored as the failure it is refused as:
// the status word never says good for a failed read.
TEST_F(RwShortReplies, StatusPageStoresAShortPageAsATransportFailure) {
    ScriptedMessages none;
    WORD status = 0;
    BYTE state = 0x77;
    // One byte less than the 12 the page needs. The quiet flag is set, so no message is expected
    // and the outcome shows in the result and the status word.
    scanner->Faults().ShortTransfer(11);
    EXPECT_EQ(GetScannerStatusPage(0, 0, nullptr, nullptr, nullptr, nullptr, &state, &status, 1), 0);
    // The status word is written although the read fails, turning from 0 to 0x104, while the state
    // byte decoded from the page keeps its 0x77.
    EXPECT_EQ(status, 0x104);
    EXPECT_EQ(state, 0x77);
}

// While the main window polls no message is shown, but the short page is
// still no page.
TEST_F(RwShortReplies, PollingSuppressesTheMessageNotTheRefusal) {
    ScriptedMessages none;
    // GetCompatibleMode has no quiet flag and would normally report a short page; this global
    // alone takes the message away.
    PollingInProgress = 1;
    BYTE deviceClass = 0x77, compatible = 0x77;
    // One of the two bytes arrives, enough for one output, yet both must keep their 0x77.
    scanner->Faults().ShortTransfer(1);
    EXPECT_EQ(GetCompatibleMode(0, 0, &deviceClass, &compatible), 0);
    EXPECT_EQ(deviceClass, 0x77);
    EXPECT_EQ(compatible, 0x77);
}

// In simulation nothing moves and every reply counts as whole.
TEST_F(RwShortReplies, SimulationRepliesCountAsWhole) {
    ScriptedMessages none;
    SimulationMode = 1;
    // Starts with all bits set, so that the 0 expected afterwards proves the read wrote it.
    DWORD system = 0xFFFFFFFF;
    // The second counter is not wanted here, and the read has to accept a null for it.
    EXPECT_EQ(GetCounters(0, 0, &system, nullptr, 0), 1);
    EXPECT_EQ(system, 0u);
    BYTE mac[8];
    std::memset(mac, 0x5A, sizeof(mac));
    EXPECT_EQ(GetMacAddress(0, 0, mac), 1);
    // Neither read sent a command, so both successes came about without a transfer whose length
    // could be checked.
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

// The console reply carries its own length: fewer bytes than it claims (or
// than its length field) are a short reply; a length field that cannot hold
// itself is not walked.
TEST_F(RwShortReplies, ConsoleReplyShorterThanItsLengthField) {
    WireLog::Get().SetTamper(nullptr);
    {
        ScriptedMessages none;
        // The command is sent once, and the rows below then each read its reply.
        ASSERT_EQ(SendFirmwareCommand(0, 0, "help\r"), 1);
    }
    BYTE reply[64];
    // The whole reply is 24 bytes: 4 for the length field and 20 of text. A cut at 10 leaves the
    // field readable but the text incomplete; a cut at 3 leaves even the field incomplete. A field
    // of 2 is less than its own 4 bytes, which is a malformed reply and not a short one, so it is
    // refused without a message.
    struct Case {
        const char* name;
        std::size_t cut;  // bytes delivered; 0: all
        Bytes tamper;     // the reply's bytes instead of the scanner's; empty: the scanner's
        int result;
        bool message;
    } cases[] = {
        {"whole", 0, {}, 1, false},
        {"cut inside the text", 10, {}, 0, true},
        {"cut inside the length field", 3, {}, 0, true},
        {"length field smaller than itself", 0, {0, 0, 0, 2}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        if (c.message) messages.Expect(kShortReplyText);
        if (!c.tamper.empty()) ReplyBytes(c.tamper);
        if (c.cut != 0) scanner->Faults().ShortTransfer(c.cut);
        std::memset(reply, 0xEE, sizeof(reply));
        // Goes in as the buffer's capacity and comes back as the reply's size, 24, on success; a
        // refused reply leaves it at 64. It is set anew for each row because the first one changes
        // it.
        DWORD length = sizeof(reply);
        EXPECT_EQ(ReadFirmwareReply(0, 0, reply, &length), c.result);
        EXPECT_EQ(messages.pending(), 0u);
        if (c.result == 1) {
            EXPECT_EQ(length, 4 + std::strlen("help linecycle ver\r\n"));
        } else {
            EXPECT_EQ(length, sizeof(reply));
        }
        // Tamper, cut and reservation are undone after each row, so that the next starts with the
        // scanner's own complete reply.
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
        ReleaseScanner(0, 0);
    }
}

}  // namespace

}  // namespace short_reply_test
