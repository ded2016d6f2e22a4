/*
 * Checks the Escape interface of the emulated STI driver, from the bytes of a request to the
 * status, count and sense that come back. Send wraps a CDB in one of three request layouts,
 * Packed, Raw or Wow64, and the fixture runs the same tests over each. Faults armed on the
 * emulated scanner decide how the next commands end, so the order of arming, sending and fetching
 * the sense matters. The later tests stand outside the fixture: they look at the packed count, at
 * the exact WOW64 bytes, and at malformed requests that must not reach the scanner.
 */
#include "platform/sti/StiEscape.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/StiTestSupport.h"

namespace sti_escape_test {
namespace {

using namespace sti_test;

const Bytes kTur = {0, 0, 0, 0, 0, 0};
const Bytes kInquiry = {0x12, 0, 0, 0, 0x60, 0};
const Bytes kReserve = {0x16, 0, 0, 0, 0, 0};
// Byte 4 of this CDB is the allocation length, the most sense bytes the caller is ready to take.
Bytes RequestSense(BYTE length) { return {0x03, 0, 0, 0, length, 0}; }

// One emulated model-62 scanner, opened twice (two initiators), per layout.
class EscapeTest : public ::testing::TestWithParam<Layout> {
protected:
    StillImagePtr sti = CreateService();
    std::shared_ptr<emu::ScannerEmulator> scanner = emu::ScannerEmulator::ForModel(62);
    // Members are initialised in order, before any constructor body runs. Passing the scanner
    // through Cleared therefore empties the device list just before this one is registered, and a
    // and b are opened after that.
    sti::ScopedEmulatedDevice device{Cleared(scanner)};
    DevicePtr a = Open(*sti, device.WideName());
    DevicePtr b = Open(*sti, device.WideName());
    Layout layout = GetParam();

    static std::shared_ptr<emu::ScannerEmulator> Cleared(std::shared_ptr<emu::ScannerEmulator> s) {
        sti::ClearEmulatedDevices();
        return s;
    }
    Sent Run(IStiDevice& dev, const Bytes& cdb, DWORD direction, Bytes& data) {
        return Send(dev, layout, cdb, direction, data);
    }
    // For commands without a data phase; the empty buffer lives just for this call.
    Sent Run(IStiDevice& dev, const Bytes& cdb) {
        Bytes none;
        return Send(dev, layout, cdb, STI_DIRECTION_NONE, none);
    }
};

TEST_P(EscapeTest, CommandsCarryTheirBytes) {
    const Sent tur = Run(*a, kTur);
    EXPECT_EQ(tur.hr, S_OK);
    EXPECT_EQ(tur.statusWord, STI_STATUS_COMPLETED);

    // Filled with 0xEE so that a byte the driver failed to write would stand out.
    Bytes inquiry(96, 0xEE);
    const Sent sent = Run(*a, kInquiry, STI_DIRECTION_IN, inquiry);
    ASSERT_EQ(sent.hr, S_OK);
    EXPECT_EQ(sent.statusWord, STI_STATUS_COMPLETED);
    EXPECT_EQ(inquiry[0], 6);
    // Vendor (8 bytes) and product (16 bytes) follow each other directly, so they compare as one
    // string of 24.
    EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 32), "QORVANTEQV-8150         ");
    // The WOW64 count covers the 68 bytes in front of the data as well: 68 + 96 = 164, where the
    // other layouts report 96.
    EXPECT_EQ(sent.transferred, layout == Layout::Wow64 ? 68u + 96u : 96u);

    // Data out and back: the USB identifier.
    Bytes id(16, 'Z');
    // The first byte differs from the rest, so data shifted by a byte would not compare equal.
    id[0] = 'A';
    EXPECT_EQ(Run(*a, VendorCdb(0xE1, 0x93, 16), STI_DIRECTION_OUT, id).hr, S_OK);
    Bytes back(16, 0);
    EXPECT_EQ(Run(*a, VendorCdb(0xE0, 0x92, 16), STI_DIRECTION_IN, back).hr, S_OK);
    EXPECT_EQ(back, id);
}

TEST_P(EscapeTest, CheckConditionThenRequestSenseGivesItsSense) {
    scanner->Faults().CheckConditionNext(
        1, {.key = 3, .asc = 0x3A, .ascq = 0x01, .information = 0x00000102, .eom = true, .ili = true});
    const Sent failed = Run(*a, kTur);
    EXPECT_EQ(failed.hr, E_FAIL);
    if (layout != Layout::Raw) {
        EXPECT_EQ(failed.statusWord, STI_STATUS_ERROR);
    }

    Bytes sense(14, 0xEE);
    const Sent fetched = Run(*a, RequestSense(14), STI_DIRECTION_IN, sense);
    ASSERT_EQ(fetched.hr, S_OK);
    EXPECT_EQ(fetched.statusWord & 0x3F, STI_STATUS_COMPLETED);
    // Fixed format sense built from the armed fault. Byte 0 is 0x70 with the valid bit 0x80,
    // because there is an information field. Byte 2 is 0x40 for end of medium, 0x20 for incorrect
    // length and key 3, together 0x63. Bytes 3 to 6 hold 0x00000102 with the high byte first, byte
    // 7 says that 10 more bytes follow, and bytes 12 and 13 are the two additional codes.
    EXPECT_EQ(sense, (Bytes{0xF0, 0, 0x63, 0, 0, 1, 2, 10, 0, 0, 0, 0, 0x3A, 0x01}));

    // Handed over once: the next REQUEST SENSE reaches the scanner, which has none.
    Bytes again(14, 0xEE);
    EXPECT_EQ(Run(*a, RequestSense(14), STI_DIRECTION_IN, again).hr, S_OK);
    // Sense key 0 means no sense.
    EXPECT_EQ(again[2], 0);
}

// The sense handed over is the smallest of the allocation length, the buffer and the 18 bytes
// there are: 255 with a buffer of 14 gives 14, 255 with 32 gives 18, and 8 with 14 gives 8.
TEST_P(EscapeTest, SenseLengthIsClamped) {
    const struct {
        BYTE allocation;
        std::size_t buffer;
        std::size_t expected;
    } cases[] = {{0, 14, 0}, {255, 14, 14}, {255, 32, 18}, {8, 14, 8}};
    for (const auto& c : cases) {
        scanner->Faults().CheckConditionNext(1, {.key = 4, .asc = 0x44});
        Run(*a, kTur);
        // Eight bytes more than the driver is told about, to catch a write past the stated length.
        Bytes sense(c.buffer + 8, 0xEE);
        const Sent fetched = Send(*a, layout, RequestSense(c.allocation), STI_DIRECTION_IN, sense,
                                  static_cast<DWORD>(c.buffer));
        EXPECT_EQ(fetched.hr, S_OK);
        // Past the sense, WOW64 returns zeros up to the stated length, while the other layouts
        // leave the caller's bytes alone. Beyond the stated length nothing may change in any
        // layout.
        for (std::size_t i = c.expected; i < sense.size(); ++i)
            ASSERT_EQ(sense[i], i < c.buffer && layout == Layout::Wow64 ? 0 : 0xEE) << i;
        // The key is in byte 2, so it can be checked only when at least three bytes came.
        if (c.expected > 2) {
            EXPECT_EQ(sense[2], 4);
        }
        if (layout == Layout::Raw) {
            EXPECT_EQ(fetched.transferred, c.expected);
        }
    }
}

// Reserved through a, the scanner refuses b but goes on serving a, until a releases it with
// operation code 0x17.
TEST_P(EscapeTest, ReservationOfAnotherInitiatorIsInUse) {
    ASSERT_EQ(Run(*a, kReserve).hr, S_OK);
    const Sent refused = Run(*b, kTur);
    if (layout != Layout::Raw) {
        EXPECT_EQ(refused.hr, E_FAIL);
        EXPECT_EQ(refused.statusWord, STI_STATUS_BUSY);
    } else {
        // The raw escapes carry no status word: busy is a result of its own,
        // and the REQUEST SENSE that follows fails, so the conflict is never
        // taken for a CHECK CONDITION.
        EXPECT_EQ(refused.hr, STIERR_DEVICE_LOCKED);
        Bytes sense(14);
        EXPECT_EQ(Run(*b, RequestSense(14), STI_DIRECTION_IN, sense).hr, E_FAIL);
    }
    EXPECT_EQ(Run(*a, kTur).hr, S_OK);
    ASSERT_EQ(Run(*a, {0x17, 0, 0, 0, 0, 0}).hr, S_OK);
    EXPECT_EQ(Run(*b, kTur).hr, S_OK);
}

TEST_P(EscapeTest, BusyOfflineAndVanishedDevice) {
    // One command is answered with BUSY. That is no CHECK CONDITION, so there is no sense to fetch
    // and the REQUEST SENSE below fails; the command after it works again.
    scanner->Faults().Busy(1);
    const Sent busy = Run(*a, kTur);
    if (layout != Layout::Raw) {
        EXPECT_EQ(busy.hr, E_FAIL);
        EXPECT_EQ(busy.statusWord, STI_STATUS_BUSY);
    } else {
        EXPECT_EQ(busy.hr, STIERR_DEVICE_LOCKED);
    }
    Bytes sense(14);
    EXPECT_EQ(Run(*a, RequestSense(14), STI_DIRECTION_IN, sense).hr, E_FAIL);
    EXPECT_EQ(Run(*a, kTur).hr, S_OK);

    // Both ways of losing the device must look alike to the caller. They differ in when they take
    // effect: offline at once, vanishing after one more command.
    for (const bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanished" : "offline");
        if (vanish)
            scanner->Faults().VanishAfter(1);
        else
            scanner->Faults().SetOffline(true);
        if (vanish) {
            EXPECT_EQ(Run(*a, kTur).hr, S_OK) << "one more command before it goes";
        }
        // The driver says the device is offline, as its lock does: not a
        // command that failed.
        const Sent failed = Run(*a, kTur);
        EXPECT_EQ(failed.hr, STIERR_DEVICE_OFFLINE);
        if (layout != Layout::Raw) {
            EXPECT_EQ(failed.statusWord, STI_STATUS_ERROR);
        }
        EXPECT_EQ(Run(*a, RequestSense(14), STI_DIRECTION_IN, sense).hr, E_FAIL);
        EXPECT_EQ(a->LockDevice(0), STIERR_DEVICE_OFFLINE);
        // Brings the scanner back for the next round. The device object opened before the loss
        // works again without being reopened.
        scanner->Faults().Clear();
        EXPECT_EQ(Run(*a, kTur).hr, S_OK);
    }
}

// A scanner that does not answer: the driver gives the command up at the
// bound its caller set, as a transport failure (the REQUEST SENSE after it
// fails too, so it is no CHECK CONDITION), and the next command works.
TEST_P(EscapeTest, CommandThatGetsNoAnswerEndsAtTheCallersBound) {
    // The bound has to be far below the stall of one minute set next, or the elapsed time would
    // not show which of the two ended the command.
    ASSERT_EQ(a->SetCommandTimeout(100), S_OK);
    scanner->Faults().Stall(std::chrono::minutes(1));
    // A steady clock, so a change of the system time cannot upset the measurement.
    const auto started = std::chrono::steady_clock::now();
    Bytes inquiry(96, 0xEE);
    const Sent failed = Run(*a, kInquiry, STI_DIRECTION_IN, inquiry);
    // Loosely: long before the stall's own minute.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(failed.hr, E_FAIL);
    if (layout != Layout::Raw) {
        EXPECT_EQ(failed.statusWord, STI_STATUS_ERROR);
    }
    // No data arrived. WOW64 still counts its 68 leading bytes, the other layouts report 0.
    EXPECT_EQ(failed.transferred, layout == Layout::Wow64 ? 68u : 0u);
    // Giving up the command also ends the stall, which is why the TEST UNIT READY below succeeds
    // although the faults are not cleared.
    EXPECT_FALSE(scanner->Faults().IsStalling());
    Bytes sense(14);
    EXPECT_EQ(Run(*a, RequestSense(14), STI_DIRECTION_IN, sense).hr, E_FAIL);
    EXPECT_EQ(Run(*a, kTur).hr, S_OK);
}

TEST_P(EscapeTest, ShortTransferIsReported) {
    // The scanner delivers 10 of the 96 bytes asked for. The command still succeeds, so the count
    // is the caller's way to tell: 10, or 68 + 10 = 78 with WOW64.
    scanner->Faults().ShortTransfer(10);
    Bytes inquiry(96, 0xEE);
    const Sent sent = Run(*a, kInquiry, STI_DIRECTION_IN, inquiry);
    EXPECT_EQ(sent.hr, S_OK);
    EXPECT_EQ(sent.transferred, layout == Layout::Wow64 ? 68u + 10u : 10u);
    EXPECT_EQ(inquiry[0], 6);
    if (layout != Layout::Wow64) {
        EXPECT_EQ(inquiry[10], 0xEE);  // the driver wrote nothing past the count
    }
}

// The packed request's count: refused requests and commands without data
// report 0, a write reports what the scanner took, a failed read what came.
TEST(PackedCountTest, ReportedForEveryOutcome) {
    StillImagePtr sti = CreateService();
    // Empties the list before registering, as Cleared does in the fixture.
    sti::ClearEmulatedDevices();
    auto scanner = emu::ScannerEmulator::ForModel(62);
    sti::ScopedEmulatedDevice device(scanner);
    DevicePtr dev = Open(*sti, device.WideName());
    Bytes none;
    Bytes id(16, 'Q');
    Bytes page(12, 0xEE);
    struct Case {
        const char* name;
        // A function instead of a call in the table: the fault has to be armed just before its own
        // command, or the first row would use it up.
        std::function<void()> fault;
        Bytes cdb;
        DWORD direction;
        // Points at one of the buffers above, which must outlive the table; the two reads share
        // one.
        Bytes* data;
        HRESULT hr;
        DWORD count;
    } cases[] = {
        {"no data", [] {}, kTur, STI_DIRECTION_NONE, &none, S_OK, 0},
        {"write", [] {}, VendorCdb(0xE1, 0x93, 16), STI_DIRECTION_OUT, &id, S_OK, 16},
        {"read", [] {}, VendorCdb(0xE0, 0x01, 12), STI_DIRECTION_IN, &page, S_OK, 12},
        {"check condition", [&] { scanner->Faults().CheckConditionNext(1, {.key = 2}); },
         VendorCdb(0xE0, 0x01, 12), STI_DIRECTION_IN, &page, E_FAIL, 0},
        {"refused", [] {}, kTur, 7, &none, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        // Direction 7 in the last row is not a known one, so that request is refused before a
        // command is sent and its count is 0.
        const Sent sent = Send(*dev, Layout::Packed, c.cdb, c.direction, *c.data);
        EXPECT_EQ(sent.hr, c.hr);
        EXPECT_EQ(sent.transferred, c.count);
    }
}

// Runs each TEST_P of the fixture once per layout. The layout's name becomes part of the test
// name, so it has to consist of characters that are allowed there.
INSTANTIATE_TEST_SUITE_P(Layouts, EscapeTest,
                         ::testing::Values(Layout::Packed, Layout::Raw, Layout::Wow64),
                         [](const auto& info) { return std::string(LayoutName(info.param)); });

TEST(Wow64LayoutTest, InputAndOutputBytes) {
    const BYTE cdb[10] = {0xE1, 0, 0x93, 0, 0, 0, 0, 0, 3, 0};
    const BYTE data[3] = {0xA1, 0xA2, 0xA3};
    // Numbers are stored low byte first: direction at offset 0, the CDB in a field of 10 bytes at
    // 4, its length at 14, the data length at 20 and the data from 24. Three data bytes make 27 in
    // all.
    EXPECT_EQ(sti_wow64::BuildInput(STI_DIRECTION_OUT, cdb, 10, 3, data, true),
              (Bytes{2, 0, 0, 0, 0xE1, 0, 0x93, 0, 0, 0, 0, 0, 3, 0, 10, 0, 0, 0, 0, 0,
                     3, 0, 0, 0, 0xA1, 0xA2, 0xA3}));
    const BYTE read[10] = {0x12, 0, 0, 0, 0x60, 0};
    // A CDB of 6 bytes is padded with zeros to fill its field of 10. With no data to send, 4 zero
    // bytes stand in the data's place, which gives 28 bytes.
    EXPECT_EQ(sti_wow64::BuildInput(STI_DIRECTION_IN, read, 6, 0x60, nullptr, false),
              (Bytes{1, 0, 0, 0, 0x12, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0,
                     0x60, 0, 0, 0, 0, 0, 0, 0}));

    // A side that carries data takes its header plus the length, 24 + 4096 = 4120 going in and 68
    // + 4096 = 4164 coming out. A side that carries none has 4 bytes instead, hence 28 and 72. The
    // flags decide this and not the length, so a length of 0 with its flag set gives 24 or 68.
    const struct {
        const char* name;
        DWORD direction, length;
        bool outFlag, inFlag;
        std::size_t inSize, outSize;
    } cases[] = {
        {"4096-byte write", 2, 4096, true, false, 4120, 72},
        {"4096-byte read", 1, 4096, false, true, 28, 4164},
        {"command without data", 0, 0, true, false, 24, 72},
        {"read of length 0", 0, 0, false, true, 28, 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes payload(c.length, 0x5A);
        EXPECT_EQ(sti_wow64::BuildInput(c.direction, cdb, 10, c.length, payload.data(), c.outFlag).size(),
                  c.inSize);
        EXPECT_EQ(sti_wow64::OutputSize(c.length, c.inFlag), c.outSize);
    }
}

// Requests whose lengths or fields do not hold together are refused before
// any command reaches the scanner, and nothing is written out of bounds.
TEST(MalformedRequestTest, RefusedWithoutTouchingTheDevice) {
    StillImagePtr sti = CreateService();
    sti::ClearEmulatedDevices();
    auto scanner = emu::ScannerEmulator::ForModel(62);
    sti::ScopedEmulatedDevice device(scanner);
    DevicePtr dev = Open(*sti, device.WideName());
    // The first command that reaches the scanner fails with this sense.
    scanner->Faults().CheckConditionNext(1, {.key = 9});

    DWORD status = 0;
    Bytes data(16, 0xEE);
    // Builds a request whose status goes to the shared variable above, so the loop can check what
    // the driver wrote there.
    auto packed = [&](DWORD direction, WORD cdbLength, DWORD length, void* buffer) {
        StiPackedRequest r{};
        r.direction = direction;
        r.cdbLength = cdbLength;
        r.dataLength = length;
        r.data = buffer;
        r.status = &status;
        return r;
    };
    StiPackedRequest bad[] = {
        packed(3, 6, 0, nullptr),             // unknown direction
        packed(0, 0, 0, nullptr),             // no CDB
        packed(0, 11, 0, nullptr),            // CDB longer than the field
        packed(1, 6, 16, nullptr),            // data without buffer
    };
    for (auto& r : bad) {
        // Reset for each request, so the error left by the one before cannot pass for this one's.
        status = 0;
        EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, &r, 0, nullptr, 0, nullptr), E_INVALIDARG);
        EXPECT_EQ(status, STI_STATUS_ERROR);
    }
    // The request itself is sound. It is refused for the stated input size of 7, where the packed
    // layout is otherwise passed with 0.
    StiPackedRequest good = packed(0, 6, 0, nullptr);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, &good, 7, nullptr, 0, nullptr), E_INVALIDARG);
    // Without a place for the status the request is refused as a null pointer, like a request that
    // is itself null.
    good.status = nullptr;
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, &good, 0, nullptr, 0, nullptr), E_POINTER);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, nullptr, 0, nullptr, 0, nullptr), E_POINTER);

    // WOW64: data lengths larger than the buffers that carry them.
    const BYTE cdb[10] = {0x12, 0, 0, 0, 0x60, 0};
    Bytes write = sti_wow64::BuildInput(STI_DIRECTION_OUT, cdb, 6, 16, data.data(), true);
    // The buffer holds 24 + 16 = 40 bytes, but the length field now claims 17 bytes of data, one
    // more than there are.
    sti_le::Put32(write.data() + sti_wow64::kInDataLength, 17);
    // The 8 extra bytes are not part of the stated output size; the first of them must still be
    // 0xEE afterwards.
    Bytes output(sti_wow64::kOutSizeWithoutDataIn + 8, 0xEE);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, write.data(), static_cast<DWORD>(write.size()), output.data(),
                          sti_wow64::kOutSizeWithoutDataIn, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(sti_le::Get32(output.data()), STI_STATUS_ERROR);
    EXPECT_EQ(output[sti_wow64::kOutSizeWithoutDataIn], 0xEE);

    // A read of 96 bytes needs 68 + 96 = 164 bytes of output, so 163 are refused. So are an input
    // of 20 bytes, which ends before the data length field, and an output of 60, too small for the
    // 68 leading bytes.
    Bytes read = sti_wow64::BuildInput(STI_DIRECTION_IN, cdb, 6, 96, nullptr, false);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, read.data(), static_cast<DWORD>(read.size()), output.data(),
                          68 + 95, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, read.data(), 20, output.data(), 68 + 96, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_EXECUTE, read.data(), static_cast<DWORD>(read.size()), output.data(), 60,
                          nullptr),
              E_INVALIDARG);

    // Raw: the CDB must be 1 to 10 bytes.
    Bytes longCdb(11, 0);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_RAW_READ, longCdb.data(), 11, data.data(), 16, nullptr), E_INVALIDARG);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_RAW_READ, longCdb.data(), 0, data.data(), 16, nullptr), E_INVALIDARG);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_RAW_READ, longCdb.data(), 6, nullptr, 16, nullptr), E_POINTER);
    // An escape code the driver does not know is reported as not implemented, not as a bad
    // argument.
    EXPECT_EQ(dev->Escape(0x2222, nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
    // None of the refused raw reads wrote into the buffer they were given.
    EXPECT_EQ(data, Bytes(16, 0xEE));

    // Nothing reached the scanner: its armed fault is still waiting.
    Bytes none;
    EXPECT_EQ(Send(*dev, Layout::Packed, {0, 0, 0, 0, 0, 0}, 0, none).hr, E_FAIL);
    Bytes sense(14);
    EXPECT_EQ(Send(*dev, Layout::Packed, {3, 0, 0, 0, 14, 0}, 1, sense).hr, S_OK);
    // Key 9 is the one armed at the start, so this was the first command the scanner saw.
    EXPECT_EQ(sense[2], 9);
}

}  // namespace

}  // namespace sti_escape_test
