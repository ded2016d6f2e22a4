// The gain revisions of the shading objects: the level-ratio and difference
// rules of each family, the sets they change, the untouched empty set, the
// revision log, the colour means and the code-40 parameter levels, and the
// code-40 pack of the user half.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/WorkFolder.h"
#include "platform/ProgramFolder.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode62.h"
#include "support/TempDir.h"

namespace shading_revise_test {
namespace {

using SD = CShadingData;
using C40 = CShadingDataCode40;
using C42 = CShadingDataCode42;
using C62 = CShadingDataCode62;

// Rows of three levels per pixel, every level `fill`.
std::vector<int> Rows(size_t pixels, int fill) { return std::vector<int>(3 * pixels, fill); }

// Gives each test its own folder tree and points the program folder and the work folder at it, so
// the settings read, the revision log and the debug dump all stay inside m_dir.
class ShadingRevise : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.path() / "program");
        std::filesystem::create_directories(m_dir.path() / "documents");
        std::filesystem::create_directories(m_dir.path() / "logs");
        SetProgramFolderForTesting((m_dir.path() / "program").string());
        SetWorkFolderRootForTesting((m_dir.path() / "documents").string());
    }
    void TearDown() override {
        // Undone while m_dir still exists, since members are destroyed only after TearDown.
        // Otherwise the next test would inherit paths into this test's tree.
        SetProgramFolderForTesting("");
        SetWorkFolderRootForTesting("");
    }
    // Dorvik.ini with [Debug] Shipment and the remembered CSV file in the log folder.
    void Shipment(int on) {
        // The revision log is looked for beside the CSV file named here. LogFolder ends in a
        // slash, so file names can be appended to it directly.
        m_dir.Write("program/Dorvik.ini", "[Debug]\nShipment=" + std::to_string(on) +
                                              "\n[Setup]\nShadingDataPath=" + LogFolder() + "SH0001.csv\n");
    }
    std::string LogFolder() const { return (m_dir.path() / "logs").string() + "/"; }
    std::string LogPath() const { return LogFolder() + "SHRevice.log"; }
    bool LogExists() const { return std::filesystem::exists(LogPath()); }
    std::string Log() const { return m_dir.Read("logs/SHRevice.log"); }
    // Removing a file that does not exist is no error for std::filesystem::remove, so this may be
    // called before a log was ever written.
    void RemoveLog() const { std::filesystem::remove(LogPath()); }

    TempDir m_dir;
};

// ---- default family ----

// A default object holding the revision set, every user gain `code`.
struct Default {
    // No scanner is attached, so only revisions in memory can succeed; a revision that goes on to
    // write answers 0. The check is non-fatal because gtest's fatal assertions cannot be used in a
    // constructor.
    explicit Default(WORD code) {
        EXPECT_EQ(data.AllocReviseBuffers(), 1);
        for (size_t a = 0; a < SD::kReviseArrayCount; ++a) {
            auto array = data.ArrayOf(static_cast<int>(a));
            std::fill(array.begin(), array.end(), code);
        }
    }
    // Any side other than 0 means the back. The three colours of a side are consecutive arrays.
    WORD& Gain(int side, int colour, size_t pixel) {
        return data.ArrayOf((side ? SD::USER_BACK_GAIN : SD::USER_FRONT_GAIN) + colour)[pixel];
    }
    SD data;
};

// A code stands for the gain 52377600 / (code + 512), so a lower code is a higher gain: 0 gives
// 102300 and 1023 gives 34122. The level becomes a percentage of the target and multiplies the
// gain. For level 200, target 100 and code 1023: 200 x 523776 / 1535 = 68244, then 52377600 /
// 68244 - 512 = 255. Gains beyond either end are held at code 0 or 1023.
TEST_F(ShadingRevise, DefaultLevelRatioTurnsTheLevelIntoACode) {
    const struct {
        const char* name;
        int level, target;
        WORD code, expected;
    } cases[] = {
        {"twice the target", 200, 100, 1023, 255},
        {"half the target, at the top gain", 50, 100, 0, 512},
        {"slightly low", 90, 100, 500, 612},
        {"slightly high", 101, 100, 100, 93},
        {"a product past 32 bits gives the top gain", 30000, 100, 1023, 0},
        {"a gain below 34100 gives the last code", 32, 100, 800, 1023},
        // The engine leaves 0 in the rows of the pixels it found clean.
        {"a level of 0 keeps the code", 0, 100, 300, 300},
        {"a level of 0 keeps the top gain", 0, 100, 0, 0},
        // 101 x 100 / 110 = 91, 91 x 523776 / 1012 = 47098, 52377600 / 47098 - 512 = 600 (the target divided
        // last: 47521, 590).
        {"a target other than 100: the level over the target first", 101, 110, 500, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side = 0; side < 2; ++side) {
            for (int colour = 0; colour < 3; ++colour) {
                // A fresh object for each side and colour, so a code changed in one round cannot
                // hide a wrong index in the next.
                Default d(c.code);
                // Every other level equals the target, which keeps its code.
                std::vector<int> rows[2] = {Rows(8, c.target), Rows(8, c.target)};
                // Rows are interleaved, three levels to a pixel, so this is one colour of pixel 5.
                // The checks below look at the other side, the next colour and the previous pixel
                // to catch a level applied in the wrong place.
                rows[side][3 * 5 + colour] = c.level;
                // With noWrite TRUE the call ends after the arrays are revised, which is what lets
                // it answer 1 without a scanner.
                ASSERT_EQ(d.data.ReviseShadingGain(rows[0].data(), rows[1].data(), 8, c.target, TRUE), 1);
                EXPECT_EQ(d.Gain(side, colour, 5), c.expected) << side << colour;
                EXPECT_EQ(d.Gain(1 - side, colour, 5), c.code);
                EXPECT_EQ(d.Gain(side, (colour + 1) % 3, 5), c.code);
                EXPECT_EQ(d.Gain(side, colour, 4), c.code);
            }
        }
    }
}

// Turning a code into a gain and back must not drift. Truncating the gain makes the second
// quotient a little larger, but by less than one: for code 1023, 52377600 / 1535 = 34122, and
// 52377600 / 34122 is again 1535 after truncation.
TEST_F(ShadingRevise, DefaultLevelEqualToTheTargetKeepsEveryCode) {
    for (const int target : {1, 37, 100, 255, 100000}) {
        SCOPED_TRACE(target);
        Default d(0);
        // Spreads the codes 0 to 1023 over the two sides by parity, so one call covers the whole
        // range. The red positions not set here keep code 0.
        for (size_t i = 0; i < 1024; ++i) d.Gain(i % 2, 0, i) = static_cast<WORD>(i);
        const std::vector<int> rows = Rows(1024, target);
        ASSERT_EQ(d.data.ReviseShadingGain(rows.data(), rows.data(), 1024, target, TRUE), 1);
        for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(d.Gain(i % 2, 0, i), i) << i;
    }
}

// The step is coefficient x Dif x 1023, plus 128, divided by 255, and is added to the gain. For
// 110, 5 and code 500: 562778 / 255 = 2206, the gain 52377600 / 1012 = 51756 becomes 53962, and
// 52377600 / 53962 - 512 = 458. A positive difference therefore lowers the code.
TEST_F(ShadingRevise, DefaultDifferenceAddsTheRoundedStep) {
    const struct {
        const char* name;
        int coefficient, dif;
        WORD code, expected;
    } cases[] = {
        {"a small rise", 110, 5, 500, 458},
        {"a small fall", 110, -5, 500, 545},
        {"the rounding term", 100, 1, 700, 688},
        {"the rounding term carries the step: gain of 511 = 52377600 / 1023 = 51200, step = (1 x 50 x 1023 + 128) "
         "/ 255 = 201 (200 without the 128), 52377600 / 51401 - 512 = 506 (51400 would give 507)",
         1, 50, 511, 506},
        {"no difference", 100, 0, 300, 300},
        {"a product past 32 bits, up", 110, 100000, 1023, 0},
        {"a product past 32 bits, down", 110, -100000, 0, 1023},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Default d(c.code);
        std::vector<int> front = Rows(6144, 0);
        std::vector<int> back = Rows(6144, 0);
        front[3 * 6143 + 2] = c.dif;  // the last pixel the user half holds
        back[0] = c.dif;
        // The count exceeds both the rows and the user half by 24 pixels. The revision has to cut
        // it to 6144, while still reaching the last pixel, 6143.
        ASSERT_EQ(d.data.ReviseShadingGainByDif(front.data(), back.data(), 6144 + 24, c.coefficient, TRUE), 1);
        EXPECT_EQ(d.Gain(0, 2, 6143), c.expected);
        EXPECT_EQ(d.Gain(1, 0, 0), c.expected);
        EXPECT_EQ(d.Gain(0, 2, 6142), c.code);
        EXPECT_EQ(d.Gain(1, 1, 0), c.code);
    }
}

// Refusals leave the codes alone, but a failed write does not undo the revision: the arrays are
// already changed when the answer is 0. A caller cannot take 0 to mean that nothing was revised.
TEST_F(ShadingRevise, DefaultRefusalsAndResults) {
    const std::vector<int> rows = Rows(16, 150);
    const struct {
        const char* name;
        bool held;
        int target;
        BOOL noWrite;
        BOOL expected;
        bool revised;
    } cases[] = {
        {"noWrite: revised, nothing written, 1", true, 100, TRUE, 1, true},
        {"a write that fails (no scanner) gives 0", true, 100, FALSE, 0, true},
        {"target 0 is refused", true, 0, TRUE, 0, false},
        {"a negative target is refused", true, -100, TRUE, 0, false},
        {"no revision set", false, 100, TRUE, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Default d(400);
        if (!c.held) d.data.FreeReviseBuffers();
        EXPECT_EQ(d.data.ReviseShadingGain(rows.data(), rows.data(), 16, c.target, c.noWrite), c.expected);
        // After FreeReviseBuffers there is no array to index, so the codes are looked at only when
        // the set is held.
        if (c.held) {
            EXPECT_EQ(d.Gain(0, 0, 3) != 400, c.revised);
        }
    }
    // A missing list leaves its side.
    Default d(400);
    ASSERT_EQ(d.data.ReviseShadingGainByDif(nullptr, rows.data(), 16, 100, TRUE), 1);
    EXPECT_EQ(d.Gain(0, 0, 3), 400);
    EXPECT_NE(d.Gain(1, 0, 3), 400);
}

// A line names the side, the pixel, the colour and, for the difference rule, the measured
// difference. All front lines come before the back ones, in pixel order. Positions with a
// difference of 0 add no line.
TEST_F(ShadingRevise, LogHasOneLineForEachChangedCodeFrontFirst) {
    Shipment(1);
    std::vector<int> front = Rows(4, 0);
    std::vector<int> back = Rows(4, 0);
    // Index 3 x pixel + colour: green of pixel 2, then red of pixel 3, and on the back blue of
    // pixel 0.
    front[3 * 2 + 1] = 5;
    front[3 * 3 + 0] = -5;
    back[3 * 0 + 2] = 5;
    {
        Default d(500);
        ASSERT_EQ(d.data.ReviseShadingGainByDif(front.data(), back.data(), 4, 110, TRUE), 1);
        EXPECT_EQ(Log(),
                  "[Fr:00002][G:Dif:0005] 00500 -> 00458\n"
                  "[Fr:00003][R:Dif:-005] 00500 -> 00545\n"
                  "[Bk:00000][B:Dif:0005] 00500 -> 00458\n");
    }
    {
        // Created anew at each revision.
        Default d(1023);
        std::vector<int> levels = Rows(4, 100);
        levels[3 * 1 + 2] = 200;
        // The temporary rows live until the end of the full expression, so their pointers stay
        // valid during the call. The ratio rule logs no difference, only the colour and both
        // codes.
        ASSERT_EQ(d.data.ReviseShadingGain(Rows(4, 100).data(), levels.data(), 4, 100, TRUE), 1);
        EXPECT_EQ(Log(), "[Bk:00001:B] 01023 -> 00255\n");
    }
    {
        // Nothing changed: an empty log.
        Default d(500);
        ASSERT_EQ(d.data.ReviseShadingGainByDif(Rows(4, 0).data(), Rows(4, 0).data(), 4, 110, TRUE), 1);
        EXPECT_TRUE(LogExists());
        EXPECT_EQ(Log(), "");
    }
    Shipment(0);
    // The log of the blocks above has to go first, or its presence would say nothing about the
    // switched-off setting. The revision itself still takes place, as the code 458 shows.
    RemoveLog();
    Default d(500);
    ASSERT_EQ(d.data.ReviseShadingGainByDif(front.data(), back.data(), 4, 110, TRUE), 1);
    EXPECT_EQ(d.Gain(0, 1, 2), 458);
    EXPECT_FALSE(LogExists());
}

// ---- codes 40, 62: the difference normalised by the largest gain ----

// A code-40 object of `code` holding its buffers, every user code 512.
struct Code40 {
    explicit Code40(BYTE code = 40, const char* product = "") {
        // Codes 40, 41 would ask the scanner whether it carries parameter
        // blocks; an OEM product name answers without asking.
        const bool asks = (code == 40 || code == 41) && product[0] == '\0';
        // The code stays 0 only while AllocBuffers runs, and the real one is set right after it.
        // The later calls of the test then see the code that was asked for.
        info.modelCode = asks ? 0 : code;
        std::snprintf(info.productName, sizeof(info.productName), "%s", product);
        // The data object keeps the address of the info in the same struct, so a copied Code40
        // would still point at the original's info.
        data.m_pScanner = &info;
        EXPECT_EQ(data.AllocBuffers(), 1);
        info.modelCode = code;
        for (int side = C40::USER_300_FRONT; side <= C40::USER_600_BACK; ++side)
            for (int colour = C40::RED; colour <= C40::FOURTH; ++colour) Fill(side, colour, 512);
    }
    ~Code40() { data.FreeBuffers(); }
    void Fill(int side, int colour, WORD value) {
        auto array = data.ArrayOf(C40::SideArray(side, colour));
        std::fill(array.begin(), array.end(), value);
    }
    WORD& At(int side, int colour, size_t i) { return data.ArrayOf(C40::SideArray(side, colour))[i]; }
    // Declared before data, which holds its address, and so destroyed after it.
    CScannerInfo info;
    C40 data;
};

// A code-62 object holding its buffers, every user code 512.
struct Code62 {
    Code62() {
        info.modelCode = 62;
        data.m_pScanner = &info;
        EXPECT_EQ(data.AllocBuffers(), 1);
        // User items are numbered from 1 to 58, not from 0.
        for (int item = 1; item <= 58; ++item) Fill(item, 512);
    }
    ~Code62() { data.FreeBuffers(); }
    void Fill(int item, WORD value) {
        auto array = data.ArrayOf(C62::UserItem(item));
        std::fill(array.begin(), array.end(), value);
    }
    WORD& At(int item, size_t i) { return data.ArrayOf(C62::UserItem(item))[i]; }
    CScannerInfo info;
    C62 data;
};

// For Dif 10 at code 512: 100 x 10 x 1023 / 255 = 4011, halved by 51150 / 102300 to 2005, and
// 52377600 / 53155 - 512 = 473. The fall of -200 at code 800 would leave a gain of 8611, which is
// code 5570, so 800 is kept. The two ends differ: a rise beyond the top gain is held at code 0,
// while a fall beyond the lowest changes nothing.
TEST_F(ShadingRevise, Code40And62DifferenceScalesByTheLargestGain) {
    // Pixel 0 holds the largest gain of the array (code 0, 102300), so a step
    // elsewhere is scaled by the pixel's gain over 102300. The old code 800
    // with a large fall would need a gain below 34100: it stays.
    const struct {
        const char* name;
        int dif;
        WORD code, expected;
    } cases[] = {
        {"half the largest gain: half the step", 10, 512, 473},
        {"no difference", 0, 512, 512},
        {"a code outside 0..1023 leaves the old one", -200, 800, 800},
        {"a product past 32 bits, up", 1000000, 512, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int set = 0; set < 2; ++set) {
            SCOPED_TRACE(set);
            const int count = set ? 5184 : 2592;
            std::vector<int> rows = Rows(static_cast<size_t>(count), 0);
            rows[3 * 7 + 1] = c.dif;
            // Pixel 0 is asked to rise as well, but it already has the top gain and cannot. The
            // changed flag therefore depends on pixel 7 alone.
            rows[0 + 1] = 10;
            {
                Code40 d;
                const int front = set ? C40::USER_600_FRONT : C40::USER_300_FRONT;
                // The back array follows its front, so front + 1 is the back of the same
                // resolution. Only the back list is passed to the revision; the front one is null.
                d.At(front + 1, C40::GREEN, 0) = 0;
                d.At(front + 1, C40::GREEN, 7) = c.code;
                int changed = -1;
                ASSERT_EQ(d.data.ReviseShadingGainByDif(nullptr, rows.data(), count, 100, set, &changed), 1);
                EXPECT_EQ(d.At(front + 1, C40::GREEN, 7), c.expected);
                EXPECT_EQ(d.At(front + 1, C40::GREEN, 0), 0);  // already at the top gain
                // Starts at -1 above, so a 0 here shows that the call stored it. It is a flag and
                // not a number of changed codes.
                EXPECT_EQ(changed, c.expected != c.code ? 1 : 0);
            }
            {
                Code62 d;
                // Back green within a group of six items: 1 + 3 + 1 = 5 for set 0 and 30 + 3 + 1 =
                // 34 for set 1.
                const int backGreen = set ? 34 : 5;
                d.At(backGreen, 0) = 0;
                d.At(backGreen, 7) = c.code;
                int changed = -1;
                ASSERT_EQ(d.data.ReviseShadingGainByDif(nullptr, rows.data(), count, 100, set, &changed), 1);
                EXPECT_EQ(d.At(backGreen, 7), c.expected);
                EXPECT_EQ(changed, c.expected != c.code ? 1 : 0);
            }
        }
    }
    // Without a larger gain in the array the step is taken whole.
    Code40 d;
    std::vector<int> rows = Rows(2592, 0);
    rows[3 * 7] = 10;
    // Every gain is 51150, so the scale is 1: 51150 + 4011 = 55161, and 52377600 / 55161 - 512 =
    // 437, against 473 when a top gain stands in the array.
    ASSERT_EQ(d.data.ReviseShadingGainByDif(rows.data(), nullptr, 2592, 100, 0, nullptr), 1);
    EXPECT_EQ(d.At(C40::USER_300_FRONT, C40::RED, 7), 437);
}

// The step of codes 40 and 62 worked by hand: d = c x Dif x 1023 / 255 with
// no rounding term, scaled by the pixel's gain over the largest gain of its
// own array (one of six: side and colour) among the pixels below count.
// Every code 512 (gain 51150) but those a row sets; Dif 0 but at one pixel.
TEST_F(ShadingRevise, Code40And62DifferenceStepIsWorkedPerArrayBelowCount) {
    // One value at a place in a set. It serves for the codes put in beforehand, for the single
    // difference and for the codes expected afterwards.
    struct Entry {
        int side, colour;
        size_t pixel;
        int value;
    };
    const struct {
        const char* name;
        WORD fill;
        int coefficient;
        std::vector<Entry> codes;  // set before the revision
        Entry dif;                 // the one measured difference
        std::vector<Entry> expected;
    } cases[] = {
        // d = 100 x 10 x 1023 / 255 = 4011, scaled by 51150 / 51150: 52377600 / 55161 - 512 = 437. Scaled by
        // the red top gain (102300) it would be 2005: 473.
        {"a red code at the top gain leaves the green step whole", 512, 100, {{0, 0, 0, 0}}, {0, 1, 7, 10},
         {{0, 1, 7, 437}, {0, 0, 0, 0}, {0, 1, 6, 512}}},
        {"the front's top gain leaves the back's step whole", 512, 100, {{0, 1, 0, 0}}, {1, 1, 7, 10},
         {{1, 1, 7, 437}, {0, 1, 0, 0}, {0, 1, 7, 512}}},
        // Gain of 511: 51200; d = 1 x 50 x 1023 / 255 = 200: 52377600 / 51400 - 512 = 507 (201, rounded,
        // would give 506).
        {"no rounding term", 511, 1, {}, {0, 2, 3, 50}, {{0, 2, 3, 507}, {0, 2, 4, 511}}},
        // Pixel 16 is past count: its top gain is no array's largest.
        {"a larger gain past count leaves the step whole", 512, 100, {{1, 0, 16, 0}}, {1, 0, 7, 10},
         {{1, 0, 7, 437}, {1, 0, 16, 0}}},
    };
    // The rows hold exactly this many pixels, so pixel 16 is the first one that the revision may
    // neither change nor consider when it looks for the largest gain.
    constexpr int kCount = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> rows[2] = {Rows(kCount, 0), Rows(kCount, 0)};
        rows[c.dif.side][3 * c.dif.pixel + static_cast<size_t>(c.dif.colour)] = c.dif.value;
        for (int set = 0; set < 2; ++set) {
            SCOPED_TRACE(::testing::Message() << "set " << set);
            {
                SCOPED_TRACE("code 40");
                Code40 d;
                const int front = set ? C40::USER_600_FRONT : C40::USER_300_FRONT;
                // The fill comes before the single codes are placed, since it would overwrite
                // them.
                for (int side = 0; side < 2; ++side)
                    for (int colour = C40::RED; colour <= C40::BLUE; ++colour) d.Fill(front + side, colour, c.fill);
                for (const Entry& e : c.codes) d.At(front + e.side, e.colour, e.pixel) = static_cast<WORD>(e.value);
                ASSERT_EQ(d.data.ReviseShadingGainByDif(rows[0].data(), rows[1].data(), kCount, c.coefficient, set,
                                                        nullptr),
                          1);
                for (const Entry& e : c.expected) EXPECT_EQ(d.At(front + e.side, e.colour, e.pixel), e.value);
            }
            for (bool second : {false, true}) {
                SCOPED_TRACE(second ? "code 62, second step" : "code 62, first step");
                Code62 d;
                // The first of the six items of a step and set: front red, green and blue, then
                // the same for the back. Back green of the second step in set 1 is 46 + 3 + 1 =
                // 50.
                const int first = second ? (set ? 46 : 17) : (set ? 30 : 1);
                const auto item = [&](const Entry& e) { return first + 3 * e.side + e.colour; };
                for (int i = first; i < first + 6; ++i) d.Fill(i, c.fill);
                for (const Entry& e : c.codes) d.At(item(e), e.pixel) = static_cast<WORD>(e.value);
                // Both steps have the same signature, so one member pointer can choose between
                // them and the same cases hold for both.
                const auto revise = second ? &C62::ReviseShadingGainByDifPass2 : &C62::ReviseShadingGainByDif;
                ASSERT_EQ((d.data.*revise)(rows[0].data(), rows[1].data(), kCount, c.coefficient, set, nullptr), 1);
                for (const Entry& e : c.expected) EXPECT_EQ(d.At(item(e), e.pixel), e.value);
            }
        }
    }
}

TEST_F(ShadingRevise, EachRoutineRevisesItsOwnSet) {
    // Every level 10: the arrays of the chosen set change, no other does.
    const std::vector<int> rows = Rows(5184, 10);
    {
        const struct {
            int set;
            int front;
        } cases[] = {{0, C40::USER_300_FRONT}, {1, C40::USER_600_FRONT}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.set);
            Code40 d;
            // The count is 5184 for both sets. For set 0 this is longer than its line, so the
            // check at index `line` also shows that the count is cut to the line.
            ASSERT_EQ(d.data.ReviseShadingGainByDif(rows.data(), rows.data(), 5184, 100, c.set, nullptr), 1);
            const size_t line = c.set ? C40::kLine600 : C40::kLine300;
            for (int side = C40::USER_300_FRONT; side <= C40::USER_600_BACK; ++side)
                for (int colour = C40::RED; colour <= C40::FOURTH; ++colour) {
                    // Halving puts the front and back of one resolution into the same pair, which
                    // holds only while the front constants are even and each back follows its
                    // front. The fourth colour is never revised, not even in the chosen set.
                    const bool chosen = side / 2 == c.front / 2 && colour != C40::FOURTH;
                    EXPECT_EQ(d.At(side, colour, 0) != 512, chosen) << side << colour;
                    // The pixels past the line are not the scanner's.
                    EXPECT_EQ(d.At(side, colour, line), 512);
                }
        }
    }
    {
        const struct {
            bool second;
            int set;
            int first;
        } cases[] = {{false, 0, 1}, {false, 1, 30}, {true, 0, 17}, {true, 1, 46}};
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "step " << (c.second ? 2 : 1) << ", set " << c.set);
            Code62 d;
            const auto revise = c.second ? &C62::ReviseShadingGainByDifPass2 : &C62::ReviseShadingGainByDif;
            ASSERT_EQ((d.data.*revise)(rows.data(), rows.data(), 5184, 100, c.set, nullptr), 1);
            // The six items from c.first on must change and the rest of the 58 must not, which
            // covers the other step and the other set as well.
            for (int item = 1; item <= 58; ++item)
                EXPECT_EQ(d.At(item, 0) != 512, item >= c.first && item < c.first + 6) << item;
            EXPECT_EQ(d.At(c.first, c.set ? 5184 : 2592), 512);
        }
    }
}

// The ratio is worked as in the default family, but a gain that is too low is treated differently.
// Level 32 at code 800 gives 32 x 523776 / 1312 = 12775, which would be code 3588. Here the old
// 800 stays, where the default family stores 1023.
TEST_F(ShadingRevise, Code40LevelRatioLeavesCodesOutsideTheRange) {
    const struct {
        const char* name;
        int level;
        WORD code, expected;
        // Stands last with a default, so the cases that do not name a target run with 100.
        int target = 100;
    } cases[] = {
        {"twice the target", 200, 1023, 255},
        {"equal to the target", 100, 777, 777},
        {"a gain below 34100 leaves the code", 32, 800, 800},
        {"a product past 32 bits gives the top gain", 30000, 1023, 0},
        {"a level of 0 keeps the code", 0, 600, 600},
        // As the default family: 101 x 100 / 110 = 91 first, then 600 (590 with the target divided last).
        {"a target other than 100: the level over the target first", 101, 500, 600, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Code40 d;
        d.Fill(C40::USER_600_FRONT, C40::BLUE, c.code);
        // Every other level equals the target and keeps its code, so the changed flag reports on
        // pixel 100 alone.
        std::vector<int> rows = Rows(5184, c.target);
        rows[3 * 100 + 2] = c.level;
        int changed = -1;
        ASSERT_EQ(d.data.ReviseShadingGain(rows.data(), rows.data(), 5184, c.target, 1, &changed), 1);
        EXPECT_EQ(d.At(C40::USER_600_FRONT, C40::BLUE, 100), c.expected);
        EXPECT_EQ(changed, c.expected != c.code ? 1 : 0);
    }
    Code40 d;
    int changed = -1;
    const std::vector<int> rows = Rows(2592, 300);
    // A target of 0 is refused before any code is touched, and the flag is still set to 0, so a
    // caller need not initialise it.
    EXPECT_EQ(d.data.ReviseShadingGain(rows.data(), rows.data(), 2592, 0, 0, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(d.At(C40::USER_300_FRONT, C40::RED, 0), 512);
}

// These values use 16 bits, and as with the codes a smaller value is a higher gain: from 20000 a
// difference of 10 leads down to 14462 and one of -10 up to 32419. Both ends are limits that are
// stored, 2048 at the top and 65535 at the bottom, whereas code 40 keeps the old code when a fall
// goes too far.
TEST_F(ShadingRevise, Code42DifferenceOnSixteenBitValues) {
    const struct {
        const char* name;
        int coefficient, dif;
        WORD value, expected;
    } cases[] = {
        {"a rise", 100, 10, 20000, 14462},
        {"a fall", 100, -10, 20000, 32419},
        {"the top gain", 110, 1000, 20000, 2048},
        {"the lowest gain", 110, -1000, 20000, 65535},
        {"a coefficient below 10 asks for no change", 9, 50, 20000, 20000},
        {"no difference", 100, 0, 20000, 20000},
        {"a product past 32 bits", 100, 100000, 3000, 2048},
    };
    const struct {
        // Which set a pass revises, how many of its slots change and how many pixels its line has.
        // The grey pass needs both pass 2 and the grey flag, and changes only the first slot.
        int pass, grey, set, colours;
        size_t line;
    } sets[] = {{0, 0, C42::USER_300, 3, 2592}, {1, 0, C42::USER_600, 3, 5184}, {2, 1, C42::USER_GREY, 1, 5184}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& s : sets) {
            SCOPED_TRACE(s.set);
            C42 d;
            ASSERT_EQ(d.AllocBuffers(), 1);
            for (int set = C42::USER_300; set <= C42::USER_GREY; ++set)
                for (int side = 0; side < 2; ++side)
                    for (int slot = 0; slot < 4; ++slot) {
                        auto array = d.ArrayOf(set, side, slot);
                        std::fill(array.begin(), array.end(), c.value);
                    }
            // Three levels per pixel even for the grey pass. The rows end with the line while the
            // call says 9999 pixels, so the revision must cut the count itself.
            std::vector<int> rows = Rows(s.line, c.dif);
            int changed = -1;
            ASSERT_EQ(d.ReviseShadingGainByDif(rows.data(), rows.data(), 9999, c.coefficient, s.pass, &changed, s.grey),
                      1);
            EXPECT_EQ(changed, c.expected != c.value ? 1 : 0);
            for (int set = C42::USER_300; set <= C42::USER_GREY; ++set)
                for (int side = 0; side < 2; ++side)
                    for (int slot = 0; slot < 4; ++slot) {
                        if (d.ArrayOf(set, side, slot).empty()) continue;  // the grey set's green and blue
                        const bool chosen = set == s.set && slot < s.colours;
                        // Looks at the last pixel of the line and, below, at the one after it, so
                        // a line cut one pixel short or run one too far is found.
                        EXPECT_EQ(d.ArrayOf(set, side, slot)[s.line - 1], chosen ? c.expected : c.value)
                            << set << side << slot;
                        EXPECT_EQ(d.ArrayOf(set, side, slot)[s.line], c.value);
                    }
            d.FreeBuffers();
        }
    }
    C42 d;
    EXPECT_EQ(d.ReviseStubTrue(), 1);
}

// The red arrays of both sides decide whether a set was measured, or the grey arrays for code 42.
// With every value there erased (1023, or 0xFFFF for 16 bits) the revision answers 0, even though
// green and blue still hold 512. The refusal comes before the log is created.
TEST_F(ShadingRevise, ASetNeverMeasuredIsLeftWithoutALog) {
    Shipment(1);
    const std::vector<int> rows = Rows(5184, 40);
    const struct {
        const char* name;
        // Each call builds its own object, so the refused run leaves nothing behind for the run
        // with one measured pixel.
        std::function<BOOL(int* changed, bool erased, bool onePixelMeasured)> revise;
    } cases[] = {
        {"code 40, ratio",
         [&](int* changed, bool erased, bool one) {
             Code40 d;
             if (erased)
                 for (const int side : {C40::USER_600_FRONT, C40::USER_600_BACK}) d.Fill(side, C40::RED, 1023);
             // The single measured pixel is placed differently from case to case: the last of the
             // back here, the last of the front, the first of the back, or in the middle. The
             // search must therefore cover both sides over the full line.
             if (one) d.At(C40::USER_600_BACK, C40::RED, 5183) = 1000;
             const std::vector<int> levels = Rows(5184, 200);
             return d.data.ReviseShadingGain(levels.data(), levels.data(), 5184, 100, 1, changed);
         }},
        {"code 40, difference",
         [&](int* changed, bool erased, bool one) {
             Code40 d;
             if (erased)
                 for (const int side : {C40::USER_300_FRONT, C40::USER_300_BACK}) d.Fill(side, C40::RED, 1023);
             if (one) d.At(C40::USER_300_FRONT, C40::RED, 2591) = 1000;
             return d.data.ReviseShadingGainByDif(rows.data(), rows.data(), 2592, 100, 0, changed);
         }},
        {"code 62, second step",
         [&](int* changed, bool erased, bool one) {
             Code62 d;
             if (erased) {
                 // Items 46 and 49 are the front and back red of the second step in set 1.
                 d.Fill(46, 1023);
                 d.Fill(49, 1023);
             }
             if (one) d.At(49, 0) = 3;
             return d.data.ReviseShadingGainByDifPass2(rows.data(), rows.data(), 5184, 100, 1, changed);
         }},
        {"code 42, grey",
         [&](int* changed, bool erased, bool one) {
             C42 d;
             // Non-fatal, because this lambda returns a value and a fatal assertion would return
             // without one.
             EXPECT_EQ(d.AllocBuffers(), 1);
             for (int side = 0; side < 2; ++side) {
                 auto grey = d.ArrayOf(C42::USER_GREY, side, C42::GREY);
                 std::fill(grey.begin(), grey.end(), erased ? WORD{0xFFFF} : WORD{20000});
             }
             if (one) d.ArrayOf(C42::USER_GREY, C42::FRONT, C42::GREY)[100] = 20000;
             const BOOL r = d.ReviseShadingGainByDif(rows.data(), rows.data(), 5184, 100, 2, changed, 1);
             d.FreeBuffers();
             return r;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log left by the previous case would make the check for its absence fail.
        RemoveLog();
        int changed = -1;
        EXPECT_EQ(c.revise(&changed, true, false), 0);
        EXPECT_EQ(changed, 0);
        EXPECT_FALSE(LogExists());
        // One measured pixel is enough to revise.
        EXPECT_EQ(c.revise(&changed, true, true), 1);
        EXPECT_EQ(changed, 1);
        EXPECT_TRUE(LogExists());
        EXPECT_NE(Log(), "");
    }
}

// The log and the dump have separate switches, the Shipment setting and m_bDebug, and go to
// separate folders. Both are produced by the one revision call.
TEST_F(ShadingRevise, Code40LogAndDebugDump) {
    Shipment(1);
    Code40 d;
    d.data.m_bDebug = 1;
    std::vector<int> rows = Rows(2592, 0);
    rows[3 * 9 + 0] = 10;
    ASSERT_EQ(d.data.ReviseShadingGainByDif(nullptr, rows.data(), 2592, 100, 0, nullptr), 1);
    EXPECT_EQ(Log(), "[Bk:00009][R:Dif:0010] 00512 -> 00437\n");
    // The dump of the revised arrays: line 10, the back 300-dpi red (fifth value).
    const std::string dump = m_dir.Read("documents/DumpShading2.csv");
    // Pixel 0 is on the first line, so nine line ends are skipped to reach pixel 9. A line holds
    // 16 values, four colours for each of four sides, which puts the red of the second side fifth.
    size_t at = 0;
    for (int line = 0; line < 9; ++line) at = dump.find('\n', at) + 1;
    EXPECT_EQ(dump.substr(at, dump.find('\n', at) - at),
              "512,512,512,512,437,512,512,512,512,512,512,512,512,512,512,512");
}

// ---- colour means and the parameter levels ----

TEST_F(ShadingRevise, ColourMeansOverTheirRanges) {
    // Pixel i of the line holds (i, 2i, 255 - i).
    std::vector<BYTE> line(3 * 100);
    // Each colour follows its own rule, so a swapped colour shows at once. The values fit a byte:
    // the largest green is 198.
    for (size_t i = 0; i < 100; ++i) {
        line[3 * i] = static_cast<BYTE>(i);
        line[3 * i + 1] = static_cast<BYTE>(2 * i);
        line[3 * i + 2] = static_cast<BYTE>(255 - i);
    }
    using Mean = std::array<BYTE, 3>;
    // The end is exclusive and the division truncates. Pixels 0 to 3 give red 6 / 4 = 1, green 12
    // / 4 = 3 and blue 1014 / 4 = 253. A range reaching past the line is averaged over the pixels
    // that exist: 98 and 99 give red 98, green 197 and blue 156. An empty range gives 0 instead of
    // a division by 0.
    const struct {
        const char* name;
        int start, end;
        Mean mean;
    } cases[] = {
        {"one pixel", 10, 11, {10, 20, 245}},
        {"a range, truncated", 0, 4, {1, 3, 253}},
        {"start equal to end", 50, 50, {0, 0, 0}},
        {"start past end", 60, 40, {0, 0, 0}},
        {"a range past the line is cut", 98, 500, {98, 197, 156}},
        {"a negative start from 0", -5, 2, {0, 1, 254}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int set = 0; set < 2; ++set) {
            Code40 d40;
            C62 d62;
            // The first range is stored at index 2 x set and the second at 2 x set + 1. The tested
            // range is passed first here and second to the code-62 object, so that each of the two
            // positions gets checked.
            d40.data.StoreRgbMeans(set, c.start, c.end, 10, 11, line, line);
            d62.StoreRgbMeans(set, 10, 11, c.start, c.end, line, line);
            EXPECT_EQ(d40.data.m_rgbMeans[static_cast<size_t>(2 * set)], c.mean);
            EXPECT_EQ(d40.data.m_rgbMeans[static_cast<size_t>(2 * set + 1)], (Mean{10, 20, 245}));
            EXPECT_EQ((Mean{d62.m_rgbMeans[2 * set + 1][0], d62.m_rgbMeans[2 * set + 1][1],
                            d62.m_rgbMeans[2 * set + 1][2]}),
                      c.mean);
            EXPECT_EQ(d62.m_rgbMeans[2 * set][2], 245);
            EXPECT_EQ(d40.data.m_rgbMeans[static_cast<size_t>(2 * (1 - set))], (Mean{0, 0, 0}));
        }
    }
    // Without a line nothing is stored.
    Code40 d;
    d.data.m_rgbMeans[0] = {7, 7, 7};
    // Only the first line is missing, yet its earlier mean must survive and not be overwritten
    // with zeros.
    d.data.StoreRgbMeans(0, 0, 10, 0, 10, {}, line);
    EXPECT_EQ(d.data.m_rgbMeans[0], (Mean{7, 7, 7}));
}

// Word 0 of a block is its version and words 37 to 39 are the red, green and blue levels. From
// version 6 on, a level is multiplied by the second mean of its set over the first, rounded to the
// nearest and held at 0xFFFF. So 3 x 1 / 2 = 1.5 becomes 2, and 60000 x 210 / 200 gives 63000
// although the product needs more than 32 bits.
TEST_F(ShadingRevise, ParameterLevelsFollowTheMeansRounded) {
    const struct {
        const char* name;
        WORD version, level;
        BYTE before, after;
        WORD expected;
    } cases[] = {
        {"a small rise", 6, 1000, 200, 201, 1005},
        {"one and a half rounds up", 7, 3, 2, 1, 2},
        {"one and a third rounds down", 7, 4, 3, 1, 1},
        {"a product past 32 bits, at most 0xFFFF", 6, 60000, 1, 255, 0xFFFF},
        {"a product past 32 bits, in range", 6, 60000, 200, 210, 63000},
        {"a first mean of 0: unscaled", 6, 1000, 0, 200, 1000},
        {"a second mean of 0: unscaled", 6, 1000, 200, 0, 1000},
        {"a block before version 6: unscaled", 5, 1000, 100, 200, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int set = 0; set < 2; ++set) {
            Code40 d;
            std::vector<WORD> block(C40::kParamWords, 0);
            block[0] = c.version;
            // The word just before the levels, set to catch a scaling that starts one word too
            // early.
            block[36] = 1234;
            block[37] = c.level;
            block[38] = 500;
            block[39] = 500;
            d.data.m_rgbMeans[static_cast<size_t>(2 * set)] = {c.before, 100, 100};
            d.data.m_rgbMeans[static_cast<size_t>(2 * set + 1)] = {c.after, 50, 100};
            // The other set's means are not this block's.
            d.data.m_rgbMeans[static_cast<size_t>(2 * (1 - set))] = {1, 1, 1};
            d.data.ScaleLevels(block, set);
            EXPECT_EQ(block[37], c.expected);
            // Green goes from 100 to 50 and is halved even in the cases where a red mean is 0. A
            // mean of 0 therefore holds back only its own colour, while the version holds back the
            // whole block.
            EXPECT_EQ(block[38], c.version >= 6 ? 250 : 500);
            EXPECT_EQ(block[39], 500);
            EXPECT_EQ(block[36], 1234);
        }
    }
    // A level of 0 leaves the whole block.
    Code40 d;
    std::vector<WORD> block(C40::kParamWords, 0);
    block[0] = 6;
    // Word 39 keeps the 0 of the vector's fill. The means double in every colour, so word 37 would
    // become 2000 if the block were scaled.
    block[37] = 1000;
    block[38] = 1000;
    d.data.m_rgbMeans[0] = {100, 100, 100};
    d.data.m_rgbMeans[1] = {200, 200, 200};
    d.data.ScaleLevels(block, 0);
    EXPECT_EQ(block[37], 1000);
}

// ---- code 40: the user half packed for the write-back ----

TEST_F(ShadingRevise, Code40RevisionPackLaysOutTheUserHalfAsTheFullPack) {
    // PackForRevise has to produce byte for byte what PackImage produces for the user half, and
    // must leave the first 0x20000 bytes alone. The code-40 object is built with code 0 during the
    // allocation, so no parameter block is involved here.
    Code40 d;
    // Values that differ everywhere, and a table.
    for (int side = C40::USER_300_FRONT; side <= C40::USER_600_BACK; ++side) {
        for (int colour = C40::RED; colour <= C40::FOURTH; ++colour) {
            auto array = d.data.ArrayOf(C40::SideArray(side, colour));
            // The modulus keeps the values within 0 to 1023, the range of a ten-bit code.
            for (size_t i = 0; i < array.size(); ++i) array[i] = static_cast<WORD>((i * 7 + side * 31 + colour) % 1024);
        }
        auto table = d.data.ArrayOf(C40::SideArray(side, C40::TABLE));
        for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<WORD>(i * 3 + side);
    }
    // One field all erased values: its bytes stay 0xFF.
    d.Fill(C40::USER_300_BACK, C40::FOURTH, 1023);
    const std::vector<BYTE> factory(d.data.Image().begin(), d.data.Image().begin() + 0x20000);
    ASSERT_EQ(d.data.PackForRevise(), 1);
    // Copied, because PackImage below writes into the same image and would otherwise be compared
    // with itself.
    const std::vector<BYTE> revised(d.data.Image().begin(), d.data.Image().end());
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), revised.begin()));
    // The fourth colour of the back at 300 dpi, three fields of 0x1C00 bytes after the first. Its
    // 2592 codes take 3456 bytes, four for every three codes, and a code of 1023 has all ten bits
    // set.
    EXPECT_TRUE(std::all_of(revised.begin() + 0x27000 + 3 * 0x1C00, revised.begin() + 0x27000 + 3 * 0x1C00 + 3456,
                            [](BYTE b) { return b == 0xFF; }));
    ASSERT_EQ(d.data.PackImage(), 1);
    EXPECT_TRUE(std::equal(revised.begin() + 0x20000, revised.end(), d.data.Image().begin() + 0x20000));

    // Codes 45, 46 are not packed; nothing changes.
    Code40 d45(45);
    const std::vector<BYTE> before(d45.data.Image().begin(), d45.data.Image().end());
    EXPECT_EQ(d45.data.PackForRevise(), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d45.data.Image().begin(), d45.data.Image().end()));
    // Nor without the buffers.
    d.data.FreeBuffers();
    // The destructor of d frees the buffers once more at the end, so FreeBuffers has to accept a
    // second call.
    EXPECT_EQ(d.data.PackForRevise(), 0);
}

// Follows a parameter block from ParamBlockOf through the level scaling into the image. The words
// are stored high byte first, word f at byte 2 x f of the table, so the levels in words 37 to 39
// land at bytes 74 to 79.
TEST_F(ShadingRevise, Code40RevisionPackPutsEachSetsBlockIntoItsFrontTable) {
    // An OEM product carries parameter blocks without asking the scanner.
    Code40 d(41, "BV-6540");
    ASSERT_EQ(d.data.ParamBlockOf(0).size(), C40::kParamWords);
    for (int set = 0; set < 2; ++set) {
        // Blocks are numbered by side, so 0 and 2 are the fronts of the two sets and 1 is a back.
        auto block = d.data.ParamBlockOf(set == 0 ? 0 : 2);
        // Gives every word its own value with the set in the high byte: word 2 is 0x0102 for set 0
        // and 0x0202 for set 1. The version and the levels then replace four of them.
        for (size_t f = 0; f < C40::kParamWords; ++f) block[f] = static_cast<WORD>(0x0100 * (set + 1) + f);
        block[0] = 6;
        block[37] = 1000;
        block[38] = 2000;
        block[39] = 3000;
        // Red rises by a tenth, green halves and blue stays: 1000 becomes 1100 (0x044C), 2000
        // becomes 1000 (0x03E8) and 3000 stays 0x0BB8.
        d.data.m_rgbMeans[static_cast<size_t>(2 * set)] = {100, 100, 100};
        d.data.m_rgbMeans[static_cast<size_t>(2 * set + 1)] = {110, 50, 100};
    }
    // The back blocks are the scanner's: their tables keep what they hold.
    auto backBlock = d.data.ParamBlockOf(1);
    // A value that would be easy to recognise in the image if a back block were copied into a back
    // table, which starts 512 bytes after the front one.
    std::fill(backBlock.begin(), backBlock.end(), WORD{0x4242});
    ASSERT_EQ(d.data.PackForRevise(), 1);
    const auto image = d.data.Image();
    const DWORD tables[2] = {0x2F400, 0x3F400};
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        const DWORD t = tables[set];
        EXPECT_EQ(image[t + 0], 0x00);
        EXPECT_EQ(image[t + 1], 0x06);
        // Levels 1100, 1000, 3000.
        EXPECT_EQ(image[t + 74], 0x04);
        EXPECT_EQ(image[t + 75], 0x4C);
        EXPECT_EQ(image[t + 76], 0x03);
        EXPECT_EQ(image[t + 77], 0xE8);
        EXPECT_EQ(image[t + 78], 0x0B);
        EXPECT_EQ(image[t + 79], 0xB8);
        // Word 2 is the scanner's, word 3 not: its entries keep the table's.
        EXPECT_EQ(image[t + 4], set + 1);
        EXPECT_EQ(image[t + 5], 2);
        const int front = set ? C40::USER_600_FRONT : C40::USER_300_FRONT;
        // A table array has one entry for each byte of the table, so entry 6 is byte 6, the high
        // byte of word 3. Only the low eight bits of an entry reach the image.
        EXPECT_EQ(image[t + 6], d.data.ArrayOf(C40::SideArray(front, C40::TABLE))[6] & 0xFF);
        // The back table is not a block's.
        EXPECT_NE(image[t + 512 + 74], 0x42);
    }
}

}  // namespace

}  // namespace shading_revise_test
