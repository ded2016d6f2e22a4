// Transfers and option-unit reads whose reply came short: refused as a
// failed command, never handed on with zeros where data did not arrive.
#include <gtest/gtest.h>

#include "TransferFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/MemoryCommands.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/readwrite/ShortReplyTable.h"

namespace short_reply_test {
namespace {

using S = ShortStyle;
using O = Outputs;

class TransferShortReplies : public TransferLayer {};

TEST_F(TransferShortReplies, ImageMemoryAndFlashReads) {
    const SCAN_WINDOW window = GreyWindow(0, 100, 1, 1);  // 100 x 100 grey: 10000 bytes
    ASSERT_EQ(SetScanWindow(0, 0, &window), 1);
    ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    CheckShortReplies(*scanner, {
        {"ReadPixelSize", S::Reported, 12,
         [](O& o, int) { return ReadPixelSize(0, 0, o.Take<PIXEL_SIZE>(), 0); }},
        {"GetPlateState", S::Reported, 1,
         [](O& o, int) { return GetPlateState(0, 0, o.Take<int>(), o.Take<int>()); }},
        {"ReadDeskewInfo", S::Reported, 408,
         [](O& o, int) { return ReadDeskewInfo(0, 0, 408, o.Take(408), 0); }, true},
        {"ReadScannerMemory", S::Reported, 4096,
         [](O& o, int) { return ReadScannerMemory(0, 0, 0x1000, o.Take(4096), 4096, 0); }, true},
        {"ReadFlashData", S::Reported, 256,
         [](O& o, int) { return ReadFlashData(0, 0, 0x820000, 256, o.Take(256)); }, true},
        {"ReadFlashData32", S::Reported, 256,
         [](O& o, int) { return ReadFlashData32(0, 0, 0x80820000, 256, o.Take(256)); }, true},
        {"ReadShadingPlane of 300 dpi", S::Reported, 0x2880,
         [](O& o, int) { return ReadShadingPlane(0, 0, o.Take(0x2880), 0, 1); }, true},
    });
}

// An image read that completes GOOD with fewer bytes than it asked for lost
// data on the way: refused. The end of a scanned page comes as CHECK
// CONDITION with sense key 0 and fewer bytes: that is no failure.
TEST_F(TransferShortReplies, ImageReadsShortOnlyAtTheEndOfAPage) {
    const SCAN_WINDOW window = GreyWindow(0, 100, 1, 1);
    ASSERT_EQ(SetScanWindow(0, 0, &window), 1);
    ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    std::vector<BYTE> page(16384);
    {
        ScriptedMessages messages;
        messages.Expect(kShortReplyText);
        // The driver reports one byte fewer than moved: GOOD, but short.
        WireLog::Get().SetTamper([](WireReply& reply) {
            const auto& cdb = reply.command.cdb;
            if (cdb.size() > 2 && cdb[0] == 0x28 && cdb[2] == 0 && reply.actual != nullptr)
                *reply.actual -= 1;
        });
        EXPECT_EQ(ReadImageBlock(0, 0, 100, page.data(), 0, 0), 0);
        WireLog::Get().SetTamper(nullptr);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_EQ(CmdGetTransferredLength(), 99u);
    }
    ScriptedMessages none;
    ASSERT_EQ(ReadImageBlock(0, 0, 8092, page.data(), 0, 0), 1);
    EXPECT_EQ(ReadImageBlock(0, 0, 4096, page.data() + 8192, 0, 0), 1);
    EXPECT_EQ(CmdGetTransferredLength(), 1808u);
}

TEST_F(TransferShortReplies, OptionUnitReads) {
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    CheckShortReplies(*scanner, {
        {"GetOptionUnitStatus", S::Quiet, 8,
         [](O& o, int q) { return GetOptionUnitStatus(0, 0, o.Take(4), o.Take(), nullptr, q); }},
        {"GetOptionUnitSleepTime", S::Reported, 2,
         [](O& o, int) { return GetOptionUnitSleepTime(0, 0, o.Take()); }},
        {"GetOptionUnitButton", S::Reported, 1,
         [](O& o, int) { return GetOptionUnitButton(0, 0, o.Take<int>()); }},
        {"GetOptionUnitLedState", S::Reported, 1,
         [](O& o, int) { return GetOptionUnitLedState(0, 0, o.Take()); }},
        {"GetOptionUnitConnected", S::Silent, 1, [](O& o, int) {
             // No outputs: the answer "attached" stands for them.
             int* attached = o.Take<int>();
             const int result = GetOptionUnitConnected(0, 0);
             if (result != 0) *attached = result;
             return result;
         }},
    });
}

// The power-off time is set to its default before the read, as on any
// failure; a short reply leaves that default, and its status word says so.
TEST_F(TransferShortReplies, OptionUnitPowerOffTimeAndStatusWord) {
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    BYTE minutes = 77;
    {
        ScriptedMessages messages;
        messages.Expect(kShortReplyText);
        scanner->Faults().ShortTransfer(1);
        EXPECT_EQ(GetOptionUnitPowerOffTime(0, 0, &minutes), 0);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_EQ(minutes, 30);
    }
    ScriptedMessages none;
    DWORD word = 0;
    BYTE errors[4] = {};
    scanner->Faults().ShortTransfer(7);
    EXPECT_EQ(GetOptionUnitStatus(0, 0, errors, nullptr, &word, 1), 0);
    EXPECT_EQ(word, 0x104u);
    scanner->Faults().ShortTransfer(8);
    EXPECT_EQ(GetOptionUnitStatus(0, 0, errors, nullptr, &word, 1), 1);
    EXPECT_EQ(word, 0u);
}

}  // namespace

}  // namespace short_reply_test
