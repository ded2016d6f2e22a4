// The shading data of model codes 57-61: where each item of the area is
// read from and packed to (the shared bytes of region A included), the two
// CSV files both ways with their exact shape, files the loaders refuse, and
// the Get over the whole road to an emulated scanner, a failing read in the
// middle of it included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingDataCode57.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_code57_test {
namespace {

using C = CShadingDataCode57;

// Fixed seeds make a failure repeat exactly. The multiplication wraps modulo 2^32, where the low
// bits repeat after a short cycle, so each byte is taken from the top eight bits. A test that
// needs a certain value somewhere plants it afterwards.
std::vector<BYTE> Noise(size_t size, std::uint32_t seed) {
    std::vector<BYTE> bytes(size);
    std::uint32_t x = seed;
    for (BYTE& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<BYTE>(x >> 24);
    }
    return bytes;
}

// Words lie in the image high byte first: bytes 0x12, 0x34 at offset and offset + 1 give 0x1234.
// Both must lie inside the image, because the vector's index is not checked.
WORD Be16(const std::vector<BYTE>& image, DWORD offset) {
    return static_cast<WORD>((image[offset] << 8) | image[offset + 1]);
}

// Whether a decoded file carries the image byte at `offset`, written out
// here from the area's plan: a region A is covered up to the end of its last
// run (0x30460); a region B by its 24 runs of 0x3960 bytes and its tables.
bool Carried(DWORD offset) {
    // Both halves have the same plan, so the second folds onto the first: 0xEF3FF becomes 0x2F3FF,
    // the last table byte of region A.
    const DWORD inHalf = offset % C::kHalfSize;
    // Region A has no gaps before that end, because each run reaches past the start of the next.
    // The last run starts at 0x2CB00 and is 0x3960 bytes long, which gives 0x30460.
    if (inHalf < C::kRegionASize) return inHalf < 0x30460;
    const DWORD inB = inHalf - C::kRegionASize;
    // The tables need their own test before the run pattern: 0x5F000 is 0xF000 into its group,
    // past the last run there, and would otherwise count as not carried.
    if (inB >= 0x5F000) return inB < 0x5F400;
    if (inB >= 0x60000) return false;
    const DWORD inGroup = inB % 0x10000;
    // Four runs start 0x3A00 apart in each group of 0x10000, which leaves 0xA0 bytes uncovered
    // after each. The first condition ends the pattern with the fourth run, at 3 * 0x3A00 + 0x3960
    // = 0xE760; the modulus alone would go on to a fifth run at 0xE800.
    return inGroup < 0xE760 && inGroup % 0x3A00 < 0x3960;
}

// Arrays 24-27 and 52-55 of each half are tables, written out here.
bool IsTable(int array) {
    // Each half has 56 arrays: 24 runs and 4 tables of region A, then the same for region B. Array
    // 80 folds to 24, the first table of A2.
    const int inHalf = array % 56;
    return (inHalf >= 24 && inHalf < 28) || inHalf >= 52;
}

// Gives an object whose image holds 0xFF throughout and whose arrays hold 65,535. The check is an
// EXPECT because an ASSERT returns without a value and does not compile in a function that returns
// one.
std::unique_ptr<C> Held() {
    auto data = std::make_unique<C>();
    EXPECT_EQ(data->AllocBuffers(), 1);
    return data;
}

// Fills the whole of each array, the entries past an item's own included, so that a test can also
// see a write beyond the used part.
void FillArrays(C& data, WORD value) {
    for (int a = 0; a < 112; ++a) std::fill(data.ArrayOf(a).begin(), data.ArrayOf(a).end(), value);
}

// Gives one part more than there are separators, so empty fields survive: ",31,,33" splits into
// "", "31", "", "33". An empty text gives one empty part, so the result has at least one element.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// The reverse of Split for a comma: empty fields are kept, so splitting a line and joining it
// again gives the same line.
std::string JoinFields(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    return line;
}

// The last line gets its CR LF too, as LinesOf expects; no lines at all give an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The lines of a file, its last CR LF checked and dropped.
std::vector<std::string> LinesOf(const std::string& text) {
    // A text that ends in CR LF leaves an empty part after it. The last part is dropped even when
    // the check fails, so a text without the final line end loses its last line here.
    std::vector<std::string> lines = Split(text, "\r\n");
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    return lines;
}

// ---- the area both ways ----

TEST(ShadingCode57Layout, UnpackGivesEveryItemTheBytesItCovers) {
    // The expected offsets are written as plain numbers, apart from the code under test. In region
    // A, run r starts at (r / 8) * 0x10000 + (r % 8) * 0x1D00 and entry e lies 2e bytes further:
    // run 7, entry 7343 is 0xCB00 + 0x395E = 0x1045E. Region B has four runs to a group, 0x3A00
    // apart.
    const struct {
        const char* name;
        int array;
        int entry;
        DWORD offset;  // of the word (or the table byte) in the image
        bool table;
    } cases[] = {
        {"first run, first entry", 0, 0, 0x00000, false},
        {"first run reaches into the second", 0, 3712, 0x01D00, false},
        {"second run, first entry", 1, 0, 0x01D00, false},
        {"first run, last entry", 0, 7343, 0x0395E, false},
        {"eighth run reaches into the next group", 7, 7343, 0x1045E, false},
        {"second group, first run", 8, 0, 0x10000, false},
        {"last run of region A under the tables", 23, 4736, 0x2F000, false},
        {"last run of region A, last entry", 23, 7343, 0x3045E, false},
        {"first table of A1", 24, 0, 0x2F000, true},
        {"last table of A1, last entry", 27, 255, 0x2F3FF, true},
        {"first run of B1", 28, 0, 0x40000, false},
        {"second run of B1", 29, 1, 0x43A02, false},
        {"last run of B1, last entry", 51, 7343, 0x9E75E, false},
        {"first table of B1", 52, 0, 0x9F000, true},
        {"last table of B1, last entry", 55, 255, 0x9F3FF, true},
        {"first run of A2", 56, 0, 0xC0000, false},
        {"A2 overlap", 57, 0, 0xC1D00, false},
        {"first table of A2", 80, 17, 0xEF011, true},
        {"last run of B2, last entry", 107, 7343, 0x15E75E, false},
        {"last table of B2, last entry", 111, 255, 0x15F3FF, true},
    };
    auto data = Held();
    // Noise instead of one repeated value, so that reading from a wrong offset nearly surely gives
    // a wrong entry.
    const std::vector<BYTE> image = Noise(C::kImageSize, 57);
    data->m_image = image;
    ASSERT_EQ(data->UnpackImage(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A table entry is a single byte widened to a word; a run entry takes two bytes.
        const WORD want = c.table ? image[c.offset] : Be16(image, c.offset);
        EXPECT_EQ(data->ArrayOf(c.array)[static_cast<size_t>(c.entry)], want);
    }
    // Entries past an item keep the allocation's 65,535.
    EXPECT_EQ(data->ArrayOf(0)[7344], 65535);
    // A table fills 256 of the 16,384 entries; index 16383 is the last of the array.
    EXPECT_EQ(data->ArrayOf(24)[256], 65535);
    EXPECT_EQ(data->ArrayOf(111)[16383], 65535);

    // An erased area: 65,535 in every run entry, 255 in every table entry.
    auto erased = Held();
    // The arrays are cleared first: a new allocation already holds 65,535, so without this an
    // unpack that wrote nothing would pass for the runs.
    FillArrays(*erased, 0);
    ASSERT_EQ(erased->UnpackImage(), 1);
    for (int a = 0; a < 112; ++a) {
        const auto array = erased->ArrayOf(a);
        const bool table = IsTable(a);
        const size_t used = table ? 256 : 7344;
        EXPECT_EQ(std::count(array.begin(), array.begin() + static_cast<long>(used), table ? 255 : 65535),
                  static_cast<long>(used))
            << a;
        // The first entry past the item keeps the zero from the fill, so the unpack stops exactly
        // at 256 or 7344 entries.
        EXPECT_EQ(array[used], 0) << a;
    }
}

// All values go into the arrays before one single pack, so rows that share an offset compete for
// the same bytes and expect the same result, whichever of them they name.
TEST(ShadingCode57Layout, PackPutsTheLaterItemInSharedBytes) {
    const struct {
        const char* name;
        int array;
        int entry;
        // A table entry packs its low byte alone, so 0x017B in the table row below leaves 0x7B in
        // the image.
        WORD value;
        DWORD offset;
        std::vector<BYTE> bytes;  // what the image holds there after packing
    } cases[] = {
        // Entry 3712 of run 1 shares its bytes with entry 0 of run 2: run 2 stands.
        {"run 2 over run 1", 0, 3712, 0x1111, 0x01D00, {0x22, 0x22}},
        {"run 2, first entry", 1, 0, 0x2222, 0x01D00, {0x22, 0x22}},
        {"run 1, last own entry", 0, 3711, 0xABCD, 0x01CFE, {0xAB, 0xCD}},
        {"eighth run, last own entry", 7, 6783, 0x0102, 0x0FFFE, {0x01, 0x02}},
        {"eighth run stops at the group's end", 7, 6784, 0x3333, 0x10000, {0x44, 0x44}},
        {"next group's first run", 8, 0, 0x4444, 0x10000, {0x44, 0x44}},
        // The tables stand over the last run of region A, which goes on after them.
        {"last run under the tables", 23, 4736, 0x5555, 0x2F000, {0x7B}},
        {"table over the last run", 24, 0, 0x017B, 0x2F000, {0x7B}},
        {"last run after the tables", 23, 5248, 0x6666, 0x2F400, {0x66, 0x66}},
        {"last run to its end", 23, 7343, 0x7788, 0x3045E, {0x77, 0x88}},
        {"B2 last entry", 107, 7343, 0x99AA, 0x15E75E, {0x99, 0xAA}},
        {"B2 last table", 111, 255, 0x00EE, 0x15F3FF, {0xEE}},
    };
    auto data = Held();
    FillArrays(*data, 0);
    // Entries and offsets tie up as in the unpack: array 23 starts at 0x2CB00, so its entry 4736
    // lies at 0x2CB00 + 0x2500 = 0x2F000 under the first table, and entry 5248 at 0x2F400, just
    // behind the last one.
    for (const auto& c : cases) data->ArrayOf(c.array)[static_cast<size_t>(c.entry)] = c.value;
    // An entry past what a table packs: the last table's would land on the run after it.
    data->ArrayOf(27)[256] = 0x1234;
    ASSERT_EQ(data->PackImage(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares as many bytes as the row lists: one under a table, two under a run.
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), data->m_image.begin() + c.offset));
    }
    EXPECT_EQ(data->m_image[0x30460], 0xFF);   // no item
    EXPECT_EQ(data->m_image[0x43960], 0xFF);   // between two runs of B1
    EXPECT_EQ(data->m_image[0xBFFFF], 0xFF);   // the end of B1
}

// Covers the three states of the buffers: not yet allocated, freed, and allocated twice. Unpack
// and pack answer 0 without buffers.
TEST(ShadingCode57Layout, OperationsRefuseWithoutBuffers) {
    C data;
    EXPECT_EQ(data.UnpackImage(), 0);
    EXPECT_EQ(data.PackImage(), 0);
    EXPECT_EQ(data.RegionOf(C::REGION_A1), nullptr);
    auto held = Held();
    held->FreeBuffers();
    EXPECT_TRUE(held->m_image.empty());
    EXPECT_EQ(held->UnpackImage(), 0);
    for (int a = 0; a < 112; ++a) EXPECT_TRUE(held->ArrayOf(a).empty()) << a;
    held->FreeBuffers();  // a second free does nothing
    // A second allocation reuses and refills.
    auto again = Held();
    // One image byte and one array entry are spoiled, so the second allocation must refill the
    // buffers and not merely report success.
    again->m_image[5] = 1;
    again->ArrayOf(3)[9] = 1;
    ASSERT_EQ(again->AllocBuffers(), 1);
    EXPECT_EQ(again->m_image[5], 0xFF);
    EXPECT_EQ(again->ArrayOf(3)[9], 65535);
    // A region pointer goes straight into m_image. B2 follows the first half (0xC0000) and region
    // A2 (0x40000), which gives 0x100000.
    EXPECT_EQ(again->RegionOf(C::REGION_B2), again->m_image.data() + 0x100000);
}

// ---- the CSV files ----

class ShadingCode57Csv : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }
    // The iterator's order is unspecified, so a folder with more than one entry would need sorting
    // before a comparison.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The test framework builds a new fixture object for each test, so files of one test are not
    // found by the next through this member.
    TempDir m_dir;
};

// The chain is image, unpack, decoded file, load, pack, image. It proves that the file keeps what
// a Put needs, and Carried says which bytes that is; the rest cannot come back, since no item
// covers them.
TEST_F(ShadingCode57Csv, DecodedFileThroughThePackGivesBackEveryCarriedByte) {
    const std::vector<BYTE> image = Noise(C::kImageSize, 3);
    auto got = Held();
    got->m_image = image;
    ASSERT_EQ(got->UnpackImage(), 1);
    ASSERT_EQ(got->SaveCsv(PathOf("decoded.csv"), 1), 1);

    auto put = Held();
    ASSERT_EQ(put->LoadCsv(PathOf("decoded.csv"), 1), 1);
    for (int a = 0; a < 112; ++a) {
        const auto want = got->ArrayOf(a);
        const auto loaded = put->ArrayOf(a);
        // Only the 7344 rows of the file are compared. For a table column, the rows from 256 on
        // carry the fill value of the allocation.
        ASSERT_TRUE(std::equal(want.begin(), want.begin() + 7344, loaded.begin())) << a;
        EXPECT_EQ(loaded[7344], 65535) << a;  // past the file's rows: as allocated
    }
    ASSERT_EQ(put->PackImage(), 1);
    size_t carried = 0;
    for (DWORD i = 0; i < C::kImageSize; ++i) {
        // The ASSERTs in this loop stop at the first wrong byte; with EXPECT a shifted run would
        // report thousands of them.
        if (Carried(i)) {
            ++carried;
            ASSERT_EQ(put->m_image[i], image[i]) << std::hex << i;
        } else {
            ASSERT_EQ(put->m_image[i], 0xFF) << std::hex << i;
        }
    }
    // Counted from the sizes and not from the offsets: (197,728 + 352,512 + 1,024) * 2 = 1,102,528
    // of the 1,572,864 bytes, so a mistake in Carried shows as well.
    EXPECT_EQ(carried, 2u * (0x30460 + 24 * 0x3960 + 0x400));
}

// Unlike the decoded file, the raw one also holds the gaps between the items, so the whole image
// can be compared.
TEST_F(ShadingCode57Csv, RawFileGivesBackTheImageByteForByte) {
    auto saved = Held();
    saved->m_image = Noise(C::kImageSize, 9);
    // Both ends of the byte range, placed at both ends of the image.
    saved->m_image[0] = 0;
    saved->m_image[C::kImageSize - 1] = 255;
    ASSERT_EQ(saved->SaveRawCsv(PathOf("raw.csv"), 1), 1);
    auto loaded = Held();
    ASSERT_EQ(loaded->LoadRawCsv(PathOf("raw.csv"), 1), 1);
    EXPECT_TRUE(saved->m_image == loaded->m_image);
}

TEST_F(ShadingCode57Csv, FilesHaveTheirRowsAndColumnsAndNoHeader) {
    // Decoded, as a Get writes it from an erased area.
    auto data = Held();
    ASSERT_EQ(data->UnpackImage(), 1);
    // Marks the first and the last field of the file. Entry 7343 of a table array is past its 256
    // entries, but the file writes 7344 rows for each column, so it appears there.
    data->ArrayOf(0)[0] = 1;
    data->ArrayOf(111)[7343] = 2;
    ASSERT_EQ(data->SaveCsv(PathOf("decoded.csv"), 1), 1);
    std::vector<std::string> lines = LinesOf(m_dir.Read("decoded.csv"));
    ASSERT_EQ(lines.size(), 7344u);
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::vector<std::string> fields = Split(lines[r], ",");
        ASSERT_EQ(fields.size(), 112u) << r;
        for (size_t c = 0; c < 112; ++c) {
            const bool table = IsTable(static_cast<int>(c));
            // A table column shows 255 for the erased bytes it covers, then the 65,535 of the
            // allocation from row index 256 on.
            std::string want = table && r < 256 ? "255" : "65535";
            if (r == 0 && c == 0) want = "1";
            if (r == 7343 && c == 111) want = "2";
            ASSERT_EQ(fields[c], want) << "row " << r << " column " << c;
        }
    }

    // Raw: four regions, the regions A empty in the second half of the rows.
    data->m_image = Noise(C::kImageSize, 1);
    // The planted values fix the column order A1, B1, A2, B2 and the three rows where the shape
    // matters: the first row, the change at 0x40000 where the regions A end, and the last row at
    // 0x7FFFF.
    data->RegionOf(C::REGION_A1)[0] = 11;
    data->RegionOf(C::REGION_B1)[0] = 12;
    data->RegionOf(C::REGION_A2)[0] = 13;
    data->RegionOf(C::REGION_B2)[0] = 14;
    data->RegionOf(C::REGION_A1)[0x3FFFF] = 21;
    data->RegionOf(C::REGION_A2)[0x3FFFF] = 23;
    data->RegionOf(C::REGION_B1)[0x40000] = 31;
    data->RegionOf(C::REGION_B2)[0x40000] = 33;
    data->RegionOf(C::REGION_B1)[0x7FFFF] = 41;
    data->RegionOf(C::REGION_B2)[0x7FFFF] = 43;
    ASSERT_EQ(data->SaveRawCsv(PathOf("raw.csv"), 1), 1);
    lines = LinesOf(m_dir.Read("raw.csv"));
    // One row for each byte of the longer regions B: 0x80000 is 524,288.
    ASSERT_EQ(lines.size(), 524288u);
    EXPECT_EQ(lines[0], "11,12,13,14");
    EXPECT_EQ(Split(lines[262143], ",")[0], "21");
    EXPECT_EQ(Split(lines[262143], ",")[2], "23");
    // The regions A still have their commas after their end, so a row keeps four fields.
    EXPECT_EQ(lines[262144], ",31,,33");
    EXPECT_EQ(lines[524287], ",41,,43");
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::vector<std::string> fields = Split(lines[r], ",");
        ASSERT_EQ(fields.size(), 4u) << r;
        ASSERT_EQ(fields[0].empty(), r >= 262144) << r;
        ASSERT_EQ(fields[2].empty(), r >= 262144) << r;
    }
}

// Good files to spoil: decoded row r, column c holds (9r + 3c) mod the
// field's range, but in bytes two items share the later item's value, as in
// a file the Get writes; raw rows hold (r + c) mod 256, the regions A empty
// from 262,144 on.
std::vector<std::string> GoodDecodedLines() {
    auto data = Held();
    for (int c = 0; c < 112; ++c)
        for (int r = 0; r < 7344; ++r)
            data->ArrayOf(c)[static_cast<size_t>(r)] =
                static_cast<WORD>((r * 9 + 3 * c) % (IsTable(c) && r < 256 ? 256 : 65536));
    // The round trip makes shared entries agree. Entry 3712 of array 0 starts as 3712 * 9 =
    // 33,408, but entry 0 of array 1 holds 3 and is packed over it, so both read 3 afterwards.
    // Without this LoadCsv would refuse the "good" file.
    EXPECT_EQ(data->PackImage(), 1);
    EXPECT_EQ(data->UnpackImage(), 1);
    std::vector<std::string> lines(7344);
    for (int r = 0; r < 7344; ++r) {
        std::vector<std::string> fields(112);
        for (int c = 0; c < 112; ++c)
            fields[static_cast<size_t>(c)] = std::to_string(data->ArrayOf(c)[static_cast<size_t>(r)]);
        lines[static_cast<size_t>(r)] = JoinFields(fields);
    }
    return lines;
}

std::vector<std::string> GoodRawLines() {
    std::vector<std::string> lines(524288);
    for (int r = 0; r < 524288; ++r) {
        // Row 262,144 is a multiple of 256, so f(1) and f(3) give 1 and 3 and the line becomes
        // ",1,,3".
        const auto f = [r](int c) { return std::to_string((r + c) % 256); };
        lines[static_cast<size_t>(r)] =
            r < 262144 ? f(0) + "," + f(1) + "," + f(2) + "," + f(3) : "," + f(1) + ",," + f(3);
    }
    return lines;
}

// Changes one field of a line.
void SetField(std::string& line, size_t column, const std::string& text) {
    // The column counts from 0 and must exist in the line; the number of fields stays as it was.
    std::vector<std::string> fields = Split(line, ",");
    fields[column] = text;
    line = JoinFields(fields);
}

// Lines and SetField count from 0, the messages from 1: index 255 with column 56 + 52 = 108 is
// reported as row 256, column 109. Each bad file has one fault, so the message can be tied to it.
TEST_F(ShadingCode57Csv, BadFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        bool raw;
        // Gets a copy of the good lines that it may change freely.
        std::function<std::string(Lines&)> make;  // the file from good lines
        const char* message;                     // empty: the file loads
    } cases[] = {
        {"good", false, [](Lines& l) { return JoinLines(l); }, ""},
        {"largest values, LF line ends", false,
         [](Lines& l) {
             // The last entry a table covers, where 255 is the limit. None of the three fields set
             // here shares its flash bytes with another one, so the copies still agree.
             SetField(l[255], 52, "255");
             // One row past a table's 256 entries the limit is that of a word again.
             SetField(l[256], 24, "65535");
             SetField(l[9], 0, "65535");
             std::string text;
             // Lines that end in a bare LF must load as well as those with CR LF.
             for (const auto& line : l) text += line + "\n";
             return text;
         },
         ""},
        {"empty", false, [](Lines&) { return std::string(); }, "The file holds 0 rows; a shading file holds 7344."},
        {"a row short", false, [](Lines& l) { l.pop_back(); return JoinLines(l); }, "holds 7343 rows"},
        {"a row too many", false, [](Lines& l) { l.push_back(l[0]); return JoinLines(l); }, "more than 7344 rows"},
        {"111 columns", false, [](Lines& l) { l[4].resize(l[4].rfind(',')); return JoinLines(l); },
         "Row 5 holds 111 values; a row holds 112."},
        {"113 columns", false, [](Lines& l) { l[4] += ",0"; return JoinLines(l); }, "Row 5 holds more than 112"},
        {"not a number", false, [](Lines& l) { SetField(l[100], 5, "12a"); return JoinLines(l); },
         "Row 101, column 6: \"12a\" is not a number from 0 to 65535."},
        {"an empty field", false, [](Lines& l) { SetField(l[6], 2, ""); return JoinLines(l); }, "Row 7, column 3"},
        {"negative", false, [](Lines& l) { SetField(l[0], 0, "-1"); return JoinLines(l); }, "Row 1, column 1"},
        {"above 16 bits", false, [](Lines& l) { SetField(l[7343], 111, "65536"); return JoinLines(l); },
         "Row 7344, column 112: \"65536\" is not a number from 0 to 65535."},
        {"table entry above a byte", false, [](Lines& l) { SetField(l[255], 56 + 52, "256"); return JoinLines(l); },
         "Row 256, column 109: \"256\" is not a number from 0 to 255."},
        {"raw good", true, [](Lines& l) { return JoinLines(l); }, ""},
        {"raw above a byte", true, [](Lines& l) { SetField(l[524287], 3, "256"); return JoinLines(l); },
         "Row 524288, column 4: \"256\" is not a number from 0 to 255."},
        {"raw region A value past its end", true, [](Lines& l) { SetField(l[262144], 2, "7"); return JoinLines(l); },
         "Row 262145, column 3: \"7\" stands where a shading file holds no value."},
        {"raw region A empty before its end", true, [](Lines& l) { SetField(l[262143], 0, ""); return JoinLines(l); },
         "Row 262144, column 1: \"\" is not a number from 0 to 255."},
        {"raw two fields", true, [](Lines& l) { l[1000] = "1,2"; return JoinLines(l); },
         "Row 1001 holds 2 values; a row holds 4."},
        {"raw image too short", true, [](Lines& l) { l.pop_back(); return JoinLines(l); }, "holds 524287 rows"},
    };
    // Built once, because the raw file has over half a million lines; each case spoils its own
    // copy.
    const Lines goodDecoded = GoodDecodedLines();
    const Lines goodRaw = GoodRawLines();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = c.raw ? goodRaw : goodDecoded;
        const std::string path = m_dir.Write("in.csv", c.make(lines)).string();
        const bool loads = std::string(c.message).empty();
        // Raw files are large: the show-errors flag is tried on decoded ones.
        for (const BOOL show : c.raw ? std::vector<BOOL>{1} : std::vector<BOOL>{1, 0}) {
            auto data = Held();
            // Neither value is what an allocation leaves, so an untouched buffer can be told from
            // one that was cleared or filled again.
            FillArrays(*data, 0x5A5A);
            std::fill(data->m_image.begin(), data->m_image.end(), 0xA5);
            ScriptedMessages messages;
            // With the flag at 0 the same file must still be refused, but no message is scripted.
            if (!loads && show) messages.Expect(c.message);
            const BOOL result = c.raw ? data->LoadRawCsv(path, show) : data->LoadCsv(path, show);
            EXPECT_EQ(messages.pending(), 0u);
            ASSERT_EQ(result, loads ? 1 : 0);
            if (loads) {
                if (c.raw) {
                    // Row 262,143 of each column, and the last row of the regions B.
                    EXPECT_EQ(data->RegionOf(C::REGION_A1)[0x3FFFF], 0x3FFFF % 256);
                    EXPECT_EQ(data->RegionOf(C::REGION_A2)[0x3FFFF], (0x3FFFF + 2) % 256);
                    EXPECT_EQ(data->RegionOf(C::REGION_B2)[0x7FFFF], (0x7FFFF + 3) % 256);
                    // The fill value must be gone except where the file itself holds it. Each
                    // column runs evenly through all 256 values, so 0xA5 stands in one byte of
                    // 256: 1,024 times in each region A and 2,048 in each region B, 6,144 in all.
                    EXPECT_EQ(std::count(data->m_image.begin(), data->m_image.end(), 0xA5),
                              static_cast<long>(C::kImageSize / 256));
                } else {
                    const bool largest = std::string(c.name) != "good";
                    // Entry 9 of array 0 is 9 * 9 = 81 in the good file.
                    EXPECT_EQ(data->ArrayOf(0)[9], largest ? 65535 : 81);
                    // In the good file (2295 + 156) % 256 = 147; the next line gives 2304 + 72 =
                    // 2376, not reduced, because that row is past the table.
                    EXPECT_EQ(data->ArrayOf(52)[255], largest ? 255 : (255 * 9 + 156) % 256);
                    EXPECT_EQ(data->ArrayOf(24)[256], largest ? 65535 : 256 * 9 + 72);
                    // 66,087 + 333 = 66,420 exceeds 16 bits and wraps to 884. The array is a
                    // table, but at this row the word range applies.
                    EXPECT_EQ(data->ArrayOf(111)[7343], (7343 * 9 + 333) % 65536);
                    // The file has no row for this entry, so a load leaves it as it was.
                    EXPECT_EQ(data->ArrayOf(111)[7344], 0x5A5A);
                }
                continue;
            }
            // All 16,384 entries of each array and the whole image keep their fill, even when the
            // fault stands in the last row: a file is checked to its end before anything is taken
            // from it.
            for (int a = 0; a < 112; ++a)
                ASSERT_EQ(std::count(data->ArrayOf(a).begin(), data->ArrayOf(a).end(), 0x5A5A), 16384) << a;
            ASSERT_EQ(std::count(data->m_image.begin(), data->m_image.end(), 0xA5), static_cast<long>(C::kImageSize));
        }
    }
}

TEST_F(ShadingCode57Csv, WithoutTheFileOrTheBuffersNothingIsDone) {
    // A file that would load, so the missing buffers are the one reason for the refusal further
    // down.
    const std::string good = m_dir.Write("good.csv", JoinLines(GoodDecodedLines())).string();
    auto data = Held();
    FillArrays(*data, 0x5A5A);
    {
        ScriptedMessages messages;
        // One message for two calls: the second load has its flag at 0.
        messages.Expect("missing.csv");
        EXPECT_EQ(data->LoadCsv(PathOf("missing.csv"), 1), 0);
        EXPECT_EQ(data->LoadRawCsv(PathOf("missing.csv"), 0), 0);
        EXPECT_EQ(messages.pending(), 0u);
    }
    EXPECT_EQ(data->ArrayOf(0)[0], 0x5A5A);

    // Has no buffers, and a load does not allocate them on its own: it returns 0 and the object
    // stays empty. The saves must not create a file either.
    C bare;
    ScriptedMessages messages;
    EXPECT_EQ(bare.LoadCsv(good, 1), 0);
    EXPECT_EQ(bare.LoadRawCsv(good, 1), 0);
    EXPECT_EQ(bare.SaveCsv(PathOf("out.csv"), 1), 0);
    EXPECT_EQ(bare.SaveRawCsv(PathOf("out.csv"), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.csv")));
    EXPECT_TRUE(bare.m_image.empty());
    EXPECT_TRUE(bare.ArrayOf(0).empty());
}

TEST_F(ShadingCode57Csv, FailedSaveLeavesNoFileNorPartOfOne) {
    auto data = Held();
    const struct {
        const char* name;
        // A pointer to member lets both savers run through the same steps. The call needs the
        // parentheses around the object and the pointer, because a function call binds tighter
        // than the .* operator.
        BOOL (C::*save)(const std::string&, BOOL);
    } savers[] = {{"decoded", &C::SaveCsv}, {"raw", &C::SaveRawCsv}};
    for (const auto& s : savers) {
        SCOPED_TRACE(s.name);
        {
            ScriptedMessages messages;
            // The folder "gone" does not exist, so no file can be opened in it. The message comes
            // for the first call alone, whose flag is 1.
            messages.Expect("gone/out.csv");
            EXPECT_EQ(((*data).*s.save)(PathOf("gone/out.csv"), 1), 0);
            EXPECT_EQ(((*data).*s.save)(PathOf("gone/out.csv"), 0), 0);
            EXPECT_EQ(messages.pending(), 0u);
        }
        {
            // A folder stands at the name: written whole, then not renamed.
            std::filesystem::create_directory(PathOf("taken"));
            ScriptedMessages messages;
            // This message is expected although the flag is 0, so a failure at this late step is
            // reported regardless of it.
            messages.Expect("taken");
            EXPECT_EQ(((*data).*s.save)(PathOf("taken"), 0), 0);
            EXPECT_EQ(messages.pending(), 0u);
            // The folder is the single entry left, so the file written before the rename was
            // removed again.
            EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taken"});
            std::filesystem::remove(PathOf("taken"));
        }
    }
}

// ---- the Get over the whole road ----

class ShadingCode57Road : public ModelRoad {
protected:
    // Opens a scanner of model 57 with `image` in its flash shading area.
    bool OpenWith(const std::vector<BYTE>& image) {
        // A null scanner ends the set-up here; the test's ASSERT_TRUE then stops before anything
        // uses it.
        scanner = OpenProfile(57, info);
        if (!scanner) return false;
        // The image goes in through the flash write command itself, so the emulated flash is
        // filled by the same kind of traffic a Put uses.
        if (WriteFlashData(info.hostAdapterId, info.targetId, kAreaOnTheWire, C::kImageSize, image.data()) != 1)
            return false;
        // Drops the commands of opening and filling, so that what a test counts afterwards comes
        // from its own calls.
        WireLog::Get().Clear();
        return true;
    }
    // The flash reads sent since the log was cleared.
    static std::vector<WireCommand> FlashReads() {
        std::vector<WireCommand> reads;
        // The size is tested first, because callers read the 24-bit address from bytes 3 to 5 of
        // the command.
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 5 && c.cdb[0] == 0xE0 && c.cdb[2] == 0x96) reads.push_back(c);
        return reads;
    }

    // The low 24 bits of the family address 0x80820000, which is all the command's address field
    // can hold.
    static constexpr DWORD kAreaOnTheWire = 0x820000;
    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

// The value -1 counts as no override, while 0 is a real address and is taken. 8519680 is 0x820000
// in decimal.
TEST_F(ShadingCode57Road, InitTakesTheFamilyAddressUnlessTheDebugValueOverridesIt) {
    const struct {
        const char* debug;
        DWORD address;
    } cases[] = {{"", 0x80820000}, {"ShadingDataAddress=-1\n", 0x80820000}, {"ShadingDataAddress=0\n", 0},
                 {"ShadingDataAddress=8519680\n", 0x820000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug);
        WriteDorvik(c.debug);
        auto data = std::make_unique<C>();
        EXPECT_EQ(data->m_bRawData, 0);
        EXPECT_EQ(data->m_bReserved, 0);
        // Buffers and a debug flag are set up before Init, so the checks below show that Init
        // frees the one and clears the other.
        ASSERT_EQ(data->AllocBuffers(), 1);
        data->m_bDebug = 1;
        data->Init(&info);
        EXPECT_EQ(data->GetAddress(), c.address);
        EXPECT_EQ(data->m_pScanner, &info);
        // Init turns raw mode on, although a new object has it off; a test that wants the decoded
        // file must set the flag after Init.
        EXPECT_EQ(data->m_bRawData, 1);
        EXPECT_EQ(data->m_bDebug, 0);
        EXPECT_TRUE(data->m_image.empty());
        EXPECT_TRUE(data->ArrayOf(111).empty());
    }
}

TEST_F(ShadingCode57Road, GetReadsTheAreaIn256ByteBlocksAtItsLow24BitAddress) {
    const struct {
        const char* name;
        const char* debug;
        int raw;
    } cases[] = {
        {"raw file, default address", "", 1},
        {"decoded file, default address", "", 0},
        {"raw file, [Debug] address 0x820000", "ShadingDataAddress=8519680\n", 1},
    };
    const std::vector<BYTE> image = Noise(C::kImageSize, 61);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.debug);
        // The settings are written before the scanner is opened and before Init, which takes the
        // address from them.
        ASSERT_TRUE(OpenWith(image));
        C data;
        data.Init(&info);
        // Set after Init, which would put it back to 1.
        data.m_bRawData = c.raw;
        const std::string path = (Dir().path() / "get.csv").string();
        ASSERT_EQ(data.GetShadingDataFile(path), 1);
        // The object had no buffers before the Get, so it must have none after it.
        EXPECT_TRUE(data.m_image.empty());
        for (int a = 0; a < 112; ++a) ASSERT_TRUE(data.ArrayOf(a).empty()) << a;

        // Maintenance mode (operation mode 5), then 6144 reads in address order.
        const std::vector<WireCommand> all = WireLog::Get().Commands();
        // Finds the first command of these two codes, skipping whatever else went over the wire
        // before it.
        const auto firstVendor = std::find_if(all.begin(), all.end(), [](const WireCommand& w) {
            return w.cdb.size() > 2 && (w.cdb[0] == 0xE0 || w.cdb[0] == 0xE1);
        });
        ASSERT_NE(firstVendor, all.end());
        EXPECT_EQ(firstVendor->cdb[0], 0xE1);
        EXPECT_EQ(firstVendor->cdb[2], 0x45);
        EXPECT_EQ(firstVendor->dataOut, (std::vector<BYTE>{5, 0}));
        const std::vector<WireCommand> reads = FlashReads();
        // 0x180000 bytes in blocks of 256 make 6144 reads, with no block repeated.
        ASSERT_EQ(reads.size(), 6144u);
        for (size_t i = 0; i < reads.size(); ++i) {
            ASSERT_EQ(reads[i].dataLength, 256u) << i;
            // The last block lies at 0x820000 + 0x17FF00 = 0x99FF00. All three cases expect the
            // same addresses, because the top byte of 0x80820000 has no place in the command.
            ASSERT_EQ(be::Get24(reads[i].cdb.data() + 3), kAreaOnTheWire + 256 * i) << i;
        }

        auto loaded = Held();
        if (c.raw) {
            ASSERT_EQ(loaded->LoadRawCsv(path, 1), 1);
            EXPECT_TRUE(loaded->m_image == image);
        } else {
            ASSERT_EQ(loaded->LoadCsv(path, 1), 1);
            // The expected arrays come from unpacking the known image directly. Whole arrays can
            // be compared, since on both sides the entries past an item keep the allocation's
            // value.
            auto want = Held();
            want->m_image = image;
            ASSERT_EQ(want->UnpackImage(), 1);
            for (int a = 0; a < 112; ++a)
                ASSERT_TRUE(std::equal(want->ArrayOf(a).begin(), want->ArrayOf(a).end(), loaded->ArrayOf(a).begin()))
                    << a;
        }
        // Otherwise the next case could read this case's file and pass without having written one.
        std::filesystem::remove(path);
    }
}

TEST_F(ShadingCode57Road, ReadFailingHalfwayLeavesTheObjectAndTheFileAlone) {
    using Arm = void (*)(emu::FaultInjector&);
    const struct {
        const char* name;
        Arm arm;
    } faults[] = {
        {"refused", [](emu::FaultInjector& f) { f.CheckConditionOnPage(0xE0, 0x96, {.key = 4, .asc = 0x44}, 1); }},
        {"short", [](emu::FaultInjector& f) { f.ShortTransfer(100); }},
    };
    const std::vector<BYTE> image = Noise(C::kImageSize, 5);
    for (const auto& f : faults) {
        // The Get must put the object back as it found it, so it runs once on an object without
        // buffers and once on one with contents of its own.
        for (const bool holding : {false, true}) {
            SCOPED_TRACE(::testing::Message() << f.name << (holding ? ", buffers held" : ", no buffers"));
            WriteDorvik("");
            ASSERT_TRUE(OpenWith(image));
            C data;
            data.Init(&info);
            data.m_bRawData = 0;
            if (holding) {
                ASSERT_EQ(data.AllocBuffers(), 1);
                FillArrays(data, 0x1234);
                std::fill(data.m_image.begin(), data.m_image.end(), 0x5A);
            }
            // The fault is armed once 3000 blocks have been read.
            int reads = 0;
            emu::FaultInjector& injector = scanner->Faults();
            const Arm arm = f.arm;
            // Runs on each reply. The counter stands last in the condition, so only flash reads
            // advance it. The fault is set while the 3000th reply passes and therefore strikes the
            // 3001st read; the comparison with == arms it once.
            WireLog::Get().SetTamper([&reads, &injector, arm](WireReply& reply) {
                const auto& cdb = reply.command.cdb;
                if (cdb.size() > 2 && cdb[0] == 0xE0 && cdb[2] == 0x96 && ++reads == 3000) arm(injector);
            });
            messages->Expect("");
            const std::string path = (Dir().path() / "get.csv").string();
            EXPECT_EQ(data.GetShadingDataFile(path), 0);
            // The tamper holds references to locals of this round, such as the counter, so it must
            // be gone before they are.
            WireLog::Get().SetTamper(nullptr);
            // An armed fault must not carry over into the next round.
            scanner->Faults().Clear();

            // 3000 good reads and the failing one: the Get neither tries again nor goes on.
            EXPECT_EQ(FlashReads().size(), 3001u);
            EXPECT_FALSE(std::filesystem::exists(path));
            // The reservation must be given back on the error path too: by the object, by the
            // global flag and by the emulated scanner.
            EXPECT_EQ(data.m_bReserved, 0);
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            if (!holding) {
                EXPECT_TRUE(data.m_image.empty());
                for (int a = 0; a < 112; ++a) ASSERT_TRUE(data.ArrayOf(a).empty()) << a;
                continue;
            }
            ASSERT_EQ(data.m_image.size(), C::kImageSize);
            // By now 3000 blocks, or 768,000 bytes, had arrived, yet none of them shows in the
            // image the caller held.
            EXPECT_EQ(std::count(data.m_image.begin(), data.m_image.end(), 0x5A), static_cast<long>(C::kImageSize));
            for (int a = 0; a < 112; ++a)
                ASSERT_EQ(std::count(data.ArrayOf(a).begin(), data.ArrayOf(a).end(), 0x1234), 16384) << a;
            data.FreeBuffers();
        }
    }
}

// ---- copies of shared bytes in a decoded file ----

// Two entries of a decoded file over the same flash bytes, rows and columns
// counted from 1. `part` is the byte of the earlier entry (a word) that the
// later one (a table entry) shares, or "" when both are words over the same
// two bytes.
struct SharedBytes {
    const char* name;
    int earlierColumn, earlierRow;
    const char* part;
    int laterColumn, laterRow;
    DWORD offset;  // of the shared bytes in the image
};

// Row and column become offsets after taking 1 from each: column 8, row 7344 is array 7, entry
// 7343, at 0xCB00 + 0x395E = 0x1045E, and column 9, row 560 is array 8, entry 559, at 0x10000 +
// 0x45E. The rows take in the first and last shared places of a kind and both halves of the area.
const SharedBytes kShared[] = {
    {"run into the next run", 1, 3713, "", 2, 1, 0x01D00},
    {"run into the next group", 8, 6785, "", 9, 1, 0x10000},
    {"end of the reach into the next group", 8, 7344, "", 9, 560, 0x1045E},
    {"run under the first table, high byte", 24, 4737, "high", 25, 1, 0x2F000},
    {"run under the first table, low byte", 24, 4737, "low", 25, 2, 0x2F001},
    {"second half, run into the next run", 58, 3713, "", 59, 1, 0xC3A00},
    {"second half, run under the last table's last byte", 80, 5248, "low", 84, 256, 0xEF3FF},
};

WORD FieldOf(const std::vector<std::string>& lines, int row, int column) {
    // Row and column count from 1, as in the messages. The field must be a number: std::stoul
    // throws on an empty or wordy one.
    return static_cast<WORD>(std::stoul(Split(lines[static_cast<size_t>(row - 1)], ",")[static_cast<size_t>(column - 1)]));
}

void SetFieldOf(std::vector<std::string>& lines, int row, int column, unsigned value) {
    SetField(lines[static_cast<size_t>(row - 1)], static_cast<size_t>(column - 1), std::to_string(value));
}

// Builds the expected text from the edited values, earlier place first. For a table it names the
// byte and not the word: with 0x1234 in the earlier entry, "high" gives 18 and "low" gives 52.
std::string DisagreementOf(const SharedBytes& s, WORD earlier, WORD later) {
    const std::string places = "row " + std::to_string(s.earlierRow) + ", column " + std::to_string(s.earlierColumn) +
                               " and row " + std::to_string(s.laterRow) + ", column " + std::to_string(s.laterColumn);
    // An empty part means that both are words. The sentence then opens with the place itself, so
    // its small "r" is replaced by a capital.
    if (*s.part == 0)
        return "R" + places.substr(1) + " hold the same flash bytes but differ: " + std::to_string(earlier) + " and " +
               std::to_string(later) + ".";
    const unsigned byte = std::string(s.part) == "high" ? earlier >> 8 : earlier & 0xFFu;
    return std::string("The ") + s.part + " byte of " + places + " hold the same flash byte but differ: " +
           std::to_string(byte) + " and " + std::to_string(later) + ".";
}

// For each shared place the test edits the earlier copy, then the later one, then both alike. Only
// the last file may load, since otherwise a pack would silently drop the edit of the earlier copy.
TEST_F(ShadingCode57Csv, DecodedFileWhoseCopiesOfSharedBytesDifferIsRefused) {
    auto got = Held();
    got->m_image = Noise(C::kImageSize, 77);
    ASSERT_EQ(got->UnpackImage(), 1);
    ASSERT_EQ(got->SaveCsv(PathOf("got.csv"), 1), 1);
    const std::vector<std::string> lines = LinesOf(m_dir.Read("got.csv"));
    {
        // As the Get wrote it the file loads: its copies agree.
        auto data = Held();
        ScriptedMessages messages;
        ASSERT_EQ(data->LoadCsv(PathOf("got.csv"), 1), 1);
        for (int a = 0; a < 112; ++a)
            ASSERT_TRUE(std::equal(got->ArrayOf(a).begin(), got->ArrayOf(a).begin() + 7344, data->ArrayOf(a).begin()))
                << a;
    }
    const std::string path = PathOf("edited.csv");
    for (const SharedBytes& s : kShared) {
        SCOPED_TRACE(s.name);
        const bool words = *s.part == 0;
        const bool high = std::string(s.part) == "high";
        const WORD earlier = FieldOf(lines, s.earlierRow, s.earlierColumn);
        const WORD later = FieldOf(lines, s.laterRow, s.laterColumn);
        // Makes sure that the table of places is right: before any edit the two fields must hold
        // the same bytes.
        ASSERT_EQ(words ? earlier : high ? earlier >> 8 : earlier & 0xFF, later);

        // One copy edited, either of them: refused, both places named, nothing taken.
        for (const bool editEarlier : {true, false}) {
            SCOPED_TRACE(editEarlier ? "earlier copy edited" : "later copy edited");
            std::vector<std::string> edited = lines;
            // Flipping a low bit makes the copies differ whatever the noise holds, and a table
            // entry stays within 255, so the range check cannot be what refuses the file. With
            // "high" or "low" only the shared byte changes; its neighbour may be shared with
            // another table entry, and that pair must still agree.
            const WORD e = editEarlier ? static_cast<WORD>(earlier ^ (words ? 0x0101 : high ? 0x0100 : 0x0001)) : earlier;
            const WORD l = editEarlier ? later : static_cast<WORD>(later ^ (words ? 0x0101 : 0x0001));
            SetFieldOf(edited, s.earlierRow, s.earlierColumn, e);
            SetFieldOf(edited, s.laterRow, s.laterColumn, l);
            m_dir.Write("edited.csv", JoinLines(edited));
            for (const BOOL show : {1, 0}) {
                auto data = Held();
                FillArrays(*data, 0x5A5A);
                ScriptedMessages messages;
                // The text carries the path, both places and both values, so nothing but the
                // intended pair can satisfy it.
                if (show) messages.Expect(path + "\n" + DisagreementOf(s, e, l) + " Nothing was loaded.");
                EXPECT_EQ(data->LoadCsv(path, show), 0);
                EXPECT_EQ(messages.pending(), 0u);
                for (int a = 0; a < 112; ++a)
                    ASSERT_EQ(std::count(data->ArrayOf(a).begin(), data->ArrayOf(a).end(), 0x5A5A), 16384) << a;
            }
        }

        // Both copies edited alike: loaded, and the pack writes the edit.
        std::vector<std::string> edited = lines;
        const BYTE value = 0x5A;
        // Only the shared byte is replaced. The other byte of the word keeps its value, because in
        // these rows it lies under a neighbouring table entry that is not edited.
        const WORD e = words ? 0x1234 : high ? static_cast<WORD>((value << 8) | (earlier & 0xFF))
                                             : static_cast<WORD>((earlier & 0xFF00) | value);
        const WORD l = words ? 0x1234 : value;
        SetFieldOf(edited, s.earlierRow, s.earlierColumn, e);
        SetFieldOf(edited, s.laterRow, s.laterColumn, l);
        m_dir.Write("edited.csv", JoinLines(edited));
        auto data = Held();
        ASSERT_EQ(data->LoadCsv(path, 1), 1);
        EXPECT_EQ(data->ArrayOf(s.earlierColumn - 1)[static_cast<size_t>(s.earlierRow - 1)], e);
        EXPECT_EQ(data->ArrayOf(s.laterColumn - 1)[static_cast<size_t>(s.laterRow - 1)], l);
        // The pack shows that the accepted edit reaches the image, whichever of the two copies is
        // written last.
        ASSERT_EQ(data->PackImage(), 1);
        if (words) {
            EXPECT_EQ(Be16(data->m_image, s.offset), 0x1234);
        } else {
            EXPECT_EQ(data->m_image[s.offset], value);
        }
    }
}

TEST_F(ShadingCode57Road, PutOfAFileWhoseCopiesDifferWritesNothing) {
    const std::vector<BYTE> image = Noise(C::kImageSize, 83);
    ASSERT_TRUE(OpenWith(image));
    C data;
    data.Init(&info);
    data.m_bRawData = 0;
    const std::string path = (Dir().path() / "get.csv").string();
    // The Get supplies a file whose copies agree, so the later edit is the one cause of the
    // refusal.
    ASSERT_EQ(data.GetShadingDataFile(path), 1);
    std::vector<std::string> lines = LinesOf(Dir().Read("get.csv"));
    // Reads back over the wire and not from the object, so it sees what the flash really holds.
    // These reads also enter the log, but anyWrite does not look for them.
    const auto flashWord = [&](DWORD offset) {
        std::vector<BYTE> bytes(2);
        EXPECT_EQ(ReadFlashData(info.hostAdapterId, info.targetId, kAreaOnTheWire + offset, 2, bytes.data()), 1);
        return Be16(bytes, 0);
    };
    const auto anyWrite = [] {
        for (const WireCommand& c : WireLog::Get().Commands()) {
            if (c.cdb.size() > 5 && c.cdb[0] == 0xE1 && c.cdb[2] == 0xA9) return true;
            if (!c.cdb.empty() && c.cdb[0] == 0x16) return true;  // a reservation for the writes
        }
        return false;
    };

    // Entry 3713 of column 1 edited, entry 1 of column 2 (the same bytes) not.
    const WORD read = FieldOf(lines, 1, 2);
    // Flips one bit in each byte of the word, so the edit differs from the old value whatever the
    // noise held.
    SetFieldOf(lines, 3713, 1, read ^ 0x0101u);
    Dir().Write("get.csv", JoinLines(lines));
    // The log still holds the Get's commands, which anyWrite must not take for those of the Put.
    WireLog::Get().Clear();
    messages->Expect("Row 3713, column 1 and row 1, column 2 hold the same flash bytes but differ");
    EXPECT_EQ(data.PutShadingDataFile(path), 0);
    // The file is refused before the scanner is touched: neither a write nor a reservation may
    // have gone out.
    EXPECT_FALSE(anyWrite());
    EXPECT_EQ(data.m_bReserved, 0);
    EXPECT_EQ(flashWord(0x1D00), Be16(image, 0x1D00));

    // The second copy edited alike: the Put writes the edit.
    SetFieldOf(lines, 1, 2, read ^ 0x0101u);
    Dir().Write("get.csv", JoinLines(lines));
    WireLog::Get().Clear();
    EXPECT_EQ(data.PutShadingDataFile(path), 1);
    EXPECT_TRUE(anyWrite());
    // Now the edit must arrive, which also shows that anyWrite can see a write and that the
    // earlier check was not empty.
    EXPECT_EQ(flashWord(0x1D00), read ^ 0x0101u);
    // The word just before the shared ones belongs to the first run alone and must come through
    // the Put unchanged.
    EXPECT_EQ(flashWord(0x1CFE), Be16(image, 0x1CFE));
}

}  // namespace

}  // namespace shading_code57_test
