/*
 * Tests a check of typed numbers against a range and the writing of a dated section to a stream.
 * WriteDateSection is called in two forms: without a time its output is checked only for shape,
 * since the date isn't known beforehand, and with a given std::tm it is compared character by
 * character.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/DialogHelpers.h"
#include "support/TempDir.h"

namespace dialog_helpers_test {
namespace {

TEST(DialogHelpersTest, IsNumberInRange) {
    struct Case {
        const char* text;
        int lower, upper;
        BOOL expected;
    };
    // Both bounds belong to the range. Signs, spaces and a decimal point are refused even if the
    // value would fit, as "-5" in -10 to 10 shows. Leading zeros don't count as excess digits, and
    // 2147483648 must not wrap to a negative int.
    const Case cases[] = {
        {"", 5, 1, TRUE},           {"-5", -10, 10, FALSE},  {"007", 0, 10, TRUE},
        {"11", 0, 10, FALSE},       {"10", 0, 10, TRUE},     {"0", 0, 10, TRUE},
        {"0", 1, 10, FALSE},        {" 5", 0, 10, FALSE},    {"5.0", 0, 10, FALSE},
        {"+5", 0, 10, FALSE},       {"2147483647", 0, 2147483647, TRUE},
        {"2147483648", 0, 2147483647, FALSE},
        {"99999999999999999999999", 0, 2147483647, FALSE},  // too many digits: out of range
        {"000000000000000000003", 0, 5, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumberInRange(c.text, c.lower, c.upper), c.expected) << c.text;
}

TEST(DialogHelpersTest, WriteDateSection) {
    TempDir dir;
    const std::string path = (dir.path() / "report.txt").string();
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(WriteDateSection(out));
    // Closing flushes the buffered text; the file has to be complete before it is read back.
    std::fclose(out);
    const std::string text = dir.Read("report.txt");
    ASSERT_EQ(text.rfind("<< Date >>\n", 0), 0u);
    // The header takes 11 characters and the ending 2, so 14 leaves at least one for the date and
    // keeps size() - 13 below from wrapping.
    ASSERT_GE(text.size(), 14u);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    const std::string date = text.substr(11, text.size() - 13);
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(date.find('\n'), std::string::npos);

    FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(WriteDateSection(in));  // a stream opened for reading only
    std::fclose(in);
    EXPECT_FALSE(WriteDateSection(nullptr));
}

TEST(DialogHelpersTest, WriteDateSectionLongForm) {
    struct Case {
        int year, month, day, weekday, hour, minute, second;
        const char* expected;  // the date line
    };
    const Case cases[] = {
        {2026, 12, 12, 6, 12, 21, 13, "Saturday, December 12, 2026, 12:21:13"},
        {2024, 3, 4, 1, 9, 7, 4, "Monday, March 4, 2024, 09:07:04"},  // no leading zero in the day, 24 hours
        {1999, 1, 31, 0, 23, 59, 0, "Sunday, January 31, 1999, 23:59:00"},
        {2000, 9, 1, 5, 0, 0, 59, "Friday, September 1, 2000, 00:00:59"},
    };
    TempDir dir;
    const std::string path = (dir.path() / "dated.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::tm time{};
        // tm_year counts from 1900 and tm_mon from 0, so December 2026 is stored as 126 and 11.
        // The weekday is passed in, with Sunday as 0, and must agree with the expected text.
        time.tm_year = c.year - 1900;
        time.tm_mon = c.month - 1;
        time.tm_mday = c.day;
        time.tm_wday = c.weekday;
        time.tm_hour = c.hour;
        time.tm_min = c.minute;
        time.tm_sec = c.second;
        // Mode "w" empties the file, so each case sees only its own section.
        FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(WriteDateSection(out, time));
        std::fclose(out);
        EXPECT_EQ(dir.Read("dated.txt"), std::string("<< Date >>\n") + c.expected + "\n\n");
    }
}

}  // namespace

}  // namespace dialog_helpers_test
