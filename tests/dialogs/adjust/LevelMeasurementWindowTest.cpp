// The level measurements run on the peak timer, not in a loop of START's:
// while a dialog measures, the window takes the messages posted to it, so
// a STOP posted in the middle of a measurement ends it. And every write a
// level dialog makes, held whole (command block and data) by model family,
// with the levels typed out of range that must write nothing.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LevelDialogFixture.h"
#include "device/model/CGainLevels.h"
#include "device/model/CLedLevels.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CDlgCcdLevel.h"
#include "dialogs/adjust/CDlgCisLevel.h"
#include "dialogs/adjust/CUDlgBlackLevel.h"
#include "dialogs/adjust/CUDlgCISLevel.h"

namespace level_measurement_window_test {
class LevelMeasurementWindow : public LevelDialog {
public:
    // Starts the measurement of `dlg`, lets a peak tick run, posts STOP and
    // checks that the window handles it while the scanner still measures.
    void StopPostedDuringMeasurement(CDialog& dlg) {
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            ASSERT_TRUE(Measuring());
            ASSERT_TRUE(t.FireTimer(kPeakTimer));
            t.Window().PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_STOP, BN_CLICKED), 0);
            EXPECT_TRUE(Measuring());
            t.Pump();
            EXPECT_FALSE(Measuring());
            EXPECT_FALSE(t.IsTimerSet(kPeakTimer));
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
};

TEST_F(LevelMeasurementWindow, StopPostedDuringEachMeasurementIsHandled) {
    struct Case {
        const char* dialog;
        int model;
        std::function<void(LevelMeasurementWindow&, CScannerInfo&)> run;
    };
    const Case cases[] = {
        {"CCD gains", 37,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CGainLevels levels(&info);
             ASSERT_EQ(levels.ReadGains(), 1);
             CDlgCcdLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
        {"CIS gains", 17,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CGainLevels levels(&info);
             ASSERT_EQ(levels.ReadGains(), 1);
             CDlgCisLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
        {"black level", 5,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CLedLevels levels(&info);
             CUDlgBlackLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
        {"LED level", 5,
         [](LevelMeasurementWindow& f, CScannerInfo& info) {
             CLedLevels levels(&info);
             CUDlgCISLevel dlg;
             dlg.m_pLevels = &levels;
             f.StopPostedDuringMeasurement(dlg);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(Open(c.model));
        c.run(*this, info);
    }
}

// Each dialog opened as its button opens it: the gain dialogs with the
// gains read first, the LED and black level dialogs as they are.
class LevelWrites : public LevelDialog {
public:
    enum class Kind { Ccd, Cis, Black, Led };
    void RunOpened(Kind kind, const std::function<void(DialogTester&)>& script) {
        CGainLevels gains(&info);
        CLedLevels leds(&info);
        if (kind == Kind::Ccd || kind == Kind::Cis) {
            ASSERT_EQ(gains.ReadGains(), 1);
        }
        WireLog::Get().Clear();
        if (kind == Kind::Ccd) {
            CDlgCcdLevel dlg;
            dlg.m_pLevels = &gains;
            DialogTester::RunModal(dlg, script);
        } else if (kind == Kind::Cis) {
            CDlgCisLevel dlg;
            dlg.m_pLevels = &gains;
            DialogTester::RunModal(dlg, script);
        } else if (kind == Kind::Black) {
            CUDlgBlackLevel dlg;
            dlg.m_pLevels = &leds;
            DialogTester::RunModal(dlg, script);
        } else {
            CUDlgCISLevel dlg;
            dlg.m_pLevels = &leds;
            DialogTester::RunModal(dlg, script);
        }
    }
    static std::string Hex(const Bytes& bytes) {
        std::string text;
        char part[4];
        for (std::uint8_t b : bytes) {
            std::snprintf(part, sizeof(part), "%02X ", b);
            text += part;
        }
        return text;
    }
    // The vendor writes on the wire, each as "command block | data".
    static std::vector<std::string> VendorWrites() {
        std::vector<std::string> writes;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (!w.cdb.empty() && w.cdb[0] == 0xE1) writes.push_back(Hex(w.cdb) + "| " + Hex(w.dataOut));
        return writes;
    }
};

// From the scanner's own page (bytes 0x80-0x87, then zeros): the levels
// written at START, again after one spin during the measurement, the
// measurement's start and stop, and what is written as the dialog closes.
// The LED and black level dialogs read their levels in maintenance mode as
// they open, so their writes begin with that mode. The gain and black level
// dialogs open with the focus in their front edit: STOP's click takes it
// away while the measurement still runs, and the levels are stored once
// more (the LED dialog opens with the focus on its colour list).
TEST_F(LevelWrites, EveryWriteOfAMeasurementHeldWhole) {
    const std::string modeCdb = "E1 00 45 00 00 00 00 00 02 00 | ";
    const std::string maintenance = modeCdb + "05 00 ";
    const auto mode = [&](const char* data) { return modeCdb + data; };
    const auto page12 = [](const char* data) { return "E1 00 44 00 00 00 00 00 0C 00 | " + std::string(data); };
    const auto page8 = [](const char* data) { return "E1 00 44 00 00 00 00 00 08 00 | " + std::string(data); };
    struct Case {
        const char* name;
        int model;
        Kind kind;
        int spin;
        int delta;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        // 45 (and 46) keep one front and one back byte (0 and 4), read into
        // every colour and the black level alike; the write carries the
        // first pair, not the black slot the dialog sets, and the bytes
        // beside it as the page held them.
        {"black 45", 45, Kind::Black, IDC_SPIN_FORWARD, 1,
         {maintenance, maintenance, page12("80 81 82 83 84 85 86 87 00 00 00 00 "), mode("86 FF "), maintenance,
          page12("80 81 82 83 84 85 86 87 00 00 00 00 "),
          maintenance, page12("80 81 82 83 84 85 86 87 00 00 00 00 "), mode("06 FF ")}},
        // A back offset of its own: bytes 6 and 7.
        {"black 5", 5, Kind::Black, IDC_SPIN_FORWARD, 1,
         {maintenance, maintenance, page8("80 81 82 83 84 85 86 87 "), mode("86 FF "), maintenance,
          page8("80 81 82 83 84 85 87 87 "), maintenance, page8("80 81 82 83 84 85 87 87 "), mode("06 FF ")}},
        // The back offset follows the front one.
        {"black 8", 8, Kind::Black, IDC_SPIN_FORWARD, 1,
         {maintenance, maintenance, page8("80 81 82 83 84 85 86 86 "), mode("86 FF "), maintenance,
          page8("80 81 82 83 84 85 87 87 "), maintenance, page8("80 81 82 83 84 85 87 87 "), mode("06 FF ")}},
        // Red, colour code 1.
        {"LED 5", 5, Kind::Led, IDC_SPIN_BACK, 1,
         {maintenance, maintenance, page8("80 81 82 83 84 85 86 87 "), mode("86 01 "), maintenance,
          page8("80 82 82 83 84 85 86 87 "), mode("06 01 ")}},
        {"LED 45", 45, Kind::Led, IDC_SPIN_BACK, 1,
         {maintenance, maintenance, page12("80 81 82 83 84 85 86 87 00 00 00 00 "), mode("86 01 "), maintenance,
          page12("80 81 82 83 85 85 86 87 00 00 00 00 "), mode("06 01 ")}},
        // The gain pair: front gain in byte 0, back gain in byte 4; the
        // bytes beside them go back as the page held them.
        {"CIS 17", 17, Kind::Cis, IDC_SPIN_BACK, -1,
         {maintenance, page12("80 81 82 83 84 85 86 87 00 00 00 00 "), mode("86 00 "), maintenance,
          page12("80 81 82 83 83 85 86 87 00 00 00 00 "),
          maintenance, page12("80 81 82 83 83 85 86 87 00 00 00 00 "), mode("06 00 ")}},
        {"CIS 5", 5, Kind::Cis, IDC_SPIN_FORWARD, 1,
         {maintenance, page8("80 81 82 83 84 85 86 87 "), mode("86 00 "), maintenance,
          page8("81 81 82 83 84 85 86 87 "), maintenance, page8("81 81 82 83 84 85 86 87 "), mode("06 00 ")}},
        // Six gains: red front, red back, green front, green back, blue
        // front, blue back; the blue front gain spun. 22 writes its opening
        // gains back as the dialog closes, 37 keeps the spun one.
        {"CCD 22", 22, Kind::Ccd, IDC_SPIN_FORWARD2, 1,
         {maintenance, page12("80 81 82 83 84 85 86 87 00 00 00 00 "), mode("86 00 "), maintenance,
          page12("80 81 82 83 85 85 86 87 00 00 00 00 "),
          maintenance, page12("80 81 82 83 85 85 86 87 00 00 00 00 "), mode("06 00 "), maintenance,
          page12("80 81 82 83 84 85 86 87 00 00 00 00 ")}},
        {"CCD 37", 37, Kind::Ccd, IDC_SPIN_FORWARD2, 1,
         {maintenance, page12("80 81 82 83 84 85 86 87 00 00 00 00 "), mode("86 00 "), maintenance,
          page12("80 81 82 83 85 85 86 87 00 00 00 00 "),
          maintenance, page12("80 81 82 83 85 85 86 87 00 00 00 00 "), mode("06 00 ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(c.model));
        RunOpened(c.kind, [&](DialogTester& t) {
            ASSERT_TRUE(t.Click(IDC_BUTTON_START));
            ASSERT_TRUE(t.Spin(c.spin, c.delta));
            ASSERT_TRUE(t.Click(IDC_BUTTON_STOP));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(VendorWrites(), c.writes);
    }
}

// A level typed out of range in any edit is refused with the range message
// at START, and nothing is written.
TEST_F(LevelWrites, LevelOutOfRangeIsRefusedAndNothingWritten) {
    // What goes out all the same: the maintenance mode of the LED and black
    // level read as the dialog opens, and the stop that the black level's
    // store sends itself when it refuses a value.
    const std::string maintenance = "E1 00 45 00 00 00 00 00 02 00 | 05 00 ";
    const std::string blackStop = "E1 00 45 00 00 00 00 00 02 00 | 06 FF ";
    struct Case {
        int model;
        Kind kind;
        int edit;
        const char* typed;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {45, Kind::Black, IDC_EDIT_FORWARD, "256", {maintenance, blackStop}},
        {45, Kind::Black, IDC_EDIT_BACK, "300", {maintenance, blackStop}},
        {5, Kind::Led, IDC_EDIT_FORWARD, "300", {maintenance}},
        {45, Kind::Led, IDC_EDIT_BACK, "256", {maintenance}},
        {17, Kind::Cis, IDC_EDIT_FORWARD, "256", {}},
        {5, Kind::Cis, IDC_EDIT_BACK, "300", {}},
        {22, Kind::Ccd, IDC_EDIT_FORWARD, "256", {}},
        {22, Kind::Ccd, IDC_EDIT_BACK, "300", {}},
        {37, Kind::Ccd, IDC_EDIT_FORWARD2, "256", {}},
        {37, Kind::Ccd, IDC_EDIT_BACK2, "300", {}},
        {22, Kind::Ccd, IDC_EDIT_FORWARD3, "256", {}},
        {37, Kind::Ccd, IDC_EDIT_BACK3, "300", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " edit " + std::to_string(c.edit));
        ASSERT_TRUE(Open(c.model));
        RunOpened(c.kind, [&](DialogTester& t) {
            ASSERT_TRUE(t.Type(c.edit, c.typed));
            messages->Expect(kRangeMessage);
            t.Click(IDC_BUTTON_START);
            EXPECT_EQ(messages->pending(), 0u);
            EXPECT_FALSE(Measuring());
            EXPECT_TRUE(t.Enabled(IDC_BUTTON_START));
            EXPECT_EQ(VendorWrites(), c.writes);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

}  // namespace level_measurement_window_test
