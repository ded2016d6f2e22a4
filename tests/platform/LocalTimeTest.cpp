/*
 * Sets TZ row by row and checks that LocalTimeOf converts a fixed moment by the zone in force at
 * the call, not by one kept from an earlier row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/LocalTime.h"

namespace local_time_test {
namespace {

TEST(LocalTimeTest, FollowsTheTimeZoneSetAtTheTime) {
    const char* old = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    struct Case {
        const char* zone;
        std::time_t time;
        int year, month, day, hour, minute, second, weekday, yearDay, dst;
    };
    // POSIX zones count hours west of UTC, so JST-9 is nine hours ahead: 22:13:20 on the 14th
    // becomes 07:13:20 on the 15th, and weekday and yearDay move on by one.
    const Case cases[] = {
        {"UTC0", 1700000000, 2023, 11, 14, 22, 13, 20, 2, 317, 0},
        {"JST-9", 1700000000, 2023, 11, 15, 7, 13, 20, 3, 318, 0},  // over midnight into the next day
        {"EST5EDT,M3.2.0,M11.1.0", 1700000000, 2023, 11, 14, 17, 13, 20, 2, 317, 0},
        {"EST5EDT,M3.2.0,M11.1.0", 1690000000, 2023, 7, 22, 0, 26, 40, 6, 202, 1},  // summer time
        {"UTC0", 1690000000, 2023, 7, 22, 4, 26, 40, 6, 202, 0},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        const std::tm t = LocalTimeOf(c.time);
        EXPECT_EQ(t.tm_year + 1900, c.year) << c.zone;
        EXPECT_EQ(t.tm_mon + 1, c.month) << c.zone;
        EXPECT_EQ(t.tm_mday, c.day) << c.zone;
        EXPECT_EQ(t.tm_hour, c.hour) << c.zone;
        EXPECT_EQ(t.tm_min, c.minute) << c.zone;
        EXPECT_EQ(t.tm_sec, c.second) << c.zone;
        EXPECT_EQ(t.tm_wday, c.weekday) << c.zone;
        EXPECT_EQ(t.tm_yday, c.yearDay) << c.zone;
        EXPECT_EQ(t.tm_isdst, c.dst) << c.zone;
    }
    if (saved) setenv("TZ", saved->c_str(), 1);
    else unsetenv("TZ");
    // Has the C library take up the zone just restored.
    tzset();
}

}  // namespace

}  // namespace local_time_test
