// Vertical line reduction against emulated scanners of each family: white
// sheets with streaks at known columns are read, the engine finds exactly
// those columns, the revised user shading written to the flash makes the
// next reads clean, and every way a run can fail writes nothing, frees
// what it held and leaves the scanner released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/ShadingFlashContent.h"
#include "emulator/ShadingSheetSource.h"
#include "platform/BigEndian.h"
#include "platform/ui/DialogTester.h"
#include "shading/CSHRevise.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode62.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"

namespace line_reduction_test {
namespace {

constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kFlashWritePage = 0xA9;
constexpr BYTE kScan = 0x1B;
constexpr BYTE kSetWindow = 0x24;
constexpr BYTE kFlashWrite32 = 0xF1;
constexpr BYTE kFlashRead32 = 0xF0;
constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kFlashReadPage = 0x96;
const emu::SenseData kHardwareError{.key = 4, .asc = 0x44};
const std::string kHardwareErrorText = "Error Code(SenseKey,ASC,ASCQ) =(4,440)";

const std::string kFinished = "Finished Adjusting.";
const std::string kFailed = "Failed to adjust!";
const std::string kClean = "carefully clean the scanner's conveyor";
const std::string kSheets = "three clean sheets of white paper";

// Sheet streaks of 2 sensor columns at even columns: one pixel at 300 dpi
// (column / 2), two at 600 dpi (column, column + 1). Mild enough (about 4 %
// darker) for one revision to bring them inside the clean band.
constexpr int kStreakLevel = -10;
const std::vector<int> kStreakColumns = {1200, 2400, 3600};

std::vector<std::int32_t> PixelsAt(int dpi) {
    std::vector<std::int32_t> pixels;
    for (int column : kStreakColumns) {
        if (dpi == 300) {
            pixels.push_back(column / 2);
        } else {
            pixels.push_back(column);
            pixels.push_back(column + 1);
        }
    }
    return pixels;
}

class LineReductionRoad : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        WireLog::Get().SetTamper(nullptr);
        m_time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        ModelRoad::TearDown();
    }

    // [SHRevise] keys for the engines built from now on. The sub-scan
    // divisor keeps the pages short: only the columns matter here.
    void Parameters(const std::string& keys) {
        std::ofstream(Dir().path() / "program" / "Dorvik.ini") << "[SHRevise]\nSubScanMag=20\n" << keys;
    }

    // A new scanner of `model` reading a white sheet with `streaks`.
    bool Open(int model, std::vector<emu::ColumnStreak> streaks) {
        const emu::ModelProfile* own = emu::ModelProfile::FindByModelCode(model);
        return own && Open(*own, std::move(streaks));
    }
    bool Open(const emu::ModelProfile& profile, std::vector<emu::ColumnStreak> streaks) {
        m_time.reset();
        scanner = OpenProfile(profile, info);
        if (!scanner) return false;
        m_time = std::make_unique<EmulatedTime>(*scanner);
        sheet = std::make_shared<emu::ShadingSheetSource>();
        sheet->streaks = std::move(streaks);
        scanner->WithRuntime([this](emu::DeviceRuntime& r) { r.scan.source = sheet; });
        return true;
    }
    static std::vector<emu::ColumnStreak> Streaks(int side = -1) {
        std::vector<emu::ColumnStreak> streaks;
        for (int column : kStreakColumns) streaks.push_back({side, column, 2, kStreakLevel});
        return streaks;
    }

    // Runs mode 14 with `engine`; the status line at the end. `arm` acts
    // once the wire log was cleared (which drops its tamper hook).
    std::string Reduce(CSHRevise& engine, const std::function<void()>& arm = nullptr) {
        CUDlgAutoAdjust dlg;
        dlg.SetParam(14, &info, 0, 0, 0, &reserved);
        dlg.m_pEngine = &engine;
        std::string end;
        WireLog::Get().Clear();
        if (arm) arm();
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            EXPECT_EQ(t.Title(), "Vertical Line Reduction");
            EXPECT_TRUE(t.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            end = t.Text(IDC_STATIC_ADJUST);
            EXPECT_TRUE(t.Click(IDOK));
        });
        result = dlg.m_nResult;
        return end;
    }
    // The prompts of one run of `passes` passes, each answered OK.
    void ExpectPrompts(int passes) {
        messages->Expect(kClean, IDOK);
        for (int i = 0; i < passes; ++i) messages->Expect(kSheets, IDOK);
    }

    static int Count(BYTE opcode, int page = -1) {
        int n = 0;
        for (const WireCommand& c : WireLog::Get().Commands())
            n += !c.cdb.empty() && c.cdb[0] == opcode && (page < 0 || (c.cdb.size() > 2 && c.cdb[2] == page));
        return n;
    }
    static int FlashWrites() { return Count(kVendorWrite, kFlashWritePage) + Count(kFlashWrite32); }
    // Whatever path the run took, the scanner is left free and the opener's
    // flag says so.
    void ExpectReleased() {
        EXPECT_EQ(reserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    std::shared_ptr<emu::ShadingSheetSource> sheet;
    int reserved = 0;
    int result = -1;

private:
    std::unique_ptr<EmulatedTime> m_time;
};

// ---------------------------------------------------------------- families

struct FamilyCase {
    const char* name;
    int model;
    int passes;     // white-sheet prompts of a run with DpiMode 0
    int lastDpi;    // resolution of the last pass, whose streaks the engine keeps
    bool greyLast;  // the last pass is grey: channel 1 only
};

const FamilyCase kFamilies[] = {
    {"m37_default", 37, 1, 600, false},
    {"m41_code40", 41, 2, 600, false},
    {"m42_code42", 42, 3, 600, true},
    {"m62_code62", 62, 2, 600, false},
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class LineReductionFamilies : public LineReductionRoad, public ::testing::WithParamInterface<FamilyCase> {
protected:
    // The default family asks for the sheets once, before any pass.
    void ExpectRun(const FamilyCase& c) { ExpectPrompts(c.passes); }
};

// Streaks at known columns on both sides: the engine lists exactly those
// pixels in every channel the pass reads; the revised user shading makes
// the next reads clean, so a second reduction finds nothing.
TEST_P(LineReductionFamilies, StreaksFoundAndRemoved) {
    const FamilyCase& c = GetParam();
    Parameters("");
    ASSERT_TRUE(Open(c.model, Streaks()));
    const bool twoSides = info.SideID != 1;
    {
        CSHRevise engine(c.model);
        ExpectRun(c);
        EXPECT_EQ(Reduce(engine), kFinished);
        EXPECT_EQ(result, 3);
        EXPECT_GT(FlashWrites(), 0);
        const std::vector<std::int32_t> want = PixelsAt(c.lastDpi);
        for (int ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(ch);
            const bool read = ch == 0 || !c.greyLast;
            EXPECT_EQ(engine.FrontStreakPixels[ch], read ? want : std::vector<std::int32_t>{});
            EXPECT_EQ(engine.BackStreakPixels[ch], read && twoSides ? want : std::vector<std::int32_t>{});
        }
        ExpectReleased();
    }
    CSHRevise again(c.model);
    ExpectRun(c);
    EXPECT_EQ(Reduce(again), kFinished);
    EXPECT_EQ(result, 3);
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_TRUE(again.FrontStreakPixels[ch].empty());
        EXPECT_TRUE(again.BackStreakPixels[ch].empty());
    }
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Families, LineReductionFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- passes

// The front windows of the sheet scans, in order: {dpi, bits per pixel}.
std::vector<std::pair<int, int>> SheetWindows() {
    std::vector<std::pair<int, int>> windows;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        if (c.cdb.empty() || c.cdb[0] != kSetWindow) continue;
        for (size_t at = 8; at + emu::kWindowDescriptorLength <= c.dataOut.size(); at += emu::kWindowDescriptorLength) {
            const auto window =
                emu::ScanWindow::Parse(std::span<const BYTE>(c.dataOut).subspan(at, emu::kWindowDescriptorLength));
            if (window && window->windowId == 0) windows.emplace_back(window->xResolution, window->bitsPerPixel);
        }
    }
    return windows;
}

struct DpiCase {
    const char* name;
    int model;
    int dpiMode;
    std::vector<std::pair<int, int>> windows;  // one read per pass
};

const DpiCase kDpiModes[] = {
    {"m42_all", 42, 0, {{300, 24}, {600, 24}, {600, 8}}},
    {"m42_300", 42, 1, {{300, 24}}},
    {"m42_600_colour_only", 42, 2, {{600, 24}}},
    {"m42_grey_only", 42, 3, {{600, 8}}},
    {"m41_600_only", 41, 2, {{600, 24}}},
    {"m41_mode3_both", 41, 3, {{300, 24}, {600, 24}}},
    {"m62_300_only", 62, 1, {{300, 24}}},
    {"m62_mode3_both", 62, 3, {{300, 24}, {600, 24}}},
    {"m37_one_pass_whatever_the_mode", 37, 1, {{600, 24}}},
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.name; }

class LineReductionPasses : public LineReductionRoad, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(LineReductionPasses, DpiModeChoosesThePasses) {
    const DpiCase& c = GetParam();
    Parameters("ReadCount=1\nDpiMode=" + std::to_string(c.dpiMode) + "\n");
    ASSERT_TRUE(Open(c.model, Streaks()));
    CSHRevise engine(c.model);
    ExpectPrompts(static_cast<int>(c.windows.size()));
    EXPECT_EQ(Reduce(engine), kFinished);
    EXPECT_EQ(SheetWindows(), c.windows);
    EXPECT_GT(FlashWrites(), 0);
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(DpiModes, LineReductionPasses, ::testing::ValuesIn(kDpiModes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- every code

constexpr BYTE kRead10 = 0x28;
constexpr DWORD kSmallTransfer = 256 * 1024;
constexpr DWORD kLargeTransfer = 1024 * 1024;

// One model code that the runner sends to a family's reduction: the sheet
// reads of its passes (DpiMode 0: every pass of the family), the flash
// write it revises with, whether the scanner stays held while the user is
// asked, and its transfer buffer.
struct CodeCase {
    int code;
    std::vector<std::pair<int, int>> windows;  // {dpi, bits per pixel} of each pass's read
    BYTE writeOpcode;                          // 0xE1 (data type 0xA9) or 0xF1
    bool held;                                 // held at every box
    DWORD transfer;                            // the transfer buffer the sheet reads fill (0: none read)
    bool finishes = true;                      // else it fails and writes nothing
};

const std::vector<std::pair<int, int>> kCode40Passes = {{300, 24}, {600, 24}};
const std::vector<std::pair<int, int>> kCode42Passes = {{300, 24}, {600, 24}, {600, 8}};
const std::vector<std::pair<int, int>> kCode62Passes = {{300, 24}, {600, 24}};
const std::vector<std::pair<int, int>> kDefaultPass = {{600, 24}};

const CodeCase kCodes[] = {
    // The default family: one 600-dpi colour pass; the scanner held.
    {37, kDefaultPass, kVendorWrite, true, kSmallTransfer},
    {38, kDefaultPass, kVendorWrite, true, kSmallTransfer},
    {39, kDefaultPass, kVendorWrite, true, kSmallTransfer},
    // 71-74, 84 and 85 reach the default family too, whose shading object
    // was not opened for them: after the two boxes its read of the shading
    // data fails, and no sheet is read and nothing written.
    {71, {}, kVendorWrite, true, 0, false},
    {72, {}, kVendorWrite, true, 0, false},
    {73, {}, kVendorWrite, true, 0, false},
    {74, {}, kVendorWrite, true, 0, false},
    {84, {}, kVendorWrite, true, 0, false},
    {85, {}, kVendorWrite, true, 0, false},
    // Code40: 40, 41, 45 and 46; 300 then 600 dpi colour.
    {40, kCode40Passes, kVendorWrite, true, kSmallTransfer},
    {41, kCode40Passes, kVendorWrite, true, kSmallTransfer},
    // 45 and 46 hold their shading in another layout than the Code40
    // object's: both passes are read, the check refuses the revision and
    // nothing is written.
    {45, kCode40Passes, kVendorWrite, true, kLargeTransfer, false},
    {46, kCode40Passes, kVendorWrite, true, kLargeTransfer, false},
    // Code42: 42, 43 and 47-53; 300 and 600 dpi colour, then 600 dpi grey.
    {42, kCode42Passes, kVendorWrite, true, kSmallTransfer},
    {43, kCode42Passes, kVendorWrite, true, kSmallTransfer},
    // 47-53 were given the Code40 object when the runner opened: the Code42
    // one reads no shading data after the first sheet, and the run fails.
    {47, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    {48, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    {49, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    {50, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    {51, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    {52, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    {53, {{300, 24}}, kVendorWrite, true, kLargeTransfer, false},
    // Code62: 62-70 and 75-83, written with 32-bit addresses; 62-66 let the
    // scanner go while the user is asked, 67-70 and 75-83 keep it.
    {62, kCode62Passes, kFlashWrite32, false, kLargeTransfer},
    {63, kCode62Passes, kFlashWrite32, false, kLargeTransfer},
    {64, kCode62Passes, kFlashWrite32, false, kLargeTransfer},
    {65, kCode62Passes, kFlashWrite32, false, kLargeTransfer},
    {66, kCode62Passes, kFlashWrite32, false, kLargeTransfer},
    {67, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {68, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {69, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {70, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {75, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {76, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {77, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {78, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {79, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {80, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {81, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {82, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
    {83, kCode62Passes, kFlashWrite32, true, kLargeTransfer},
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code; }

class LineReductionCodes : public LineReductionRoad, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(LineReductionCodes, FamilyPassesAndWrite) {
    const CodeCase& c = GetParam();
    Parameters("ReadCount=1\n");
    ASSERT_TRUE(Open(FamilyProfile(c.code), Streaks()));
    ASSERT_EQ(info.modelCode, c.code);
    CSHRevise engine(c.code);
    std::vector<bool> held;
    const auto note = [&] { held.push_back(scanner->ReservedBy().has_value()); };
    messages->Expect(kClean, IDOK, note);
    const size_t sheetBoxes = std::max<size_t>(c.windows.size(), 1);
    for (size_t i = 0; i < sheetBoxes; ++i) messages->Expect(kSheets, IDOK, note);
    EXPECT_EQ(Reduce(engine), c.finishes ? kFinished : kFailed);
    EXPECT_EQ(result, c.finishes ? 3 : 5);
    EXPECT_EQ(SheetWindows(), c.windows);
    EXPECT_EQ(held, std::vector<bool>(sheetBoxes + 1, c.held));
    // The revision reaches the flash through the family's write only.
    const int writes = c.writeOpcode == kFlashWrite32 ? Count(kFlashWrite32) : Count(kVendorWrite, kFlashWritePage);
    EXPECT_EQ(writes > 0, c.finishes);
    EXPECT_EQ(FlashWrites(), writes);
    DWORD largest = 0;
    for (const WireCommand& w : WireLog::Get().Commands())
        if (!w.cdb.empty() && w.cdb[0] == kRead10) largest = std::max(largest, w.dataLength);
    EXPECT_LE(largest, c.transfer);
    if (!c.windows.empty()) {
        EXPECT_GT(largest, c.transfer / 2);
    }
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Lists, LineReductionCodes, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return "m" + std::to_string(info.param.code); });

// A sheet whose dark border changes from read to read, as sheets fed a
// little askew do: the page's border follows `bordersMm`, one per read.
class ShiftingSheet final : public emu::ImageSource {
public:
    explicit ShiftingSheet(std::vector<double> bordersMm) : m_borders(std::move(bordersMm)) {}
    std::unique_ptr<emu::PageRender> StartPage(const emu::ScanWindow& window,
                                               const emu::ScanConditions& conditions) override {
        if (window.windowId == 0) m_sheet.borderMm = m_borders[m_page++ % m_borders.size()];
        return ImageSource::StartPage(window, conditions);
    }
    void RenderLine(const emu::ScanWindow& window, std::uint32_t line, std::span<std::uint8_t> out) override {
        m_sheet.RenderLine(window, line, out);
    }

private:
    emu::ShadingSheetSource m_sheet;
    std::vector<double> m_borders;
    size_t m_page = 0;
};

struct Ranges {
    std::int32_t frontStart, frontEnd, backStart, backEnd;
    bool operator==(const Ranges&) const = default;
};
void PrintTo(const Ranges& r, std::ostream* os) {
    *os << "[" << r.frontStart << "," << r.frontEnd << ") [" << r.backStart << "," << r.backEnd << ")";
}

// With three reads the engine examines the columns white in all three: the
// narrowest sheet's range on both sides, neither the first read's nor the
// last one's.
TEST_F(LineReductionRoad, RangesAreTheIntersectionOfTheReads) {
    const auto rangesOf = [this](std::vector<double> borders, int reads) {
        Parameters("DpiMode=2\nReadCount=" + std::to_string(reads) + "\n");
        EXPECT_TRUE(Open(62, {}));
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<ShiftingSheet>(borders); });
        CSHRevise engine(62);
        ExpectPrompts(1);
        EXPECT_EQ(Reduce(engine), kFinished);
        return Ranges{engine.FrontStart, engine.FrontEnd, engine.BackStart, engine.BackEnd};
    };
    const Ranges narrow = rangesOf({12}, 1);
    const Ranges first = rangesOf({8}, 1);
    const Ranges last = rangesOf({4}, 1);
    ASSERT_LT(narrow.frontEnd - narrow.frontStart, first.frontEnd - first.frontStart);
    ASSERT_LT(narrow.backEnd - narrow.backStart, last.backEnd - last.backStart);
    EXPECT_EQ(rangesOf({8, 12, 4}, 3), narrow);
    ExpectReleased();
}

// A one-sided scanner revises its front only: reduced as one-sided, the
// same scanner read on both sides still shows its back streaks, no longer
// its front ones.
TEST_F(LineReductionRoad, OneSidedScannerRevisesTheFrontOnly) {
    for (int model : {41, 62}) {
        SCOPED_TRACE(model);
        Parameters("ReadCount=1\nDpiMode=2\n");
        ASSERT_TRUE(Open(model, Streaks()));
        info.SideID = 1;
        CSHRevise engine(model);
        ExpectPrompts(1);
        EXPECT_EQ(Reduce(engine), kFinished);
        EXPECT_EQ(engine.HasBackSide, 0);
        EXPECT_EQ(engine.FrontStreakPixels[0], PixelsAt(600));
        EXPECT_TRUE(engine.BackStreakPixels[0].empty());

        info.SideID = 2;
        CSHRevise both(model);
        ExpectPrompts(1);
        EXPECT_EQ(Reduce(both), kFinished);
        EXPECT_TRUE(both.FrontStreakPixels[0].empty());
        EXPECT_EQ(both.BackStreakPixels[0], PixelsAt(600));
        ExpectReleased();
    }
}

// The level-ratio revision. The default family revises the streak columns
// and leaves the others as they were (a row without a finding must not turn
// into the highest gain code: the next page would come out white). Code62
// writes its data back unrevised.
TEST_F(LineReductionRoad, RatioRevision) {
    Parameters("ReadCount=1\nReviceType=1\n");
    ASSERT_TRUE(Open(37, Streaks()));
    {
        CSHRevise engine(37);
        ExpectPrompts(1);
        EXPECT_EQ(Reduce(engine), kFinished);
        EXPECT_EQ(engine.FrontStreakPixels[1], PixelsAt(600));
    }
    CSHRevise again(37);
    ExpectPrompts(1);
    EXPECT_EQ(Reduce(again), kFinished);
    EXPECT_TRUE(again.FrontStreakPixels[1].empty());
    // The default family's engine keeps its lines after a finished run.
    ASSERT_EQ(again.FrontAverageBytes.size(), 3 * size_t{again.PixelCount});
    const emu::Rgb white = sheet->sheet;
    for (std::int32_t pixel : {1000, 3000}) {
        EXPECT_NEAR(again.FrontAverageBytes[3 * pixel], white.r, 1) << pixel;
        EXPECT_NEAR(again.FrontAverageBytes[3 * pixel + 1], white.g, 1) << pixel;
    }
    ExpectReleased();

    ASSERT_TRUE(Open(62, Streaks()));
    for (int run = 0; run < 2; ++run) {
        CSHRevise engine(62);
        ExpectPrompts(2);
        EXPECT_EQ(Reduce(engine), kFinished);
        EXPECT_GT(FlashWrites(), 0);
        EXPECT_EQ(engine.FrontStreakPixels[0], PixelsAt(600)) << "run " << run;
    }
    ExpectReleased();
}

// Flash where nothing was written reads 0xFF in every byte. The default
// family would start its revision from such a set and make it the user's:
// the run fails instead, and nothing is written.
TEST_F(LineReductionRoad, AnErasedShadingAreaIsNotRevised) {
    Parameters("ReadCount=1\n");
    ASSERT_TRUE(Open(37, Streaks()));
    scanner->Faults().ReplaceReplyOnPage(kVendorRead, kFlashReadPage,
                                         std::vector<std::uint8_t>(CShadingData::kImageSize, 0xFF), 1);
    CSHRevise engine(37);
    ExpectPrompts(1);
    EXPECT_EQ(Reduce(engine), kFailed);
    scanner->Faults().Clear();
    EXPECT_NE(result, 3);
    EXPECT_EQ(FlashWrites(), 0);
    ExpectReleased();
}

// Without a revision of its own (ReviceType 1) Code42 and Code62 write the
// user part back as the scanner held it: Code42 from image offset 0x60000
// in 8192-byte chunks, Code62 the 300-dpi part (0x40000 bytes from image
// offset 0xC0000) and then the 600-dpi part (0x80000 bytes from 0x100000).
TEST_F(LineReductionRoad, UnrevisedUserPartGoesBackWhereItWasRead) {
    struct Write {
        BYTE opcode;
        DWORD offset;  // in the image
        DWORD length;
    };
    std::vector<Write> chunks;
    for (DWORD k = 0; k < 48; ++k) chunks.push_back({kVendorWrite, 0x60000 + 8192 * k, 8192});
    const struct {
        int model;
        int passes;
        std::vector<Write> writes;
    } cases[] = {
        {42, 3, chunks},
        {62, 2, {{kFlashWrite32, 0xC0000, 0x40000}, {kFlashWrite32, 0x100000, 0x80000}}},
    };
    Parameters("ReadCount=1\nReviceType=1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(Open(c.model, Streaks()));
        const emu::ShadingFlashArea area = *emu::ShadingFlashAreaOf(c.model);
        // Code62 writes with 32-bit addresses from where the scanner maps its area.
        const DWORD base = c.model == 62 ? info.memoryMap[CShadingDataCode62::kMapAreaAddress] : area.offset;
        CSHRevise engine(c.model);
        ExpectPrompts(c.passes);
        EXPECT_EQ(Reduce(engine), kFinished);
        const std::vector<WireCommand> wire = WireLog::Get().Commands();
        std::vector<const WireCommand*> writes;
        for (const WireCommand& w : wire)
            if ((w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kFlashWritePage) ||
                (!w.cdb.empty() && w.cdb[0] == kFlashWrite32))
                writes.push_back(&w);
        ASSERT_EQ(writes.size(), c.writes.size());
        for (size_t i = 0; i < writes.size(); ++i) {
            const WireCommand& w = *writes[i];
            const Write& want = c.writes[i];
            SCOPED_TRACE(::testing::Message() << "write " << i);
            EXPECT_EQ(w.cdb[0], want.opcode);
            const DWORD address = w.cdb[0] == kFlashWrite32 ? be::Get32(w.cdb.data() + 3) : be::Get24(w.cdb.data() + 3);
            EXPECT_EQ(address, base + want.offset);
            ASSERT_EQ(w.dataOut.size(), want.length);
            std::vector<BYTE> held(want.length);
            emu::NewScannerFlashContent(c.model, area.offset + want.offset, held);
            EXPECT_TRUE(w.dataOut == held);
        }
        ExpectReleased();
    }
}

// A read of the pass that comes out wider than the first one has no room
// in the sums: the pass fails with a message instead of running past them.
// (The scanner is taken for another model once the shading data was read,
// so the next sheet is scanned through a wider window.)
TEST_F(LineReductionRoad, WiderLaterReadFailsThePass) {
    Parameters("ReadCount=2\nDpiMode=2\n");
    ASSERT_TRUE(Open(62, Streaks()));
    bool flashRead = false;
    bool switched = false;
    const auto arm = [&] {
        WireLog::Get().SetTamper([&](WireReply& reply) {
            const std::vector<BYTE>& cdb = reply.command.cdb;
            const bool isFlashRead =
                !cdb.empty() && (cdb[0] == kFlashRead32 ||
                                 (cdb[0] == kVendorRead && cdb.size() > 2 && cdb[2] == kFlashReadPage));
            flashRead = flashRead || isFlashRead;
            if (flashRead && !isFlashRead && !switched) {
                info.modelCode = 33;
                switched = true;
            }
        });
    };
    messages->Expect(kClean, IDOK).Expect(kSheets, IDOK).Expect("wider than the first read", IDOK);
    CSHRevise engine(62);
    EXPECT_EQ(Reduce(engine, arm), kFailed);
    WireLog::Get().SetTamper(nullptr);
    EXPECT_TRUE(switched);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(FlashWrites(), 0);
    EXPECT_TRUE(engine.FrontRevision.empty());
    EXPECT_EQ(messages->shown().back().type & 0xF0, MB_ICONSTOP);
    ExpectReleased();
}

// ---------------------------------------------------------------- an unmeasured last set

// A stretch of the flash the run wrote, from the area's address.
struct Span {
    DWORD offset;
    DWORD length;
    bool operator==(const Span&) const = default;
};
void PrintTo(const Span& s, std::ostream* os) { *os << std::hex << "{0x" << s.offset << ", 0x" << s.length << "}"; }

// Every flash write of the run, contiguous ones joined; `bytes` receives
// what was written at each offset below its size.
std::vector<Span> WrittenSpans(DWORD area, std::vector<BYTE>& bytes) {
    std::vector<Span> spans;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        Span s{};
        if (c.cdb.size() > 5 && c.cdb[0] == kVendorWrite && c.cdb[2] == kFlashWritePage)
            s = {be::Get24(c.cdb.data() + 3) - area, c.dataLength};
        else if (c.cdb.size() > 9 && c.cdb[0] == kFlashWrite32)
            s = {be::Get32(c.cdb.data() + 3) - area, be::Get24(c.cdb.data() + 7)};
        else
            continue;
        for (size_t i = 0; i < c.dataOut.size() && s.offset + i < bytes.size(); ++i) bytes[s.offset + i] = c.dataOut[i];
        if (!spans.empty() && spans.back().offset + spans.back().length == s.offset)
            spans.back().length += s.length;
        else
            spans.push_back(s);
    }
    return spans;
}

struct UnmeasuredCase {
    const char* name;
    int model;
    int passes;
    std::vector<Span> spans;  // the write, from the area's address
    WORD erased;              // the value of a set never measured
    Span erasedRun;           // a run of the unmeasured set in the write, all 0xFF (length 0: not looked at)
};

const UnmeasuredCase kUnmeasured[] = {
    // Code40: the user half (planes 2 and 3) in one write; the 600-dpi
    // front red run opens plane 3, 5184 values of 10 bits.
    {"m41_code40_600_unmeasured", 41, 2, {{0x20000, 0x20000}}, 0x3FF, {0x30000, 6912}},
    // Code42: the user half (planes 6-11) in pieces; the grey pass comes
    // last, its front grey words open plane 10, 5184 words.
    {"m42_code42_grey_unmeasured", 42, 3, {{0x60000, 0x60000}}, 0xFFFF, {0xA0000, 10368}},
    // Code62: the 300-dpi user plane, then the 600-dpi one right after it.
    {"m62_code62_600_unmeasured", 62, 2, {{0xC0000, 0xC0000}}, 0x3FF, {0, 0}},
};

void PrintTo(const UnmeasuredCase& c, std::ostream* os) { *os << c.name; }

class LineReductionUnmeasured : public LineReductionRoad, public ::testing::WithParamInterface<UnmeasuredCase> {
protected:
    // The user data as the revision reads it: `use` gets the 300-dpi front
    // red gains (the first pass revises them), the front and back arrays
    // by which the last pass tells a set never measured, and how many
    // entries of those count; with `write` the arrays go back to the flash.
    template <class Use>
    void WithUserSets(int model, bool write, Use use) {
        if (model == 41) {
            using C = CShadingDataCode40;
            C d;
            d.Init(&info);
            ASSERT_EQ(d.GetShadingData(), 1);
            area = d.GetAddress();
            use(d.ArrayOf(C::SideArray(C::USER_300_FRONT, C::RED)),
                std::vector<std::span<WORD>>{d.ArrayOf(C::SideArray(C::USER_600_FRONT, C::RED)),
                                             d.ArrayOf(C::SideArray(C::USER_600_BACK, C::RED))},
                C::kLine600);
            if (write) {
                EXPECT_EQ(d.PackForRevise(), 1);
                EXPECT_EQ(d.WriteShadingImage(), 1);
            }
            d.FreeBuffers();
        } else if (model == 42) {
            using C = CShadingDataCode42;
            C d;
            d.Init(&info);
            ASSERT_EQ(d.GetShadingData(), 1);
            area = d.GetAddress();
            use(d.ArrayOf(C::USER_300, C::FRONT, C::RED),
                std::vector<std::span<WORD>>{d.ArrayOf(C::USER_GREY, C::FRONT, C::GREY),
                                             d.ArrayOf(C::USER_GREY, C::BACK, C::GREY)},
                C::kPixels600);
            if (write) {
                EXPECT_EQ(d.PackForRevise(), 1);
                EXPECT_EQ(d.WriteShadingImage(), 1);
            }
            d.FreeBuffers();
        } else {
            using C = CShadingDataCode62;
            C d;
            d.Init(&info);
            ASSERT_EQ(d.GetShadingData(), 1);
            area = d.GetAddress();
            // The 600-dpi set's front and back red of both revision steps.
            use(d.ArrayOf(C::UserItem(1)),
                std::vector<std::span<WORD>>{d.ArrayOf(C::UserItem(30)), d.ArrayOf(C::UserItem(33)),
                                             d.ArrayOf(C::UserItem(46)), d.ArrayOf(C::UserItem(49))},
                size_t{5184});
            if (write) {
                EXPECT_EQ(d.PackForRevise(), 1);
                EXPECT_EQ(d.WriteShadingImage(), 1);
            }
            d.FreeBuffers();
        }
    }
    static size_t CountOf(std::span<const WORD> a, size_t entries, WORD value) {
        const auto used = a.first(std::min(a.size(), entries));
        return static_cast<size_t>(std::count(used.begin(), used.end(), value));
    }
    DWORD area = 0;
};

// The last pass finds its set never measured and revises nothing: the
// earlier passes' revision is still written, the unmeasured set goes back
// as it was, and the run reports the failure.
TEST_P(LineReductionUnmeasured, EarlierRevisionIsWrittenThenTheRunFails) {
    const UnmeasuredCase& c = GetParam();
    Parameters("ReadCount=1\n");
    ASSERT_TRUE(Open(c.model, Streaks()));
    // The scanner uses its user data, whose last set was never measured.
    ASSERT_EQ(SetShadingSource(info.hostAdapterId, info.targetId, 1), 1);
    WithUserSets(c.model, true, [&](std::span<WORD>, std::vector<std::span<WORD>> last, size_t entries) {
        for (std::span<WORD> a : last) std::fill_n(a.begin(), std::min(a.size(), entries), c.erased);
    });
    std::vector<WORD> before;
    WithUserSets(c.model, false, [&](std::span<WORD> first, std::vector<std::span<WORD>> last, size_t entries) {
        before.assign(first.begin(), first.end());
        for (std::span<WORD> a : last) ASSERT_EQ(CountOf(a, entries, c.erased), entries);
    });

    CSHRevise engine(c.model);
    ExpectPrompts(c.passes);
    EXPECT_EQ(Reduce(engine), kFailed);
    EXPECT_EQ(result, 5);
    std::vector<BYTE> written(0x200000, 0);
    EXPECT_EQ(WrittenSpans(area, written), c.spans);
    for (DWORD i = 0; i < c.erasedRun.length; ++i) {
        if (written[c.erasedRun.offset + i] == 0xFF) continue;
        ADD_FAILURE() << "byte 0x" << std::hex << c.erasedRun.offset + i << " of the unmeasured run";
        break;
    }
    ExpectReleased();

    // Read back: the streak pixels of the 300-dpi set revised, the last set
    // still never measured.
    WithUserSets(c.model, false, [&](std::span<WORD> first, std::vector<std::span<WORD>> last, size_t entries) {
        ASSERT_EQ(first.size(), before.size());
        for (const std::int32_t pixel : PixelsAt(300))
            EXPECT_NE(first[static_cast<size_t>(pixel)], before[static_cast<size_t>(pixel)]) << "pixel " << pixel;
        for (std::span<WORD> a : last) EXPECT_EQ(CountOf(a, entries, c.erased), entries);
    });
}

INSTANTIATE_TEST_SUITE_P(Families, LineReductionUnmeasured, ::testing::ValuesIn(kUnmeasured),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failures

struct FailureCase {
    const char* name;
    int model;
    std::string parameters;
    std::vector<std::pair<std::string, int>> boxes;  // text part, answer
    std::function<void(emu::FaultInjector&)> arm;
};

const FailureCase kFailures[] = {
    {"m37_clean_cancelled", 37, "", {{kClean, IDCANCEL}}, nullptr},
    {"m37_sheets_cancelled", 37, "", {{kClean, IDOK}, {kSheets, IDCANCEL}}, nullptr},
    {"m41_clean_cancelled", 41, "", {{kClean, IDCANCEL}}, nullptr},
    {"m62_second_sheets_cancelled", 62, "", {{kClean, IDOK}, {kSheets, IDOK}, {kSheets, IDCANCEL}}, nullptr},
    {"m37_dust_stops", 37, "DustDetectionStop=1\nMaxNoiseNumbe=2\n", {{kClean, IDOK}, {kSheets, IDOK}}, nullptr},
    {"m62_dust_stops", 62, "DustDetectionStop=1\nMaxNoiseNumbe=2\n", {{kClean, IDOK}, {kSheets, IDOK}}, nullptr},
    {"m42_dust_stops_in_the_last_pass", 42, "DustDetectionStop=1\nMaxNoiseNumbe=2\nDpiMode=3\n",
     {{kClean, IDOK}, {kSheets, IDOK}}, nullptr},
    {"m42_failed_scan", 42, "", {{kClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}},
     [](emu::FaultInjector& f) { f.CheckConditionOn(kScan, kHardwareError, 1); }},
    {"m37_failed_write", 37, "", {{kClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}},
     [](emu::FaultInjector& f) { f.CheckConditionOnPage(kVendorWrite, kFlashWritePage, kHardwareError, 1); }},
    {"m41_failed_write", 41, "DpiMode=2\n", {{kClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}},
     [](emu::FaultInjector& f) { f.CheckConditionOnPage(kVendorWrite, kFlashWritePage, kHardwareError, 1); }},
    {"m62_failed_write", 62, "DpiMode=2\n", {{kClean, IDOK}, {kSheets, IDOK}, {kHardwareErrorText, IDOK}},
     [](emu::FaultInjector& f) { f.CheckConditionOn(kFlashWrite32, kHardwareError, 1); }},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LineReductionFailures : public LineReductionRoad, public ::testing::WithParamInterface<FailureCase> {};

// Every failure ends with "Failed to adjust!", result 5 and the scanner
// released; the streaks are still there on the next run, so nothing revised
// reached the flash.
TEST_P(LineReductionFailures, WriteNothing) {
    const FailureCase& c = GetParam();
    Parameters("ReadCount=1\n" + c.parameters);
    ASSERT_TRUE(Open(c.model, Streaks()));
    if (c.arm) c.arm(scanner->Faults());
    for (const auto& [text, answer] : c.boxes) messages->Expect(text, answer);
    {
        CSHRevise engine(c.model);
        EXPECT_EQ(Reduce(engine), kFailed);
        EXPECT_EQ(result, 5);
        // What the pass held is given back.
        EXPECT_TRUE(engine.FrontRevision.empty());
        ExpectReleased();
    }
    scanner->Faults().Clear();
    Parameters("ReadCount=1\nDpiMode=2\n");
    CSHRevise again(c.model);
    ExpectPrompts(1);
    EXPECT_EQ(Reduce(again), kFinished);
    EXPECT_EQ(again.FrontStreakPixels[0], PixelsAt(600));
}

INSTANTIATE_TEST_SUITE_P(Failures, LineReductionFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace line_reduction_test
