// The image-memory tests against emulated scanners: the simple block test
// of the older models and the full test of the larger families, with their
// model ranges, pattern files, log and dump files, the failing block or
// address that a stuck memory bit shows, bad ranges and pattern files
// refused before anything is sent, and the scanner freed on every way out
// (STOP, a failed command, the scanner vanishing).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgDmaTest.h"
#include "dialogs/selftest/CUDlgDmaTestT6630R.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "foundation/ModuleDir.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_dma_test_test {
namespace {

// Operation codes, found in byte 0 of the command blocks. Count, Addresses and Cdbs pick the wire
// log's commands by them.
constexpr BYTE kMemoryRead = 0xE2;
constexpr BYTE kMemoryWrite = 0xE3;
using test_dlg::kReserveUnit;
using test_dlg::kReleaseUnit;
// Both dialogs use this id. The block test shows a single line there, compared whole; the full
// test gathers a longer text, which its tests search with find.
constexpr int kStatus = static_cast<int>(IDC_DMA_EDIT_STATUS);
constexpr int kGo = static_cast<int>(IDC_DMA_BUTTON_GO);
constexpr int kStart = static_cast<int>(IDC_BUTTON_DMA_TESTSTART);
constexpr int kStop = static_cast<int>(IDC_BUTTON_DMA_TESTEND);
constexpr int kStartEdit = static_cast<int>(IDC_EDIT_DMA_START);
constexpr int kCheckEdit = static_cast<int>(IDC_EDIT_DMA_CHECK);
constexpr int kRepeatEdit = static_cast<int>(IDC_EDIT_DMA_REPEAT);
constexpr int kStartSpin = static_cast<int>(IDC_SPIN_DMA_START);
constexpr int kCheckSpin = static_cast<int>(IDC_SPIN_DMA_CHECK);
constexpr int kErrorStop = static_cast<int>(IDC_CHECK_DMA_ERROR_STOP);
constexpr int kPatternEdit = static_cast<int>(IDC_EDIT_PATTERN_FILE);

using test_dlg::Count;
using Bytes = std::vector<BYTE>;

std::string Shot(const std::string& name) { return test_dlg::Shot("dma", name); }

// The 32-bit addresses of the memory commands of `opcode` on the wire.
std::vector<DWORD> Addresses(BYTE opcode) {
    std::vector<DWORD> addresses;
    // The address lies in bytes 2 to 5, highest byte first, so 00 01 3E 00 becomes 0x13E00.
    // Shorter blocks are skipped before they are indexed. Byte 2 is widened to DWORD before its
    // shift, since a value from 0x80 up shifted by 24 would not fit a signed int; the other bytes
    // fit after promotion.
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 5 && c.cdb[0] == opcode)
            addresses.push_back(static_cast<DWORD>(c.cdb[2]) << 24 | c.cdb[3] << 16 | c.cdb[4] << 8 | c.cdb[5]);
    return addresses;
}

// The command blocks of the memory commands of `opcode` on the wire.
std::vector<Bytes> Cdbs(BYTE opcode) {
    std::vector<Bytes> cdbs;
    // Copies the blocks in wire order, so index 1 is the second command of that opcode. The empty
    // check has to come before byte 0 is read.
    for (const WireCommand& c : WireLog::Get().Commands())
        if (!c.cdb.empty() && c.cdb[0] == opcode) cdbs.emplace_back(c.cdb.begin(), c.cdb.end());
    return cdbs;
}

// Opened as binary so that line ends arrive as written, which the size of the dump and the \r\n in
// the log checks depend on. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sends the button's notification straight to the dialog and returns when its handler has
// finished. No focus moves, so values set with SetDlgItemText reach the handler uncorrected.
void Click(CWnd& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0); }

// What the tests of both dialogs share: opening an emulated scanner of a given model, planting
// memory faults, looking into its memory and naming the files next to the module that the dialogs
// are pointed at.
class DmaDialog : public ReleasingTestDialog {
protected:
    // The log is cleared after the scanner is opened, so commands sent while opening do not enter
    // the counts. In the table tests this also makes each case count from zero. The profile is
    // dereferenced without a check: `model` has to be a code that has one.
    void Open(int model) {
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        WireLog::Get().Clear();
    }
    // Adds to the runtime's list of faults and replaces nothing. The address is the one the
    // scanner sees, so a base that the dialog adds must already be included.
    void StuckBit(int bank, std::uint32_t address, int bit) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.memoryFaults.push_back({bank, address, bit}); });
    }
    // Reads the emulator's memory directly, not by a read command, so the wire log stays as the
    // dialog left it and the bytes are checked independently of the dialog's own compare.
    Bytes Memory(int bank, std::uint32_t address, std::size_t length) {
        Bytes bytes(length);
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.memory.Read(bank, address, bytes); });
        return bytes;
    }
    // The name is joined as plain text, so the directory text has to end in a separator. File()
    // joins through a path, which inserts one if it is needed.
    std::string Ini() const { return ModuleDirText(TRUE) + "Dorvik.ini"; }
    std::filesystem::path File(const std::string& name) const { return std::filesystem::path(ModuleDirText(TRUE)) / name; }
};

// ---- CUDlgDmaTest ----

TEST_F(DmaDialog, BlockTestWritesEveryIntervalthBlockAndEndsOk) {
    Open(1);
    info.memoryMb = 1;  // 4096 blocks: blocks 0, 160, ..., 4000
    CUDlgDmaTest dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Title(), "DMA Test");
        EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_TOTAL)), "Total blocks : 4096");
        EXPECT_EQ(t.Text(static_cast<int>(IDC_INTERVAL)), "160");
        EXPECT_TRUE(t.Click(kGo));
        EXPECT_EQ(t.Text(kStatus), "Completed. Result: OK.");
        EXPECT_EQ(t.TextColor(kStatus), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.Enabled(kGo));
        EXPECT_TRUE(t.SaveScreenshot(Shot("block_test_ok")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    std::vector<DWORD> blocks;
    // 26 blocks, 0 to 4000; the next, 4160, would lie past the last block, 4095. The same list
    // serves for writes and reads, so each block written must also be read back, in the same
    // order.
    for (DWORD b = 0; b < 4096; b += 160) blocks.push_back(b);
    EXPECT_EQ(Addresses(kMemoryWrite), blocks);
    EXPECT_EQ(Addresses(kMemoryRead), blocks);
    // Each block goes to bank 0, 256 bytes long: the second block in full.
    ASSERT_GT(Cdbs(kMemoryWrite).size(), 1u);
    // Byte 1 is the bank, bytes 2 to 5 the address and bytes 6 to 8 the length: 0xA0 is block 160
    // and 00 01 00 is 256 bytes. The size check above keeps index 1 valid.
    EXPECT_EQ(Cdbs(kMemoryWrite)[1], (Bytes{0xE3, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Cdbs(kMemoryRead)[1], (Bytes{0xE2, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x01, 0x00, 0x00}));
    for (BYTE opcode : {kMemoryWrite, kMemoryRead})
        for (const Bytes& cdb : Cdbs(opcode)) EXPECT_EQ(cdb[1], 0x00) << "bank 0";
}

// One fault for each way a block can fail: the data differs, the write is refused or the read is
// refused. The status line must name the block and the kind of failure.
TEST_F(DmaDialog, BlockTestNamesTheFirstFailingBlockInRed) {
    struct Case {
        const char* name;
        BYTE failingOpcode;  // 0: a stuck bit instead
        std::string text;
    } cases[] = {
        // Block 160 covers bytes 160-415; block 0 ends at 255.
        {"compare", 0, "memory block = 160 Compare Error!!"},
        {"write", kMemoryWrite, "memory block = 0 Write Error!!"},
        {"read", kMemoryRead, "memory block = 0 Read Error!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(3);
        info.memoryMb = 1;
        if (c.failingOpcode == 0) {
            // Byte 300 lies in block 160, which reaches from 160 to 415. Block 0 ends before it
            // and block 320 starts after it, so no other tested block can be the one named.
            StuckBit(0, 300, 3);
        } else {
            // The first command of this opcode is the one refused. It belongs to block 0, hence
            // the 0 in the expected write and read texts.
            scanner->Faults().CheckConditionOn(c.failingOpcode, {.key = 4, .asc = 0x44}, 1);
        }
        messages->AllowAny(IDOK);  // the command layer's own message of a failed command
        CUDlgDmaTest dlg;
        dlg.m_pScanner = &info;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(kGo));
            EXPECT_EQ(t.Text(kStatus), c.text);
            EXPECT_EQ(t.TextColor(kStatus), RGB(255, 0, 0));
            if (std::string(c.name) == "compare") {
                EXPECT_TRUE(t.SaveScreenshot(Shot("block_test_compare_error")));
            }
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(DmaDialog, BlockTestOfNoMemorySendsNothingAndABusyScannerIsLeftAlone) {
    Open(5);
    // No memory means no blocks, so the run goes through without a single comparison and still
    // ends with the OK line.
    info.memoryMb = 0;
    CUDlgDmaTest dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(kGo));
        EXPECT_EQ(t.Text(kStatus), "Completed. Result: OK.");
        // Counted before the scanner turns busy, so the zero belongs to the run of no blocks
        // alone.
        EXPECT_EQ(Count(kMemoryWrite) + Count(kMemoryRead), 0);

        emu::StatusPage busy;
        busy.scannerState = 1;
        scanner->SetStatus(busy);
        // Announced before the click, because the message comes up while the click is being
        // handled.
        messages->Expect("being used by another program");
        EXPECT_TRUE(t.Click(kGo));
        // GO must be usable again after the refusal, so that the user can retry once the scanner
        // is free.
        EXPECT_TRUE(t.Enabled(kGo));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(DmaDialog, BlockIntervalStaysOnMultiplesOf16Within16To1008) {
    Open(8);
    CUDlgDmaTest dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        const int edit = static_cast<int>(IDC_INTERVAL);
        const int spin = static_cast<int>(IDC_SPIN_INTERVAL);
        // One press adds 16 to the opening value: 160 becomes 176.
        EXPECT_TRUE(t.Spin(spin, 1));
        EXPECT_EQ(t.Text(edit), "176");
        struct Typed {
            const char* text;
            const char* shown;
        } typed[] = {{"100", "96"}, {"5", "16"}, {"1008", "1008"}, {"2000", "1008"}};
        // A typed value is corrected when the edit loses the focus, so each row moves it to GO
        // before reading. 100 drops to 96, the multiple of 16 below it; 5 would drop to 0 and is
        // raised to 16; 2000 is a multiple already but is cut to 1008. The last row must leave
        // 1008, as the arrow check below starts from the top.
        for (const Typed& c : typed) {
            EXPECT_TRUE(t.Type(edit, c.text));
            EXPECT_TRUE(t.Focus(kGo));
            EXPECT_EQ(t.Text(edit), c.shown) << c.text;
        }
        EXPECT_TRUE(t.Spin(spin, 1));  // at the top: stays
        EXPECT_EQ(t.Text(edit), "1008");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// ---- CUDlgDmaTestT6630R ----

TEST_F(DmaDialog, FullTestRangesFollowTheModel) {
    // The expected texts of the dialog as it opens, in bytes: 64 MB is 67108864 and 32 MB is
    // 33554432. Model 45 starts at 24576, and its size is shortened by the same amount, 67108864 -
    // 24576 = 67084288, so that the range ends with the memory.
    struct Case {
        int model;
        const char* front;
        const char* back;
        const char* start;
        const char* size;
        bool faceChoice;
    } cases[] = {
        {45, "67108864", "33554432", "24576", "67084288", true},  // from 0x6000
        {62, "2097152", "2097152", "0", "2097152", false},        // the memory map, both faces
        {13, "67108864", "33554432", "0", "67108864", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        info.memoryMb = 64;
        info.memoryMbBack = 32;
        // Filled in for each model, but only the model 62 row shows it: 0x200000 is 2097152,
        // although memoryMb says 64. The other rows keep to the megabyte fields, which proves that
        // the map is ignored there.
        const DWORD map[4] = {0x100000, 0x200000, 0x100000, 0x200000};
        std::copy(std::begin(map), std::end(map), info.memoryMap);
        CUDlgDmaTestT6630R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_FRONT_MEM_SIZE)), c.front);
            EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_BACK_MEM_SIZE)), c.back);
            EXPECT_EQ(t.Text(kStartEdit), c.start);
            EXPECT_EQ(t.Text(kCheckEdit), c.size);
            EXPECT_EQ(t.Text(kRepeatEdit), "1");
            EXPECT_TRUE(t.Checked(kErrorStop));
            EXPECT_EQ(t.Enabled(static_cast<int>(IDC_RADIO_DMA_BACK)), c.faceChoice);
            EXPECT_FALSE(t.Enabled(kStop));
            if (c.model == 45) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("full_test_idle")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// Typed values off the 64 KB steps, then the arrows: a typed size is
// rounded up to 64 bytes and, above 0x3FFF, to 0x2000; a range beyond the
// 64 MB memory pulls the other field back; the start arrow steps from the
// 64 KB step the address lies in, adding 0x6000 on model 45; the size
// arrow never adds it.
TEST_F(DmaDialog, FullTestRoundsTypedValuesAndStepsBy64KB) {
    struct Step {
        int control;        // an edit is typed into and left; a spin is pressed `steps` times
        const char* typed;  // null for a spin
        int steps;
        const char* start;
        const char* size;
    };
    // The steps of a case build on each other: each expected pair follows from the values the step
    // before left, so a row cannot be moved or removed alone. For example, 1000001 typed as a size
    // becomes 1000064 by the 64-byte rule and then 123 * 0x2000 = 1007616. One arrow down goes
    // from there, within step 15, to step 14, 917504.
    struct Case {
        int model;
        std::vector<Step> steps;
    } cases[] = {
        {13,
         {
             {kStartEdit, "1000001", 0, "1000064", "66108800"},
             {kStartSpin, nullptr, 1, "1048576", "66108800"},
             {kCheckEdit, "1000001", 0, "1048576", "1007616"},
             {kCheckSpin, nullptr, -1, "1048576", "917504"},
             {kCheckEdit, "16300", 0, "1048576", "16320"},
             {kCheckSpin, nullptr, -1, "1048576", "0"},
             {kCheckEdit, "66999999", 0, "106496", "67002368"},
         }},
        {45,
         {
             {kStartSpin, nullptr, 1, "90112", "67084288"},
             {kCheckEdit, "1000001", 0, "90112", "1007616"},
             {kStartEdit, "327780", 0, "327808", "1007616"},
             {kStartSpin, nullptr, 1, "417792", "1007616"},
             {kStartSpin, nullptr, -1, "352256", "1007616"},
             {kCheckSpin, nullptr, -1, "352256", "917504"},
             {kCheckEdit, "66999999", 0, "106496", "67002368"},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        info.memoryMb = 64;
        info.memoryMbBack = 32;
        CUDlgDmaTestT6630R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // The last row of both cases shows the pull-back: 66999999 is rounded up to 67002368,
            // and 67108864 - 67002368 leaves 106496 as the highest start. That start is neither on
            // a 64 KB step nor, on model 45, moved by 0x6000.
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const Step& s = c.steps[i];
                if (s.typed) {
                    // Typing alone corrects nothing; the rounding runs when the focus leaves the
                    // edit, hence the move to START before the fields are read.
                    EXPECT_TRUE(t.Type(s.control, s.typed));
                    EXPECT_TRUE(t.Focus(kStart));
                } else {
                    EXPECT_TRUE(t.Spin(s.control, s.steps));
                }
                EXPECT_EQ(t.Text(kStartEdit), s.start) << "step " << i;
                EXPECT_EQ(t.Text(kCheckEdit), s.size) << "step " << i;
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// A pattern file of three lines (the last one short) repeated over three
// chunks of the front memory, with the log and the hex dump written.
TEST_F(DmaDialog, FullTestWritesThePatternInChunksAndLogsThePass) {
    Open(13);
    info.memoryMb = 64;
    const std::filesystem::path pattern = File("three.dat");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the dialog opens it.
    std::ofstream(pattern) << "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
                              "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n"
                              "AA 55\n";
    // The three paths are written before the dialog is run, since it already shows the pattern
    // path when the script starts.
    WritePrivateProfileStringA("Setup", "DMATESTPatternPath", pattern.c_str(), Ini().c_str());
    WritePrivateProfileStringA("Setup", "DMATESTLogFilePath", File("dma.log").c_str(), Ini().c_str());
    WritePrivateProfileStringA("Setup", "DMATESTDumpPath", File("dma.dump").c_str(), Ini().c_str());

    CUDlgDmaTestT6630R dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Text(kPatternEdit), pattern.string());
        EXPECT_TRUE(t.Type(kStartEdit, "65536"));
        EXPECT_TRUE(t.Type(kCheckEdit, "32768"));  // 0x3E00, 0x3E00 and 0x400
        EXPECT_TRUE(t.Click(kStart));
        const std::string box = t.Text(kStatus);
        // The range is reported in hexadecimal and in decimal, so both forms of the typed values
        // are checked: 65536 is 0x10000 and 32768 is 0x8000.
        EXPECT_NE(box.find("face:\t\tfront\r\nstart address:\t0x00010000 (65536 Byte)\r\n"
                           "check size:\t0x00008000 (32768 Byte)\r\nrepeat:\t\t1\r\n"),
                  std::string::npos)
            << box;
        // The last chunk starts at 0x10000 + 2 * 0x3E00 = 0x17C00 and has 0x8000 - 0x7C00 = 0x400
        // bytes left.
        EXPECT_NE(box.find("address 0x00017c00 size 0x00000400 Reading"), std::string::npos) << box;
        EXPECT_NE(box.find("Completed. Result: OK."), std::string::npos) << box;
        EXPECT_NE(box.find("<<<<<< repeat:1 complete:1 error:0 >>>>>>"), std::string::npos) << box;
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_FALSE(t.Enabled(kStop));
        EXPECT_TRUE(t.SaveScreenshot(Shot("full_test_ok")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Addresses(kMemoryWrite), (std::vector<DWORD>{0x10000, 0x13E00, 0x17C00}));
    EXPECT_EQ(Addresses(kMemoryRead), (std::vector<DWORD>{0x10000, 0x13E00, 0x17C00}));
    // The front face is bank 0; the last chunk carries the 0x400 bytes left.
    EXPECT_EQ(Cdbs(kMemoryWrite),
              (std::vector<Bytes>{{0xE3, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00},
                                  {0xE3, 0x00, 0x00, 0x01, 0x3E, 0x00, 0x00, 0x3E, 0x00, 0x00},
                                  {0xE3, 0x00, 0x00, 0x01, 0x7C, 0x00, 0x00, 0x04, 0x00, 0x00}}));
    // Three chunks but one reservation: the scanner is held for the whole pass, not taken anew for
    // each command.
    EXPECT_EQ(Count(kReserveUnit), 1);
    EXPECT_EQ(Count(kReleaseUnit), 1);
    // The 48-byte pattern runs on across the chunks.
    const Bytes written = Memory(0, 0x10000, 32768);
    // The offsets are chosen to show a pattern that starts over at a chunk. 0x3E00 is 15872, and
    // 15872 % 48 is 32, so the second chunk must begin with 0xAA; a restart would put 0x00 there.
    // 32767 % 48 is 31, the 0xFF that ends the second line.
    for (std::size_t i : {std::size_t{0}, std::size_t{33}, std::size_t{0x3E00}, std::size_t{32767}}) {
        const std::size_t at = i % 48;
        // The expected byte by its place in the 48: the first line counts up from 0, the second
        // from 0xF0, and the short third line gives AA 55 and counts as filled up with zeros to 16
        // bytes.
        const BYTE expected = at < 16 ? static_cast<BYTE>(at) : at < 32 ? static_cast<BYTE>(0xF0 + at - 16)
                              : at == 32 ? 0xAA : at == 33 ? 0x55 : 0;
        EXPECT_EQ(written[i], expected) << i;
    }
    const std::string log = ReadFile(File("dma.log"));
    EXPECT_NE(log.find("check size:\t0x00008000 (32768 Byte)"), std::string::npos) << log;
    EXPECT_NE(log.find("Completed. Result: OK.<<<<<< repeat:1 complete:1 error:0 >>>>>>"), std::string::npos) << log;
    const std::string dump = ReadFile(File("dma.dump"));
    // A line break comes before each 16 bytes, not after them, so the first line takes 1 + 16 * 3
    // = 49 characters.
    EXPECT_EQ(dump.substr(0, 49), "\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    // Three characters for each byte and one line break for every 16: 98304 + 2048 = 100352. The
    // dump therefore holds the tested range once, not once for writing and again for reading.
    EXPECT_EQ(dump.size(), 32768u * 3 + 32768u / 16);
}

// The summary counts differ with the stop choice. When an error stops the test, the pass it cut
// short is not counted as a repeat, giving repeat:0 error:1 although three were asked for. Without
// the stop all three passes run, and each one adds an error.
TEST_F(DmaDialog, FullTestNamesTheFailingAddressAndCountsThePasses) {
    struct Case {
        int model;
        int face;
        bool stopAtError;
        const char* repeat;
        std::string line;
        std::string summary;
    } cases[] = {
        {13, 0, true, "3", "front address 0x00001003 compare error", "<<<<<< repeat:0 complete:0 error:1 >>>>>>"},
        {13, 1, false, "3", "back address 0x00001003 compare error", "<<<<<< repeat:3 complete:0 error:3 >>>>>>"},
        // The memory map's front address is added on the families 62-66.
        {62, 0, true, "1", "front address 0x00101003 compare error", "<<<<<< repeat:0 complete:0 error:1 >>>>>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Open(c.model);
        info.memoryMb = 64;
        info.memoryMbBack = 64;
        const DWORD map[4] = {0x100000, 0x200000, 0x100000, 0x200000};
        std::copy(std::begin(map), std::end(map), info.memoryMap);
        // The typed start is 0 in each case, but on model 62 the dialog adds the map's front
        // address. The bit is therefore planted at 0x100000 + 0x1003, the address the message must
        // name. The face number serves as the bank.
        StuckBit(c.face, (c.model == 62 ? 0x100000 : 0) + 0x1003, 2);
        WritePrivateProfileStringA("Setup", "DMATESTPatternPath", "", Ini().c_str());
        CUDlgDmaTestT6630R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // Only the back face needs a click; the cases of face 0 rely on the front being chosen
            // when the dialog opens.
            if (c.face == 1) {
                EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_DMA_BACK)));
            }
            EXPECT_TRUE(t.Type(kStartEdit, "0"));
            EXPECT_TRUE(t.Type(kCheckEdit, "16384"));
            EXPECT_TRUE(t.Type(kRepeatEdit, c.repeat));
            if (!c.stopAtError) {
                EXPECT_TRUE(t.Click(kErrorStop));
            }
            EXPECT_TRUE(t.Click(kStart));
            const std::string box = t.Text(kStatus);
            EXPECT_NE(box.find(c.line), std::string::npos) << box;
            EXPECT_NE(box.find("write data "), std::string::npos) << box;
            EXPECT_NE(box.find("read data "), std::string::npos) << box;
            EXPECT_NE(box.find(c.summary), std::string::npos) << box;
            if (c.model == 13 && c.face == 0) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("full_test_compare_error")));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Compared with each other and not with a fixed number, because one case ends in its first
        // pass and another runs three. What matters is that no reservation is left open after an
        // error.
        EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
    }
}

// The back face is bank 1 in every write and read of the pass.
TEST_F(DmaDialog, FullTestOfTheBackFaceUsesBankOne) {
    Open(13);
    info.memoryMb = 64;
    info.memoryMbBack = 32;
    WritePrivateProfileStringA("Setup", "DMATESTPatternPath", "", Ini().c_str());
    CUDlgDmaTestT6630R dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Click(static_cast<int>(IDC_RADIO_DMA_BACK)));
        EXPECT_TRUE(t.Type(kStartEdit, "0"));
        EXPECT_TRUE(t.Type(kCheckEdit, "16384"));  // 0x3E00 and 0x200
        EXPECT_TRUE(t.Click(kStart));
        EXPECT_NE(t.Text(kStatus).find("Completed. Result: OK."), std::string::npos) << t.Text(kStatus);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Cdbs(kMemoryWrite),
              (std::vector<Bytes>{{0xE3, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00},
                                  {0xE3, 0x01, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x02, 0x00, 0x00}}));
    EXPECT_EQ(Cdbs(kMemoryRead),
              (std::vector<Bytes>{{0xE2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00},
                                  {0xE2, 0x01, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x02, 0x00, 0x00}}));
}

// Each bad range breaks one rule alone. -64 is a multiple of 64 but negative; 100 is positive but
// no multiple of 64. 67108800 and 128 are both multiples, but their sum passes the end of the 64
// MB by 64 bytes.
TEST_F(DmaDialog, FullTestRefusesBadRangesAndPatternFilesBeforeSendingAnything) {
    struct Case {
        const char* name;
        const char* start;
        const char* size;
        const char* patternText;  // null: random
        std::string message;
    } cases[] = {
        {"negative start", "-64", "4096", nullptr, "test range cannot be used"},
        {"unaligned start", "100", "4096", nullptr, "test range cannot be used"},
        {"empty range", "0", "0", nullptr, "test range cannot be used"},
        {"beyond the memory", "67108800", "128", nullptr, "test range cannot be used"},
        {"empty pattern file", "0", "4096", "", "pattern file cannot be used"},
        {"pattern not hexadecimal", "0", "4096", "00 11 GG\n", "pattern file cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(17);
        info.memoryMb = 64;
        const std::filesystem::path pattern = File("bad.dat");
        // The cases share one file name; opening the stream truncates what an earlier case wrote.
        if (c.patternText) std::ofstream(pattern) << c.patternText;
        WritePrivateProfileStringA("Setup", "DMATESTPatternPath", c.patternText ? pattern.c_str() : "", Ini().c_str());
        // Each case announces its own message, so a range refused with the pattern file's text, or
        // the other way round, does not pass.
        messages->Expect(c.message);
        CUDlgDmaTestT6630R dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // Set as text, so that no focus rule corrects them first.
            dlg.SetDlgItemText(kStartEdit, c.start);
            dlg.SetDlgItemText(kCheckEdit, c.size);
            Click(dlg, kStart);
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(kStop));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Reservations are counted too: the checks must come before the scanner is taken, so that
        // a refusal leaves nothing to release.
        EXPECT_EQ(Count(kMemoryWrite) + Count(kMemoryRead) + Count(kReserveUnit), 0);
    }
}

// STOP clicked while the pass runs (posted before START, so that the
// run's own message pump handles it): the run ends before its first write
// and the scanner is released.
TEST_F(DmaDialog, FullTestHandlesAStopPostedDuringTheRun) {
    Open(22);
    info.memoryMb = 64;
    WritePrivateProfileStringA("Setup", "DMATESTPatternPath", "", Ini().c_str());
    CUDlgDmaTestT6630R dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Type(kCheckEdit, "65536"));
        EXPECT_TRUE(t.Type(kRepeatEdit, "5"));
        // Posting only queues the message, whereas sending it would handle it here, before the run
        // exists. It goes to the dialog itself, as the STOP button is greyed until a run starts.
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(kStop), BN_CLICKED), 0);
        EXPECT_TRUE(t.Click(kStart));
        // A run stopped by the user counts neither as complete nor as an error, yet it still gets
        // its summary line.
        EXPECT_NE(t.Text(kStatus).find("<<<<<< repeat:0 complete:0 error:0 >>>>>>"), std::string::npos);
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Count(kMemoryWrite), 0);
    // The stop is noticed only after the scanner has been reserved, so this way out must release
    // it although nothing was written.
    EXPECT_EQ(Count(kReserveUnit), 1);
    EXPECT_EQ(Count(kReleaseUnit), 1);
}

TEST_F(DmaDialog, FullTestEndsWhenTheScannerVanishes) {
    Open(13);
    info.memoryMb = 64;
    WritePrivateProfileStringA("Setup", "DMATESTPatternPath", "", Ini().c_str());
    messages->AllowAny(IDCANCEL);
    CUDlgDmaTestT6630R dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // 1048576 bytes take 67 chunks of at most 0x3E00 bytes, each written and read, so the
        // first pass is long enough for the scanner to be lost in the middle of it.
        EXPECT_TRUE(t.Type(kCheckEdit, "1048576"));
        EXPECT_TRUE(t.Type(kRepeatEdit, "100"));
        EXPECT_TRUE(t.Click(kErrorStop));  // off: only the lost scanner ends the repeats
        // Armed after the dialog has opened and its fields are set, so that the loss falls into
        // the run and not into the opening.
        scanner->Faults().VanishAfter(20);
        EXPECT_TRUE(t.Click(kStart));
        // The first pass failed; the second could not reserve the scanner
        // and ended the test there, without a summary.
        const std::string box = t.Text(kStatus);
        // The heading with the pass number is written before the pass tries to reserve the
        // scanner. That is why 2 appears here although the second pass never got as far as a
        // command to the memory.
        EXPECT_NE(box.find("repeat:\t\t2\r\n"), std::string::npos) << box;
        // These signs close the summary line, so their absence shows that no summary was written.
        EXPECT_EQ(box.find(">>>>>>"), std::string::npos) << box;
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    scanner->Faults().Clear();
}

// A pass that cannot reserve the scanner ends the test at once: nothing is
// sent, no summary goes to the box or the log, and the dialog is idle.
TEST_F(DmaDialog, FullTestEndsSilentlyWhenThePassCannotReserve) {
    Open(13);
    info.memoryMb = 64;
    WritePrivateProfileStringA("Setup", "DMATESTPatternPath", "", Ini().c_str());
    WritePrivateProfileStringA("Setup", "DMATESTLogFilePath", File("refused.log").c_str(), Ini().c_str());
    messages->AllowAny(IDOK);
    scanner->Faults().CheckConditionOn(kReserveUnit, test_dlg::kHardwareFault);
    CUDlgDmaTestT6630R dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Type(kCheckEdit, "16384"));
        // Three repeats are asked for, so that the heading of pass 1 together with the missing
        // summary shows the test ending at the first refusal.
        EXPECT_TRUE(t.Type(kRepeatEdit, "3"));
        EXPECT_TRUE(t.Click(kStart));
        const std::string box = t.Text(kStatus);
        EXPECT_NE(box.find("repeat:\t\t1\r\n"), std::string::npos) << box;
        EXPECT_EQ(box.find(">>>>>>"), std::string::npos) << box;
        EXPECT_TRUE(t.Enabled(kStart));
        EXPECT_FALSE(t.Enabled(kStop));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Count(kMemoryWrite) + Count(kMemoryRead), 0);
    const std::string log = ReadFile(File("refused.log"));
    // The heading has to be found first: ReadFile returns an empty text for a missing log, and the
    // next check alone would pass on that.
    EXPECT_NE(log.find("repeat:\t\t1\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(">>>>>>"), std::string::npos) << log;
    scanner->Faults().Clear();
}

}  // namespace

}  // namespace cu_dlg_dma_test_test
