// The status refresh of the main window against emulated scanners: what the
// status box, its colour and the two error-code fields show for the status
// page, the caution page, the counters, the network error and the flatbed
// option unit's status.
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "platform/BigEndian.h"
#include "platform/Locale.h"
#include "resources/StringIds.h"
#include "support/TempDir.h"

namespace status_refresh_test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

using Cautions = std::array<BYTE, 7>;  // clean, replace, front lamp, back lamp, front plate, back plate, ion outlets
constexpr Cautions kNoCaution{};
constexpr BYTE kDue = 100;
constexpr BYTE kDirty = 255;

// The caution page (vendor read 0x90) answers with these bytes.
void ServeCautions(const Cautions& cautions) {
    WireLog::Get().SetTamper([cautions](WireReply& reply) {
        const WireCommand& command = reply.command;
        if (command.cdb.size() >= 3 && command.cdb[0] == 0xE0 && command.cdb[2] == 0x90 && reply.dataIn &&
            command.dataLength >= cautions.size())
            std::copy(cautions.begin(), cautions.end(), reply.dataIn);
    });
}

emu::StatusPage ErrorPage(BYTE code, BYTE second = 0) {
    emu::StatusPage page;
    page.errorCode[0] = code;
    page.errorCode[1] = second;
    return page;
}
emu::StatusPage NetworkPage(BYTE networkCode, BYTE error = 0) {
    emu::StatusPage page = ErrorPage(error);
    page.networkErrorFlag = 0x01;
    page.networkErrorCode = networkCode;
    return page;
}

// Profile changes: a one-sided scanner, another model of a family, the
// counters a scanner has run up.
void OneSided(emu::ModelProfile& p) { p.capabilityPage[0] |= 0x08; }
void AsModel38(emu::ModelProfile& p) {
    p.modelCode = 38;
    p.product = "QV-6240";
}
void RollersDue(emu::ModelProfile& p) {
    // System, flatbed, after clean, after replace, paper-feed roller: both
    // replaced rollers past their cycles (200,000 and 300,000).
    std::vector<std::uint8_t> counters(20, 0);
    const std::uint32_t values[] = {470000, 0, 5000, 250000, 310000};
    for (std::size_t i = 0; i < 5; ++i) be::Put32(counters.data() + 4 * i, values[i]);
    for (emu::PresetBlock& block : p.presetBlocks)
        if (block.first == "counters") block.second = counters;
}

class StatusRefresh : public MainWindow {};

}  // namespace

TEST_F(StatusRefresh, TheStatusLinesColourAndErrorFieldsFollowThePages) {
    struct Case {
        const char* name;
        int model;
        std::function<void(emu::ModelProfile&)> change;  // null: the profile as it is
        emu::StatusPage page;
        Cautions cautions;
        std::string status;  // the status box
        bool rollerKit;      // the model's roller-kit lines follow the status
        COLORREF colour;
        std::string errNo;
        std::string errNo2;
    };
    const std::string good = Lines({IDS_ERR_NONE});  // and the blank remedy, which adds no line
    const std::vector<Case> cases = {
        // Caution bytes of lamps and plates: each a block of its own, the first replacing the old text.
        {"lamps and back plate on a two-sided scanner", 62, nullptr, {}, {0, 0, kDirty, kDirty, 0, kDirty, 0},
         Lines({5116, 5036, 5006, 5116, 5016, 5000, 5116, 5017, 5001}), false, kRed, "", ""},
        {"a one-sided scanner has no back lamp or back plate", 62, OneSided, {}, {0, 0, 0, kDirty, 0, kDirty, 0},
         good, false, kBlack, "", ""},
        {"a one-sided scanner keeps its front plate", 62, OneSided, {}, {0, 0, 0, kDirty, kDirty, kDirty, 0},
         Lines({5116, 5037, 5007}), false, kRed, "", ""},
        // The ion outlets raise no warning bit: the good status stays, their block follows it.
        {"ion outlets", 62, nullptr, {}, {0, 0, 0, 0, 0, 0, kDirty}, Lines({IDS_ERR_NONE, 5116, 5194}), false, kRed,
         "", ""},
        // Both plates: once where the groups share one text, twice where each has its own.
        {"both plates, default group", 33, nullptr, {}, {0, 0, 0, 0, kDirty, kDirty, 0}, Lines({5116, 5118}), false,
         kRed, "", ""},
        {"both plates, background plate group", 57, nullptr, {}, {0, 0, 0, 0, kDirty, kDirty, 0},
         Lines({5116, 5204, 5205}), false, kRed, "", ""},
        {"both plates, four-plate group", 42, nullptr, {}, {0, 0, 0, 0, kDirty, kDirty, 0},
         Lines({5116, 5129, 5130}), false, kRed, "", ""},
        {"both plates, background group", 84, nullptr, {}, {0, 0, 0, 0, kDirty, kDirty, 0},
         Lines({5116, 5265, 5267, 5116, 5266, 5267}), false, kRed, "", ""},
        // Roller levels: the replace block wins over the clean block and brings the kit.
        {"clean level due without an error", 62, nullptr, {}, {kDue, 0, 0, 0, 0, 0, 0}, Lines({5116, 5019, 5182}),
         false, kRed, "", ""},
        {"both levels due after an error", 62, nullptr, ErrorPage(0x20), {kDue, kDue, 0, 0, 0, 0, 0},
         Lines({5021, 5004, 5116, 5131, 5183}), true, kRed, "U30", "20000000"},
        {"replace level due on 37 raises nothing", 37, nullptr, {}, {0, kDue, 0, 0, 0, 0, 0}, good, false, kBlack, "",
         ""},
        {"replace level due on 38 raises nothing", 37, AsModel38, {}, {0, kDue, 0, 0, 0, 0, 0}, good, false, kBlack,
         "", ""},
        {"replace and paper-feed counters due on 37", 37, RollersDue, {}, {0, kDue, 0, 0, 0, 0, 0},
         Lines({5116, 5133, 5185, 5116, 5135, 5184}), true, kRed, "", ""},
        // The network error: shown only where the model has a network interface.
        {"network error alone", 68, nullptr, NetworkPage(0x08), kNoCaution, Lines({5229, 5231}), false, kRed, "C08",
         ""},
        {"network error beside a scanner error", 68, nullptr, NetworkPage(0x08, 0x20), kNoCaution,
         Lines({5021, 5004, 5229, 5231}), false, kRed, "U30", "20000000"},
        {"network error of a model without the interface", 62, nullptr, NetworkPage(0x08), kNoCaution, good, false,
         kBlack, "", ""},
        // Paper left in the scanner may be dirty sensors: the model's sensors of the second byte (bits 6 and 3).
        {"dirty sensors", 58, nullptr, ErrorPage(0x18, 0x48), kNoCaution,
         Lines({5126, 5121, 5257}) + "\r\n( " + Text(5258) + ", " + Text(5261) + " )", false, kRed, "U18",
         "18480000"},
        {"paper left on a model without the sensor list", 62, nullptr, ErrorPage(0x18, 0x48), kNoCaution,
         Lines({5126, 5121}), false, kRed, "U18", "18480000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.model);
        if (c.change) c.change(profile);
        auto scanner = AddProfile(profile);
        ASSERT_TRUE(scanner);
        ServeCautions(c.cautions);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            ASSERT_EQ(dlg.m_scanner.modelCode, profile.modelCode);
            scanner->SetStatus(c.page);
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            // The text as composed (the box shows a "\r\r\n" of a text as one line break).
            const std::string status = dlg.m_strStatus;
            EXPECT_FALSE(t.Text(IDC_MAIN_EDIT_STATUS).empty());
            if (c.rollerKit) {
                // The kit's lines are the model's own; they start with their title.
                EXPECT_EQ(status.rfind(c.status + "\r\n" + Text(IDS_ROLLER_EXCHANGE_KIT), 0), 0u) << status;
            } else {
                EXPECT_EQ(status, c.status);
            }
            EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), c.colour);
            EXPECT_EQ(t.Text(IDC_EDIT_ERRNO), c.errNo);
            EXPECT_EQ(t.Text(IDC_EDIT_ERRNO2), c.errNo2);
            EXPECT_EQ(t.Enabled(IDC_EDIT_ERRNO), !c.errNo.empty());
            EXPECT_EQ(t.Enabled(IDC_EDIT_ERRNO2), !c.errNo2.empty());
            EXPECT_FALSE(t.Visible(IDC_EDIT_ERR_QQ517));
            Close(t);
        });
    }
}

// An error of the flatbed option unit: its texts and code, the marker that
// names the unit, and nothing after it (the lamp caution is not added).
TEST_F(StatusRefresh, AnOptionUnitErrorShowsItsMarkerAndEndsTheStatus) {
    auto scanner = AddProfile(42);  // a scanner that takes the option unit
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    ServeCautions({0, 0, kDirty, 0, 0, 0, 0});  // the front lamp
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        ASSERT_TRUE(dlg.m_scanner.IsFlatbedConnected());
        // Without an error of its own the unit leaves the lamp caution alone.
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Lines({5116, 5036, 5006}));
        EXPECT_FALSE(t.Visible(IDC_EDIT_ERR_QQ517));

        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.errorCode[0] = 0xB1; });
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Lines({5144, 5145}) + "\r\n(177)");
        EXPECT_EQ(t.TextColor(IDC_MAIN_EDIT_STATUS), kRed);
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO), "U90");
        EXPECT_EQ(t.Text(IDC_EDIT_ERRNO2), "b1000000");
        EXPECT_TRUE(t.Enabled(IDC_EDIT_ERRNO));
        EXPECT_TRUE(t.Enabled(IDC_EDIT_ERRNO2));
        EXPECT_TRUE(t.Visible(IDC_EDIT_ERR_QQ517));
        EXPECT_TRUE(t.Visible(IDC_STATIC_ERROR_QQ517));
        EXPECT_EQ(t.Text(IDC_EDIT_ERR_QQ517), "QQ517");
        t.SaveScreenshot((TestOutputDir() / "main_window_option_unit_error.png").string());

        // Cleared: the marker goes, the lamp caution is back.
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.errorCode[0] = 0; });
        ASSERT_TRUE(t.FireTimer(kPollTimerId));
        EXPECT_EQ(t.Text(IDC_MAIN_EDIT_STATUS), Lines({5116, 5036, 5006}));
        EXPECT_FALSE(t.Visible(IDC_EDIT_ERR_QQ517));
        Close(t);
    });
}

TEST_F(StatusRefresh, TheRollerKitFollowsTheMachinesLanguageNotTheUsers) {
    // Model 62 names its kit by the system's language: the simplified
    // Chinese kit only where the machine itself is set up in that language.
    struct Case {
        const char* system;
        const char* user;
        UINT kitLine;
    };
    const Case cases[] = {
        {"LANG=zh_CN.UTF-8\n", "en_US.UTF-8", 5199},
        {"LANG=en_US.UTF-8\n", "zh_CN.UTF-8", 5198},
    };
    // The machine's locale file and the user's LANG as they were, whatever
    // way the test ends.
    struct Restore {
        const char* lang = std::getenv("LANG");
        std::string saved = lang ? lang : "";
        ~Restore() {
            SetSystemLocaleFileForTesting("");
            if (lang) setenv("LANG", saved.c_str(), 1);
            else unsetenv("LANG");
        }
    } restore;
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        dir.Write("locale.conf", c.system);
        SetSystemLocaleFileForTesting((dir.path() / "locale.conf").string());
        setenv("LANG", c.user, 1);
        RemoveScanners();
        ASSERT_TRUE(AddProfile(*emu::ModelProfile::FindByModelCode(62)));
        ServeCautions({kDue, kDue, 0, 0, 0, 0, 0});
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.FireTimer(kPollTimerId));
            const std::string status = dlg.m_strStatus;
            const std::string kit = "\r\n" + Text(c.kitLine);
            ASSERT_GE(status.size(), kit.size());
            EXPECT_EQ(status.substr(status.size() - kit.size()), kit) << status;
            Close(t);
        });
    }
}

}  // namespace status_refresh_test
