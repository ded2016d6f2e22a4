// The shading checker's filters: the windowed median against a plain
// reference (each padded window sorted whole), and the white coefficients
// and medians of each family object landing in the arrays the checker reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/MedianFilterRgb.h"

namespace check_filters_test {
namespace {

using Line = std::vector<WORD>;

// The window around i as the checker defines it, built place by place.
Line ReferenceWindow(const Line& line, int i, int width) {
    // Halving first makes the window odd for each width: 15 stays 15, 16 gives half = 8 and so 17
    // entries, and 1, 0 or a negative width gives half = 0, the value alone.
    const int half = std::max(width, 0) / 2;
    Line window;
    for (int j = 0; j < 2 * half + 1; ++j) {
        const int p = i - half + j;
        const bool inside = p >= 0 && p < static_cast<int>(line.size());
        // The padding follows the place j in the window, not the pixel. At i = 0 with width 15,
        // places 0 to 6 lie before the line and hold four 1023 and three 0, so the two kinds do
        // not balance.
        window.push_back(inside ? line[static_cast<size_t>(p)] : (j % 2 == 0 ? WORD{1023} : WORD{0}));
    }
    return window;
}

// Works straight from the definition, one full sort per position. Each window is built anew from
// the unfiltered line, so a median already computed never enters a later window.
Line ReferenceMedians(const Line& line, int width) {
    Line out;
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        Line window = ReferenceWindow(line, i, width);
        std::sort(window.begin(), window.end());
        // The window length is odd, so this entry is the exact middle: entry 7 of 15.
        out.push_back(window[window.size() / 2]);
    }
    return out;
}

// Draws an index, so each listed value is equally likely. The alphabet must not be empty, because
// size() - 1 would wrap round. A braced list as third argument selects this overload, a plain
// number the one below.
Line RandomLine(std::mt19937& random, size_t n, std::vector<WORD> alphabet) {
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    Line line(n);
    for (WORD& v : line) v = alphabet[pick(random)];
    return line;
}

Line RandomLine(std::mt19937& random, size_t n, WORD max) {
    // Both ends are included: 1023 covers the 10-bit range and 65535 all 16 bits.
    std::uniform_int_distribution<unsigned> pick(0, max);
    Line line(n);
    for (WORD& v : line) v = static_cast<WORD>(pick(random));
    return line;
}

TEST(CheckFilters, MedianOfWindowSortsAndTakesTheMiddle) {
    struct Case {
        const char* name;
        Line window;
        WORD median;
    } const cases[] = {
        {"one entry", {77}, 77},
        {"three", {900, 5, 300}, 300},
        {"ties", {7, 7, 1, 7, 1}, 7},
        {"unsigned 16-bit compare", {65535, 1024, 40000, 2, 1023}, 1024},
        {"above 1023 wins the middle", {65535, 65534, 0, 65533, 1}, 65533},
        {"even length takes entry w / 2", {4, 3, 2, 1}, 3},
        {"fifteen descending", {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // MedianOfWindow sorts the buffer it is given, so each case works on a copy and c.window
        // keeps the original order for the comparison below.
        Line window = c.window;
        // The 16-bit case sorts to 2, 1023, 1024, 40000, 65535 and entry 2 is 1024. Compared as
        // signed values, 40000 and 65535 would come first as negatives and the answer would be 2.
        EXPECT_EQ(MedianOfWindow(window.data(), static_cast<int>(window.size())), c.median);
        EXPECT_TRUE(std::is_sorted(window.begin(), window.end()));
        // Being sorted is not enough, since a buffer overwritten with equal values would be sorted
        // too. The same values must still be there.
        EXPECT_TRUE(std::is_permutation(window.begin(), window.end(), c.window.begin()));
    }
    Line untouched = {3, 2, 1};
    // Length 0 has no middle entry: the result is 0 and the buffer stays as it was. A null buffer
    // gives 0 as well, even with a positive length.
    EXPECT_EQ(MedianOfWindow(untouched.data(), 0), 0);
    EXPECT_EQ(untouched, (Line{3, 2, 1}));
    EXPECT_EQ(MedianOfWindow(nullptr, 5), 0);
}

TEST(CheckFilters, WindowsArePaddedWith1023AtEvenAnd0AtOddPlaces) {
    // The hundreds tell the colour and the rest the pixel, so a value from the wrong line or the
    // wrong index shows. None of the values equals 0 or 1023, which lets the loop below recognise
    // padding by value.
    const Line red = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
    const Line green = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210};
    const Line blue = {301, 302, 303, 304, 305, 306, 307, 308, 309, 310};
    struct Case {
        const char* name;
        int i;
        int width;
        int count;
        Line redWindow;
    } const cases[] = {
        {"width 15 at index 0", 0, 15, 10,
         {1023, 0, 1023, 0, 1023, 0, 1023, 101, 102, 103, 104, 105, 106, 107, 108}},
        {"width 15 at the last index", 9, 15, 10,
         {103, 104, 105, 106, 107, 108, 109, 110, 1023, 0, 1023, 0, 1023, 0, 1023}},
        {"width 16 widens to 17", 5, 16, 10,
         {1023, 0, 1023, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 0, 1023, 0, 1023}},
        {"a shorter count pads earlier", 2, 5, 3, {101, 102, 103, 0, 1023}},
        {"width 1", 4, 1, 10, {105}},
        {"negative width is width 0", 4, -7, 10, {105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected window also sets the buffer size, so it has to list the widened length: 17
        // entries for width 16, one for width -7.
        const size_t w = c.redWindow.size();
        Line r(w, 0xEEEE), g(w, 0xEEEE), b(w, 0xEEEE);
        // The count, not the line's size, ends the line. With i = 2, width 5 and count 3, places 0
        // to 2 take 101 to 103, while places 3 and 4 are padded with 0 and 1023 although the line
        // has values there.
        ASSERT_EQ(FillMedianWindows(c.i, r, g, b, red, green, blue, c.width, c.count), 1);
        EXPECT_EQ(r, c.redWindow);
        // The other colours take their own values at the same places and the same padding.
        for (size_t j = 0; j < w; ++j) {
            const bool pad = c.redWindow[j] == 0 || c.redWindow[j] == 1023;
            EXPECT_EQ(g[j], pad ? c.redWindow[j] : c.redWindow[j] + 100) << j;
            EXPECT_EQ(b[j], pad ? c.redWindow[j] : c.redWindow[j] + 200) << j;
        }
    }
}

TEST(CheckFilters, FillMedianWindowsRefusesShortBuffers) {
    const Line line(10, 5);
    struct Case {
        const char* name;
        size_t windowSize;
        int count;
    } const cases[] = {
        {"window shorter than 15", 14, 10},
        {"count beyond the line", 15, 11},
        {"negative count", 15, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the green window is shortened. Red has room for all 15 entries, so finding it still
        // full of the marker shows that the refusal comes before red is written.
        Line r(15, 0xEEEE), g(c.windowSize, 0xEEEE), b(15, 0xEEEE);
        EXPECT_EQ(FillMedianWindows(0, r, g, b, line, line, line, 15, c.count), 0);
        EXPECT_EQ(std::count(r.begin(), r.end(), 0xEEEE), 15);
    }
}

// Every width and line length near the window's size, with values that
// tie often, 10-bit values and 16-bit values above 1023.
TEST(CheckFilters, MedianFilterRgbMatchesSortedPaddedWindows) {
    // The fixed seed repeats the same lines on each run with one standard library. The
    // distributions may draw differently in another library, so no expected value may depend on
    // the numbers drawn.
    std::mt19937 random(20261213);
    const int widths[] = {-3, 0, 1, 2, 3, 15, 16, 17, 31};
    // For width 15 (half = 7), lines of up to 7 values have every window overhanging both ends. At
    // 14 each window still overhangs one end, and 15 is the first length with a window free of
    // padding, at index 7.
    const size_t counts[] = {1, 2, 5, 7, 8, 14, 15, 16, 17, 40, 333};
    for (const int width : widths) {
        for (const size_t n : counts) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", count " << n);
            const Line r = RandomLine(random, n, {0, 1, 1023});
            const Line g = RandomLine(random, n, 1023);
            const Line b = RandomLine(random, n, 65535);
            Line outR(n, 0xEEEE), outG(n, 0xEEEE), outB(n, 0xEEEE);
            ASSERT_EQ(MedianFilterRgb(r, g, b, outR, outG, outB, static_cast<int>(n), width), 1);
            EXPECT_EQ(outR, ReferenceMedians(r, width));
            EXPECT_EQ(outG, ReferenceMedians(g, width));
            EXPECT_EQ(outB, ReferenceMedians(b, width));
            // A window of one entry is its own median, so the output must equal the input. This
            // compares with the source itself, without going through the reference.
            if (width <= 1) {
                EXPECT_EQ(outB, b);
            }
        }
    }
}

TEST(CheckFilters, MedianFilterRgbSmallLinesByHand) {
    struct Case {
        const char* name;
        Line line;
        int width;
        Line medians;
    } const cases[] = {
        // [1023, 500, 1023]: the padding starts with 1023.
        {"one value, width 3", {500}, 3, {1023}},
        // [1023, 0, 500, 600, 1023] and [1023, 500, 600, 0, 1023].
        {"two values, width 5", {500, 600}, 5, {600, 600}},
        {"a spike goes, a step stays", {10, 10, 900, 10, 10, 20, 20, 20}, 3, {10, 10, 10, 10, 10, 20, 20, 20}},
    };
    // In the last line the spike's window is 10, 900, 10, which gives 10. At the step, 10, 10, 20
    // gives 10 and 10, 20, 20 gives 20, so the edge does not move. The final window is 20, 20,
    // 1023 and gives 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.line.size());
        Line r(c.line.size()), g(c.line.size()), b(c.line.size());
        // One line may serve as all three sources, because the filter only reads them. The outputs
        // are separate buffers, as the refusal of an output over its source requires.
        ASSERT_EQ(MedianFilterRgb(c.line, c.line, c.line, r, g, b, n, c.width), 1);
        EXPECT_EQ(r, c.medians);
        EXPECT_EQ(g, r);
        EXPECT_EQ(b, r);
    }
}

TEST(CheckFilters, MedianFilterRgbRefusesWithoutWriting) {
    Line source(20, 300);
    Line small(19, 300);
    struct Case {
        const char* name;
        bool shortSource;
        bool shortOutput;
        bool inPlace;
        int count;
    } const cases[] = {
        {"count beyond a source", true, false, false, 20},
        {"count beyond an output", false, true, false, 20},
        {"negative count", false, false, false, -1},
        {"output over its source", false, false, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line r(20, 0xEEEE), g(c.shortOutput ? 19 : 20, 0xEEEE), b(20, 0xEEEE);
        Line own = source;
        // For the in-place case the red source is a view of r, the very buffer the red medians
        // would go to. Otherwise it is the separate source line.
        const std::span<const WORD> red = c.inPlace ? std::span<const WORD>(r) : std::span<const WORD>(source);
        // The short source is the green one and the short output is green too, so a check of the
        // red line alone would let these cases through.
        EXPECT_EQ(MedianFilterRgb(red, c.shortSource ? small : own, own, r, g, b, c.count, 15), 0);
        EXPECT_EQ(std::count(r.begin(), r.end(), 0xEEEE), 20);
        EXPECT_EQ(std::count(g.begin(), g.end(), 0xEEEE), static_cast<long>(g.size()));
        EXPECT_EQ(std::count(b.begin(), b.end(), 0xEEEE), 20);
    }
    Line none;
    // Zero values is a valid request that succeeds with nothing to do. The same empty vector can
    // stand for sources and outputs, as empty ranges do not overlap.
    EXPECT_EQ(MedianFilterRgb(none, none, none, none, none, none, 0, 15), 1);
}

// The quotient is largest at v = 0, where 523776 / 512 is exactly 1023. One step on, 523776 / 513
// gives 1021.
WORD Coefficient10(WORD v) { return static_cast<WORD>(std::min(523776u / (v + 512u), 1023u)); }
// The lower bound of 1 avoids a division by zero. The quotient reaches 65535 exactly at v = 2048,
// so smaller values are capped; without the cap, 1024 would give 131070 and the cast would wrap it
// to 65534.
WORD Coefficient16(WORD v) { return static_cast<WORD>(std::min(134215680u / std::max<unsigned>(v, 1), 65535u)); }

TEST(CheckFilters, CoefficientFormulasAtTheirEnds) {
    struct Case {
        WORD value;
        WORD ten;
        WORD sixteen;
    } const cases[] = {
        {0, 1023, 65535}, {1, 1021, 65535}, {1023, 341, 65535},
        {2048, 204, 65535}, {2049, 204, 65503}, {65535, 7, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Through the default family's arrays: every source holds the value.
        auto data = std::make_unique<CShadingData>();
        ASSERT_EQ(data->AllocBuffers(), 1);
        for (int k = 0; k < 3; ++k) {
            std::ranges::fill(data->ArrayOf(CShadingData::FACTORY_FRONT_GAIN + k), c.value);
            std::ranges::fill(data->ArrayOf(CShadingData::FACTORY_BACK_GAIN + k), c.value);
        }
        ASSERT_EQ(data->ComputeWhiteCoefficients(), 1);
        EXPECT_EQ(data->ArrayOf(CShadingData::CHECK_WORK)[0], c.ten);
        // The helper is held to the same literal numbers as the shading object, because the tests
        // below take their expected values from it.
        EXPECT_EQ(Coefficient10(c.value), c.ten);

        auto data42 = std::make_unique<CShadingDataCode42>();
        ASSERT_EQ(data42->AllocBuffers(), 1);
        // Only the one source array behind the coefficient read below is filled.
        std::ranges::fill(data42->ArrayOf(CShadingDataCode42::FACTORY_300, 0, 0), c.value);
        ASSERT_EQ(data42->ComputeWhiteCoefficients(), 1);
        EXPECT_EQ(data42->WorkArray(CShadingDataCode42::CheckCoefficientWork(0, 0, 0))[0], c.sixteen);
        EXPECT_EQ(Coefficient16(c.value), c.sixteen);
        data42->FreeBuffers();
    }
}

// Default family: each source array holds its own value, so a coefficient
// or a median in the wrong array shows; the user arrays hold another that
// must not appear.
TEST(CheckFilters, DefaultFamilyFillsWorkAndMedianArrays) {
    using SD = CShadingData;
    auto data = std::make_unique<SD>();
    EXPECT_EQ(data->ComputeWhiteCoefficients(), 0);
    EXPECT_EQ(data->FilterWhiteCoefficients(100, 15), 0);
    ASSERT_EQ(data->AllocReviseBuffers(), 1);
    EXPECT_EQ(data->ComputeWhiteCoefficients(), 0);  // the revision set alone is not enough
    ASSERT_EQ(data->AllocBuffers(), 1);

    // The first three values go to the front colours, the last three to the back. They give the
    // coefficients 1023, 1021, 855, 512, 341 and 432, all different, and none is the 645 that the
    // user arrays' 300 would give.
    const std::array<WORD, 6> values = {0, 1, 100, 511, 1023, 700};
    for (int k = 0; k < 3; ++k) {
        std::ranges::fill(data->ArrayOf(SD::FACTORY_FRONT_GAIN + k), values[static_cast<size_t>(k)]);
        std::ranges::fill(data->ArrayOf(SD::FACTORY_BACK_GAIN + k), values[static_cast<size_t>(k + 3)]);
        std::ranges::fill(data->ArrayOf(SD::USER_FRONT_GAIN + k), WORD{300});
        std::ranges::fill(data->ArrayOf(SD::USER_BACK_GAIN + k), WORD{300});
    }
    ASSERT_EQ(data->ComputeWhiteCoefficients(), 1);
    ASSERT_EQ(data->FilterWhiteCoefficients(static_cast<int>(SD::kArrayEntries), 15), 1);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const WORD want = Coefficient10(values[static_cast<size_t>(k)]);
        const auto work = data->ArrayOf(SD::CHECK_WORK + k);
        const auto median = data->ArrayOf(SD::CHECK_MEDIAN + k);
        EXPECT_EQ(std::count(work.begin(), work.end(), want), static_cast<long>(SD::kArrayEntries));
        // The medians of a constant line equal its value right up to the ends: at least 8 of the
        // 15 places lie inside the line, so the padding cannot reach the middle.
        EXPECT_EQ(std::count(median.begin(), median.end(), want), static_cast<long>(SD::kArrayEntries));
    }

    // A count beyond the arrays is refused, the medians kept.
    const auto frontRed = data->ArrayOf(SD::CHECK_MEDIAN);
    std::ranges::fill(frontRed, WORD{0xEEEE});
    EXPECT_EQ(data->FilterWhiteCoefficients(static_cast<int>(SD::kArrayEntries) + 1, 15), 0);
    EXPECT_EQ(std::count(frontRed.begin(), frontRed.end(), 0xEEEE), static_cast<long>(SD::kArrayEntries));
    // A shorter count filters only its part: a streak at pixel 3 of the
    // front red line is gone from its median, past the count nothing moves.
    data->ArrayOf(SD::CHECK_WORK)[3] = 1;
    ASSERT_EQ(data->FilterWhiteCoefficients(5400, 15), 1);
    // The window of pixel 3 holds 1023, 0, 1023, 0 as padding, then pixels 0 to 10 with the single
    // 1. Sorted, it starts 0, 0, 1 and the other twelve entries are 1023, so the middle is 1023.
    EXPECT_EQ(data->ArrayOf(SD::CHECK_MEDIAN)[3], 1023);
    EXPECT_EQ(data->ArrayOf(SD::CHECK_MEDIAN)[5399], 1023);
    EXPECT_EQ(data->ArrayOf(SD::CHECK_MEDIAN)[5400], 0xEEEE);
}

// Model code 0 stands for no scanner bound: the layout of codes 40, 41
// without asking a scanner about parameter blocks.
class Code40Filters : public testing::TestWithParam<BYTE> {};

TEST_P(Code40Filters, GroupsTakeTheFactorySidesOverTheirLines) {
    using C = CShadingDataCode40;
    CScannerInfo info;
    info.modelCode = GetParam();
    auto data = std::make_unique<C>();
    // The object keeps a pointer to info, which is declared before data and so outlives it.
    if (info.modelCode != 0) data->m_pScanner = &info;
    EXPECT_EQ(data->ComputeWhiteCoefficients(), 0);
    EXPECT_EQ(data->FilterWhiteCoefficients(15), 0);
    ASSERT_EQ(data->AllocBuffers(), 1);

    const bool is45 = info.modelCode == 45;
    // Indexed by group: 0 and 1 are the 300-dpi lines, 2 and 3 the 600-dpi ones. Code 45 has its
    // own length for both resolutions.
    const size_t lines[] = {is45 ? C::kLine300Of45 : C::kLine300, is45 ? C::kLine300Of45 : C::kLine300,
                            is45 ? C::kLine600Of45 : C::kLine600, is45 ? C::kLine600Of45 : C::kLine600};
    const auto value = [](int g, int c) { return static_cast<WORD>(50 * g + 10 * c + 5); };
    // The first four sides are the factory ones, each colour with its own value. The rest get 900,
    // whose coefficient 370 would show if a user side were read.
    for (int side = 0; side < C::kSideCount; ++side)
        for (int c = C::RED; c <= C::BLUE; ++c)
            std::ranges::fill(data->ArrayOf(C::SideArray(side, c)), side < 4 ? value(side, c) : WORD{900});
    ASSERT_EQ(data->ComputeWhiteCoefficients(), 1);
    ASSERT_EQ(data->FilterWhiteCoefficients(15), 1);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(data->CheckLineLength(g), lines[g]);
        for (int c = C::RED; c <= C::BLUE; ++c) {
            SCOPED_TRACE(testing::Message() << "group " << g << " colour " << c);
            const WORD want = Coefficient10(value(g, c));
            const auto work = data->ArrayOf(C::CheckCoefficientArray(g, c));
            const auto median = data->ArrayOf(C::CheckMedianArray(g, c));
            EXPECT_EQ(std::count(work.begin(), work.end(), want), static_cast<long>(lines[g]));
            EXPECT_EQ(std::count(median.begin(), median.end(), want), static_cast<long>(lines[g]));
            // Nothing fills these arrays beforehand, so the check relies on AllocBuffers handing
            // them out zeroed.
            EXPECT_EQ(work[lines[g]], 0);  // past the line nothing is written
            EXPECT_EQ(median[lines[g]], 0);
        }
    }
    data->FreeBuffers();
}

INSTANTIATE_TEST_SUITE_P(Layouts, Code40Filters, testing::Values(BYTE{0}, BYTE{45}));

TEST(CheckFilters, Code42BlocksTakeEachColourFromItsOwnArray) {
    using C = CShadingDataCode42;
    auto data = std::make_unique<C>();
    EXPECT_EQ(data->ComputeWhiteCoefficients(), 0);
    ASSERT_EQ(data->AllocBuffers47(), 1);  // the second layout has no work blocks
    EXPECT_EQ(data->ComputeWhiteCoefficients(), 0);
    EXPECT_EQ(data->FilterWhiteCoefficients(15), 0);
    data->FreeBuffers47();
    ASSERT_EQ(data->AllocBuffers(), 1);

    // Every value is above 2048, where the 16-bit coefficient is no longer capped. Below that all
    // arrays would give 65535 and a mix-up would go unseen; here 3000 gives 44738 and 3007 gives
    // 44634.
    const auto value = [](int set, int side, int slot) {
        return static_cast<WORD>(3000 + 1000 * set + 300 * side + 7 * slot);
    };
    for (const int set : {C::FACTORY_300, C::FACTORY_600, C::FACTORY_GREY, C::USER_300, C::USER_600})
        for (int side = C::FRONT; side <= C::BACK; ++side)
            for (const int slot : {C::RED, C::GREEN, C::BLUE})
                std::ranges::fill(data->ArrayOf(set, side, slot), value(set, side, slot));
    // The marker makes both outcomes visible: the zeros expected in the unused grey places must
    // really be written, and the entries past each line must not be.
    for (int k = 0; k < C::kWorkArrayCount; ++k) std::ranges::fill(data->WorkArray(k), WORD{0xEEEE});

    ASSERT_EQ(data->ComputeWhiteCoefficients(), 1);
    ASSERT_EQ(data->FilterWhiteCoefficients(15), 1);
    struct Block {
        int block;
        int set;
        size_t values;
        int places;
    } const blocks[] = {
        {C::CHECK_300, C::FACTORY_300, C::kPixels300, 3},
        {C::CHECK_600, C::FACTORY_600, C::kPixels600, 3},
        {C::CHECK_GREY, C::FACTORY_GREY, C::kPixels600, 1},
    };
    for (const Block& b : blocks)
        for (int side = C::FRONT; side <= C::BACK; ++side)
            for (int place = 0; place < 3; ++place) {
                SCOPED_TRACE(testing::Message() << "block " << b.block << " side " << side << " place " << place);
                // Grey has one source per side, expected at place 0 from the slot that RED names.
                // Places 1 and 2 of its block must come out as 0 over the whole line, in the
                // coefficients and in the medians.
                const WORD want = place < b.places ? Coefficient16(value(b.set, side, C::RED + place)) : WORD{0};
                const auto work = data->WorkArray(C::CheckCoefficientWork(b.block, side, place));
                const auto median = data->WorkArray(C::CheckMedianWork(b.block, side, place));
                EXPECT_EQ(std::count(work.begin(), work.begin() + static_cast<long>(b.values), want),
                          static_cast<long>(b.values));
                EXPECT_EQ(std::count(median.begin(), median.begin() + static_cast<long>(b.values), want),
                          static_cast<long>(b.values));
                EXPECT_EQ(work[b.values], 0xEEEE);  // past the line nothing is written
                EXPECT_EQ(median[b.values], 0xEEEE);
            }
    data->FreeBuffers();
}

}  // namespace

}  // namespace check_filters_test
