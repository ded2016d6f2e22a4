// The shading object of codes 42, 43 and 47-53: where every array lies in
// each layout, the image packed back byte for byte, the CSV files, and the
// reads of the flash area over the whole road to emulated scanners.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingDataCode42.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_code42_test {
namespace {

using S = CShadingDataCode42;

// The seed fixes the sequence, so the same seed gives the same bytes on each run and a failing
// offset can be reproduced. Only the low byte of each 32-bit draw is kept.
std::vector<BYTE> Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// Where the column of a decoded file lies in the image: its first entry's
// offset, the entries the image carries, and whether it is a byte table.
struct Place {
    // Counted in bytes from the start of the image, while `entries` below counts entries: a run of
    // 2592 entries spans 5184 bytes, a table of 256 spans 256.
    DWORD offset;
    size_t entries;
    // Decides the width on the image side: a table entry is one byte, any other entry is a 16-bit
    // word with its low byte first.
    bool table;
};

// Adds `count` runs of 16-bit entries that follow each other from `plane` on. The stride is larger
// than the data and leaves a gap: 5184 entries take 0x2880 of 0x2980 bytes, 2592 entries take
// 0x1440 of 0x14C0. Four long runs end at 0xA600, four short or two long ones at 0x5300, which is
// where the byte tables of those planes begin.
void AddRuns(std::vector<Place>& places, DWORD plane, int count, size_t pixels) {
    const DWORD stride = pixels == S::kPixels600 ? 0x2980 : 0x14C0;
    for (int k = 0; k < count; ++k) places.push_back({plane + stride * static_cast<DWORD>(k), pixels, false});
}

// Column by column, as the file has them.
std::vector<Place> Places42() {
    // The order here is the column order of the decoded file, so lines must not be moved: 40 word
    // columns come first, then 12 table columns. The second half repeats the first one 0x60000
    // bytes further on, e.g. 0x20000 becomes 0x80000 and 0x50000 becomes 0xB0000.
    std::vector<Place> p;
    AddRuns(p, 0x20000, 4, 2592);
    AddRuns(p, 0x30000, 4, 2592);
    AddRuns(p, 0x00000, 4, 5184);
    AddRuns(p, 0x40000, 2, 5184);
    AddRuns(p, 0x10000, 4, 5184);
    AddRuns(p, 0x50000, 2, 5184);
    AddRuns(p, 0x80000, 4, 2592);
    AddRuns(p, 0x90000, 4, 2592);
    AddRuns(p, 0x60000, 4, 5184);
    AddRuns(p, 0xA0000, 2, 5184);
    AddRuns(p, 0x70000, 4, 5184);
    AddRuns(p, 0xB0000, 2, 5184);
    // One table per plane, in the same plane order as the runs above. Each offset is the plane
    // plus its runs' strides: 0x20000 + 4 * 0x14C0 = 0x25300, 0x00000 + 4 * 0x2980 = 0x0A600,
    // 0x40000 + 2 * 0x2980 = 0x45300.
    for (const DWORD t : {0x25300, 0x35300, 0x0A600, 0x1A600, 0x45300, 0x55300, 0x85300, 0x95300, 0x6A600, 0x7A600,
                          0xA5300, 0xB5300})
        p.push_back({t, 256, true});
    return p;
}

std::vector<Place> Places47() {
    // 32 word columns and then 8 table columns. There are no two-run planes in this layout, so the
    // second half already begins 0x40000 bytes after the first: 0x20000 pairs with 0x60000, table
    // 0x1A600 with 0x5A600.
    std::vector<Place> p;
    AddRuns(p, 0x20000, 4, 2592);
    AddRuns(p, 0x30000, 4, 2592);
    AddRuns(p, 0x00000, 4, 5184);
    AddRuns(p, 0x10000, 4, 5184);
    AddRuns(p, 0x60000, 4, 2592);
    AddRuns(p, 0x70000, 4, 2592);
    AddRuns(p, 0x40000, 4, 5184);
    AddRuns(p, 0x50000, 4, 5184);
    for (const DWORD t : {0x25300, 0x35300, 0x0A600, 0x1A600, 0x65300, 0x75300, 0x4A600, 0x5A600})
        p.push_back({t, 256, true});
    return p;
}

// Which image bytes the places cover (from `fromOffset` on).
std::vector<bool> Covered(const std::vector<Place>& places, size_t imageSize, DWORD fromOffset = 0) {
    // One flag per image byte. The tests use it to tell bytes that must survive a round trip from
    // gap bytes that must keep whatever the image held before packing.
    std::vector<bool> covered(imageSize, false);
    for (const Place& p : places) {
        // A place is kept or dropped as a whole by its first byte. That is exact for the user
        // half, since no place of the layout starts below 0x60000 and reaches beyond it.
        if (p.offset < fromOffset) continue;
        // Entries have to be turned into bytes here; a run of 5184 words marks 10368 flags, a
        // table marks 256.
        const size_t bytes = p.table ? p.entries : 2 * p.entries;
        std::fill(covered.begin() + p.offset, covered.begin() + p.offset + bytes, true);
    }
    return covered;
}

// One layout and its operations.
struct Layout {
    // Goes into the test trace, so that a failure inside a loop over the layouts tells which one
    // it belongs to.
    const char* name;
    DWORD imageSize;
    // Stated separately from `places` so that a test can hold the two against each other before it
    // indexes one by the other.
    int columns;
    // Index k is column k of the decoded file, counted from zero, and must agree with what
    // `column(k)` returns.
    std::vector<Place> places;
    // These are pointers to member functions, called as `(data.*l.alloc)()`. They let one test
    // body run over both layouts although the class has a separate method for each.
    BOOL (S::*alloc)();
    BOOL (S::*unpack)();
    BOOL (S::*pack)();
    BOOL (S::*saveCsv)(const std::string&, BOOL);
    BOOL (S::*loadCsv)(const std::string&, BOOL);
    BOOL (S::*saveRaw)(const std::string&, BOOL);
    BOOL (S::*loadRaw)(const std::string&, BOOL);
    // A plain function pointer, unlike the ones above: the mapping from a zero-based column to
    // set, side and slot needs no object.
    S::Column (*column)(int);
};
const std::vector<Layout>& Layouts() {
    // Built once, on the first call, and kept until the program ends, so references to its
    // elements stay valid. Other tests pick a layout by index: 0 is codes 42 and 43, 1 is codes
    // 47-53. Keep that order.
    static const std::vector<Layout> layouts = {
        {"codes 42, 43", S::kImageSize, 52, Places42(), &S::AllocBuffers, &S::UnpackImage, &S::PackImage, &S::SaveCsv,
         &S::LoadCsv, &S::SaveRawCsv, &S::LoadRawCsv, &S::CsvColumn},
        {"codes 47-53", S::kImageSize47, 40, Places47(), &S::AllocBuffers47, &S::UnpackImage47, &S::PackImage47,
         &S::SaveCsv47, &S::LoadCsv47, &S::SaveRawCsv47, &S::LoadRawCsv47, &S::CsvColumn47},
    };
    return layouts;
}

// Empty parts are kept, so n separators give n + 1 parts: "a,,b" gives three, and an empty text
// gives one empty part. The checks on column counts depend on this, as an empty field must still
// count as a field.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// The lines of a file that must end with CR LF.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, "\r\n");
    // Only a text that ends with the separator leaves an empty last part. EXPECT is used because
    // the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    return lines;
}

// Writes the low byte first, e.g. 0x1234 becomes 0x34 at `offset` and 0x12 after it. The span does
// no bounds check, so the caller must keep `offset + 1` inside the image.
void PutLe16(std::span<BYTE> image, DWORD offset, WORD value) {
    image[offset] = static_cast<BYTE>(value);
    image[offset + 1] = static_cast<BYTE>(value >> 8);
}

// Every array of the object (the work blocks apart), each a span.
std::vector<std::span<WORD>> AllArrays(S& data) {
    // The spans look into the object's own memory: writing through them changes the object, and
    // they go stale when its buffers are freed. An array the layout does not hold comes as an
    // empty span, so loops over the entries simply pass it by.
    std::vector<std::span<WORD>> arrays;
    for (int set = 0; set < S::kSetCount; ++set)
        for (int side = 0; side < 2; ++side)
            for (int slot = 0; slot < S::kSlotsPerSide; ++slot) arrays.push_back(data.ArrayOf(set, side, slot));
    return arrays;
}

class ShadingCode42 : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }
    // gtest makes a new fixture for each test, so tests do not see each other's files. Within one
    // test the second layout writes over the file of the first.
    TempDir m_dir;
};

TEST_F(ShadingCode42, EveryColumnComesFromItsPlaceInTheImage) {
    // The first and the last entry of each column written into a zero image
    // reach that column of the decoded file, and nothing else does.
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        // Must stop the test on a mismatch, since the loops below use the column number as an
        // index into `places`.
        ASSERT_EQ(static_cast<int>(l.places.size()), l.columns);
        S data;
        ASSERT_EQ((data.*l.alloc)(), 1);
        // Allocation fills the image with 0xFF, which would decode to non-zero values everywhere
        // and hide the markers.
        std::fill(data.Image().begin(), data.Image().end(), BYTE{0});
        for (int c = 0; c < l.columns; ++c) {
            const Place& p = l.places[static_cast<size_t>(c)];
            if (p.table) {
                // Markers stay within a byte: with 52 columns the first entries go up to 52 and
                // the last ones up to 152. Being different for each column, they show up a pair of
                // swapped tables.
                data.Image()[p.offset] = static_cast<BYTE>(c + 1);
                data.Image()[p.offset + 255] = static_cast<BYTE>(c + 101);
            } else {
                // Both bytes of the word are non-zero, so a lost or swapped byte is noticed.
                // Column 0 gets 0x1001 = 4097, column 39 gets 0x1000 * 10 + 40 = 41000; the
                // largest, at column 29, is 61470 and still fits in 16 bits.
                PutLe16(data.Image(), p.offset, static_cast<WORD>(0x1000 * (c % 15 + 1) + c + 1));
                // The last entry starts two bytes before the end of the run: for 5184 entries at
                // offset + 10366. Its values, 60000 to 60039, do not meet any first-entry marker.
                PutLe16(data.Image(), p.offset + 2 * static_cast<DWORD>(p.entries) - 2, static_cast<WORD>(60000 + c));
            }
        }
        ASSERT_EQ((data.*l.unpack)(), 1);
        ASSERT_EQ((data.*l.saveCsv)(PathOf("columns.csv"), 1), 1);
        const std::vector<std::string> lines = Lines(m_dir.Read("columns.csv"));
        // More rows than the longest run has entries (5184). The rows beyond that show array
        // entries which unpacking leaves at zero.
        ASSERT_EQ(lines.size(), 7168u);
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : lines) {
            rows.push_back(Split(line, ","));
            // Stops here because the checks below index each row by column without a test of their
            // own.
            ASSERT_EQ(static_cast<int>(rows.back().size()), l.columns) << line;
        }
        size_t nonZero = 0;
        for (const auto& row : rows) nonZero += static_cast<size_t>(std::count_if(row.begin(), row.end(), [](const std::string& f) { return f != "0"; }));
        // Two markers per column and no other non-zero field: 104 for 52 columns, 80 for 40. This
        // is what catches an entry decoded twice or a gap byte taken for data.
        EXPECT_EQ(nonZero, 2u * static_cast<size_t>(l.columns));
        for (int c = 0; c < l.columns; ++c) {
            SCOPED_TRACE(::testing::Message() << "column " << c + 1);
            const Place& p = l.places[static_cast<size_t>(c)];
            const size_t column = static_cast<size_t>(c);
            EXPECT_EQ(rows[0][column], std::to_string(p.table ? c + 1 : 0x1000 * (c % 15 + 1) + c + 1));
            // The last used entry is one row above the entry count: row index 5183 for a long run,
            // 2591 for a short one, 255 for a table.
            EXPECT_EQ(rows[p.entries - 1][column], std::to_string(p.table ? c + 101 : 60000 + c));
        }
    }
}

TEST_F(ShadingCode42, GapBytesAndGreyPlacesAreNotDecoded) {
    struct Case {
        const char* name;
        DWORD offset;
    };
    // Each offset is the first byte behind the data it names. 0x2880 is 2 * 5184, 0xA700 is the
    // table at 0xA600 plus 256, and 0x35280 is 0x30000 + 3 * 0x14C0 + 0x1440, just short of the
    // table at 0x35300. An unpack that copies whole strides would trip on them.
    const Case cases[] = {
        {"after the 600-dpi red run", 0x2880},       {"after the 600-dpi table", 0xA700},
        {"after the 300-dpi fourth run", 0x35280},   {"after the grey run", 0x42880},
        {"after the grey fourth run", 0xB5200},      {"the last byte of the user half", 0xBFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that a value left by one offset cannot be blamed on the
        // next.
        S data;
        ASSERT_EQ(data.AllocBuffers(), 1);
        std::fill(data.Image().begin(), data.Image().end(), BYTE{0});
        // The only non-zero byte of the image, so any non-zero array entry must have come from it.
        data.Image()[c.offset] = 0x77;
        ASSERT_EQ(data.UnpackImage(), 1);
        for (const auto& array : AllArrays(data))
            EXPECT_TRUE(std::all_of(array.begin(), array.end(), [](WORD v) { return v == 0; }));
    }
    // The factory grey set's green and blue places are held but stay zero.
    S data;
    ASSERT_EQ(data.AllocBuffers(), 1);
    std::fill(data.Image().begin(), data.Image().end(), BYTE{0x11});
    ASSERT_EQ(data.UnpackImage(), 1);
    // The same fill byte shows the entry width: two bytes give 0x1111 in a word array, one gives
    // 0x0011 in a table. Entry 5183 is the last one taken from the image and 5184 the first one
    // not.
    EXPECT_EQ(data.ArrayOf(S::FACTORY_GREY, S::BACK, S::GREY)[5183], 0x1111);
    EXPECT_EQ(data.ArrayOf(S::FACTORY_GREY, S::BACK, S::GREY)[5184], 0);
    EXPECT_EQ(data.ArrayOf(S::FACTORY_GREY, S::FRONT, S::GREEN).size(), S::kArrayEntries);
    EXPECT_EQ(data.ArrayOf(S::FACTORY_GREY, S::FRONT, S::GREEN)[0], 0);
    EXPECT_EQ(data.ArrayOf(S::FACTORY_GREY, S::BACK, S::BLUE)[0], 0);
    // The user grey set differs from the factory one here: its green array is not held at all.
    // Code that walks over both sets has to allow for an empty span.
    EXPECT_TRUE(data.ArrayOf(S::USER_GREY, S::FRONT, S::GREEN).empty());
    EXPECT_EQ(data.ArrayOf(S::USER_GREY, S::FRONT, S::TABLE)[255], 0x11);
    EXPECT_EQ(data.ArrayOf(S::USER_GREY, S::FRONT, S::TABLE)[256], 0);
}

TEST(ShadingCode42Layout, ImagePacksBackToItself) {
    const struct {
        const char* name;
        const Layout& layout;
        // Also limits the check to the second half: the first half of the image must then come out
        // of the pack untouched.
        bool userHalfOnly;  // PackForRevise after UnpackForRevise
    } cases[] = {
        {"codes 42, 43", Layouts()[0], false},
        {"codes 47-53", Layouts()[1], false},
        {"codes 42, 43, user half for the revision", Layouts()[0], true},
    };
    // Another seed per case, so that an image left over from an earlier case could not pass for
    // the right one.
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout& l = c.layout;
        const auto original = Noise(l.imageSize, seed++);
        S data;
        ASSERT_EQ((data.*l.alloc)(), 1);
        std::copy(original.begin(), original.end(), data.Image().begin());
        // After this the arrays hold the only copy of the data inside the object, because the
        // image is overwritten before packing. The bytes compared below must therefore have
        // travelled through the arrays.
        ASSERT_EQ(c.userHalfOnly ? data.UnpackForRevise() : (data.*l.unpack)(), 1);
        // Bytes no array covers keep what the image holds when it is packed.
        std::fill(data.Image().begin(), data.Image().end(), BYTE{0xA5});
        ASSERT_EQ(c.userHalfOnly ? data.PackForRevise() : (data.*l.pack)(), 1);
        // With the user half only, a factory place counts as not covered, so the loop expects 0xA5
        // there and fails if the revision pack writes into the factory half.
        const auto covered = Covered(l.places, l.imageSize, c.userHalfOnly ? S::kUserHalf : 0);
        size_t coveredBytes = 0;
        for (size_t i = 0; i < l.imageSize; ++i) {
            coveredBytes += covered[i];
            ASSERT_EQ(data.Image()[i], covered[i] ? original[i] : 0xA5) << "image offset 0x" << std::hex << i;
        }
        // Data bytes of one plane without its gaps: 41728 for four long runs and a table, 20992
        // for four short runs or two long ones and a table.
        const size_t planeBytes600 = 4 * 10368 + 256, planeBytes300 = 4 * 5184 + 256, greyBytes = 2 * 10368 + 256;
        // Worked out apart from the place lists, as a check on them: two places that overlap would
        // make the covered count too small. The factor 4 is two sets of two sides, giving 250880
        // bytes for codes 47-53 and 334848 for codes 42 and 43.
        const size_t want = l.imageSize == S::kImageSize47 ? 4 * (planeBytes600 + planeBytes300)
                                                           : 4 * (planeBytes600 + planeBytes300 + greyBytes);
        // The two halves have the same shape, so the revision case covers 167424 bytes.
        EXPECT_EQ(coveredBytes, c.userHalfOnly ? want / 2 : want);
    }
}

TEST(ShadingCode42Layout, TablesKeepTheLowByteOfEachEntry) {
    S data;
    ASSERT_EQ(data.AllocBuffers47(), 1);
    // Does not fit in a byte on purpose: packing must cut 0x1AB down to 0xAB and must neither
    // refuse it nor let the upper bits run into the next byte.
    data.ArrayOf(S::SECOND_600, S::BACK, S::TABLE)[255] = 0x1AB;
    data.ArrayOf(S::SECOND_600, S::BACK, S::TABLE)[256] = 0x12;  // past the table's place
    // The last used entry of the run at 0x60000, so it lands at 0x60000 + 2 * 2591 = 0x6143E, low
    // byte first.
    data.ArrayOf(S::SECOND_300, S::FRONT, S::RED)[2591] = 0xBEEF;
    ASSERT_EQ(data.PackImage47(), 1);
    EXPECT_EQ(data.Image()[0x5A6FF], 0xAB);
    // Still the 0xFF of the allocation, although entry 256 holds 0x12: the table ends at 0x5A600 +
    // 255.
    EXPECT_EQ(data.Image()[0x5A700], 0xFF);
    EXPECT_EQ(data.Image()[0x6143E], 0xEF);
    EXPECT_EQ(data.Image()[0x6143F], 0xBE);
    // The first gap byte behind the run; packing must stop right before it.
    EXPECT_EQ(data.Image()[0x61440], 0xFF);
}

TEST(ShadingCode42Layout, AllocationPerLayoutAndReuse) {
    const struct {
        const char* name;
        BOOL (S::*alloc)();
        void (S::*free)();
        DWORD imageSize;
        // For codes 42 and 43 the 56 arrays are the 52 columns of the decoded file plus the green
        // and blue arrays of the factory grey set, front and back, which no column shows. For
        // codes 47-53 arrays and columns agree at 40.
        size_t arrays;
        size_t work;
    } cases[] = {{"codes 42, 43", &S::AllocBuffers, &S::FreeBuffers, S::kImageSize, 56, 36},
                 {"codes 47-53", &S::AllocBuffers47, &S::FreeBuffers47, S::kImageSize47, 40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S data;
        // Takes a null scanner description, so buffers can be used without a device. It sets the
        // flags but allocates nothing, as the empty image shows.
        data.Init(nullptr);
        EXPECT_EQ(data.m_bRawData, 1);
        EXPECT_EQ(data.m_bDebug, 0);
        EXPECT_TRUE(data.Image().empty());
        ASSERT_EQ((data.*c.alloc)(), 1);
        // Asks for the spans anew on each call, since those fetched before an allocation or a free
        // would be stale. Held arrays must all have the same length, however few entries their
        // plane fills.
        auto count = [&] {
            size_t held = 0;
            for (const auto& a : AllArrays(data)) {
                if (a.empty()) continue;
                ++held;
                EXPECT_EQ(a.size(), S::kArrayEntries);
            }
            return held;
        };
        EXPECT_EQ(count(), c.arrays);
        size_t work = 0;
        // Counts only work arrays of full length, so one of a wrong size is missed in the sum just
        // like one that is not held.
        for (int i = 0; i < S::kWorkArrayCount; ++i) work += data.WorkArray(i).size() == S::kArrayEntries;
        EXPECT_EQ(work, c.work);
        ASSERT_EQ(data.Image().size(), c.imageSize);
        // The fill of a fresh image is part of the contract: gap bytes that packing skips keep
        // this 0xFF.
        EXPECT_EQ(std::count(data.Image().begin(), data.Image().end(), 0xFF), static_cast<long>(c.imageSize));
        // A second call reuses and clears.
        data.ArrayOf(S::FACTORY_300, S::BACK, S::TABLE)[9999] = 5;
        data.Image()[c.imageSize - 1] = 0;
        ASSERT_EQ((data.*c.alloc)(), 1);
        EXPECT_EQ(data.ArrayOf(S::FACTORY_300, S::BACK, S::TABLE)[9999], 0);
        EXPECT_EQ(data.Image()[c.imageSize - 1], 0xFF);
        (data.*c.free)();
        (data.*c.free)();
        // Freeing was called twice in a row above; the second call must find nothing to do and
        // leave the object empty.
        EXPECT_EQ(count(), 0u);
        EXPECT_TRUE(data.Image().empty());
    }
}

TEST(ShadingCode42Layout, MissingArraysOrImageAreRefusedWithNothingChanged) {
    using Op = BOOL (S::*)();
    const struct {
        const char* name;
        // A method of the wrong layout gives an object that does hold buffers, just not the ones
        // the operation needs.
        BOOL (S::*alloc)();  // null: nothing held
        Op op;
    } cases[] = {
        {"unpack with nothing held", nullptr, &S::UnpackImage},
        {"pack 47 with nothing held", nullptr, &S::PackImage47},
        {"unpack 42 over the 47 buffers", &S::AllocBuffers47, &S::UnpackImage},
        {"pack 42 over the 47 buffers", &S::AllocBuffers47, &S::PackImage},
        {"revision unpack over the 47 buffers", &S::AllocBuffers47, &S::UnpackForRevise},
        {"revision pack over the 47 buffers", &S::AllocBuffers47, &S::PackForRevise},
        {"unpack 47 without the second sets", &S::AllocBuffers, &S::UnpackImage47},
        {"pack 47 without the second sets", &S::AllocBuffers, &S::PackImage47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S data;
        if (c.alloc) {
            ASSERT_EQ((data.*c.alloc)(), 1);
        }
        // 0x3C and 7 differ from the 0xFF and 0 of a fresh allocation, so an operation that
        // reallocates or clears before it refuses is noticed too. With nothing held the spans are
        // empty and both fills do nothing.
        std::fill(data.Image().begin(), data.Image().end(), BYTE{0x3C});
        for (auto& a : AllArrays(data)) std::fill(a.begin(), a.end(), WORD{7});
        // With nothing held this is 0, and the check after the call then shows that a refused
        // operation has not allocated an image on its way.
        const size_t imageSize = data.Image().size();
        EXPECT_EQ((data.*c.op)(), 0);
        EXPECT_EQ(data.Image().size(), imageSize);
        EXPECT_EQ(std::count(data.Image().begin(), data.Image().end(), 0x3C), static_cast<long>(imageSize));
        // Comparing with the array's own size fits held and missing arrays alike; for an empty one
        // it is 0 against 0. A partial unpack that gives up at the first missing set would fail
        // here.
        for (const auto& a : AllArrays(data)) EXPECT_EQ(std::count(a.begin(), a.end(), 7), static_cast<long>(a.size()));
    }
}

TEST(ShadingCode42Layout, CopyFactoryToUserAndTheRevisionCheck) {
    S data;
    ASSERT_EQ(data.AllocBuffers(), 1);
    const auto image = Noise(S::kImageSize, 4);
    std::copy(image.begin(), image.end(), data.Image().begin());
    data.CopyFactoryToUser();
    // The first half is the source and must stay as it was; the second half becomes its copy. This
    // works on the image bytes alone, so the arrays are not brought up to date by it.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + S::kUserHalf, data.Image().begin()));
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + S::kUserHalf, data.Image().begin() + S::kUserHalf));

    const struct {
        const char* name;
        int set, side, slot;
        // One zero among ones: the result is 0 when the check looks at that entry and 1 when it
        // does not. Pairs such as 2591 and 2592 therefore pin the exact end of the range.
        size_t index;  // the entry set to 0 in arrays otherwise all 1
        BOOL want;
    } cases[] = {
        {"300-dpi back blue, last used entry", S::USER_300, S::BACK, S::BLUE, 2591, 0},
        {"300-dpi front red, first entry", S::USER_300, S::FRONT, S::RED, 0, 0},
        {"300-dpi entry past the used ones", S::USER_300, S::FRONT, S::GREEN, 2592, 1},
        {"600-dpi back green, last used entry", S::USER_600, S::BACK, S::GREEN, 5183, 0},
        {"600-dpi entry past the used ones", S::USER_600, S::BACK, S::GREEN, 5184, 1},
        {"grey front, last used entry", S::USER_GREY, S::FRONT, S::GREY, 5183, 0},
        {"fourth values are not looked at", S::USER_600, S::FRONT, S::FOURTH, 0, 1},
        {"tables are not looked at", S::USER_300, S::BACK, S::TABLE, 0, 1},
        {"factory sets are not looked at", S::FACTORY_600, S::FRONT, S::RED, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, otherwise the zero of an earlier case would still be there and
        // decide the result.
        for (auto& a : AllArrays(data)) std::fill(a.begin(), a.end(), WORD{1});
        data.ArrayOf(c.set, c.side, c.slot)[c.index] = 0;
        EXPECT_EQ(data.CheckReviseComplete(), c.want);
    }
    // Arrays that are not held are passed over.
    S empty;
    // With nothing to look at there is no zero to find, so the answer is 1. A result of 1 alone
    // does not prove that any data is held.
    EXPECT_EQ(empty.CheckReviseComplete(), 1);
}

// ---- CSV files

TEST_F(ShadingCode42, DecodedFileGivesBackEveryColumnAndPacksOverAFreshImage) {
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        const auto image = Noise(l.imageSize, 9);
        S saved;
        ASSERT_EQ((saved.*l.alloc)(), 1);
        std::copy(image.begin(), image.end(), saved.Image().begin());
        ASSERT_EQ((saved.*l.unpack)(), 1);
        // Rows past the used entries carry what the arrays hold.
        const S::Column last = l.column(l.columns - 1);
        // The last row of the file, far behind the 256 used entries of a table. 255 is the largest
        // value the loader takes for a table column.
        saved.ArrayOf(last.set, last.side, last.slot)[7167] = 255;
        const S::Column first = l.column(0);
        // A word column, in a row behind its 2592 used entries, with the largest value a word
        // column may have. The loader must bring it back even though packing never looks at it.
        saved.ArrayOf(first.set, first.side, first.slot)[7000] = 65535;
        ASSERT_EQ((saved.*l.saveCsv)(PathOf("decoded.csv"), 1), 1);

        S loaded;
        ASSERT_EQ((loaded.*l.alloc)(), 1);
        // A filler that no load would put everywhere, so entries the loader leaves alone can be
        // told from those it writes.
        for (auto& a : AllArrays(loaded)) std::fill(a.begin(), a.end(), WORD{0x5A5A});
        std::fill(loaded.WorkArray(0).begin(), loaded.WorkArray(0).end(), WORD{0x5A5A});
        ASSERT_EQ((loaded.*l.loadCsv)(PathOf("decoded.csv"), 1), 1);
        for (int c = 0; c < l.columns; ++c) {
            const S::Column col = l.column(c);
            const auto want = saved.ArrayOf(col.set, col.side, col.slot);
            const auto got = loaded.ArrayOf(col.set, col.side, col.slot);
            // Compares all 7168 rows and not just the used entries, which is where the two values
            // planted above come back.
            ASSERT_TRUE(std::equal(want.begin(), want.begin() + S::kCsvRows, got.begin())) << "column " << c + 1;
            EXPECT_EQ(got[S::kCsvRows], 0x5A5A) << "column " << c + 1;  // past the file's rows
        }
        if (l.imageSize == S::kImageSize) {
            // No column of the file: the grey set's colour places and the work blocks.
            EXPECT_EQ(loaded.ArrayOf(S::FACTORY_GREY, S::FRONT, S::GREEN)[0], 0x5A5A);
            EXPECT_EQ(loaded.WorkArray(0)[0], 0x5A5A);
        }
        // The put: a fresh image of 0xFF with the loaded arrays packed over it
        // is the image read, but for the bytes the layout does not carry.
        ASSERT_EQ((loaded.*l.alloc)(), 1);
        ASSERT_EQ((loaded.*l.loadCsv)(PathOf("decoded.csv"), 1), 1);
        ASSERT_EQ((loaded.*l.pack)(), 1);
        const auto covered = Covered(l.places, l.imageSize);
        for (size_t i = 0; i < l.imageSize; ++i)
            ASSERT_EQ(loaded.Image()[i], covered[i] ? image[i] : 0xFF) << "image offset 0x" << std::hex << i;
    }
}

TEST_F(ShadingCode42, RawFileGivesBackTheImageByteForByteInItsShape) {
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        S saved;
        ASSERT_EQ((saved.*l.alloc)(), 1);
        const auto image = Noise(l.imageSize, 12);
        std::copy(image.begin(), image.end(), saved.Image().begin());
        // The two ends of the byte range, at the two ends of the image: offset 0 is row 1, column
        // 1, and the last byte is the last field of the last row.
        saved.Image()[0] = 0;
        saved.Image()[l.imageSize - 1] = 255;
        // No unpack comes before this: the raw file is made from the image itself, so it carries
        // the gap bytes too and can give back every byte.
        ASSERT_EQ((saved.*l.saveRaw)(PathOf("raw.csv"), 1), 1);

        const std::vector<std::string> lines = Lines(m_dir.Read("raw.csv"));
        ASSERT_EQ(lines.size(), 65536u);
        // 12 columns for codes 42 and 43, 8 for codes 47-53; each column is one plane of 65536
        // bytes and each row one offset within the planes.
        const size_t planes = l.imageSize / S::kPlaneSize;
        for (const size_t row : {size_t{0}, size_t{1234}, size_t{65535}}) {
            const auto fields = Split(lines[row], ",");
            ASSERT_EQ(fields.size(), planes);
            // Field k of a row is the byte at k planes plus the row, e.g. row 1234 of the third
            // column is offset 2 * 65536 + 1234 = 132306.
            for (size_t k = 0; k < planes; ++k)
                EXPECT_EQ(fields[k], std::to_string(saved.Image()[k * S::kPlaneSize + row])) << row << "," << k;
        }

        S loaded;
        ASSERT_EQ((loaded.*l.alloc)(), 1);
        ASSERT_EQ((loaded.*l.loadRaw)(PathOf("raw.csv"), 1), 1);
        EXPECT_TRUE(std::equal(saved.Image().begin(), saved.Image().end(), loaded.Image().begin(), loaded.Image().end()));
    }
}

TEST_F(ShadingCode42, BadFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    using Rows = std::vector<std::vector<std::string>>;
    const struct {
        const char* name;
        int layout;  // index into Layouts()
        // Picks the raw loader and its shape, with as many columns as the image has planes, all of
        // them bytes; otherwise the decoded loader with the layout's columns.
        bool raw;
        // Damages a grid that is otherwise valid, so the one edit is the only reason for a
        // refusal. Indexes count from zero while messages count from one: r[6][2] is "Row 7,
        // column 3".
        std::function<void(Rows&)> change;
        const char* message;  // empty: the file loads
    } cases[] = {
        {"good", 0, false, [](Rows&) {}, ""},
        {"good, 47", 1, false, [](Rows&) {}, ""},
        {"the largest values", 0, false, [](Rows& r) { r[5][39] = "65535"; r[5][51] = "255"; }, ""},
        {"empty", 0, false, [](Rows& r) { r.clear(); }, "The file holds 0 rows; a shading file of this model holds 7168."},
        {"a row short", 1, false, [](Rows& r) { r.pop_back(); }, "holds 7167 rows"},
        {"a row too many", 0, false, [](Rows& r) { r.push_back(r[0]); }, "more than 7168 rows"},
        {"51 columns", 0, false, [](Rows& r) { r[4].pop_back(); }, "Row 5 holds 51 values; a row holds 52."},
        {"41 columns, 47", 1, false, [](Rows& r) { r[4].push_back("0"); }, "Row 5 holds more than 40 values"},
        {"a 52-column file for 47", 1, false, [](Rows& r) { for (auto& row : r) row.resize(52, "0"); },
         "Row 1 holds more than 40 values"},
        {"an empty field", 0, false, [](Rows& r) { r[6][2] = ""; }, "Row 7, column 3: \"\""},
        {"not a number", 0, false, [](Rows& r) { r[100][5] = "1e3"; }, "Row 101, column 6: \"1e3\""},
        {"negative", 1, false, [](Rows& r) { r[0][0] = "-1"; }, "Row 1, column 1"},
        {"above 16 bits", 0, false, [](Rows& r) { r[7167][39] = "65536"; },
         "Row 7168, column 40: \"65536\" is not a number from 0 to 65535."},
        {"table above a byte", 0, false, [](Rows& r) { r[2][40] = "256"; },
         "Row 3, column 41: \"256\" is not a number from 0 to 255."},
        {"table above a byte, 47", 1, false, [](Rows& r) { r[2][32] = "256"; }, "Row 3, column 33"},
        {"raw good", 0, true, [](Rows&) {}, ""},
        {"raw above a byte", 1, true, [](Rows& r) { r[65535][7] = "300"; },
         "Row 65536, column 8: \"300\" is not a number from 0 to 255."},
        {"raw eleven columns", 0, true, [](Rows& r) { r[0].pop_back(); }, "Row 1 holds 11 values"},
        {"raw twelve columns for 47", 1, true, [](Rows& r) { for (auto& row : r) row.resize(12, "0"); },
         "Row 1 holds more than 8 values"},
        {"raw image too short", 0, true, [](Rows& r) { r.resize(65535); }, "holds 65535 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout& l = Layouts()[static_cast<size_t>(c.layout)];
        // Set by the file kind alone; the number of rows is the same for both layouts, only the
        // columns differ.
        const int rowCount = c.raw ? S::kRawCsvRows : S::kCsvRows;
        const size_t columns = c.raw ? l.imageSize / S::kPlaneSize : static_cast<size_t>(l.columns);
        Rows rows(static_cast<size_t>(rowCount), std::vector<std::string>(columns));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < columns; ++k) {
                // Keeps the unedited grid within each column's limit. Row index 5, column index 39
                // gives 5 * 31 + 39 * 7 = 428, written as it is for codes 42 and 43, where it is a
                // word column, and as 172 for codes 47-53, where it is a table.
                const bool byte = c.raw || l.places[k].table;
                rows[r][k] = std::to_string((r * 31 + k * 7) % (byte ? 256 : 65536));
            }
        c.change(rows);
        std::string text;
        for (const auto& row : rows) {
            // The comma goes before each field but the first, so a row has no trailing one, which
            // would read as an extra empty field. A cleared grid gives an empty file.
            for (size_t k = 0; k < row.size(); ++k) text += (k ? "," : "") + row[k];
            text += "\r\n";
        }
        const std::string path = m_dir.Write("in.csv", text).string();
        const bool loads = std::string(c.message).empty();
        // The second pass turns the message off: the result must be the same, with nothing
        // scripted to appear.
        for (const BOOL show : {1, 0}) {
            S data;
            ASSERT_EQ((data.*l.alloc)(), 1);
            // Neither filler comes from an allocation, so both a stored value and a buffer reset
            // during a refused load would be seen.
            std::fill(data.Image().begin(), data.Image().end(), BYTE{0xA5});
            for (auto& a : AllArrays(data)) std::fill(a.begin(), a.end(), WORD{0x5A5A});
            ScriptedMessages messages;
            if (!loads && show) messages.Expect(c.message);
            const BOOL result = c.raw ? (data.*l.loadRaw)(path, show) : (data.*l.loadCsv)(path, show);
            // A message scripted but not shown would still be pending here.
            EXPECT_EQ(messages.pending(), 0u);
            ASSERT_EQ(result, loads ? 1 : 0);
            if (loads) {
                // Row 6, the last column, as the file holds it.
                if (c.raw) {
                    // Byte 5 of the last plane, read straight from the image, because the raw
                    // loader fills the image and not the arrays.
                    EXPECT_EQ(std::to_string(data.Image()[(columns - 1) * S::kPlaneSize + 5]), rows[5].back());
                } else {
                    const S::Column col = l.column(l.columns - 1);
                    EXPECT_EQ(std::to_string(data.ArrayOf(col.set, col.side, col.slot)[5]), rows[5].back());
                    // The last word column, right before the tables start: index 39 of 52 or 31 of
                    // 40. Together with the last table column this covers the two fields that the
                    // case with the largest values edits.
                    const S::Column word = l.column(l.columns == 52 ? 39 : 31);
                    EXPECT_EQ(std::to_string(data.ArrayOf(word.set, word.side, word.slot)[5]),
                              rows[5][l.columns == 52 ? 39 : 31]);
                }
                continue;
            }
            // Some cases have their fault in the very last row, after thousands of good ones.
            // Nothing may have been stored by then, so a loader has to check the whole file before
            // it writes to the object.
            EXPECT_EQ(std::count(data.Image().begin(), data.Image().end(), 0xA5), static_cast<long>(l.imageSize));
            for (const auto& a : AllArrays(data))
                ASSERT_EQ(std::count(a.begin(), a.end(), 0x5A5A), static_cast<long>(a.size()));
        }
    }
}

TEST_F(ShadingCode42, FilesNeedTheirLayoutsBuffers) {
    S data;
    ASSERT_EQ(data.AllocBuffers47(), 1);
    ScriptedMessages messages;
    // The decoded and raw files of codes 42 and 43 need what codes 47-53 do not hold.
    EXPECT_EQ(data.SaveCsv(PathOf("out.csv"), 1), 0);
    EXPECT_EQ(data.SaveRawCsv(PathOf("out.csv"), 1), 0);
    // The refusal must come before the file is opened for writing, or an empty file would be left
    // behind, or an existing one cut to nothing.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.csv")));
    ASSERT_EQ(data.SaveRawCsv47(PathOf("raw47.csv"), 1), 1);
    // The file exists and is sound for codes 47-53, but the buffers held are not the ones this
    // loader needs.
    EXPECT_EQ(data.LoadRawCsv(PathOf("raw47.csv"), 1), 0);
    messages.Expect("missing.csv");
    EXPECT_EQ(data.LoadCsv47(PathOf("missing.csv"), 1), 0);
    // The same failure with messages off: still 0, and no second message was scripted for it.
    EXPECT_EQ(data.LoadRawCsv47(PathOf("missing.csv"), 0), 0);
    EXPECT_EQ(messages.pending(), 0u);
}

// ---- reads over the whole road

class ShadingCode42Read : public ModelRoad {
protected:
    // Opens a scanner of the model, puts `image` into its flash at the
    // object's address and binds a fresh object to it.
    std::unique_ptr<S> Open(int code, const std::vector<BYTE>& image) {
        scanner = OpenProfile(code, info);
        // The null result is passed on, so each caller has to test the pointer before using it.
        if (!scanner) return nullptr;
        auto data = std::make_unique<S>();
        // `info` belongs to the fixture and outlives the object, which is local to the test body.
        data->Init(&info);
        // Goes through the real flash write command. EXPECT again because the function returns a
        // value; the test would go on and fail later on the data.
        EXPECT_EQ(WriteFlashData(info.hostAdapterId, info.targetId, data->GetAddress(),
                                 static_cast<DWORD>(image.size()), image.data()),
                  1);
        // Drops the commands of opening and writing, so that the two log readers below see only
        // what the code under test sends.
        WireLog::Get().Clear();
        return data;
    }
    // The flash reads sent since Open: their 24-bit addresses and lengths.
    static std::vector<std::pair<DWORD, DWORD>> FlashReads() {
        std::vector<std::pair<DWORD, DWORD>> reads;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 5 && c.cdb[0] == 0xE0 && c.cdb[2] == 0x96)
                reads.emplace_back(be::Get24(c.cdb.data() + 3), c.dataLength);
        return reads;
    }
    // Whether maintenance mode (operation mode 5) was written since Open
    // before the first flash read, so that the reads are made in it.
    static bool MaintenanceBeforeReads() {
        bool maintenance = false;
        for (const WireCommand& c : WireLog::Get().Commands()) {
            // The first flash read settles the answer, so a mode written only afterwards does not
            // count. If no flash read is found the result is false, too.
            if (c.cdb.size() > 5 && c.cdb[0] == 0xE0 && c.cdb[2] == 0x96) return maintenance;
            if (c.cdb.size() > 2 && c.cdb[0] == 0xE1 && c.cdb[2] == 0x45 && c.dataOut == std::vector<BYTE>{5, 0})
                maintenance = true;
        }
        return false;
    }
    // The reads expected for an area: 0x80000 bytes make 64 blocks of 8192, 0xC0000 make 96.
    // `length` has to be a multiple of 8192, as the last block is given in full length.
    static std::vector<std::pair<DWORD, DWORD>> Blocks(DWORD address, DWORD length) {
        std::vector<std::pair<DWORD, DWORD>> blocks;
        for (DWORD offset = 0; offset < length; offset += 8192) blocks.emplace_back(address + offset, 8192);
        return blocks;
    }

    // Filled when the scanner is opened; its adapter and target numbers address the commands that
    // the tests send themselves.
    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(ShadingCode42Read, CheckerReadsPlanesZeroToSevenInBlocks) {
    const auto image = Noise(S::kImageSize, 42);
    auto data = Open(42, image);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetAddress(), 0x740000u);
    ASSERT_EQ(data->GetShadingDataForCheck(), 1);
    EXPECT_TRUE(MaintenanceBeforeReads());
    // 64 blocks, though the object's image is 0xC0000 bytes long. The planes from 0x80000 on are
    // not asked for at all.
    EXPECT_EQ(FlashReads(), Blocks(0x740000, 0x80000));
    ASSERT_EQ(data->Image().size(), S::kImageSize);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x80000, data->Image().begin()));
    // The part not read is zero and not the 0xFF of a fresh allocation, which would unpack as
    // full-scale values.
    EXPECT_TRUE(std::all_of(data->Image().begin() + 0x80000, data->Image().end(), [](BYTE b) { return b == 0; }));
    // Factory and user 600-dpi colour sets hold the scanner's data; the user
    // 300-dpi and grey sets unpack as zeros.
    EXPECT_EQ(data->ArrayOf(S::FACTORY_GREY, S::BACK, S::FOURTH)[5183], image[0x55200 - 2] | (image[0x55200 - 1] << 8));
    EXPECT_EQ(data->ArrayOf(S::USER_600, S::BACK, S::TABLE)[255], image[0x7A6FF]);
    // These sets come from planes 0x80000 and 0xA0000. Slots that the user grey set does not hold
    // give an empty span, for which `all_of` is true.
    for (const int set : {S::USER_300, S::USER_GREY})
        for (int slot = 0; slot < S::kSlotsPerSide; ++slot) {
            const auto a = data->ArrayOf(set, S::FRONT, slot);
            EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](WORD v) { return v == 0; })) << set << "," << slot;
        }
    data->FreeBuffers();
}

TEST_F(ShadingCode42Read, DialogGetSavesTheAreaOfCodes47To53) {
    const auto image = Noise(S::kImageSize47, 47);
    for (const int raw : {1, 0}) {
        SCOPED_TRACE(raw ? "raw" : "decoded");
        auto data = Open(47, image);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetAddress(), 0x300000u);
        // Selects the format the get writes: the raw image or the decoded columns. The reads from
        // the scanner are the same for both.
        data->m_bRawData = raw;
        const std::string path = (Dir().path() / "get.csv").string();
        ASSERT_EQ(data->GetShadingDataFile47(path), 1);
        EXPECT_TRUE(MaintenanceBeforeReads());
        EXPECT_EQ(FlashReads(), Blocks(0x300000, S::kImageSize47));
        EXPECT_TRUE(data->Image().empty());  // freed after the save
        // The object under test has let go of its buffers, so the file is judged by loading it
        // into a second one.
        S check;
        ASSERT_EQ(check.AllocBuffers47(), 1);
        if (raw) {
            ASSERT_EQ(check.LoadRawCsv47(path, 1), 1);
            EXPECT_TRUE(std::equal(image.begin(), image.end(), check.Image().begin(), check.Image().end()));
        } else {
            ASSERT_EQ(check.LoadCsv47(path, 1), 1);
            // The fourth run of the plane at 0x70000 starts at 3 * 0x14C0 = 0x3E40, and its entry
            // 2591 lies 5182 bytes into it.
            EXPECT_EQ(check.ArrayOf(S::SECOND_300, S::BACK, S::FOURTH)[2591],
                      image[0x70000 + 0x3E40 + 5182] | (image[0x70000 + 0x3E40 + 5183] << 8));
        }
    }
}

TEST_F(ShadingCode42Read, RevisionReadStartsFromTheDataTheScannerUses) {
    const struct {
        const char* name;
        BYTE source;  // 0 factory shading
        int debug;
    } cases[] = {{"factory shading", 0, 0}, {"user shading", 1, 0}, {"factory shading, debug box", 0, 1},
                 {"user shading, debug box", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The seeds come out as 43, 44, 45 and 46, so no case can pass on the image of another.
        const auto image = Noise(S::kImageSize, 43 + c.source + 2 * c.debug);
        auto data = Open(42, image);
        ASSERT_TRUE(data);
        ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, c.source), 1);
        // Setting the source sends commands of its own; they must not be taken for those of the
        // read.
        WireLog::Get().Clear();
        data->m_bDebug = c.debug;
        // With the debug flag on, a message is expected that names the source: the texts mean
        // "factory shading" and "user shading".
        if (c.debug) messages->Expect(c.source == 0 ? "工場シェーディング" : "ユーザーシェーディング");
        ASSERT_EQ(data->GetShadingData(), 1);
        EXPECT_TRUE(MaintenanceBeforeReads());
        // All 96 blocks are read whichever source is set; the source only decides which half ends
        // up in the user arrays.
        EXPECT_EQ(FlashReads(), Blocks(0x740000, S::kImageSize));
        // Both sources are compared with the same user arrays. For factory shading these must hold
        // the first half of the flash, so a revision then starts from a copy of the factory data.
        const DWORD half = c.source == 0 ? 0 : S::kUserHalf;
        auto le16 = [&](DWORD at) { return image[half + at] | (image[half + at + 1] << 8); };
        EXPECT_EQ(data->ArrayOf(S::USER_600, S::FRONT, S::RED)[0], le16(0x00000));
        // The third run of a 300-dpi plane starts at 2 * 0x14C0 = 0x2980, the same number as the
        // second run of a 600-dpi or grey plane used in the next check.
        EXPECT_EQ(data->ArrayOf(S::USER_300, S::BACK, S::BLUE)[2591], le16(0x30000 + 0x2980 + 5182));
        EXPECT_EQ(data->ArrayOf(S::USER_GREY, S::BACK, S::FOURTH)[5183], le16(0x50000 + 0x2980 + 10366));
        EXPECT_EQ(data->ArrayOf(S::USER_GREY, S::FRONT, S::TABLE)[0], image[half + 0x45300]);
        // The factory sets are not decoded by the revision's read.
        EXPECT_EQ(data->ArrayOf(S::FACTORY_600, S::FRONT, S::RED)[0], 0);
        data->FreeBuffers();
    }
}

// A failed read leaves the data as it was, but for the checker's, which
// shows no earlier data.
TEST_F(ShadingCode42Read, FailedReadLeavesEverythingAsItWas) {
    enum Op { Check, Revision, Get };
    const struct {
        const char* name;
        Op op;
        bool pageFault;  // the shading source refused, else block 20 of the flash read comes short
    } cases[] = {
        {"checker read, short block", Check, false},
        {"revision read, short block", Revision, false},
        {"dialog get, short block", Get, false},
        {"revision read, shading source refused", Revision, true},
    };
    for (const auto& c : cases) {
        // Run with and without buffers, since leaving things as they were means two different
        // things: old contents kept, or still nothing allocated.
        for (const bool holding : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (holding ? ", buffers held" : ", nothing held"));
            auto data = Open(42, Noise(S::kImageSize, 5));
            ASSERT_TRUE(data);
            if (holding) {
                ASSERT_EQ(data->AllocBuffers(), 1);
                std::fill(data->Image().begin(), data->Image().end(), BYTE{0x3C});
                for (auto& a : AllArrays(*data)) std::fill(a.begin(), a.end(), WORD{7});
            }
            // Captured by reference below, so the hook has to be taken out before this variable
            // goes out of scope at the end of the pass.
            int reads = 0;
            if (c.pageFault) {
                scanner->Faults().CheckConditionOnPage(0xE0, 0xA4, {.key = 4, .asc = 0x44}, 1);
            } else {
                WireLog::Get().SetTamper([&reads](WireReply& reply) {
                    // The counter stands behind the test for a flash read, so other commands do
                    // not move it. The 20th read then reports 100 bytes moved out of the 8192
                    // asked for.
                    if (reply.command.cdb.size() > 2 && reply.command.cdb[0] == 0xE0 && reply.command.cdb[2] == 0x96 &&
                        ++reads == 20 && reply.actual)
                        *reply.actual = 100;
                });
            }
            messages->Expect("");
            const std::string path = (Dir().path() / "get.csv").string();
            const BOOL result = c.op == Check      ? data->GetShadingDataForCheck()
                                : c.op == Revision ? data->GetShadingData()
                                                   : data->GetShadingDataFile(path);
            // Both faults are removed before anything is checked, so that neither reaches the
            // clean-up or the next pass.
            WireLog::Get().SetTamper(nullptr);
            scanner->Faults().Clear();
            EXPECT_EQ(result, 0);
            if (!c.pageFault) {
                EXPECT_EQ(FlashReads().size(), 20u);  // no block after the failed one
            }
            EXPECT_FALSE(std::filesystem::exists(path));
            if (c.op == Check) {
                // The checker shows no earlier data after a failed read.
                for (const auto& a : AllArrays(*data)) ASSERT_EQ(std::count(a.begin(), a.end(), 0), static_cast<long>(a.size()));
            } else if (holding) {
                ASSERT_EQ(data->Image().size(), S::kImageSize);
                // The 19 good blocks before the short one must not show in the image either, so
                // the read cannot put them there before all have arrived.
                EXPECT_EQ(std::count(data->Image().begin(), data->Image().end(), 0x3C), static_cast<long>(S::kImageSize));
                for (const auto& a : AllArrays(*data)) ASSERT_EQ(std::count(a.begin(), a.end(), 7), static_cast<long>(a.size()));
            } else {
                EXPECT_TRUE(data->Image().empty());
                for (const auto& a : AllArrays(*data)) EXPECT_TRUE(a.empty());
            }
            // The error path has to give the scanner back: the program's own count is at 0 and the
            // emulator knows of no holder. A reservation left behind would outlast the failed
            // read.
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            data->FreeBuffers();
        }
    }
}

}  // namespace

}  // namespace shading_code42_test
