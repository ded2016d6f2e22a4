// The shading data a new emulated scanner holds in its flash, per model
// family, through the flash commands the program reads and writes it with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "emulator/ScannerEmulator.h"
#include "platform/BigEndian.h"

namespace shading_flash_test {
namespace {

using emu::DataDirection;
using emu::ScannerEmulator;
using Bytes = std::vector<std::uint8_t>;
using Values = std::vector<int>;

// How a run of values is stored.
enum class Enc { Le16, Be16, Thirds10, Red10, Spread10Be };

struct Field {
    std::uint32_t offset;  // in the area
    Enc enc;
    std::uint32_t values;
};

// Decodes a run of the area the way the program's layouts read it.
Values Decode(const Bytes& area, const Field& run) {
    const std::uint8_t* p = area.data() + run.offset;
    auto le32 = [](const std::uint8_t* b) {
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    };
    Values v(run.values);
    switch (run.enc) {
    case Enc::Le16:
        for (std::uint32_t i = 0; i < run.values; ++i) v[i] = p[2 * i] | p[2 * i + 1] << 8;
        break;
    case Enc::Be16:
        for (std::uint32_t i = 0; i < run.values; ++i) v[i] = p[2 * i] << 8 | p[2 * i + 1];
        break;
    case Enc::Thirds10: {
        const std::uint32_t w = run.values / 3;
        for (std::uint32_t j = 0; j < w; ++j)
            for (std::uint32_t m = 0; m < 3; ++m)
                v[m * w + j] = static_cast<int>((le32(p + 4 * j) >> (10 * m)) & 0x3FF);
        break;
    }
    case Enc::Red10:
        for (std::uint32_t i = 0; i < run.values; ++i) v[i] = static_cast<int>(le32(p + 4 * i) & 0x3FF);
        break;
    case Enc::Spread10Be:
        for (std::uint32_t k = 0; k < run.values / 3; ++k) {
            const std::uint32_t word = be::Get32(p + 4 * k);
            for (std::uint32_t m = 0; m < 3; ++m) {
                const std::uint32_t slot = 3 * (k % 8) + m;
                v[k / 8 + 312 * (slot / 4) + 1872 * (slot % 4)] = static_cast<int>((word >> (10 * m)) & 0x3FF);
            }
        }
        break;
    }
    return v;
}

struct Family {
    const char* name;
    int model;
    std::uint32_t address;  // as the program names it; 0: the memory layout page's
    std::uint32_t size;
    bool wide;              // read with the 32-bit command, else the 24-bit one
    Field factory;          // a factory run ...
    std::uint32_t user;     // ... its user copy this far on
    Field other;            // another colour or side, compared over the shorter length
    std::uint32_t gap;      // bytes of the area no field covers
    std::uint32_t gapLength;
};

const Family kFamilies[] = {
    {"default, words", 33, 0xC0000, 0x40000, false, {0x7800, Enc::Spread10Be, 7488}, 0x20000,
     {0x1A000, Enc::Spread10Be, 7488}, 0x2700, 0x100},
    {"default, words, upper address", 22, 0x180000, 0x40000, false, {0x5000, Enc::Spread10Be, 7488}, 0x20000,
     {0x2800, Enc::Spread10Be, 7488}, 0xEF00, 0x100},
    {"default, packed", 37, 0xC0000, 0x40000, false, {0x8000, Enc::Red10, 4096}, 0x20000,
     {0x10000, Enc::Red10, 4096}, 0, 0},
    {"codes 40-41", 41, 0x1B0000, 0x40000, false, {0x0000, Enc::Thirds10, 2592}, 0x20000,
     {0x7000, Enc::Thirds10, 2592}, 0xE000, 0x1400},
    {"codes 45-46", 45, 0x330000, 0xC0000, false, {0x10000, Enc::Thirds10, 3888}, 0x60000,
     {0x13000, Enc::Thirds10, 3888}, 0x5C40, 0x13C0},
    {"codes 42-43", 42, 0x740000, 0xC0000, false, {0x0000, Enc::Le16, 5184}, 0x60000,
     {0x2980, Enc::Le16, 5184}, 0xA700, 0x5900},
    {"codes 47-53", 47, 0x300000, 0x80000, false, {0x20000, Enc::Le16, 2592}, 0x40000,
     {0x30000, Enc::Le16, 2592}, 0x25400, 0xAC00},
    {"code 54", 54, 0x3A0000, 0x50000, false, {0x20000, Enc::Thirds10, 2592}, 0x6000,
     {0x22000, Enc::Thirds10, 2592}, 0xC000, 0x3000},
    {"codes 55-56", 55, 0x350000, 0xA0000, false, {0x4000, Enc::Be16, 7488}, 0x50000,
     {0x8000, Enc::Be16, 7488}, 0xBA80, 0x3580},
    {"codes 57-61", 57, 0x80820000, 0x180000, true, {0x40000, Enc::Be16, 7344}, 0xC0000,
     {0x43A00, Enc::Be16, 7344}, 0x3C000, 0x3000},
    {"codes 62-83", 62, 0, 0x180000, true, {0x10000, Enc::Be16, 2592}, 0xC0000,
     {0x13F00, Enc::Be16, 2592}, 0x20000, 0xF000},
    {"codes 62-83, tables of code 71", 71, 0, 0x180000, true, {0x40000, Enc::Be16, 5184}, 0xC0000,
     {0x42A00, Enc::Be16, 5184}, 0x20000, 0xF000},
    {"codes 84-85", 84, 0, 0x120000, true, {0x16900, Enc::Be16, 3672}, 0x90000,
     {0x15400, Enc::Be16, 2688}, 0x20000, 0xF000},
};

Bytes Cdb24(std::uint8_t opcode, std::uint8_t code, std::uint32_t address, std::uint32_t length) {
    return {opcode, 0, code, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};
}

Bytes Cdb32(std::uint8_t opcode, std::uint32_t address, std::uint32_t length) {
    Bytes cdb(10, 0);
    cdb[0] = opcode;
    be::Put32(cdb.data() + 3, address);
    be::Put24(cdb.data() + 7, length);
    return cdb;
}

// One new scanner of a model and the flash commands on it.
struct Scanner {
    explicit Scanner(int model) : emulator(ScannerEmulator::ForModel(model)), who(emulator->Connect()) {}

    // Reads with the 24-bit vendor read (0x96) or the 32-bit read (0xF0),
    // in blocks of `block` bytes; empty when a command fails.
    Bytes Read(std::uint32_t address, std::uint32_t length, bool wide, std::uint32_t block = 0) {
        if (block == 0) block = length;
        Bytes out(length);
        for (std::uint32_t at = 0; at < length; at += block) {
            const std::uint32_t n = std::min(block, length - at);
            std::span<std::uint8_t> part(out.data() + at, n);
            const auto cdb = wide ? Cdb32(0xF0, address + at, n) : Cdb24(0xE0, 0x96, address + at, n);
            const auto done = emulator->Execute(who, cdb, DataDirection::In, part);
            if (done.status != emu::kStatusGood || done.transferred != n) return {};
        }
        return out;
    }

    bool Write(std::uint32_t address, Bytes data, bool wide) {
        const auto length = static_cast<std::uint32_t>(data.size());
        const auto cdb = wide ? Cdb32(0xF1, address, length) : Cdb24(0xE1, 0xA9, address, length);
        const auto done = emulator->Execute(who, cdb, DataDirection::Out, data);
        return done.status == emu::kStatusGood && done.transferred == length;
    }

    // The memory layout page's first four values (vendor read 0x97).
    std::vector<std::uint32_t> MemoryLayout() {
        Bytes page(64);
        emulator->Execute(who, Cdb24(0xE0, 0x97, 0, 64), DataDirection::In, page);
        return {be::Get32(&page[0]), be::Get32(&page[4]), be::Get32(&page[8]), be::Get32(&page[12])};
    }

    std::uint32_t AreaAddress(const Family& f) { return f.address != 0 ? f.address : MemoryLayout()[0]; }

    Bytes Area(const Family& f, std::uint32_t block = 0) { return Read(AreaAddress(f), f.size, f.wide, block); }

    // Sense key and additional sense code of the last failure.
    std::pair<int, int> Sense() {
        Bytes sense(18);
        emulator->Execute(who, Bytes{0x03, 0, 0, 0, 18, 0}, DataDirection::In, sense);
        return {sense[2] & 0x0F, sense[12]};
    }

    std::shared_ptr<ScannerEmulator> emulator;
    ScannerEmulator::Initiator who;
};

double Mean(const Values& v, std::size_t from, std::size_t n) {
    return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(from),
                           v.begin() + static_cast<std::ptrdiff_t>(from + n), 0.0) / static_cast<double>(n);
}

TEST(ShadingFlash, EveryFamilyStartsWithSmoothGainsInBothHalves) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        Scanner scanner(f.model);
        const Bytes area = scanner.Area(f);
        ASSERT_EQ(area.size(), f.size);

        const Values factory = Decode(area, f.factory);
        Field userRun = f.factory;
        userRun.offset += f.user;
        const Values user = Decode(area, userRun);
        for (const Values* line : {&factory, &user}) {
            for (std::size_t i = 0; i < line->size(); ++i) {
                ASSERT_GE((*line)[i], 1) << i;
                // 10-bit codes; the 16-bit values of codes 42-53 run higher.
                ASSERT_LE((*line)[i], f.factory.enc == Enc::Le16 ? 65535 : 1023) << i;
                if (i > 0) {
                    ASSERT_LE(std::abs((*line)[i] - (*line)[i - 1]), 16) << i;
                }
            }
            // A bow across the line: the edges need more gain than the middle.
            const std::size_t n = line->size() / 20;
            EXPECT_GT(Mean(*line, 0, n), Mean(*line, line->size() / 2 - n / 2, n) + 5);
        }
        // The user copy is the factory data, a step off here and there.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < factory.size(); ++i) {
            ASSERT_LE(std::abs(user[i] - factory[i]), 1) << i;
            differing += user[i] != factory[i];
        }
        EXPECT_GT(differing, factory.size() / 10);
        EXPECT_LT(differing, factory.size() / 2);

        // Another colour or side is data of its own.
        const Values other = Decode(area, f.other);
        const std::size_t n = std::min(other.size(), factory.size());
        EXPECT_GT(std::inner_product(factory.begin(), factory.begin() + static_cast<std::ptrdiff_t>(n), other.begin(),
                                     std::size_t{0}, std::plus<>(), std::not_equal_to<>()),
                  n / 2);

        // Bytes the layout does not carry, and the flash after the area, are erased.
        EXPECT_TRUE(std::all_of(area.begin() + f.gap, area.begin() + f.gap + f.gapLength,
                                [](std::uint8_t b) { return b == 0xFF; }));
        const Bytes after = scanner.Read(scanner.AreaAddress(f) + f.size, 256, f.wide);
        EXPECT_EQ(after, Bytes(256, 0xFF));
    }
}

TEST(ShadingFlash, VersionsReadAsACurrentDataSet) {
    // The default family: a version byte at offset 0xFF01 of each half.
    for (int model : {33, 37}) {
        SCOPED_TRACE(model);
        Scanner scanner(model);
        const Bytes area = scanner.Read(0xC0000, 0x40000, false);
        for (std::uint32_t at : {0x0FF01u, 0x2FF01u}) {
            EXPECT_GE(area[at], 1);
            EXPECT_LT(area[at], 0x40);
        }
    }
    // Codes 40, 41: both tables' version words from 7 on (the parameter
    // block is there), read as the version display reads them.
    Scanner scanner(41);
    for (std::uint32_t at : {0x1B0000u + 0xF400, 0x1B0000u + 0x1F400, 0x1B0000u + 0x2F400, 0x1B0000u + 0x3F600}) {
        SCOPED_TRACE(at);
        const Bytes block = scanner.Read(at, 256, false);
        ASSERT_EQ(block.size(), 256u);
        const int version = block[0] << 8 | block[1];
        EXPECT_GE(version, 7);
        EXPECT_LT(version, 100);
        // Words 37-39: the three levels the revision rescales.
        for (int word = 37; word <= 39; ++word) EXPECT_GT(be::Get16(&block[2 * word]), 0) << word;
    }
}

TEST(ShadingFlash, NewScannersOfAModelHoldTheSameBytes) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        const Bytes first = Scanner(f.model).Area(f);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(Scanner(f.model).Area(f), first);
    }
    // ... and a model of another family holds other bytes at the same place.
    EXPECT_NE(Scanner(33).Read(0xC0000, 0x40000, false), Scanner(37).Read(0xC0000, 0x40000, false));
}

TEST(ShadingFlash, EveryTransferSizeReadsTheSameBytes) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        Scanner scanner(f.model);
        const Bytes whole = scanner.Area(f);
        ASSERT_EQ(whole.size(), f.size);
        EXPECT_EQ(scanner.Area(f, 8192), whole);
        EXPECT_EQ(scanner.Area(f, 256), whole);
        // The other command family reaches the same flash.
        const std::uint32_t address = scanner.AreaAddress(f);
        if (f.wide)
            EXPECT_EQ(scanner.Read(address & 0xFFFFFF, f.size, false, 256), whole);
        else
            EXPECT_EQ(scanner.Read(address, f.size, true, 256), whole);
    }
}

TEST(ShadingFlash, WritesReplaceOnlyTheirBytesAndReadBack) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        Scanner scanner(f.model);
        const Bytes before = scanner.Area(f);
        // Not page-aligned, across three flash pages of 4 KiB.
        const std::uint32_t at = 0x1FFE;
        Bytes block(9000);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 13 + 1);
        ASSERT_TRUE(scanner.Write(scanner.AreaAddress(f) + at, block, f.wide));

        Bytes expected = before;
        std::copy(block.begin(), block.end(), expected.begin() + at);
        EXPECT_EQ(scanner.Area(f), expected);
        EXPECT_EQ(scanner.Area(f, 256), expected);
    }
}

TEST(ShadingFlash, ACopyOfTheFactoryHalfShowsInTheUserHalf) {
    // What the program's factory-to-user copy and put do: read a half,
    // write it over the other.
    Scanner scanner(42);
    const Bytes area = scanner.Read(0x740000, 0xC0000, false, 8192);
    const Bytes factory(area.begin(), area.begin() + 0x60000);
    ASSERT_NE(Bytes(area.begin() + 0x60000, area.end()), factory);
    ASSERT_TRUE(scanner.Write(0x740000 + 0x60000, factory, false));
    const Bytes after = scanner.Read(0x740000, 0xC0000, false, 8192);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 0x60000), factory);
    EXPECT_EQ(Bytes(after.begin() + 0x60000, after.end()), factory);
}

TEST(ShadingFlash, The24BitAddressOfCodes57To61ReachesTheArea) {
    // The program's 24-bit command carries the low 24 bits of 0x80820000.
    Scanner scanner(57);
    const Bytes wide = scanner.Read(0x80820000, 0x2000, true);
    ASSERT_EQ(wide.size(), 0x2000u);
    EXPECT_NE(wide, Bytes(0x2000, 0xFF));
    EXPECT_EQ(scanner.Read(0x820000, 0x2000, false, 256), wide);
    EXPECT_EQ(scanner.Read(0x00820000, 0x2000, true), wide);

    // A write with the 24-bit address shows through the upper window.
    ASSERT_TRUE(scanner.Write(0x820100, Bytes{1, 2, 3, 4}, false));
    const Bytes back = scanner.Read(0x80820100, 4, true);
    EXPECT_EQ(back, (Bytes{1, 2, 3, 4}));
}

TEST(ShadingFlash, AddressesBeyondTheFlashAreRefused) {
    const struct {
        const char* name;
        std::uint32_t address;
        std::uint32_t length;
        bool wide;
    } cases[] = {
        {"32-bit, above the upper window", 0x81000000, 256, true},
        {"32-bit, between the windows", 0x01820000, 256, true},
        {"32-bit, running past the upper window", 0x80FFFF00, 0x200, true},
        {"32-bit, running past the lower window", 0x00FFFFF0, 0x20, true},
        {"24-bit, running past the flash", 0xFFFF00, 0x200, false},
    };
    Scanner scanner(57);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply(c.length, 0xEE);
        const auto cdb = c.wide ? Cdb32(0xF0, c.address, c.length) : Cdb24(0xE0, 0x96, c.address, c.length);
        const auto read = scanner.emulator->Execute(scanner.who, cdb, DataDirection::In, reply);
        EXPECT_EQ(read.status, emu::kStatusCheckCondition);
        EXPECT_EQ(scanner.Sense(), (std::pair<int, int>{emu::kSenseIllegalRequest, 0x21}));
        EXPECT_EQ(reply, Bytes(c.length, 0xEE)) << "nothing transferred";

        EXPECT_FALSE(scanner.Write(c.address, Bytes(c.length, 0x11), c.wide));
        EXPECT_EQ(scanner.Sense(), (std::pair<int, int>{emu::kSenseIllegalRequest, 0x21}));
    }
    // Nothing was wrapped into the area.
    EXPECT_EQ(scanner.Read(0x80820000, 0x180000, true), Scanner(57).Read(0x80820000, 0x180000, true));
}

TEST(ShadingFlash, TheNewestFamiliesReportTheirAreaInTheMemoryLayout) {
    const struct {
        int model;
        std::uint32_t part;  // factory and user part size
    } cases[] = {{62, 0xC0000}, {80, 0xC0000}, {84, 0x90000}, {85, 0x90000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Scanner scanner(c.model);
        const auto layout = scanner.MemoryLayout();
        EXPECT_EQ(layout[1], c.part);
        EXPECT_EQ(layout[2], layout[0] + c.part);
        EXPECT_EQ(layout[3], c.part);
        // The program reads (F + S) / 256 blocks of 256 bytes from the address.
        const Bytes area = scanner.Read(layout[0], layout[1] + layout[3], true, 256);
        ASSERT_EQ(area.size(), 2 * c.part);
        EXPECT_NE(Bytes(area.begin(), area.begin() + 0x1000), Bytes(0x1000, 0xFF));
        EXPECT_NE(Bytes(area.begin() + c.part, area.begin() + c.part + 0x1000), Bytes(0x1000, 0xFF));
    }
    // The older families keep the image-memory values.
    EXPECT_EQ(Scanner(57).MemoryLayout()[1], 0x10000000u);
}

TEST(ShadingFlash, ShadingSourceStartsAtUserDataAndKeepsWhatIsWritten) {
    Scanner scanner(42);
    auto source = [&scanner] {
        Bytes page(2, 0xEE);
        scanner.emulator->Execute(scanner.who, Cdb24(0xE0, 0xA4, 0, 2), DataDirection::In, page);
        return page[0];
    };
    EXPECT_EQ(source(), 1);
    for (std::uint8_t value : {0, 1, 0}) {
        Bytes data{value, 0};
        const auto written = scanner.emulator->Execute(scanner.who, Cdb24(0xE1, 0xA4, 0, 2), DataDirection::Out, data);
        ASSERT_EQ(written.status, emu::kStatusGood);
        EXPECT_EQ(source(), value);
    }
}

}  // namespace

}  // namespace shading_flash_test
