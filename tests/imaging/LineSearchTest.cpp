// The line searches on small 1-bit pages: where the middle of a line lies,
// lines at the edges and at the end of the walk, empty and foreign areas,
// and which side's page is searched.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "device/model/CScannerInfo.h"
#include "imaging/CUScanRead.h"

namespace line_search_test {
namespace {

// The cases write the last column and row as plain 39 and 29, so a change of page size means
// changing them too.
constexpr LONG kWidth = 40;
constexpr LONG kHeight = 30;

// The leftmost pixel is the highest bit of its byte, and a set bit is black: x = 10 gives byte 1,
// mask 0x20. Bits are only ever added, so painters can be combined on one page.
void SetBlack(Dib& page, LONG x, LONG y) { page.Row(y)[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7)); }

// Black columns x0..x1 over rows y0..y1.
std::function<void(Dib&)> Block(LONG x0, LONG y0, LONG x1, LONG y1) {
    // Captures by value, because the painter is stored in the case table and runs long after Block
    // has returned.
    return [=](Dib& page) {
        for (LONG y = y0; y <= y1; ++y)
            for (LONG x = x0; x <= x1; ++x) SetBlack(page, x, y);
    };
}
std::function<void(Dib&)> Columns(LONG x0, LONG x1) { return Block(x0, 0, x1, kHeight - 1); }
std::function<void(Dib&)> Rows(LONG y0, LONG y1) { return Block(0, y0, kWidth - 1, y1); }
// Has to stand above kCases, which copies it while the file's objects are initialised in order.
const std::function<void(Dib&)> kBlank = [](Dib&) {};

// The side a walk starts from, not the direction it goes: Left begins at x1 and moves towards x2,
// Bottom begins at y2 and moves up.
enum class Walk { Left, Right, Top, Bottom };

struct SearchCase {
    const char* name;
    std::function<void(Dib&)> paint;
    Walk walk;
    // Corners of the searched area, both inclusive; 0, 0, 39, 29 is the whole page.
    LONG x1, y1, x2, y2;
    // Empty when no line may be reported, which differs from a line found at 0.
    std::optional<LONG> found;
};

// The rules these cases pin down: a column or row counts only if it is black across the whole
// area, so column 15 over rows 0 to 9 is found when y2 is 9 but not when it is 29. The middle is
// rounded down, so 10 and 11 give 10 from either side. From the left or top, a run still black at
// the end of the walk gives nothing. From the bottom the answer is the first black row met, 7 for
// rows 5 to 7, not the middle. An empty area, or one reaching outside the page, gives nothing.
const SearchCase kCases[] = {
    {"three columns from the left", Columns(10, 12), Walk::Left, 0, 0, 39, 29, 11},
    {"three columns from the right", Columns(10, 12), Walk::Right, 0, 0, 39, 29, 11},
    {"two columns: the lower middle", Columns(10, 11), Walk::Left, 0, 0, 39, 29, 10},
    {"two columns from the right: the same", Columns(10, 11), Walk::Right, 0, 0, 39, 29, 10},
    {"a one-pixel line", Columns(20, 20), Walk::Left, 0, 0, 39, 29, 20},
    {"the first of two lines", [](Dib& p) { Columns(5, 5)(p); Columns(25, 27)(p); }, Walk::Left, 0, 0, 39, 29, 5},
    {"from the right, the nearer of two", [](Dib& p) { Columns(5, 5)(p); Columns(25, 27)(p); }, Walk::Right, 0, 0, 39, 29, 26},
    {"a line at the page's left edge is found at 0", Columns(0, 1), Walk::Left, 0, 0, 39, 29, 0},
    {"a run lasting to the end of the walk", Columns(38, 39), Walk::Left, 0, 0, 39, 29, std::nullopt},
    {"the same run met first from the right", Columns(38, 39), Walk::Right, 0, 0, 39, 29, 38},
    {"the end of the walk inside the page", Columns(18, 22), Walk::Left, 0, 0, 20, 29, std::nullopt},
    {"a column black over part of the area only", Block(15, 0, 15, 9), Walk::Left, 0, 0, 39, 29, std::nullopt},
    {"the same column in an area it fills", Block(15, 0, 15, 9), Walk::Left, 0, 0, 39, 9, 15},
    {"nothing black", kBlank, Walk::Left, 0, 0, 39, 29, std::nullopt},
    {"rows from the top", Rows(5, 7), Walk::Top, 0, 0, 39, 29, 6},
    {"rows from the bottom: the first black row met", Rows(5, 7), Walk::Bottom, 0, 0, 39, 29, 7},
    {"a row at the top edge from the top", Rows(0, 1), Walk::Top, 0, 0, 39, 29, 0},
    {"a row at the end of the walk from the top", Rows(29, 29), Walk::Top, 0, 0, 39, 29, std::nullopt},
    {"a row at the end of the walk from the bottom", Rows(0, 0), Walk::Bottom, 0, 0, 39, 29, 0},
    {"a row black over part of the area only", Block(0, 12, 19, 12), Walk::Top, 0, 0, 39, 29, std::nullopt},
    {"an area inside the page", Block(30, 20, 31, 21), Walk::Top, 28, 15, 33, 25, std::nullopt},
    {"an area the line crosses", Block(30, 20, 31, 21), Walk::Top, 30, 15, 31, 25, 20},
    {"an empty area", Columns(10, 12), Walk::Left, 20, 0, 10, 29, std::nullopt},
    {"an area past the page's right edge", Columns(10, 12), Walk::Left, 0, 0, 40, 29, std::nullopt},
    {"an area above the page", Rows(5, 7), Walk::Top, 0, -1, 39, 29, std::nullopt},
    {"an area past the last row", Rows(5, 7), Walk::Bottom, 0, 0, 39, 30, std::nullopt},
};

// Lets the table name a walk as data; the area goes on unchanged, with x1, y1 as the top left
// corner whichever side the walk starts from.
std::optional<LONG> Search(const CUScanRead& scan, Walk walk, LONG x1, LONG y1, LONG x2, LONG y2) {
    switch (walk) {
        case Walk::Left: return scan.FindLineColumnFromLeft(x1, y1, x2, y2);
        case Walk::Right: return scan.FindLineColumnFromRight(x1, y1, x2, y2);
        case Walk::Top: return scan.FindLineRowFromTop(x1, y1, x2, y2);
        case Walk::Bottom: return scan.FindLineRowFromBottom(x1, y1, x2, y2);
    }
    // Reached only by a value outside the enumerators, which the switch does not cover.
    return std::nullopt;
}

TEST(LineSearch, FindsTheMiddleOfTheFirstLineOrNothing) {
    CScannerInfo info;
    for (const SearchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        // Each case gets a new page, since painting never clears a bit; the blank case also relies
        // on a new Dib starting without black pixels.
        scan.m_frontPage = Dib(kWidth, kHeight, 1);
        c.paint(scan.m_frontPage);
        // Compares optionals, so an unexpected line and a missing one both fail, and a line at 0
        // is not taken for none.
        EXPECT_EQ(Search(scan, c.walk, c.x1, c.y1, c.x2, c.y2), c.found);
    }
}

TEST(LineSearch, LooksAtTheBackPageOnlyWhenTheBackWasWantedAndBothSidesRead) {
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    scan.m_frontPage = Dib(kWidth, kHeight, 1);
    scan.m_backPage = Dib(kWidth, kHeight, 1);
    // The two pages carry their line in different columns, so the result alone tells which page
    // was searched: 10 is the front, 30 the back.
    Columns(10, 10)(scan.m_frontPage);
    Columns(30, 30)(scan.m_backPage);
    const struct {
        int frontOnly, bothSides;
        LONG found;
    } cases[] = {{1, 0, 10}, {1, 1, 10}, {0, 0, 10}, {0, 1, 30}};
    // All four combinations of the flags run on the same two pages; only frontOnly 0 with
    // bothSides 1 leads to the back. A failure prints the two flags side by side, such as 01.
    for (const auto& c : cases) {
        scan.m_frontOnly = c.frontOnly;
        scan.m_bothSides = c.bothSides;
        EXPECT_EQ(scan.FindLineColumnFromLeft(0, 0, 39, 29), c.found) << c.frontOnly << c.bothSides;
    }
}

TEST(LineSearch, APageOfMoreThanOneBitIsNotSearched) {
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    scan.m_frontPage = Dib(kWidth, kHeight, 8);
    for (BYTE& b : scan.m_frontPage.Bits()) b = 0xFF;
    EXPECT_EQ(scan.FindLineRowFromTop(0, 0, 39, 29), std::nullopt);
    // A default-constructed Dib stands for a side without a page: the search must return nothing
    // even though the area asked for is not empty.
    scan.m_frontPage = Dib();
    EXPECT_EQ(scan.FindLineRowFromBottom(0, 0, 39, 29), std::nullopt);
}

}  // namespace

}  // namespace line_search_test
