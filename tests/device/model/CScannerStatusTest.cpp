/*
 * Checks how a scanner's error code becomes a table row with a display text, a message id and a
 * remedy id. The tables are tested first, then the choice of a table from model code and product
 * name, and then the whole lookup through a status object whose first status byte carries the
 * error code. A last test covers the lookup that stays on the default table whatever the model is.
 * A code without a row resolves to the end row of its table, so callers get a row even for an
 * unknown code.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/model/CScannerStatus.h"
#include "device/model/ScannerInfoFixture.h"

namespace c_scanner_status_test {
namespace {

TEST(ErrorCodeTablesTest, SizesEndRowsAndUniqueCodes) {
    struct Case {
        ErrorTableKind kind;
        // Counts the rows before the end row: 75 for the Default table means 76 entries in all.
        size_t rows;
        UINT endMessage;
        UINT endRemedy;
    };
    const Case cases[] = {
        {ErrorTableKind::Default, 75, 5114, 5114}, {ErrorTableKind::Group2, 63, 5114, 5114},
        {ErrorTableKind::Group3, 53, 5114, 5114},  {ErrorTableKind::Group4, 42, 5114, 5114},
        {ErrorTableKind::Network, 25, 5114, 5114}, {ErrorTableKind::Flatbed, 15, 5146, 5005},
    };
    for (const Case& c : cases) {
        const auto table = GetErrorTable(c.kind);
        // The size is asserted because back() below needs a table that is not empty. A mismatch
        // ends the test, so the kinds after it go unchecked.
        ASSERT_EQ(table.size(), c.rows + 1) << int(c.kind);
        const ErrorTableRow& end = table.back();
        EXPECT_EQ(end.code, 0xFF);
        EXPECT_STREQ(end.codeText, "F");
        EXPECT_EQ(end.messageId, c.endMessage);
        EXPECT_EQ(end.remedyId, c.endRemedy);
        // insert() reports false for a code already in the set, which makes a duplicate fail with
        // its number. The end row goes in too, so 0xFF cannot also serve as an ordinary code.
        std::set<int> codes;
        for (const ErrorTableRow& row : table) EXPECT_TRUE(codes.insert(row.code).second) << int(row.code);
    }
}

TEST(ErrorCodeTablesTest, TableOfEachModelGroup) {
    struct Case {
        int code;
        const char* name;
        ErrorTableKind kind;
    };
    // The same name can lead to different tables: BV-6540 gives Group4 with code 34, Group3 with
    // 38 and Group2 with 41. With code 40 the name decides, BV-6440 giving Group2 and QV-6440 the
    // Default table.
    const Case cases[] = {
        {33, "QV-3970", ErrorTableKind::Group4}, {34, "BV-6540", ErrorTableKind::Group4},
        {7, "QV-3099", ErrorTableKind::Group2},  {10, "QV-4350", ErrorTableKind::Group2},
        {21, "QV-6100", ErrorTableKind::Group2}, {23, "QV-6670", ErrorTableKind::Group2},
        {25, "QV-4860", ErrorTableKind::Group2}, {29, "QV-5120C", ErrorTableKind::Group2},
        {32, "QV-5220", ErrorTableKind::Group2}, {37, "QV-6140", ErrorTableKind::Group3},
        {38, "BV-6540", ErrorTableKind::Group3}, {41, "BV-6540", ErrorTableKind::Group2},
        {40, "BV-6440", ErrorTableKind::Group2}, {40, "QV-6440", ErrorTableKind::Default},
        {6, "QV-4220", ErrorTableKind::Default}, {30, "QV-4560", ErrorTableKind::Default},
        {57, "LQ-7700", ErrorTableKind::Default}, {0, "", ErrorTableKind::Default},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorTableForModel(c.code, c.name), c.kind) << c.code << " " << c.name;
}

// The row of the scanner's error code in the table of its model and product
// name: the rows each group changes, those it lacks, and the end row.
TEST(CScannerStatusTest, ErrorRowOfEveryModelGroup) {
    struct Case {
        int model;
        const char* name;
        BYTE error;
        const char* text;
        UINT message;
        UINT remedy;
    };
    // Code 0x1C shows the effect of the group: the text stays U23, but the message is 5028 by
    // default, 5137 in group 2, 5125 in group 3 and 5027 in group 4.
    const Case cases[] = {
        // The default table.
        {57, "QV-7700", 0x00, "", 5073, 5114},
        {13, "QV-5900", 0x10, "", 5073, 5114},
        {57, "QV-7700", 0x0B, "", 5073, 5114},
        {57, "QV-7700", 0x11, "U11", 5120, 5121},
        {57, "QV-7700", 0x17, "U17", 5120, 5121},
        {57, "QV-7700", 0x18, "U18", 5126, 5121},
        {57, "QV-7700", 0x19, "U20", 5128, 5121},
        {57, "QV-7700", 0x1A, "U19", 5120, 5121},
        {57, "QV-7700", 0x1B, "U22", 5255, 5121},
        {57, "QV-7700", 0x1C, "U23", 5028, 5121},
        {57, "QV-7700", 0x1F, "U26", 5140, 5121},
        {57, "QV-7700", 0x20, "U30", 5021, 5004},
        {57, "QV-7700", 0x22, "U32", 5021, 5004},
        {57, "QV-7700", 0x21, "F", 5114, 5114},  // not in the table: the end row
        {57, "QV-7700", 0x26, "U28", 5202, 5203},
        {57, "QV-7700", 0x62, "U40", 5194, 5114},
        {57, "QV-7700", 0x30, "F40", 5031, 5005},
        {57, "QV-7700", 0x47, "F57", 5031, 5005},
        {57, "QV-7700", 0x54, "F68", 5031, 5005},
        {57, "QV-7700", 0x56, "F64", 5031, 5005},
        {57, "QV-7700", 0x63, "F82", 5031, 5005},
        {57, "QV-7700", 0x87, "F17", 5031, 5005},  // 0x87 + n: F17 + n
        {57, "QV-7700", 0x9D, "F39", 5031, 5005},
        {57, "QV-7700", 0x9E, "F90", 5031, 5005},
        {57, "QV-7700", 0x9F, "F71", 5031, 5005},
        {57, "QV-7700", 0xFF, "F", 5114, 5114},
        // Group 2 (codes 7-10, 21, 23, 25-29, 32 and the names of list B).
        {27, "QV-4990", 0x1C, "U23", 5137, 5121},
        {8, "QV-4340", 0x62, "F", 5114, 5114},
        {9, "QV-3101", 0x9F, "F", 5114, 5114},
        // Group 3 (codes 37, 38).
        {37, "QV-6140", 0x1C, "U23", 5125, 5121},
        {38, "QV-6240", 0x13, "U13", 5125, 5121},
        {37, "QV-6140", 0x26, "F", 5114, 5114},
        {37, "QV-6140", 0x08, "F", 5114, 5114},
        {37, "QV-6140", 0x89, "F", 5114, 5114},
        {37, "QV-6140", 0x8A, "F20", 5031, 5005},
        // Group 4 (codes 33, 34).
        {33, "QV-3970", 0x1C, "U23", 5027, 5009},
        {34, "QV-3980", 0x15, "U15", 5056, 5009},
        {33, "QV-3970", 0x18, "U18", 5091, 5009},
        {33, "QV-3970", 0x19, "U20", 5105, 5009},
        {33, "QV-3970", 0x22, "U34", 5021, 5004},
        {33, "QV-3970", 0x21, "U32", 5021, 5004},
        {34, "QV-3980", 0x24, "U35", 5021, 5004},
        {33, "QV-3970", 0x47, "F70", 5031, 5005},
        {33, "QV-3970", 0x94, "F", 5114, 5114},
        {33, "QV-3970", 0x95, "F31", 5031, 5005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(c.error));
        CScannerInfo info = MakeInfo(c.model, c.name);
        // The status takes the info by address, so info is declared first and outlives it.
        CScannerStatus status(&info);
        status.statusBytes[0] = c.error;
        const ErrorTableRow& row = status.FindErrorEntry();
        EXPECT_STREQ(row.codeText, c.text);
        EXPECT_EQ(row.messageId, c.message);
        EXPECT_EQ(row.remedyId, c.remedy);
    }
}

// Model 33 belongs to group 4, where 0x1C gives message 5027 and 0x22 gives U34. The default
// lookup has to answer 5028 and U32 instead.
TEST(CScannerStatusTest, DefaultEntryIgnoresTheModelGroup) {
    CScannerInfo info = MakeInfo(33);
    EXPECT_EQ(FindDefaultErrorEntry(&info, 0x1C).messageId, 5028u);
    EXPECT_STREQ(FindDefaultErrorEntry(&info, 0x22).codeText, "U32");
    // A null info is accepted here. Code 0x21 has no default row and so gives the end row, while
    // group 4 would give U32.
    EXPECT_STREQ(FindDefaultErrorEntry(nullptr, 0x21).codeText, "F");
}

}  // namespace

}  // namespace c_scanner_status_test
