// Every command function of the image, memory, flash, option-unit and
// operation-mode families: the bytes it puts on the wire (CDB and data out,
// after the TEST UNIT READY commands it sends first), and the outputs it
// decodes from the emulated scanner's reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TransferFixture.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/MemoryCommands.h"
#include "device/commands/OperationMode.h"
#include "device/commands/OptionUnitCommands.h"

namespace transfer_command_table_test {
namespace {

using Bytes = std::vector<BYTE>;

// The six-byte TEST UNIT READY block: operation code 0 with no other byte set. It is compared as a
// whole vector, so a longer block, or one with a stray byte set, does not pass for it.
const Bytes kTur = {0, 0, 0, 0, 0, 0};

// One call and the wire traffic it must cause. The scanner of `model` is attached, `setUp` runs if
// there is one, and `call` must then return 1, having sent exactly `turs` blocks equal to kTur and
// after them one block `cdb` with `dataOut`.
struct WireRow {
    const char* name;
    int model;
    std::function<void(emu::DeviceRuntime&)> setUp;  // the scanner's state first, or none
    std::function<int()> call;
    int turs;    // TEST UNIT READY commands before the command
    // The whole expected block, so the bytes that must stay 0 are checked as strictly as the
    // operation code, address and length.
    Bytes cdb;
    // Empty for the reads, whose data travels from the scanner, and for a window command that
    // carries no record.
    Bytes dataOut;
};

// Gives the fields recognisable values, so that one written to the wrong offset or with its bytes
// swapped does not match SampleWindowParameters. UpperLeftX, for one, is 0x01020304 and must
// arrive as 1, 2, 3, 4. A value changed here has to be changed there too.
SCAN_WINDOW SampleWindow() {
    SCAN_WINDOW w{};
    w.WindowId = 0x80;
    w.XResolution = 600;
    w.YResolution = 300;
    w.UpperLeftX = 0x01020304;
    w.UpperLeftY = 0x05060708;
    w.Width = 10200;
    w.Length = 14040;
    w.Brightness = 0x11;
    w.Threshold = 0x12;
    w.Contrast = 0x13;
    w.ImageComposition = 5;
    w.BitsPerPixel = 24;
    w.HalftonePattern = 0x1415;
    w.PaddingType = 0x16;
    w.BitOrdering = 0x1718;
    w.CompressionType = 0x19;
    w.CompressionArgument = 0x1A;
    for (int i = 0; i < 5; ++i) w.Vendor1to5[i] = static_cast<BYTE>(0x21 + i);
    w.Vendor6 = 0x26;
    w.VendorW1 = 0x31323334;
    w.VendorW2 = 0x35363738;
    for (int i = 0; i < 8; ++i) w.Vendor7to14[i] = static_cast<BYTE>(0x41 + i);
    return w;
}

// The same record as it must look on the wire: 72 bytes, an 8-byte header and a descriptor of 64
// bytes, whose length is the 0x40 in byte 7. Values of several bytes go high byte first: 10200 is
// 0x27D8 and fills bytes 22 to 25 as 0, 0, 0x27, 0xD8. Bytes that are not assigned below, such as
// 42 to 48 and 54, are expected to be 0.
Bytes SampleWindowParameters() {
    Bytes p(72, 0);
    p[7] = 0x40;
    p[8] = 0x80;
    p[10] = 0x02; p[11] = 0x58;                          // 600
    p[12] = 0x01; p[13] = 0x2C;                          // 300
    p[14] = 1; p[15] = 2; p[16] = 3; p[17] = 4;
    p[18] = 5; p[19] = 6; p[20] = 7; p[21] = 8;
    p[22] = 0; p[23] = 0; p[24] = 0x27; p[25] = 0xD8;    // 10200
    p[26] = 0; p[27] = 0; p[28] = 0x36; p[29] = 0xD8;    // 14040
    p[30] = 0x11; p[31] = 0x12; p[32] = 0x13; p[33] = 5; p[34] = 24;
    p[35] = 0x14; p[36] = 0x15; p[37] = 0x16; p[38] = 0x17; p[39] = 0x18;
    p[40] = 0x19; p[41] = 0x1A;
    for (int i = 0; i < 5; ++i) p[49 + i] = static_cast<BYTE>(0x21 + i);
    p[55] = 0x26;
    p[56] = 0x31; p[57] = 0x32; p[58] = 0x33; p[59] = 0x34;
    p[60] = 0x35; p[61] = 0x36; p[62] = 0x37; p[63] = 0x38;
    for (int i = 0; i < 8; ++i) p[64 + i] = static_cast<BYTE>(0x41 + i);
    return p;
}

// A front page being scanned, for the image reads.
void ScanningFront(emu::DeviceRuntime& r) {
    // Sizes count 1200ths of an inch, as in GreyWindow, so 1200 at 100 dpi makes 100 pixels by 100
    // lines. At 8 bits that is 10000 bytes, ample for the 100 bytes the image row reads.
    emu::ScanWindow w;
    w.windowId = 0;
    w.xResolution = w.yResolution = 100;
    w.width = w.length = 1200;
    w.bitsPerPixel = 8;
    r.scan.SetWindow(w);
    // The same window is set again as 0x80 before the scan starts, because the rows that use this
    // state read with 0x80, not with 0.
    w.windowId = 0x80;
    r.scan.SetWindow(w);
    r.scan.Scan();
}

// Passed as `setUp` by the option-unit rows. The GetOptionUnitConnected row on model 44 does
// without it and must still return 1.
void UnitAttached(emu::DeviceRuntime& r) { r.optionUnit.attached = true; }

// Shared target of the reads in the table. The longest is the 600 dpi shading plane with 0x5100
// (20736) bytes, which fits in 0x6000 (24576); a row with a longer read needs a larger buffer. Its
// contents are left over from row to row, so the wire test does not look at them.
BYTE g_buffer[0x6000];
// Four different bytes, so that data sent in another order shows up in the comparison of
// `dataOut`.
const BYTE kFour[4] = {0xDE, 0xAD, 0xBE, 0xEF};

// Builds the table. In the SetOperationMode rows the first data byte is the mode's low six bits,
// with 0x80 added for a start, 0x40 for option A and 0x20 for option B, and the second is the
// parameter. Mode 4 started with both options gives 0x04 + 0x80 + 0x40 + 0x20 = 0xE4.
std::vector<WireRow> Rows() {
    // Static because the first row's lambda captures nothing, yet takes this record's address, and
    // runs after Rows has returned.
    static const SCAN_WINDOW window = SampleWindow();
    // The blocks carry lengths high byte first: in the 0x28 reads they take bytes 6 to 8, so 408
    // goes out as 0x00, 0x01, 0x98. ReadFlashData has room for three address bytes and sends
    // 0x80820000 as 0x82, 0x00, 0x00; ReadFlashData32 sends all four, which moves its length to
    // bytes 7 to 9.
    return {
        {"SetScanWindow record", 62, nullptr, [] { return SetScanWindow(0, 0, &window); }, 0,
         {0x24, 0, 0, 0, 0, 0, 0, 0, 72, 0}, SampleWindowParameters()},
        {"SetScanWindow none", 62, nullptr, [] { return SetScanWindow(0, 0, nullptr); }, 0,
         {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"ReadImageBlock back", 62, &ScanningFront,
         [] { return ReadImageBlock(0, 0, 100, g_buffer, 0x01, 0x80); }, 0,
         {0x28, 0, 0, 0, 0x01, 0x80, 0, 0, 100, 0}, {}},
        {"ReadPixelSize", 62, &ScanningFront,
         [] { PIXEL_SIZE s{}; return ReadPixelSize(0, 0, &s, 0x80); }, 0,
         {0x28, 0, 0x80, 0, 0, 0x80, 0, 0, 0x10, 0}, {}},
        {"GetPlateState", 62, nullptr, [] { int f, b; return GetPlateState(0, 0, &f, &b); }, 0,
         {0x28, 0, 0x93, 0, 0, 0, 0, 0, 0x20, 0}, {}},
        {"ReadDeskewInfo", 57, nullptr, [] { return ReadDeskewInfo(0, 0, 408, g_buffer, 0x02); }, 0,
         {0x28, 0, 0x98, 0, 0x02, 0, 0, 0x01, 0x98, 0}, {}},
        {"ReadScannerMemory bank 3", 62, nullptr,
         [] { return ReadScannerMemory(0, 0, 0x01234567, g_buffer, 0x1000, 3); }, 0,
         {0xE2, 0x01, 0x01, 0x23, 0x45, 0x67, 0x00, 0x10, 0x00, 0}, {}},
        {"WriteScannerMemory bank 0", 62, nullptr,
         [] { return WriteScannerMemory(0, 0, 0x00ABCDEF, kFour, 4, 0); }, 0,
         {0xE3, 0x00, 0x00, 0xAB, 0xCD, 0xEF, 0, 0, 4, 0}, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"ReadFlashData top byte dropped", 57, nullptr,
         [] { return ReadFlashData(0, 0, 0x80820000, 256, g_buffer); }, 1,
         {0xE0, 0, 0x96, 0x82, 0x00, 0x00, 0x00, 0x01, 0x00, 0}, {}},
        {"WriteFlashData", 42, nullptr, [] { return WriteFlashData(0, 0, 0x740000, 4, kFour); }, 1,
         {0xE1, 0, 0xA9, 0x74, 0x00, 0x00, 0, 0, 4, 0}, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"ReadFlashData32", 62, nullptr,
         [] { return ReadFlashData32(0, 0, 0x80820100, 256, g_buffer); }, 1,
         {0xF0, 0, 0, 0x80, 0x82, 0x01, 0x00, 0x00, 0x01, 0x00}, {}},
        {"WriteFlashData32", 84, nullptr,
         [] { return WriteFlashData32(0, 0, 0x00900000, 4, kFour); }, 1,
         {0xF1, 0, 0, 0x00, 0x90, 0x00, 0x00, 0, 0, 4}, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"ReadShadingPlane 600 dpi back", 42, nullptr,
         [] { return ReadShadingPlane(0, 0, g_buffer, 1, 1); }, 1,
         {0xE0, 0, 0xBE, 0, 0xC0, 0x00, 0x00, 0x51, 0x00, 0}, {}},
        {"ReadShadingPlane 300 dpi back", 42, nullptr,
         [] { return ReadShadingPlane(0, 0, g_buffer, 0, 1); }, 1,
         {0xE0, 0, 0xBE, 0, 0x40, 0x00, 0x00, 0x28, 0x80, 0}, {}},
        {"ReadShadingPlane flags above 1", 42, nullptr,
         [] { return ReadShadingPlane(0, 0, g_buffer, 2, 2); }, 1,
         {0xE0, 0, 0xBE, 0, 0xC0, 0x00, 0x00, 0x51, 0x00, 0}, {}},
        {"GetOptionUnitStatus", 62, &UnitAttached,
         [] { BYTE e[4]; DWORD s; return GetOptionUnitStatus(0, 0, e, nullptr, &s, 0); }, 1,
         {0xE8, 0, 0x00, 0, 0, 0, 0, 0, 12, 0}, {}},
        {"GetOptionUnitSleepTime", 62, &UnitAttached,
         [] { BYTE m; return GetOptionUnitSleepTime(0, 0, &m); }, 1,
         {0xE8, 0, 0x01, 0, 0, 0, 0, 0, 2, 0}, {}},
        {"GetOptionUnitConnected", 44, nullptr, [] { return GetOptionUnitConnected(0, 0); }, 1,
         {0xE8, 0, 0x04, 0, 0, 0, 0, 0, 8, 0}, {}},
        {"GetOptionUnitButton", 62, &UnitAttached,
         [] { int p; return GetOptionUnitButton(0, 0, &p); }, 1,
         {0xE8, 0, 0x05, 0, 0, 0, 0, 0, 8, 0}, {}},
        {"GetOptionUnitLedState", 62, &UnitAttached,
         [] { BYTE s; return GetOptionUnitLedState(0, 0, &s); }, 1,
         {0xE8, 0, 0x06, 0, 0, 0, 0, 0, 8, 0}, {}},
        {"GetOptionUnitPowerOffTime", 62, &UnitAttached,
         [] { BYTE m; return GetOptionUnitPowerOffTime(0, 0, &m); }, 1,
         {0xE8, 0, 0x08, 0, 0, 0, 0, 0, 2, 0}, {}},
        {"SetOptionUnitSleepTime", 62, &UnitAttached, [] { return SetOptionUnitSleepTime(0, 0, 20); }, 1,
         {0xE9, 0, 0x02, 0, 0, 0, 0, 0, 2, 0}, {0, 20}},
        {"RunOptionUnitSleepTest start", 62, &UnitAttached,
         [] { return RunOptionUnitSleepTest(0, 0, 0, 1); }, 1,
         {0xE9, 0, 0x03, 0, 0, 0, 0, 0, 2, 0}, {0x80, 0}},
        {"RunOptionUnitSleepTest stop", 62, &UnitAttached,
         [] { return RunOptionUnitSleepTest(0, 0, 0, 0); }, 1,
         {0xE9, 0, 0x03, 0, 0, 0, 0, 0, 2, 0}, {0x00, 0}},
        {"SetOptionUnitLedState", 62, &UnitAttached, [] { return SetOptionUnitLedState(0, 0, 3); }, 1,
         {0xE9, 0, 0x07, 0, 0, 0, 0, 0, 8, 0}, {3, 0, 0, 0, 0, 0, 0, 0}},
        {"SetOptionUnitPowerOffTime", 62, &UnitAttached,
         [] { return SetOptionUnitPowerOffTime(0, 0, 60); }, 1,
         {0xE9, 0, 0x09, 0, 0, 0, 0, 0, 2, 0}, {0, 60}},
        {"SetOperationMode maintenance", 62, nullptr,
         [] { return SetOperationMode(0, 0, 5, 0, 0, 0, 0); }, 1,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0x05, 0x00}},
        {"SetOperationMode 0xFF started", 62, nullptr,
         [] { return SetOperationMode(0, 0, 0xFF, 1, 0, 0, 0); }, 2,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0xBF, 0x00}},
        {"SetOperationMode test with options", 13, nullptr,
         [] { return SetOperationMode(0, 0, 4, 1, 2, 1, 3); }, 1,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0xE4, 0x02}},
        {"SetOperationMode 16 started, parameter", 62, nullptr,
         [] { return SetOperationMode(0, 0, 16, 1, 0x5A, 0, 1); }, 1,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0xB0, 0x5A}},
        // Each option bit alone, so that one taken for the other shows.
        {"SetOperationMode option A alone, stopped", 84, nullptr,
         [] { return SetOperationMode(0, 0, 6, 0, 0x07, 1, 0); }, 1,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0x46, 0x07}},
        {"SetOperationMode option B alone, stopped", 42, nullptr,
         [] { return SetOperationMode(0, 0, 16, 0, 0x00, 0, 1); }, 1,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0x30, 0x00}},
        // Only the lowest bit of each option counts.
        {"SetOperationMode options 2 and 3", 13, nullptr,
         [] { return SetOperationMode(0, 0, 11, 0, 0x0C, 2, 3); }, 1,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0x2B, 0x0C}},
        // A mode above 0x3F keeps its low six bits; the top two are the
        // start flag's and option A's.
        {"SetOperationMode 0xF8 started", 57, nullptr,
         [] { return SetOperationMode(0, 0, 0xF8, 1, 0, 0, 0); }, 2,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0xB8, 0x00}},
        // Any start but 0 sets the start flag.
        {"SetOperationMode 7 started by 2, option A", 62, nullptr,
         [] { return SetOperationMode(0, 0, 7, 2, 0x01, 1, 0); }, 2,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0xC7, 0x01}},
    };
}

class TransferWire : public TransferLayer {};

// Runs the rows one after another in the same test, so each one attaches its own model and has to
// leave no session behind for the next.
TEST_F(TransferWire, EveryFunctionSendsItsCommandBlockAndData) {
    ScriptedMessages messages;  // no box may come
    for (const WireRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Attach(row.model), 0);
        if (row.setUp) Runtime(row.setUp);
        // Cleared after attaching and setting up, so that the count below covers the commands of
        // this call alone.
        ClearWire();
        EXPECT_EQ(row.call(), 1);
        const auto wire = Wire();
        // An ASSERT, since the indexing below relies on this size: a short log would otherwise be
        // read past its end.
        ASSERT_EQ(wire.size(), static_cast<std::size_t>(row.turs) + 1);
        for (int i = 0; i < row.turs; ++i) EXPECT_EQ(wire[i].cdb, kTur);
        EXPECT_EQ(wire.back().cdb, row.cdb);
        EXPECT_EQ(wire.back().dataOut, row.dataOut);
        // Cleared before the session is ended, so that a session a row left open does not carry
        // over into the next row and its count of TEST UNIT READY commands.
        DeviceSessionOpen = 0;  // the started modes leave their session to the caller
        EndDeviceSession();
    }
}

// ---- decoded outputs ------------------------------------------------------

class TransferReplies : public TransferLayer {};

TEST_F(TransferReplies, PixelSizeIsThreeBigEndianValues) {
    // 8.5 x 14 inches at 600 dpi: 8.5 * 600 = 5100 pixels in a line and 14 * 600 = 8400 lines. The
    // window and the read below must name the same id, 0x80.
    const SCAN_WINDOW window = GreyWindow(0x80, 600, 8.5, 14);
    ASSERT_EQ(SetScanWindow(0, 0, &window), 1);
    PIXEL_SIZE size{};
    ASSERT_EQ(ReadPixelSize(0, 0, &size, 0x80), 1);
    EXPECT_EQ(size.PixelsPerLine, 5100u);
    EXPECT_EQ(size.Lines, 8400u);
    EXPECT_EQ(size.PagePixels, 5100u * 8400u);  // 0x028DB5E0: all four bytes in use
}

// Goes through the four combinations of black plates, so that front and back taken for each other,
// or one flag driving both outputs, would show.
TEST_F(TransferReplies, PlateStateIsBitsSevenAndSixOfTheCapabilityPage) {
    const struct {
        bool frontBlack, backBlack;
        int front, back;
    } cases[] = {{false, false, 0, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {true, true, 1, 1}};
    for (const auto& c : cases) {
        Runtime([&](emu::DeviceRuntime& r) {
            r.scan.capabilityPage[0] = 0x3F;  // the other bits must not leak in
            r.scan.frontPlateBlack = c.frontBlack;
            r.scan.backPlateBlack = c.backBlack;
        });
        // Neither 0 nor 1, so that an output the call leaves unwritten cannot pass for an answer.
        int front = -1, back = -1;
        ASSERT_EQ(GetPlateState(0, 0, &front, &back), 1);
        EXPECT_EQ(front, c.front);
        EXPECT_EQ(back, c.back);
    }
}

TEST_F(TransferReplies, DeskewInformationComesRaw) {
    std::vector<BYTE> expected;
    // Copies the emulator's own bytes before the read; comparing whole vectors then also requires
    // them to be 408 long.
    Runtime([&](emu::DeviceRuntime& r) { expected = r.scan.deskewInfo; });
    std::vector<BYTE> buffer(408);
    ASSERT_EQ(ReadDeskewInfo(0, 0, 408, buffer.data(), 0), 1);
    EXPECT_EQ(buffer, expected);
}

TEST_F(TransferReplies, OptionUnitPagesDecodeTheirBytes) {
    Runtime([](emu::DeviceRuntime& r) {
        r.optionUnit.attached = true;
        // State, error bytes and LED state get different values, so that a byte decoded from the
        // wrong place of a page does not match.
        r.optionUnit.state = 3;
        const BYTE errors[4] = {0x11, 0x22, 0x33, 0x44};
        std::copy(errors, errors + 4, r.optionUnit.errorCode);
        r.optionUnit.buttonPressed = true;
        r.optionUnit.ledState = 0x05;
    });
    BYTE errors[4] = {};
    BYTE state = 0;
    // Starts nonzero, so that the 0 expected below shows the status word was written by the
    // successful read.
    DWORD word = 0xFFFF;
    ASSERT_EQ(GetOptionUnitStatus(0, 0, errors, &state, &word, 0), 1);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Bytes(errors, errors + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    int pressed = 0;
    ASSERT_EQ(GetOptionUnitButton(0, 0, &pressed), 1);
    EXPECT_EQ(pressed, 1);
    BYTE led = 0;
    ASSERT_EQ(GetOptionUnitLedState(0, 0, &led), 1);
    EXPECT_EQ(led, 5);
    EXPECT_EQ(GetOptionUnitConnected(0, 0), 1);
    BYTE sleep = 0, powerOff = 0;
    ASSERT_EQ(GetOptionUnitSleepTime(0, 0, &sleep), 1);
    ASSERT_EQ(GetOptionUnitPowerOffTime(0, 0, &powerOff), 1);
    // This test sets neither time: 15 and 30 are what the emulated unit holds by itself.
    EXPECT_EQ(sleep, 15);
    EXPECT_EQ(powerOff, 30);
}

TEST_F(TransferReplies, ConnectedNeedsBitZeroOfByteZero) {
    // A reply byte 0 of 0x02 is not "attached".
    WireLog::Get().SetTamper([](WireReply& reply) {
        // Alters the replies to 10-byte blocks with operation code 0xE8 that bring data, and
        // leaves other commands as they are. 0x02 has bit 1 set and bit 0 clear, so a test for
        // "not zero" would wrongly say attached.
        if (reply.command.cdb.size() == 10 && reply.command.cdb[0] == 0xE8 && reply.dataIn)
            reply.dataIn[0] = 0x02;
    });
    // The unit really is attached, so the 0 expected next comes from the altered byte and not from
    // a missing unit.
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    EXPECT_EQ(GetOptionUnitConnected(0, 0), 0);
    WireLog::Get().SetTamper(nullptr);
    // The same state without the alteration gives 1, which ties the earlier 0 to bit 0 of the
    // reply.
    EXPECT_EQ(GetOptionUnitConnected(0, 0), 1);
    Runtime([](emu::DeviceRuntime& r) { r.optionUnit.attached = false; });
    EXPECT_EQ(GetOptionUnitConnected(0, 0), 0);
}

TEST_F(TransferReplies, ShadingPlaneFillsFourPlanesOfTheSide) {
    // Zero filled and 16 bytes longer than the plane, so that both a byte left unwritten inside it
    // and one written beyond it can be counted afterwards.
    std::vector<BYTE> plane(SHADING_PLANE_LENGTH_600 + 16, 0x00);
    ASSERT_EQ(ReadShadingPlane(0, 0, plane.data(), 1, 0), 1);
    // The sensor's lines and dark level: no byte of the four planes is left 0.
    EXPECT_EQ(std::count(plane.begin(), plane.begin() + SHADING_PLANE_LENGTH_600, 0x00), 0);
    // Nothing past the plane is touched.
    EXPECT_EQ(std::count(plane.begin() + SHADING_PLANE_LENGTH_600, plane.end(), 0x00), 16);
    // The back's lines are its own.
    std::vector<BYTE> back(SHADING_PLANE_LENGTH_600);
    // The last argument picks the side: 0 was the front, 1 is the back. The resolution argument
    // stays 1, for 600 dpi, so both planes have the same length.
    ASSERT_EQ(ReadShadingPlane(0, 0, back.data(), 1, 1), 1);
    // Compares as many bytes as `back` holds, which leaves out the 16 extra bytes of `plane`. One
    // differing byte is enough to pass.
    EXPECT_FALSE(std::equal(back.begin(), back.end(), plane.begin()));
}

}  // namespace

}  // namespace transfer_command_table_test
