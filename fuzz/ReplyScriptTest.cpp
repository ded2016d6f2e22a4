// The reply script of the scanner targets: what the recorder writes reads
// back as the replies it was written from, at every length a read may
// have, and the scripts written before longer reads could be scripted read
// as they always have.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ReplyScript.h"

namespace reply_script_test {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ReplyScriptTest, ReadsOfEveryLengthAreScriptedWhole) {
    // Up to a flash image's 256 KiB, read in one transfer.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{0xFFFE}, std::size_t{0xFFFF},
                                     std::size_t{0x10000}, std::size_t{256 * 1024}}) {
        SCOPED_TRACE(length);
        std::vector<BYTE> reply(length);
        for (std::size_t i = 0; i < length; ++i) reply[i] = static_cast<BYTE>(i * 7 + i / 251);
        std::string bytes;
        ReplyScript::PutLook(bytes, DeviceLook{});
        ReplyScript::PutReply(bytes, sti::kStatusGood, sti::Direction::In, reply);
        ReplyScript::PutReply(bytes, sti::kStatusBusy, sti::Direction::None, {});

        ReplyScript script(Bytes(bytes));
        std::vector<BYTE> data(length + 16, 0xEE);
        const sti::TargetResult read = script.Answer(sti::Direction::In, data);
        EXPECT_TRUE(read.answered);
        EXPECT_EQ(read.status, sti::kStatusGood);
        ASSERT_EQ(read.transferred, length);
        EXPECT_TRUE(std::equal(reply.begin(), reply.end(), data.begin()));
        // The next command gets the next reply.
        const sti::TargetResult next = script.Answer(sti::Direction::None, {});
        EXPECT_TRUE(next.answered);
        EXPECT_EQ(next.status, sti::kStatusBusy);
        EXPECT_FALSE(script.Answer(sti::Direction::None, {}).answered);
    }
}

TEST(ReplyScriptTest, AScriptOfShortReadsReadsAsItAlwaysHas) {
    // USB look, no option unit; a read of 3 bytes; a write; a read whose
    // length runs past the script's end brings what there is.
    const std::string bytes("\x01\x00" "\x00\x03\x00" "abc" "\x00" "\x00\x10\x00" "xy", 14);
    ReplyScript script(Bytes(bytes));
    EXPECT_EQ(script.Look().hardwareConfiguration, static_cast<DWORD>(STI_HW_CONFIG_USB));
    std::vector<BYTE> data(8, 0);
    sti::TargetResult r = script.Answer(sti::Direction::In, data);
    ASSERT_EQ(r.transferred, 3u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 3), "abc");
    std::vector<BYTE> out(4, 0);
    r = script.Answer(sti::Direction::Out, out);
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.transferred, 4u);
    r = script.Answer(sti::Direction::In, data);
    ASSERT_EQ(r.transferred, 2u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 2), "xy");
    EXPECT_EQ(script.CommandsAnswered(), 3);
}

}  // namespace

}  // namespace reply_script_test
