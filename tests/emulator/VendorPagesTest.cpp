/*
 * Sends the emulator vendor reads (0xE0) and writes (0xE1) as raw CDBs and checks the status, the
 * byte count, the bytes returned and the stored state. The helpers build the CDB and run it
 * through ScannerEmulator::Execute for a connected initiator; after a refusal the same initiator
 * fetches the sense data to learn the reason. The tests cover the status page, the identifier, the
 * sleep timers and the flash memory. Those on persistence open a second emulator on the state file
 * that a first one used.
 */
#include "emulator/VendorPages.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulator/DeviceRuntime.h"
#include "emulator/ScannerEmulator.h"
#include "support/TempDir.h"

namespace vendor_pages_test {
namespace {

using emu::DataDirection;
using emu::ScannerEmulator;
using Bytes = std::vector<std::uint8_t>;

// The page code goes into byte 2 and the length into bytes 6 to 8, high byte first, so 0x10000
// becomes 01 00 00. Bits above the 24th are dropped.
Bytes VendorCdb(std::uint8_t opcode, std::uint8_t code, std::uint32_t length) {
    return {opcode, 0, code, 0, 0, 0, static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};
}

struct Reply {
    emu::CommandOutcome outcome;
    Bytes data;
};

// The CDB's length and the real buffer size are separate so that a test can make them disagree.
// The buffer starts as 0xEE, which shows up any byte the emulator did not write.
Reply Read(ScannerEmulator& scanner, ScannerEmulator::Initiator who, std::uint8_t code,
           std::uint32_t length, std::size_t buffer) {
    Reply r{{}, Bytes(buffer, 0xEE)};
    r.outcome = scanner.Execute(who, VendorCdb(0xE0, code, length), DataDirection::In, r.data);
    return r;
}

// The CDB's length is taken from the data, so the two agree here; tests that need a mismatch call
// Execute themselves.
emu::CommandOutcome Write(ScannerEmulator& scanner, ScannerEmulator::Initiator who,
                          std::uint8_t code, Bytes data) {
    return scanner.Execute(who, VendorCdb(0xE1, code, static_cast<std::uint32_t>(data.size())),
                           DataDirection::Out, data);
}

// Request Sense (0x03) for 18 bytes; byte 12 of fixed-format sense data is the additional sense
// code. It has to be sent by the initiator whose command failed, before that one sends another
// command.
std::uint8_t SenseAsc(ScannerEmulator& scanner, ScannerEmulator::Initiator who) {
    Bytes sense(18);
    scanner.Execute(who, Bytes{0x03, 0, 0, 0, 18, 0}, DataDirection::In, sense);
    return sense[12];
}

TEST(VendorPagesTest, StatusPageLayout) {
    auto scanner = ScannerEmulator::ForModel(57);
    const auto who = scanner->Connect();
    // Nearly every field gets a value of its own, so a byte put in the wrong place fails the
    // comparison.
    emu::StatusPage status;
    status.scannerState = 3;
    status.networkErrorFlag = 1;
    status.networkErrorCode = 0x22;
    status.errorCode[0] = 0x11;
    status.errorCode[1] = 0xA2;
    status.errorCode[2] = 0xB3;
    status.errorCode[3] = 0xC4;
    status.statusWord = 0x01020304;
    scanner->SetStatus(status);

    // In the reply, byte 0 is the state, 1 and 2 are the network flag and code, 3 stays 0, 4 to 7
    // are the error code and 8 to 11 the status word, high byte first.
    const Reply r = Read(*scanner, who, 0x01, 12, 12);
    ASSERT_EQ(r.outcome.status, emu::kStatusGood);
    EXPECT_EQ(r.outcome.transferred, 12u);
    EXPECT_EQ(r.data, (Bytes{3, 1, 0x22, 0, 0x11, 0xA2, 0xB3, 0xC4, 1, 2, 3, 4}));

    // A fresh scanner is ready without error.
    auto fresh = ScannerEmulator::ForModel(57);
    const Reply ready = Read(*fresh, fresh->Connect(), 0x01, 12, 12);
    EXPECT_EQ(ready.data, Bytes(12, 0));
}

// The transfer is the smallest of the CDB's length, the buffer and the 12-byte page. The length
// 0x10000 also proves that its top byte counts: from the low 16 bits alone it would be 0, and
// nothing would be sent instead of 8 bytes. A length of 0 is a good command that moves no data.
TEST(VendorPagesTest, ReadLengthIsLimitedByCdbBufferAndPage) {
    auto scanner = ScannerEmulator::ForModel(57);
    const auto who = scanner->Connect();
    struct Case {
        std::uint32_t length;
        std::size_t buffer;
        std::size_t expected;
    } cases[] = {{12, 12, 12}, {4, 12, 4}, {64, 64, 12}, {0x10000, 8, 8}, {0, 12, 0}};
    for (const Case& c : cases) {
        const Reply r = Read(*scanner, who, 0x01, c.length, c.buffer);
        EXPECT_EQ(r.outcome.status, emu::kStatusGood);
        EXPECT_EQ(r.outcome.transferred, c.expected);
        for (std::size_t i = c.expected; i < r.data.size(); ++i) ASSERT_EQ(r.data[i], 0xEE);
    }
}

TEST(VendorPagesTest, WriteThenReadRoundTrip) {
    auto scanner = ScannerEmulator::ForModel(84);
    const auto who = scanner->Connect();
    // An identifier that was never written reads as 16 blanks.
    EXPECT_EQ(Read(*scanner, who, 0x92, 16, 16).data, Bytes(16, ' '));

    // The 'X' behind the blanks shows that all 16 bytes are kept and that blanks are not trimmed.
    // Code 0x93 writes the block and 0x92 reads it back.
    const Bytes id = {'S', 'N', '-', '0', '0', '4', '2', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'X'};
    const emu::CommandOutcome written = Write(*scanner, who, 0x93, id);
    EXPECT_EQ(written.status, emu::kStatusGood);
    EXPECT_EQ(written.transferred, 16u);
    EXPECT_EQ(Read(*scanner, who, 0x92, 16, 16).data, id);
    EXPECT_EQ(scanner->StoredBlock("usbid"), id);
}

// Two reasons are told apart: 0x24 when the CDB's code or direction does not fit, and 0x1A when
// the parameter data has the wrong length, whether the CDB or the buffer is the short one.
TEST(VendorPagesTest, DispatchRefusals) {
    auto scanner = ScannerEmulator::ForModel(84);
    const auto who = scanner->Connect();
    struct Case {
        const char* name;
        Bytes cdb;
        DataDirection direction;
        std::size_t buffer;
        std::uint8_t asc;
    } cases[] = {
        {"write-only code read", VendorCdb(0xE0, 0x93, 16), DataDirection::In, 16, 0x24},
        {"read-only code written", VendorCdb(0xE1, 0x01, 12), DataDirection::Out, 12, 0x24},
        {"unknown code", VendorCdb(0xE0, 0xFE, 4), DataDirection::In, 4, 0x24},
        {"read sent as data out", VendorCdb(0xE0, 0x01, 12), DataDirection::Out, 12, 0x24},
        {"short identifier", VendorCdb(0xE1, 0x93, 8), DataDirection::Out, 8, 0x1A},
        {"buffer shorter than the CDB says", VendorCdb(0xE1, 0x93, 16), DataDirection::Out, 8, 0x1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(c.buffer, ' ');
        const emu::CommandOutcome out = scanner->Execute(who, c.cdb, c.direction, data);
        EXPECT_EQ(out.status, emu::kStatusCheckCondition);
        EXPECT_EQ(SenseAsc(*scanner, who), c.asc);
    }
    // The last two cases were writes to the identifier's own code, so this proves that a refused
    // write stores nothing, not even the part that arrived.
    EXPECT_FALSE(scanner->StoredBlock("usbid").has_value());
}

// A page is found by code and direction together; a code known in one direction may be missing in
// the other.
TEST(VendorPagesTest, TableLookupByCodeAndDirection) {
    EXPECT_NE(emu::FindVendorPage(DataDirection::In, 0x01), nullptr);
    EXPECT_EQ(emu::FindVendorPage(DataDirection::Out, 0x01), nullptr);
    EXPECT_NE(emu::FindVendorPage(DataDirection::Out, 0x93), nullptr);
    EXPECT_EQ(emu::FindVendorPage(DataDirection::In, 0x93), nullptr);
}

TEST(VendorPagesTest, SettingsPersistAcrossEmulatorInstances) {
    TempDir dir;
    const std::string file = (dir.path() / "scanner.state").string();
    const Bytes id(16, 'Q');
    {
        // This emulator goes out of scope before the second one opens the file, so the identifier
        // has to come back through the file.
        auto first = ScannerEmulator::ForModel(62, file);
        EXPECT_EQ(Write(*first, first->Connect(), 0x93, id).status, emu::kStatusGood);
    }
    auto second = ScannerEmulator::ForModel(62, file);
    EXPECT_TRUE(second->StateLoadError().empty());
    EXPECT_EQ(Read(*second, second->Connect(), 0x92, 16, 16).data, id);
}

// A timer write outside the model's range is refused as a real scanner
// refuses it, and the timers it holds stay as they were. Each time may
// also be 0 (off).
TEST(VendorPagesTest, SleepTimerWritesOutsideTheModelsRangeAreRefused) {
    // The first two data bytes are the sleep time and the next two, where sent, the power-off
    // time, each high byte first. The power-off time is in minutes: 0x10E0 is 4320, which is 72
    // hours, and 0x10E1 is one minute too many. Most cases come in pairs on either side of a
    // limit.
    struct Case {
        int model;
        bool shortRange;
        Bytes data;
        bool taken;
    };
    const Case cases[] = {
        {5, false, {0, 60, 0x00, 60}, true},
        {5, false, {0, 0, 0x00, 0}, true},  // both off
        {5, false, {0, 61, 0x00, 30}, false},
        {5, false, {0, 30, 0x00, 0xF0}, true},
        {5, false, {0, 30, 0x00, 0xF1}, false},
        {68, false, {0, 30, 0x05, 0xA0}, true},
        {68, false, {0, 30, 0x10, 0xE1}, false},
        {12, false, {0, 61}, false},
        {37, false, {0, 14, 0x00, 30}, false},
        {37, false, {0, 15, 0x00, 30}, true},
        // The long power-off times: up to 72 hours, sleep up to the range the
        // scanner reports.
        {47, false, {0, 240, 0x10, 0xE0}, true},
        {47, false, {0, 241, 0x00, 30}, false},
        {47, false, {0, 30, 0x10, 0xE1}, false},
        {47, true, {0, 120, 0x00, 30}, true},
        {47, true, {0, 121, 0x00, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " " << c.shortRange << " " << int(c.data[1]));
        auto scanner = ScannerEmulator::ForModel(c.model);
        ASSERT_NE(scanner, nullptr);
        // The range has to be set before the write, as it decides the limit: on model 47 the
        // longest sleep time is 240, or 120 with the short range.
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.sleepRange.shortRange = c.shortRange; });
        const auto who = scanner->Connect();
        // Taken before the write, so that a refusal can be compared with whatever the fresh
        // scanner holds, even if that is nothing.
        const auto before = scanner->StoredBlock("sleep");
        EXPECT_EQ(Write(*scanner, who, 0x9F, c.data).status == emu::kStatusGood, c.taken);
        if (c.taken) {
            ASSERT_TRUE(scanner->StoredBlock("sleep").has_value());
            EXPECT_EQ(scanner->StoredBlock("sleep")->at(1), c.data[1]);
        } else {
            // 0x26 blames a value in the parameter data, while the CDB itself was in order.
            EXPECT_EQ(SenseAsc(*scanner, who), 0x26);
            EXPECT_EQ(scanner->StoredBlock("sleep"), before);
        }
    }
}

}  // namespace

namespace {

// Adds a 24-bit address in bytes 3 to 5, high byte first: 0x123456 becomes 12 34 56.
Bytes FlashCdb(std::uint8_t opcode, std::uint8_t code, std::uint32_t address, std::uint32_t length) {
    Bytes cdb = VendorCdb(opcode, code, length);
    cdb[3] = static_cast<std::uint8_t>(address >> 16);
    cdb[4] = static_cast<std::uint8_t>(address >> 8);
    cdb[5] = static_cast<std::uint8_t>(address);
    return cdb;
}

TEST(VendorPagesTest, FlashWritesAcrossPagesReadBackAndPersist) {
    TempDir dir;
    const std::string file = (dir.path() / "flash.state").string();
    Bytes block(10000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint32_t address = 0x123456;  // not page-aligned, spans three pages
    {
        auto scanner = ScannerEmulator::ForModel(57, file);
        const auto who = scanner->Connect();
        Bytes data = block;
        const auto written = scanner->Execute(who, FlashCdb(0xE1, 0xA9, address, 10000), DataDirection::Out, data);
        ASSERT_EQ(written.status, emu::kStatusGood);
        EXPECT_EQ(written.transferred, 10000u);
    }
    // A new emulator on the same file, so the bytes read below come from the saved state and not
    // from the first one's memory.
    auto scanner = ScannerEmulator::ForModel(57, file);
    const auto who = scanner->Connect();
    Bytes around(10004, 0);
    // Reads two bytes more on each side, so the block starts at index 2 and ends at 10001. The
    // bytes around it have to be still erased, which shows that the write did not spill over.
    const auto read = scanner->Execute(who, FlashCdb(0xE0, 0x96, address - 2, 10004), DataDirection::In, around);
    ASSERT_EQ(read.status, emu::kStatusGood);
    EXPECT_EQ(read.transferred, 10004u);
    EXPECT_EQ(around[0], 0xFF) << "erased flash reads 0xFF";
    EXPECT_EQ(around[1], 0xFF);
    EXPECT_EQ(Bytes(around.begin() + 2, around.begin() + 10002), block);
    EXPECT_EQ(around[10002], 0xFF);

    // Past the end of the 16 MiB flash: refused, nothing transferred.
    Bytes tail(32, 0xEE);
    // 0xFFFFF0 + 32 ends 16 bytes past the limit of 0x1000000. The first 16 bytes would fit, yet
    // the whole read is refused with 0x21 (address out of range) and the buffer keeps its 0xEE.
    const auto refused = scanner->Execute(who, FlashCdb(0xE0, 0x96, 0xFFFFF0, 32), DataDirection::In, tail);
    EXPECT_EQ(refused.status, emu::kStatusCheckCondition);
    EXPECT_EQ(SenseAsc(*scanner, who), 0x21);
    EXPECT_EQ(tail, Bytes(32, 0xEE));
}

}  // namespace

}  // namespace vendor_pages_test
