/*
 * Checks how a product identification becomes a model code and how a device class may then change
 * that code. An identification is cut to 16 characters, an older "TQ " form is rewritten where a
 * pair exists, and the first table row whose name begins the result supplies the code. The order
 * of rows therefore matters, and several tests guard it along with the name lists and the pairs
 * that depend on the table. The correction tests start from a model code instead and need no table
 * lookup.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device/model/ModelCodeCorrection.h"
#include "device/model/ModelTable.h"

namespace model_table_test {
namespace {

// Fills a name with blanks to the 16 characters of an identification: "QV-6140" gets nine. The
// name must not be longer than 16, because the unsigned subtraction would wrap to a huge count.
std::string Padded(const std::string& name) { return name + std::string(16 - name.size(), ' '); }

TEST(ModelTableTest, CarriesEveryModelCodeThatIdentificationCanGive) {
    std::map<int, int> rowsPerCode;
    for (const ModelTableRow& row : GetModelTable()) {
        EXPECT_FALSE(row.name.empty());
        EXPECT_LE(row.name.size(), 13u) << row.name;
        ++rowsPerCode[row.modelCode];
    }
    EXPECT_EQ(GetModelTable().size(), 118u);
    EXPECT_EQ(rowsPerCode.size(), 80u);
    // Five codes have no row, so 85 - 5 leaves the 80 distinct codes checked above; together the
    // two checks also rule out a row with a code outside 1 to 85. count() is used because
    // operator[] would insert the missing codes.
    for (int code = 1; code <= 85; ++code) {
        const bool never = code == 11 || code == 15 || code == 24 || code == 35 || code == 36;
        EXPECT_EQ(rowsPerCode.count(code) == 0, never) << code;
    }
    EXPECT_EQ(rowsPerCode[46], 8);
    EXPECT_EQ(rowsPerCode[85], 6);
    EXPECT_EQ(rowsPerCode[58], 5);
    EXPECT_EQ(rowsPerCode[44], 2);
}

TEST(ModelTableTest, EveryRowIsReachedByItsOwnName) {
    for (const ModelTableRow& row : GetModelTable()) {
        // Comparing addresses catches a row hidden behind an earlier one whose name is its prefix.
        // "QV-4560C" has to stand before "QV-4560", or it could never be reached. The loop
        // variable must stay a reference, since a copy would have another address.
        EXPECT_EQ(FindModelRow(Padded(std::string(row.name))), &row) << row.name;
    }
}

TEST(ModelTableTest, ProductIdentificationsGiveTheirModelCodes) {
    struct Case {
        std::string productId;
        int code;
        const char* why;
    };
    // The zero-byte case needs the explicit length 16, or the string would end at the zero. Its
    // literal is split because "\040" would be read as one octal escape, a blank. What is looked
    // up is "QV-61", which is shorter than the names it resembles.
    const Case cases[] = {
        {Padded("QV-6140"), 37, "exact name, padded"},
        {"QV-6140", 37, "exact name, unpadded"},
        {Padded("QV-6140XR"), 37, "a name followed by further characters matches (prefix)"},
        {Padded("QV-4560C"), 28, "prefix of two rows: the first row in table order wins"},
        {Padded("QV-4560"), 30, "only the shorter row matches"},
        {Padded("QV-5120C"), 29, "prefix of two rows"},
        {Padded("LQ-7800"), 58, "an OEM row"},
        {Padded("QV-FB650"), 44, "the flatbed option unit"},
        {Padded("ZZ-0000"), 0, "no row"},
        {Padded("qv-6140"), 0, "case-sensitive"},
        {Padded("QV-61"), 0, "shorter than every name"},
        {"", 0, "empty identification"},
        {std::string("QV-61\0" "40        ", 16), 0, "the identification ends at a zero byte"},
        {"TQ 8250         ", 69, "older identification rewritten first"},
        {"TQ 9550         ", 85, "older identification of a code-85 model"},
        {"TQ 9999         ", 0, "\"TQ \" without a pair: looked up unchanged"},
        {Padded("QV-6140") + "ZZZZ", 37, "only 16 characters are looked at"},
    };
    for (const Case& c : cases) EXPECT_EQ(FindModelCodeForProductId(c.productId), c.code) << c.why;
}

TEST(ModelTableTest, NormalisationRewritesOnlyTheStartOfOlderIdentifications) {
    struct Case {
        std::string source;
        std::string expected;
    };
    // A pair matches on all 16 characters, so "TQ 8630" without its blanks stays as it is, while
    // trailing text is cut off before the comparison. A zero byte ends the result even when
    // nothing is rewritten.
    const Case cases[] = {
        {"TQ 8630         ", "QV-8630         "},
        {"TQ 8635         ", "QV-8635         "},
        {"TQ 8630         EXTRA", "QV-8630         "},  // cut to 16 first
        {"TQ 8630", "TQ 8630"},                          // shorter than the padded pair
        {"TQ 8630 ", "TQ 8630 "},
        {"QV-8630         ", "QV-8630         "},
        {std::string("TQ 86\0" "30", 8), "TQ 86"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeProductId(c.source), c.expected) << c.source;
}

TEST(ModelTableTest, NormalisationPairsNameRowsOfTheirModels) {
    // A multiset ignores the order of the pairs but counts repeats: 79 is expected twice and 85
    // five times.
    std::multiset<int> codes;
    for (const ProductIdPair& pair : GetProductIdNormalisation()) {
        EXPECT_EQ(pair.productId.size(), 16u);
        EXPECT_TRUE(pair.productId.starts_with("TQ "));
        const ModelTableRow* row = FindModelRow(pair.name);
        ASSERT_NE(row, nullptr) << pair.name;
        // The lookup accepts prefixes, so a shorter row could answer for this name; equality rules
        // that out.
        EXPECT_EQ(row->name, pair.name);
        codes.insert(row->modelCode);
    }
    EXPECT_EQ(codes, (std::multiset<int>{69, 70, 73, 79, 79, 80, 81, 82, 83, 85, 85, 85, 85, 85}));
}

TEST(ModelTableTest, NameListsHoldRowsOfTheirModels) {
    // Gives the codes in list order, with -1 for a name that has no row or is reached only through
    // a shorter one.
    auto codesOf = [](std::span<const std::string_view> list) {
        std::vector<int> codes;
        for (std::string_view name : list) {
            const ModelTableRow* row = FindModelRow(name);
            codes.push_back(row && row->name == name ? row->modelCode : -1);
        }
        return codes;
    };
    EXPECT_EQ(codesOf(OemNameListA), (std::vector<int>{57, 58, 45}));
    EXPECT_EQ(codesOf(OemNameListB), (std::vector<int>{41, 40}));
    EXPECT_EQ(codesOf(SimulationOemNameList),
              (std::vector<int>{13, 18, 20, 22, 45, 46, 55, 56, 13, 20, 22, 57, 58, 45, 41, 40}));

    // The list name must begin the identification, not the reverse: further text is accepted, but
    // the cut-off "LQ-78" is not.
    EXPECT_TRUE(IsOnNameList("LQ-7800 EXTRA", OemNameListA));
    EXPECT_FALSE(IsOnNameList("QV-7800", OemNameListA));
    EXPECT_FALSE(IsOnNameList("LQ-78", OemNameListA));
    EXPECT_FALSE(IsOnNameList("", OemNameListB));
}

// The maintenance dialogs tell OEM-branded scanners of these codes by the
// row that identified them. Code 45 has two: the one on list A and the
// partner's on the simulation list.
TEST(ModelTableTest, TheCodesTheDialogsTellApartByBrandHaveTheirOemRows) {
    std::map<int, std::vector<std::string_view>> oemRows;
    for (const ModelTableRow& row : GetModelTable())
        if (row.brand == RowBrand::Oem) oemRows[row.modelCode].push_back(row.name);
    // A code without an OEM row gets an empty vector from operator[], so it fails the size check.
    for (int code : {21, 23, 40, 41, 57, 58}) EXPECT_EQ(oemRows[code].size(), 1u) << code;
    EXPECT_EQ(oemRows[45], (std::vector<std::string_view>{"KT-6750", "LQ-6750"}));
    // Every OEM row is reached by its own name, not by a maker row before it.
    for (const auto& [code, names] : oemRows)
        for (std::string_view name : names) EXPECT_EQ(FindModelCodeForProductId(Padded(std::string(name))), code) << name;
}

TEST(ModelTableTest, ModelNameIsTheFirstRowOfTheCode) {
    EXPECT_EQ(GetModelName(85), "QV-9500");
    EXPECT_EQ(GetModelName(28), "QV-4560C");
    EXPECT_EQ(GetModelName(46), "QV-6770");
    EXPECT_EQ(GetModelName(11), "");
    EXPECT_EQ(GetModelName(0), "");
}

TEST(ModelCodeCorrectionTest, DeviceClassTurnsOlderCodesIntoTheAttachedModel) {
    struct Case {
        int code;
        int deviceClass;
        int expected;
        BOOL takeName;
    };
    // The meaning of a class depends on the starting code: class 16 turns 1 into 12 but leaves 25
    // at 25. takeName is independent of a code change: 12 with class 15 keeps its code and sets
    // it, while 30 with class 5 becomes 28 and does not.
    const Case cases[] = {
        {21, 16, 21, FALSE}, {23, 15, 23, FALSE}, {32, 21, 32, FALSE},  // never corrected
        {25, 16, 25, TRUE},  {26, 25, 27, TRUE},  {27, 24, 26, TRUE},
        {25, 31, 28, TRUE},  {29, 32, 29, TRUE},  {28, 17, 28, FALSE},  // 25-29 among themselves only
        {30, 31, 28, TRUE},  {31, 32, 29, TRUE},  {30, 32, 29, TRUE},
        {30, 5, 28, FALSE},  {31, 0, 29, FALSE},  {30, 16, 28, FALSE},  // 30/31 always become 28/29
        {12, 15, 12, TRUE},  {1, 16, 12, TRUE},   {14, 17, 14, TRUE},
        {2, 18, 16, TRUE},   {33, 19, 34, TRUE},  {33, 20, 34, TRUE},
        {34, 21, 33, TRUE},  {45, 17, 14, TRUE},  {46, 22, 46, FALSE},
        {13, 0, 13, FALSE},  {36, 255, 36, FALSE},
        {37, 16, 37, FALSE}, {43, 15, 43, FALSE}, {47, 17, 47, FALSE},  // no page, no correction
        {85, 21, 85, FALSE}, {0, 16, 0, FALSE},
    };
    for (const Case& c : cases) {
        const ModelCodeCorrection r = CorrectModelCode(static_cast<BYTE>(c.code), static_cast<BYTE>(c.deviceClass));
        EXPECT_EQ(r.modelCode, c.expected) << c.code << " class " << c.deviceClass;
        EXPECT_EQ(r.takeName, c.takeName) << c.code << " class " << c.deviceClass;
    }
}

TEST(ModelCodeCorrectionTest, SimulationReadsAFixedDeviceClassForSomeModels) {
    const std::map<int, int> expected = {{12, 16}, {25, 16}, {14, 17}, {16, 18}, {26, 24},
                                         {27, 25}, {28, 31}, {30, 31}, {29, 32}, {31, 32}};
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code) {
        // 99 is none of the expected classes, so it shows that the output is left untouched when a
        // code has no fixed class.
        BYTE cls = 99;
        const BOOL fixed = GetSimulatedDeviceClass(static_cast<BYTE>(code), &cls);
        auto it = expected.find(code);
        EXPECT_EQ(fixed, it != expected.end()) << code;
        EXPECT_EQ(cls, it != expected.end() ? it->second : 99) << code;
    }
    for (int code = 0; code < 256; ++code) {
        // Being in these ranges does not mean the code will change: 21, 23 and 32 are included,
        // yet the correction returns them as they were.
        const bool corrected = (code >= 1 && code <= 36) || (code >= 44 && code <= 46);
        EXPECT_EQ(HasDeviceClassCorrection(static_cast<BYTE>(code)), corrected) << code;
    }
}

}  // namespace

}  // namespace model_table_test
