// The shading objects of model code 54 and of codes 55-56: their areas
// decoded at the edges of every kind of item and packed back with the few
// changes the packers make, their CSV files (shape, round trips, refused
// files that change nothing), and the Get over the whole road to emulated
// scanners, block by block, with a failure in the middle changing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingDataCode54.h"
#include "shading/CShadingDataCode55.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_code54_test {
namespace {

using S54 = CShadingDataCode54;
using S55 = CShadingDataCode55;

// mt19937 gives the same sequence for the same seed on any standard library, so a failing offset
// can be reproduced by running the test again. Each byte is the low eight bits of one 32-bit draw.
std::vector<BYTE> Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// EXPECT rather than ASSERT, because the ASSERT macros contain a plain return and cannot stand in
// a function that returns a value. A failed allocation is therefore recorded here and the caller
// carries on with the object.
template <class T>
std::unique_ptr<T> Allocated() {
    auto data = std::make_unique<T>();
    EXPECT_EQ(data->AllocBuffers(), 1);
    return data;
}

// Counts over the full length of the arrays, past the entries an item fills as well. CheckDecode
// relies on this to notice a value that landed in the wrong array or beyond the decoded entries.
template <class T>
size_t NonZeroEntries(const T& data) {
    size_t n = 0;
    for (size_t i = 0; i < T::kArrayCount; ++i) {
        const auto array = data.ArrayOf(static_cast<int>(i));
        n += static_cast<size_t>(std::count_if(array.begin(), array.end(), [](WORD v) { return v != 0; }));
    }
    return n;
}

// Writes through what ArrayOf returns, which refers to the object's own storage. Arrays that are
// not allocated are empty, and the call then does nothing.
template <class T>
void FillArrays(T& data, WORD value) {
    for (size_t i = 0; i < T::kArrayCount; ++i)
        for (WORD& v : data.ArrayOf(static_cast<int>(i))) v = value;
}

// True for empty arrays too, since there is no entry to differ. Callers that want to prove
// contents must have allocated the buffers; the tests for freed buffers look at empty() instead.
template <class T>
bool ArraysAre(const T& data, WORD value) {
    for (size_t i = 0; i < T::kArrayCount; ++i)
        for (const WORD v : data.ArrayOf(static_cast<int>(i)))
            if (v != value) return false;
    return true;
}

// Keeps empty fields: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so the
// result has at least one element. The separator must not be empty, or the search would stay at
// the same place without end.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// The lines of a file written with CR LF, the empty one after the last
// line end checked and dropped.
std::vector<std::string> LinesOf(const std::string& text) {
    // "1,2\r\n" splits into "1,2" and "". A line ending in a bare LF would not be split here, so
    // the row counts taken from this result also prove the CR LF line ends.
    std::vector<std::string> lines = Split(text, "\r\n");
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    return lines;
}

// ---- decoding at the edges ----

struct Entry {
    // The array number as ArrayOf takes it, which is what ArrayIndex returns, not a set or plane
    // number.
    int array;
    size_t index;
    WORD value;
};

// One spot in the image and what it must decode to. An empty want list says that the bytes belong
// to no item or to bits that carry no value.
struct DecodeCase {
    const char* name;
    DWORD offset;             // image offset of the bytes
    std::vector<BYTE> bytes;  // written into a zero image
    std::vector<Entry> want;  // the only non-zero entries after decoding
};

// Decodes a zero image with a few bytes set, checks the expected entries, then counts the non-zero
// entries of the whole object. The count is what proves that the bytes reached no other entry;
// without it a value decoded twice would pass.
template <class T>
void CheckDecode(const DecodeCase& c) {
    SCOPED_TRACE(c.name);
    auto data = Allocated<T>();
    std::fill(data->m_image.begin(), data->m_image.end(), BYTE{0});
    // The offset plus the number of bytes must stay within the image, since the copy has no bound
    // of its own.
    std::copy(c.bytes.begin(), c.bytes.end(), data->m_image.begin() + c.offset);
    ASSERT_EQ(data->UnpackImage(), 1);
    size_t nonZero = 0;
    for (const Entry& e : c.want) {
        EXPECT_EQ(data->ArrayOf(e.array)[e.index], e.value) << "array " << e.array << " entry " << e.index;
        // Counts only expected values that are not 0, so that the sum can be compared with
        // NonZeroEntries.
        nonZero += e.value != 0;
    }
    EXPECT_EQ(NonZeroEntries(*data), nonZero);
}

// A slot word is 32 bits, low byte first, and holds three 10-bit values that lie a third of a run
// apart in the array. A short run is 0x6C0 bytes, or 432 words, so word w gives entries w, w + 432
// and w + 864. The word at 0x6BC is number 431, and its third value is entry 431 + 864 = 1295; the
// second run goes on at entry 1296.
TEST(ShadingCode54Layout, SlotsAndTablesDecodeAtTheirEntries) {
    constexpr auto I = S54::ArrayIndex;
    // 0x3FFFFFFF as a word: bits 0 to 29 set, hence 1023 in all three values, with bits 30 and 31
    // clear.
    const std::vector<BYTE> all1023 = {0xFF, 0xFF, 0xFF, 0x3F};
    const std::vector<BYTE> first1 = {0x01, 0x00, 0x00, 0x00};
    // 0x00100000 as a word: bit 20 is the lowest bit of the third value. It is used to hit the
    // last entry of a run, because the third value of the last word has the highest index.
    const std::vector<BYTE> third1 = {0x00, 0x00, 0x10, 0x00};
    // The offsets go in pairs around borders: the last word of a run and the first of the next,
    // the last bytes of an item and the first after it. Long slots have runs of 0xD80 bytes, 864
    // words, so 0x21AFC is word 863 of the second run and its third value is entry 2592 + 1728 +
    // 863 = 5183.
    const DecodeCase cases[] = {
        {"short slot, first word", 0x00000, all1023, {{I(1, 1), 0, 1023}, {I(1, 1), 432, 1023}, {I(1, 1), 864, 1023}}},
        {"bits 30 and 31 are no value", 0x00000, {0x00, 0x00, 0x00, 0xC0}, {}},
        {"short slot, last word of the first run", 0x006BC, third1, {{I(1, 1), 1295, 1}}},
        {"short slot, second run", 0x006C0, first1, {{I(1, 1), 1296, 1}}},
        {"short slot, last word of the second run", 0x00D7C, third1, {{I(1, 1), 2591, 1}}},
        {"short slot tail is no item", 0x00D80, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
        {"set 2 member 1 at 0x3000", 0x03000, first1, {{I(2, 1), 0, 1}}},
        {"set 1 member 4 at 0x6000", 0x06000, {0x00, 0x08, 0x00, 0x00}, {{I(1, 4), 432, 2}}},
        {"set 2 member 6, last value", 0x0BD7C, third1, {{I(2, 6), 2591, 1}}},
        {"plane 0 gap is no item", 0x0C000, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
        {"tables of plane 0", 0x0F000, {0x11},  {{I(1, 11), 0, 0x11}}},
        {"set 2 member 11", 0x0F1FF, {0x22}, {{I(2, 11), 255, 0x22}}},
        {"set 1 member 12", 0x0F200, {0x33}, {{I(1, 12), 0, 0x33}}},
        {"set 2 member 12, last entry", 0x0F3FF, {0x44}, {{I(2, 12), 255, 0x44}}},
        {"after the tables of plane 0", 0x0F400, {0xFF}, {}},
        {"plane 1, set 1 member 7", 0x10000, first1, {{I(1, 7), 0, 1}}},
        {"plane 1, set 2 member 10, last value", 0x17D7C, third1, {{I(2, 10), 2591, 1}}},
        {"plane 1 after the slots", 0x18000, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
        {"long slot, first word", 0x20000, all1023, {{I(3, 1), 0, 1023}, {I(3, 1), 864, 1023}, {I(3, 1), 1728, 1023}}},
        {"long slot, second run", 0x20D80, first1, {{I(3, 1), 2592, 1}}},
        {"long slot, last value", 0x21AFC, third1, {{I(3, 1), 5183, 1}}},
        {"long slot tail is no item", 0x21B00, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
        {"set 4 member 3", 0x2A000, first1, {{I(4, 3), 0, 1}}},
        {"set 3 member 11", 0x2F000, {0x55}, {{I(3, 11), 0, 0x55}}},
        {"set 4 member 11, last entry", 0x2F1FF, {0x66}, {{I(4, 11), 255, 0x66}}},
        {"plane 2 after its tables", 0x2F200, {0xFF}, {}},
        {"set 3 member 4", 0x30000, first1, {{I(3, 4), 0, 1}}},
        {"set 3 member 12", 0x3F000, {0x77}, {{I(3, 12), 0, 0x77}}},
        {"set 4 member 12", 0x3F100, {0x88}, {{I(4, 12), 0, 0x88}}},
        {"set 3 member 10", 0x4C000, first1, {{I(3, 10), 0, 1}}},
        {"set 4 member 10, last value of the area", 0x4FAFC, third1, {{I(4, 10), 5183, 1}}},
        {"end of the area is no item", 0x4FFFC, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
    };
    for (const DecodeCase& c : cases) CheckDecode<S54>(c);
}

TEST(ShadingCode54Layout, ErasedAreaDecodesToTheLargestValues) {
    auto data = Allocated<S54>();
    ASSERT_EQ(data->UnpackImage(), 1);  // AllocBuffers leaves the image erased
    for (int set = 1; set <= 4; ++set) {
        for (int member = 1; member <= 12; ++member) {
            SCOPED_TRACE(::testing::Message() << "set " << set << " member " << member);
            const auto array = data->ArrayOf(S54::ArrayIndex(set, member));
            // Members 11 and 12 are tables of 256 bytes. A short slot holds two runs of 1296
            // values, 2592 together, and a long one two runs of 2592, 5184 together. The arrays
            // are longer than that, and what lies past the used part must stay 0.
            const size_t used = member > 10 ? 256 : set <= 2 ? 2592 : 5184;
            const WORD value = member > 10 ? 255 : 1023;
            EXPECT_EQ(std::count(array.begin(), array.begin() + used, value), static_cast<long>(used));
            EXPECT_EQ(std::count(array.begin() + used, array.end(), WORD{0}), static_cast<long>(array.size() - used));
        }
    }
}

// Unpacks noise and packs it over the same image, so bytes outside the items must come through
// untouched and the items must come back from the arrays. Noise also keeps the runs from holding
// nothing but 0 and 1023, which the packer would write as erased.
TEST(ShadingCode54Layout, PackGivesBackTheImageButBitsAboveTheValuesAndTheSecondTables) {
    auto data = Allocated<S54>();
    const auto image = Noise(S54::kImageSize, 54);
    std::copy(image.begin(), image.end(), data->m_image.begin());
    ASSERT_EQ(data->UnpackImage(), 1);
    ASSERT_EQ(data->PackImage(), 1);
    // The slot words of the area: bits 30 and 31 of every one come back 0.
    std::vector<bool> slotWord(S54::kImageSize, false);
    // Each slot is two runs of runBytes back to back, at first + stride * k. The 20 short slots
    // are members 1 to 10 of sets 1 and 2, the 20 long ones the same members of sets 3 and 4.
    const struct {
        DWORD first, count, stride;  // slots
        DWORD runBytes;
    } slots[] = {{0x00000, 12, 0x1000, 0x6C0}, {0x10000, 8, 0x1000, 0x6C0}, {0x20000, 6, 0x2000, 0xD80},
                 {0x30000, 6, 0x2000, 0xD80}, {0x40000, 8, 0x2000, 0xD80}};
    // Marks byte 3 of each word, the one that holds bits 24 to 31, because words are stored low
    // byte first. In the slot at 0x1000 the marks run from 0x1003 to 0x1D7F in steps of 4, across
    // both runs.
    for (const auto& s : slots)
        for (DWORD k = 0; k < s.count; ++k)
            for (DWORD b = 3; b < 2 * s.runBytes; b += 4) slotWord[s.first + s.stride * k + b] = true;
    // The expected byte is the original one with two changes: a marked byte loses its top two
    // bits, so 0xC5 is expected as 0x05, and 0xF200 to 0xF3FF repeat the 0x200 bytes before them.
    // The two never meet, as the slots of plane 0 end below 0xC000.
    for (DWORD at = 0; at < S54::kImageSize; ++at) {
        BYTE want = image[at];
        if (slotWord[at]) want &= 0x3F;
        if (at >= 0xF200 && at < 0xF400) want = image[at - 0x200];  // the member-11 tables again
        // ASSERT stops at the first wrong byte; with EXPECT one misplaced item could give
        // thousands of failures.
        ASSERT_EQ(data->m_image[at], want) << std::hex << "offset 0x" << at;
    }
}

// A run is written as 0xFF bytes when the values looked at are all 0 or 1023. The packer looks at
// more entries than the run holds: for a short run of 1296 values it is 1728, so the first run is
// decided by entries 0 to 1727 and the second by 1296 to 3023. For the second long run it is 2592
// to 6047. The cases sit on both sides of these ends.
TEST(ShadingCode54Layout, RunsOfOnlyZerosAndLargestValuesAreWrittenErased) {
    constexpr auto I = S54::ArrayIndex;
    const struct {
        const char* name;
        int array;
        // An index may lie beyond the entries that the area carries. Such a value is not written
        // itself but can still keep a run from being erased, as entry 3023 does.
        std::vector<Entry> values;  // in arrays otherwise 0
        DWORD offset, bytes;        // the run looked at
        bool erased;
    } cases[] = {
        {"zeros", I(1, 1), {}, 0x00000, 0x6C0, true},
        {"zeros and 1023", I(1, 1), {{I(1, 1), 0, 1023}, {I(1, 1), 1295, 1023}}, 0x00000, 0x6C0, true},
        // The test reaches 4n/3 values from the run's first: into the second run.
        {"a value in the second run's first third", I(1, 1), {{I(1, 1), 1727, 5}}, 0x00000, 0x6C0, false},
        {"a value past the reach", I(1, 1), {{I(1, 1), 1728, 5}}, 0x00000, 0x6C0, true},
        {"second short run reaches past the used entries", I(1, 1), {{I(1, 1), 3023, 5}}, 0x006C0, 0x6C0, false},
        {"second long run, last value reached", I(3, 1), {{I(3, 1), 6047, 1}}, 0x20D80, 0xD80, false},
        {"second long run, a value past the reach", I(3, 1), {{I(3, 1), 6048, 1}}, 0x20D80, 0xD80, true},
        {"one value", I(4, 10), {{I(4, 10), 0, 1022}}, 0x4E000, 0xD80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = Allocated<S54>();
        // 0x5A is neither erased nor possible as the top byte of a packed word, since 0x5A & 0xC0
        // is 0x40. A run the packer skipped therefore fails in both branches below, while the 0xFF
        // left by AllocBuffers would look like a run written erased.
        std::fill(data->m_image.begin(), data->m_image.end(), BYTE{0x5A});
        for (const Entry& e : c.values) data->ArrayOf(e.array)[e.index] = e.value;
        ASSERT_EQ(data->PackImage(), 1);
        const auto run = data->m_image.begin() + c.offset;
        const long erasedBytes = std::count(run, run + c.bytes, BYTE{0xFF});
        if (c.erased) {
            EXPECT_EQ(erasedBytes, static_cast<long>(c.bytes));
        } else {
            // Packed words: bits 30 and 31 are 0, so no word is 0xFF throughout.
            for (DWORD w = 0; w < c.bytes; w += 4) ASSERT_EQ(run[w + 3] & 0xC0, 0) << w;
            // The values come back.
            std::vector<BYTE> copy(data->m_image);
            // A fresh object, so that the values read back can only come from the packed bytes and
            // not from arrays filled above.
            auto back = Allocated<S54>();
            std::copy(copy.begin(), copy.end(), back->m_image.begin());
            ASSERT_EQ(back->UnpackImage(), 1);
            // Those of the entries the area carries.
            const size_t carried = c.array == I(1, 1) ? 2592 : 5184;
            // For set 1 only entries below 2592 are in the area. In the case with entry 3023
            // nothing is compared here; that case is proved by the clear top bits.
            for (const Entry& e : c.values) {
                if (e.index < carried) {
                    EXPECT_EQ(back->ArrayOf(e.array)[e.index], e.value);
                }
            }
        }
    }
}

// The tables at 0xF200 and 0xF300 are filled from member 11 of sets 1 and 2, so the 7 and 9 put
// into member 12 must not show up in the image. Sets 3 and 4 differ: their tables are written from
// their own arrays.
TEST(ShadingCode54Layout, MemberTwelveTablesOfSetsOneAndTwoAreNotWritten) {
    auto data = Allocated<S54>();
    for (int t = 0; t < 256; ++t) {
        data->ArrayOf(S54::ArrayIndex(1, 11))[t] = static_cast<WORD>(t);
        // The value is above a byte to show the cut: for t = 0 it is 0x1FF, and 0xFF is written.
        // Counting down also tells this table from the one of set 1, which counts up.
        data->ArrayOf(S54::ArrayIndex(2, 11))[t] = static_cast<WORD>(0x100 + 255 - t);  // low byte kept
        data->ArrayOf(S54::ArrayIndex(1, 12))[t] = 7;
        data->ArrayOf(S54::ArrayIndex(2, 12))[t] = 9;
        data->ArrayOf(S54::ArrayIndex(3, 11))[t] = 11;
        data->ArrayOf(S54::ArrayIndex(4, 12))[t] = 12;
    }
    ASSERT_EQ(data->PackImage(), 1);
    for (DWORD t = 0; t < 256; ++t) {
        EXPECT_EQ(data->m_image[0xF000 + t], t);
        EXPECT_EQ(data->m_image[0xF200 + t], t);
        EXPECT_EQ(data->m_image[0xF100 + t], 255 - t);
        EXPECT_EQ(data->m_image[0xF300 + t], 255 - t);
        // Constants 11 and 12 at the tables of set 3 member 11 and set 4 member 12 show that both
        // reach their own places.
        EXPECT_EQ(data->m_image[0x2F000 + t], 11);
        EXPECT_EQ(data->m_image[0x3F100 + t], 12);
    }
    // No item's bytes: left as AllocBuffers made them.
    for (const DWORD at : {0xC000u, 0xEFFFu, 0xF400u, 0x18000u, 0x2F200u, 0x3FFFFu, 0xD80u, 0x21B00u})
        EXPECT_EQ(data->m_image[at], 0xFF) << std::hex << at;
}

// Here an item is a row of 16-bit words, high byte first, with no packing. Items 1 to 3 hold 7488
// words, 0x3A80 bytes, and start 0x4000 apart; word 7487 is at 2 * 7487 = 0x3A7E. Items 4 and 5
// are byte tables at 0xF000 and 0xF100. The layout repeats in each plane of 0x10000 bytes.
TEST(ShadingCode55Layout, WordRunsAndTablesDecodeAtTheirEntries) {
    constexpr auto I = S55::ArrayIndex;
    const DecodeCase cases[] = {
        {"plane 0 item 1, first word, all 16 bits", 0x00000, {0xFF, 0xFF}, {{I(0, 1), 0, 0xFFFF}}},
        {"high byte first", 0x00002, {0x12, 0x34}, {{I(0, 1), 1, 0x1234}}},
        {"item 1, last word", 0x03A7E, {0x00, 0x01}, {{I(0, 1), 7487, 1}}},
        {"after item 1 is no item", 0x03A80, {0xFF, 0xFF}, {}},
        {"item 2", 0x04000, {0x80, 0x00}, {{I(0, 2), 0, 0x8000}}},
        {"item 3, last word", 0x0BA7E, {0x01, 0x00}, {{I(0, 3), 7487, 0x100}}},
        {"after item 3 is no item", 0x0BA80, {0xFF, 0xFF}, {}},
        {"item 4", 0x0F000, {0x42}, {{I(0, 4), 0, 0x42}}},
        {"item 5, last entry", 0x0F1FF, {0x43}, {{I(0, 5), 255, 0x43}}},
        {"after the tables is no item", 0x0F200, {0xFF}, {}},
        {"plane 5 item 1", 0x50000, {0x00, 0x07}, {{I(5, 1), 0, 7}}},
        {"plane 9 item 5, the end of the area's items", 0x9F1FF, {0x99}, {{I(9, 5), 255, 0x99}}},
        {"end of the area is no item", 0x9FFFF, {0xFF}, {}},
    };
    for (const DecodeCase& c : cases) CheckDecode<S55>(c);
    // The arrays are kept planes 5-9 first.
    EXPECT_EQ(I(5, 1), 0);
    // With five items to a plane, planes 5 to 9 take arrays 0 to 24 and planes 0 to 4 take 25 to
    // 49. Plane 9 item 5 is thus 4 * 5 + 4 = 24. Code that walks the arrays by number meets the
    // planes in this order, not in that of the image.
    EXPECT_EQ(I(9, 5), 24);
    EXPECT_EQ(I(0, 1), 25);
    EXPECT_EQ(I(4, 5), 49);
}

TEST(ShadingCode55Layout, ErasedAreaDecodesToTheLargestValues) {
    auto data = Allocated<S55>();
    ASSERT_EQ(data->UnpackImage(), 1);
    for (int p = 0; p < 10; ++p) {
        for (int item = 1; item <= 5; ++item) {
            SCOPED_TRACE(::testing::Message() << "plane " << p << " item " << item);
            const auto array = data->ArrayOf(S55::ArrayIndex(p, item));
            // Items 4 and 5 are tables of 256 bytes and decode to 255 when erased; items 1 to 3
            // hold 7488 words and decode to 65535.
            const size_t used = item > 3 ? 256 : 7488;
            EXPECT_EQ(std::count(array.begin(), array.begin() + used, WORD(item > 3 ? 255 : 65535)),
                      static_cast<long>(used));
            EXPECT_EQ(std::count(array.begin() + used, array.end(), WORD{0}), static_cast<long>(array.size() - used));
        }
    }
}

TEST(ShadingCode55Layout, PackGivesBackTheImageButTheSecondTable) {
    auto data = Allocated<S55>();
    const auto image = Noise(S55::kImageSize, 55);
    std::copy(image.begin(), image.end(), data->m_image.begin());
    // Both tables are read into arrays of their own, and the comparison that follows proves they
    // differ before packing. Without it the test could not tell a copied table from one written
    // from its own array.
    ASSERT_EQ(data->UnpackImage(), 1);
    // Item 5 keeps its own values in the arrays ...
    EXPECT_NE(std::vector<WORD>(data->ArrayOf(S55::ArrayIndex(3, 4)).begin(),
                                data->ArrayOf(S55::ArrayIndex(3, 4)).begin() + 256),
              std::vector<WORD>(data->ArrayOf(S55::ArrayIndex(3, 5)).begin(),
                                data->ArrayOf(S55::ArrayIndex(3, 5)).begin() + 256));
    ASSERT_EQ(data->PackImage(), 1);
    // ... but the area gets item 4 twice.
    for (DWORD at = 0; at < S55::kImageSize; ++at) {
        // The offset within the plane decides: at 0x3F105 it is 0xF105, inside the second table,
        // and the byte expected there is the original one at 0x3F005. All other bytes must come
        // back as they were, as the words use all 16 bits.
        const DWORD inPlane = at % S55::kPlaneSize;
        const BYTE want = inPlane >= 0xF100 && inPlane < 0xF200 ? image[at - 0x100] : image[at];
        ASSERT_EQ(data->m_image[at], want) << std::hex << "offset 0x" << at;
    }
}

TEST(ShadingCode54Buffers, AllocationReusesAndRefillsAndFreeForgets) {
    // Generic, so one body serves both classes. An ASSERT that fails inside returns from the
    // lambda alone, and the check of the other class still runs.
    auto check = [](auto& data, size_t imageSize, size_t arrays) {
        ASSERT_EQ(data.AllocBuffers(), 1);
        ASSERT_EQ(data.m_image.size(), imageSize);
        EXPECT_EQ(std::count(data.m_image.begin(), data.m_image.end(), BYTE{0xFF}), static_cast<long>(imageSize));
        for (size_t i = 0; i < arrays; ++i) ASSERT_EQ(data.ArrayOf(static_cast<int>(i)).size(), 16384u);
        EXPECT_TRUE(ArraysAre(data, 0));
        // A second call keeps the blocks and clears them again.
        const WORD* block = data.ArrayOf(7).data();
        FillArrays(data, 3);
        // The image is zeroed first because it is already 0xFF from the first call; otherwise the
        // two checks of its ends would pass even if the second call left it alone.
        std::fill(data.m_image.begin(), data.m_image.end(), BYTE{0});
        ASSERT_EQ(data.AllocBuffers(), 1);
        EXPECT_EQ(data.ArrayOf(7).data(), block);
        EXPECT_TRUE(ArraysAre(data, 0));
        EXPECT_EQ(data.m_image.front(), 0xFF);
        EXPECT_EQ(data.m_image.back(), 0xFF);
        data.FreeBuffers();
        EXPECT_TRUE(data.m_image.empty());
        EXPECT_EQ(data.Plane(0), nullptr);
        for (size_t i = 0; i < arrays; ++i) EXPECT_TRUE(data.ArrayOf(static_cast<int>(i)).empty());
        // Freeing twice must be harmless, so a caller need not know whether the buffers are there.
        data.FreeBuffers();
        EXPECT_TRUE(data.m_image.empty());
    };
    S54 code54;
    check(code54, 0x50000, 48);
    S55 code55;
    check(code55, 0xA0000, 50);
}

TEST(ShadingCode54Buffers, OperationsRefuseWithoutTheBuffers) {
    TempDir dir;
    const std::string out = (dir.path() / "out.csv").string();
    // The input file exists, so the loads cannot fail merely because there is nothing to open.
    const std::string in = dir.Write("in.csv", "1,2,3\r\n").string();
    ScriptedMessages messages;
    // The CSV calls ask for messages with their last argument, 1, yet none may be shown: absent
    // buffers give a plain 0. The check for out.csv proves that a refused save does not leave an
    // empty file behind.
    auto check = [&](auto& data) {
        EXPECT_EQ(data.UnpackImage(), 0);
        EXPECT_EQ(data.PackImage(), 0);
        EXPECT_EQ(data.LoadCsv(in, 1), 0);
        EXPECT_EQ(data.LoadRawCsv(in, 1), 0);
        EXPECT_EQ(data.SaveCsv(out, 1), 0);
        EXPECT_EQ(data.SaveRawCsv(out, 1), 0);
        EXPECT_FALSE(std::filesystem::exists(out));
    };
    S54 code54;
    check(code54);
    S55 code55;
    check(code55);
    EXPECT_TRUE(messages.shown().empty());
}

// ---- CSV files ----

class ShadingCode54Csv : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }
    // directory_iterator gives names in no fixed order, so comparing the result with a list is
    // sound only when one entry is expected, as in the failed save below.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    TempDir m_dir;
};

// Saves the arrays of one object and loads the file into another that is filled with 0x5A5A, then
// compares entries and finally the images packed from both. The filling shows which entries the
// load wrote and which it left.
template <class T>
void CheckDecodedRoundTrip(const std::string& path, unsigned seed) {
    auto saved = Allocated<T>();
    const auto image = Noise(T::kImageSize, seed);
    std::copy(image.begin(), image.end(), saved->m_image.begin());
    ASSERT_EQ(saved->UnpackImage(), 1);
    // Rows past the decoded entries carry what the arrays hold.
    saved->ArrayOf(T::CsvColumnArray(0))[T::kCsvRows - 1] = 1023;
    // For code 54 this column is set 3 member 10, a slot; for code 55 it is column 48, the item 4
    // table of plane 9. 255 is within the limit of both, so the file can be loaded again.
    saved->ArrayOf(T::CsvColumnArray(T::kCsvColumns - 2))[T::kCsvRows - 1] = 255;
    ASSERT_EQ(saved->SaveCsv(path, 1), 1);

    auto loaded = Allocated<T>();
    // 0x5A5A is 23130, above the limit of the 10-bit and table columns, so in those an entry the
    // load missed cannot pass for a value from the file.
    FillArrays(*loaded, 0x5A5A);
    ASSERT_EQ(loaded->LoadCsv(path, 1), 1);
    for (size_t a = 0; a < T::kArrayCount; ++a) {
        SCOPED_TRACE(a);
        const auto want = saved->ArrayOf(static_cast<int>(a));
        const auto got = loaded->ArrayOf(static_cast<int>(a));
        ASSERT_TRUE(std::equal(want.begin(), want.begin() + T::kCsvRows, got.begin()));
        // Entries past the file's rows are not touched.
        EXPECT_EQ(got[T::kCsvRows], 0x5A5A);
    }
    // Packed over erased images, the loaded arrays make the image the saved
    // ones make.
    std::fill(saved->m_image.begin(), saved->m_image.end(), BYTE{0xFF});
    std::fill(loaded->m_image.begin(), loaded->m_image.end(), BYTE{0xFF});
    // Packing leaves the bytes between items alone, and saved still had noise there, so both
    // images had to be brought to the same ground first. For code 54 the two objects also differ
    // from entry 5184 on, where the packer looks when it decides whether to erase the second long
    // run; the noise in the run keeps that from mattering.
    ASSERT_EQ(saved->PackImage(), 1);
    ASSERT_EQ(loaded->PackImage(), 1);
    EXPECT_TRUE(saved->m_image == loaded->m_image);
}

TEST_F(ShadingCode54Csv, DecodedFileGivesBackEveryArray) {
    {
        SCOPED_TRACE("code 54");
        CheckDecodedRoundTrip<S54>(PathOf("c54.csv"), 1);
    }
    {
        SCOPED_TRACE("code 55");
        CheckDecodedRoundTrip<S55>(PathOf("c55.csv"), 2);
    }
}

// The raw file carries the image and nothing else. The load must replace the whole image, first
// filled with 0xA5, and leave the arrays at 0x5A5A, so decoding is a separate step for the caller.
template <class T>
void CheckRawRoundTrip(const std::string& path) {
    auto saved = Allocated<T>();
    const auto image = Noise(T::kImageSize, 9);
    std::copy(image.begin(), image.end(), saved->m_image.begin());
    // Fixes the extremes at the two corners of the file: 0 in the first column of the first row
    // and 255 in the last column of the last row.
    saved->m_image.front() = 0;
    saved->m_image.back() = 255;
    ASSERT_EQ(saved->SaveRawCsv(path, 1), 1);
    auto loaded = Allocated<T>();
    std::fill(loaded->m_image.begin(), loaded->m_image.end(), BYTE{0xA5});
    FillArrays(*loaded, 0x5A5A);
    ASSERT_EQ(loaded->LoadRawCsv(path, 1), 1);
    EXPECT_TRUE(saved->m_image == loaded->m_image);
    EXPECT_TRUE(ArraysAre(*loaded, 0x5A5A));
}

TEST_F(ShadingCode54Csv, RawFileGivesBackTheImageByteForByte) {
    {
        SCOPED_TRACE("code 54");
        CheckRawRoundTrip<S54>(PathOf("c54.csv"));
    }
    {
        SCOPED_TRACE("code 55");
        CheckRawRoundTrip<S55>(PathOf("c55.csv"));
    }
}

TEST_F(ShadingCode54Csv, FilesHaveTheirRowsAndColumnsAndNoHeader) {
    auto data = Allocated<S54>();
    // Column order: the first of each kind of item, and the columns whose
    // arrays are out of set order.
    const struct {
        // The columns follow the places of the items in the image, not the sets: column 12 is the
        // table at 0xF000, column 16 the slot at 0x10000 and column 24 the slot at 0x20000. Within
        // plane 0 the sets alternate in groups of three members, so column 3 is set 2 member 1 and
        // column 6 set 1 member 4.
        int column;  // 0-based
        int set, member;
    } order[] = {{0, 1, 1}, {3, 2, 1}, {6, 1, 4}, {12, 1, 11}, {13, 2, 11}, {14, 1, 12}, {15, 2, 12},
                 {16, 1, 7}, {22, 1, 10}, {23, 2, 10}, {24, 3, 1}, {30, 3, 11}, {31, 4, 11}, {38, 3, 12},
                 {39, 4, 12}, {46, 3, 10}, {47, 4, 10}};
    // Marks the first entry of the chosen arrays with 100 + column; the largest is 147, which fits
    // a table too.
    for (const auto& o : order) data->ArrayOf(S54::ArrayIndex(o.set, o.member))[0] = static_cast<WORD>(100 + o.column);
    // Entry 5183 must appear in the last row, while 5184 holds 88 to show that the file ends
    // before it although the array goes on.
    data->ArrayOf(S54::ArrayIndex(4, 10))[5183] = 77;
    data->ArrayOf(S54::ArrayIndex(4, 10))[5184] = 88;  // no row of the file
    ASSERT_EQ(data->SaveCsv(PathOf("decoded.csv"), 1), 1);
    std::vector<std::string> lines = LinesOf(m_dir.Read("decoded.csv"));
    ASSERT_EQ(lines.size(), 5184u);
    const auto first = Split(lines[0], ",");
    ASSERT_EQ(first.size(), 48u);
    for (const auto& o : order)
        EXPECT_EQ(first[static_cast<size_t>(o.column)], std::to_string(100 + o.column)) << o.column;
    EXPECT_EQ(Split(lines[5183], ",").back(), "77");
    for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), 48u) << line;

    auto data55 = Allocated<S55>();
    for (int p = 0; p < 10; ++p)
        for (int item = 1; item <= 5; ++item)
            data55->ArrayOf(S55::ArrayIndex(p, item))[0] = static_cast<WORD>(1000 * p + item);
    data55->ArrayOf(S55::ArrayIndex(9, 3))[7487] = 65535;
    ASSERT_EQ(data55->SaveCsv(PathOf("decoded55.csv"), 1), 1);
    lines = LinesOf(m_dir.Read("decoded55.csv"));
    ASSERT_EQ(lines.size(), 7488u);
    const auto first55 = Split(lines[0], ",");
    ASSERT_EQ(first55.size(), 50u);
    // Columns run through planes 0 to 9 in order, unlike the arrays, which begin with plane 5.
    // Column 37 is plane 7, item 3, and must read "7003"; column 0 is plane 0, item 1, which is
    // array 25.
    for (int column = 0; column < 50; ++column)
        EXPECT_EQ(first55[static_cast<size_t>(column)], std::to_string(1000 * (column / 5) + column % 5 + 1));
    // Column 47 is plane 9, item 3, whose last word was set to 65535 above: the largest value in
    // the last row.
    EXPECT_EQ(Split(lines[7487], ",")[47], "65535");
    for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), 50u) << line;

    // Raw: column k is plane k - 1.
    for (int p = 0; p < 5; ++p) {
        data->Plane(p)[0] = static_cast<BYTE>(10 + p);
        data->Plane(p)[0xFFFF] = static_cast<BYTE>(250 + p);
    }
    ASSERT_EQ(data->SaveRawCsv(PathOf("raw.csv"), 1), 1);
    lines = LinesOf(m_dir.Read("raw.csv"));
    ASSERT_EQ(lines.size(), 65536u);
    EXPECT_EQ(lines[0], "10,11,12,13,14");
    EXPECT_EQ(lines[65535], "250,251,252,253,254");
    // Row 1 was not set: it still shows the 0xFF of AllocBuffers, which also means the decoded
    // save before it did not write into the image.
    EXPECT_EQ(lines[1], "255,255,255,255,255");
    for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), 5u) << line;

    for (int p = 0; p < 10; ++p) data55->Plane(p)[0x1234] = static_cast<BYTE>(p * 11);
    ASSERT_EQ(data55->SaveRawCsv(PathOf("raw55.csv"), 1), 1);
    lines = LinesOf(m_dir.Read("raw55.csv"));
    ASSERT_EQ(lines.size(), 65536u);
    // Row 0x1234 holds the bytes at that offset of the ten planes, 0 to 9 times 11, so a swapped
    // pair of columns would show.
    EXPECT_EQ(lines[0x1234], "0,11,22,33,44,55,66,77,88,99");
    for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), 10u) << line;
}

using Rows = std::vector<std::vector<std::string>>;

// The values depend on row and column, so rows or columns that slip by one are noticed, and the
// modulus keeps each at or below the column's limit. In row 9 of a decoded code 54 file column 47
// holds 9 + 7 * 47 = 338, and column 12, a table, holds 9 + 84 = 93.
Rows GoodRows(int rows, int columns, const std::function<unsigned(int)>& maxOf) {
    Rows table(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            table[static_cast<size_t>(r)][static_cast<size_t>(c)] = std::to_string((r + 7u * c) % (maxOf(c) + 1));
    return table;
}

// Puts a line end after the last row as well, so no rows give an empty text. With "\n\n" as the
// line end a blank line follows each row, which the loader has to skip without counting.
std::string Join(const Rows& rows, const std::string& lineEnd = "\r\n") {
    std::string text;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
        text += lineEnd;
    }
    return text;
}

// Chooses three things together in the test below: the good rows to start from, the object and the
// load method.
enum class File { Decoded54, Raw54, Decoded55, Raw55 };

TEST_F(ShadingCode54Csv, BadFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    const struct {
        const char* name;
        File file;
        // May change the rows it is given. After a load the same rows serve as the expected
        // values, so the change and the file cannot drift apart.
        std::function<std::string(Rows&)> make;  // the file from good rows
        const char* message;                     // empty: the file loads
    } cases[] = {
        {"good", File::Decoded54, [](Rows& r) { return Join(r); }, ""},
        {"LF line ends and blank lines", File::Decoded54, [](Rows& r) { return "\n" + Join(r, "\n\n"); }, ""},
        {"the largest values", File::Decoded54,
         [](Rows& r) {
             // Row 9 is the one read back after a load, so the limits are put there: 1023 in the
             // first and last slot columns and 255 in a table column.
             r[9][0] = "1023";
             r[9][12] = "255";
             r[9][47] = "1023";
             return Join(r);
         },
         ""},
        {"empty", File::Decoded54, [](Rows&) { return std::string(); },
         "The file holds 0 rows; a shading file holds 5184."},
        {"a row short", File::Decoded54,
         [](Rows& r) {
             r.pop_back();
             return Join(r);
         },
         "holds 5183 rows"},
        {"a row too many", File::Decoded54,
         [](Rows& r) {
             r.push_back(r[0]);
             return Join(r);
         },
         "more than 5184 rows"},
        {"47 columns", File::Decoded54,
         [](Rows& r) {
             r[4].pop_back();
             return Join(r);
         },
         "Row 5 holds 47 values; a row holds 48."},
        {"49 columns", File::Decoded54,
         [](Rows& r) {
             r[4].push_back("0");
             return Join(r);
         },
         "Row 5 holds more than 48"},
        {"an empty field", File::Decoded54,
         [](Rows& r) {
             // Indexes here count from 0 and messages from 1: r[6][2] is reported as row 7, column
             // 3.
             r[6][2] = "";
             return Join(r);
         },
         "Row 7, column 3: \"\""},
        {"not a number", File::Decoded54,
         [](Rows& r) {
             // Digits followed by a letter must be refused as a whole; a conversion that stops at
             // the first other character would take this as 12.
             r[100][5] = "12a";
             return Join(r);
         },
         "Row 101, column 6: \"12a\""},
        {"negative", File::Decoded54,
         [](Rows& r) {
             r[0][0] = "-1";
             return Join(r);
         },
         "Row 1, column 1"},
        {"slot above 10 bits", File::Decoded54,
         [](Rows& r) {
             // The very last cell of the file. The arrays must still be unchanged afterwards,
             // which means that the whole file has to be read and checked before the first value
             // is stored.
             r[5183][47] = "1024";
             return Join(r);
         },
         "Row 5184, column 48: \"1024\" is not a number from 0 to 1023."},
        {"table above a byte", File::Decoded54,
         [](Rows& r) {
             // Column 15 is set 2 member 12, a table that PackImage does not write. Its values are
             // held to the limit of a byte all the same.
             r[2][15] = "256";
             return Join(r);
         },
         "Row 3, column 16: \"256\" is not a number from 0 to 255."},
        {"raw good", File::Raw54, [](Rows& r) { return Join(r); }, ""},
        {"raw above a byte", File::Raw54,
         [](Rows& r) {
             r[65535][4] = "256";
             return Join(r);
         },
         "Row 65536, column 5: \"256\" is not a number from 0 to 255."},
        {"raw negative", File::Raw54,
         [](Rows& r) {
             r[3][0] = "-1";
             return Join(r);
         },
         "Row 4, column 1: \"-1\""},
        {"raw four columns", File::Raw54,
         [](Rows& r) {
             r[0].pop_back();
             return Join(r);
         },
         "Row 1 holds 4 values"},
        {"raw image too short", File::Raw54,
         [](Rows& r) {
             r.resize(65535);
             return Join(r);
         },
         "holds 65535 rows"},
        {"code 55 good", File::Decoded55, [](Rows& r) { return Join(r); }, ""},
        {"code 55 the largest values", File::Decoded55,
         [](Rows& r) {
             r[9][2] = "65535";
             r[9][3] = "255";
             r[9][4] = "255";
             return Join(r);
         },
         ""},
        {"code 55 word above 16 bits", File::Decoded55,
         [](Rows& r) {
             r[1][0] = "65536";
             return Join(r);
         },
         "Row 2, column 1: \"65536\" is not a number from 0 to 65535."},
        {"code 55 second table above a byte", File::Decoded55,
         [](Rows& r) {
             // Column 49 is plane 9, item 5. Packing puts item 4 in its place, but the load still
             // refuses a value above 255 there.
             r[1][49] = "256";
             return Join(r);
         },
         "Row 2, column 50: \"256\" is not a number from 0 to 255."},
        {"code 55 a row short", File::Decoded55,
         [](Rows& r) {
             r.pop_back();
             return Join(r);
         },
         "holds 7487 rows"},
        {"code 55 51 columns", File::Decoded55,
         [](Rows& r) {
             r[0].push_back("1");
             return Join(r);
         },
         "Row 1 holds more than 50"},
        {"code 55 raw good", File::Raw55, [](Rows& r) { return Join(r); }, ""},
        {"code 55 raw nine columns", File::Raw55,
         [](Rows& r) {
             // Short by one field in the last of 65536 rows, so the image must not have been
             // filled row by row on the way.
             r[65535].pop_back();
             return Join(r);
         },
         "Row 65536 holds 9 values; a row holds 10."},
    };
    // The limit by column for GoodRows. The limits themselves are tested by the literal values in
    // the cases, 1023 against 1024 and 255 against 256.
    const auto tenBits = [](int c) { return S54::IsTableColumn(c) ? 255u : 1023u; };
    const auto words = [](int c) { return S55::IsTableColumn(c) ? 255u : 65535u; };
    const auto bytes = [](int) { return 255u; };
    // Built once, ahead of the loop, because the raw tables alone hold nearly a million strings;
    // each case then works on a copy.
    const Rows good54 = GoodRows(5184, 48, tenBits);
    const Rows good55 = GoodRows(7488, 50, words);
    const Rows raw54 = GoodRows(65536, 5, bytes);
    const Rows raw55 = GoodRows(65536, 10, bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows = c.file == File::Decoded54 ? good54 : c.file == File::Raw54 ? raw54
                    : c.file == File::Decoded55 ? good55 : raw55;
        const std::string path = m_dir.Write("in.csv", c.make(rows)).string();
        const bool loads = std::string(c.message).empty();
        // The same file is loaded with messages on and off. The result and the unchanged contents
        // must be the same both times, and a message is scripted only when it was asked for.
        for (const BOOL show : {1, 0}) {
            // Both objects are made and filled though a case loads just one, so the checks for
            // unchanged contents need no switch over the kind of file.
            auto d54 = Allocated<S54>();
            auto d55 = Allocated<S55>();
            FillArrays(*d54, 0x5A5A);
            FillArrays(*d55, 0x5A5A);
            std::fill(d54->m_image.begin(), d54->m_image.end(), BYTE{0xA5});
            std::fill(d55->m_image.begin(), d55->m_image.end(), BYTE{0xA5});
            ScriptedMessages messages;
            if (!loads && show) messages.Expect(c.message);
            BOOL result = 0;
            switch (c.file) {
            case File::Decoded54: result = d54->LoadCsv(path, show); break;
            case File::Raw54: result = d54->LoadRawCsv(path, show); break;
            case File::Decoded55: result = d55->LoadCsv(path, show); break;
            case File::Raw55: result = d55->LoadRawCsv(path, show); break;
            }
            // Nothing pending means that the scripted message did come. It is checked ahead of the
            // result, whose ASSERT would leave the test.
            EXPECT_EQ(messages.pending(), 0u);
            ASSERT_EQ(result, loads ? 1 : 0);
            if (loads) {
                // Row 9 of the rows written, wherever each column goes.
                switch (c.file) {
                case File::Decoded54:
                    // Looks each column up through CsvColumnArray; that this mapping agrees with
                    // the order in the file is proved by the test of rows and columns above. In
                    // the case with blank lines, row 9 matches only if those lines were not
                    // counted.
                    for (int col = 0; col < 48; ++col)
                        ASSERT_EQ(d54->ArrayOf(S54::CsvColumnArray(col))[9],
                                  std::stoul(rows[9][static_cast<size_t>(col)]));
                    break;
                case File::Decoded55:
                    for (int col = 0; col < 50; ++col)
                        ASSERT_EQ(d55->ArrayOf(S55::CsvColumnArray(col))[9],
                                  std::stoul(rows[9][static_cast<size_t>(col)]));
                    break;
                case File::Raw54:
                    for (int p = 0; p < 5; ++p)
                        ASSERT_EQ(d54->Plane(p)[9], std::stoul(rows[9][static_cast<size_t>(p)]));
                    break;
                case File::Raw55:
                    for (int p = 0; p < 10; ++p)
                        ASSERT_EQ(d55->Plane(p)[9], std::stoul(rows[9][static_cast<size_t>(p)]));
                    break;
                }
                // The checks below are for refused files; a load that succeeded has replaced the
                // arrays or the image.
                continue;
            }
            EXPECT_TRUE(ArraysAre(*d54, 0x5A5A));
            EXPECT_TRUE(ArraysAre(*d55, 0x5A5A));
            // Counts the filling over the whole image: 0x50000 bytes for code 54 and 0xA0000 for
            // code 55, so one byte written by a refused load is enough to fail.
            EXPECT_EQ(std::count(d54->m_image.begin(), d54->m_image.end(), BYTE{0xA5}), 0x50000);
            EXPECT_EQ(std::count(d55->m_image.begin(), d55->m_image.end(), BYTE{0xA5}), 0xA0000);
        }
    }
}

TEST_F(ShadingCode54Csv, MissingFileAndFailedSave) {
    auto data = Allocated<S55>();
    FillArrays(*data, 0x5A5A);
    {
        ScriptedMessages messages;
        // One message for two calls: the first load asks for it, the second passes 0 and has to
        // fail in silence.
        messages.Expect("missing.csv");
        EXPECT_EQ(data->LoadCsv(PathOf("missing.csv"), 1), 0);
        EXPECT_EQ(data->LoadRawCsv(PathOf("missing.csv"), 0), 0);
        EXPECT_EQ(messages.pending(), 0u);
    }
    EXPECT_TRUE(ArraysAre(*data, 0x5A5A));
    {
        // No folder to write into: reported when asked, nothing left.
        ScriptedMessages messages;
        messages.Expect("gone/out.csv");
        EXPECT_EQ(data->SaveCsv(PathOf("gone/out.csv"), 1), 0);
        EXPECT_EQ(data->SaveRawCsv(PathOf("gone/out.csv"), 0), 0);
        EXPECT_EQ(messages.pending(), 0u);
    }
    {
        // A folder stands at the name: written whole, then not renamed; the
        // temporary file does not stay.
        std::filesystem::create_directory(PathOf("taken"));
        ScriptedMessages messages;
        // The message is expected although the call passes 0. Unlike a file that cannot be opened,
        // a failed rename is reported whatever the argument says.
        messages.Expect("taken");
        EXPECT_EQ(data->SaveRawCsv(PathOf("taken"), 0), 0);
        EXPECT_EQ(messages.pending(), 0u);
        // The folder made above is the one entry left, so the temporary file was removed after the
        // failed rename.
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taken"});
    }
}

// ---- the Get over the whole road ----

class ShadingCode54Road : public ModelRoad {
protected:
    // Opens a scanner of the model, puts `image` into its flash at the
    // object's address and binds the object to it.
    template <class T>
    bool Open(int code, T& data, const std::vector<BYTE>& image) {
        // A null result means the scanner did not open, and Open returns false before anything
        // uses info. Assigning here also replaces the emulator of an earlier Open in the same
        // test.
        scanner = OpenProfile(code, info);
        if (!scanner) return false;
        // Init comes before the flash is written because GetAddress gives the place to write to.
        // The image must hold at least kImageSize bytes, as only its pointer is passed on.
        data.Init(&info);
        EXPECT_EQ(WriteFlashData(info.hostAdapterId, info.targetId, data.GetAddress(), T::kImageSize, image.data()), 1);
        // Drops the commands of opening and of the flash write. Without this FlashReads and
        // MaintenanceFirst would look at the preparation rather than at the Get.
        WireLog::Get().Clear();
        return true;
    }
    // The flash reads sent since Open: their addresses, each checked to
    // carry 256 bytes.
    static std::vector<DWORD> FlashReads() {
        // Keeps commands whose byte 0 is 0xE0 and byte 2 is 0x96, in the order sent. The length
        // test comes first so that shorter commands are not indexed past their end. The address is
        // in bytes 3 to 5, high byte first: 3A 01 00 is 0x3A0100.
        std::vector<DWORD> addresses;
        for (const WireCommand& c : WireLog::Get().Commands()) {
            if (c.cdb.size() < 10 || c.cdb[0] != 0xE0 || c.cdb[2] != 0x96) continue;
            EXPECT_EQ(c.dataLength, 256u);
            addresses.push_back(be::Get24(c.cdb.data() + 3));
        }
        return addresses;
    }
    // Whether the first vendor command was maintenance mode (operation mode 5).
    static bool MaintenanceFirst() {
        // Skips commands that begin with neither 0xE0 nor 0xE1, and lets the first that does
        // decide: later ones are not looked at. A log without such a command gives false.
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 2 && (c.cdb[0] == 0xE0 || c.cdb[0] == 0xE1))
                return c.cdb[0] == 0xE1 && c.cdb[2] == 0x45 && c.dataOut == std::vector<BYTE>{5, 0};
        return false;
    }

    // A fixture member rather than a local of Open, because Init is handed its address and the
    // objects go on being used after Open has returned.
    CScannerInfo info;
    // Kept so that a test can arm faults and ask the emulator about its reservation after Open.
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

// The reads must cover the area in rising order, with no gap, overlap or repeat. For code 54 that
// is 0x50000 / 256 = 1280 reads, the last at 0x3A0000 + 256 * 1279 = 0x3EFF00; for code 55 it is
// 2560.
template <class T>
void CheckReads(const std::vector<DWORD>& reads, DWORD address) {
    ASSERT_EQ(reads.size(), T::kImageSize / 256);
    for (size_t i = 0; i < reads.size(); ++i) ASSERT_EQ(reads[i], address + 256 * i) << i;
}

TEST_F(ShadingCode54Road, GetReadsTheAreaInBlocksIntoARawFile) {
    const struct {
        int code;
        DWORD address;
        int columns;
    } models[] = {{54, 0x3A0000, 5}, {55, 0x350000, 10}};
    for (const auto& m : models) {
        SCOPED_TRACE(::testing::Message() << "model " << m.code);
        const auto image = Noise(m.columns * 0x10000u, static_cast<unsigned>(m.code));
        const std::string path = (Dir().path() / "raw.csv").string();
        BOOL got = 0;
        S54 data54;
        S55 data55;
        if (m.code == 54) {
            ASSERT_TRUE(Open(m.code, data54, image));
            EXPECT_EQ(data54.GetAddress(), m.address);
            // The flag was not set by the test: raw is what an object has after Init.
            EXPECT_EQ(data54.m_bRawData, 1);
            got = data54.GetShadingDataFile(path);
        } else {
            ASSERT_TRUE(Open(m.code, data55, image));
            EXPECT_EQ(data55.GetAddress(), m.address);
            EXPECT_EQ(data55.m_bRawData, 1);
            got = data55.GetShadingDataFile(path);
        }
        ASSERT_EQ(got, 1);
        EXPECT_TRUE(MaintenanceFirst());
        if (m.code == 54) CheckReads<S54>(FlashReads(), m.address);
        else CheckReads<S55>(FlashReads(), m.address);
        const auto lines = LinesOf(Dir().Read("raw.csv"));
        ASSERT_EQ(lines.size(), 65536u);
        // Samples 16 of the 65536 rows, since splitting them all would be slow. 4099 is 16 * 256 +
        // 3, so each sample lies three bytes further into its 256-byte block than the one before.
        // For row 4099 column 2 must show image byte 0x21003.
        for (size_t r = 0; r < lines.size(); r += 4099) {
            const auto fields = Split(lines[r], ",");
            ASSERT_EQ(fields.size(), static_cast<size_t>(m.columns));
            for (int c = 0; c < m.columns; ++c)
                EXPECT_EQ(fields[static_cast<size_t>(c)], std::to_string(image[0x10000u * c + r])) << r << "," << c;
        }
        // The buffers were for the save only.
        EXPECT_TRUE(data54.m_image.empty());
        EXPECT_TRUE(data55.m_image.empty());
        // The Get must release the scanner as well as read it; a count left over would also
        // disturb the next model in this loop.
        EXPECT_EQ(ScannerReserved, 0);
    }
}

TEST_F(ShadingCode54Road, GetDecodesWhenTheRawFlagIsClear) {
    auto image = Noise(S54::kImageSize, 3);
    // Set 1 member 1: a word of three known values; table of set 2 member 11.
    image[0] = 0x01;  // value 0 = 1, value 432 = 2, value 864 = 3
    // The four bytes make the word 0xC0300801: bits 0 to 9 are 1, bits 10 to 19 are 2, bits 20 to
    // 29 are 3. The 0xC0 also sets bits 30 and 31, which must not show in the third value.
    image[1] = 0x08;
    image[2] = 0x30;
    image[3] = 0xC0;
    // The last entry of the table at 0xF100, set 2 member 11, so it is looked for in row 255 of
    // column 13; 0x9C is 156.
    image[0xF1FF] = 0x9C;
    S54 data;
    ASSERT_TRUE(Open(54, data, image));
    // Cleared after Open, because Open calls Init and the flag is 1 after that.
    data.m_bRawData = 0;
    const std::string path = (Dir().path() / "decoded.csv").string();
    ASSERT_EQ(data.GetShadingDataFile(path), 1);
    const auto lines = LinesOf(Dir().Read("decoded.csv"));
    ASSERT_EQ(lines.size(), 5184u);
    auto cell = [&](size_t row, size_t column) { return Split(lines[row], ",")[column]; };
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(432, 0), "2");
    EXPECT_EQ(cell(864, 0), "3");
    EXPECT_EQ(cell(255, 13), "156");
    // After a Get: sets 1 and 2 have 2592 rows of data, then zeros; tables
    // 256; sets 3 and 4 all 5184.
    for (size_t r = 2592; r < 5184; r += 97) EXPECT_EQ(cell(r, 0), "0") << r;
    for (size_t r = 256; r < 5184; r += 97) EXPECT_EQ(cell(r, 12), "0") << r;
    size_t nonZeroTail = 0;
    // Column 47 is set 4 member 10, a long slot that has data in these 2592 rows too. A random
    // 10-bit value is 0 about once in 1024, so about 2589 non-zero cells can be expected; 2000
    // leaves wide room and still rules out a column that ends half way.
    for (size_t r = 2592; r < 5184; ++r) nonZeroTail += cell(r, 47) != "0";
    EXPECT_GT(nonZeroTail, 2000u);
}

TEST_F(ShadingCode54Road, AddressOverrideIsTakenAsItIs) {
    // 0 is an address like others and must not be taken for a missing setting; -1 is the value
    // that gives the model's own address.
    WriteDorvik("ShadingDataAddress=0\n");
    // Hides the fixture's member of the same name. No emulator is opened here, as the address can
    // be had from Init alone.
    CScannerInfo scanner;
    S54 data54;
    data54.Init(&scanner);
    S55 data55;
    data55.Init(&scanner);
    EXPECT_EQ(data54.GetAddress(), 0u);
    EXPECT_EQ(data55.GetAddress(), 0u);
    WriteDorvik("ShadingDataAddress=-1\n");
    // Init runs again on the same objects so that they take up the changed setting; the address of
    // the first Init must not stick.
    data54.Init(&scanner);
    data55.Init(&scanner);
    EXPECT_EQ(data54.GetAddress(), 0x3A0000u);
    EXPECT_EQ(data55.GetAddress(), 0x350000u);
}

TEST_F(ShadingCode54Road, FailureInTheMiddleOfTheReadChangesNothing) {
    using Arm = void (*)(emu::FaultInjector&);
    const struct {
        const char* name;
        Arm arm;
        // Shows that the fault struck where it was meant to: a Get that failed before its first
        // read would otherwise pass for a failure in the middle.
        size_t minReads;  // blocks sent before the failure showed
    } faults[] = {
        // About half way through the area's 1280 blocks.
        {"scanner gone", [](emu::FaultInjector& f) { f.VanishAfter(1200); }, 500},
        {"first block refused",
         [](emu::FaultInjector& f) { f.CheckConditionOnPage(0xE0, 0x96, {.key = 4, .asc = 0x44}, 1); }, 1},
        {"first block short", [](emu::FaultInjector& f) { f.ShortTransfer(255); }, 1},
    };
    for (const auto& fault : faults) {
        // Runs with and without buffers of the caller's own, because the Get has to restore either
        // state: contents kept when there were buffers, nothing left allocated when there were
        // none.
        for (const bool holding : {false, true}) {
            SCOPED_TRACE(::testing::Message() << fault.name << (holding ? ", buffers held" : ", no buffers"));
            S54 data;
            ASSERT_TRUE(Open(54, data, Noise(S54::kImageSize, 8)));
            if (holding) {
                ASSERT_EQ(data.AllocBuffers(), 1);
                FillArrays(data, 0x1234);
                std::fill(data.m_image.begin(), data.m_image.end(), BYTE{0x42});
            }
            // With the raw flag clear a full Get would also decode, so the arrays are at stake
            // here as well as the image.
            data.m_bRawData = 0;
            // Armed after Open, or the fault would hit the opening or the flash write that
            // prepares the area.
            fault.arm(scanner->Faults());
            messages->AllowAny(IDOK);
            const std::string path = (Dir().path() / "never.csv").string();
            EXPECT_EQ(data.GetShadingDataFile(path), 0);
            scanner->Faults().Clear();
            // The log still holds the blocks sent before the failure. Fewer than 1280 shows that
            // the read broke off and did not go on through the rest of the area.
            const size_t reads = FlashReads().size();
            EXPECT_LT(reads, 1280u);
            EXPECT_GE(reads, fault.minReads);
            EXPECT_FALSE(std::filesystem::exists(path));
            if (holding) {
                EXPECT_TRUE(ArraysAre(data, 0x1234));
                EXPECT_EQ(std::count(data.m_image.begin(), data.m_image.end(), BYTE{0x42}), 0x50000);
            } else {
                EXPECT_TRUE(data.m_image.empty());
                for (size_t i = 0; i < S54::kArrayCount; ++i) EXPECT_TRUE(data.ArrayOf(static_cast<int>(i)).empty());
            }
            EXPECT_EQ(ScannerReserved, 0);
            // The line before asks the host's count, this one the emulator. Both must be free, or
            // the scanner would stay blocked after a failed Get.
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            data.FreeBuffers();
        }
    }
}

}  // namespace

}  // namespace shading_code54_test
