// The sleep and power-off time dialogs: the limits by model, long power-off
// flag and the scanner's sleep range; the range query sent to the scanner's
// own ids; the groups a scanner does not have dropped and the window
// shortened; the Disable boxes' defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SettingsDialogFixture.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CmdExecuteTesting.h"
#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/CDlgSleepMode.h"
#include "dialogs/settings/CDlgSleepMode72.h"
#include "dialogs/settings/CDlgSleepModeQeT4412R.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "resources/StringIds.h"

namespace sleep_mode_test {
namespace {

using namespace sleep_mode;

// Checks the minute limits first as plain functions, then as three dialogs apply them when OK is
// pressed. In the dialog tests the scanner data and `settings` are filled in before the run,
// because the dialogs are given pointers to them. The callback passed to RunModal types, clicks
// and inspects while the window is open, and the dialog's members are read after it returns. A
// refusal the test provokes is announced to `messages` before the run. Range queries reach the
// tests through an execute hook that appends to a shared list.
constexpr int Id(UINT id) { return static_cast<int>(id); }

// Builds the whole refusal sentence, so Range(1, 120) gives "Enter an integer between 1 and 120."
std::string Range(int lower, int upper) {
    return "Enter an integer between " + std::to_string(lower) + " and " + std::to_string(upper) + ".";
}

TEST(SleepModeLimits, FollowModelFlagAndRange) {
    struct Case {
        const char* what;
        MinuteRange got;
        MinuteRange want;
    };
    // Neighbouring rows mostly change one input. Model 48 with the long flag reaches 240 and the
    // short range cuts that to 120, while 45 stays at 60 despite the flag. For power-off, 72 hours
    // leaves room for 0 minutes only, 5 hours takes 0 to 59, and 0 hours raises the lower limit so
    // that the total cannot be zero. The floor of 5 counts for 70 but not for 48.
    const Case cases[] = {
        {"72: no long flag", Sleep72(48, false, 1), {1, 60}},
        {"72: 48 long", Sleep72(48, true, 1), {1, 240}},
        {"72: 48 long, short range", Sleep72(48, true, kShortRangeKind), {1, 120}},
        {"72: 84 long", Sleep72(84, true, 1), {1, 120}},
        {"72: 45 long", Sleep72(45, true, 1), {1, 60}},
        {"72: spin of 48 without the flag", Sleep72Spin(48, 1), {1, 240}},
        {"plain: 38", SleepPlain(38, 1), {15, 60}},
        {"plain: 42", SleepPlain(42, 1), {1, 240}},
        {"plain: 43 short range", SleepPlain(43, kShortRangeKind), {1, 120}},
        {"plain: 5", SleepPlain(5, kShortRangeKind), {1, 60}},
        {"power-off 72: no flag", PowerOffMinutes72(70, false, 0, 15), {1, 60}},
        {"power-off 72: 72 hours", PowerOffMinutes72(70, true, 72, 15), {0, 0}},
        {"power-off 72: 5 hours", PowerOffMinutes72(70, true, 5, 15), {0, 59}},
        {"power-off 72: 0 hours, 70, floor 5", PowerOffMinutes72(70, true, 0, 5), {5, 59}},
        {"power-off 72: 0 hours, 48, floor 5", PowerOffMinutes72(48, true, 0, 5), {1, 59}},
        {"power-off QE: 72 hours", PowerOffMinutesQeT4412R(true, 72, 0), {0, 0}},
        {"power-off QE: 0 and 0", PowerOffMinutesQeT4412R(true, 0, 0), {1, 59}},
        {"power-off QE: 0 and 5", PowerOffMinutesQeT4412R(true, 0, 5), {0, 59}},
    };
    for (const Case& c : cases) {
        // The two checks are the same lines for all rows, so the trace is what names the failing
        // one.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.lower, c.want.lower);
        EXPECT_EQ(c.got.upper, c.want.upper);
    }
    // Both 30 and 0 come back as 15, while 5 is kept.
    EXPECT_EQ(ClampPowerOffMinMinute(30), 15);
    EXPECT_EQ(ClampPowerOffMinMinute(0), 15);
    EXPECT_EQ(ClampPowerOffMinMinute(5), 5);
    // Total minutes: 240 is the 4 hours 0 minutes that the Disable box test reads in the dialog
    // for model 47, and 1440 is 24 hours.
    EXPECT_EQ(PowerOffDisabledMinutes72(48), 240);
    EXPECT_EQ(PowerOffDisabledMinutes72(70), 1440);
    EXPECT_EQ(PowerOffDisabledMinutes72(45), 30);
}

// The ids of every sleep-range query sent.
std::vector<std::pair<BYTE, BYTE>>& RangeQueries() {
    // Static storage lets the hook, a lambda without captures, reach the list. It therefore
    // outlives a single test and has to be cleared before use.
    static std::vector<std::pair<BYTE, BYTE>> queries;
    return queries;
}

class SleepMode : public SettingsDialog {
protected:
    void SetUp() override {
        SettingsDialog::SetUp();
        RangeQueries().clear();
        SetExecuteHookForTest([] {
            // Other commands pass unrecorded. The ids are copied from the shared CmdSrb while the
            // command is being executed, since a later command may overwrite them.
            if (CmdSrb.CDBByte[0] == 0xE0 && CmdSrb.CDBByte[2] == 0x7E)
                RangeQueries().emplace_back(CmdSrb.SRB_HaId, CmdSrb.SRB_Target);
        });
        settings.PowerOffMinMinute = 15;
    }
    void TearDown() override {
        // Taken out before the base fixture is torn down, so commands sent from there on are not
        // recorded.
        SetExecuteHookForTest(nullptr);
        SettingsDialog::TearDown();
    }
    // A scanner of `model` whose power-off time runs to 72 hours.
    void OpenLong(int model) {
        // The lookup result is dereferenced unchecked, so `model` must have an emulator profile.
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        info.PowerOffSupport = 1;
        info.StandbySupport = 0;
        info.StanbyExt72 = 1;
    }
    // Types the power-off time into a 72-hour dialog and presses OK; true
    // when the dialog closed.
    bool TypePowerOff(int hours, int minutes, const std::string& refusal) {
        CDlgSleepMode72 dlg;
        dlg.SetScanner(&info);
        dlg.m_pSettings = &settings;
        // Has to come before RunModal, because the message appears while that call is still
        // running. An empty refusal announces nothing.
        if (!refusal.empty()) messages->Expect(refusal);
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR), std::to_string(hours)));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF_MIN), std::to_string(minutes)));
            EXPECT_TRUE(t.Click(IDOK));
            // Still open after OK means the time was refused. The focus must then be on the
            // minutes, and Cancel ends the run with a result other than IDOK.
            if (t.IsOpen()) {
                EXPECT_EQ(t.FocusId(), Id(IDC_EDIT_WAITINGTIME_POFF_MIN));
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        if (result == IDOK) {
            // Compared as one total, so 1:30 must come back as 90 minutes. After a refusal the
            // members are not looked at.
            EXPECT_EQ(dlg.m_nPowerOffHours * 60 + dlg.m_nPowerOffMinutes, hours * 60 + minutes);
        }
        return result == IDOK;
    }
    // Dialogs hold a pointer to this, so a test can change a field up to the moment the dialog
    // reads it. GoogleTest builds a new fixture for each test, so changes do not carry over.
    DebugSettings settings{};
};

TEST_F(SleepMode, LongPowerOffTimeLimitsOnOk) {
    struct Case {
        int model, minMinute, hours, minutes;
        bool accepted;
        const char* refusal;
    };
    // 72:00 is the longest time taken and one minute more is refused. With hours at 0 the floor
    // decides: for model 68 a floor of 5 refuses 4 and takes 5. Model 47 is refused at 0:00 with a
    // lower limit of 1, although the setting says 15.
    const Case cases[] = {
        {68, 15, 72, 0, true, ""},
        {68, 15, 72, 1, false, "between 0 and 0"},
        {47, 15, 0, 0, false, "between 1 and 59"},
        {68, 5, 0, 4, false, "between 5 and 59"},
        {68, 5, 0, 5, true, ""},
        {68, 30, 0, 14, false, "between 15 and 59"},  // 30 in the file acts as 15
        {47, 5, 0, 4, true, ""},                       // the floor is the later models' only
        {68, 15, 1, 30, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.hours) + ":" + std::to_string(c.minutes));
        OpenLong(c.model);
        settings.PowerOffMinMinute = c.minMinute;
        EXPECT_EQ(TypePowerOff(c.hours, c.minutes, c.refusal), c.accepted);
    }
}

TEST_F(SleepMode, SleepCapFollowsTheRangeTheScannerReportsAtItsOwnIds) {
    OpenLong(47);
    // Two different non-zero ids, so a query sent to 0 and 0, or with the two swapped, would show.
    info.hostAdapterId = 1;
    info.targetId = 3;
    for (bool shortRange : {false, true}) {
        SCOPED_TRACE(shortRange ? "short" : "long");
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.sleepRange.shortRange = shortRange; });
        // Emptied on each pass, otherwise queries of the long pass could satisfy the check in the
        // short one.
        RangeQueries().clear();
        CDlgSleepMode72 dlg;
        dlg.SetScanner(&info);
        dlg.m_pSettings = &settings;
        if (shortRange) messages->Expect(Range(1, 120));
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            // 121 is one above the short cap of 120 and well inside the long one of 240. In the
            // long pass the first OK closes the dialog; in the short pass it is refused and 120 is
            // typed instead.
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_MIN), "121"));
            EXPECT_TRUE(t.Click(IDOK));
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_MIN), "120"));
                EXPECT_TRUE(t.Click(IDOK));
            }
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_nSleepMinutes, shortRange ? 120 : 121);
        // Without this the loop below would pass on an empty list, having checked nothing.
        ASSERT_FALSE(RangeQueries().empty());
        for (const auto& [host, target] : RangeQueries()) {
            EXPECT_EQ(host, 1);
            EXPECT_EQ(target, 3);
        }
    }
}

TEST_F(SleepMode, MissingGroupsAreDroppedAndTheWindowShortened) {
    struct Case {
        const char* name;
        int powerOff, standby, flatbed, flatbedPowerOff;
        bool powerOffShown, flatbedShown, flatbedPowerOffShown;
    };
    // "all" has to stay first, because its height is the measure for the other rows. In "standby"
    // the power-off group is shown although power-off support is 0: the standby time uses the same
    // controls.
    const Case cases[] = {
        {"all", 1, 0, 1, 1, true, true, true},
        {"no_poweroff", 0, 0, 1, 1, false, true, true},
        {"no_flatbed", 1, 0, 0, 0, true, false, false},
        {"earlier_unit", 1, 0, 1, 0, true, true, false},
        {"standby", 0, 1, 0, 0, true, false, false},
    };
    int fullHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLong(47);
        info.PowerOffSupport = c.powerOff;
        info.StandbySupport = c.standby;
        CDlgSleepMode72 dlg;
        dlg.SetScanner(&info);
        dlg.m_pSettings = &settings;
        dlg.m_bFlatbedConnected = c.flatbed;
        dlg.m_bFlatbedPowerOffPresent = c.flatbedPowerOff;
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Visible(Id(IDC_STATIC_POWER_OFF)), c.powerOffShown);
            EXPECT_EQ(t.Visible(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)), c.powerOffShown);
            EXPECT_EQ(t.Visible(Id(IDC_STATIC_FLATBED)), c.flatbedShown);
            EXPECT_EQ(t.Visible(Id(IDC_EDIT_WAITINGTIME2)), c.flatbedShown);
            EXPECT_EQ(t.Visible(Id(IDC_STATIC_FLATBED_POWER_OFF)), c.flatbedPowerOffShown);
            EXPECT_EQ(t.Visible(Id(IDC_EDIT_WAITINGTIME_FLATBED_POFF)), c.flatbedPowerOffShown);
            const int height = t.WindowRect().Height();
            // Zero means no height has been taken yet, so the first row sets it and each later row
            // must be strictly lower.
            if (fullHeight == 0)
                fullHeight = height;
            else
                EXPECT_LT(height, fullHeight);
            // OK stays inside the window, below every group shown: the
            // groups under a dropped one move up into its place.
            EXPECT_LT(t.Rect(IDOK).bottom, t.ClientRect().bottom);
            for (UINT group : {IDC_STATIC_SLEEP_MODE, IDC_STATIC_POWER_OFF, IDC_STATIC_FLATBED,
                               IDC_STATIC_FLATBED_POWER_OFF}) {
                if (t.Visible(Id(group))) {
                    EXPECT_LE(t.Rect(Id(group)).bottom, t.Rect(IDOK).top) << group;
                }
            }
            if (c.standby) {
                // The expected label is loaded from the string resources, so the check does not
                // depend on the language in use. The minutes field must have moved to the left
                // edge of the hidden hours field.
                EXPECT_EQ(t.Text(Id(IDC_STATIC_POWER_OFF)), AppIni().LoadStringEX(IDS_STANDBY));
                EXPECT_FALSE(t.Visible(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)));  // no long flag
                EXPECT_EQ(t.Rect(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)).left,
                          t.Rect(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)).left);
            }
            // The first field of every Waiting Time row shown stands in the
            // sleep row's column.
            const int column = t.Rect(Id(IDC_EDIT_WAITINGTIME_MIN)).left;
            // The power-off row starts with the hours when they are shown and with the minutes
            // otherwise, so the column check has to pick the right one.
            const UINT powerOffFirst = t.Visible(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)) ? IDC_EDIT_WAITINGTIME_POFF_HOUR
                                                                                     : IDC_EDIT_WAITINGTIME_POFF_MIN;
            for (UINT edit : {powerOffFirst, IDC_EDIT_WAITINGTIME2, IDC_EDIT_WAITINGTIME_FLATBED_POFF}) {
                if (t.Visible(Id(edit))) {
                    EXPECT_EQ(t.Rect(Id(edit)).left, column) << edit;
                }
            }
            EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("sleepmode72", c.name)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(SleepMode, PowerOffDisableShowsTheModelsDefault) {
    OpenLong(47);
    CDlgSleepMode72 dlg;
    dlg.SetScanner(&info);
    dlg.m_pSettings = &settings;
    // Set before the run, these are what the fields show on opening, which proves that ticking the
    // box replaces an existing time.
    dlg.m_nPowerOffHours = 1;
    dlg.m_nPowerOffMinutes = 30;
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)), "1");
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)), "30");
        // Ticking Disable puts the model's default of 240 minutes into the fields as 4 and 0 and
        // greys the minutes. OK then accepts the dialog with those values.
        EXPECT_TRUE(t.Click(Id(IDC_CHECK_POWER_OFF)));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)), "4");
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)), "0");
        EXPECT_FALSE(t.Enabled(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_bPowerOffDisable, 1);
}

TEST_F(SleepMode, SleepDisableBoxOnlyForTheModelsThatShowIt) {
    struct Case {
        int model;
        int shipment;
        bool shown;
    };
    // Model 5 shows the box only with Shipment set, while model 7 shows it without.
    const Case cases[] = {{5, 0, false}, {7, 0, true}, {5, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Filled by hand and not opened on the emulator; the dialog gets it through its member
        // instead of SetScanner.
        CScannerInfo bare;
        bare.modelCode = static_cast<BYTE>(c.model);
        bare.PowerOffSupport = 1;
        settings.Shipment = c.shipment;
        CDlgSleepMode dlg;
        dlg.m_pScanner = &bare;
        dlg.m_pSettings = &settings;
        dlg.m_bSleepDisable = 1;
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Visible(Id(IDC_CHECK_SETSLEEP)), c.shown);
            // The dialog starts with sleep disabled. A visible box therefore greys the time field,
            // but with the box hidden the field must stay usable, or the user could not turn the
            // timer on again.
            EXPECT_EQ(t.Enabled(Id(IDC_EDIT_WAITINGTIME)), !c.shown ? true : false);
            if (c.model == 7) {
                EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("sleepmode", "code7")));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        // A hidden box cannot keep the sleep timer off.
        EXPECT_EQ(dlg.m_bSleepDisable, c.shown ? 1 : 0);
    }
}

TEST_F(SleepMode, QeT4412RRefusesNoPowerOffTimeEvenWhenDisabled) {
    CScannerInfo bare;
    bare.modelCode = 21;
    bare.StandbySupport = 1;
    bare.StanbyExt72 = 1;
    CDlgSleepModeQeT4412R dlg;
    dlg.SetScanner(&bare);
    // SetScanner itself writes this choice into the scanner data, before the dialog is run.
    EXPECT_EQ(bare.powerOffChoice, 1);
    dlg.m_pSettings = &settings;
    messages->Expect(Range(1, 59));
    const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Visible(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR), "0"));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF_MIN), "0"));
        EXPECT_TRUE(t.Click(IDOK));
        // 0:00 lies below the lower limit of 1, so the first OK must leave the dialog open.
        // Ticking Disable then replaces the zero with 30 minutes, which is why the second OK goes
        // through.
        EXPECT_TRUE(t.IsOpen());
        EXPECT_TRUE(t.Click(Id(IDC_CHECK_POWER_OFF)));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)), "30");
        EXPECT_TRUE(t.SaveScreenshot(settings_dlg::Shot("sleepmodeqe", "standby_long")));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_bPowerOffDisable, 1);
    EXPECT_EQ(dlg.m_nPowerOffHours * 60 + dlg.m_nPowerOffMinutes, 30);
}

}  // namespace

}  // namespace sleep_mode_test
