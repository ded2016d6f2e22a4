// Copying a text into a byte buffer of the dialog layer's calls (window
// texts, tab labels): cut to fit with its terminator, never inside a
// character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Utf8Cut.h"

namespace utf8_cut_test {
namespace {

TEST(Utf8CopyCut, CopiesWholeCharactersThatFitAndTerminates) {
    struct Case {
        const char* text;
        size_t size;
        const char* copied;
    };
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"abc", 4, "abc"},            // exactly the room for the terminator
        {"abc", 3, "ab"},
        {"x\xC3\xA4", 3, "x"},        // a two-byte character would be split
        {"x\xC3\xA4", 4, "x\xC3\xA4"},
        {"a\xE2\x82\xAC", 4, "a"},    // a three-byte character, one byte short
        {"a\xE2\x82\xAC", 5, "a\xE2\x82\xAC"},
        {"\xC3\xA4", 2, ""},          // nothing fits before the terminator
        {"", 4, ""},
        {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.size));
        char buffer[8];
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(Utf8CopyCut(buffer, c.size, c.text), std::strlen(c.copied));
        EXPECT_STREQ(buffer, c.copied);
        if (c.size < sizeof buffer) {
            EXPECT_EQ(buffer[c.size], 'z');  // nothing written past the size
        }
    }
    char untouched[2] = {'z', 'z'};
    EXPECT_EQ(Utf8CopyCut(untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched[0], 'z');
}

}  // namespace

}  // namespace utf8_cut_test
