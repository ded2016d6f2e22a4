// Initialize for shipping against emulated scanners: the sequence's writes
// in their order with the read-back of what the scanner then holds, kept
// across a new process; the destination group of each layout shipped and
// read back by a new process; a failing step stopping the sequence and named; a
// failed read of the user's settings writing nothing; the input refused
// before anything is sent; the unset USB ID asked for on closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CSleepTimers.h"
#include "device/model/ModelTable.h"
#include "dialogs/settings/CUDlgSetShipment.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/ProfileEmulator.h"
#include "platform/BigEndian.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_set_shipment_test {
namespace {

using Bytes = std::vector<BYTE>;
using settings_dlg::Count;
using settings_dlg::Writes;

constexpr BYTE kVendorWrite = 0xE1;
constexpr int Id(UINT id) { return static_cast<int>(id); }
constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kOperationModePage = 0x45;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
const std::string kComplete = "Complete";
std::string StoppedAt(const std::string& step) { return "Failed to shipment! Stopped at: " + step; }

// The data-type codes of the vendor writes on the wire, in order.
std::vector<BYTE> WriteCodes() {
    std::vector<BYTE> codes;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite) codes.push_back(c.cdb[2]);
    return codes;
}

// The same without the maintenance-mode switch, which changes no setting.
std::vector<BYTE> SettingWriteCodes() {
    std::vector<BYTE> codes = WriteCodes();
    std::erase(codes, kOperationModePage);
    return codes;
}

class ShipmentDialog : public SettingsDialog {
protected:
    void TearDown() override {
        EXPECT_EQ(ScannerReserved, 0);
        restarted.reset();
        SettingsDialog::TearDown();
    }
    // The program started again: a new scanner process on the same state
    // file, identified afresh.
    void Restart(int model) {
        const std::string file = stateFile;
        restarted.reset();
        RemoveScanners();
        time.reset();
        scanner = emu::MakeProfileEmulator(ProfileOf(model), file);
        restarted = std::make_unique<sti::ScopedEmulatedDevice>(scanner);
        info.Open(1, 0, 1, 0, 0, 1);
        ASSERT_EQ(info.valid, 1);
        time = std::make_unique<EmulatedTime>(*scanner);
    }
    std::unique_ptr<sti::ScopedEmulatedDevice> restarted;
    // The built-in profile of a model, or for the models of code 57's family
    // that have none, one on code 57's pages.
    static emu::ModelProfile ProfileOf(int model) {
        if (const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(model)) return *profile;
        return ProfileAs(model, 57);
    }
    // `preset`: what the scanner holds besides a new scanner's values.
    void Open(int model, const std::vector<emu::PresetBlock>& preset = {}) {
        emu::ModelProfile profile = ProfileOf(model);
        profile.presetBlocks.insert(profile.presetBlocks.end(), preset.begin(), preset.end());
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        stateFile = (Dir().path() / ("scanner" + std::to_string(++opened) + ".state")).string();
    }
    // Runs the dialog as the main window opens it; the restart wait answers
    // `back` and records its argument.
    INT_PTR RunDialog(const std::function<void(CUDlgSetShipment&, DialogTester&)>& script, int back = 1) {
        CScannerCounters counters;
        counters.Attach(&info, 1);
        CSleepTimers timers(&info);
        CUDlgSetShipment dlg;
        dlg.SetParam(
            [&](BYTE argument) {
                restartArguments.push_back(argument);
                return back;
            },
            &info, &counters, &timers, "T");
        WireLog::Get().Clear();
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
        shipped = dlg.m_bShipped;
        return result;
    }
    std::string stateFile;
    int opened = 0;
    int shipped = -1;
    std::vector<int> restartArguments;
};

}  // namespace

TEST_F(ShipmentDialog, WritesEveryStepInOrderAndShowsWhatTheScannerThenHolds) {
    // The buzzer page's second byte, which shipping does not set, goes back
    // as the scanner holds it.
    Open(84, {{"buzzer", {2, 0x5B}}});
    // What the technician finds on a used scanner: another buzzer level, a
    // panel language, the power-off timer off.
    ASSERT_EQ(WriteCodes().size(), 0u);
    RunDialog([&](CUDlgSetShipment& dlg, DialogTester& t) {
        EXPECT_EQ(dlg.m_nDestination, 4) << "preset from the panel language";
        EXPECT_TRUE(t.Click(Id(IDC_SHIP_RADIO_DEST3)));  // -U [Europe]
        EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
        EXPECT_TRUE(t.Type(Id(IDC_SHIP_EDIT_SERIALNO), "SHIP-0001"));
        EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
        EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
        EXPECT_FALSE(t.Enabled(Id(IDC_SHIP_BUTTON_GO)));
        EXPECT_EQ(t.FocusId(), IDCANCEL);
        // The read-back: what the scanner holds now, not what was sent.
        EXPECT_EQ(t.Text(Id(IDC_SHIP_USBID)).substr(0, 9), "SHIP-0001");
        EXPECT_EQ(t.Text(Id(IDC_SHIP_BUZZER)), "ON - Middle");
        EXPECT_EQ(t.Text(Id(IDC_SHIP_POWER_OFF)), "1440min.");
        EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("shipment", "complete_m84")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(shipped, 1);
    EXPECT_EQ(restartArguments, std::vector<int>{0});
    // Destination flags, initialisation, the destination's selector and
    // panel language, the USB ID, the buzzer, the power-off timer.
    EXPECT_EQ(WriteCodes(), (std::vector<BYTE>{0x7C, 0x8A, 0x8A, 0xB7, 0x93, 0xA1, 0x9F}));
    EXPECT_EQ(Writes(0x7C), (std::vector<Bytes>{{1, 0}}));
    EXPECT_EQ(Writes(0x8A), (std::vector<Bytes>{{0, 0}, {0, 3}}));
    EXPECT_EQ(Writes(0xB7), (std::vector<Bytes>{{0, 0, 0, 0}}));
    EXPECT_EQ(Writes(0x93), (std::vector<Bytes>{Bytes{'S', 'H', 'I', 'P', '-', '0', '0', '0', '1', ' ', ' ', ' ', ' ',
                                                       ' ', ' ', ' '}}));
    EXPECT_EQ(Writes(0xA1), (std::vector<Bytes>{{3, 0x5B}}));
    EXPECT_EQ(settings_dlg::Blocks(0xA1), (std::vector<Bytes>{{kVendorWrite, 0, 0xA1, 0, 0, 0, 0, 0, 2, 0}}));
    ASSERT_EQ(Writes(0x9F).size(), 1u);
    EXPECT_EQ(Writes(0x9F)[0].size(), 4u);
    EXPECT_EQ((Writes(0x9F)[0][2] << 8) | Writes(0x9F)[0][3], 1440);
    // A new process on the same state file finds the shipped settings.
    RemoveScanners();
    time.reset();
    scanner.reset();
    auto again = emu::MakeProfileEmulator(*emu::ModelProfile::FindByModelCode(84), stateFile);
    EXPECT_EQ(again->StoredBlock("buzzer"), (Bytes{3, 0x5B}));
    EXPECT_EQ(again->StoredBlock("destination"), (Bytes{1, 0}));
    EXPECT_EQ(again->StoredBlock("shipdestination"), (Bytes{3}));
    EXPECT_EQ(again->StoredBlock("panellanguage"), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(again->StoredBlock("usbid").value_or(Bytes{}).size(), 16u);
}

// The destination group of each layout, the sequence run with a choice
// made, and a new process reading the scanner back as the dialog showed it
// after the run.
TEST_F(ShipmentDialog, EachLayoutShipsAndANewProcessReadsBackWhatItShowed) {
    const std::vector<std::string> kFive = {"-CN", "-N", "-M / -B", "-U [Europe]", "Others"};
    // The roller cautions the scanner stores after the run (codes 57-61):
    // the clean cycle as the initialisation left it, the replace cycle and
    // its notice switch as the destination sets them.
    struct Cautions {
        std::uint32_t clean = 0;  // 0: not looked at
        std::uint32_t replace = 0;
        BYTE replaceNoticeOff = 0;
    };
    struct Case {
        int model;
        const char* layout;
        const char* title;                 // "" the group is hidden
        std::vector<std::string> buttons;
        int preset;                        // the choice the dialog starts with (-2: the scanner's)
        bool mac;
        int choice;                        // the button clicked (-1: none)
        Cautions stored = {};
        std::vector<emu::PresetBlock> held = {};       // what the scanner holds before the run
        std::map<BYTE, std::vector<Bytes>> sent = {};  // the vendor writes of these pages, in order
    };
    const std::vector<Case> cases = {
        // The paper size the choice names (A4 2, Letter 0), then the buzzer
        // on, its page's second byte as the scanner holds it.
        {12, "paper", "Paper Setting:", {"A4", "Letter"}, -2, false, 1, {}, {{"buzzer", {0, 0x5B}}},
         {{0x8A, {{0, 0}, {0, 2}}}, {0xA1, {{1, 0x5B}}}}},
        {12, "paper_a4", "Paper Setting:", {"A4", "Letter"}, -2, false, 0, {}, {}, {{0x8A, {{0, 0}, {2, 2}}}}},
        {1, "no_destination", "", {}, -1, false, -1},
        // Told to answer as another model (class 25): it answers as its own
        // class (21, the first byte the scanner reports) again.
        {33, "no_destination", "", {}, -1, false, -1, {}, {{"compatible", {25}}}, {{0xA2, {{0, 21}}}}},
        {5, "standby", "Destination:", {"-U [Europe]", "Others"}, -1, false, 0},
        {54, "fixed", "", {}, 0, false, -1},
        // The buzzer on, without a volume.
        {55, "fixed", "", {}, 0, false, -1, {}, {{"buzzer", {0, 0x5B}}}, {{0xA1, {{1, 0x5B}}}}},
        // -N: its panel language, and the caution block read back with the
        // replace caution 1,000,000; -CN: the replace notice off in byte 9.
        // The block as the initialisation left it: clean 30000, replace
        // 600000, the clean notice off, the replace notice on.
        {57, "cn_n", "Destination:", {"-CN", "-N", "Others"}, -2, false, 1, {30000, 1000000, 0}, {},
         {{0x8A, {{0, 0}, {0, 4}}},
          {0xB7, {{0, 11, 0, 0}}},
          {0x9D, {{0x00, 0x00, 0x75, 0x30, 0x00, 0x0F, 0x42, 0x40, 0x01, 0x00}}}}},
        {58, "cn_n", "Destination:", {"-CN", "-N", "Others"}, -2, false, 0, {30000, 600000, 1}, {},
         {{0x8A, {{0, 0}, {0, 4}}},
          {0xB7, {{0, 9, 0, 0}}},
          {0x9D, {{0x00, 0x00, 0x75, 0x30, 0x00, 0x09, 0x27, 0xC0, 0x01, 0x01}}}}},
        // Others: the panel asks at the next start; the cautions stay.
        {57, "cn_n_others", "Destination:", {"-CN", "-N", "Others"}, -2, false, 2, {30000, 600000, 0}, {},
         {{0x8A, {{0, 0}, {0, 3}}}, {0xB7, {{0, 0, 0, 0}}}, {0x9D, {}}}},
        {61, "cn_n", "Destination:", {"-CN", "-N", "Others"}, -2, false, 1, {30000, 1000000, 0}},
        {68, "lan", "Destination:", kFive, -2, true, 2, {}, {}, {{0x8A, {{0, 0}, {0, 3}}}, {0xB7, {{0, 0, 0, 0}}}}},
        // -CN on code 84: the destination flags 2 first.
        {84, "lan_cn", "Destination:", kFive, -2, true, 0, {}, {},
         {{0x7C, {{2, 0}}}, {0x8A, {{0, 0}, {0, 4}}}, {0xB7, {{0, 9, 0, 0}}}}},
        // Initialisation, the destination's selector and panel language, and
        // the wireless regional block: its first byte is 0 for -M / -B only,
        // its second 1 for -N and -U [Europe].
        {74, "wireless", "Destination:", kFive, -2, true, 3, {}, {},
         {{0x8A, {{0, 0}, {0, 3}}}, {0xB7, {{0, 0, 0, 0}}}, {0xC9, {{1, 1, 0, 0, 0, 0, 0, 0}}}}},
        {74, "wireless_m_b", "Destination:", kFive, -2, true, 2, {}, {},
         {{0x8A, {{0, 0}, {0, 3}}}, {0xB7, {{0, 0, 0, 0}}}, {0xC9, {{0, 0, 0, 0, 0, 0, 0, 0}}}}},
        {74, "wireless_cn", "Destination:", kFive, -2, true, 0, {}, {},
         {{0x8A, {{0, 0}, {0, 4}}}, {0xB7, {{0, 9, 0, 0}}}, {0xC9, {{1, 0, 0, 0, 0, 0, 0, 0}}}}},
        {74, "wireless_n", "Destination:", kFive, -2, true, 1, {}, {},
         {{0x8A, {{0, 0}, {0, 4}}}, {0xB7, {{0, 11, 0, 0}}}, {0xC9, {{1, 1, 0, 0, 0, 0, 0, 0}}}}},
        // Others: no destination flags.
        {85, "base_85", "Destination:", kFive, 4, false, 4, {}, {}, {{0x7C, {{0, 0}}}}},
        {47, "power_off", "Destination:", {"-U [Europe]", "Others"}, -1, false, 1},
    };
    const UINT values[] = {IDC_SHIP_SYSTEM_COUNTER, IDC_SHIP_FLATBED_COUNTER, IDC_SHIP_PAPER_MODE, IDC_SHIP_BUZZER,
                           IDC_SHIP_COMPATIBLE,     IDC_SHIP_SLEEP,           IDC_SHIP_POWER_OFF,  IDC_SHIP_CLEAN_ROLLER,
                           IDC_SHIP_REPLACE_ROLLER, IDC_SHIP_CLEAN_WARNING,   IDC_SHIP_REPLACE_WARNING,
                           IDC_SHIP_GLASS_WARNING,  IDC_SHIP_FEED_SPEED,      IDC_SHIP_USBID,      IDC_SHIP_PAPER_EXIT,
                           IDC_SHIP_MAC_ADDRESS};
    const UINT buttons[] = {IDC_SHIP_RADIO_DEST0, IDC_SHIP_RADIO_DEST1, IDC_SHIP_RADIO_DEST2,
                            IDC_SHIP_RADIO_DEST3, IDC_SHIP_RADIO_DEST4, IDC_SHIP_RADIO_DEST5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout + std::string(" model ") + std::to_string(c.model));
        Open(c.model, c.held);
        const std::string usbId = "SHIP-" + std::to_string(c.model);
        std::map<UINT, std::string> shown;
        RunDialog([&](CUDlgSetShipment& dlg, DialogTester& t) {
            EXPECT_EQ(t.Visible(Id(IDC_SHIP_DEST_TITLE)), *c.title != 0);
            if (*c.title != 0) {
                EXPECT_EQ(t.Text(Id(IDC_SHIP_DEST_TITLE)), c.title);
            }
            for (std::size_t i = 0; i < 6; ++i) {
                const int button = Id(buttons[i]);
                EXPECT_EQ(t.Visible(button), i < c.buttons.size()) << i;
                if (i < c.buttons.size()) {
                    EXPECT_EQ(t.Text(button), c.buttons[i]);
                }
            }
            if (c.preset != -2) {
                EXPECT_EQ(dlg.m_nDestination, c.preset);
            }
            EXPECT_EQ(t.Visible(Id(IDC_SHIP_MAC_ADDRESS)), c.mac);
            EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("shipment", c.layout + std::string("_m") +
                                                                            std::to_string(c.model))));
            if (c.choice >= 0) {
                EXPECT_TRUE(t.Click(Id(buttons[c.choice])));
            }
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
            EXPECT_TRUE(t.Type(Id(IDC_SHIP_EDIT_SERIALNO), usbId));
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            for (UINT id : values)
                if (t.Visible(Id(id))) shown[id] = t.Text(Id(id));
            EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("shipment", c.layout + std::string("_done_m") +
                                                                            std::to_string(c.model))));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        EXPECT_EQ(shown[IDC_SHIP_USBID].substr(0, usbId.size()), usbId);
        for (const auto& [page, data] : c.sent) EXPECT_EQ(Writes(page), data) << "page 0x" << std::hex << int{page};
        if (c.stored.clean != 0) {
            // Where the scanner keeps them: clean cycle, replace cycle,
            // paper-feed cycle, notice switches, replace notice switch.
            const Bytes rollers = scanner->StoredBlock("rollers").value_or(Bytes(14));
            ASSERT_EQ(rollers.size(), 14u);
            EXPECT_EQ(be::Get32(rollers.data()), c.stored.clean);
            EXPECT_EQ(be::Get32(rollers.data() + 4), c.stored.replace);
            EXPECT_EQ(rollers[13], c.stored.replaceNoticeOff);
        }
        ASSERT_NO_FATAL_FAILURE(Restart(c.model));
        std::map<UINT, std::string> again;
        RunDialog([&](CUDlgSetShipment& dlg, DialogTester& t) {
            for (UINT id : values)
                if (t.Visible(Id(id))) again[id] = t.Text(Id(id));
            if (c.model == 12) {
                EXPECT_EQ(dlg.m_nDestination, c.choice) << "the paper size as shipped";
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(again, shown);
    }
}

// The timers after the initialisation, which leaves sleep 15 and the
// model's own power-off time: codes 47-53 keep 240 minutes, on only for
// the first destination (off, the write carries 0); 54-85 are on with a
// day; the others have it switched on with 30 minutes for the first
// destination and off for the rest, and an unchanged timer is not written.
TEST_F(ShipmentDialog, ThePowerOffTimerIsWrittenAsTheDestinationAsks) {
    struct Case {
        const char* name;
        emu::ModelProfile profile;
        UINT destination;  // the button clicked (0: the layout's own choice)
        std::vector<Bytes> written;
    };
    // Code 41 under its maker's name: its own time of 30 minutes is on.
    emu::ModelProfile maker41 = ProfileOf(41);
    maker41.product = "QV-6540";
    maker41.vendor = "QORVANTE";
    const std::vector<Case> cases = {
        {"47, -U [Europe]", ProfileOf(47), IDC_SHIP_RADIO_DEST0, {{0, 15, 0x00, 0xF0}}},
        {"47, Others", ProfileOf(47), IDC_SHIP_RADIO_DEST1, {{0, 15, 0x00, 0x00}}},
        {"54, a fixed destination", ProfileOf(54), 0, {{0, 15, 0x05, 0xA0}}},
        // Standby that the initialisation leaves off.
        {"5, -U [Europe]: switched on", ProfileOf(5), IDC_SHIP_RADIO_DEST0, {{0, 15, 0x00, 0x1E}}},
        {"5, Others: left off", ProfileOf(5), IDC_SHIP_RADIO_DEST1, {}},
        {"41, -U [Europe]: left on", maker41, IDC_SHIP_RADIO_DEST0, {}},
        {"41, Others: switched off", maker41, IDC_SHIP_RADIO_DEST1, {{0, 15, 0x00, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenScanner(c.profile));
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            if (c.destination != 0) {
                EXPECT_TRUE(t.Click(Id(c.destination)));
            }
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        EXPECT_EQ(Writes(0x9F), c.written);
    }
}

// Under InspectionMode what the user had is written back after the
// initialisation: the timers on every model that has them (the
// initialisation sets every sleep time to 15 minutes, with a power-off time
// or without), and on the paper-size models the detected paper size; no
// USB ID.
TEST_F(ShipmentDialog, InspectionModeWritesBackTheUsersTimersAndPaperSize) {
    struct Case {
        int model;
        std::vector<emu::PresetBlock> held;
        std::map<BYTE, std::vector<Bytes>> written;  // by page
        Bytes sleep;                                 // what the scanner ends holding
    };
    const Case cases[] = {
        {47, {{"sleep", {0, 30, 0x00, 45}}}, {{0x9F, {{0, 30, 0x00, 45}}}}, {0, 30, 0x00, 45}},
        // No power-off time: the sleep time still goes back, alone.
        {1, {{"sleep", {0, 37, 0x00, 45}}}, {{0x9F, {{0, 37}}}}, {0, 37, 0x00, 45}},
        // A4 detected as 1: written as detected, not as the A4 choice's 2.
        {12, {{"detectpaper", {1, 0}}, {"sleep", {0, 20, 0x00, 0}}}, {{0x8A, {{0, 0}, {1, 2}}}, {0x9F, {{0, 20}}}},
         {0, 20, 0x00, 0}},
    };
    WriteDorvik("InspectionMode=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model, c.held);
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        for (const auto& [page, writes] : c.written) EXPECT_EQ(Writes(page), writes) << "page " << int(page);
        EXPECT_EQ(scanner->StoredBlock("sleep"), c.sleep);
        EXPECT_TRUE(Writes(0x93).empty());
    }
}

// A USB ID of the full sixteen characters goes out whole: one typed, and
// the sixteen "0" that Clear USB ID writes.
TEST_F(ShipmentDialog, ASixteenCharacterUsbIdIsWrittenWhole) {
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "typed");
        Open(47);
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_RADIO_DEST1)));
            if (clear) {
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_CLEAR)));
            } else {
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
                EXPECT_TRUE(t.Type(Id(IDC_SHIP_EDIT_SERIALNO), "ABCDEFGHIJKLMNOP"));
            }
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        const Bytes typed = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
        EXPECT_EQ(Writes(0x93), std::vector<Bytes>{clear ? Bytes(16, '0') : typed});
    }
}

TEST_F(ShipmentDialog, AFailedStepStopsTheSequenceAndIsNamed) {
    struct Case {
        const char* name;
        int model;
        UINT destination;   // the button chosen
        BYTE page;          // the write that fails, the first of its page (0: none)
        int restartBack;    // what the restart wait answers
        const char* step;
        std::vector<BYTE> writes;  // what went out, the failed one included
        BYTE opcode = kVendorWrite;  // the command of `page` that fails
        std::vector<BYTE> reply = {};  // not refused: this reply in place of the scanner's
    };
    const std::vector<Case> cases = {
        {"destination flags", 84, IDC_SHIP_RADIO_DEST3, 0x7C, 1, "destination setting", {0x7C}},
        {"initialisation", 84, IDC_SHIP_RADIO_DEST3, 0x8A, 1, "initializing the settings", {0x7C, 0x8A}},
        {"panel language", 84, IDC_SHIP_RADIO_DEST3, 0xB7, 1, "destination and panel language",
         {0x7C, 0x8A, 0x8A, 0xB7}},
        {"USB ID", 84, IDC_SHIP_RADIO_DEST3, 0x93, 1, "USB ID", {0x7C, 0x8A, 0x8A, 0xB7, 0x93}},
        {"buzzer", 84, IDC_SHIP_RADIO_DEST3, 0xA1, 1, "paper size, buzzer and compatible mode",
         {0x7C, 0x8A, 0x8A, 0xB7, 0x93, 0xA1}},
        // The buzzer page is read before its write: unread, it is not written.
        {"buzzer page unread", 84, IDC_SHIP_RADIO_DEST3, 0xA1, 1, "paper size, buzzer and compatible mode",
         {0x7C, 0x8A, 0x8A, 0xB7, 0x93}, kVendorRead},
        // A buzzer one past the model's last level is a bad reply: the page
        // is not written with the byte beside it as it came.
        {"buzzer page past the model's levels", 84, IDC_SHIP_RADIO_DEST3, 0xA1, 1,
         "paper size, buzzer and compatible mode", {0x7C, 0x8A, 0x8A, 0xB7, 0x93}, kVendorRead, {5, 0x5B}},
        {"power-off timer", 84, IDC_SHIP_RADIO_DEST3, 0x9F, 1, "sleep and power-off timers",
         {0x7C, 0x8A, 0x8A, 0xB7, 0x93, 0xA1, 0x9F}},
        {"scanner not back", 84, IDC_SHIP_RADIO_DEST3, 0, 0, "scanner restart",
         {0x7C, 0x8A, 0x8A, 0xB7, 0x93, 0xA1, 0x9F}},
        // -CN on code 57: the replace-roller notice goes off in the caution block.
        {"roller caution", 57, IDC_SHIP_RADIO_DEST0, 0x9D, 1, "roller caution", {0x8A, 0x8A, 0xB7, 0x9D}},
        // Code 33 answers as its own class again: the class is read as it is
        // written back. Unread, or a class that is not the scanner's own (a
        // garbled page, another model's), nothing is written from it.
        {"own class unread", 33, 0, 0xA2, 1, "paper size, buzzer and compatible mode", {0x8A, 0x93}, kVendorRead},
        {"own class garbled", 33, 0, 0xA2, 1, "paper size, buzzer and compatible mode", {0x8A, 0x93}, kVendorRead,
         {0xFF, 0xFF}},
        {"another model's class", 33, 0, 0xA2, 1, "paper size, buzzer and compatible mode", {0x8A, 0x93},
         kVendorRead, {19, 21}},
        {"own class write refused", 33, 0, 0xA2, 1, "paper size, buzzer and compatible mode", {0x8A, 0x93, 0xA2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        messages->AllowAny(IDOK);
        RunDialog(
            [&](CUDlgSetShipment& dlg, DialogTester& t) {
                if (!c.reply.empty())
                    scanner->Faults().ReplaceReplyOnPage(c.opcode, c.page, c.reply, 1);
                else if (c.page != 0)
                    scanner->Faults().CheckConditionOnPage(c.opcode, c.page, kHardwareFault, 1);
                if (c.destination != 0) {
                    EXPECT_TRUE(t.Click(Id(c.destination)));
                }
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
                EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), StoppedAt(c.step));
                EXPECT_TRUE(t.Enabled(Id(IDC_SHIP_BUTTON_GO))) << "the technician may run it again";
                EXPECT_EQ(dlg.m_bReserved, 0);
                scanner->Faults().Clear();
                EXPECT_TRUE(t.Click(IDCANCEL));
            },
            c.restartBack);
        EXPECT_EQ(shipped, 0);
        EXPECT_EQ(SettingWriteCodes(), c.writes);
    }
}

// Codes 33 and 34 are told to answer as their own class again (the
// technician may have had them answer as another model, 16 here): the
// class is read as it is written back, also when the read at opening did
// not come, which shows no model; one that is not the scanner's own is a
// bad reply, said so, and nothing is written from it.
TEST_F(ShipmentDialog, CodesThirtyThreeAndFourAnswerAsTheirOwnClassAgain) {
    struct Case {
        const char* name;
        BYTE ownClass;          // the class the scanner answers with
        int model;              // as identified
        bool unreadAtOpening;   // the read-back of the opening refused
        Bytes reply = {};       // in place of the page the run reads
        bool complete = true;
        Bytes held = {};        // the class the scanner answers as afterwards
    };
    const std::vector<Case> cases = {
        {"33", 21, 33, false, {}, true, {21}},
        {"34", 20, 34, false, {}, true, {20}},
        {"34 of class 19", 19, 34, false, {}, true, {19}},
        {"33 unread at opening", 21, 33, true, {}, true, {21}},
        {"33 garbled", 21, 33, false, {0xFF, 0xFF}, false, {16}},
        {"34 with 33's class", 20, 34, false, {21, 16}, false, {16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = ProfileOf(33);
        profile.deviceClass = c.ownClass;
        profile.presetBlocks.push_back({"compatible", {16}});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        ASSERT_EQ(info.modelCode, c.model);
        messages->AllowAny(IDOK);
        if (c.unreadAtOpening) scanner->Faults().CheckConditionOnPage(kVendorRead, 0xA2, kHardwareFault, 1);
        std::size_t boxesBefore = 0;
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPATIBLE)), c.unreadAtOpening ? "" : "Model 3116");
            boxesBefore = messages->shown().size();
            if (!c.reply.empty()) scanner->Faults().ReplaceReplyOnPage(kVendorRead, 0xA2, c.reply, 1);
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)),
                      c.complete ? kComplete : StoppedAt("paper size, buzzer and compatible mode"));
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, c.complete ? 1 : 0);
        if (c.complete) {
            EXPECT_EQ(settings_dlg::Blocks(0xA2), (std::vector<Bytes>{{kVendorWrite, 0, 0xA2, 0, 0, 0, 0, 0, 2, 0}}));
            EXPECT_EQ(Writes(0xA2), (std::vector<Bytes>{{0, c.ownClass}}));
            EXPECT_EQ(info.deviceClass, c.ownClass);
            EXPECT_EQ(info.secondClassId, c.ownClass);
        } else {
            EXPECT_EQ(Writes(0xA2), std::vector<Bytes>{});
            EXPECT_GT(messages->shown().size(), boxesBefore) << "the bad reply is said";
        }
        EXPECT_EQ(scanner->StoredBlock("compatible"), c.held);
    }
}

// Codes 53, 66 and 83 have their paper exit mode switched off after the
// initialisation. When the scanner keeps it on, the timers are still put
// back, but the run does not count as complete and names that step.
TEST_F(ShipmentDialog, APaperExitModeThatStaysOnKeepsTheRunFromCompleting) {
    constexpr BYTE kSpecialPage = 0xAA;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "switched off");
        // No built-in profile answers as code 66: one of code 62's family
        // that does, offering the paper exit mode (flag byte 2, bit 2).
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(62);
        profile.modelCode = 66;
        profile.product = "QV-8190";
        // Byte 0 with a bit of another setting, byte 1 another setting.
        profile.presetBlocks.push_back({"special", {0x10, 0x2C, 0x04, 0x00}});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        ASSERT_EQ(info.modelCode, 66);
        messages->AllowAny(IDOK);
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            if (refused) scanner->Faults().CheckConditionOnPage(kVendorWrite, kSpecialPage, kHardwareFault, 1);
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)),
                      refused ? StoppedAt("switching the paper exit mode off") : std::string("Complete"));
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, refused ? 0 : 1);
        const std::vector<BYTE> writes = SettingWriteCodes();
        if (refused) {
            // Initialisation, the refused switch, then only the timers: no
            // USB ID or delivery settings behind a run that cannot complete.
            EXPECT_EQ(writes, (std::vector<BYTE>{0x8A, kSpecialPage, 0x9F}));
        } else {
            EXPECT_NE(std::find(writes.begin(), writes.end(), BYTE{0x93}), writes.end()) << "the USB ID is written";
        }
        EXPECT_EQ(scanner->StoredBlock("special").value_or(Bytes{}).at(0) & 0x04, refused ? 0 : 0x04);
        // Bit 2 set in byte 0, the rest of both bytes as read.
        EXPECT_EQ(Writes(kSpecialPage), std::vector<Bytes>{Bytes({0x14, 0x2C})});
    }
}

TEST_F(ShipmentDialog, AFailedReadOfTheUsersSettingsWritesNothing) {
    // Under InspectionMode the user's settings are read first to be put
    // back: without them the initialisation would leave the defaults.
    struct Case {
        int model;
        BYTE page;  // the read that fails
    };
    WriteDorvik("InspectionMode=1\n");
    for (const Case& c : {Case{57, 0x9C}, Case{47, 0x9E}, Case{12, 0x8A}}) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        messages->AllowAny(IDOK);
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            scanner->Faults().CheckConditionOnPage(kVendorRead, c.page, kHardwareFault, 1);
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), StoppedAt("reading the current settings"));
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // Only the maintenance-mode switch, which changes no setting.
        const std::vector<BYTE> writes = WriteCodes();
        EXPECT_TRUE(std::all_of(writes.begin(), writes.end(), [](BYTE code) { return code == kOperationModePage; }))
            << "first write: page " << int(writes.empty() ? 0 : writes[0]);
        EXPECT_EQ(shipped, 0);
    }
}

TEST_F(ShipmentDialog, RefusesInputBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        const char* dorvik;
        UINT destination;  // 0: none chosen
        std::string usbId;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"control character", "", IDC_SHIP_RADIO_DEST1, std::string("AB\x01") + "CD", "The input character string is incorrect."},
        {"no destination", "", 0, "AB", "Please select Destination."},
        {"serial number mode, no serial number", "UsbIdSerialNoMode=1\n", IDC_SHIP_RADIO_DEST1, "", "No USB ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.dorvik);
        Open(47);
        messages->Expect(c.message);
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            if (c.destination != 0) {
                EXPECT_TRUE(t.Click(Id(c.destination)));
            }
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
            EXPECT_TRUE(t.Type(Id(IDC_SHIP_EDIT_SERIALNO), c.usbId));
            WireLog::Get().Clear();
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_TRUE(WireLog::Get().Commands().empty());
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), "");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 0);
    }
}

TEST_F(ShipmentDialog, AnUnsetUsbIdIsAskedForOnClosingUnlessItWasCleared) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "not cleared");
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(47);
        profile.presetBlocks.push_back({"usbid", Bytes(16, '0')});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        bool usbIdDialog = false;
        if (!clear) {
            messages->Expect("USB ID is NOT set!");
            DialogTester::OnNextModal([&](DialogTester& d) {
                usbIdDialog = true;
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
        }
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            if (clear) {
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_CLEAR)));
                EXPECT_TRUE(t.Checked(Id(IDC_SHIP_CHECK_SERIAL)));
                EXPECT_EQ(t.Text(Id(IDC_SHIP_EDIT_SERIALNO)), "0000000000000000");
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(usbIdDialog, !clear);
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
    }
}

// Code 58's model-table rows in table order: the first maker-branded row,
// three maker-branded rows sold to one destination only, and the
// OEM-branded row. Each row ships with the commands of its group, and the
// caution block lands where the scanner keeps it.
TEST_F(ShipmentDialog, EveryCode58RowShipsAsItsGroup) {
    enum Group { kFirstMaker, kSingleDestination, kOem };
    const Group groups[] = {kFirstMaker, kSingleDestination, kSingleDestination, kSingleDestination, kOem};
    std::vector<std::string_view> rows;
    for (const ModelTableRow& row : GetModelTable())
        if (row.modelCode == 58) rows.push_back(row.name);
    ASSERT_EQ(rows.size(), std::size(groups));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Group group = groups[i];
        const bool oem = group == kOem;
        SCOPED_TRACE(std::string(rows[i]));
        // Code 58's OEM-branded row is the one on list A.
        EXPECT_EQ(IsOnNameList(rows[i], OemNameListA), oem);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(58);
        profile.product = std::string(rows[i]);
        if (oem) profile.vendor = "LUQUENT";
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        ASSERT_EQ(info.modelCode, 58);
        RunDialog([&](CUDlgSetShipment& dlg, DialogTester& t) {
            // Only the first maker row chooses its destination.
            EXPECT_EQ(t.Visible(Id(IDC_SHIP_RADIO_DEST0)), group == kFirstMaker);
            if (group == kFirstMaker) {
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_RADIO_DEST0)));  // -CN
            } else {
                EXPECT_EQ(dlg.m_nDestination, 0);
            }
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        // The OEM row asks for its destination at the next start; the maker
        // rows take the first destination with its panel language and the
        // replace-roller notice off.
        EXPECT_EQ(Writes(0x8A), (std::vector<Bytes>{{0, 0}, {0, static_cast<BYTE>(oem ? 3 : 4)}}));
        EXPECT_EQ(Writes(0xB7), (std::vector<Bytes>{{0, static_cast<BYTE>(oem ? 0 : 9), 0, 0}}));
        EXPECT_EQ(Writes(0x9D).size(), oem ? 0u : 1u);
        const Bytes rollers = scanner->StoredBlock("rollers").value_or(Bytes(14));
        ASSERT_EQ(rollers.size(), 14u);
        EXPECT_EQ(be::Get32(rollers.data()), 30000u);
        EXPECT_EQ(be::Get32(rollers.data() + 4), 600000u);
        EXPECT_EQ(rollers[13], oem ? 0 : 1);
    }
}

// The OEM-branded rows of codes 21, 23, 40 and 41 take a serial number the
// technician types as their USB ID: nothing is proposed, "%" becomes "X",
// and an empty one is refused before anything is sent. Their maker rows,
// and the OEM rows of code 45 (shipped to a fixed destination only), are
// proposed an identifier as every other scanner.
TEST_F(ShipmentDialog, TheSerialIdRowsTakeATypedSerialNumber) {
    struct Case {
        int model;
        int base;  // the profile whose pages the scanner answers
        RowBrand brand;
        bool serial;
    };
    const Case cases[] = {
        {21, 22, RowBrand::Oem, true},   {21, 22, RowBrand::Maker, false},
        {23, 22, RowBrand::Oem, true},   {23, 22, RowBrand::Maker, false},
        {40, 41, RowBrand::Oem, true},   {41, 41, RowBrand::Oem, true},
        {41, 41, RowBrand::Maker, false}, {45, 45, RowBrand::Oem, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> rows;
        for (const ModelTableRow& row : GetModelTable())
            if (row.modelCode == c.model && row.brand == c.brand) rows.push_back(row.name);
        SCOPED_TRACE("code " + std::to_string(c.model) + (c.brand == RowBrand::Oem ? ", OEM" : ", maker"));
        // The serial-number codes carry one OEM-branded row each.
        if (c.serial) {
            ASSERT_EQ(rows.size(), 1u);
        } else {
            ASSERT_FALSE(rows.empty());
        }
        for (std::string_view name : rows) {
            SCOPED_TRACE(std::string(name));
            emu::ModelProfile profile = ProfileAs(c.model, c.base);
            profile.product = std::string(name);
            // The vendor identification of the row's brand.
            const std::map<std::string_view, std::string> vendors = {
                {"QV", "QORVANTE"}, {"BV", "BRAVELL"}, {"KT", "KESTREL"}, {"LQ", "LUQUENT"}};
            ASSERT_EQ(vendors.count(name.substr(0, 2)), 1u);
            profile.vendor = vendors.at(name.substr(0, 2));
            ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
            ASSERT_EQ(info.modelCode, c.model);
            if (c.serial) messages->Expect("Failed to shipment!\n No USB ID");
            RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_CHECK_SERIAL)));
                const std::string proposal = t.Text(Id(IDC_SHIP_EDIT_SERIALNO));
                if (c.serial) {
                    EXPECT_EQ(proposal, "");
                    EXPECT_EQ(t.FocusId(), Id(IDC_SHIP_EDIT_SERIALNO));
                } else {
                    EXPECT_EQ(proposal.size(), 15u) << proposal;  // "T" and the local time
                    EXPECT_EQ(proposal.substr(0, 1), "T");
                }
                EXPECT_TRUE(t.Type(Id(IDC_SHIP_EDIT_SERIALNO), "SN%42"));
                EXPECT_EQ(t.Text(Id(IDC_SHIP_EDIT_SERIALNO)), c.serial ? "SNX42" : "SN%42");
                if (c.serial) {
                    EXPECT_TRUE(t.Type(Id(IDC_SHIP_EDIT_SERIALNO), ""));
                    WireLog::Get().Clear();
                    EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
                    EXPECT_TRUE(WireLog::Get().Commands().empty());
                    EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), "");
                    EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot(
                        "shipment", "serial_id_m" + std::to_string(c.model) + "_" + std::string(name))));
                }
                EXPECT_TRUE(t.Click(IDCANCEL));
            });
            EXPECT_EQ(shipped, 0);
            EXPECT_EQ(messages->pending(), 0u);
        }
    }
}

// Under InspectionMode the user's replace-roller caution and its notice
// switch outlast the initialisation, stored where the scanner keeps them;
// the clean cycle is the initialisation's. Both ends of the caution models.
TEST_F(ShipmentDialog, InspectionModePutsTheUsersReplaceCautionBack) {
    WriteDorvik("InspectionMode=1\n");
    for (int model : {57, 61}) {
        SCOPED_TRACE(model);
        emu::ModelProfile profile = ProfileOf(model);
        // Clean cycle, replace cycle, paper-feed cycle, notice switches,
        // replace notice switch.
        Bytes rollers(14, 0);
        be::Put32(rollers.data(), 12345);
        be::Put32(rollers.data() + 4, 777777);
        rollers[13] = 1;
        profile.presetBlocks.push_back({"rollers", rollers});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        const Bytes stored = scanner->StoredBlock("rollers").value_or(Bytes(14));
        ASSERT_EQ(stored.size(), 14u);
        EXPECT_EQ(be::Get32(stored.data()), 30000u);
        EXPECT_EQ(be::Get32(stored.data() + 4), 777777u);
        EXPECT_EQ(stored[13], 1);
    }
}

}  // namespace cu_dlg_set_shipment_test

namespace cu_dlg_set_shipment_test {
namespace {

constexpr BYTE kReserveUnit = 0x16;

// Between the `n`-th write of `page` (counted from 1) and the next one the
// scanner was reserved anew (the refusal gave the reservation back).
bool ReservedAgainAfterWrite(BYTE page, int n) {
    int writes = 0;
    bool reserved = false;
    for (const WireCommand& c : WireLog::Get().Commands()) {
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) {
            if (++writes == n + 1) return reserved;
        } else if (writes == n && !c.cdb.empty() && c.cdb[0] == kReserveUnit) {
            reserved = true;
        }
    }
    return false;
}

// The last of `writes`, none when empty.
Bytes LastOf(const std::vector<Bytes>& writes) { return writes.empty() ? Bytes{} : writes.back(); }

}  // namespace

// Under InspectionMode the user's values that the initialisation replaced
// go back as a stop does: reserved, sent once more reserved anew after a
// refusal; refused again, a box says what the scanner now holds, the run is
// not "Complete", and the next Go writes the values read before the first
// attempt, not the initialisation's. A step that fails between the
// initialisation and the put-backs still has them sent.
TEST_F(ShipmentDialog, InspectionModePutsTheUsersValuesBackAsAStopIsSent) {
    WriteDorvik("InspectionMode=1\n");
    // The user's held pages, a distinct byte in every slot: sleep 20
    // minutes, power-off 600; clean 203307 and replace 740445 pages, the
    // glass notice off, the replace notice off; A4 detected as 1.
    const Bytes userSleep = {0, 20, 0x02, 0x58};
    const Bytes userRollers = {0x00, 0x03, 0x1A, 0x2B, 0x00, 0x0B, 0x4C, 0x5D, 0, 0, 0, 0, 0x02, 0x01};
    const Bytes userPaper = {1, 0};
    // The block the caution put-back writes: the initialisation's clean
    // cycle (30000) and notice byte (clean off added), the user's replace
    // cycle and replace notice.
    const Bytes cautionPutBack = {0x00, 0x00, 0x75, 0x30, 0x00, 0x0B, 0x4C, 0x5D, 0x03, 0x01};
    struct Case {
        const char* name;
        int model;
        BYTE opcode;
        BYTE page;      // the command refused
        int refusals;
        int after;      // commands of that page answered before the refusals
        const char* shown;  // a part of the box on a put-back refused twice ("": none)
        const char* step;   // the step named after the run ("": Complete)
    };
    const Case cases[] = {
        {"timers refused once", 57, kVendorWrite, 0x9F, 1, 0, "", ""},
        {"timers refused twice", 57, kVendorWrite, 0x9F, 2, 0, "sleep and power-off timers",
         "sleep and power-off timers"},
        {"caution write refused twice", 57, kVendorWrite, 0x9D, 2, 0, "roller caution", "roller caution"},
        // The put-back reads the block again before writing it.
        {"caution read refused twice", 57, kVendorRead, 0x9C, 2, 1, "roller caution", "roller caution"},
        // The buzzer is no put-back: its step stops the run, the put-backs still go.
        {"buzzer refused", 57, kVendorWrite, 0xA1, 1, 0, "", "paper size, buzzer and compatible mode"},
        {"paper size refused once", 12, kVendorWrite, 0x8A, 1, 1, "", ""},
        {"paper size refused twice", 12, kVendorWrite, 0x8A, 2, 1, "paper size",
         "paper size, buzzer and compatible mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.model == 12) {
            Open(12, {{"detectpaper", userPaper}});
        } else {
            Open(c.model, {{"sleep", userSleep}, {"rollers", userRollers}});
        }
        messages->AllowAny(IDOK);
        const std::size_t boxesBefore = messages->shown().size();
        const bool complete = *c.step == 0;
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            scanner->Faults().CheckConditionOnPage(c.opcode, c.page, kHardwareFault, c.refusals, c.after);
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), complete ? kComplete : StoppedAt(c.step));
            scanner->Faults().Clear();
            if (c.refusals == 1 && c.page != 0xA1) {
                EXPECT_TRUE(ReservedAgainAfterWrite(c.page, c.after + 1)) << "the put-back sent again reserved anew";
            }
            bool boxShown = false;
            for (std::size_t i = boxesBefore; i < messages->shown().size(); ++i)
                boxShown |= messages->shown()[i].text.find("did not take back") != std::string::npos &&
                            messages->shown()[i].text.find(c.shown) != std::string::npos;
            EXPECT_EQ(boxShown, *c.shown != 0);
            if (c.model == 57) {
                // Whatever was refused, the caution and the timers not refused went back.
                const Bytes rollers = scanner->StoredBlock("rollers").value_or(Bytes(14));
                if (c.page != 0x9C && c.page != 0x9D) {
                    EXPECT_EQ(LastOf(Writes(0x9D)), cautionPutBack);
                    EXPECT_EQ(be::Get32(rollers.data() + 4), 740445u);
                }
                if (c.page != 0x9F) {
                    EXPECT_EQ(scanner->StoredBlock("sleep"), userSleep);
                }
            }
            if (!complete) {
                // Again, without a fault: the user's values, never the
                // initialisation's that the failed attempt left.
                WireLog::Get().Clear();
                EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
                EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), kComplete);
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, 1);
        // The reads before the reservation and the maintenance-mode switch
        // aside, nothing went out unreserved: no setting write.
        for (const Bytes& cdb : scanner->UnreservedCommands()) {
            EXPECT_FALSE(cdb.size() > 2 && cdb[0] == kVendorWrite && cdb[2] != kOperationModePage)
                << "page " << int(cdb[2]) << " written unreserved";
        }
        if (c.model == 12) {
            EXPECT_EQ(LastOf(Writes(0x8A)), (Bytes{1, 2}));
            EXPECT_EQ(scanner->StoredBlock("detectpaper"), userPaper);
        } else {
            EXPECT_EQ(LastOf(Writes(0x9F)), userSleep);
            EXPECT_EQ(LastOf(Writes(0x9D)), cautionPutBack);
            EXPECT_EQ(scanner->StoredBlock("sleep"), userSleep);
            const Bytes rollers = scanner->StoredBlock("rollers").value_or(Bytes(14));
            EXPECT_EQ(be::Get32(rollers.data() + 4), 740445u);
            EXPECT_EQ(rollers[13], 1);
        }
    }
}

}  // namespace cu_dlg_set_shipment_test

namespace cu_dlg_set_shipment_test {

// The caution block that shipping reads to write back (the destination's
// change, the user's values under InspectionMode) is the scanner's only
// within the model's own limits: codes 57-61 keep a clean timing up to
// 1000000 and a replace timing up to 2000000. Above them the reply is bad:
// the sequence stops there and nothing is written from it.
TEST_F(ShipmentDialog, ACautionBlockAboveTheModelsLimitIsNeverWrittenBack) {
    struct Case {
        const char* name;
        bool inspection;
        UINT destination;
        DWORD clean, replace;
        const char* step;  // where the run stops ("": Complete)
        Bytes written;     // the caution write ({}: none)
    };
    const Case cases[] = {
        {"-CN, clean at its limit", false, IDC_SHIP_RADIO_DEST0, 1000000, 0x000B4C5D, "",
         {0x00, 0x0F, 0x42, 0x40, 0x00, 0x0B, 0x4C, 0x5D, 0x02, 0x01}},
        {"-CN, clean above", false, IDC_SHIP_RADIO_DEST0, 1000001, 0x000B4C5D, "roller caution", {}},
        {"-N, replace at its limit", false, IDC_SHIP_RADIO_DEST1, 0x00031A2B, 2000000, "",
         {0x00, 0x03, 0x1A, 0x2B, 0x00, 0x0F, 0x42, 0x40, 0x02, 0x00}},
        {"-N, replace above", false, IDC_SHIP_RADIO_DEST1, 0x00031A2B, 2000001, "roller caution", {}},
        {"-N, clean above", false, IDC_SHIP_RADIO_DEST1, 1000001, 0x000B4C5D, "roller caution", {}},
        // Under InspectionMode the block is read before the initialisation;
        // its replace timing goes back after it.
        {"inspection, replace at its limit", true, 0, 0x00031A2B, 2000000, "", {}},
        {"inspection, clean above", true, 0, 1000001, 0x000B4C5D, "reading the current settings", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDorvik(c.inspection ? "InspectionMode=1\n" : "");
        Open(57);
        messages->AllowAny(IDOK);
        Bytes reply = {0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x23, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00};
        be::Put32(reply.data() + 8, c.clean);
        be::Put32(reply.data() + 12, c.replace);
        const bool complete = *c.step == 0;
        RunDialog([&](CUDlgSetShipment&, DialogTester& t) {
            // The first roller page the run reads answers so.
            scanner->Faults().ReplaceReplyOnPage(kVendorRead, 0x9C, reply, 1);
            if (c.destination != 0) {
                EXPECT_TRUE(t.Click(Id(c.destination)));
            }
            EXPECT_TRUE(t.Click(Id(IDC_SHIP_BUTTON_GO)));
            EXPECT_EQ(t.Text(Id(IDC_SHIP_COMPLETE)), complete ? kComplete : StoppedAt(c.step));
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(shipped, complete ? 1 : 0);
        const std::vector<Bytes> cautions = Writes(0x9D);
        if (c.inspection && complete) {
            ASSERT_EQ(cautions.size(), 1u);
            EXPECT_EQ(Bytes(cautions[0].begin() + 4, cautions[0].begin() + 8), (Bytes{0x00, 0x1E, 0x84, 0x80}));
            EXPECT_EQ(cautions[0][9], 0x00);
        } else if (complete) {
            EXPECT_EQ(cautions, std::vector<Bytes>{c.written});
        } else {
            EXPECT_TRUE(cautions.empty());
        }
        if (c.inspection && !complete) {
            EXPECT_TRUE(Writes(0x8A).empty()) << "nothing initialised";
        }
    }
    WriteDorvik("");
}

}  // namespace cu_dlg_set_shipment_test
