/*
 * Checks how CScannerInfo turns the pages a scanner returns into fields: capability, firmware
 * version, board, memory layout, network and MAC. Page and PutText build a page byte by byte, a
 * test applies it to an info made for one model code, and the fields are compared. The model code
 * decides which bytes are used and where they go, hence the many tables by code. The capability,
 * firmware, board and memory pages are refused whole when too short, while the network-settings
 * and MAC pages take a short reply and read the missing bytes as 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "device/model/ScannerInfoFixture.h"

namespace c_scanner_info_pages_test {
namespace {

// Builds a zeroed page with the given offset and value pairs set. An offset beyond the length
// throws through at(), so a mistake in a table ends the test instead of writing outside the page.
std::vector<BYTE> Page(size_t length, std::initializer_list<std::pair<size_t, BYTE>> bytes = {}) {
    std::vector<BYTE> page(length, 0);
    for (auto [offset, value] : bytes) page.at(offset) = value;
    return page;
}

void PutText(std::vector<BYTE>& page, size_t offset, const std::string& text) {
    // The text goes in without a terminator. Whether a zero follows depends on the bytes already
    // there, which some tests below make use of.
    if (offset + text.size() > page.size()) throw std::out_of_range("text beyond the page");
    std::copy(text.begin(), text.end(), page.begin() + static_cast<long>(offset));
}

// ---- Capability page ----

TEST(CapabilityPageTest, EachFlagComesFromItsBit) {
    struct Case {
        size_t byte;
        int bit;
        // A pointer to member lets one loop check all the flags; a new flag needs just one more
        // row.
        int CScannerInfo::*field;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, &CScannerInfo::PreImprinter, "PreImprinter"},
        {0, 0, &CScannerInfo::PostImprinter, "PostImprinter"},
        {0, 5, &CScannerInfo::OptFlatbed, "OptFlatbed"},
        {24, 0, &CScannerInfo::PowerOffSupport, "PowerOffSupport"},
        {24, 1, &CScannerInfo::StandbySupport, "StandbySupport"},
        {25, 2, &CScannerInfo::StanbyExt72, "StanbyExt72"},
        {29, 4, &CScannerInfo::WrnDsp, "WrnDsp"},
        {25, 1, &CScannerInfo::DfLogFreq, "DfLogFreq"},
        {25, 6, &CScannerInfo::HopperPositionSetting, "HopperPositionSetting"},
        {25, 4, &CScannerInfo::LCDContrastSetting, "LCDContrastSetting"},
        {29, 0, &CScannerInfo::PlatenAdjust, "PlatenAdjust"},
        {30, 4, &CScannerInfo::ScanningGrassWrnDsp, "ScanningGrassWrnDsp"},
        {25, 5, &CScannerInfo::SupReduceOperatingSound, "SupReduceOperatingSound"},
        {22, 5, &CScannerInfo::FeedAssist, "FeedAssist"},
        {21, 1, &CScannerInfo::DfeedNumFlag, "DfeedNumFlag"},
        {26, 6, &CScannerInfo::PaperTypeMode, "PaperTypeMode"},
        {27, 5, &CScannerInfo::DFeedRetry, "DFeedRetry"},
        {27, 4, &CScannerInfo::NoizeJAM, "NoizeJAM"},
        {27, 2, &CScannerInfo::ManualPressure, "ManualPressure"},
        {27, 1, &CScannerInfo::CustomLCD, "CustomLCD"},
        {27, 0, &CScannerInfo::LCDBrightnessSetting, "LCDBrightnessSetting"},
        {24, 2, &CScannerInfo::SetConverValue, "SetConverValue"},
        {20, 5, &CScannerInfo::doubleFeedLengthFlag, "doubleFeedLengthFlag"},
    };
    for (const Case& c : cases) {
        // Model 57 follows the plain bit table. Others differ: 13 sends byte 25 bit 4 to
        // model13Option, and 37 keeps SetConverValue at 1 whatever the bit says.
        CScannerInfo info = MakeInfo(57);
        // Sets a single bit in an otherwise zero page: WrnDsp, at byte 29 bit 4, makes that byte
        // 0x10.
        ASSERT_TRUE(info.ApplyCapabilityPage(Page(32, {{c.byte, BYTE(1 << c.bit)}}), nullptr));
        EXPECT_EQ(info.*c.field, 1) << c.name;
        // Every other flag of the table reads 0 from this page.
        for (const Case& other : cases) {
            if (other.field != c.field) {
                EXPECT_EQ(info.*other.field, 0) << c.name << " set " << other.name;
            }
        }
        // The same info takes a second, empty page, so a flag must be overwritten and not merely
        // added to.
        ASSERT_TRUE(info.ApplyCapabilityPage(Page(32), nullptr));
        EXPECT_EQ(info.*c.field, 0) << c.name;
    }
}

TEST(CapabilityPageTest, ByteZeroAndTheDoubleFeedChannels) {
    CScannerInfo info = MakeInfo(57);
    // The two byte 0 fields run against their bits: with 0x18 set they read 1 and 0, with it clear
    // 2 and 1. Byte 21 holds the channel count from bit 2 up, so 0x14 gives 5, while its bit 1,
    // the channel flag, is clear.
    ASSERT_TRUE(info.ApplyCapabilityPage(Page(32, {{0, 0x18}, {21, 0x14}}), nullptr));
    EXPECT_EQ(info.SideID, 1);
    EXPECT_EQ(info.colourOption, 0);
    EXPECT_EQ(info.DfeedNum, 5);
    EXPECT_EQ(info.DfeedNumFlag, 0);
    ASSERT_TRUE(info.ApplyCapabilityPage(Page(32), nullptr));
    EXPECT_EQ(info.SideID, 2);
    EXPECT_EQ(info.colourOption, 1);
    EXPECT_EQ(info.DfeedNum, 0);
}

TEST(CapabilityPageTest, ModelThirteenUsesTheContrastBitForItsOwnOption) {
    CScannerInfo info = MakeInfo(13);
    info.LCDContrastSetting = 7;
    // 0x11 sets bits 0 and 4 of byte 25. For model 13 bit 4 goes to model13Option, and the
    // contrast setting keeps its 7; bit 0 becomes the double-feed frequency flag.
    ASSERT_TRUE(info.ApplyCapabilityPage(Page(32, {{25, 0x11}}), nullptr));
    EXPECT_EQ(info.model13Option, 1);
    EXPECT_EQ(info.LCDContrastSetting, 7);
    EXPECT_EQ(info.doubleFeedFrequencyFlag, 1);

    CScannerInfo other = MakeInfo(37);
    other.doubleFeedFrequencyFlag = 5;
    ASSERT_TRUE(other.ApplyCapabilityPage(Page(32, {{25, 0x11}}), nullptr));
    EXPECT_EQ(other.model13Option, 0);
    EXPECT_EQ(other.LCDContrastSetting, 1);
    EXPECT_EQ(other.doubleFeedFrequencyFlag, 5);  // only codes 13, 28, 29 have it
}

TEST(CapabilityPageTest, MemoryByModel) {
    struct Case {
        const char* why;
        int code;
        WORD total;
        WORD back;
        WORD expectedFront;
        WORD expectedBack;
    };
    // The total comes from bytes 2-3, high byte first. The halving models drop an odd megabyte, so
    // 257 gives 128 and 128. Models 13 and 28 subtract the back memory, 512 - 128 = 384, and stop
    // at 0 where 100 - 300 would wrap round in a WORD.
    const Case cases[] = {
        {"17: 257 MB in two halves", 17, 257, 0, 128, 128},
        {"85: halves", 85, 1024, 0, 512, 512},
        {"62: halves", 62, 512, 0, 256, 256},
        {"54: halves", 54, 100, 0, 50, 50},
        {"13: back memory from bytes 16-17", 13, 512, 128, 384, 128},
        {"28: back larger than total gives no front memory", 28, 100, 300, 0, 300},
        {"37: total as read, back kept", 37, 512, 64, 512, 77},
        {"1: total as read", 1, 64, 0, 64, 77},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        // A mark of 77 shows which models leave the back memory unwritten.
        info.memoryMbBack = 77;
        auto page = Page(32, {{2, BYTE(c.total >> 8)}, {3, BYTE(c.total)}, {16, BYTE(c.back >> 8)},
                              {17, BYTE(c.back)}});
        ASSERT_TRUE(info.ApplyCapabilityPage(page, nullptr));
        EXPECT_EQ(info.memoryMb, c.expectedFront) << c.why;
        EXPECT_EQ(info.memoryMbBack, c.expectedBack) << c.why;
    }
}

// Given simulated memory, the page's own total no longer counts: byte 2 is 0x10, which would be
// 4096 MB, yet the front memory becomes 300. Models 37 and 1 take only the front value and keep 77
// at the back. Model 13 gets the frequency flag although byte 25 is 0.
TEST(CapabilityPageTest, SimulationPutsItsOwnValues) {
    const SimulatedMemory memory{300, 200};
    struct Case {
        int code;
        const char* name;
        WORD front;
        WORD back;
        int optionUnit;
        int frequency;
    };
    const Case cases[] = {
        {17, "QV-5530", 300, 200, 1, 0},   // memory of both sides simulated; option unit reported
        {13, "KT-5900", 300, 200, 0, 1},   // simulation OEM name: no option unit
        {20, "MX-5950", 300, 200, 0, 0},
        {58, "LQ-7800", 300, 200, 0, 0},
        {37, "QV-6140", 300, 77, 1, 0},    // front memory only
        {1, "QV-3091", 300, 77, 0, 0},     // no option unit for a model without one
        {62, "QV-8150", 300, 200, 0, 0},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code, c.name);
        info.memoryMbBack = 77;
        ASSERT_TRUE(info.ApplyCapabilityPage(Page(32, {{2, 0x10}}), &memory));
        EXPECT_EQ(info.memoryMb, c.front) << c.code;
        EXPECT_EQ(info.memoryMbBack, c.back) << c.code;
        EXPECT_EQ(info.optionUnitPresent, c.optionUnit) << c.code;
        EXPECT_EQ(info.doubleFeedFrequencyFlag, c.frequency) << c.code;
    }
}

TEST(CapabilityPageTest, ConverterValueIsAlwaysOnForSomeModels) {
    // The page is all zero, so the 1 comes from the model and not from the bit.
    for (int code : {5, 6, 37, 43, 47, 53}) {
        CScannerInfo info = MakeInfo(code);
        ASSERT_TRUE(info.ApplyCapabilityPage(Page(32), nullptr));
        EXPECT_EQ(info.SetConverValue, 1) << code;
    }
    for (int code : {4, 13, 44, 54, 85}) {
        CScannerInfo info = MakeInfo(code);
        // Starts at 1, so a 0 afterwards proves that the clear bit was taken over for these
        // models.
        info.SetConverValue = 1;
        ASSERT_TRUE(info.ApplyCapabilityPage(Page(32), nullptr));
        EXPECT_EQ(info.SetConverValue, 0) << code;
    }
}

TEST(CapabilityPageTest, ShortPageChangesNothing) {
    CScannerInfo info = MakeInfo(17);
    info.memoryMb = 9;
    info.WrnDsp = 1;
    info.SideID = 1;
    // One byte short of the 32 needed. The length is checked before anything is stored, so no
    // field may be half updated.
    std::vector<BYTE> page(31, 0xFF);
    EXPECT_FALSE(info.ApplyCapabilityPage(page, nullptr));
    EXPECT_FALSE(info.ApplyCapabilityPage({}, nullptr));
    EXPECT_EQ(info.memoryMb, 9);
    EXPECT_EQ(info.WrnDsp, 1);
    EXPECT_EQ(info.SideID, 1);
    EXPECT_EQ(info.PreImprinter, 0);
    EXPECT_EQ(info.colourOption, 1);
}

// A page that claims more double-feed channels than any detector layout
// has is broken: none of its bits is taken, the warning-switch flag (which
// picks the roller page's layout) among them.
TEST(CapabilityPageTest, MoreDoubleFeedChannelsThanFiveIsABrokenPage) {
    struct Case {
        const char* name;
        std::vector<BYTE> page;
        bool taken;
    };
    // Byte 21 shifted right by 2 is the count, and bit 1 says whether it applies: 0x1A is 6 with
    // the flag and refused, 0x16 is 5 and taken, 0x1C is 7 without the flag and taken too. The
    // 0x10 in byte 29 is WrnDsp, which shows whether the page got through.
    const Case cases[] = {
        {"every byte 0xFF", std::vector<BYTE>(32, 0xFF), false},
        {"six channels", Page(32, {{21, 0x1A}, {29, 0x10}}), false},
        {"five channels", Page(32, {{21, 0x16}, {29, 0x10}}), true},
        {"seven without the channel flag", Page(32, {{21, 0x1C}, {29, 0x10}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScannerInfo info = MakeInfo(41);
        info.memoryMb = 9;
        info.SideID = 1;
        EXPECT_EQ(info.ApplyCapabilityPage(c.page, nullptr), c.taken ? TRUE : FALSE);
        EXPECT_EQ(info.WrnDsp, c.taken ? 1 : 0);
        // The pages that are taken have zeros in bytes 2-3 and 0, so the memory drops to 0 and
        // SideID becomes 2; a refused page leaves 9 and 1.
        EXPECT_EQ(info.memoryMb, c.taken ? 0 : 9);
        EXPECT_EQ(info.SideID, c.taken ? 2 : 1);
    }
}

TEST(CapabilityPageTest, SupportInfoKeysInTableOrderWithTheirDefaults) {
    // Both the order of the keys and the default passed with each are compared, so adding or
    // moving a key in ApplySupportInfo means changing this list.
    const std::vector<std::pair<std::string, int>> expected = {
        {"PreImprinter", 0},        {"PostImprinter", 0},  {"OptFlatbed", 0},
        {"SideID", 2},              {"PowerOffSupport", 0}, {"StandbySupport", 0},
        {"StanbyExt72", 1},         {"WrnDsp", 1},          {"DfLogFreq", 1},
        {"HopperPositionSetting", 0}, {"LCDContrastSetting", 0}, {"PlatenAdjust", 0},
        {"ScanningGrassWrnDsp", 1}, {"SupReduceOperatingSound", 0}, {"FeedAssist", 1},
        {"DfeedNumFlag", 1},        {"DfeedNum", 3},        {"PaperTypeMode", 1},
        {"DFeedRetry", 0},          {"NoizeJAM", 1},        {"ManualPressure", 1},
        {"CustomLCD", 0},           {"LCDBrightnessSetting", 1}, {"SetConverValue", 1},
    };
    std::vector<std::pair<std::string, int>> asked;
    CScannerInfo info = MakeInfo(57);
    // ApplySupportInfo reads no file itself: it asks this callback for each key and stores what
    // comes back. Returning the default thus shows the defaults in the fields.
    info.ApplySupportInfo([&](const char* key, int def) {
        asked.emplace_back(key, def);
        return def;
    });
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(info.SideID, 2);
    EXPECT_EQ(info.DfeedNum, 3);
    EXPECT_EQ(info.WrnDsp, 1);
    EXPECT_EQ(info.PreImprinter, 0);

    const std::map<std::string, int> file = {{"SideID", 1}, {"WrnDsp", 0}, {"PreImprinter", 1},
                                             {"DfeedNum", 5}};
    // Answers as a support file with four keys would; FeedAssist is not among them and falls back
    // to its default of 1.
    info.ApplySupportInfo([&](const char* key, int def) {
        auto it = file.find(key);
        return it == file.end() ? def : it->second;
    });
    EXPECT_EQ(info.SideID, 1);
    EXPECT_EQ(info.WrnDsp, 0);
    EXPECT_EQ(info.PreImprinter, 1);
    EXPECT_EQ(info.DfeedNum, 5);
    EXPECT_EQ(info.FeedAssist, 1);
}

// ---- Firmware-version page ----

std::vector<BYTE> VersionPage(size_t length) {
    // Versions are four characters each, packed without terminators, so a reader must cut by
    // length. The XXXX at byte 24 of the long form must not turn up in any version. A length below
    // 24 makes PutText throw.
    std::vector<BYTE> page(length, 0);
    PutText(page, 0, "BT01");
    PutText(page, 4, "1.23");
    PutText(page, 8, "PN02");
    PutText(page, 12, "MC03");
    PutText(page, 16, "PO04");
    PutText(page, 20, "PR05");
    if (length >= 28) PutText(page, 24, "XXXX");
    return page;
}

TEST(FirmwareVersionPageTest, LongAndShortLayouts) {
    CScannerInfo longPage = MakeInfo(13);
    ASSERT_EQ(longPage.FirmwareVersionPageLength(), 28u);
    // The long form takes the panel version from byte 8 and leaves the mechanism version empty,
    // although MC03 is on the page. The short form does the opposite with the same bytes.
    ASSERT_TRUE(longPage.ApplyFirmwareVersionPage(VersionPage(28), FALSE));
    EXPECT_STREQ(longPage.ifBootFirmwareVersion, "BT01");
    EXPECT_STREQ(longPage.firmwareVersion, "1.23");
    EXPECT_STREQ(longPage.panelFirmwareVersion, "PN02");
    EXPECT_STREQ(longPage.mechaFirmwareVersion, "");
    EXPECT_STREQ(longPage.postImprinterFirmwareVersion, "PO04");
    EXPECT_STREQ(longPage.preImprinterFirmwareVersion, "PR05");

    CScannerInfo shortPage = MakeInfo(37);
    ASSERT_EQ(shortPage.FirmwareVersionPageLength(), 24u);
    ASSERT_TRUE(shortPage.ApplyFirmwareVersionPage(VersionPage(24), FALSE));
    EXPECT_STREQ(shortPage.panelFirmwareVersion, "");
    EXPECT_STREQ(shortPage.mechaFirmwareVersion, "MC03");

    for (int code : {13, 17, 23, 28, 29, 45, 46, 54, 56, 57, 85})
        EXPECT_EQ(MakeInfo(code).FirmwareVersionPageLength(), 28u) << code;
    for (int code : {1, 12, 14, 16, 24, 27, 30, 37, 44, 47, 53})
        EXPECT_EQ(MakeInfo(code).FirmwareVersionPageLength(), 24u) << code;
}

TEST(FirmwareVersionPageTest, EmptyVersionsKeepTheirFields) {
    CScannerInfo info = MakeInfo(37);
    // Old values in four fields show that an empty text on the page does not erase a version
    // already known.
    SetTextField(info.ifBootFirmwareVersion, "OLD1");
    SetTextField(info.mechaFirmwareVersion, "OLD2");
    SetTextField(info.postImprinterFirmwareVersion, "OLD3");
    SetTextField(info.preImprinterFirmwareVersion, "OLD4");
    auto page = Page(24);
    PutText(page, 4, "2.00");
    ASSERT_TRUE(info.ApplyFirmwareVersionPage(page, FALSE));
    EXPECT_STREQ(info.firmwareVersion, "2.00");
    EXPECT_STREQ(info.ifBootFirmwareVersion, "OLD1");
    EXPECT_STREQ(info.mechaFirmwareVersion, "OLD2");
    EXPECT_STREQ(info.postImprinterFirmwareVersion, "OLD3");
    EXPECT_STREQ(info.preImprinterFirmwareVersion, "OLD4");

    // The page is empty and the field held 2.00, so 1.00 can come only from the simulation flag.
    ASSERT_TRUE(info.ApplyFirmwareVersionPage(Page(24), TRUE));
    EXPECT_STREQ(info.firmwareVersion, "1.00");  // simulation's version
}

TEST(FirmwareVersionPageTest, ShortPageChangesNothing) {
    CScannerInfo info = MakeInfo(13);
    SetTextField(info.firmwareVersion, "0.50");
    // Model 13 needs 28 bytes. The empty page below is refused even in simulation, so the flag
    // does not get past the length check.
    EXPECT_FALSE(info.ApplyFirmwareVersionPage(VersionPage(27), FALSE));
    EXPECT_FALSE(info.ApplyFirmwareVersionPage({}, TRUE));
    EXPECT_STREQ(info.firmwareVersion, "0.50");
    EXPECT_STREQ(info.ifBootFirmwareVersion, "");
}

// ---- Board page ----

std::vector<BYTE> BoardPage() {
    // No two bytes are equal, so a value in the tables below tells its offset: 0x44 is byte 4.
    // Byte 14, 0xC5, has different halves, so a field that takes only its high nibble shows 0xC.
    return {0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
            0x88, 0x99, 0xAA, 0xBB, 'A',  'B',  0xC5, 'D'};
}

// Gathers the board fields so that one comparison covers them all and a byte put into the wrong
// field is caught as well. The order of members is fixed by View and by the tables, which fill
// them by position; a new field has to be added at the same place in each.
struct BoardView {
    int terminator, control, drive, ifBoard, ga1, ga2, ga3, ga1Minor, ga2Minor, front, back, soc,
        panelType, controlType, lcd;
    std::string fwSuffix, bootSuffix, panelSuffix, mechaSuffix;
    bool operator==(const BoardView&) const = default;
};

BoardView View(const CScannerInfo& i) {
    return {i.terminatorEnabled, i.controlBoardVersion, i.driveBoardVersion, i.ifBoardVersion,
            i.ga1Version, i.ga2Version, i.ga3Version, i.ga1Minor, i.ga2Minor,
            i.frontRelayBoardVersion, i.backRelayBoardVersion, i.socVersion, i.panelBoardType,
            i.controlBoardType, i.lcdBoardVersion, i.firmwareSuffix, i.ifBootFirmwareSuffix,
            i.panelFirmwareSuffix, i.mechaFirmwareSuffix};
}

// GoogleTest prints a failed comparison through this operator, which lets the differing field be
// found by name.
std::ostream& operator<<(std::ostream& os, const BoardView& v) {
    return os << "term " << v.terminator << " ctl " << v.control << " drv " << v.drive << " if "
              << v.ifBoard << " ga " << v.ga1 << "/" << v.ga2 << "/" << v.ga3 << " minor " << v.ga1Minor
              << "/" << v.ga2Minor << " relay " << v.front << "/" << v.back << " soc " << v.soc
              << " panel " << v.panelType << " ctltype " << v.controlType << " lcd " << v.lcd
              << " suffixes '" << v.fwSuffix << "' '" << v.bootSuffix << "' '" << v.panelSuffix
              << "' '" << v.mechaSuffix << "'";
}

TEST(BoardPageTest, EachFamilyTakesItsBytes) {
    struct Case {
        int code;
        size_t length;
        BoardView expected;
    };
    // term ctl drv if ga1 ga2 ga3 m1 m2 front back soc panel ctltype lcd fw boot panel mecha
    const Case cases[] = {
        {1, 4, {1, 0x11, 0, 0, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "3", "", "", ""}},
        {30, 4, {1, 0x11, 0, 0, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "3", "", "", ""}},
        {84, 16, {0, 0x22, 0x44, 0, 0x77, 0x88, 0, 0, 0, 0x55, 0x66, 0, 0xC, 0x99, 0, "A", "B", "", ""}},
        {57, 16, {0, 0x22, 0x44, 0, 0x77, 0x88, 0, 0, 0, 0x55, 0x66, 0, 0, 0, 0xC, "A", "B", "D", ""}},
        {55, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "A", "B", "", ""}},
        {8, 16, {1, 0x22, 0, 0, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "A", "B", "", ""}},
        {37, 16, {0, 0x22, 0, 0, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "A", "B", "", ""}},
        {47, 16, {0, 0x22, 0, 0, 0x88, 0, 0, 0, 0, 0, 0, 0x88, 'D', 0x99, 0, "A", "B", "", ""}},
        {62, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 'D', 0x99, 0, "A", "B", "", ""}},
        {81, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 'D', 0x99, 0, "A", "B", "", ""}},
        {72, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0, "A", "B", "", ""}},
        {74, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0, "A", "B", "", ""}},
        {68, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0xC, "A", "B", "", ""}},
        {76, 16, {0, 0x22, 0, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0xC, "A", "B", "D", ""}},
        {34, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "A", "B", "", "\xC5"}},
        {13, 16, {0, 0x22, 0x44, 0x33, 0x88, 0xAA, 0x77, 0x99, 0xBB, 0, 0, 0, 0, 0, 0, "A", "B", "", ""}},
        {22, 16, {0, 0x22, 0x44, 0, 0x88, 0xAA, 0x77, 0x99, 0xBB, 0x55, 0x66, 0, 0, 0, 0, "A", "B", "", ""}},
        {18, 16, {0, 0x22, 0x44, 0, 0x88, 0xAA, 0x77, 0x99, 0xBB, 0, 0, 0, 0, 0, 0, "A", "B", "", ""}},
        {26, 16, {1, 0x22, 0x44, 0x33, 0x88, 0x99, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, "A", "B", "", ""}},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        ASSERT_EQ(info.BoardPageLength(), c.length) << c.code;
        const auto page = BoardPage();
        // Hands over exactly the model's length, so the four-byte models get by without the bytes
        // behind.
        ASSERT_TRUE(info.ApplyBoardPage(std::span(page).first(c.length), nullptr)) << c.code;
        EXPECT_EQ(View(info), c.expected) << "model " << c.code;
    }
}

TEST(BoardPageTest, HighNibbleGaVersionOfTheBasicFamily) {
    CScannerInfo info = MakeInfo(2);
    // 0x50 in byte 2 gives 5, its high nibble, while the 0x22 of model 1 above comes through
    // whole. The zero in byte 3 gives an empty suffix.
    const std::vector<BYTE> page = {0, 3, 0x50, 0};
    ASSERT_TRUE(info.ApplyBoardPage(page, nullptr));
    EXPECT_EQ(info.ga1Version, 5);
    EXPECT_EQ(info.terminatorEnabled, 0);
    EXPECT_STREQ(info.firmwareSuffix, "");
}

TEST(BoardPageTest, SimulationReplacesTheBoardValues) {
    // The page is zero, so the numbers 1, 9, 3, 4 and 5 in the table come from here. Models place
    // them differently: 17 puts 3, 4 and 5 into the three GA versions, 85 puts the 3 into the
    // second, and 33 takes none of them. The empty suffix bytes become "0".
    const SimulatedBoard board{1, 9, 3, 4, 5};
    struct Case {
        int code;
        BoardView expected;
    };
    const Case cases[] = {
        {1, {1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "0", "", "", ""}},  // the main-board value lands in byte 2
        {17, {0, 9, 0, 0, 3, 4, 5, 156, 156, 0, 0, 0, 0, 0, 0, "0", "0", "", ""}},
        {12, {1, 9, 0, 0, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, "0", "0", "", ""}},
        {6, {1, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "0", "0", "", ""}},
        {85, {0, 9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, "0", "0", "", ""}},
        {33, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "0", "0", "", "0"}},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        const auto page = Page(info.BoardPageLength());
        ASSERT_TRUE(info.ApplyBoardPage(page, &board));
        EXPECT_EQ(View(info), c.expected) << "model " << c.code;
    }
}

TEST(BoardPageTest, ShortPageChangesNothing) {
    for (int code : {1, 84, 13, 12}) {
        CScannerInfo info = MakeInfo(code);
        info.controlBoardVersion = 42;
        SetTextField(info.firmwareSuffix, "Z");
        const auto page = BoardPage();
        // Three bytes for model 1 and 15 for the others: one less than needed must leave both the
        // number and the suffix as they were.
        EXPECT_FALSE(info.ApplyBoardPage(std::span(page).first(info.BoardPageLength() - 1), nullptr));
        EXPECT_EQ(info.controlBoardVersion, 42) << code;
        EXPECT_STREQ(info.firmwareSuffix, "Z") << code;
    }
}

TEST(BoardPageTest, FollowUpReadsByFamily) {
    struct Case {
        int code;
        BOOL readOk;
        BOOL paper;
        BOOL buzzer;
    };
    // Models 84, 59 and 75 ask for the buzzer only if the board page was read, whereas 20 and 32
    // ask for it even when that read failed. Models 12 and 32 also ask for the paper-detect size;
    // 54 and 1 need no further read at all.
    const Case cases[] = {
        {84, 1, 0, 1}, {84, 0, 0, 0}, {59, 1, 0, 1}, {59, 0, 0, 0}, {54, 1, 0, 0}, {55, 1, 0, 1},
        {56, 0, 0, 0}, {75, 1, 0, 1}, {75, 0, 0, 0}, {74, 1, 0, 0}, {13, 1, 0, 1}, {20, 0, 0, 1},
        {12, 1, 1, 1}, {32, 0, 1, 1}, {1, 1, 0, 0},  {5, 1, 0, 0},  {33, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        // Set by hand, because no page is applied in this test.
        info.boardPageRead = c.readOk;
        const BoardFollowUp f = info.GetBoardFollowUp();
        EXPECT_EQ(f.readPaperDetectSize, c.paper) << c.code << "/" << c.readOk;
        EXPECT_EQ(f.readBuzzer, c.buzzer) << c.code << "/" << c.readOk;
    }
}

// ---- Memory layout and network pages ----

TEST(MemoryLayoutPageTest, EightValuesAndTheMirroredEntries) {
    std::vector<BYTE> page(64, 0);
    // Bytes count up from 1, so each value names its place: entry 2 starts at byte 8 and reads
    // 0x090A0B0C, high byte first. Only the first 32 of the 64 bytes fill the eight entries.
    for (size_t i = 0; i < 32; ++i) page[i] = static_cast<BYTE>(i + 1);
    CScannerInfo info = MakeInfo(57);
    ASSERT_TRUE(info.ApplyMemoryLayoutPage(page));
    EXPECT_EQ(info.memoryMap[0], 0x01020304u);
    EXPECT_EQ(info.memoryMap[2], 0x090A0B0Cu);
    EXPECT_EQ(info.memoryMap[7], 0x1D1E1F20u);

    // For model 62, entries 2 and 3 repeat entries 0 and 1, and the page's bytes 8-15 are passed
    // over. Entry 4 comes from byte 16 again, hence 0x11121314.
    CScannerInfo mirrored = MakeInfo(62);
    ASSERT_TRUE(mirrored.ApplyMemoryLayoutPage(page));
    EXPECT_EQ(mirrored.memoryMap[2], 0x01020304u);
    EXPECT_EQ(mirrored.memoryMap[3], 0x05060708u);
    EXPECT_EQ(mirrored.memoryMap[4], 0x11121314u);

    // Model 56 has no such page: even a complete one is refused and the map stays zero.
    CScannerInfo older = MakeInfo(56);
    EXPECT_FALSE(older.ApplyMemoryLayoutPage(page));
    EXPECT_EQ(older.memoryMap[0], 0u);

    CScannerInfo shortPage = MakeInfo(85);
    shortPage.memoryMap[0] = 5;
    // 31 bytes is one too few for eight entries, so even the first, which is complete, is not
    // stored.
    EXPECT_FALSE(shortPage.ApplyMemoryLayoutPage(std::span(page).first(31)));
    EXPECT_EQ(shortPage.memoryMap[0], 5u);
}

// A layout of 0xFF in every byte it is read by came garbled on the way: no
// address or size of it is taken. One sound value among them is a page.
TEST(MemoryLayoutPageTest, AGarbledPageIsNotTaken) {
    struct Case {
        const char* name;
        int model;
        std::vector<BYTE> page;
        bool taken;
    };
    std::vector<BYTE> lastSound(64, 0xFF);
    // Makes the last entry 0xFFFFFFFE. That one byte is enough for the page to be taken, and the
    // other entries then hold 0xFFFFFFFF.
    lastSound[31] = 0xFE;
    const Case cases[] = {
        {"every byte, mirrored model", 62, std::vector<BYTE>(64, 0xFF), false},
        {"every byte", 57, std::vector<BYTE>(64, 0xFF), false},
        {"the used bytes, the rest zero", 85, [] {
             std::vector<BYTE> p(64, 0);
             // The zeros after byte 31 must not save the page, since no entry is read from them.
             std::fill_n(p.begin(), 32, BYTE{0xFF});
             return p;
         }(), false},
        {"one used byte sound", 62, lastSound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScannerInfo info = MakeInfo(static_cast<BYTE>(c.model));
        // Gives the entries 0x100 to 0x800, so a refused page can be seen to leave the first and
        // the last alone. Both lie outside the pair that model 62 mirrors.
        for (size_t i = 0; i < 8; ++i) info.memoryMap[i] = static_cast<DWORD>(0x100 * (i + 1));
        EXPECT_EQ(info.ApplyMemoryLayoutPage(c.page), c.taken ? TRUE : FALSE);
        EXPECT_EQ(info.memoryMap[0], c.taken ? 0xFFFFFFFFu : 0x100u);
        EXPECT_EQ(info.memoryMap[7], c.taken ? 0xFFFFFFFEu : 0x800u);
    }
}

TEST(NetworkPagesTest, CapabilitiesAndWiredSettings) {
    CScannerInfo info = MakeInfo(77);
    // 0xA2 has 1, 0, 1, 0 in its upper four bits, which are the confirm flags, and 2 in its low
    // bits, the connection setting. The top three bits of 0x60, 0, 1 and 1, tell what can be
    // changed to wired, wireless and access point.
    info.ApplyNetworkCapabilitiesPage(std::vector<BYTE>{0xA2, 0x60, 0, 0});
    EXPECT_EQ(info.lanConnectionSetting, 2);
    EXPECT_EQ(info.confirmWiredIf, 1);
    EXPECT_EQ(info.confirmWirelessIf, 0);
    EXPECT_EQ(info.confirmApIf, 1);
    EXPECT_EQ(info.confirmWired8021x, 0);
    EXPECT_EQ(info.changeableToWired, 0);
    EXPECT_EQ(info.changeableToWireless, 1);
    EXPECT_EQ(info.changeableToAp, 1);

    // Seven addresses of four bytes follow each other from byte 2: own address, mask, gateway at
    // 10, two DNS servers at 14 and 18, two WINS servers at 22 and 26.
    auto c5 = Page(128, {{0, 0x86}, {2, 192}, {3, 168}, {4, 1}, {5, 20}, {6, 255}, {9, 0},
                         {10, 192}, {13, 1}, {14, 8}, {17, 8}, {18, 9}, {22, 10}, {26, 11}});
    PutText(c5, 30, "SCANNER-0123456789");  // longer than the 16-byte field
    // Must be written after the name, whose last two characters run into byte 46, where the status
    // begins. No zero lies between the two, so the host name has to end by length: 18 characters
    // become 16.
    PutText(c5, 46, "Connected (100Mbps)");
    info.ApplyNetworkSettingsPage(c5);
    EXPECT_EQ(info.dhcp, 1);
    EXPECT_EQ(info.autoIp, 1);
    EXPECT_EQ(info.ipFilter, 1);
    EXPECT_EQ(std::vector<BYTE>(info.ipAddress, info.ipAddress + 4), (std::vector<BYTE>{192, 168, 1, 20}));
    EXPECT_EQ(info.subnetMask[0], 255);
    EXPECT_EQ(info.defaultGateway[3], 1);
    EXPECT_EQ(info.dnsServer1[3], 8);
    EXPECT_EQ(info.dnsServer2[0], 9);
    EXPECT_EQ(info.winsServer1[0], 10);
    EXPECT_EQ(info.winsServer2[0], 11);
    EXPECT_STREQ(info.hostName, "SCANNER-01234567");
    EXPECT_STREQ(info.networkStatus, "Connected (100Mbps)");

    // A short reply: what it does not carry reads as 0.
    info.ApplyNetworkSettingsPage(std::vector<BYTE>{0x04, 0, 10, 0, 0, 1});
    // Six bytes carry the address and nothing after it. The mask was 255 from the page before, so
    // a 0 shows that old settings are cleared and not mixed with the new address.
    EXPECT_EQ(info.ipAddress[0], 10);
    EXPECT_EQ(info.subnetMask[0], 0);
    EXPECT_STREQ(info.hostName, "");
    EXPECT_EQ(info.ipFilter, 0);
}

TEST(NetworkPagesTest, StationAndWiredAuthenticationPages) {
    CScannerInfo info = MakeInfo(74);
    // Several fields share a byte: the low nibble of 0x5B in byte 33 is channel 11, and 0x82 in
    // byte 37 is the certificate flag plus method 2. Bytes 40-43 form one number, 0x000186A0,
    // which is the speed of 100000.
    auto c4 = Page(236, {{32, 0xAD}, {33, 0x5B}, {34, 0xA4}, {36, 0x48}, {37, 0x82}, {38, 4}, {39, 5},
                         {40, 0}, {41, 0x01}, {42, 0x86}, {43, 0xA0}});
    PutText(c4, 0, "office-net");
    PutText(c4, 108, "user@example");
    PutText(c4, 140, "anon");
    info.ApplyNetworkConfigPage(c4, 0);
    EXPECT_STREQ(info.stationSsid, "office-net");
    EXPECT_EQ(info.intensity, 5);
    EXPECT_EQ(info.infrastructure, 1);
    EXPECT_EQ(info.adhoc, 1);
    EXPECT_EQ(info.communicationMode, 1);
    EXPECT_EQ(info.stationChannel, 11);
    EXPECT_EQ(info.authOpen, 1);
    EXPECT_EQ(info.authShare, 0);
    EXPECT_EQ(info.authWpaPsk, 1);
    EXPECT_EQ(info.authWpa2Eap, 1);
    EXPECT_EQ(info.encNone, 0);
    EXPECT_EQ(info.encWep64, 1);
    EXPECT_EQ(info.encAes, 1);
    EXPECT_EQ(info.encAesTkip, 0);
    EXPECT_EQ(info.enterpriseVerifyCertificate, 1);
    EXPECT_EQ(info.enterpriseAuthMethod, 2);
    EXPECT_EQ(info.currentAuthMethod, 4);
    EXPECT_EQ(info.currentEncryption, 5);
    EXPECT_EQ(info.communicationSpeed, 100000u);
    EXPECT_STREQ(info.stationUserId, "user@example");
    EXPECT_STREQ(info.anonymousId, "anon");
    EXPECT_EQ(info.wired8021xAuthMethod, 0);

    // The second argument picks the target. With 1, bytes 37 and 108 go to the wired 802.1X
    // fields, although they sit at the same offsets as the station's: 0x03 is method 3 without
    // certificate check.
    auto wired = Page(236, {{37, 0x03}});
    PutText(wired, 108, "wired-user");
    info.ApplyNetworkConfigPage(wired, 1);
    EXPECT_EQ(info.wired8021xVerifyCertificate, 0);
    EXPECT_EQ(info.wired8021xAuthMethod, 3);
    EXPECT_STREQ(info.wired8021xUserId, "wired-user");
    EXPECT_EQ(info.enterpriseAuthMethod, 2);  // the station page is not touched
    EXPECT_STREQ(info.stationSsid, "office-net");
}

TEST(NetworkPagesTest, SimpleApPageHasLeaseFieldsOnlyWithWirelessLan) {
    // Bytes 118-121 are 0x00015180, a lease period of 86400. The lease fields begin at byte 110,
    // exactly where the shorter form ends.
    auto c6 = Page(122, {{0, 6}, {1, 13}, {98, 192}, {101, 1}, {102, 255}, {106, 192}, {110, 192},
                         {113, 10}, {114, 192}, {117, 20}, {118, 0}, {119, 1}, {120, 0x51}, {121, 0x80}});
    PutText(c6, 2, "scanner-ap");
    CScannerInfo wireless = MakeInfo(78);
    ASSERT_EQ(wireless.NetworkSettingsExtraLength(), 122u);
    wireless.ApplyNetworkSettingsExtraPage(c6);
    EXPECT_EQ(wireless.apChannel, 6);
    EXPECT_EQ(wireless.apMaxChannel, 13);
    EXPECT_STREQ(wireless.apSsid, "scanner-ap");
    EXPECT_EQ(wireless.apIpAddress[0], 192);
    EXPECT_EQ(wireless.apSubnetMask[0], 255);
    EXPECT_EQ(wireless.leaseStart[3], 10);
    EXPECT_EQ(wireless.leaseEnd[3], 20);
    EXPECT_EQ(wireless.leasePeriod, 86400u);

    CScannerInfo wired = MakeInfo(67);
    ASSERT_EQ(wired.NetworkSettingsExtraLength(), 110u);
    // Gets the full 122 bytes although this model's page has 110. The lease fields stay 0, so the
    // model decides what is read and not the length of the reply.
    wired.ApplyNetworkSettingsExtraPage(c6);
    EXPECT_EQ(wired.apIpAddress[0], 192);
    EXPECT_EQ(wired.leaseStart[0], 0);
    EXPECT_EQ(wired.leasePeriod, 0u);
}

TEST(NetworkPagesTest, ProhibitedFlagsNeedTheirValidBits) {
    struct Case {
        int code;
        BYTE byte0;
        BYTE byte2;
        BOOL readOk;
        int wireless;
        int wired;
    };
    // Bit 7 stands for wireless and bit 6 for wired, and a flag counts only if it is set in both
    // bytes: 0xC0 with 0x00 gives neither. A failed read gives neither as well, and model 67 never
    // reports wireless.
    const Case cases[] = {
        {77, 0xC0, 0xC0, 1, 1, 1}, {77, 0xC0, 0x00, 1, 0, 0}, {77, 0x80, 0x80, 1, 1, 0},
        {77, 0x40, 0x40, 1, 0, 1}, {77, 0xC0, 0xC0, 0, 0, 0}, {67, 0xC0, 0xC0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        // Both start at 1, so an expected 0 means the method cleared the flag and did not just
        // leave it.
        info.wirelessProhibited = info.wiredProhibited = 1;
        info.ApplyAdditionalSupportFlagsPage(std::vector<BYTE>{c.byte0, 0, c.byte2, 0}, c.readOk);
        EXPECT_EQ(info.wirelessProhibited, c.wireless) << c.code;
        EXPECT_EQ(info.wiredProhibited, c.wired) << c.code;
    }
}

TEST(NetworkPagesTest, MacPage) {
    CScannerInfo info = MakeInfo(84);
    info.ApplyMacPage(std::vector<BYTE>{0, 6, 0x00, 0x80, 0x17, 0xAB, 0xCD, 0xEF});
    EXPECT_EQ(info.macPage[2], 0x00);
    EXPECT_EQ(info.macPage[7], 0xEF);
    // The second page is shorter than the first. Its two bytes replace the old ones and the rest
    // turns to 0, so no part of the earlier address is left behind.
    info.ApplyMacPage(std::vector<BYTE>{1, 2});
    EXPECT_EQ(info.macPage[1], 2);
    EXPECT_EQ(info.macPage[7], 0);
}

}  // namespace

}  // namespace c_scanner_info_pages_test
