// The default object's reads of the flash shading area, over the whole road
// to emulated scanners of the two addresses: what the scanner holds arrives
// decoded, and a read that fails leaves the arrays as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingData.h"

namespace shading_flash_read_test {
namespace {

using SD = CShadingData;

std::vector<BYTE> Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

// The image's four bytes at `offset` as a little-endian value.
DWORD Le32(const std::vector<BYTE>& image, DWORD offset) {
    return image[offset] | (image[offset + 1] << 8) | (image[offset + 2] << 16) |
           (static_cast<DWORD>(image[offset + 3]) << 24);
}

// A packed word of the image, decoded here on its own: value `colour` (0-2).
WORD PackedValue(const std::vector<BYTE>& image, DWORD offset, int colour) {
    const DWORD v = image[offset] | (image[offset + 1] << 8) | (image[offset + 2] << 16) |
                    (static_cast<DWORD>(image[offset + 3]) << 24);
    return static_cast<WORD>((v >> (10 * colour)) & 0x3FF);
}

class ShadingFlashRead : public ModelRoad {
protected:
    // Opens a scanner of the model, puts `image` into its flash at the
    // object's address and binds a fresh object to it.
    std::unique_ptr<CShadingData> Open(int code, const std::vector<BYTE>& image) {
        scanner = OpenProfile(code, info);
        if (!scanner) return nullptr;
        auto data = std::make_unique<CShadingData>();
        data->Init(&info);
        EXPECT_EQ(WriteFlashData(info.hostAdapterId, info.targetId, data->GetAddress(), SD::kImageSize,
                                 image.data()),
                  1);
        WireLog::Get().Clear();
        return data;
    }

    // Operation code and data type of the vendor commands sent since Open.
    static std::vector<std::pair<BYTE, BYTE>> DataTypes() {
        std::vector<std::pair<BYTE, BYTE>> sent;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 2 && (c.cdb[0] == 0xE0 || c.cdb[0] == 0xE1)) sent.emplace_back(c.cdb[0], c.cdb[2]);
        return sent;
    }
    // The first vendor command of this operation code and data type, if sent.
    static std::optional<WireCommand> Find(BYTE opcode, BYTE dataType) {
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 5 && c.cdb[0] == opcode && c.cdb[2] == dataType) return c;
        return std::nullopt;
    }
    static std::vector<BYTE> Sent(BYTE opcode, BYTE dataType) {
        const auto c = Find(opcode, dataType);
        return c ? c->dataOut : std::vector<BYTE>{};
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

const struct {
    int code;
    DWORD address;
} kModels[] = {{33, 0xC0000}, {22, 0x180000}};

TEST_F(ShadingFlashRead, CheckerReadDecodesTheAreaPacked) {
    for (const auto& m : kModels) {
        SCOPED_TRACE(::testing::Message() << "model " << m.code);
        const auto image = Noise(SD::kImageSize, static_cast<unsigned>(m.code));
        auto data = Open(m.code, image);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetAddress(), m.address);
        ASSERT_EQ(data->GetShadingDataForCheck(), 1);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), data->m_image.begin()));
        // The word encoding's models too are decoded in the packed encoding.
        EXPECT_EQ(data->ArrayOf(SD::FACTORY_FRONT_GAIN + 1)[0], PackedValue(image, 0x8000, 1));
        EXPECT_EQ(data->ArrayOf(SD::USER_BACK_SECOND + 2)[6143], PackedValue(image, 0x20000 + 0x1BFFC, 2));
        EXPECT_EQ(data->ArrayOf(SD::USER_FRONT_TABLE)[16383], image[0x2FFFF]);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(data->ArrayOf(i).size(), SD::kArrayEntries) << i;
        // Maintenance mode (operation mode 5) first, then one read of the whole area.
        EXPECT_EQ(DataTypes(), (std::vector<std::pair<BYTE, BYTE>>{{0xE1, 0x45}, {0xE0, 0x96}}));
        EXPECT_EQ(Sent(0xE1, 0x45), (std::vector<BYTE>{5, 0}));
        const auto read = Find(0xE0, 0x96);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->dataLength, SD::kImageSize);
        EXPECT_EQ(be::Get24(read->cdb.data() + 3), m.address);
        data->FreeBuffers();
    }
}

// The dialog's Get decodes by the model code: packed words on code 38, big-
// endian words of interleaved pixels on code 30. Both make a file of the
// same shape, so the values tell them apart.
TEST_F(ShadingFlashRead, DialogGetDecodesInTheEncodingOfTheModel) {
    using Expected = std::function<std::vector<unsigned>(const std::vector<BYTE>&)>;
    // Row 0 of columns 1-3 and 13 (factory front gain, user front gain red)
    // and row 100 of column 27 (factory front table).
    const auto packed = [](const std::vector<BYTE>& image) {
        return std::vector<unsigned>{PackedValue(image, 0x8000, 0), PackedValue(image, 0x8000, 1),
                                     PackedValue(image, 0x8000, 2), PackedValue(image, SD::kHalfSize + 0x8000, 0),
                                     image[0xC000 + 100]};
    };
    // Word 0 of a run carries pixel 0 in bits 0-9; the red, green and blue
    // gain runs of a plane start at 0x7800, 0xA000 and 0xC800.
    const auto words = [](const std::vector<BYTE>& image) {
        const auto pixel0 = [&image](DWORD run) {
            return static_cast<unsigned>(be::Get32(image.data() + run) & 0x3FF);
        };
        return std::vector<unsigned>{pixel0(0x7800), pixel0(0xA000), pixel0(0xC800), pixel0(SD::kHalfSize + 0x7800),
                                     image[0xF000 + 100]};
    };
    // Identification names a code-30 scanner 28 or 29 by its device class,
    // so each code is given to an emulated scanner of the same encoding
    // family and flash address (0xC0000).
    const struct {
        int code;
        int emulated;
        Expected expected;
    } cases[] = {{38, 37, packed}, {30, 33, words}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.code);
        const auto image = Noise(SD::kImageSize, static_cast<unsigned>(c.code));
        // No word of the word runs is the all-ones word that decodes unreversed.
        for (DWORD at : {0x7800u, 0xA000u, 0xC800u, SD::kHalfSize + 0x7800u}) ASSERT_NE(Le32(image, at), 0x3FFFFFFFu);
        auto data = Open(c.emulated, image);
        ASSERT_TRUE(data);
        info.modelCode = static_cast<BYTE>(c.code);
        ASSERT_EQ(data->GetAddress(), 0xC0000u);
        data->m_bRawData = 0;
        const std::string path = (Dir().path() / "get.csv").string();
        ASSERT_EQ(data->GetShadingDataFile(path), 1);

        std::istringstream file(Dir().Read("get.csv"));
        std::vector<std::vector<unsigned>> rows;
        for (std::string line; std::getline(file, line);) {
            std::vector<unsigned> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');)
                fields.push_back(static_cast<unsigned>(std::stoul(cell)));
            rows.push_back(std::move(fields));
        }
        ASSERT_EQ(rows.size(), 16384u);
        ASSERT_EQ(rows[0].size(), 28u);
        const std::vector<unsigned> got{rows[0][0], rows[0][1], rows[0][2], rows[0][12], rows[100][26]};
        EXPECT_EQ(got, c.expected(image));
    }
}

TEST_F(ShadingFlashRead, RevisionReadStartsFromTheDataTheScannerUses) {
    const struct {
        const char* name;
        BYTE source;  // 0 factory shading, 1 user shading
        int debug;
    } cases[] = {{"factory shading", 0, 0}, {"user shading", 1, 0}, {"factory shading, debug boxes", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Noise(SD::kImageSize, 7);
        image[0xFF01] = 0x12;   // factory version
        image[0x2FF01] = 0x34;  // user version
        auto data = Open(37, image);
        ASSERT_TRUE(data);
        ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, c.source), 1);
        data->m_bDebug = c.debug;
        if (c.debug) {
            messages->Expect("工場シェーディングの設定になっている");
            messages->Expect("GetShadingData シェーディングデータVersion[18]");
        }
        ASSERT_EQ(data->GetShadingData(), 1);
        // The half the revision starts from, decoded here on its own.
        const DWORD half = c.source == 0 ? 0 : SD::kHalfSize;
        EXPECT_EQ(data->ArrayOf(SD::USER_FRONT_GAIN)[0], PackedValue(image, half + 0x8000, 0));
        EXPECT_EQ(data->ArrayOf(SD::USER_FRONT_SECOND + 1)[2048], PackedValue(image, half + 0x0000, 1));
        EXPECT_EQ(data->ArrayOf(SD::USER_BACK_GAIN + 2)[6143], PackedValue(image, half + 0x15FFC, 2));
        for (int i = 0; i < 40; ++i) EXPECT_EQ(data->ArrayOf(i).size(), i < 12 ? SD::kReviseEntries : 0u) << i;
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + SD::kHalfSize, data->m_image.begin()));
        EXPECT_TRUE(std::equal(image.begin() + half, image.begin() + half + SD::kHalfSize,
                               data->m_image.begin() + SD::kHalfSize));
        data->FreeReviseBuffers();
    }
}

TEST_F(ShadingFlashRead, FailedReadLeavesTheArraysAsTheyWere) {
    using Arm = void (*)(emu::FaultInjector&);
    const struct {
        const char* name;
        bool revision;  // GetShadingData, else GetShadingDataForCheck
        Arm arm;
    } cases[] = {
        {"short flash read", false, [](emu::FaultInjector& f) { f.ShortTransfer(SD::kImageSize / 2); }},
        {"flash read refused", false,
         [](emu::FaultInjector& f) { f.CheckConditionOnPage(0xE0, 0x96, {.key = 4, .asc = 0x44}, 1); }},
        // The shading source read is the first data-in command of the two.
        {"short flash read, revision", true, [](emu::FaultInjector& f) { f.ShortTransfer(SD::kImageSize - 1, 2); }},
        {"shading source refused, revision", true,
         [](emu::FaultInjector& f) { f.CheckConditionOnPage(0xE0, 0xA4, {.key = 4, .asc = 0x44}, 1); }},
    };
    for (const auto& m : kModels) {
        for (const auto& c : cases) {
            for (const bool holding : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "model " << m.code << ", " << c.name
                                                  << (holding ? ", arrays held" : ", no arrays"));
                auto data = Open(m.code, Noise(SD::kImageSize, 3));
                ASSERT_TRUE(data);
                if (holding) {
                    ASSERT_EQ(data->AllocBuffers(), 1);
                    for (int i = 0; i < 40; ++i) std::fill(data->ArrayOf(i).begin(), data->ArrayOf(i).end(), WORD(i + 1));
                }
                c.arm(scanner->Faults());
                messages->Expect("");
                EXPECT_EQ(c.revision ? data->GetShadingData() : data->GetShadingDataForCheck(), 0);
                scanner->Faults().Clear();
                for (int i = 0; i < 40; ++i) {
                    const auto array = data->ArrayOf(i);
                    if (!holding) {
                        EXPECT_TRUE(array.empty()) << i;
                        continue;
                    }
                    ASSERT_EQ(array.size(), SD::kArrayEntries) << i;
                    EXPECT_EQ(std::count(array.begin(), array.end(), WORD(i + 1)), 16384) << i;
                }
                EXPECT_EQ(ScannerReserved, 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                data->FreeBuffers();
            }
        }
    }
}

}  // namespace

}  // namespace shading_flash_read_test
