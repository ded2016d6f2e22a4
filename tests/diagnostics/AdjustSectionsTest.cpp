// The adjustment state in the report: adjustment values with the
// double-feed, bent-paper and platen lines, the platen cleaning information,
// the nine sensor-level layouts on models of their groups, and the test
// chart's line positions of the extended report.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "ReportRoadFixture.h"
#include "diagnostics/ScannerSectionPlan.h"
#include "emulator/ModelProfile.h"
#include "platform/sti/DriverDescriptions.h"

namespace adjust_sections_test {
namespace {

using ScannerWriter = BOOL (ScannerInfoReport::*)(ReportFile&, CScannerInfo&, int*);

// Sense key 4 is HARDWARE ERROR and code 0x44 an internal target failure, so a page given this
// fault counts as a failed command and not as an empty answer.
const emu::SenseData kFailure{.key = 0x4, .asc = 0x44};

// The emulator's sensor-level page holds 0x40 + i in byte i, so every line
// names the byte it shows: 64 is byte 0, 100 byte 36.
struct LayoutCase {
    // Chooses the emulated scanner. Several models share a writer and differ in the lines they
    // get, so a writer can appear in more than one case.
    int model;
    // A pointer to the member function under test, called on the fixture's report; the table can
    // thus name a different writer for each model.
    ScannerWriter writer;
    std::string expected;
};

// Expected texts, worked out from the page's 0x40 + i pattern. Values of two bytes are read high
// byte first: bytes 6 and 7 are 0x46 and 0x47, which make 0x4647 = 17991. In the layouts of single
// bytes the distance between a sensor's lines is fixed: on model 45 slice, offset and LED current
// of the waiting sensor are bytes 0, 18 and 36 (64, 82, 100), on model 84 its LED current, slice,
// offset and offset adjustment are bytes 2, 12, 22 and 32. The roller pressure of model 17 comes
// from another page.
const std::vector<LayoutCase>& LayoutCases() {
    // Static, as the function returns a reference to it. The paired cases show which lines depend
    // on the model inside one writer: model 85 gets the text of model 84 without the two skew
    // sensors, and models 12, 14, 17 and 22 each get their own selection from the same bytes.
    static const std::vector<LayoutCase> cases = {
        {1, &ScannerInfoReport::WriteSensorLevelSection,
         "<< Sensor level >>\nWaiting Sensor(illuminating), 17991\nWaiting Sensor(response), 16449\n"
         "Starting Position Sensor(illuminating), 18505\nStarting Position Sensor(response), 16963\n"
         "Ending Sensor(illuminating), 19019\nEnding Sensor(response), 17477\n\n"},
        // The on/off byte is 0xA0 (see the test): bits 5 and 7 set, 6 clear.
        {5, &ScannerInfoReport::WriteSensorLevelSection,
         "<< Sensor level >>\nWaiting Sensor(illuminating), 17991\nWaiting Sensor(Status), OFF\n"
         "Starting Position Sensor(illuminating), 18505\nStarting Position Sensor(Status), ON\n"
         "Ending Sensor(illuminating), 19019\nEnding Sensor(Status), ON\n\n"},
        {12, &ScannerInfoReport::WriteSensorLevelSectionCode12,
         "<< Sensor level >>\nWaiting Sensor(Offset), 82\nWaiting Sensor(Slice), 64\n"
         "Starting Sensor(Offset), 85\nStarting Sensor(Slice), 67\nRight Skew Sensor(Offset), 84\n"
         "Right Skew Sensor(Slice), 66\nLeft Skew Sensor(Offset), 83\nLeft Skew Sensor(Slice), 65\n"
         "Ending Sensor(Offset), 87\nEnding Sensor(Slice), 69\n\n"},
        {14, &ScannerInfoReport::WriteSensorLevelSectionCode12,
         "<< Sensor level >>\nWaiting Sensor(Offset), 82\nWaiting Sensor(Slice), 64\n"
         "Starting Sensor(Offset), 85\nStarting Sensor(Slice), 67\nRight Skew Sensor(Offset), 84\n"
         "Right Skew Sensor(Slice), 66\nLeft Skew Sensor(Offset), 83\nLeft Skew Sensor(Slice), 65\n"
         "Ending Sensor(Offset), 87\nEnding Sensor(Slice), 69\nBack Ending Sensor(Offset), 88\n"
         "Back Ending Sensor(Slice), 70\nJam Sensor(Offset), 86\nJam Sensor(Slice), 68\n\n"},
        {17, &ScannerInfoReport::WriteSensorLevelSectionCode12,
         "<< Sensor level >>\nWaiting Sensor(Offset), 82\nWaiting Sensor(Slice), 64\n"
         "Starting Sensor(Offset), 85\nStarting Sensor(Slice), 67\nRight Skew Sensor(Offset), 84\n"
         "Right Skew Sensor(Slice), 66\nLeft Skew Sensor(Offset), 83\nLeft Skew Sensor(Slice), 65\n"
         "Ending Sensor(Offset), 87\nEnding Sensor(Slice), 69\nJam Sensor(Offset), 86\nJam Sensor(Slice), 68\n"
         "\nRoller pressure level, 801\n\n"},
        {22, &ScannerInfoReport::WriteSensorLevelSectionCode12,
         "<< Sensor level >>\nWaiting Sensor(Offset), 82\nWaiting Sensor(Slice), 64\n"
         "Slip Detect Sensor(Offset), 89\nSlip Detect Sensor(Slice), 71\n"
         "Starting Sensor(Offset), 85\nStarting Sensor(Slice), 67\n"
         "Exit Sensor(Offset), 87\nExit Sensor(Slice), 69\n\n"},
        {45, &ScannerInfoReport::WriteSensorLevelSectionCode45,
         "<< Sensor level >>\nWaiting Sensor(Offset), 82\nWaiting Sensor(LED Current), 100\nWaiting Sensor(Slice), 64\n"
         "Slip Detect Sensor(Offset), 89\nSlip Detect Sensor(LED Current), 107\nSlip Detect Sensor(Slice), 71\n"
         "Starting Sensor(Offset), 85\nStarting Sensor(LED Current), 103\nStarting Sensor(Slice), 67\n"
         "Ending Sensor(Offset), 87\nEnding Sensor(LED Current), 105\nEnding Sensor(Slice), 69\n"
         "Right Skew Sensor(Offset), 84\nRight Skew Sensor(LED Current), 102\nRight Skew Sensor(Slice), 66\n"
         "Left Skew Sensor(Offset), 83\nLeft Skew Sensor(LED Current), 101\nLeft Skew Sensor(Slice), 65\n\n"},
        {47, &ScannerInfoReport::WriteSensorLevelSectionCode47,
         "<< Sensor level >>\nStarting Sensor(Offset), 70\nStarting Sensor(LED Current), 72\n"
         "Starting Sensor(Slice), 16963\n\n"},
        {54, &ScannerInfoReport::WriteSensorLevelSectionCode54,
         "<< Sensor level >>\nWaiting Sensor(LED Current), 98\nStarting Sensor(LED Current), 100\n"
         "Jam Sensor(LED Current), 101\nEnding Sensor(LED Current), 102\n\n"},
        {55, &ScannerInfoReport::WriteSensorLevelSectionCode55,
         "<< Sensor level >>\nWaiting Sensor(Slice), 64\nStarting Sensor(Slice), 66\nEnding Sensor(Slice), 68\n"
         "Waiting Sensor(Offset), 82\nStarting Sensor(Offset), 84\nEnding Sensor(Offset), 86\n\n"},
        {57, &ScannerInfoReport::WriteSensorLevelSectionCode57,
         "<< Sensor level >>\nWaiting sensor(LED Current), 66\nSlip setect sensor(LED Current), 71\n"
         "Starting sensor(LED Current), 72\nSkew (R1) sensor(LED Current), 68\nSkew (L1) sensor(LED Current), 67\n"
         "Skew (R2) sensor(LED Current), 70\nSkew (L2) sensor(LED Current), 69\nJam sensor(LED Current), 73\n"
         "Exit sensor(LED Current), 74\n\n"},
        {62, &ScannerInfoReport::WriteSensorLevelSectionCode62,
         "<< Sensor level >>\nStarting sensor(LED Current), 72\n\n"},
        {84, &ScannerInfoReport::WriteSensorLevelSectionCode84,
         "<< Sensor level >>\nWaiting Sensor(Offset Adj), 96\nWaiting Sensor(Offset), 86\n"
         "Waiting Sensor(LED Current), 66\nWaiting Sensor(Slice), 76\n"
         "Slip Detect Sensor(Offset Adj), 101\nSlip Detect Sensor(Offset), 91\n"
         "Slip Detect Sensor(LED Current), 71\nSlip Detect Sensor(Slice), 81\n"
         "Starting Sensor(Offset Adj), 102\nStarting Sensor(Offset), 92\n"
         "Starting Sensor(LED Current), 72\nStarting Sensor(Slice), 82\n"
         "Ending Sensor(Offset Adj), 104\nEnding Sensor(Offset), 94\nEnding Sensor(LED Current), 74\n"
         "Ending Sensor(Slice), 84\nRight Skew Sensor(Offset Adj), 98\nRight Skew Sensor(Offset), 88\n"
         "Right Skew Sensor(LED Current), 68\nRight Skew Sensor(Slice), 78\nLeft Skew Sensor(Offset Adj), 97\n"
         "Left Skew Sensor(Offset), 87\nLeft Skew Sensor(LED Current), 67\nLeft Skew Sensor(Slice), 77\n\n"},
        {85, &ScannerInfoReport::WriteSensorLevelSectionCode84,
         "<< Sensor level >>\nWaiting Sensor(Offset Adj), 96\nWaiting Sensor(Offset), 86\n"
         "Waiting Sensor(LED Current), 66\nWaiting Sensor(Slice), 76\n"
         "Slip Detect Sensor(Offset Adj), 101\nSlip Detect Sensor(Offset), 91\n"
         "Slip Detect Sensor(LED Current), 71\nSlip Detect Sensor(Slice), 81\n"
         "Starting Sensor(Offset Adj), 102\nStarting Sensor(Offset), 92\n"
         "Starting Sensor(LED Current), 72\nStarting Sensor(Slice), 82\n"
         "Ending Sensor(Offset Adj), 104\nEnding Sensor(Offset), 94\nEnding Sensor(LED Current), 74\n"
         "Ending Sensor(Slice), 84\n\n"},
    };
    return cases;
}

// Builds an 8-byte page from its leading bytes, filling up with zeros; more than eight would be
// cut off. The six bent-paper levels below become a page with two zero bytes at its end.
std::vector<BYTE> Bytes8(std::initializer_list<BYTE> first) {
    std::vector<BYTE> page(first);
    page.resize(8, 0);
    return page;
}

}  // namespace

// Runs each writer by itself on a scanner of its model and compares the whole text, so a missing,
// added or reordered line fails as surely as a wrong number.
TEST_F(ReportRoad, SensorLevelLayoutsShowTheirBytes) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.model);
        // Leaves the scanner of the previous case behind, so that OpenMain can only find the one
        // attached next.
        DetachAll();
        auto scanner = Attach(c.model);
        ASSERT_TRUE(scanner);
        // Set for each model, though among these cases only model 5 shows on/off lines. 0xA0 is
        // 1010 0000 in binary; with bit 6 clear the waiting sensor reads OFF, while bits 5 and 7
        // turn the starting and ending sensors ON.
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.keys.status[0] = 0xA0; });
        ASSERT_TRUE(OpenMain());
        // Both start with values other than the expected ones, so a writer that reports nothing
        // cannot pass.
        BOOL answer = FALSE;
        int result = -1;
        const std::string text =
            WriteAlone([&](ReportFile& f, int* r) { return (report.*c.writer)(f, main, r); }, &answer, &result);
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ReportRoad, UnreadPagesLeaveOutOrEndTheirSection) {
    // A sensor-level page that cannot be read leaves its section out and the
    // report goes on. The adjustment values, the bent-paper levels and the
    // platen positions are part of their section: a failed read ends it
    // with 3, keeping what was written before and showing nothing unread.
    struct Case {
        // Shown as the trace of a failing case; most names give the page's length, because that is
        // what tells the layouts apart here.
        const char* name;
        int model;
        ScannerWriter writer;
        // The page code of the 0xE0 read that is made to fail; the other pages go on answering.
        BYTE failingPage;
        // Also decides the expected result: REPORT_WRITTEN when true, REPORT_SCANNER_FAILED when
        // false. A section can be left out and still count as written.
        bool written;  // the section's answer
        std::string expected;
    };
    // What the section has written before it asks for the bent-paper levels, with the 24
    // adjustment bytes all 0. It ends after the double-feed line, and the empty line that closes a
    // finished section is missing on purpose.
    const std::string values =
        "<< Adjust value >>\nFront V Position, 0.0\nFront H Position, 0.0\nBack V Position, 0.0\n"
        "Back H Position, 0.0\nPaper Length, 0.0\nPaper End Position, 0.0\nDouble feed sensor level, 0\n";
    // An empty text in the sensor-level cases means that not even the title was written, so the
    // page has to be read before the first line goes out. The last three cases follow the reads of
    // WriteAdjustValueSection in their order, 0x30, 0x4C and 0xBC, and each later failure keeps
    // more text. The bent-paper levels 160 to 165 are the emulated scanner's own, as no block sets
    // them.
    const std::vector<Case> cases = {
        {"default layout", 1, &ScannerInfoReport::WriteSensorLevelSection, 0x33, true, ""},
        {"on/off byte of model 5", 5, &ScannerInfoReport::WriteSensorLevelSection, 0x32, true, ""},
        {"36-byte page", 12, &ScannerInfoReport::WriteSensorLevelSectionCode12, 0x33, true, ""},
        {"44-byte page", 84, &ScannerInfoReport::WriteSensorLevelSectionCode84, 0x33, true, ""},
        {"10-byte page", 47, &ScannerInfoReport::WriteSensorLevelSectionCode47, 0x33, true, ""},
        {"50-byte page", 54, &ScannerInfoReport::WriteSensorLevelSectionCode54, 0x33, true, ""},
        {"54-byte page", 45, &ScannerInfoReport::WriteSensorLevelSectionCode45, 0x33, true, ""},
        {"50-byte page of model 55", 55, &ScannerInfoReport::WriteSensorLevelSectionCode55, 0x33, true, ""},
        {"36-byte page of model 57", 57, &ScannerInfoReport::WriteSensorLevelSectionCode57, 0x33, true, ""},
        {"36-byte page of model 62", 62, &ScannerInfoReport::WriteSensorLevelSectionCode62, 0x33, true, ""},
        // Without the roller pressure the section still ends with its empty line.
        {"roller pressure of model 17", 17, &ScannerInfoReport::WriteSensorLevelSectionCode12, 0x4B, true,
         "<< Sensor level >>\nWaiting Sensor(Offset), 82\nWaiting Sensor(Slice), 64\n"
         "Starting Sensor(Offset), 85\nStarting Sensor(Slice), 67\nRight Skew Sensor(Offset), 84\n"
         "Right Skew Sensor(Slice), 66\nLeft Skew Sensor(Offset), 83\nLeft Skew Sensor(Slice), 65\n"
         "Ending Sensor(Offset), 87\nEnding Sensor(Slice), 69\nJam Sensor(Offset), 86\nJam Sensor(Slice), 68\n\n"},
        {"adjustment values", 84, &ScannerInfoReport::WriteAdjustValueSection, 0x30, false, ""},
        {"bent-paper levels", 84, &ScannerInfoReport::WriteAdjustValueSection, 0x4C, false, values},
        {"platen positions", 84, &ScannerInfoReport::WriteAdjustValueSection, 0xBC, false,
         values + "Bent paper sensor level, L3:162 L2:161 L1:160 R1:163 R2:164 R3:165\n"},
    };
    // The failing reads may bring up message boxes; any of them is answered with OK, since the
    // texts and results are what this test looks at.
    messages->AllowAny(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        // The zeroed "adjust" block makes the lines in `values` predictable. It is attached in all
        // cases, also where the writer does not show it.
        auto scanner = Attach(c.model, nullptr, {{"adjust", std::vector<BYTE>(24, 0)}});
        ASSERT_TRUE(OpenMain());
        // Set after OpenMain, so that the failure meets the section's own read and not a read made
        // while the scanner is opened.
        scanner->Faults().CheckConditionOnPage(0xE0, c.failingPage, kFailure);
        // Starts as the opposite of the expected answer, so a writer that leaves it unset fails in
        // either kind of case.
        BOOL answer = !c.written;
        int result = -1;
        const std::string text =
            WriteAlone([&](ReportFile& f, int* r) { return (report.*c.writer)(f, main, r); }, &answer, &result);
        // The fault is lifted before the checks and before the next case opens a scanner.
        scanner->Faults().Clear();
        // BOOL is an int, so it is turned into a bool before it is compared with one.
        EXPECT_EQ(answer != FALSE, c.written);
        EXPECT_EQ(result, c.written ? REPORT_WRITTEN : REPORT_SCANNER_FAILED);
        EXPECT_EQ(text, c.expected);
    }
    // A scanner that was not identified is not asked at all.
    DetachAll();
    // A model whose sections were readable above, so that the silence checked below can only come
    // from the cleared flag.
    Attach(62);
    ASSERT_TRUE(OpenMain());
    // Cleared after opening, which leaves a scanner that is present but not identified.
    main.valid = 0;
    // Drops the commands that opening sent; otherwise VendorReads would report those.
    WireLog::Get().Clear();
    EXPECT_EQ(WriteAlone([&](ReportFile& f, int* r) { return report.WriteSensorLevelSectionCode62(f, main, r); }), "");
    EXPECT_EQ(WriteAlone([&](ReportFile& f, int* r) { return report.WritePlatenCleaningSection(f, main, r); }), "");
    // Empty text alone could also come from a read that failed, so the log has to show that
    // neither writer sent a vendor read.
    EXPECT_TRUE(VendorReads().empty());
}

// Feeds chosen page bytes through the emulator and compares the whole section, which covers the
// sign and place of each value as well as the lines a model, a one-sided scanner or a detector
// layout adds or drops.
TEST_F(ReportRoad, AdjustValueSectionText) {
    struct Case {
        const char* name;
        int model;
        // Goes into main.SideID: 2 brings the lines of the back side, 1 leaves them out.
        BYTE sides;
        // Pages that replace the emulated scanner's own, found by name. A page that is not listed
        // keeps the content of the model's profile.
        std::vector<emu::PresetBlock> blocks;
        std::string expected;
        // The capability byte of the detector's channels (bit 1 the
        // five-channel flag, bits 4-2 the channel count); none: the profile's.
        std::optional<BYTE> layout = std::nullopt;
    };
    // 5 << 2 is 0x14: five channels counted, but the five-channel flag in bit 1 clear. The name
    // follows the flag, which decides where the levels are taken from.
    constexpr BYTE kThreeOfFive = 5 << 2;
    // 0x16, the same count with bit 1 set, so the two constants differ in the flag alone.
    constexpr BYTE kFiveChannels = 0x02 | (5 << 2);
    // Values travel as signed tenths: 0xFD is -0.3.
    const std::vector<BYTE> adjust12 = {12, 0xFD, 5, 0xF6, 7, 3, 0xFF, 2, 0, 0, 42, 0x01, 0, 0, 0, 0,
                                        0,  0,    0, 0,    0, 0, 0,    0};
    // Byte 4 is 0xFB, or -5, and shows as -0.5; byte 12 is 0x9C, or -100, and shows as -10.0. The
    // page stores horizontal before vertical while the report prints vertical first, so 1, 2 come
    // out as V 0.2 and H 0.1. The 9s stand where other models keep further double-feed levels;
    // model 84 must show the 17 of byte 10 and none of them.
    const std::vector<BYTE> adjust84 = {1, 2, 3, 4, 0xFB, 0, 0, 0, 0, 0, 17, 0, 0x9C, 9, 9, 0,
                                        9, 9, 0, 0, 0,    0, 0, 0};
    // Every byte its own value, so that a level taken from the wrong byte
    // shows: widths at 8 and 9, the paper end at 12, the double-feed levels
    // at 10 (centre), 13 and 14 (left, right), 16 and 17 (second left and
    // right).
    const std::vector<BYTE> adjust22 = {1, 2, 3, 4, 5, 0, 0, 0, 0xFA, 0xF9, 33, 0, 8, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0};
    // The five double-feed levels are 30 at byte 10, 31 and 32 at 13 and 14, 33 and 34 at 16 and
    // 17. With all five different, the text shows which byte each label was given.
    const std::vector<BYTE> adjust57 = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 30, 0, 9, 31, 32, 0,
                                        33, 34, 0, 0, 0, 0, 0, 0};
    // The values 16 to 21. Models with six sensors show them as R3, R2, R1, L3, L2, L1 in the
    // order of the bytes; model 22 has four and passes over bytes 0 and 3, so 16 and 19 do not
    // appear in its text.
    const std::vector<BYTE> bent = Bytes8({0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
    // The two layouts swap the pairs at 13/14 and 16/17. On model 57 Left2 is 33 with the flag set
    // and 31 with it clear. Model 58 shows one level on each side: 31 and 32 with its own
    // capability byte, 33 and 34 once the flag is set. Platen positions are signed whole numbers,
    // not tenths: 0xFE shows as -2. The one-sided cases reuse a two-sided page and lose the back
    // lines, the back width included.
    const std::vector<Case> cases = {
        {"flatbed model with frequency", 12, 2, {{"adjust", adjust12}},
         "<< Adjust value >>\nFront V Position, -0.3\nFront H Position, 1.2\nBack V Position, -1.0\n"
         "Back H Position, 0.5\nPaper Length, 0.7\nFlatbet V Position, 0.2\nFlatbed H Position, -0.1\n"
         "Flatbed Paper Length, 0.3\nDouble feed sensor level, 42\nDouble feed sensor frequency, 230\n\n"},
        {"simplex: no back lines", 12, 1, {{"adjust", adjust12}},
         "<< Adjust value >>\nFront V Position, -0.3\nFront H Position, 1.2\nPaper Length, 0.7\n"
         "Flatbet V Position, 0.2\nFlatbed H Position, -0.1\nFlatbed Paper Length, 0.3\n"
         "Double feed sensor level, 42\nDouble feed sensor frequency, 230\n\n"},
        {"paper end, bent paper and platen positions", 84, 2,
         {{"adjust", adjust84},
          {"bentpaper", Bytes8({0x10, 0x11, 0x12, 0x13, 0x14, 0x15})},
          {"platen", {0xFE, 0x03, 0, 0}}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nBack V Position, 0.4\n"
         "Back H Position, 0.3\nPaper Length, -0.5\nPaper End Position, -10.0\nDouble feed sensor level, 17\n"
         "Bent paper sensor level, L3:19 L2:20 L1:21 R1:18 R2:17 R3:16\n"
         "Front Platen position, -2\nBack Platen position, 3\n\n"},
        {"widths and the four bent-paper sensors", 22, 2, {{"adjust", adjust22}, {"bentpaper", bent}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nFront Width, -0.6\n"
         "Back V Position, 0.4\nBack H Position, 0.3\nBack Width, -0.7\nPaper Length, 0.5\n"
         "Paper End Position, 0.8\nDouble feed sensor level, 33\n"
         "Bent paper sensor level, L1:21 L2:20 R1:18 R2:17\n\n"},
        {"simplex: no back width either", 22, 1, {{"adjust", adjust22}, {"bentpaper", bent}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nFront Width, -0.6\n"
         "Paper Length, 0.5\nPaper End Position, 0.8\nDouble feed sensor level, 33\n"
         "Bent paper sensor level, L1:21 L2:20 R1:18 R2:17\n\n"},
        // The levels under the names the double-feed dialog shows them by:
        // the five-channel layout keeps the outer channels at 16 and 17, the
        // three-channel one at 13 and 14, whatever the model code.
        {"five double-feed levels, five-channel layout", 57, 2, {{"adjust", adjust57}, {"bentpaper", bent}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nBack V Position, 0.4\n"
         "Back H Position, 0.3\nPaper Length, 0.5\nPaper End Position, 0.9\n"
         "Double feed sensor level, Left2:33 Left1:31 Center:30 Right1:32 Right2:34\n"
         "Bent paper sensor level, L3:19 L2:20 L1:21 R1:18 R2:17 R3:16\n\n",
         kFiveChannels},
        {"five double-feed levels, three-channel layout", 57, 2, {{"adjust", adjust57}, {"bentpaper", bent}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nBack V Position, 0.4\n"
         "Back H Position, 0.3\nPaper Length, 0.5\nPaper End Position, 0.9\n"
         "Double feed sensor level, Left2:31 Left1:33 Center:30 Right1:34 Right2:32\n"
         "Bent paper sensor level, L3:19 L2:20 L1:21 R1:18 R2:17 R3:16\n\n",
         kThreeOfFive},
        {"three double-feed levels", 58, 2, {{"adjust", adjust57}, {"bentpaper", bent}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nBack V Position, 0.4\n"
         "Back H Position, 0.3\nPaper Length, 0.5\nPaper End Position, 0.9\n"
         "Double feed sensor level, Left:31 Center:30 Right:32 \n"
         "Bent paper sensor level, L3:19 L2:20 L1:21 R1:18 R2:17 R3:16\n\n"},
        {"three double-feed levels, five-channel layout", 58, 2, {{"adjust", adjust57}, {"bentpaper", bent}},
         "<< Adjust value >>\nFront V Position, 0.2\nFront H Position, 0.1\nBack V Position, 0.4\n"
         "Back H Position, 0.3\nPaper Length, 0.5\nPaper End Position, 0.9\n"
         "Double feed sensor level, Left:33 Center:30 Right:34 \n"
         "Bent paper sensor level, L3:19 L2:20 L1:21 R1:18 R2:17 R3:16\n\n",
         kFiveChannels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        // A copy, so that the capability byte changed below stays with this case and does not
        // alter the profile other tests look up.
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.model);
        // Has to be changed before the scanner is attached from the profile; cases without a
        // layout keep the model's own byte.
        if (c.layout) profile.capabilityPage[21] = *c.layout;
        AttachProfile(profile, nullptr, c.blocks);
        ASSERT_TRUE(OpenMain());
        // Set after OpenMain, so that the case's value stands in place of the one the opened
        // scanner had.
        main.SideID = c.sides;
        // Selects the short list of frequency codes. It holds 0 and 1, the two codes these pages
        // have in byte 11, so no page is refused; code 1 of `adjust12` reads 230.
        main.doubleFeedFrequencyFlag = 0;
        BOOL answer = FALSE;
        int result = -1;
        const std::string text = WriteAlone(
            [&](ReportFile& f, int* r) { return report.WriteAdjustValueSection(f, main, r); }, &answer, &result);
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        EXPECT_EQ(text, c.expected);
    }
}

// On model 13 two lines depend on the scanner's state and not on the model alone: the paper end on
// an option flag, the frequency on the control board's version.
TEST_F(ReportRoad, AdjustValueModel13PaperEndAndFrequencyByBoard) {
    struct Case {
        int paperEndFlag;
        BYTE controlBoard;
        bool paperEndLine;
        bool frequencyLine;
    };
    // The four combinations of flag and board. The paper-end line follows the flag on both boards,
    // and the frequency line comes with board 4 and not with board 5, whatever the flag is.
    const Case cases[] = {{0, 4, false, true}, {1, 4, true, true}, {1, 5, true, false}, {0, 5, false, false}};
    auto scanner = Attach(13);
    ASSERT_TRUE(OpenMain());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paper end " << c.paperEndFlag << ", board " << int(c.controlBoard));
        // One attached scanner serves all four cases: the fields are overwritten before each
        // write, so nothing of the previous case remains.
        main.model13Option = c.paperEndFlag;
        main.controlBoardVersion = c.controlBoard;
        const std::string text =
            WriteAlone([&](ReportFile& f, int* r) { return report.WriteAdjustValueSection(f, main, r); });
        // Compares presence with the expectation in both directions, so a line that should be
        // missing fails too.
        EXPECT_EQ(text.find("Paper End Position, ") != std::string::npos, c.paperEndLine) << text;
        EXPECT_EQ(text.find("Double feed sensor frequency, ") != std::string::npos, c.frequencyLine) << text;
        // The flatbed line does not depend on either setting. Finding it each time shows that the
        // section was really written when the other two are absent.
        EXPECT_NE(text.find("Flatbed Paper Length, "), std::string::npos) << text;
    }
}

// Walks the frequency code over both ends of its two lists. The page's byte is altered on its way
// back from the scanner, so one attached scanner serves all codes.
TEST_F(ReportRoad, DoubleFeedFrequencyTextByExtendedPage) {
    struct Case {
        // Signed, and sent as a single byte: -4 travels as 0xFC.
        int code;
        const char* extended;  // the scanner's extended adjustment page
        const char* plain;     // "error": a code of no list the flag selects, the page refused
    };
    // With the flag set, codes -4 to 4 are known; without it, -1 to 1. The frequencies do not rise
    // with the code: 0 is 220, 1 is 230, 2 is 225. That makes them a lookup and not a formula. -5
    // and 5 lie just outside the longer list, -2 and 2 just outside the shorter one.
    const Case cases[] = {
        {-5, "error", "error"}, {-4, "200", "error"}, {-3, "205", "error"}, {-2, "215", "error"},
        {-1, "210", "210"},     {0, "220", "220"},    {1, "230", "230"},    {2, "225", "error"},
        {3, "235", "error"},    {4, "240", "error"},  {5, "error", "error"}, {127, "error", "error"},
    };
    Attach(12);
    ASSERT_TRUE(OpenMain());
    for (const Case& c : cases) {
        for (const int flag : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << ", flag " << flag);
            main.doubleFeedFrequencyFlag = flag;
            // The lambda holds `c` by reference, so it must be removed again before this case
            // ends; that happens right after the write.
            WireLog::Get().SetTamper([&c](WireReply& reply) {
                const WireCommand& w = reply.command;
                // Picks the read of page 0x30, whose code stands in byte 2 of the block. Other
                // 0xE0 reads pass unchanged.
                if (w.cdb.size() > 2 && w.cdb[0] == 0xE0 && w.cdb[2] == 0x30 && reply.dataIn)
                    reply.dataIn[11] = static_cast<BYTE>(c.code);
            });
            // A code outside the list the scanner's flag selects is a bad
            // reply: the page is refused with the command layer's box, and
            // no value of it is shown.
            const bool refused = std::string(flag ? c.extended : c.plain) == "error";
            // Expected just for the refused codes, so a box for a valid code is not announced to
            // the fixture.
            if (refused) messages->Expect("An unexpected communication error occurred.", IDOK);
            const std::string text =
                WriteAlone([&](ReportFile& f, int* r) { return report.WriteAdjustValueSection(f, main, r); });
            WireLog::Get().SetTamper(nullptr);
            if (refused) {
                EXPECT_EQ(text.find("Double feed sensor frequency"), std::string::npos) << text;
                // A refused page has no frequency line to look for, so the search below is
                // skipped.
                continue;
            }
            // Ends with the line break, so that a longer number beginning with the same digits
            // does not match.
            const std::string line =
                std::string("Double feed sensor frequency, ") + (flag ? c.extended : c.plain) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }
    }
}

// Checks how the mode byte is turned into a word and what is shown when the page cannot be read.
TEST_F(ReportRoad, PlatenCleaningModesAndUnreadPage) {
    struct Case {
        const char* name;
        std::vector<BYTE> page;  // 0xA7: the feed speed, then the cleaning bytes
        bool fails;
        std::string expected;
    };
    // Byte 2 is the mode, byte 3 the counter, byte 4 the times. Bit 0 is looked at first, so 0x03
    // is SPECIAL and not ON. In 0x04 neither bit 0 nor bit 1 is set, which is OFF, and the 5 and 7
    // of the page are shown as 0. Counts of 200 and 255 show that these bytes are unsigned, unlike
    // the adjustment values. The last case holds a valid page that is never delivered, so dashes
    // must appear and not its SPECIAL.
    const std::vector<Case> cases = {
        {"mode bit 0", {0x00, 0x02, 0x01, 5, 7, 0, 0, 0}, false,
         "<< Platen Cleaning Infomation >>\nPlatenCleaningMode, SPECIAL\nPlatenCleaningCounter, 5\n"
         "PlatenCleaningTimes, 7\n\n"},
        {"bit 0 wins over bit 1", {0x00, 0x02, 0x03, 200, 255, 0, 0, 0}, false,
         "<< Platen Cleaning Infomation >>\nPlatenCleaningMode, SPECIAL\nPlatenCleaningCounter, 200\n"
         "PlatenCleaningTimes, 255\n\n"},
        {"mode bit 1", {0x00, 0x02, 0x02, 5, 7, 0, 0, 0}, false,
         "<< Platen Cleaning Infomation >>\nPlatenCleaningMode, ON\nPlatenCleaningCounter, 5\n"
         "PlatenCleaningTimes, 7\n\n"},
        {"off: its counts are not kept", {0x00, 0x02, 0x04, 5, 7, 0, 0, 0}, false,
         "<< Platen Cleaning Infomation >>\nPlatenCleaningMode, OFF\nPlatenCleaningCounter, 0\n"
         "PlatenCleaningTimes, 0\n\n"},
        {"not given", {0x00, 0x02, 0x01, 5, 7, 0, 0, 0}, true,
         "<< Platen Cleaning Infomation >>\nPlatenCleaningMode, -\nPlatenCleaningCounter, -\n"
         "PlatenCleaningTimes, -\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetachAll();
        auto scanner = Attach(62, nullptr, {{"feedspeed", c.page}});
        ASSERT_TRUE(OpenMain());
        // Placed after OpenMain, so that opening still succeeds and the section's own read of page
        // 0xA7 fails.
        if (c.fails) scanner->Faults().CheckConditionOnPage(0xE0, 0xA7, kFailure);
        BOOL answer = FALSE;
        int result = -1;
        const std::string text = WriteAlone(
            [&](ReportFile& f, int* r) { return report.WritePlatenCleaningSection(f, main, r); }, &answer, &result);
        scanner->Faults().Clear();
        // Holds for the unread page too: this section is written with dashes and counts as
        // written, where a sensor-level section would be left out.
        EXPECT_TRUE(answer);
        EXPECT_EQ(result, REPORT_WRITTEN);
        EXPECT_EQ(text, c.expected);
    }
}

// The chart's positions come from an ini file next to the program and not from a scanner, so no
// scanner is attached here.
TEST_F(ReportRoad, TestChartLinesFromTheProgramsSettings) {
    struct Case {
        const char* name;
        // Null differs from a file without the keys, though both lead to the defaults.
        const char* ini;  // null: no Dorvik.ini
        std::string expected;
    };
    // Settings are whole tenths: 315 shows as 31.5 and -12 as -1.2. Hexadecimal is accepted, so
    // 0x10 is 16 and shows as 1.6. A key in another section does not count, which is why
    // AdjustTopLine_Y=1 under [Other] leaves the upper line at 30.0. The key for the paper length
    // is spelled AdjustPaperLenght; 2790 is found under that spelling.
    const std::vector<Case> cases = {
        {"no file", nullptr,
         "<< Test Chart A Line Position >>\nUpper Line: 30.0\nLower Line: 248.0\nLeft Line: 25.0\n"
         "Right Line: 185.0\nPaper Length: 297.0\nPaper Width: 210.0\n\n"},
        {"no [Debug] keys", "[Debug]\nShipment=1\n[Other]\nAdjustTopLine_Y=1\n",
         "<< Test Chart A Line Position >>\nUpper Line: 30.0\nLower Line: 248.0\nLeft Line: 25.0\n"
         "Right Line: 185.0\nPaper Length: 297.0\nPaper Width: 210.0\n\n"},
        {"every key", "[Debug]\nAdjustTopLine_Y=315\nAdjustBottomLine_Y=2501\nAdjustLeftLine_X=-12\n"
                      "AdjustRightLine_X=0x10\nAdjustPaperLenght=2790\nAdjustPaperWidth=2159\n",
         "<< Test Chart A Line Position >>\nUpper Line: 31.5\nLower Line: 250.1\nLeft Line: -1.2\n"
         "Right Line: 1.6\nPaper Length: 279.0\nPaper Width: 215.9\n\n"},
        // What the chart analysis reads from such values, it is shown: no
        // digits is 0, digits before other text count, an empty value is
        // the default.
        {"garbage", "[Debug]\nAdjustTopLine_Y=abc\nAdjustBottomLine_Y=12mm\nAdjustLeftLine_X=\n",
         "<< Test Chart A Line Position >>\nUpper Line: 0.0\nLower Line: 1.2\nLeft Line: 25.0\n"
         "Right Line: 185.0\nPaper Length: 297.0\nPaper Width: 210.0\n\n"},
    };
    const std::filesystem::path ini = Dir().path() / "program" / "Dorvik.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case, without which "no file" would depend on the order
        // of the cases. Removing a file that does not exist is no error.
        std::filesystem::remove(ini);
        // The stream is a temporary and is closed at the end of this statement, so the text is on
        // disk before the section reads it.
        if (c.ini) std::ofstream(ini) << c.ini;
        BOOL answer = FALSE;
        // This writer takes neither a scanner nor a result pointer, so the lambda leaves its
        // second parameter unnamed and the answer alone is checked.
        const std::string text = WriteAlone([&](ReportFile& f, int*) { return report.WriteTestChartSection(f); },
                                            &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(text, c.expected);
    }
}

// Writes the full report twice for the same scanner, with and without the extended flag, and looks
// at where the chart section stands.
TEST_F(ReportRoad, TestChartOnlyInTheExtendedReportBeforeTheScanners) {
    Attach(62);
    ASSERT_TRUE(OpenMain());
    // Both rounds use the same path. The second, without the chart, passes only if its report
    // replaces the first one and is not appended to it.
    for (const BOOL extended : {TRUE, FALSE}) {
        SCOPED_TRACE(extended);
        report.m_bExtended = extended;
        ASSERT_TRUE(FullReport(Path("full.txt")));
        // Carriage returns are taken out, so that the titles can be searched for with a plain line
        // break.
        const std::string text = WithoutCr(ReadBytes(Path("full.txt")));
        const size_t chart = text.find("<< Test Chart A Line Position >>\n");
        const size_t memory = text.find("<< Memory >>\n");
        const size_t scanner = text.find("<< Scanner >>\n");
        // Checked before the comparisons below: npos is the largest size_t, so a missing section
        // would otherwise take part in them as if it stood at the very end.
        ASSERT_NE(memory, std::string::npos);
        ASSERT_NE(scanner, std::string::npos);
        if (!extended) {
            EXPECT_EQ(chart, std::string::npos);
            continue;
        }
        ASSERT_NE(chart, std::string::npos);
        // Together the two comparisons fix the order: memory, then chart, then scanner.
        EXPECT_LT(memory, chart);
        EXPECT_LT(chart, scanner);
    }
    EXPECT_TRUE(errors.empty());
}

// Compares the full report with its plan for one model after another, so a section that is planned
// but not written, or written without being planned, shows up here.
TEST_F(ReportRoad, EveryModelsAdjustmentSectionsInTheFullReport) {
    // Every emulated model answers the pages its sections read: the full
    // report holds each section its plan names, without a message. (The
    // OEM partners' products are not found under the maker's brand.)
    for (const emu::ModelProfile& profile : emu::ModelProfile::All()) {
        // The last condition leaves out profiles of other vendors; model 44 is left out by its
        // code.
        if (profile.modelCode == 44 || !sti::IsMakersVendor(profile.vendor)) continue;
        SCOPED_TRACE(profile.modelCode);
        DetachAll();
        Attach(profile.modelCode);
        ASSERT_TRUE(OpenMain());
        // Cleared after opening, so that the check below concerns the messages of the report
        // itself.
        errors.clear();
        ASSERT_TRUE(FullReport(Path("full.txt")));
        EXPECT_TRUE(errors.empty());
        const std::string text = WithoutCr(ReadBytes(Path("full.txt")));
        bool sensorLevels = false;
        bool adjust = false;
        // The plan is made from the same `main` the report was written for, so both start from the
        // same facts about the scanner.
        for (ScannerSection s : PlanScannerSections(main, true)) {
            // Relies on the order of the enum: all sensor-level sections must stand between
            // SensorLevel and SensorLevelCode84. A new layout added after the last one would be
            // missed, and another kind of section placed between them would be counted.
            sensorLevels |= s >= ScannerSection::SensorLevel && s <= ScannerSection::SensorLevelCode84;
            adjust |= s == ScannerSection::AdjustValue;
        }
        // Tested for equality, so a model whose plan names no sensor levels must not show the
        // title either.
        EXPECT_EQ(text.find("<< Sensor level >>\n") != std::string::npos, sensorLevels);
        EXPECT_EQ(text.find("<< Adjust value >>\n") != std::string::npos, adjust);
        // Not tied to the plan: the section must be present for each model that reaches this
        // point.
        EXPECT_NE(text.find("<< Platen Cleaning Infomation >>\nPlatenCleaningMode, "), std::string::npos);
        // A dash is what the section shows when page 0xA7 could not be read, so its absence means
        // that the model answered the page.
        EXPECT_EQ(text.find("PlatenCleaningMode, -"), std::string::npos);
    }
}

}  // namespace adjust_sections_test
