/*
 * Checks the emulated scanner at the level of single commands: a command block goes in, and a
 * status, a transport result and a byte count come out. The fixture connects two initiators to one
 * scanner, because reservations and sense data depend on who sends the command. Failures are set
 * up through Faults(), which makes coming commands fail, stall or answer differently until the
 * fault is used up or Clear is called. After a CHECK CONDITION the tests fetch the sense next,
 * since any ordinary command would wipe it.
 */
#include "emulator/ScannerEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace scanner_emulator_test {
namespace {

using emu::CommandOutcome;
using emu::DataDirection;
using emu::ModelProfile;
using emu::ScannerEmulator;
using emu::SenseData;
using Bytes = std::vector<std::uint8_t>;

const Bytes kTur = {0x00, 0, 0, 0, 0, 0};
// 0x60 asks for 96 bytes, the full length of the inquiry data.
const Bytes kInquiry = {0x12, 0, 0, 0, 0x60, 0};
const Bytes kReserve = {0x16, 0, 0, 0, 0, 0};
const Bytes kRelease = {0x17, 0, 0, 0, 0, 0};

Bytes RequestSenseCdb(std::uint8_t length) { return {0x03, 0, 0, 0, length, 0}; }
// Ten-byte vendor command: the page code is in byte 2 and the allocation length in bytes 6 to 8,
// high byte first.
Bytes VendorCdb(std::uint8_t opcode, std::uint8_t code, std::uint32_t length) {
    return {opcode, 0, code, 0, 0, 0, static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};
}

std::string Text(const Bytes& b, std::size_t from, std::size_t n) {
    return std::string(b.begin() + from, b.begin() + from + n);
}

// One emulated scanner of model 62 and two initiators.
class EmulatorTest : public ::testing::Test {
protected:
    // Declared before the initiators, because members are initialised in order of declaration and
    // Connect needs the scanner.
    std::shared_ptr<ScannerEmulator> scanner = ScannerEmulator::ForModel(62);
    ScannerEmulator::Initiator a = scanner->Connect();
    ScannerEmulator::Initiator b = scanner->Connect();

    // The vector's whole size becomes the buffer, so it limits the transfer along with the length
    // in the command block. Without data the scanner gets an empty span.
    CommandOutcome Run(ScannerEmulator::Initiator who, const Bytes& cdb,
                       DataDirection direction = DataDirection::None, Bytes* data = nullptr) {
        std::span<std::uint8_t> buffer;
        if (data) buffer = *data;
        return scanner->Execute(who, cdb, direction, buffer);
    }
    // Hands over the initiator's sense and thereby uses it up: a second call reports no sense. The
    // command itself has to succeed and fill all 18 bytes.
    Bytes Sense(ScannerEmulator::Initiator who) {
        Bytes sense(18, 0xEE);
        const CommandOutcome out = Run(who, RequestSenseCdb(18), DataDirection::In, &sense);
        EXPECT_EQ(out.status, emu::kStatusGood);
        EXPECT_EQ(out.transferred, 18u);
        return sense;
    }
};

TEST(ModelProfileTest, InquiryDataOfEveryProfile) {
    ASSERT_FALSE(ModelProfile::All().empty());
    for (const ModelProfile& profile : ModelProfile::All()) {
        SCOPED_TRACE(profile.product);
        auto scanner = std::make_shared<ScannerEmulator>(profile);
        const auto who = scanner->Connect();
        Bytes data(96, 0xEE);
        const CommandOutcome out = scanner->Execute(who, kInquiry, DataDirection::In, data);
        ASSERT_EQ(out.status, emu::kStatusGood);
        ASSERT_EQ(out.transferred, 96u);
        EXPECT_EQ(data[0], 0x06);  // scanner
        // The additional length counts the bytes after byte 4: 96 - 5 = 91.
        EXPECT_EQ(data[4], 91);    // additional length
        std::string vendor = profile.vendor;
        // The reply holds fixed-width fields filled with spaces, so the expected text is padded in
        // the same way: 8 characters here and 16 for the product.
        vendor.resize(8, ' ');
        EXPECT_EQ(Text(data, 8, 8), vendor);
        std::string product = profile.product;
        product.resize(16, ' ');
        EXPECT_EQ(Text(data, 16, 16), product);
        EXPECT_EQ(Text(data, 32, 4), profile.revision);
        // A code finds its first profile: the maker's, where a partner's shares it.
        const ModelProfile* first = ModelProfile::FindByModelCode(profile.modelCode);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first == &profile || (profile.vendor != "QORVANTE" && first->vendor == "QORVANTE"));
        // The search takes the padded name as it stands in the inquiry data, and each product name
        // leads back to its own profile.
        EXPECT_EQ(ModelProfile::FindByProduct(product), &profile);
    }
    EXPECT_EQ(ModelProfile::FindByModelCode(11), nullptr);
    EXPECT_EQ(ModelProfile::FindByProduct("QV-81"), nullptr);  // no prefix match
    EXPECT_EQ(ScannerEmulator::ForModel(11), nullptr);
}

// The reply is as long as the smallest of the allocation length, the buffer and the 96 bytes there
// are: 0x60 with a 20-byte buffer gives 20, and 0xFF gives 96.
TEST_F(EmulatorTest, InquiryNeverExceedsAllocationOrBuffer) {
    struct Case {
        std::uint8_t allocation;
        std::size_t buffer;
        std::size_t expected;
    } cases[] = {{0x60, 96, 96}, {36, 96, 36}, {0xFF, 96, 96}, {0x60, 20, 20}, {0, 96, 0}};
    for (const Case& c : cases) {
        // The span passed on ends before these four extra bytes, so a write past it shows as a
        // changed 0xEE.
        Bytes data(c.buffer + 4, 0xEE);  // guard bytes beyond the buffer
        const Bytes cdb = {0x12, 0, 0, 0, c.allocation, 0};
        const CommandOutcome out =
            scanner->Execute(a, cdb, DataDirection::In, std::span<std::uint8_t>(data.data(), c.buffer));
        EXPECT_EQ(out.status, emu::kStatusGood);
        EXPECT_EQ(out.transferred, c.expected);
        for (std::size_t i = c.expected; i < data.size(); ++i) ASSERT_EQ(data[i], 0xEE) << i;
    }
}

TEST_F(EmulatorTest, TestUnitReadyAndUnknownCommands) {
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);

    struct Case {
        Bytes cdb;
        // 0x20 is an invalid operation code, 0x24 an invalid field in the command block.
        std::uint8_t asc;
    } cases[] = {
        {{0x5A, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x20},  // not implemented
        {{0x12, 1, 0x80, 0, 0x60, 0}, 0x24},        // vital product data page
        {{0xE0, 0, 0x01}, 0x24},                    // CDB too short for its group
        {VendorCdb(0xE0, 0x7F, 4), 0x24},           // unknown vendor page
    };
    for (const Case& c : cases) {
        Bytes data(96);
        EXPECT_EQ(Run(a, c.cdb, DataDirection::In, &data).status, emu::kStatusCheckCondition);
        const Bytes sense = Sense(a);
        EXPECT_EQ(sense[2] & 0x0F, emu::kSenseIllegalRequest);
        EXPECT_EQ(sense[12], c.asc);
    }
}

TEST_F(EmulatorTest, ReservationMakesOtherInitiatorsConflict) {
    ASSERT_EQ(Run(a, kReserve).status, emu::kStatusGood);
    // The reservation is held by the initiator, not just by the fact of being reserved, so the
    // scanner can let the holder through.
    EXPECT_EQ(scanner->ReservedBy(), a);

    Bytes data(12);
    EXPECT_EQ(Run(b, kTur).status, emu::kStatusReservationConflict);
    EXPECT_EQ(Run(b, VendorCdb(0xE0, 0x01, 12), DataDirection::In, &data).status,
              emu::kStatusReservationConflict);
    // A second initiator cannot take the reservation over while it is held.
    EXPECT_EQ(Run(b, kReserve).status, emu::kStatusReservationConflict);
    // INQUIRY passes; RELEASE by another initiator succeeds and changes nothing.
    Bytes inquiry(96);
    EXPECT_EQ(Run(b, kInquiry, DataDirection::In, &inquiry).status, emu::kStatusGood);
    EXPECT_EQ(Run(b, kRelease).status, emu::kStatusGood);
    EXPECT_EQ(Run(b, kTur).status, emu::kStatusReservationConflict);
    // The holder is unaffected and can reserve again.
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);
    // Reserving twice does not nest: the single RELEASE below is enough to let the other initiator
    // in.
    EXPECT_EQ(Run(a, kReserve).status, emu::kStatusGood);

    ASSERT_EQ(Run(a, kRelease).status, emu::kStatusGood);
    EXPECT_EQ(Run(b, kTur).status, emu::kStatusGood);

    // An initiator that goes away leaves no reservation behind.
    ASSERT_EQ(Run(b, kReserve).status, emu::kStatusGood);
    // Disconnect is the only thing that frees the scanner here; no RELEASE is sent.
    scanner->Disconnect(b);
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);
}

// The count shows which commands a program sent without holding the reservation. A refused command
// counts as well, while the commands that are usual before reserving do not.
TEST_F(EmulatorTest, CommandsCarriedOutWithoutTheReservationAreCounted) {
    const Bytes kRead = VendorCdb(0xE0, 0x01, 12);
    const Bytes kSense = RequestSenseCdb(18);
    const struct {
        const char* name;
        bool reserved;  // `a` holds the reservation when the command comes
        Bytes cdb;
        DataDirection direction;
        bool counted;
    } rows[] = {
        {"a read", false, kRead, DataDirection::In, true},
        {"a read, reserved", true, kRead, DataDirection::In, false},
        {"a refused read", false, VendorCdb(0xE0, 0xFE, 12), DataDirection::In, true},
        {"TEST UNIT READY", false, kTur, DataDirection::None, false},
        {"INQUIRY", false, kInquiry, DataDirection::In, false},
        {"REQUEST SENSE", false, kSense, DataDirection::In, false},
        {"RELEASE", false, kRelease, DataDirection::None, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.reserved) {
            ASSERT_EQ(Run(a, kReserve).status, emu::kStatusGood);
        }
        // The checks use the difference, because the count keeps growing from row to row.
        const std::size_t before = scanner->UnreservedCount();
        Bytes data(96);
        // The status is left alone, since one row is meant to be refused.
        Run(a, row.cdb, row.direction, &data);
        EXPECT_EQ(scanner->UnreservedCount() - before, row.counted ? 1u : 0u);
        if (row.counted) {
            EXPECT_EQ(scanner->UnreservedCommands().back(), row.cdb);
        }
        // Clears the way for the next row; a RELEASE without a reservation succeeds too.
        ASSERT_EQ(Run(a, kRelease).status, emu::kStatusGood);
    }
    // RESERVE itself needs none; the command after it is the holder's.
    const std::size_t before = scanner->UnreservedCount();
    ASSERT_EQ(Run(b, kReserve).status, emu::kStatusGood);
    Bytes data(12);
    EXPECT_EQ(Run(b, kRead, DataDirection::In, &data).status, emu::kStatusGood);
    EXPECT_EQ(scanner->UnreservedCount(), before);
    // Only the latest command blocks are kept; the count goes on.
    ASSERT_EQ(Run(b, kRelease).status, emu::kStatusGood);
    // Each command carries its number as its length, from 1 to kUnreservedKept + 3. The three
    // oldest are dropped, so the first one kept has length 4.
    for (std::size_t i = 0; i < ScannerEmulator::kUnreservedKept + 3; ++i)
        Run(a, VendorCdb(0xE0, 0x01, static_cast<std::uint32_t>(i + 1)), DataDirection::In, &data);
    EXPECT_EQ(scanner->UnreservedCount(), before + ScannerEmulator::kUnreservedKept + 3);
    const auto kept = scanner->UnreservedCommands();
    ASSERT_EQ(kept.size(), ScannerEmulator::kUnreservedKept);
    EXPECT_EQ(kept.front(), VendorCdb(0xE0, 0x01, 4));
    EXPECT_EQ(kept.back(), VendorCdb(0xE0, 0x01, ScannerEmulator::kUnreservedKept + 3));
}

TEST_F(EmulatorTest, SenseBelongsToItsInitiatorAndLastsOneCommand) {
    scanner->Faults().CheckConditionNext(1, {.key = 3, .asc = 0x3A, .ascq = 0});
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusCheckCondition);
    // The request by b neither sees nor uses up what is waiting for a, as the next line shows.
    EXPECT_EQ(Sense(b)[2] & 0x0F, 0) << "another initiator sees no sense";
    EXPECT_EQ(Sense(a)[12], 0x3A);
    EXPECT_EQ(Sense(a)[12], 0) << "REQUEST SENSE hands the sense over once";

    scanner->Faults().CheckConditionNext(1, {.key = 3, .asc = 0x3A, .ascq = 0});
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusCheckCondition);
    // An ordinary command that succeeds also drops the old sense, although nobody has read it.
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);
    EXPECT_EQ(Sense(a)[2] & 0x0F, 0) << "the next command clears the sense";
}

TEST_F(EmulatorTest, RequestSenseLengthIsClamped) {
    // Three faults serve four cases. The last case runs with no sense waiting and still gets 10
    // bytes, so the length does not depend on there being an error.
    scanner->Faults().CheckConditionNext(3, {.key = 4, .asc = 0x44, .ascq = 0});
    struct Case {
        std::uint8_t allocation;
        std::size_t buffer;
        std::size_t expected;
    } cases[] = {{0, 32, 0}, {255, 32, 18}, {14, 32, 14}, {255, 10, 10}};
    for (const Case& c : cases) {
        Run(a, kTur);
        Bytes data(32, 0xEE);
        const CommandOutcome out = scanner->Execute(a, RequestSenseCdb(c.allocation), DataDirection::In,
                                                    std::span<std::uint8_t>(data.data(), c.buffer));
        EXPECT_EQ(out.status, emu::kStatusGood);
        EXPECT_EQ(out.transferred, c.expected);
        for (std::size_t i = c.expected; i < data.size(); ++i) ASSERT_EQ(data[i], 0xEE);
    }
}

// Fixed-format sense: byte 0 is 0x70, or 0xF0 when the information in bytes 3 to 6 is valid. Byte
// 2 joins the flags with the key, so incorrect length 0x20 and key 0x0B make 0x2B. Byte 7 says
// that 10 more bytes follow, 18 in all.
TEST_F(EmulatorTest, CheckConditionFaultsAndTheirSense) {
    struct Case {
        const char* name;
        SenseData sense;
        Bytes expected;  // sense bytes 0-13
    } cases[] = {
        {"medium", {.key = 3, .asc = 0x3A, .ascq = 0},
         {0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0}},
        {"eom and information", {.key = 0, .asc = 0, .ascq = 0, .information = 0x01020304, .eom = true},
         {0xF0, 0, 0x40, 1, 2, 3, 4, 10, 0, 0, 0, 0, 0, 0}},
        {"ili", {.key = 0x0B, .asc = 0x47, .ascq = 0x01, .information = 0x10, .ili = true},
         {0xF0, 0, 0x2B, 0, 0, 0, 0x10, 10, 0, 0, 0, 0, 0x47, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scanner->Faults().CheckConditionNext(1, c.sense);
        EXPECT_EQ(Run(a, kTur).status, emu::kStatusCheckCondition);
        Bytes sense = Sense(a);
        // Cuts the sense to the 14 bytes the table gives, so that the vectors can be compared
        // whole.
        sense.resize(14);
        EXPECT_EQ(sense, c.expected);
    }
}

TEST_F(EmulatorTest, CheckConditionCountsAndOpcodeFaults) {
    scanner->Faults().CheckConditionNext(2, {.key = 2, .asc = 4, .ascq = 1});
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusCheckCondition);
    Sense(a);  // REQUEST SENSE is not counted
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusCheckCondition);
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);

    // Two uses, spent by RESERVE only: the INQUIRY in between succeeds and does not use one up.
    scanner->Faults().CheckConditionOn(emu::kOpReserveUnit, {.key = 5, .asc = 0x26}, 2);
    Bytes inquiry(96);
    EXPECT_EQ(Run(a, kInquiry, DataDirection::In, &inquiry).status, emu::kStatusGood);
    EXPECT_EQ(Run(a, kReserve).status, emu::kStatusCheckCondition);
    EXPECT_EQ(Sense(a)[12], 0x26);
    EXPECT_EQ(Run(a, kReserve).status, emu::kStatusCheckCondition);
    EXPECT_EQ(Run(a, kReserve).status, emu::kStatusGood);
    EXPECT_FALSE(scanner->Faults().IsOffline());

    // Without a count the fault stays until Clear.
    scanner->Faults().CheckConditionOn(0x00, {.key = 6, .asc = 0x29});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Run(a, kTur).status, emu::kStatusCheckCondition);
    scanner->Faults().Clear();
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);
}

TEST_F(EmulatorTest, PageFaultsHitOnlyTheirPagesUntilUsedUp) {
    // Two pages of vendor read 0xE0 fail, one once and one always; the
    // other pages answer.
    scanner->Faults().CheckConditionOnPage(0xE0, 0x81, {.key = 4, .asc = 0x44}, 1);
    // Without a count, so this page keeps failing while the other fault is spent after one read.
    scanner->Faults().CheckConditionOnPage(0xE0, 0x83, {.key = 3, .asc = 0x11});
    Bytes page(64);
    const auto read = [&](std::uint8_t opcode, std::uint8_t code) {
        return Run(a, VendorCdb(opcode, code, 64), DataDirection::In, &page).status;
    };
    EXPECT_EQ(read(0xE0, 0x81), emu::kStatusCheckCondition);
    EXPECT_EQ(Sense(a)[12], 0x44);
    EXPECT_EQ(read(0xE0, 0x81), emu::kStatusGood);  // its one use is over
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read(0xE0, 0x83), emu::kStatusCheckCondition);
    EXPECT_EQ(Sense(a)[12], 0x11);
    EXPECT_EQ(read(0xE0, 0x80), emu::kStatusGood);
    // A fault on the whole operation code comes before the page's.
    scanner->Faults().CheckConditionOn(0xE0, {.key = 5, .asc = 0x24}, 1);
    // Both faults fit this read. The one on the operation code wins, as its code 0x24 shows, and
    // is then used up.
    EXPECT_EQ(read(0xE0, 0x83), emu::kStatusCheckCondition);
    EXPECT_EQ(Sense(a)[12], 0x24);
    scanner->Faults().Clear();
    EXPECT_EQ(read(0xE0, 0x83), emu::kStatusGood);
    // A page read twice, failing the second time only.
    scanner->Faults().CheckConditionOnPage(0xE0, 0x81, {.key = 4, .asc = 0x44}, 1, 1);
    EXPECT_EQ(read(0xE0, 0x80), emu::kStatusGood) << "another page is not counted";
    // The extra 1 lets this first read of the page through; the next one fails and the one after
    // succeeds.
    EXPECT_EQ(read(0xE0, 0x81), emu::kStatusGood);
    EXPECT_EQ(read(0xE0, 0x81), emu::kStatusCheckCondition);
    EXPECT_EQ(read(0xE0, 0x81), emu::kStatusGood);
}

TEST_F(EmulatorTest, BusyOfflineAndVanish) {
    scanner->Faults().Busy(1);
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusBusy);
    // The sense is empty because BUSY is not an error the scanner describes afterwards.
    EXPECT_EQ(Sense(a)[2] & 0x0F, 0) << "busy leaves no sense";
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);

    scanner->Faults().SetOffline(true);
    EXPECT_TRUE(scanner->IsOffline());
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Offline);
    Bytes sense(18);
    // Offline applies to REQUEST SENSE too, although the counted faults leave that command alone.
    EXPECT_EQ(Run(a, RequestSenseCdb(18), DataDirection::In, &sense).transport, emu::Transport::Offline);
    scanner->Faults().SetOffline(false);
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Completed);

    // Counts commands from both initiators together. The second one still completes, and the
    // scanner is gone directly after it.
    scanner->Faults().VanishAfter(2);
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Completed);
    EXPECT_FALSE(scanner->IsVanished());
    EXPECT_EQ(Run(b, kTur).transport, emu::Transport::Completed);
    EXPECT_TRUE(scanner->IsVanished());
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Vanished);
    // Being offline and having vanished are separate states, so ending the one does not end the
    // other.
    scanner->Faults().SetOffline(false);
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Vanished) << "only Clear brings it back";
    scanner->Faults().Clear();
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);
}

TEST_F(EmulatorTest, ShortTransferDeliversFewerBytes) {
    scanner->Faults().ShortTransfer(5, 1);
    Bytes data(96, 0xEE);
    CommandOutcome out = Run(a, kInquiry, DataDirection::In, &data);
    // The shortfall shows only in the byte count; the status stays good, so a caller has to
    // compare lengths to notice it.
    EXPECT_EQ(out.status, emu::kStatusGood);
    EXPECT_EQ(out.transferred, 5u);
    // Index 5 is the first byte past the short reply and still holds the fill.
    EXPECT_EQ(data[5], 0xEE);
    out = Run(a, kInquiry, DataDirection::In, &data);
    EXPECT_EQ(out.transferred, 96u);
}

TEST_F(EmulatorTest, AReplacedReplyTakesThePlaceOfItsPagesOwnUntilUsedUp) {
    // Vendor read 0xE0 page 0x81 answers these 3 bytes once; a read of
    // 2 bytes gets 2 of them; other pages answer as the scanner does.
    scanner->Faults().ReplaceReplyOnPage(0xE0, 0x81, {0xA1, 0xA2, 0xA3}, 2);
    Bytes page(64, 0xEE);
    CommandOutcome out = Run(a, VendorCdb(0xE0, 0x81, 64), DataDirection::In, &page);
    EXPECT_EQ(out.status, emu::kStatusGood);
    EXPECT_EQ(out.transferred, 3u);
    EXPECT_EQ(page[0], 0xA1);
    EXPECT_EQ(page[2], 0xA3);
    EXPECT_EQ(page[3], 0xEE);
    // The replacement obeys the allocation length like a real reply: 2 of its 3 bytes arrive. This
    // read is the second and last of the two uses.
    Bytes two(2, 0xEE);
    out = Run(a, VendorCdb(0xE0, 0x81, 2), DataDirection::In, &two);
    EXPECT_EQ(out.transferred, 2u);
    EXPECT_EQ(two, (Bytes{0xA1, 0xA2}));
    // Used up: the scanner's own page again.
    Bytes own(64, 0xEE);
    out = Run(a, VendorCdb(0xE0, 0x81, 64), DataDirection::In, &own);
    EXPECT_EQ(out.status, emu::kStatusGood);
    EXPECT_NE(Bytes(own.begin(), own.begin() + 3), (Bytes{0xA1, 0xA2, 0xA3}));
    // A CHECK CONDITION fault comes first.
    scanner->Faults().ReplaceReplyOnPage(0xE0, 0x81, {0xA1});
    // Both are set for the same page now, and the read below gets the error, not the replacement
    // bytes.
    scanner->Faults().CheckConditionOnPage(0xE0, 0x81, {.key = 4, .asc = 0x44}, 1);
    EXPECT_EQ(Run(a, VendorCdb(0xE0, 0x81, 64), DataDirection::In, &page).status, emu::kStatusCheckCondition);
    scanner->Faults().Clear();
}

TEST_F(EmulatorTest, StalledCommandEndsAtClear) {
    scanner->Faults().Stall(std::chrono::minutes(5));
    // std::launch::async makes the command start at once on its own thread. A deferred call would
    // not run before get(), and the loop below would wait for it without end.
    auto stalled = std::async(std::launch::async, [&] { return Run(a, kTur); });
    // Bounded: a command that never stalls ends the loop as well.
    while (!scanner->Faults().IsStalling() &&
           stalled.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    // Called only after the command is seen stalling. An earlier Clear would remove the fault
    // before the command met it, and the command would then complete normally.
    scanner->Faults().Clear();
    // The interrupted command ends as offline; it is not carried out late.
    EXPECT_EQ(stalled.get().transport, emu::Transport::Offline);
    EXPECT_EQ(Run(a, kTur).status, emu::kStatusGood);
}

TEST_F(EmulatorTest, StallEndsAtItsBound) {
    // With no Clear, the time limit alone ends the stall, and the result is the same as for an
    // interrupted one. The next command shows that the fault is used up.
    scanner->Faults().Stall(std::chrono::milliseconds(1));
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Offline);
    EXPECT_EQ(Run(a, kTur).transport, emu::Transport::Completed);
}

}  // namespace

}  // namespace scanner_emulator_test
