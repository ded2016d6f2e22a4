// The main window's "Sleep Mode..." and "Counter setting..." buttons
// against emulated scanners: the timers shown as the scanner holds them,
// the change confirmed with OK written and read back by the next run of the
// program on the same scanner, nothing written after a failed read or a
// Cancel, and the poll and the reservation left clean.
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/settings/SettingsResource.h"

namespace {

using namespace settings_window;

constexpr BYTE kSleepReadPage = 0x9E;
constexpr BYTE kSleepWritePage = 0x9F;

using SettingsSleep = SettingsWindow;

TEST_F(SettingsSleep, TimersWrittenAndReadBackAfterARestart) {
    struct Case {
        int model;
        UINT sleepEdit;
        const char* shot;
    };
    // Sleep 30 minutes, power-off 45: shown the same with or without hours.
    const Case cases[] = {{5, IDC_EDIT_WAITINGTIME, "sleep_plain"}, {68, IDC_EDIT_WAITINGTIME_MIN, "sleep_72"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Forget();
        PowerOn(c.model, {{"sleep", {0, 30, 0x00, 45}}});
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Sleep Mode");
            EXPECT_EQ(t.Text(Id(c.sleepEdit)), "30");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF)), "45");
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            EXPECT_TRUE(t.Type(Id(c.sleepEdit), "20"));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF), "50"));
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
        const std::vector<Bytes> writes = Writes(wire, kSleepWritePage);
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_GE(writes[0].size(), 2u);
        EXPECT_EQ(writes[0][1], 20);

        PowerOn(c.model);
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(c.sleepEdit)), "20");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF)), "50");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kSleepWritePage).empty());
    }
}

TEST_F(SettingsSleep, AFailedReadShowsNoDialogAndWritesNothing) {
    PowerOn(68, {{"sleep", {0, 30, 0x00, 45}}});
    messages->AllowAny(IDOK);
    ClickButton(IDC_BUTTON_SETSLEEP, nullptr,
                [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kSleepReadPage, kHardwareFault); });
    EXPECT_TRUE(Writes(wire, kSleepWritePage).empty());
    EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAfterRefreshMs));
    EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));
}

TEST_F(SettingsSleep, CounterSettingOpensOnTheWindowsCounters) {
    PowerOn(62);
    ClickButton(IDC_BUTTON_COUNTER_SETTING, [](DialogTester& t) {
        EXPECT_EQ(t.Title(), "Counter Setting");
        EXPECT_TRUE(t.Visible(Id(IDC_EDIT_FB)));
        EXPECT_TRUE(t.SaveScreenshot(Shot("counter_setting")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    // Opening and closing writes nothing.
    for (const WireCommand& c : wire) EXPECT_NE(c.cdb.empty() ? 0 : c.cdb[0], kVendorWrite);
}

}  // namespace
