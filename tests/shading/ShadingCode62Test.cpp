// The newest families' shading object, both layouts: where each item is read
// from, the pack that puts every carried byte back (with the later item
// standing in shared bytes), the revision's pack and check, the CSV files,
// and the reads of the area over the whole road to emulated scanners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingDataCode62.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_code62_test {
namespace {

using C62 = CShadingDataCode62;
using Layout = C62::Layout;

// Bytes that differ from their neighbours everywhere.
std::vector<BYTE> Noise(size_t size, std::uint32_t seed) {
    // The same size and seed give the same bytes on each run, so a failing case can be repeated,
    // and two seeds give two images that a test can tell apart. With seed 17 the first state is 17
    // * 1664525 + 1013904223 = 1042201148, whose top byte is 62.
    std::vector<BYTE> bytes(size);
    std::uint32_t x = seed;
    for (BYTE& b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat quickly; with an
        // odd factor and an odd addend the lowest bit merely alternates.
        b = static_cast<BYTE>(x >> 24);
    }
    return bytes;
}

// High byte first, as the layouts store their values: the bytes 12 34 give 0x1234. The caller
// keeps offset + 1 inside the image; nothing is checked here.
WORD Be16(const std::vector<BYTE>& image, DWORD offset) {
    return static_cast<WORD>((image[offset] << 8) | image[offset + 1]);
}

// An object holding the buffers of a layout, bound to a scanner of `code`.
struct Held {
    // The sizes go into the memory map before the buffers are allocated, so an allocation that
    // looks at them finds them. The layout decides which allocator runs, and the tests must then
    // use the calls of that same layout. EXPECT is used because the ASSERT macros cannot return
    // from a constructor.
    Held(Layout layout, BYTE code, DWORD factorySize = 0, DWORD userSize = 0) {
        info.modelCode = code;
        info.memoryMap[C62::kMapFactorySize] = factorySize;
        info.memoryMap[C62::kMapUserSize] = userSize;
        data.m_pScanner = &info;
        EXPECT_EQ(layout == Layout::Codes62to83 ? data.AllocBuffers() : data.AllocBuffers84(), 1);
    }
    ~Held() { data.FreeBuffers(); }
    // Declared before the object that points at it, so it is built first and destroyed last. A
    // copy of Held would still point at the info of the original, so pass it by reference.
    CScannerInfo info;
    C62 data;
};

// Unpack and Pack let a test loop over the two layouts without naming the method pair each time;
// the layout passed must be the one the buffers were allocated for.
BOOL Unpack(C62& d, Layout l) { return l == Layout::Codes62to83 ? d.UnpackImage() : d.UnpackImage84(); }
BOOL Pack(C62& d, Layout l) { return l == Layout::Codes62to83 ? d.PackImage() : d.PackImage84(); }

// Each case unpacks a noise image and compares one entry with the bytes at a written-out offset.
// The offsets are spelled out instead of being taken from the class, so a wrong table in the class
// cannot agree with itself. Example: item 12 starts at 11 * 0x1500 = 0xE700 and its entry 2591
// lies 2 * 2591 = 0x143E further, at 0xFB3E.
TEST(ShadingCode62, ItemsAreReadFromTheirPlaces) {
    const struct {
        const char* name;
        Layout layout;
        BYTE code;
        int array;
        // Counted from 0, so the last entry of a run of 2592 is 2591.
        int entry;
        DWORD offset;  // of the big-endian value, or of the table byte
        // True where an entry is one byte; the run items take two bytes per entry.
        bool table;
    } cases[] = {
        {"62: factory item 1, first", Layout::Codes62to83, 72, C62::FactoryItem(1), 0, 0x0, false},
        {"62: factory item 12, last", Layout::Codes62to83, 72, C62::FactoryItem(12), 2591, 0xE700 + 2 * 2591, false},
        {"62: first table", Layout::Codes62to83, 72, C62::FactoryItem(13), 0, 0xFC00, true},
        {"62: item 22, last", Layout::Codes62to83, 72, C62::FactoryItem(22), 2591, 0x16900 + 2 * 2591, false},
        {"62: item 25 (12 values), last", Layout::Codes62to83, 72, C62::FactoryItem(25), 11, 0x1F200 + 22, false},
        {"62: item 29, last entry", Layout::Codes62to83, 72, C62::FactoryItem(29), 255, 0x2FFFF, true},
        {"62: item 30 starts the 600-dpi plane", Layout::Codes62to83, 72, C62::FactoryItem(30), 0, 0x40000, false},
        {"62: item 42, code 72", Layout::Codes62to83, 72, C62::FactoryItem(42), 0, 0x5FC00, true},
        {"62: item 42, code 71", Layout::Codes62to83, 71, C62::FactoryItem(42), 0, 0x4FC00, true},
        {"62: user item 45, code 74", Layout::Codes62to83, 74, C62::UserItem(45), 255, 0x10FFFF, true},
        {"62: item 49 (back of group 3)", Layout::Codes62to83, 72, C62::FactoryItem(49), 0, 0x70000, false},
        {"62: item 57, last", Layout::Codes62to83, 72, C62::FactoryItem(57), 11, 0x7F900 + 22, false},
        {"62: user item 1", Layout::Codes62to83, 72, C62::UserItem(1), 0, 0xC0000, false},
        {"62: user item 58, last", Layout::Codes62to83, 72, C62::UserItem(58), 255, 0x14FFFF, true},
        {"84: item 1, last of 3672", Layout::Codes84to85, 84, C62::FactoryItem(1), 3671, 2 * 3671, false},
        // The run of item 12 covers the first table: both read its bytes.
        {"84: item 12 over the first table", Layout::Codes84to85, 84, C62::FactoryItem(12), 2688, 0xFC00, false},
        {"84: the first table", Layout::Codes84to85, 84, C62::FactoryItem(13), 0, 0xFC00, true},
        {"84: item 35, last of 7344", Layout::Codes84to85, 84, C62::FactoryItem(35), 7343, 0x3D200 + 2 * 7343, false},
        {"84: item 42, code 84 keeps the high tables", Layout::Codes84to85, 84, C62::FactoryItem(42), 0, 0x4FC00,
         true},
        {"84: user item 1", Layout::Codes84to85, 85, C62::UserItem(1), 0, 0x90000, false},
        {"84: user item 51, last", Layout::Codes84to85, 85, C62::UserItem(51), 7343, 0xC0000 + 0x35400 + 2 * 7343,
         false},
        {"84: user item 58, last", Layout::Codes84to85, 85, C62::UserItem(58), 255, 0xC0000 + 0x4FFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Held held(c.layout, c.code);
        // Checked first, since the offsets of the cases index straight into the image.
        ASSERT_EQ(held.data.m_image.size(), C62::LayoutImageSize(c.layout));
        // The expected values come from this separate copy, so they hold even if the unpack were
        // to touch the buffer it reads.
        const auto image = Noise(held.data.m_image.size(), 17);
        held.data.m_image = image;
        ASSERT_EQ(Unpack(held.data, c.layout), 1);
        // A table entry is a single byte widened to a WORD, so its upper half must come out as
        // zero.
        const WORD want = c.table ? image[c.offset] : Be16(image, c.offset);
        EXPECT_EQ(held.data.ArrayOf(c.array)[static_cast<size_t>(c.entry)], want);
    }
}

// The arrays all have the same length, longer than the items they hold. What lies past an item
// must keep the 0xFFFF of a fresh array, because the decoded file writes those entries too, up to
// its last row.
TEST(ShadingCode62, EntriesBeyondAnItemKeepTheirFill) {
    Held held(Layout::Codes62to83, 62);
    held.data.m_image = Noise(C62::kImageSize, 3);
    ASSERT_EQ(held.data.UnpackImage(), 1);
    const struct {
        int array;
        // This equals the number of entries in the item: 2592 for a 300-dpi run, 5184 for a
        // 600-dpi run, 256 for a table, and 100 or 12 for the short items.
        size_t firstUntouched;
    } cases[] = {{C62::FactoryItem(1), 2592}, {C62::FactoryItem(13), 256}, {C62::FactoryItem(23), 100},
                 {C62::UserItem(54), 12},     {C62::UserItem(30), 5184}};
    for (const auto& c : cases) {
        const auto array = held.data.ArrayOf(c.array);
        // The last entry inside the item must have been written; together with the check below
        // this pins the length of the item from both sides.
        EXPECT_NE(array[c.firstUntouched - 1], 0xFFFF) << c.array;  // noise: no byte pair FF FF here
        EXPECT_TRUE(std::all_of(array.begin() + static_cast<std::ptrdiff_t>(c.firstUntouched), array.end(),
                                [](WORD v) { return v == 0xFFFF; }))
            << c.array;
    }
}

// The byte ranges {offset, bytes} of one part that the layout carries, per
// plane (0: 300 dpi, 1: 600 dpi), written from the layout tables.
using Ranges = std::vector<std::pair<DWORD, DWORD>>;
// Offsets are relative to the start of the plane, so one list serves the factory and the user
// part. The ranges are written out independently of the class and may touch or overlap, as they
// are merely painted into a mask.
Ranges CarriedRanges(Layout layout, bool lowTables, int plane) {
    Ranges r;
    if (plane == 0) {
        if (layout == Layout::Codes62to83) {
            // A run of 2592 words takes 0x1440 bytes and the next starts 0x1500 after it, which
            // leaves 0xC0 uncarried bytes between two runs.
            for (DWORD k = 0; k < 12; ++k) r.push_back({0x1500 * k, 0x1440});
            // Four tables of 256 bytes, items 13 to 16, back to back.
            r.push_back({0xFC00, 0x400});
            for (DWORD k = 0; k < 6; ++k) r.push_back({0x10000 + 0x1500 * k, 0x1440});
        } else {
            // With 3672 words a run takes 0x1CB0 bytes, more than the 0x1500 step, so the runs
            // overlap and cover the tables without a gap. The last one starts at 0x16900 and ends
            // at 0x16900 + 0x1CB0 = 0x185B0.
            r.push_back({0, 0x185B0});
        }
        // Items 23 to 28 stand 0x100 apart: two of 100 words, one of 12 words, then the same
        // again. That is 200, 200 and 24 bytes.
        for (DWORD k = 0; k < 6; ++k) r.push_back({0x1F000 + 0x100 * k, k % 3 == 2 ? 24u : 200u});
        r.push_back({0x2FF00, 0x100});
        return r;
    }
    if (layout == Layout::Codes62to83) {
        // The 600-dpi runs have twice the step and twice the length of the 300-dpi ones: 5184
        // words are 0x2880 bytes in a step of 0x2A00.
        for (DWORD k = 0; k < 6; ++k) r.push_back({0x2A00 * k, 0x2880});
        for (DWORD k = 0; k < 6; ++k) r.push_back({0x10000 + 0x2A00 * k, 0x2880});
        // The four 600-dpi tables sit behind the first or the second group of runs, depending on
        // the model code. The low place is free as well: the first group ends at 0xD200 + 0x2880 =
        // 0xFA80, below 0xFC00.
        r.push_back({lowTables ? 0xFC00u : 0x1FC00u, 0x400});
        for (DWORD k = 0; k < 3; ++k) r.push_back({0x20000 + 0x2A00 * k, 0x2880});
        for (DWORD k = 0; k < 3; ++k) r.push_back({0x30000 + 0x2A00 * k, 0x2880});
    } else {
        // Runs of 7344 words take 0x3960 bytes and overlap again. The second group runs past
        // 0x20000 into the third, whose last run ends at 0x25400 + 0x3960 = 0x28D60, so one range
        // covers them all, tables included; lowTables makes no difference here.
        r.push_back({0, 0x28D60});
        // The last three runs: 2 * 0x2A00 + 0x3960 = 0x8D60 bytes from 0x30000.
        r.push_back({0x30000, 0x8D60});
    }
    // The short items of the 600-dpi plane hold 200, 200 and 12 words, twice over. Their steps are
    // uneven, hence the list.
    const DWORD further[6] = {0x3F000, 0x3F200, 0x3F400, 0x3F500, 0x3F700, 0x3F900};
    for (DWORD k = 0; k < 6; ++k) r.push_back({further[k], k % 3 == 2 ? 24u : 400u});
    r.push_back({0x4FF00, 0x100});
    return r;
}

std::vector<bool> CarriedMask(Layout layout, bool lowTables, bool userPartOnly = false) {
    std::vector<bool> mask(C62::LayoutImageSize(layout), false);
    // Planes 0 and 1 are the factory part, 2 and 3 the user part. The remainder by 2 picks the
    // resolution, so both parts get the same ranges, and starting at plane 2 leaves the factory
    // part unmarked.
    for (int plane = userPartOnly ? 2 : 0; plane < 4; ++plane)
        for (const auto& [offset, bytes] : CarriedRanges(layout, lowTables, plane % 2))
            std::fill_n(mask.begin() + C62::PlaneOffset(layout, plane) + offset, bytes, true);
    return mask;
}

// The first byte where `got` is not `carried` on the mask and `other` off it.
std::string FirstDifference(const std::vector<BYTE>& got, const std::vector<BYTE>& carried,
                            const std::vector<BYTE>& other, const std::vector<bool>& mask) {
    // The length of the mask drives the loop, so the three images must be at least that long;
    // bytes of `got` beyond it are not compared. Callers expect the empty string, and a failure
    // then prints the first wrong offset with both values.
    for (size_t i = 0; i < mask.size(); ++i) {
        const BYTE want = mask[i] ? carried[i] : other[i];
        if (got[i] != want) {
            char text[80];
            std::snprintf(text, sizeof(text), "byte 0x%zX is %d, not %d", i, got[i], want);
            return text;
        }
    }
    return "";
}

// Code 71 is listed beside 72 because the two differ in where the 600-dpi tables lie; tests that
// use this list pass `l.code == 71` as the lowTables flag.
const struct {
    const char* name;
    Layout layout;
    BYTE code;
} kLayouts[] = {
    {"codes 62-83 (72)", Layout::Codes62to83, 72},
    {"codes 62-83 (71, low tables)", Layout::Codes62to83, 71},
    {"codes 84, 85", Layout::Codes84to85, 84},
};

// A round trip from image to arrays and back. The mask separates the bytes an item carries, which
// must return, from the gaps, which must read 0xFF.
TEST(ShadingCode62, PackPutsBackEveryCarriedByteAndLeavesTheRestErased) {
    for (const auto& l : kLayouts) {
        SCOPED_TRACE(l.name);
        Held held(l.layout, l.code);
        const auto image = Noise(held.data.m_image.size(), 29);
        held.data.m_image = image;
        ASSERT_EQ(Unpack(held.data, l.layout), 1);
        // Wiped between the two steps, so that a carried byte found afterwards can only have come
        // from the arrays.
        std::fill(held.data.m_image.begin(), held.data.m_image.end(), BYTE{0xFF});
        ASSERT_EQ(Pack(held.data, l.layout), 1);
        const std::vector<BYTE> erased(image.size(), 0xFF);
        EXPECT_EQ(FirstDifference(held.data.m_image, image, erased, CarriedMask(l.layout, l.code == 71)), "");
    }
}

// In this layout an item can run on into the next one, so two arrays hold values for one flash
// byte and the order of packing decides. Entry 2688 of item 1 lies at 2 * 2688 = 0x1500, where
// item 2 starts; entry 5888 of item 35 lies at 0xD200 + 0x2E00 = 0x10000 within its plane, where
// item 36 starts.
TEST(ShadingCode62, InSharedBytesTheLaterItemStands) {
    const struct {
        const char* name;
        int earlier, entry;  // an entry of the earlier item that lies in shared bytes
        int later;           // the item whose entry 0 is at the same place
        DWORD offset;
        bool laterIsTable;
    } cases[] = {
        {"item 1 into item 2", C62::FactoryItem(1), 2688, C62::FactoryItem(2), 0x1500, false},
        {"item 12 over the first table", C62::FactoryItem(12), 2688, C62::FactoryItem(13), 0xFC00, true},
        {"item 35 into item 36", C62::FactoryItem(35), 5888, C62::FactoryItem(36), 0x30000 + 0x10000, false},
        {"user item 41 over its tables", C62::UserItem(41), 5376, C62::UserItem(42), 0xC0000 + 0x1FC00, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Held held(Layout::Codes84to85, 84);
        // If the earlier item won, the bytes 12 34 would show up in the image.
        held.data.ArrayOf(c.earlier)[static_cast<size_t>(c.entry)] = 0x1234;
        // The later item gets values that tell words from tables: as the word 0x0056 it packs to
        // 00 56, as two table entries it packs to 56 78.
        held.data.ArrayOf(c.later)[0] = 0x56;
        held.data.ArrayOf(c.later)[1] = 0x78;
        ASSERT_EQ(held.data.PackImage84(), 1);
        EXPECT_EQ(held.data.m_image[c.offset], c.laterIsTable ? 0x56 : 0x00);
        EXPECT_EQ(held.data.m_image[c.offset + 1], c.laterIsTable ? 0x78 : 0x56);
    }
}

// The revision pack has to leave the factory part alone and rebuild the user part, with 0xFF in
// the gaps between items. The larger size checks that the work is limited by the image held and
// not by the size the scanner reports.
TEST(ShadingCode62, RevisionPackWritesTheUserPartOnly) {
    // The user size the scanner reports, and one larger than the image.
    for (const DWORD userSize : {0xC0000u, 0x400000u}) {
        SCOPED_TRACE(userSize);
        Held held(Layout::Codes62to83, 62, 0xC0000, 0xC0000);
        ASSERT_EQ(held.data.m_image.size(), C62::kImageSize);
        // Changed after the allocation, so the image keeps its normal length while the reported
        // size claims 0x400000 bytes for the user part.
        held.info.memoryMap[C62::kMapUserSize] = userSize;
        const auto revised = Noise(C62::kImageSize, 5);
        held.data.m_image = revised;
        ASSERT_EQ(held.data.UnpackImage(), 1);
        // A second noise image is the background. Over a plain 0xFF background a gap that was
        // erased could not be told from one that was left as it was.
        const auto before = Noise(C62::kImageSize, 6);
        held.data.m_image = before;
        ASSERT_EQ(held.data.PackForRevise(), 1);
        // Factory part as it was; user part revised where carried, else erased.
        std::vector<BYTE> other = before;
        // The user part starts at 0xC0000, right behind the factory part.
        std::fill(other.begin() + 0xC0000, other.end(), BYTE{0xFF});
        EXPECT_EQ(FirstDifference(held.data.m_image, revised, other, CarriedMask(Layout::Codes62to83, false, true)),
                  "");
    }
}

// Calls on an object without buffers, or with buffers of the wrong size, must return 0 and change
// nothing. The revision check is the exception and returns 1.
TEST(ShadingCode62, OperationsRefuseWithoutTheirBuffers) {
    C62 none;
    EXPECT_EQ(none.UnpackImage(), 0);
    EXPECT_EQ(none.PackImage84(), 0);
    EXPECT_EQ(none.PackForRevise(), 0);
    EXPECT_EQ(none.CopyFactoryToUser(), 0);
    EXPECT_EQ(none.CheckReviseComplete(), 1);  // nothing held: nothing to find
    TempDir dir;
    ScriptedMessages messages;
    EXPECT_EQ(none.SaveCsv((dir.path() / "a.csv").string(), 1), 0);
    EXPECT_EQ(none.SaveRawCsv84((dir.path() / "b.csv").string(), 1), 0);
    // A refused save must not leave an empty or partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The image of the smaller layout does not hold the larger one.
    Held held(Layout::Codes84to85, 84);
    ASSERT_EQ(held.data.m_image.size(), C62::kImageSize84);
    // A single recognisable byte: had the larger layout been unpacked even in part, the first
    // array would read 0x1111 in place of its 0xFFFF fill.
    held.data.m_image.assign(C62::kImageSize84, 0x11);
    EXPECT_EQ(held.data.UnpackImage(), 0);
    EXPECT_EQ(held.data.PackImage(), 0);
    EXPECT_EQ(held.data.ArrayOf(0)[0], 0xFFFF);
    EXPECT_TRUE(std::all_of(held.data.m_image.begin(), held.data.m_image.end(), [](BYTE b) { return b == 0x11; }));
}

// The copy works on the image bytes and the check on the unpacked arrays, which is why the second
// half sets up the arrays alone.
TEST(ShadingCode62, CopyFactoryToUserAndTheRevisionCheck) {
    Held held(Layout::Codes62to83, 62);
    auto image = Noise(C62::kImageSize, 8);
    held.data.m_image = image;
    ASSERT_EQ(held.data.CopyFactoryToUser(), 1);
    // The factory part must survive the copy; the next line checks that the user part became equal
    // to it.
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0xC0000, held.data.m_image.begin()));
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0xC0000, held.data.m_image.begin() + 0xC0000));

    const struct {
        const char* name;
        // An index for ArrayOf, or -1 for a case that plants no zero.
        int array;
        size_t entry;
        // A zero inside the pixels of a checked user item makes the result 0. A zero behind the
        // last pixel, in another item or in the factory part leaves it at 1.
        BOOL complete;
    } cases[] = {
        {"none", -1, 0, 1},
        {"user item 17, last pixel", C62::UserItem(17), 2591, 0},
        {"user item 17, past its pixels", C62::UserItem(17), 2592, 1},
        {"user item 22, first pixel", C62::UserItem(22), 0, 0},
        {"user item 51, last pixel", C62::UserItem(51), 5183, 0},
        {"user item 51, past its pixels", C62::UserItem(51), 5184, 1},
        {"user item 16 is no part of the check", C62::UserItem(16), 0, 1},
        {"factory item 17 is no part of the check", C62::FactoryItem(17), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All entries are set to 1, so the zero planted below is the only one, and a zero from the
        // case before is gone.
        for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a)
            std::fill(held.data.ArrayOf(a).begin(), held.data.ArrayOf(a).end(), WORD{1});
        if (c.array >= 0) held.data.ArrayOf(c.array)[c.entry] = 0;
        EXPECT_EQ(held.data.CheckReviseComplete(), c.complete);
    }
}

// ---- CSV files ----

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    // Empty fields are kept, so n separators give n + 1 parts: "1,,2" gives "1", "" and "2", and
    // an empty text gives one empty part. The separator must not be empty, or the search would not
    // advance.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

std::vector<std::string> Lines(const std::string& text) {
    auto lines = Split(text, "\r\n");
    // EXPECT is needed here, as ASSERT works only in functions that return void.
    EXPECT_EQ(lines.back(), "");  // the last line ends with CR LF too
    // The piece behind the last line end is not a row; removing it makes the size of the result
    // the number of rows.
    lines.pop_back();
    return lines;
}

class ShadingCode62Csv : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }
    // googletest builds a new fixture object for each test, so each test gets a directory of its
    // own.
    TempDir m_dir;
};

// Two round trips in one: arrays to file to arrays, then arrays to image. The second matters
// because a file read and put back without edits must not alter flash contents that an item
// carries.
TEST_F(ShadingCode62Csv, DecodedFileGivesBackTheArraysAndTheImage) {
    for (const auto& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const bool codes62 = l.layout == Layout::Codes62to83;
        Held saved(l.layout, l.code);
        const auto image = Noise(saved.data.m_image.size(), 41);
        saved.data.m_image = image;
        ASSERT_EQ(Unpack(saved.data, l.layout), 1);
        const std::string path = PathOf("decoded.csv");
        ASSERT_EQ(codes62 ? saved.data.SaveCsv(path, 1) : saved.data.SaveCsv84(path, 1), 1);

        // A second object, so that nothing left in the saving one can stand in for a value the
        // load missed.
        Held loaded(l.layout, l.code);
        ASSERT_EQ(codes62 ? loaded.data.LoadCsv(path, 1) : loaded.data.LoadCsv84(path, 1), 1);
        for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a) {
            const auto want = saved.data.ArrayOf(a);
            const auto got = loaded.data.ArrayOf(a);
            // The whole arrays are compared, including the entries behind the last row of the
            // file, which are the 0xFFFF fill in both objects.
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << "array " << a;
        }
        // A Put of the file without edits writes the image that was read.
        ASSERT_EQ(Pack(loaded.data, l.layout), 1);
        const std::vector<BYTE> erased(image.size(), 0xFF);
        EXPECT_EQ(FirstDifference(loaded.data.m_image, image, erased, CarriedMask(l.layout, l.code == 71)), "");
    }
}

TEST_F(ShadingCode62Csv, RawFileGivesBackTheImageByteForByte) {
    for (const Layout layout : {Layout::Codes62to83, Layout::Codes84to85}) {
        const bool codes62 = layout == Layout::Codes62to83;
        SCOPED_TRACE(codes62 ? "codes 62-83" : "codes 84, 85");
        // The raw files deal in image bytes alone, so code 62 serves for both layouts here.
        Held saved(layout, 62);
        saved.data.m_image = Noise(saved.data.m_image.size(), 43);
        // The smallest and the largest byte value are placed at the two ends of the image, so a
        // byte lost there or a value cut at a limit shows up.
        saved.data.m_image.front() = 0;
        saved.data.m_image.back() = 255;
        const std::string path = PathOf("raw.csv");
        ASSERT_EQ(codes62 ? saved.data.SaveRawCsv(path, 1) : saved.data.SaveRawCsv84(path, 1), 1);
        Held loaded(layout, 62);
        ASSERT_EQ(codes62 ? loaded.data.LoadRawCsv(path, 1) : loaded.data.LoadRawCsv84(path, 1), 1);
        EXPECT_TRUE(saved.data.m_image == loaded.data.m_image);
    }
}

// In a raw file, row r holds byte r of each of the four planes, in the order factory 300 dpi,
// factory 600 dpi, user 300 dpi, user 600 dpi. In a decoded file, each column is one item and each
// row one entry.
TEST_F(ShadingCode62Csv, FilesHaveTheirRowsAndColumns) {
    Held held(Layout::Codes62to83, 62);
    auto& image = held.data.m_image;
    image = Noise(image.size(), 2);
    image[0x000000] = 1;  // first bytes of the four planes
    image[0x040000] = 2;
    image[0x0C0000] = 3;
    image[0x100000] = 254;
    image[0x03FFFF] = 9;  // last bytes of the 300-dpi planes
    image[0x0FFFFF] = 8;
    image[0x17FFFF] = 7;  // last byte of the image
    ASSERT_EQ(held.data.SaveRawCsv(PathOf("raw.csv"), 1), 1);
    auto lines = Lines(m_dir.Read("raw.csv"));
    // The longer 600-dpi plane has 0x80000 bytes and sets the number of rows.
    ASSERT_EQ(lines.size(), 0x80000u);
    EXPECT_EQ(lines[0], "1,2,3,254");
    EXPECT_EQ(Split(lines[0x3FFFF], ",")[0], "9");
    EXPECT_EQ(Split(lines[0x3FFFF], ",")[2], "8");
    // The 300-dpi planes end after 0x40000 bytes, so from this row on their two fields are empty
    // while the commas stay. Byte 0x40000 of the 600-dpi planes is at 0x40000 + 0x40000 = 0x80000
    // and at 0x100000 + 0x40000 = 0x140000.
    EXPECT_EQ(lines[0x40000], "," + std::to_string(image[0x80000]) + ",," + std::to_string(image[0x140000]));
    EXPECT_EQ(lines[0x7FFFF], "," + std::to_string(image[0xBFFFF]) + ",,7");

    ASSERT_EQ(held.data.UnpackImage(), 1);
    ASSERT_EQ(held.data.SaveCsv(PathOf("decoded.csv"), 1), 1);
    lines = Lines(m_dir.Read("decoded.csv"));
    // As many rows as a 600-dpi run has entries; the 116 columns are 58 factory items followed by
    // 58 user items.
    ASSERT_EQ(lines.size(), 5184u);
    for (const auto& line : lines) ASSERT_EQ(Split(line, ",").size(), 116u) << line;
    auto row0 = Split(lines[0], ",");
    EXPECT_EQ(row0[0], std::to_string(Be16(image, 0)));
    // Item n stands at index n - 1, and user item n at 58 + n - 1.
    EXPECT_EQ(row0[12], std::to_string(image[0xFC00]));       // item 13, a table
    EXPECT_EQ(row0[58], std::to_string(Be16(image, 0xC0000)));  // user item 1
    // Rows past an item carry the fill value of a fresh array.
    auto row2592 = Split(lines[2592], ",");
    EXPECT_EQ(row2592[0], "65535");                                  // a 300-dpi run
    EXPECT_EQ(row2592[29], std::to_string(Be16(image, 0x40000 + 2 * 2592)));  // item 30, 600 dpi
    EXPECT_EQ(Split(lines[256], ",")[12], "65535");                  // a table
    EXPECT_EQ(Split(lines[100], ",")[22], "65535");                  // item 23, 100 values

    // Nothing is unpacked here: fresh buffers are enough to check the number of rows of the other
    // layout, and their erased bytes read 255 in the raw file.
    Held held84(Layout::Codes84to85, 84);
    ASSERT_EQ(held84.data.SaveCsv84(PathOf("decoded84.csv"), 1), 1);
    EXPECT_EQ(Lines(m_dir.Read("decoded84.csv")).size(), 7344u);
    ASSERT_EQ(held84.data.SaveRawCsv84(PathOf("raw84.csv"), 1), 1);
    lines = Lines(m_dir.Read("raw84.csv"));
    // Two planes of 0x30000 and two of 0x60000 bytes make up this image of 0x120000 bytes, so the
    // 300-dpi columns are empty from row 0x30000.
    ASSERT_EQ(lines.size(), 0x60000u);
    EXPECT_EQ(lines[0x2FFFF], "255,255,255,255");
    EXPECT_EQ(lines[0x30000], ",255,,255");
}

// A decoded or raw file of a layout, each field given by `field`.
std::string FileText(int rows, int columns, const std::function<std::string(int, int)>& field) {
    // The field function gets row and column counted from 0. With no rows the text is empty, which
    // gives the case of an empty file.
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) text += ',';
            text += field(r, c);
        }
        text += "\r\n";
    }
    return text;
}
// All values stay below 256, so they are valid in the table columns as well as in the word
// columns.
std::string GoodDecoded(int r, int c) { return std::to_string((r * 3 + c) % 256); }
// Even columns are the 300-dpi planes, which must be empty from row 0x40000 on.
std::string GoodRaw(int r, int c) { return c % 2 == 0 && r >= 0x40000 ? "" : std::to_string((r + c) % 256); }

TEST_F(ShadingCode62Csv, BadFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    using Field = std::function<std::string(int, int)>;
    // Cases count rows and columns from 0 while the messages count from 1, so a bad field at r ==
    // 6, c == 2 is reported as row 7, column 3. In a table column the limit is 255 for the first
    // 256 rows and 65535 below them, where the column holds just the fill.
    const struct {
        const char* name;
        bool raw;
        int rows, columns;
        Field field;
        const char* message;  // empty: the file loads
    } cases[] = {
        {"good", false, 5184, 116, GoodDecoded, ""},
        {"the largest values", false, 5184, 116,
         [](int r, int c) { return r == 9 && c == 12 ? "255" : r == 9 && c == 0 ? "65535" : GoodDecoded(r, c); },
         ""},
        {"a table past its 256 entries", false, 5184, 116,
         [](int r, int c) { return r == 256 && c == 12 ? "65535" : GoodDecoded(r, c); }, ""},
        {"empty", false, 0, 116, GoodDecoded, "The file holds 0 rows; a shading file holds 5184."},
        {"a row short", false, 5183, 116, GoodDecoded, "holds 5183 rows"},
        {"the rows of codes 84, 85", false, 7344, 116, GoodDecoded, "more than 5184 rows"},
        {"115 columns", false, 5184, 115, GoodDecoded, "Row 1 holds 115 values; a row holds 116."},
        {"117 columns", false, 5184, 117, GoodDecoded, "Row 1 holds more than 116 values"},
        {"an empty field", false, 5184, 116, [](int r, int c) { return r == 6 && c == 2 ? "" : GoodDecoded(r, c); },
         "Row 7, column 3: \"\""},
        {"not a number", false, 5184, 116,
         [](int r, int c) { return r == 100 && c == 5 ? "12a" : GoodDecoded(r, c); }, "Row 101, column 6: \"12a\""},
        {"negative", false, 5184, 116, [](int r, int c) { return r == 0 && c == 0 ? "-1" : GoodDecoded(r, c); },
         "Row 1, column 1"},
        {"above 16 bits", false, 5184, 116,
         [](int r, int c) { return r == 5183 && c == 115 ? "65536" : GoodDecoded(r, c); },
         "Row 5184, column 116: \"65536\" is not a number from 0 to 65535."},
        {"a table entry above a byte", false, 5184, 116,
         [](int r, int c) { return r == 255 && c == 57 ? "256" : GoodDecoded(r, c); },
         "Row 256, column 58: \"256\" is not a number from 0 to 255."},
        {"raw good", true, 0x80000, 4, GoodRaw, ""},
        {"raw above a byte", true, 0x80000, 4,
         [](int r, int c) { return r == 0x7FFFF && c == 3 ? "256" : GoodRaw(r, c); },
         "Row 524288, column 4: \"256\" is not a number from 0 to 255."},
        {"raw three columns", true, 0x80000, 3, GoodRaw, "Row 1 holds 3 values"},
        {"raw 300-dpi column empty inside its plane", true, 0x80000, 4,
         [](int r, int c) { return r == 0x3FFFF && c == 2 ? "" : GoodRaw(r, c); }, "Row 262144, column 3: \"\""},
        {"raw 300-dpi column past its plane", true, 0x80000, 4,
         [](int r, int c) { return r == 0x40000 && c == 0 ? "0" : GoodRaw(r, c); },
         "Row 262145, column 1: \"0\" must be empty"},
        {"raw a row short", true, 0x7FFFF, 4, GoodRaw, "holds 524287 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Write("in.csv", FileText(c.rows, c.columns, c.field)).string();
        const bool loads = std::string(c.message).empty();
        // Each refusal is tried with and without messages; the result and the untouched buffers
        // must be the same both times.
        for (const BOOL show : {1, 0}) {
            Held held(Layout::Codes62to83, 62);
            // The markers differ from the fill of fresh buffers, so a load that reset the buffers
            // before refusing would be caught too.
            for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a)
                std::fill(held.data.ArrayOf(a).begin(), held.data.ArrayOf(a).end(), WORD{0x5A5A});
            std::fill(held.data.m_image.begin(), held.data.m_image.end(), BYTE{0xA5});
            ScriptedMessages messages;
            if (!loads && show) messages.Expect(c.message);
            const BOOL result = c.raw ? held.data.LoadRawCsv(path, show) : held.data.LoadCsv(path, show);
            EXPECT_EQ(messages.pending(), 0u);
            ASSERT_EQ(result, loads ? 1 : 0);
            if (loads) {
                if (c.raw) {
                    // GoodRaw gives (9 + 3) % 256 = 12 for this field.
                    EXPECT_EQ(held.data.m_image[0x100000 + 9], 12);  // plane 4, row 9
                    EXPECT_EQ(held.data.m_image[0x0C0000 - 1], (0x3FFFF + 1) % 256);  // plane 2, last row
                } else {
                    const bool largest = std::string(c.name) == "the largest values";
                    // GoodDecoded gives (9 * 3 + 12) % 256 = 39 for this field.
                    EXPECT_EQ(held.data.ArrayOf(12)[9], largest ? 255 : 39);
                    EXPECT_EQ(held.data.ArrayOf(0)[9], largest ? 65535 : 27);
                    // The last field of the file: 5183 * 3 + 115 = 15664, which leaves 48.
                    EXPECT_EQ(held.data.ArrayOf(115)[5183], (5183 * 3 + 115) % 256);
                    EXPECT_EQ(held.data.ArrayOf(0)[5184], 0x5A5A);  // past the rows: untouched
                }
                // A file that loads raises no message, so one pass is enough for it.
                if (show) break;
                continue;
            }
            // In some cases the bad value is in the very last row, behind thousands of good ones.
            // A load therefore has to check the whole file before it stores the first value.
            for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a)
                for (const WORD v : held.data.ArrayOf(a)) ASSERT_EQ(v, 0x5A5A);
            for (const BYTE b : held.data.m_image) ASSERT_EQ(b, 0xA5);
        }
    }
}

TEST_F(ShadingCode62Csv, LoadsWithoutTheFileOrTheBuffersFail) {
    const std::string missing = PathOf("missing.csv");
    Held held(Layout::Codes84to85, 84);
    {
        ScriptedMessages messages;
        // One expected message for two loads: the first may show it, the second is called with 0
        // and has to fail silently.
        messages.Expect("missing.csv");
        EXPECT_EQ(held.data.LoadCsv84(missing, 1), 0);
        EXPECT_EQ(held.data.LoadRawCsv84(missing, 0), 0);
        EXPECT_EQ(messages.pending(), 0u);
    }
    // Arrays and image of nothing held: refused before the file is looked at.
    const std::string path = m_dir.Write("in.csv", FileText(7344, 116, GoodDecoded)).string();
    C62 none;
    ScriptedMessages messages;
    EXPECT_EQ(none.LoadCsv84(path, 1), 0);
    EXPECT_EQ(none.LoadRawCsv(path, 1), 0);
    // An image of codes 84, 85 is too small for a raw file of codes 62-83.
    EXPECT_EQ(held.data.LoadRawCsv(path, 1), 0);
}

// ---- The reads over the whole road ----

class ShadingCode62Road : public ModelRoad {
protected:
    // Opens a scanner of `code`, gives it a memory map of the layout's parts
    // at `area`, puts `image` there and binds a fresh object to it.
    std::unique_ptr<C62> Open(int code, DWORD area, DWORD partSize, const std::vector<BYTE>& image) {
        // Kept in the fixture so the emulator stays alive for the whole test and its faults can be
        // armed later. The memory map is filled after this call, because the call works on the
        // same info.
        scanner = OpenProfile(code, info);
        // Callers check the pointer with ASSERT_TRUE before they use it.
        if (!scanner) return nullptr;
        info.memoryMap[C62::kMapAreaAddress] = area;
        info.memoryMap[C62::kMapFactorySize] = partSize;
        info.memoryMap[2] = area;
        info.memoryMap[C62::kMapUserSize] = partSize;
        auto data = std::make_unique<C62>();
        // The object is bound to the info of the fixture, so a test can still change the memory
        // map after Open and the object will see it.
        data->Init(&info);
        EXPECT_EQ(data->GetAddress(), area);
        EXPECT_EQ(WriteFlashData32(info.hostAdapterId, info.targetId, area, static_cast<DWORD>(image.size()),
                                   image.data()),
                  1);
        // Dropped so that the commands of the preparation do not count among those a test looks
        // at.
        WireLog::Get().Clear();
        return data;
    }
    // The 32-bit flash reads sent since Open: {address, length}.
    static std::vector<std::pair<DWORD, DWORD>> FlashReads() {
        std::vector<std::pair<DWORD, DWORD>> reads;
        // Byte 0 of 0xF0 marks the read, and the address is the big-endian value from byte 3 on.
        // The size is tested first, since shorter commands are in the log too.
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() >= 10 && c.cdb[0] == 0xF0) reads.emplace_back(be::Get32(c.cdb.data() + 3), c.dataLength);
        return reads;
    }
    static void ExpectBlocks(DWORD area, DWORD blocks) {
        // The reads must come in rising order, without a gap or a repeat, 256 bytes each. An
        // ASSERT that fails here leaves this helper, not the test that called it.
        const auto reads = FlashReads();
        ASSERT_EQ(reads.size(), blocks);
        for (DWORD i = 0; i < blocks; ++i)
            ASSERT_EQ(reads[i], std::make_pair(area + 256 * i, DWORD{256})) << "block " << i;
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

// The whole path from the flash of the emulator to the file: the area is read in blocks, saved raw
// or decoded, and the buffers are released. The file is then loaded into a separate object and
// compared with what was put into the flash.
TEST_F(ShadingCode62Road, GetReadsTheAreaInBlocksAndSavesIt) {
    const struct {
        int code;
        DWORD area, partSize;
        bool raw;
    } cases[] = {
        {62, 0x80A00000, 0xC0000, true},
        {84, 0x00C00000, 0x90000, true},
        {84, 0x00C00000, 0x90000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code << (c.raw ? ", raw" : ", decoded"));
        const bool codes62 = c.code != 84;
        const auto image = Noise(2 * c.partSize, static_cast<std::uint32_t>(c.code));
        auto data = Open(c.code, c.area, c.partSize, image);
        ASSERT_TRUE(data);
        data->m_bRawData = c.raw ? 1 : 0;
        const std::string path = (Dir().path() / "get.csv").string();
        ASSERT_EQ(codes62 ? data->GetShadingDataFile(path) : data->GetShadingDataFile84(path), 1);
        // Both parts together: 2 * 0xC0000 / 256 = 6144 blocks for code 62, and 2 * 0x90000 / 256
        // = 4608 for code 84.
        ExpectBlocks(c.area, 2 * c.partSize / 256);
        EXPECT_TRUE(data->m_image.empty());  // freed after the save
        EXPECT_TRUE(data->ArrayOf(0).empty());

        // What the file holds, loaded back.
        const Layout layout = codes62 ? Layout::Codes62to83 : Layout::Codes84to85;
        Held check(layout, static_cast<BYTE>(c.code));
        if (c.raw) {
            ASSERT_EQ(codes62 ? check.data.LoadRawCsv(path, 1) : check.data.LoadRawCsv84(path, 1), 1);
            EXPECT_TRUE(check.data.m_image == image);
        } else {
            ASSERT_EQ(check.data.LoadCsv84(path, 1), 1);
            EXPECT_EQ(check.data.ArrayOf(C62::UserItem(51))[7343], Be16(image, 0xC0000 + 0x35400 + 2 * 7343));
            EXPECT_EQ(check.data.ArrayOf(C62::FactoryItem(13))[255], image[0xFCFF]);
        }
        // The reservation of the scanner must have been given back by the time the call returns.
        EXPECT_EQ(ScannerReserved, 0);
    }
}

// The area is read whole in either case; the shading source set in the scanner decides which part
// of it fills the user arrays. With factory shading in use, the revision starts from a copy of the
// factory values.
TEST_F(ShadingCode62Road, RevisionReadStartsFromTheDataTheScannerUses) {
    const struct {
        const char* name;
        BYTE source;  // 0 factory shading, 1 user shading
        int debug;
        const char* box;
    } cases[] = {
        {"factory shading", 0, 0, nullptr},
        {"user shading", 1, 0, nullptr},
        {"factory shading, debug box", 0, 1, "工場シェーディングの設定になっている"},
        {"user shading, debug box", 1, 1, "ユーザーシェーディングの設定になっている"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Noise(C62::kImageSize, 9);
        auto data = Open(71, 0x300000, 0xC0000, image);
        ASSERT_TRUE(data);
        ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, c.source), 1);
        WireLog::Get().Clear();
        data->m_bDebug = c.debug;
        // With debug on, a box names the source that was found, so it is expected only in those
        // cases.
        if (c.box) messages->Expect(c.box);
        ASSERT_EQ(data->GetShadingData(), 1);
        ExpectBlocks(0x300000, 6144);
        // The part the user arrays come from; code 71 keeps its 600-dpi
        // tables 0x10000 lower.
        const DWORD user = c.source == 0 ? 0 : 0xC0000;
        EXPECT_EQ(data->ArrayOf(C62::UserItem(1))[0], Be16(image, user));
        EXPECT_EQ(data->ArrayOf(C62::UserItem(42))[0], image[user + 0x40000 + 0xFC00]);
        EXPECT_EQ(data->ArrayOf(C62::UserItem(51))[5183], Be16(image, user + 0x40000 + 0x35400 + 2 * 5183));
        EXPECT_EQ(data->ArrayOf(C62::FactoryItem(1))[0], Be16(image, 0));
        // With the factory source each of the 58 user arrays must equal its factory counterpart
        // over its full length, fill included.
        for (int item = 1; item <= 58 && c.source == 0; ++item) {
            const auto factory = data->ArrayOf(C62::FactoryItem(item));
            const auto userArray = data->ArrayOf(C62::UserItem(item));
            ASSERT_TRUE(std::equal(factory.begin(), factory.end(), userArray.begin(), userArray.end())) << item;
        }
        EXPECT_EQ(data->m_image.size(), C62::kImageSize);  // left for the revision
        // This call keeps its buffers, unlike the read into a file, so the test releases them
        // itself.
        data->FreeBuffers();
    }
}

// A read that fails must be all or nothing: buffers held before keep their contents, an object
// that held none still holds none, no file appears and the scanner is released. The armed faults
// strike at different points: in the middle of the blocks, in a single transfer, and at the
// question for the shading source.
TEST_F(ShadingCode62Road, FailedReadLeavesTheObjectAsItWas) {
    using Arm = void (*)(emu::FaultInjector&);
    const struct {
        const char* name;
        bool revision;
        Arm arm;
    } cases[] = {
        // Maintenance mode, then a test-unit-ready and a read per block:
        // the scanner goes away about half-way through the area.
        {"scanner gone in the middle", false, [](emu::FaultInjector& f) { f.VanishAfter(6000); }},
        {"short block", false, [](emu::FaultInjector& f) { f.ShortTransfer(100); }},
        {"scanner gone in the middle, revision", true, [](emu::FaultInjector& f) { f.VanishAfter(6000); }},
        {"shading source refused, revision", true,
         [](emu::FaultInjector& f) { f.CheckConditionOnPage(0xE0, 0xA4, {.key = 4, .asc = 0x44}, 1); }},
    };
    for (const auto& c : cases) {
        for (const bool holding : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (holding ? ", buffers held" : ", nothing held"));
            auto data = Open(62, 0x200000, 0xC0000, Noise(C62::kImageSize, 4));
            ASSERT_TRUE(data);
            if (holding) {
                ASSERT_EQ(data->AllocBuffers(), 1);
                std::fill(data->m_image.begin(), data->m_image.end(), BYTE{0x42});
                // Each array gets a value of its own, so arrays that came back exchanged would be
                // noticed as well.
                for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a)
                    std::fill(data->ArrayOf(a).begin(), data->ArrayOf(a).end(), static_cast<WORD>(a + 1));
            }
            // Armed after Open, so the flash write of the preparation is not hit.
            c.arm(scanner->Faults());
            // The boxes a failure may show are not the subject here; any of them is answered with
            // OK.
            messages->AllowAny(IDOK);
            const std::string path = (Dir().path() / "get.csv").string();
            EXPECT_EQ(c.revision ? data->GetShadingData() : data->GetShadingDataFile(path), 0);
            // Disarmed before the next round, whose Open has to write the flash again.
            scanner->Faults().Clear();
            EXPECT_FALSE(std::filesystem::exists(path));
            if (std::string(c.name).find("middle") != std::string::npos) {
                const auto reads = FlashReads();
                // The bounds prove that the fault struck during the block reads: with two commands
                // per block, 6000 commands come to about 3000 of the 6144 reads.
                EXPECT_GT(reads.size(), 1000u);
                EXPECT_LT(reads.size(), 6144u);
            }
            if (holding) {
                ASSERT_EQ(data->m_image.size(), C62::kImageSize);
                EXPECT_TRUE(std::all_of(data->m_image.begin(), data->m_image.end(), [](BYTE b) { return b == 0x42; }));
                for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a) {
                    const auto array = data->ArrayOf(a);
                    ASSERT_EQ(array.size(), C62::kArrayEntries) << a;
                    // 16384 is the full length of an array, so the count leaves no entry that may
                    // have changed.
                    ASSERT_EQ(std::count(array.begin(), array.end(), static_cast<WORD>(a + 1)), 16384) << a;
                }
            } else {
                EXPECT_TRUE(data->m_image.empty());
                for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a) ASSERT_TRUE(data->ArrayOf(a).empty());
            }
            // Checked on both sides: the flag of the program here, the state of the emulated
            // scanner on the next line.
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            data->FreeBuffers();
        }
    }
}

// The reported area is checked against the layout before a command goes out. The cases cover an
// area too small (0xC0000 + 0xBFF00 = 0x17FF00, below 0x180000), one of zero bytes, one far too
// large, and one whose end does not fit into 32 bits: 0xFFF00000 + 0x120000 passes 0x100000000.
TEST_F(ShadingCode62Road, AMemoryMapThatCannotHoldTheLayoutIsRefusedBeforeAnyRead) {
    const struct {
        const char* name;
        DWORD area, factory, user;
        bool codes84;
        const char* message;
    } cases[] = {
        {"a part too small", 0x200000, 0xC0000, 0xBFF00, false, "needs 0x180000 bytes"},
        {"nothing reported", 0, 0, 0, true, "area of 0x0 bytes"},
        {"larger than any area", 0, 0x10000000, 0x10000000, false, "area of 0x20000000 bytes"},
        {"past the last address", 0xFFF00000, 0x90000, 0x90000, true, "at address 0xFFF00000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scanner = OpenProfile(c.codes84 ? 85 : 62, info);
        ASSERT_TRUE(scanner);
        info.memoryMap[C62::kMapAreaAddress] = c.area;
        info.memoryMap[C62::kMapFactorySize] = c.factory;
        info.memoryMap[C62::kMapUserSize] = c.user;
        C62 data;
        data.Init(&info);
        data.m_bRawData = 1;
        messages->Expect(c.message);
        const std::string path = (Dir().path() / "get.csv").string();
        EXPECT_EQ(c.codes84 ? data.GetShadingDataFile84(path) : data.GetShadingDataFile(path), 0);
        // An empty log shows that the refusal came from the memory map alone and not from an
        // answer of the scanner.
        EXPECT_TRUE(WireLog::Get().Commands().empty());
        EXPECT_TRUE(data.m_image.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A good file and a scanner whose identification left the memory map empty
// (or a part short): the Put would write the whole layout from flash
// address 0 over what lives there.
TEST_F(ShadingCode62Road, AMemoryMapThatCannotTakeTheLayoutIsRefusedBeforeAnyWrite) {
    const struct {
        const char* name;
        // In the last case the parts add up to 0xC0000 + 0xBFFFF = 0x17FFFF, a single byte short,
        // which pins the limit exactly.
        DWORD factory, user;
        bool codes84;
        const char* message;
    } cases[] = {
        {"codes 62-83, nothing reported", 0, 0, false,
         "area of 0x0 bytes; the shading data of this model needs 0x180000"},
        {"codes 84, 85, nothing reported", 0, 0, true,
         "area of 0x0 bytes; the shading data of this model needs 0x120000"},
        {"codes 62-83, a part too small", 0xC0000, 0xBFFFF, false, "area of 0x17FFFF bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout = c.codes84 ? Layout::Codes84to85 : Layout::Codes62to83;
        const std::string path = (Dir().path() / "put.csv").string();
        {
            // The file is a valid one of the right layout, so the memory map is the only reason
            // left for the refusal.
            Held saved(layout, c.codes84 ? 84 : 62);
            saved.data.m_image = Noise(saved.data.m_image.size(), 62);
            ASSERT_EQ(c.codes84 ? saved.data.SaveRawCsv84(path, 1) : saved.data.SaveRawCsv(path, 1), 1);
        }
        scanner = OpenProfile(c.codes84 ? 85 : 62, info);
        ASSERT_TRUE(scanner);
        info.memoryMap[C62::kMapAreaAddress] = 0;
        info.memoryMap[C62::kMapFactorySize] = c.factory;
        info.memoryMap[2] = 0;
        info.memoryMap[C62::kMapUserSize] = c.user;
        C62 data;
        data.Init(&info);
        data.m_bRawData = 1;
        // Cleared right before the Put, since the check below wants the log to be entirely empty.
        WireLog::Get().Clear();
        messages->Expect(c.message);
        EXPECT_EQ(c.codes84 ? data.PutShadingDataFile84(path) : data.PutShadingDataFile(path), 0);
        EXPECT_EQ(messages->pending(), 0u);
        // Nothing sent at all: no write, no reservation for one.
        EXPECT_TRUE(WireLog::Get().Commands().empty());
        EXPECT_EQ(data.m_bReserved, 0);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_TRUE(data.m_image.empty());
    }
}

TEST_F(ShadingCode62Road, AnAreaOfOddSizeReadsWholeBlocksOnly) {
    // One byte more than the layout: the same 6144 blocks, the last byte erased.
    const auto image = Noise(C62::kImageSize, 1);
    auto data = Open(62, 0x200000, 0xC0000, image);
    ASSERT_TRUE(data);
    // Changed after Open, so the flash holds the normal image and the map alone claims one byte
    // more.
    info.memoryMap[C62::kMapUserSize] = 0xC0001;
    // The user part is selected as the source, so the revision read does not start from the
    // factory values.
    ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, 1), 1);
    WireLog::Get().Clear();
    ASSERT_EQ(data->GetShadingData(), 1);
    ExpectBlocks(0x200000, 6144);
    // The buffer follows the reported sizes, 0xC0000 + 0xC0001, while the reads stop after 6144 *
    // 256 = 0x180000 bytes.
    ASSERT_EQ(data->m_image.size(), 0x180001u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), data->m_image.begin()));
    EXPECT_EQ(data->m_image.back(), 0xFF);
    data->FreeBuffers();
}

// ---- copies of shared bytes in a decoded file of codes 84, 85 ----

// Two entries over the same flash bytes, rows and columns counted from 1.
// `part` is the byte of the earlier entry (a word) that the later one (a
// table entry) shares, or "" when both are words over the same two bytes.
struct SharedBytes {
    const char* name;
    // The earlier entry belongs to the item that is packed first, so on its own it would be
    // overwritten by the later one without a word.
    int earlierColumn, earlierRow;
    const char* part;
    int laterColumn, laterRow;
    DWORD offset;  // of the shared bytes in the image
};

// Column of item n: n in the factory part, 58 + n in the user part.
const SharedBytes kShared84[] = {
    {"300 dpi, run into the next run", 1, 2689, "", 2, 1, 0x1500},
    {"300 dpi, run into the next group", 6, 2689, "", 7, 1, 0x7E00},
    {"300 dpi, run over the first table, high byte", 12, 2689, "high", 13, 1, 0xFC00},
    {"300 dpi, run over the tables into group 3", 12, 3201, "", 17, 1, 0x10000},
    {"600 dpi, run into the next group", 35, 5889, "", 36, 1, 0x30000 + 0x10000},
    {"user 600 dpi, run under its last table's last byte", 58 + 41, 5888, "low", 58 + 45, 256, 0xC0000 + 0x1FFFF},
};

WORD FieldOf(const std::vector<std::string>& lines, int row, int column) {
    // Rows and columns count from 1, as in the messages. The field must hold a number: std::stoul
    // throws on an empty one.
    return static_cast<WORD>(std::stoul(Split(lines[static_cast<size_t>(row - 1)], ",")[static_cast<size_t>(column - 1)]));
}

void SetFieldOf(std::vector<std::string>& lines, int row, int column, unsigned value) {
    // Splits the row, replaces one field and joins it again, so the other fields keep their text.
    // The value is not checked against the limit of its column; that is left to the caller.
    std::vector<std::string> fields = Split(lines[static_cast<size_t>(row - 1)], ",");
    fields[static_cast<size_t>(column - 1)] = std::to_string(value);
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    lines[static_cast<size_t>(row - 1)] = line;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    // The reverse of Lines: each row gets its CR LF back, the last one too.
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string DisagreementOf(const SharedBytes& s, WORD earlier, WORD later) {
    // The text the loader is expected to show, built from the places and the values. The earlier
    // entry is always named first, whichever of the two was edited.
    const std::string places = "row " + std::to_string(s.earlierRow) + ", column " + std::to_string(s.earlierColumn) +
                               " and row " + std::to_string(s.laterRow) + ", column " + std::to_string(s.laterColumn);
    // Both entries are words, so their full values are compared. The sentence starts with the
    // place, hence the capital put in for its first letter.
    if (*s.part == 0)
        return "R" + places.substr(1) + " hold the same flash bytes but differ: " + std::to_string(earlier) + " and " +
               std::to_string(later) + ".";
    // Only the shared half of the word is reported: for an earlier value of 0x12AB, "high" gives
    // 18 and "low" gives 171, set against the table entry as it stands.
    const unsigned byte = std::string(s.part) == "high" ? earlier >> 8 : earlier & 0xFFu;
    return std::string("The ") + s.part + " byte of " + places + " hold the same flash byte but differ: " +
           std::to_string(byte) + " and " + std::to_string(later) + ".";
}

// In this layout a decoded file lists some flash bytes twice. An edit to one copy alone would
// either be lost in the pack or overwrite the other, so the load refuses it and names both places.
TEST_F(ShadingCode62Csv, DecodedFile84WhoseCopiesOfSharedBytesDifferIsRefused) {
    {
        // The file is made from an unpacked image, so its copies agree before the edits start.
        Held got(Layout::Codes84to85, 84);
        got.data.m_image = Noise(C62::kImageSize84, 77);
        ASSERT_EQ(got.data.UnpackImage84(), 1);
        ASSERT_EQ(got.data.SaveCsv84(PathOf("got.csv"), 1), 1);
    }
    const std::vector<std::string> lines = Lines(m_dir.Read("got.csv"));
    const std::string path = PathOf("edited.csv");
    // The places follow from the steps of the runs. Row 3201 of item 12 lies at 0xE700 + 2 * 3200
    // = 0x10000, where item 17 starts. Row 5888 of user item 41 lies at 0x1FFFE within its plane,
    // so its low byte at 0x1FFFF is the last byte of the fourth table.
    for (const SharedBytes& s : kShared84) {
        SCOPED_TRACE(s.name);
        const bool words = *s.part == 0;
        const bool high = std::string(s.part) == "high";
        const WORD earlier = FieldOf(lines, s.earlierRow, s.earlierColumn);
        const WORD later = FieldOf(lines, s.laterRow, s.laterColumn);
        // Confirms the offsets of the case: unless the two fields agree here, the edits below
        // would prove nothing.
        ASSERT_EQ(words ? earlier : high ? earlier >> 8 : earlier & 0xFF, later);

        // One copy edited, either of them: refused, both places named, nothing taken.
        for (const bool editEarlier : {true, false}) {
            SCOPED_TRACE(editEarlier ? "earlier copy edited" : "later copy edited");
            std::vector<std::string> edited = lines;
            // The edit flips bits in the shared byte alone. The other half of the word is shared
            // with a neighbouring table entry, so touching it would cause a second disagreement.
            const WORD e = editEarlier ? static_cast<WORD>(earlier ^ (words ? 0x0101 : high ? 0x0100 : 0x0001)) : earlier;
            // A table entry changes by its lowest bit, which keeps it within a byte and so clear
            // of the range check.
            const WORD l = editEarlier ? later : static_cast<WORD>(later ^ (words ? 0x0101 : 0x0001));
            SetFieldOf(edited, s.earlierRow, s.earlierColumn, e);
            SetFieldOf(edited, s.laterRow, s.laterColumn, l);
            m_dir.Write("edited.csv", JoinLines(edited));
            Held held(Layout::Codes84to85, 84);
            for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a)
                std::fill(held.data.ArrayOf(a).begin(), held.data.ArrayOf(a).end(), WORD{0x5A5A});
            ScriptedMessages messages;
            messages.Expect(path + "\n" + DisagreementOf(s, e, l) + " Nothing was loaded.");
            EXPECT_EQ(held.data.LoadCsv84(path, 1), 0);
            EXPECT_EQ(messages.pending(), 0u);
            for (int a = 0; a < static_cast<int>(C62::kArrayCount); ++a)
                ASSERT_EQ(std::count(held.data.ArrayOf(a).begin(), held.data.ArrayOf(a).end(), 0x5A5A), 16384) << a;
        }

        // Both copies edited alike: loaded, and the pack writes the edit.
        std::vector<std::string> edited = lines;
        const BYTE value = 0x5A;
        // Here too just the shared half takes the new value; the other half keeps what was read,
        // since its own copy in the table is not edited.
        const WORD e = words ? 0x1234 : high ? static_cast<WORD>((value << 8) | (earlier & 0xFF))
                                             : static_cast<WORD>((earlier & 0xFF00) | value);
        const WORD l = words ? 0x1234 : value;
        SetFieldOf(edited, s.earlierRow, s.earlierColumn, e);
        SetFieldOf(edited, s.laterRow, s.laterColumn, l);
        m_dir.Write("edited.csv", JoinLines(edited));
        Held held(Layout::Codes84to85, 84);
        ASSERT_EQ(held.data.LoadCsv84(path, 1), 1);
        // The file counts from 1, the arrays and their entries from 0.
        EXPECT_EQ(held.data.ArrayOf(s.earlierColumn - 1)[static_cast<size_t>(s.earlierRow - 1)], e);
        EXPECT_EQ(held.data.ArrayOf(s.laterColumn - 1)[static_cast<size_t>(s.laterRow - 1)], l);
        ASSERT_EQ(held.data.PackImage84(), 1);
        if (words) {
            EXPECT_EQ(Be16(held.data.m_image, s.offset), 0x1234);
        } else {
            EXPECT_EQ(held.data.m_image[s.offset], value);
        }
    }
}

// The same rule over the whole road: a file with differing copies must not cause a write or a
// reservation, and once the copies agree the same edit must reach the flash.
TEST_F(ShadingCode62Road, PutOfAFileWhoseCopiesDifferWritesNothing) {
    constexpr DWORD kArea = 0x00C00000;
    const auto image = Noise(2 * 0x90000, 85);
    auto data = Open(84, kArea, 0x90000, image);
    ASSERT_TRUE(data);
    data->m_bRawData = 0;
    const std::string path = (Dir().path() / "get.csv").string();
    ASSERT_EQ(data->GetShadingDataFile84(path), 1);
    std::vector<std::string> lines = Lines(Dir().Read("get.csv"));
    // Reads the flash directly, past the shading object, so the check does not depend on the code
    // under test.
    const auto flashWord = [&](DWORD offset) {
        std::vector<BYTE> bytes(2);
        EXPECT_EQ(ReadFlashData32(info.hostAdapterId, info.targetId, kArea + offset, 2, bytes.data()), 1);
        return Be16(bytes, 0);
    };
    // Looks at what was logged since the last Clear, which is why the log is cleared before each
    // Put.
    const auto anyWrite = [] {
        for (const WireCommand& c : WireLog::Get().Commands()) {
            if (c.cdb.size() > 9 && c.cdb[0] == 0xF1) return true;
            if (!c.cdb.empty() && c.cdb[0] == 0x16) return true;  // a reservation for the writes
        }
        return false;
    };

    // Row 2689 of item 1 edited, row 1 of item 2 (the same bytes) not.
    const WORD read = FieldOf(lines, 1, 2);
    SetFieldOf(lines, 2689, 1, read ^ 0x0101u);
    Dir().Write("get.csv", JoinLines(lines));
    WireLog::Get().Clear();
    messages->Expect("Row 2689, column 1 and row 1, column 2 hold the same flash bytes but differ");
    EXPECT_EQ(data->PutShadingDataFile84(path), 0);
    EXPECT_FALSE(anyWrite());
    EXPECT_EQ(data->m_bReserved, 0);
    // The flash still holds the word that was there at the start.
    EXPECT_EQ(flashWord(0x1500), Be16(image, 0x1500));

    // The second copy edited alike: the Put writes the edit.
    SetFieldOf(lines, 1, 2, read ^ 0x0101u);
    Dir().Write("get.csv", JoinLines(lines));
    WireLog::Get().Clear();
    EXPECT_EQ(data->PutShadingDataFile84(path), 1);
    EXPECT_TRUE(anyWrite());
    EXPECT_EQ(flashWord(0x1500), read ^ 0x0101u);
    // The word just below, row 2688 of item 1 at 2 * 2687 = 0x14FE, was not edited and must have
    // come back unchanged.
    EXPECT_EQ(flashWord(0x14FE), Be16(image, 0x14FE));
}

}  // namespace

}  // namespace shading_code62_test
