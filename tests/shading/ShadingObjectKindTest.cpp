// The object and flash address each model code gets, and the [Debug]
// override of the address as the default object takes it at Init.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/ProgramFolder.h"
#include "shading/CShadingData.h"
#include "shading/ShadingObjectKind.h"
#include "support/TempDir.h"

namespace shading_object_kind_test {
namespace {

using K = ShadingObjectKind;
// Differs from every fixed address in the table below, so a row expecting it passes only if the
// address really came from memoryMap[0].
constexpr DWORD kReportedArea = 0x01230000;  // what a newer scanner reports as its shading area

// Both map entries are filled for old codes too, so the rows with fixed addresses also show that
// those codes ignore the map.
CScannerInfo InfoOf(BYTE code) {
    CScannerInfo info;
    info.modelCode = code;
    info.memoryMap[0] = kReportedArea;
    info.memoryMap[2] = 0x0BAD0000;  // the user part: never the area's address
    return info;
}

// Rows sit on both sides of each change among the older codes: 12 gives 0xC0000 and 13 gives
// 0x180000, then 16/17, 23/24, 27/28 and 29/30 switch again. Code 44 stays with the default object
// although 43 and 45 have their own.
TEST(ShadingObjectKind, EveryGroupGetsItsObjectAndAddress) {
    const struct {
        BYTE code;
        K kind;
        DWORD address;
    } cases[] = {
        {1, K::ShadingData, 0xC0000},    {12, K::ShadingData, 0xC0000},   {13, K::ShadingData, 0x180000},
        {16, K::ShadingData, 0xC0000},   {17, K::ShadingData, 0x180000},  {20, K::ShadingData, 0x180000},
        {23, K::ShadingData, 0x180000},  {24, K::ShadingData, 0xC0000},   {27, K::ShadingData, 0xC0000},
        {28, K::ShadingData, 0x180000},  {29, K::ShadingData, 0x180000},  {30, K::ShadingData, 0xC0000},
        {38, K::ShadingData, 0xC0000},   {39, K::ShadingData, 0xC0000},   {44, K::ShadingData, 0xC0000},
        {40, K::Code40, 0x1B0000},       {41, K::Code40, 0x1B0000},       {45, K::Code40, 0x330000},
        {46, K::Code40, 0x330000},       {42, K::Code42, 0x740000},       {43, K::Code42, 0x740000},
        {47, K::Code42, 0x300000},       {53, K::Code42, 0x300000},       {54, K::Code54, 0x3A0000},
        {55, K::Code55, 0x350000},       {56, K::Code55, 0x350000},       {57, K::Code57, 0x80820000},
        {58, K::Code57, 0x80820000},     {60, K::Code57, 0x80820000},     {61, K::Code57, 0x80820000},
        {62, K::Code62, kReportedArea},  {66, K::Code62, kReportedArea},  {67, K::Code62, kReportedArea},
        {71, K::Code62, kReportedArea},  {73, K::Code62, kReportedArea},  {74, K::Code62, kReportedArea},
        {75, K::Code62, kReportedArea},  {78, K::Code62, kReportedArea},  {79, K::Code62, kReportedArea},
        {83, K::Code62, kReportedArea},  {84, K::Code62Second, kReportedArea},
        {85, K::Code62Second, kReportedArea},
    };
    for (const auto& c : cases) {
        // The int conversion makes the trace print a number; a BYTE would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "model code " << int{c.code});
        const CScannerInfo info = InfoOf(c.code);
        EXPECT_EQ(ShadingObjectFor(info), c.kind);
        EXPECT_EQ(DefaultShadingAddress(info), c.address);
    }
}

// Codes 45, 47, 57 and 84 have objects of their own in ShadingObjectFor but get the default one
// here, so the two functions can't replace each other.
TEST(ShadingObjectKind, CheckerSendsAllButFourCodesToTheDefaultObject) {
    const struct {
        BYTE code;
        K kind;
    } cases[] = {{40, K::Code40}, {41, K::Code40}, {42, K::Code42},      {43, K::Code42},
                 {45, K::ShadingData}, {47, K::ShadingData}, {57, K::ShadingData}, {84, K::ShadingData},
                 {20, K::ShadingData}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model code " << int{c.code});
        EXPECT_EQ(CheckerShadingObjectFor(InfoOf(c.code)), c.kind);
    }
}

TEST(ShadingObjectKind, PackedEncodingOnlyForCodes37To39) {
    // Running over the whole range checks both edges, 36 and 40, and comparing with TRUE rejects
    // any other nonzero result.
    for (int code = 1; code <= 85; ++code)
        EXPECT_EQ(UsesPackedShadingEncoding(static_cast<BYTE>(code)), code >= 37 && code <= 39 ? TRUE : FALSE)
            << code;
}

class ShadingDataInit : public ::testing::Test {
protected:
    void SetUp() override { SetProgramFolderForTesting(m_dir.str()); }
    // Runs before m_dir is destroyed, so the program folder setting is changed while the directory
    // still exists.
    void TearDown() override { SetProgramFolderForTesting(""); }
    void WriteDorvik(const std::string& text) { m_dir.Write("Dorvik.ini", text); }

private:
    TempDir m_dir;
};

// An override of -1 counts as none, so code 13 keeps 0x180000, while 0 is taken as a real address.
// Code 45 gets 0xC0000 here, not the 0x330000 that DefaultShadingAddress gives it.
TEST_F(ShadingDataInit, AddressFromTheModelUnlessTheDebugValueOverridesIt) {
    const struct {
        const char* dorvik;  // null: no file
        BYTE code;
        DWORD address;
    } cases[] = {
        {nullptr, 20, 0x180000},
        {nullptr, 30, 0xC0000},
        // The default object's own rule for codes other callers hand it.
        {nullptr, 55, 0x350000},
        {nullptr, 45, 0xC0000},
        {"[Debug]\nShadingDataAddress=-1\n", 13, 0x180000},
        {"[Debug]\nShadingDataAddress=0\n", 20, 0},
        {"[Debug]\nShadingDataAddress=0\n", 30, 0},
        {"[Debug]\nShadingDataAddress=1193046\n", 30, 0x123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.dorvik ? c.dorvik : "no file") << " code " << int{c.code});
        // Must come before Init, which takes the override. A null row still writes the file,
        // without text, because all rows share one folder.
        WriteDorvik(c.dorvik ? c.dorvik : "");
        CScannerInfo info = InfoOf(c.code);
        auto data = std::make_unique<CShadingData>();
        data->Init(&info);
        EXPECT_EQ(data->GetAddress(), c.address);
        // Init keeps the pointer, not a copy, so the scanner info has to outlive the object.
        EXPECT_EQ(data->m_pScanner, &info);
    }
}

TEST_F(ShadingDataInit, ClearsTheImageForgetsTheArraysAndSetsTheFlags) {
    CScannerInfo info = InfoOf(30);
    auto data = std::make_unique<CShadingData>();
    EXPECT_EQ(data->m_bRawData, 0);
    // A nonzero fill, so any byte Init failed to clear lowers the count of zeros below.
    data->m_image.fill(0x5A);
    // Without a successful allocation the final check for empty arrays would prove nothing.
    ASSERT_EQ(data->AllocBuffers(), 1);
    // Set to the opposite of what Init should leave; the path set next has to survive instead.
    data->m_bDebug = 1;
    data->m_strCsvPath = "/data/SH0001.csv";
    data->Init(&info);
    EXPECT_EQ(data->m_bRawData, 1);
    EXPECT_EQ(data->m_bDebug, 0);
    EXPECT_EQ(data->m_strCsvPath, "/data/SH0001.csv");
    EXPECT_EQ(std::count(data->m_image.begin(), data->m_image.end(), 0), static_cast<long>(CShadingData::kImageSize));
    for (size_t i = 0; i < CShadingData::kArrayCount; ++i) EXPECT_TRUE(data->ArrayOf(static_cast<int>(i)).empty()) << i;
}

}  // namespace

}  // namespace shading_object_kind_test
