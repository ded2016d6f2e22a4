/*
 * Checks how each command builder turns its arguments into the shared CmdSrb block: the CDB bytes,
 * the transfer direction, the data length and the buffer pointer. Most tests switch on
 * SimulationMode, call a builder and then read CmdSrb back, so the read must come before the next
 * builder call overwrites the block. The SET WINDOW parameter record and the decoding of sense
 * bytes are checked directly on byte arrays. One test turns simulation off to show that arguments
 * too large for their CDB field, or data without a buffer, are refused with CMD_STATUS_FAILED.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"

namespace command_builders_test {
namespace {

// In simulation mode no command reaches the transport, but each builder
// leaves the block exactly as it filled it: the CDB and the transfer can be
// read back without a device.
class CommandBuilders : public ::testing::Test {
protected:
    void SetUp() override { SimulationMode = 1; }
    // SimulationMode is a global that outlives the fixture, so it goes back to 0 for whatever test
    // runs next in the same process.
    void TearDown() override { SimulationMode = 0; }
    // Smaller than some requested transfers: the ReadImage case names 0x010203 = 66051 bytes
    // against these 8192. That works only while simulation moves no data, so such a case must not
    // run with SimulationMode at 0.
    BYTE buffer[0x2000] = {};
};

using Bytes = std::vector<BYTE>;

// Copies exactly SRB_CDBLen bytes, so comparing the result with an expected list checks the CDB
// length (6 or 10) along with the contents.
Bytes Cdb() { return Bytes(CmdSrb.CDBByte, CmdSrb.CDBByte + CmdSrb.SRB_CDBLen); }

// One builder call with the block it must leave behind. The call takes the buffer as a parameter
// because the table is built without access to a particular transfer; commands without data ignore
// it.
struct Case {
    std::string name;
    std::function<DWORD(BYTE*)> run;
    Bytes cdb;
    BYTE flags;       // SRB_DIR_IN or SRB_DIR_OUT
    DWORD length;     // data length of the block
};

constexpr BYTE IN = SRB_DIR_IN;
// Commands that move no data are also expected to carry this direction, with a length of 0.
constexpr BYTE OUT = SRB_DIR_OUT;

// Multi-byte values are expected high byte first. A length of 0x1234 fills CDB bytes 6 to 8 as 00
// 12 34, and 300 becomes 00 01 2C. Arguments are chosen with differing bytes where possible, so
// that a swapped or shifted field shows up in the comparison.
TEST_F(CommandBuilders, EachBuilderFillsItsCdbAndTransfer) {
    const std::vector<Case> cases = {
        {"VendorRead", [](BYTE* b) { return CmdVendorRead(0x86, 3, 4, b, 0x1234, 0x05); },
         {0xE0, 0, 0x86, 0x05, 0, 0, 0x00, 0x12, 0x34, 0}, IN, 0x1234},
        {"VendorRead 4096", [](BYTE* b) { return CmdVendorRead(0x01, 0, 0, b, 4096, 0); },
         {0xE0, 0, 0x01, 0, 0, 0, 0x00, 0x10, 0x00, 0}, IN, 4096},
        {"VendorWrite", [](BYTE* b) { return CmdVendorWrite(0x93, 0, 0, b, 16, 0x02); },
         {0xE1, 0, 0x93, 0x02, 0, 0, 0, 0, 16, 0}, OUT, 16},
        {"VendorReadQ3", [](BYTE* b) { return CmdVendorReadQ3(0xB0, 0, 0, b, 0x07, 0xABCD, 200); },
         {0xE0, 0, 0xB0, 0x07, 0xAB, 0xCD, 0, 0, 200, 0}, IN, 200},
        {"VendorReadQ4", [](BYTE* b) { return CmdVendorReadQ4(0xB1, 0, 0, b, 0x09, 300); },
         {0xE0, 0, 0xB1, 0, 0x09, 0, 0, 0x01, 0x2C, 0}, IN, 300},
        {"VendorWriteArg", [](BYTE*) { return CmdVendorWriteArg(0xD5, 0, 0, 0x123456); },
         {0xE1, 0, 0xD5, 0x12, 0x34, 0x56, 0, 0, 0, 0}, OUT, 0},
        {"OptionRead", [](BYTE* b) { return CmdOptionRead(0x04, 0, 0, b, 8, 0x01); },
         {0xE8, 0, 0x04, 0x01, 0, 0, 0, 0, 8, 0}, IN, 8},
        {"OptionWrite", [](BYTE* b) { return CmdOptionWrite(0x05, 0, 0, b, 4); },
         {0xE9, 0, 0x05, 0, 0, 0, 0, 0, 4, 0}, OUT, 4},
        {"ReadShadingPlane", [](BYTE* b) { return CmdReadShadingPlane(0x11, 0, 0, b, 0x1000, 0x0102); },
         {0xE0, 0, 0xBE, 0, 0x01, 0x02, 0, 0x10, 0, 0}, IN, 0x1000},
        {"ReadC4", [](BYTE* b) { return CmdReadC4(0, 0, 1, b, 236); },
         {0xE0, 0, 0xC4, 0, 0, 0x01, 0, 0, 236, 0}, IN, 236},
        {"TestUnitReady", [](BYTE*) { return CmdTestUnitReady(0, 0); }, {0, 0, 0, 0, 0, 0}, OUT, 0},
        {"ReserveUnit LAN", [](BYTE*) { return CmdReserveUnit(0, 0, 0xC0000000); },
         {0x16, 0, 0xC0, 0, 0, 0}, OUT, 0},
        {"ReserveUnit", [](BYTE*) { return CmdReserveUnit(0, 0, 0); }, {0x16, 0, 0, 0, 0, 0}, OUT, 0},
        {"ReleaseUnit", [](BYTE*) { return CmdReleaseUnit(0, 0); }, {0x17, 0, 0, 0, 0, 0}, OUT, 0},
        {"Scan", [](BYTE*) { return CmdScan(0, 0); }, {0x1B, 0, 0, 0, 0, 0}, OUT, 0},
        {"SetWindow none", [](BYTE*) { return CmdSetWindow(0, 0, nullptr); },
         {0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}, OUT, 0},
        {"ReadImage", [](BYTE* b) { return CmdReadImage(0, 0, 0x010203, b, 0x80, 0x01); },
         {0x28, 0, 0, 0, 0x80, 0x01, 0x01, 0x02, 0x03, 0}, IN, 0x010203},
        {"ReadDeskewInfo", [](BYTE* b) { return CmdReadDeskewInfo(0, 0, 64, b, 0x80); },
         {0x28, 0, 0x98, 0, 0x80, 0, 0, 0, 64, 0}, IN, 64},
        {"ReadConfigPage", [](BYTE* b) { return CmdReadConfigPage(0, 0, b); },
         {0x28, 0, 0x93, 0, 0, 0, 0, 0, 0x20, 0}, IN, 32},
        {"ReadFlash", [](BYTE* b) { return CmdReadFlash(0, 0, 0x0A0B0C, b, 0x800); },
         {0xE0, 0, 0x96, 0x0A, 0x0B, 0x0C, 0, 0x08, 0, 0}, IN, 0x800},
        {"WriteFlash", [](BYTE* b) { return CmdWriteFlash(0, 0, 0x0A0B0C, b, 0x800); },
         {0xE1, 0, 0xA9, 0x0A, 0x0B, 0x0C, 0, 0x08, 0, 0}, OUT, 0x800},
        {"ReadFlash32", [](BYTE* b) { return CmdReadFlash32(0, 0, b, 0x11223344, 0x1000); },
         {0xF0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0x10, 0}, IN, 0x1000},
        {"WriteFlash32", [](BYTE* b) { return CmdWriteFlash32(0, 0, b, 0x11223344, 0x1000); },
         {0xF1, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0x10, 0}, OUT, 0x1000},
        {"ReadMemory bank 3", [](BYTE* b) { return CmdReadMemory(0, 0, 0xA0B0C0D0, b, 0x100, 3); },
         {0xE2, 0x01, 0xA0, 0xB0, 0xC0, 0xD0, 0, 0x01, 0, 0}, IN, 0x100},
        {"WriteMemory bank 2", [](BYTE* b) { return CmdWriteMemory(0, 0, 0x10, b, 0x100, 2); },
         {0xE3, 0x00, 0, 0, 0, 0x10, 0, 0x01, 0, 0}, OUT, 0x100},
        {"WriteE4", [](BYTE* b) { return CmdWriteE4(0, 0, b, 9); },
         {0xE4, 0, 0, 0, 0, 0, 0, 0, 9, 0}, OUT, 9},
        {"Reboot", [](BYTE*) { return CmdReboot(0, 0, 0x5A); },
         {0xE1, 0, 0xEF, 0, 0x5A, 0, 0, 0, 0, 0}, OUT, 0},
    };
    for (const Case& c : cases) {
        // Fills the block with a non-zero pattern before each call. Without it, zeros left by the
        // previous case would hide a builder that forgets to clear a field; here such a field
        // would still read 0xCC.
        std::memset(&CmdSrb, 0xCC, sizeof(CmdSrb));
        EXPECT_EQ(c.run(buffer), 0u) << c.name;
        EXPECT_EQ(Cdb(), c.cdb) << c.name;
        EXPECT_EQ(CmdSrb.SRB_Flags, c.flags) << c.name;
        EXPECT_EQ(CmdSrb.SRB_BufLen, c.length) << c.name;
        // A command without data must leave a null pointer, not the leftover pattern or the
        // address of an unused buffer.
        EXPECT_EQ(CmdSrb.SRB_BufPointer, c.length != 0 ? buffer : nullptr) << c.name;
        EXPECT_EQ(CmdSrb.SRB_SenseLen, SENSE_LEN) << c.name;
        // Everything the builder does not set is zero.
        for (int i = CmdSrb.SRB_CDBLen; i < CDB_MAX_LEN; ++i) EXPECT_EQ(CmdSrb.CDBByte[i], 0) << c.name;
        EXPECT_EQ(CmdSrb.SRB_Status, 0) << c.name;
        EXPECT_EQ(CmdSrb.SRB_TargStat, 0) << c.name;
    }
}

// Five codes (0x94, 0x95, 0xB3, 0xC8, 0xC9) occur in both tables, so the code in byte 2 does not
// identify the command by itself. The operation code 0xE0 or 0xE1 and the direction flag tell the
// read from the write.
TEST_F(CommandBuilders, FixedCodeReadsAndWritesCarryTheirCode) {
    using Read = DWORD (*)(BYTE, BYTE, BYTE*, DWORD);
    using Write = DWORD (*)(BYTE, BYTE, const BYTE*, DWORD);
    const std::pair<Read, BYTE> reads[] = {
        {CmdRead9D, 0x9D}, {CmdRead94, 0x94}, {CmdReadC5, 0xC5}, {CmdReadB3, 0xB3},
        {CmdReadA9, 0xA9}, {CmdReadC0, 0xC0}, {CmdRead97, 0x97}, {CmdReadC1, 0xC1},
        {CmdReadC8, 0xC8}, {CmdRead95, 0x95}, {CmdRead85, 0x85}, {CmdRead7D, 0x7D},
        {CmdReadC6, 0xC6}, {CmdReadC9, 0xC9}};
    const std::pair<Write, BYTE> writes[] = {
        {CmdWriteAB, 0xAB}, {CmdWrite9E, 0x9E}, {CmdWrite94, 0x94}, {CmdWriteB3, 0xB3},
        {CmdWriteB7, 0xB7}, {CmdWrite95, 0x95}, {CmdWriteC9, 0xC9}, {CmdWriteC8, 0xC8}};
    for (auto [read, code] : reads) {
        read(0, 0, buffer, 2);
        // The code is converted to int for the failure message because a BYTE would be printed as
        // a character.
        EXPECT_EQ(Cdb(), (Bytes{0xE0, 0, code, 0, 0, 0, 0, 0, 2, 0})) << int(code);
        EXPECT_EQ(CmdSrb.SRB_Flags, IN);
    }
    for (auto [write, code] : writes) {
        write(0, 0, buffer, 3);
        EXPECT_EQ(Cdb(), (Bytes{0xE1, 0, code, 0, 0, 0, 0, 0, 3, 0})) << int(code);
        EXPECT_EQ(CmdSrb.SRB_Flags, OUT);
    }
}

// The structures and the buffer start with known non-zero values. If a builder decoded a reply
// that never came, or cleared its output first, these values would change.
TEST_F(CommandBuilders, SimulationWritesNoBuffer) {
    PIXEL_SIZE size{1, 2, 3};
    DATA_BUFFER_STATUS status{4, 5, 6, 7};
    std::memset(buffer, 0x5A, 64);
    EXPECT_EQ(CmdReadPixelSize(0, 0, &size, 2), 0u);
    // The length is that of the raw reply, 0x10 = 16 bytes, and the last argument, 2, lands in
    // byte 5.
    EXPECT_EQ(Cdb(), (Bytes{0x28, 0, 0x80, 0, 0, 0x02, 0, 0, 0x10, 0}));
    EXPECT_EQ(CmdGetDataBufferStatus(0, 0, &status), 0u);
    EXPECT_EQ(Cdb(), (Bytes{0x34, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0}));
    EXPECT_EQ(CmdVendorRead(0x01, 0, 0, buffer, 64, 0), 0u);
    EXPECT_EQ(size.PixelsPerLine, 1u);
    EXPECT_EQ(size.PagePixels, 3u);
    EXPECT_EQ(status.FilledData, 7u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(buffer[i], 0x5A);
}

// Nearly every field gets its own byte values, so two fields exchanged or one written in the wrong
// byte order cannot produce the expected record.
TEST_F(CommandBuilders, SetWindowPlacesEveryFieldOfTheRecord) {
    SCAN_WINDOW w{};
    w.WindowId = 0x80;
    w.XResolution = 600;
    w.YResolution = 300;
    w.UpperLeftX = 0x01020304;
    w.UpperLeftY = 0x05060708;
    w.Width = 0x090A0B0C;
    w.Length = 0x0D0E0F10;
    w.Brightness = 0x11;
    w.Threshold = 0x12;
    w.Contrast = 0x13;
    w.ImageComposition = 5;
    w.BitsPerPixel = 24;
    w.HalftonePattern = 0x1415;
    w.PaddingType = 0x16;
    w.BitOrdering = 0x0001;
    w.CompressionType = 0x17;
    w.CompressionArgument = 0x18;
    const BYTE v15[5] = {0x21, 0x22, 0x23, 0x24, 0x25};
    std::memcpy(w.Vendor1to5, v15, 5);
    w.Vendor6 = 0x26;
    w.VendorW1 = 0x27282930;
    w.VendorW2 = 0x31323334;
    const BYTE v714[8] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
    std::memcpy(w.Vendor7to14, v714, 8);

    SimulationMode = 0;  // the parameters are checked through the builder below
    // Left uninitialised on purpose of the check: the gaps at bytes 9, 42 to 48 and 54 read as
    // zero only if the builder writes them.
    BYTE p[SET_WINDOW_PARAM_LEN];
    BuildSetWindowParameters(w, p);
    const Bytes expected = {
        0, 0, 0, 0, 0, 0, 0x00, 0x40,                         // header, descriptor length 64
        0x80, 0, 0x02, 0x58, 0x01, 0x2C,                      // id, 0, X 600, Y 300
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,       // upper-left X, Y
        0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,       // width, length
        0x11, 0x12, 0x13, 5, 24, 0x14, 0x15, 0x16, 0x00, 0x01, 0x17, 0x18,  // bytes 30-41
        0, 0, 0, 0, 0, 0, 0,                                  // 42-48
        0x21, 0x22, 0x23, 0x24, 0x25, 0, 0x26,                // 49-55
        0x27, 0x28, 0x29, 0x30, 0x31, 0x32, 0x33, 0x34,       // 56-63
        0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};      // 64-71
    EXPECT_EQ(Bytes(p, p + sizeof(p)), expected);

    SimulationMode = 1;
    CmdSetWindow(0, 0, &w);
    // The transfer is 72 bytes, the 8-byte header plus the 64-byte descriptor, while the header
    // itself announces only the 64.
    EXPECT_EQ(Cdb(), (Bytes{0x24, 0, 0, 0, 0, 0, 0, 0, 72, 0}));
    EXPECT_EQ(CmdSrb.SRB_BufLen, 72u);
    EXPECT_EQ(CmdSrb.SRB_Flags, OUT);
}

// The largest value three CDB bytes can hold is 0xFFFFFF. 0x1000000 is the first beyond it, and
// cutting it to 24 bits would give 0, turning the flash write into one at address 0.
TEST_F(CommandBuilders, RequestsTheWireCannotCarryAreRefusedUnsent) {
    struct Refused {
        const char* name;
        std::function<DWORD()> run;
    };
    // A lambda cannot capture the member array by name, so this local pointer is captured by value
    // instead.
    BYTE* b = buffer;
    const Refused cases[] = {
        {"length beyond 24 bits", [b] { return CmdVendorRead(0x01, 0, 0, b, 0x1000000, 0); }},
        {"data without buffer", [] { return CmdVendorWrite(0x93, 0, 0, nullptr, 16, 0); }},
        {"flash address beyond 24 bits", [b] { return CmdWriteFlash(0, 0, 0x1000000, b, 16); }},
        {"argument beyond 24 bits", [] { return CmdVendorWriteArg(0xD5, 0, 0, 0x1000000); }},
    };
    SimulationMode = 0;  // refused before the transport, with or without a device
    for (const Refused& c : cases) {
        EXPECT_EQ(c.run(), CMD_STATUS_FAILED) << c.name;
        // A refused request leaves no operation code in the block.
        EXPECT_EQ(CmdSrb.CDBByte[0], 0) << c.name;
    }
}

// Byte 2 packs three fields: 0x63 splits into 0x40, 0x20 and key 3, and the two flags keep their
// bit value instead of becoming 1. Byte 7 counts the bytes that follow it, so 6 reaches byte 13
// and covers ASC at 12 and ASCQ at 13.
TEST(CmdSenseDecoding, FieldsComeFromTheirSenseBytes) {
    const BYTE sense[14] = {0x70, 0, 0x40 | 0x20 | 0x03, 0x01, 0x02, 0x03, 0x04, 6, 0, 0, 0, 0,
                            0x3A, 0x00};
    const CMD_SENSE_INFO info = DecodeSense(sense);
    EXPECT_EQ(info.EOM, 0x40);
    EXPECT_EQ(info.ILI, 0x20);
    EXPECT_EQ(info.SenseKey, 3);
    EXPECT_EQ(info.ASC, 0x3A);
    EXPECT_EQ(info.ASCQ, 0);
    EXPECT_EQ(info.Information, 0x01020304u);
}

}  // namespace

}  // namespace command_builders_test
