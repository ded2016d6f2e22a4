// The main window's small settings buttons against emulated scanners: the
// values shown as the scanner holds them, the change the user confirmed
// written and read back by the next run of the program on the same
// scanner, nothing written after a failed read or without OK, and the poll
// and the reservation left clean.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/settings/SettingsResource.h"

namespace settings_small_test {
namespace {

using namespace settings_window;

// Drives the settings dialogs by clicking buttons on the main window, with an emulated scanner
// behind it, and compares the bytes sent and the pages held with what the script chose. The tests
// of saved values run twice: PowerOn, ClickButton with a script that ends in OK and a check of the
// writes, then a PowerOn without pages and a second click that must show the choice. Fixture state
// such as wire, scanner and messages is set up by PowerOn, so it has to come before arming faults,
// allowing messages or clicking. Table-driven tests call Forget at the start of each case, so that
// one model's pages do not reach the next.
constexpr BYTE kPaperPage = 0x8A;
constexpr BYTE kBuzzerPage = 0xA1;
constexpr BYTE kCompatiblePage = 0xA2;
constexpr BYTE kFeedSpeedPage = 0xA7;
constexpr BYTE kSpecialPage = 0xAA;
constexpr BYTE kCleaningPage = 0xAB;
// Only the feed speed test looks at this page, to check that the maintenance mode is entered
// around its read and its write.
constexpr BYTE kOperationModePage = 0x45;

// Adds to the shared window fixture the two things these tests have in common: a poll check after
// each click and a copy of the compatible mode text from the window.
class SettingsSmall : public SettingsWindow {
protected:
    // Every settings run here restarts the poll at once.
    void ClickButton(UINT button, const DialogTester::Script& dialog, const std::function<void()>& arm = nullptr) {
        // The class name is needed here. This method hides the inherited one of the same name, and
        // an unqualified call would call itself without end.
        SettingsWindow::ClickButton(button, dialog, arm);
        // Checked after the run is over, so it covers the OK, Cancel, failed read and refused
        // write paths alike without a line in each test.
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    }
    // Copies the text while a tester is at hand, because the compatible mode test compares it only
    // after ClickButton has returned. Each click overwrites the copy of the one before.
    void AfterClick(DialogTester& t) override { compatibleText = t.Text(Id(IDC_COMPATIBLEMODE)); }

    // Holds the text from the latest click only, so it has to be compared before the next
    // ClickButton.
    std::string compatibleText;
};

// The buzzer page's second byte, which neither dialog edits, goes back as
// the scanner held it.
TEST_F(SettingsSmall, PaperModeAndBuzzerWrittenAndReadBackAfterARestart) {
    // The first paper byte 0 is shown as Letter and the first buzzer byte 1 as ON. The script then
    // picks the opposite of both, so each page has a change to write.
    PowerOn(33, {{"detectpaper", {0, 0}}, {"buzzer", {1, 0x5B}}});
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
    // Exactly one write is expected per page. The A4 choice sets both paper bytes, {0, 0} becoming
    // {1, 2}, while on the buzzer page only the first byte changes and 0x5B comes back.
    EXPECT_EQ(Writes(wire, kPaperPage), (std::vector<Bytes>{{1, 2}}));
    EXPECT_EQ(Writes(wire, kBuzzerPage), (std::vector<Bytes>{{0, 0x5B}}));

    // No pages are passed this time, so the dialog can show A4 and OFF only if the first run's
    // writes reached the scanner and were kept.
    PowerOn(33);
    ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [](DialogTester& t) {
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_A4)));
        EXPECT_TRUE(t.Checked(Id(IDC_RADIO_BUZZER_OFF)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    // This run ended with Cancel, so neither page may be written. The writes of the first run must
    // not show up here, which relies on PowerOn starting a new record.
    EXPECT_TRUE(Writes(wire, kPaperPage).empty());
    EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
}

// One buzzer-only model with the byte it starts from, what the dialog must show for it, the clicks
// made and the byte that OK must send.
struct BuzzerCase {
    int model;
    // First byte of the buzzer page. 0 is off; where a volume is offered 2, 3 and 4 are on at Low,
    // Middle and High; where none is offered, 1 is on.
    BYTE stored;
    int shownOnOff;   // radio checked: 0 ON, 1 OFF, -1 none
    int shownVolume;  // 0 Low, 1 Middle, 2 High; -1 no volume group
    // Clicked in this order before OK. An empty list confirms the values as shown, which must
    // still send the byte unchanged.
    std::vector<UINT> clicks;
    // Also decides what the second run expects: 0 means OFF, anything else ON, and from 2 upwards
    // a volume as well.
    BYTE written;
};

// The page's second byte goes back as the scanner held it.
TEST_F(SettingsSmall, BuzzerOnlyModelsShowAndWriteTheBuzzerByte) {
    // Not zero, so a write that filled the second byte with 0 instead of returning the held one
    // would fail the comparison.
    constexpr BYTE kHeldSecond = 0x5B;
    // For example, model 84 with byte 0 shows OFF with Low preselected; clicking ON and Middle
    // sends 3. With byte 4 it shows ON and High, and clicking OFF sends 0, so the volume is not
    // kept in the byte.
    const BuzzerCase cases[] = {
        {84, 0, 1, 0, {IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_MIDDLE}, 3},
        {84, 4, 0, 2, {IDC_RADIO_BUZZER_OFF}, 0},
        {85, 3, 0, 1, {}, 3},
        {13, 1, 0, -1, {}, 1},
        {13, 0, 1, -1, {IDC_RADIO_BUZZER_ON}, 1},
        {22, 1, 0, -1, {IDC_RADIO_BUZZER_OFF}, 0},
        // The other families with a volume.
        {57, 0, 1, 0, {IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_LARGE}, 4},
        {58, 2, 0, 0, {IDC_RADIO_BUZZER_MIDDLE}, 3},
        {75, 3, 0, 1, {IDC_RADIO_BUZZER_LARGE}, 4},
        // Every other buzzer-only code, most on their family's pages: the
        // middle volume kept where the dialog offers a volume, plain on
        // (the only on these models keep) where it does not.
        {17, 1, 0, -1, {}, 1},
        {18, 1, 0, -1, {}, 1},
        {19, 1, 0, -1, {}, 1},
        {20, 1, 0, -1, {}, 1},
        {21, 1, 0, -1, {}, 1},
        {23, 1, 0, -1, {}, 1},
        {28, 1, 0, -1, {}, 1},
        {29, 1, 0, -1, {}, 1},
        {45, 1, 0, -1, {}, 1},
        {46, 1, 0, -1, {}, 1},
        {55, 1, 0, -1, {}, 1},
        {56, 1, 0, -1, {}, 1},
        {59, 3, 0, 1, {}, 3},
        {60, 3, 0, 1, {}, 3},
        {61, 3, 0, 1, {}, 3},
        {76, 3, 0, 1, {}, 3},
        {77, 3, 0, 1, {}, 3},
        {78, 3, 0, 1, {}, 3},
    };
    // Ordered from low to high so that an index matches shownVolume, and so that a stored byte of
    // 2 to 4 gives its radio button as byte minus 2.
    const UINT volumeIds[] = {IDC_RADIO_BUZZER_SMALL, IDC_RADIO_BUZZER_MIDDLE, IDC_RADIO_BUZZER_LARGE};
    for (const BuzzerCase& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " byte " + std::to_string(c.stored));
        // Called once per case, ahead of the seeding PowerOn, and not between the two runs, where
        // it would defeat the point of reading back.
        Forget();
        PowerOn(FamilyProfile(c.model), {{"buzzer", {c.stored, kHeldSecond}}});
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Buzzer Setting");
            EXPECT_EQ(t.Checked(Id(IDC_RADIO_BUZZER_ON)), c.shownOnOff == 0);
            EXPECT_EQ(t.Checked(Id(IDC_RADIO_BUZZER_OFF)), c.shownOnOff == 1);
            EXPECT_EQ(t.Visible(Id(IDC_STATIC_VOLUME)), c.shownVolume >= 0);
            // The loop does nothing for a model without a volume group. Otherwise all three
            // buttons are compared, so a second checked button fails as well as a missing one.
            for (int i = 0; i < 3 && c.shownVolume >= 0; ++i) EXPECT_EQ(t.Checked(Id(volumeIds[i])), i == c.shownVolume);
            EXPECT_TRUE(t.SaveScreenshot(Shot("buzzer_m" + std::to_string(c.model))));
            for (UINT id : c.clicks) EXPECT_TRUE(t.Click(Id(id)));
            EXPECT_TRUE(t.Click(IDOK));
        });
        // Compares the whole command and not just its data: a 10-byte header with the page in its
        // third byte and the data length 2 in its ninth, then the two page bytes. One such write
        // is expected, even when nothing was clicked.
        EXPECT_EQ(WritesWhole(wire, kBuzzerPage), (std::vector<Bytes>{{kVendorWrite, 0, kBuzzerPage, 0, 0, 0, 0, 0, 2,
                                                                       0, c.written, kHeldSecond}}));
        // These models have the buzzer alone in this dialog, although the same button opens paper
        // mode and buzzer together on model 33.
        EXPECT_TRUE(Writes(wire, kPaperPage).empty());

        // The choice is what the next run of the program finds.
        PowerOn(FamilyProfile(c.model));
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [&](DialogTester& t) {
            EXPECT_EQ(t.Checked(Id(IDC_RADIO_BUZZER_ON)), c.written != 0);
            EXPECT_EQ(t.Checked(Id(IDC_RADIO_BUZZER_OFF)), c.written == 0);
            // Guards the index below: a written 3 gives volumeIds[1], Middle, while 0 or 1 would
            // point before the start of the array.
            if (c.shownVolume >= 0 && c.written >= 2) {
                EXPECT_TRUE(t.Checked(Id(volumeIds[c.written - 2])));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
    }
}

// One button and the page whose read is made to fail behind it.
struct FailedRead {
    int model;
    UINT button;
    BYTE page;
    // Can hold more than the failing page. Model 33 reads two pages for one dialog, and a failure
    // of either must leave both unwritten.
    std::vector<BYTE> guarded;  // pages that must see no write
};

// Takes each settings button that reads before it opens its dialog, makes one read fail with a
// hardware fault and checks that no guarded page was written.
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
        // The failure may be reported to the user. Any such message is answered with OK, as its
        // wording is not the subject here.
        messages->AllowAny(IDOK);
        // No script is passed because no dialog is expected to open. The fault goes in as the arm
        // callback, after PowerOn has finished, so that it is aimed at the click and not at the
        // start of the program.
        ClickButton(c.button, nullptr, [&] {
            scanner->Faults().CheckConditionOnPage(kVendorRead, c.page, kHardwareFault);
        });
        for (BYTE page : c.guarded) EXPECT_TRUE(Writes(wire, page).empty()) << int{page};
    }
}

// The two pages are written one after the other, paper first. This pins down that a refusal of the
// first stops the second, so the user's change is not half applied.
TEST_F(SettingsSmall, ARefusedPaperWriteLeavesTheBuzzerAlone) {
    // Both pages start at 1, so choosing Letter and OFF changes both. Without a change to the
    // buzzer, finding no buzzer write would prove less.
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
    // Looks at what the scanner holds and not only at the wire, because the refused paper write
    // was sent and only the stored page shows that it had no effect.
    EXPECT_EQ(Stored("buzzer"), (Bytes{1, 0}));
    EXPECT_EQ(Stored("detectpaper"), (Bytes{1, 0}));
}

// Covers reading, stepping, limits and saving of the speed for both units, PPS and percent. Each
// case states the whole page before and after, since the dialog edits the first two bytes only.
TEST_F(SettingsSmall, FeedSpeedWrittenAndReadBackAfterARestart) {
    struct Case {
        int model;
        // The speed is in the first two bytes, high byte first: {0x03, 0x20} is 0x0320, or 800
        // PPS, and {0, 50} is 50 percent.
        Bytes stored;  // the page; its last two bytes are the platen cleaning information
        const char* shown;
        const char* unit;
        int presses;  // of the arrows, each a notice of its own; negative: down
        const char* chosen;
        Bytes written;
        const char* shot;
        // The maintenance mode (operation mode 5, start 0) entered before the
        // read and before the write; codes 67-85 are always in it.
        std::vector<Bytes> modes = {{0x05, 0x00}, {0x05, 0x00}};
        // Typed before the presses: a speed outside the limits shows the
        // range message at the first press, which steps on to the limit.
        const char* typed = nullptr;
        // Set in each case that types a value, and null where the arrows stay within the limits or
        // stop at them without a notice.
        const char* message = nullptr;
    };
    // Without typing, a press moves by 10: two from 800 give 820, sent as {0x03, 0x34}. Three from
    // 790 stop at the top, 800. After typing 1800 an upward press still lands on 1750, and after
    // 900 a downward press gives 800 and not 890, because that press only brings the value back to
    // the limit.
    const Case cases[] = {
        {33, {0x03, 0x20, 0, 0, 0, 0, 0x12, 0x34}, "800", "PPS", 2, "820", {0x03, 0x34, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps"},
        // 800 is the top of this model's range.
        {14, {0x03, 0x16, 0, 0, 0, 0, 0x12, 0x34}, "790", "PPS", 3, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_800"},
        {14, {0x03, 0x20, 0, 0, 0, 0, 0x12, 0x34}, "800", "PPS", -3, "770", {0x03, 0x02, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_800"},
        {22, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", 7, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent"},
        {84, {0, 60, 0, 0, 0, 0, 0x12, 0x34}, "60", "%", -1, "50", {0, 50, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_84",
         {}},
        {33, {0x03, 0x20, 0, 0, 0, 0, 0x12, 0x34}, "800", "PPS", 1, "1750", {0x06, 0xD6, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps", {{0x05, 0x00}, {0x05, 0x00}}, "1800", "between 500 and 1750"},
        {33, {0x03, 0x20, 0, 0, 0, 0, 0x12, 0x34}, "800", "PPS", -1, "500", {0x01, 0xF4, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps", {{0x05, 0x00}, {0x05, 0x00}}, "100", "between 500 and 1750"},
        {22, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        // Every other code of each range, most on their family's pages: a
        // speed past the top steps back to the model's own limit.
        {13, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_13",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {17, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_17",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {18, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_18",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {19, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_19",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {20, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_20",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {21, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_21",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {23, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_23",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {28, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_28",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {29, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_29",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {45, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_45",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {46, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_46",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {54, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_54",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {55, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_55",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {56, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_56",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {57, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_57",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {58, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_58",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {59, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_59",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {60, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_60",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {61, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_61",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {62, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_62",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {63, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_63",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {64, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_64",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {65, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_65",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {66, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_66",
         {{0x05, 0x00}, {0x05, 0x00}}, "150", "between 10 and 100"},
        {85, {0, 50, 0, 0, 0, 0, 0x12, 0x34}, "50", "%", -1, "100", {0, 100, 0, 0, 0, 0, 0, 0}, "feed_speed_percent_85",
         {}, "150", "between 10 and 100"},
        {12, {0x02, 0x58, 0, 0, 0, 0, 0x12, 0x34}, "600", "PPS", -1, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_12", {{0x05, 0x00}, {0x05, 0x00}}, "900", "between 300 and 800"},
        {16, {0x02, 0x58, 0, 0, 0, 0, 0x12, 0x34}, "600", "PPS", -1, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_16", {{0x05, 0x00}, {0x05, 0x00}}, "900", "between 300 and 800"},
        {25, {0x02, 0x58, 0, 0, 0, 0, 0x12, 0x34}, "600", "PPS", -1, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_25", {{0x05, 0x00}, {0x05, 0x00}}, "900", "between 300 and 800"},
        {26, {0x02, 0x58, 0, 0, 0, 0, 0x12, 0x34}, "600", "PPS", -1, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_26", {{0x05, 0x00}, {0x05, 0x00}}, "900", "between 300 and 800"},
        {27, {0x02, 0x58, 0, 0, 0, 0, 0x12, 0x34}, "600", "PPS", -1, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_27", {{0x05, 0x00}, {0x05, 0x00}}, "900", "between 300 and 800"},
        {32, {0x02, 0x58, 0, 0, 0, 0, 0x12, 0x34}, "600", "PPS", -1, "800", {0x03, 0x20, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_32", {{0x05, 0x00}, {0x05, 0x00}}, "900", "between 300 and 800"},
        {34, {0x03, 0x20, 0, 0, 0, 0, 0x12, 0x34}, "800", "PPS", 1, "1750", {0x06, 0xD6, 0, 0, 0, 0, 0, 0},
         "feed_speed_pps_34", {{0x05, 0x00}, {0x05, 0x00}}, "1800", "between 500 and 1750"},
    };
    for (const Case& c : cases) {
        // The typed text is added because several cases share a shot name. feed_speed_pps, for
        // one, is used with nothing, 1800 and 100 typed.
        SCOPED_TRACE(std::string(c.shot) + " typed " + (c.typed ? c.typed : "nothing"));
        Forget();
        PowerOn(FamilyProfile(c.model), {{"feedspeed", c.stored}});
        ClickButton(IDC_BUTTON_FEED_SPEED, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Feed speed");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), c.shown);
            EXPECT_EQ(t.Text(Id(IDC_STATIC_FEED_SPEED)), c.unit);
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            if (c.typed) {
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_FEED_SPEED), c.typed));
            }
            // Has to be registered before the arrows are used, since the message comes up during
            // the first press and needs its answer there.
            if (c.message) messages->Expect(c.message, IDOK);
            // The count comes from the absolute value and the direction from the sign, so -3 makes
            // three single steps down, from 800 to 770.
            for (int press = 0; press < std::abs(c.presses); ++press)
                EXPECT_TRUE(t.Spin(Id(IDC_SPIN_FEED_SPEED), c.presses > 0 ? 1 : -1));
            EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), c.chosen);
            EXPECT_TRUE(t.Click(IDOK));
            // If OK has left the dialog open, Cancel ends it so that the run can finish. Whether
            // the speed was saved is decided by the write checks below.
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        // Builds the expected command: the 10-byte header with the data length, 8, in its ninth
        // byte, followed by the page. The last two data bytes go out as 0 and not as the 0x12,
        // 0x34 that were read.
        Bytes whole = {kVendorWrite, 0, kFeedSpeedPage, 0, 0, 0, 0, 0, static_cast<BYTE>(c.written.size()), 0};
        whole.insert(whole.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(WritesWhole(wire, kFeedSpeedPage), (std::vector<Bytes>{whole}));
        // Two entries stand for one switch before the read and one before the write. An empty
        // list, as for models 84 and 85, means the page must not be written at all.
        EXPECT_EQ(Writes(wire, kOperationModePage), c.modes);

        PowerOn(FamilyProfile(c.model));
        ClickButton(IDC_BUTTON_FEED_SPEED, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), c.chosen);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kFeedSpeedPage).empty());
        // The platen cleaning information that shares the page stays.
        const Bytes kept = Stored("feedspeed");
        // Stops the test here on a wrong size, because the next line reads bytes 6 and 7 and would
        // run past the end of a shorter page.
        ASSERT_EQ(kept.size(), 8u);
        EXPECT_EQ((Bytes{kept[6], kept[7]}), (Bytes{0x12, 0x34}));
    }
}

// Nothing is seeded for the first run, so the list has to open on the scanner's own row. The
// choice is then checked in three places: the write, the window's panel and the next run.
TEST_F(SettingsSmall, CompatibleModeWrittenShownAndReadBackAfterARestart) {
    struct Case {
        int model;
        size_t models;  // offered for the scanner's device class
        int shown;      // the row of the scanner itself
        int chosen;
        BYTE written;
        UINT text;  // of the chosen model in the window's panel
        const char* shot;
    };
    // Model 14 is offered four models and starts on the last row, 3. Choosing row 1 sends {0, 6},
    // and the second run must open on row 1 instead of 3.
    const Case cases[] = {
        {14, 4, 3, 1, 6, 3138, "compatible"},
        {12, 3, 2, 0, 5, 3119, "compatible_class16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Forget();
        PowerOn(c.model);
        ClickButton(IDC_BUTTON_CPMPATIBLE_MODE, [&](DialogTester& t) {
            EXPECT_EQ(t.Items(Id(IDC_COMBO_COMPATIBLE)).size(), c.models);
            EXPECT_EQ(t.Selection(Id(IDC_COMBO_COMPATIBLE)), c.shown);
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            EXPECT_TRUE(t.Choose(Id(IDC_COMBO_COMPATIBLE), c.chosen));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(Writes(wire, kCompatiblePage), (std::vector<Bytes>{{0, c.written}}));
        // Searches for the model's text within the panel instead of comparing the whole, so other
        // words around it do not matter. The panel text is printed on failure.
        EXPECT_NE(compatibleText.find(AppIni().LoadStringEX(c.text)), std::string::npos) << compatibleText;

        PowerOn(c.model);
        ClickButton(IDC_BUTTON_CPMPATIBLE_MODE, [&](DialogTester& t) {
            EXPECT_EQ(t.Selection(Id(IDC_COMBO_COMPATIBLE)), c.chosen);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kCompatiblePage).empty());
    }
}

// Entering and leaving are separate writes to one page: the Enter button sends {1, 0} and closing
// the dialog sends {0, 0}. The order matters, since a missing or early second write would leave
// the scanner in cleaning mode.
TEST_F(SettingsSmall, CleaningModeOpensAndLeavesTheModeOnClose) {
    PowerOn(22);
    ClickButton(IDC_BUTTON_CLEANING_MODE, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Cleaning Mode");
        EXPECT_TRUE(t.Click(Id(IDC_BUTTON_ENTER)));
        EXPECT_TRUE(t.SaveScreenshot(Shot("cleaning")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(wire, kCleaningPage), (std::vector<Bytes>{{1, 0}, {0, 0}}));
    // Back at zero means that each reservation taken during the dialog was released, also when the
    // dialog is closed with Cancel.
    EXPECT_EQ(ScannerReserved, 0);
}

// Clicks a single check box per case and expects its bit alone to change in the written page, with
// the other bits returned as they were read.
TEST_F(SettingsSmall, IndividualSettingWrittenAndReadBackAfterARestart) {
    struct Case {
        int model;
        // Two bytes are written back even where the scanner delivers four.
        Bytes stored;  // the scanner's flag page
        UINT box;      // the one clicked
        bool checked;  // before the click
        Bytes written;
        const char* shot;
    };
    // Clearing MTF turns 0x50 into 0x40 on model 13, and clearing double feed turns 0x50 into 0x10
    // on model 12 while 0x01 in the second byte stays. On model 45 setting the imprinter flag
    // turns 0x40 into 0x48, so the hidden 0x40 survives.
    const Case cases[] = {
        // The 4-byte form with the MTF flag, the 2-byte form keeping a flag
        // it does not show, and a model that hides the double-feed flag.
        {13, {0x50, 0, 0x58, 0}, IDC_CHECK_MTF_MODE, true, {0x40, 0}, "individual"},
        {12, {0x50, 0x01, 0, 0}, IDC_CHECK_DOUBLE_FEED, true, {0x10, 0x01}, "individual_two_bytes"},
        {45, {0x40, 0, 0x08, 0}, IDC_CHECK_IMPRINTER_MODE, false, {0x48, 0}, "individual_no_double_feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Forget();
        PowerOn(c.model, {{"special", c.stored}});
        ClickButton(IDC_BUTTON_INDSPECIAL, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Individual Setting");
            EXPECT_EQ(t.Checked(Id(c.box)), c.checked);
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            EXPECT_TRUE(t.Click(Id(c.box)));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(Writes(wire, kSpecialPage), (std::vector<Bytes>{c.written}));

        PowerOn(c.model);
        ClickButton(IDC_BUTTON_INDSPECIAL, [&](DialogTester& t) {
            // The box must now show the opposite of its first state, which can only come from the
            // page written in the first run.
            EXPECT_EQ(t.Checked(Id(c.box)), !c.checked);
            EXPECT_TRUE(t.Click(IDOK));
        });
        // The second run ended with OK but changed nothing, and this dialog then sends no write.
        // The buzzer dialog differs: there OK writes the page even when it is unchanged.
        EXPECT_TRUE(Writes(wire, kSpecialPage).empty());
    }
}

}  // namespace

}  // namespace settings_small_test
