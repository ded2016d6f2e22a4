// Identification keeps which identity pages it really read: a page that
// fails, or comes short, is known as unread whatever its fields hold, and
// every identification starts again from nothing read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/ReportCommandResult.h"

namespace {

class IdentityPages : public ModelRoad {};

struct Flags {
    BOOL deviceClass, capabilities, firmware, board, paperDetectSize, buzzer;
    bool operator==(const Flags&) const = default;
};

Flags FlagsOf(const CScannerInfo& info) {
    return {info.deviceClassRead,  info.capabilityPageRead,  info.firmwarePageRead,
            info.boardPageRead,    info.paperDetectSizeRead, info.buzzerRead};
}

void PrintTo(const Flags& f, std::ostream* os) {
    *os << "{class " << f.deviceClass << ", capabilities " << f.capabilities << ", firmware " << f.firmware
        << ", board " << f.board << ", paper size " << f.paperDetectSize << ", buzzer " << f.buzzer << "}";
}

TEST_F(IdentityPages, PagesThatFailOrComeShortAreKnownAsUnread) {
    struct Page {
        BYTE opcode;
        BYTE dataType;
    };
    struct Case {
        const char* name;
        int profile;
        std::vector<Page> failing;
        size_t shortTransfer;  // every reply stops after this many bytes (0: whole)
        Flags expected;
    };
    const std::vector<Case> cases = {
        {"model 12, nothing fails", 12, {}, 0, {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE}},
        // Its family asks paper size and buzzer also without the board page.
        {"model 12, board page", 12, {{0xE0, 0x81}}, 0, {TRUE, TRUE, TRUE, FALSE, TRUE, TRUE}},
        {"model 12, firmware versions", 12, {{0xE0, 0x83}}, 0, {TRUE, TRUE, FALSE, TRUE, TRUE, TRUE}},
        {"model 12, capability page", 12, {{0x28, 0x93}}, 0, {TRUE, FALSE, TRUE, TRUE, TRUE, TRUE}},
        {"model 12, device class", 12, {{0xE0, 0xA2}}, 0, {FALSE, TRUE, TRUE, TRUE, TRUE, TRUE}},
        {"model 12, paper size and buzzer",
         12,
         {{0xE0, 0x8A}, {0xE0, 0xA1}},
         0,
         {TRUE, TRUE, TRUE, TRUE, FALSE, FALSE}},
        // Two-byte and one-byte pages come whole; the longer ones do not.
        {"model 12, every reply cut to 10 bytes", 12, {}, 10, {TRUE, FALSE, FALSE, FALSE, TRUE, TRUE}},
        {"model 57, nothing fails", 57, {}, 0, {FALSE, TRUE, TRUE, TRUE, FALSE, TRUE}},
        // Without the board page its family does not ask the buzzer.
        {"model 57, board page", 57, {{0xE0, 0x81}}, 0, {FALSE, TRUE, TRUE, FALSE, FALSE, FALSE}},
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
            if (c.shortTransfer) scanner.Faults().ShortTransfer(c.shortTransfer, 1000);
        }));
        EXPECT_EQ(info.modelCode, c.profile);
        EXPECT_EQ(FlagsOf(info), c.expected);
    }
}

TEST_F(IdentityPages, ValuesTheDialogsStoreAreTheScannersFromThenOn) {
    CScannerInfo info;
    info.SetBuzzer(3);
    info.SetPaperDetectSize(1);
    info.SetCompatibleIds(14, 17);
    EXPECT_EQ(FlagsOf(info), (Flags{TRUE, FALSE, FALSE, FALSE, TRUE, TRUE}));
}

}  // namespace
