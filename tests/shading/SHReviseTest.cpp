// The streak and dust engine: parameters, buffers, the median line, the
// deviation test, both detection variants with each revision type, the
// verdict with its limits, the detection log and the dumps. The Japanese
// texts of this file are UTF-8, as the engine writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/WorkFolder.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/UrlService.h"
#include "shading/CSHRevise.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace sh_revise_test {
namespace {

namespace fs = std::filesystem;

// While an instance lives it is the program's URL service: the constructor installs it and keeps
// the service that was set before, and the destructor puts that one back. Create it before the
// call under test and keep it in scope until the checks are done.
class RecordingUrls final : public IUrlService {
public:
    RecordingUrls() : m_previous(SetUrlService(this)) {}
    ~RecordingUrls() override { SetUrlService(m_previous); }
    // A copy would put the previous service back when it is destroyed, while the first instance is
    // still meant to record.
    RecordingUrls(const RecordingUrls&) = delete;
    RecordingUrls& operator=(const RecordingUrls&) = delete;
    // Returns true without opening anything, so the engine sees a success and the test can look
    // the target up in opened.
    bool Open(const std::string& target) override {
        opened.push_back(target);
        return true;
    }
    // Targets in the order they came, duplicates included, so comparing the whole list also checks
    // how many times something was opened.
    std::vector<std::string> opened;

private:
    // Not owned; it has to outlive this object, which hands it back on destruction.
    IUrlService* m_previous;
};

// A temporary program folder (its Dorvik.ini holds the test's keys) and a
// temporary work-folder root.
class SHReviseTest : public testing::Test {
protected:
    // The folders are made first, so both paths exist by the time they are set and before a test
    // builds an engine.
    void SetUp() override {
        fs::create_directories(m_dir.path() / "program");
        fs::create_directories(m_dir.path() / "documents");
        SetProgramFolderForTesting((m_dir.path() / "program").string());
        SetWorkFolderRootForTesting((m_dir.path() / "documents").string());
    }
    void TearDown() override {
        SetProgramFolderForTesting("");
        SetWorkFolderRootForTesting("");
    }
    // Call this before constructing the engine: its parameters are already set when the
    // constructor returns, so a later change to the file would not reach them.
    void Ini(const std::string& text) const { m_dir.Write("program/Dorvik.ini", text); }
    fs::path ScanLog(const std::string& name) const { return m_dir.path() / "documents" / "ScanLog" / name; }
    // Opened as binary and split at the line feed, so a carriage return would stay in the text and
    // make a comparison fail. A file that cannot be opened gives an empty list.
    static std::vector<std::string> Lines(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TempDir m_dir;
};

// The window of the line's pixel with its padding written out position by
// position, sorted whole: the plain median the engine must match.
std::vector<BYTE> ReferenceMedians(const std::vector<BYTE>& line, int medianPixel) {
    const int count = static_cast<int>(line.size() / 3);
    // The window is 2 * half + 1 wide, so an even setting is one wider than it says: 4 and 5 both
    // give 5 values, 30 gives 31.
    const int half = medianPixel / 2;
    std::vector<BYTE> out(line.size());
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            std::vector<BYTE> window;
            for (int k = 0; k <= 2 * half; ++k) {
                const int j = i - half + k;
                // The padding value depends on the position k in the window, not on the place in
                // the line. With half 2, the place just before the line is k = 1 for pixel 0 and
                // reads 0, but k = 0 for pixel 1 and reads 255.
                window.push_back(j >= 0 && j < count ? line[3 * j + c] : (k % 2 == 0 ? 255 : 0));
            }
            std::sort(window.begin(), window.end());
            // The window holds 2 * half + 1 values, so index half is the exact middle once it is
            // sorted.
            out[3 * i + c] = window[half];
        }
    }
    return out;
}

// No length is passed: the engine takes it from the last AllocBuffers, so the caller must have
// allocated exactly line.size() / 3 pixels. The output starts at 0x77 so that a byte the filter
// leaves out shows up in the comparison.
std::vector<BYTE> MedianLine(CSHRevise& engine, const std::vector<BYTE>& line) {
    std::vector<BYTE> out(line.size(), 0x77);
    engine.MedianFilterLine(line.data(), out.data());
    return out;
}

// An engine holding `count` pixels whose both sides read `level` in every
// channel, with medians equal to the averages and the given ranges.
void Fill(CSHRevise& engine, std::uint32_t count, BYTE level = 200) {
    // A failed assertion here returns from Fill alone, not from the test that called it. The
    // ranges are not touched, so a caller that needs them sets them after this.
    ASSERT_EQ(engine.AllocBuffers(count), 1);
    // With averages and medians equal, every ratio is 100 %, so a flat line yields no streak until
    // a test changes a pixel.
    for (auto* bytes : {&engine.FrontAverageBytes, &engine.BackAverageBytes, &engine.MedianFront, &engine.MedianBack})
        std::fill(bytes->begin(), bytes->end(), level);
}

// Sets all three channels at once, so a second call for the same pixel replaces the first
// completely. The pixel counts from 0 and is not checked against the size.
void SetPixel(std::vector<BYTE>& bytes, int pixel, BYTE r, BYTE g, BYTE b) {
    bytes[3 * pixel] = r;
    bytes[3 * pixel + 1] = g;
    bytes[3 * pixel + 2] = b;
}

using Rows = std::vector<std::vector<int>>;  // {row, v1, v2, v3}

// Builds a whole revision buffer, so a comparison also proves that no other row was written. The
// 24 extra rows make room for variant A, which writes pixel p to row p + 24. Row numbers are given
// with that offset applied: pixel 20 is row 44 for A, values 132 to 134.
std::vector<std::int32_t> ExpectedRows(std::uint32_t count, const Rows& rows) {
    std::vector<std::int32_t> out(3 * (count + 24), 0);
    for (const auto& r : rows)
        for (int c = 0; c < 3; ++c) out[3 * r[0] + c] = r[1 + c];
    return out;
}

TEST_F(SHReviseTest, ParametersComeFromTheIniWithTheirDefaultsAndRefusals) {
    struct Case {
        const char* keys;
        int modelCode;
        int readCount, medianPixel, subScanMag, reviceCoff, reviceType;
    };
    // Without keys the model code changes just ReviceCoff here: 110 for codes 1 and 40, 100 for
    // 37, 42 and 43. A usable key overrides the model's value, as 95 does for code 1.
    const Case cases[] = {
        {"", 1, 3, 30, 2, 110, 2},
        {"", 42, 3, 30, 2, 100, 2},
        {"", 37, 3, 30, 2, 100, 2},
        {"", 40, 3, 30, 2, 110, 2},
        {"ReadCount=5\nMedianPixel=14\nSubScanMag=1\nReviceCoff=95\nReviceType=0\n", 1, 5, 14, 1, 95, 0},
        // A count or magnification of 0 or less would be divided or scanned
        // with: they keep their defaults, as does a negative window.
        {"ReadCount=0\nSubScanMag=0\nMedianPixel=-4\n", 1, 3, 30, 2, 110, 2},
        {"ReadCount=-2\nSubScanMag=-1\n", 43, 3, 30, 2, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The section header is written for the empty case too, so that case tests missing keys in
        // a section that exists. The file must be there before the engine is constructed on the
        // next line.
        Ini(std::string("[SHRevise]\n") + c.keys);
        CSHRevise engine(c.modelCode);
        EXPECT_EQ(engine.ReadCount, c.readCount);
        EXPECT_EQ(engine.MedianPixel, c.medianPixel);
        EXPECT_EQ(engine.SubScanMag, c.subScanMag);
        EXPECT_EQ(engine.ReviceCoff, c.reviceCoff);
        EXPECT_EQ(engine.ReviceType, c.reviceType);
        EXPECT_EQ(engine.HasBackSide, 1);
        EXPECT_EQ(engine.ResultFlags, 0);
        EXPECT_EQ(engine.FrontStart + engine.FrontEnd + engine.BackStart + engine.BackEnd, 0);
    }
}

TEST_F(SHReviseTest, AllocBuffersAllocatesWhatIsMissingAndNeverOverruns) {
    CSHRevise engine(1);
    // Neither zero pixels nor one more than the maximum is accepted, and PixelCount stays at 0
    // after both calls.
    EXPECT_EQ(engine.AllocBuffers(0), 0);
    EXPECT_EQ(engine.AllocBuffers(CSHRevise::kMaxPixelCount + 1), 0);
    EXPECT_EQ(engine.PixelCount, 0u);

    ASSERT_EQ(engine.AllocBuffers(100), 1);
    EXPECT_EQ(engine.PixelCount, 100u);
    // Each sum list holds one value per pixel and channel, hence 100 entries, while the byte lines
    // hold three per pixel, hence 300.
    for (const auto& sums : engine.AverageSums) EXPECT_EQ(sums, std::vector<std::int32_t>(100, 0));
    EXPECT_EQ(engine.MedianBack, std::vector<BYTE>(300, 0));
    // Revision rows exist for 24 pixels more than the line has: 100 + 24 = 124 rows of three
    // values.
    EXPECT_EQ(engine.FrontRevision, std::vector<std::int32_t>(3 * 124, 0));

    // A second read of the same line keeps the sums; a shorter one too.
    engine.AverageSums[3][99] = 7;
    EXPECT_EQ(engine.AllocBuffers(100), 1);
    EXPECT_EQ(engine.AllocBuffers(90), 1);
    // PixelCount follows the shorter line although the buffers keep their size for 100, so loops
    // must run to PixelCount and not to the buffer size.
    EXPECT_EQ(engine.PixelCount, 90u);
    EXPECT_EQ(engine.AverageSums[3][99], 7);

    // A longer line than the buffers hold is refused, not written past them.
    EXPECT_EQ(engine.AllocBuffers(101), 0);
    // The refused call changed neither the pixel count nor the buffers, so the engine goes on with
    // the 90 pixels it had.
    EXPECT_EQ(engine.PixelCount, 90u);
    EXPECT_EQ(engine.AverageSums[3].size(), 100u);

    // Only the missing buffers are made; a longer line still fits nowhere.
    std::vector<BYTE>().swap(engine.MedianFront);
    // The other buffers still hold 100 pixels, so 120 is refused. MedianFront stays empty, which
    // shows that nothing is allocated before the refusal is decided.
    EXPECT_EQ(engine.AllocBuffers(120), 0);
    EXPECT_TRUE(engine.MedianFront.empty());
    // Now 80 pixels fit the buffers that are left, and the missing one is made for exactly this
    // count: 3 * 80 = 240 bytes.
    EXPECT_EQ(engine.AllocBuffers(80), 1);
    EXPECT_EQ(engine.MedianFront.size(), 240u);

    // Freeing is the way to a longer line: once the buffers are empty, 120 pixels are accepted and
    // the revision gets 120 + 24 = 144 rows.
    engine.FreeBuffers();
    EXPECT_TRUE(engine.FrontRevision.empty());
    EXPECT_EQ(engine.AllocBuffers(120), 1);
    EXPECT_EQ(engine.BackRevision.size(), 3u * 144);
}

// A width w reads 2 * (w / 2) + 1 bytes and returns the one at sorted index w / 2, so the caller's
// buffer must hold one byte more than an even width says.
TEST_F(SHReviseTest, MedianOfWindowSortsAnOddWidth) {
    struct Case {
        std::vector<BYTE> window;
        int width;
        BYTE median;
    };
    // Traced for width 7: 255, 0, 255, 0, 10, 20, 30 sorts to 0, 0, 10, 20, 30, 255, 255, and
    // index 3 is 20. For width 9 the order is 0, 0, 0, 1, 2 and four times 200, and index 4 is 2.
    const Case cases[] = {
        {{9}, 1, 9},
        {{9, 3}, 0, 9},                     // width 0 is one byte
        {{5, 1, 4, 2, 3}, 5, 3},
        {{5, 1, 4, 2, 3}, 4, 3},            // even width: one more byte
        {{7, 7, 1, 7, 1}, 5, 7},            // ties
        {{255, 0, 255, 0, 10, 20, 30}, 7, 20},
        {{0, 0, 0, 200, 200, 200, 200, 1, 2}, 9, 2},
    };
    for (const Case& c : cases) {
        // The engine gets a copy through a writable pointer, so the failure message still prints
        // the window in its given order.
        std::vector<BYTE> window = c.window;
        EXPECT_EQ(CSHRevise::MedianOfWindow(window.data(), c.width), c.median) << testing::PrintToString(c.window);
    }
}

TEST_F(SHReviseTest, MedianLinePadsTheEdgesWithAlternatingWhiteAndBlack) {
    CSHRevise engine(1);
    // Window 5 (half 2): pixel 0 sees 255, 0 then pixels 0-2; pixel 4 sees
    // pixels 2-4 then 0, 255; pixel 1 sees 255 then pixels 0-3.
    struct Case {
        int medianPixel;
        std::vector<BYTE> channel;
        std::vector<BYTE> medians;
    };
    const Case cases[] = {
        {4, {10, 20, 30, 40, 50}, {20, 30, 30, 40, 40}},
        {5, {10, 20, 30, 40, 50}, {20, 30, 30, 40, 40}},
        {4, {250, 250, 250, 250, 250}, {250, 250, 250, 250, 250}},
        {0, {1, 2, 3}, {1, 2, 3}},
        // Longer window than line: the padding fills both sides.
        {10, {100, 100, 100}, {100, 100, 100}},
        {6, {100, 240}, {240, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medianPixel);
        const size_t count = c.channel.size();
        engine.MedianPixel = c.medianPixel;
        engine.FreeBuffers();
        ASSERT_EQ(engine.AllocBuffers(static_cast<std::uint32_t>(count)), 1);
        std::vector<BYTE> line;
        // The middle channel carries the complement, so a filter that mixed up the interleaved
        // channels would give wrong values instead of passing on three equal ones.
        for (size_t i = 0; i < count; ++i) line.insert(line.end(), {c.channel[i], BYTE(255 - c.channel[i]), c.channel[i]});
        const std::vector<BYTE> out = MedianLine(engine, line);
        EXPECT_EQ(out, ReferenceMedians(line, c.medianPixel));
        // The literal medians check the first channel without the help of ReferenceMedians, so an
        // error shared by the engine and the reference would still show.
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(out[3 * i], c.medians[i]) << i;
    }
}

TEST_F(SHReviseTest, MedianLineMatchesThePlainSortForEveryWidthAndLength) {
    CSHRevise engine(1);
    // The fixed seed makes the same lines on each run, so a failing combination can be repeated.
    std::mt19937 random(5);
    // Narrow windows are sorted, wide ones run through the histogram: both
    // sides of the switch, even widths, lines shorter than the window, ties.
    for (int medianPixel : {0, 1, 2, 7, 8, 9, 10, 11, 30, 31, 64}) {
        for (std::uint32_t count : {1u, 2u, 5u, 31u, 40u, 257u}) {
            // A spread of 3 gives values from 200 to 202 and so windows full of ties; 256 gives
            // the whole range from 0 to 255.
            for (int spread : {3, 256}) {
                std::vector<BYTE> line(3 * count);
                for (BYTE& b : line) b = static_cast<BYTE>(200 + random() % spread - (spread == 256 ? 200 : 0));
                engine.MedianPixel = medianPixel;
                // The pixel counts rise within a window width, and AllocBuffers refuses a line
                // longer than its buffers, so they are freed before each length.
                engine.FreeBuffers();
                ASSERT_EQ(engine.AllocBuffers(count), 1);
                EXPECT_EQ(MedianLine(engine, line), ReferenceMedians(line, medianPixel))
                    << "window " << medianPixel << " pixels " << count << " spread " << spread;
            }
        }
    }
}

TEST_F(SHReviseTest, MedianFilterLinesFillsBothSides) {
    CSHRevise engine(1);
    ASSERT_EQ(engine.AllocBuffers(60), 1);
    // The products wrap at 256 in the cast. The two sides use different factors, so a filter that
    // read or wrote the wrong side would not match.
    for (size_t i = 0; i < engine.FrontAverageBytes.size(); ++i) {
        engine.FrontAverageBytes[i] = static_cast<BYTE>(i * 7);
        engine.BackAverageBytes[i] = static_cast<BYTE>(i * 13);
    }
    engine.MedianFilterLines();
    // No ini file is written in this test, so the window is the default MedianPixel of 30, which
    // makes 31 values.
    EXPECT_EQ(engine.MedianFront, ReferenceMedians(engine.FrontAverageBytes, 30));
    EXPECT_EQ(engine.MedianBack, ReferenceMedians(engine.BackAverageBytes, 30));
}

TEST_F(SHReviseTest, CheckDeviationBand) {
    struct Case {
        BYTE value, median;
        int maxLevel;
        int fails, level, overLevel;
    };
    // The reported level is the whole percentage, cut off: 39 / 40 is 97.5 % and gives 97. The
    // band is judged more finely, since 53 / 54 is 98.1 % and passes although its whole part is
    // 98. A MaxLevel of 0 turns the over-level result off, even for 255 against 1.
    const Case cases[] = {
        {49, 50, 0, 1, 98, 0},     // 98.0 %: on the band's edge, a streak
        {53, 54, 0, 0, -1, 0},     // 98.1 %
        {55, 54, 0, 0, -1, 0},     // 101.8 %
        {107, 105, 0, 0, -1, 0},   // 101.9 %
        {51, 50, 0, 1, 102, 0},    // 102.0 %
        {200, 0, 1, 0, -1, 0},     // no median: never a streak
        {0, 100, 0, 1, 0, 0},
        {0, 100, 99, 1, 0, 1},     // departs by 100
        {39, 40, 2, 1, 97, 1},     // 97.5 %: departs by 3
        {41, 40, 2, 1, 102, 1},    // 102.5 %: departs by 3 (above 100 counted from 99)
        {51, 50, 2, 1, 102, 1},    // 102 %: departs by 3, over 2
        {51, 50, 3, 1, 102, 0},    // 102 %: departs by 3, not over 3
        {103, 100, 3, 1, 103, 1},  // 103 %: departs by 4
        {103, 100, 4, 1, 103, 0},
        {98, 100, 2, 1, 98, 0},
        {255, 1, 0, 1, 25500, 0},
    };
    CSHRevise engine(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.value) << "/" << int(c.median) << " max " << c.maxLevel);
        engine.MaxLevel = c.maxLevel;
        // The over-level value starts at 7, which no case expects, so the check proves that it is
        // written on each call, also when the pair passes.
        int level = -1, over = 7;
        EXPECT_EQ(engine.CheckDeviation(c.value, c.median, level, over), c.fails);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(over, c.overLevel);
    }
}

// One front line of 40 pixels at 200 with a dark streak at pixel 20 in
// channel 1, shoulders of 197 (within the band, 3 from the mean) at 18, 19,
// 21 and 22, and 199 (within 2 of the mean) beyond them.
void StreakLine(CSHRevise& engine) {
    // This must come first: it allocates the buffers and levels the whole line, which would wipe
    // out pixels set earlier.
    Fill(engine, 40);
    engine.FrontStart = 0;
    engine.FrontEnd = 40;
    engine.BackStart = 0;
    engine.BackEnd = 40;
    // 197 against a median of 200 is 98.5 %, inside the band, so these pixels are not streaks
    // themselves; they matter through their distance of 3 from the mean.
    for (int p : {18, 19, 21, 22}) SetPixel(engine.FrontAverageBytes, p, 197, 197, 197);
    for (int p : {17, 23}) SetPixel(engine.FrontAverageBytes, p, 199, 199, 199);
    SetPixel(engine.FrontAverageBytes, 20, 180, 200, 200);
}

TEST_F(SHReviseTest, EachReviceTypeWritesItsRows) {
    struct Case {
        int reviceType;
        bool variantB;
        Rows rows;  // rows of pixels, with the variant's offset
        std::uint16_t flags;
    };
    // Type 0 writes the difference 180 - 200 = -20, type 1 the percentage 90. In the flags the low
    // byte holds the kind of finding, 1 for a level beyond MaxLevel, and the high byte the side, 1
    // for the front. Type 2 sets no flag, although its streak departs by 10 with a MaxLevel of 5.
    const Case cases[] = {
        {0, true, {{20, -20, 0, 0}}, 0x101},
        {0, false, {{44, -20, 0, 0}}, 0x101},
        {1, true, {{20, 90, 0, 0}}, 0x101},
        // Type 2: the streak and the shoulders the walks widen it by; A's
        // right walk starts at the first clean pixel, B's one pixel later.
        {2, true, {{18, -3, -3, -3}, {19, -3, -3, -3}, {20, -20, 0, 0}, {22, -3, -3, -3}}, 0},
        {2, false, {{42, -3, -3, -3}, {43, -3, -3, -3}, {44, -20, 0, 0}, {45, -3, -3, -3}, {46, -3, -3, -3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.reviceType << (c.variantB ? " B" : " A"));
        CSHRevise engine(1);
        engine.ReviceType = c.reviceType;
        engine.MaxLevel = 5;
        engine.HasBackSide = 0;
        StreakLine(engine);
        ASSERT_EQ(c.variantB ? engine.DetectAndReviseB() : engine.DetectAndReviseA(), 1);
        EXPECT_EQ(engine.FrontRevision, ExpectedRows(40, c.rows));
        // The lists hold the plain pixel number for both variants; the offset of 24 applies to the
        // revision rows.
        EXPECT_EQ(engine.FrontStreakPixels[0], std::vector<std::int32_t>{20});
        EXPECT_EQ(engine.FrontStreakLevels[0], std::vector<std::int32_t>{90});
        EXPECT_TRUE(engine.FrontStreakPixels[1].empty() && engine.FrontStreakPixels[2].empty());
        EXPECT_EQ(engine.ResultFlags, c.flags);
        EXPECT_EQ(engine.FrontFlags, c.flags & 0xFF);
        EXPECT_EQ(engine.BackRevision, ExpectedRows(40, {}));  // one-sided scanner
    }
}

TEST_F(SHReviseTest, OtherReviceTypesWriteEveryPixelFromTheLineMean) {
    CSHRevise engine(1);
    // 5 stands for a type other than 0, 1 and 2, for which the engine writes each pixel of the
    // range without looking for streaks.
    engine.ReviceType = 5;
    engine.HasBackSide = 0;
    Fill(engine, 10);
    engine.FrontStart = 2;
    engine.FrontEnd = 6;
    // Medians over [2, 6): 100, 110, 120, 130 in channel 1; mean 115.
    for (int p = 0; p < 10; ++p) {
        // The medians outside the range run from 80 to 170, so a mean taken over the whole line
        // would be 125 and shift each expected value of channel 1.
        SetPixel(engine.MedianFront, p, BYTE(80 + 10 * p), 50, 50);
        SetPixel(engine.FrontAverageBytes, p, BYTE(100 + p), 40, 60);
    }
    ASSERT_EQ(engine.DetectAndReviseB(), 1);
    // A row is the pixel's average minus the mean of the medians: pixel 2 gives 102 - 115 = -13,
    // 40 - 50 = -10 and 60 - 50 = 10.
    EXPECT_EQ(engine.FrontRevision,
              ExpectedRows(10, {{2, -13, -10, 10}, {3, -12, -10, 10}, {4, -11, -10, 10}, {5, -10, -10, 10}}));
    // Channel 2 stands at 40 against 50, or 80 %, far outside the band, and still no streak is
    // listed: this type does not run the deviation test.
    for (const auto& list : engine.FrontStreakPixels) EXPECT_TRUE(list.empty());
    EXPECT_EQ(engine.ResultFlags, 0);
}

TEST_F(SHReviseTest, TheLeftWalkStopsAtAnEarlierStreak) {
    CSHRevise engine(1);
    engine.HasBackSide = 0;
    StreakLine(engine);
    // Pixel 18 is a streak of its own (channel 3 at 96 %): the walk from
    // the streak at 20 writes 19 and stops there; 18's own walk meets 17.
    SetPixel(engine.FrontAverageBytes, 18, 197, 197, 192);
    // Pixel 17 now departs by 3 and belongs to the shoulder of 18; pixel 16, only 1 from the mean,
    // ends that walk.
    SetPixel(engine.FrontAverageBytes, 17, 197, 197, 197);
    SetPixel(engine.FrontAverageBytes, 16, 199, 199, 199);
    ASSERT_EQ(engine.DetectAndReviseB(), 1);
    // The row of a streak takes the differences of all three channels, hence -3, -3, -8 for pixel
    // 18. Row 21 stays 0 because variant B's right walk from 20 begins at 22.
    EXPECT_EQ(engine.FrontRevision, ExpectedRows(40, {{17, -3, -3, -3},
                                                      {18, -3, -3, -8},
                                                      {19, -3, -3, -3},
                                                      {20, -20, 0, 0},
                                                      {22, -3, -3, -3}}));
    // Pixels written by a walk are not listed as streaks: 17 and 19 have rows but do not appear
    // here.
    EXPECT_EQ(engine.FrontStreakPixels[2], std::vector<std::int32_t>{18});
}

TEST_F(SHReviseTest, EachSideKeepsItsOwnRangeMeansAndFindings) {
    CSHRevise engine(1);
    engine.ReviceType = 0;
    engine.MaxLevel = 5;
    Fill(engine, 40);
    // The ranges are half-open and do not overlap, so a side that used the other's range would
    // miss its streak or find one too many.
    engine.FrontStart = 0;
    engine.FrontEnd = 20;
    engine.BackStart = 20;
    engine.BackEnd = 40;
    SetPixel(engine.BackAverageBytes, 30, 200, 150, 200);  // back channel 2 at 75 %
    SetPixel(engine.BackAverageBytes, 5, 150, 150, 150);   // outside the back range
    ASSERT_EQ(engine.DetectAndReviseB(), 1);
    EXPECT_EQ(engine.FrontRevision, ExpectedRows(40, {}));
    EXPECT_EQ(engine.BackRevision, ExpectedRows(40, {{30, 0, -50, 0}}));
    EXPECT_EQ(engine.BackStreakPixels[1], std::vector<std::int32_t>{30});
    EXPECT_EQ(engine.BackStreakLevels[1], std::vector<std::int32_t>{75});
    // 0x200 names the back side and 0x01 the level beyond MaxLevel: 75 % departs by 25, more than
    // 5. FrontFlags and BackFlags hold the low byte for their own side.
    EXPECT_EQ(engine.ResultFlags, 0x201);
    EXPECT_EQ(engine.FrontFlags, 0);
    EXPECT_EQ(engine.BackFlags, 1);
}

TEST_F(SHReviseTest, UnusableRangesAreRefusedWithNothingWritten) {
    struct Case {
        int frontStart, frontEnd, backStart, backEnd, hasBackSide, result;
    };
    // An end equal to the pixel count is the largest one accepted, since the end itself is not
    // examined. One bad range refuses the whole call, so a good front is not revised when the back
    // range is unusable.
    const Case cases[] = {
        {0, 40, 0, 40, 1, 1},
        {10, 10, 0, 40, 1, 0},   // empty
        {20, 10, 0, 40, 1, 0},   // inverted
        {0, 41, 0, 40, 1, 0},    // beyond the line
        {-1, 40, 0, 40, 1, 0},
        {0, 40, 30, 30, 1, 0},   // empty back range
        {0, 40, 0, 400, 1, 0},
        {0, 40, 30, 30, 0, 1},   // no back side: its range is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frontStart << ".." << c.frontEnd << " " << c.backStart << ".." << c.backEnd);
        CSHRevise engine(1);
        // Type 5 writes every pixel of the range, so an accepted call leaves rows that differ from
        // zero and a refused one can be told from it.
        engine.ReviceType = 5;
        StreakLine(engine);
        engine.FrontStart = c.frontStart;
        engine.FrontEnd = c.frontEnd;
        engine.BackStart = c.backStart;
        engine.BackEnd = c.backEnd;
        engine.HasBackSide = c.hasBackSide;
        // The flags and the list get leftovers from an imagined earlier run, to show that a
        // refusal neither clears nor adds to them.
        engine.ResultFlags = 0x104;
        engine.FrontStreakPixels[0] = {3};
        EXPECT_EQ(engine.DetectAndReviseB(), c.result);
        // Variant A runs on the same engine right after B. After a refusal it meets the same
        // state; with no dark median on the line it keeps the ranges it was given.
        EXPECT_EQ(engine.DetectAndReviseA(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(engine.FrontRevision, ExpectedRows(40, {}));
            EXPECT_EQ(engine.BackRevision, ExpectedRows(40, {}));
            EXPECT_EQ(engine.ResultFlags, 0x104);
            EXPECT_EQ(engine.FrontStreakPixels[0], std::vector<std::int32_t>{3});
            EXPECT_EQ(engine.FrontStart, c.frontStart);
            EXPECT_EQ(engine.BackEnd, c.backEnd);
        } else {
            EXPECT_NE(engine.FrontRevision, ExpectedRows(40, {}));
        }
    }
    // An engine whose buffers were never allocated is refused by both variants.
    CSHRevise empty(1);
    EXPECT_EQ(empty.DetectAndReviseA(), 0);
    EXPECT_EQ(empty.DetectAndReviseB(), 0);
}

TEST_F(SHReviseTest, VariantAFindsTheDarkMargins) {
    ScriptedMessages messages;
    messages.Expect("表面左余白:130 表面右余白：30\n").Expect("裏面左余白:15 裏面右余白：30\n");
    CSHRevise engine(1);
    // In debug mode variant A shows the margins of each side as a message, which the scripted
    // texts above expect in this order, front first.
    engine.DebugMode = 1;
    engine.ReviceType = 0;
    Fill(engine, 800);
    // The last dark pixel at the left is 120, and the range starts 10 further on, at 130. At the
    // right the first dark one is 780, and the range ends 10 before it, at 770; the message gives
    // that as 800 - 770 = 30.
    for (int p : {100, 110, 120}) SetPixel(engine.MedianFront, p, 10, 10, 10);
    SetPixel(engine.MedianFront, 119, 10, 200, 10);  // not dark in every channel
    for (int p : {780, 790}) SetPixel(engine.MedianFront, p, 0, 0, 0);
    // 127 in all three channels still counts as dark, so the back range starts at 5 + 10 = 15.
    SetPixel(engine.MedianBack, 5, 127, 127, 127);
    SetPixel(engine.FrontAverageBytes, 130, 100, 200, 200);
    // This pixel is as dark as its neighbour 130 but lies just before the start, so the list must
    // hold 130 alone.
    SetPixel(engine.FrontAverageBytes, 129, 100, 200, 200);
    ASSERT_EQ(engine.DetectAndReviseA(), 1);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(engine.FrontStart, 130);
    EXPECT_EQ(engine.FrontEnd, 770);
    EXPECT_EQ(engine.BackStart, 15);
    // The back side has no dark pixel near its right end, and its range ends at 770 all the same.
    EXPECT_EQ(engine.BackEnd, 770);
    EXPECT_EQ(engine.FrontStreakPixels[0], std::vector<std::int32_t>{130});
    EXPECT_EQ(engine.FrontRevision[3 * (130 + 24)], -100);

    // A dark pixel at the line's end before the start: nothing is examined.
    CSHRevise inverted(1);
    Fill(inverted, 800);
    SetPixel(inverted.MedianFront, 733, 0, 0, 0);
    SetPixel(inverted.MedianFront, 200, 0, 0, 0);
    inverted.HasBackSide = 0;
    SetPixel(inverted.MedianFront, 180, 0, 0, 0);
    EXPECT_EQ(inverted.DetectAndReviseA(), 0);
    // The refusal comes before the margins are stored, so the range keeps the 0 it had from the
    // constructor.
    EXPECT_EQ(inverted.FrontStart, 0);
    EXPECT_EQ(inverted.FrontEnd, 0);
}

// Rows of a run written straight into a side's revision.
void WriteRun(std::vector<std::int32_t>& rows, int first, int length) {
    // Channel 2 alone is set: one value other than 0 is enough for a row to count towards the run
    // and the total.
    for (int r = first; r < first + length; ++r) rows[3 * r + 1] = 4;
}

TEST_F(SHReviseTest, VerdictCountsEachSidesRowsAgainstItsLimits) {
    struct Case {
        const char* name;
        bool variantB;
        int resolution, maxNoiseWidth, maxNoiseNumbe, stop;
        int frontRun, backRun;  // consecutive rows from the range start
        std::uint16_t flags, front, back;
        int verdict;
    };
    // Variant B scales the width limit to the resolution: 500 * 300 / 600 = 250, so a run of 251
    // is over and 250 is not. Variant A compares with 500 as it stands. A limit of 0 turns its
    // check off. Flag 2 means width and 4 number; the verdict is 1 when a flag is set and
    // DustDetectionStop is on.
    const Case cases[] = {
        {"B 300 dpi: limit 250", true, 300, 500, 0, 1, 251, 0, 0x102, 2, 0, 1},
        {"B 300 dpi: 250 allowed", true, 300, 500, 0, 1, 250, 0, 0, 0, 0, 0},
        {"B 600 dpi: limit 500", true, 600, 500, 0, 1, 251, 0, 0, 0, 0, 0},
        {"A: limit unscaled", false, 300, 500, 0, 1, 251, 0, 0, 0, 0, 0},
        {"A: over", false, 300, 200, 0, 1, 201, 0, 0x102, 2, 0, 1},
        {"width off", true, 300, 0, 0, 1, 400, 0, 0, 0, 0, 0},
        {"number", true, 600, 0, 300, 1, 301, 0, 0x104, 4, 0, 1},
        {"back number", true, 600, 0, 300, 1, 0, 301, 0x204, 0, 4, 1},
        {"back width", true, 300, 500, 0, 1, 0, 260, 0x202, 0, 2, 1},
        {"no stop", true, 300, 500, 300, 0, 400, 400, 0x306, 6, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSHRevise engine(1);
        engine.MaxNoiseWidth = c.maxNoiseWidth;
        engine.MaxNoiseNumbe = c.maxNoiseNumbe;
        engine.DustDetectionStop = c.stop;
        ASSERT_EQ(engine.AllocBuffers(1200), 1);
        // The back range lies apart from the front one: the back is
        // counted over its own rows.
        engine.FrontStart = 0;
        engine.FrontEnd = 500;
        engine.BackStart = 600;
        engine.BackEnd = 1100;
        // Each variant's log step reads the rows where its own detection writes them, so a run for
        // A has to be placed 24 rows further on.
        const int offset = c.variantB ? 0 : 24;
        WriteRun(engine.FrontRevision, offset, c.frontRun);
        WriteRun(engine.BackRevision, 600 + offset, c.backRun);
        // No detection runs before this: the step counts the revision rows of each range and not
        // the streak lists.
        EXPECT_EQ(c.variantB ? engine.WriteDustDetectLogB(c.resolution) : engine.WriteDustDetectLog(), c.verdict);
        EXPECT_EQ(engine.ResultFlags, c.flags);
        EXPECT_EQ(engine.FrontFlags, c.front);
        EXPECT_EQ(engine.BackFlags, c.back);
    }
}

TEST_F(SHReviseTest, DebugTextsSpeakOnlyForTheSideThatFoundThem) {
    ScriptedMessages messages;
    // Front: a streak and a wide run, but no pixel beyond MaxLevel; back: a
    // pixel beyond MaxLevel. Neither side's text may speak for the other.
    messages.Expect("表面：連続した縦スジの最大幅[3]\n縦スジの合計[3]\n")
        .Expect("表面の連続した縦スジ最大幅が制限(1)を超えている。\n")
        .Expect("裏面：連続した縦スジの最大幅(1)\n　　　縦スジの合計(1)")
        .Expect("裏面の縦スジが規定レベル(5)を超えている。\n");
    CSHRevise engine(1);
    engine.ReviceType = 0;
    engine.MaxLevel = 5;
    // At 300 dpi this becomes 2 * 300 / 600 = 1, the limit that the second message names.
    engine.MaxNoiseWidth = 2;
    engine.DustDetectionStop = 1;
    engine.DebugMode = 1;
    Fill(engine, 40);
    engine.FrontStart = 0;
    engine.FrontEnd = 40;
    engine.BackStart = 0;
    engine.BackEnd = 40;
    // 196 / 200 is 98 %, the edge of the band, so each of the three is a streak that departs by 2,
    // within MaxLevel. Together they form a run of 3, over the width limit of 1.
    for (int p : {10, 11, 12}) SetPixel(engine.FrontAverageBytes, p, 200, 196, 200);
    // 50 % departs far beyond MaxLevel, but a run of one pixel does not exceed the width limit, so
    // the back earns the level flag alone.
    SetPixel(engine.BackAverageBytes, 30, 100, 200, 200);
    // Detection must come first: it writes the rows and sets the level flags, and the log step
    // then adds the width flags and shows the messages.
    ASSERT_EQ(engine.DetectAndReviseB(), 1);
    EXPECT_EQ(engine.WriteDustDetectLogB(300), 1);
    // The low byte joins both sides' findings, 1 from the back and 2 from the front, and the high
    // byte names both sides. FrontFlags and BackFlags are what keep them apart.
    EXPECT_EQ(engine.ResultFlags, 0x303);
    EXPECT_EQ(messages.pending(), 0u);
    EXPECT_EQ(messages.shown().size(), 4u);
}

TEST_F(SHReviseTest, TheLogListsTheParametersAndEveryStreakPixel) {
    struct Case {
        bool variantB;
        const char* pixLine;
        const char* widthLine;
    };
    // The two texts that differ between the variants are the row offset and the width limit: B
    // reports 250, the default 500 scaled to 300 dpi, and A the unscaled 500.
    const Case cases[] = {
        {true, "シェーディングデータの画素位置はPix+0", "指定の幅分縦スジが連続したらゴミありと判定(250)"},
        {false, "シェーディングデータの画素位置はPix+24", "指定の幅分縦スジが連続したらゴミありと判定(500)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixLine);
        // Shipment=1 is what makes the engine write the log file; the recorder is set up before
        // the engine so that the real service is not asked to open it.
        Ini("[Debug]\nShipment=1\n[SHRevise]\nReviceType=0\nReadCount=4\n");
        RecordingUrls urls;
        CSHRevise engine(1);
        Fill(engine, 40);
        engine.FrontStart = 0;
        engine.FrontEnd = 40;
        engine.BackStart = 0;
        engine.BackEnd = 40;
        SetPixel(engine.FrontAverageBytes, 7, 200, 190, 200);   // channel 2 at 95 %
        SetPixel(engine.BackAverageBytes, 33, 200, 200, 210);   // channel 3 at 105 %
        SetPixel(engine.BackAverageBytes, 34, 180, 200, 200);
        ASSERT_EQ(c.variantB ? engine.DetectAndReviseB() : engine.DetectAndReviseA(), 1);
        // The verdict is 0 because the runs and totals of one or two pixels stay far below the
        // default limits.
        EXPECT_EQ(c.variantB ? engine.WriteDustDetectLogB(300) : engine.WriteDustDetectLog(), 0);

        const fs::path log = ScanLog("SHDustDetect.log");
        ASSERT_EQ(urls.opened, std::vector<std::string>{log.string()});
        const std::string rule(78, '-');
        // Pix counts from 1 and carries no variant offset, so pixel 7 prints as 0008. Dust is 100
        // minus the percentage, not a difference of values: 190 / 200 is 95 % and gives 5, and 210
        // / 200 gives -5. The entries go by side, then channel, then pixel, so Red at 35 comes
        // before Blue at 34.
        const std::vector<std::string> expected = {
            "表面：連続した縦スジの最大幅[1]",
            "縦スジの合計[1]",
            "メディアンを取る画素幅(30)",
            "スジと判定する割合下限(2)",
            c.widthLine,
            "スジと判定する割合上限(0)",
            "ゴミと判定するスジの画素数(1500)",
            c.pixLine,
            "スジ軽減方式(0)",
            "読み取り枚数(4)",
            rule,
            "[Front:Green Pix:0008 Dust:0005 White:0190 Median:0200]",
            "[Back :Red   Pix:0035 Dust:0010 White:0180 Median:0200]",
            "[Back :Blue  Pix:0034 Dust:-005 White:0210 Median:0200]",
            rule,
        };
        EXPECT_EQ(Lines(log), expected);
        // Removed so that the second variant starts without a log and its lines can be compared as
        // a whole.
        fs::remove(log);
    }
}

TEST_F(SHReviseTest, NoLogFileWithoutShipment) {
    Ini("[Debug]\nShipment=0\n");
    RecordingUrls urls;
    CSHRevise engine(1);
    Fill(engine, 40);
    // The starts are left at the constructor's 0, so setting the ends is enough for both ranges to
    // cover the line.
    engine.FrontEnd = 40;
    engine.BackEnd = 40;
    ASSERT_EQ(engine.DetectAndReviseB(), 1);
    EXPECT_EQ(engine.WriteDustDetectLogB(600), 0);
    // The verdict was still returned above; without Shipment it is the file and the opening of it
    // that fall away.
    EXPECT_FALSE(fs::exists(ScanLog("SHDustDetect.log")));
    EXPECT_TRUE(urls.opened.empty());
}

TEST_F(SHReviseTest, DumpsWriteOneLinePerPixelOnlyInDebugMode) {
    CSHRevise engine(1);
    ASSERT_EQ(engine.AllocBuffers(3), 1);
    // Each value tells its list and pixel, so a swapped column or row shows in the dump: list 3,
    // pixel 2 is 302.
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 3; ++i) engine.AverageSums[s][i] = 100 * s + i;
    SetPixel(engine.FrontAverageBytes, 1, 1, 2, 3);
    SetPixel(engine.BackAverageBytes, 1, 4, 5, 6);
    SetPixel(engine.MedianFront, 2, 7, 8, 9);
    // Row 26 is pixel 2 with variant A's offset of 24, the last row of the buffer, so this also
    // checks that the dump runs to the end.
    engine.FrontRevision[3 * 26] = -5;
    engine.BackRevision[3 * 26 + 2] = 6;

    // The engine is captured by reference, so the same lambda sees DebugMode when it is switched
    // on between the two calls.
    const auto dumpAll = [&engine] {
        engine.DumpAverages();
        engine.DumpAverageBytes();
        engine.DumpMedians();
        engine.DumpRevision();
    };
    dumpAll();
    for (const char* name : {"DumpAve.csv", "DumpAveByte.csv", "DumpMedian.csv", "DumpRevice.csv"})
        EXPECT_FALSE(fs::exists(ScanLog(name))) << name;

    engine.DebugMode = 1;
    dumpAll();
    EXPECT_EQ(Lines(ScanLog("DumpAve.csv")),
              (std::vector<std::string>{"0,100,200,300,400,500,0,0,", "1,101,201,301,401,501,0,0,",
                                        "2,102,202,302,402,502,0,0,"}));
    // The columns are the three front channels, the three back channels and two further columns of
    // 0; the revision dump below has the first six alone.
    EXPECT_EQ(Lines(ScanLog("DumpAveByte.csv")),
              (std::vector<std::string>{"0,0,0,0,0,0,0,0,", "1,2,3,4,5,6,0,0,", "0,0,0,0,0,0,0,0,"}));
    EXPECT_EQ(Lines(ScanLog("DumpMedian.csv"))[2], "7,8,9,0,0,0,0,0,");
    const std::vector<std::string> revision = Lines(ScanLog("DumpRevice.csv"));
    // 3 pixels and 24 extra rows make 27 lines: the whole buffer is dumped, not just the rows of
    // one variant.
    ASSERT_EQ(revision.size(), 27u);
    EXPECT_EQ(revision[26], "-5,0,0,0,0,6,");
    EXPECT_EQ(revision[0], "0,0,0,0,0,0,");

    // A missing buffer skips its dump.
    fs::remove(ScanLog("DumpMedian.csv"));
    std::vector<BYTE>().swap(engine.MedianBack);
    engine.DumpMedians();
    // MedianFront is still there, so one missing side is enough to leave out the whole file.
    EXPECT_FALSE(fs::exists(ScanLog("DumpMedian.csv")));
}

}  // namespace

}  // namespace sh_revise_test
