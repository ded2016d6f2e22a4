/*
 * Fills the scanner information panel for made-up scanners of many model codes and checks which
 * rows appear, in what order, at what place and with what text. Apart from the test of the
 * indicator and display-only modes, the tests go through the fixture's Run, which opens a modal
 * dialog, measures the template before anything moves and hands a tester to the body. A body
 * prepares state with Connect, changes single fields, calls Fill and reads the panel back through
 * Rows, Labels, ValueOf or the tester itself. Where several scanners follow one another in one
 * dialog, leftovers of the earlier one count as failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "LayoutTestDialog.h"
#include "app/AppResource.h"
#include "app/CInfoPanel.h"
#include "app/CLayoutControls.h"
#include "platform/ui/DialogTester.h"

namespace info_panel_test {
namespace {

// The panel's rows below the Model row: label and value controls.
struct PanelRow {
    UINT label;
    UINT value;
};
// The order here does not matter, since Rows sorts what it finds by position. A panel row without
// its pair in this table would not be read, and unless it stood last it would look like a gap
// between its neighbours.
const PanelRow kPanelRows[] = {
    {IDC_FIRM_VER_TITLE, IDC_FIRM_VER},         {IDC_MAIN_VER_TITLE, IDC_MAIN_VER},
    {IDC_IF_VER_TITLE, IDC_IF_VER},             {IDC_BACK_CCD_VER_TITLE, IDC_BACK_CCD_VER},
    {IDC_DRIVE_VER_TITLE, IDC_DRIVE_VER},       {IDC_GA_VER_TITLE, IDC_GA_VER},
    {IDC_GA_VER2_TITLE, IDC_GA_VER2},           {IDC_GA_VER3_TITLE, IDC_GA_VER3},
    {IDC_IMAGE_MEM1_TITLE, IDC_IMAGE_MEM1},     {IDC_IMAGE_MEM2_TITLE, IDC_IMAGE_MEM2},
    {IDC_SCSI_ID_TITLE, IDC_SCSI_ID},           {IDC_TERMINATER_TITLE, IDC_TERMINATER},
    {IDC_IMPRINTER2_TITLE, IDC_IMPRINTER2},     {IDC_IMPRINTER3_TITLE, IDC_IMPRINTER3},
    {IDC_FLATBED_TITLE, IDC_FLATBED},           {IDC_COMPATIBLEMODE_TITLE, IDC_COMPATIBLEMODE},
    {IDC_USBID_TITLE, IDC_USBID},               {IDC_POWER_OFF_TITLE, IDC_POWER_OFF},
};

// A shown row as a technician reads it.
struct ShownRow {
    std::string label;
    std::string value;
    CRect labelRect;
    CRect valueRect;
};

class InfoPanel : public testing::Test, public AppEnvironment {
protected:
    void TearDown() override { EXPECT_TRUE(DialogTester::TakeProblems().empty()); }

    // Fatal assertions in a body return from that body alone, so the wrapper still reaches
    // EndDialog and the modal loop ends even when a test stops early.
    void Run(const std::function<void(DialogTester&)>& body) {
        DialogTester::RunModal(dialog, [&](DialogTester& t) {
            // The template's places, before any pass moves a row.
            firmwareLabel = t.Rect(IDC_FIRM_VER_TITLE);
            firmwareValue = t.Rect(IDC_FIRM_VER);
            // Distance from one row to the next, measured bottom edge to bottom edge between the
            // Model and Firmware labels of the untouched template.
            pitch = firmwareLabel.bottom - t.Rect(IDC_MODEL_TITLE).bottom;
            body(t);
            dialog.EndDialog(IDCANCEL);
        });
    }
    // The context is built anew for each fill because it holds copies of plain flags such as
    // bFactorySwitch; a context kept from before would not see a flag the test has changed since.
    void Fill() { CInfoPanel(dialog, state.Context(dialog)).FillScannerInfoPanel(0); }

    // The shown rows from top to bottom; checks that they stand in the two
    // columns, one pitch apart from the Firmware row's place, without gaps.
    std::vector<ShownRow> Rows(DialogTester& t) const {
        std::vector<ShownRow> rows;
        for (const PanelRow& row : kPanelRows) {
            const bool label = t.Visible(static_cast<int>(row.label));
            // A non-fatal check is needed here, as the fatal ones cannot be used in a function
            // that returns a value. After a mismatch the label alone decides whether the row is
            // taken.
            EXPECT_EQ(label, t.Visible(static_cast<int>(row.value))) << row.label << ": label and value go together";
            if (!label) continue;
            rows.push_back({t.Text(row.label), t.Text(row.value), t.Rect(row.label), t.Rect(row.value)});
        }
        std::sort(rows.begin(), rows.end(),
                  [](const ShownRow& a, const ShownRow& b) { return a.labelRect.top < b.labelRect.top; });
        // The k-th shown row must stand k pitches below the Firmware row's template place. With a
        // Firmware top of 40 and a pitch of 14, the third row (k = 2) belongs at 68; a hidden row
        // that left its gap, or two rows on one place, breaks the sequence.
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].labelRect.top, firmwareLabel.top + static_cast<int>(k) * pitch) << rows[k].label;
            EXPECT_EQ(rows[k].valueRect.top, rows[k].labelRect.top) << rows[k].label;
            EXPECT_EQ(rows[k].labelRect.left, firmwareLabel.left) << rows[k].label;
            EXPECT_EQ(rows[k].valueRect.left, firmwareValue.left) << rows[k].label;
        }
        return rows;
    }
    std::vector<std::string> Labels(DialogTester& t) const {
        std::vector<std::string> labels;
        for (const ShownRow& row : Rows(t)) labels.push_back(row.label);
        return labels;
    }
    // Goes through Rows, so each value lookup repeats the placement checks as well. The first row
    // with the label wins, and a missing label is reported as a failure before the empty string is
    // returned.
    std::string ValueOf(DialogTester& t, const std::string& label) const {
        for (const ShownRow& row : Rows(t)) {
            if (row.label == label) return row.value;
        }
        ADD_FAILURE() << "no row " << label;
        return {};
    }

    LayoutTestDialog dialog;
    MainWindowState state;
    CRect firmwareLabel;
    CRect firmwareValue;
    int pitch = 0;
};

// Labels that several families share; the rarer ones are spelled out in the tables below. They are
// compared with the shown text as a whole, colon included.
const std::string kFw = "Firmware Version:";
const std::string kCtl = "CONTROL Board Version:";
const std::string kIfb = "Interface Board Version:";
const std::string kDrv = "Drive Board Version:";
const std::string kGa1 = "Gate Array Version 1:";
const std::string kGa2 = "Gate Array Version 2:";
const std::string kGa3 = "Gate Array Version 3:";
const std::string kGa = "Gate Array Version:";
const std::string kIf = "Interface:";
const std::string kPre = "Pre-Imprinter:";
const std::string kPost = "Post-Imprinter:";
const std::string kFb = "Flatbed:";
const std::string kMac = "MAC Address:";
const std::string kIp = "IP Address:";
const std::string kNet = "Network Status:";

// One model code with the rows expected for it, listed from top to bottom.
struct PanelCase {
    int code;
    std::function<void(CScannerInfo&)> set;  // besides a plain USB scanner of the code
    std::vector<std::string> labels;
};

TEST_F(InfoPanel, EachFamilyShowsItsRowsWithoutGaps) {
    const auto none = [](CScannerInfo&) {};
    const auto optionUnit = [](CScannerInfo& s) { s.optionUnitPresent = 1; };
    // An option unit does not by itself mean a Flatbed row: codes 2, 16, 22, 54, 80 and 85 show
    // one with it, 21 and 62 do not, while 42, 67, 71, 74, 75 and 77 show one without it.
    const std::vector<PanelCase> cases = {
        {1, none, {kFw, kCtl, kGa1, kIf}},
        {2, optionUnit, {kFw, kCtl, kGa1, kIf, kFb}},
        {5, none, {kFw, kCtl, kGa1, kIf, kPre}},
        {12, none, {kFw, kCtl, kIfb, kDrv, kGa1, kGa2, kGa3, "Memory:", kIf, kPre, "Compatible Mode:"}},
        {13, none, {kFw, kCtl, "Center Board Version:", kDrv, kGa1, kGa2, "Front Memory:", "Back Memory:", kIf, kPre}},
        {16, optionUnit,
         {kFw, kCtl, kIfb, kDrv, kGa1, kGa2, kGa3, "Memory:", kIf, kPre, kPost, kFb, "Compatible Mode:"}},
        {21, optionUnit, {kFw, kCtl, kDrv, kGa1, kGa2, kGa3, "Front Memory:", "Back Memory:", kIf, kPre, kPost}},
        {22, optionUnit,
         {kFw, kCtl, "CCD (F) Board Version:", "CCD (B) Board Version:", kDrv, kGa1, kGa2, kGa3, "Front Memory:",
          "Back Memory:", kIf, kPre, kFb}},
        {27, none, {kFw, kCtl, kIfb, kDrv, kGa1, kGa2, kGa3, "Memory:", kIf, kPre}},
        {33,
         [](CScannerInfo& s) {
             // With both flags set the two imprinter version rows are expected; the code 34 case
             // below leaves the flags alone and lists neither.
             s.PreImprinter = 1;
             s.PostImprinter = 1;
         },
         {"IF Firmware Version:", "IF Boot Firmware Version:", "Control Firmware Version:", "Pre Imprinter Version:",
          "Post Imprinter Version:", "Memory:", kIf, kPost, "Compatible Mode:"}},
        {34, none,
         {"IF Firmware Version:", "IF Boot Firmware Version:", "Control Firmware Version:", "Memory:", kIf, kPost,
          "Compatible Mode:"}},
        {42, none, {kFw, kCtl, "SoC Version:", "CONTROL Board Type:", "Panel Board Type:", kIf, kFb}},
        {45, none,
         {kFw, kCtl, "CCD (F) Board Version:", "CCD (B) Board Version:", kDrv, kGa1, kGa2, kGa3, kIf, kPre}},
        {54, optionUnit, {kFw, kCtl, kGa, kIf, kPost, kFb}},
        {55, none, {kFw, kCtl, kGa, kIf, kPre}},
        {57, none,
         {kFw, kCtl, "CIS (F) Relay Board Version:", "CIS (B) Relay Board Version:", kDrv, "LCD Board Version:", kIf,
          kPre, kPost}},
        // Never a Flatbed row for 62-66, even with the option unit answering.
        {62, optionUnit, {kFw, kCtl, kGa, "CONTROL Board Type:", "Panel Board Type:", kIf}},
        {80, optionUnit, {kFw, kCtl, kGa, "CONTROL Board Type:", "Panel Board Type:", kIf, kFb}},
        {67, none, {kFw, kCtl, kGa, kMac, kIp, kNet, kIf, kFb}},
        {71, none, {kFw, kCtl, kGa, kIf, kFb}},
        {74, none, {kFw, kCtl, kGa, kMac, kIp, "Wireless LAN:", kNet, kIf, kFb}},
        {75, none, {kFw, kCtl, kGa, "Panel Firmware Version:", kMac, kIp, kNet, kIf, kFb}},
        {77, none, {kFw, kCtl, kGa, "Panel Firmware Version:", kMac, kIp, "Wireless LAN:", kNet, kIf, kFb}},
        {84, none,
         {kFw, kCtl, "CIS (F) Relay Board Version:", "CIS (B) Relay Board Version:", kDrv, kMac, kIp, kNet, kIf, kPre}},
        {85, optionUnit,
         {kFw, kCtl, "CIS (F) Relay Board Version:", "CIS (B) Relay Board Version:", kDrv, kIf, kPre, kFb}},
    };
    Run([&](DialogTester& t) {
        // One family after another: each pass lays the panel out afresh.
        for (const PanelCase& c : cases) {
            SCOPED_TRACE("model code " + std::to_string(c.code));
            // Connect replaces the whole scanner record, which drops the fields set by the
            // previous case. The setter therefore has to run after it and before Fill.
            state.Connect(c.code);
            c.set(state.scanner);
            Fill();
            EXPECT_TRUE(t.Visible(IDC_MODEL_TITLE) && t.Visible(IDC_MODEL));
            EXPECT_EQ(t.Text(IDC_MODEL), state.scanner.FormatProductName(LoadLayoutString));
            // Compares the complete list, so a missing row, an extra one or a changed order fails
            // alike.
            EXPECT_EQ(Labels(t), c.labels);
        }
    });
}

// Expected values are partly literals, which follow from the numbers Connect fills in, and partly
// the formatter's own result, which shows that the panel uses that formatter with the right
// argument.
TEST_F(InfoPanel, ValuesComeFromTheFormatters) {
    Run([&](DialogTester& t) {
        state.Connect(22);
        state.scanner.ifBoardVersion = 7;  // the front CCD board
        Fill();
        EXPECT_EQ(ValueOf(t, "CCD (F) Board Version:"), state.scanner.FormatCcdBoardVersion(TRUE));
        EXPECT_EQ(ValueOf(t, "CCD (B) Board Version:"), state.scanner.FormatCcdBoardVersion(FALSE));
        EXPECT_EQ(ValueOf(t, kFw), "1.23");
        // Connect gives 64 for the front memory and 32 for the back, so swapped sides would show
        // here. The interface text below follows from its default connection kind, 3.
        EXPECT_EQ(ValueOf(t, "Front Memory:"), "64 MB");
        EXPECT_EQ(ValueOf(t, "Back Memory:"), "32 MB");
        EXPECT_EQ(ValueOf(t, kIf), "USB (2.0)");
        EXPECT_EQ(ValueOf(t, kPre), "Disable");

        state.Connect(67);
        const BYTE ip[4] = {192, 168, 1, 20};
        std::memcpy(state.scanner.ipAddress, ip, 4);
        std::strcpy(state.scanner.networkStatus, "Connected");
        state.scanner.lanConnectionSetting = 1;  // wired
        state.scanner.wiredSettingsRead = TRUE;  // as identification read the page
        Fill();
        EXPECT_EQ(ValueOf(t, kMac), state.scanner.FormatMacAddress());
        EXPECT_EQ(ValueOf(t, kIp), state.scanner.FormatIpAddress(FALSE));
        // Backs up the comparison with the formatter, which would also pass if both sides were
        // empty. A substring is enough, as the formatter may put other text around the address.
        EXPECT_NE(ValueOf(t, kIp).find("192.168.1.20"), std::string::npos);
        EXPECT_EQ(ValueOf(t, kNet), state.scanner.FormatNetworkStatus(FALSE));
        EXPECT_EQ(ValueOf(t, kGa), state.scanner.FormatGaVersion(0));

        // Codes 33 and 34: the imprinters' firmware versions.
        state.Connect(33);
        // Brings up the version row; without it ValueOf would find no such label.
        state.scanner.PreImprinter = 1;
        std::strcpy(state.scanner.preImprinterFirmwareVersion, "2.10");
        Fill();
        EXPECT_EQ(ValueOf(t, "Pre Imprinter Version:"), "2.10");
        EXPECT_EQ(ValueOf(t, "IF Boot Firmware Version:"), state.scanner.FormatIfBootFirmwareVersion(TRUE));
        EXPECT_EQ(ValueOf(t, "Control Firmware Version:"), state.scanner.FormatMechaFirmwareVersion(TRUE));

        // Counters of the model.
        state.Connect(37);
        Fill();
        // The counters lie outside kPanelRows, so they are read directly by control id. The
        // cleaning text below is built from Connect's count of 1500 and caution value of 5000.
        EXPECT_EQ(t.Text(IDC_SYS_COUNT), state.counter.FormatSystemCounter());
        EXPECT_EQ(t.Text(IDC_WARN_CLEANING), "1500 (Caution 5000)");
        EXPECT_EQ(t.Text(IDC_WARN_REPLACE2), state.counter.FormatPaperFeedCountWithCaution(LoadLayoutString));
        state.Connect(12);
        Fill();
        EXPECT_EQ(t.Text(IDC_FB_COUNT), state.counter.FormatFlatbedCounter());
    });
}

// Clears one page flag at a time while the values from Connect stay in the record. A dash
// therefore proves that the panel looks at the flag and not at whether the value is empty.
TEST_F(InfoPanel, ValuesOfPagesIdentificationCouldNotReadShowADash) {
    struct Case {
        const char* what;
        int code;
        // Pointer to the flag to clear, which lets one loop serve flags of different names.
        BOOL CScannerInfo::*unread;
        std::vector<std::pair<std::string, std::string>> shown;  // label, value
    };
    // Each case also names rows that must keep their value. For code 12 without the board page,
    // the control board's 3 turns into a dash, while firmware "1.23" and "64 MB" stay because they
    // belong to other pages.
    const Case cases[] = {
        {"board page", 12, &CScannerInfo::boardPageRead,
         {{kFw, "1.23"}, {kCtl, "-"}, {kIfb, "-"}, {kDrv, "-"}, {kGa1, "-"}, {kGa3, "-"}, {"Memory:", "64 MB"}}},
        {"firmware page", 12, &CScannerInfo::firmwarePageRead, {{kFw, "-"}, {kCtl, "3"}, {kGa1, "11"}}},
        {"capability page", 22, &CScannerInfo::capabilityPageRead,
         {{kFw, "1.23"}, {"Front Memory:", "-"}, {"Back Memory:", "-"}, {kPre, "-"}, {kGa2, "12-0"}}},
        {"device-class page", 12, &CScannerInfo::deviceClassRead, {{"Compatible Mode:", "-"}, {kCtl, "3"}}},
        // The flatbed option unit is its own flatbed, read or not.
        {"capability page, option unit", 44, &CScannerInfo::capabilityPageRead, {{kFb, "Enable"}}},
        {"firmware page, IF boot firmware", 34, &CScannerInfo::firmwarePageRead,
         {{"IF Firmware Version:", "-"}, {"IF Boot Firmware Version:", "-"}, {"Control Firmware Version:", "-"},
          {"Memory:", "64 MB"}}},
    };
    Run([&](DialogTester& t) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            state.Connect(c.code);
            // Cleared after Connect, which sets the four page flags to TRUE and finishes the
            // identification; the other three stay TRUE.
            state.scanner.*c.unread = FALSE;
            Fill();
            for (const auto& [label, value] : c.shown) EXPECT_EQ(ValueOf(t, label), value) << label;
        }
    });
}

TEST_F(InfoPanel, ScsiScannerShowsTerminatorAndTargetId) {
    Run([&](DialogTester& t) {
        // The second argument is the connection kind: 1 gives the ASPI SCSI text here and 3 the
        // USB one. The same model is used for both, so only the connection explains the Terminator
        // row.
        state.Connect(3, 1);
        state.scanner.targetId = 5;
        state.scanner.terminatorEnabled = 1;
        Fill();
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        EXPECT_EQ(Labels(t), (std::vector<std::string>{kFw, kCtl, kGa1, kIf, "Terminator:", kPre}));
        EXPECT_EQ(ValueOf(t, kIf), "ASPI SCSI (ID:5)");
        EXPECT_EQ(ValueOf(t, "Terminator:"), "Enable");

        state.Connect(3, 3);
        Fill();
        EXPECT_EQ(Labels(t), (std::vector<std::string>{kFw, kCtl, kGa1, kIf, kPre}));
        EXPECT_EQ(ValueOf(t, kIf), "USB (2.0)");
        // The hidden value must be emptied too, or the "Enable" of the SCSI scanner would linger
        // in the control.
        EXPECT_EQ(t.Text(IDC_TERMINATER), "");
    });
}

TEST_F(InfoPanel, ShippingConfigurationAddsUsbIdAndStandby) {
    Run([&](DialogTester& t) {
        // Settings belong to the window state and not to the scanner, so Connect leaves this
        // switch on until it is cleared further down.
        state.settings.Shipment = 1;
        state.Connect(57);
        std::strcpy(state.scanner.usbId, "2024061100001234");
        state.scanner.StandbySupport = 1;
        state.scanner.powerOffMinutes = 240;
        Fill();
        std::vector<ShownRow> rows = Rows(t);
        // Stops here when there are fewer than two rows, since size() - 2 is unsigned and would
        // wrap round to a huge index.
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[rows.size() - 2].label, "USBID:");
        EXPECT_EQ(rows[rows.size() - 2].value, "2024061100001234");
        EXPECT_EQ(rows.back().label, "Standby:");
        // The minutes are shown as they are, 240 as "240min."; zero, tried next, reads "Disable"
        // while the row stays.
        EXPECT_EQ(rows.back().value, "240min.");

        state.scanner.powerOffMinutes = 0;
        Fill();
        EXPECT_EQ(Rows(t).back().value, "Disable");

        // Power-off only: the template's label comes back.
        state.scanner.StandbySupport = 0;
        state.scanner.PowerOffSupport = 1;
        Fill();
        EXPECT_EQ(Rows(t).back().label, "Power Off:");

        // Neither: no power row; without the switches neither row.
        state.scanner.PowerOffSupport = 0;
        Fill();
        EXPECT_EQ(Rows(t).back().label, "USBID:");
        state.settings.Shipment = 0;
        Fill();
        EXPECT_FALSE(t.Visible(IDC_USBID_TITLE));
        // With Shipment off, this flag alone brings the USBID row back, so either switch is
        // enough.
        state.bFactorySwitch = 1;
        Fill();
        EXPECT_EQ(Rows(t).back().label, "USBID:");
    });
}

TEST_F(InfoPanel, FlatbedUnitShowsOnlyModelAndFlatbed) {
    Run([&](DialogTester& t) {
        state.Connect(44);
        state.scanner.OptFlatbed = 1;
        Fill();
        const std::vector<ShownRow> rows = Rows(t);
        // Rows has already checked that this single Flatbed row stands in the Firmware row's
        // place, as it is row 0 of the sequence.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].label, kFb);
        EXPECT_EQ(rows[0].value, "Enable");
        EXPECT_TRUE(t.Visible(IDC_MODEL));

        // The next scanner has its Firmware row back in its place.
        state.Connect(12);
        Fill();
        EXPECT_EQ(Labels(t).front(), kFw);
        // Compares the whole rectangle, so a changed size would be noticed as well as a changed
        // place.
        EXPECT_EQ(t.Rect(IDC_FIRM_VER_TITLE), firmwareLabel);
    });
}

// Code 74 words some of its rows as network rows, such as MAC Address and Wireless LAN. Code 14
// follows in the same dialog and must show none of them, so the order of the two is the point of
// the test.
TEST_F(InfoPanel, FamilyWordingDoesNotOutliveTheFamily) {
    Run([&](DialogTester& t) {
        state.Connect(74);
        Fill();
        state.Connect(14);
        Fill();
        // GA2, GA3 and the memory rows have their own labels again.
        EXPECT_EQ(Labels(t), (std::vector<std::string>{kFw, kCtl, kIfb, kDrv, kGa1, kGa2, kGa3, "Memory:", kIf, kPre,
                                                       kPost, "Compatible Mode:"}));
    });
}

// Runs once with bIndicator and once with DispOnly, each with its own dialog and state so that
// neither variant sees traces of the other. In both, a fill must exchange data once and leave
// places, captions and visibility as the template has them.
TEST_F(InfoPanel, IndicatorOrDisplayOnlyKeepsTheTemplate) {
    for (int variant = 0; variant < 2; ++variant) {
        LayoutTestDialog fresh;
        MainWindowState s;
        s.Connect(62);
        if (variant == 0)
            s.bIndicator = 1;
        else
            s.settings.DispOnly = 1;
        const ADJUST_MENU_BUTTONS adjustBefore = s.adjust;
        DialogTester::RunModal(fresh, [&](DialogTester& t) {
            std::vector<CRect> before;
            for (const DialogControl& c : MainLayoutTemplate().controls) before.push_back(t.Rect(c.id));
            // Taken as a baseline because opening the dialog may already have exchanged data.
            const int exchanges = fresh.exchanges;
            CInfoPanel(fresh, s.Context(fresh)).FillScannerInfoPanel(0);
            EXPECT_EQ(fresh.exchanges, exchanges + 1);
            EXPECT_EQ(fresh.lastSave, FALSE);
            size_t i = 0;
            for (const DialogControl& c : MainLayoutTemplate().controls) {
                EXPECT_TRUE(t.Visible(c.id)) << c.id;
                // The index runs in step with the loop that stored the rectangles, so both must
                // walk the template's controls in the same order.
                EXPECT_EQ(t.Rect(c.id), before[i++]) << c.id;
                EXPECT_EQ(t.Text(c.id), c.caption) << c.id;
            }
            // The fill must not write the adjust menu's record in these modes; the comparison is
            // byte for byte.
            EXPECT_EQ(std::memcmp(&adjustBefore, &s.adjust, sizeof adjustBefore), 0);
            fresh.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(InfoPanel, SaveFlagRunsOnlyTheLayout) {
    Run([&](DialogTester& t) {
        state.Connect(62);
        const int exchanges = dialog.exchanges;
        // An argument of 1 turns the exchange round, from the controls to the data, and leaves the
        // value rows unwritten, whereas the layout pass still runs.
        CInfoPanel(dialog, state.Context(dialog)).FillScannerInfoPanel(1);
        EXPECT_EQ(dialog.exchanges, exchanges + 1);
        EXPECT_EQ(dialog.lastSave, TRUE);
        EXPECT_EQ(t.Text(IDC_MODEL), "") << "no values written";
        EXPECT_FALSE(t.Visible(IDC_BUTTON_LEDTEST)) << "the layout ran";
        EXPECT_TRUE(t.Enabled(IDC_BUTTON_TESTGROUP));
    });
}

}  // namespace

}  // namespace info_panel_test
