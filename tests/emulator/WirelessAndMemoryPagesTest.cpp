// The wireless test modes of the wireless models on the emulator's clock
// (busy while they run, packets counted, the search ending by itself with
// its channel and signed signal, a burst ending, a stop), and the stuck
// memory bit that the memory tests find, by the bytes on the wire.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulator/DeviceRuntime.h"
#include "emulator/ScannerEmulator.h"
#include "platform/BigEndian.h"

namespace wireless_and_memory_pages_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emu::DataDirection;
using emu::ScannerEmulator;

Bytes VendorCdb(std::uint8_t opcode, std::uint8_t code, std::uint32_t length) {
    return {opcode, 0, code, 0, 0, 0, static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};
}

// A test has to call Open before the other helpers, since they use the scanner and initiator it
// sets.
class WirelessPages : public ::testing::Test {
protected:
    // May be called again within a test: it replaces the scanner and the initiator together.
    // Freezing the clock leaves Advance as the only thing that moves time, so an end can be
    // checked to the millisecond.
    void Open(int model) {
        scanner = ScannerEmulator::ForModel(model);
        who = scanner->Connect();
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.clock.Freeze(); });
    }
    void Write(std::uint8_t code, Bytes data) {
        EXPECT_EQ(scanner->Execute(who, VendorCdb(0xE1, code, static_cast<std::uint32_t>(data.size())),
                                   DataDirection::Out, data).status,
                  emu::kStatusGood);
    }
    // Reads the 20-byte result page, whose bytes 8 to 11 hold the packet count and bytes 16 and 17
    // the channel and the signal.
    Bytes Result() {
        Bytes page(20, 0xEE);
        EXPECT_EQ(scanner->Execute(who, VendorCdb(0xE0, 0xC8, 20), DataDirection::In, page).status, emu::kStatusGood);
        return page;
    }
    void Advance(std::uint64_t ms) {
        scanner->WithRuntime([ms](emu::DeviceRuntime& r) { r.clock.Advance(ms); });
    }
    std::uint8_t State() { return scanner->Status().scannerState; }

    std::shared_ptr<ScannerEmulator> scanner;
    ScannerEmulator::Initiator who{};
};

TEST_F(WirelessPages, ReceiveCountsPacketsOnTheClockUntilStopped) {
    Open(74);
    // The settings go in through 0xC8 before 0x45 starts the mode. As with the test run, the top
    // bit starts a mode and the bare number stops it.
    Write(0xC8, {7, 0, 2, 0, 0, 0, 0, 0});
    Write(0x45, {0x80 | 25, 0});
    EXPECT_EQ(State(), emu::kStateBusy);
    Advance(2500);
    EXPECT_EQ(be::Get32(Result().data() + 8), 300u);  // 120 a second
    Write(0x45, {25, 0});
    EXPECT_EQ(State(), 0);
    // If the mode were still running, these 5 seconds would add 600 packets.
    Advance(5000);
    EXPECT_EQ(be::Get32(Result().data() + 8), 300u);  // kept after the stop
}

TEST_F(WirelessPages, SearchAndBurstEndByThemselvesAContinuousSendingDoesNot) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t continuous;
        std::uint64_t busyUntil;  // 0: never ends by itself
    } cases[] = {{"search", 26, 0, 5000}, {"burst", 24, 0, 10000}, {"continuous", 24, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(77);
        // Set again for each case, because Open has just made a new emulator.
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.wireless.strongestSignal = -61; });
        Write(0xC8, {11, 2, 2, 0, 0, c.continuous, 0, 0});
        Write(0x45, {static_cast<std::uint8_t>(0x80 | c.mode), 0});
        // Stops one millisecond short of the expected end, so the single step below has to be the
        // one that ends the mode. The continuous case gets ten minutes instead and must still be
        // busy.
        Advance(c.busyUntil ? c.busyUntil - 1 : 600000);
        EXPECT_EQ(State(), emu::kStateBusy);
        if (c.busyUntil == 0) continue;
        Advance(1);
        EXPECT_EQ(State(), 0);
        EXPECT_EQ(scanner->Status().errorCode[0], 0);
        const Bytes result = Result();
        EXPECT_EQ(static_cast<std::int8_t>(result[16]), 6);
        // The signal is a signed byte: -61 travels as 0xC3, hence the cast before comparing.
        EXPECT_EQ(static_cast<std::int8_t>(result[17]), -61);
    }
}

TEST_F(WirelessPages, AModelWithoutWirelessStaysIdle) {
    Open(45);
    // The write is still answered with good status; only the state shows that nothing was started.
    Write(0x45, {0x80 | 24, 0});
    EXPECT_EQ(State(), 0);
}

TEST_F(WirelessPages, AStuckMemoryBitShowsOnlyInTheReadsThatCoverIt) {
    Open(13);
    // Bank 1, address 0x105, bit 7: a stored 0x11 reads back there as 0x11 ^ 0x80 = 0x91.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.memoryFaults.push_back({1, 0x105, 7}); });
    Bytes data(16, 0x11);
    // Byte 1 is the bank, bytes 2 to 5 hold the address (0x100) and bytes 6 to 8 the length (16).
    const Bytes write{0xE3, 1, 0, 0, 0x01, 0x00, 0, 0, 16, 0};
    EXPECT_EQ(scanner->Execute(who, write, DataDirection::Out, data).status, emu::kStatusGood);
    // Eight bytes from 0x100 have the fault at index 5, and from 0x105 at index 0. A read from
    // 0x106 starts just past it. Bank 0 was never written, so it reads as zeros, and the fault in
    // bank 1 does not show there.
    struct Case {
        std::uint8_t bank;
        std::uint8_t low;  // address 0x100 + low
        std::size_t at;    // index of the flipped byte, or 99 for none
    } cases[] = {{1, 0x00, 5}, {1, 0x05, 0}, {1, 0x06, 99}, {0, 0x00, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        Bytes read(8, 0);
        const Bytes cdb{0xE2, c.bank, 0, 0, 0x01, c.low, 0, 0, 8, 0};
        EXPECT_EQ(scanner->Execute(who, cdb, DataDirection::In, read).status, emu::kStatusGood);
        for (std::size_t i = 0; i < read.size(); ++i) {
            const std::uint8_t stored = c.bank == 1 ? 0x11 : 0x00;
            EXPECT_EQ(read[i], i == c.at ? (stored ^ 0x80) : stored) << i;
        }
    }
}

}  // namespace

}  // namespace wireless_and_memory_pages_test
