// The sensor lines an emulated scanner shows in its line-read modes, taken
// through the program's own line and focus profile objects the way the CIS
// focus view takes them: the model's active line, dark beyond, a level that
// follows the gain written for the side, resolution and paper path, and a
// focus peak that moves from line to line and repeats on a new scanner.
// Also the console's line cycle and the sleep timers the view sets aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CFocusProfiles.h"
#include "device/model/CLineProfiles.h"
#include "device/model/CSleepTimers.h"
#include "emulator/SensorLineProfiles.h"

namespace sensor_line_profiles_test {
namespace {

using Samples = std::vector<unsigned>;

// How the view reads a model's lines: the 8-bit focus lines, or the line
// profiles of all colours in 8 or 16 bits.
enum class Reader { Focus, Line8, Line16 };

// The line mode the view selects; the options reach the scanner only for
// the models whose view offers them.
struct LineSetup {
    // Tests name only the fields they change, as in {.resolution = 0, .paperSource = 1}.
    // Designated initialisers must follow declaration order, so reordering these fields breaks the
    // case tables. The defaults match the figures in kModels, whose active lengths are for 600
    // dpi.
    int resolution = 1;  // 0 300 dpi, 1 600 dpi
    int colourMode = 0;  // 0 colour, 1 grey
    int background = 1;  // 0 black, 1 white
    int paperSource = 0;  // 0 ADF, 1 flatbed
};

struct ModelCase {
    const char* name;
    int model;
    Reader reader;
    bool options;  // the line mode carries resolution, colour, background, path
    std::size_t active;  // at 600 dpi
};

// Tests pick rows by index, kModels[5] being the 16-bit line for example, so a new row goes at the
// end, or the indices below have to move with it. Model 17 has two rows because its focus and
// image lines differ in length.
const ModelCase kModels[] = {
    {"focus line, 14", 14, Reader::Focus, false, 5360},
    {"focus line, other", 27, Reader::Focus, false, 7120},
    {"focus-switch model, focus", 17, Reader::Focus, false, 5262},
    {"focus-switch model, image", 17, Reader::Line8, false, 5616},
    {"group A", 37, Reader::Line8, false, 5400},
    {"16-bit line", 42, Reader::Line16, true, 5184},
    {"narrow line", 47, Reader::Line8, true, 5184},
    {"group M", 55, Reader::Line8, true, 7488},
    {"paper-path gains", 62, Reader::Line8, true, 5184},
};

unsigned FullScale(Reader reader) { return reader == Reader::Line16 ? 65535 : 255; }

// The documented level: a bar period averages 60 % of the white level,
// which is 75 % of full scale at gain 128, by colour (grey 95 %), 97 % on the
// back.
double ExpectedMean(Reader reader, int gain, int side, int colour, bool grey = false) {
    static constexpr double kColour[3] = {1.0, 0.95, 0.90};
    // Example for 8 bits, front, colour 0 at gain 128: white is 255 * 0.75 = 191.25 and the mean
    // 0.6 * 191.25 = 114.75. The formula is linear and knows no clipping, so it holds only while
    // white stays below full scale; at gain 255 it would give about 381.
    double white = FullScale(reader) * 0.75 * gain / 128.0 * (grey ? 0.95 : kColour[colour]);
    if (side == 1) white *= 0.97;
    return 0.6 * white;
}

// The caller keeps first + count within the line and count above zero. The 0.0 start value makes
// the sum a double, so fractions survive the division.
double Mean(const Samples& s, std::size_t first, std::size_t count) {
    return std::accumulate(s.begin() + first, s.begin() + first + count, 0.0) / count;
}

// Where the bars are sharpest: the middle of the 64-sample window with the
// largest spread.
std::size_t MeasuredPeak(const Samples& s, std::size_t active) {
    std::size_t best = 0;
    unsigned bestSpread = 0;
    // Starting at 128 keeps the strip at the head of the line out of the search, and a 64-sample
    // window spans eight bar periods of 8 samples. Steps of 16 set the precision of the result.
    // The strict comparison below keeps the first of equal windows, and a line without any spread
    // yields 0.
    for (std::size_t at = 128; at + 64 <= active; at += 16) {
        const auto [lo, hi] = std::minmax_element(s.begin() + at, s.begin() + at + 64);
        if (*hi - *lo > bestSpread) {
            bestSpread = *hi - *lo;
            best = at + 32;
        }
    }
    return best;
}

class SensorLineRoad : public ModelRoad {
protected:
    std::shared_ptr<emu::ScannerEmulator> Open(const ModelCase& c) {
        // Clears what the previous model left behind, since tests open several models in turn with
        // the same m_info. A failed open is recorded here without ending the test; the caller
        // checks the returned pointer and skips the model or stops.
        m_info = CScannerInfo();
        auto scanner = OpenProfile(c.model, m_info);
        EXPECT_TRUE(scanner) << "model " << c.model;
        return scanner;
    }
    // START's line mode, as the view sends it.
    bool Start(const ModelCase& c, const LineSetup& setup = {}) {
        CLineProfiles lines(&m_info);
        // Without options the setup is dropped and zeros are sent, so a LineSetup has an effect
        // only for rows whose options flag is true.
        if (!c.options) return lines.SelectLineMode(1, 0, 0, 0, 0, 0, 0) == 1;
        return lines.SelectLineMode(1, 0, 0, setup.resolution, setup.colourMode, setup.background,
                                    setup.paperSource) == 1;
    }
    bool Stop() { return CLineProfiles(&m_info).SelectLineMode(0, 0, 0, 0, 0, 0, 0) == 1; }
    bool WriteGains(const std::array<BYTE, 12>& block) {
        return WriteGainLevels(m_info.hostAdapterId, m_info.targetId, block.data()) == 1;
    }
    // Fills all twelve bytes alike, so the level does not depend on which byte a model takes for a
    // side, colour, resolution or path. The test of the single bytes uses WriteGains with distinct
    // values instead.
    bool WriteGain(int gain) {
        std::array<BYTE, 12> block;
        block.fill(static_cast<BYTE>(gain));
        return WriteGains(block);
    }
    // One tick's lines: [side][colour]; the focus lines fill colour 0 only.
    std::array<std::array<Samples, 3>, 2> Tick(Reader reader) {
        std::array<std::array<Samples, 3>, 2> out;
        if (reader == Reader::Focus) {
            CFocusProfiles focus(&m_info);
            // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value
            // and do not compile in a function that returns one. After a failed read the lines are
            // still copied, so later checks may fail as well.
            EXPECT_EQ(focus.Read(), 1);
            out[0][0].assign(focus.front.begin(), focus.front.end());
            out[1][0].assign(focus.back.begin(), focus.back.end());
            return out;
        }
        CLineProfiles lines(&m_info);
        EXPECT_EQ(lines.Read(FALSE, reader == Reader::Line16 ? TRUE : FALSE), 1);
        for (int side : {0, 1})
            for (int colour : {0, 1, 2}) {
                const auto& p = lines.Profile(side == 0, colour);
                out[side][colour].assign(p.begin(), p.end());
            }
        return out;
    }

    CScannerInfo m_info;
};

TEST_F(SensorLineRoad, TheActiveLineIsLitBeyondItDarkAndTheLevelFollowsTheGain) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.name);
        auto scanner = Open(c);
        if (!scanner) continue;
        ASSERT_TRUE(Start(c));
        const unsigned full = FullScale(c.reader);
        // A whole number of bar periods, clear of the strip's picture.
        const std::size_t count = (c.active - 400) / 8 * 8;
        std::array<double, 2> meanAt64{};
        // The order matters: the pass at 64 stores the mean that the pass at 128 divides by. White
        // is 37.5 % of full scale at 64, 75 % at 128, and about 149 % at 255, which is why only
        // the last may touch full scale.
        for (int gain : {64, 128, 255}) {
            SCOPED_TRACE(gain);
            ASSERT_TRUE(WriteGain(gain));
            const auto lines = Tick(c.reader);
            for (int side : {0, 1}) {
                const Samples& s = lines[side][0];
                EXPECT_TRUE(std::all_of(s.begin() + c.active, s.end(), [](unsigned v) { return v == 0; }))
                    << "side " << side;
                // The first 100 samples belong to the strip and may be dark, so the check for
                // light starts after them.
                EXPECT_GT(*std::min_element(s.begin() + 100, s.begin() + c.active), 0u) << "side " << side;
                const bool clipped = std::count(s.begin(), s.end(), full) > 0;
                EXPECT_EQ(clipped, gain == 255) << "side " << side;
                if (gain == 64) {
                    // Starting at 200 with active - 400 samples leaves 200 out at either end. For
                    // 5262 active samples the count is 4862 rounded down to 4856, which is 607
                    // whole periods, so no partial bar shifts the mean.
                    meanAt64[side] = Mean(s, 200, count);
                    const double expected = ExpectedMean(c.reader, 64, side, 0);
                    // The tolerance is 1.5 % plus half a step for rounding. In 8 bits at gain 64
                    // the front mean is about 57.4, so the allowance is roughly 1.4.
                    EXPECT_NEAR(meanAt64[side], expected, 0.015 * expected + 0.5) << "side " << side;
                }
                if (gain == 128) {
                    // Doubling the gain has to double the mean. The ratio is taken against the
                    // measured value, so an error in the documented level does not hide a wrong
                    // slope.
                    EXPECT_NEAR(Mean(s, 200, count) / meanAt64[side], 2.0, 0.03) << "side " << side;
                }
            }
        }
    }
}

TEST_F(SensorLineRoad, EachSideResolutionAndPathFollowsItsOwnGainByte) {
    struct Case {
        const char* name;
        ModelCase model;
        LineSetup setup;
        int side, colour;
        int byte;  // of the gain block
    };
    const ModelCase k37 = kModels[4], k42 = kModels[5], k62 = kModels[8], k17 = kModels[2];
    const Case cases[] = {
        {"per colour, front blue", k37, {}, 0, 2, 4},
        {"per colour, back green", k37, {}, 1, 1, 3},
        {"per side, front", k42, {}, 0, 0, 0},
        {"per side, back", k42, {}, 1, 0, 4},
        {"per side, focus back", k17, {}, 1, 0, 4},
        {"front 600 dpi", k62, {}, 0, 0, 1},
        {"front 300 dpi", k62, {.resolution = 0}, 0, 0, 0},
        {"back 300 dpi", k62, {.resolution = 0}, 1, 0, 4},
        {"back 600 dpi", k62, {}, 1, 0, 5},
        {"flatbed 600 dpi", k62, {.paperSource = 1}, 0, 0, 9},
        {"flatbed 300 dpi", k62, {.resolution = 0, .paperSource = 1}, 0, 0, 8},
    };
    std::array<BYTE, 12> block;
    // Every byte gets its own value, from 40 in byte 0 to 128 in byte 11, so the measured level
    // tells which byte was used. Staying at or below 128 also keeps the bars from clipping.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(40 + 8 * i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Open(c.model)) continue;
        ASSERT_TRUE(Start(c.model, c.setup));
        ASSERT_TRUE(WriteGains(block));
        const Samples s = Tick(c.model.reader)[c.side][c.colour];
        // The table holds 600 dpi lengths; at 300 dpi the line is half as long, 2592 for 5184.
        // Averaging over the full length would take in the dark samples beyond it.
        const std::size_t active = c.setup.resolution == 0 ? c.model.active / 2 : c.model.active;
        // The expected mean for one step of gain; dividing the measured mean by it gives back the
        // gain. In 8 bits on the front it is about 0.896, so a mean of 43 means gain 48, byte 1.
        // The tolerance of 1.5 is well under the spacing of 8, so a neighbouring byte cannot pass.
        const double perGain = ExpectedMean(c.model.reader, 1, c.side, c.colour);
        EXPECT_NEAR(Mean(s, 200, (active - 400) / 8 * 8) / perGain, 40 + 8 * c.byte, 1.5);
    }
}

TEST_F(SensorLineRoad, TheLineModeSetsLengthColourAndBackground) {
    struct Case {
        const char* name;
        ModelCase model;
        LineSetup setup;
        std::size_t active;
        double level;  // of the white level in colour
        bool grey;
    };
    const ModelCase k42 = kModels[5], k55 = kModels[7], k62 = kModels[8];
    const Case cases[] = {
        {"300 dpi halves the line", k42, {.resolution = 0}, 2592, 1.0, false},
        {"300 dpi halves the wide line", k62, {.resolution = 0}, 2592, 1.0, false},
        {"grey: one level in every colour", k42, {.colourMode = 1}, 5184, 1.0, true},
        {"black background", k62, {.background = 0}, 5184, 0.08, false},
        {"black background not carried by the mode", k55, {.background = 0}, 7488, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Open(c.model)) continue;
        ASSERT_TRUE(Start(c.model, c.setup));
        // Gain 128 keeps white at 75 % of full scale, so the expected levels are not cut off by
        // clipping.
        ASSERT_TRUE(WriteGain(128));
        const auto lines = Tick(c.model.reader);
        const std::size_t count = (c.active - 400) / 8 * 8;
        for (int colour : {0, 1, 2}) {
            const Samples& s = lines[0][colour];
            SCOPED_TRACE(colour);
            // Together with the next check this pins the length exactly: the last active sample is
            // lit and the one after it is already dark.
            EXPECT_GT(s[c.active - 1], 0u);
            EXPECT_TRUE(std::all_of(s.begin() + c.active, s.end(), [](unsigned v) { return v == 0; }));
            const double expected = c.level * ExpectedMean(c.model.reader, 128, 0, colour, c.grey);
            // The extra 1 matters for the dark case: 0.08 * 114.75 is about 9.2, where 2 % alone
            // would be finer than an 8-bit step.
            EXPECT_NEAR(Mean(s, 200, count), expected, 0.02 * expected + 1);
            if (c.grey) {
                // Grey has to give identical samples in each colour, not just equal means. For
                // colour 0 this compares the line with itself.
                EXPECT_EQ(s, lines[0][0]);
            }
        }
    }
}

TEST_F(SensorLineRoad, TheFocusPeakMovesFromTickToTickAndANewScannerRepeatsIt) {
    // One model read through the focus lines and one through the 16-bit line profiles, so both
    // read paths are covered.
    for (const ModelCase& c : {kModels[1], kModels[5]}) {
        SCOPED_TRACE(c.name);
        auto scanner = Open(c);
        if (!scanner) continue;
        ASSERT_TRUE(Start(c));
        std::vector<Samples> fronts;
        std::vector<std::size_t> peaks;
        for (int tick = 0; tick < 25; ++tick) {
            const auto lines = Tick(c.reader);
            fronts.push_back(lines[0][0]);
            peaks.push_back(MeasuredPeak(lines[0][0], c.active));
            // The peak the scanner drew the line with.
            emu::SensorLineRead read{.modelCode = c.model, .side = 0, .wide = c.reader == Reader::Line16};
            std::size_t drawn = 0;
            // Asked after the read and before the next tick, because the peak moves on from line
            // to line. The measured peak may differ by 4 % of the line, about 207 samples of 5184,
            // as the window search is coarse.
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { drawn = r.sensorLines.FocusPeak(read); });
            EXPECT_NEAR(static_cast<double>(peaks.back()), static_cast<double>(drawn), 0.04 * c.active)
                << "tick " << tick;
            if (tick > 0) {
                EXPECT_NE(fronts[tick], fronts[tick - 1]) << "tick " << tick;
            }
        }
        // A quarter of the drift carries the peak a third of the line on.
        EXPECT_GT(std::max(peaks.front(), peaks.back()) - std::min(peaks.front(), peaks.back()), c.active / 4);

        // Opening again gives a new scanner whose drift starts over, so its first ticks must equal
        // the first lines recorded above, sample for sample.
        scanner = Open(c);
        if (!scanner) continue;
        ASSERT_TRUE(Start(c));
        for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(Tick(c.reader)[0][0], fronts[tick]) << "tick " << tick;
    }
}

TEST_F(SensorLineRoad, TheStripStaysAndTheFixedPatternReturnsAfterStop) {
    const ModelCase& c = kModels[5];
    auto scanner = Open(c);
    ASSERT_TRUE(scanner);
    // Set before the first read, so that the lines before, during and after the line mode are all
    // drawn with the same value and can be compared exactly.
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.whiteReference.frontReferenceEnd = 30; });
    const Samples before = Tick(c.reader)[0][0];
    ASSERT_TRUE(Start(c));
    // The maintenance mode entered between commands leaves the line mode on.
    ASSERT_EQ(m_info.EnterMaintenanceMode(), 1);
    const Samples live = Tick(c.reader)[0][0];
    // The first 100 samples are the strip and must not change with the line mode; the rest of the
    // line must.
    EXPECT_TRUE(std::equal(live.begin(), live.begin() + 100, before.begin()));
    EXPECT_FALSE(std::equal(live.begin() + 100, live.end(), before.begin() + 100));
    ASSERT_TRUE(Stop());
    EXPECT_EQ(Tick(c.reader)[0][0], before);
}

TEST_F(SensorLineRoad, TheConsoleAnswersTheLineCycle) {
    const struct {
        const char* command;
        const char* answer;
    } cases[] = {
        {"linecycle 2660\r", "linecycle=2660\r\n"},
        {"linecycle 0\r", "linecycle: invalid value\r\n"},
        {"linecycle\r", "linecycle: invalid value\r\n"},
    };
    ASSERT_TRUE(Open(kModels[3]));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(SendFirmwareCommand(m_info.hostAdapterId, m_info.targetId, c.command), 1);
        BYTE reply[256];
        // Carries the buffer size in and the received length out, so it has to be set again for
        // each command.
        DWORD length = sizeof reply;
        ASSERT_EQ(ReadFirmwareReply(m_info.hostAdapterId, m_info.targetId, reply, &length), 1);
        // Guards the unsigned subtraction below, which would wrap to a huge length for a reply
        // shorter than the header.
        ASSERT_GE(length, CONSOLE_REPLY_HEADER_LEN);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply) + CONSOLE_REPLY_HEADER_LEN,
                              length - CONSOLE_REPLY_HEADER_LEN),
                  c.answer);
    }
}

TEST_F(SensorLineRoad, SleepTimersSetAsideAndRestoredAreKept) {
    for (int model : {14, 27, 17}) {
        SCOPED_TRACE(model);
        if (!Open({"", model, Reader::Focus, false, 0})) continue;
        CSleepTimers saved(&m_info);
        ASSERT_EQ(saved.Read(), 1);
        // The timer must be on at the start, otherwise switching it off would prove nothing.
        ASSERT_EQ(saved.sleepEnabled, 1);
        // A copy with one field changed, so the write sends the other timers back as they were
        // read, and saved stays untouched for the restore.
        CSleepTimers off = saved;
        off.sleepEnabled = 0;
        ASSERT_EQ(off.Write(), 1);
        // A fresh object, so the values compared come from the scanner and not from what was just
        // written.
        CSleepTimers during(&m_info);
        ASSERT_EQ(during.Read(), 1);
        EXPECT_EQ(during.sleepEnabled, 0);
        EXPECT_EQ(during.powerOffEnabled, saved.powerOffEnabled);
        EXPECT_EQ(during.powerOffMinutes, saved.powerOffMinutes);
        ASSERT_EQ(saved.Write(), 1);
        CSleepTimers after(&m_info);
        ASSERT_EQ(after.Read(), 1);
        EXPECT_EQ(after.sleepEnabled, saved.sleepEnabled);
        EXPECT_EQ(after.sleepMinutes, saved.sleepMinutes);
        EXPECT_EQ(after.powerOffEnabled, saved.powerOffEnabled);
        EXPECT_EQ(after.powerOffMinutes, saved.powerOffMinutes);
    }
}

}  // namespace

}  // namespace sensor_line_profiles_test
