// Set Default against emulated scanners: the model's factory values before
// the restore, the restore itself (exactly the settings the model's table
// names change, and they survive a restart of the scanner), the scanner's
// own values read back afterwards, and a refused restore or reservation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CTestModeSettings.h"
#include "device/model/ModelTable.h"
#include "dialogs/settings/CUDlgSetDefault.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/ProfileEmulator.h"
#include "platform/BigEndian.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_set_default_test {
namespace {

constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kInitializePage = 0x8A;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

constexpr int Id(UINT id) { return static_cast<int>(id); }
using settings_dlg::Count;
using settings_dlg::Writes;
using Bytes = std::vector<BYTE>;

// Stored settings that no model's default equals, so that a block the
// restore leaves reads back exactly as it was.
const std::map<std::string, std::vector<BYTE>> kUnlikeAnyDefault = {
    // Times every model keeps (power-off at least 15 minutes on 67-85).
    {"sleep", {0, 42, 0x00, 0x2B}},
    {"rollers", {0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 1}},
    {"feedspeed", {0x01, 0x23, 0x01, 0x00, 0x00, 0x00, 0x55, 0x66}},
    {"hopper", {2, 0}},
    {"sound", {1, 0}},
    {"buzzer", {0, 0}},
    {"lcd", {2, 3}},
    {"destination", {0x40, 0}},
    {"shadingsource", {0, 0}},
    {"special", {7, 7, 0, 0}},
    {"counters", std::vector<BYTE>(20, 3)},
    {"compatible", {0x11}},
    {"usbid", std::vector<BYTE>(16, 'U')},
};

// What a row shows; "" for a hidden row.
struct DefaultsCase {
    int model;
    const char* sleep;
    const char* powerOffTitle;  // "" hidden
    const char* powerOff;
    const char* clean;
    const char* replace;
    const char* paperFeed;       // "" hidden
    const char* replaceTitle;
    const char* feedSpeed;       // "" hidden
    int pagesOf = 0;             // a code without a profile of its own: the pages of this one
    const char* product = nullptr;  // a model-table row other than the code's first
    const char* vendor = nullptr;
    BYTE deviceClass = 0;        // answered on `pagesOf`'s profile, which makes the scanner `model`
};

// The names of a code's model-table rows, in table order.
std::vector<std::string_view> RowsOfCode(int code) {
    std::vector<std::string_view> rows;
    for (const ModelTableRow& row : GetModelTable())
        if (row.modelCode == code) rows.push_back(row.name);
    return rows;
}

std::string Row(DialogTester& t, UINT value) { return t.Visible(Id(value)) ? t.Text(Id(value)) : ""; }

class SetDefaultDialog : public SettingsDialog {
protected:
    void TearDown() override {
        EXPECT_EQ(ScannerReserved, 0);
        SettingsDialog::TearDown();
    }
    // Runs the dialog on the opened scanner as the main window opens it.
    INT_PTR RunDialog(const std::function<void(CUDlgSetDefault&, DialogTester&)>& script) {
        CScannerCounters counters;
        counters.Attach(&info, 1);
        CSleepTimers timers(&info);
        EXPECT_TRUE(timers.Read());
        CTestModeSettings testMode(&info);
        CUDlgSetDefault dlg;
        dlg.SetParam(&info, &counters, &timers, &testMode);
        WireLog::Get().Clear();
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
        done = dlg.m_bDone;
        return result;
    }
    // A scanner of `model` holding kUnlikeAnyDefault; `stateFile` is where
    // it keeps them.
    void OpenUnlikeAnyDefault(int model, std::string& stateFile) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        for (const auto& [name, bytes] : kUnlikeAnyDefault) profile.presetBlocks.push_back({name, bytes});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        // The fixture numbers the state files of the scanners it attaches.
        stateFile = (Dir().path() / ("scanner" + std::to_string(++m_opened) + ".state")).string();
    }
    int done = -1;

private:
    int m_opened = 0;
};

TEST_F(SetDefaultDialog, ShowsTheModelsFactoryValuesAndOnlyItsRows) {
    const DefaultsCase cases[] = {
        // No power-off time, no feed speed.
        {1, "15min.", "", "", "20000", "300000", "", "Replace Roller Timing:", ""},
        {12, "15min.", "", "", "20000", "300000", "", "Replace Roller Timing:", "800"},
        // Standby without a factory time of its own.
        {22, "15min.", "Standby:", "Disable", "20000", "350000", "", "Replace Roller Timing:", "100"},
        {45, "15min.", "Standby:", "240min.", "20000", "350000", "", "Replace Roller Timing:", "100"},
        {58, "15min.", "Standby:", "1440min.", "30000", "600000", "", "Replace Roller Timing:", "100"},
        {68, "15min.", "Standby:", "1440min.", "6000", "250000", "", "Replace Roller Timing:", ""},
        {84, "15min.", "Standby:", "1440min.", "60000", "700000", "", "Replace Roller Timing:", "100"},
        // Each power-off and feed-speed default on a code of its own.
        {34, "15min.", "", "", "20000", "300000", "", "Replace Roller Timing:", "1750", 33, nullptr, nullptr, 19},
        {41, "15min.", "Standby:", "30min.", "2000", "100000", "", "Replace Roller Timing:", ""},
        {46, "15min.", "Standby:", "240min.", "20000", "350000", "", "Replace Roller Timing:", "100", 45},
        {47, "15min.", "Standby:", "240min.", "6000", "250000", "", "Replace Roller Timing:", ""},
        // The OEM-branded row of code 45 powers off after a day.
        {45, "15min.", "Standby:", "1440min.", "20000", "350000", "", "Replace Roller Timing:", "100", 0, "LQ-6750",
         "LUQUENT"},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + (c.product ? std::string(" ") + c.product : std::string()));
        emu::ModelProfile profile =
            c.pagesOf ? ProfileAs(c.model, c.pagesOf) : *emu::ModelProfile::FindByModelCode(c.model);
        if (c.deviceClass) {
            profile = *emu::ModelProfile::FindByModelCode(c.pagesOf);
            profile.deviceClass = c.deviceClass;
        }
        if (c.product) {
            profile.product = c.product;
            profile.vendor = c.vendor;
        }
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        ASSERT_EQ(info.modelCode, c.model);
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Set Default");
            EXPECT_EQ(Row(t, IDC_DEFAULT_SLEEP), c.sleep);
            EXPECT_EQ(Row(t, IDC_DEFAULT_POWER_OFF_TITLE), c.powerOffTitle);
            EXPECT_EQ(Row(t, IDC_DEFAULT_POWER_OFF), c.powerOff);
            EXPECT_EQ(Row(t, IDC_DEFAULT_CLEAN), c.clean);
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE), c.replace);
            EXPECT_EQ(Row(t, IDC_DEFAULT_PAPER_FEED), c.paperFeed);
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE_TITLE), c.replaceTitle);
            EXPECT_EQ(Row(t, IDC_DEFAULT_FEED_SPEED), c.feedSpeed);
            EXPECT_FALSE(t.Visible(Id(IDC_DEFAULT_HOPPER)));
            EXPECT_FALSE(t.Visible(Id(IDC_DEFAULT_SOUND)));
            EXPECT_EQ(t.Visible(Id(IDC_DEFAULT_CLEAN_WARNING)), info.WrnDsp != 0);
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)), "Click Set Default button.");
            // The group ends below its last shown row: the rows the model
            // lacks leave no empty band in it.
            int lastRowBottom = 0;
            for (const DialogControl& control : CUDlgSetDefault::kTemplate.controls)
                if (control.kind == DlgCtl::Static && t.Visible(Id(control.id)) &&
                    control.id != IDC_DEFAULT_STATIC_MESSAGE)
                    lastRowBottom = std::max(lastRowBottom, t.Rect(Id(control.id)).bottom);
            EXPECT_LT(t.Rect(Id(IDC_DEFAULT_GROUP)).bottom - lastRowBottom, t.Rect(IDCANCEL).Height());
            EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot(
                "set_default", "m" + std::to_string(c.model) + (c.product ? std::string("_") + c.product : ""))));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 0);
        EXPECT_EQ(Count(kVendorWrite), 0) << "opening writes nothing";
    }
}

TEST_F(SetDefaultDialog, Codes37And38ShowThePaperFeedRollerOnlyWithTheSecondReplaceCounter) {
    for (const bool second : {true, false}) {
        SCOPED_TRACE(second);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(37);
        // The paper-feed caution 0 tells a scanner without the third counter.
        std::vector<BYTE> rollers(14, 0);
        be::Put32(rollers.data(), 1000);
        be::Put32(rollers.data() + 4, 2000);
        be::Put32(rollers.data() + 8, second ? 3000 : 0);
        profile.presetBlocks.push_back({"rollers", rollers});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            EXPECT_EQ(Row(t, IDC_DEFAULT_CLEAN), "2000");
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE), second ? "50000" : "100000");
            EXPECT_EQ(Row(t, IDC_DEFAULT_PAPER_FEED), second ? "100000" : "");
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE_TITLE),
                      second ? AppIni().LoadStringEX(3230) : std::string("Replace Roller Timing:"));
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            // What the scanner holds now is what the dialog shows.
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE), second ? "50000" : "100000");
            EXPECT_EQ(Row(t, IDC_DEFAULT_PAPER_FEED), second ? "100000" : "");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 1);
        const auto stored = scanner->StoredBlock("rollers").value();
        EXPECT_EQ(be::Get32(stored.data() + 4), second ? 50000u : 100000u);
        EXPECT_EQ(be::Get32(stored.data() + 8), second ? 100000u : 0u);
    }
}

// Every stored setting holds a value no default has; the restore may
// change only the blocks the model's table names.
TEST_F(SetDefaultDialog, RestoreChangesExactlyTheNamedSettingsAndTheyLastAcrossARestart) {
    struct Case {
        int model;
        std::vector<BYTE> sleep;
        std::vector<BYTE> rollers;
        std::vector<BYTE> feedSpeed;  // the whole page, platen bytes kept
        const char* sleepText;
        const char* feedSpeedText;
    } cases[] = {
        // Its standby timer goes back to disabled, though the program does
        // not show it; no notices: their byte stays.
        {22, {0, 15, 0x00, 0x00}, {0, 0, 0x4E, 0x20, 0, 0x05, 0x57, 0x30, 0, 0, 0, 7, 0, 1},
         {0x00, 0x64, 0x01, 0x00, 0x00, 0x00, 0x55, 0x66}, "15min.", "100"},
        // Cleaning notice off, replacement notice on; no feed speed.
        {68, {0, 15, 0x05, 0xA0}, {0, 0, 0x17, 0x70, 0, 0x03, 0xD0, 0x90, 0, 0, 0, 7, 1, 0},
         {0x01, 0x23, 0x01, 0x00, 0x00, 0x00, 0x55, 0x66}, "15min.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::string stateFile;
        ASSERT_NO_FATAL_FAILURE(OpenUnlikeAnyDefault(c.model, stateFile));
        const emu::ModelProfile& profile = *emu::ModelProfile::FindByModelCode(c.model);
        std::map<std::string, std::vector<BYTE>> before;
        for (const auto& [name, bytes] : kUnlikeAnyDefault) before[name] = scanner->StoredBlock(name).value_or(std::vector<BYTE>{});
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
            EXPECT_FALSE(t.Enabled(Id(IDC_DEFAULT_BUTTON_GO)));
            EXPECT_EQ(t.FocusId(), IDCANCEL);
            EXPECT_EQ(Row(t, IDC_DEFAULT_SLEEP), c.sleepText);
            EXPECT_EQ(Row(t, IDC_DEFAULT_FEED_SPEED), c.feedSpeedText);
            EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("set_default", "done_m" + std::to_string(c.model))));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Writes(kInitializePage), (std::vector<std::vector<BYTE>>{{0, 1}}));
        EXPECT_EQ(Count(kReserveUnit), Count(kReleaseUnit));
        const std::map<std::string, std::vector<BYTE>> changed = {
            {"sleep", c.sleep}, {"rollers", c.rollers}, {"feedspeed", c.feedSpeed}};
        for (const auto& [name, bytes] : before) {
            SCOPED_TRACE(name);
            const auto now = scanner->StoredBlock(name).value_or(std::vector<BYTE>{});
            EXPECT_EQ(now, changed.count(name) ? changed.at(name) : bytes);
        }
        // A new process on the same state file reads the restored values.
        RemoveScanners();
        time.reset();
        scanner.reset();
        auto again = emu::MakeProfileEmulator(profile, stateFile);
        EXPECT_EQ(again->StoredBlock("sleep"), c.sleep);
        EXPECT_EQ(again->StoredBlock("rollers"), c.rollers);
        EXPECT_EQ(again->StoredBlock("buzzer"), before.at("buzzer"));
    }
}

// Every block of the scanner's state file, by name: the whole of what the
// scanner keeps across a power cycle.
std::map<std::string, std::string> StateFileBlocks(const std::filesystem::path& file) {
    std::map<std::string, std::string> blocks;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, hex;
        if (line.empty() || line[0] == '#' || !(fields >> name >> hex)) continue;
        blocks[name] = hex;
    }
    return blocks;
}

TEST_F(SetDefaultDialog, RestoreChangesNothingButTheModelsRowsOnAModelOfEachRow) {
    // The restore's blocks: the timers, the rollers, the hopper, the
    // sound and the feed speed, and the scanner's note of its last
    // initialisation; nothing else may move.
    const std::set<std::string> restored = {"sleep", "rollers", "hopper", "sound", "feedspeed", "initialize"};
    struct Case {
        int model;
        std::uint32_t clean, replace;
        int powerOff;          // minutes written where the model has the timer
        std::uint16_t feed;    // 0: the model keeps no feed speed
    } cases[] = {
        {1, 20000, 300000, 0, 0},      {12, 20000, 300000, 0, 800},   {17, 20000, 400000, 0, 100},
        {22, 20000, 350000, 0, 100},   {33, 20000, 300000, 0, 1750},  {41, 2000, 100000, 30, 0},
        {47, 6000, 250000, 240, 0},    {54, 20000, 350000, 1440, 100}, {55, 20000, 300000, 1440, 100},
        {57, 30000, 600000, 1440, 100}, {62, 8000, 250000, 1440, 0},  {68, 6000, 250000, 1440, 0},
        {71, 2000, 100000, 1440, 0},   {84, 60000, 700000, 1440, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::string stateFile;
        ASSERT_NO_FATAL_FAILURE(OpenUnlikeAnyDefault(c.model, stateFile));
        const auto before = StateFileBlocks(stateFile);
        ASSERT_GE(before.size(), kUnlikeAnyDefault.size()) << "the preset blocks are kept in the state file";
        const bool timer = info.PowerOffSupport || info.StandbySupport;
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 1);
        const auto after = StateFileBlocks(stateFile);
        for (const auto& [name, hex] : before) {
            if (restored.count(name)) continue;
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_EQ(after.at(name), hex) << name;
        }
        for (const auto& [name, hex] : after)
            EXPECT_TRUE(before.count(name) || restored.count(name)) << "new block " << name;

        const auto sleep = scanner->StoredBlock("sleep").value_or(std::vector<BYTE>(4));
        EXPECT_EQ(sleep[1], 15);
        EXPECT_EQ(be::Get16(sleep.data() + 2), timer ? c.powerOff : 43);
        const auto rollers = scanner->StoredBlock("rollers").value_or(std::vector<BYTE>(14));
        EXPECT_EQ(be::Get32(rollers.data()), c.clean);
        EXPECT_EQ(be::Get32(rollers.data() + 4), c.replace);
        const auto feed = scanner->StoredBlock("feedspeed").value_or(std::vector<BYTE>(8));
        EXPECT_EQ(be::Get16(feed.data()), c.feed != 0 ? c.feed : 0x0123);
        EXPECT_EQ(std::vector<BYTE>(feed.begin() + 2, feed.end()),
                  (std::vector<BYTE>{0x01, 0x00, 0x00, 0x00, 0x55, 0x66}))
            << "the platen cleaning information shares the page and stays";
        EXPECT_EQ(scanner->StoredBlock("hopper"), (info.HopperPositionSetting ? std::vector<BYTE>{0, 0}
                                                                              : std::vector<BYTE>{2, 0}));
        EXPECT_EQ(scanner->StoredBlock("sound"), (info.SupReduceOperatingSound ? std::vector<BYTE>{0, 0}
                                                                                : std::vector<BYTE>{1, 0}));
    }
}

// Code 58's model-table rows in table order: the first maker-branded row,
// three maker-branded rows sold to one destination only, and the
// OEM-branded row. The three keep the replace-roller notice off after the
// restore; the others are restored as the scanner's own defaults say.
TEST_F(SetDefaultDialog, EveryCode58RowRestoresAsItsGroup) {
    const bool singleDestination[] = {false, true, true, true, false};
    const std::vector<std::string_view> rows = RowsOfCode(58);
    ASSERT_EQ(rows.size(), std::size(singleDestination));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool single = singleDestination[i];
        const bool oem = i + 1 == rows.size();
        SCOPED_TRACE(std::string(rows[i]));
        EXPECT_EQ(IsOnNameList(rows[i], OemNameListA), oem);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(58);
        profile.product = std::string(rows[i]);
        if (oem) profile.vendor = "LUQUENT";
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        ASSERT_EQ(info.modelCode, 58);
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE_WARNING), single ? "OFF" : "ON");
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
            EXPECT_EQ(Row(t, IDC_DEFAULT_REPLACE_WARNING), single ? "OFF" : "ON");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Writes(kInitializePage), (std::vector<std::vector<BYTE>>{{0, 1}}));
        const auto cautions = Writes(0x9D);
        ASSERT_EQ(cautions.size(), single ? 1u : 0u);
        const auto rollers = scanner->StoredBlock("rollers").value_or(std::vector<BYTE>(14));
        ASSERT_EQ(rollers.size(), 14u);
        // The restored cautions stay; only the replace notice switch moves.
        EXPECT_EQ(be::Get32(rollers.data()), 30000u);
        EXPECT_EQ(be::Get32(rollers.data() + 4), 600000u);
        EXPECT_EQ(rollers[13], single ? 1 : 0);
    }
}

// The caution write of the single-destination rows of code 58: the two
// cautions as the restore left them (30000 and 600000), byte 8 the
// scanning-glass switch times 2 plus the clean-roller switch as read back,
// byte 9 the replace-roller switch off. The restore turns the clean notice
// off and leaves the glass switch as it was stored.
TEST_F(SetDefaultDialog, TheCode58CautionWriteCarriesTheSwitchesAsRead) {
    struct Case {
        const char* name;
        BYTE switchesStored;  // the clean/glass switch byte of the stored rollers
        Bytes written;
    };
    const Case cases[] = {
        {"glass notice on", 0x00, {0x00, 0x00, 0x75, 0x30, 0x00, 0x09, 0x27, 0xC0, 0x01, 0x01}},
        {"glass notice off", 0x02, {0x00, 0x00, 0x75, 0x30, 0x00, 0x09, 0x27, 0xC0, 0x03, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(58);
        profile.product = std::string(RowsOfCode(58).at(1));
        Bytes rollers(14, 0);
        be::Put32(rollers.data(), 1000);
        be::Put32(rollers.data() + 4, 2000);
        rollers[12] = c.switchesStored;
        profile.presetBlocks.push_back({"rollers", rollers});
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)), "Finished setting default.");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Writes(0x9D), std::vector<Bytes>{c.written});
    }
}

// A restore that fails part-way, at the initialisation or at the counter
// page that the single-destination rows of code 58 read again, says so and
// leaves the scanner free; a refused reservation changes nothing.
TEST_F(SetDefaultDialog, ARefusedRestoreSaysSoAndARefusedReservationChangesNothing) {
    struct Case {
        const char* name;
        int model;
        std::string product;  // "": the model's own profile
        std::function<void()> fault;
        bool initialised;  // the scanner took the initialisation before the failure
    };
    const Case cases[] = {
        {"initialisation refused", 62, "",
         [&] { scanner->Faults().CheckConditionOnPage(kVendorWrite, kInitializePage, kHardwareFault, 1); }, false},
        // The second maker-branded row of code 58; the first reply after the
        // initialisation is its counter page.
        {"short counter page", 58, std::string(RowsOfCode(58).at(1)), [&] { scanner->Faults().ShortTransfer(4); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.model);
        if (!c.product.empty()) profile.product = c.product;
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        const auto rollers = scanner->StoredBlock("rollers");
        messages->AllowAny(IDOK);
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            c.fault();
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)), "Failed to set default!");
            EXPECT_TRUE(t.Enabled(Id(IDC_DEFAULT_BUTTON_GO))) << "the user may try again";
            // Nothing stays reserved behind the failure.
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_EQ(Count(kReserveUnit), Count(kReleaseUnit));
            scanner->Faults().Clear();
            // Held by another program: no restore, no message of the dialog's.
            scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 2, .asc = 0x04, .ascq = 0x00});
            messages->AllowAny(IDCANCEL);
            const int writes = Count(kVendorWrite, kInitializePage);
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(Count(kVendorWrite, kInitializePage), writes);
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, 0);
        if (!c.initialised) {
            EXPECT_EQ(scanner->StoredBlock("rollers"), rollers);
        }
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

}  // namespace

}  // namespace cu_dlg_set_default_test

namespace cu_dlg_set_default_test {

// The single-destination rows of code 58 write back the cautions the restore
// left, as read again: a read above the model's limits (clean timing
// 1000000, replace timing 2000000 on codes 57-61) is a bad reply, so the
// restore says it failed and nothing is written from it.
TEST_F(SetDefaultDialog, ACautionReadAboveTheModelsLimitIsNeverWrittenBack) {
    struct Case {
        const char* name;
        DWORD clean, replace;
        bool refused;
        Bytes written;
    };
    const Case cases[] = {
        {"clean at its limit", 1000000, 0x000B4C5D, false,
         {0x00, 0x0F, 0x42, 0x40, 0x00, 0x0B, 0x4C, 0x5D, 0x03, 0x01}},
        {"clean above", 1000001, 0x000B4C5D, true, {}},
        {"replace at its limit", 0x00031A2B, 2000000, false,
         {0x00, 0x03, 0x1A, 0x2B, 0x00, 0x1E, 0x84, 0x80, 0x03, 0x01}},
        {"replace above", 0x00031A2B, 2000001, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(58);
        profile.product = std::string(RowsOfCode(58).at(1));
        ASSERT_NO_FATAL_FAILURE(OpenScanner(profile));
        const Bytes held = scanner->StoredBlock("rollers").value_or(Bytes{});
        messages->AllowAny(IDOK);
        Bytes reply = {0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x23, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x00};
        be::Put32(reply.data() + 8, c.clean);
        be::Put32(reply.data() + 12, c.replace);
        RunDialog([&](CUDlgSetDefault&, DialogTester& t) {
            // The restore's read of the cautions answers so.
            scanner->Faults().ReplaceReplyOnPage(0xE0, 0x9C, reply, 1);
            EXPECT_TRUE(t.Click(IDC_DEFAULT_BUTTON_GO));
            EXPECT_EQ(t.Text(Id(IDC_DEFAULT_STATIC_MESSAGE)),
                      c.refused ? "Failed to set default!" : "Finished setting default.");
            scanner->Faults().Clear();
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(done, c.refused ? 0 : 1);
        EXPECT_EQ(Writes(0x9D), c.refused ? std::vector<Bytes>{} : std::vector<Bytes>{c.written});
    }
}

}  // namespace cu_dlg_set_default_test
