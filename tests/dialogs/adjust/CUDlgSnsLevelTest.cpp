// The sensor sensitivity level dialog against emulated scanners: the grid
// per page layout (which slot goes to which cell, the "255 *" rule, the
// ON/OFF column), the rows and the Adjust button per model and opener, the
// polling, and the scanner's own adjustment watched on a timer: its end
// with the scanner's new levels, and every way it can fail, each leaving
// the scanner released.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustDialogFixture.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgSnsLevel.h"
#include "emulator/AdjustPagesSensorLevel.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/WaitCursor.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"
#include "support/EmulatedTime.h"

namespace cu_dlg_sns_level_test {
namespace {

using Dlg = CUDlgSnsLevel;
using Bytes = std::vector<BYTE>;

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kExecutePage = 0x40;
constexpr BYTE kLevelPage = 0x33;
constexpr BYTE kStatusPage = 0x01;
constexpr BYTE kReserveUnit = 0x16;
constexpr int kAdjust = static_cast<int>(IDC_BUTTON_SNSLEV_ADJUST);
// Run length in milliseconds from which the adjustment test works out how many status looks it
// allows.
constexpr std::uint32_t kRunMs = 12000;

// Expected from the prompt that Adjust shows before it starts. A dialog opened with option 1 skips
// that prompt, so its test does not expect this text.
const std::string kClean = "carefully clean the scanner's conveyor";
const std::string kFailed = "Failed to adjust!";
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

// The tables hold control ids as UINT while the tester is called with int, so the cast is kept in
// one place.
int Id(UINT id) { return static_cast<int>(id); }

// A page of `length` bytes whose byte i is i + 1: each cell's text names
// the byte it came from.
Bytes Numbered(std::size_t length) {
    Bytes page(length);
    // Byte 18 reads 19, for example. The value is cut to one byte, so numbers stay distinct up to
    // a length of 255; the longest page used here has 54 bytes.
    for (std::size_t i = 0; i < length; ++i) page[i] = static_cast<BYTE>(i + 1);
    return page;
}
// The six big-endian levels of the 18-byte page.
Bytes Words18(std::initializer_list<int> words) {
    // Bytes without a word stay zero: six words fill bytes 0 to 11 and leave 12 to 17 at 0. The
    // page has room for nine words at most.
    Bytes page(18, 0);
    std::size_t at = 0;
    for (int w : words) {
        // High byte first: 100 is stored as 0x00 0x64, and a level of 300 would be 0x01 0x2C.
        page[at] = static_cast<BYTE>(w >> 8);
        page[at + 1] = static_cast<BYTE>(w & 0xFF);
        at += 2;
    }
    return page;
}
// The page is taken by value and handed back, so a call can wrap another inside a table entry:
// With(Numbered(54), 36, 0) is the numbered page with its byte 36, normally 37, set to 0.
Bytes With(Bytes page, std::size_t index, BYTE value) {
    page[index] = value;
    return page;
}

// Sets how the scanner's next adjustment ends. It changes the runtime of a scanner that is already
// open, so it has to be called after Open, which makes a new one.
void NextRunOf(emu::ScannerEmulator& scanner, emu::RunEnd how) {
    scanner.WithRuntime([&](emu::DeviceRuntime& r) {
        emu::RunEnding ending;
        ending.how = how;
        // Replaces the whole list of planned endings, so an ending left from before cannot come
        // first.
        r.shadingRuns.nextEndings.assign({ending});
    });
}

std::string Shot(const std::string& name) { return adjust_test::Shot("sensor_level", name); }

using adjust_test::Count;

// A test opens an emulated scanner with Open, queues the boxes it expects, and passes RunDialog a
// script that clicks, fires timers and finally closes the dialog. WatchRun drives an adjustment
// from inside the script. The scanner and the message script come from the base fixture.
class SensorLevelDialog : public AdjustDialog {
protected:
    // Runs after each test of this fixture, so a reservation or wait cursor left behind fails a
    // test even if its own checks passed. In tests that loop over several cases, this looks at the
    // state after the last one.
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_FALSE(IsWaitCursorShown());
        AdjustDialog::TearDown();
    }

    // A new scanner of `model` holding the sensor-level page `page` (none:
    // the emulator's own) and sensor-state byte `states`.
    void Open(int model, const Bytes& page = {}, BYTE states = 0) {
        // The lookup result is dereferenced at once, so the model must be one the emulator has a
        // profile for. Models run on another's pages go through ProfileAs and the overload below.
        Open(*emu::ModelProfile::FindByModelCode(model), page, states);
    }
    // The same on a profile given whole.
    void Open(emu::ModelProfile profile, const Bytes& page = {}, BYTE states = 0) {
        // The profile is a copy, so these presets belong to this scanner alone. They must be added
        // before OpenScanner, which receives the finished profile.
        if (!page.empty()) profile.presetBlocks.push_back({"page.33", page});
        // Preset on each call, even with the default 0; the states sit in the first of the six
        // bytes.
        profile.presetBlocks.push_back({"page.32", {states, 0, 0, 0, 0, 0}});
        OpenScanner(profile);
    }
    // A missing block comes back as an empty page, which differs from any real page in the
    // comparisons below.
    Bytes Stored() const { return scanner->StoredBlock("page.33").value_or(Bytes{}); }

    // The script must close the dialog itself. The dialog object lives only inside this call, so
    // its members have to be checked in the script; the wire log and the stored page can still be
    // checked afterwards. The option goes to SetParam, and adjustEnabled is the flag the opener
    // sets.
    INT_PTR RunDialog(const std::function<void(Dlg&, DialogTester&)>& script, int option = 0, int adjustEnabled = 1) {
        Dlg dlg;
        dlg.SetParam(&info, option);
        dlg.m_bAdjustEnabled = adjustEnabled;
        // Cleared just before the dialog runs, so the counts include its opening read but nothing
        // from opening the scanner or from an earlier case of the same test.
        WireLog::Get().Clear();
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // Lets waiting messages be handled before the script looks at the controls.
            t.Pump();
            script(dlg, t);
        });
    }
    // Fires the adjustment's status timer with the clock moved on until
    // the run ends (at most `most` looks); the looks taken.
    int WatchRun(DialogTester& t, int most) {
        int looks = 0;
        // Two ways out: the dialog has stopped its timer, or the bound is reached. A caller that
        // needs to know which one must look at the timer again.
        while (t.IsTimerSet(Dlg::kAdjustTimerId) && looks < most) {
            // The clock moves before the timer fires. The emulated run advances with this clock,
            // so firing alone would find the scanner at the same point each time.
            time->Advance(Dlg::kAdjustPollMs);
            EXPECT_TRUE(t.FireTimer(Dlg::kAdjustTimerId));
            ++looks;
        }
        return looks;
    }
};

struct CellText {
    UINT id;
    std::string text;
};
// One dialog opening: the model, what its scanner holds, and what the grid must show. A control
// left out of all three lists is not checked, so the lists can keep to what tells a layout apart.
struct GridCase {
    const char* name;
    int model;
    // With numbered pages a wrong slot gives a wrong number. In code13 the Wait row shows 19 and
    // 1, bytes 18 and 0. In code47 the Response 772 is a two-byte level from bytes 2 and 3: 3 *
    // 256 + 4.
    Bytes page;
    // Matters to the ON/OFF column: in the code5 case 0x48 has bits 6 and 3 set, and of the three
    // sensors checked two read ON and one OFF.
    BYTE states;
    // A zero LED level has two readings. In code45 byte 36 is 0 and its cell shows "255 *", while
    // in code57 and code62 a zero byte is shown as the level "0".
    std::vector<CellText> cells;  // visible, with these texts
    // These are expected both invisible and disabled, so a hidden cell whose row is enabled as a
    // whole does not belong here; kLayouts covers such cells.
    std::vector<UINT> hidden;
    std::vector<UINT> disabled;  // visible but greyed
    bool adjustEnabled;
    // Whether the refresh timer is already running when the dialog has opened. In this table that
    // holds for codes 1 and 5, the two cases with an 18-byte page.
    bool pollsAtOnce;
};

// Byte n of a numbered page reads n + 1; the slots of each layout pick
// their bytes as the page layouts say.
const GridCase kGrids[] = {
    {"code1_levels18", 1, Words18({100, 110, 120, 30, 40, 50}), 0,
     {{IDC_STATIC_SNSLEV_WAIT_ILLUM, "30"}, {IDC_STATIC_SNSLEV_START_ILLUM, "40"},
      {IDC_STATIC_SNSLEV_ENDF_ILLUM, "50"}, {IDC_STATIC_SNSLEV_WAIT_RESP, "100"},
      {IDC_STATIC_SNSLEV_START_RESP, "110"}, {IDC_STATIC_SNSLEV_ENDF_RESP, "120"},
      {IDC_STATIC_SNSLEV_HEAD_RESP, "Response"}},
     {IDC_STATIC_SNSLEV_HEAD_LED, IDC_STATIC_SNSLEV_WAIT_LED, IDC_STATIC_SNSLEV_JAM, IDC_STATIC_SNSLEV_SKEWR2},
     {IDC_STATIC_SNSLEV_SKEWR, IDC_STATIC_SNSLEV_SLIP_ILLUM, IDC_STATIC_SNSLEV_PJAM},
     true, true},
    {"code5_sensor_status", 5, Words18({100, 110, 120, 30, 40, 50}), 0x48,
     {{IDC_STATIC_SNSLEV_WAIT_ILLUM, "30"}, {IDC_STATIC_SNSLEV_WAIT_RESP, "ON"},
      {IDC_STATIC_SNSLEV_START_RESP, "OFF"}, {IDC_STATIC_SNSLEV_ENDF_RESP, "ON"},
      {IDC_STATIC_SNSLEV_HEAD_RESP, "Sensor Status"}},
     {IDC_STATIC_SNSLEV_HEAD_LED}, {IDC_STATIC_SNSLEV_SKEWL}, true, true},
    {"code13_levels36", 13, Numbered(36), 0,
     {{IDC_STATIC_SNSLEV_WAIT_ILLUM, "19"}, {IDC_STATIC_SNSLEV_WAIT_RESP, "1"},
      {IDC_STATIC_SNSLEV_START_ILLUM, "22"}, {IDC_STATIC_SNSLEV_START_RESP, "4"},
      {IDC_STATIC_SNSLEV_SKEWR_ILLUM, "21"}, {IDC_STATIC_SNSLEV_SKEWL_RESP, "2"},
      {IDC_STATIC_SNSLEV_ENDF_ILLUM, "24"}, {IDC_STATIC_SNSLEV_ENDF_RESP, "6"},
      {IDC_STATIC_SNSLEV_HEAD_ILLUM, "Offset"}, {IDC_STATIC_SNSLEV_HEAD_RESP, "Slice"},
      {IDC_STATIC_SNSLEV_ENDR_ILLUM, ""}},
     {IDC_STATIC_SNSLEV_HEAD_LED, IDC_STATIC_SNSLEV_JAM},
     {IDC_STATIC_SNSLEV_SLIP, IDC_STATIC_SNSLEV_ENDR, IDC_STATIC_SNSLEV_PJAM_RESP},
     false, false},
    {"code22_exit_sensor", 22, Numbered(36), 0,
     {{IDC_STATIC_SNSLEV_SLIP_ILLUM, "26"}, {IDC_STATIC_SNSLEV_SLIP_RESP, "8"},
      {IDC_STATIC_SNSLEV_ENDF, "Exit Sensor:"}, {IDC_STATIC_SNSLEV_WAIT_ILLUM, "19"}},
     {IDC_STATIC_SNSLEV_ENDR, IDC_STATIC_SNSLEV_ENDR_ILLUM}, {IDC_STATIC_SNSLEV_SKEWR}, false, false},
    {"code45_levels54_zero_led", 45, With(Numbered(54), 36, 0), 0,
     {{IDC_STATIC_SNSLEV_WAIT_ILLUM, "19"}, {IDC_STATIC_SNSLEV_WAIT_RESP, "1"},
      {IDC_STATIC_SNSLEV_WAIT_LED, "255 *"}, {IDC_STATIC_SNSLEV_ENDF_LED, "42"},
      {IDC_STATIC_SNSLEV_SKEWR_LED, "39"}, {IDC_STATIC_SNSLEV_SLIP_LED, "44"}},
     {IDC_STATIC_SNSLEV_ENDR, IDC_STATIC_SNSLEV_PJAM}, {}, true, false},
    {"code84_levels44", 84, Numbered(44), 0,
     {{IDC_STATIC_SNSLEV_WAIT_ILLUM, "23"}, {IDC_STATIC_SNSLEV_WAIT_RESP, "13"},
      {IDC_STATIC_SNSLEV_WAIT_LED, "3"}, {IDC_STATIC_SNSLEV_ENDF_LED, "11"},
      {IDC_STATIC_SNSLEV_SKEWL_LED, "4"}},
     {IDC_STATIC_SNSLEV_PJAM}, {}, true, false},
    {"code54_levels50", 54, Numbered(50), 0,
     {{IDC_STATIC_SNSLEV_WAIT_LED, "35"}, {IDC_STATIC_SNSLEV_START_LED, "37"},
      {IDC_STATIC_SNSLEV_JAM_LED, "38"}, {IDC_STATIC_SNSLEV_ENDF_LED, "39"}, {IDC_STATIC_SNSLEV_JAM, "Jam Sensor:"}},
     {IDC_STATIC_SNSLEV_HEAD_ILLUM, IDC_STATIC_SNSLEV_JAM_ILLUM, IDC_STATIC_SNSLEV_SLIP}, {}, true, false},
    {"code55_levels50b", 55, Numbered(50), 0,
     {{IDC_STATIC_SNSLEV_WAIT_ILLUM, "19"}, {IDC_STATIC_SNSLEV_WAIT_RESP, "1"},
      {IDC_STATIC_SNSLEV_ENDF_ILLUM, "23"}, {IDC_STATIC_SNSLEV_ENDF_RESP, "5"}},
     {IDC_STATIC_SNSLEV_SKEWR, IDC_STATIC_SNSLEV_WAIT_LED}, {}, true, false},
    {"code47_flag_clear", 47, With(Numbered(10), 0, 0x02), 0,
     {{IDC_STATIC_SNSLEV_START_ILLUM, "7"}, {IDC_STATIC_SNSLEV_START_RESP, "772"},
      {IDC_STATIC_SNSLEV_START_LED, "255 *"}},
     {IDC_STATIC_SNSLEV_WAIT, IDC_STATIC_SNSLEV_ENDF_ILLUM}, {}, true, false},
    {"code57_levels36b", 57, With(Numbered(36), 4, 0), 0,
     {{IDC_STATIC_SNSLEV_WAIT_LED, "3"}, {IDC_STATIC_SNSLEV_SKEWR_LED, "0"}, {IDC_STATIC_SNSLEV_SKEWL_LED, "4"},
      {IDC_STATIC_SNSLEV_SKEWR2_LED, "7"}, {IDC_STATIC_SNSLEV_SKEWL2_LED, "6"},
      {IDC_STATIC_SNSLEV_JAM_LED, "10"}, {IDC_STATIC_SNSLEV_WAIT, "Waiting sensor:"},
      {IDC_STATIC_SNSLEV_ENDF, "Exit sensor:"}, {IDC_STATIC_SNSLEV_SKEWR, "Skew (R1) sensor:"}},
     {IDC_STATIC_SNSLEV_SKEWR2_RESP, IDC_STATIC_SNSLEV_JAM_RESP, IDC_STATIC_SNSLEV_ENDR}, {}, true, false},
    {"code62_zero_is_level", 62, With(Numbered(36), 8, 0), 0,
     {{IDC_STATIC_SNSLEV_START_LED, "0"}, {IDC_STATIC_SNSLEV_START, "Starting Sensor:"}},
     {IDC_STATIC_SNSLEV_WAIT_LED, IDC_STATIC_SNSLEV_START_ILLUM, IDC_STATIC_SNSLEV_HEAD_RESP}, {}, true, false},
};

// Checks exact texts for chosen cells of each page layout. The test on kLayouts further down
// covers the whole grid, but there only whether a cell is filled.
TEST_F(SensorLevelDialog, TheGridShowsEachLayoutsSlotsInItsCellsWithTheModelsRows) {
    for (const GridCase& c : kGrids) {
        SCOPED_TRACE(c.name);
        Open(c.model, c.page, c.states);
        RunDialog([&](Dlg&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Sensor sensitive level");
            for (const CellText& cell : c.cells) {
                SCOPED_TRACE(cell.id);
                EXPECT_TRUE(t.Visible(Id(cell.id)));
                EXPECT_EQ(t.Text(Id(cell.id)), cell.text);
            }
            for (UINT id : c.hidden) {
                SCOPED_TRACE(id);
                EXPECT_FALSE(t.Visible(Id(id)));
                EXPECT_FALSE(t.Enabled(Id(id)));
            }
            for (UINT id : c.disabled) {
                SCOPED_TRACE(id);
                EXPECT_TRUE(t.Visible(Id(id)));
                EXPECT_FALSE(t.Enabled(Id(id)));
            }
            EXPECT_EQ(t.Enabled(kAdjust), c.adjustEnabled);
            EXPECT_EQ(t.IsTimerSet(Dlg::kPollTimerId), c.pollsAtOnce);
            if (c.pollsAtOnce) {
                EXPECT_EQ(t.TimerInterval(Dlg::kPollTimerId), Dlg::kPollMs);
            }
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.name)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Counted after the dialog has closed and over all pages, so a write made while closing
        // would be caught too.
        EXPECT_EQ(Count(kVendorWrite), 0) << "showing the levels writes nothing";
    }
}

// The grid's rows top to bottom: the label with its built-in text, then the
// Illuminating, LED Current and Response cells.
struct SensorRow {
    // The four controls of one row, in the order of the four characters that describe the row in
    // kLayouts.
    UINT label, illum, led, resp;
    const char* text;
};
// The order is tied to kLayouts: entry r here is described by rows[r] there. Moving or adding a
// row means changing each rows list in the same way, or the states are checked against the wrong
// controls.
const SensorRow kSensorRows[] = {
    {IDC_STATIC_SNSLEV_WAIT, IDC_STATIC_SNSLEV_WAIT_ILLUM, IDC_STATIC_SNSLEV_WAIT_LED, IDC_STATIC_SNSLEV_WAIT_RESP,
     "Waiting Sensor:"},
    {IDC_STATIC_SNSLEV_SLIP, IDC_STATIC_SNSLEV_SLIP_ILLUM, IDC_STATIC_SNSLEV_SLIP_LED, IDC_STATIC_SNSLEV_SLIP_RESP,
     "Slip Detect Sensor:"},
    {IDC_STATIC_SNSLEV_START, IDC_STATIC_SNSLEV_START_ILLUM, IDC_STATIC_SNSLEV_START_LED,
     IDC_STATIC_SNSLEV_START_RESP, "Starting Sensor:"},
    {IDC_STATIC_SNSLEV_SKEWR, IDC_STATIC_SNSLEV_SKEWR_ILLUM, IDC_STATIC_SNSLEV_SKEWR_LED,
     IDC_STATIC_SNSLEV_SKEWR_RESP, "Skew (R) Sensor:"},
    {IDC_STATIC_SNSLEV_SKEWL, IDC_STATIC_SNSLEV_SKEWL_ILLUM, IDC_STATIC_SNSLEV_SKEWL_LED,
     IDC_STATIC_SNSLEV_SKEWL_RESP, "Skew (L) Sensor:"},
    {IDC_STATIC_SNSLEV_SKEWR2, IDC_STATIC_SNSLEV_SKEWR2_ILLUM, IDC_STATIC_SNSLEV_SKEWR2_LED,
     IDC_STATIC_SNSLEV_SKEWR2_RESP, "Skew (R2) sensor:"},
    {IDC_STATIC_SNSLEV_SKEWL2, IDC_STATIC_SNSLEV_SKEWL2_ILLUM, IDC_STATIC_SNSLEV_SKEWL2_LED,
     IDC_STATIC_SNSLEV_SKEWL2_RESP, "Skew (L2) sensor:"},
    {IDC_STATIC_SNSLEV_JAM, IDC_STATIC_SNSLEV_JAM_ILLUM, IDC_STATIC_SNSLEV_JAM_LED, IDC_STATIC_SNSLEV_JAM_RESP,
     "Jam Sensor:"},
    {IDC_STATIC_SNSLEV_ENDF, IDC_STATIC_SNSLEV_ENDF_ILLUM, IDC_STATIC_SNSLEV_ENDF_LED, IDC_STATIC_SNSLEV_ENDF_RESP,
     "Ending (Front) Sensor:"},
    {IDC_STATIC_SNSLEV_ENDR, IDC_STATIC_SNSLEV_ENDR_ILLUM, IDC_STATIC_SNSLEV_ENDR_LED, IDC_STATIC_SNSLEV_ENDR_RESP,
     "Ending (Rear) Sensor:"},
    {IDC_STATIC_SNSLEV_PJAM, IDC_STATIC_SNSLEV_PJAM_ILLUM, IDC_STATIC_SNSLEV_PJAM_LED, IDC_STATIC_SNSLEV_PJAM_RESP,
     "Paper Jam Sensor:"},
};
// In the order of the three characters of LayoutCase::headings.
const CellText kHeadings[] = {{IDC_STATIC_SNSLEV_HEAD_ILLUM, "Illuminating"},
                              {IDC_STATIC_SNSLEV_HEAD_LED, "LED Current"},
                              {IDC_STATIC_SNSLEV_HEAD_RESP, "Response"}};

// Kept as single entries as well as in the pair below, because the code23 case needs both together
// with a third text of its own. They must stay above the pair, which copies them when it is
// initialised.
const CellText kOffset{IDC_STATIC_SNSLEV_HEAD_ILLUM, "Offset"};
const CellText kSlice{IDC_STATIC_SNSLEV_HEAD_RESP, "Slice"};
const std::vector<CellText> kOffsetSlice{kOffset, kSlice};
// The own labels of the families of codes 57-61.
const std::vector<CellText> kFamily57Labels{
    {IDC_STATIC_SNSLEV_WAIT, "Waiting sensor:"},      {IDC_STATIC_SNSLEV_SLIP, "Slip detect sensor:"},
    {IDC_STATIC_SNSLEV_START, "Starting sensor:"},    {IDC_STATIC_SNSLEV_JAM, "Jam sensor:"},
    {IDC_STATIC_SNSLEV_SKEWR, "Skew (R1) sensor:"},   {IDC_STATIC_SNSLEV_SKEWL, "Skew (L1) sensor:"},
    {IDC_STATIC_SNSLEV_ENDF, "Exit sensor:"}};

// One model's dialog as drawn once it is open, a character per control:
//   '-' hidden (a hidden cell of a row enabled as a whole is enabled with it)
//   'o' shown         'O' shown, holding a level
//   'g' shown, greyed 'G' shown, greyed, holding a level
// Headings and labels are '-', 'o' or 'g'; a shown cell in lower case is empty.
struct LayoutCase {
    const char* name;
    // The code the dialog must see. Where pagesOf is set, the scanner answers with another model's
    // pages but still under this code.
    int model;
    int pagesOf;     // the model whose profile the scanner runs on; 0: its own
    // Counts for code 55, whose Adjust button depends on the opener: the code55 case passes 1 and
    // expects it enabled, and the code56 case passes 0 and expects it greyed.
    int adjustFlag;  // the opener's: 1 the Adjust group, 0 the Test group
    const char* headings;  // Illuminating, LED Current, Response
    // "oO-O" is a shown label, a filled Illuminating cell, a hidden LED Current cell and a filled
    // Response cell; "g---" is a greyed label with its cells hidden. The size follows kSensorRows.
    // A list that is too short still compiles but ends in null pointers, which the length check
    // cannot read, so each case needs all eleven.
    std::array<const char*, std::size(kSensorRows)> rows;  // label, Illuminating, LED Current, Response
    // Each entry must name a heading or label the case shows, once: the test counts the entries it
    // used and fails if one is left over.
    std::vector<CellText> texts;  // headings and labels not showing their built-in text
    bool adjustEnabled;
    bool pollsAtOnce;
};

// A model of each kind the dialog tells apart by its headings and labels,
// hidden rows and cells, the rows greyed after the first read, the cells the
// page fills, and its Adjust button.
const LayoutCase kLayouts[] = {
    // The headings (Illuminating, LED Current, Response), then the rows:
    // Wait    Slip    Start   SkewR   SkewL   SkewR2  SkewL2  Jam     EndF    EndR    PJam
    {"code32_skews_only", 32, 13, 1, "o-o",
     {"oO-O", "gg-g", "oO-O", "oO-O", "oO-O", "----", "----", "----", "oO-O", "gg-g", "gg-g"},
     kOffsetSlice, false, false},
    {"code14_rear_and_paper_jam", 14, 0, 1, "o-o",
     {"oO-O", "gg-g", "oO-O", "oO-O", "oO-O", "----", "----", "----", "oO-O", "oO-O", "oO-O"},
     kOffsetSlice, false, false},
    {"code21_paper_jam_no_rear", 21, 17, 1, "o-o",
     {"oO-O", "gg-g", "oO-O", "oO-O", "oO-O", "----", "----", "----", "oO-O", "----", "oO-O"},
     kOffsetSlice, false, false},
    {"code23_exit_sensor", 23, 22, 1, "o-o",
     {"oO-O", "oO-O", "oO-O", "gg-g", "gg-g", "----", "----", "----", "oO-O", "----", "gg-g"},
     {kOffset, kSlice, {IDC_STATIC_SNSLEV_ENDF, "Exit Sensor:"}}, false, false},
    {"code84_skews_with_led", 84, 0, 0, "ooo",
     {"oOOO", "oOOO", "oOOO", "oOOO", "oOOO", "----", "----", "----", "oOOO", "----", "----"},
     kOffsetSlice, true, false},
    {"code46_skew_cells_hidden", 46, 45, 0, "ooo",
     {"oOOO", "oOOO", "oOOO", "g---", "g---", "----", "----", "----", "oOOO", "----", "----"},
     kOffsetSlice, true, false},
    {"code85_skew_cells_hidden", 85, 0, 0, "ooo",
     {"oOOO", "oOOO", "oOOO", "g---", "g---", "----", "----", "----", "oOOO", "----", "----"},
     kOffsetSlice, true, false},
    {"code53_starting_only", 53, 47, 0, "ooo",
     {"----", "----", "oOOO", "----", "----", "----", "----", "----", "----", "----", "----"},
     kOffsetSlice, true, false},
    {"code54_led_column_only", 54, 0, 0, "-o-",
     {"ooOo", "----", "ooOo", "----", "----", "----", "----", "o-O-", "ooOo", "----", "----"},
     {}, true, false},
    {"code56_test_group", 56, 55, 0, "o-o",
     {"oO-O", "----", "oO-O", "----", "----", "----", "----", "----", "oO-O", "----", "----"},
     kOffsetSlice, false, false},
    {"code55_adjust_group", 55, 0, 1, "o-o",
     {"oO-O", "----", "oO-O", "----", "----", "----", "----", "----", "oO-O", "----", "----"},
     kOffsetSlice, true, false},
    {"code60_second_skews", 60, 57, 0, "-o-",
     {"ooOo", "ooOo", "ooOo", "ooOo", "ooOo", "ooO-", "ooO-", "o-O-", "ooOo", "----", "----"},
     kFamily57Labels, true, false},
    {"code61_first_skews_only", 61, 58, 0, "-o-",
     {"ooOo", "ooOo", "ooOo", "ooOo", "ooOo", "----", "----", "o-O-", "ooOo", "----", "----"},
     kFamily57Labels, true, false},
    {"code64_starting_led", 64, 62, 0, "---",
     {"o---", "o---", "o-O-", "o---", "o---", "----", "----", "----", "o---", "o---", "o---"},
     {}, true, false},
    {"code67_starting_led", 67, 0, 0, "---",
     {"o---", "o---", "o-O-", "o---", "o---", "----", "----", "----", "o---", "o---", "o---"},
     {}, true, false},
    {"code78_starting_led", 78, 75, 0, "---",
     {"o---", "o---", "o-O-", "o---", "o---", "----", "----", "----", "o---", "o---", "o---"},
     {}, true, false},
    {"code80_starting_led_five_greyed", 80, 0, 0, "---",
     {"o---", "g---", "o-O-", "g---", "g---", "----", "----", "----", "o---", "g---", "g---"},
     {}, true, false},
    {"code8_sensor_status", 8, 0, 0, "o-o",
     {"oO-O", "gg-g", "oO-O", "gg-g", "gg-g", "----", "----", "----", "oO-O", "gg-g", "gg-g"},
     {{IDC_STATIC_SNSLEV_HEAD_RESP, "Sensor Status"}}, true, true},
    {"code40_built_in", 40, 37, 0, "o-o",
     {"oO-O", "gg-g", "oO-O", "gg-g", "gg-g", "----", "----", "----", "oO-O", "gg-g", "gg-g"},
     {}, true, true},
    {"code71_built_in", 71, 0, 0, "o-o",
     {"oO-O", "gg-g", "oO-O", "gg-g", "gg-g", "----", "----", "----", "oO-O", "gg-g", "gg-g"},
     {}, true, true},
};

// One control against its character; a shown heading or label against
// `text`, a shown cell for being empty or not.
void ExpectDrawn(DialogTester& t, UINT id, char state, bool cell, const std::string& text) {
    SCOPED_TRACE(testing::Message() << "control " << id << " '" << state << "'");
    switch (state) {
        case '-':
            // Nothing else is asked of a hidden control. Its enabled state follows its row, so it
            // may be either, and its text is not looked at.
            EXPECT_FALSE(t.Visible(Id(id)));
            return;
        case 'o':
        case 'O':
            EXPECT_TRUE(t.Visible(Id(id)));
            EXPECT_TRUE(t.Enabled(Id(id)));
            break;
        case 'g':
        case 'G':
            EXPECT_TRUE(t.Visible(Id(id)));
            EXPECT_FALSE(t.Enabled(Id(id)));
            break;
        default:
            // A mistyped character in the table fails here; without this branch it would go on as
            // a control whose visibility nobody checked.
            ADD_FAILURE() << "no such state";
            return;
    }
    // The cast is needed because isupper is defined only for values that fit an unsigned char, and
    // a plain char can be negative.
    const bool holds = std::isupper(static_cast<unsigned char>(state)) != 0;
    if (!cell) {
        // A capital in a heading or label position is a mistake in the table, not in the dialog.
        EXPECT_FALSE(holds) << "a heading or label holds no level";
        EXPECT_EQ(t.Text(Id(id)), text);
    } else if (holds) {
        // Any text will do here, since these scanners run on the emulator's own levels; kGrids
        // checks exact numbers on pages it sets itself.
        EXPECT_NE(t.Text(Id(id)), "");
    } else {
        EXPECT_EQ(t.Text(Id(id)), "");
    }
}

TEST_F(SensorLevelDialog, EachModelShowsGreysAndLabelsItsRowsCellsAndAdjust) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        // The lengths are checked before the strings are indexed below. These ASSERTs stand in the
        // test body, so a malformed entry stops the whole test and not just its own case.
        ASSERT_EQ(std::string(c.headings).size(), std::size(kHeadings));
        for (const char* row : c.rows) ASSERT_EQ(std::string(row).size(), 4u) << row;
        Open(c.pagesOf ? ProfileAs(c.model, c.pagesOf) : *emu::ModelProfile::FindByModelCode(c.model));
        // Makes sure a scanner running on a borrowed profile still reports the model under test;
        // otherwise the case would check the other model's layout.
        ASSERT_EQ(static_cast<int>(info.modelCode), c.model);
        RunDialog([&](Dlg&, DialogTester& t) {
            std::size_t ownTexts = 0;
            // Gives the text a heading or label should have: the case's own if it lists one, else
            // the built-in text. It also counts the own texts that fall on a shown control, for
            // the check after the loops.
            auto textOf = [&](UINT id, const char* builtIn, char state) -> std::string {
                for (const CellText& own : c.texts) {
                    if (own.id != id) continue;
                    if (state != '-') ++ownTexts;
                    return own.text;
                }
                return builtIn;
            };
            for (std::size_t i = 0; i < std::size(kHeadings); ++i) {
                const char state = c.headings[i];
                const CellText& heading = kHeadings[i];
                ExpectDrawn(t, heading.id, state, false, textOf(heading.id, heading.text.c_str(), state));
            }
            for (std::size_t r = 0; r < std::size(kSensorRows); ++r) {
                const SensorRow& row = kSensorRows[r];
                const char* drawn = c.rows[r];
                SCOPED_TRACE(row.text);
                ExpectDrawn(t, row.label, drawn[0], false, textOf(row.label, row.text, drawn[0]));
                // Cells are checked for being empty or filled, so the text passed for them is not
                // used.
                ExpectDrawn(t, row.illum, drawn[1], true, "");
                ExpectDrawn(t, row.led, drawn[2], true, "");
                ExpectDrawn(t, row.resp, drawn[3], true, "");
            }
            // Catches table entries that test nothing. An own text for a hidden control is not
            // counted, and a second entry for the same id is not reached because the lookup stops
            // at the first. With kOffsetSlice on a case whose headings are "-o-", the count would
            // be 0 against 2.
            EXPECT_EQ(ownTexts, c.texts.size()) << "every own text is on a shown heading or label";
            EXPECT_TRUE(t.Visible(kAdjust));
            EXPECT_EQ(t.Enabled(kAdjust), c.adjustEnabled);
            EXPECT_EQ(t.IsTimerSet(Dlg::kPollTimerId), c.pollsAtOnce);
            EXPECT_TRUE(t.SaveScreenshot(Shot("layout_" + std::string(c.name))));
            EXPECT_TRUE(t.Click(IDCANCEL));
        }, 0, c.adjustFlag);
    }
}

TEST_F(SensorLevelDialog, TheTestGroupOpenerLeavesCode55WithoutAdjustAndOthersWithIt) {
    // Code 55 is tried with both flags. Codes 1 and 45 get the flag that greys the button for 55,
    // to show that it leaves other models alone.
    const struct {
        int model;
        int adjustEnabled;
        bool expected;
    } cases[] = {{55, 0, false}, {55, 1, true}, {1, 0, true}, {45, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " flag " << c.adjustEnabled);
        Open(c.model);
        RunDialog([&](Dlg&, DialogTester& t) {
            EXPECT_EQ(t.Enabled(kAdjust), c.expected);
            EXPECT_TRUE(t.Click(IDCANCEL));
        }, 0, c.adjustEnabled);
    }
}

TEST_F(SensorLevelDialog, PollingRefreshesTheGridAndAFailedReadEndsItKeepingTheTexts) {
    Open(1, Words18({100, 110, 120, 30, 40, 50}));
    // The failed read may bring up a box. This test is about the timer and the texts, so any box
    // is answered with OK and none is required.
    messages->AllowAny(IDOK);
    RunDialog([&](Dlg&, DialogTester& t) {
        // An ASSERT inside a script returns from the lambda only; RunDialog and the rest of the
        // test still go on.
        ASSERT_EQ(t.Text(Id(IDC_STATIC_SNSLEV_WAIT_ILLUM)), "30");
        // The opening has already read the level page, so the refresh is measured against the
        // count at this point.
        const int reads = Count(kVendorRead, kLevelPage);
        ASSERT_TRUE(t.FireTimer(Dlg::kPollTimerId));
        EXPECT_EQ(Count(kVendorRead, kLevelPage), reads + 1);
        EXPECT_TRUE(t.IsTimerSet(Dlg::kPollTimerId));

        // Armed after one good refresh, so the failure hits a polling that was working, and 30 is
        // on screen to be kept.
        scanner->Faults().CheckConditionOnPage(kVendorRead, kLevelPage, kHardwareFault);
        ASSERT_TRUE(t.FireTimer(Dlg::kPollTimerId));
        EXPECT_FALSE(t.IsTimerSet(Dlg::kPollTimerId)) << "a failed read ends the polling";
        EXPECT_EQ(t.Text(Id(IDC_STATIC_SNSLEV_WAIT_ILLUM)), "30");
        // Lifted before closing, so that nothing the dialog does on its way out meets the fault.
        scanner->Faults().Clear();
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(SensorLevelDialog, AnAdjustmentRunsOnTheTimerAndShowsTheScannersNewLevels) {
    const Bytes page = Words18({100, 110, 120, 30, 40, 50});
    Open(1, page);
    // Boxes are queued before the dialog runs, because the prompt appears inside the click on
    // Adjust and is answered there.
    messages->Expect(kClean, IDOK);
    // The expected levels come from the emulator's own rule applied to the same page, so this test
    // need not change if that rule does.
    const Bytes adjusted = emu::AdjustedSensorLevels(page);
    RunDialog([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));
        EXPECT_EQ(Count(kVendorWrite, kExecutePage), 1);
        // The click has returned with the run still going: the scanner stays reserved, and from
        // here on the status timer carries the work.
        EXPECT_EQ(dlg.m_bReserved, 1);
        // The scanner's own sensor-level adjustment: operation 0x82, option 0.
        EXPECT_EQ(adjust_test::Writes(kExecutePage), (std::vector<Bytes>{{0x82, 0x00}}));
        // The whole command block is compared, not just its payload: the write opcode comes first
        // and the page is the third byte.
        EXPECT_EQ(adjust_test::Blocks(kExecutePage), (std::vector<Bytes>{{0xE1, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}}));
        EXPECT_TRUE(IsWaitCursorShown());
        EXPECT_FALSE(t.Enabled(kAdjust)) << "no second run while one runs";
        // The refresh of the grid pauses while the adjustment's own timer is running.
        EXPECT_FALSE(t.IsTimerSet(Dlg::kPollTimerId));

        const int looks = WatchRun(t, Dlg::kAdjustPollLimit);
        EXPECT_GT(looks, 1) << "the scanner takes its time";
        // The run length divided by the time between looks, with two looks to spare for where the
        // run's start and end fall between them.
        EXPECT_LE(looks, static_cast<int>(kRunMs / Dlg::kAdjustPollMs) + 2);
        // Bytes 6 and 7 are the fourth big-endian word of the page, the one that held 30 before
        // the run and feeds the Wait row's Illuminating cell.
        const int wait = (adjusted[6] << 8) | adjusted[7];
        EXPECT_EQ(t.Text(Id(IDC_STATIC_SNSLEV_WAIT_ILLUM)), std::to_string(wait));
        EXPECT_EQ(dlg.m_bReserved, 0);
        // Asked of the scanner as well as the dialog, since the dialog's flag could be cleared
        // without the release having been sent.
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_TRUE(t.IsTimerSet(Dlg::kPollTimerId)) << "the polling resumes";
        EXPECT_TRUE(t.Enabled(kAdjust));
        EXPECT_TRUE(t.SaveScreenshot(Shot("code1_after_adjust")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Stored(), adjusted) << "the new levels stay with the scanner";
}

TEST_F(SensorLevelDialog, TheEngineeringKeywordStartsWithoutTheCleaningPrompt) {
    // kGrids expects code 45 not to poll on opening, so the polling seen at the end must have been
    // started by the adjustment.
    Open(45);
    RunDialog([&](Dlg&, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));  // an unexpected box would fail the test
        EXPECT_EQ(Count(kVendorWrite, kExecutePage), 1);
        EXPECT_EQ(adjust_test::Writes(kExecutePage), (std::vector<Bytes>{{0x82, 0x00}}));
        EXPECT_EQ(adjust_test::Blocks(kExecutePage), (std::vector<Bytes>{{0xE1, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}}));
        // The number of looks is left unchecked here; what matters is that the run is driven to
        // its end before the polling is examined.
        WatchRun(t, Dlg::kAdjustPollLimit);
        EXPECT_TRUE(t.IsTimerSet(Dlg::kPollTimerId)) << "code 45 polls once it has adjusted";
        EXPECT_TRUE(t.Click(IDCANCEL));
    }, 1);
}

// Every way an adjustment does not come to a good end: it ends within its
// bound, says so where the scanner did not, and leaves the scanner free.
struct FailureCase {
    const char* name;
    // Null when the failure needs no preparation, as with the prompt that is cancelled.
    std::function<void(emu::ScannerEmulator&)> arm;  // before Adjust
    int promptAnswer;
    std::vector<std::string> boxes;  // after the prompt
    // Whether the start command went out, not whether the scanner accepted it: a refused start
    // counts as true because the write is in the log all the same.
    bool runStarted;
    // For code 1, which polls from the opening. The grid refresh goes on after a refused start or
    // a hardware error, but is off after a cancelled prompt, a refused reservation or a run that
    // does not end.
    bool pollsAfter;
    bool levelsChanged;
};

TEST_F(SensorLevelDialog, AnAdjustmentThatFailsEndsBoundedWithTheScannerReleased) {
    const FailureCase cases[] = {
        {"cancelled_at_prompt", nullptr, IDCANCEL, {}, false, false, false},
        {"reservation_refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOn(kReserveUnit, kHardwareFault); }, IDOK,
         {""}, false, false, false},
        {"start_refused",
         [](emu::ScannerEmulator& s) {
             s.Faults().CheckConditionOnPage(kVendorWrite, kExecutePage, kHardwareFault);
         },
         IDOK, {""}, true, true, false},
        {"never_idle", [](emu::ScannerEmulator& s) { NextRunOf(s, emu::RunEnd::NeverIdle); }, IDOK, {kFailed}, true,
         false, false},
        {"hardware_error", [](emu::ScannerEmulator& s) { NextRunOf(s, emu::RunEnd::HardwareError); }, IDOK,
         {kFailed}, true, true, false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes page = Words18({100, 110, 120, 30, 40, 50});
        Open(1, page);
        // The prompt is queued first and the failure's boxes after it, in the order the dialog
        // shows them.
        messages->Expect(kClean, c.promptAnswer);
        for (const std::string& box : c.boxes) messages->Expect(box);
        // Done after Open, since faults and planned endings belong to the scanner just made. The
        // armed faults hit the reservation, the start or the run, so the opening read still fills
        // the grid with the 30 that must survive.
        if (c.arm) c.arm(*scanner);
        RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            // Allows five looks more than the dialog's own limit. If the loop stopped at the limit
            // itself, the next check would pass even for a dialog that went on looking.
            const int looks = WatchRun(t, Dlg::kAdjustPollLimit + 5);
            EXPECT_LE(looks, Dlg::kAdjustPollLimit);
            EXPECT_FALSE(t.IsTimerSet(Dlg::kAdjustTimerId));
            EXPECT_EQ(Count(kVendorWrite, kExecutePage) > 0, c.runStarted);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_EQ(t.IsTimerSet(Dlg::kPollTimerId), c.pollsAfter);
            // The level from before the attempt: a failed adjustment must not blank or change the
            // grid.
            EXPECT_EQ(t.Text(Id(IDC_STATIC_SNSLEV_WAIT_ILLUM)), "30");
            EXPECT_TRUE(t.Enabled(kAdjust));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        scanner->Faults().Clear();
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Stored() != page, c.levelsChanged);
    }
}

// A failed status look mid-run gives the reservation back: the next look
// reserves first and the run is watched to its end, its levels shown and
// polled on. Where the scanner cannot be reserved again, the watch ends,
// saying the scanner may still be adjusting, and the polling with it.
TEST_F(SensorLevelDialog, AFailedStatusLookIsFollowedReservedAgainOrSaidSo) {
    const struct {
        const char* name;
        bool reservedAgain;
        bool levelsShown;
    } cases[] = {{"reserved again", true, true}, {"not reserved again", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes page = Words18({100, 110, 120, 30, 40, 50});
        Open(1, page);
        messages->Expect(kClean, IDOK);
        messages->Expect("");  // the failed look's own message
        if (!c.reservedAgain) {
            messages->Expect("");  // the refused reservation's
            messages->Expect("could not be reserved again to follow the adjustment");
        }
        const Bytes adjusted = emu::AdjustedSensorLevels(page);
        RunDialog([&](Dlg& dlg, DialogTester& t) {
            EXPECT_TRUE(t.Click(kAdjust));
            // Armed after the click, so the start has gone through, and for one failure only, so
            // the look after it can succeed.
            scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1);
            // The start already holds its reservation when this is armed, so the refusal meets the
            // attempt to reserve again.
            if (!c.reservedAgain) scanner->Faults().CheckConditionOn(kReserveUnit, kHardwareFault, 2);
            time->Advance(Dlg::kAdjustPollMs);
            ASSERT_TRUE(t.FireTimer(Dlg::kAdjustTimerId));
            EXPECT_TRUE(t.IsTimerSet(Dlg::kAdjustTimerId)) << "one lost look does not end the watch";
            // The lost look has given the reservation back while the watch goes on, so for a
            // moment the timer runs without the scanner being held.
            EXPECT_EQ(dlg.m_bReserved, 0);
            // Close stays greyed although nothing is reserved, because the scanner is still
            // adjusting.
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            WatchRun(t, Dlg::kAdjustPollLimit);
            // Set when the watch had to be given up. It goes with the refresh timer staying off,
            // which is checked below.
            EXPECT_EQ(dlg.m_bStop, c.reservedAgain ? 0 : 1);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            const int wait = (adjusted[6] << 8) | adjusted[7];
            EXPECT_EQ(t.Text(Id(IDC_STATIC_SNSLEV_WAIT_ILLUM)), c.levelsShown ? std::to_string(wait) : "30");
            // Taken before the extra poll: a followed run must show one that reads the levels
            // again, while an abandoned one has no timer to fire, so the count stays as it was.
            const int reads = Count(kVendorRead, kLevelPage);
            if (t.IsTimerSet(Dlg::kPollTimerId)) {
                ASSERT_TRUE(t.FireTimer(Dlg::kPollTimerId));
            }
            EXPECT_EQ(t.IsTimerSet(Dlg::kPollTimerId), c.reservedAgain);
            EXPECT_EQ(Count(kVendorRead, kLevelPage) > reads, c.reservedAgain) << "the polling goes on after a run followed to its end";
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        scanner->Faults().Clear();
        EXPECT_EQ(messages->pending(), 0u);
    }
}

// The scanner adjusts by itself: the dialog is not left before the run has
// ended and its levels are shown. Close and the close box are greyed, and a
// Close or Escape that arrives meanwhile is refused.
TEST_F(SensorLevelDialog, CloseWaitsForTheRunningAdjustmentToEnd) {
    const Bytes page = Words18({100, 110, 120, 30, 40, 50});
    Open(1, page);
    messages->Expect(kClean, IDOK);
    const Bytes adjusted = emu::AdjustedSensorLevels(page);
    const INT_PTR result = RunDialog([&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Click(kAdjust));
        // The clock has not been moved, so this look finds the run still going and the dialog in
        // the middle of its watch.
        ASSERT_TRUE(t.FireTimer(Dlg::kAdjustTimerId));
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.CloseEnabled());
        // A posted command reaches the dialog even though the button is greyed, so this tests the
        // handler's own refusal. The pump that follows is what delivers it.
        t.Window().PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        t.Pump();
        ASSERT_TRUE(t.IsOpen());
        t.PressEscape();
        ASSERT_TRUE(t.IsOpen());
        // The refused attempts must not have released the scanner on the way; the run still needs
        // its reservation until the last look.
        EXPECT_EQ(dlg.m_bReserved, 1);
        WatchRun(t, Dlg::kAdjustPollLimit);
        const int wait = (adjusted[6] << 8) | adjusted[7];
        EXPECT_EQ(t.Text(Id(IDC_STATIC_SNSLEV_WAIT_ILLUM)), std::to_string(wait));
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_TRUE(t.CloseEnabled());
        // The same command that was refused during the run now closes the dialog, which gives the
        // IDCANCEL checked below.
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
}

}  // namespace

}  // namespace cu_dlg_sns_level_test
