// Every write, followed by its read from the emulated scanner, returns what
// was written; the operations change what the scanner then reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ReadWriteFixture.h"
#include "device/commands/AdjustValueCommands.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/FeedSettingReads.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/TestModeCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"

namespace round_trip_test {
namespace {

using RwRoundTrip = ReadWrite;

// One row of a round-trip table: the label traced on failure, the model code the emulated scanner
// takes on, and the write, read and expectations to run against it.
struct Case {
    const char* name;
    int model;
    // Has to return void: the ASSERT macros inside leave the function with a plain return. They
    // therefore end only this check, and the rows after it still run.
    std::function<void()> check;  // writes, reads back, expects
};

// Adds the table runner to the fixture. The tests that switch models by hand use the same class
// and call AttachModel themselves.
class RwRoundTrips : public RwRoundTrip {
protected:
    // Runs the rows in order, each against a newly built scanner, so nothing written by one row
    // can satisfy the read of the next. A check that fails is recorded and the loop goes on; a
    // model that can't be attached ends the whole table.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Replaces the scanner the base fixture attached, so even a row for the default model
            // starts from unwritten settings.
            ASSERT_TRUE(AttachModel(c.model));
            c.check();
        }
    }
};

// The output variables start at values other than those written, so a read that returns 1 without
// filling its output still fails the row.
TEST_F(RwRoundTrips, SettingsPages) {
    ScriptedMessages none;
    Run({
        {"destination", 62, [] {
             ASSERT_EQ(SetDestinationSetting(0, 0, 0x03), 1);
             BYTE v = 0;
             ASSERT_EQ(GetDestinationSetting(0, 0, &v, 0), 1);
             EXPECT_EQ(v, 0x03);
         }},
        {"detected paper size", 62, [] {
             ASSERT_EQ(SetDetectPaperSize(0, 0, 0x02), 1);
             BYTE v = 0;
             ASSERT_EQ(GetDetectPaperSize(0, 0, &v), 1);
             EXPECT_EQ(v, 0x02);
         }},
        {"hopper position", 62, [] {
             ASSERT_EQ(SetHopperPosition(0, 0, 2), 1);
             BYTE v = 0;
             ASSERT_EQ(GetHopperPosition(0, 0, &v, 0), 1);
             EXPECT_EQ(v, 2);
         }},
        {"operating sound", 62, [] {
             ASSERT_EQ(SetOperatingSoundSetting(0, 0, 1), 1);
             BYTE v = 0;
             ASSERT_EQ(GetOperatingSoundSetting(0, 0, &v, 0), 1);
             EXPECT_EQ(v, 1);
         }},
        {"feed assist: written 0x9E, read 0x9D", 62, [] {
             ASSERT_EQ(SetFeedAssist(0, 0, 1), 1);
             BYTE v = 0;
             ASSERT_EQ(GetFeedAssistMode(0, 0, &v, 0), 1);
             EXPECT_EQ(v, 1);
         }},
        {"sleep timer", 13, [] {
             ASSERT_EQ(SetSleepTimer(0, 0, 1, 45), 1);
             int on = 0;
             BYTE minutes = 0;
             ASSERT_EQ(GetSleepTimer(0, 0, &on, &minutes), 1);
             EXPECT_EQ(on, 1);
             EXPECT_EQ(minutes, 45);
         }},
        {"sleep and power-off timers", 62, [] {
             // The power-off time is a WORD: 480 minutes is 0x01E0 and needs both bytes, while the
             // sleep time of 5 fits its single byte.
             ASSERT_EQ(SetSleepTimers(0, 0, 1, 5, 1, 480), 1);
             int sleepOn = 0, powerOn = 0;
             BYTE sleepMin = 0;
             WORD powerMin = 0;
             ASSERT_EQ(GetSleepTimers(0, 0, &sleepOn, &sleepMin, &powerOn, &powerMin), 1);
             EXPECT_EQ(sleepOn, 1);
             EXPECT_EQ(sleepMin, 5);
             EXPECT_EQ(powerOn, 1);
             EXPECT_EQ(powerMin, 480);
             // Same minutes, both switches off: shows that the flags can be cleared again and that
             // the read overwrites the 1s left in sleepOn and powerOn by the first round.
             ASSERT_EQ(SetSleepTimers(0, 0, 0, 5, 0, 480), 1);
             ASSERT_EQ(GetSleepTimers(0, 0, &sleepOn, &sleepMin, &powerOn, &powerMin), 1);
             EXPECT_EQ(sleepOn, 0);
             EXPECT_EQ(powerOn, 0);
         }},
        {"buzzer", 62, [] {
             ASSERT_EQ(SetBuzzer(0, 0, 2), 1);
             BYTE v = 0;
             ASSERT_EQ(GetBuzzerSetting(0, 0, &v), 1);
             EXPECT_EQ(v, 2);
         }},
        {"compatible mode", 13, [] {
             ASSERT_EQ(SetCompatibleMode(0, 0, 29), 1);
             BYTE cls = 0, compat = 0;
             ASSERT_EQ(GetCompatibleMode(0, 0, &cls, &compat), 1);
             EXPECT_EQ(compat, 29);
             // The compatible mode changes only the second output. The device class must still be
             // the one in the model's own profile, which AttachModel copies before it sets the
             // model code.
             EXPECT_EQ(cls, emu::ModelProfile::FindByModelCode(13)->deviceClass);
         }},
        {"shading source", 62, [] {
             ASSERT_EQ(SetShadingSource(0, 0, 1), 1);
             BYTE v = 0;
             ASSERT_EQ(GetShadingSource(0, 0, &v, 0), 1);
             EXPECT_EQ(v, 1);
         }},
        {"feed speed keeps the platen cleaning information", 62, [] {
             BYTE before[8] = {}, after[8] = {};
             ASSERT_EQ(GetPlatenCleaningInfo(0, 0, before), 1);
             // The two bytes of 0x0305 differ, so a swapped byte order would read back as 0x0503.
             ASSERT_EQ(SetFeedSpeed(0, 0, 0x0305), 1);
             WORD speed = 0;
             ASSERT_EQ(GetFeedSpeed(0, 0, &speed, 0), 1);
             EXPECT_EQ(speed, 0x0305);
             ASSERT_EQ(GetPlatenCleaningInfo(0, 0, after), 1);
             // The speed write must leave bytes 2 to 7 of the cleaning information as they were
             // read beforehand; the first two bytes are left out of the comparison.
             EXPECT_EQ(Bytes(before + 2, before + 8), Bytes(after + 2, after + 8));
         }},
        {"special settings, two and four bytes", 45, [] {
             const BYTE flags[2] = {0x81, 0x42};
             ASSERT_EQ(SetSpecialSettings(0, 0, flags), 1);
             BYTE two[2] = {}, four[4] = {};
             ASSERT_EQ(GetSpecialSettings(0, 0, two, 0), 1);
             EXPECT_EQ(Bytes(two, two + 2), (Bytes{0x81, 0x42}));
             // The four-byte read has to show the two written flags in front; its last two bytes
             // have no written counterpart to compare with.
             ASSERT_EQ(GetSpecialSettingsEx(0, 0, four, 0), 1);
             EXPECT_EQ(Bytes(four, four + 2), (Bytes{0x81, 0x42}));
         }},
        {"double-feed length", 37, [] {
             ASSERT_EQ(SetDoubleFeedLength(0, 0, 120), 1);
             WORD v = 0;
             ASSERT_EQ(GetDoubleFeedLength(0, 0, &v), 1);
             EXPECT_EQ(v, 120);
         }},
        {"LCD", 62, [] {
             ASSERT_EQ(SetLcdSettings(0, 0, 3, 9), 1);
             BYTE contrast = 0, brightness = 0;
             ASSERT_EQ(GetLcdSettings(0, 0, &contrast, &brightness, 0), 1);
             EXPECT_EQ(contrast, 3);
             EXPECT_EQ(brightness, 9);
         }},
        {"platen positions", 62, [] {
             const BYTE p[2] = {0x12, 0x34};
             ASSERT_EQ(SetPlatenPositions(0, 0, p), 1);
             BYTE back[2] = {};
             ASSERT_EQ(GetPlatenPositions(0, 0, back), 1);
             EXPECT_EQ(Bytes(back, back + 2), (Bytes{0x12, 0x34}));
         }},
        {"wireless LAN channel", 74, [] {
             const BYTE p[8] = {3, 1, 0, 0, 0, 0, 0, 0};
             // Eight bytes go out, but the read hands back just the first two as separate outputs:
             // 3 as the range and 1 as the adaptivity.
             ASSERT_EQ(SetWirelessLanChannel(0, 0, p), 1);
             BYTE range = 0, adaptivity = 0;
             ASSERT_EQ(GetWirelessLanChannel(0, 0, &range, &adaptivity), 1);
             EXPECT_EQ(range, 3);
             EXPECT_EQ(adaptivity, 1);
         }},
        {"USB identifier", 62, [] {
             // The identifier is 16 bytes: 12 characters and four explicit NULs, which keep the
             // array full length beyond the text.
             ASSERT_EQ(SetUsbId(0, 0, "SCANNER-0042\0\0\0\0"), 1);
             char id[17] = {};
             ASSERT_EQ(GetUsbId(0, 0, id, 0), 1);
             // The four NULs come back as blanks, so the string is 16 characters long and needs
             // the 17th byte of id for its terminator.
             EXPECT_STREQ(id, "SCANNER-0042    ");
         }},
        {"bent-paper sensor levels", 62, [] {
             // Six different values, so that two levels swapped between the write's arguments and
             // the read's outputs would show.
             ASSERT_EQ(SetBentPaperSensorLevels(0, 0, 1, 2, 3, 4, 5, 6), 1);
             BYTE l[6] = {};
             ASSERT_EQ(GetBentPaperSensorLevels(0, 0, l, l + 1, l + 2, l + 3, l + 4, l + 5), 1);
             EXPECT_EQ(Bytes(l, l + 6), (Bytes{1, 2, 3, 4, 5, 6}));
         }},
    });
}

// These rows cover pages whose size or command depends on the model. Where a function takes a
// model code as an argument, it's the same code the row attaches.
TEST_F(RwRoundTrips, GainLedAndDoubleFeedPages) {
    ScriptedMessages none;
    Run({
        {"gain levels", 37, [] {
             const BYTE g[6] = {11, 12, 13, 14, 15, 16};
             ASSERT_EQ(SetGainLevels(0, 0, g), 1);
             BYTE back[6] = {};
             ASSERT_EQ(GetGainLevels(0, 0, back), 1);
             EXPECT_EQ(Bytes(back, back + 6), Bytes(g, g + 6));
         }},
        {"gain block", 62, [] {
             const BYTE block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
             ASSERT_EQ(WriteGainLevels(0, 0, block), 1);
             BYTE back[12] = {};
             ASSERT_EQ(ReadGainLevels(0, 0, back), 1);
             EXPECT_EQ(Bytes(back, back + 12), Bytes(block, block + 12));
         }},
        {"gain pair", 42, [] {
             ASSERT_EQ(SetGainPair(0, 0, 0x31, 0x32), 1);
             BYTE g1 = 0, g2 = 0;
             ASSERT_EQ(GetGainPair(0, 0, &g1, &g2), 1);
             EXPECT_EQ(g1, 0x31);
             EXPECT_EQ(g2, 0x32);
         }},
        {"short gain pair", 62, [] {
             ASSERT_EQ(SetGainPairShort(0, 0, 0x41, 0x42), 1);
             BYTE g1 = 0, g2 = 0;
             ASSERT_EQ(GetGainPairShort(0, 0, &g1, &g2), 1);
             EXPECT_EQ(g1, 0x41);
             EXPECT_EQ(g2, 0x42);
         }},
        {"LED levels, models 45 and 46: one front and one back byte", 45, [] {
             // Only the first two bytes carry levels here. The read spreads the pair over all
             // eight places, so 0x51, 0x52 comes back four times over, and callers can index the
             // array as they do for other models.
             const BYTE leds[8] = {0x51, 0x52, 0, 0, 0, 0, 0, 0};
             ASSERT_EQ(SetLedLevels(0, 0, 45, leds), 1);
             BYTE back[8] = {};
             ASSERT_EQ(GetLedLevels(0, 0, 45, back), 1);
             EXPECT_EQ(Bytes(back, back + 8), (Bytes{0x51, 0x52, 0x51, 0x52, 0x51, 0x52, 0x51, 0x52}));
         }},
        {"LED levels", 62, [] {
             // In contrast to the row above, model 62 keeps eight separate levels, so eight
             // different values must come back in place.
             const BYTE leds[8] = {1, 2, 3, 4, 5, 6, 7, 8};
             ASSERT_EQ(SetLedLevels(0, 0, 62, leds), 1);
             BYTE back[8] = {};
             ASSERT_EQ(GetLedLevels(0, 0, 62, back), 1);
             EXPECT_EQ(Bytes(back, back + 8), Bytes(leds, leds + 8));
         }},
        {"double-feed settings, 4 bytes", 17, [] {
             const BYTE s[3] = {7, 8, 9};
             ASSERT_EQ(SetDoubleFeedSettings3(0, 0, s), 1);
             BYTE back[3] = {};
             BYTE flag = 1;
             ASSERT_EQ(GetDoubleFeedSettings3(0, 0, back, &flag), 1);
             EXPECT_EQ(Bytes(back, back + 3), (Bytes{7, 8, 9}));
         }},
        {"double-feed settings with flag", 13, [] {
             const BYTE s[3] = {7, 8, 9};
             ASSERT_EQ(SetDoubleFeedSettings3Ex(0, 0, 13, 1, s, 1), 1);
             BYTE back[3] = {};
             // Starts at 0 because 1 is written: the flag can become 1 only through the read.
             BYTE flag = 0;
             ASSERT_EQ(GetDoubleFeedSettings3Ex(0, 0, 13, 1, back, &flag), 1);
             EXPECT_EQ(Bytes(back, back + 3), (Bytes{7, 8, 9}));
             EXPECT_EQ(flag, 1);
         }},
        {"double-feed settings, five channels", 62, [] {
             const BYTE s[5] = {5, 4, 3, 2, 1};
             ASSERT_EQ(SetDoubleFeedSettings5(0, 0, s), 1);
             BYTE back[5] = {};
             ASSERT_EQ(GetDoubleFeedSettings5(0, 0, back), 1);
             EXPECT_EQ(Bytes(back, back + 5), Bytes(s, s + 5));
         }},
        {"double-feed setting, one channel", 1, [] {
             ASSERT_EQ(SetDoubleFeedSetting1(0, 0, 6, 1), 1);
             BYTE setting = 0, flag = 0;
             ASSERT_EQ(GetDoubleFeedSetting1(0, 0, &setting, &flag), 1);
             EXPECT_EQ(setting, 6);
             EXPECT_EQ(flag, 1);
         }},
        {"slip-detect counters reset one by one", 62, [] {
             BYTE first = 0, second = 0;
             ASSERT_EQ(GetSlipDetectCounters(0, 0, &first, &second), 1);
             // A new scanner must start with both counters above zero, or a reset to 0 would prove
             // nothing; hence ASSERT and not EXPECT.
             ASSERT_NE(first, 0);
             ASSERT_NE(second, 0);
             // The last two arguments choose the counters: 1, 0 clears the first and leaves the
             // second.
             ASSERT_EQ(ResetSlipDetectCounters(0, 0, 1, 0), 1);
             // Saved because the next read writes into second again.
             BYTE keptSecond = second;
             ASSERT_EQ(GetSlipDetectCounters(0, 0, &first, &second), 1);
             EXPECT_EQ(first, 0);
             EXPECT_EQ(second, keptSecond);
         }},
    });
}

// Follows the counters through writes, cautions and clears on two models. The steps build on each
// other: each attached scanner keeps its record until the next AttachModel, so their order
// matters.
TEST_F(RwRoundTrips, CountersAndRollers) {
    ScriptedMessages none;
    ASSERT_TRUE(AttachModel(37));  // three rollers, no warning switches
    // In order: system count, flatbed count, then the clean, replace and paper-feed roller counts.
    // 1234567 doesn't fit in 16 bits, so a truncated system counter would show.
    ASSERT_EQ(SetCounters(0, 0, 1234567, 0, 2000, 3000, 4000), 1);
    DWORD system = 0;
    ASSERT_EQ(GetSystemCounter(0, 0, &system, 0), 1);
    EXPECT_EQ(system, 1234567u);
    // Sets the cycles and must leave the counts written above alone; the read below expects both
    // sets together. 70000 exceeds a WORD, so the long page has to carry wider cycles.
    ASSERT_EQ(SetRollerCautions3(0, 0, 50000, 60000, 70000), 1);
    ROLLER_COUNTERS r{};
    ASSERT_EQ(GetRollerCountersLong(0, 0, 37, &r, 0), 1);
    EXPECT_EQ((std::vector<DWORD>{r.cleanCount, r.replaceCount, r.cleaningCycle, r.replacementCycle,
                                  r.paperFeedCount, r.paperFeedCycle}),
              (std::vector<DWORD>{2000, 3000, 50000, 60000, 4000, 70000}));
    // The mask picks the rollers: 0x20 clears the paper-feed count, while the clean count stays at
    // 2000.
    ASSERT_EQ(ClearRollerCounter(0, 0, 0x20), 1);
    ASSERT_EQ(GetRollerCountersLong(0, 0, 37, &r, 0), 1);
    EXPECT_EQ(r.paperFeedCount, 0u);
    EXPECT_EQ(r.cleanCount, 2000u);

    // A new scanner, so the counts and cycles of model 37 are gone; system and r are reused and
    // must be overwritten by the reads below.
    ASSERT_TRUE(AttachModel(62));
    // Every byte of the two counters is different, so a wrong byte order or an exchange of system
    // and flatbed can't go unnoticed.
    ASSERT_EQ(SetCounters(0, 0, 0x01020304, 0x0A0B0C0D, 100, 200, 0), 1);
    DWORD flatbed = 0;
    ASSERT_EQ(GetCounters(0, 0, &system, &flatbed, 0), 1);
    EXPECT_EQ(system, 0x01020304u);
    EXPECT_EQ(flatbed, 0x0A0B0C0Du);
    // Cycles 150 and 250, followed by the three warning switches. The pattern 1, 0, 1 shows that
    // the middle switch is stored separately from its neighbours.
    ASSERT_EQ(SetRollerCautionsWithFlags(0, 0, 150, 250, 1, 0, 1), 1);
    ASSERT_EQ(GetRollerCountersWithFlags(0, 0, 62, &r, 0), 1);
    EXPECT_EQ(r.cleanCount, 100u);
    EXPECT_EQ(r.replaceCount, 200u);
    EXPECT_EQ(r.cleaningCycle, 150u);
    EXPECT_EQ(r.replacementCycle, 250u);
    EXPECT_EQ((std::vector<DWORD>(r.warningOff, r.warningOff + 3)), (std::vector<DWORD>{1, 0, 1}));
    // Both roller counts have reached their cycles: the cautions are due.
    BYTE clean = 0, replace = 0;
    // The outputs that aren't wanted are passed as null, and the call must still succeed. With
    // counts of 100 and 200 against cycles of 150 and 250, both cautions read as 0.
    ASSERT_EQ(GetCautionStatus(0, 0, &clean, &replace, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(clean, 0);
    EXPECT_EQ(replace, 0);
    // Lowers the cycles to 100 and 200 without touching the counts. The counts now equal their
    // cycles, which is enough for a caution: both read as 100.
    ASSERT_EQ(SetRollerCautions2(0, 0, 100, 200), 1);
    ASSERT_EQ(GetCautionStatus(0, 0, &clean, &replace, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(clean, 100);
    EXPECT_EQ(replace, 100);
    // Two mask bits in one call clear the clean and replace counts together. The cleaning cycle of
    // 100 has to survive, since clearing a count doesn't reset its limit.
    ASSERT_EQ(ClearRollerCounter(0, 0, 0x80 | 0x40), 1);
    ASSERT_EQ(GetRollerCounters(0, 0, 62, &r, 0), 1);
    EXPECT_EQ(r.cleanCount, 0u);
    EXPECT_EQ(r.replaceCount, 0u);
    EXPECT_EQ(r.cleaningCycle, 100u);
}

// Each layout: the fields it carries come back as written, the others keep
// what the record held.
TEST_F(RwRoundTrips, AdjustValuesInEveryLayout) {
    ScriptedMessages none;
    using V = ADJUST_VALUE_SET;
    // Marks a field the read didn't touch. A stored tenth is a signed byte, from -12.8 to 12.7, so
    // 99.0 can't come from the scanner.
    constexpr double kKept = 99.0;
    // What one model's page carries. paperEnd is handed to both the write and the read, which must
    // agree on it; values and options list the indexes that have to come back, and an index not
    // listed has to stay untouched.
    struct Layout {
        int model;
        int paperEnd;
        std::vector<int> values;
        std::vector<int> options;
    } layouts[] = {
        {12, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength, V::FlatbedLength, V::FlatbedH, V::FlatbedV},
         {V::DfCentre, V::DfFrequency}},
        {37, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength, V::FrontWidth, V::BackWidth, V::PaperEnd}, {}},
        {42, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength, V::FrontWidth, V::BackWidth, V::PaperEnd},
         {V::DfCentre}},
        {62, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength, V::FlatbedLength, V::FlatbedH, V::FlatbedV,
                 V::FrontWidth, V::BackWidth, V::PaperEnd},
         {V::DfCentre, V::DfLeft, V::DfRight, V::DfLeft2, V::DfRight2}},
        {13, 1, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength, V::FlatbedLength, V::FlatbedH, V::FlatbedV,
                 V::PaperEnd},
         {V::DfCentre, V::DfLeft, V::DfRight, V::DfFrequency}},
        {20, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength}, {V::DfCentre, V::DfLeft, V::DfRight}},
        {22, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength, V::FrontWidth, V::BackWidth, V::PaperEnd},
         {V::DfCentre}},
        {6, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength}, {V::DfCentre}},
        {1, 0, {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength}, {}},
    };
    // Both sets are filled completely for each layout, including fields the model doesn't carry,
    // so a write or read that puts a field in the wrong place disturbs a neighbour or a marker.
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.model);
        ASSERT_TRUE(AttachModel(layout.model));
        const BYTE model = static_cast<BYTE>(layout.model);
        V written{};
        // Each within its limits, so that the read takes it back: the
        // widths within -3.0 ... 0, the frequency code one of the lists.
        for (int i = 0; i < V::ValueCount; ++i) written.values[i] = (i % 2 ? -1 : 1) * (i * 9 + 3) * 0.1;
        // The formula above alternates in sign and grows by 0.9 a step (0.3, -1.2, 2.1 and so on),
        // which could take a width out of its range, so the two widths are set by hand.
        written.values[V::FrontWidth] = -2.9;
        written.values[V::BackWidth] = -0.4;
        for (int i = 0; i < V::OptionCount; ++i) written.options[i] = static_cast<BYTE>(0x30 + i);
        // Replaces the running value 0x30 + i, which serves for the other options but isn't a
        // frequency code the read would accept.
        written.options[V::DfFrequency] = 0x02;
        ASSERT_EQ(SetAdjustValues(0, 0, model, layout.paperEnd, &written, 1), 1);
        // Whatever the layout carries, the stored page has the same length.
        EXPECT_EQ(scanner->StoredBlock("adjust")->size(), 24u);
        V back{};
        // Must come before the read: the markers are what tells a field left alone from one filled
        // with zero.
        std::fill(std::begin(back.values), std::end(back.values), kKept);
        std::fill(std::begin(back.options), std::end(back.options), BYTE{0x99});
        ASSERT_EQ(GetAdjustValues(0, 0, model, layout.paperEnd, &back, 1), 1);
        for (int i = 0; i < V::ValueCount; ++i) {
            const bool carried = std::find(layout.values.begin(), layout.values.end(), i) != layout.values.end();
            // Values travel as whole tenths and become doubles again, so the last binary digits
            // may differ. 1e-9 allows for that and is far below one step of 0.1.
            EXPECT_NEAR(back.values[i], carried ? written.values[i] : kKept, 1e-9) << "value " << i;
        }
        for (int i = 0; i < V::OptionCount; ++i) {
            const bool carried = std::find(layout.options.begin(), layout.options.end(), i) != layout.options.end();
            // Options are plain bytes and must match exactly; 0x99 is the marker filled in before
            // the read.
            EXPECT_EQ(back.options[i], carried ? written.options[i] : 0x99) << "option " << i;
        }
    }
}

// Every tenth the scanner can hold, read as the record holds it, goes back
// as exactly the byte it came from.
TEST_F(RwRoundTrips, EveryTenthGoesBackAsItsOwnByte) {
    ScriptedMessages none;
    ASSERT_TRUE(AttachModel(1));
    // Written from the page as read once: a page left holding a value past
    // its limits is not read again.
    ADJUST_VALUE_SET held{};
    ASSERT_EQ(GetAdjustValues(0, 0, 1, 0, &held, 0), 1);
    // The counter is an int because a signed char couldn't pass 127 and the loop would never end.
    for (int byte = -128; byte <= 127; ++byte) {
        // A fresh copy of the page as first read, so the other fields are the same in each round
        // and only the two under test change.
        ADJUST_VALUE_SET v = held;
        // The product isn't always the nearest double to the tenth: 3 * 0.1 is slightly above 0.3.
        // The next line gives the nearest one by way of text, and both forms must end up as the
        // same byte.
        v.values[ADJUST_VALUE_SET::FrontH] = byte * 0.1;  // as a read delivers it
        v.values[ADJUST_VALUE_SET::FrontV] = std::stod(std::to_string(byte / 10.0));  // as typed
        // Writing has to accept the full range of the byte, wider than the limits a read applies.
        // Truncating would lose a step: 0.3 / 0.1 is just under 3 in doubles and would be stored
        // as 2.
        ASSERT_EQ(SetAdjustValues(0, 0, 1, 0, &v, 0), 1);
        const auto stored = scanner->StoredBlock("adjust");
        ASSERT_TRUE(stored);
        // Bytes 0 and 1 of the page hold the two front values. The cast restores the sign: -0.1 is
        // stored as 0xFF, which is 255 as a BYTE and -1 as a signed char.
        EXPECT_EQ(static_cast<signed char>((*stored)[0]), byte);
        EXPECT_EQ(static_cast<signed char>((*stored)[1]), byte);
    }
}

// Writes a full set of test-mode settings and reads it into a second object, through the long page
// for four models and the short page for model 1.
TEST_F(RwRoundTrips, TestModeSettingsLongAndShort) {
    ScriptedMessages none;
    // Shared by all rounds and passed by address to both settings objects, so it has to outlive
    // them, and its model code must match the attached scanner before they are built.
    CScannerInfo info;
    struct Case {
        int model;
        bool longPage;
    } cases[] = {{62, true}, {57, true}, {55, true}, {13, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(AttachModel(c.model));
        info.modelCode = static_cast<BYTE>(c.model);
        CTestModeSettings written(&info);
        written.testMode = 3;
        // 600, like the 750 ms further down, is too large for one byte, so a field cut to its low
        // byte would read back wrong.
        written.resolution = 600;
        written.imageType = 2;
        written.feedingSpeed = 0;
        written.paperSize = 5;
        written.lengthControl = 0;
        written.doubleFeedDetect = 2;
        // This field, the output control, the multi-stream resolution and the jam noise get
        // non-zero values only with the long page; for model 1 they're written as 0 and expected
        // as 0.
        written.stapleDetect = c.longPage ? 1 : 0;
        written.outputControl = c.longPage ? 1 : 0;
        // This switch and the next two are each on for a single model (55, 57 and 62). For the
        // others they must read back as off, so one model's switch can't appear as another's.
        written.thinPaperMode = c.model == 55;
        written.mechanicalDeskewOff = c.model == 57;
        written.backgroundColour = c.model == 62;
        written.lightingSide = 1;
        written.lightColour = 3;
        written.imprinterFlags = c.model == 13 ? 0x01 : 0x11;
        written.startStopEnabled = 0;
        // The distance and the time must be kept although start/stop itself is off.
        written.startStopMm = 25;
        written.startStopMsec = 750;
        written.multiStreamResolution = c.longPage ? 3 : 0;
        written.jamNoise = c.longPage ? 2 : 0;
        ASSERT_EQ(c.longPage ? SetTestModeSettingsLong(0, 0, &written, 1)
                             : SetTestModeSettingsShort(0, 0, &written, 1), 1);
        // A new object, so the values compared below don't come from the one that was written.
        CTestModeSettings back(&info);
        ASSERT_EQ(c.longPage ? GetTestModeSettingsLong(0, 0, &back) : GetTestModeSettingsShort(0, 0, &back), 1);
        EXPECT_EQ(back.testMode, written.testMode);
        EXPECT_EQ(back.resolution, written.resolution);
        EXPECT_EQ(back.imageType, written.imageType);
        EXPECT_EQ(back.feedingSpeed, written.feedingSpeed);
        EXPECT_EQ(back.paperSize, written.paperSize);
        EXPECT_EQ(back.lengthControl, written.lengthControl);
        EXPECT_EQ(back.doubleFeedDetect, written.doubleFeedDetect);
        EXPECT_EQ(back.stapleDetect, written.stapleDetect);
        EXPECT_EQ(back.outputControl, written.outputControl);
        EXPECT_EQ(back.thinPaperMode, written.thinPaperMode);
        EXPECT_EQ(back.mechanicalDeskewOff, written.mechanicalDeskewOff);
        EXPECT_EQ(back.backgroundColour, written.backgroundColour);
        EXPECT_EQ(back.lightingSide, written.lightingSide);
        EXPECT_EQ(back.lightColour, written.lightColour);
        EXPECT_EQ(back.imprinterFlags, written.imprinterFlags);
        EXPECT_EQ(back.startStopEnabled, written.startStopEnabled);
        EXPECT_EQ(back.startStopMm, written.startStopMm);
        EXPECT_EQ(back.startStopMsec, written.startStopMsec);
        EXPECT_EQ(back.multiStreamResolution, written.multiStreamResolution);
        EXPECT_EQ(back.jamNoise, written.jamNoise);
    }
}

// A console command is two steps, send and then read: the reply belongs to the command sent just
// before.
TEST_F(RwRoundTrips, ConsoleAnswersTheCommandWithItsLength) {
    ScriptedMessages none;
    ASSERT_EQ(SendFirmwareCommand(0, 0, "linecycle 250\r"), 1);
    BYTE reply[64];
    // In and out: the room in the buffer going in, the number of bytes received coming out.
    DWORD length = sizeof(reply);
    ASSERT_EQ(ReadFirmwareReply(0, 0, reply, &length), 1);
    const std::string text = "linecycle=250\r\n";
    // The length counts the header as well. The text has 15 characters and starts at byte 4, so 19
    // is expected.
    EXPECT_EQ(length, CONSOLE_REPLY_HEADER_LEN + text.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply) + 4, length - 4), text);
    // The buffer wasn't initialised here, so a zero just behind the reply can come only from the
    // read.
    EXPECT_EQ(reply[length], 0);  // the rest of the buffer was cleared
}

// The operations run one after another on the same scanner, and each is judged by what the scanner
// reports or stores afterwards, not by its return value alone.
TEST_F(RwRoundTrips, OperationsChangeWhatTheScannerReports) {
    ScriptedMessages none;
    // A restart counts.
    WORD count = 0xFFFF;
    // This read also delivers 0 when its command fails, so the first result says little by itself;
    // the 1 after the restart shows that the count is really being read.
    GetFirmwareRebootCount(0, 0, &count);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(RebootScanner(0, 0, 1), 1);
    GetFirmwareRebootCount(0, 0, &count);
    EXPECT_EQ(count, 1);

    // A run of the scanner's own: busy on the status page, then idle, on a
    // clock that moves a second between the polls.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.clock.Freeze(); });
    // Started after the clock is frozen, so the run can't finish by real time before the first
    // poll sees it busy.
    ASSERT_EQ(StartPlatenPositionAdjust(0, 0), 1);
    BYTE b1, b2, errors[4], state = 0;
    WORD status = 0;
    ASSERT_EQ(GetScannerStatusPage(0, 0, &b1, &b2, errors, nullptr, &state, &status, 1), 1);
    EXPECT_NE(state, 0);
    int polls = 0;
    // At most 120 polls of 1000 ms, two minutes of the scanner's time and hardly any real time. A
    // run that doesn't end leaves state non-zero and fails the check below the loop instead of
    // hanging the test.
    while (state != 0 && polls++ < 120) {
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.clock.Advance(1000); });
        ASSERT_EQ(GetScannerStatusPage(0, 0, &b1, &b2, errors, nullptr, &state, &status, 1), 1);
    }
    EXPECT_EQ(state, 0);
    // The record of the operation stays after the run has gone idle. The comparison also fails if
    // no such block was stored.
    EXPECT_EQ(scanner->StoredBlock("operation"), (Bytes{0x85, 0x00}));

    // Shading correction mode and the settings initialisation.
    ASSERT_EQ(SetShadingCorrectionModeEx(0, 0, 1, 0), 1);
    // The two arguments 1 and 0 end up as a single byte of value 3.
    EXPECT_EQ(scanner->StoredBlock("shadingcorrection"), (Bytes{3}));
    // The factory defaults put back what the model's defaults name (the
    // sleep time) and leave the rest (the buzzer) as the user set it.
    ASSERT_EQ(SetBuzzer(0, 0, 0), 1);
    // 45 is chosen to differ from the factory's 15; otherwise a reset that did nothing would pass.
    ASSERT_EQ(SetSleepTimer(0, 0, 1, 45), 1);
    ASSERT_EQ(InitializeSettings(0, 0, 1), 1);
    int sleepOn = -1;
    BYTE sleepMinutes = 0;
    ASSERT_EQ(GetSleepTimer(0, 0, &sleepOn, &sleepMinutes), 1);
    EXPECT_EQ(sleepMinutes, 15);  // the factory's
    // Starts at 0xFF so that the expected 0 has to come from the read.
    BYTE buzzer = 0xFF;
    ASSERT_EQ(GetBuzzerSetting(0, 0, &buzzer), 1);
    EXPECT_EQ(buzzer, 0);
}

// The test-mode data of an imprinter test reaches the scanner, which keeps
// it; it takes nine bytes and no other length.
TEST_F(RwRoundTrips, TestModeDataArrivesAtTheScanner) {
    ScriptedMessages none;
    // The block doesn't exist until data is sent, so its presence later is the work of the send
    // below.
    EXPECT_FALSE(scanner->StoredBlock("testmodedata").has_value());
    ASSERT_EQ(SendTestModeData(0, 0), 1);
    EXPECT_EQ(CmdSense.SenseKey, 0);  // no CHECK CONDITION behind the unchecked result
    EXPECT_EQ(scanner->StoredBlock("testmodedata"), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x1B, 0xFF}));

    // One byte short of the accepted length, and filled with 0x11 so that any part of it stored by
    // mistake would stand out.
    const Bytes eight(8, 0x11);
    // The lower-level call returns the command's status instead of 1 or 0; 0x204 is also what the
    // status page test gets for a CHECK CONDITION.
    EXPECT_EQ(CmdWriteE4(0, 0, eight.data(), 8), 0x204u);
    // In SCSI terms, sense key 5 is an illegal request and ASC 0x1A a parameter list length error:
    // the scanner refuses the length, not the content. CmdSense is shared by the commands, so it's
    // read before another one is sent.
    EXPECT_EQ(CmdSense.SenseKey, 5);
    EXPECT_EQ(CmdSense.ASC, 0x1A);
    // A refused write must change nothing: the nine bytes of the first send are still there.
    EXPECT_EQ(scanner->StoredBlock("testmodedata"), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x1B, 0xFF}));
}

}  // namespace

}  // namespace round_trip_test
