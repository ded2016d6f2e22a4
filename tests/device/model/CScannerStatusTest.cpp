#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "device/model/CScannerStatus.h"
#include "device/model/ScannerInfoFixture.h"

namespace {

std::vector<BYTE> StatusPage(BYTE state, BYTE errorCode, BYTE netFlag = 0, BYTE netCode = 0) {
    return {state, netFlag, netCode, 0, errorCode, 0x12, 0x34, 0x56, 0xDE, 0xAD, 0xBE, 0xEF};
}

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

TEST(CScannerStatusTest, StatusPagesGiveStateErrorCodeAndTexts) {
    struct Case {
        int model;
        const char* name;
        BYTE state;
        BYTE error;
        const char* text;
        UINT message;
        UINT remedy;
    };
    const Case cases[] = {
        {57, "QV-7700", 0, 0x00, "", 5073, 5114},
        {57, "QV-7700", 3, 0x10, "", 5073, 5114},        // becoming ready, a no-error row
        {57, "QV-7700", 1, 0x0B, "", 5073, 5114},
        {57, "QV-7700", 0, 0x11, "U11", 5120, 5121},
        {57, "QV-7700", 0, 0x17, "U17", 5120, 5121},
        {57, "QV-7700", 0, 0x18, "U18", 5126, 5121},
        {57, "QV-7700", 0, 0x19, "U20", 5128, 5121},
        {57, "QV-7700", 0, 0x1A, "U19", 5120, 5121},
        {57, "QV-7700", 0, 0x1B, "U22", 5255, 5121},
        {57, "QV-7700", 0, 0x1C, "U23", 5028, 5121},
        {8, "QV-4340", 0, 0x1C, "U23", 5137, 5121},
        {41, "BV-6540", 0, 0x1C, "U23", 5137, 5121},      // OEM name of list B: group 2
        {37, "QV-6140", 0, 0x1C, "U23", 5125, 5121},
        {38, "QV-6240", 0, 0x13, "U13", 5125, 5121},
        {33, "QV-3970", 0, 0x1C, "U23", 5027, 5009},
        {34, "QV-3980", 0, 0x15, "U15", 5056, 5009},
        {33, "QV-3970", 0, 0x18, "U18", 5091, 5009},
        {33, "QV-3970", 0, 0x19, "U20", 5105, 5009},
        {57, "QV-7700", 0, 0x1F, "U26", 5140, 5121},
        {57, "QV-7700", 0, 0x20, "U30", 5021, 5004},
        {57, "QV-7700", 0, 0x22, "U32", 5021, 5004},
        {33, "QV-3970", 0, 0x22, "U34", 5021, 5004},
        {33, "QV-3970", 0, 0x21, "U32", 5021, 5004},
        {57, "QV-7700", 0, 0x21, "F", 5114, 5114},         // not in the table: the end row
        {34, "QV-3980", 0, 0x24, "U35", 5021, 5004},
        {57, "QV-7700", 0, 0x26, "U28", 5202, 5203},
        {57, "QV-7700", 0, 0x62, "U40", 5194, 5114},
        {8, "QV-4340", 0, 0x62, "F", 5114, 5114},
        {57, "QV-7700", 0, 0x30, "F40", 5031, 5005},
        {57, "QV-7700", 0, 0x47, "F57", 5031, 5005},
        {33, "QV-3970", 0, 0x47, "F70", 5031, 5005},
        {57, "QV-7700", 0, 0x54, "F68", 5031, 5005},
        {57, "QV-7700", 0, 0x56, "F64", 5031, 5005},
        {57, "QV-7700", 0, 0x63, "F82", 5031, 5005},
        {57, "QV-7700", 0, 0x87, "F17", 5031, 5005},
        {57, "QV-7700", 0, 0x9D, "F39", 5031, 5005},
        {57, "QV-7700", 0, 0x9E, "F90", 5031, 5005},
        {57, "QV-7700", 0, 0x9F, "F71", 5031, 5005},
        {9, "QV-3101", 0, 0x9F, "F", 5114, 5114},
        {37, "QV-6140", 0, 0x08, "F", 5114, 5114},
        {37, "QV-6140", 0, 0x89, "F", 5114, 5114},
        {37, "QV-6140", 0, 0x8A, "F20", 5031, 5005},
        {33, "QV-3970", 0, 0x94, "F", 5114, 5114},
        {33, "QV-3970", 0, 0x95, "F31", 5031, 5005},
        {57, "QV-7700", 0, 0xFF, "F", 5114, 5114},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.model, c.name);
        CScannerStatus status(&info);
        ASSERT_TRUE(status.ApplyStatusPage(StatusPage(c.state, c.error)));
        EXPECT_EQ(status.scannerState, c.state);
        EXPECT_EQ(status.statusBytes[0], c.error);
        const ErrorTableRow& row = status.FindErrorEntry();
        EXPECT_STREQ(row.codeText, c.text) << c.model << " code " << int(c.error);
        EXPECT_EQ(row.messageId, c.message) << c.model << " code " << int(c.error);
        EXPECT_EQ(row.remedyId, c.remedy) << c.model << " code " << int(c.error);
    }
}

TEST(CScannerStatusTest, PageFieldsAndShortPages) {
    CScannerInfo info = MakeInfo(84);
    CScannerStatus status(&info);
    EXPECT_EQ(status.m_pInfo, &info);
    ASSERT_TRUE(status.ApplyStatusPage(StatusPage(2, 0x30, 1, 0x71)));
    EXPECT_EQ(status.scannerState, 2);
    EXPECT_EQ(status.networkErrorFlag, 1);
    EXPECT_EQ(status.networkErrorCode, 0x71);
    EXPECT_EQ(status.statusBytes[1], 0x12);
    EXPECT_EQ(status.statusBytes[3], 0x56);
    EXPECT_EQ(status.statusWord, 0xDEADBEEFu);

    auto shortPage = StatusPage(0, 0x11);
    shortPage.pop_back();
    EXPECT_FALSE(status.ApplyStatusPage(shortPage));
    EXPECT_FALSE(status.ApplyStatusPage({}));
    EXPECT_EQ(status.scannerState, 2);
    EXPECT_EQ(status.statusBytes[0], 0x30);
    EXPECT_EQ(status.statusWord, 0xDEADBEEFu);
}

TEST(CScannerStatusTest, NetworkErrorTable) {
    struct Case {
        BYTE code;
        const char* text;
        UINT message;
        UINT remedy;
    };
    const Case cases[] = {
        {0x00, "C00", 5207, 5218}, {0x09, "C09", 5230, 5232}, {0x23, "C23", 5212, 5223},
        {0x41, "C41", 5292, 5293}, {0x63, "C63", 5248, 5242}, {0x71, "C71", 5234, 5239},
        {0x74, "C74", 5252, 5253}, {0x90, "C90", 5217, 5228}, {0x55, "F", 5114, 5114},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(84);
        CScannerStatus status(&info);
        ASSERT_TRUE(status.ApplyStatusPage(StatusPage(0, 0, 1, c.code)));
        const ErrorTableRow& row = status.FindLanErrorEntry();
        EXPECT_STREQ(row.codeText, c.text) << int(c.code);
        EXPECT_EQ(row.messageId, c.message) << int(c.code);
        EXPECT_EQ(row.remedyId, c.remedy) << int(c.code);
    }
}

TEST(CScannerStatusTest, OptionUnitStatusAndItsTable) {
    struct Case {
        std::vector<BYTE> page;
        const BYTE* simulated;
        BYTE expectedState;
        std::vector<BYTE> expectedBytes;
        const char* text;
        UINT message;
        UINT remedy;
    };
    static const BYTE kSimulated[4] = {0xB3, 0, 7, 9};
    const Case cases[] = {
        {{0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0, {0, 0, 0, 0}, "", 5073, 5114},
        {{1, 0, 0, 0, 0xB1, 1, 2, 3, 0, 0, 0, 0}, nullptr, 1, {0xB1, 1, 2, 3}, "U90", 5144, 5145},
        {{0, 0, 0, 0, 0x04, 0, 0, 0}, nullptr, 0, {0x04, 0, 0, 0}, "F21", 5146, 5005},
        {{0, 0, 0, 0, 0xB7, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0, {0xB7, 0, 0, 0}, "F67", 5146, 5005},
        {{0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0, {0x05, 0, 0, 0}, "F", 5146, 5005},
        // Simulation fills the status bytes that read 0 with the non-zero simulated values.
        {{0, 0, 0, 0, 0x00, 0, 5, 0, 0, 0, 0, 0}, kSimulated, 0, {0xB3, 0, 5, 9}, "U91", 5144, 5145},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(45);
        CScannerStatus status(&info);
        ASSERT_TRUE(status.ApplyOptionUnitStatusPage(c.page, c.simulated));
        EXPECT_EQ(status.scannerState, c.expectedState);
        EXPECT_EQ(std::vector<BYTE>(status.statusBytes, status.statusBytes + 4), c.expectedBytes);
        const ErrorTableRow& row = status.FindFlatbedErrorEntry();
        EXPECT_STREQ(row.codeText, c.text);
        EXPECT_EQ(row.messageId, c.message);
        EXPECT_EQ(row.remedyId, c.remedy);
    }
    CScannerInfo info = MakeInfo(45);
    CScannerStatus status(&info);
    status.statusBytes[0] = 0x44;
    EXPECT_FALSE(status.ApplyOptionUnitStatusPage(std::vector<BYTE>(7, 0xB1), nullptr));
    EXPECT_EQ(status.statusBytes[0], 0x44);
}

TEST(CScannerStatusTest, DefaultEntryIgnoresTheModelGroup) {
    CScannerInfo info = MakeInfo(33);
    EXPECT_EQ(FindDefaultErrorEntry(&info, 0x1C).messageId, 5028u);
    EXPECT_STREQ(FindDefaultErrorEntry(&info, 0x22).codeText, "U32");
    EXPECT_STREQ(FindDefaultErrorEntry(nullptr, 0x21).codeText, "F");
}

}  // namespace
