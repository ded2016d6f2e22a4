// Scans read through the whole road, from the window to the page images:
// each depth and kind of stream, the side switch, pages that receive more
// lines than they were made for, broken read replies, the page scans with
// their reservation and session handling, and simulation.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "PatternSource.h"
#include "device/transfers/TransferFixture.h"
#include "device/model/CScannerInfo.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "foundation/WorkFolder.h"
#include "imaging/BmpFile.h"
#include "imaging/CUScanRead.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace scan_read_test {
namespace {

constexpr BYTE kSetWindow = 0x24;
constexpr BYTE kRead10 = 0x28;

// Where a test leaves the pages it scanned, for people to look at.
std::string OutputFolder(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "imaging" / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

class ScanReadRoad : public TransferLayer {
protected:
    void SetUp() override {
        TransferLayer::SetUp();
        info.modelCode = 62;
        info.SideID = 2;
        UsePatternSource();
    }
    void UsePatternSource() {
        Runtime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<PatternSource>(); });
    }
    emu::ScanWindow WindowOf(BYTE id) {
        emu::ScanWindow window;
        Runtime([&](emu::DeviceRuntime& r) {
            const emu::ScanWindow* w = r.scan.Window(id);
            ASSERT_NE(w, nullptr);
            window = *w;
        });
        return window;
    }
    bool HasWindow(BYTE id) {
        bool has = false;
        Runtime([&](emu::DeviceRuntime& r) { has = r.scan.Window(id) != nullptr; });
        return has;
    }
    // The side bytes of the image reads that reached the scanner.
    static std::vector<BYTE> ImageReadSides() {
        std::vector<BYTE> sides;
        for (const WireCommand& c : Wire())
            if (c.cdb[0] == kRead10 && c.cdb[2] == 0x00) sides.push_back(c.cdb[5]);
        return sides;
    }

    // Window, start and read as a page scan does them.
    static int WindowStartRead(CUScanRead& scan, int dpi, DWORD width, DWORD length, int bits,
                               int bothSides, DWORD bufferSize) {
        if (!scan.SetScanWindow(dpi, dpi, width, length, bits, bothSides, 0)) return 0;
        int retry = 0, reserved = 0;
        if (!scan.StartScan(&retry, &reserved, bits)) return 0;
        std::vector<BYTE> buffer(bufferSize);
        return scan.ReadImageData(buffer.data(), bufferSize, dpi, bits, bothSides);
    }

    CScannerInfo info;
    ScriptedMessages messages;
};

struct ReadCase {
    const char* name;
    int bits;
    int frontOnly;
    int bothSides;
    int dpi;
    DWORD width, length;  // 1/1200 inch
    DWORD buffer;
    LONG pixels, lines;
    std::size_t lineBytes, stride;
};
const ReadCase kReads[] = {
    // Reads of 6 lines in a buffer that holds 6.6.
    {"grey front only", 8, 1, 0, 100, 1800, 1200, 1000, 150, 100, 150, 152},
    {"colour both sides", 24, 0, 1, 100, 1200, 600, 4096, 100, 50, 300, 300},
    // 40 pixels: 5 bytes a line from the scanner, 8 a row in the page.
    {"line art rows padded past the line, both sides", 1, 0, 1, 100, 480, 1200, 64, 40, 100, 5, 8},
    // The front lines are dropped and the back fills the front page.
    {"grey back only", 8, 0, 0, 200, 600, 600, 2048, 100, 100, 100, 100},
    {"line art front only", 1, 1, 0, 400, 9912, 1200, 65536, 3304, 400, 413, 416},
};

TEST_F(ScanReadRoad, EachDepthAndStreamKindFillsItsPages) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        scan.m_frontOnly = c.frontOnly;
        ASSERT_EQ(WindowStartRead(scan, c.dpi, c.width, c.length, c.bits, c.bothSides, c.buffer), 1);
        EXPECT_EQ(scan.GetPixels(), c.pixels);
        EXPECT_EQ(scan.GetLines(), c.lines);
        EXPECT_EQ(scan.m_rowStride, c.stride);

        const Dib& front = scan.m_frontPage;
        EXPECT_EQ(front.Width(), c.pixels);
        EXPECT_EQ(front.Height(), c.lines);
        EXPECT_EQ(front.BitCount(), c.bits);
        EXPECT_EQ(front.Stride(), c.stride);
        EXPECT_EQ(front.Header().biXPelsPerMeter, c.dpi * 10000 / 254);
        const BYTE frontSide = (c.frontOnly == 0 && c.bothSides == 0) ? 0x80 : 0x00;
        ExpectRows(front, c.lineBytes, SideLines(frontSide));
        scan.m_imageFolder = OutputFolder(std::string("reads/") + c.name);
        scan.SavePagesAsBmp(c.bothSides, 0);
        if (c.bothSides) {
            EXPECT_EQ(scan.m_backPage.Height(), c.lines);
            ExpectRows(scan.m_backPage, c.lineBytes, SideLines(0x80));
        }
        // Alone, the front ends at its end of medium; both sides go on
        // until each has ended, front first.
        const std::vector<BYTE> sides = ImageReadSides();
        ASSERT_FALSE(sides.empty());
        EXPECT_EQ(sides.front(), 0x00);
        EXPECT_EQ(std::count(sides.begin(), sides.end(), BYTE{0x80}) != 0, c.frontOnly == 0);
        ClearWire();
    }
}

TEST_F(ScanReadRoad, AnIncorrectLengthAnswerHandsTheReadToTheOtherSide) {
    CUScanRead scan(&info, nullptr);
    scan.m_frontOnly = 0;
    // The first front read brings nothing and pauses the front.
    const DWORD asked = 40 * 100;  // 4000-byte buffer, 100-byte lines
    scanner->Faults().CheckConditionOnPage(kRead10, 0x00, {.information = asked, .ili = true}, 1);
    ClearWire();
    ASSERT_EQ(WindowStartRead(scan, 100, 1200, 1200, 8, 1, 4000), 1);
    const std::vector<BYTE> sides = ImageReadSides();
    // Front (paused), back to its end in three reads, then the front again.
    EXPECT_EQ(sides, (std::vector<BYTE>{0x00, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00}));
    ExpectRows(scan.m_frontPage, 100, SideLines(0x00));
    ExpectRows(scan.m_backPage, 100, SideLines(0x80));
}

// Pages made for 20 lines (and their 80 spare rows) receive what the
// scanner delivers on each side, and the scanner reports that count after
// the scan.
struct OverflowCase {
    const char* name;
    DWORD delivered;  // 1/1200 inch at 100 dpi
    int result;
    LONG height;
    std::size_t boxes;
};
const OverflowCase kOverflows[] = {
    {"within the spare rows", 1080, 1, 90, 0},
    {"beyond the spare rows", 1800, 0, 100, 2},
};

TEST_F(ScanReadRoad, LinesBeyondThePageAreDroppedOnBothSides) {
    for (const OverflowCase& c : kOverflows) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        scan.m_frontOnly = 0;
        ASSERT_EQ(scan.SetScanWindow(100, 100, 1200, c.delivered, 8, 1, 0), 1);
        scan.m_pixels = 100;
        scan.m_lines = 20;
        ASSERT_EQ(scan.AllocPages(100, 20, 8, TRUE), 1);
        ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
        ScriptedMessages boxes;
        for (std::size_t i = 0; i < c.boxes; ++i) boxes.Expect("Read Data is Overflow");

        std::vector<BYTE> buffer(1000);
        EXPECT_EQ(scan.ReadImageData(buffer.data(), 1000, 100, 8, 1), c.result);
        EXPECT_EQ(boxes.pending(), 0u);
        ASSERT_EQ(boxes.shown().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.shown()[0].caption, "debug");
        }
        for (Dib* page : {&scan.m_frontPage, &scan.m_backPage}) {
            EXPECT_EQ(page->RowCapacity(), 100);
            // A failed read leaves the header as it was made.
            EXPECT_EQ(page->Height(), c.result ? c.height : 20);
            ASSERT_TRUE(page->Reshape(100, c.height));
        }
        ExpectRows(scan.m_frontPage, 100, SideLines(0x00));
        ExpectRows(scan.m_backPage, 100, SideLines(0x80));
    }
}

TEST_F(ScanReadRoad, AScannerThatDeliversWithoutEndIsGivenUp) {
    CUScanRead scan(&info, nullptr);
    // 2000 lines come in reads of 10 into a page made for 20.
    ASSERT_EQ(scan.SetScanWindow(100, 100, 1200, 24000, 8, 0, 0), 1);
    scan.m_pixels = 100;
    scan.m_lines = 20;
    ASSERT_EQ(scan.AllocPages(100, 20, 8, FALSE), 1);
    ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    messages.Expect("Read Data is Overflow");
    ClearWire();
    std::vector<BYTE> buffer(1000);
    EXPECT_EQ(scan.ReadImageData(buffer.data(), 1000, 100, 8, 0), 0);
    EXPECT_LT(ImageReadSides().size(), 200u);
    ASSERT_TRUE(scan.m_frontPage.Reshape(100, 100));
    ExpectRows(scan.m_frontPage, 100, SideLines(0x00));
}

TEST_F(ScanReadRoad, APageTooLargeToHoldIsToldAndNotScanned) {
    // An A3 model's window of 13.75 x 18.3 inches of colour at 1200 dpi,
    // within its largest page: a page of 1.09 GB, more than a page can hold.
    info.modelCode = 45;
    CUScanRead scan(&info, nullptr);
    ASSERT_EQ(scan.SetScanWindow(1200, 1200, 16500, 22000, 24, 0, 0), 1);
    messages.Expect("Memory allocation error (CUScanRead.cpp, 1874)\n");
    ClearWire();
    int retry = 1, reserved = 0;
    EXPECT_EQ(scan.StartScan(&retry, &reserved, 24), 0);
    EXPECT_EQ(messages.pending(), 0u);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "Memory allocation error (CUScanRead.cpp, 1874)\n");
    EXPECT_EQ(retry, 0);
    EXPECT_TRUE(scan.m_frontPage.Empty());
    const std::vector<BYTE> ops = Opcodes();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), BYTE{0x1B}), 0);  // no SCAN
}

// The pixel size the scanner answers for the window (READ(10) 0x80):
// pixels per line, lines and the page's pixels, 32 bits each, big-endian.
std::vector<BYTE> PixelSizeReply(std::uint32_t pixels, std::uint32_t lines) {
    std::vector<BYTE> reply(16, 0);
    for (int i = 0; i < 4; ++i) {
        reply[i] = static_cast<BYTE>(pixels >> (24 - 8 * i));
        reply[4 + i] = static_cast<BYTE>(lines >> (24 - 8 * i));
    }
    return reply;
}

// A page size the window cannot have: a garbled reply, a page of no
// pixels, or a window beyond anything the model scans. The page is refused
// before any memory is taken for it, as a failed read: the communication
// error, the scanner released and the session ended. What a scanner may add
// around the window (an eighth and 80 lines or pixels) is taken. The size
// the scanner gives again after the scan is held to the same, and to the
// width the pages were made for: a whole 1-bit page scan then fails the
// same way.
struct OversizeCase {
    const char* name;
    BYTE model;
    bool binary;  // the binary page of the early models, else a page scan's start
    int dpi, bits;
    DWORD width, length;       // the window, 1/1200 inch
    std::vector<BYTE> reply;   // empty: the scanner's own
    bool taken;
    bool afterScan = false;    // the reply after the scan: a whole 1-bit page scan
};
const OversizeCase kOversizes[] = {
    // 8 x 2 pixels asked, 236 x 3,801,088 answered: two pages of 897 MB.
    {"garbled reply to a page scan", 2, false, 100, 8, 96, 32, PixelSizeReply(236, 3801088), false},
    {"garbled reply to a binary page", 2, true, 100, 1, 96, 32, PixelSizeReply(236, 3801088), false},
    // 100 x 100 pixels asked.
    {"lines beyond the margin", 62, false, 100, 8, 1200, 1200, PixelSizeReply(100, 193), false},
    {"pixels beyond the margin", 62, false, 100, 8, 1200, 1200, PixelSizeReply(193, 100), false},
    {"pixels and lines within the margin", 62, false, 100, 8, 1200, 1200, PixelSizeReply(192, 192), true},
    // 14 x 25 inches: more than a scanner of letter and legal sheets takes.
    {"a window beyond the model's largest page", 62, false, 300, 8, 16800, 30000, {}, false},
    {"no pixels for a page scan", 62, false, 100, 8, 1200, 1200, PixelSizeReply(0, 0), false},
    {"no pixels for a binary page", 2, true, 100, 1, 96, 32, PixelSizeReply(0, 0), false},
    // A page scan of 800 pixels and 1286 lines, answered again after it.
    {"garbled reply after the scan", 62, false, 100, 1, 9600, 15435, PixelSizeReply(236, 3801088), false, true},
    {"garbled lines after the scan", 62, false, 100, 1, 9600, 15435, PixelSizeReply(800, 3801088), false, true},
    {"no pixels after the scan", 62, false, 100, 1, 9600, 15435, PixelSizeReply(0, 0), false, true},
    // Rows laid out 800 pixels wide cannot be described as narrower ones.
    {"narrower width after the scan", 62, false, 100, 1, 9600, 15435, PixelSizeReply(792, 1286), false, true},
};

TEST_F(ScanReadRoad, APageSizeTheWindowCannotHaveIsRefusedAsAFailedRead) {
    for (const OversizeCase& c : kOversizes) {
        SCOPED_TRACE(c.name);
        info.modelCode = c.model;
        // The size before the scan is the first reply, the one after it the second.
        if (!c.reply.empty()) scanner->Faults().ReplaceReplyOnPage(kRead10, 0x80, c.reply, 1, c.afterScan ? 1 : 0);
        ClearWire();
        ScriptedMessages boxes;
        if (!c.taken) boxes.Expect("unexpected communication error");
        CUScanRead scan(&info, nullptr);
        int result = 0;
        if (c.afterScan) {
            scan.m_resolution = c.dpi;
            scan.m_windowWidth = c.width;
            std::vector<BYTE> buffer(32768);
            int reserved = 0;
            result = scan.ScanPage(buffer.data(), 32768, 1, 0, &reserved);
            EXPECT_EQ(reserved, 0);
            const std::vector<BYTE> ops = Opcodes();
            EXPECT_EQ(std::count(ops.begin(), ops.end(), BYTE{0x1B}), 1);  // SCAN
            const std::vector<WireCommand> wire = Wire();
            const auto sizes = std::count_if(wire.begin(), wire.end(), [](const WireCommand& w) {
                return w.cdb[0] == kRead10 && w.cdb[2] == 0x80;
            });
            EXPECT_EQ(sizes, 2);  // before the scan and after it
        } else if (c.binary) {
            scan.m_resolution = c.dpi;
            scan.m_windowWidth = c.width;
            result = scan.ScanPageBinary(1);
        } else {
            ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
            ASSERT_EQ(scan.SetScanWindow(c.dpi, c.dpi, c.width, c.length, c.bits, 0, 0), 1);
            int retry = 1, reserved = 1;
            result = scan.StartScan(&retry, &reserved, c.bits);
            EXPECT_EQ(retry, 0);
            EXPECT_EQ(reserved, c.taken ? 1 : 0);
            const std::vector<BYTE> ops = Opcodes();
            EXPECT_EQ(std::count(ops.begin(), ops.end(), BYTE{0x1B}), c.taken ? 1 : 0);  // SCAN
        }
        EXPECT_EQ(boxes.pending(), 0u);
        EXPECT_EQ(boxes.shown().size(), c.taken ? 0u : 1u);
        if (c.taken) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(scan.m_frontPage.Width(), 192);
            EXPECT_EQ(scan.m_frontPage.RowCapacity(), 192 + 80);
            ReleaseScanner(0, 0);
        } else {
            EXPECT_EQ(result, 0);
            // Refused before the scan: before any page was made.
            if (!c.afterScan) {
                EXPECT_TRUE(scan.m_frontPage.Empty());
            }
            EXPECT_TRUE(scan.m_backPage.Empty());
        }
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(DeviceSessionOpen, 0);
        scanner->Faults().Clear();
    }
}

// A page whose paper ends after `lines` lines, whatever the window frames.
class ShortPageSource final : public emu::ImageSource {
public:
    explicit ShortPageSource(std::uint32_t lines) : m_lines(lines) {}
    std::unique_ptr<emu::PageRender> StartPage(const emu::ScanWindow& window,
                                               const emu::ScanConditions&) override {
        class Page final : public emu::PageRender {
        public:
            Page(emu::ScanWindow window, std::uint32_t lines) : m_window(window), m_lines(lines) {}
            std::uint32_t Lines() const override { return m_lines; }
            void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) override {
                for (std::size_t i = 0; i < out.size(); ++i) out[i] = PatternByte(m_window.windowId, line, i);
            }

        private:
            emu::ScanWindow m_window;
            std::uint32_t m_lines;
        };
        return std::make_unique<Page>(window, std::min(m_lines, window.Lines()));
    }
    void RenderLine(const emu::ScanWindow&, std::uint32_t, std::span<std::uint8_t> out) override {
        std::fill(out.begin(), out.end(), 0);
    }

private:
    std::uint32_t m_lines;
};

TEST_F(ScanReadRoad, APageThatEndsEarlyHasTheLinesTheScannerReportsAfterIt) {
    Runtime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<ShortPageSource>(37); });
    CUScanRead scan(&info, nullptr);
    scan.m_frontOnly = 0;
    // 100 lines announced, 37 delivered on each side.
    ASSERT_EQ(WindowStartRead(scan, 100, 1200, 1200, 24, 1, 3000), 1);
    EXPECT_EQ(scan.GetLines(), 37);
    for (Dib* page : {&scan.m_frontPage, &scan.m_backPage}) {
        EXPECT_EQ(page->Height(), 37);
        EXPECT_EQ(page->RowCapacity(), 180);
        // Rows no line reached are zero, up to the end of the store.
        const std::span<BYTE> store = page->Store();
        const auto unwritten = store.subspan(37 * page->Stride());
        EXPECT_EQ(std::count(unwritten.begin(), unwritten.end(), 0), static_cast<std::ptrdiff_t>(unwritten.size()));
    }
    ExpectRows(scan.m_frontPage, 300, SideLines(0x00));
    ExpectRows(scan.m_backPage, 300, SideLines(0x80));
}

// A read whose sense does not fit what it asked for or what came.
struct BrokenRead {
    const char* name;
    emu::SenseData sense;
};
const BrokenRead kBrokenReads[] = {
    {"residue larger than the request", {.information = 4001, .ili = true}},
    {"end of medium claiming bytes that never came", {.information = 100, .eom = true}},
};

TEST_F(ScanReadRoad, AReadWhoseSenseDisagreesWithItFailsTheScan) {
    for (const BrokenRead& c : kBrokenReads) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        scanner->Faults().CheckConditionOnPage(kRead10, 0x00, c.sense, 1);
        EXPECT_EQ(WindowStartRead(scan, 100, 1200, 1200, 8, 0, 4000), 0);
        // Nothing of the broken read reached the page.
        const auto bits = scan.m_frontPage.Bits();
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), static_cast<std::ptrdiff_t>(bits.size()));
        scanner->Faults().Clear();
    }
}

TEST_F(ScanReadRoad, ScanPageReadsBothSidesSavesThemAndKeepsTheReservation) {
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 100;
    scan.m_windowWidth = 1248;  // 104 pixels
    scan.m_saveImages = 1;
    scan.m_imageFolder = OutputFolder("ScanPageBothSides");
    std::vector<BYTE> buffer(32768);
    int reserved = 0;
    ASSERT_EQ(scan.ScanPage(buffer.data(), 32768, 0, 0, &reserved), 1);
    EXPECT_EQ(reserved, 1);
    EXPECT_TRUE(scanner->ReservedBy().has_value());
    EXPECT_EQ(WindowOf(0x00).bitsPerPixel, 1);
    EXPECT_EQ(WindowOf(0x80).length, 15435u);

    EXPECT_EQ(scan.GetLines(), 15435 * 100 / 1200);
    ExpectRows(scan.m_frontPage, 13, SideLines(0x00));
    ExpectRows(scan.m_backPage, 13, SideLines(0x80));
    const auto front = LoadBmpFile(scan.m_imageFolder + "/testFront.bmp");
    const auto back = LoadBmpFile(scan.m_imageFolder + "/testBak.bmp");
    ASSERT_TRUE(front && back);
    EXPECT_TRUE(*front == scan.m_frontPage);
    EXPECT_TRUE(*back == scan.m_backPage);
    ReleaseScanner(0, 0);
}

TEST_F(ScanReadRoad, ScanPageOfAOneSidedScannerSavesTheFrontAlone) {
    info.SideID = 1;
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = 100;
    scan.m_windowWidth = 1248;
    scan.m_saveImages = 1;
    scan.m_imageFolder = OutputFolder("ScanPageOneSided");
    std::filesystem::remove(scan.m_imageFolder + "/testBak.bmp");
    std::vector<BYTE> buffer(32768);
    int reserved = 0;
    ASSERT_EQ(scan.ScanPage(buffer.data(), 32768, 0, 0, &reserved), 1);
    EXPECT_TRUE(scan.m_backPage.Empty());
    ExpectRows(scan.m_frontPage, 13, SideLines(0x00));
    EXPECT_TRUE(std::filesystem::exists(scan.m_imageFolder + "/testFront.bmp"));
    EXPECT_FALSE(std::filesystem::exists(scan.m_imageFolder + "/testBak.bmp"));
    ReleaseScanner(0, 0);
}

TEST_F(ScanReadRoad, AFailedScanPageReleasesAndReportsNoReservation) {
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    CUScanRead scan(&info, nullptr);
    scanner->Faults().CheckConditionOn(kSetWindow, {.key = 5, .asc = 0x26}, 1);
    messages.Expect("");
    std::vector<BYTE> buffer(32768);
    int reserved = 1;
    EXPECT_EQ(scan.ScanPage(buffer.data(), 32768, 1, 0, &reserved), 0);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
    EXPECT_EQ(DeviceSessionOpen, 0);
}

TEST_F(ScanReadRoad, SimulationTakesThePagesFromTheSimulationFiles) {
    TempDir root;
    SetWorkFolderRootForTesting(root.str());
    std::string folder;
    ASSERT_TRUE(GetWorkFolder(folder, "ScanLog"));
    Dib front(2492, 1744, 1, 400);
    Dib back(2492, 1744, 1, 400);
    front.Row(0)[0] = 0x80;
    back.Row(1743)[311] = 0x01;
    ASSERT_TRUE(SaveDibAsBmp(folder + "/testFront2.bmp", front));
    ASSERT_TRUE(SaveDibAsBmp(folder + "/testBak2.bmp", back));

    SimulationMode = 1;
    ClearWire();
    CUScanRead scan(&info, nullptr);
    std::vector<BYTE> buffer(32768);
    int reserved = 0;
    EXPECT_EQ(scan.ScanPage(buffer.data(), 32768, 0, 0, &reserved), 1);
    EXPECT_TRUE(Wire().empty());
    EXPECT_EQ(scan.GetPixels(), 2492);
    EXPECT_EQ(scan.GetLines(), 1744);
    EXPECT_TRUE(scan.m_frontPage == front);
    EXPECT_TRUE(scan.m_backPage == back);
    EXPECT_EQ(scan.m_colorAverages[0].size(), 2492u);
    ReleaseScanner(0, 0);
    SimulationMode = 0;
    SetWorkFolderRootForTesting("");
}

// ---- windows

struct WindowCase {
    const char* name;
    BYTE model;
    int flatbed, frontOnly, bothSides, bits;
    DWORD width;
    // what the scanner holds
    DWORD sentWidth, sentLength;
    std::uint16_t bitOrdering;
    std::uint8_t composition, flatbedByte, optionByte;
    bool backWindow;
};
const WindowCase kWindows[] = {
    {"grey page, front only", 62, 0, 1, 0, 8, 9922, 9922, 15435, 1, 2, 0x00, 0x40, false},
    // Whole groups of 4 pixels at 300 dpi: 2500 pixels of 10011 units.
    {"colour page of a 4-pixel model, both sides", 50, 0, 1, 1, 24, 10011, 10000, 15435, 0, 5, 0x00, 0x40, true},
    {"line art of an early model", 5, 0, 1, 0, 1, 9922, 9922, 15435, 1, 0, 0x00, 0x00, false},
    {"line art of a later model", 13, 0, 1, 0, 1, 9922, 9922, 15435, 1, 0, 0x00, 0x40, false},
    {"back only sets both windows", 42, 0, 0, 0, 1, 9922, 9922, 15435, 0, 0, 0x00, 0x40, true},
    {"flatbed of models 62-66", 62, 1, 1, 0, 8, 9922, 9922, 14031, 1, 2, 0x80, 0x00, false},
};

TEST_F(ScanReadRoad, TheWindowCarriesTheModelsFields) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Attach(62), 0);
        info.modelCode = c.model;
        CUScanRead scan(&info, nullptr);
        scan.m_flatbed = c.flatbed;
        scan.m_frontOnly = c.frontOnly;
        ASSERT_EQ(scan.SetScanWindow(300, 300, c.width, 15435, c.bits, c.bothSides, 0), 1);
        const emu::ScanWindow w = WindowOf(0x00);
        EXPECT_EQ(w.width, c.sentWidth);
        EXPECT_EQ(w.length, c.sentLength);
        EXPECT_EQ(w.bitsPerPixel, c.bits);
        EXPECT_EQ(w.imageComposition, c.composition);
        EXPECT_EQ(w.bitOrdering, c.bitOrdering);
        // Vendor bytes from parameter byte 48: flatbed 49, option 55, width 56-59, length 60-63.
        EXPECT_EQ(w.vendor[1], c.flatbedByte);
        EXPECT_EQ(w.vendor[7], c.optionByte);
        EXPECT_EQ((w.vendor[8] << 24 | w.vendor[9] << 16 | w.vendor[10] << 8 | w.vendor[11]),
                  static_cast<int>(c.width));
        EXPECT_EQ((w.vendor[14] << 8 | w.vendor[15]), static_cast<int>(c.sentLength));
        EXPECT_EQ(HasWindow(0x80), c.backWindow);
    }
}

TEST_F(ScanReadRoad, AFlatbedWindowComesInViewingOrderAndIsResetAfterwards) {
    CUScanRead scan(&info, nullptr);
    scan.m_flatbedSave = 1;
    scan.m_imageFolder = OutputFolder("FlatbedWindow");
    ASSERT_EQ(scan.ScanWindow(100, 100, 1200, 600, 8), 1);
    ExpectRows(scan.m_frontPage, 100, [](LONG r) { return std::optional(std::pair{BYTE{0}, 49u - r}); });

    // The flatbed window, then SET WINDOW without a parameter list.
    std::vector<WireCommand> windows;
    for (const WireCommand& c : Wire())
        if (c.cdb[0] == kSetWindow) windows.push_back(c);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].dataOut.size(), 72u);
    EXPECT_EQ(windows[0].dataOut[49], 0x80);
    EXPECT_EQ(windows[0].dataOut[53], 0x02);
    EXPECT_TRUE(windows[1].dataOut.empty());
    EXPECT_EQ(DeviceSessionOpen, 0);

    EXPECT_EQ(scan.m_lastImageName.size(), 19u);
    EXPECT_EQ(scan.m_lastImageName.front(), 'F');
    const auto saved = LoadBmpFile(scan.m_imageFolder + "/" + scan.m_lastImageName);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(*saved == scan.m_frontPage);
}

// ---- the binary page of the early models

class BinaryPageRoad : public ScanReadRoad {
protected:
    TempDir state;
    void SetUp() override {
        ScanReadRoad::SetUp();
        // The scanner reports a read length of 36/1200 inch: 3 lines at 100 dpi.
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(62);
        profile.presetBlocks.push_back({"page.9b", {0x00, 36}});
        ASSERT_EQ(Attach(emu::MakeProfileEmulator(profile, (state.path() / "scanner.state").string())), 0);
        UsePatternSource();
        ClearWire();
    }
};

struct BinaryCase {
    const char* name;
    BYTE model;
    int frontOnly;
    bool interleaved;
    LONG height;
    RowOrigin rows;
    std::vector<BYTE> sides;  // of the first reads
};

TEST_F(BinaryPageRoad, EachFamilyFillsThePageWithTheWantedSide) {
    // 832 pixels of 104 bytes, 1169 lines at 100 dpi.
    const BinaryCase cases[] = {
        {"pair family, front", 1, 1, false, 1169, SideLines(0x00), {0x00, 0x00}},
        // 1169 lines of pairs bring 584 back lines; the first 3 are skipped.
        {"pair family, back", 1, 0, true, 1166,
         [](LONG r) -> std::optional<std::pair<BYTE, std::uint32_t>> {
             if (r + 3 >= 584) return std::nullopt;
             return std::pair{BYTE{0x80}, static_cast<std::uint32_t>(r + 3)};
         },
         {0x00, 0x00}},
        {"alternating family, front", 3, 1, false, 1169, SideLines(0x00), {0x00, 0x00}},
        // Front and back in turn until the front has ended; the back alone then.
        {"alternating family, back", 3, 0, false, 1166, SideLines(0x80, 3), {0x00, 0x80, 0x00, 0x80}},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.interleaved)
            Runtime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<InterleavedSource>(); });
        else
            UsePatternSource();
        ClearWire();
        info.modelCode = c.model;
        CUScanRead scan(&info, nullptr);
        scan.m_resolution = 100;
        scan.m_windowWidth = 9984;
        ASSERT_EQ(scan.ScanPageBinary(c.frontOnly), 1);
        EXPECT_EQ(DeviceSessionOpen, 0);
        EXPECT_EQ(scan.m_topOffset, c.frontOnly ? 0 : 3);
        EXPECT_EQ(scan.m_frontPage.Width(), 832);
        EXPECT_EQ(scan.m_frontPage.Height(), c.height);
        ExpectRows(scan.m_frontPage, 104, c.rows);
        const std::vector<BYTE> sides = ImageReadSides();
        ASSERT_EQ(sides.size(), c.sides.size());
        EXPECT_EQ(sides, c.sides);
    }
}

}  // namespace

}  // namespace scan_read_test
