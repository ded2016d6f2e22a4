// The key and sensor test against emulated scanners: each family's rows
// (labels, bits, greyed and hidden rows, size and bit-string texts) and the
// commands each of its polls sends, the two-column view, keys pressed on
// the scanner showing up on the next poll, and a failed or vanished read
// freezing the rows with the scanner released. The dialogs for model code
// 32 and the two OEM products too.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgKeyTest.h"
#include "dialogs/selftest/CUDlgKeyTestQE.h"
#include "dialogs/selftest/CUDlgKeyTestQET4412R.h"
#include "dialogs/selftest/KeyTestTexts.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_key_test_test {
namespace {

using Status = std::array<std::uint8_t, 6>;
using Row = CUDlgKeyTest::KeyTestRow;

using test_dlg::kVendorRead;
// Byte 2 of the vendor read's command block names the page. The key and sensor bits come from this
// one, and the families that show an extra byte read a second page for it.
constexpr BYTE kKeyPage = 0x32;
constexpr BYTE kExtraPage = 0x51;
using test_dlg::kHardwareFault;

// Resource ids are UINT, while the tester's calls here are given int, so every control id passes
// through this cast.
int Id(UINT id) { return static_cast<int>(id); }
// The row numbers in the tables below are indexes into the dialog's own kRows, so inserting a row
// there shifts what every case refers to. The index is not range-checked: a case has to name an
// existing row.
const Row& RowOf(int row) { return CUDlgKeyTest::kRows[static_cast<std::size_t>(row)]; }

// One command on the wire: its command block, the data it carried to the
// scanner and the length of its transfer.
struct Sent {
    test_dlg::Bytes cdb;
    test_dlg::Bytes data;
    DWORD length = 0;
    // Comparison is member by member, so a poll matches only if its command block, the data sent
    // and the transfer length all agree, and vectors of these also pin the order and number of the
    // commands.
    bool operator==(const Sent&) const = default;
};
// GoogleTest finds this function by argument-dependent lookup and prints a mismatching poll
// readably, so it has to stay in the namespace of Sent.
void PrintTo(const Sent& sent, std::ostream* os) {
    *os << "cdb";
    // A BYTE would be streamed as a character, hence the int. The field width applies to one
    // output only and is set again for each byte; hex stays in force until std::dec restores
    // decimal for the length.
    for (BYTE b : sent.cdb) *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << int{b};
    *os << " data";
    for (BYTE b : sent.data) *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << int{b};
    *os << std::dec << " length " << sent.length;
}
// Everything sent since the wire log was last cleared.
std::vector<Sent> Sends() {
    std::vector<Sent> sends;
    // The log is copied in wire order and includes TEST UNIT READY, so a poll that merely gains or
    // loses a readiness check also fails the comparison.
    for (const WireCommand& c : WireLog::Get().Commands()) sends.push_back({c.cdb, c.dataOut, c.dataLength});
    return sends;
}

// The commands of one poll, by the status functions the family reads with.
const Sent kUnitReady{{0x00, 0, 0, 0, 0, 0}, {}, 0};
// In the ten-byte command block the page stands in byte 2 and the transfer length in byte 8; the
// same length is expected again as the size of the transfer itself, here 4.
const Sent kKeyPage4{{0xE0, 0, kKeyPage, 0, 0, 0, 0, 0, 4, 0}, {}, 4};
// The longer read is for families whose rows also use status bytes 4 and 5, such as the bent paper
// bits in byte 4.
const Sent kKeyPage6{{0xE0, 0, kKeyPage, 0, 0, 0, 0, 0, 6, 0}, {}, 6};
const Sent kExtraPage2{{0xE0, 0, kExtraPage, 0, 0, 0, 0, 0, 2, 0}, {}, 2};
// Maintenance mode (5) with the start bit clear, parameter 0.
const Sent kMaintenanceMode{{0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0x05, 0x00}, 2};
// Bytes 0-3, after TEST UNIT READY.
const std::vector<Sent> kStatusPoll{kUnitReady, kKeyPage4};
// The same, then the extra page after its own TEST UNIT READY.
const std::vector<Sent> kStatusExtraPoll{kUnitReady, kKeyPage4, kUnitReady, kExtraPage2};
// TEST UNIT READY, the maintenance mode (which sends its own TEST UNIT
// READY first), then six bytes.
const std::vector<Sent> kMaintPoll{kUnitReady, kUnitReady, kMaintenanceMode, kKeyPage6};
// Six bytes, nothing before.
const std::vector<Sent> kExPoll{kKeyPage6};

// Puts an emulated scanner's key panel into a known state and runs the key dialog on it. A test
// opens a scanner first, then calls Run with a script; during the script, Keys changes the panel
// as a user's finger would, and a fired timer makes the dialog read it.
class KeyTest : public ReleasingTestDialog {
protected:
    // A scanner of `profile` whose keys and sensors stand at `status` and
    // extra byte `extra`.
    void Open(const emu::ModelProfile& profile, const Status& status, std::uint8_t extra = 0) {
        // The scanner has to be opened first, because SetKeys reaches the panel through it. The
        // dialog is not running yet, so its opening poll already finds these bits.
        OpenScanner(profile);
        SetKeys(status, extra);
    }
    void Open(int model, const Status& status, std::uint8_t extra = 0) {
        // The lookup result is dereferenced unchecked, so this overload is only for models with an
        // emulated profile. For the others, build one with ProfileAs and use the overload above.
        Open(*emu::ModelProfile::FindByModelCode(model), status, extra);
    }
    // Replaces the whole panel: all six status bytes and the extra byte, which goes back to 0 when
    // it is not given. To change one key and leave the rest standing, use Keys.
    void SetKeys(const Status& status, std::uint8_t extra = 0) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.keys.status = status;
            r.keys.extra = extra;
        });
    }
    // Edits the panel in place, so bits that the change does not touch keep their state. The
    // dialog does not notice until its next poll.
    void Keys(const std::function<void(emu::KeySensorPanel&)>& change) {
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { change(r.keys); });
    }
    // Runs the dialog modally and returns its result. Each script has to close the dialog itself,
    // which the tests do by clicking IDCANCEL as their last step.
    INT_PTR Run(const std::function<void(CUDlgKeyTest&, DialogTester&)>& script, int engineering = 0) {
        CUDlgKeyTest dlg;
        dlg.m_pScanner = &info;
        dlg.m_nEngineering = engineering;
        // Cleared after the scanner was opened and before the dialog exists, so that what a script
        // first finds in the log is the dialog's opening poll and not the traffic of opening the
        // scanner.
        WireLog::Get().Clear();
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // Pending window messages are handled before the script looks at anything.
            t.Pump();
            script(dlg, t);
        });
    }
};

// One row as a technician sees it: its title (empty: not checked), whether
// the title is enabled, and the value shown in the ON column.
struct RowLook {
    int row;
    std::string title;
    // False only for a row whose title is greyed although its value is still written, such as the
    // SKIP button of model 43; rows greyed altogether belong in the greyed list instead.
    bool titleEnabled;
    std::string value;
};
// One model family's expectations. The rows listed are a selection: a row in none of the three
// lists is simply not checked, so a case can name just those that set its family apart.
struct FamilyCase {
    const char* name;
    int model;
    int base;  // the profile the model is built on when it has none of its own
    // Bytes 0 to 5 of the key page. Families polled with four bytes never see bytes 4 and 5, so
    // their cases leave both at zero.
    Status status;
    std::uint8_t extra;
    std::vector<RowLook> rows;
    std::vector<int> greyed;  // rows not used: title and value greyed
    std::vector<int> hidden;  // rows with neither title nor value
    // Compared in full for the opening poll and again for a timer tick, so both have to send the
    // same sequence.
    std::vector<Sent> poll;   // what each poll sends, in order
};

// Set bits are chosen to give both ON and OFF rows. In the default case byte 0 is 0x88: 0x80 turns
// row 10 ON and 0x08 row 17, while byte 1's 0x01 turns row 4 ON; rows 11 and 19 have no bit set
// and read OFF. In the size error case byte 3 is 5, binary 00101, which matches no paper size. For
// model 17 byte 4 is 0x05, printed lowest bit first as 1 0 1 0 0 0. The name also becomes part of
// the test's name and of its screenshot's.
const FamilyCase kFamilies[] = {
    {"default",
     1, 1, {0x80 | 0x08, 0x01, 0, 0, 0, 0}, 0,
     {{4, "STOP/START Key:", true, "ON"}, {10, "Paper Sensor:", true, "ON"}, {11, "Waiting Sensor:", true, "OFF"},
      {17, "Ending (Front) Sensor:", true, "ON"}, {19, "Door Switch:", true, "OFF"}},
     {0, 3, 14, 28},
     {29, 30, 31, 32, 33, 34},
     kStatusPoll},
    {"size_detector_error",
     12, 12, {0, 0, 0x40, 5, 0, 0}, 0,
     {{28, "Size Detector:", true, "SIZE ERROR (00101)"}, {25, "", true, "ON"}, {26, "", true, "OFF"}},
     {0, 18},
     {29},
     kStatusPoll},
    {"size_detector_rows_13",
     13, 13, {0, 0x01, 0, 0x02, 0, 0}, 0,
     {{4, "START/STOP Key:", true, "ON"}, {28, "Size Detector1:", true, "OFF"}, {29, "Size Detector2:", true, "ON"}},
     {0},
     {30},
     kMaintPoll},
    {"doors_and_jam_14",
     14, 14, {0x04 | 0x10, 0x40, 0x80, 8, 0, 0}, 0,
     {{18, "Ending (Rear) Sensor:", true, "ON"}, {20, "Pre-Imprinter Door Detector:", true, "OFF"},
      {21, "Post-Imprinter Door Detector:", true, "ON"}, {22, "Paper Jam Sensor:", true, "ON"},
      {24, "Pointer Detector:", true, "ON"}, {28, "Size Detector:", true, "A4 (01000)"}},
     {0, 12, 23, 27},
     {29},
     kStatusPoll},
    {"bent_paper_bits_17",
     17, 17, {0, 0x10 | 0x80, 0x08, 0, 0x05, 0}, 0,
     {{0, "Hopper Key (Up):", true, "ON"}, {19, "Front Door Switch", true, "ON"},
      {27, "Hopper Limit Detector", true, "ON"}, {28, "Bent paper sensor:", true, " 1 0 1 0 0 0 "}},
     {12, 18, 23},
     {29},
     kMaintPoll},
    {"rows_18_23_gone_21",
     21, 17, {0, 0, 0, 0, 0x05, 0}, 0,
     {{28, "Bent paper sensor:", true, " 1 0 1 0 0 0 "}},
     {12},
     {18, 23, 29},
     kMaintPoll},
    {"dfs_key_22",
     22, 22, {0x04, 0x02, 0x80, 0, 0x12, 0}, 0,
     {{3, "DFS Key:", true, "ON"}, {12, "Slip Detect Sensor:", true, "ON"}, {17, "Exit Sensor:", true, "OFF"},
      {25, "Paper Feed Select Sensor", true, "ON"}, {26, "DFP home sensor:", true, "OFF"},
      {28, "Bent paper sensor:", true, " 0 1 0 1 "}},
     {0, 1, 2, 14, 18, 23},
     {29},
     kMaintPoll},
    {"rows_18_23_gone_23",
     23, 22, {0, 0x20 | 0x02, 0, 0, 0x09, 0}, 0,
     {{0, "DUPLEX Key:", true, "ON"}, {4, "DFS Key:", true, "ON"}, {28, "Bent paper sensor:", true, " 1 0 1 0 "}},
     {5, 14},
     {18, 23, 29},
     kMaintPoll},
    {"size_text_27",
     27, 27, {0x01, 0x10, 0x20 | 0x10, 1, 0, 0}, 0,
     {{14, "Skew (R) Sensor:", true, "ON"}, {15, "Skew (L) Sensor:", true, "OFF"},
      {26, "Hopper Home Detector:", true, "ON"}, {28, "Size Detector:", true, "BusinessCard (00001)"}},
     {0, 12, 23, 27},
     {29},
     kStatusPoll},
    {"size_detectors_29",
     29, 28, {0, 0x10, 0x10, 0x01, 0, 0}, 0,
     {{4, "START/STOP Key:", true, "OFF"}, {27, "Carriage Home Detector:", true, "ON"},
      {28, "Size Detector1:", true, "ON"}, {29, "Size Detector2:", true, "OFF"}},
     {0, 18, 23},
     {30},
     kMaintPoll},
    {"door_sensor_37",
     37, 37, {0x40 | 0x20, 0x80 | 0x01, 0, 0, 0, 0}, 0,
     {{4, "START/STOP Key:", true, "ON"}, {13, "Starting Sensor:", true, "ON"}, {19, "Door Sensor:", true, "ON"},
      {10, "Paper Sensor:", true, "OFF"}},
     {3, 11, 17},
     {29},
     kStatusPoll},
    {"skip_key_41",
     41, 41, {0x80, 0x02, 0, 0, 0, 0}, 0,
     {{3, "START/STOP Key:", true, "OFF"}, {4, "SKIP Key:", true, "ON"}, {10, "Paper Sensor:", true, "ON"},
      {19, "Door Sensor:", true, "OFF"}},
     {0, 11, 17},
     {29},
     kStatusPoll},
    {"power_button_extra_42",
     42, 42, {0x80, 0x02, 0, 0, 0, 0}, 0x01,
     {{0, "Power Button:", true, "ON"}, {1, "SKIP Button:", true, "ON"}, {11, "Paper Sensor:", true, "ON"},
      {10, "START/STOP Button:", true, "OFF"}},
     {5, 12},
     {29},
     kStatusExtraPoll},
    {"skip_button_greyed_43",
     43, 42, {0, 0x02, 0, 0, 0, 0}, 0,
     {{1, "SKIP Button:", false, "ON"}, {0, "Power Button:", true, "OFF"}},
     {5},
     {29},
     kStatusExtraPoll},
    {"platen_rows_45",
     45, 45, {0, 0x40 | 0x10, 0x10, 0, 0x09, 0x02}, 0,
     {{5, "OK Key:", true, "ON"}, {9, "LEFT Key:", true, "ON"}, {20, "Platen (F) Home Sensor:", true, "OFF"},
      {21, "Platen (B) Home Sensor:", true, "ON"}, {24, "DFP Position Sensor", true, "OFF"},
      {27, "Hopper Position Sensor:", true, "ON"}, {28, "Bent paper sensor:", true, " 1 0 1 0 "}},
     {0, 16, 18, 22, 23},
     {29},
     kExPoll},
    {"platen_rows_46",
     46, 45, {0, 0x40, 0x80, 0, 0x0F, 0x01}, 0,
     {{3, "SKIP Key:", true, "OFF"}, {20, "Platen (F) Home Sensor:", true, "ON"},
      {24, "DFP Position Sensor", true, "ON"}, {27, "Hopper Position Sensor:", true, "OFF"}},
     {5, 9, 14, 15, 28},
     {29},
     kExPoll},
    {"power_key_extra_47",
     47, 47, {0x10, 0x20 | 0x08, 0, 0, 0, 0}, 0x01,
     {{0, "Power Key:", true, "ON"}, {2, "RIGHT Key:", true, "ON"}, {4, "UP Key:", true, "OFF"},
      {5, "DOWN Key:", true, "ON"}, {24, "Paper Feed Select Sensor:", true, "ON"}, {11, "Paper Sensor:", true, "OFF"}},
     {7, 12, 14, 17},
     {29},
     kStatusExtraPoll},
    {"no_ok_right_left_48",
     48, 47, {0, 0x40 | 0x20 | 0x10 | 0x02, 0, 0, 0, 0}, 0x01,
     {{0, "Power Key:", true, "ON"}, {6, "SKIP Key:", true, "ON"}, {10, "START/STOP Key:", true, "OFF"}},
     {1, 2, 3},
     {29},
     kStatusExtraPoll},
    {"door_on_byte2_54",
     54, 54, {0, 0x80, 0x80, 0, 0x02, 0}, 0,
     {{19, "Door Sensor:", true, "ON"}, {21, "Platen (F) Home Sensor:", true, "OFF"},
      {22, "Platen (B) Home Sensor:", true, "ON"}},
     {12, 14},
     {29},
     kExPoll},
    {"size_detectors_55",
     55, 55, {0, 0x04 | 0x10, 0x40, 0x02, 0, 0}, 0,
     {{6, "UP Key:", true, "ON"}, {7, "DOWN Key:", true, "OFF"}, {23, "Document Cover Detector:", true, "ON"},
      {24, "AUTO / MANUAL Select Sensor:", true, "ON"}, {28, "Size Detector1:", true, "OFF"},
      {29, "Size Detector2:", true, "ON"}},
     {5, 8, 14, 25},
     {30},
     kExPoll},
    {"wide_family_57",
     57, 57, {0, 0, 0x08, 0x02, 0x04, 0x01}, 0,
     {{0, "Menu key:", true, "ON"}, {30, "Hopper home sensor:", true, "ON"},
      {31, "Background plate home sensor:", true, "ON"}, {34, "Bent paper sensor:", true, " 1 0 0 0 0 0 "}},
     {},
     {32, 33},
     kExPoll},
    {"auto_manual_62",
     62, 62, {0x40, 0x08, 0x40 | 0x20, 0, 0, 0}, 0,
     {{7, "DOWN Key:", true, "ON"}, {24, "AUTO / MANUAL Select Sensor:", true, "ON"},
      {27, "Carriage Home Detector:", true, "OFF"}, {19, "Door Sensor:", true, "OFF"}},
     {11, 17, 26, 28},
     {29},
     kExPoll},
    {"keys_without_power_67",
     67, 67, {0x10, 0x10, 0x40, 0, 0, 0}, 0,
     {{3, "LEFT Key:", true, "ON"}, {1, "OK Key:", true, "OFF"}, {24, "Paper Feed Select Sensor:", true, "ON"},
      {10, "START/STOP Key:", true, "OFF"}},
     {0, 7, 12, 17},
     {29},
     kExPoll},
    {"single_touch_71",
     71, 71, {0, 0x10 | 0x04 | 0x20, 0x40, 0, 0, 0}, 0,
     {{1, "SKIP Button:", true, "OFF"}, {2, "Single Touch Scan Button1:", true, "ON"},
      {3, "Single Touch Scan Button2:", true, "OFF"}, {4, "Single Touch Scan Button3:", true, "ON"},
      {24, "AUTO / MANUAL Select Sensor:", true, "ON"}},
     {0, 5, 12},
     {29},
     kExPoll},
    {"wireless_button_74",
     74, 74, {0, 0x20 | 0x01, 0, 0, 0, 0}, 0,
     {{5, "Wireless LAN Button:", true, "ON"}, {10, "START/STOP Button:", true, "ON"},
      {1, "SKIP Button:", true, "OFF"}},
     {0, 6, 12},
     {29},
     kExPoll},
    {"five_rows_75",
     75, 75, {0x80, 0x80 | 0x02, 0x40, 0, 0, 0}, 0,
     {{10, "START/STOP Key:", true, "OFF"}, {11, "Paper Sensor:", true, "ON"}, {19, "Door Sensor:", true, "ON"},
      {24, "Paper Feed Select Sensor:", true, "ON"}},
     {0, 3, 4, 12, 17},
     {29},
     kExPoll},
    {"skip_up_down_80",
     80, 80, {0, 0x10 | 0x02, 0x10 | 0x40, 0, 0, 0}, 0,
     {{3, "SKIP Key:", true, "ON"}, {4, "START/STOP Key:", true, "OFF"}, {6, "UP Key:", true, "OFF"},
      {24, "AUTO / MANUAL Select Sensor:", true, "ON"}},
     {11, 23, 27},
     {29},
     kExPoll},
    {"table_84",
     84, 84, {0, 0, 0x02, 0x01, 0x0A, 0x01}, 0,
     {{10, "Feed Mode key:", false, "ON"}, {0, "Menu key:", true, "OFF"}, {21, "Paper Feed Select Sensor:", true, "ON"},
      {19, "Platen (F) Home Sensor:", true, "ON"}, {25, "Bent paper sensor:", true, " 0 1 1 0 "}},
     {},
     {26, 27, 28, 29, 30, 31, 32, 33, 34},
     kExPoll},
    {"table_85",
     85, 85, {0, 0x40, 0x02, 0, 0, 0}, 0,
     {{10, "Feed Mode key:", true, "ON"}, {3, "OK key:", false, "ON"}, {15, "Skew sensor (R1):", false, "OFF"},
      {25, "Bent paper sensor:", false, " 0 0 0 0 "}, {8, "SKIP Key:", true, "OFF"}},
     {},
     {26, 27, 28, 29, 30, 31, 32, 33, 34},
     kExPoll},
};

class KeyTestFamilies : public KeyTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(KeyTestFamilies, EachRowShowsItsBitUnderItsFamilysLabel) {
    const FamilyCase& c = GetParam();
    // A model without a profile gets its base's pages under its own code: case 21 opens on the
    // pages of 17, yet the dialog has to choose the layout of 21.
    const emu::ModelProfile profile = c.model == c.base ? *emu::ModelProfile::FindByModelCode(c.model)
                                                        : ProfileAs(c.model, c.base);
    Open(profile, c.status, c.extra);
    // Checked before the dialog runs: with another model code it would lay out another family, and
    // every row check below would fail for a misleading reason.
    ASSERT_EQ(info.modelCode, c.model);
    Run([&](CUDlgKeyTest&, DialogTester& t) {
        for (const RowLook& look : c.rows) {
            SCOPED_TRACE(testing::Message() << "row " << look.row);
            const Row& ids = RowOf(look.row);
            // An empty title means that the caption is left unchecked, as for rows 25 and 26 of
            // model 12; visibility and enabling are still checked.
            if (!look.title.empty()) {
                EXPECT_EQ(t.Text(Id(ids.title)), look.title);
            }
            EXPECT_TRUE(t.Visible(Id(ids.title)));
            EXPECT_EQ(t.Enabled(Id(ids.title)), look.titleEnabled);
            EXPECT_TRUE(t.Visible(Id(ids.on)));
            EXPECT_TRUE(t.Enabled(Id(ids.on)));  // a greyed row's value is still written
            EXPECT_EQ(t.Text(Id(ids.on)), look.value);
            // In the one-column view the ON control carries both words, so the separate OFF
            // control has to stay hidden even when the value is "OFF".
            EXPECT_FALSE(t.Visible(Id(ids.off)));
        }
        // A greyed row keeps its title on screen but disabled, and its value stays empty. The
        // empty text matters: a poll that wrote OFF here would report a sensor the model does not
        // show.
        for (int row : c.greyed) {
            SCOPED_TRACE(testing::Message() << "unused row " << row);
            EXPECT_TRUE(t.Visible(Id(RowOf(row).title)));
            EXPECT_FALSE(t.Enabled(Id(RowOf(row).title)));
            EXPECT_FALSE(t.Enabled(Id(RowOf(row).on)));
            EXPECT_EQ(t.Text(Id(RowOf(row).on)), "");
        }
        // These rows disappear entirely. This differs from greying, so moving a row from one list
        // to the other changes what the technician sees.
        for (int row : c.hidden) {
            SCOPED_TRACE(testing::Message() << "absent row " << row);
            EXPECT_FALSE(t.Visible(Id(RowOf(row).title)));
            EXPECT_FALSE(t.Visible(Id(RowOf(row).on)));
        }
        EXPECT_TRUE(t.IsTimerSet(CUDlgKeyTest::kPollTimerId));
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("key_sensor", c.name)));
        // The first poll, when the dialog opened, and a timer tick's.
        EXPECT_EQ(Sends(), c.poll) << "opening";
        // Emptied between the two comparisons, as otherwise the tick's commands would be appended
        // to those of the opening poll and the second comparison would see both.
        WireLog::Get().Clear();
        ASSERT_TRUE(t.FireTimer(CUDlgKeyTest::kPollTimerId));
        EXPECT_EQ(Sends(), c.poll) << "tick";
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// The case name replaces the numeric suffix of each test. GoogleTest needs these names to be
// unique and made of letters, digits and underscores, so a new family's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Families, KeyTestFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyTest, EachPollReadsTheFamilysPagesAndAKeyPressedShowsOnTheNextTick) {
    // One model for each way of reading the status. The pressed bit is the same throughout, but it
    // lands in row 10 on model 47 and in row 4 on the other three.
    const struct {
        int model;
        int base;
        int keyPagesPerPoll;
        int extraPagesPerPoll;
        int row;  // the row of the key pressed: byte 1, bit 0x01 on each
    } cases[] = {
        {1, 1, 1, 0, 4},     // GetSensorStatus
        {13, 13, 1, 0, 4},   // GetSensorStatusMaint
        {47, 47, 1, 1, 10},  // GetSensorStatus then GetExtraSensorStatus
        {62, 62, 1, 0, 4},   // GetSensorStatusEx
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model);
        // Every bit starts clear, so the watched row first reads OFF and only the key pressed
        // below can turn it ON.
        Open(c.model, {});
        Run([&](CUDlgKeyTest&, DialogTester& t) {
            const int on = Id(RowOf(c.row).on);
            EXPECT_EQ(t.Text(on), "OFF");
            // The opening poll alone is in the log at this point, so these are the counts for one
            // poll.
            EXPECT_EQ(test_dlg::Count(kVendorRead, kKeyPage), c.keyPagesPerPoll);
            EXPECT_EQ(test_dlg::Count(kVendorRead, kExtraPage), c.extraPagesPerPoll);
            Keys([](emu::KeySensorPanel& k) { k.Press(1, 0x01); });
            EXPECT_EQ(t.Text(on), "OFF");  // nothing changes between polls
            ASSERT_TRUE(t.FireTimer(CUDlgKeyTest::kPollTimerId));
            EXPECT_EQ(t.Text(on), "ON");
            if (c.model == 62) {
                EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("key_sensor", "pressed_62")));
            }
            // Releasing the key and polling again shows that the row follows the scanner both ways
            // and does not latch at ON.
            Keys([](emu::KeySensorPanel& k) { k.Release(1, 0x01); });
            ASSERT_TRUE(t.FireTimer(CUDlgKeyTest::kPollTimerId));
            EXPECT_EQ(t.Text(on), "OFF");
            // Three polls have run by now: the opening one, the tick after the press and the tick
            // after the release. Model 47 thus reaches 3 reads of each page, while the other
            // models stay at 0 for the extra page.
            EXPECT_EQ(test_dlg::Count(kVendorRead, kKeyPage), 3 * c.keyPagesPerPoll);
            EXPECT_EQ(test_dlg::Count(kVendorRead, kExtraPage), 3 * c.extraPagesPerPoll);
            EXPECT_TRUE(t.IsTimerSet(CUDlgKeyTest::kPollTimerId));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(KeyTest, TheEngineeringFlagOneAloneSplitsOnAndOffIntoTwoColumns) {
    const struct {
        int flag;
        // Values 2 and 3 rule out looser tests of the flag: a check for non-zero would split the
        // columns on both, and a check of the lowest bit would split them on 3.
        bool twoColumns;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag);
        // Paper sensor on, waiting sensor off.
        Open(1, {0x80, 0, 0, 0, 0, 0});
        Run(
            [&](CUDlgKeyTest&, DialogTester& t) {
                // The layout is examined after a second poll, so a tick that put a value back into
                // the wrong column would be noticed.
                ASSERT_TRUE(t.FireTimer(CUDlgKeyTest::kPollTimerId));
                // A row whose bit is set looks the same in either layout; only the row with a
                // clear bit moves its text to the second control.
                const Row& set = RowOf(10);
                const Row& clear = RowOf(11);
                EXPECT_TRUE(t.Visible(Id(set.on)));
                EXPECT_EQ(t.Text(Id(set.on)), "ON");
                EXPECT_FALSE(t.Visible(Id(set.off)));
                EXPECT_EQ(t.Visible(Id(clear.on)), !c.twoColumns);
                EXPECT_EQ(t.Visible(Id(clear.off)), c.twoColumns);
                EXPECT_EQ(t.Text(Id(c.twoColumns ? clear.off : clear.on)), "OFF");
                if (c.twoColumns) {
                    EXPECT_TRUE(t.Enabled(Id(clear.off)));
                    // The OFF control has to begin at or beyond the right edge of the title, or
                    // the second column would cover the row's caption.
                    EXPECT_GE(t.Rect(Id(clear.off)).left, t.Rect(Id(clear.title)).right);
                    EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("key_sensor", "two_columns")));
                }
                EXPECT_TRUE(t.Click(IDCANCEL));
            },
            c.flag);
    }
}

TEST_F(KeyTest, AFailedOrVanishedReadIsReportedFreezesTheRowsAndLeavesTheScannerReleased) {
    // Two ways for a tick to fail: the scanner answers the key page with an error, or it no longer
    // answers at all. The dialog has to end up in the same state after both.
    const struct {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> fail;
    } cases[] = {
        {"check condition", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kKeyPage, kHardwareFault); }},
        {"vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(1, {0x80, 0, 0, 0, 0, 0});
        // Error boxes are answered with OK without being listed beforehand; their number is
        // checked separately below.
        messages->AllowAny(IDOK);
        Run([&](CUDlgKeyTest&, DialogTester& t) {
            const int paper = Id(RowOf(10).on);
            EXPECT_EQ(t.Text(paper), "ON");
            // The paper sensor is cleared before the failure is arranged. Had the tick still read
            // the panel, the row would turn OFF, so an ON afterwards shows that the rows were left
            // alone.
            Keys([](emu::KeySensorPanel& k) { k.Release(0, 0x80); });
            c.fail(*scanner);
            // Taken just before the tick, so that only the boxes this failure raises are counted.
            const std::size_t boxes = messages->shown().size();
            ASSERT_TRUE(t.FireTimer(CUDlgKeyTest::kPollTimerId));
            EXPECT_EQ(messages->shown().size(), boxes + 1);  // the read's own message
            EXPECT_EQ(t.Text(paper), "ON");                 // the last picture stays
            EXPECT_FALSE(t.IsTimerSet(CUDlgKeyTest::kPollTimerId));
            EXPECT_EQ(ScannerReserved, 0);
            // A failed read ends the polling but not the dialog, which leaves the technician able
            // to look at the last values and close it.
            EXPECT_TRUE(t.IsOpen());
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // The fault stays armed while the dialog closes, so closing is exercised with the failure
        // still present; it is removed only afterwards.
        scanner->Faults().Clear();
    }
}

// A failed first read gave the scanner back: the dialog polls no further
// (it would read unreserved), as after a failed tick; the rows stay empty
// and Close closes it.
TEST_F(KeyTest, AFailedFirstReadStopsThePoll) {
    Open(1, {0x80, 0, 0, 0, 0, 0});
    messages->AllowAny(IDOK);
    // Armed before the dialog runs, because the first read takes place while it is opening and a
    // script would be too late to catch it.
    scanner->Faults().CheckConditionOnPage(kVendorRead, kKeyPage, kHardwareFault, 1);
    Run([&](CUDlgKeyTest&, DialogTester& t) {
        EXPECT_EQ(messages->shown().size(), 1u);  // the read's own message
        EXPECT_EQ(t.Text(Id(RowOf(10).on)), "");
        EXPECT_FALSE(t.IsTimerSet(CUDlgKeyTest::kPollTimerId));
        EXPECT_EQ(ScannerReserved, 0);
        // With the timer gone, firing it reports false and the command count stays put, so nothing
        // is sent without a reservation.
        const std::size_t commands = WireLog::Get().Commands().size();
        EXPECT_FALSE(t.FireTimer(CUDlgKeyTest::kPollTimerId));
        EXPECT_EQ(WireLog::Get().Commands().size(), commands);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(KeyTest, CloseSendsNothingToTheScanner) {
    // Model 17 is polled in maintenance mode, so closing would be the place to expect a closing
    // command; the count taken after the opening poll shows that none follows.
    Open(17, {});
    Run([&](CUDlgKeyTest&, DialogTester& t) {
        const std::size_t commands = WireLog::Get().Commands().size();
        EXPECT_TRUE(t.Click(IDCANCEL));
        EXPECT_EQ(WireLog::Get().Commands().size(), commands);
    });
}

TEST(KeyTestTexts, SizeAndBitStrings) {
    // The formatting is tested without a scanner or a dialog, so the message table is loaded into
    // the global resource object by hand. The last statement empties that object again, which
    // keeps the table from leaking into later tests.
    AppIni() = CResIni();
    AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    // The digits in brackets are the low five bits of the value: 24 gives 11000. The size is
    // looked up by the whole byte, however: 8 is A4, while 0x28 has the same five digits but
    // counts as an error because of its higher bit.
    const struct {
        BYTE value;
        const char* text;
    } sizes[] = {{0, "A3 (00000)"},         {1, "BusinessCard (00001)"}, {3, "A6 (00011)"},
                 {8, "A4 (01000)"},         {24, "A4 (11000)"},          {16, "B4 (10000)"},
                 {5, "SIZE ERROR (00101)"}, {0x28, "SIZE ERROR (01000)"}};
    for (const auto& s : sizes) EXPECT_EQ(FormatSizeDetectorText(s.value), s.text) << int{s.value};
    // Each array lists the masks in the order their digits are printed, left to right. The value
    // 0x05 reads 1 0 1 in both orders, as its bits are symmetrical, so it cannot tell them apart.
    // The value 0x06 can: the second order starts with 0x04 and gives 1 1 0, where the first would
    // give 0 1 1.
    const BYTE order17[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    const BYTE order57[] = {0x04, 0x02, 0x01, 0x08, 0x10, 0x20};
    EXPECT_EQ(FormatSensorBitsText(0x05, order17), " 1 0 1 0 0 0 ");
    EXPECT_EQ(FormatSensorBitsText(0x05, order57), " 1 0 1 0 0 0 ");
    EXPECT_EQ(FormatSensorBitsText(0x06, order57), " 1 1 0 0 0 0 ");
    AppIni() = CResIni();
}

// Model code 32 has no emulated profile: it is built on code 13's pages.
TEST_F(KeyTest, TheModel32DialogShowsItsFourteenRowsAndFollowsTheKeys) {
    Open(ProfileAs(32, 13), {0x80 | 0x01, 0x08 | 0x80, 0x20, 8, 0, 0});
    ASSERT_EQ(info.modelCode, 32);
    // This dialog is a class of its own with named controls instead of the row table, so the test
    // sets it up directly and cannot use Run.
    CUDlgKeyTestQE dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        // The size text comes from byte 3, which is 8 here and so shows as A4 (01000). UP starts
        // OFF because bit 0x01 of byte 1 is clear; the key press below sets it.
        const struct {
            UINT id;
            const char* text;
        } rows[] = {{IDC_STATIC_DUPLEX, "ON"},      {IDC_STATIC_SIMPLEX, "OFF"},     {IDC_STATIC_PAPER, "ON"},
                    {IDC_STATIC_SQU_R, "ON"},       {IDC_STATIC_DOOR2, "ON"},        {IDC_STATIC_HP_POSITION, "ON"},
                    {IDC_STATIC_HP_LETTERD, "OFF"}, {IDC_STATIC_SIZE, "A4 (01000)"}, {IDC_STATIC_UP, "OFF"}};
        for (const auto& r : rows) EXPECT_EQ(t.Text(Id(r.id)), r.text) << r.id;
        EXPECT_EQ(t.Text(Id(IDC_STATIC_DUPLEX_TITLE)), "DUPLEX Key:");
        Keys([](emu::KeySensorPanel& k) { k.Press(1, 0x01); });
        ASSERT_TRUE(t.FireTimer(CUDlgKeyTestQE::kPollTimerId));
        EXPECT_EQ(t.Text(Id(IDC_STATIC_UP)), "ON");
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("key_sensor", "model32")));
        // Message boxes are allowed only from here on, just before the scanner vanishes; the reads
        // up to this point are expected to raise none.
        messages->AllowAny(IDOK);
        scanner->Faults().VanishAfter(0);
        ASSERT_TRUE(t.FireTimer(CUDlgKeyTestQE::kPollTimerId));
        EXPECT_FALSE(t.IsTimerSet(CUDlgKeyTestQE::kPollTimerId));
        // The value from the last successful read remains on screen after the polling has ended.
        EXPECT_EQ(t.Text(Id(IDC_STATIC_UP)), "ON");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    scanner->Faults().Clear();
}

TEST_F(KeyTest, TheOemDialogShowsItsKeysAndSensors) {
    // The same model code as the SKIP key family above, but shown by another dialog class with its
    // own controls. Three bits are set, and three of the eight controls checked read ON.
    Open(41, {0x20, 0x10 | 0x02, 0, 0, 0, 0});
    CUDlgKeyTestQET4412R dlg;
    dlg.m_pScanner = &info;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        t.Pump();
        const struct {
            UINT id;
            const char* text;
        } rows[] = {{IDC_FUNCTION_KEY, "ON"}, {IDC_SELECT_KEY, "OFF"},     {IDC_CLEAR_KEY, "OFF"},
                    {IDC_STOP_KEY, "ON"},     {IDC_START_KEY, "OFF"},      {IDC_PAPAER_START, "OFF"},
                    {IDC_STARTING_SENSOR, "ON"}, {IDC_DOOR_SENSOR, "OFF"}};
        for (const auto& r : rows) EXPECT_EQ(t.Text(Id(r.id)), r.text) << r.id;
        // START is bit 0x01 of byte 1. It was clear when the dialog opened, so its change to ON
        // comes from the tick alone.
        Keys([](emu::KeySensorPanel& k) { k.Press(1, 0x01); });
        ASSERT_TRUE(t.FireTimer(CUDlgKeyTestQET4412R::kPollTimerId));
        EXPECT_EQ(t.Text(Id(IDC_START_KEY)), "ON");
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("key_sensor", "oem_41")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

}  // namespace

}  // namespace cu_dlg_key_test_test
