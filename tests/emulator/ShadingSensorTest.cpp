// The emulated sensor against the shading data in its flash: a new
// scanner's pages are the source's, a gain code off by some per cent draws
// exactly one column that much off, dirt on the reference measured by a
// shading run brightens exactly its columns, the shading source picks the
// part, and the shading resolution and plane pages follow the last run.
#include "emulator/ShadingSensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PageImage.h"
#include "emulator/CommandPages.h"
#include "emulator/FlashArea.h"
#include "emulator/ShadingFlashContent.h"
#include "emulator/ShadingSheetSource.h"
#include "emulator/VendorPages.h"
#include "platform/BigEndian.h"
#include "support/TempDir.h"

namespace shading_sensor_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kInch = 1200;  // window units

// One emulated scanner, driven through its page handlers.
struct Scanner {
    explicit Scanner(int model, std::string stateFile = {})
        : profile(*emu::ModelProfile::FindByModelCode(model)), state(std::move(stateFile)) {
        runtime.scan.source = sheet;
    }

    // The first line of a page of `window` as the scanner sends it.
    Bytes ScanLine(const emu::ScanWindow& window) {
        runtime.scan.SetWindow(window);
        const emu::CommandRequest request;
        EXPECT_FALSE(emu::ScanCommand(context, request).checkCondition.has_value());
        Bytes line(window.SentBytesPerLine());
        const auto read = runtime.scan.ReadImage(window.windowId, line);
        EXPECT_EQ(read.delivered, line.size());
        while (runtime.scan.Scanning()) {  // the rest of the page
            Bytes rest(64 * 1024);
            if (runtime.scan.ReadImage(window.windowId, rest).endOfPage) break;
        }
        return line;
    }
    // The same line as the source paints it.
    Bytes Painted(const emu::ScanWindow& window) const {
        Bytes line(window.BytesPerLine());
        sheet->StartPage(window, emu::ScanConditions{profile.modelCode, {}})->RenderLine(0, line);
        return line;
    }
    void UseShadingSource(std::uint8_t part) { state.Set("shadingsource", {part, 0}); }

    Bytes Page(std::uint8_t code, std::uint32_t length, std::uint16_t argument = 0) {
        Bytes cdb = {0xE0, 0, code, 0, 0, 0, 0, 0, 0, 0};
        be::Put16(&cdb[4], argument);
        be::Put24(&cdb[6], length);
        Bytes reply(length, 0xEE);
        emu::VendorRequest request;
        request.opcode = 0xE0;
        request.code = code;
        request.cdb = cdb;
        request.length = length;
        request.reply = reply;
        const auto handler = emu::FindVendorPage(emu::DataDirection::In, code);
        const emu::PageResult result = handler(context, request);
        EXPECT_FALSE(result.checkCondition.has_value()) << std::hex << int{code};
        return reply;
    }

    const emu::ModelProfile& profile;
    emu::EmulatorState state;
    emu::StatusPage status;
    emu::DeviceRuntime runtime;
    emu::VendorContext context{profile, state, status, runtime};
    std::shared_ptr<emu::ShadingSheetSource> sheet = std::make_shared<emu::ShadingSheetSource>();
};

emu::ScanWindow Window(std::uint8_t side, std::uint16_t dpi, std::uint8_t bits, std::uint32_t width = 17 * kInch / 2) {
    return MakeWindow(side, dpi, width, kInch / 50, bits);
}

// ---- the red gain code of entry e of the front line, as the families store it

enum class Enc { Rgb10, Thirds10, Le16, Be16 };

struct RedLine {
    std::uint32_t offset;  // in the area
    Enc enc;
    std::uint32_t words;   // Thirds10: words of a third
};

struct Slot {
    std::uint32_t at;     // area offset of the word
    std::uint32_t size;
    std::uint32_t shift;
    std::uint32_t mask;
    bool big;
};

Slot SlotOf(const RedLine& line, std::uint32_t e) {
    switch (line.enc) {
    case Enc::Rgb10:
        return {line.offset + 4 * e, 4, 0, 0x3FF, false};
    case Enc::Thirds10:
        return {line.offset + 4 * (e % line.words), 4, 10 * (e / line.words), 0x3FF, false};
    case Enc::Le16:
        return {line.offset + 2 * e, 2, 0, 0xFFFF, false};
    case Enc::Be16:
        return {line.offset + 2 * e, 2, 0, 0xFFFF, true};
    }
    return {};
}

std::uint32_t AreaOffset(int model) { return emu::ShadingFlashAreaOf(model)->offset; }

std::uint32_t GetCode(const Scanner& s, const RedLine& line, std::uint32_t e) {
    const Slot slot = SlotOf(line, e);
    Bytes word(slot.size);
    EXPECT_TRUE(emu::ReadFlashArea(s.state, s.profile.modelCode, AreaOffset(s.profile.modelCode) + slot.at, word));
    std::uint32_t w = 0;
    for (std::uint32_t b = 0; b < slot.size; ++b) w |= std::uint32_t{word[b]} << 8 * (slot.big ? slot.size - 1 - b : b);
    return (w >> slot.shift) & slot.mask;
}

void PutCode(Scanner& s, const RedLine& line, std::uint32_t e, std::uint32_t code) {
    const Slot slot = SlotOf(line, e);
    Bytes word(slot.size);
    const std::uint32_t at = AreaOffset(s.profile.modelCode) + slot.at;
    ASSERT_TRUE(emu::ReadFlashArea(s.state, s.profile.modelCode, at, word));
    std::uint32_t w = 0;
    for (std::uint32_t b = 0; b < slot.size; ++b) w |= std::uint32_t{word[b]} << 8 * (slot.big ? slot.size - 1 - b : b);
    w = (w & ~(slot.mask << slot.shift)) | (code << slot.shift);
    for (std::uint32_t b = 0; b < slot.size; ++b)
        word[b] = static_cast<std::uint8_t>(w >> 8 * (slot.big ? slot.size - 1 - b : b));
    ASSERT_TRUE(emu::WriteFlashArea(s.state, s.profile.modelCode, at, word));
}

// The front red line a window of `dpi` reads, in the factory or user part,
// and the entry of its pixel x.
struct Family {
    const char* name;
    int model;
    bool wide;
    RedLine factory300, factory600, user300, user600;
    std::uint32_t Entry(std::uint16_t dpi, std::uint32_t x) const {
        if (model == 37) return 24 + x * 600 / dpi;  // one 600-dpi line
        return x;
    }
    const RedLine& Line(bool user, std::uint16_t dpi) const {
        if (user) return dpi <= 300 ? user300 : user600;
        return dpi <= 300 ? factory300 : factory600;
    }
};

const Family kFamilies[] = {
    // packed default layout: front gain entries 0-4095 at half offset 0x8000
    {"37", 37, false, {0x08000, Enc::Rgb10, 0}, {0x08000, Enc::Rgb10, 0}, {0x28000, Enc::Rgb10, 0},
     {0x28000, Enc::Rgb10, 0}},
    // planes factory 300, 600, user 300, 600; front red first
    {"41", 41, false, {0x00000, Enc::Thirds10, 864}, {0x10000, Enc::Thirds10, 1728},
     {0x20000, Enc::Thirds10, 864}, {0x30000, Enc::Thirds10, 1728}},
    // planes colour 600 front, back, colour 300 front, back, grey; user from plane 6
    {"42", 42, true, {0x20000, Enc::Le16, 0}, {0x00000, Enc::Le16, 0}, {0x80000, Enc::Le16, 0},
     {0x60000, Enc::Le16, 0}},
    // parts of a 300-dpi and a 600-dpi plane; group 1 front red first
    {"62", 62, false, {0x00000, Enc::Be16, 0}, {0x40000, Enc::Be16, 0}, {0xC0000, Enc::Be16, 0},
     {0x100000, Enc::Be16, 0}},
};

// A code that makes the column's white coefficient `percent` lower.
std::uint32_t Darker(const Family& f, std::uint32_t code, double percent) {
    if (f.wide) return static_cast<std::uint32_t>(std::lround(code / (1 - percent / 100)));
    return static_cast<std::uint32_t>(std::lround((code + 512) / (1 - percent / 100))) - 512;
}
double Ratio(const Family& f, std::uint32_t held, std::uint32_t altered) {
    return f.wide ? double(altered) / held : double(altered + 512) / (held + 512);
}

// Every byte of `line` equals `painted` but those listed.
void ExpectSameBut(const Bytes& line, const Bytes& painted, const std::vector<std::size_t>& except) {
    ASSERT_EQ(line.size(), painted.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (std::find(except.begin(), except.end(), i) != except.end()) continue;
        ASSERT_EQ(line[i], painted[i]) << "byte " << i;
    }
}

TEST(ShadingSensor, ANewScannersPagesAreWhatTheSourcePaints) {
    for (int model : {5, 37, 41, 42, 45, 47, 57, 62, 84}) {
        for (std::uint8_t part : {0, 1}) {
            Scanner s(model);
            s.UseShadingSource(part);
            // Its shading area written back as it was: the codes are read, not skipped.
            const auto area = emu::ShadingFlashAreaOf(model);
            Bytes bytes(area->size);
            ASSERT_TRUE(emu::ReadFlashArea(s.state, model, area->offset, bytes));
            ASSERT_TRUE(emu::WriteFlashArea(s.state, model, area->offset, bytes));
            // Colour and grey, both sides, both sets, and a window wider than any line.
            for (const emu::ScanWindow& w : {Window(0x00, 300, 24), Window(0x80, 600, 24), Window(0x00, 600, 8),
                                             Window(0x80, 200, 8), Window(0x00, 600, 24, 14 * kInch)}) {
                SCOPED_TRACE(testing::Message() << model << " part " << int{part} << " at " << w.xResolution
                                                << " dpi, " << int{w.bitsPerPixel} << " bits");
                EXPECT_EQ(s.ScanLine(w), s.Painted(w));
            }
        }
    }
}

TEST(ShadingSensor, AGainCodeOffByPercentShowsAtExactlyItsPixel) {
    constexpr double kPercent = 5;
    for (const Family& f : kFamilies) {
        for (std::uint16_t dpi : {300, 600}) {
            for (bool user : {false, true}) {
                SCOPED_TRACE(testing::Message() << f.name << " at " << dpi << " dpi, user " << user);
                Scanner s(f.model);
                s.UseShadingSource(user ? 1 : 0);
                const std::uint32_t x = dpi == 600 ? 1201 : 603;
                const std::uint32_t e = f.Entry(dpi, x);
                const RedLine& line = f.Line(user, dpi);
                const std::uint32_t held = GetCode(s, line, e);
                const std::uint32_t altered = Darker(f, held, kPercent);
                PutCode(s, line, e, altered);
                ASSERT_EQ(GetCode(s, line, e), altered);

                const emu::ScanWindow w = Window(0x00, dpi, 24);
                const Bytes painted = s.Painted(w);
                const Bytes scanned = s.ScanLine(w);
                const double expected = painted[3 * x] * Ratio(f, held, altered);
                EXPECT_NEAR(scanned[3 * x], expected, 1.0);
                EXPECT_GT(scanned[3 * x], painted[3 * x] + 8);  // about 5 % of the sheet's 236
                ExpectSameBut(scanned, painted, {3 * x});

                // The other part does not come into it, nor does the back.
                s.UseShadingSource(user ? 0 : 1);
                EXPECT_EQ(s.ScanLine(w), painted);
                EXPECT_EQ(s.ScanLine(Window(0x80, dpi, 24)), s.Painted(Window(0x80, dpi, 24)));
            }
        }
    }
}

TEST(ShadingSensor, ACodeBelowTheCleanOneDarkensAndAnErasedCodeSaturates) {
    Scanner s(62);
    const Family& f = kFamilies[3];
    const std::uint32_t x = 2000;
    const std::uint32_t held = GetCode(s, f.user600, x);
    PutCode(s, f.user600, x, 0);             // the whitest code: the column darkens
    PutCode(s, f.user600, x + 1, 0x3FF);     // the strongest gain: clipped at 255
    const emu::ScanWindow w = Window(0x00, 600, 24);
    const Bytes painted = s.Painted(w);
    const Bytes scanned = s.ScanLine(w);
    EXPECT_NEAR(scanned[3 * x], painted[3 * x] * 512.0 / (held + 512), 1.0);
    EXPECT_EQ(scanned[3 * (x + 1)], 255);
    ExpectSameBut(scanned, painted, {3 * x, 3 * (x + 1)});
}

TEST(ShadingSensor, ReferenceDustMeasuredByARunBrightensExactlyItsColumns) {
    constexpr double kPercent = 6;
    constexpr int kColumn = 1400, kWidth = 3;
    struct Case {
        int model;
        std::uint8_t option;  // all sets
    };
    for (const Case& c : {Case{37, 0}, Case{41, 0}, Case{41, 1}, Case{42, 7}, Case{62, 3}, Case{84, 3}}) {
        SCOPED_TRACE(testing::Message() << c.model << " option " << int{c.option});
        TempDir dir;
        const std::string file = (dir.path() / "state").string();
        {
            Scanner s(c.model, file);
            s.runtime.shadingSensor.referenceDust = {{0, kColumn, kWidth, kPercent}};
            emu::ShadingRunFinished(s.context, 0x80, c.option);
        }
        // The codes are in the flash: a scanner started anew from its state file scans them.
        Scanner s(c.model, file);
        const std::uint16_t dpi = c.model == 41 && c.option == 0 ? 300 : 600;
        const emu::ScanWindow w = Window(0x00, dpi, 24);
        const Bytes painted = s.Painted(w);
        const Bytes scanned = s.ScanLine(w);
        std::vector<std::size_t> dusty;
        for (int col = kColumn; col < kColumn + kWidth; ++col) {
            if (dpi == 300 && c.model == 37 && col % 2 != 0) continue;  // that line has every second element
            const std::uint32_t x = static_cast<std::uint32_t>(col) * dpi / 600;
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::size_t at = 3 * x + k;
                if (std::find(dusty.begin(), dusty.end(), at) != dusty.end()) continue;
                dusty.push_back(at);
                EXPECT_NEAR(scanned[at], painted[at] / (1 - kPercent / 100), 1.5) << "column " << col;
            }
        }
        ExpectSameBut(scanned, painted, dusty);
        EXPECT_EQ(s.ScanLine(Window(0x80, dpi, 24)), s.Painted(Window(0x80, dpi, 24)));

        // Cleaned and measured again: the columns are gone.
        s.runtime.shadingSensor.referenceDust.clear();
        emu::ShadingRunFinished(s.context, 0x80, c.option);
        EXPECT_EQ(s.ScanLine(w), painted);
    }
}

TEST(ShadingSensor, ARunRewritesOnlyTheSetsItsOptionNames) {
    constexpr int kColumn = 800;
    struct Case {
        int model;
        std::uint8_t option;
        bool dust300, dust600;
    };
    const Case kCases[] = {
        {41, 0x00, true, false},  {41, 0x01, false, true},  {42, 0x01, true, false}, {42, 0x06, false, true},
        {62, 0x01, true, false},  {62, 0x02, false, true},  {62, 0x00, true, true},  {45, 0x02, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.model << " option " << int{c.option});
        Scanner s(c.model);
        s.runtime.shadingSensor.referenceDust = {{-1, kColumn, 1, 8}};
        emu::ShadingRunFinished(s.context, 0x80, c.option);
        for (std::uint16_t dpi : {300, 600}) {
            const emu::ScanWindow w = Window(0x00, dpi, 24);
            const std::uint32_t x = kColumn * dpi / 600;
            const bool dust = dpi == 300 ? c.dust300 : c.dust600;
            EXPECT_EQ(s.ScanLine(w)[3 * x] > s.Painted(w)[3 * x] + 10, dust) << dpi << " dpi";
        }
        EXPECT_EQ(s.Page(0xBF, 2)[0], c.dust600 ? 1 : 0);
    }
}

TEST(ShadingSensor, TheShadingSourceChoosesThePartARunWritesAndScansRead) {
    constexpr int kColumn = 1000;
    Scanner s(62);
    s.UseShadingSource(0);
    s.runtime.shadingSensor.referenceDust = {{0, kColumn, 1, 6}};
    emu::ShadingRunFinished(s.context, 0x80, 0x03);
    const emu::ScanWindow w = Window(0x00, 600, 24);
    const Bytes painted = s.Painted(w);
    EXPECT_GT(s.ScanLine(w)[3 * kColumn], painted[3 * kColumn] + 8);
    s.UseShadingSource(1);  // the user part was left as it was
    EXPECT_EQ(s.ScanLine(w), painted);
}

TEST(ShadingSensor, FamiliesOfUnknownCodesKeepTheirDataAfterARun) {
    for (int model : {54, 55, 57}) {
        Scanner s(model);
        const auto area = emu::ShadingFlashAreaOf(model);
        Bytes before(area->size), after(area->size);
        ASSERT_TRUE(emu::ReadFlashArea(s.state, model, area->offset, before));
        s.runtime.shadingSensor.referenceDust = {{-1, 500, 4, 10}};
        emu::ShadingRunFinished(s.context, 0x80, 0x03);
        ASSERT_TRUE(emu::ReadFlashArea(s.state, model, area->offset, after));
        EXPECT_EQ(after, before) << model;
    }
}

TEST(ShadingSensor, ResolutionAndPlanePagesFollowThePlatenRun) {
    constexpr int kColumn = 1000;
    constexpr double kPercent = 10;
    Scanner s(47);
    EXPECT_EQ(s.Page(0xBF, 2), (Bytes{1, 0}));  // a new scanner holds 600-dpi lines
    s.runtime.shadingSensor.referenceDust = {{0, kColumn, 2, kPercent}};

    struct Case {
        std::uint8_t option;  // StartShadingRun1 with 0x85: resolution | 0x0C
        std::uint8_t resolution;
        std::uint32_t pixels;
    };
    for (const Case& c : {Case{0x0D, 0, 2592}, Case{0x0E, 1, 5184}}) {
        SCOPED_TRACE(c.pixels);
        emu::ShadingRunFinished(s.context, 0x85, c.option);
        EXPECT_EQ(s.Page(0xBF, 2)[0], c.resolution);
        const std::uint16_t high = c.resolution != 0 ? 0x8000 : 0;
        const Bytes front = s.Page(0xBE, 4 * c.pixels, high);
        const Bytes back = s.Page(0xBE, 4 * c.pixels, high | 0x4000);
        const std::uint32_t first = kColumn * c.pixels / 5184;
        const std::uint32_t last = (kColumn + 1) * c.pixels / 5184;
        for (std::uint32_t plane = 0; plane < 3; ++plane) {
            const std::uint8_t* f = front.data() + plane * c.pixels;
            const std::uint8_t* b = back.data() + plane * c.pixels;
            for (std::uint32_t x = 0; x < c.pixels; ++x) {
                ASSERT_GE(f[x], 150) << plane << ' ' << x;
                const bool dusty = x >= first && x <= last;
                // Smooth along the line but at the dust; the back is clean.
                if (x == 0) continue;
                if (!dusty && !(x - 1 >= first && x - 1 <= last)) {
                    ASSERT_LE(std::abs(f[x] - f[x - 1]), 1);
                }
                ASSERT_LE(std::abs(b[x] - b[x - 1]), 1);
            }
            for (std::uint32_t x = first; x <= last; ++x)
                EXPECT_NEAR(f[x], f[first - 2] * (1 - kPercent / 100), 2.0) << plane << ' ' << x;
        }
        // The fourth plane: one dark level.
        const auto fourth = front.begin() + 3 * c.pixels;
        EXPECT_EQ(static_cast<std::uint32_t>(std::count(fourth, front.end(), *fourth)), c.pixels);
        EXPECT_LT(front[3 * c.pixels], 64);
    }
}

// A scanner from the factory holds its factory shading's lines, whatever
// sheet the source paints: the sensor's white, lower toward the line's
// start, not the source's flat plane; a clean run measures the same lines.
TEST(ShadingSensor, BeforeAnyRunThePlaneReadAnswersWithTheFactoryLines) {
    struct Case {
        int model;
        std::uint16_t argument;  // 0x8000 600 dpi, 0x4000 back
        std::uint32_t pixels;
    };
    for (const Case& c : {Case{47, 0x0000, 2592}, Case{47, 0xC000, 5184}, Case{84, 0x8000, 5184},
                          Case{84, 0x4000, 2592}}) {
        SCOPED_TRACE(testing::Message() << c.model << " argument " << std::hex << c.argument);
        Scanner s(c.model);
        const Bytes before = s.Page(0xBE, 4 * c.pixels, c.argument);
        for (std::uint32_t plane = 0; plane < 3; ++plane) {
            const std::uint8_t* p = before.data() + plane * c.pixels;
            for (std::uint32_t x = 0; x < c.pixels; ++x) {
                ASSERT_GE(p[x], 150) << plane << ' ' << x;
                ASSERT_LT(p[x], 255) << plane << ' ' << x;
                if (x != 0) {
                    ASSERT_LE(std::abs(p[x] - p[x - 1]), 1) << plane << ' ' << x;
                }
            }
            EXPECT_GT(*std::max_element(p, p + c.pixels), p[0] + 20) << "lower toward the line's start";
        }
        EXPECT_NE(Bytes(before.begin(), before.begin() + c.pixels),
                  Bytes(before.begin() + 2 * c.pixels, before.begin() + 3 * c.pixels))
            << "red and blue differ";

        emu::ShadingRunFinished(s.context, 0x85, 0x03);
        EXPECT_EQ(s.Page(0xBE, 4 * c.pixels, c.argument), before);
    }
}

}  // namespace

}  // namespace shading_sensor_test
