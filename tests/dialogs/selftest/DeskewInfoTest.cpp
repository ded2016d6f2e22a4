// The deskew reply turned into angles: a pair whose pitch is 0 keeps its
// angles, a page count beyond what the reply or the record holds is cut,
// a reply shorter than its header changes nothing, and the file's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/selftest/DeskewInfo.h"

namespace deskew_info_test {
namespace {

using Bytes = std::vector<BYTE>;

// A reply of `length` bytes: count, pitches, then the pages' values.
Bytes Reply(int count, WORD p1, WORD p2, const std::vector<std::vector<WORD>>& pages, size_t length = 408) {
    // The vector starts zeroed, so pages that are counted but not given read as four zero words.
    // The default 408 bytes are an 8-byte header plus 50 pages of 8 bytes. `length` must be at
    // least 6, because bytes 0 to 5 are written unconditionally.
    Bytes b(length, 0);
    b[0] = static_cast<BYTE>(count);
    b[2] = static_cast<BYTE>(p1 >> 8), b[3] = static_cast<BYTE>(p1);
    b[4] = static_cast<BYTE>(p2 >> 8), b[5] = static_cast<BYTE>(p2);
    for (size_t i = 0; i < pages.size(); ++i)
        for (size_t k = 0; k < 4 && 8 + 8 * i + 2 * k + 1 < length; ++k) {
            // Words are stored high byte first, and the loop condition drops a word whose low byte
            // would fall beyond `length`. Page index 1, word 2 lands in bytes 20 and 21. Each page
            // must supply four words.
            b[8 + 8 * i + 2 * k] = static_cast<BYTE>(pages[i][k] >> 8);
            b[8 + 8 * i + 2 * k + 1] = static_cast<BYTE>(pages[i][k]);
        }
    return b;
}

// Returns what Write puts into a temporary file. The rewind is needed because the same stream is
// written first and then read.
std::string Written(const DeskewInfo& info, BOOL twoPairs) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(info.Write(f, twoPairs));
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

TEST(DeskewInfo, AnglesPitchesAndCounts) {
    struct Case {
        const char* name;
        Bytes reply;
        BOOL whole;
        int count;
        // Words 0 and 2 of a page are set against the first pitch, words 1 and 3 against the
        // second. With both pitches 100, {100, 0, 0, 100} gives first1 = atan(100/100) = 45 and
        // second2 = 45, the others 0.
        double first1, second1, first2, second2;  // page 1
    };
    // A cut count makes Parse return FALSE, yet the pages that fit are still converted: 24 bytes
    // hold (24 - 8) / 8 = 2 pages, so a count of 9 becomes 2.
    const Case cases[] = {
        {"both_pairs", Reply(2, 100, 100, {{100, 0, 0, 100}, {1, 1, 1, 1}}), TRUE, 2, 45.0, 0.0, 0.0, 45.0},
        {"l2r2_pitch_zero_keeps", Reply(1, 100, 0, {{100, 5, 100, 5}}), TRUE, 1, 45.0, 45.0, 7.0, 7.0},
        {"count_above_fifty", Reply(200, 100, 100, {{0, 0, 0, 0}}), FALSE, 50, 0.0, 0.0, 0.0, 0.0},
        {"count_above_reply", Reply(9, 100, 100, {{100, 100, 100, 100}}, 24), FALSE, 2, 45.0, 45.0, 45.0, 45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeskewInfo info;
        // Only the case with a zero second pitch may still show 7.0 afterwards; in the others
        // these values must be overwritten.
        info.firstL2R2[0] = info.secondL2R2[0] = 7.0;  // angles of an earlier reply
        EXPECT_EQ(info.Parse(c.reply), c.whole);
        EXPECT_EQ(info.pageCount, c.count);
        EXPECT_NEAR(info.firstL1R1[0], c.first1, 1e-9);
        EXPECT_NEAR(info.secondL1R1[0], c.second1, 1e-9);
        EXPECT_NEAR(info.firstL2R2[0], c.first2, 1e-9);
        EXPECT_NEAR(info.secondL2R2[0], c.second2, 1e-9);
    }
}

TEST(DeskewInfo, AReplyShorterThanItsHeaderChangesNothing) {
    DeskewInfo info;
    info.pageCount = 3;
    info.pitchL1R1 = 9;
    // Four bytes would already carry a count of 5 and a first pitch of 256, so the values 3 and 9
    // surviving shows that nothing is taken from a partial header.
    EXPECT_FALSE(info.Parse(Bytes{5, 0, 1, 0}));
    EXPECT_EQ(info.pageCount, 3);
    EXPECT_EQ(info.pitchL1R1, 9);
}

TEST(DeskewInfo, FileLinesForOneAndTwoPairs) {
    DeskewInfo info;
    // The first angles are 100/100 and 50/50, both 45 degrees; the second angles come from the
    // zero words. Each set gets its own line for the page.
    info.Parse(Reply(1, 100, 50, {{100, 50, 0, 0}}));
    EXPECT_EQ(Written(info, TRUE),
              "L1-R1 Pitch: 100\nL2-R2 Pitch: 50\nPage Count: 1\n"
              "Page: 01, Before L1-R1 Angle: 45.00, L2-R2 Angle: 45.00\n"
              "Page: 01, Before L1-R1 Angle: 0.00, L2-R2 Angle: 0.00\n");
    EXPECT_EQ(Written(info, FALSE),
              "L1-R1 Pitch: 100\nPage Count: 1\n"
              "Page: 01, Before L1-R1 Angle: 45.00\n"
              "Page: 01, Before L1-R1 Angle: 0.00\n");
}

}  // namespace

}  // namespace deskew_info_test
