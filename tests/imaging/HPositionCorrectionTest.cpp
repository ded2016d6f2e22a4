// The horizontal-position correction from the white reference: against
// emulated scanners whose sensor lines show the reference where a test puts
// it, and on line profiles built here for the edges of the analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ModelRoadFixture.h"
#include "imaging/CAdjustValues.h"

namespace h_position_correction_test {
namespace {

using Bytes = std::vector<BYTE>;
using V = ADJUST_VALUE_SET;

// Gains the scanner holds before a run: bytes 0 and 4 not 128, so that the
// fixed-gain write shows.
const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
const emu::SenseData kHopper{.key = 4, .asc = 0x80, .ascq = 0x04};

class HPositionRoad : public ModelRoad {
protected:
    // Opens a new scanner of `model` holding kGains whose strips end at the
    // given samples (0: no strip).
    std::shared_ptr<emu::ScannerEmulator> Open(int model, int frontEnd, int backEnd, CScannerInfo& info) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"gains", kGains});
        auto scanner = OpenProfile(profile, info);
        if (scanner) {
            scanner->WithRuntime([&](emu::DeviceRuntime& r) {
                r.whiteReference.frontReferenceEnd = frontEnd;
                r.whiteReference.backReferenceEnd = backEnd;
            });
        }
        return scanner;
    }
    // Runs the entry the model's callers use.
    static void Run(CAdjustValues& record, BYTE mode) {
        if (record.m_pInfo->modelCode >= 71)
            record.AutoCorrectHPosition(mode);
        else
            record.AutoCorrectHPositionAtFixedGain(mode);
    }
    static bool Sent(BYTE opcode, BYTE dataType) {
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() >= 3 && c.cdb[0] == opcode && c.cdb[2] == dataType) return true;
        return false;
    }
    static std::vector<WireCommand> Writes(BYTE dataType) {
        std::vector<WireCommand> found;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() >= 3 && c.cdb[0] == 0xE1 && c.cdb[2] == dataType) found.push_back(c);
        return found;
    }
    static Bytes StoredGains(emu::ScannerEmulator& scanner) { return scanner.StoredBlock("gains").value_or(Bytes{}); }
};

struct ModelCase {
    const char* name;
    int model;
    int frontEnd, backEnd;          // strips that need no correction from 0.5 mm
    int frontNeeds, backNeeds;      // strips that do
    double frontAfter, backAfter;   // the corrected values
};

// At 0.5 mm the paper's edge may lie at base - 12 pixels: one colour base
// 48, margin 24; 16-bit colour base 59, margin 14; 8-bit colour base 59
// (front) and 70 (back, counted from the line's end), margin 13.
const ModelCase kModels[] = {
    {"one colour", 71, 12, 12, 22, 22, 0.1, 0.1},
    {"three colours, 16 bits", 42, 30, 30, 40, 40, 0.2, 0.2},
    {"three colours, 8 bits, back mirrored", 41, 30, 40, 40, 50, 0.2, 0.3},
};

const ModelCase& CaseOf(int model) {
    const auto* found = std::find_if(std::begin(kModels), std::end(kModels),
                                     [model](const ModelCase& c) { return c.model == model; });
    EXPECT_NE(found, std::end(kModels)) << "no strips for model " << model;
    return found != std::end(kModels) ? *found : kModels[0];
}

// A reference far enough from the paper's edge changes nothing and sends no
// adjustment page; the scanner's gains stay as they were.
TEST_F(HPositionRoad, EnoughMarginChangesNothing) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.name);
        CScannerInfo info;
        auto scanner = Open(c.model, c.frontEnd, c.backEnd, info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        record.values[V::FrontH] = 0.5;
        record.values[V::BackH] = 0.5;
        Run(record, 0);
        EXPECT_TRUE(Sent(0xE0, 0xA5));
        EXPECT_TRUE(Sent(0xE0, 0xA6));
        EXPECT_EQ(record.values[V::FrontH], 0.5);
        EXPECT_EQ(record.values[V::BackH], 0.5);
        EXPECT_FALSE(Sent(0xE1, 0x31));
        EXPECT_EQ(StoredGains(*scanner), kGains);
    }
}

// A reference too close is corrected in the record only; written and read
// back, a second run finds nothing more to correct. The fixed-gain models
// read at gain 128 and get their own gains back.
TEST_F(HPositionRoad, ShortMarginIsCorrectedOnceAndHolds) {
    for (const ModelCase& c : kModels) {
        SCOPED_TRACE(c.name);
        CScannerInfo info;
        auto scanner = Open(c.model, c.frontNeeds, c.backNeeds, info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        record.values[V::FrontH] = 0.5;
        record.values[V::BackH] = 0.5;
        record.values[V::FrontV] = 1.1;
        Run(record, 0);
        EXPECT_NEAR(record.values[V::FrontH], c.frontAfter, 1e-9);
        EXPECT_NEAR(record.values[V::BackH], c.backAfter, 1e-9);
        EXPECT_EQ(record.values[V::FrontV], 1.1);
        EXPECT_FALSE(Sent(0xE1, 0x31)) << "the caller writes, not the correction";
        EXPECT_EQ(StoredGains(*scanner), kGains);
        if (c.model < 71) {
            const auto gainWrites = Writes(0x44);
            ASSERT_EQ(gainWrites.size(), 2u);
            EXPECT_EQ(gainWrites[0].dataOut[0], 128);
            EXPECT_EQ(gainWrites[0].dataOut[4], 128);
            EXPECT_EQ(gainWrites[1].dataOut, kGains);
        }

        ASSERT_EQ(record.Write(), 1);
        CAdjustValues again(&info);
        ASSERT_EQ(again.Read(), 1);
        EXPECT_NEAR(again.values[V::FrontH], c.frontAfter, 1e-9);
        Run(again, 0);
        EXPECT_NEAR(again.values[V::FrontH], c.frontAfter, 1e-9);
        EXPECT_NEAR(again.values[V::BackH], c.backAfter, 1e-9);
    }
}

// Every write of a measurement, in order: the shading correction on (its
// argument in command bytes 3-5), the line mode started and stopped (after
// the maintenance mode where the model has one), the fixed gains over the
// scanner's own block and that block given back, the shading correction off.
TEST_F(HPositionRoad, MeasurementWritesOnTheWire) {
    struct Write {
        BYTE dataType;
        Bytes argument;  // command bytes 3-5
        Bytes data;
        bool operator==(const Write&) const = default;
    };
    const Write maintenance{0x45, {0, 0, 0}, {0x05, 0x00}};
    const Write correctionOff{0xB1, {0, 0, 0}, {}};
    Bytes fixed = kGains;
    fixed[0] = 128;
    fixed[4] = 128;
    const struct {
        int model;
        std::vector<Write> writes;
    } cases[] = {
        // Correction on with the second flag (argument 1); line kind 1 starts
        // mode 11 with option A, line kind 0 stops with mode 12.
        {71, {{0xB1, {0, 0, 1}, {}}, {0x45, {0, 0, 0}, {0xCB, 0}}, {0x45, {0, 0, 0}, {0x4C, 0}}, correctionOff}},
        // Codes 40, 41: correction on with the second flag (1); mode 11 on and off.
        {41,
         {{0xB1, {0, 0, 1}, {}}, maintenance, {0x45, {0, 0, 0}, {0xCB, 0}}, {0x44, {0, 0, 0}, fixed}, maintenance,
          {0x45, {0, 0, 0}, {0x4B, 0}}, correctionOff, {0x44, {0, 0, 0}, kGains}}},
        // Codes 42, 43: without the second flag (1 + 2).
        {42,
         {{0xB1, {0, 0, 3}, {}}, maintenance, {0x45, {0, 0, 0}, {0xCB, 0}}, {0x44, {0, 0, 0}, fixed}, maintenance,
          {0x45, {0, 0, 0}, {0x4B, 0}}, correctionOff, {0x44, {0, 0, 0}, kGains}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        const ModelCase& m = CaseOf(c.model);
        CScannerInfo info;
        auto scanner = Open(c.model, m.frontNeeds, m.backNeeds, info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        record.values[V::FrontH] = 0.5;
        record.values[V::BackH] = 0.5;
        Run(record, 0);
        std::vector<Write> writes;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() >= 6 && w.cdb[0] == 0xE1)
                writes.push_back({w.cdb[2], Bytes(w.cdb.begin() + 3, w.cdb.begin() + 6), w.dataOut});
        ASSERT_EQ(writes.size(), c.writes.size());
        for (size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].dataType, c.writes[i].dataType) << "write " << i;
            EXPECT_EQ(writes[i].argument, c.writes[i].argument) << "write " << i;
            EXPECT_EQ(writes[i].data, c.writes[i].data) << "write " << i;
        }
    }
}

// Mode 1 corrects the front only, mode 3 the back only; other modes and the
// switch that turns the correction off send nothing at all.
TEST_F(HPositionRoad, ModeChoosesTheSides) {
    struct Case {
        const char* why;
        BYTE mode;
        const char* dorvik;
        bool front, back, anyCommand;
    };
    const Case cases[] = {
        {"both", 0, "", true, true, true},
        {"front", 1, "", true, false, true},
        {"back", 3, "", false, true, true},
        {"mode 2", 2, "", false, false, false},
        {"mode 4", 4, "", false, false, false},
        {"mode 255", 255, "", false, false, false},
        {"switched off", 0, "bNotAutoCorrectHPosition=1\n", false, false, false},
    };
    for (const int model : {71, 42}) {
        const ModelCase& m = CaseOf(model);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ", " + c.why);
            WriteDorvik(c.dorvik);
            CScannerInfo info;
            auto scanner = Open(model, m.frontNeeds, m.backNeeds, info);
            ASSERT_TRUE(scanner);
            CAdjustValues record(&info);
            record.values[V::FrontH] = 0.5;
            record.values[V::BackH] = 0.5;
            Run(record, c.mode);
            EXPECT_NEAR(record.values[V::FrontH], c.front ? m.frontAfter : 0.5, 1e-9);
            EXPECT_NEAR(record.values[V::BackH], c.back ? m.backAfter : 0.5, 1e-9);
            EXPECT_EQ(!WireLog::Get().Commands().empty(), c.anyCommand);
        }
    }
}

// A measurement that failed at any step corrects nothing, though the
// reference that was read needs it; the scanner leaves the line mode and
// the shading mode and keeps its gains.
TEST_F(HPositionRoad, FailedMeasurementChangesNothing) {
    struct Case {
        const char* why;
        int model;
        std::function<void(emu::ScannerEmulator&)> arm;
        bool gainsRead;  // the measurement got past the gain read
        bool lineRead;   // a line read was tried
    };
    const Case cases[] = {
        {"short line read", 71,
         [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(5000, emu::FaultInjector::kAlways); }, true, true},
        {"back line refused", 71,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE0, 0xA6, kHopper, 1); }, true, true},
        {"shading mode refused", 71,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE1, 0xB1, kHopper, 1); }, true, false},
        {"short 16-bit line read", 42,
         [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(15000, emu::FaultInjector::kAlways); }, true, true},
        {"fixed gains refused", 42,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE1, 0x44, kHopper, 1); }, true, false},
        {"gains not read", 41,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE0, 0x43, kHopper, 1); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ModelCase& m = CaseOf(c.model);
        CScannerInfo info;
        auto scanner = Open(c.model, m.frontNeeds, m.backNeeds, info);
        ASSERT_TRUE(scanner);
        CAdjustValues record(&info);
        record.values[V::FrontH] = 0.5;
        record.values[V::BackH] = 0.5;
        c.arm(*scanner);
        messages->Expect("");  // the failed command's own message, once
        Run(record, 0);
        scanner->Faults().Clear();
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(record.values[V::FrontH], 0.5);
        EXPECT_EQ(record.values[V::BackH], 0.5);
        EXPECT_EQ(StoredGains(*scanner), kGains);
        EXPECT_EQ(Sent(0xE0, 0xA5), c.lineRead);
        // Shading correction on, then off again after any attempt.
        const auto shading = Writes(0xB1);
        ASSERT_EQ(shading.size(), c.gainsRead ? 2u : 0u);
        if (c.gainsRead) {
            EXPECT_EQ(shading[1].cdb[3] | shading[1].cdb[4] | shading[1].cdb[5], 0);
        }
    }
}

// ---- The analyses on profiles built here ----

constexpr WORD kDark8 = 10, kPartLit8 = 76, kBright8 = 234;

// A line whose reference ends at `end` (part-lit there, bright from sample
// 2 up to it), counted from the start, or from the end of a 5184-sample
// line when mirrored.
std::vector<WORD> Strip(int end, bool mirrored = false) {
    std::vector<WORD> line(10000, kDark8);
    auto at = [&](int fromEdge) -> WORD& { return line[mirrored ? 5184 - fromEdge : fromEdge]; };
    for (int i = 2; i < end; ++i) at(i) = kBright8;
    if (end > 0) at(end) = kPartLit8;
    return line;
}

class HPositionAnalysis : public ModelRoad {};

// The margin at its limit, one pixel short of it, the worked values of a
// correction (rounding away from zero included) and the text the debug
// switch shows.
TEST_F(HPositionAnalysis, CorrectionAtTheLimitAndItsRounding) {
    struct Case {
        const char* why;
        bool rgb8;
        std::string dorvik;
        double posH;
        int end;
        double after;
        const char* text;
    };
    // One colour: base 48, 24 pixels; 1.0 mm puts the paper's edge at 24.
    // 8-bit colour with a 1 mm margin: base 59, 24 pixels; -0.2 mm puts it at 63.
    const Case cases[] = {
        {"margin equal to the requirement", false, "", 0.0, 24, 0.0, "Correction is unnecessary."},
        {"one pixel short", false, "", 0.0, 25,
         0.0, "posH correction value = 1 pixel (600dpi) 0.042333 mm\n\t\tAftrt Correct posH = -0.000000"},
        {"1.0 mm, 10 pixels of margin", false, "", 1.0, 14, 0.4,
         "Front:\n\t\tMaxPaperLeftEdge = 24\n\t\tWhitRef(R) = 14, WhitRef(L) = 14\n\t\tWhiteRefPos = 14\n"
         "\t\tWhitMargine = 10\n"},
        {"-0.2 mm, no margin", true, "nReqMinMargineFromWhiteRef=100\n", -0.2, 63, -1.2,
         "current posH = -0.200000\n\t\tposH correction value = 24 pixel (600dpi) 1.016000 mm\n"
         "\t\tAftrt Correct posH = -1.200000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteDorvik("bAdjustDebugMode=1\n" + c.dorvik);
        CAdjustValues record;
        record.values[V::FrontH] = c.posH;
        record.values[V::BackH] = 0.7;
        const std::vector<WORD> front = Strip(c.end);
        const std::vector<WORD> none(10000, 0);
        messages->Expect(c.text);
        if (c.rgb8)
            record.CorrectHPosByWhiteRefRgb8(0, {front, front, front}, {none, none, none});
        else
            record.CorrectHPosByWhiteRef(0, front, none);
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_NEAR(record.values[V::FrontH], c.after, 1e-9);
        EXPECT_EQ(record.values[V::BackH], 0.7);
        ASSERT_FALSE(messages->shown().empty());
        // The back was not analysed and is reported unchanged.
        EXPECT_NE(messages->shown().back().text.find("Back:\n\t\tposH = 0.700000\n\t\tCorrection is unnecessary.\n"),
                  std::string::npos);
        EXPECT_EQ(messages->shown().back().text.find("Back:\n\t\tMaxPaperLeftEdge"), std::string::npos);
    }
}

// Inputs no measurement can come from leave the values alone: profiles
// shorter than the window, a position that is not a number, a reference
// only at sample 0, one colour of three without the reference; settings
// far outside their range neither overflow nor give a value the record
// cannot carry.
TEST_F(HPositionAnalysis, UnsoundInputsAreHandled) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<WORD> needs = Strip(40);
    const std::vector<WORD> needsBack = Strip(50, true);
    std::vector<WORD> shortLine = Strip(40);
    shortLine.resize(60);  // the front window reaches sample 70
    const std::vector<WORD> shortBack(5000, kBright8);
    std::vector<WORD> onlyFirst(10000, kDark8);
    onlyFirst[0] = kBright8;
    const std::vector<WORD> dark(10000, kDark8);

    struct Case {
        const char* why;
        std::string dorvik;
        double posH;
        std::vector<const std::vector<WORD>*> front, back;  // three colours of the 8-bit analysis
        double frontAfter, backAfter;
    };
    const Case cases[] = {
        {"short profiles", "", 0.5, {&shortLine, &needs, &needs}, {&shortBack, &shortBack, &shortBack}, 0.5, 0.5},
        {"not a number", "", nan, {&needs, &needs, &needs}, {&needsBack, &needsBack, &needsBack}, nan, nan},
        {"reference at sample 0 only", "", 0.5, {&onlyFirst, &onlyFirst, &onlyFirst}, {&dark, &dark, &dark}, 0.5, 0.5},
        {"one colour without it", "", 0.5, {&needs, &dark, &needs}, {&needsBack, &needsBack, &dark}, 0.5, 0.5},
        {"the found ones still corrected", "", 0.5, {&needs, &needs, &needs},
         {&needsBack, &needsBack, &needsBack}, 0.2, 0.3},
        {"outsized settings", "nReqMinMargineFromWhiteRef=2000000000\nnLowerWhiteRefDetectThresh=1\n"
         "nUpperWhiteRefDetectThresh=2000000000\n", 0.5, {&needs, &needs, &needs}, {&dark, &dark, &dark}, 0.5, 0.5},
        {"outsized margin", "nReqMinMargineFromWhiteRef=2000000000\n", 0.5, {&needs, &needs, &needs},
         {&needsBack, &needsBack, &needsBack}, -12.8, -12.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteDorvik(c.dorvik);
        CAdjustValues record;
        record.values[V::FrontH] = c.posH;
        record.values[V::BackH] = c.posH;
        record.CorrectHPosByWhiteRefRgb8(2, {*c.front[0], *c.front[1], *c.front[2]},
                                         {*c.back[0], *c.back[1], *c.back[2]});
        for (const auto& [value, after] : {std::pair{record.values[V::FrontH], c.frontAfter},
                                          std::pair{record.values[V::BackH], c.backAfter}}) {
            if (std::isnan(after))
                EXPECT_TRUE(std::isnan(value));
            else
                EXPECT_NEAR(value, after, 1e-9);
        }
    }
}

}  // namespace

}  // namespace h_position_correction_test
