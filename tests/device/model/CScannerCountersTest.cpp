/*
 * Checks what CScannerCounters works out from its counters and the CScannerInfo bound to it: page
 * layout, due warnings, prompt ids, values to write and display texts. Most tests run a table,
 * building an info for a model code, binding it, setting counters and comparing. Bind takes the
 * address of the info, and later changes to that info show in the results, so it must outlive the
 * use of the counters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/model/CScannerCounters.h"
#include "device/model/ScannerInfoFixture.h"

namespace c_scanner_counters_test {
namespace {

// Plays the string table. An unexpected id comes back in brackets, such as [3201], so a wrong
// lookup is visible in the text.
std::string English(UINT id) {
    switch (id) {
    case 2002: return "%d (Caution %d)";
    case 2043: return "ON";
    case 2044: return "OFF";
    default: return "[" + std::to_string(id) + "]";
    }
}

TEST(CScannerCountersTest, RollerPageLayoutsByModelAndWarningSupport) {
    struct Case {
        int code;
        int wrnDsp;
        RollerPageLayout layout;
        size_t length;
    };
    // WrnDsp goes before the model: 33 and 37 both use the 18-byte layout with it, but without it
    // 33 has no page and 37 has three rollers. The layouts without flags take 8 bytes a roller,
    // hence 24 and 16.
    const Case cases[] = {
        {57, 1, RollerPageLayout::WithFlags, 18},    {33, 1, RollerPageLayout::WithFlags, 18},
        {37, 1, RollerPageLayout::WithFlags, 18},    {33, 0, RollerPageLayout::None, 0},
        {34, 0, RollerPageLayout::None, 0},          {37, 0, RollerPageLayout::ThreeRollers, 24},
        {43, 0, RollerPageLayout::ThreeRollers, 24}, {44, 0, RollerPageLayout::TwoRollers, 16},
        {1, 0, RollerPageLayout::TwoRollers, 16},    {85, 0, RollerPageLayout::TwoRollers, 16},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        info.WrnDsp = c.wrnDsp;
        CScannerCounters counters;
        counters.Bind(&info);
        EXPECT_EQ(counters.GetRollerPageLayout(), c.layout) << c.code;
        EXPECT_EQ(counters.RollerPageLength(), c.length) << c.code;
    }
}

TEST(CScannerCountersTest, RollerWarnings) {
    struct Case {
        const char* why;
        int code;
        int wrnDsp;
        int secondCounter;
        DWORD clean, cleanCaution, replace, replaceCaution, paperFeed, paperFeedCaution;
        DWORD cleanOff, replaceOff, paperFeedOff;
        int expected;
    };
    // The result adds 1 for clean, 2 for replace and 4 for paper feed, each due once its count
    // reaches its caution: 20 against 20 is due, 10 against 20 is not. With WrnDsp 0, a caution of
    // 0 is met by a count of 0, which gives 3. With WrnDsp 1, a zero caution silences clean and
    // replace but not paper feed, and the replace switch silences paper feed as well, turning 7
    // into 1.
    const Case cases[] = {
        {"nothing due", 57, 0, 1, 10, 20, 10, 20, 10, 20, 0, 0, 0, 0},
        {"clean due at its caution", 57, 0, 1, 20, 20, 10, 20, 0, 0, 0, 0, 0, 1},
        {"replace due", 57, 0, 1, 10, 20, 30, 20, 0, 1, 0, 0, 0, 2},
        {"caution 0 always due without switches", 57, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3},
        {"paper feed only for 37 and 38", 39, 0, 1, 0, 1, 0, 1, 5, 5, 0, 0, 0, 0},
        {"paper feed on 38", 38, 0, 1, 0, 1, 0, 1, 5, 5, 0, 0, 0, 4},
        {"paper feed needs the third counter", 38, 0, 0, 0, 1, 0, 1, 5, 5, 0, 0, 0, 0},
        {"switches: all due", 38, 1, 1, 30, 20, 30, 20, 30, 20, 0, 0, 0, 7},
        {"switches: caution 0 never due", 57, 1, 1, 30, 0, 30, 0, 0, 0, 0, 0, 0, 0},
        {"switches: clean switched off", 38, 1, 1, 30, 20, 30, 20, 30, 20, 1, 0, 0, 6},
        {"switches: replace off silences replace and paper feed", 38, 1, 1, 30, 20, 30, 20, 30, 20, 0, 1, 0, 1},
        {"switches: paper-feed switch is not consulted", 38, 1, 1, 0, 20, 0, 20, 30, 20, 0, 0, 1, 4},
        {"switches: paper-feed caution 0 is due", 37, 1, 1, 0, 20, 0, 20, 0, 0, 0, 0, 0, 4},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        info.WrnDsp = c.wrnDsp;
        // The paper-feed warning needs both this flag and model 37 or 38: with 5 against 5, model
        // 39 gives 0, and so does 38 without the flag.
        info.secondReplaceCounter = c.secondCounter;
        CScannerCounters counters;
        counters.Bind(&info);
        counters.afterCleanCount = c.clean;
        counters.cleanCaution = c.cleanCaution;
        counters.afterReplaceCount = c.replace;
        counters.replaceCaution = c.replaceCaution;
        counters.paperFeedCount = c.paperFeed;
        counters.paperFeedCaution = c.paperFeedCaution;
        counters.cleanWarningOff = c.cleanOff;
        counters.replaceWarningOff = c.replaceOff;
        counters.paperFeedWarningOff = c.paperFeedOff;
        EXPECT_EQ(counters.GetRollerWarnings(), c.expected) << c.why;
    }
    // Without a bound info there is no model to judge by, so nothing is due.
    CScannerCounters unbound;
    EXPECT_EQ(unbound.GetRollerWarnings(), 0);
}

TEST(CScannerCountersTest, ThirdCounterAndResetWording) {
    struct Case {
        int code;
        DWORD paperFeedCaution;
        int after;
        int secondCounterAfter;
        UINT clean, replace, paperFeed;
    };
    // The after column picks the group of ids, 3201 and up or 5188 and up. The replace prompt has
    // a variant for 37 and 38 while they keep the third counter: 3232 instead of 3202, and 5191
    // instead of 5189.
    const Case cases[] = {
        {38, 0, 0, 0, 3201, 3202, 3233},  // no paper-feed caution: two-roller wording
        {38, 0, 1, 0, 5188, 5189, 5190},
        {38, 500, 0, 1, 3201, 3232, 3233},
        {37, 500, 1, 1, 5188, 5191, 5190},
        {39, 0, 1, 1, 5188, 5189, 5190},  // only 37 and 38 lose the third counter
        {57, 0, 1, 1, 5188, 5189, 5190},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        info.hasAfterRollerCounters = c.after;
        CScannerCounters counters;
        counters.Bind(&info);
        counters.paperFeedCaution = c.paperFeedCaution;
        // Writes the flag back into the bound info. It must run before the prompts are asked for,
        // since the replace prompt depends on it: model 38 loses the flag with a paper-feed
        // caution of 0 and keeps it with 500.
        counters.UpdateSecondReplaceCounter();
        EXPECT_EQ(info.secondReplaceCounter, c.secondCounterAfter) << c.code;
        EXPECT_EQ(counters.CleanResetPromptId(), c.clean) << c.code;
        EXPECT_EQ(counters.ReplaceResetPromptId(), c.replace) << c.code;
        EXPECT_EQ(counters.PaperFeedResetPromptId(), c.paperFeed) << c.code;
    }
}

TEST(CScannerCountersTest, CounterWriteSendsWhatTheModelKeeps) {
    struct Case {
        int code;
        int secondCounter;
        DWORD flatbed;
        DWORD paperFeed;
        BOOL threeCautions;
    };
    // Model 37 sends the paper-feed count and 43 does not, though both have the third counter and
    // a paper-feed caution. HasPaperFeedCaution therefore does not tell whether the count is
    // written.
    const Case cases[] = {
        {12, 1, 22, 0, 0}, {13, 1, 22, 0, 0}, {25, 1, 22, 0, 0}, {28, 1, 22, 0, 0}, {55, 1, 22, 0, 0},
        {63, 1, 22, 0, 0}, {14, 1, 0, 0, 0},  {29, 1, 0, 0, 0},  {57, 1, 0, 0, 0},  {37, 1, 0, 55, 1},
        {38, 0, 0, 0, 1},  {43, 1, 0, 0, 1},  {44, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        info.secondReplaceCounter = c.secondCounter;
        CScannerCounters counters;
        counters.Bind(&info);
        // Five different inputs, so a value that lands in the wrong field is noticed. The
        // paper-feed count is still 0 in the counters here, which is why the table expects 0 where
        // 55 is not taken.
        const CounterWriteValues v = counters.SelectCounterWriteValues(11, 22, 33, 44, 55);
        EXPECT_EQ(v.systemCounter, 11u);
        EXPECT_EQ(v.flatbedCounter, c.flatbed) << c.code;
        EXPECT_EQ(v.afterCleanCount, 33u);
        EXPECT_EQ(v.afterReplaceCount, 44u);
        EXPECT_EQ(v.paperFeedCount, c.paperFeed) << c.code;
        EXPECT_EQ(counters.HasPaperFeedCaution(), c.threeCautions) << c.code;
        // A paper-feed count the write does not offer goes back as read.
        counters.paperFeedCount = 66;
        EXPECT_EQ(counters.SelectCounterWriteValues(11, 22, 33, 44, 55).paperFeedCount, c.paperFeed == 55 ? 55u : 66u)
            << c.code;
    }
}

TEST(CScannerCountersTest, Formatters) {
    CScannerInfo info = MakeInfo(38);
    CScannerCounters counters;
    counters.Bind(&info);
    counters.systemCounter = 123456;
    counters.flatbedCounter = 0;
    counters.afterCleanCount = 14999999;
    counters.cleanCaution = 1000000;
    counters.afterReplaceCount = 5;
    // The largest DWORD must print unsigned although the template says %d; read as signed it would
    // show as -1.
    counters.replaceCaution = 4294967295u;
    counters.paperFeedCount = 7;
    counters.paperFeedCaution = 8;
    EXPECT_EQ(counters.FormatSystemCounter(), "123456");
    EXPECT_EQ(counters.FormatFlatbedCounter(), "0");
    EXPECT_EQ(counters.FormatCleanCount(), "14999999");
    EXPECT_EQ(counters.FormatReplaceCount(), "5");
    EXPECT_EQ(counters.FormatPaperFeedCount(), "7");
    EXPECT_EQ(counters.FormatCleanCaution(), "1000000");
    EXPECT_EQ(counters.FormatReplaceCaution(), "4294967295");
    EXPECT_EQ(counters.FormatPaperFeedCaution(), "8");
    EXPECT_EQ(counters.FormatCleanCountWithCaution(English), "14999999 (Caution 1000000)");
    EXPECT_EQ(counters.FormatReplaceCountWithCaution(English), "5 (Caution 4294967295)");
    EXPECT_EQ(counters.FormatPaperFeedCountWithCaution(English), "7 (Caution 8)");
    // The placeholders are filled from left to right, count first and caution second, whatever the
    // wording around them.
    auto reworded = [](UINT id) { return id == 2002 ? std::string("Warnung bei %d: %d") : English(id); };
    EXPECT_EQ(counters.FormatPaperFeedCountWithCaution(reworded), "Warnung bei 7: 8");
    // Only %d is filled. The %s stays as plain text, the count goes into the one %d left and the
    // caution is dropped, so a bad translation cannot make the formatter read a number as a string
    // pointer.
    auto broken = [](UINT id) { return id == 2002 ? std::string("%s (Caution %d)") : English(id); };
    EXPECT_EQ(counters.FormatCleanCountWithCaution(broken), "%s (Caution 14999999)");
    // The argument is the "warning off" value, so 1 reads OFF.
    EXPECT_EQ(counters.FormatWarningSwitch(1, English), "OFF");
    EXPECT_EQ(counters.FormatWarningSwitch(0, English), "ON");

    // The formatters look at the info on each call, so clearing valid after binding empties the
    // texts even though the counters still hold numbers.
    info.valid = 0;
    EXPECT_EQ(counters.FormatSystemCounter(), "");
    EXPECT_EQ(counters.FormatCleanCountWithCaution(English), "");
    EXPECT_EQ(counters.FormatWarningSwitch(1, English), "");
    CScannerCounters unbound;
    EXPECT_EQ(unbound.FormatPaperFeedCaution(), "");
}

}  // namespace

}  // namespace c_scanner_counters_test
