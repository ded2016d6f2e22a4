#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/model/CScannerStatus.h"
#include "device/model/ScannerInfoFixture.h"

namespace {

TEST(ErrorCodeTablesTest, SizesEndRowsAndUniqueCodes) {
    struct Case {
        ErrorTableKind kind;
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
        ASSERT_EQ(table.size(), c.rows + 1) << int(c.kind);
        const ErrorTableRow& end = table.back();
        EXPECT_EQ(end.code, 0xFF);
        EXPECT_STREQ(end.codeText, "F");
        EXPECT_EQ(end.messageId, c.endMessage);
        EXPECT_EQ(end.remedyId, c.endRemedy);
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

TEST(CScannerStatusTest, DefaultEntryIgnoresTheModelGroup) {
    CScannerInfo info = MakeInfo(33);
    EXPECT_EQ(FindDefaultErrorEntry(&info, 0x1C).messageId, 5028u);
    EXPECT_STREQ(FindDefaultErrorEntry(&info, 0x22).codeText, "U32");
    EXPECT_STREQ(FindDefaultErrorEntry(nullptr, 0x21).codeText, "F");
}

}  // namespace
