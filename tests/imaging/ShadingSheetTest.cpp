// The white shading sheet scanned and averaged per column: streaks that a
// dirty sensor element draws down the sheet must stand out in exactly their
// columns and the sheet's white everywhere else, on each side; pages that
// leave nothing to average, or that do not fit the kind asked for, fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/commands/DeviceSession.h"
#include "device/model/CScannerInfo.h"
#include "device/transfers/TransferFixture.h"
#include "emulator/LinePaint.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "emulator/ShadingSheetSource.h"
#include "imaging/CUScanRead.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_sheet_test {
namespace {

constexpr int kDpi = 100;
constexpr DWORD kBufferSize = 64 * 1024;
constexpr BYTE kVendorWrite = 0xE1;
// The windows of model 62 at 100 dpi: 10368 (colour) or 10752 (grey) by
// 14030 in 1/1200 inch.
constexpr LONG kColourPixels = 864;
constexpr LONG kGreyPixels = 896;
constexpr LONG kLines = 1169;
// The sheet's 8 mm border at 100 dpi, and the rows skipped at top and
// bottom: 708/600 inch.
constexpr LONG kBorder = 31;
constexpr LONG kSkipped = 118;

constexpr emu::Rgb kSheet{236, 234, 231};
constexpr emu::Rgb kBorderColour{24, 24, 26};

std::string OutputFolder(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "imaging" / "shading-sheet" / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

BYTE Lift(BYTE v, int level) { return static_cast<BYTE>(std::clamp(int{v} + level, 0, 255)); }

// What one column of a side shows, from the sheet, its border and the
// streaks (columns at 600 dpi) that reach that side.
emu::Rgb ColumnColour(const std::vector<emu::ColumnStreak>& streaks, int side, LONG pixels, LONG x) {
    const bool onSheet = x >= kBorder && x + kBorder < pixels;
    const emu::Rgb base = onSheet ? kSheet : kBorderColour;
    for (const emu::ColumnStreak& s : streaks) {
        if (s.side != -1 && s.side != side) continue;
        const LONG first = s.column * kDpi / 600;
        const LONG last = std::max(first, (s.column + s.width) * kDpi / 600 - 1);
        if (x >= first && x <= last)
            return emu::Rgb{Lift(base.r, s.level), Lift(base.g, s.level), Lift(base.b, s.level)};
    }
    return base;
}

class ShadingSheetRoad : public TransferLayer {
protected:
    void SetUp() override {
        TransferLayer::SetUp();
        info.modelCode = 62;
        info.SideID = 2;
    }
    void UseSheet(std::vector<emu::ColumnStreak> streaks) {
        auto sheet = std::make_shared<emu::ShadingSheetSource>();
        sheet->streaks = std::move(streaks);
        Runtime([&](emu::DeviceRuntime& r) { r.scan.source = sheet; });
    }

    CScannerInfo info;
    ScriptedMessages messages;
    std::vector<BYTE> buffer = std::vector<BYTE>(kBufferSize);
};

// A light streak and a dark one per side, and one on both sides.
const std::vector<emu::ColumnStreak> kStreaks = {
    {0, 1200, 6, -60},    // front column 200
    {1, 3000, 12, -200},  // back columns 500-501, dark
    {-1, 4200, 6, 15},    // both, column 700
};

struct SheetCase {
    const char* name;
    int color;
    BYTE sides;
};
const SheetCase kSheets[] = {
    {"colour, two sides", 1, 2},
    {"grey, two sides", 0, 2},
    {"colour, one side", 1, 1},
    {"grey, one side", 0, 1},
};

TEST_F(ShadingSheetRoad, ColumnMeansShowTheStreaksAndTheSheetOnEachSide) {
    for (const SheetCase& c : kSheets) {
        SCOPED_TRACE(c.name);
        info.SideID = c.sides;
        UseSheet(kStreaks);
        CUScanRead scan(&info, nullptr);
        scan.m_imageFolder = OutputFolder(c.name);
        int reserved = 0;
        const int result = c.color ? scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, &reserved)
                                   : scan.ScanShadingSheetGray(buffer.data(), kBufferSize, kDpi);
        ASSERT_EQ(result, 1);
        scan.SavePagesAsBmp(1, 0);
        const LONG pixels = c.color ? kColourPixels : kGreyPixels;
        ASSERT_EQ(scan.m_pageWidth, pixels);
        ASSERT_EQ(scan.GetLines(), kLines);
        EXPECT_EQ(reserved, c.color);  // the grey scan has no caller's flag

        DWORD* colour[6] = {};
        DWORD* grey[2] = {};
        int count = 0;
        if (c.color) {
            scan.GetColorAverages(&colour[0], &colour[1], &colour[2], &colour[3], &colour[4], &colour[5], &count);
        } else {
            scan.GetGrayAverages(&grey[0], &grey[1], &count);
        }
        ASSERT_EQ(count, pixels);
        const bool twoSides = c.sides == 2;
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "front" : "back");
            int mismatches = 0;
            for (LONG x = 0; x < pixels && mismatches < 5; ++x) {
                const emu::Rgb want =
                    (side == 1 && !twoSides) ? emu::Rgb{} : ColumnColour(kStreaks, side, pixels, x);
                if (c.color) {
                    const DWORD got[3] = {colour[3 * side][x], colour[3 * side + 1][x], colour[3 * side + 2][x]};
                    const DWORD exp[3] = {want.r, want.g, want.b};
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_EQ(got[k], exp[k]) << "column " << x << " colour " << k;
                        mismatches += got[k] != exp[k];
                    }
                } else {
                    const DWORD exp = (side == 1 && !twoSides) ? 0 : emu::Luminance(want);
                    EXPECT_EQ(grey[side][x], exp) << "column " << x;
                    mismatches += grey[side][x] != exp;
                }
            }
        }

        // The border's last dark column moved 10 inwards; the colour back
        // side takes its right edge from the means, 1 column (10/600 inch) in.
        const CUScanRead::SheetArea& front = scan.m_frontArea;
        EXPECT_EQ(front.top, kSkipped);
        EXPECT_EQ(front.bottom, kLines - kSkipped);
        EXPECT_EQ(front.left, kBorder - 1 + 10);
        EXPECT_EQ(front.right, pixels - kBorder - 10);
        const CUScanRead::SheetArea& back = scan.m_backArea;
        if (twoSides) {
            EXPECT_EQ(back.top, kSkipped);
            EXPECT_EQ(back.left, kBorder - 1 + 10);
            EXPECT_EQ(back.right, c.color ? pixels - kBorder - 1 : pixels - kBorder - 10);
        } else {
            EXPECT_EQ(back.top, 0);
            EXPECT_EQ(back.bottom, kLines - 1);
            EXPECT_EQ(back.right, pixels - 1);
        }
        EXPECT_TRUE(scan.m_backPage.Empty() != twoSides);
        ReleaseScanner(info.hostAdapterId, info.targetId);
        ClearWire();
    }
}

TEST_F(ShadingSheetRoad, WithoutACallerFlagTheColourScanGivesBackItsReservation) {
    UseSheet({});
    CUScanRead scan(&info, nullptr);
    ASSERT_EQ(scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, nullptr), 1);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_EQ(DeviceSessionOpen, 0);
}

// The models differ in the window, the Y resolution, where the averaged
// rows start and whether the scanner's shading correction is on for the scan.
struct ModelCase {
    const char* name;
    int model;
    std::vector<BYTE> readOffsets;  // the scanner's reply; empty: its own
    LONG pixels, lines;
    LONG top;
    std::vector<BYTE> correctionModes;  // sent, in order
};
const ModelCase kModels[] = {
    // 100 dpi, 14030/1200 inch long; rows from 708/600 inch.
    {"correction-mode model", 62, {}, 864, 1169, 118, {1, 0}},
    // Y at 100 + 50 dpi; rows from (96 + 708)/600 inch.
    {"model with a line offset", 42, {0, 0, 0, 0, 0x00, 96, 0, 0, 0, 0, 0, 0}, 864, 1753, 201, {}},
    {"other model", 28, {}, 896, 1169, 118, {}},
};

TEST_F(ShadingSheetRoad, EachModelsWindowRowsAndCorrectionMode) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.model);
        if (!c.readOffsets.empty()) profile.presetBlocks.push_back({"page.af", c.readOffsets});
        TempDir state;
        ASSERT_EQ(Attach(emu::MakeProfileEmulator(profile, (state.path() / "scanner.state").string())), 0);
        UseSheet({});
        info.modelCode = static_cast<BYTE>(c.model);
        ClearWire();
        CUScanRead scan(&info, nullptr);
        int reserved = 0;
        ASSERT_EQ(scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, &reserved), 1);
        EXPECT_EQ(scan.m_pageWidth, c.pixels);
        EXPECT_EQ(scan.GetLines(), c.lines);
        EXPECT_EQ(scan.m_frontArea.top, c.top);
        EXPECT_EQ(scan.m_frontArea.bottom, c.lines - c.top);
        std::vector<BYTE> modes;
        for (const WireCommand& w : Wire())
            if (w.cdb.size() > 5 && w.cdb[0] == kVendorWrite && w.cdb[2] == 0xB1) modes.push_back(w.cdb[5]);
        EXPECT_EQ(modes, c.correctionModes);
        ReleaseScanner(info.hostAdapterId, info.targetId);
    }
}

// The colour sheet's window width (1/1200 inch) and whether the scanner's
// shading correction is on for the scan, over every model code: the narrow
// window for codes 40-43 and the families 62-83, the wide one for the A3
// models, the standard one for all others, 37-39 among them, although those
// scan with the correction on.
struct SheetWindowRange {
    int first, last;
    DWORD width;
    bool correction;
};
const SheetWindowRange kSheetWindows[] = {
    {1, 36, 10752, false},  {37, 39, 10752, true},  {40, 41, 10368, true}, {42, 43, 10368, false},
    {44, 44, 10752, false}, {45, 46, 14688, true},  {47, 61, 10752, false}, {62, 83, 10368, true},
    {84, 85, 14688, true},
};

TEST_F(ShadingSheetRoad, EveryModelsSheetWindowWidthAndCorrectionMode) {
    messages.AllowAny(IDOK);
    for (const SheetWindowRange& range : kSheetWindows) {
        for (int code = range.first; code <= range.last; ++code) {
            SCOPED_TRACE("model " + std::to_string(code));
            info.modelCode = static_cast<BYTE>(code);
            // The scan goes no further than its window: the pixel size is refused.
            scanner->Faults().CheckConditionOnPage(0x28, 0x80, {.key = 5, .asc = 0x24}, 1);
            ClearWire();
            CUScanRead scan(&info, nullptr);
            int reserved = 0;
            EXPECT_EQ(scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, &reserved), 0);
            std::vector<DWORD> widths;
            std::vector<BYTE> modes;
            for (const WireCommand& w : Wire()) {
                // Parameter bytes 56-59: the width as asked, before any cut.
                if (w.cdb[0] == 0x24 && w.dataOut.size() >= 72)
                    widths.push_back(DWORD{w.dataOut[56]} << 24 | DWORD{w.dataOut[57]} << 16 |
                                     DWORD{w.dataOut[58]} << 8 | w.dataOut[59]);
                if (w.cdb.size() > 5 && w.cdb[0] == kVendorWrite && w.cdb[2] == 0xB1) modes.push_back(w.cdb[5]);
            }
            // Both sides' windows.
            EXPECT_EQ(widths, (std::vector<DWORD>{range.width, range.width}));
            EXPECT_EQ(modes, (range.correction ? std::vector<BYTE>{1, 0} : std::vector<BYTE>{}));
            scanner->Faults().Clear();
            ReleaseScanner(info.hostAdapterId, info.targetId);
        }
    }
}

// A window, start or read the scanner refuses ends the scan with nothing
// averaged; the caller holds the scanner again and the correction mode is
// back off. A refused correction mode ends it before anything is scanned:
// the scanner was released, and the caller is told so.
struct FaultCase {
    const char* name;
    BYTE opcode;
    int dataType;              // -1: every command of the operation code
    std::vector<BYTE> reply;   // in place of the scanner's own; empty: CHECK CONDITION
    int callerHeld;            // the caller's flag on the way in
    int reservedAfter;
    bool pagesMade;
    std::vector<BYTE> correctionModes;  // sent, in order
};
const FaultCase kFaults[] = {
    {"window refused", 0x24, -1, {}, 0, 1, false, {1, 0}},
    {"image read refused", 0x28, 0x00, {}, 0, 1, true, {1, 0}},
    // 864 x 1169 pixels asked, 236 x 400,000 answered: two pages of 283 MB.
    {"pixel size beyond the window", 0x28, 0x80,
     {0, 0, 0, 236, 0, 0x06, 0x1A, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, false, {1, 0}},
    {"correction mode refused, the caller holding the scanner", kVendorWrite, 0xB1, {}, 1, 0, false, {1}},
};

TEST_F(ShadingSheetRoad, ARefusedWindowOrReadLeavesTheScannerReservedAndCorrectionOff) {
    const emu::SenseData refused{.key = 5, .asc = 0x24, .ascq = 0x00};
    messages.AllowAny(IDOK);
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        UseSheet({});
        if (!c.reply.empty()) {
            scanner->Faults().ReplaceReplyOnPage(c.opcode, static_cast<BYTE>(c.dataType), c.reply, 1);
        } else if (c.dataType < 0) {
            scanner->Faults().CheckConditionOn(c.opcode, refused, 1);
        } else {
            scanner->Faults().CheckConditionOnPage(c.opcode, static_cast<BYTE>(c.dataType), refused, 1);
        }
        if (c.callerHeld) {
            ASSERT_EQ(ReserveScanner(&info), 1);
        }
        ClearWire();
        CUScanRead scan(&info, nullptr);
        int reserved = c.callerHeld;
        EXPECT_EQ(scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, &reserved), 0);
        EXPECT_EQ(reserved, c.reservedAfter);
        EXPECT_EQ(ScannerReserved, c.reservedAfter);
        EXPECT_EQ(scanner->ReservedBy().has_value(), c.reservedAfter == 1);
        EXPECT_EQ(scan.m_frontPage.Empty(), !c.pagesMade);
        DWORD* red = nullptr;
        scan.GetColorAverages(&red, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(red, nullptr);
        std::vector<BYTE> modes;
        for (const WireCommand& w : Wire())
            if (w.cdb.size() > 5 && w.cdb[0] == kVendorWrite && w.cdb[2] == 0xB1) modes.push_back(w.cdb[5]);
        EXPECT_EQ(modes, c.correctionModes);
        scanner->Faults().Clear();
        ReleaseScanner(info.hostAdapterId, info.targetId);
    }
}

// A dark band that starts just inside the border: a few dark columns pass,
// more than 80 inside the front's left edge mean no clean sheet lies there.
struct BandCase {
    const char* name;
    int widthAt600;
    int result;
};
const BandCase kBands[] = {
    {"46 dark columns inside the edge", 300, 1},
    {"96 dark columns inside the edge", 600, 0},
};

TEST_F(ShadingSheetRoad, ADarkBandInsideTheFrontEdgeRejectsTheSheet) {
    for (const BandCase& c : kBands) {
        SCOPED_TRACE(c.name);
        // 5 light columns after the border, then the band.
        UseSheet({{0, (kBorder + 5) * 6, c.widthAt600, -220}});
        CUScanRead scan(&info, nullptr);
        int reserved = 0;
        EXPECT_EQ(scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, &reserved), c.result);
        ReleaseScanner(info.hostAdapterId, info.targetId);
    }
}

TEST_F(ShadingSheetRoad, ALineDivisorOfZeroSendsNothingAndFails) {
    UseSheet({});
    CUScanRead scan(&info, nullptr);
    scan.m_lineDivisor = 0;
    ClearWire();
    int reserved = 0;
    EXPECT_EQ(scan.ScanShadingSheetColor(buffer.data(), kBufferSize, kDpi, &reserved), 0);
    EXPECT_EQ(scan.ScanShadingSheetGray(buffer.data(), kBufferSize, kDpi), 0);
    EXPECT_TRUE(Wire().empty());
}

// ---------------------------------------------------------------- pages made by hand

Dib SheetPage(LONG width, LONG lines, int bits, LONG border) {
    Dib page(width, lines, bits, 0);
    const int bytes = bits / 8;
    for (LONG row = 0; row < lines; ++row) {
        BYTE* p = page.Row(row);
        for (LONG x = 0; x < width; ++x) {
            const BYTE v = (x < border || x >= width - border) ? 20 : 230;
            for (int k = 0; k < bytes; ++k) p[x * bytes + k] = v;
        }
    }
    return page;
}

struct PageCase {
    const char* name;
    int color;       // kind averaged
    int bits;        // depth of the pages
    LONG width, lines;
    int backWidth;   // 0: no back page
    bool alloc;
    int dpi;
    int result;
};
// At 100 dpi: 118 rows skipped at top and bottom, sheets of 104 pixels or more.
const PageCase kPages[] = {
    {"grey, rows only for the skipped margins", 0, 8, 400, 236, 0, true, 100, 0},
    {"grey, one row left to average", 0, 8, 400, 237, 0, true, 100, 1},
    {"grey, fewer rows than the margins", 0, 8, 400, 100, 0, true, 100, 0},
    {"colour, shorter than three margins", 1, 24, 400, 353, 0, true, 100, 0},
    {"colour, three margins", 1, 24, 400, 354, 0, true, 100, 1},
    {"narrower than three sheets", 0, 8, 311, 400, 0, true, 100, 0},
    {"colour asked of grey pages", 1, 8, 400, 400, 0, true, 100, 0},
    {"grey asked of colour pages", 0, 24, 400, 400, 0, true, 100, 0},
    {"arrays never allocated", 0, 8, 400, 400, 0, false, 100, 0},
    {"back page of another width", 0, 8, 400, 400, 380, true, 100, 0},
    {"no resolution", 0, 8, 400, 400, 0, true, 0, 0},
};

TEST(ShadingSheetAverage, PagesThatCannotBeAveragedFail) {
    CScannerInfo info;
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(c.name);
        CUScanRead scan(&info, nullptr);
        scan.m_frontPage = SheetPage(c.width, c.lines, c.bits, 0);
        if (c.backWidth) scan.m_backPage = SheetPage(c.backWidth, c.lines, c.bits, 0);
        if (c.alloc) {
            ASSERT_EQ(scan.AllocAverages(c.color), 1);
        }
        EXPECT_EQ(scan.AverageShadingSheet(c.color, c.dpi, c.dpi, 0), c.result);
        if (c.result == 1) {
            DWORD* front = nullptr;
            int count = 0;
            if (c.color) {
                scan.GetColorAverages(&front, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
            } else {
                scan.GetGrayAverages(&front, nullptr, &count);
            }
            ASSERT_EQ(count, c.width);
            EXPECT_EQ(front[0], 230u);
            EXPECT_EQ(front[c.width - 1], 230u);
        }
    }
}

TEST(ShadingSheetAverage, NoFrontPageMeansNoArrays) {
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    EXPECT_EQ(scan.AllocAverages(1), 0);
    EXPECT_EQ(scan.AllocAverages(0), 0);
    EXPECT_EQ(scan.AverageShadingSheet(1, 400, 400, 0), 0);
}

// At 400 dpi: 472 rows skipped, sheets of 418 pixels at least; a border
// reaches the edge only when it starts within 26 pixels of it.
struct EdgeCase {
    const char* name;
    LONG border;
    LONG left, right;
};
const EdgeCase kEdges[] = {
    {"sheet fills the window", 0, 0, 1299},
    {"20-pixel border", 20, 29, 1270},
};

TEST(ShadingSheetAverage, EdgesAt400Dpi) {
    CScannerInfo info;
    for (const EdgeCase& c : kEdges) {
        for (int color = 0; color < 2; ++color) {
            SCOPED_TRACE(std::string(c.name) + (color ? ", colour" : ", grey"));
            CUScanRead scan(&info, nullptr);
            scan.m_frontPage = SheetPage(1300, 3 * 472, color ? 24 : 8, c.border);
            ASSERT_EQ(scan.AllocAverages(color), 1);
            ASSERT_EQ(scan.AverageShadingSheet(color, 400, 400, 0), 1);
            EXPECT_EQ(scan.m_frontArea.top, 472);
            EXPECT_EQ(scan.m_frontArea.bottom, 2 * 472);
            EXPECT_EQ(scan.m_frontArea.left, c.left);
            EXPECT_EQ(scan.m_frontArea.right, c.right);
        }
    }
}

TEST(ShadingSheetAverage, FreedArraysAreHandedOutAsNull) {
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    scan.m_frontPage = SheetPage(400, 400, 8, 0);
    ASSERT_EQ(scan.AllocAverages(0), 1);
    DWORD* front = nullptr;
    DWORD* back = nullptr;
    scan.GetGrayAverages(&front, &back, nullptr);
    EXPECT_NE(front, nullptr);
    EXPECT_NE(back, nullptr);
    scan.FreeAverages(0);
    scan.GetGrayAverages(&front, &back, nullptr);
    EXPECT_EQ(front, nullptr);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(scan.AverageShadingSheet(0, 100, 100, 0), 0);
}

}  // namespace

}  // namespace shading_sheet_test
