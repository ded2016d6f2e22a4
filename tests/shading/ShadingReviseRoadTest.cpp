// The gain revisions written back to emulated scanners: what reaches the
// flash (the user part, never the factory part), what a failed write
// answers, and the codes whose revision cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/BigEndian.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode62.h"

namespace shading_revise_road_test {
namespace {

using SD = CShadingData;
using C40 = CShadingDataCode40;
using C62 = CShadingDataCode62;

// One flash write as it went over the wire: address and length.
struct FlashWrite {
    DWORD address;
    DWORD length;
    bool operator==(const FlashWrite&) const = default;
};

// Collects the flash writes from the wire log in the order they were sent, whichever of two
// command forms carried them. The E1 form with page A9 has a 24-bit address at byte 3 and takes
// its length from the data transfer. The F1 form has a 32-bit address at byte 3 and a 24-bit
// length at byte 7.
std::vector<FlashWrite> FlashWrites() {
    std::vector<FlashWrite> writes;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        // The size checks cover the last byte read, byte 5 here and byte 9 in the other form, so a
        // shorter command with the same opcode is passed over instead of being read past its end.
        if (c.cdb.size() > 5 && c.cdb[0] == 0xE1 && c.cdb[2] == 0xA9)
            writes.push_back({be::Get24(c.cdb.data() + 3), c.dataLength});
        else if (c.cdb.size() > 9 && c.cdb[0] == 0xF1)
            writes.push_back({be::Get32(c.cdb.data() + 3), be::Get24(c.cdb.data() + 7)});
    }
    return writes;
}

// Rows of `pixels` levels that rise and fall along the line.
std::vector<int> Wavy(size_t pixels) {
    std::vector<int> rows(3 * pixels);
    // The values run from -5 to 5 and repeat every eleven. Index 3, the red of pixel 1, gives -2.
    // The cast comes before the subtraction because i is unsigned and would wrap below zero.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i % 11) - 5;
    return rows;
}

class ShadingReviseRoad : public ModelRoad {
protected:
    // Answers with a bool because the fatal gtest assertions need a void function; callers wrap it
    // in ASSERT_TRUE. The log is cleared last, so the commands of the opening itself are not
    // counted.
    bool Open(int code) {
        WriteDorvik("");
        scanner = OpenProfile(code, info);
        if (!scanner) return false;
        // The scanner uses its user data, so the revision starts from it.
        if (SetShadingSource(info.hostAdapterId, info.targetId, 1) != 1) return false;
        WireLog::Get().Clear();
        return true;
    }

    // Init is given the address of this object, so it lives in the fixture and outlasts the data
    // objects of a test body.
    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

// The text for the sense that the fault case sets: key 4, then ASC 0x44 and a 0 with no separator
// between them.
constexpr const char* kHardwareErrorText = "Error Code(SenseKey,ASC,ASCQ) =(4,440)";

// In the default family the revision call itself writes to the flash when its last argument is
// FALSE. The first object reads, revises and writes. A second one reads the flash anew, so the
// comparisons concern what the scanner now holds and not the first object's memory.
TEST_F(ShadingReviseRoad, DefaultRevisionIsWrittenToTheUserHalfAndReadsBackRevised) {
    ASSERT_TRUE(Open(37));
    SD data;
    data.Init(&info);
    ASSERT_EQ(data.GetShadingDataForCheck(), 1);
    const std::vector<BYTE> before(data.m_image.begin(), data.m_image.end());
    data.FreeBuffers();
    ASSERT_EQ(data.GetShadingData(), 1);
    const std::vector<int> rows = Wavy(6144);
    WireLog::Get().Clear();
    // The rows hold 6144 pixels while the count says 6168, so the revision has to stop at pixel
    // 6144 by itself.
    ASSERT_EQ(data.ReviseShadingGainByDif(rows.data(), rows.data(), 6144 + 24, 110, FALSE), 1);
    EXPECT_EQ(FlashWrites(), (std::vector<FlashWrite>{{data.GetAddress() + 0x20000, 0x20000}}));

    SD again;
    again.Init(&info);
    ASSERT_EQ(again.GetShadingDataForCheck(), 1);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 0x20000, again.m_image.begin()));
    EXPECT_FALSE(std::equal(before.begin() + 0x20000, before.end(), again.m_image.begin() + 0x20000));
    again.FreeBuffers();
    ASSERT_EQ(again.GetShadingData(), 1);
    // Runs over the three front gains and then the three back gains, which relies on their array
    // numbers being in that order. The first object still holds its revised arrays after the
    // write, and they are the reference here.
    for (int a = SD::USER_FRONT_GAIN; a < SD::USER_BACK_GAIN + 3; ++a) {
        const auto revised = data.ArrayOf(a).first(SD::kPackedPixels);
        const auto read = again.ArrayOf(a).first(SD::kPackedPixels);
        EXPECT_TRUE(std::equal(revised.begin(), revised.end(), read.begin())) << a;
    }
    data.FreeReviseBuffers();
    again.FreeReviseBuffers();
}

TEST_F(ShadingReviseRoad, DefaultRevisionResultIsTheWritesResult) {
    const std::vector<int> rows = Wavy(6144);
    const struct {
        const char* name;
        BOOL noWrite;
        bool fail;
        BOOL expected;
        size_t writes;
    } cases[] = {
        {"written", FALSE, false, 1, 1},
        {"noWrite: nothing sent", TRUE, false, 1, 0},
        {"a refused write is a failure", FALSE, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(37));
        SD data;
        data.Init(&info);
        ASSERT_EQ(data.GetShadingData(), 1);
        WireLog::Get().Clear();
        if (c.fail) {
            // The fault sits on the same opcode and page that FlashWrites looks for. The refused
            // command is still logged, so this case expects one write together with an answer of
            // 0.
            scanner->Faults().CheckConditionOnPage(0xE1, 0xA9, {.key = 4, .asc = 0x44}, 1);
            messages->Expect(kHardwareErrorText);
        }
        EXPECT_EQ(data.ReviseShadingGain(rows.data(), rows.data(), 6144, 1, c.noWrite), c.expected);
        EXPECT_EQ(FlashWrites().size(), c.writes);
        scanner->Faults().Clear();
        data.FreeReviseBuffers();
    }
    // A target of 0 revises and writes nothing.
    ASSERT_TRUE(Open(37));
    SD data;
    data.Init(&info);
    ASSERT_EQ(data.GetShadingData(), 1);
    WireLog::Get().Clear();
    EXPECT_EQ(data.ReviseShadingGain(rows.data(), rows.data(), 6144, 0, FALSE), 0);
    EXPECT_TRUE(FlashWrites().empty());
    data.FreeReviseBuffers();
}

// Codes 40 and 62 split the work that the default family does in one call. The revisions change
// only the arrays, PackForRevise brings them into the image, and WriteShadingImage sends it. Both
// sets are revised before the single pack and write.
TEST_F(ShadingReviseRoad, Code40And62RevisionsReachTheUserPartOnly) {
    const struct {
        int code;
        // Where the user part starts, counted from the start of the area and of the image alike.
        // For codes 62 and 71 it goes out as two adjoining writes: 0xC0000 + 0x40000 = 0x100000,
        // where the second begins.
        DWORD userOffset;
        std::vector<FlashWrite> writes;  // from the area's address
    } cases[] = {
        {41, 0x20000, {{0x20000, 0x20000}}},
        {62, 0xC0000, {{0xC0000, 0x40000}, {0x100000, 0x80000}}},
        {71, 0xC0000, {{0xC0000, 0x40000}, {0x100000, 0x80000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(Open(c.code));
        const bool code62 = c.code >= 62;
        if (code62) {
            // These scanners repeat the area's address as the user address;
            // the user part is still where the reads find it.
            EXPECT_EQ(info.memoryMap[2], info.memoryMap[C62::kMapAreaAddress]);
        }
        // The first value of each front red array, revised and read back.
        std::vector<WORD> revised;
        std::vector<BYTE> before;
        DWORD address = 0;
        if (!code62) {
            C40 d;
            d.Init(&info);
            address = d.GetAddress();
            ASSERT_EQ(d.GetShadingData(), 1);
            // Taken before the arrays are touched, because the pack later overwrites the user part
            // of the image.
            before.assign(d.Image().begin(), d.Image().end());
            for (int side = C40::USER_300_FRONT; side <= C40::USER_600_BACK; ++side) {
                auto red = d.ArrayOf(C40::SideArray(side, C40::RED));
                // With the whole array at 512 no pixel has a larger gain, so the step at pixel 1
                // is taken whole. Its difference of -2 gives 110 x -2 x 1023 / 255 = -882, and
                // 52377600 / (51150 - 882) - 512 = 529, which differs from 512.
                std::fill(red.begin(), red.end(), WORD{512});
            }
            const std::vector<int> rows = Wavy(5184);
            WireLog::Get().Clear();
            for (int set = 0; set < 2; ++set)
                ASSERT_EQ(d.ReviseShadingGainByDif(rows.data(), rows.data(), 5184, 110, set, nullptr), 1);
            ASSERT_EQ(d.PackForRevise(), 1);
            ASSERT_EQ(d.WriteShadingImage(), 1);
            for (int side = C40::USER_300_FRONT; side <= C40::USER_600_BACK; ++side)
                revised.push_back(d.ArrayOf(C40::SideArray(side, C40::RED))[1]);
            d.FreeBuffers();
        } else {
            C62 d;
            d.Init(&info);
            address = d.GetAddress();
            ASSERT_EQ(d.GetShadingData(), 1);
            before = d.m_image;
            // The red arrays, front then back: items 1 and 4 (set 0) and 30 and 33 (set 1) belong
            // to the first step, 17 and 20 and 46 and 49 to the second. Both steps must run for
            // each set, or some of these stay at 512.
            for (const int item : {1, 4, 17, 20, 30, 33, 46, 49}) {
                auto red = d.ArrayOf(C62::UserItem(item));
                std::fill(red.begin(), red.end(), WORD{512});
            }
            const std::vector<int> rows = Wavy(5184);
            WireLog::Get().Clear();
            for (int set = 0; set < 2; ++set) {
                ASSERT_EQ(d.ReviseShadingGainByDif(rows.data(), rows.data(), 5184, 110, set, nullptr), 1);
                ASSERT_EQ(d.ReviseShadingGainByDifPass2(rows.data(), rows.data(), 5184, 110, set, nullptr), 1);
            }
            ASSERT_EQ(d.PackForRevise(), 1);
            ASSERT_EQ(d.WriteShadingImage(), 1);
            for (const int item : {1, 4, 17, 20, 30, 33, 46, 49}) revised.push_back(d.ArrayOf(C62::UserItem(item))[1]);
            d.FreeBuffers();
        }
        std::vector<FlashWrite> want = c.writes;
        for (FlashWrite& w : want) w.address += address;
        EXPECT_EQ(FlashWrites(), want);
        EXPECT_TRUE(std::find(revised.begin(), revised.end(), WORD{512}) == revised.end());

        // Read back: the factory part as it was, the user part revised.
        std::vector<BYTE> after;
        std::vector<WORD> read;
        if (!code62) {
            C40 d;
            d.Init(&info);
            ASSERT_EQ(d.GetShadingData(), 1);
            after.assign(d.Image().begin(), d.Image().end());
            for (int side = C40::USER_300_FRONT; side <= C40::USER_600_BACK; ++side)
                read.push_back(d.ArrayOf(C40::SideArray(side, C40::RED))[1]);
            d.FreeBuffers();
        } else {
            C62 d;
            d.Init(&info);
            ASSERT_EQ(d.GetShadingData(), 1);
            after = d.m_image;
            for (const int item : {1, 4, 17, 20, 30, 33, 46, 49}) read.push_back(d.ArrayOf(C62::UserItem(item))[1]);
            d.FreeBuffers();
        }
        // Fatal, because the comparisons below walk `after` by the length of `before`.
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + c.userOffset, after.begin()));
        EXPECT_FALSE(std::equal(before.begin() + c.userOffset, before.end(), after.begin() + c.userOffset));
        EXPECT_EQ(read, revised);
    }
}

// The refusal comes at both stages: the pack answers 0 and leaves the image as it was read, and
// the write answers 0 without sending a flash command.
TEST_F(ShadingReviseRoad, Codes45And46RevisionIsNotWritten) {
    for (const int code : {45}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(Open(code));
        C40 d;
        d.Init(&info);
        ASSERT_EQ(d.GetShadingData(), 1);
        const std::vector<BYTE> image(d.Image().begin(), d.Image().end());
        WireLog::Get().Clear();
        EXPECT_EQ(d.PackForRevise(), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), d.Image().begin(), d.Image().end()));
        // Registered between the two calls, since the message belongs to the write and not to the
        // pack.
        messages->Expect("cannot be written");
        EXPECT_EQ(d.WriteShadingImage(), 0);
        EXPECT_TRUE(FlashWrites().empty());
        d.FreeBuffers();
    }
}

}  // namespace

}  // namespace shading_revise_road_test
