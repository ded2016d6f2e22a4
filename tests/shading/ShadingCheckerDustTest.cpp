// The checker's dust test on small lines: deviations in per cent of the
// median, the largest kept by size with the first of equal size winning,
// the threshold on the absolute deviation, the graph values and the
// dust-information text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shading/ShadingDustCheck.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_checker_dust_test {
namespace {

// Checks the dust search on hand-made lines of three or four pixels, with no scanner or dialog
// involved. Check puts one Line into a chosen channel, fills the others with a flat line and runs
// CheckShadingDust, so a finding outside the chosen channel shows up as a mix-up of channels. The
// tests go from the single deviation to the per-channel result, then to the graph values and
// finally to the text, both as a string and as a file. Expected graph values in the table test are
// derived from DustDeviation, which the first test pins down separately.
struct Line {
    std::vector<WORD> coefficient;
    std::vector<WORD> median;
};

// Channel `k` carries `line`; every other channel a flat line of 100.
ShadingDustResult Check(int k, const Line& line, int pixels, int threshold) {
    // 64 entries are more than the pixels checked here, so no flat channel runs short and gets
    // read as zeros, which would count as -100 % dust.
    static const std::vector<WORD> flat(64, 100);
    ShadingDustInput coefficients;
    ShadingDustInput medians;
    for (size_t c = 0; c < kDustChannels; ++c) {
        coefficients[c] = flat;
        medians[c] = flat;
    }
    coefficients[static_cast<size_t>(k)] = line.coefficient;
    medians[static_cast<size_t>(k)] = line.median;
    ShadingDustResult result;
    CheckShadingDust(coefficients, medians, pixels, threshold, result);
    return result;
}

}  // namespace

TEST(ShadingCheckerDust, DeviationTruncatesTowardZeroAndSparesAZeroMedian) {
    const struct {
        // The division comes last and drops the fraction: (341 - 511) * 100 / 511 = -17000 / 511 =
        // -33.27, giving -33. A median of 0 gives 0 whatever the coefficient, so there is no
        // division by zero.
        int c, m, d;
    } cases[] = {{150, 100, 50}, {50, 100, -50}, {88, 100, -12}, {1023, 511, 100}, {341, 511, -33},
                 {65535, 32767, 100}, {7, 0, 0}, {0, 0, 0}, {101, 3, 3266}};
    for (const auto& c : cases) EXPECT_EQ(DustDeviation(c.c, c.m), c.d) << c.c << "/" << c.m;
}

TEST(ShadingCheckerDust, LargestDeviationCountsAndListsPerChannel) {
    const struct {
        const char* name;
        int channel;
        Line line;
        int threshold;
        // maxDeviation keeps its sign although size decides. maxPixel counts from 1, leaving 0 to
        // mean that no pixel deviates, whereas the pixels list counts from 0.
        int maxDeviation, maxPixel, count;
        std::vector<int> pixels, deviations;
    } cases[] = {
        {"+30 then -30: the first stays", 0, {{100, 130, 100, 70}, {100, 100, 100, 100}}, 30, 30, 2, 2, {1, 3},
         {30, -30}},
        {"below the median counts alike", 4, {{100, 40, 100, 100}, {100, 100, 100, 100}}, 50, -60, 2, 1, {1}, {-60}},
        {"all zero: no pixel", 2, {{5, 5, 5, 5}, {5, 5, 5, 5}}, 50, 0, 0, 0, {}, {}},
        {"threshold 0: every pixel", 5, {{5, 5, 5, 5}, {5, 5, 5, 5}}, 0, 0, 0, 4, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"zero median is no dust", 1, {{900, 900, 1, 1}, {0, 0, 1, 1}}, 50, 0, 0, 0, {}, {}},
        {"only the line is checked", 3, {{100, 100, 100, 100, 900}, {100, 100, 100, 100, 100}}, 50, 0, 0, 0, {}, {}},
        {"short array counts as zeros", 0, {{100, 300}, {100, 100, 100, 100}}, 50, 200, 2, 3, {1, 2, 3},
         {200, -100, -100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShadingDustResult r = Check(c.channel, c.line, 4, c.threshold);
        const ShadingDustChannel& ch = r[static_cast<size_t>(c.channel)];
        EXPECT_EQ(ch.maxDeviation, c.maxDeviation);
        EXPECT_EQ(ch.maxPixel, c.maxPixel);
        EXPECT_EQ(ch.dustCount, c.count);
        EXPECT_EQ(ch.dustPixels, c.pixels);
        EXPECT_EQ(ch.dustDeviations, c.deviations);
        // Stops the case here if the size is wrong, because the loop below indexes the array.
        ASSERT_EQ(ch.dustGraph.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ch.coefficient[i], i < c.line.coefficient.size() ? c.line.coefficient[i] : 0);
            // Half the deviation around a middle of 50 maps -100 % to 0 and +100 % to 100.
            EXPECT_EQ(ch.dustGraph[i], DustDeviation(ch.coefficient[i], ch.median[i]) / 2 + 50);
        }
        // The flat channels found nothing (but with threshold 0, where every pixel counts).
        for (int k = 0; k < kDustChannels; ++k) {
            if (k == c.channel) continue;
            EXPECT_EQ(r[static_cast<size_t>(k)].maxPixel, 0);
            // A deviation of 0 reaches a threshold of 0, so all four pixels count as dust while
            // maxPixel still stays 0.
            EXPECT_EQ(r[static_cast<size_t>(k)].dustCount, c.threshold == 0 ? 4 : 0);
        }
    }
}

// There is no upper clamp: 300 over 100 is +200 %, drawn at 150. Rounding down instead of toward
// zero would put the 99 at 49.
TEST(ShadingCheckerDust, GraphValueHalvesTowardZero) {
    const ShadingDustResult r = Check(0, {{99, 101, 0, 300}, {100, 100, 100, 100}}, 4, 50);
    // -1 / 2 is 0 and 1 / 2 is 0: both sit at 50; -100 at 0; +200 at 150.
    EXPECT_EQ(r[0].dustGraph, (std::vector<int>{50, 50, 0, 150}));
}

TEST(ShadingCheckerDust, DustInformationTextNamesEveryChannelInOrder) {
    ShadingDustInput coefficients;
    ShadingDustInput medians;
    const std::vector<WORD> median(3, 100);
    // Channels run front red, green, blue, then back red, green, blue. Both greens are flat and so
    // get no line in the text.
    const std::vector<std::vector<WORD>> lines = {{100, 150, 100}, {100, 100, 100}, {100, 100, 88},
                                                  {160, 100, 100}, {100, 100, 100}, {100, 40, 100}};
    for (size_t k = 0; k < kDustChannels; ++k) {
        coefficients[k] = lines[k];
        medians[k] = median;
    }
    ShadingDustResult r;
    // The 88 in front blue deviates by exactly -12 %, so it is listed only because the threshold
    // itself counts.
    CheckShadingDust(coefficients, medians, 3, 12, r);
    // The width of 15 is only printed, since the medians are given ready-made. A minus sign takes
    // one of the four places, hence -012 beside 0050.
    EXPECT_EQ(DustInfoText(r, 15, 12),
              "median width = 15\r\n"
              "threshold = 12 %\r\n"
              "[Front:Red   Pix:0002 Dust:0050 White Coff:0150 Median:0100]\r\n"
              "[Front:Blue  Pix:0003 Dust:-012 White Coff:0088 Median:0100]\r\n"
              "[Back :Red   Pix:0001 Dust:0060 White Coff:0160 Median:0100]\r\n"
              "[Back :Blue  Pix:0002 Dust:-060 White Coff:0040 Median:0100]\r\n");

    TempDir dir;
    const std::string path = (dir.path() / "dust.txt").string();
    ASSERT_EQ(WriteDustInfoFile(path, r, 15, 12), TRUE);
    // Binary mode keeps each \r\n as written, so the comparison is byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), DustInfoText(r, 15, 12));

    // A file that cannot be made: the system's words, and FALSE.
    ScriptedMessages messages;
    messages.Expect("");
    EXPECT_EQ(WriteDustInfoFile((dir.path() / "no such folder" / "dust.txt").string(), r, 15, 12), FALSE);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_FALSE(messages.shown()[0].text.empty());
    // Nothing left pending shows that the scripted answer was used up by the one message.
    EXPECT_EQ(messages.pending(), 0u);
}

}  // namespace shading_checker_dust_test
