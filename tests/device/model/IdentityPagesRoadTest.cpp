// Identification keeps which pages it really read, the identity pages and
// the network pages: a page that fails is known as unread whatever its
// fields hold, and every identification starts again from nothing read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/VendorReadCommands.h"
#include "platform/BigEndian.h"

namespace identity_pages_road_test {
namespace {

class IdentityPages : public ModelRoad {};

using Flag = BOOL CScannerInfo::*;
constexpr Flag kClass = &CScannerInfo::deviceClassRead;
constexpr Flag kCapabilities = &CScannerInfo::capabilityPageRead;
constexpr Flag kFirmware = &CScannerInfo::firmwarePageRead;
constexpr Flag kBoard = &CScannerInfo::boardPageRead;
constexpr Flag kPaperSize = &CScannerInfo::paperDetectSizeRead;
constexpr Flag kBuzzer = &CScannerInfo::buzzerRead;
constexpr Flag kMac = &CScannerInfo::macPageRead;
constexpr Flag kLan = &CScannerInfo::lanCapabilitiesRead;
constexpr Flag kWired = &CScannerInfo::wiredSettingsRead;
constexpr Flag kWired8021x = &CScannerInfo::wired8021xRead;
constexpr Flag kStation = &CScannerInfo::stationSettingsRead;
constexpr Flag kAp = &CScannerInfo::apSettingsRead;
constexpr Flag kProhibited = &CScannerInfo::prohibitedFlagsRead;
// Every flag with its name: a case lists the flags it expects set.
constexpr struct {
    Flag flag;
    const char* name;
} kAllFlags[] = {
    {kClass, "device class"}, {kCapabilities, "capabilities"}, {kFirmware, "firmware"},
    {kBoard, "board"},        {kPaperSize, "paper size"},      {kBuzzer, "buzzer"},
    {kMac, "MAC"},            {kLan, "LAN capabilities"},      {kWired, "wired"},
    {kWired8021x, "802.1X"},  {kStation, "station"},           {kAp, "simple AP"},
    {kProhibited, "prohibited"},
};

TEST_F(IdentityPages, PagesThatFailAreKnownAsUnread) {
    struct Page {
        BYTE opcode;
        BYTE dataType;
    };
    struct Case {
        const char* name;
        int profile;
        std::vector<Page> failing;
        std::vector<Flag> read;  // every other flag is clear
    };
    const std::vector<Case> cases = {
        {"model 12, nothing fails", 12, {}, {kClass, kCapabilities, kFirmware, kBoard, kPaperSize, kBuzzer, kMac}},
        // Its family asks paper size and buzzer also without the board page.
        {"model 12, board page", 12, {{0xE0, 0x81}}, {kClass, kCapabilities, kFirmware, kPaperSize, kBuzzer, kMac}},
        {"model 12, firmware versions", 12, {{0xE0, 0x83}}, {kClass, kCapabilities, kBoard, kPaperSize, kBuzzer, kMac}},
        {"model 12, capability page", 12, {{0x28, 0x93}}, {kClass, kFirmware, kBoard, kPaperSize, kBuzzer, kMac}},
        {"model 12, device class", 12, {{0xE0, 0xA2}}, {kCapabilities, kFirmware, kBoard, kPaperSize, kBuzzer, kMac}},
        {"model 12, paper size and buzzer", 12, {{0xE0, 0x8A}, {0xE0, 0xA1}}, {kClass, kCapabilities, kFirmware, kBoard, kMac}},
        {"model 57, nothing fails", 57, {}, {kCapabilities, kFirmware, kBoard, kBuzzer, kMac}},
        // Without the board page its family does not ask the buzzer.
        {"model 57, board page", 57, {{0xE0, 0x81}}, {kCapabilities, kFirmware, kMac}},
        // A LAN scanner reads its network pages too.
        {"model 74, nothing fails", 74, {},
         {kCapabilities, kFirmware, kBoard, kMac, kLan, kWired, kWired8021x, kStation, kAp, kProhibited}},
        {"model 74, MAC address and wired settings", 74, {{0xE0, 0xC0}, {0xE0, 0xC5}},
         {kCapabilities, kFirmware, kBoard, kLan, kWired8021x, kStation, kAp, kProhibited}},
        {"model 74, connection and interfaces", 74, {{0xE0, 0xC1}},
         {kCapabilities, kFirmware, kBoard, kMac, kWired, kWired8021x, kStation, kAp, kProhibited}},
        {"model 74, 802.1X and station settings", 74, {{0xE0, 0xC4}},
         {kCapabilities, kFirmware, kBoard, kMac, kLan, kWired, kAp, kProhibited}},
        {"model 74, simple AP settings", 74, {{0xE0, 0xC6}},
         {kCapabilities, kFirmware, kBoard, kMac, kLan, kWired, kWired8021x, kStation, kProhibited}},
        {"model 74, prohibited flags", 74, {{0xE0, 0xD0}},
         {kCapabilities, kFirmware, kBoard, kMac, kLan, kWired, kWired8021x, kStation, kAp}},
    };
    // One object for every case: what an earlier identification read must
    // not count for the next.
    CScannerInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(IdentifyWithFaults(info, c.profile, [&c](emu::ScannerEmulator& scanner) {
            for (const Page& page : c.failing)
                scanner.Faults().CheckConditionOnPage(page.opcode, page.dataType,
                                                      emu::SenseData{.key = 0x4, .asc = 0x44});
        }));
        EXPECT_EQ(info.modelCode, c.profile);
        for (const auto& f : kAllFlags) {
            const bool read = std::find(c.read.begin(), c.read.end(), f.flag) != c.read.end();
            EXPECT_EQ(info.*f.flag, read ? TRUE : FALSE) << f.name;
        }
    }
}

// The product identification of code 30 is the one code 28 (and, by its
// class, 29) answers with: only the device-class page tells which machine
// is attached. Without the page it is no known model, never taken for one
// whose pages and flash layouts are another's; a scanner whose own code its
// product identification gives keeps that code without the page.
TEST_F(IdentityPages, AProductIdentificationOnlyTheClassTellsApartNeedsThePage) {
    struct Case {
        const char* name;
        int profile;
        std::function<void(emu::ScannerEmulator&)> arm;
        BOOL identified;
        int code;  // when identified
    };
    const emu::SenseData refused{.key = 0x4, .asc = 0x44};
    const std::vector<Case> cases = {
        {"28, nothing fails", 28, [](emu::ScannerEmulator&) {}, 1, 28},
        {"28, class page refused", 28,
         [&](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE0, 0xA2, refused, 1); }, 0, 0},
        {"28, class page one byte short", 28,
         [](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(0xE0, 0xA2, {31}, 1); }, 0, 0},
        // An unknown class is still a page read: code 30 is 28 under its own name.
        {"28, class page garbled", 28,
         [](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(0xE0, 0xA2, {0xFF, 0xFF}, 1); }, 1, 28},
        {"12, class page refused", 12,
         [&](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE0, 0xA2, refused, 1); }, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        auto scanner = AddProfile(c.profile);
        DeviceRecord records[MAX_DEVICES];
        ASSERT_TRUE(scanner && Enumerate(records) == 1 && DevOpen(&records[0]) == 0);
        c.arm(*scanner);
        messages->AllowAny(IDOK);
        CScannerInfo info;
        PollingInProgress = 1;
        EXPECT_EQ(info.Identify(records[0], 0), c.identified);
        PollingInProgress = 0;
        scanner->Faults().Clear();
        EXPECT_EQ(info.valid, c.identified);
        if (c.identified) {
            EXPECT_EQ(info.modelCode, c.code);
        }
    }
}

// The memory layout (codes 57-85) is known as read only when it came whole
// and sound; refused, short or garbled (every byte 0xFF), the object holds
// no address or size of it, not even one an earlier identification read.
TEST_F(IdentityPages, AMemoryLayoutNotReadLeavesNoMapBehind) {
    constexpr BYTE kMemoryLayoutPage = 0x97;
    struct Case {
        const char* name;
        int profile;
        int fault;  // 0 none, 1 refused, 2 short, 3 garbled
        bool read;
    };
    const Case cases[] = {
        {"model 62, sound", 62, 0, true},   {"model 62, refused", 62, 1, false},
        {"model 77, sound", 77, 0, true},   {"model 77, garbled", 77, 3, false},
        {"model 57, sound", 57, 0, true},   {"model 57, short", 57, 2, false},
        {"model 85, sound", 85, 0, true},   {"model 55, without the page", 55, 0, false},
    };
    CScannerInfo info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(IdentifyWithFaults(info, c.profile, [&c](emu::ScannerEmulator& scanner) {
            if (c.fault == 1)
                scanner.Faults().CheckConditionOnPage(0xE0, kMemoryLayoutPage, emu::SenseData{.key = 0x4, .asc = 0x44});
            if (c.fault == 2)
                scanner.Faults().ReplaceReplyOnPage(0xE0, kMemoryLayoutPage, std::vector<BYTE>(16, 0x12));
            if (c.fault == 3)
                scanner.Faults().ReplaceReplyOnPage(0xE0, kMemoryLayoutPage, std::vector<BYTE>(64, 0xFF));
        }));
        EXPECT_EQ(info.memoryLayoutRead, c.read ? TRUE : FALSE);
        // The page as the scanner holds it, read again without the fault.
        BYTE page[64] = {};
        DWORD want[8] = {};
        if (c.read) {
            ASSERT_EQ(GetMemoryLayout(info.hostAdapterId, info.targetId, page, 1), 1);
            for (size_t i = 0; i < 8; ++i) want[i] = be::Get32(page + 4 * i);
            if (c.profile >= 62 && c.profile <= 83) {
                want[2] = want[0];
                want[3] = want[1];
            }
            EXPECT_NE(want[0] | want[1], 0u) << "the scanner maps nothing: no map to tell apart";
        }
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(info.memoryMap[i], want[i]) << "entry " << i;
    }
}

}  // namespace

}  // namespace identity_pages_road_test
