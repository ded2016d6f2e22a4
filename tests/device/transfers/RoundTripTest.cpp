// What is written comes back: image memory, the flash in the shading
// classes' chunks through both address widths, the option unit's settings
// and the operation modes as the status page shows them. Then the requests
// that must be refused before they reach the scanner, and the simulation
// substitutions.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "TransferFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/MemoryCommands.h"
#include "device/commands/OperationMode.h"
#include "device/commands/OptionUnitCommands.h"
#include "platform/BigEndian.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace round_trip_test {
namespace {

// The generator is seeded and its output sequence is fixed by the C++ standard, so a seed gives
// the same bytes on each run and a failing comparison can be repeated. The cast keeps the low 8
// bits of each 32-bit number.
std::vector<BYTE> Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) b = static_cast<BYTE>(random());
    return bytes;
}

class RoundTrips : public TransferLayer {
protected:
    // The three fields the tests use out of the 12-byte status page: byte 0, byte 4 and the
    // big-endian number in bytes 8 to 11.
    struct Status {
        BYTE state;
        BYTE code;
        DWORD value;
    };
    // Reading the status is itself a command, and a simulated run advances by commands, so each
    // call moves the run on. The check is EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    static Status ReadStatus() {
        BYTE page[12] = {};
        EXPECT_EQ(CmdVendorRead(0x01, 0, 0, page, sizeof(page), 0), 0u);
        return {page[0], page[4], be::Get32(page + 8)};
    }
};

TEST_F(RoundTrips, MemoryBanksKeepWhatWasWritten) {
    const auto pattern = Noise(64 * 1024, 1);
    // This is 0x0FFFE000: the first block of 8192 bytes ends at 0x0FFFFFFF and the other seven
    // start at 0x10000000.
    constexpr DWORD kAddress = 0x10000000 - 8192;  // across a page and a 256 MiB boundary
    for (std::size_t at = 0; at < pattern.size(); at += 8192)
        ASSERT_EQ(WriteScannerMemory(0, 0, kAddress + static_cast<DWORD>(at), pattern.data() + at, 8192, 1), 1);
    std::vector<BYTE> back(pattern.size());
    // Written in eight calls but read back in one of 65536 bytes, so an address error in splitting
    // either way shows up as a mismatch.
    ASSERT_EQ(ReadScannerMemory(0, 0, kAddress, back.data(), static_cast<DWORD>(back.size()), 1), 1);
    EXPECT_EQ(back, pattern);
    // Bank 0 is other memory.
    ASSERT_EQ(ReadScannerMemory(0, 0, kAddress, back.data(), 4096, 0), 1);
    // The buffer still held bank 1's pattern, so these zeros must have come from the read of bank
    // 0.
    EXPECT_EQ(std::count(back.begin(), back.begin() + 4096, 0), 4096);
}

// The shading area of model codes 57-85: 1.5 MiB written as four regions.
constexpr DWORD kAreaSize = 0x180000;
// Offset and length of each region. They join without gap or overlap and add up to kAreaSize,
// which the comparison of the whole area depends on.
const std::pair<DWORD, DWORD> kRegions[] = {
    {0, 0x40000}, {0x40000, 0x80000}, {0xC0000, 0x40000}, {0x100000, 0x80000}};

TEST_F(RoundTrips, FlashAreaWrittenInRegionsReadsBackInBlocksOf256) {
    const struct {
        const char* name;
        int model;
        bool wide;  // the 32-bit commands
    } cases[] = {{"24-bit", 57, false}, {"32-bit", 62, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Attach(c.model), 0);
        constexpr DWORD kAddress = 0x80820000;
        // The model code is the seed, so the two cases write different images and the second
        // cannot pass on bytes left by the first.
        const auto image = Noise(kAreaSize, c.model);
        for (const auto& [offset, length] : kRegions) {
            const int written = c.wide ? WriteFlashData32(0, 0, kAddress + offset, length, image.data() + offset)
                                       : WriteFlashData(0, 0, kAddress + offset, length, image.data() + offset);
            ASSERT_EQ(written, 1);
        }
        std::vector<BYTE> back(kAreaSize, 0);
        // 0x180000 / 256 makes 6144 reads, whose bounds have nothing to do with the four regions
        // written.
        for (DWORD offset = 0; offset < kAreaSize; offset += 256) {
            const int read = c.wide ? ReadFlashData32(0, 0, kAddress + offset, 256, back.data() + offset)
                                    : ReadFlashData(0, 0, kAddress + offset, 256, back.data() + offset);
            ASSERT_EQ(read, 1) << offset;
        }
        EXPECT_TRUE(back == image);
        // One flash behind both widths; the bytes around the area stay erased.
        BYTE edge[2] = {};
        // Two bytes from 0x99FFFF: the last of the area and the first one after it. The address
        // lacks the 0x80 in its top byte, yet must reach the same data in both cases.
        ASSERT_EQ(ReadFlashData(0, 0, 0x820000 + kAreaSize - 1, 2, edge), 1);
        EXPECT_EQ(edge[0], image.back());
        EXPECT_EQ(edge[1], 0xFF);
        ASSERT_EQ(ReadFlashData32(0, 0, 0x0081FFFF, 1, edge), 1);
        EXPECT_EQ(edge[0], 0xFF);
    }
}

TEST_F(RoundTrips, OptionUnitSettingsAndLed) {
    // Without an attached unit the setting calls below would not succeed; RoundTrips also checks
    // that refusal.
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    ASSERT_EQ(SetOptionUnitSleepTime(0, 0, 45), 1);
    ASSERT_EQ(SetOptionUnitPowerOffTime(0, 0, 0), 1);
    ASSERT_EQ(SetOptionUnitLedState(0, 0, 0x81), 1);
    // Each start value differs from the one expected, so a getter that returns 1 without storing
    // anything is caught.
    BYTE sleep = 0, powerOff = 99, led = 0;
    ASSERT_EQ(GetOptionUnitSleepTime(0, 0, &sleep), 1);
    ASSERT_EQ(GetOptionUnitPowerOffTime(0, 0, &powerOff), 1);
    ASSERT_EQ(GetOptionUnitLedState(0, 0, &led), 1);
    EXPECT_EQ(sleep, 45);
    EXPECT_EQ(powerOff, 0);  // power-off disabled, not the preset
    EXPECT_EQ(led, 0x81);
    // Looks at the scanner's own storage, so a setter and getter that merely agreed with each
    // other would not be enough.
    EXPECT_EQ(scanner->StoredBlock("optionunit.sleep"), (std::vector<std::uint8_t>{45}));
    ASSERT_EQ(RunOptionUnitSleepTest(0, 0, 0, 1), 1);
    bool running = false;
    Runtime([&](emu::DeviceRuntime& r) { running = r.optionUnit.sleepTestRunning; });
    EXPECT_TRUE(running);
}

// Three pages of two commands each end the run after about six commands, well within the 20 reads
// that keep the loop from running on if it never stops.
TEST_F(RoundTrips, TestRunFeedsPagesUntilItStopsByItself) {
    Runtime([](emu::DeviceRuntime& r) {
        r.modes.pagesPerTest = 3;
        r.modes.commandsPerPage = 2;
    });
    ASSERT_EQ(SetOperationMode(0, 0, 4, 1, 0, 0, 0), 1);
    std::vector<DWORD> counts;
    Status s{};
    for (int i = 0; i < 20; ++i) {
        s = ReadStatus();
        if (s.state == 0) break;
        EXPECT_EQ(s.state, emu::kStateBusy);
        // Several reads can see the same page count, so only changes are recorded. The final 3
        // arrives together with state 0, after the loop has been left, and is therefore checked
        // separately.
        if (counts.empty() || counts.back() != s.value) counts.push_back(s.value);
    }
    EXPECT_EQ(counts, (std::vector<DWORD>{0, 1, 2}));  // growing, one page at a time
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.code, emu::kEndCodeTestFinished);
    EXPECT_EQ(s.value, 3u);
}

TEST_F(RoundTrips, AdjustmentRunGoesBusyThenIdleAndModesAreKept) {
    // Four commands make the run: the write of mode 6 and three busy reads. The next read finds it
    // idle.
    Runtime([](emu::DeviceRuntime& r) { r.modes.runCommands = 4; });
    ASSERT_EQ(SetOperationMode(0, 0, 5, 0, 0, 0, 0), 1);
    ASSERT_EQ(SetOperationMode(0, 0, 6, 1, 7, 1, 0), 1);
    int busy = 0;
    Status s{};
    while ((s = ReadStatus()).state != 0 && busy < 20) {
        EXPECT_EQ(s.value, 0u);
        ++busy;
    }
    EXPECT_EQ(busy, 3);  // the mode write's own command counted as the first
    EXPECT_EQ(s.value, 1u);
    EXPECT_EQ(s.code, 0);
    // Maintenance, set by the first write (mode 5), must survive the second, which sets mode 6
    // with its parameter 7 and option A.
    Runtime([](emu::DeviceRuntime& r) {
        EXPECT_TRUE(r.modes.Maintenance());
        EXPECT_EQ(r.modes.Mode(), 6);
        EXPECT_TRUE(r.modes.Started());
        EXPECT_TRUE(r.modes.OptionA());
        EXPECT_EQ(r.modes.Parameter(), 7);
    });
    EndDeviceSession();
}

// ---- refused before the wire ---------------------------------------------

TEST_F(RoundTrips, RangesThatWouldWrapAreRefusedUnsent) {
    // One case asks for 0x1000000 bytes, far more than this holds, so it relies on the refusal
    // coming before any transfer.
    BYTE buffer[0x200] = {};
    // The sums just pass each limit: 0xFFFFFF00 + 0x200 would wrap to 0x100 in 32 bits, and the
    // low 24 bits of 0x80FFFF00 plus 0x200 give 0x1000100. A length of 0x1000000 is one more than
    // 24 bits can hold.
    const struct {
        const char* name;
        // The calls capture the buffer by reference, which a plain function pointer could not
        // hold.
        std::function<int()> call;
        BYTE opcode;  // must not reach the scanner
    } cases[] = {
        {"memory past 4 GiB", [&] { return ReadScannerMemory(0, 0, 0xFFFFFF00, buffer, 0x200, 0); }, 0xE2},
        {"memory write past 4 GiB",
         [&] { return WriteScannerMemory(0, 0, 0xFFFFFFFF, buffer, 2, 0); }, 0xE3},
        {"memory longer than the length field",
         [&] { return ReadScannerMemory(0, 0, 0, buffer, 0x1000000, 0); }, 0xE2},
        {"24-bit flash past 16 MiB", [&] { return ReadFlashData(0, 0, 0x80FFFF00, 0x200, buffer); }, 0xE0},
        {"24-bit flash write past 16 MiB",
         [&] { return WriteFlashData(0, 0, 0xFFFFFF, 2, buffer); }, 0xE1},
        {"32-bit flash past 4 GiB", [&] { return WriteFlashData32(0, 0, 0xFFFFFF00, 0x200, buffer); }, 0xF1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens a session first, so that finding it closed at the end shows that the refusal ended
        // it.
        ASSERT_EQ(WaitScannerReady(0, 0, 1, 1000), 0);
        ClearWire();
        ScriptedMessages messages;
        messages.Expect("Error code=104");
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(messages.pending(), 0u);
        // Other commands may appear on the wire; just the refused one must be absent.
        for (const WireCommand& w : Wire()) EXPECT_NE(w.cdb[0], c.opcode);
        EXPECT_EQ(DeviceSessionOpen, 0);
    }
}

TEST_F(RoundTrips, TheScannerRefusesWhatItCannotHold) {
    // These addresses do not wrap, so the range checks of the previous test let them through and
    // the refusal has to come later. The second case needs a scanner without a window, so the
    // first case's window must not have been kept.
    const struct {
        const char* name;
        std::function<int()> call;
        const char* message;
    } cases[] = {
        {"a window without resolution",
         [] {
             SCAN_WINDOW w = GreyWindow(0, 300, 1, 1);
             w.XResolution = 0;
             return SetScanWindow(0, 0, &w);
         },
         "invalid field in parameter list"},
        {"SCAN without a window", [] { return ScanAndWaitForDataNoPump(0, 0); }, "Scanner Error occurred"},
        {"memory beyond the bank",
         [] {
             BYTE b[16];
             return ReadScannerMemory(0, 0, 0x20000000, b, sizeof(b), 0);
         },
         "Scanner Error occurred"},
        {"32-bit flash outside its windows",
         [] {
             BYTE b[16];
             return ReadFlashData32(0, 0, 0x40000000, sizeof(b), b);
         },
         "Scanner Error occurred"},
        {"option unit not attached",
         [] {
             BYTE minutes = 77;
             const int result = GetOptionUnitSleepTime(0, 0, &minutes);
             // A failed read leaves the caller's value as it was.
             EXPECT_EQ(minutes, 77);
             return result;
         },
         "Flatbed Scanner is not connected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        messages.Expect(c.message);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(messages.pending(), 0u);
    }
}

TEST_F(RoundTrips, AShortBufferStatusReplyReadsAsNoDataYet) {
    const SCAN_WINDOW window = GreyWindow(0, 100, 1, 1);
    ASSERT_EQ(SetScanWindow(0, 0, &window), 1);
    // Data is ready at the first poll, so both pauses counted below come from the two short
    // replies, and the third poll succeeds.
    Runtime([](emu::DeviceRuntime& r) { r.scan.pollsUntilReady = 0; });
    scanner->Faults().ShortTransfer(9, 2);  // the filled count does not come, twice
    EXPECT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    EXPECT_EQ(PollPauses().size(), 2u);
}

// ---- simulation ----------------------------------------------------------

class Simulated : public TransferLayer {
protected:
    void SetUp() override {
        TransferLayer::SetUp();
        SetProgramFolderForTesting(folder.str());
        SimulationMode = 1;
    }
    void TearDown() override {
        SetProgramFolderForTesting("");
        TransferLayer::TearDown();
    }
    // As a member it exists before SetUp passes its path on and lasts until after TearDown.
    TempDir folder;
};

TEST_F(Simulated, PlateStateAndOptionUnitStatusComeFromTheDebugKeys) {
    // The key names must be spelled exactly as here. No key is given for the back plate, which
    // then reads as 0, and the value 5 lands in the third error byte.
    folder.Write("Dorvik.ini", "[Debug]\nDummyPrateFront=1\nDummyQQ517Sts2=5\n");
    ClearWire();
    int front = -1, back = -1;
    ASSERT_EQ(GetPlateState(0, 0, &front, &back), 1);
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);
    BYTE errors[4] = {9, 9, 9, 9};
    DWORD word = 1;
    // The state output may be null: the call still succeeds and fills the others.
    ASSERT_EQ(GetOptionUnitStatus(0, 0, errors, nullptr, &word, 0), 1);
    EXPECT_EQ(std::vector<BYTE>(errors, errors + 4), (std::vector<BYTE>{0, 0, 5, 0}));
    EXPECT_EQ(word, 0u);
    BYTE sleep = 0, powerOff = 0;
    EXPECT_EQ(GetOptionUnitSleepTime(0, 0, &sleep), 1);
    EXPECT_EQ(GetOptionUnitPowerOffTime(0, 0, &powerOff), 1);
    // With no unit behind them, the times are the presets of 15 and 30 minutes, although the unit
    // reports itself as not connected.
    EXPECT_EQ(sleep, 15);
    EXPECT_EQ(powerOff, 30);
    EXPECT_EQ(GetOptionUnitConnected(0, 0), 0);
    EXPECT_TRUE(Wire().empty());  // nothing reached a scanner
}

TEST(OptionUnitErrorCode, ClearedOnlyWhenSet) {
    // Clearing succeeds whether an error code is stored or not, and leaves 0 both times.
    for (const DWORD stored : {5u, 0u}) {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\TQ-QQ517\\Save"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue("ErrorCode", stored), ERROR_SUCCESS);
        EXPECT_EQ(ClearOptionUnitErrorCode(0, 0), 1);
        // Starts at a value that is never stored, so the 0 must come from the registry.
        DWORD value = 99;
        ASSERT_EQ(key.QueryDWORDValue("ErrorCode", value), ERROR_SUCCESS);
        EXPECT_EQ(value, 0u);
    }
}

}  // namespace

}  // namespace round_trip_test
