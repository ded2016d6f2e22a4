// Every button a technician can press, for one emulated scanner of every
// family: each visible, enabled button of the main window and of its Adjust
// and Test sub-menus is clicked; the dialog it opens must be the one its
// row names for the model, and is kept as a picture in the gallery
// (gallery/<model>/<button>.png of the test output) before it is closed at
// once. A button without a dialog must show its work (a command to the
// scanner, a box, a picker or a web page); the buttons that do nothing are
// only those designed so.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "UsableButtons.h"
#include "app/CAboutDlg.h"
#include "app/FunctionButtons.h"
#include "platform/ui/UrlService.h"
#include "support/EmulatedTime.h"
#include "support/TempDir.h"

namespace every_button_test {
namespace {

using Names = std::set<std::string>;

// What a click may open: template names; "" for no dialog at all.
const std::map<UINT, Names> kOpens = {
    {1003, {"IDD_DLG_FLATBEDTEST"}},
    {1005, {"IDD_DLG_MANSETADJUST"}},
    {1006, {"IDD_DLG_SETADJUST"}},
    {1007, {"IDD_DLG_SETSLEEPMODE", "IDD_DLG_SETSLEEPMODE_72H", "IDD_DLG_SETSLEEPMODE_QE_T4412R"}},
    {1008, {""}},
    {1010, {"IDD_DLG_ROLLER_MAITENANCE", "IDD_DLG_WARNIG"}},
    {1014, {"IDD_DLG_SELECTSCANNER"}},
    {1021, {""}},
    {1022, {""}},
    {1023, {"IDD_DLG_SET_DEFAULT"}},
    {1024, {"IDD_DLG_SET_SHIPMENT", "IDD_DLG_SET_SERIALNO"}},
    {1025, {"IDD_DLG_KEYTEST", "IDD_DLG_KEYTEST_QE", "IDD_DLG_KEYTEST_QE_T4412R"}},
    {1026, {"IDD_DLG_STARTSTOP"}},
    {1027, {"IDD_DLG_ADJUSTING"}},
    {1029, {"IDD_DLG_FEEDNAGING"}},
    {1030, {"IDD_DLG_STARTSTOP"}},
    {1037, {"IDD_DLG_STARTSTOP"}},
    {1038, {"IDD_DLG_STARTSTOP"}},
    {1039, {"IDD_DLG_MEMORYTEST"}},
    {1041, {""}},
    {1042, {""}},
    {1043, {"IDD_DLG_STARTSTOP"}},
    {1044, {"IDD_DLG_DOUBLEFEED_TEST2"}},
    {1048, {"IDD_DLG_CCD_LEVEL", "IDD_DLG_CISLEVEL"}},
    {1050, {"IDD_DLG_DOUBLEFEED_ADJUST2", "IDD_DLG_FEED_LENGTH"}},
    {1056, {"IDD_DLG_FEED_SPEED"}},
    {1057, {"IDD_DLG_SHADING_RESOL", "IDD_DLG_ADJUSTING"}},
    {1058, {"IDD_DLG_ADJUSTING", ""}},
    {1059, {"IDD_DLG_COUNTER_SETTING"}},
    {1060, {"IDD_DLG_SHADING_DATA"}},
    {1062, {""}},
    {1063, {"IDD_DLG_INDSPECIAL"}},
    {1064, {"IDD_DLG_STARTSTOP"}},
    {1065, {"IDD_CIS_FOCUS"}},
    {1066, {""}},
    {1067, {"IDD_DLG_SET_PAPER_SIZE", "IDD_DLG_SET_BUZZER_SETTING"}},
    {1069, {"IDD_DLG_COMPATIBLE"}},
    {1070, {"IDD_USER_SHADING"}},
    {1071, {"IDD_DLG_PAPER_BENT_ADJUST"}},
    {1076, {""}},
    {1078, {""}},
    {1079, {""}},
    {1082, {"IDD_DLG_SNSLEVTEST"}},
    {1085, {"IDD_DLG_CLEANINGMODE"}},
    {1087, {"IDD_DLG_STARTSTOP"}},
    {1088, {"IDD_DLG_STARTSTOP"}},
    {1089, {"IDD_DLG_STARTSTOP"}},
    {1150, {""}},
    {1158, {"IDD_ABOUTBOX"}},
    {1402, {"IDD_DLG_SHADINGSHEETINFO"}},
    {1549, {""}},
};

// What the actions without a dialog of their own must show of their work.
struct Effect {
    bool wire;
    bool url;
    bool picker;
};
const std::map<UINT, Effect> kEffects = {
    {1008, {false, false, true}},  // the report, its file cancelled
    {1021, {true, false, false}},  // the counter clears
    {1022, {true, false, false}},
    {1062, {true, false, false}},
    {1042, {true, false, false}},  // the counters read again
    {1078, {false, true, false}},  // the download page
    {1079, {false, false, true}},  // the error log, its file cancelled
    {1549, {false, true, false}},  // the cleaning video
};

bool In(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}
bool Between(int code, int first, int last) { return code >= first && code <= last; }

// The buttons whose dialog depends on the model; the first rule that holds
// decides, as the window's handlers choose.
Names ByModel(UINT id, int code, bool engineering) {
    const bool c57or58 = In(code, {57, 58, 59, 60, 61});
    const bool c47to53 = Between(code, 47, 53);
    const bool c62to83 = Between(code, 62, 83);
    const bool wireless = In(code, {74, 77, 78});
    switch (id) {
    case 1009:
        return {c57or58 ? "IDD_DLG_STARTSTOP" : "IDD_DLG_SNSLEVTEST"};
    case 1035:
        if (In(code, {54, 84, 85}) || c57or58) return {"IDD_DLG_STARTSTOP"};
        if (c62to83) return {"IDD_DLG_STARTSTOP_NEW"};
        return {"IDD_DLG_LEDLEVELTEST"};
    case 1036:
        return {c57or58 ? "IDD_DLG_STARTSTOP" : "IDD_DLG_BLACKLEVELTEST"};
    case 1054:
        if (In(code, {13, 28, 29, 45, 46, 54, 55, 56}) || Between(code, 17, 23) || Between(code, 40, 43) ||
            Between(code, 62, 66) || c57or58 || c47to53)
            return {"IDD_DLG_DMA_TEST2"};
        if (wireless) return {"IDD_DLG_WIFI_SEND"};
        return {"IDD_DLG_DMATEST"};
    case 1055:
        return {c57or58 ? "IDD_DLG_STARTSTOP" : "IDD_CIS_FOCUS"};
    case 1072:
        if (In(code, {23, 32, 45, 54, 55, 56, 84}) || c57or58 || Between(code, 62, 70) || Between(code, 75, 83) ||
            c47to53)
            return {"IDD_DLG_STARTSTOP"};
        if (code == 46) return {""};
        return {"IDD_DLG_ENCODER_TEST"};
    case 1084:
        // Without shading data in the scanner the platen dialog is not run.
        if (c57or58) return {"IDD_DLG_MICROPHONE_LEVEL_ADJUST"};
        return {"IDD_DLG_PLATENADJUST", ""};
    case 1086:
        // The later models first ask whether the panel language is reset too.
        if (Between(code, 67, 85)) return {"IDD_DLG_LANG_INIT"};
        return {""};
    case 1090:
        return {engineering && wireless ? "IDD_DLG_WIFI_RX" : ""};
    case 1288:
        if (c47to53 || code == 54) return {"IDD_DLG_SHADING_CHECKER_3318R"};
        if (wireless) return {"IDD_DLG_WIFI_RSSI"};
        return {"IDD_DLG_SHADING_CHECKER"};
    case 1289:
        if (In(code, {22, 23, 45, 46})) return {"IDD_DLG_IONIZER_TEST"};
        if (In(code, {74, 84}) || Between(code, 67, 70) || Between(code, 75, 78))
            return {"IDD_DLG_SCANNER_DATETIME_TEST"};
        return {"IDD_DLG_FEED_ROLLER_PRESSURE"};
    default:
        return {};
    }
}

Names Expected(UINT id, int code, bool engineering) {
    Names names = ByModel(id, code, engineering);
    if (!names.empty()) return names;
    const auto row = kOpens.find(id);
    return row == kOpens.end() ? Names{} : row->second;
}

// Web pages and documents the buttons hand to the desktop, counted; none opens.
class CountingUrls final : public IUrlService {
public:
    CountingUrls() : m_previous(SetUrlService(this)) {}
    ~CountingUrls() override { SetUrlService(m_previous); }
    CountingUrls(const CountingUrls&) = delete;
    CountingUrls& operator=(const CountingUrls&) = delete;
    bool Open(const std::string&) override {
        ++opened;
        return false;
    }
    int opened = 0;

private:
    IUrlService* m_previous;
};

// One emulated scanner of every family.
const std::vector<int> kFamilies = {1,  3,  5,  8,  12, 13, 14, 17, 22, 27, 28, 33, 37, 41, 42, 44,
                                    45, 47, 54, 55, 57, 58, 62, 67, 68, 71, 74, 75, 77, 80, 84, 85};

std::size_t CommandsOnTheWire() { return WireLog::Get().Commands().size(); }

}  // namespace

class EveryButton : public MainWindow {
protected:
    struct Click {
        std::string where;  // "main", "adjust" or "test"
        UINT id;
        std::string opened;  // the template of the dialog the click opened; "" for none
        bool didSomething;
        bool wire = false;
        bool url = false;
        bool picker = false;
    };

    // Clicks `id` on `window` (the main window or an open sub-menu) and
    // closes what it opens at once, keeping its picture.
    Click ClickOne(DialogTester& window, const std::string& where, UINT id, const std::filesystem::path& gallery) {
        Click click{where, id, "", false};
        const std::size_t commands = CommandsOnTheWire();
        const std::size_t boxes = messages->shown().size();
        const std::size_t pickers = messages->fileRequests().size();
        const int urls = m_urls->opened;
        // The report and the error log ask for a file first: cancelled.
        if (id == IDC_BUTTON_SAVE || id == IDC_BUTTON_LOG_SAVE) messages->ExpectFile("");
        m_onDialog = [&](DialogTester& d) {
            const auto* dialog = dynamic_cast<const CDialog*>(&d.Window());
            const std::string name = dialog ? dialog->GetTemplate().name : "?";
            if (click.opened.empty()) click.opened = name;
            EXPECT_TRUE(d.SaveScreenshot((gallery / (std::to_string(id) + ".png")).string()));
            CloseAtOnce(d, name);
        };
        const Names expected = Expected(id, m_code, m_engineering);
        const bool mayOpen = expected.size() > 1 || (expected.size() == 1 && !expected.contains(""));
        if (mayOpen) DialogTester::OnNextModal([this](DialogTester& d) { m_onDialog(d); });
        EXPECT_TRUE(window.Click(static_cast<int>(id)));
        if (DialogTester::PendingScripts() != 0) {
            // Nothing opened: a dialog of our own takes the script back.
            m_onDialog = [](DialogTester& d) { CloseAtOnce(d, "drain"); };
            CAboutDlg drain;
            drain.DoModal();
        }
        m_onDialog = nullptr;
        for (const std::string& problem : DialogTester::TakeProblems())
            ADD_FAILURE() << where << " " << id << ": " << problem;
        click.wire = CommandsOnTheWire() != commands;
        click.url = m_urls->opened != urls;
        click.picker = messages->fileRequests().size() != pickers;
        click.didSomething =
            !click.opened.empty() || click.wire || click.url || click.picker || messages->shown().size() != boxes;
        return click;
    }

    static void CloseAtOnce(DialogTester& d, const std::string& name) {
        if (!d.Click(IDCANCEL) && !d.PressEscape()) {
            EXPECT_TRUE(d.CloseBox()) << name;
        }
    }

    void ClickSubMenu(DialogTester& main, UINT group, const std::string& where, const std::filesystem::path& gallery,
                      std::vector<Click>& clicks) {
        if (!main.Visible(static_cast<int>(group)) || !main.Enabled(static_cast<int>(group))) return;
        bool opened = false;
        DialogTester::OnNextModal([&](DialogTester& menu) {
            opened = true;
            EXPECT_TRUE(menu.SaveScreenshot((gallery / (where + ".png")).string()));
            for (UINT id : UsableButtons(menu)) {
                clicks.push_back(ClickOne(menu, where, id, gallery));
                if (!menu.IsOpen()) return;  // the scanner went away under the sub-menu
            }
            EXPECT_TRUE(menu.Click(IDCANCEL));
        });
        EXPECT_TRUE(main.Click(static_cast<int>(group)));
        EXPECT_TRUE(opened) << where;
    }

    void CheckModel(int code, bool engineering) {
        SCOPED_TRACE("model " + std::to_string(code) + (engineering ? " engineering" : ""));
        m_code = code;
        m_engineering = engineering;
        RemoveScanners();
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(code);
        ASSERT_NE(profile, nullptr);
        // An OEM partner's product as its own driver shows it, opened under
        // every brand's lists.
        const sti::EmulatedDeviceOptions driver = DriverOf(*profile);
        WriteDorvik(driver.vendorDescription.empty() ? "" : "OEM=1\n");
        auto scanner = AddProfile(*profile, driver);
        ASSERT_NE(scanner, nullptr);
        EmulatedTime time(*scanner);
        CountingUrls urls;
        m_urls = &urls;
        // Boxes answered OK: a shading run starts and is closed at once; a Yes/No
        // question (the factory reset's) is declined.
        messages->AllowAny(IDOK);
        const std::filesystem::path gallery =
            TestOutputDir() / "gallery" / (std::to_string(code) + (engineering ? "_engineering" : ""));
        std::filesystem::create_directories(gallery);
        std::vector<Click> clicks;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                EXPECT_TRUE(t.SaveScreenshot((gallery / "main.png").string()));
                for (UINT id : UsableButtons(t)) {
                    clicks.push_back(ClickOne(t, "main", id, gallery));
                    // A test that dropped the connection: the next tick connects again.
                    if (dlg.m_scanner.valid != 1) t.FireTimer(kPollTimerId);
                }
                ClickSubMenu(t, IDC_BUTTON_ADJUSTGROUP, "adjust", gallery, clicks);
                if (dlg.m_scanner.valid != 1) t.FireTimer(kPollTimerId);
                ClickSubMenu(t, IDC_BUTTON_TESTGROUP, "test", gallery, clicks);
                Close(t);
            },
            [&](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = engineering ? 1 : 0; });
        m_urls = nullptr;
        EXPECT_FALSE(clicks.empty());
        std::set<UINT> idle;
        for (const Click& c : clicks) {
            SCOPED_TRACE(c.where + " " + std::to_string(c.id));
            const Names expected = Expected(c.id, code, engineering);
            EXPECT_FALSE(expected.empty()) << "a button the table does not know";
            EXPECT_TRUE(expected.contains(c.opened)) << "opened \"" << c.opened << "\"";
            if (!c.didSomething) idle.insert(c.id);
            const auto effect = kEffects.find(c.id);
            if (effect != kEffects.end()) {
                // The status refresh after an action may ask the scanner too.
                EXPECT_TRUE(!effect->second.wire || c.wire) << "a command to the scanner";
                EXPECT_EQ(c.url, effect->second.url) << "a page handed to the desktop";
                EXPECT_EQ(c.picker, effect->second.picker) << "a file picker";
            }
        }
        // Only the firmware download and, off its conditions, the wireless
        // receiver test are designed to do nothing.
        for (UINT id : idle) EXPECT_TRUE(id == 1076 || (id == 1090 && !(engineering && In(code, {74, 77, 78}))))
            << id << " does nothing";
    }

    CountingUrls* m_urls = nullptr;
    int m_code = 0;
    bool m_engineering = false;
    std::function<void(DialogTester&)> m_onDialog;
};

TEST_F(EveryButton, EachFamilysButtonsOpenWhatTheirRowsSay) {
    for (int code : kFamilies) CheckModel(code, false);
}

TEST_F(EveryButton, TheEngineeringKeywordOpensTheWirelessReceiverTest) {
    for (int code : {74, 77}) CheckModel(code, true);
}

}  // namespace every_button_test
