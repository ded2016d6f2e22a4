/*
 * Writes 16-, 24- and 32-bit numbers side by side, checks the nine bytes they make, then reads the
 * numbers back from the same offsets.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/BigEndian.h"

namespace big_endian_test {
TEST(BigEndian, FieldsRoundTripMostSignificantByteFirst) {
    std::array<std::uint8_t, 9> buf{};
    be::Put16(buf.data(), 0xBEEF);
    // Starts right after the two bytes of Put16.
    be::Put24(buf.data() + 2, 0x123456);
    be::Put32(buf.data() + 5, 0xFEDCBA98);
    EXPECT_EQ(buf, (std::array<std::uint8_t, 9>{0xBE, 0xEF, 0x12, 0x34, 0x56, 0xFE, 0xDC, 0xBA, 0x98}));
    EXPECT_EQ(be::Get16(buf.data()), 0xBEEF);
    EXPECT_EQ(be::Get24(buf.data() + 2), 0x123456u);
    EXPECT_EQ(be::Get32(buf.data() + 5), 0xFEDCBA98u);
}

}  // namespace big_endian_test
