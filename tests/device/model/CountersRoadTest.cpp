// The counter record through the emulator: read in each layout, format,
// reset by mask, write back, the roller cautions and warning switches, and
// the copy in the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/model/CScannerCounters.h"
#include "foundation/Persistence.h"
#include "platform/BigEndian.h"
#include "resources/CResIni.h"

namespace counters_road_test {
namespace {

class CountersRoad : public ModelRoad {
protected:
    // A count of the emulator's "counters" block: 0 system, 1 flatbed,
    // 2 after-clean, 3 after-replace, 4 paper-feed.
    static DWORD Stored(const emu::ScannerEmulator& scanner, int index) {
        const auto block = scanner.StoredBlock("counters");
        return block && block->size() == 20 ? be::Get32(block->data() + 4 * index) : 0xFFFFFFFF;
    }
    // The built-in profile whose pages a code without one of its own borrows:
    // 37's for the other codes with the paper-feed roller.
    static int BaseOf(int code) {
        if (code >= 38 && code <= 43) return 37;  // the paper-feed roller
        return 57;
    }
    static std::string Load(UINT id) { return AppIni().LoadStringEX(id); }
    // The profile of a model code (built on the pages of BaseOf where the
    // code has none of its own) whose new scanner holds these counts,
    // cautions and warning-switch bytes (bytes 16 and 17 of the roller page).
    static emu::ModelProfile Holding(int code, DWORD system, DWORD flatbed, DWORD clean, DWORD replace,
                                     DWORD paperFeed, DWORD cleanCaution, DWORD replaceCaution,
                                     DWORD paperFeedCaution, BYTE switches = 0, BYTE replaceSwitch = 0) {
        const emu::ModelProfile* own = emu::ModelProfile::FindByModelCode(code);
        emu::ModelProfile profile = own ? *own : ProfileAs(code, BaseOf(code));
        std::vector<BYTE> counters(20);
        const DWORD counts[] = {system, flatbed, clean, replace, paperFeed};
        for (size_t i = 0; i < 5; ++i) be::Put32(counters.data() + 4 * i, counts[i]);
        std::vector<BYTE> rollers(14);
        be::Put32(rollers.data(), cleanCaution);
        be::Put32(rollers.data() + 4, replaceCaution);
        be::Put32(rollers.data() + 8, paperFeedCaution);
        rollers[12] = switches;
        rollers[13] = replaceSwitch;
        profile.presetBlocks.push_back({"counters", counters});
        profile.presetBlocks.push_back({"rollers", rollers});
        return profile;
    }
};

TEST_F(CountersRoad, AttachReadsEachLayout) {
    struct Case {
        int profile;
        DWORD system, flatbed, clean, replace, cleanCaution, replaceCaution, paperFeed, paperFeedCaution;
    };
    // The profiles' new scanners: 10000 pages per model code plus 1234,
    // cautions after 100,000, 200,000 and 300,000 pages.
    const Case cases[] = {
        {13, 131234, 1307, 5000, 120000, 100000, 200000, 0, 0},       // 20-byte page, two rollers
        {37, 371234, 0, 5000, 120000, 100000, 200000, 30000, 300000}, // three rollers
        {42, 421234, 0, 5000, 120000, 100000, 200000, 0, 0},          // warning switches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        CScannerInfo info;
        ASSERT_TRUE(OpenProfile(c.profile, info));
        CScannerCounters counters;
        ASSERT_EQ(counters.Attach(&info, TRUE), 1);
        EXPECT_EQ(counters.systemCounter, c.system);
        EXPECT_EQ(counters.flatbedCounter, c.flatbed);
        EXPECT_EQ(counters.afterCleanCount, c.clean);
        EXPECT_EQ(counters.afterReplaceCount, c.replace);
        EXPECT_EQ(counters.cleanCaution, c.cleanCaution);
        EXPECT_EQ(counters.replaceCaution, c.replaceCaution);
        EXPECT_EQ(counters.paperFeedCount, c.paperFeed);
        EXPECT_EQ(counters.paperFeedCaution, c.paperFeedCaution);
        EXPECT_EQ(counters.GetRollerWarnings(), 0);
        EXPECT_EQ(info.secondReplaceCounter, 1);
        EXPECT_EQ(counters.FormatSystemCounter(), std::to_string(c.system));
        EXPECT_EQ(counters.FormatCleanCountWithCaution(Load), "5000 (Caution 100000)");
    }
}

TEST_F(CountersRoad, CounterPageByModel) {
    struct Case {
        int code;
        size_t length;
        DWORD flatbed;
    };
    // The 20-byte page of 12-14, 16, 25-29, 32, 55, 56 and 62-66: the ends of
    // the ranges and the codes beside them.
    const Case cases[] = {
        {12, 20, 0x0A0B0C0D}, {13, 20, 0x0A0B0C0D}, {14, 20, 0x0A0B0C0D}, {25, 20, 0x0A0B0C0D},
        {29, 20, 0x0A0B0C0D}, {32, 20, 0x0A0B0C0D}, {55, 20, 0x0A0B0C0D}, {56, 20, 0x0A0B0C0D},
        {62, 20, 0x0A0B0C0D}, {64, 20, 0x0A0B0C0D}, {66, 20, 0x0A0B0C0D}, {17, 14, 0},
        {33, 14, 0},          {54, 14, 0},          {57, 14, 0},          {61, 14, 0},
        {67, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        CScannerInfo info;
        auto scanner = OpenProfile(Holding(c.code, 0xFFFFFFFE, 0x0A0B0C0D, 1, 2, 3, 10, 20, 30), info);
        ASSERT_TRUE(scanner);
        ASSERT_EQ(info.modelCode, c.code);
        CScannerCounters counters;
        counters.Bind(&info);
        counters.flatbedCounter = 99;
        ASSERT_EQ(counters.CounterPageLength(), c.length);
        ASSERT_EQ(counters.Read(TRUE), 1);
        EXPECT_EQ(counters.systemCounter, 0xFFFFFFFEu);
        EXPECT_EQ(counters.flatbedCounter, c.flatbed);
        EXPECT_EQ(counters.FormatSystemCounter(), "4294967294");

        // A page shorter than the model's layout is no counter page.
        scanner->Faults().ShortTransfer(c.length - 1);
        EXPECT_EQ(counters.Read(TRUE), 0);
        EXPECT_EQ(counters.systemCounter, 0u);
        EXPECT_EQ(counters.flatbedCounter, 0u);
    }
}

TEST_F(CountersRoad, RollerPagesFillTheirFields) {
    struct Case {
        const char* why;
        int code;
        int wrnDsp;
        BYTE switches, replaceSwitch;  // bytes 16 and 17 of the switch page
        size_t bytes;                  // the bytes that come; 0: the whole page
        BOOL result;
        std::vector<DWORD> expected;  // clean, replace, clean caution, replace caution, pf, pf caution, 3 switches
    };
    const Case cases[] = {
        {"two rollers", 57, 0, 0, 0, 0, TRUE, {1, 2, 3, 4, 0, 0, 7, 7, 7}},
        {"three rollers", 37, 0, 0, 0, 0, TRUE, {1, 2, 3, 4, 5, 6, 7, 7, 7}},
        {"warning switches", 57, 1, 0x03, 0x01, 0, TRUE, {1, 2, 3, 4, 0, 0, 1, 1, 1}},
        {"warning switches clear", 57, 1, 0x02, 0xFE, 0, TRUE, {1, 2, 3, 4, 0, 0, 0, 0, 1}},
        {"no roller page", 33, 0, 0, 0, 0, TRUE, {9, 9, 9, 9, 9, 9, 7, 7, 7}},
        {"short two-roller page", 57, 0, 0, 0, 12, FALSE, {9, 9, 9, 9, 9, 9, 7, 7, 7}},
        {"short three-roller page", 37, 0, 0, 0, 20, FALSE, {9, 9, 9, 9, 9, 9, 7, 7, 7}},
        {"short switch page", 57, 1, 0x03, 0x01, 17, FALSE, {9, 9, 9, 9, 9, 9, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CScannerInfo info;
        auto scanner = OpenProfile(Holding(c.code, 100, 0, 1, 2, 5, 3, 4, 6, c.switches, c.replaceSwitch), info);
        ASSERT_TRUE(scanner);
        info.WrnDsp = c.wrnDsp;
        CScannerCounters counters;
        counters.Bind(&info);
        counters.afterCleanCount = counters.afterReplaceCount = counters.cleanCaution = 9;
        counters.replaceCaution = counters.paperFeedCount = counters.paperFeedCaution = 9;
        counters.cleanWarningOff = counters.replaceWarningOff = counters.paperFeedWarningOff = 7;
        if (c.bytes) scanner->Faults().ShortTransfer(c.bytes);
        EXPECT_EQ(counters.ReadRollerCounters(TRUE), c.result);
        const std::vector<DWORD> actual = {
            counters.afterCleanCount,  counters.afterReplaceCount, counters.cleanCaution,
            counters.replaceCaution,   counters.paperFeedCount,    counters.paperFeedCaution,
            counters.cleanWarningOff,  counters.replaceWarningOff, counters.paperFeedWarningOff};
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(CountersRoad, ModelsWithoutRollerPageReadTheCounterOnly) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(33, info));
    CScannerCounters counters;
    counters.afterCleanCount = 77;
    counters.Bind(&info);
    WireLog::Get().Clear();
    ASSERT_EQ(counters.Read(TRUE), 1);
    EXPECT_EQ(counters.systemCounter, 331234u);
    EXPECT_EQ(counters.afterCleanCount, 77u);
    for (const WireCommand& c : WireLog::Get().Commands()) EXPECT_NE(c.cdb.size() > 2 ? c.cdb[2] : 0, 0x9C);
}

TEST_F(CountersRoad, InvalidScannerReadsNothingAndFormatsNothing) {
    CScannerInfo info;  // not identified
    CScannerCounters counters;
    counters.systemCounter = 5;
    EXPECT_EQ(counters.Attach(&info, TRUE), 0);
    EXPECT_EQ(counters.systemCounter, 5u);
    EXPECT_EQ(counters.FormatSystemCounter(), "");
    EXPECT_EQ(counters.FormatWarningSwitch(1, Load), "");
}

TEST_F(CountersRoad, RollerResetsClearTheirCounterOnly) {
    CScannerInfo info;
    auto scanner = OpenProfile(37, info);
    ASSERT_TRUE(scanner);
    CScannerCounters counters;
    ASSERT_EQ(counters.Attach(&info, TRUE), 1);
    ASSERT_EQ(info.hasAfterRollerCounters, 1);

    // Cancelled: nothing is sent.
    int reserved = 0;
    messages->Expect("\"After Clean Roller\" counter will be reset", IDCANCEL);
    counters.ResetCleanRoller(TRUE, &reserved);
    EXPECT_EQ(Stored(*scanner, 2), 5000u);
    EXPECT_EQ(counters.afterCleanCount, 5000u);

    messages->Expect("\"After Clean Roller\"", IDOK);
    counters.ResetCleanRoller(TRUE, &reserved);
    EXPECT_EQ(counters.afterCleanCount, 0u);
    EXPECT_EQ(Stored(*scanner, 2), 0u);
    EXPECT_EQ(Stored(*scanner, 3), 120000u);

    // Codes 37, 38 with the third counter: the double-feed prevention roller.
    messages->Expect("\"After Replace Double-feed Prevention Roller\"", IDOK);
    counters.ResetReplaceRoller(TRUE, &reserved);
    EXPECT_EQ(Stored(*scanner, 3), 0u);
    EXPECT_EQ(Stored(*scanner, 4), 30000u);

    // The paper-feed reset always asks; a caller's reservation is released.
    ASSERT_EQ(ReserveScanner(&info), 1);
    reserved = 1;
    messages->Expect("\"After Replace Paper Feed Roller\"", IDOK);
    counters.ResetPaperFeedRoller(&reserved);
    EXPECT_EQ(counters.paperFeedCount, 0u);
    EXPECT_EQ(Stored(*scanner, 4), 0u);
    EXPECT_EQ(reserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
    EXPECT_EQ(Stored(*scanner, 0), 371234u);

    // Without asking.
    counters.afterReplaceCount = 9;
    counters.ResetReplaceRoller(FALSE, nullptr);
    EXPECT_EQ(counters.afterReplaceCount, 0u);
}

TEST_F(CountersRoad, WriteCountersSendsTheModelsValues) {
    struct Case {
        int code;
        DWORD paperFeedCaution;  // 0: codes 37 and 38 keep no third counter
        DWORD flatbedStored;
        DWORD paperFeedStored;
    };
    // The flatbed value only for the models that keep it (12, 13, 25, 28, 55,
    // 56, 62-66), each end of each range and the codes beside them; a
    // flatbed value not sent is stored as 0. The paper-feed value for 37 and
    // 38 with the third counter; elsewhere the count as read goes back: the
    // scanner's own 3 where the roller page carries it (38 without the
    // third counter, 39), 0 where it carries none.
    const Case cases[] = {
        {12, 0, 22, 0},      {13, 0, 22, 0},      {14, 0, 0, 0},       {25, 0, 22, 0},
        {26, 0, 0, 0},       {27, 0, 0, 0},       {28, 0, 22, 0},      {29, 0, 0, 0},
        {54, 0, 0, 0},       {55, 0, 22, 0},      {56, 0, 22, 0},      {57, 0, 0, 0},
        {61, 0, 0, 0},       {62, 0, 22, 0},      {66, 0, 22, 0},      {67, 0, 0, 0},
        {37, 300000, 0, 55}, {38, 300000, 0, 55}, {38, 0, 0, 3},       {39, 300000, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ", paper-feed caution " + std::to_string(c.paperFeedCaution));
        CScannerInfo info;
        auto scanner =
            OpenProfile(Holding(c.code, 1000, 7, 1, 2, 3, 100000, 200000, c.paperFeedCaution), info);
        ASSERT_TRUE(scanner);
        ASSERT_EQ(info.modelCode, c.code);
        CScannerCounters counters;
        ASSERT_EQ(counters.Attach(&info, TRUE), 1);
        ASSERT_EQ(ReserveScanner(&info), 1);
        int reserved = 1;
        messages->Expect("This operation can not be undone.", IDOK);
        EXPECT_EQ(counters.WriteCounters(11, 22, 33, 44, 55, &reserved), 1);
        EXPECT_EQ(reserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Stored(*scanner, 0), 11u);
        EXPECT_EQ(Stored(*scanner, 1), c.flatbedStored);
        EXPECT_EQ(Stored(*scanner, 2), 33u);
        EXPECT_EQ(Stored(*scanner, 3), 44u);
        EXPECT_EQ(Stored(*scanner, 4), c.paperFeedStored);
        // The record is not changed; a read brings the new values.
        EXPECT_NE(counters.systemCounter, 11u);
        ASSERT_EQ(counters.Read(TRUE), 1);
        EXPECT_EQ(counters.systemCounter, 11u);
    }
}

TEST_F(CountersRoad, CancelledCounterWriteLeavesTheScannerUnreserved) {
    CScannerInfo info;
    auto scanner = OpenProfile(57, info);
    ASSERT_TRUE(scanner);
    CScannerCounters counters;
    ASSERT_EQ(counters.Attach(&info, TRUE), 1);
    ASSERT_EQ(ReserveScanner(&info), 1);
    int reserved = 1;
    messages->Expect("Click OK to reset Counter", IDCANCEL);
    EXPECT_EQ(counters.WriteCounters(1, 2, 3, 4, 5, &reserved), 0);
    EXPECT_EQ(reserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
    EXPECT_EQ(Stored(*scanner, 0), 571234u);
}

TEST_F(CountersRoad, CautionsAndWarningSwitches) {
    CScannerInfo info;
    auto scanner = OpenProfile(37, info);
    ASSERT_TRUE(scanner);
    CScannerCounters counters;
    ASSERT_EQ(counters.Attach(&info, TRUE), 1);
    // Three cautions for 37-43: the paper-feed roller is due at 30000.
    ASSERT_EQ(counters.WriteCautions(4000, 200000, 30000), 1);
    ASSERT_EQ(counters.Read(TRUE), 1);
    EXPECT_EQ(counters.cleanCaution, 4000u);
    EXPECT_EQ(counters.paperFeedCaution, 30000u);
    EXPECT_EQ(counters.GetRollerWarnings(), ROLLER_WARNING_CLEAN | ROLLER_WARNING_PAPER_FEED);
    // A paper-feed caution of 0: no third counter after Attach, and the
    // replace roller's plain wording.
    ASSERT_EQ(counters.WriteCautions(4000, 200000, 0), 1);
    ASSERT_EQ(counters.Attach(&info, TRUE), 1);
    EXPECT_EQ(info.secondReplaceCounter, 0);
    messages->Expect("\"After Replace Roller\"", IDCANCEL);
    counters.ResetReplaceRoller(TRUE, nullptr);

    // Warning switches (WrnDsp models).
    CScannerInfo info42;
    auto scanner42 = OpenProfile(42, info42);
    ASSERT_TRUE(scanner42);
    CScannerCounters withFlags;
    ASSERT_EQ(withFlags.Attach(&info42, TRUE), 1);
    ASSERT_EQ(withFlags.WriteCautionsWithFlags(1000, 100000, 0, 1, 1), 1);
    ASSERT_EQ(withFlags.Read(TRUE), 1);
    EXPECT_EQ(withFlags.cleanCaution, 1000u);
    EXPECT_EQ(withFlags.cleanWarningOff, 0u);
    EXPECT_EQ(withFlags.replaceWarningOff, 1u);
    EXPECT_EQ(withFlags.paperFeedWarningOff, 1u);
    // The replacement switch silences the due replacement (120000 >= 100000).
    EXPECT_EQ(withFlags.GetRollerWarnings(), ROLLER_WARNING_CLEAN);
    EXPECT_EQ(withFlags.FormatWarningSwitch(withFlags.replaceWarningOff, Load), "OFF");
    EXPECT_EQ(withFlags.FormatWarningSwitch(withFlags.cleanWarningOff, Load), "ON");
    ASSERT_EQ(withFlags.WriteCautionsWithFlags(1000, 100000, 0, 0, 0), 1);
    ASSERT_EQ(withFlags.Read(TRUE), 1);
    EXPECT_EQ(withFlags.GetRollerWarnings(), ROLLER_WARNING_CLEAN | ROLLER_WARNING_REPLACE);
}

TEST_F(CountersRoad, RegistryCopyOfTheCounters) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(37, info));
    CScannerCounters counters;
    ASSERT_EQ(counters.Attach(&info, TRUE), 1);
    ASSERT_TRUE(SaveCounterSettings(counters));
    DWORD system = 0, flatbed = 1, clean = 0, replace = 0, paperFeed = 0;
    ASSERT_TRUE(LoadCounterSettings(system, flatbed, clean, replace, paperFeed));
    EXPECT_EQ(system, 371234u);
    EXPECT_EQ(flatbed, 0u);
    EXPECT_EQ(clean, 5000u);
    EXPECT_EQ(replace, 120000u);
    EXPECT_EQ(paperFeed, 30000u);
}

TEST_F(CountersRoad, FailedReadKeepsRollerValuesAndClearsTheCounters) {
    CScannerInfo info;
    auto scanner = OpenProfile(37, info);
    ASSERT_TRUE(scanner);
    CScannerCounters counters;
    ASSERT_EQ(counters.Attach(&info, TRUE), 1);
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24});
    EXPECT_EQ(counters.Read(TRUE), 0);
    EXPECT_EQ(counters.systemCounter, 0u);
    EXPECT_EQ(counters.afterReplaceCount, 120000u);
    // Short pages are failed reads, never zeros taken for counts.
    scanner->Faults().Clear();
    scanner->Faults().ShortTransfer(8, 2);
    EXPECT_EQ(counters.Read(TRUE), 0);
    EXPECT_EQ(counters.afterReplaceCount, 120000u);
}

}  // namespace

}  // namespace counters_road_test
