// The 24-bit flash commands and the address bits their field cannot carry:
// such an address is refused before anything is sent, never masked onto
// another part of the flash; the upper window's form (bit 31 alone) reaches
// the flash by its low 24 bits.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CommandLayerFixture.h"
#include "device/commands/FlashCommands.h"
#include "platform/BigEndian.h"

namespace flash_address_test {
namespace {

using FlashAddress = CommandLayer;

// The flash commands (vendor read 0x96, write 0xA9) sent since the last Clear.
std::vector<WireCommand> FlashCommandsSent() {
    std::vector<WireCommand> sent;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 5 && (c.cdb[0] == 0xE0 || c.cdb[0] == 0xE1) && (c.cdb[2] == 0x96 || c.cdb[2] == 0xA9))
            sent.push_back(c);
    return sent;
}

TEST_F(FlashAddress, AddressBitsTheFieldCannotCarryAreRefusedBeforeAnythingIsSent) {
    ASSERT_EQ(Attach(42), 0);
    const std::vector<BYTE> marker = {1, 2, 3, 4};
    std::vector<BYTE> read(4);
    const struct {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"write, bit 24 (masked it would land on 0x740000)",
         [&] { return WriteFlashData(0, 0, 0x01740000, 4, marker.data()); }},
        {"write, bits 24-30", [&] { return WriteFlashData(0, 0, 0x7F740000, 4, marker.data()); }},
        {"write, bit 31 and bit 24", [&] { return WriteFlashData(0, 0, 0x81740000, 4, marker.data()); }},
        {"read, bit 28", [&] { return ReadFlashData(0, 0, 0x10740000, 4, read.data()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WireLog::Get().Clear();
        ScriptedMessages messages;
        messages.Expect("");
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(messages.pending(), 0u);
        EXPECT_TRUE(FlashCommandsSent().empty());
    }
    // Nothing reached the area the masked address names.
    ASSERT_EQ(ReadFlashData(0, 0, 0x740000, 4, read.data()), 1);
    EXPECT_NE(read, marker);
}

TEST_F(FlashAddress, UpperWindowReachesTheFlashByItsLow24Bits) {
    ASSERT_EQ(Attach(57), 0);
    const std::vector<BYTE> marker = {9, 8, 7, 6};
    WireLog::Get().Clear();
    ASSERT_EQ(WriteFlashData(0, 0, 0x80820000, 4, marker.data()), 1);
    const auto sent = FlashCommandsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(be::Get24(sent[0].cdb.data() + 3), 0x820000u);
    std::vector<BYTE> read(4);
    ASSERT_EQ(ReadFlashData(0, 0, 0x820000, 4, read.data()), 1);
    EXPECT_EQ(read, marker);
    ASSERT_EQ(ReadFlashData(0, 0, 0x80820000, 4, read.data()), 1);
    EXPECT_EQ(read, marker);
}

}  // namespace

}  // namespace flash_address_test
