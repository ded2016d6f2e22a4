// The code-40 family's object: both image layouts decoded and packed back,
// the parameter blocks, the revision's helpers, the CSV files, and the
// reads of the flash shading area over the whole road to emulated scanners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingDataCode40.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_code40_test {
namespace {

using C = CShadingDataCode40;

// The seed is fixed, so each run of a test sees the same bytes. mt19937's sequence is set by the
// standard, and the cast keeps the low 8 bits of each draw.
std::vector<BYTE> Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// Writes the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12. The
// image words that hold three 10-bit values are stored this way.
void PutLe32(BYTE* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A scanner-information record of the model; the OEM product of code 41
// carries parameter blocks without asking the scanner.
struct Model {
    explicit Model(BYTE code, const char* product = "") {
        // The product name counts as well as the code, because together they decide whether the
        // object carries parameter blocks. snprintf cuts a name that is too long and still ends it
        // with a zero.
        info.modelCode = code;
        std::snprintf(info.productName, sizeof(info.productName), "%s", product);
    }
    CScannerInfo info;
};

// The object keeps a pointer to model.info, so the Model has to outlive what is returned. A failed
// allocation is reported here, but the object is still handed back.
std::unique_ptr<C> Allocated(Model& model) {
    auto data = std::make_unique<C>();
    data->m_pScanner = &model.info;
    EXPECT_EQ(data->AllocBuffers(), 1);
    return data;
}

// The packed runs of each layout as written out here from the layout
// tables: image offset and byte length.
struct Span {
    DWORD offset, bytes;
};
// Gives 32 runs: four planes of 0x10000 bytes, two sides of 0x7000 and four colours of 0x1C00. A
// 300-dpi run of 3456 bytes is 864 words or 2592 values; a 600-dpi run of 6912 bytes is 1728 words
// or 5184 values. Both are shorter than the 7168 bytes set aside per colour, so a gap follows each
// run.
std::vector<Span> Runs40() {
    std::vector<Span> runs;
    for (DWORD plane = 0; plane < 4; ++plane)
        for (DWORD side = 0; side < 2; ++side)
            for (DWORD colour = 0; colour < 4; ++colour)
                runs.push_back({plane * 0x10000 + side * 0x7000 + colour * 0x1C00, plane % 2 ? 6912u : 3456u});
    return runs;
}
// Here the pieces differ in size: a 300-dpi piece takes 0x8000 bytes and a 600-dpi piece 0x10000,
// hence the list of start offsets. Each group of four pieces holds 300 front, 300 back, 600 front
// and 600 back.
std::vector<Span> Runs45() {
    const DWORD pieces[16] = {0x00000, 0x08000, 0x10000, 0x20000, 0x30000, 0x38000, 0x40000, 0x50000,
                              0x60000, 0x68000, 0x70000, 0x80000, 0x90000, 0x98000, 0xA0000, 0xB0000};
    std::vector<Span> runs;
    for (int k = 0; k < 16; ++k) {
        const bool is600 = k % 4 >= 2;
        // A colour is split into two runs that lie back to back. At 300 dpi each run has 648 words
        // or 1944 values, so a line holds 3888; at 600 dpi each has 1296 words or 3888 values, so
        // a line holds 7776.
        for (DWORD colour = 0; colour < 4; ++colour)
            for (DWORD second = 0; second < 2; ++second) {
                const DWORD bytes = is600 ? 5184 : 2592;
                runs.push_back({pieces[k] + colour * (is600 ? 0x3000 : 0x1800) + second * bytes, bytes});
            }
    }
    return runs;
}
// The two sides of a plane end at 0xE000, and their 512-byte tables follow at 0xF400 and 0xF600.
// For plane 2, back, that gives 0x20000 + 0xF400 + 0x200 = 0x2F600.
std::vector<Span> Tables40() {
    std::vector<Span> tables;
    for (DWORD plane = 0; plane < 4; ++plane)
        for (DWORD side = 0; side < 2; ++side) tables.push_back({plane * 0x10000 + 0xF400 + side * 0x200, 512});
    return tables;
}
// Only the first run of a piece starts on a multiple of 0x8000, so the filter yields one table per
// piece, 16 in total. The run length then tells the resolution: the table lies 0xF000 into a
// 600-dpi piece and 0x7000 into a 300-dpi one.
std::vector<Span> Tables45() {
    std::vector<Span> tables;
    for (const Span& run : Runs45())
        if (run.offset % 0x8000 == 0) tables.push_back({run.offset + (run.bytes == 5184 ? 0xF000u : 0x7000u), 512});
    return tables;
}

// A word's three fields are not neighbours in the array. The low field goes to the word's own
// index, the middle one a stretch further on and the high one two stretches further on.
TEST(ShadingCode40Layout, UnpackPutsEachFieldOfAWordInItsStretch) {
    const struct {
        const char* name;
        BYTE code;
        DWORD runOffset;  // image offset of the run
        DWORD stretch;    // values per 10-bit field of the run
        int array;
        // Where the run's values begin in the array. It is 0 for a first run; the second run of a
        // 45/46 colour starts after the three stretches of the first, at 3 * 648 = 1944 or 3 *
        // 1296 = 3888.
        size_t firstEntry;
        DWORD word;  // word index within the run
    } cases[] = {
        {"40 factory 300 front red, word 5", 41, 0x0000, 864, C::SideArray(C::FACTORY_300_FRONT, C::RED), 0, 5},
        {"40 factory 600 back green, word 0", 41, 0x10000 + 0x7000 + 0x1C00, 1728,
         C::SideArray(C::FACTORY_600_BACK, C::GREEN), 0, 0},
        {"40 user 600 back fourth, last word", 41, 0x30000 + 0x7000 + 0x5400, 1728,
         C::SideArray(C::USER_600_BACK, C::FOURTH), 0, 1727},
        {"45 factory 300 front red, second run", 45, 0xA20, 648, C::SideArray(C::FACTORY_300_FRONT, C::RED), 1944, 0},
        {"45 user extra 600 back blue, second run, last word", 45, 0xB0000 + 0x6000 + 0x1440, 1296,
         C::SideArray(C::USER_EXTRA_600_BACK, C::BLUE), 3888, 1295},
        {"45 user 300 back fourth, first run", 45, 0x68000 + 0x4800, 648, C::SideArray(C::USER_300_BACK, C::FOURTH),
         0, 647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model(c.code, c.code == 41 ? "BV-6540" : "QV-6750");
        auto data = Allocated(model);
        // Allocation leaves the image at 0xFF, which would decode to non-zero values all over.
        // From a zero image only the planted word can show up in the arrays.
        std::fill(data->Image().begin(), data->Image().end(), BYTE{0});
        // Three distinct values and both unused bits set.
        PutLe32(data->Image().data() + c.runOffset + 4 * c.word, 0xC0000000u | (1023u << 20) | (512u << 10) | 1u);
        ASSERT_EQ(c.code == 45 ? data->UnpackImage45() : data->UnpackImage(), 1);
        const auto array = data->ArrayOf(c.array);
        // For the first case this is entry 5, so 1, 512 and 1023 are expected at 5, 869 and 1733.
        // For the last word of the extra 600-dpi back run it is 3888 + 1295 = 5183, and the high
        // field lands on 7775, the end of the line.
        const size_t at = c.firstEntry + c.word;
        EXPECT_EQ(array[at], 1);
        EXPECT_EQ(array[at + c.stretch], 512);
        EXPECT_EQ(array[at + 2 * c.stretch], 1023);
        // Exactly three entries may differ from zero. This catches a value written twice, and bits
        // 30-31 leaking into some other entry.
        EXPECT_EQ(std::count(array.begin(), array.end(), WORD{0}), static_cast<long>(array.size()) - 3);
    }
}

// One table byte is planted at a time, at the first or the last position of a table, to pin both
// ends of the 512-byte range and the side it belongs to.
TEST(ShadingCode40Layout, TablesAreWidenedIntoTheirSide) {
    const struct {
        BYTE code;
        DWORD offset;
        int array;
        size_t entry;
    } cases[] = {
        {41, 0x0F400, C::SideArray(C::FACTORY_300_FRONT, C::TABLE), 0},
        {41, 0x2F600 + 511, C::SideArray(C::USER_300_BACK, C::TABLE), 511},
        {45, 0x97000, C::SideArray(C::USER_EXTRA_300_FRONT, C::TABLE), 0},
        {45, 0x5F000 + 511, C::SideArray(C::FACTORY_EXTRA_600_BACK, C::TABLE), 511},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Model model(c.code, c.code == 41 ? "BV-6540" : "QV-6750");
        auto data = Allocated(model);
        std::fill(data->Image().begin(), data->Image().end(), BYTE{0});
        data->Image()[c.offset] = 0xC3;
        ASSERT_EQ(c.code == 45 ? data->UnpackImage45() : data->UnpackImage(), 1);
        // The byte is widened without its sign: 0xC3 has to arrive as 195, not as a negative value
        // stretched to 16 bits.
        EXPECT_EQ(data->ArrayOf(c.array)[c.entry], 0xC3);
        // Goes through the whole set of arrays, so a byte that also reached another side or a
        // colour array would be noticed. The target array keeps 16383 zeros, the others 16384.
        for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a) {
            const auto array = data->ArrayOf(a);
            EXPECT_EQ(std::count(array.begin(), array.end(), WORD{0}), a == c.array ? 16383 : 16384) << a;
        }
    }
}

// Unpacks noise, wipes the image and packs it again. The expected image is put together from the
// run and table lists above and not from the class, so an error made alike in unpacking and
// packing still shows.
TEST(ShadingCode40Layout, PackGivesBackEveryByteTheLayoutCarries) {
    const struct {
        const char* name;
        BYTE code;
        std::vector<Span> runs, tables;
    } layouts[] = {{"codes 40, 41", 41, Runs40(), Tables40()}, {"codes 45, 46", 45, Runs45(), Tables45()}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        Model model(l.code, l.code == 41 ? "BV-6540" : "QV-6750");
        auto data = Allocated(model);
        // Noise also keeps the runs clear of the rule that a field of nothing but zeros and full
        // values is left erased, which has its own test.
        const auto image = Noise(data->Image().size(), l.code);
        std::copy(image.begin(), image.end(), data->Image().begin());
        ASSERT_EQ(l.code == 45 ? data->UnpackImage45() : data->UnpackImage(), 1);
        // As after allocation: what no field covers stays 0xFF.
        std::fill(data->Image().begin(), data->Image().end(), BYTE{0xFF});
        ASSERT_EQ(l.code == 45 ? data->PackImage45() : data->PackImage(), 1);

        // Starts as an erased image, so a byte that packing writes into a gap between runs or
        // tables makes the comparison fail.
        std::vector<BYTE> want(image.size(), 0xFF);
        for (const Span& run : l.runs) {
            std::copy_n(image.begin() + run.offset, run.bytes, want.begin() + run.offset);
            // Byte 3 of a little-endian word holds bits 24-31, and masking it with 0x3F clears the
            // top two: 0xFF becomes 0x3F.
            for (DWORD w = 0; w < run.bytes; w += 4) want[run.offset + w + 3] &= 0x3F;  // bits 30-31 are not kept
        }
        for (const Span& table : l.tables) std::copy_n(image.begin() + table.offset, 512, want.begin() + table.offset);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), data->Image().begin(), data->Image().end()));
    }
}

// Packing looks at more than the values it writes. An entry past the line decides whether the
// field counts as empty, although that entry itself has no place in the 3456 bytes.
TEST(ShadingCode40Layout, AFieldOfOnlyZerosAndFullValuesIsLeftErased) {
    const struct {
        const char* name;
        WORD lastValue;  // entry 3455, past the 2592 values of the line
        bool erased;
    } cases[] = {{"zeros and 1023 throughout", 1023, true}, {"one other value past the line", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model(41, "BV-6540");
        auto data = Allocated(model);
        auto red = data->ArrayOf(C::SideArray(C::FACTORY_300_FRONT, C::RED));
        // The first stretch of 864 entries supplies the low field of each word and the next two
        // supply the middle and high fields. Each word therefore packs as 0, 1023, 1023.
        for (size_t i = 0; i < 3456; ++i) red[i] = i < 864 ? 0 : 1023;
        red[3455] = c.lastValue;
        // Zeroing the image first proves that packing itself writes the 0xFF bytes; a field that
        // was merely skipped would stay zero.
        std::fill(data->Image().begin(), data->Image().end(), BYTE{0});
        ASSERT_EQ(data->PackImage(), 1);
        const auto field = data->Image().subspan(0, 3456);
        EXPECT_EQ(std::count(field.begin(), field.end(), BYTE{0xFF}) == 3456, c.erased);
        if (!c.erased) {
            // The word is 0x3FFFFC00, stored as 00 FC FF 3F. Reading those four bytes big-endian
            // gives the number compared here.
            EXPECT_EQ(be::Get32(field.data()), 0x00FCFF3Fu);  // 0 | 1023 << 10 | 1023 << 20, little-endian
        }
    }
}

// Covers two preconditions: the buffers must have been allocated, and the image held must have the
// size of the layout the called operation works on.
TEST(ShadingCode40Layout, OperationsRefuseWithoutTheirBuffers) {
    Model model(45, "QV-6750");
    C data;
    data.m_pScanner = &model.info;
    // The six operations share one signature, so a list of member pointers is enough to call each
    // on an object that never had its buffers allocated.
    for (auto op : {&C::UnpackImage, &C::UnpackImage45, &C::UnpackForRevise, &C::UnpackForRevise45, &C::PackImage,
                    &C::PackImage45})
        EXPECT_EQ((data.*op)(), 0);
    // This one has no result to check; with an empty image it simply has to return without
    // touching memory.
    data.CopyFactoryToUser();
    EXPECT_EQ(data.CheckReviseComplete(), 1);  // no arrays held, none looked at
    // A 45/46 image is no 40/41 image, nor the other way round.
    auto held = Allocated(model);
    EXPECT_EQ(held->UnpackImage(), 0);
    EXPECT_EQ(held->PackImage(), 0);
    EXPECT_EQ(held->UnpackImage45(), 1);
    Model small(41, "BV-6540");
    auto held40 = Allocated(small);
    EXPECT_EQ(held40->UnpackImage45(), 0);
    EXPECT_EQ(held40->PackImage45(), 0);
    // Sixteen input bytes are four words, which carry twelve values. The three calls below differ
    // in one thing at a time: an output too short, a field too wide, and the exact fit that must
    // be accepted.
    std::vector<WORD> out(10);
    const std::vector<BYTE> in(16, 0);
    EXPECT_EQ(C::UnpackBitFields(12, in, out, 10), 0);  // 4 words of 3 stretches of 4 need 12 entries
    std::vector<WORD> fits(12);
    EXPECT_EQ(C::UnpackBitFields(12, in, fits, 11), 0);  // three fields of 11 bits do not fit a word
    EXPECT_EQ(C::UnpackBitFields(12, in, fits, 10), 1);
}

// No scanner is open here, so whether the parameter blocks exist has to be settled from the
// information record alone for these three models.
TEST(ShadingCode40Layout, AllocationFillsAndReuses) {
    const struct {
        BYTE code;
        const char* product;
        size_t imageSize;
        bool paramBlocks;
    } cases[] = {{41, "BV-6540", 0x40000, true}, {40, "BV-6440", 0x40000, true}, {45, "QV-6750", 0xC0000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        Model model(c.code, c.product);
        auto data = Allocated(model);
        ASSERT_EQ(data->Image().size(), c.imageSize);
        EXPECT_TRUE(std::all_of(data->Image().begin(), data->Image().end(), [](BYTE b) { return b == 0xFF; }));
        for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a) ASSERT_EQ(data->ArrayOf(a).size(), 16384u);
        // A block has 46 words, the first 92 bytes of a table. Without blocks the span is empty,
        // so callers can tell by its size.
        for (int b = 0; b < 4; ++b) EXPECT_EQ(data->ParamBlockOf(b).size(), c.paramBlocks ? 46u : 0u);
        // Reused and cleared again.
        const WORD* before = data->ArrayOf(7).data();
        // Marks one array entry and one image byte, so the second allocation has something to
        // clear. The unchanged pointer shows that the memory is kept, while the contents go back
        // to 0 and 0xFF.
        data->ArrayOf(7)[3] = 9;
        data->Image()[5] = 0;
        ASSERT_EQ(data->AllocBuffers(), 1);
        EXPECT_EQ(data->ArrayOf(7).data(), before);
        EXPECT_EQ(data->ArrayOf(7)[3], 0);
        EXPECT_EQ(data->Image()[5], 0xFF);
        // After freeing, the accessors give empty spans instead of pointing at released memory,
        // which lets the other operations notice that nothing is held.
        data->FreeBuffers();
        EXPECT_TRUE(data->Image().empty());
        EXPECT_TRUE(data->ArrayOf(103).empty());
        EXPECT_TRUE(data->ParamBlockOf(0).empty());
    }
}

// A revision starts from the user half: its arrays and its four parameter blocks are filled, while
// the factory arrays keep the zeros from allocation.
TEST(ShadingCode40Layout, RevisionUnpackFillsTheUserSetsAndTheParameterBlocks) {
    Model model(41, "BV-6540");
    auto data = Allocated(model);
    auto image = Noise(C::kImageSize40, 9);
    // The user 300-dpi front table: version 7, then 0xAB throughout the block.
    std::fill_n(image.begin() + 0x2F400, 92, BYTE{0xAB});
    // Parameter words are big-endian, unlike the packed value words: 00 07 must read as 7, where
    // the other order would give 0x0700.
    image[0x2F400] = 0x00;
    image[0x2F401] = 0x07;
    std::copy(image.begin(), image.end(), data->Image().begin());
    ASSERT_EQ(data->UnpackForRevise(), 1);
    const auto block = data->ParamBlockOf(0);
    EXPECT_EQ(block[0], 7);
    // Word indices of the block that are not taken over. Their bytes in the image are 0xAB like
    // the rest, so a 0 in the block shows that they were skipped and not just read as zero.
    const std::vector<size_t> unused = {3, 7, 11, 15, 19, 22, 23, 25, 26, 27, 31, 32, 33, 34, 35};
    for (size_t k = 1; k < 46; ++k) {
        const bool isUnused = std::find(unused.begin(), unused.end(), k) != unused.end();
        EXPECT_EQ(block[k], isUnused ? 0 : 0xABAB) << k;
    }
    // The user 600-dpi back block comes from its own table.
    EXPECT_EQ(data->ParamBlockOf(3)[45], image[0x3F600 + 90] * 256 + image[0x3F600 + 91]);
    // The factory sets are not touched.
    const auto factory = data->ArrayOf(C::SideArray(C::FACTORY_600_FRONT, C::RED));
    // The image is noise, so decoding the factory set would have left non-zero values here.
    EXPECT_EQ(std::count(factory.begin(), factory.end(), WORD{0}), 16384);
    // The user table is decoded as well as the blocks; its last byte lies at 0x3F600 + 511 =
    // 0x3F7FF.
    EXPECT_EQ(data->ArrayOf(C::SideArray(C::USER_600_BACK, C::TABLE))[511], image[0x3F7FF]);
}

// In both layouts the factory part is the first half of the image and the user part the second, so
// the copy is one stretch of half the image's size.
TEST(ShadingCode40Layout, FactoryCopyCoversTheLayoutsFactoryPart) {
    const struct {
        BYTE code;
        DWORD length, to, size;
    } cases[] = {{41, 0x20000, 0x20000, 0x40000}, {45, 0x60000, 0x60000, 0xC0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        Model model(c.code, c.code == 41 ? "BV-6540" : "QV-6750");
        auto data = Allocated(model);
        const auto image = Noise(c.size, 4);
        std::copy(image.begin(), image.end(), data->Image().begin());
        data->CopyFactoryToUser();
        const auto got = data->Image();
        // The source half has to come through unchanged; a copy in the wrong direction would
        // overwrite it with user data.
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + c.to, got.begin()));
        // The whole factory half, the extra 600-dpi pieces of codes 45, 46 included.
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + c.length, got.begin() + c.to));
        // Checks the table of cases itself: the copied stretch ends exactly at the end of the
        // image, so the comparisons leave no user byte out.
        EXPECT_EQ(c.to + c.length, got.size());
    }
}

// Plants a single zero on either side of each limit. Codes 40 and 41 look at 2592 entries at 300
// dpi and 5184 at 600 dpi. With code 45 the 600-dpi limit is 7344, short of the 7776 values of the
// line.
TEST(ShadingCode40Layout, RevisionCheckLooksAtTheRevisedPartOnly) {
    const struct {
        const char* name;
        BYTE code;
        int side, colour;
        size_t entry;  // the one zero entry, or none
        BOOL want;
    } cases[] = {
        {"no zero", 41, C::USER_300_FRONT, C::RED, 16384, 1},
        {"300 front red, last looked at", 41, C::USER_300_FRONT, C::RED, 2591, 0},
        {"300 back blue, past the half", 41, C::USER_300_BACK, C::BLUE, 2592, 1},
        {"600 back green, last looked at", 41, C::USER_600_BACK, C::GREEN, 5183, 0},
        {"fourth array", 41, C::USER_600_FRONT, C::FOURTH, 0, 1},
        {"factory array", 41, C::FACTORY_600_FRONT, C::RED, 0, 1},
        {"45: 600 front red at 7343", 45, C::USER_600_FRONT, C::RED, 7343, 0},
        {"45: 600 front red at 7344", 45, C::USER_600_FRONT, C::RED, 7344, 1},
        {"45: 300 back green at 3671", 45, C::USER_300_BACK, C::GREEN, 3671, 0},
        {"45: extra set", 45, C::USER_EXTRA_300_FRONT, C::RED, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model(c.code, c.code == 41 ? "BV-6540" : "QV-6750");
        auto data = Allocated(model);
        // With 1 in each entry of each array, the planted zero is the only thing that can make the
        // check answer 0. Freshly allocated arrays are all zero and would hide which entry was
        // looked at.
        for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a)
            std::fill(data->ArrayOf(a).begin(), data->ArrayOf(a).end(), WORD{1});
        // 16384 is one past the last index and stands for no zero at all, so it must not be used
        // to index the array.
        if (c.entry < 16384) data->ArrayOf(C::SideArray(c.side, c.colour))[c.entry] = 0;
        EXPECT_EQ(data->CheckReviseComplete(), c.want);
    }
}

// ---- CSV files

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    // Text that ends with the separator yields an empty last part: "a\r\nb\r\n" gives "a", "b" and
    // "". The separator must not be empty, or the loop would never advance.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

using Rows = std::vector<std::vector<std::string>>;

std::string Join(const Rows& rows) {
    std::string text;
    for (const auto& row : rows) {
        // The comma goes in front of each value but the first, so a row never ends with one. A
        // single empty field still counts as a field.
        for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
        text += "\r\n";
    }
    return text;
}

// Row r, column c holds (r + 7c) mod the column's range.
Rows GoodRows(int rows, int columns, const std::function<bool(int)>& isTable) {
    // The remainders keep each value inside its column's range, so the rows form a valid file
    // until a test case spoils them.
    Rows out(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) out[r][c] = std::to_string((r + 7 * c) % (isTable(c) ? 256 : 1024));
    return out;
}

class ShadingCode40Csv : public ::testing::Test {
protected:
    // Only builds the path. Whether the file exists is left to the caller, so it serves for
    // missing files as well as for ones still to be saved.
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }
    TempDir m_dir;
};

// The decoded columns in file order, written out here by name.
std::vector<int> FileOrder40() {
    // The 32 colour columns come first, four per side, and the 8 tables follow as columns 32 to
    // 39. The inner loop relies on RED to FOURTH being consecutive.
    const int sides[8] = {C::FACTORY_300_FRONT, C::FACTORY_300_BACK, C::FACTORY_600_FRONT, C::FACTORY_600_BACK,
                          C::USER_300_FRONT,    C::USER_300_BACK,    C::USER_600_FRONT,    C::USER_600_BACK};
    std::vector<int> order;
    for (const int side : sides)
        for (int colour = C::RED; colour <= C::FOURTH; ++colour) order.push_back(C::SideArray(side, colour));
    for (const int side : sides) order.push_back(C::SideArray(side, C::TABLE));
    return order;
}
std::vector<int> FileOrder45() {
    // Unlike the 40/41 file, each side's table directly follows its four colours. That makes 80
    // columns with a table in every fifth one, and relies on TABLE coming right after FOURTH.
    const int sides[16] = {C::FACTORY_300_FRONT,      C::FACTORY_300_BACK,      C::FACTORY_600_FRONT,
                           C::FACTORY_600_BACK,       C::FACTORY_EXTRA_300_FRONT, C::FACTORY_EXTRA_300_BACK,
                           C::FACTORY_EXTRA_600_FRONT, C::FACTORY_EXTRA_600_BACK, C::USER_300_FRONT,
                           C::USER_300_BACK,          C::USER_600_FRONT,         C::USER_600_BACK,
                           C::USER_EXTRA_300_FRONT,   C::USER_EXTRA_300_BACK,    C::USER_EXTRA_600_FRONT,
                           C::USER_EXTRA_600_BACK};
    std::vector<int> order;
    for (const int side : sides)
        for (int colour = C::RED; colour <= C::TABLE; ++colour) order.push_back(C::SideArray(side, colour));
    return order;
}

// Holds what differs between the two decoded files, with member pointers for the operations, so
// that one test body runs for both. The rows go beyond the 40/41 line of 5184 values, while for
// 45/46 they equal its 7776.
struct DecodedLayout {
    const char* name;
    BYTE code;
    const char* product;
    int rows;
    std::vector<int> order;
    BOOL (C::*unpack)();
    BOOL (C::*pack)();
    BOOL (C::*save)(const std::string&, BOOL);
    BOOL (C::*load)(const std::string&, BOOL);
};
std::vector<DecodedLayout> DecodedLayouts() {
    return {{"codes 40, 41", 41, "BV-6540", 7168, FileOrder40(), &C::UnpackImage, &C::PackImage, &C::SaveCsv,
             &C::LoadCsv},
            {"codes 45, 46", 45, "QV-6750", 7776, FileOrder45(), &C::UnpackImage45, &C::PackImage45, &C::SaveCsv45,
             &C::LoadCsv45}};
}

TEST_F(ShadingCode40Csv, DecodedFileGivesBackEveryArrayAndTheImage) {
    for (const auto& l : DecodedLayouts()) {
        SCOPED_TRACE(l.name);
        Model model(l.code, l.product);
        auto saved = Allocated(model);
        const auto image = Noise(saved->Image().size(), 21);
        std::copy(image.begin(), image.end(), saved->Image().begin());
        ASSERT_EQ(((*saved).*l.unpack)(), 1);
        // Column 3 is the fourth array of the factory 300-dpi front side in both orders, whose
        // line ends well before the last row. The file has to carry such entries too, since
        // packing looks past the line.
        saved->ArrayOf(l.order[3])[static_cast<size_t>(l.rows - 1)] = 1023;  // past the line
        ASSERT_EQ(((*saved).*l.save)(PathOf("decoded.csv"), 1), 1);

        auto loaded = Allocated(model);
        // 0x5A5A is 23130, above both the 10-bit and the byte range. No valid file can contain it,
        // so an entry that still holds it was not written by the load.
        for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a)
            std::fill(loaded->ArrayOf(a).begin(), loaded->ArrayOf(a).end(), WORD{0x5A5A});
        ASSERT_EQ(((*loaded).*l.load)(PathOf("decoded.csv"), 1), 1);
        for (const int a : l.order) {
            SCOPED_TRACE(a);
            const auto want = saved->ArrayOf(a).first(static_cast<size_t>(l.rows));
            const auto got = loaded->ArrayOf(a);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
            EXPECT_EQ(got[static_cast<size_t>(l.rows)], 0x5A5A);  // rows the file has not
        }
        // The checker's work arrays are no column of the file.
        EXPECT_EQ(loaded->ArrayOf(C::CHECK_WORK)[0], 0x5A5A);
        // The saved object still has noise between its fields and the loaded one does not. Both
        // images are erased first, so the comparison after packing sees only what the arrays
        // produced.
        std::fill(loaded->Image().begin(), loaded->Image().end(), BYTE{0xFF});
        std::fill(saved->Image().begin(), saved->Image().end(), BYTE{0xFF});
        ASSERT_EQ(((*saved).*l.pack)(), 1);
        ASSERT_EQ(((*loaded).*l.pack)(), 1);
        EXPECT_TRUE(std::equal(saved->Image().begin(), saved->Image().end(), loaded->Image().begin()));
    }
}

TEST_F(ShadingCode40Csv, DecodedFileHasItsRowsAndColumns) {
    for (const auto& l : DecodedLayouts()) {
        SCOPED_TRACE(l.name);
        Model model(l.code, l.product);
        auto data = Allocated(model);
        std::string firstRow;
        for (size_t c = 0; c < l.order.size(); ++c) {
            const WORD value = static_cast<WORD>(c + 1);
            // Each column gets its own number in row 0, so the first line must read 1, 2, 3 and so
            // on. The numbers end at 80 and thus fit the byte range of the table columns too.
            data->ArrayOf(l.order[c])[0] = value;
            firstRow += (c ? "," : "") + std::to_string(value);
        }
        ASSERT_EQ(((*data).*l.save)(PathOf("decoded.csv"), 1), 1);
        std::vector<std::string> lines = Split(m_dir.Read("decoded.csv"), "\r\n");
        // The empty last part shows that the final row ends with a line break as well; it is
        // dropped before the rows are counted.
        ASSERT_EQ(lines.back(), "");
        lines.pop_back();
        ASSERT_EQ(lines.size(), static_cast<size_t>(l.rows));
        EXPECT_EQ(lines[0], firstRow);
        for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), l.order.size()) << line;
    }
}

// In the raw file each column is a stretch of 0x10000 image bytes and each row an offset within
// it. This gives 65536 rows, with 4 columns for an image of 0x40000 bytes and 12 for one of
// 0xC0000.
TEST_F(ShadingCode40Csv, RawFileGivesBackTheImageByteForByte) {
    const struct {
        BYTE code;
        const char* product;
        size_t columns;
    } cases[] = {{41, "BV-6540", 4}, {45, "QV-6750", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        Model model(c.code, c.product);
        auto saved = Allocated(model);
        const auto image = Noise(saved->Image().size(), c.code);
        std::copy(image.begin(), image.end(), saved->Image().begin());
        ASSERT_EQ(saved->SaveRawCsv(PathOf("raw.csv"), 1), 1);
        std::vector<std::string> lines = Split(m_dir.Read("raw.csv"), "\r\n");
        lines.pop_back();
        ASSERT_EQ(lines.size(), 65536u);
        const auto last = Split(lines[65535], ",");
        ASSERT_EQ(last.size(), c.columns);
        EXPECT_EQ(last.back(), std::to_string(image.back()));
        // Row 1, column 1 is byte 1 * 0x10000 + 1. Together with the last field of the last row
        // this tells the column layout apart from a plain row-by-row dump.
        EXPECT_EQ(Split(lines[1], ",")[1], std::to_string(image[0x10001]));

        auto loaded = Allocated(model);
        ASSERT_EQ(loaded->LoadRawCsv(PathOf("raw.csv"), 1), 1);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), loaded->Image().begin(), loaded->Image().end()));
    }
}

// Each case starts from a valid file and spoils one thing. A refusal has to name the place and
// leave the arrays and the image as they were, even where the bad value sits in the last row.
TEST_F(ShadingCode40Csv, BadFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    const auto table40 = [](int c) { return c >= 32; };
    const auto table45 = [](int c) { return c % 5 == 4; };
    // Answers true for each column, which makes GoodRows keep the raw file's values within a byte.
    const auto none = [](int) { return true; };
    // The messages count rows and columns from 1 and the spoilers from 0, so r[100][5] is reported
    // as row 101, column 6. The limits are tried from both sides: 1023 loads in a value column,
    // 1024 does not, and a table column already refuses 256.
    const struct {
        const char* name;
        int kind;  // 0 decoded 40, 1 decoded 45, 2 raw 40, 3 raw 45
        std::function<void(Rows&)> spoil;
        const char* message;  // empty: the file loads
    } cases[] = {
        {"40 good", 0, [](Rows&) {}, ""},
        {"45 good", 1, [](Rows&) {}, ""},
        {"40 empty", 0, [](Rows& r) { r.clear(); }, "The file holds 0 rows; a shading file holds 7168."},
        {"45 only 7168 rows", 1, [](Rows& r) { r.resize(7168); }, "The file holds 7168 rows; a shading file holds 7776."},
        {"40 a row too many", 0, [](Rows& r) { r.push_back(r[0]); }, "more than 7168 rows"},
        {"40 39 columns", 0, [](Rows& r) { r[4].pop_back(); }, "Row 5 holds 39 values; a row holds 40."},
        {"45 81 columns", 1, [](Rows& r) { r[7775].push_back("0"); }, "Row 7776 holds more than 80 values"},
        {"40 not a number", 0, [](Rows& r) { r[100][5] = "1x"; }, "Row 101, column 6: \"1x\" is not a number"},
        {"45 empty field", 1, [](Rows& r) { r[2][0] = ""; }, "Row 3, column 1: \"\""},
        {"40 value above 10 bits", 0, [](Rows& r) { r[0][31] = "1024"; },
         "Row 1, column 32: \"1024\" is not a number from 0 to 1023."},
        {"40 table above a byte", 0, [](Rows& r) { r[0][32] = "256"; }, "Row 1, column 33: \"256\""},
        {"45 table above a byte", 1, [](Rows& r) { r[9][79] = "256"; }, "Row 10, column 80: \"256\""},
        {"45 value 1023 in a value column", 1, [](Rows& r) { r[9][78] = "1023"; }, ""},
        {"raw 40 good", 2, [](Rows&) {}, ""},
        {"raw 45 good", 3, [](Rows&) {}, ""},
        {"raw 40 with 12 columns", 2, [](Rows& r) { r[0].resize(12, "0"); }, "Row 1 holds more than 4 values"},
        {"raw 45 with 4 columns", 3, [](Rows& r) { r[0].resize(4); }, "Row 1 holds 4 values; a row holds 12."},
        {"raw 45 above a byte", 3, [](Rows& r) { r[65535][11] = "300"; }, "Row 65536, column 12: \"300\""},
        {"raw 40 a row short", 2, [](Rows& r) { r.pop_back(); }, "holds 65535 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool raw = c.kind >= 2;
        const bool is45 = c.kind % 2 == 1;
        Rows rows = raw ? GoodRows(65536, is45 ? 12 : 4, none)
                        : is45 ? GoodRows(7776, 80, table45) : GoodRows(7168, 40, table40);
        c.spoil(rows);
        const std::string path = m_dir.Write("in.csv", Join(rows)).string();
        const bool loads = std::string(c.message).empty();
        // The same file is loaded with and without message boxes. With show at 0 no message is
        // scripted, but the result and the untouched buffers have to be the same.
        for (const BOOL show : {1, 0}) {
            Model model(is45 ? 45 : 41, is45 ? "QV-6750" : "BV-6540");
            auto data = Allocated(model);
            // Marks the buffers with values other than those left by allocation, so both a partly
            // stored file and a needless clearing would be found afterwards.
            for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a)
                std::fill(data->ArrayOf(a).begin(), data->ArrayOf(a).end(), WORD{0x5A5A});
            std::fill(data->Image().begin(), data->Image().end(), BYTE{0xA5});
            ScriptedMessages messages;
            if (!loads && show) messages.Expect(c.message);
            const BOOL result = raw ? data->LoadRawCsv(path, show) : is45 ? data->LoadCsv45(path, show)
                                                                          : data->LoadCsv(path, show);
            EXPECT_EQ(messages.pending(), 0u);
            ASSERT_EQ(result, loads ? 1 : 0);
            if (loads) {
                if (raw) {
                    // Row 9, column 1 of the good file holds (9 + 7) % 256 = 16, and it belongs at
                    // image offset 0x10009.
                    EXPECT_EQ(data->Image()[0x10000 + 9], std::stoi(rows[9][1]));
                } else {
                    // The last column in each layout that holds 10-bit values and not table bytes.
                    // Row 9 has 9 + 7 * 31 = 226 in column 31 of the 40/41 file; in the 45/46 file
                    // it has 9 + 7 * 78 = 555 in column 78, or 1023 in the case that puts it
                    // there.
                    const int column = is45 ? 78 : 31;
                    EXPECT_EQ(data->ArrayOf(is45 ? C::CsvColumnArray45(column) : C::CsvColumnArray40(column))[9],
                              std::stoi(rows[9][static_cast<size_t>(column)]));
                }
                // A loaded file has rightly changed the buffers, so the checks for untouched marks
                // below apply to refused files alone.
                continue;
            }
            for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a)
                for (const WORD v : data->ArrayOf(a)) ASSERT_EQ(v, 0x5A5A);
            for (const BYTE b : data->Image()) ASSERT_EQ(b, 0xA5);
        }
    }
}

TEST_F(ShadingCode40Csv, WithoutBuffersOrFileNothingHappens) {
    Model model(45, "QV-6750");
    C empty;
    empty.m_pScanner = &model.info;
    // The content is no valid shading file, yet no message is scripted for the loads below:
    // without buffers the call has to give up before it complains about the rows.
    m_dir.Write("in.csv", "1,2\r\n");
    ScriptedMessages messages;
    EXPECT_EQ(empty.LoadCsv45(PathOf("in.csv"), 1), 0);
    EXPECT_EQ(empty.LoadRawCsv(PathOf("in.csv"), 1), 0);
    EXPECT_EQ(empty.SaveCsv45(PathOf("out.csv"), 1), 0);
    EXPECT_EQ(empty.SaveRawCsv(PathOf("out.csv"), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.csv")));
    auto data = Allocated(model);
    messages.Expect("missing.csv");
    EXPECT_EQ(data->LoadCsv45(PathOf("missing.csv"), 1), 0);
    EXPECT_EQ(messages.pending(), 0u);
    // A failed save leaves no file and no part of one.
    messages.Expect("gone/out.csv");
    EXPECT_EQ(data->SaveRawCsv(PathOf("gone/out.csv"), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("gone")));
}

// ---- Reads over the whole road

class ShadingCode40Road : public ModelRoad {
protected:
    // Opens a scanner of the profile, puts `image` into its flash at the
    // object's address and binds a fresh object to it.
    std::unique_ptr<C> Open(const emu::ModelProfile& profile, const std::vector<BYTE>& image) {
        // Opening fills info, which Init and the flash write below depend on. A null result means
        // that the profile could not be opened, so callers assert on the pointer before using it.
        scanner = OpenProfile(profile, info);
        if (!scanner) return nullptr;
        auto data = std::make_unique<C>();
        data->Init(&info);
        // The address comes from the object itself, so Init has to run first. The tests that care
        // about the address compare it separately with a literal value.
        EXPECT_EQ(WriteFlashData(info.hostAdapterId, info.targetId, data->GetAddress(),
                                 static_cast<DWORD>(image.size()), image.data()),
                  1);
        // Drops the commands of the opening and of the flash write, so FlashReads reports just
        // what the tested call sends.
        WireLog::Get().Clear();
        return data;
    }
    // The flash reads sent since Open: 24-bit address and length.
    static std::vector<std::pair<DWORD, DWORD>> FlashReads() {
        std::vector<std::pair<DWORD, DWORD>> reads;
        // The address sits in bytes 3 to 5 of the command, highest byte first. The length check
        // comes first in the condition because shorter commands are logged too and must not be
        // read past their end.
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 5 && c.cdb[0] == 0xE0 && c.cdb[2] == 0x96)
                reads.emplace_back(be::Get24(c.cdb.data() + 3), c.dataLength);
        return reads;
    }
    static std::vector<std::pair<DWORD, DWORD>> Blocks(DWORD from, DWORD size) {
        // The size has to be a multiple of 256, or the last block would reach beyond the area. An
        // area of 0x40000 bytes gives 1024 blocks and one of 0xC0000 gives 3072.
        std::vector<std::pair<DWORD, DWORD>> blocks;
        for (DWORD at = 0; at < size; at += 256) blocks.emplace_back(from + at, 256);
        return blocks;
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

// A scanner of code 40 under the maker's own name (built on the pages of code 41).
emu::ModelProfile Code40Profile() {
    // Works on a copy, so the profile found for code 41 stays as it is for the other tests.
    emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(41);
    profile.modelCode = 40;
    profile.product = "QV-6440";
    profile.vendor = emu::ModelProfile::FindByModelCode(45)->vendor;
    profile.deviceClass = 0;
    return profile;
}

// Compares the complete list of reads, so a block read twice, left out or taken in another order
// makes the test fail even if the image comes out right.
TEST_F(ShadingCode40Road, CheckerReadTakesTheAreaIn256ByteBlocks) {
    const struct {
        const char* name;
        emu::ModelProfile profile;
        DWORD address, size;
        bool versionReads;
    } cases[] = {
        {"code 45", *emu::ModelProfile::FindByModelCode(45), 0x330000, 0xC0000, false},
        {"code 41, OEM product", *emu::ModelProfile::FindByModelCode(41), 0x1B0000, 0x40000, false},
        {"code 40", Code40Profile(), 0x1B0000, 0x40000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Noise(c.size, 17);
        auto data = Open(c.profile, image);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetAddress(), c.address);
        ASSERT_EQ(data->GetShadingDataForCheck(), 1);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), data->Image().begin(), data->Image().end()));
        auto want = Blocks(c.address, c.size);
        // For code 40 the two version words in the factory tables at 0xF400 and 0x1F400 are read
        // first, each with a 256-byte block of its own. The other two models settle the parameter
        // blocks without a read.
        if (c.versionReads) want.insert(want.begin(), {{c.address + 0xF400, 256}, {c.address + 0x1F400, 256}});
        EXPECT_EQ(FlashReads(), want);
        // Decoded: the last value of the last line.
        const int last = c.size == 0xC0000 ? C::SideArray(C::USER_EXTRA_600_BACK, C::FOURTH)
                                           : C::SideArray(C::USER_600_BACK, C::FOURTH);
        const size_t lastEntry = c.size == 0xC0000 ? 7775 : 5183;
        // Adds up piece, colour, run and last word. For 45 the run has 5184 bytes, so its last
        // word starts at 5180; for 40 and 41 it has 6912 bytes, so its last word starts at 6908.
        const DWORD lastWord = c.size == 0xC0000 ? 0xB0000 + 0x9000 + 0x1440 + 5180 : 0x30000 + 0x7000 + 0x5400 + 6908;
        // Takes the high field, bits 20-29, out of the word: the upper half of byte 2 gives its
        // low four bits and byte 3 the rest. The mask drops bits 30-31.
        EXPECT_EQ(data->ArrayOf(last)[lastEntry], (image[lastWord + 2] >> 4 | image[lastWord + 3] << 4) & 0x3FF);
        data->FreeBuffers();
    }
}

// Both factory versions must reach 7. The pair 6 and 9 shows that a high second one does not make
// up for the first, and 0x100 shows that the whole big-endian word is compared, since its low byte
// alone is 0.
TEST_F(ShadingCode40Road, ParameterBlocksFollowTheVersionWords) {
    const struct {
        WORD factory300, factory600;
        bool blocks;
    } cases[] = {{7, 7, true}, {7, 6, false}, {6, 9, false}, {0x100, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.factory300 << ", " << c.factory600);
        auto image = Noise(C::kImageSize40, 2);
        be::Put16(&image[0xF400], c.factory300);
        be::Put16(&image[0x1F400], c.factory600);
        auto data = Open(Code40Profile(), image);
        ASSERT_TRUE(data);
        WORD first = 0, second = 0;
        ASSERT_EQ(data->ReadShadingVersion(first, second), 1);
        EXPECT_EQ(first, c.factory300);
        EXPECT_EQ(second, c.factory600);
        EXPECT_EQ(data->HasShadingParamBlock(), c.blocks ? 1 : 0);
        // Allocation follows the answer just checked: blocks of 46 words, or empty ones where a
        // version is too low.
        ASSERT_EQ(data->AllocBuffers(), 1);
        EXPECT_EQ(data->ParamBlockOf(2).size(), c.blocks ? 46u : 0u);
        data->FreeBuffers();
    }
}

// With source 0 the scanner works with its factory data, so the user half of the image has to be
// replaced by the factory half before the revision. With source 1 the user half stays as read.
TEST_F(ShadingCode40Road, RevisionReadStartsFromTheDataTheScannerUses) {
    const struct {
        const char* name;
        int code;
        BYTE source;
        int debug;
    } cases[] = {{"45, factory shading", 45, 0, 0},
                 {"45, user shading", 45, 1, 0},
                 {"41, factory shading, debug boxes", 41, 0, 1},
                 {"41, user shading, debug boxes", 41, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool is45 = c.code == 45;
        const auto image = Noise(is45 ? C::kImageSize45 : C::kImageSize40, 8);
        auto data = Open(*emu::ModelProfile::FindByModelCode(c.code), image);
        ASSERT_TRUE(data);
        // Sets the source in the emulated scanner and not in the object, so the read has to ask
        // the scanner for it. This needs the ids that Open has put into info.
        ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, c.source), 1);
        data->m_bDebug = c.debug;
        if (c.debug)
            messages->Expect(c.source == 0 ? "工場シェーディングの設定になっている" : "ユーザーシェーディングの設定になっている");
        ASSERT_EQ(data->GetShadingData(), 1);
        const auto got = data->Image();
        if (is45) {
            // Factory: every user piece, the extra 600-dpi ones included, becomes its factory one.
            const DWORD from = c.source == 0 ? 0 : 0x60000;
            EXPECT_TRUE(std::equal(image.begin() + from, image.begin() + from + 0x60000, got.begin() + 0x60000));
        } else {
            const DWORD from = c.source == 0 ? 0 : 0x20000;
            EXPECT_TRUE(std::equal(image.begin() + from, image.begin() + from + 0x20000, got.begin() + 0x20000));
        }
        // The user half is decoded, the factory sets are not.
        const DWORD userRed = is45 ? 0x60000 : 0x20000;
        // The low 10 bits of the first little-endian word. They are taken from the resulting image
        // and not from the flash contents, because the user half may have been replaced before it
        // was decoded.
        const WORD firstRed = static_cast<WORD>((got[userRed] | got[userRed + 1] << 8) & 0x3FF);
        EXPECT_EQ(data->ArrayOf(C::SideArray(C::USER_300_FRONT, C::RED))[0], firstRed);
        const auto factory = data->ArrayOf(C::SideArray(C::FACTORY_300_FRONT, C::RED));
        EXPECT_EQ(std::count(factory.begin(), factory.end(), WORD{0}), 16384);
        // The OEM product of code 41 has its blocks decoded from the user tables.
        if (!is45) {
            EXPECT_EQ(data->ParamBlockOf(0)[0], got[0x2F400] * 256 + got[0x2F401]);
        }
        data->FreeBuffers();
    }
}

// Runs the read straight into a file, first raw and then decoded. The buffers are gone after each
// call, so they have to be allocated again before a file can be loaded for comparison.
TEST_F(ShadingCode40Road, DialogGetSavesTheAreaAndFreesTheBuffers) {
    const auto image = Noise(C::kImageSize45, 31);
    auto data = Open(*emu::ModelProfile::FindByModelCode(45), image);
    ASSERT_TRUE(data);
    const std::string raw = (Dir().path() / "raw.csv").string();
    ASSERT_EQ(data->GetShadingDataFile(raw), 1);
    EXPECT_TRUE(data->Image().empty());
    EXPECT_TRUE(data->ArrayOf(0).empty());
    // The file loads back into the same image.
    ASSERT_EQ(data->AllocBuffers(), 1);
    ASSERT_EQ(data->LoadRawCsv(raw, 1), 1);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), data->Image().begin(), data->Image().end()));

    // At 0 the same call writes the decoded layout; the first call, made before this was set,
    // wrote the raw one.
    data->m_bRawData = 0;
    const std::string decoded = (Dir().path() / "decoded.csv").string();
    ASSERT_EQ(data->GetShadingDataFile(decoded), 1);
    const std::string text = Dir().Read("decoded.csv");
    // There are 7776 rows, and one empty part after the last line break.
    EXPECT_EQ(Split(text, "\r\n").size(), 7777u);
    ASSERT_EQ(data->AllocBuffers(), 1);
    ASSERT_EQ(data->LoadCsv45(decoded, 1), 1);
    std::copy(image.begin(), image.end(), data->Image().begin());
    ASSERT_EQ(data->PackImage45(), 1);
    // Packed again, every value byte of the image comes back (bits 30-31 aside).
    EXPECT_EQ(data->Image()[0x10000], image[0x10000]);
    // The last byte of the last table: piece 0xB0000, table at 0xF000, entry 511.
    EXPECT_EQ(data->Image()[0xBF1FF], image[0xBF1FF]);
    data->FreeBuffers();
}

// Results go into the object only after the whole area has been read. Had the blocks been read
// straight into its image, a scanner vanishing midway would leave a mix of old and new data.
TEST_F(ShadingCode40Road, ReadFailingMidwayChangesNothing) {
    const struct {
        const char* name;
        int code;
        std::function<BOOL(C&)> read;
        bool cleared;  // the checker shows no earlier data after a failed read
    } cases[] = {
        {"checker read, 45", 45, [](C& d) { return d.GetShadingDataForCheck(); }, true},
        {"revision read, 41", 41, [](C& d) { return d.GetShadingData(); }, false},
        {"dialog get, 45", 45, [this](C& d) { return d.GetShadingDataFile((Dir().path() / "never.csv").string()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = Open(*emu::ModelProfile::FindByModelCode(c.code), Noise(c.code == 45 ? C::kImageSize45 : C::kImageSize40, 5));
        ASSERT_TRUE(data);
        ASSERT_EQ(data->AllocBuffers(), 1);
        // Each array gets its own non-zero number, so a cleared array and one exchanged with
        // another can both be told from an untouched one.
        for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a)
            std::fill(data->ArrayOf(a).begin(), data->ArrayOf(a).end(), WORD(a + 1));
        std::fill(data->Image().begin(), data->Image().end(), BYTE{0x5A});
        // Gone after some 300 blocks (two commands each).
        scanner->Faults().VanishAfter(600);
        // How many boxes a vanished scanner causes is not the point here, so any number is
        // accepted and answered with OK.
        messages->AllowAny(IDOK);
        EXPECT_EQ(c.read(*data), 0);
        scanner->Faults().Clear();
        // Guards the test itself: the read must have got well into the area, or a failure at the
        // first command would pass as one midway.
        EXPECT_GT(FlashReads().size(), 250u);
        for (int a = 0; a < static_cast<int>(C::kArrayCount); ++a) {
            const auto array = data->ArrayOf(a);
            ASSERT_EQ(std::count(array.begin(), array.end(), WORD(c.cleared ? 0 : a + 1)), 16384) << a;
        }
        if (!c.cleared) {
            EXPECT_TRUE(std::all_of(data->Image().begin(), data->Image().end(), [](BYTE b) { return b == 0x5A; }));
        }
        EXPECT_FALSE(std::filesystem::exists(Dir().path() / "never.csv"));
        // The failed read must also give up its reservation, both in the program's own flag and in
        // the emulator; otherwise the scanner would stay locked after the error.
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        data->FreeBuffers();
    }
}

}  // namespace

}  // namespace shading_code40_test
