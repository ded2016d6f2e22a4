// The shading Put of every family over the whole road to emulated scanners:
// a file saved by the Get goes back into the flash byte for byte, by the
// family's write plan, under a reservation, and a bad file or a failing
// transfer leaves the flash as the Put found it beyond what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "emulator/FlashArea.h"
#include "emulator/ShadingFlashContent.h"
#include "platform/BigEndian.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode54.h"
#include "shading/CShadingDataCode55.h"
#include "shading/CShadingDataCode57.h"
#include "shading/CShadingDataCode62.h"
#include "shading/ShadingObjectKind.h"

namespace shading_put_test {
namespace {

std::vector<BYTE> Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// One family's object behind the four calls the tests make.
struct ShadingObject {
    std::function<void(int)> setRaw;
    std::function<BOOL(const std::string&)> get;
    std::function<BOOL(const std::string&)> put;
    std::function<int()> reservedFlag;  // the object's own flag; 0 for families without one
    std::shared_ptr<void> object;
};

template <class T>
ShadingObject Bind(CScannerInfo& info, std::function<BOOL(T&, const std::string&)> get,
                   std::function<BOOL(T&, const std::string&)> put) {
    auto data = std::make_shared<T>();
    data->Init(&info);
    ShadingObject bound;
    bound.setRaw = [data](int raw) { data->m_bRawData = raw; };
    bound.get = [data, get](const std::string& path) { return get(*data, path); };
    bound.put = [data, put](const std::string& path) { return put(*data, path); };
    if constexpr (requires { data->m_bReserved; })
        bound.reservedFlag = [data] { return data->m_bReserved; };
    else
        bound.reservedFlag = [] { return 0; };
    bound.object = data;
    return bound;
}

ShadingObject ObjectFor(CScannerInfo& info) {
    using S = const std::string&;
    switch (ShadingObjectFor(info)) {
    case ShadingObjectKind::ShadingData:
        return Bind<CShadingData>(
            info, [](CShadingData& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingData& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code40:
        return Bind<CShadingDataCode40>(
            info, [](CShadingDataCode40& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingDataCode40& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code42:
        if (info.IsModelCode47to53())
            return Bind<CShadingDataCode42>(
                info, [](CShadingDataCode42& d, S p) { return d.GetShadingDataFile47(p); },
                [](CShadingDataCode42& d, S p) { return d.PutShadingDataFile47(p); });
        return Bind<CShadingDataCode42>(
            info, [](CShadingDataCode42& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingDataCode42& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code54:
        return Bind<CShadingDataCode54>(
            info, [](CShadingDataCode54& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingDataCode54& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code55:
        return Bind<CShadingDataCode55>(
            info, [](CShadingDataCode55& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingDataCode55& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code57:
        return Bind<CShadingDataCode57>(
            info, [](CShadingDataCode57& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingDataCode57& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code62:
        return Bind<CShadingDataCode62>(
            info, [](CShadingDataCode62& d, S p) { return d.GetShadingDataFile(p); },
            [](CShadingDataCode62& d, S p) { return d.PutShadingDataFile(p); });
    case ShadingObjectKind::Code62Second:
        return Bind<CShadingDataCode62>(
            info, [](CShadingDataCode62& d, S p) { return d.GetShadingDataFile84(p); },
            [](CShadingDataCode62& d, S p) { return d.PutShadingDataFile84(p); });
    }
    return {};
}

// One flash write as it went over the wire.
struct FlashWrite {
    BYTE opcode;  // 0xE1 (vendor write 0xA9, 24-bit address) or 0xF1 (32-bit)
    DWORD address;
    DWORD length;
    bool operator==(const FlashWrite&) const = default;
};
std::ostream& operator<<(std::ostream& out, const FlashWrite& w) {
    return out << std::hex << "{0x" << int{w.opcode} << ", 0x" << w.address << ", 0x" << w.length << "}";
}

bool IsFlashWrite(const WireCommand& c) {
    return (c.cdb.size() > 5 && c.cdb[0] == 0xE1 && c.cdb[2] == 0xA9) || (c.cdb.size() > 9 && c.cdb[0] == 0xF1);
}

std::vector<FlashWrite> FlashWrites() {
    std::vector<FlashWrite> writes;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        if (!IsFlashWrite(c)) continue;
        if (c.cdb[0] == 0xE1)
            writes.push_back({0xE1, be::Get24(c.cdb.data() + 3), c.dataLength});
        else
            writes.push_back({0xF1, be::Get32(c.cdb.data() + 3), be::Get24(c.cdb.data() + 7)});
    }
    return writes;
}

constexpr BYTE kReserveUnit = 0x16;
// What the device layer shows for a write the scanner refuses with a hardware error.
constexpr const char* kHardwareErrorText = "Error Code(SenseKey,ASC,ASCQ) =(4,440)";
constexpr BYTE kReleaseUnit = 0x17;

// One model of every family and layout.
constexpr int kModels[] = {33, 37, 41, 45, 42, 47, 54, 55, 57, 62, 71, 84};

class ShadingPut : public ModelRoad {
protected:
    // Opens a new scanner of the model and binds its family's object.
    bool Open(int code) {
        WriteDorvik("");
        scanner = OpenProfile(code, info);
        if (!scanner) return false;
        object = ObjectFor(info);
        area = *emu::ShadingFlashAreaOf(code);
        return true;
    }

    // What the emulated flash holds over the shading area, read from its
    // stored pages (a page never written holds a new scanner's content).
    std::vector<BYTE> AreaInFlash() const {
        std::vector<BYTE> bytes(area.size);
        for (std::uint32_t done = 0; done < area.size; done += emu::kFlashPageSize) {
            const std::uint32_t at = area.offset + done;
            const std::span<BYTE> page(bytes.data() + done, emu::kFlashPageSize);
            char name[16];
            std::snprintf(name, sizeof(name), "flash.%03x", static_cast<unsigned>(at / emu::kFlashPageSize));
            const auto stored = scanner->StoredBlock(name);
            if (stored && stored->size() == emu::kFlashPageSize)
                std::copy(stored->begin(), stored->end(), page.begin());
            else
                emu::NewScannerFlashContent(info.modelCode, at, page);
        }
        return bytes;
    }

    // Overwrites the whole area with `bytes` over the command layer.
    void Scramble(const std::vector<BYTE>& bytes) {
        for (std::uint32_t done = 0; done < area.size; done += 0x10000) {
            const int written =
                WriteFlashData(info.hostAdapterId, info.targetId, area.offset + done, 0x10000, bytes.data() + done);
            ASSERT_EQ(written, 1);
        }
        WireLog::Get().Clear();
    }

    std::string PathOf(const char* name) const { return (Dir().path() / name).string(); }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    ShadingObject object;
    emu::ShadingFlashArea area;
};

TEST_F(ShadingPut, RawFileGoesBackByteForByte) {
    for (const int code : kModels) {
        SCOPED_TRACE(::testing::Message() << "model " << code);
        ASSERT_TRUE(Open(code));
        const std::vector<BYTE> original = AreaInFlash();
        object.setRaw(1);
        const std::string first = PathOf("first.csv");
        ASSERT_EQ(object.get(first), 1);
        Scramble(Noise(area.size, static_cast<unsigned>(code)));
        ASSERT_NE(AreaInFlash(), original);

        ASSERT_EQ(object.put(first), 1);
        EXPECT_TRUE(AreaInFlash() == original);
        // And the Get after it saves the same file.
        const std::string second = PathOf("second.csv");
        ASSERT_EQ(object.get(second), 1);
        EXPECT_TRUE(Dir().Read("first.csv") == Dir().Read("second.csv"));
        std::filesystem::remove(first);
        std::filesystem::remove(second);
    }
}

TEST_F(ShadingPut, DecodedFileRestoresEveryByteTheLayoutCarries) {
    // The new scanner's content is a current data set: its bytes that no
    // column carries are erased, so after a decoded Put over noise the area
    // equals it whole only when the Put writes every carried byte back and
    // the erased value (0xFF) everywhere else.
    for (const int code : kModels) {
        SCOPED_TRACE(::testing::Message() << "model " << code);
        ASSERT_TRUE(Open(code));
        const std::vector<BYTE> original = AreaInFlash();
        object.setRaw(0);
        const std::string path = PathOf("decoded.csv");
        ASSERT_EQ(object.get(path), 1);
        Scramble(Noise(area.size, static_cast<unsigned>(code) + 100));

        ASSERT_EQ(object.put(path), 1);
        const std::vector<BYTE> after = AreaInFlash();
        size_t differing = 0;
        size_t firstDiffering = area.size;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == original[i]) continue;
            if (differing++ == 0) firstDiffering = i;
        }
        EXPECT_EQ(differing, 0u) << "first at image offset 0x" << std::hex << firstDiffering;
        std::filesystem::remove(path);
    }
}

// The writes a family's plan sends for its first piece on at `base`.
std::vector<FlashWrite> Pieces(BYTE opcode, DWORD base, std::initializer_list<std::pair<DWORD, DWORD>> pieces) {
    std::vector<FlashWrite> writes;
    for (const auto& [offset, length] : pieces) writes.push_back({opcode, base + offset, length});
    return writes;
}
std::vector<FlashWrite> Chunks(DWORD base, DWORD count) {
    std::vector<FlashWrite> writes;
    for (DWORD k = 0; k < count; ++k) writes.push_back({0xE1, base + 8192 * k, 8192});
    return writes;
}

TEST_F(ShadingPut, EachFamilyWritesByItsPlanUnderAReservation) {
    const struct {
        int code;
        std::vector<FlashWrite> writes;
    } cases[] = {
        {33, Pieces(0xE1, 0x0C0000, {{0, 0x40000}})},
        {37, Pieces(0xE1, 0x0C0000, {{0, 0x40000}})},
        {41, Pieces(0xE1, 0x1B0000, {{0, 0x40000}})},
        {45, Pieces(0xE1, 0x330000, {{0, 0xC0000}})},
        {42, Chunks(0x740000, 96)},
        {47, Chunks(0x300000, 64)},
        {54, Pieces(0xE1, 0x3A0000, {{0, 0x50000}})},
        {55, Pieces(0xE1, 0x350000, {{0, 0xA0000}})},
        {57, Pieces(0xE1, 0x820000, {{0, 0x40000}, {0x40000, 0x80000}, {0xC0000, 0x40000}, {0x100000, 0x80000}})},
        {62, Pieces(0xF1, 0, {{0, 0x40000}, {0x40000, 0x80000}, {0xC0000, 0x40000}, {0x100000, 0x80000}})},
        {71, Pieces(0xF1, 0, {{0, 0x40000}, {0x40000, 0x80000}, {0xC0000, 0x40000}, {0x100000, 0x80000}})},
        {84, Pieces(0xF1, 0, {{0, 0x30000}, {0x30000, 0x60000}, {0x90000, 0x30000}, {0xC0000, 0x60000}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code);
        ASSERT_TRUE(Open(c.code));
        object.setRaw(1);
        const std::string path = PathOf("raw.csv");
        ASSERT_EQ(object.get(path), 1);
        WireLog::Get().Clear();
        ASSERT_EQ(object.put(path), 1);

        std::vector<FlashWrite> want = c.writes;
        // The newest families write where the scanner reported its area.
        if (c.code >= 62)
            for (FlashWrite& w : want) w.address += info.memoryMap[CShadingDataCode62::kMapAreaAddress];
        EXPECT_EQ(FlashWrites(), want);

        // Maintenance mode and the reservation come before the first write,
        // the release after the last; nothing stays reserved.
        const auto& wire = WireLog::Get().Commands();
        const auto at = [&](auto pred) {
            return std::find_if(wire.begin(), wire.end(), pred) - wire.begin();
        };
        const auto firstWrite = at(IsFlashWrite);
        const auto lastWrite =
            static_cast<std::ptrdiff_t>(wire.size()) - 1 -
            (std::find_if(wire.rbegin(), wire.rend(), IsFlashWrite) - wire.rbegin());
        const auto maintenance = at([](const WireCommand& w) {
            return w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x45 && w.dataOut == std::vector<BYTE>{5, 0};
        });
        const auto reserve = at([](const WireCommand& w) { return !w.cdb.empty() && w.cdb[0] == kReserveUnit; });
        const auto release = at([](const WireCommand& w) { return !w.cdb.empty() && w.cdb[0] == kReleaseUnit; });
        // Codes 67-85 have no maintenance mode to enter.
        if (c.code < 67)
            EXPECT_LT(maintenance, firstWrite);
        else
            EXPECT_EQ(maintenance, static_cast<std::ptrdiff_t>(wire.size()));
        EXPECT_LT(reserve, firstWrite);
        EXPECT_GT(release, lastWrite);
        EXPECT_LT(release, static_cast<std::ptrdiff_t>(wire.size()));
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(object.reservedFlag(), 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        std::filesystem::remove(path);
    }
}

// The area as the flash writes of the last Put carried it, each write's
// data at its address counted from the first write's.
std::vector<BYTE> ImageOnTheWire(size_t size) {
    std::vector<BYTE> image(size, 0);
    bool first = true;
    DWORD base = 0;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        if (!IsFlashWrite(c)) continue;
        const DWORD address = c.cdb[0] == 0xE1 ? be::Get24(c.cdb.data() + 3) : be::Get32(c.cdb.data() + 3);
        if (first) base = address;
        first = false;
        const size_t at = address - base;
        if (at + c.dataOut.size() <= image.size()) std::copy(c.dataOut.begin(), c.dataOut.end(), image.begin() + at);
    }
    return image;
}

// Sets field `column` (from 1) of line `row` (from 0) of a decoded file.
void SetCell(const std::filesystem::path& path, int row, int column, unsigned value) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t line = 0;
    for (int r = 0; r < row; ++r) line = text.find("\r\n", line) + 2;
    size_t field = line;
    for (int k = 1; k < column; ++k) field = text.find(',', field) + 1;
    const size_t end = text.find_first_of(",\r", field);
    text.replace(field, end - field, std::to_string(value));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A few values set in a decoded file land, after the Put, at the offsets of
// the family's layout, in its encoding: a 10-bit triple word (low byte
// first, or big-endian in the interleaved default layout), a 16-bit value
// (low or high byte first), and a byte-table entry.
TEST_F(ShadingPut, ValuesLandAtTheirLayoutsOffsets) {
    using Bytes = std::vector<BYTE>;
    struct Cell {
        int row;
        int column;
        unsigned value;
    };
    struct Landing {
        DWORD offset;
        Bytes bytes;
    };
    // 0x155, 0x2AA, 0x0F0 in bits 0-9, 10-19, 20-29: 0x0F0AA955.
    const Bytes tripleLe = {0x55, 0xA9, 0x0A, 0x0F};
    const Bytes tripleBe = {0x0F, 0x0A, 0xA9, 0x55};
    const struct {
        int code;
        std::vector<Cell> cells;
        std::vector<Landing> landings;
    } cases[] = {
        // Interleaved: value 0 of column 4 with values 1872 and 3744 in
        // its word; column 27 a table of 4096 bytes at 0x0F000.
        {33, {{0, 4, 0x155}, {1872, 4, 0x2AA}, {3744, 4, 0x0F0}, {5, 27, 0xAB}},
         {{0x00000, tripleBe}, {0x0F005, {0xAB}}}},
        // Columns 1-3 value 1 in word 1 from 0x08000; column 27 at 0x0C000.
        {37, {{1, 1, 0x155}, {1, 2, 0x2AA}, {1, 3, 0x0F0}, {7, 27, 0xAB}}, {{0x08004, tripleLe}, {0x0C007, {0xAB}}}},
        // Column 1 holds 2592 values in thirds of 864; table 33 at 0xF400.
        {41, {{0, 1, 0x155}, {864, 1, 0x2AA}, {1728, 1, 0x0F0}, {3, 33, 0xAB}},
         {{0x00000, tripleLe}, {0xF403, {0xAB}}}},
        // Column 1 in two fields of 1944 values (thirds of 648), the second
        // at 0xA20; column 5 the group's table at 0x07000.
        {45,
         {{0, 1, 0x155}, {648, 1, 0x2AA}, {1296, 1, 0x0F0}, {1944, 1, 0x0F0}, {2592, 1, 0x2AA}, {3240, 1, 0x155},
          {2, 5, 0xAB}},
         {{0x00000, tripleLe}, {0x00A20, {0xF0, 0xA8, 0x5A, 0x15}}, {0x07002, {0xAB}}}},
        // Column 2 at 0x20000 + 0x14C0; column 41 at 0x25300.
        {42, {{3, 2, 0x1234}, {4, 41, 0xAB}}, {{0x214C6, {0x34, 0x12}}, {0x25304, {0xAB}}}},
        // Column 9 at 0x00000; column 35 at 0x0A600.
        {47, {{1, 9, 0x1234}, {0, 35, 0xAB}}, {{0x00002, {0x34, 0x12}}, {0x0A600, {0xAB}}}},
        // Column 1: two fields of 1296 values (thirds of 432); column 13
        // twice, at 0x0F000 and 0x0F200.
        {54, {{0, 1, 0x155}, {432, 1, 0x2AA}, {864, 1, 0x0F0}, {1, 13, 0xAB}},
         {{0x00000, tripleLe}, {0x0F001, {0xAB}}, {0x0F201, {0xAB}}}},
        // Column 1 big-endian at 0x0000; column 4 twice, at 0xF000 and 0xF100.
        {55, {{2, 1, 0x1234}, {1, 4, 0xAB}}, {{0x00004, {0x12, 0x34}}, {0x0F001, {0xAB}}, {0x0F101, {0xAB}}}},
        // Column 2 at 0x1D00 (value 1 is also value 3713 of column 1, whose
        // entries run on into it); column 53 at 0x9F000; column 57 as
        // column 1, 0xC0000 further on.
        {57, {{1, 2, 0x1234}, {3713, 1, 0x1234}, {3, 53, 0xAB}, {0, 57, 0x0ABC}},
         {{0x01D02, {0x12, 0x34}}, {0x9F003, {0xAB}}, {0xC0000, {0x0A, 0xBC}}}},
        // Column 42's table at 0x5FC00, on code 71 at 0x4FC00; column 59 as
        // column 1, 0xC0000 further on.
        {62, {{1, 1, 0x1234}, {0, 42, 0xAB}, {0, 59, 0x0ABC}},
         {{0x00002, {0x12, 0x34}}, {0x5FC00, {0xAB}}, {0xC0000, {0x0A, 0xBC}}}},
        {71, {{0, 42, 0xAB}}, {{0x4FC00, {0xAB}}}},
        // Column 22 at 0x16900 (value 1 is also value 2689 of column 21,
        // whose entries run on into it); column 59 as column 1, 0x90000
        // further on.
        {84, {{1, 22, 0x1234}, {2689, 21, 0x1234}, {0, 59, 0x0ABC}},
         {{0x16902, {0x12, 0x34}}, {0x90000, {0x0A, 0xBC}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code);
        ASSERT_TRUE(Open(c.code));
        object.setRaw(0);
        const std::string path = PathOf("decoded.csv");
        ASSERT_EQ(object.get(path), 1);
        for (const Cell& cell : c.cells) SetCell(path, cell.row, cell.column, cell.value);
        WireLog::Get().Clear();
        ASSERT_EQ(object.put(path), 1);
        const std::vector<BYTE> image = ImageOnTheWire(area.size);
        for (const Landing& l : c.landings) {
            SCOPED_TRACE(::testing::Message() << "offset 0x" << std::hex << l.offset);
            ASSERT_LE(l.offset + l.bytes.size(), image.size());
            EXPECT_EQ(Bytes(image.begin() + l.offset, image.begin() + l.offset + l.bytes.size()), l.bytes);
        }
        std::filesystem::remove(path);
    }
}

TEST_F(ShadingPut, AReservationTheOwnerHoldsStaysWithIt) {
    for (const int code : {54, 57, 62}) {
        SCOPED_TRACE(::testing::Message() << "model " << code);
        ASSERT_TRUE(Open(code));
        object.setRaw(1);
        const std::string path = PathOf("raw.csv");
        ASSERT_EQ(object.get(path), 1);
        ASSERT_EQ(ReserveScanner(&info), 1);
        WireLog::Get().Clear();
        ASSERT_EQ(object.put(path), 1);
        for (const WireCommand& w : WireLog::Get().Commands()) {
            ASSERT_NE(w.cdb[0], kReserveUnit);
            ASSERT_NE(w.cdb[0], kReleaseUnit);
        }
        EXPECT_FALSE(FlashWrites().empty());
        EXPECT_EQ(ScannerReserved, 1);
        EXPECT_TRUE(scanner->ReservedBy().has_value());
        ReleaseScanner(info.hostAdapterId, info.targetId);
        std::filesystem::remove(path);
    }
}

TEST_F(ShadingPut, TransferFailingHalfwayStopsReportsAndReleases) {
    const struct {
        int code;
        int failingWrite;  // 1-based, of the plan's pieces
    } cases[] = {{54, 1}, {57, 2}, {42, 41}, {62, 3}, {84, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code << ", write " << c.failingWrite);
        ASSERT_TRUE(Open(c.code));
        const std::vector<BYTE> original = AreaInFlash();
        object.setRaw(1);
        const std::string path = PathOf("raw.csv");
        ASSERT_EQ(object.get(path), 1);
        const std::vector<BYTE> noise = Noise(area.size, 3);
        Scramble(noise);

        // The write is refused with a hardware error once the ones before it went through.
        int writes = 0;
        emu::FaultInjector& faults = scanner->Faults();
        const int failing = c.failingWrite;
        WireLog::Get().SetTamper([&writes, &faults, failing](WireReply& reply) {
            if (IsFlashWrite(reply.command) && ++writes == failing - 1) {
                const BYTE opcode = reply.command.cdb[0];
                if (opcode == 0xE1)
                    faults.CheckConditionOnPage(0xE1, 0xA9, {.key = 4, .asc = 0x44}, 1);
                else
                    faults.CheckConditionOn(0xF1, {.key = 4, .asc = 0x44}, 1);
            }
        });
        if (failing == 1) {
            if (info.modelCode >= 62)
                faults.CheckConditionOn(0xF1, {.key = 4, .asc = 0x44}, 1);
            else
                faults.CheckConditionOnPage(0xE1, 0xA9, {.key = 4, .asc = 0x44}, 1);
        }
        messages->Expect(kHardwareErrorText);
        EXPECT_EQ(object.put(path), 0);
        WireLog::Get().SetTamper(nullptr);
        faults.Clear();

        const std::vector<FlashWrite> sent = FlashWrites();
        ASSERT_EQ(sent.size(), static_cast<size_t>(c.failingWrite));
        // What went before the failure is written, the rest keeps what it held.
        const std::vector<BYTE> after = AreaInFlash();
        const DWORD base = sent.front().address;
        const size_t written = sent.back().address - base;
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(written), original.begin()));
        EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(written), after.end(),
                               noise.begin() + static_cast<std::ptrdiff_t>(written)));
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(object.reservedFlag(), 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        std::filesystem::remove(path);
    }
}

TEST_F(ShadingPut, FileFailingValidationWritesNothing) {
    const struct {
        int code;
        int raw;
        const char* damage;
    } cases[] = {
        {33, 0, "last row cut off"}, {42, 1, "field out of range in the last row"},
        {57, 0, "field out of range in the last row"}, {84, 1, "last row cut off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code << ", " << c.damage);
        ASSERT_TRUE(Open(c.code));
        object.setRaw(c.raw);
        const std::string path = PathOf("bad.csv");
        ASSERT_EQ(object.get(path), 1);
        std::string text = Dir().Read("bad.csv");
        ASSERT_GE(text.size(), 4u);
        // The last line, without its CR LF.
        const size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
        if (std::string(c.damage) == "last row cut off")
            text.erase(lastLine);
        else
            text.replace(lastLine, text.find(',', lastLine) - lastLine, "99999");
        Dir().Write("bad.csv", text);
        const std::vector<BYTE> noise = Noise(area.size, 11);
        Scramble(noise);

        messages->Expect("Nothing was loaded.");
        EXPECT_EQ(object.put(path), 0);
        EXPECT_TRUE(FlashWrites().empty());
        for (const WireCommand& w : WireLog::Get().Commands()) ASSERT_NE(w.cdb[0], kReserveUnit);
        EXPECT_TRUE(AreaInFlash() == noise);
        std::filesystem::remove(path);
    }
}

TEST_F(ShadingPut, AnAreaTheWriteCannotAddressIsRefusedWhole) {
    const struct {
        int code;
        const char* debug;
        const char* why;
    } cases[] = {
        // 0x1740000: masked to 24 bits it would be the area of codes 42, 43.
        {54, "ShadingDataAddress=24379392\n", "bit 24 set"},
        // 0xFFE000: the first chunk fits below 16 MiB, the second does not.
        {42, "ShadingDataAddress=16769024\n", "runs past 16 MiB"},
        // 0xFFFC0000: the planes would wrap past 4 GiB.
        {62, "ShadingDataAddress=-262144\n", "runs past 4 GiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(Open(c.code));
        object.setRaw(1);
        const std::string path = PathOf("raw.csv");
        ASSERT_EQ(object.get(path), 1);
        WriteDorvik(c.debug);
        object = ObjectFor(info);
        object.setRaw(1);
        const std::vector<BYTE> original = AreaInFlash();
        WireLog::Get().Clear();
        messages->Expect("cannot be written");
        EXPECT_EQ(object.put(path), 0);
        EXPECT_TRUE(FlashWrites().empty());
        EXPECT_TRUE(AreaInFlash() == original);
        EXPECT_EQ(ScannerReserved, 0);
        std::filesystem::remove(path);
    }
}

TEST_F(ShadingPut, ChunkedWriteLeavesARemainderUnwritten) {
    ASSERT_TRUE(Open(42));
    const std::vector<BYTE> data = Noise(2 * 8192 + 100, 5);
    WireLog::Get().Clear();
    ASSERT_EQ(CShadingData::WriteFlashChunked(info, 0x740000, static_cast<DWORD>(data.size()), data.data()), 1);
    EXPECT_EQ(FlashWrites(), Chunks(0x740000, 2));
    const std::vector<BYTE> after = AreaInFlash();
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2 * 8192, after.begin()));
    EXPECT_FALSE(std::equal(data.begin() + 2 * 8192, data.end(), after.begin() + 2 * 8192));
}

// ---- the revision's write-backs ----

TEST_F(ShadingPut, RevisionWritesBackTheUserPartOnly) {
    const struct {
        int code;
        std::function<BOOL(CScannerInfo&, bool change)> revise;  // read, change a value, write back
        std::vector<FlashWrite> writes;                         // for the newest families from the area address
        DWORD userOffset;  // where the user part begins in the area
    } cases[] = {
        {37,
         [](CScannerInfo& i, bool change) {
             CShadingData d;
             d.Init(&i);
             if (!d.GetShadingData()) return 0;
             if (change) d.ArrayOf(CShadingData::USER_BACK_SECOND + 2)[6143] ^= 0x155;
             return d.SetFlashRomData();
         },
         Pieces(0xE1, 0x0C0000, {{0x20000, 0x20000}}), 0x20000},
        {41,
         [](CScannerInfo& i, bool change) {
             CShadingDataCode40 d;
             d.Init(&i);
             if (!d.GetShadingData()) return 0;
             if (change) d.Image()[0x3FFFF] ^= 0x5A;
             const BOOL written = d.WriteShadingImage();
             d.FreeBuffers();
             return written;
         },
         Pieces(0xE1, 0x1B0000, {{0x20000, 0x20000}}), 0x20000},
        {42,
         [](CScannerInfo& i, bool change) {
             CShadingDataCode42 d;
             d.Init(&i);
             if (!d.GetShadingData()) return 0;
             if (change) d.Image()[0xBFFFF] ^= 0x5A;
             const BOOL written = d.WriteShadingImage();
             d.FreeBuffers();
             return written;
         },
         Chunks(0x740000 + 0x60000, 48), 0x60000},
        {62,
         [](CScannerInfo& i, bool change) {
             CShadingDataCode62 d;
             d.Init(&i);
             if (!d.GetShadingData()) return 0;
             if (change) d.m_image[0x17FFFF] ^= 0x5A;
             const BOOL written = d.WriteShadingImage();
             d.FreeBuffers();
             return written;
         },
         // The memory map of these models repeats the area's address as the
         // user address: the user part still goes to its own place.
         Pieces(0xF1, 0, {{0xC0000, 0x40000}, {0x100000, 0x80000}}), 0xC0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code);
        ASSERT_TRUE(Open(c.code));
        // The scanner uses its user data, so the revision starts from it.
        ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, 1), 1);
        const std::vector<BYTE> original = AreaInFlash();
        WireLog::Get().Clear();
        ASSERT_EQ(c.revise(info, true), 1);
        std::vector<FlashWrite> want = c.writes;
        if (c.code >= 62)
            for (FlashWrite& w : want) w.address += info.memoryMap[CShadingDataCode62::kMapAreaAddress];
        EXPECT_EQ(FlashWrites(), want);
        const std::vector<BYTE> after = AreaInFlash();
        // The factory part is as it was; the user part differs only where the revision changed it.
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + c.userOffset, after.begin()));
        size_t changed = 0;
        for (size_t k = c.userOffset; k < after.size(); ++k) changed += after[k] != original[k];
        EXPECT_GE(changed, 1u);
        EXPECT_LE(changed, 2u);
    }
}

TEST_F(ShadingPut, RevisionWriteBackShowsItsBoxesOnlyInDebugMode) {
    for (const int debug : {0, 1}) {
        SCOPED_TRACE(debug);
        ASSERT_TRUE(Open(37));
        ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, 1), 1);
        CShadingData d;
        d.Init(&info);
        ASSERT_EQ(d.GetShadingData(), 1);
        d.m_bDebug = debug;
        const int version = d.m_image[CShadingData::kHalfSize + CShadingData::kVersionOffset];
        if (debug) {
            messages->Expect("SetFlashRomData シェーディングデータVersion[" + std::to_string(version) + "]");
            messages->Expect("書き込み完了");
        }
        EXPECT_EQ(d.SetFlashRomData(), 1);
        EXPECT_EQ(messages->pending(), 0u);
        d.FreeReviseBuffers();
    }
}

}  // namespace

}  // namespace shading_put_test
