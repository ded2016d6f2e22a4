// The adjustment-value record against emulated scanners of every page
// layout, through the whole road: what travels in each layout, the bytes on
// the wire, values a byte cannot hold, and failures that must change
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "imaging/CAdjustValues.h"

namespace adjust_values_test {
namespace {

using Bytes = std::vector<BYTE>;
using V = ADJUST_VALUE_SET;

constexpr double kKept = 9.9;
constexpr BYTE kKeptByte = 0x99;

// Every value within its limits and told apart from the others by its
// byte: -0.3 (0xFD), then 0.2 ... 1.1 (0x02 ... 0x0B) but the widths at
// -0.6 and -0.7 (0xFA, 0xF9); the frequency code 0x02 (225), the levels
// 0xC0 ... 0xC4.
void FillValues(CAdjustValues& record) {
    record.values[0] = -0.3;
    for (int i = 1; i < V::ValueCount; ++i) record.values[i] = (i + 1) / 10.0;
    record.values[V::FrontWidth] = -0.6;
    record.values[V::BackWidth] = -0.7;
    for (int i = 0; i < V::OptionCount; ++i) record.options[i] = static_cast<BYTE>(0xC0 + i);
    // 230, a code of both detectors' lists, for the page to read back.
    record.options[V::DfFrequency] = 0x01;
}

Bytes With(Bytes page, std::size_t at, BYTE value) {
    page.at(at) = value;
    return page;
}

void FillKept(CAdjustValues& record) {
    for (double& value : record.values) value = kKept;
    for (BYTE& option : record.options) option = kKeptByte;
}

class AdjustValuesRoad : public ModelRoad {
protected:
    // The adjustment-page commands that reached the driver (vendor read 0x30,
    // vendor write 0x31).
    static std::vector<WireCommand> PageCommands() {
        std::vector<WireCommand> page;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() == 10 && ((c.cdb[0] == 0xE0 && c.cdb[2] == 0x30) || (c.cdb[0] == 0xE1 && c.cdb[2] == 0x31)))
                page.push_back(c);
        return page;
    }
    static bool AnyPageWrite() {
        for (const WireCommand& c : PageCommands())
            if (c.cdb[0] == 0xE1) return true;
        return false;
    }
    // The scanner's stored page (24 bytes; the layout uses its beginning).
    Bytes Stored(emu::ScannerEmulator& scanner) const { return scanner.StoredBlock("adjust").value_or(Bytes{}); }

    // A new scanner of `modelCode` (or of `asCode` on its pages) whose stored
    // page starts as `page`.
    static emu::ModelProfile Holding(int modelCode, Bytes page, int asCode = 0) {
        emu::ModelProfile profile =
            asCode ? ProfileAs(asCode, modelCode) : *emu::ModelProfile::FindByModelCode(modelCode);
        page.resize(24, 0);
        profile.presetBlocks.push_back({"adjust", page});
        return profile;
    }
};

// Each layout: a record written and read back into a record of other values
// gives the layout's fields as written and keeps every other field.
TEST_F(AdjustValuesRoad, EachLayoutCarriesItsFieldsAndKeepsTheOthers) {
    struct Case {
        const char* layout;
        int model;
        int asCode;  // built on another model's pages; 0: the model's own
        std::vector<int> values;
        std::vector<int> options;
        std::vector<int> zeroed = {};  // written as 0, so read back as 0
    };
    const std::vector<int> first5 = {V::FrontH, V::FrontV, V::BackH, V::BackV, V::PaperLength};
    auto with = [&first5](std::vector<int> more) {
        std::vector<int> all = first5;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"8 bytes", 1, 0, first5, {}},
        {"8 bytes with the centre level", 5, 0, first5, {V::DfCentre}},
        {"12 bytes with flatbed", 12, 0, with({V::FlatbedLength, V::FlatbedH, V::FlatbedV}),
         {V::DfCentre, V::DfFrequency}},
        {"12 bytes with widths", 37, 0, with({V::FrontWidth, V::BackWidth, V::PaperEnd}), {}},
        {"12 bytes with widths and centre level", 42, 0, with({V::FrontWidth, V::BackWidth, V::PaperEnd}),
         {V::DfCentre}},
        {"16 bytes, extended, paper end", 13, 0,
         with({V::FlatbedLength, V::FlatbedH, V::FlatbedV, V::PaperEnd}),
         {V::DfCentre, V::DfLeft, V::DfRight, V::DfFrequency}},
        {"16 bytes", 17, 0, first5, {V::DfCentre, V::DfLeft, V::DfRight}},
        // Model 29 has no flatbed: it reads the flatbed bytes, but a write
        // leaves them as the scanner held them (0 in a new scanner).
        {"16 bytes, extended, model 29", 28, 29, first5, {V::DfCentre, V::DfLeft, V::DfRight, V::DfFrequency},
         {V::FlatbedLength, V::FlatbedH, V::FlatbedV}},
        {"16 bytes with widths", 22, 0, with({V::FrontWidth, V::BackWidth, V::PaperEnd}), {V::DfCentre}},
        {"24 bytes", 62, 0,
         with({V::FlatbedLength, V::FlatbedH, V::FlatbedV, V::FrontWidth, V::BackWidth, V::PaperEnd}),
         {V::DfCentre, V::DfLeft, V::DfRight, V::DfLeft2, V::DfRight2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        CScannerInfo info;
        auto scanner = c.asCode ? OpenProfile(ProfileAs(c.asCode, c.model), info) : OpenProfile(c.model, info);
        ASSERT_TRUE(scanner);
        ASSERT_EQ(info.modelCode, c.asCode ? c.asCode : c.model);

        CAdjustValues written(&info);
        FillValues(written);
        ASSERT_EQ(written.Write(), 1);
        CAdjustValues back(&info);
        FillKept(back);
        ASSERT_EQ(back.Read(), 1);
        for (int i = 0; i < V::ValueCount; ++i) {
            const bool carried = std::find(c.values.begin(), c.values.end(), i) != c.values.end();
            const bool zeroed = std::find(c.zeroed.begin(), c.zeroed.end(), i) != c.zeroed.end();
            EXPECT_NEAR(back.values[i], carried ? written.values[i] : zeroed ? 0.0 : kKept, 1e-9) << "value " << i;
        }
        for (int i = 0; i < V::OptionCount; ++i) {
            const bool carried = std::find(c.options.begin(), c.options.end(), i) != c.options.end();
            EXPECT_EQ(back.options[i], carried ? written.options[i] : kKeptByte) << "option " << i;
        }
    }
}

// One model per layout: the read's command block and the write's command
// block and bytes. A record never read has the page read before the write.
TEST_F(AdjustValuesRoad, WireBytesOfEachLayout) {
    struct Case {
        const char* layout;
        int model;
        BYTE qualifier;
        Bytes page;  // what the write sends
    };
    const Case cases[] = {
        {"8 bytes", 1, 0, {0xFD, 2, 3, 4, 5, 0, 0, 0}},
        {"8 bytes with the centre level", 8, 0, {0xFD, 2, 3, 4, 5, 0xC0, 0, 0}},
        {"12 bytes with flatbed", 12, 0, {0xFD, 2, 3, 4, 5, 0x0B, 0x09, 0x0A, 0, 0, 0xC0, 0x01}},
        {"12 bytes with widths", 37, 0, {0xFD, 2, 3, 4, 5, 0xFA, 0xF9, 8, 0, 0, 0, 0}},
        {"12 bytes with widths and centre level", 42, 0, {0xFD, 2, 3, 4, 5, 0xFA, 0xF9, 8, 0xC0, 0, 0, 0}},
        // The extended flag is the qualifier; the paper-end flag adds byte 8.
        {"16 bytes, model 13", 13, 1,
         {0xFD, 2, 3, 4, 5, 0x0B, 0x09, 0x0A, 0x08, 0, 0xC0, 0x01, 0xC1, 0, 0xC2, 0}},
        {"16 bytes, model 28", 28, 0,
         {0xFD, 2, 3, 4, 5, 0x0B, 0x09, 0x0A, 0, 0, 0xC0, 0x01, 0xC1, 0, 0xC2, 0}},
        {"16 bytes with widths", 22, 0, {0xFD, 2, 3, 4, 5, 0, 0, 0, 0xFA, 0xF9, 0xC0, 0, 8, 0, 0, 0}},
        {"24 bytes", 62, 0,
         {0xFD, 2, 3, 4, 5, 0x0B, 0x09, 0x0A, 0xFA, 0xF9, 0xC0, 0, 8, 0xC1, 0xC2, 0, 0xC3, 0xC4, 0, 0, 0, 0, 0, 0}},
        // Model 45 sends the sensor-level page's bytes 36-39, 41 and 43 (the
        // emulator's page counts up from 0x40) in place of options 3 and 4.
        {"24 bytes, model 45", 45, 0,
         {0xFD, 2, 3, 4, 5, 0x0B, 0x09, 0x0A, 0xFA, 0xF9, 0xC0, 0, 8, 0xC1, 0xC2, 0, 0x64, 0x65, 0x66, 0x67, 0, 0x69, 0,
          0x6B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        CScannerInfo info;
        auto scanner = OpenProfile(c.model, info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        FillValues(record);
        ASSERT_EQ(record.Write(), 1);
        ASSERT_EQ(record.Read(), 1);

        const BYTE n = static_cast<BYTE>(c.page.size());
        const auto page = PageCommands();
        ASSERT_EQ(page.size(), 3u);
        EXPECT_EQ(page[0].cdb, (Bytes{0xE0, 0, 0x30, c.qualifier, 0, 0, 0, 0, n, 0}));
        EXPECT_EQ(page[1].cdb, (Bytes{0xE1, 0, 0x31, c.qualifier, 0, 0, 0, 0, n, 0}));
        EXPECT_EQ(page[1].dataOut, c.page);
        EXPECT_EQ(page[2].cdb, (Bytes{0xE0, 0, 0x30, c.qualifier, 0, 0, 0, 0, n, 0}));
        const Bytes stored = Stored(*scanner);
        ASSERT_GE(stored.size(), c.page.size());
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + n), c.page);
        // Each command after its TEST UNIT READY.
        const auto all = WireLog::Get().Commands();
        ASSERT_GE(all.size(), 4u);
        EXPECT_EQ(all[all.size() - 2].cdb[0], 0x00);
        EXPECT_EQ(all.back().cdb[0], 0xE0);
    }
}

// The page as the scanner holds it, a distinct byte in every slot and each
// within the limits of whatever value a layout keeps there: a write sends
// back every byte its record does not change as it was, on every layout;
// the front vertical position changed to -2.5 (0xE7) goes to byte 1 alone.
TEST_F(AdjustValuesRoad, WriteSendsEveryOtherByteAsTheScannerHeldIt) {
    const Bytes held = {0x11, 0x12, 0x13, 0x14, 0x15, 0xF5, 0xF4, 0x18, 0xF3, 0xF2, 0x8A, 0x01,
                        0x1C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97};
    struct Case {
        const char* layout;
        int model;
        int asCode;  // built on another model's pages; 0: the model's own
        std::size_t length;
        std::vector<std::pair<std::size_t, BYTE>> replaced = {};  // bytes not from the held page
    };
    const Case cases[] = {
        {"8 bytes", 1, 0, 8},
        {"8 bytes with the centre level", 5, 0, 8},
        {"12 bytes with flatbed", 12, 0, 12},
        {"12 bytes with widths", 37, 0, 12},
        {"12 bytes with widths and centre level", 42, 0, 12},
        {"16 bytes, model 13 with paper end", 13, 0, 16},
        {"16 bytes", 17, 0, 16},
        {"16 bytes, model 29", 28, 29, 16},
        {"16 bytes with widths", 22, 0, 16},
        {"24 bytes", 62, 0, 24},
        // The sensor-level page's bytes 36-39, 41 and 43 (the emulator's page
        // counts up from 0x40); bytes 20 and 22 stay the adjustment page's.
        {"24 bytes, model 45", 45, 0, 24, {{16, 0x64}, {17, 0x65}, {18, 0x66}, {19, 0x67}, {21, 0x69}, {23, 0x6B}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        CScannerInfo info;
        emu::ModelProfile profile = Holding(c.model, held, c.asCode);
        auto scanner = OpenProfile(profile, info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        ASSERT_EQ(record.Read(), 1);
        record.values[V::FrontV] = -2.5;
        WireLog::Get().Clear();
        ASSERT_EQ(record.Write(), 1);

        Bytes expected(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(c.length));
        expected[1] = 0xE7;
        for (const auto& [at, value] : c.replaced) expected[at] = value;
        const auto page = PageCommands();
        ASSERT_EQ(page.size(), 1u) << "the page held from the read: no second read";
        const BYTE qualifier = c.length == 16 && c.model != 22 ? static_cast<BYTE>(info.doubleFeedFrequencyFlag) : 0;
        EXPECT_EQ(page[0].cdb, (Bytes{0xE1, 0, 0x31, qualifier, 0, 0, 0, 0, static_cast<BYTE>(c.length), 0}));
        EXPECT_EQ(page[0].dataOut, expected);
    }
}

// Model 13 carries the paper end only with the paper-end flag, and sends its
// extended flag as the qualifier; the scanner reports both flags itself.
TEST_F(AdjustValuesRoad, Model13PaperEndAndQualifierFollowTheScannersFlags) {
    struct Case {
        const char* why;
        BYTE clearBits;  // of capability byte 25: bit 4 paper end, bit 0 extended
        BYTE qualifier;
        bool paperEnd;
    };
    const Case cases[] = {
        {"both flags", 0x00, 1, true},
        {"no paper-end flag", 0x10, 1, false},
        {"no extended flag", 0x01, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        emu::ModelProfile profile = Holding(13, {0, 0, 0, 0, 0, 0, 0, 0, 0x0F});
        profile.capabilityPage[25] = static_cast<BYTE>(profile.capabilityPage[25] & ~c.clearBits);
        CScannerInfo info;
        auto scanner = OpenProfile(profile, info);
        ASSERT_TRUE(scanner);

        CAdjustValues record(&info);
        record.values[V::PaperEnd] = kKept;
        ASSERT_EQ(record.Read(), 1);
        EXPECT_NEAR(record.values[V::PaperEnd], c.paperEnd ? 1.5 : kKept, 1e-9);

        record.values[V::PaperEnd] = -1.2;
        ASSERT_EQ(record.Write(), 1);
        const auto page = PageCommands();
        ASSERT_EQ(page.size(), 2u);
        EXPECT_EQ(page[0].cdb[3], c.qualifier);
        EXPECT_EQ(page[1].cdb[3], c.qualifier);
        // Without the flag the byte is none of the record's: it goes back as held.
        EXPECT_EQ(page[1].dataOut.at(8), c.paperEnd ? 0xF4 : 0x0F);
    }
}

// A value that travels and whose tenths do not fit a signed byte would
// arrive as its low byte, a different value: it is refused, nothing is
// written, and the scanner and the record stay as they were. A value the
// layout does not carry does not matter.
TEST_F(AdjustValuesRoad, ValuesOutsideTheirByteAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* why;
        int model;
        int value;
        double number;
        std::optional<BYTE> sent;  // the byte written; none: refused
        int at;
    };
    const Case cases[] = {
        {"12.8 would wrap to -12.8", 62, V::FrontH, 12.8, std::nullopt, 0},
        {"-12.9 would wrap to 12.7", 62, V::FlatbedLength, -12.9, std::nullopt, 5},
        {"25.6 would wrap to 0", 22, V::PaperEnd, 25.6, std::nullopt, 12},
        {"not a number", 37, V::BackWidth, nan, std::nullopt, 6},
        {"the largest", 62, V::FrontH, 12.79, BYTE{0x7F}, 0},
        {"the smallest", 62, V::FlatbedLength, -12.89, BYTE{0x80}, 5},
        {"out of range but not carried", 1, V::FlatbedH, 40.0, BYTE{0xFE}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CScannerInfo info;
        auto scanner = OpenProfile(Holding(c.model, Bytes(24, 0xFE)), info);
        ASSERT_TRUE(scanner);
        const Bytes before = Stored(*scanner);

        CAdjustValues record(&info);
        record.values[c.value] = c.number;
        if (!c.sent) messages->Expect("cannot be written");
        EXPECT_EQ(record.Write(), c.sent ? 1 : 0);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(AnyPageWrite(), c.sent.has_value());
        if (c.sent) {
            EXPECT_EQ(Stored(*scanner).at(c.at), *c.sent);
        } else {
            EXPECT_EQ(Stored(*scanner), before);
            EXPECT_TRUE(std::isnan(c.number) ? std::isnan(record.values[c.value])
                                             : record.values[c.value] == c.number);
        }
    }
}

// Every tenth the scanner can hold goes out as exactly its own byte: typed
// with one decimal, as a read delivers it, or reached by adding tenths (a
// measured value and its offset), which binary holds a hair beside the
// tenth (-1.6 + 1.5 is -0.10000000000000009, 1.4 - 1.5 is -0.09999...). A
// read takes back only what lies within the value's limits (+-10.0): a page
// holding more is a bad reply.
TEST_F(AdjustValuesRoad, EveryTenthTravelsAsItsOwnByte) {
    CScannerInfo info;
    auto scanner = OpenProfile(1, info);
    ASSERT_TRUE(scanner);
    CAdjustValues first(&info);
    ASSERT_EQ(first.Read(), 1);
    for (double offset : {0.0, 1.5}) {
        for (int byte = -128 + static_cast<int>(offset * 10); byte <= 127; ++byte) {
            SCOPED_TRACE(testing::Message() << byte << " with " << offset << " added");
            char typed[16];
            std::snprintf(typed, sizeof(typed), "%.1f", byte / 10.0 - offset);
            CAdjustValues record = first;
            record.values[V::FrontV] = std::stod(typed) + offset;
            ASSERT_EQ(record.Write(), 1);
            ASSERT_EQ(static_cast<signed char>(Stored(*scanner).at(1)), byte);

            CAdjustValues read(&info);
            if (byte < -100 || byte > 100) {
                messages->Expect("");
                EXPECT_EQ(read.Read(), 0);
                EXPECT_EQ(messages->pending(), 0u);
                continue;
            }
            ASSERT_EQ(read.Read(), 1);
            EXPECT_NEAR(read.values[V::FrontV], byte / 10.0, 1e-9);
            ASSERT_EQ(read.Write(), 1);
            EXPECT_EQ(static_cast<signed char>(Stored(*scanner).at(1)), byte);
        }
    }
}

// A read that failed, or whose reply is shorter than the layout, leaves
// every field of the record as it was.
TEST_F(AdjustValuesRoad, FailedReadLeavesTheRecordAsItWas) {
    struct Case {
        const char* why;
        int model;
        std::function<void(emu::ScannerEmulator&)> arm;
        const char* message;
    };
    const emu::SenseData hopper{.key = 4, .asc = 0x80, .ascq = 0x04};
    const Case cases[] = {
        {"check condition", 62, [&](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE0, 0x30, hopper, 1); },
         "Hopper error"},
        {"short reply of the 24-byte layout", 62, [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(17); }, ""},
        {"short reply of the 12-byte layout", 42, [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(8); }, ""},
        {"short reply of the 16-byte layout", 13, [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(8); }, ""},
        {"the 8-byte layout one byte short", 1, [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(7); }, ""},
        {"a value outside its limits", 62,
         [](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(0xE0, 0x30, With(Bytes(24, 0xFE), 0, 0x65), 1); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CScannerInfo info;
        auto scanner = OpenProfile(Holding(c.model, Bytes(24, 0xFE)), info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        FillKept(record);
        const CAdjustValues before = record;
        c.arm(*scanner);
        messages->Expect(c.message);
        EXPECT_EQ(record.Read(), 0);
        EXPECT_EQ(messages->pending(), 0u);
        for (int i = 0; i < V::ValueCount; ++i) EXPECT_EQ(record.values[i], before.values[i]) << "value " << i;
        for (int i = 0; i < V::OptionCount; ++i) EXPECT_EQ(record.options[i], before.options[i]) << "option " << i;
        scanner->Faults().Clear();
    }
}

// A write the scanner refused, or one of model 45 whose sensor-level page
// could not be read, changes neither the scanner's page nor the record.
TEST_F(AdjustValuesRoad, FailedWriteChangesNothing) {
    struct Case {
        const char* why;
        int model;
        BYTE opcode;
        BYTE page;
        bool sent;
    };
    const Case cases[] = {
        {"the write refused", 62, 0xE1, 0x31, true},
        {"the sensor-level page not read", 45, 0xE0, 0x33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CScannerInfo info;
        auto scanner = OpenProfile(Holding(c.model, Bytes(24, 0xFE)), info);
        ASSERT_TRUE(scanner);
        const Bytes before = Stored(*scanner);
        CAdjustValues record(&info);
        FillValues(record);
        const CAdjustValues kept = record;
        scanner->Faults().CheckConditionOnPage(c.opcode, c.page, {.key = 4, .asc = 0x80, .ascq = 0x04}, 1);
        messages->Expect("Hopper error");
        EXPECT_EQ(record.Write(), 0);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(AnyPageWrite(), c.sent);
        EXPECT_EQ(Stored(*scanner), before);
        for (int i = 0; i < V::ValueCount; ++i) EXPECT_EQ(record.values[i], kept.values[i]) << "value " << i;
        for (int i = 0; i < V::OptionCount; ++i) EXPECT_EQ(record.options[i], kept.options[i]) << "option " << i;
    }
}

TEST(AdjustValues, ModesNameTheValuesTheyMeasure) {
    const std::pair<int, int> modes[] = {
        {1, V::FrontH},       {2, V::FrontV},   {3, V::BackH},          {4, V::BackV},
        {5, V::PaperLength},  {8, V::FlatbedH}, {9, V::FlatbedV},       {10, V::FlatbedLength},
        {12, V::FrontWidth},  {13, V::BackWidth}, {15, V::PaperEnd},
        {0, -1},              {6, -1},          {7, -1},                {11, -1},
        {14, -1},             {16, -1},
    };
    for (const auto& [mode, value] : modes) EXPECT_EQ(CAdjustValues::ValueOfMode(mode), value) << "mode " << mode;
}

}  // namespace

}  // namespace adjust_values_test
