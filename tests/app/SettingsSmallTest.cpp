// The main window's small settings buttons against emulated scanners: the
// values shown as the scanner holds them, the change the user confirmed
// written and read back by the next run of the program on the same
// scanner, nothing written after a failed read or without OK, and the poll
// and the reservation left clean.
#include <functional>
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/SettingsResource.h"

namespace {

using namespace settings_window;

constexpr BYTE kPaperPage = 0x8A;
constexpr BYTE kBuzzerPage = 0xA1;
constexpr BYTE kCompatiblePage = 0xA2;
constexpr BYTE kFeedSpeedPage = 0xA7;
constexpr BYTE kSpecialPage = 0xAA;
constexpr BYTE kCleaningPage = 0xAB;

class SettingsSmall : public SettingsWindow {
protected:
    // Every settings run here restarts the poll at once.
    void ClickButton(UINT button, const DialogTester::Script& dialog, const std::function<void()>& arm = nullptr) {
        SettingsWindow::ClickButton(button, dialog, arm);
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    }
    void AfterClick(DialogTester& t) override { compatibleText = t.Text(Id(IDC_COMPATIBLEMODE)); }

    std::string compatibleText;
};

TEST_F(SettingsSmall, PaperModeAndBuzzerWrittenAndReadBackAfterARestart) {
    PowerOn(33, {{"detectpaper", {0, 0}}, {"buzzer", {1, 0}}});
    ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Paper Mode / Buzzer Setting");
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_LETTER)));
        EXPECT_FALSE(t.Checked(Id(IDC_RADIO_A4)));
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_BUZZER_ON)));
        EXPECT_TRUE(t.SaveScreenshot(Shot("paper_buzzer")));
        EXPECT_TRUE(t.Click(Id(IDC_RADIO_A4)));
        EXPECT_TRUE(t.Click(Id(IDC_RADIO_BUZZER_OFF)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(Writes(wire, kPaperPage), (std::vector<Bytes>{{1, 2}}));
    EXPECT_EQ(Writes(wire, kBuzzerPage), (std::vector<Bytes>{{0, 0}}));

    PowerOn(33);
    ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [](DialogTester& t) {
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_A4)));
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_BUZZER_OFF)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Writes(wire, kPaperPage).empty());
    EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
}

struct BuzzerCase {
    int model;
    BYTE stored;
    int shownOnOff;   // radio checked: 0 ON, 1 OFF, -1 none
    int shownVolume;  // 0 Low, 1 Middle, 2 High; -1 no volume group
    std::vector<UINT> clicks;
    BYTE written;
};

TEST_F(SettingsSmall, BuzzerOnlyModelsShowAndWriteTheBuzzerByte) {
    const BuzzerCase cases[] = {
        {84, 0, 1, 0, {IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_MIDDLE}, 3},
        // On without a volume: nothing chosen, and OK so counts as on, low.
        {84, 1, -1, 0, {}, 2},
        {84, 4, 0, 2, {IDC_RADIO_BUZZER_OFF}, 0},
        {85, 9, 0, 1, {}, 3},
        {13, 2, 0, -1, {}, 1},
        {13, 0, 1, -1, {IDC_RADIO_BUZZER_ON}, 1},
        {22, 1, 0, -1, {IDC_RADIO_BUZZER_OFF}, 0},
    };
    const UINT volumeIds[] = {IDC_RADIO_BUZZER_SMALL, IDC_RADIO_BUZZER_MIDDLE, IDC_RADIO_BUZZER_LARGE};
    for (const BuzzerCase& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " byte " + std::to_string(c.stored));
        Forget();
        PowerOn(c.model, {{"buzzer", {c.stored, 0}}});
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Buzzer Setting");
            EXPECT_EQ(t.Checked(Id(IDC_RADIO_BUZZER_ON)), c.shownOnOff == 0);
            EXPECT_EQ(t.Checked(Id(IDC_RADIO_BUZZER_OFF)), c.shownOnOff == 1);
            EXPECT_EQ(t.Visible(Id(IDC_STATIC_VOLUME)), c.shownVolume >= 0);
            for (int i = 0; i < 3 && c.shownVolume >= 0; ++i) EXPECT_EQ(t.Checked(Id(volumeIds[i])), i == c.shownVolume);
            for (UINT id : c.clicks) EXPECT_TRUE(t.Click(Id(id)));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(Writes(wire, kBuzzerPage), (std::vector<Bytes>{{c.written, 0}}));
        EXPECT_TRUE(Writes(wire, kPaperPage).empty());
    }
    // The last choice is what the next run of the program finds.
    PowerOn(22);
    ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [](DialogTester& t) {
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_BUZZER_OFF)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
}

struct FailedRead {
    int model;
    UINT button;
    BYTE page;
    std::vector<BYTE> guarded;  // pages that must see no write
};

TEST_F(SettingsSmall, AFailedReadOpensNoDialogAndWritesNothing) {
    const FailedRead cases[] = {
        {33, IDC_BUTTON_SET_DETECT_PAPAER_SIZE, kPaperPage, {kPaperPage, kBuzzerPage}},
        {33, IDC_BUTTON_SET_DETECT_PAPAER_SIZE, kBuzzerPage, {kPaperPage, kBuzzerPage}},
        {84, IDC_BUTTON_SET_DETECT_PAPAER_SIZE, kBuzzerPage, {kBuzzerPage}},
        {33, IDC_BUTTON_FEED_SPEED, kFeedSpeedPage, {kFeedSpeedPage}},
        {14, IDC_BUTTON_CPMPATIBLE_MODE, kCompatiblePage, {kCompatiblePage}},
    };
    for (const FailedRead& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " page " + std::to_string(c.page));
        Forget();
        PowerOn(c.model);
        messages->AllowAny(IDOK);
        ClickButton(c.button, nullptr, [&] {
            scanner->Faults().CheckConditionOnPage(kVendorRead, c.page, kHardwareFault);
        });
        for (BYTE page : c.guarded) EXPECT_TRUE(Writes(wire, page).empty()) << int{page};
    }
}

TEST_F(SettingsSmall, ARefusedPaperWriteLeavesTheBuzzerAlone) {
    PowerOn(33, {{"detectpaper", {1, 0}}, {"buzzer", {1, 0}}});
    messages->AllowAny(IDOK);
    ClickButton(
        IDC_BUTTON_SET_DETECT_PAPAER_SIZE,
        [](DialogTester& t) {
            EXPECT_TRUE(t.Click(Id(IDC_RADIO_LETTER)));
            EXPECT_TRUE(t.Click(Id(IDC_RADIO_BUZZER_OFF)));
            EXPECT_TRUE(t.Click(IDOK));
        },
        [&] { scanner->Faults().CheckConditionOnPage(kVendorWrite, kPaperPage, kHardwareFault); });
    EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
    EXPECT_EQ(Stored("buzzer"), (Bytes{1, 0}));
    EXPECT_EQ(Stored("detectpaper"), (Bytes{1, 0}));
}

TEST_F(SettingsSmall, FeedSpeedWrittenAndReadBackAfterARestart) {
    PowerOn(33, {{"feedspeed", {0x03, 0x20, 0, 0, 0, 0, 0x12, 0x34}}});
    ClickButton(IDC_BUTTON_FEED_SPEED, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Feed speed");
        EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), "800");
        EXPECT_EQ(t.Text(Id(IDC_STATIC_FEED_SPEED)), "PPS");
        // Two presses of "up", each a notice of its own as the arrows send.
        for (int press = 0; press < 2; ++press) EXPECT_TRUE(t.Spin(Id(IDC_SPIN_FEED_SPEED), 1));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(Writes(wire, kFeedSpeedPage), (std::vector<Bytes>{{0x03, 0x34, 0, 0, 0, 0, 0, 0}}));

    PowerOn(33);
    ClickButton(IDC_BUTTON_FEED_SPEED, [](DialogTester& t) {
        EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), "820");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Writes(wire, kFeedSpeedPage).empty());
    // The platen cleaning information that shares the page stays.
    EXPECT_EQ(Stored("feedspeed"), (Bytes{0x03, 0x34, 0, 0, 0, 0, 0x12, 0x34}));
}

TEST_F(SettingsSmall, FeedSpeedOfAShareModelInPerCent) {
    PowerOn(22, {{"feedspeed", {0, 50, 0, 0, 0, 0, 0, 0}}});
    ClickButton(IDC_BUTTON_FEED_SPEED, [](DialogTester& t) {
        EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), "50");
        EXPECT_EQ(t.Text(Id(IDC_STATIC_FEED_SPEED)), "%");
        for (int press = 0; press < 7; ++press) EXPECT_TRUE(t.Spin(Id(IDC_SPIN_FEED_SPEED), 1));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), "100");
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(Writes(wire, kFeedSpeedPage), (std::vector<Bytes>{{0, 100, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(SettingsSmall, CompatibleModeWrittenShownAndReadBackAfterARestart) {
    PowerOn(14);
    ClickButton(IDC_BUTTON_CPMPATIBLE_MODE, [](DialogTester& t) {
        EXPECT_EQ(t.Items(Id(IDC_COMBO_COMPATIBLE)).size(), 4u);
        EXPECT_EQ(t.Selection(Id(IDC_COMBO_COMPATIBLE)), 3);  // itself, class 17
        EXPECT_TRUE(t.SaveScreenshot(Shot("compatible")));
        EXPECT_TRUE(t.Choose(Id(IDC_COMBO_COMPATIBLE), 1));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(Writes(wire, kCompatiblePage), (std::vector<Bytes>{{0, 6}}));
    EXPECT_NE(compatibleText.find(AppIni().LoadStringEX(3138)), std::string::npos) << compatibleText;

    PowerOn(14);
    ClickButton(IDC_BUTTON_CPMPATIBLE_MODE, [](DialogTester& t) {
        EXPECT_EQ(t.Selection(Id(IDC_COMBO_COMPATIBLE)), 1);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(Writes(wire, kCompatiblePage).empty());
}

TEST_F(SettingsSmall, CleaningModeOpensAndLeavesTheModeOnClose) {
    PowerOn(22);
    ClickButton(IDC_BUTTON_CLEANING_MODE, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Cleaning Mode");
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_ENTER)));
        EXPECT_TRUE(t.SaveScreenshot(Shot("cleaning")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(wire, kCleaningPage), (std::vector<Bytes>{{1, 0}, {0, 0}}));
    EXPECT_EQ(ScannerReserved, 0);
}

TEST_F(SettingsSmall, IndividualSettingWrittenAndReadBackAfterARestart) {
    PowerOn(13, {{"special", {0x50, 0, 0x58, 0}}});
    ClickButton(IDC_BUTTON_INDSPECIAL, [](DialogTester& t) {
        EXPECT_TRUE(t.Checked(Id(IDC_CHECK_DOUBLE_FEED)));
        EXPECT_TRUE(t.Checked(Id(IDC_CHECK_MTF_MODE)));
        EXPECT_FALSE(t.Checked(Id(IDC_CHECK_IMPRINTER_MODE)));
        EXPECT_TRUE(t.SaveScreenshot(Shot("individual")));
        EXPECT_TRUE(t.Click(Id(IDC_CHECK_MTF_MODE)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(Writes(wire, kSpecialPage), (std::vector<Bytes>{{0x40, 0}}));

    PowerOn(13);
    ClickButton(IDC_BUTTON_INDSPECIAL, [](DialogTester& t) {
        EXPECT_TRUE(t.Checked(Id(IDC_CHECK_DOUBLE_FEED)));
        EXPECT_FALSE(t.Checked(Id(IDC_CHECK_MTF_MODE)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_TRUE(Writes(wire, kSpecialPage).empty());
}

}  // namespace
