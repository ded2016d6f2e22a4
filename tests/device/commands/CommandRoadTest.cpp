// Commands through the whole road: builder, executor, connection library,
// worker, STI driver stand-in and the emulated scanner, checked by the
// bytes that reach the driver and by the decoded result.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EmulatedScannerFixture.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/connection/ConnectionTesting.h"
#include "support/TempDir.h"

namespace command_road_test {
namespace {

using Bytes = std::vector<BYTE>;

class CommandRoad : public EmulatedScannerFixture {
protected:
    void SetUp() override {
        SimulationMode = 0;
        CmdSense = CMD_SENSE_INFO{};
        EmulatedScannerFixture::SetUp();
    }
};

// INQUIRY has no builder of its own: fill the block as a builder would.
DWORD Inquiry(BYTE (&reply)[96]) {
    std::memset(&CmdSrb, 0, sizeof(CmdSrb));
    CmdSrb.SRB_Flags = SRB_DIR_IN;
    CmdSrb.SRB_BufLen = sizeof(reply);
    CmdSrb.SRB_BufPointer = reply;
    CmdSrb.SRB_SenseLen = SENSE_LEN;
    CmdSrb.SRB_CDBLen = 6;
    const BYTE cdb[6] = {0x12, 0, 0, 0, 96, 0};
    std::memcpy(CmdSrb.CDBByte, cdb, 6);
    return CmdExecute();
}

TEST_F(CommandRoad, InquiryReturnsTheProfilesProductIdentification) {
    BYTE reply[96] = {};
    ASSERT_EQ(Inquiry(reply), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 16), 16), PaddedProduct(62));
    EXPECT_EQ(reply[0] & 0x1F, 6);
    const auto wire = WireLog::Get().Commands();
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].escape, STI_ESCAPE_EXECUTE);
    EXPECT_EQ(wire[0].cdb, (Bytes{0x12, 0, 0, 0, 96, 0}));
    EXPECT_EQ(wire[0].direction, STI_DIRECTION_IN);
    EXPECT_EQ(wire[0].dataLength, 96u);
}

// In every request form: the raw escapes carry no status word, and busy
// must still not be taken for a failed command.
TEST_F(CommandRoad, FailuresBecomeTheirCommandStatus) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> fault;
        DWORD status;
        bool requestSense;  // REQUEST SENSE reached the driver
    } cases[] = {
        {"good", [](emu::ScannerEmulator&) {}, 0, false},
        {"check condition", [](emu::ScannerEmulator& s) {
             s.Faults().CheckConditionNext(1, {.key = 2, .asc = 0x04, .ascq = 0x01});
         }, 0x204, true},
        {"busy", [](emu::ScannerEmulator& s) { s.Faults().Busy(1); }, 0x1E5, false},
        {"reserved by another initiator", [](emu::ScannerEmulator& s) {
             const BYTE reserve[6] = {0x16, 0, 0, 0, 0, 0};
             ASSERT_EQ(s.Execute(s.Connect(), reserve, emu::DataDirection::None, {}).status, 0);
         }, 0x1E5, false},
        {"offline", [](emu::ScannerEmulator& s) { s.Faults().SetOffline(true); }, 0x104, false},
        {"gone", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, 0x104, false},
    };
    for (const RequestLayout& l : kRequestLayouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + ", " + c.name);
            ASSERT_EQ(AttachInLayout(l), 0);
            c.fault(*scanner);
            EXPECT_EQ(CmdTestUnitReady(0, 0), c.status);
            bool sensed = false;
            for (const WireCommand& w : WireLog::Get().Commands()) sensed |= w.cdb[0] == 0x03;
            EXPECT_EQ(sensed, c.requestSense);
        }
    }
}

TEST_F(CommandRoad, CheckConditionDecodesTheSenseIntoCmdSense) {
    scanner->Faults().CheckConditionNext(
        1, {.key = 3, .asc = 0x3A, .ascq = 0, .information = 0x00012345, .eom = true, .ili = true});
    BYTE page[12];
    EXPECT_EQ(CmdVendorRead(0x01, 0, 0, page, sizeof(page), 0), 0x204u);
    CMD_SENSE_INFO sense{};
    CmdGetSenseInfo(&sense);
    EXPECT_EQ(sense.EOM, 0x40);
    EXPECT_EQ(sense.ILI, 0x20);
    EXPECT_EQ(sense.SenseKey, 3);
    EXPECT_EQ(sense.ASC, 0x3A);
    EXPECT_EQ(sense.ASCQ, 0);
    EXPECT_EQ(sense.Information, 0x00012345u);
    // The driver saw the read and then REQUEST SENSE for 14 bytes.
    const auto wire = WireLog::Get().Commands();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[1].cdb, (Bytes{0x03, 0, 0, 0, 14, 0}));

    // The next command clears the codes but keeps the information field.
    EXPECT_EQ(CmdTestUnitReady(0, 0), 0u);
    CmdGetSenseInfo(&sense);
    EXPECT_EQ(sense.SenseKey, 0);
    EXPECT_EQ(sense.ASC, 0x00);
    EXPECT_EQ(sense.EOM, 0);
    EXPECT_EQ(sense.Information, 0x00012345u);
}

TEST_F(CommandRoad, NoOpenDeviceGives182) {
    scanner->Faults().VanishAfter(0);
    ASSERT_NE(DevOpen(&record), 0);
    EXPECT_EQ(CmdTestUnitReady(0, 0), CMD_STATUS_NO_DEVICE);
    EXPECT_TRUE(CmdScannerGone()) << "no device is a scanner gone";
}

// A scanner gone (offline, vanished) is told apart from one that is there
// and failed the command: a refusal, BUSY, a short reply or no answer in
// time. The status alone cannot tell: a vanished scanner and one that did
// not answer both give 0x104, and a short reply is refused as 0x104 too. In
// every request form, with the device locked per command and inside a
// session (where no lock is taken that could answer "offline").
TEST_F(CommandRoad, AScannerGoneIsToldApartFromAFailedCommand) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> fault;
        DWORD status;
        bool gone;
    } cases[] = {
        {"good", [](emu::ScannerEmulator&) {}, 0, false},
        {"refused", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionNext(1, {.key = 4, .asc = 0x44}); },
         0x204, false},
        {"busy", [](emu::ScannerEmulator& s) { s.Faults().Busy(1); }, 0x1E5, false},
        {"short reply", [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(4); }, 0, false},
        {"no answer in time", [](emu::ScannerEmulator& s) { s.Faults().Stall(std::chrono::milliseconds(20)); },
         0x104, false},
        {"offline", [](emu::ScannerEmulator& s) { s.Faults().SetOffline(true); }, 0x104, true},
        {"vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, 0x104, true},
    };
    for (const RequestLayout& l : kRequestLayouts) {
        for (const bool session : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(l.name) + (session ? ", session, " : ", per command, ") + c.name);
                ASSERT_EQ(AttachInLayout(l), 0);
                if (session) {
                    ASSERT_EQ(DevLock(), 0);
                }
                // A command that failed before says nothing of the next one.
                scanner->Faults().SetOffline(true);
                ASSERT_EQ(CmdTestUnitReady(0, 0), CMD_STATUS_FAILED);
                ASSERT_TRUE(CmdScannerGone());
                scanner->Faults().Clear();
                c.fault(*scanner);
                BYTE page[12] = {};
                EXPECT_EQ(CmdVendorRead(0x01, 0, 0, page, sizeof(page), 0), c.status);
                EXPECT_EQ(CmdScannerGone(), c.gone);
                // It stays told while nothing else goes out, and a scanner
                // back again answers the next command.
                EXPECT_EQ(CmdScannerGone(), c.gone);
                scanner->Faults().Clear();
                EXPECT_EQ(CmdTestUnitReady(0, 0), 0u);
                EXPECT_FALSE(CmdScannerGone());
                if (session) DevUnlock();
            }
        }
    }
}

// Every request form of the driver and both session modes carry the same
// command: the same CDB and data reach the scanner, the same reply returns.
TEST_F(CommandRoad, RequestLayoutsAndSessionModesCarryTheSameCommand) {
    struct Mode {
        const char* name;
        BYTE requestMode;
        BYTE sessionMode;
        bool wow64;
        DWORD writeEscape;
        DWORD readEscape;
    } modes[] = {
        {"packed, session", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_SESSION, false, 1, 1},
        {"packed, per command", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_PER_COMMAND, false, 1, 1},
        {"raw, session", STI_REQUEST_MODE_RAW, STI_SESSION_MODE_SESSION, false, 0x1001, 0x1002},
        {"raw, per command", STI_REQUEST_MODE_RAW, STI_SESSION_MODE_PER_COMMAND, false, 0x1001, 0x1002},
        {"wow64, session", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_SESSION, true, 1, 1},
        {"wow64 raw, per command", STI_REQUEST_MODE_RAW, STI_SESSION_MODE_PER_COMMAND, true, 1, 1},
    };
    const BYTE id[16] = {'R', 'O', 'A', 'D', '-', '0', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '9'};
    for (const Mode& m : modes) {
        sti::EmulatedDeviceOptions options;
        options.requestMode = m.requestMode;
        options.sessionMode = m.sessionMode;
        DevUseWow64Layout(m.wow64);
        ASSERT_EQ(Attach(62, options), 0) << m.name;
        if (m.sessionMode == STI_SESSION_MODE_SESSION) {
            ASSERT_EQ(DevLock(), 0);
        }

        EXPECT_EQ(CmdVendorWrite(0x93, 0, 0, id, sizeof(id), 0), 0u) << m.name;
        BYTE back[16] = {};
        EXPECT_EQ(CmdVendorRead(0x92, 0, 0, back, sizeof(back), 0), 0u) << m.name;
        EXPECT_EQ(Bytes(back, back + 16), Bytes(id, id + 16)) << m.name;
        scanner->Faults().CheckConditionNext(1, {.key = 5, .asc = 0x24, .ascq = 0});
        EXPECT_EQ(CmdTestUnitReady(0, 0), 0x204u) << m.name;
        EXPECT_EQ(CmdSense.ASC, 0x24) << m.name;

        const auto wire = WireLog::Get().Commands();
        ASSERT_EQ(wire.size(), 4u) << m.name;
        EXPECT_EQ(wire[0].escape, m.writeEscape) << m.name;
        EXPECT_EQ(wire[0].cdb, (Bytes{0xE1, 0, 0x93, 0, 0, 0, 0, 0, 16, 0})) << m.name;
        EXPECT_EQ(wire[0].dataOut, Bytes(id, id + 16)) << m.name;
        EXPECT_EQ(wire[1].escape, m.readEscape) << m.name;
        EXPECT_EQ(wire[1].cdb, (Bytes{0xE0, 0, 0x92, 0, 0, 0, 0, 0, 16, 0})) << m.name;
        EXPECT_EQ(wire[1].direction, STI_DIRECTION_IN) << m.name;
        EXPECT_EQ(wire[2].cdb, (Bytes{0, 0, 0, 0, 0, 0})) << m.name;
        EXPECT_EQ(wire[3].cdb, (Bytes{0x03, 0, 0, 0, 14, 0})) << m.name;
        DevUnlock();
    }
}

TEST_F(CommandRoad, UntrustedLengthsFromTheDeviceNeverOverrun) {
    sti::EmulatedDeviceOptions raw;
    raw.requestMode = STI_REQUEST_MODE_RAW;
    ASSERT_EQ(Attach(62, raw), 0);

    // A driver that claims more bytes than it was given room for.
    WireLog::Get().SetTamper([](WireReply& reply) {
        if (reply.actual != nullptr) *reply.actual = 0xFFFFFFF0u;
    });
    BYTE area[64];
    std::memset(area, 0xEE, sizeof(area));
    EXPECT_EQ(CmdVendorRead(0x01, 0, 0, area, 12, 0), 0u);
    for (size_t i = 12; i < sizeof(area); ++i) ASSERT_EQ(area[i], 0xEE) << i;

    // A short transfer: the bytes not delivered read as zero.
    WireLog::Get().SetTamper(nullptr);
    BYTE id[16];
    std::memset(id, 0x77, sizeof(id));
    scanner->Faults().ShortTransfer(4);
    EXPECT_EQ(CmdVendorRead(0x92, 0, 0, id, sizeof(id), 0), 0u);
    for (size_t i = 4; i < sizeof(id); ++i) ASSERT_EQ(id[i], 0) << i;
}

TEST_F(CommandRoad, ShortReplyIsCountedAndTheRestReadsAsZero) {
    for (const RequestLayout& l : kRequestLayouts) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(AttachInLayout(l), 0);
        BYTE inquiry[96];
        std::memset(inquiry, 0xEE, sizeof(inquiry));
        scanner->Faults().ShortTransfer(20);
        EXPECT_EQ(Inquiry(inquiry), 0u);
        EXPECT_EQ(CmdGetTransferredLength(), 20u);
        EXPECT_EQ(inquiry[0], 6);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 8), "QORVANTE");
        for (size_t i = 20; i < sizeof(inquiry); ++i) ASSERT_EQ(inquiry[i], 0) << i;

        // A whole reply counts whole; commands without data in count 0.
        EXPECT_EQ(Inquiry(inquiry), 0u);
        EXPECT_EQ(CmdGetTransferredLength(), 96u);
        EXPECT_EQ(CmdTestUnitReady(0, 0), 0u);
        EXPECT_EQ(CmdGetTransferredLength(), 0u);
        const BYTE id[16] = {'S', 'H', 'O', 'R', 'T'};
        EXPECT_EQ(CmdVendorWrite(0x93, 0, 0, id, sizeof(id), 0), 0u);
        EXPECT_EQ(CmdGetTransferredLength(), 0u);
    }
}

TEST_F(CommandRoad, CountIsZeroWhenNothingCameAndWholeInSimulation) {
    BYTE page[12];
    std::memset(page, 0xEE, sizeof(page));
    scanner->Faults().Busy(1);
    EXPECT_EQ(CmdVendorRead(0x01, 0, 0, page, sizeof(page), 0), CMD_STATUS_IN_USE);
    EXPECT_EQ(CmdGetTransferredLength(), 0u);
    for (BYTE b : page) ASSERT_EQ(b, 0);

    SimulationMode = 1;
    std::memset(page, 0xEE, sizeof(page));
    EXPECT_EQ(CmdVendorRead(0x01, 0, 0, page, sizeof(page), 0), 0u);
    EXPECT_EQ(CmdGetTransferredLength(), sizeof(page));
    for (BYTE b : page) ASSERT_EQ(b, 0xEE);  // nothing moved
    SimulationMode = 0;

    scanner->Faults().VanishAfter(0);
    ASSERT_NE(DevOpen(&record), 0);
    EXPECT_EQ(CmdVendorRead(0x01, 0, 0, page, sizeof(page), 0), CMD_STATUS_NO_DEVICE);
    EXPECT_EQ(CmdGetTransferredLength(), 0u);
}

// The last block of a scanned page: the scanner delivers what is left and
// ends the read with CHECK CONDITION (end of medium, incorrect length, sense
// key 0). Those bytes are the end of the image and must arrive.
TEST_F(CommandRoad, BytesDeliveredWithCheckConditionAreKept) {
    SCAN_WINDOW window{};
    window.XResolution = 100;
    window.YResolution = 100;
    window.Width = 1200;   // 1 inch: 100 pixels
    window.Length = 1200;  // 100 lines of 8-bit grey: 10000 bytes
    window.ImageComposition = 2;
    window.BitsPerPixel = 8;
    constexpr DWORD kPage = 10000;
    constexpr DWORD kAsked = 16384;
    for (const RequestLayout& l : kRequestLayouts) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(AttachInLayout(l), 0);
        ASSERT_EQ(CmdSetWindow(0, 0, &window), 0u);
        ASSERT_EQ(CmdScan(0, 0), 0u);
        WireLog::Get().Clear();
        Bytes image(kAsked, 0xEE);
        EXPECT_EQ(CmdReadImage(0, 0, kAsked, image.data(), 0, 0), 0x204u);
        EXPECT_EQ(CmdSense.SenseKey, 0);
        EXPECT_EQ(CmdSense.EOM, 0x40);
        EXPECT_EQ(CmdSense.ILI, 0x20);
        EXPECT_EQ(CmdSense.Information, kAsked - kPage);
        EXPECT_EQ(CmdGetTransferredLength(), kPage);

        // The same page read from a scanner of the same model directly.
        auto reference = emu::ScannerEmulator::ForModel(62);
        const auto who = reference->Connect();
        BYTE parameters[SET_WINDOW_PARAM_LEN];
        BuildSetWindowParameters(window, parameters);
        const BYTE setWindow[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, SET_WINDOW_PARAM_LEN, 0};
        const BYTE scan[6] = {0x1B, 0, 0, 0, 0, 0};
        ASSERT_EQ(reference->Execute(who, setWindow, emu::DataDirection::Out, parameters).status, 0);
        ASSERT_EQ(reference->Execute(who, scan, emu::DataDirection::None, {}).status, 0);
        Bytes expected(kPage);
        const BYTE read[10] = {0x28, 0, 0, 0, 0, 0, 0, 0x27, 0x10, 0};  // 10000 bytes
        ASSERT_EQ(reference->Execute(who, read, emu::DataDirection::In, expected).transferred, kPage);
        EXPECT_NE(std::count(expected.begin(), expected.end(), 0), static_cast<long>(kPage));
        EXPECT_EQ(Bytes(image.begin(), image.begin() + kPage), expected);
        for (size_t i = kPage; i < kAsked; ++i) ASSERT_EQ(image[i], 0) << i;
        // The read itself, then the REQUEST SENSE.
        const auto wire = WireLog::Get().Commands();
        ASSERT_EQ(wire.size(), 2u);
        EXPECT_EQ(wire[0].cdb[0], 0x28);
        EXPECT_EQ(wire[1].cdb[0], 0x03);
    }
}

// Flash reads are served straight from the stored 4 KiB pages: a read that
// crosses into a page never written, or into a page of the wrong length in
// a hand-edited state file, reads there as erased.
TEST_F(CommandRoad, FlashReadsComeFromTheStoredPagesAndUnwrittenOnesAreErased) {
    TempDir dir;
    std::string page;
    for (int i = 0; i < 4096; ++i) {
        static const char kHex[] = "0123456789abcdef";
        const BYTE b = static_cast<BYTE>(i * 7 + 1);
        page.push_back(kHex[b >> 4]);
        page.push_back(kHex[b & 15]);
    }
    const auto file = dir.Write("scanner.state", "HarrowfeldEmulatorState 1\nflash.820 " + page +
                                                     "\nflash.821 " + page + "0102" +
                                                     "\nflash.822 0102\n");
    ASSERT_EQ(Attach(emu::ScannerEmulator::ForModel(62, file.string())), 0);
    Bytes flash(2 * 4096 + 32, 0xEE);
    ASSERT_EQ(CmdReadFlash(0, 0, 0x820FF0, flash.data(), static_cast<DWORD>(flash.size())), 0u);
    EXPECT_EQ(CmdGetTransferredLength(), flash.size());
    for (int i = 0; i < 16; ++i) ASSERT_EQ(flash[i], static_cast<BYTE>((0xFF0 + i) * 7 + 1)) << i;
    for (size_t i = 16; i < flash.size(); ++i) ASSERT_EQ(flash[i], 0xFF) << i;
}

TEST_F(CommandRoad, SenseFieldsBeyondTheAdditionalLengthReadAsZero) {
    struct Case {
        BYTE additionalLength;
        BYTE asc;
        BYTE ascq;
    } cases[] = {{0, 0, 0}, {4, 0, 0}, {5, 0x3A, 0}, {6, 0x3A, 0x01}, {255, 0x3A, 0x01}};
    for (const Case& c : cases) {
        WireLog::Get().SetTamper([c](WireReply& reply) {
            if (reply.command.cdb[0] == 0x03 && reply.dataIn != nullptr) reply.dataIn[7] = c.additionalLength;
        });
        scanner->Faults().CheckConditionNext(1, {.key = 3, .asc = 0x3A, .ascq = 0x01});
        EXPECT_EQ(CmdTestUnitReady(0, 0), 0x204u);
        EXPECT_EQ(CmdSense.SenseKey, 3) << int(c.additionalLength);
        EXPECT_EQ(CmdSense.ASC, c.asc) << int(c.additionalLength);
        EXPECT_EQ(CmdSense.ASCQ, c.ascq) << int(c.additionalLength);
    }
}

TEST_F(CommandRoad, PixelSizeAndBufferStatusAreDecodedFromTheirReplies) {
    // The emulated scanner has no image pages yet: answer for it.
    WireLog::Get().SetTamper([](WireReply& reply) {
        const BYTE op = reply.command.cdb[0];
        if (op != 0x28 && op != 0x34) return;
        const Bytes pixel = {0, 0, 0x09, 0xBC, 0, 0, 0x06, 0xD0, 0, 0x43, 0x2A, 0x80, 1, 2, 3, 4};
        const Bytes buffer = {0x01, 0x02, 0x03, 0, 0x05, 0, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
        const Bytes& data = op == 0x28 ? pixel : buffer;
        std::memcpy(reply.dataIn, data.data(), data.size());
        *reply.statusWord = STI_STATUS_COMPLETED;
        *reply.result = S_OK;
    });
    PIXEL_SIZE size{};
    EXPECT_EQ(CmdReadPixelSize(0, 0, &size, 0), 0u);
    EXPECT_EQ(size.PixelsPerLine, 2492u);
    EXPECT_EQ(size.Lines, 1744u);
    EXPECT_EQ(size.PagePixels, 0x00432A80u);
    DATA_BUFFER_STATUS status{};
    EXPECT_EQ(CmdGetDataBufferStatus(0, 0, &status), 0u);
    EXPECT_EQ(status.DataLength, 0x010203u);
    EXPECT_EQ(status.Block, 0x05);
    EXPECT_EQ(status.AvailableBuffer, 0x070809u);
    EXPECT_EQ(status.FilledData, 0x0A0B0Cu);
}

}  // namespace

}  // namespace command_road_test
