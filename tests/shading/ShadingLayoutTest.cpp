// The default family's shading image: the arrays, both encodings decoded
// at their edges, and packed back byte for byte with the few changes the
// packers make.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "shading/CShadingData.h"

namespace shading_layout_test {
namespace {

using SD = CShadingData;

// One expected value: array is the number passed to ArrayOf, index the position inside that array.
struct Entry {
    int array;
    size_t index;
    WORD value;
};

// Each call gives a new object with its full set of arrays, zeroed, so no case sees what an
// earlier one left behind.
std::unique_ptr<CShadingData> Allocated() {
    auto data = std::make_unique<CShadingData>();
    EXPECT_EQ(data->AllocBuffers(), 1);
    return data;
}

// How many entries of all the arrays are not zero.
size_t NonZeroEntries(const CShadingData& data) {
    // Counts over the full length of the arrays, including entries past the last pixel, so a stray
    // write there is noticed too.
    size_t n = 0;
    for (size_t i = 0; i < SD::kArrayCount; ++i) {
        const auto array = data.ArrayOf(static_cast<int>(i));
        n += static_cast<size_t>(std::count_if(array.begin(), array.end(), [](WORD v) { return v != 0; }));
    }
    return n;
}

// An empty want means that the bytes must decode to nothing at all.
struct DecodeCase {
    const char* name;
    DWORD offset;              // image offset of the bytes
    std::vector<BYTE> bytes;   // written into a zero image
    std::vector<Entry> want;   // the only non-zero entries after decoding
};

// Checks the listed entries first, then that nothing else was written. The entries of a case must
// be distinct, since a repeated one would be counted twice.
void CheckDecode(const DecodeCase& c, BOOL (CShadingData::*unpack)()) {
    SCOPED_TRACE(c.name);
    auto data = Allocated();
    // The copy has no bounds check of its own: offset plus length must stay within the image.
    std::copy(c.bytes.begin(), c.bytes.end(), data->m_image.begin() + c.offset);
    ASSERT_EQ((data.get()->*unpack)(), 1);
    size_t nonZero = 0;
    for (const Entry& e : c.want) {
        EXPECT_EQ(data->ArrayOf(e.array)[e.index], e.value) << "array " << e.array << " entry " << e.index;
        // The comparison adds 1 or 0, so an entry expected to be zero doesn't raise the count.
        nonZero += e.value != 0;
    }
    EXPECT_EQ(NonZeroEntries(*data), nonZero);
}

// Each word is little-endian and holds three colours of one pixel in bits 0-9, 10-19 and 20-29: 00
// 04 00 00 is 0x400, a 1 in the second colour. The cases sit on both sides of each jump in the
// pixel order.
TEST(ShadingLayout, PackedWordsAndTablesDecodeAtTheirPixels) {
    constexpr DWORD U = SD::kHalfSize;  // the user half
    const std::vector<BYTE> all1023 = {0xFF, 0xFF, 0xFF, 0x3F};
    const std::vector<BYTE> red1 = {0x01, 0x00, 0x00, 0x00};
    // Front arrays are split in the image. Gain pixels 0 to 4095 lie at 0x8000 and 4096 to 6143 at
    // 0x4000; second pixels 0 to 2047 lie at 0x6000 and 2048 to 6143 at 0x0000. Back arrays run
    // straight through from 0x10000 and 0x16000. Table entries are single bytes: 0xFF01 - 0xC000
    // is entry 16129.
    const DecodeCase cases[] = {
        {"user front gain, first pixel", U + 0x8000, all1023,
         {{SD::USER_FRONT_GAIN, 0, 1023}, {SD::USER_FRONT_GAIN + 1, 0, 1023}, {SD::USER_FRONT_GAIN + 2, 0, 1023}}},
        {"user front gain, pixel 4095", U + 0x8000 + 4 * 4095, red1, {{SD::USER_FRONT_GAIN, 4095, 1}}},
        {"user front gain, pixel 4096", U + 0x4000, red1, {{SD::USER_FRONT_GAIN, 4096, 1}}},
        {"user front gain, last pixel", U + 0x4000 + 4 * 2047, {0x00, 0x04, 0x00, 0x00},
         {{SD::USER_FRONT_GAIN + 1, 6143, 1}}},
        {"factory front second, pixel 0", 0x6000, {0x00, 0x00, 0x10, 0x00}, {{SD::FACTORY_FRONT_SECOND + 2, 0, 1}}},
        {"factory front second, pixel 2047", 0x6000 + 4 * 2047, red1, {{SD::FACTORY_FRONT_SECOND, 2047, 1}}},
        {"factory front second, pixel 2048", 0x0000, red1, {{SD::FACTORY_FRONT_SECOND, 2048, 1}}},
        {"factory front second, last pixel", 0x3FFC, red1, {{SD::FACTORY_FRONT_SECOND, 6143, 1}}},
        {"factory back gain, last pixel", 0x10000 + 4 * 6143, red1, {{SD::FACTORY_BACK_GAIN, 6143, 1}}},
        {"user back second, first pixel", U + 0x16000, red1, {{SD::USER_BACK_SECOND, 0, 1}}},
        {"bits 30 and 31 are not decoded", 0x8000, {0x00, 0x00, 0x00, 0xC0}, {}},
        {"factory front table, first entry", 0xC000, {0x7E}, {{SD::FACTORY_FRONT_TABLE, 0, 0x7E}}},
        {"factory version byte", 0xFF01, {0x21}, {{SD::FACTORY_FRONT_TABLE, 16129, 0x21}}},
        {"factory back table, last entry", 0x1FFFF, {0x80}, {{SD::FACTORY_BACK_TABLE, 16383, 0x80}}},
        {"user back table, first entry", U + 0x1C000, {0x01}, {{SD::USER_BACK_TABLE, 0, 1}}},
    };
    for (const auto& c : cases) CheckDecode(c, &CShadingData::UnpackImagePacked10);
}

// Here a word holds three pixels of one colour, not three colours of one pixel, and is normally
// read big-endian: 00 30 08 01 is 3 << 20 | 2 << 10 | 1.
TEST(ShadingLayout, InterleavedWordsDecodeAtTheirPixels) {
    // The planes are factory front, factory back, user front and user back. Within a plane, runs
    // start every 0x2800 bytes, the three second runs before the three gain runs, and the table
    // starts at 0xF000.
    constexpr DWORD P1 = SD::kPlaneSize, P2 = 2 * SD::kPlaneSize, P3 = 3 * SD::kPlaneSize;
    // The big-endian word holding 1, 2 and 3 in its three slots.
    const std::vector<BYTE> oneTwoThree = {0x00, 0x30, 0x08, 0x01};
    const int R = SD::FACTORY_FRONT_SECOND;
    // Successive slots step by 1872 pixels; after four, the start moves on by 312, and after 24
    // slots by one pixel. So word 1 gives 5616, 312 and 2184. The last word, 2495, is in group 311
    // and ends at 5 * 312 + 3 * 1872 + 311 = 7487. FF FF FF 3F is special: read big-endian its low
    // slot would be 831, not 1023. With 3E as the last byte the ordinary reading applies and gives
    // 830.
    const DecodeCase cases[] = {
        {"word 0 of the red second run", 0x0000, oneTwoThree, {{R, 0, 1}, {R, 1872, 2}, {R, 3744, 3}}},
        {"word 1", 0x0004, oneTwoThree, {{R, 5616, 1}, {R, 312, 2}, {R, 2184, 3}}},
        {"word 2", 0x0008, oneTwoThree, {{R, 4056, 1}, {R, 5928, 2}, {R, 624, 3}}},
        {"stored big-endian: 00 00 00 01", 0x0000, {0x00, 0x00, 0x00, 0x01}, {{R, 0, 1}}},
        {"FF FF FF 3F stands for all ones", 0x0000, {0xFF, 0xFF, 0xFF, 0x3F},
         {{R, 0, 1023}, {R, 1872, 1023}, {R, 3744, 1023}}},
        {"3F FF FF FF", 0x0000, {0x3F, 0xFF, 0xFF, 0xFF}, {{R, 0, 1023}, {R, 1872, 1023}, {R, 3744, 1023}}},
        {"FF FF FF 3E is reversed", 0x0000, {0xFF, 0xFF, 0xFF, 0x3E}, {{R, 0, 830}, {R, 1872, 1023}, {R, 3744, 1023}}},
        {"last word of the user back blue gain run", P3 + 0xC800 + 4 * 2495, oneTwoThree,
         {{SD::USER_BACK_GAIN + 2, 3743, 1}, {SD::USER_BACK_GAIN + 2, 5615, 2}, {SD::USER_BACK_GAIN + 2, 7487, 3}}},
        {"factory back green gain", P1 + 0xA000, {0x00, 0x00, 0x00, 0x05}, {{SD::FACTORY_BACK_GAIN + 1, 0, 5}}},
        {"user front blue second", P2 + 0x5000, {0x00, 0x00, 0x00, 0x07}, {{SD::USER_FRONT_SECOND + 2, 0, 7}}},
        {"the bytes after a run are not decoded", 0x2700, std::vector<BYTE>(256, 0x55), {}},
        {"the bytes after the last run are not decoded", P2 + 0xEF00, std::vector<BYTE>(256, 0x55), {}},
        {"factory version byte", 0xFF01, {0x21}, {{SD::FACTORY_FRONT_TABLE, 3841, 0x21}}},
        {"factory back table, last entry", P1 + 0xFFFF, {0x80}, {{SD::FACTORY_BACK_TABLE, 4095, 0x80}}},
        {"user front table, first entry", P2 + 0xF000, {0x09}, {{SD::USER_FRONT_TABLE, 0, 9}}},
    };
    for (const auto& c : cases) CheckDecode(c, &CShadingData::UnpackImageBE32);
}

TEST(ShadingLayout, InterleavedRunCoversEveryPixelOnce) {
    // Every word of a run holds its group number + 1 in all three slots:
    // 7,488 slots filling all 7,488 pixels fill each exactly once, and each
    // pixel lies in the group of its remainder by 312.
    auto data = Allocated();
    // 2496 words in groups of 8 make 312 groups of 24 slots. The 1 added keeps a written pixel
    // apart from an untouched zero, and the largest value, 312, fits in ten bits without spilling
    // into the next slot.
    for (DWORD k = 0; k < 2496; ++k) {
        const DWORD v = k / 8 + 1;
        const DWORD word = v | (v << 10) | (v << 20);
        BYTE* p = data->m_image.data() + 0x7800 + 4 * k;  // factory front red gain
        // Stored high byte first by hand, as the decoder expects, whatever the host's byte order.
        p[0] = static_cast<BYTE>(word >> 24);
        p[1] = static_cast<BYTE>(word >> 16);
        p[2] = static_cast<BYTE>(word >> 8);
        p[3] = static_cast<BYTE>(word);
    }
    ASSERT_EQ(data->UnpackImageBE32(), 1);
    const auto red = data->ArrayOf(SD::FACTORY_FRONT_GAIN);
    // Pixels 0, 312 and 624 must all hold 1, and pixel 311 must hold 312. A slot sent to a wrong
    // pixel would leave a zero or overwrite another group's value.
    for (size_t pixel = 0; pixel < SD::kWordPixels; ++pixel) ASSERT_EQ(red[pixel], pixel % 312 + 1) << pixel;
    // The array is longer than a run has pixels; the tail must stay zero.
    EXPECT_TRUE(std::all_of(red.begin() + SD::kWordPixels, red.end(), [](WORD v) { return v == 0; }));
    EXPECT_EQ(NonZeroEntries(*data), SD::kWordPixels);
}

// An image of random bytes in which every packed word has bits 30 and 31
// clear: it packs back to itself.
std::unique_ptr<CShadingData> RandomPackedImage(unsigned seed) {
    // The generator's output for a given seed is fixed by the C++ standard, so a failing image can
    // be reproduced.
    auto data = Allocated();
    std::mt19937 random(seed);
    for (BYTE& b : data->m_image) b = static_cast<BYTE>(random());
    for (DWORD half = 0; half < 2; ++half)
        for (DWORD at = 0; at < SD::kHalfSize; at += 4) {
            // Offsets within one half: the front table takes 0xC000 to 0xFFFF and the back table
            // 0x1C000 to the end. Their bytes are kept whole when packed, so they must not be
            // masked.
            const bool table = (at >= 0xC000 && at < 0x10000) || at >= 0x1C000;
            // The fourth byte of a little-endian word carries bits 24 to 31; the mask drops the
            // two that no array entry can hold.
            if (!table) data->m_image[half * SD::kHalfSize + at + 3] &= 0x3F;
        }
    return data;
}

// The same for the word encoding: big-endian words with bits 30 and 31
// clear, none of them all ones, and 0xFF after each run.
std::unique_ptr<CShadingData> RandomWordImage(unsigned seed) {
    auto data = Allocated();
    std::mt19937 random(seed);
    for (BYTE& b : data->m_image) b = static_cast<BYTE>(random());
    // Six runs of 0x2800 bytes end at 0xF000, where the plane's table begins, so the table bytes
    // stay random.
    for (DWORD plane = 0; plane < 4; ++plane)
        for (DWORD run = 0; run < 6; ++run) {
            BYTE* p = data->Plane(static_cast<int>(plane)) + 0x2800 * run;
            for (DWORD k = 0; k < 2496; ++k) {
                // Big-endian words carry bits 30 and 31 in their first byte, not their fourth.
                p[4 * k] &= 0x3F;
                // Three values of 1023 would be packed as FF FF FF FF and not come back as 3F FF
                // FF FF. Clearing the second byte under a leading 3F rules that word out. FF FF FF
                // 3F can't occur either, as no first byte exceeds 3F.
                if (p[4 * k] == 0x3F) p[4 * k + 1] = 0;
            }
            // 2496 words fill 0x2700 bytes of the 0x2800; the packer writes 0xFF to the rest, so
            // the image must start out that way to compare equal.
            std::fill(p + 0x2700, p + 0x2800, BYTE{0xFF});
        }
    return data;
}

// With both lists empty the case is a plain round trip. Where the packer normalises bytes, stored
// and packed differ.
struct PackCase {
    const char* name;
    DWORD offset;
    std::vector<BYTE> stored;  // written before decoding
    std::vector<BYTE> packed;  // found there after packing
};

// unpack, scramble the image, pack: the image is the original with each
// case's bytes changed as the case says, and nothing else changed.
void CheckRoundTrip(std::unique_ptr<CShadingData> data, const PackCase& c, BOOL (CShadingData::*unpack)(),
                    BOOL (CShadingData::*pack)()) {
    SCOPED_TRACE(c.name);
    std::copy(c.stored.begin(), c.stored.end(), data->m_image.begin() + c.offset);
    // Taken after the stored bytes went in and before decoding, so the expected image differs from
    // the input only in the packed bytes.
    auto want = data->m_image;
    std::copy(c.packed.begin(), c.packed.end(), want.begin() + c.offset);
    ASSERT_EQ((data.get()->*unpack)(), 1);
    // Wipes the original, so that bytes the packer fails to write show up as differences and can't
    // pass as leftovers.
    data->m_image.fill(0xA5);
    ASSERT_EQ((data.get()->*pack)(), 1);
    // Finding the first difference gives an offset to report, where a plain comparison of the
    // arrays would only say that they differ.
    const auto diff = std::mismatch(want.begin(), want.end(), data->m_image.begin());
    EXPECT_TRUE(diff.first == want.end()) << "first difference at image offset 0x" << std::hex
                                          << (diff.first - want.begin());
}

TEST(ShadingLayout, PackedImagePacksBackToItself) {
    // The offsets are edges: 0x1BFFC is the last word before the factory back table, and 0x3FFFF
    // the last byte of the user back table. Bits 30 and 31 are lost because three ten-bit entries
    // have no place for them.
    const PackCase cases[] = {
        {"an image of 30-bit words", 0, {}, {}},
        {"bits 30 and 31 become 0", 0x20000 + 0x8000, {0x01, 0x00, 0x00, 0xC0}, {0x01, 0x00, 0x00, 0x00}},
        {"all ones loses the top bits", 0x1BFFC, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x3F}},
        {"table bytes are kept whole", 0x3FFFF, {0xFF}, {0xFF}},
    };
    // The seed moves on with each case, so every case also round-trips a different random image.
    unsigned seed = 1;
    for (const auto& c : cases)
        CheckRoundTrip(RandomPackedImage(seed++), c, &CShadingData::UnpackImagePacked10,
                       &CShadingData::PackImagePacked10);
}

TEST(ShadingLayout, WordImagePacksBackToItself) {
    // Both spellings of three 1023s come back as FF FF FF FF. 0x2F000 - 0x100 - 4 is the last word
    // of the user front plane's last run, and 0x3EFFF the last byte before the user back table, so
    // the padding is checked right up to its end.
    const PackCase cases[] = {
        {"an image of 30-bit words", 0, {}, {}},
        {"three values of 1023 are stored as all ones", 0x10000 + 0x7800, {0x3F, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"the little-endian all-ones word too", 0x2F000 - 0x100 - 4, {0xFF, 0xFF, 0xFF, 0x3F},
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"all ones stays", 0x3C800, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"bits 30 and 31 become 0", 0x20000, {0xC0, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x01}},
        {"the bytes after a run become 0xFF", 0x22700, {0x12, 0x34}, {0xFF, 0xFF}},
        {"the bytes after the last run too", 0x3EFFF, {0x00}, {0xFF}},
    };
    unsigned seed = 11;
    for (const auto& c : cases)
        CheckRoundTrip(RandomWordImage(seed++), c, &CShadingData::UnpackImageBE32, &CShadingData::PackImageBE32);
}

TEST(ShadingLayout, PacksKeepTheLowBitsOfOversizedValues) {
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "word");
        auto data = Allocated();
        // 1029 is 0x405: bit 10 must be dropped, as it would otherwise land in the lowest bit of
        // the neighbouring slot. In the table, 0x1AB has to shrink to one byte, 0xAB.
        data->ArrayOf(SD::USER_BACK_GAIN + 1)[0] = 1024 + 5;
        data->ArrayOf(SD::USER_BACK_TABLE)[1] = 0x1AB;
        ASSERT_EQ(packed ? data->PackImagePacked10() : data->PackImageBE32(), 1);
        // Allocating again zeroes the arrays but keeps the image, so the values read afterwards
        // can only come from the packed bytes.
        ASSERT_EQ(data->AllocBuffers(), 1);
        ASSERT_EQ(packed ? data->UnpackImagePacked10() : data->UnpackImageBE32(), 1);
        EXPECT_EQ(data->ArrayOf(SD::USER_BACK_GAIN + 1)[0], 5);
        EXPECT_EQ(data->ArrayOf(SD::USER_BACK_TABLE)[1], 0xAB);
    }
}

TEST(ShadingLayout, MissingOrShortArraysAreRefusedWithNothingChanged) {
    using Op = BOOL (CShadingData::*)();
    // Unpackers and packers go through the same checks, since either kind needs the full-size
    // arrays.
    const struct {
        const char* name;
        Op op;
    } ops[] = {{"UnpackImagePacked10", &CShadingData::UnpackImagePacked10},
               {"UnpackImageBE32", &CShadingData::UnpackImageBE32},
               {"PackImagePacked10", &CShadingData::PackImagePacked10},
               {"PackImageBE32", &CShadingData::PackImageBE32}};
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        // Nothing held, and only the revision set held.
        for (const bool reviseSet : {false, true}) {
            auto data = std::make_unique<CShadingData>();
            // A marker value in every byte, so that a packer which starts writing before it
            // refuses is caught.
            data->m_image.fill(0x3C);
            if (reviseSet) {
                // The revision set has only the first 12 arrays, at 10000 entries each, which is
                // too little for a whole image.
                ASSERT_EQ(data->AllocReviseBuffers(), 1);
                std::fill(data->ArrayOf(0).begin(), data->ArrayOf(0).end(), WORD{7});
            }
            EXPECT_EQ((data.get()->*op.op)(), 0);
            EXPECT_EQ(std::count(data->m_image.begin(), data->m_image.end(), 0x3C),
                      static_cast<long>(SD::kImageSize));
            if (reviseSet) {
                // An unpacker must also refuse before it writes: the marker 7 has to survive in
                // all 10000 entries of the first array.
                EXPECT_EQ(std::count(data->ArrayOf(0).begin(), data->ArrayOf(0).end(), 7), 10000);
            }
        }
    }
}

TEST(ShadingLayout, AllocationSizesAndReuse) {
    auto data = std::make_unique<CShadingData>();
    ASSERT_EQ(data->AllocReviseBuffers(), 1);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(data->ArrayOf(i).size(), i < 12 ? 10000u : 0u) << i;
    // Marks the last entry of a revision array. The check for all zeros after the next allocation
    // shows that old contents aren't carried over.
    data->ArrayOf(3)[9999] = 4;
    // A caller that forgets to give the revision set back still gets whole arrays.
    ASSERT_EQ(data->AllocBuffers(), 1);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(data->ArrayOf(i).size(), 16384u) << i;
        EXPECT_EQ(std::count(data->ArrayOf(i).begin(), data->ArrayOf(i).end(), 0), 16384) << i;
    }
    // The same for whole arrays: allocating while they are already held has to clear them again.
    data->ArrayOf(39)[16383] = 1;
    ASSERT_EQ(data->AllocBuffers(), 1);
    EXPECT_EQ(data->ArrayOf(39)[16383], 0);
    // Empties the first 12 arrays even though they now have full size, and leaves the other 28 in
    // place.
    data->FreeReviseBuffers();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(data->ArrayOf(i).empty(), i < 12) << i;
    data->FreeBuffers();
    // Freeing a second time, with nothing held, must do no harm.
    data->FreeBuffers();
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(data->ArrayOf(i).empty()) << i;
}

TEST(ShadingLayout, ReviseDecodesTheUserHalfPackedWithoutTables) {
    auto source = RandomWordImage(21);  // any bytes: the revision decodes them as packed words
    auto data = std::make_unique<CShadingData>();
    // The image is copied before either object decodes it, so both work from the same bytes.
    data->m_image = source->m_image;
    // No allocation comes first: the call sets up the revision arrays itself.
    ASSERT_EQ(data->UnpackForRevise(), 1);
    // The full packed decode serves as the reference for the 12 arrays that the revision fills.
    ASSERT_EQ(source->UnpackImagePacked10(), 1);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        if (i >= 12) {
            EXPECT_TRUE(data->ArrayOf(i).empty());
            continue;
        }
        ASSERT_EQ(data->ArrayOf(i).size(), 10000u);
        const auto got = data->ArrayOf(i);
        const auto want = source->ArrayOf(i);
        // Only 6144 entries are pixels. The remaining 3856 of the 10000 must still be zero, which
        // the next check covers.
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 6144, want.begin()));
        EXPECT_TRUE(std::all_of(got.begin() + 6144, got.end(), [](WORD v) { return v == 0; }));
    }
}

TEST(ShadingLayout, CopyFactoryToUserCopiesOnlyTheFactoryHalf) {
    // Random contents make the two halves differ beforehand, so the copy can't pass by doing
    // nothing.
    auto data = RandomPackedImage(31);
    const auto before = data->m_image;
    data->CopyFactoryToUser();
    // The source half must be unchanged, which would catch a copy in the wrong direction. The
    // check after it covers the whole user half, tables included.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + SD::kHalfSize, data->m_image.begin()));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + SD::kHalfSize, data->m_image.begin() + SD::kHalfSize));
}

}  // namespace

}  // namespace shading_layout_test
