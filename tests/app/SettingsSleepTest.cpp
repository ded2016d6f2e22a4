// The main window's "Sleep Mode..." and "Counter setting..." buttons
// against emulated scanners: the timers and counters shown as the scanner
// holds them, the change confirmed with OK written and read back by the
// next run of the program on the same scanner, nothing written after a
// failed read or a Cancel, and the poll and the reservation left clean.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/model/SleepModeLimits.h"
#include "dialogs/settings/SettingsResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"

namespace settings_sleep_test {
namespace {

using namespace settings_window;

constexpr BYTE kSleepReadPage = 0x9E;
constexpr BYTE kSleepWritePage = 0x9F;
constexpr BYTE kSleepRangePage = 0x7E;
constexpr BYTE kCounterWritePage = 0x8C;

class SettingsSleep : public SettingsWindow {
protected:
    // Presses Sleep Mode... and OK on its dialog where the reply is
    // `accepted`; for a refused reply no dialog may open (one would find no
    // script). True when a dialog opened.
    bool PressSleepModeOk(bool accepted) {
        bool opened = false;
        const DialogTester::Script run = [&](DialogTester& t) {
            opened = true;
            EXPECT_TRUE(t.Click(IDOK));
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        };
        ClickButton(IDC_BUTTON_SETSLEEP, accepted ? run : nullptr);
        return opened;
    }
};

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
        // Sleep 20 minutes, power-off 50 (16 bits, high byte first).
        EXPECT_EQ(writes[0], (Bytes{0x00, 20, 0x00, 50}));

        PowerOn(c.model);
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(c.sleepEdit)), "20");
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF)), "50");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kSleepWritePage).empty());
    }
}

// Every emulated model: the times a new scanner holds, and those the
// scanner holds after Set Default, open in the model's Sleep Mode dialog and
// OK without a change keeps them as they are.
TEST_F(SettingsSleep, EveryModelsOwnTimesAreAcceptedUnchanged) {
    // An OEM partner's product is found under every brand's lists.
    bool partner = false;
    const auto partnerBrands = [&](CHarrowfeldDlg& dlg) {
        if (partner) dlg.m_settings.OEM = 1;
    };
    const auto okUnchanged = [&](const emu::ModelProfile& profile, const char* when) {
        SCOPED_TRACE(when);
        // The timers as the scanner holds them, asked at the scanner itself.
        const bool fourBytes = profile.Has(emu::capability::kPowerOff) || profile.Has(emu::capability::kStandby);
        Bytes held(fourBytes ? 4 : 2);
        const emu::ScannerEmulator::Initiator initiator = scanner->Connect();
        const BYTE read[10] = {kVendorRead, 0, kSleepReadPage, 0, 0, 0, 0, 0, static_cast<BYTE>(held.size()), 0};
        EXPECT_EQ(scanner->Execute(initiator, read, emu::DataDirection::In, held).transferred, held.size());
        scanner->Disconnect(initiator);
        bool closed = false;
        ClickButton(
            IDC_BUTTON_SETSLEEP,
            [&](DialogTester& t) {
                EXPECT_TRUE(t.Click(IDOK));
                closed = !t.IsOpen();
                if (!closed) {
                    EXPECT_TRUE(t.Click(IDCANCEL));
                }
            },
            nullptr, partnerBrands);
        EXPECT_TRUE(closed) << "the dialog refused the scanner's own times";
        // The flatbed-only model keeps no timers of its own.
        const std::vector<Bytes> writes = Writes(wire, kSleepWritePage);
        if (profile.modelCode == sleep_mode::kFlatbedOnlyModel) {
            EXPECT_TRUE(writes.empty());
            return;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], held);
    };
    for (const emu::ModelProfile& profile : emu::ModelProfile::All()) {
        SCOPED_TRACE(profile.product);
        partner = !DriverOf(profile).vendorDescription.empty();
        Forget();
        PowerOn(profile);
        okUnchanged(profile, "a new scanner");

        ClickButton(
            IDC_BUTTON_RESET_DEF,
            [&](DialogTester& t) {
                EXPECT_TRUE(t.Click(Id(IDC_DEFAULT_BUTTON_GO)));
                EXPECT_TRUE(t.Click(IDCANCEL));
            },
            nullptr, partnerBrands);
        okUnchanged(profile, "after Set Default");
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

// A read of the capability page that failed as the program connected says
// nothing of the sleep page's layout (its support flags): the button reads
// the page again, reserved, before the timers; the timers then travel in
// the scanner's own layout, four bytes with a power-off or standby timer,
// two without. When the page fails again nothing is read or written.
class SleepAfterAFailedConnectionRead : public SettingsWindow {
protected:
    void AfterClick(DialogTester&) override {
        const std::size_t sent = scanner->UnreservedCount() - unreservedAtClick;
        const auto kept = scanner->UnreservedCommands();
        unreservedSent.assign(kept.end() - static_cast<std::ptrdiff_t>(std::min(sent, kept.size())), kept.end());
    }
    std::size_t unreservedAtClick = 0;
    std::vector<Bytes> unreservedSent;
};

TEST_F(SleepAfterAFailedConnectionRead, TheCapabilityPageIsReadAgainReservedBeforeTheTimers) {
    constexpr BYTE kCapabilityRead = 0x28;
    constexpr BYTE kCapabilityPage = 0x93;
    constexpr BYTE kReserveUnit = 0x16;
    const Bytes capabilityCdb = {kCapabilityRead, 0x00, kCapabilityPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00};
    struct Case {
        int model;
        int failedAgain;     // reads of the page failing after the connection's
        Bytes sleepRead;     // the sleep page's command block
        Bytes written;       // OK's write whole: command block, then data (none: no dialog)
    };
    const Bytes read4 = {kVendorRead, 0x00, kSleepReadPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    const Bytes read2 = {kVendorRead, 0x00, kSleepReadPage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    const Case cases[] = {
        // Power-off and standby timers: sleep 30, power-off 45 go back as held.
        {41, 0, read4, {kVendorWrite, 0x00, kSleepWritePage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0, 30, 0, 45}},
        // Neither: the sleep timer alone.
        {12, 0, read2, {kVendorWrite, 0x00, kSleepWritePage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0, 30}},
        {41, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " failing again " + std::to_string(c.failedAgain));
        Forget();
        PowerOn(c.model, {{"sleep", {0, 30, 0x00, 45}}});
        // The connection's read of the page fails.
        scanner->Faults().CheckConditionOnPage(kCapabilityRead, kCapabilityPage, kHardwareFault, 1);
        messages->AllowAny(IDOK);
        bool opened = false;
        ClickButton(
            IDC_BUTTON_SETSLEEP,
            c.written.empty() ? DialogTester::Script()
                              : [&](DialogTester& t) {
                                    opened = true;
                                    EXPECT_TRUE(t.Click(IDOK));
                                },
            [&] {
                if (c.failedAgain > 0)
                    scanner->Faults().CheckConditionOnPage(kCapabilityRead, kCapabilityPage, kHardwareFault,
                                                           c.failedAgain);
                unreservedAtClick = scanner->UnreservedCount();
            },
            // Code 41 is a partner's product, found under every brand's lists.
            [](CHarrowfeldDlg& dlg) { dlg.m_settings.OEM = 1; });
        EXPECT_EQ(opened, !c.written.empty());
        // The page is read again once, right after a reservation, and
        // nothing of the button goes out unreserved but the sleep read the
        // button always makes so.
        std::vector<Bytes> beforeCapability;
        int capabilityReads = 0;
        for (const WireCommand& w : wire) {
            if (w.cdb == capabilityCdb) {
                ++capabilityReads;
                ASSERT_FALSE(beforeCapability.empty());
                EXPECT_EQ(beforeCapability.back()[0], kReserveUnit);
            }
            beforeCapability.push_back(w.cdb);
        }
        EXPECT_EQ(capabilityReads, 1);
        if (c.written.empty()) {
            EXPECT_EQ(WritesWhole(wire, kSleepWritePage), std::vector<Bytes>{});
            EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));
            continue;
        }
        EXPECT_EQ(unreservedSent, std::vector<Bytes>{c.sleepRead});
        EXPECT_EQ(WritesWhole(wire, kSleepWritePage), std::vector<Bytes>{c.written});
        EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));
    }
}

// A capability page broken at the connection and again at the button (more
// double-feed channels than any scanner has) is refused as a failed read
// is: one box, and no timer read or written.
TEST_F(SleepAfterAFailedConnectionRead, ABrokenPageReadAgainIsSaidAndNothingIsWritten) {
    constexpr BYTE kCapabilityRead = 0x28;
    constexpr BYTE kCapabilityPage = 0x93;
    Forget();
    PowerOn(41, {{"sleep", {0, 30, 0x00, 45}}});
    scanner->Faults().ReplaceReplyOnPage(kCapabilityRead, kCapabilityPage, Bytes(32, 0xFF), 1);
    messages->AllowAny(IDOK);
    std::size_t boxesAtClick = 0;
    ClickButton(
        IDC_BUTTON_SETSLEEP, DialogTester::Script(),
        [&] {
            scanner->Faults().ReplaceReplyOnPage(kCapabilityRead, kCapabilityPage, Bytes(32, 0xFF), 1);
            boxesAtClick = messages->shown().size();
        },
        [](CHarrowfeldDlg& dlg) { dlg.m_settings.OEM = 1; });
    EXPECT_EQ(messages->shown().size(), boxesAtClick + 1);
    EXPECT_EQ(WritesWhole(wire, kSleepWritePage), std::vector<Bytes>{});
    EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));
}

// No built-in profile identifies as one of the standby models of the compact
// dialog (codes 21, 23, 32): one of code 22's family that answers as code 21,
// with the long power-off times or without.
emu::ModelProfile Code21(bool longTimes) {
    emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(22);
    profile.modelCode = 21;
    profile.product = "QV-6100";
    if (longTimes) profile.capabilityPage[25] |= 0x04;
    return profile;
}

// Times outside what the model's own dialog accepts are a bad reply: the
// timer read refuses them with the command layer's message, no dialog opens
// and nothing is written. At the model's limits the dialog opens and OK
// gives the times back as held.
TEST_F(SettingsSleep, TimesOutsideTheModelsLimitsAreRefusedByTheRead) {
    struct Case {
        emu::ModelProfile profile;
        Bytes held;  // the sleep page: sleep minutes in byte 1, power-off BE16(2)
        bool accepted;
        size_t written = 4;  // bytes of it a write carries: 2 without a power-off timer
    };
    const Case cases[] = {
        // Sleep 1 to 60, power-off 1 to 60.
        {FamilyProfile(8), {0, 61, 0x00, 30}, false},
        {FamilyProfile(8), {0, 60, 0x00, 60}, true},
        {FamilyProfile(8), {0, 30, 0x00, 61}, false},
        {FamilyProfile(12), {0, 61, 0x00, 0x00}, false, 2},
        {FamilyProfile(12), {0, 60, 0x00, 0x00}, true, 2},
        // Sleep 15 to 60.
        {FamilyProfile(37), {0, 14, 0x00, 30}, false},
        {FamilyProfile(37), {0, 15, 0x00, 30}, true},
        // Sleep up to 240 while the scanner keeps the longer range.
        {FamilyProfile(42), {0, 241, 0x00, 30}, false},
        {FamilyProfile(42), {0, 240, 0x00, 30}, true},
        // Hours and minutes: sleep up to an hour on 45 and 46, 240 on 47-83,
        // 120 on 84 and 85; power-off up to 72 hours, at least 15 minutes
        // on 67-85 and 1 on the others.
        {FamilyProfile(45), {0, 61, 0x00, 30}, false},
        {FamilyProfile(45), {0, 60, 0x10, 0xE0}, true},
        {FamilyProfile(45), {0, 30, 0x10, 0xE1}, false},
        {FamilyProfile(47), {0, 30, 0x00, 1}, true},
        {FamilyProfile(68), {0, 241, 0x00, 30}, false},
        {FamilyProfile(68), {0, 240, 0x00, 15}, true},
        {FamilyProfile(68), {0, 30, 0x00, 14}, false},
        {FamilyProfile(84), {0, 121, 0x00, 30}, false},
        {FamilyProfile(84), {0, 120, 0x00, 30}, true},
        // The compact dialog: sleep up to an hour; power-off up to 72 hours
        // with the long times, else up to an hour.
        {Code21(true), {0, 61, 0x00, 30}, false},
        {Code21(true), {0, 60, 0x10, 0xE0}, true},
        {Code21(true), {0, 30, 0x10, 0xE1}, false},
        {Code21(false), {0, 30, 0x00, 61}, false},
        {Code21(false), {0, 30, 0x00, 60}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.profile.modelCode) + " sleep " + std::to_string(c.held[1]) +
                     (c.held.size() > 2 ? " power-off " + std::to_string(c.held[2] * 256 + c.held[3]) : ""));
        Forget();
        PowerOn(c.profile, {{"sleep", c.held}});
        if (!c.accepted) messages->Expect("Scanner request failed", IDOK);
        EXPECT_EQ(PressSleepModeOk(c.accepted), c.accepted);
        EXPECT_EQ(Stored("sleep"), c.held);
        const Bytes written(c.held.begin(), c.held.begin() + static_cast<std::ptrdiff_t>(c.written));
        EXPECT_EQ(Writes(wire, kSleepWritePage), c.accepted ? std::vector<Bytes>{written} : std::vector<Bytes>{});
    }
}

TEST_F(SettingsSleep, TheCompactDialogWritesWhatWasChosenAndTheNextRunReadsItBack) {
    // A scanner of `code`: codes 21, 23 and 32 on code 22's pages (with the
    // long power-off times or without; 32 has them with a power-off timer),
    // the others on their family's (all of which keep the long times).
    const auto sleepProfile = [](int code, bool longTimes) {
        if (code != 21 && code != 23 && code != 32) return FamilyProfile(code);
        emu::ModelProfile profile = Code21(longTimes);
        if (code == 21) return profile;
        profile.modelCode = code;
        profile.product = std::string(GetModelName(static_cast<BYTE>(code)));
        if (code == 32 && longTimes) profile.capabilityPage[24] |= 0x01;
        return profile;
    };
    struct Case {
        int model;
        bool longTimes;
        const char* hoursShown;  // null: the hours are not offered
        const char* minutesShown;
        const char* hoursTyped;
        const char* minutesTyped;
        WORD written;
        const char* shot;
    };
    // Stored: sleep 30 minutes, power-off 90; 45 where the power-off stops
    // at an hour.
    const Case cases[] = {
        {21, false, nullptr, "45", nullptr, "50", 50, "sleep_qe_standby"},
        {21, true, "1", "30", "2", "15", 135, "sleep_qe_long"},
        // The other codes of the compact dialog, on the same pages.
        {23, true, "1", "30", "2", "15", 135, "sleep_qe_long_23"},
        {32, true, "1", "30", "2", "15", 135, "sleep_qe_long_32"},
        // Every code of the dialog with the 72-hour power-off, most on their
        // family's pages: the hours are offered there too.
        {45, true, "1", "30", "2", "15", 135, "sleep_72_45"},
        {46, true, "1", "30", "2", "15", 135, "sleep_72_46"},
        {47, true, "1", "30", "2", "15", 135, "sleep_72_47"},
        {48, true, "1", "30", "2", "15", 135, "sleep_72_48"},
        {49, true, "1", "30", "2", "15", 135, "sleep_72_49"},
        {50, true, "1", "30", "2", "15", 135, "sleep_72_50"},
        {51, true, "1", "30", "2", "15", 135, "sleep_72_51"},
        {52, true, "1", "30", "2", "15", 135, "sleep_72_52"},
        {53, true, "1", "30", "2", "15", 135, "sleep_72_53"},
        {54, true, "1", "30", "2", "15", 135, "sleep_72_54"},
        {55, true, "1", "30", "2", "15", 135, "sleep_72_55"},
        {56, true, "1", "30", "2", "15", 135, "sleep_72_56"},
        {57, true, "1", "30", "2", "15", 135, "sleep_72_57"},
        {58, true, "1", "30", "2", "15", 135, "sleep_72_58"},
        {59, true, "1", "30", "2", "15", 135, "sleep_72_59"},
        {60, true, "1", "30", "2", "15", 135, "sleep_72_60"},
        {61, true, "1", "30", "2", "15", 135, "sleep_72_61"},
        {62, true, "1", "30", "2", "15", 135, "sleep_72_62"},
        {63, true, "1", "30", "2", "15", 135, "sleep_72_63"},
        {64, true, "1", "30", "2", "15", 135, "sleep_72_64"},
        {65, true, "1", "30", "2", "15", 135, "sleep_72_65"},
        {66, true, "1", "30", "2", "15", 135, "sleep_72_66"},
        {67, true, "1", "30", "2", "15", 135, "sleep_72_67"},
        {68, true, "1", "30", "2", "15", 135, "sleep_72_68"},
        {69, true, "1", "30", "2", "15", 135, "sleep_72_69"},
        {70, true, "1", "30", "2", "15", 135, "sleep_72_70"},
        {71, true, "1", "30", "2", "15", 135, "sleep_72_71"},
        {72, true, "1", "30", "2", "15", 135, "sleep_72_72"},
        {73, true, "1", "30", "2", "15", 135, "sleep_72_73"},
        {74, true, "1", "30", "2", "15", 135, "sleep_72_74"},
        {75, true, "1", "30", "2", "15", 135, "sleep_72_75"},
        {76, true, "1", "30", "2", "15", 135, "sleep_72_76"},
        {77, true, "1", "30", "2", "15", 135, "sleep_72_77"},
        {78, true, "1", "30", "2", "15", 135, "sleep_72_78"},
        {79, true, "1", "30", "2", "15", 135, "sleep_72_79"},
        {80, true, "1", "30", "2", "15", 135, "sleep_72_80"},
        {81, true, "1", "30", "2", "15", 135, "sleep_72_81"},
        {82, true, "1", "30", "2", "15", 135, "sleep_72_82"},
        {83, true, "1", "30", "2", "15", 135, "sleep_72_83"},
        {84, true, "1", "30", "2", "15", 135, "sleep_72_84"},
        {85, true, "1", "30", "2", "15", 135, "sleep_72_85"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Forget();
        const BYTE powerOffHeld = c.longTimes ? 90 : 45;
        PowerOn(sleepProfile(c.model, c.longTimes), {{"sleep", {0, 30, 0x00, powerOffHeld}}});
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_MIN)), "30");
            EXPECT_EQ(t.Visible(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)), c.hoursShown != nullptr);
            if (c.hoursShown) {
                EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)), c.hoursShown);
            }
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)), c.minutesShown);
            // The two Waiting Time rows begin in one column.
            EXPECT_EQ(t.Rect(Id(c.hoursShown ? IDC_EDIT_WAITINGTIME_POFF_HOUR : IDC_EDIT_WAITINGTIME_POFF_MIN)).left,
                      t.Rect(Id(IDC_EDIT_WAITINGTIME_MIN)).left);
            EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_MIN), "20"));
            if (c.hoursTyped) {
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR), c.hoursTyped));
            }
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_POFF_MIN), c.minutesTyped));
            EXPECT_TRUE(t.Click(IDOK));
        });
        const std::vector<Bytes> writes = Writes(wire, kSleepWritePage);
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_EQ(writes[0].size(), 4u);
        EXPECT_EQ(writes[0][1], 20);
        EXPECT_EQ(writes[0][2] << 8 | writes[0][3], c.written);

        PowerOn(sleepProfile(c.model, c.longTimes));
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_MIN)), "20");
            if (c.hoursTyped) {
                EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_HOUR)), c.hoursTyped);
            }
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_POFF_MIN)), c.minutesTyped);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(wire, kSleepWritePage).empty());
    }
}

// A range query that failed leaves the 240-minute cap in the dialog; the
// scanner, keeping the shorter range, refuses 200 minutes. The refusal is
// reported, nothing is kept, and the dialog comes back with what the
// scanner holds.
TEST_F(SettingsSleep, ATimeTheScannerRefusesIsReportedAndTheDialogComesBack) {
    PowerOn(47, {{"sleep", {0, 30, 0x00, 45}}});
    scanner->WithRuntime([](emu::DeviceRuntime& r) { r.sleepRange.shortRange = true; });
    messages->Expect("", IDOK);  // the command layer's report of the refused write
    bool reopened = false;
    ClickButton(
        IDC_BUTTON_SETSLEEP,
        [&](DialogTester& t) {
            DialogTester::OnNextModal([&](DialogTester& again) {
                reopened = true;
                EXPECT_EQ(again.Text(Id(IDC_EDIT_WAITINGTIME_MIN)), "30");
                EXPECT_TRUE(again.Click(IDCANCEL));
            });
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_MIN), "200"));
            EXPECT_TRUE(t.Click(IDOK));
        },
        [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kSleepRangePage, kHardwareFault); });
    EXPECT_TRUE(reopened);
    EXPECT_EQ(messages->pending(), 0u);
    ASSERT_EQ(Writes(wire, kSleepWritePage).size(), 1u);
    EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));
}

// The flatbed-only model keeps no sleep timers of its own: its dialog shows
// the flatbed's times alone, and only those are read and written.
TEST_F(SettingsSleep, TheFlatbedOnlyModelExchangesOnlyTheFlatbedTimes) {
    const auto attach = [this] {
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
    };
    PowerOn(44, {{"sleep", {0, 30, 0x00, 45}}, {"optionunit.sleep", {10}}, {"optionunit.poweroff", {20}}});
    attach();
    ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
        EXPECT_FALSE(t.Visible(Id(IDC_STATIC_SLEEP_MODE)));
        EXPECT_FALSE(t.Visible(Id(IDC_EDIT_WAITINGTIME)));
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME2)), "10");
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_FLATBED_POFF)), "20");
        EXPECT_TRUE(t.SaveScreenshot(Shot("sleep_flatbed_only")));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME2), "12"));
        EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_FLATBED_POFF), "25"));
        EXPECT_TRUE(t.Click(IDOK));
    });
    for (const WireCommand& c : wire) {
        const bool ownTimers = c.cdb.size() > 2 && (c.cdb[0] == kVendorRead || c.cdb[0] == kVendorWrite) &&
                               (c.cdb[2] == kSleepReadPage || c.cdb[2] == kSleepWritePage);
        EXPECT_FALSE(ownTimers);
    }
    EXPECT_EQ(Stored("sleep"), (Bytes{0, 30, 0x00, 45}));

    PowerOn(44);
    attach();
    ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME2)), "12");
        EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME_FLATBED_POFF)), "25");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// The flatbed option unit's times in the plain dialog: its sleep and its
// power-off are held to 1-60 on every model, though the sleep spin runs to
// 240 on codes 42 and 43;
// a power-off time of 0 read from the unit ticks its Disable box, and a
// ticked box is written as 0. A refused time reaches the unit not at all.
TEST_F(SettingsSleep, TheFlatbedTimesKeepTheirRangeAndAPowerOffOfZeroIsDisabled) {
    constexpr BYTE kOptionUnitWrite = 0xE9;
    // The unit's sleep (code 2) and power-off (code 9) writes, two bytes each.
    const Bytes sleepBlock{kOptionUnitWrite, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    const Bytes powerOffBlock{kOptionUnitWrite, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
    using UnitWrites = std::vector<std::pair<Bytes, Bytes>>;  // command block and data, in order
    struct Case {
        const char* name;
        int model;
        BYTE powerOffHeld;     // what the unit holds before (sleep: 10)
        const char* sleepTyped;
        bool tick;             // the flatbed power-off Disable box clicked
        bool refused;          // OK refused with the range message
        Bytes sleepAfter;      // what the unit holds afterwards
        Bytes powerOffAfter;
        const char* powerOffTyped = nullptr;  // typed into the flatbed power-off field
        std::optional<UnitWrites> unitWrites = std::nullopt;  // what the unit gets, where the row holds it
    };
    const Case cases[] = {
        // The flatbed sleep stops at an hour whatever the scanner's own range.
        {"42: 61 refused", 42, 20, "61", false, true, {10}, {20}, nullptr, UnitWrites{}},
        {"42: 60 written", 42, 20, "60", false, false, {60}, {20}, nullptr, UnitWrites{{sleepBlock, {0x00, 60}}}},
        {"43: 61 refused", 43, 20, "61", false, true, {10}, {20}, nullptr, UnitWrites{}},
        {"43: 60 written", 43, 20, "60", false, false, {60}, {20}, nullptr, UnitWrites{{sleepBlock, {0x00, 60}}}},
        // The same range on a code whose sleep spin stops at 60.
        {"44: 61 refused", 44, 20, "61", false, true, {10}, {20}, nullptr, UnitWrites{}},
        // The unit of the later kind gets its power-off time back with it.
        {"44: 60 written", 44, 20, "60", false, false, {60}, {20}, nullptr,
         UnitWrites{{sleepBlock, {0x00, 60}}, {powerOffBlock, {0x00, 20}}}},
        {"44: a power-off of 0 typed is refused", 44, 20, "12", false, true, {10}, {20}, "0"},
        {"44: a power-off of 61 typed is refused", 44, 20, "12", false, true, {10}, {20}, "61"},
        {"44: a power-off of 60 typed is written", 44, 20, "12", false, false, {12}, {60}, "60"},
        {"44: a power-off of 0 read ticks Disable", 44, 0, "12", false, false, {12}, {0}},
        {"44: a ticked Disable is written as 0", 44, 20, "12", true, false, {12}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        const std::vector<emu::PresetBlock> held = {{"optionunit.sleep", {10}},
                                                    {"optionunit.poweroff", {c.powerOffHeld}}};
        // No built-in profile answers as 43 (whose own sleep goes up to 240, as 42's): 42's pages serve.
        if (c.model == 43)
            PowerOn(ProfileAs(43, 42), held);
        else
            PowerOn(c.model, held);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
        // Only the unit of the later kind keeps a power-off time.
        const bool powerOffRow = c.model == sleep_mode::kFlatbedOnlyModel;
        if (c.refused) messages->Expect("Enter an integer between 1 and 60.");
        ClickButton(IDC_BUTTON_SETSLEEP, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(IDC_EDIT_WAITINGTIME2)), "10");
            EXPECT_EQ(t.Visible(Id(IDC_CHECK_FLATBED_POWER_OFF)), powerOffRow);
            if (powerOffRow) {
                EXPECT_EQ(t.Checked(Id(IDC_CHECK_FLATBED_POWER_OFF)), c.powerOffHeld == 0);
                EXPECT_EQ(t.Enabled(Id(IDC_EDIT_WAITINGTIME_FLATBED_POFF)), c.powerOffHeld != 0);
            }
            EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME2), c.sleepTyped));
            if (c.powerOffTyped) {
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_WAITINGTIME_FLATBED_POFF), c.powerOffTyped));
            }
            if (c.tick) {
                EXPECT_TRUE(t.Click(Id(IDC_CHECK_FLATBED_POWER_OFF)));
            }
            EXPECT_TRUE(t.Click(IDOK));
            EXPECT_EQ(t.IsOpen(), c.refused);
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(messages->pending(), 0u);
        if (c.refused) {
            for (const WireCommand& w : wire) EXPECT_NE(w.cdb.empty() ? 0 : w.cdb[0], kOptionUnitWrite);
        }
        if (c.unitWrites) {
            UnitWrites unitWrites;
            for (const WireCommand& w : wire)
                if (!w.cdb.empty() && w.cdb[0] == kOptionUnitWrite) unitWrites.emplace_back(w.cdb, w.dataOut);
            EXPECT_EQ(unitWrites, *c.unitWrites);
        }
        EXPECT_EQ(Stored("optionunit.sleep"), c.sleepAfter);
        EXPECT_EQ(Stored("optionunit.poweroff"), c.powerOffAfter);
    }
}

// The flatbed unit's times as it holds them: a sleep outside 1-60, or a
// power-off above an hour (0 is its Disable), is a bad reply the unit's
// read refuses with the command layer's message; no dialog opens and
// nothing is written. At the limits OK gives them back as held.
TEST_F(SettingsSleep, FlatbedTimesOutsideTheirRangeAreRefusedByTheRead) {
    constexpr BYTE kOptionUnitWrite = 0xE9;
    struct Case {
        BYTE sleep;
        BYTE powerOff;
        bool accepted;
    };
    const Case cases[] = {
        {61, 20, false}, {0, 20, false}, {10, 61, false}, {60, 60, true}, {1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flatbed sleep " + std::to_string(c.sleep) + " power-off " + std::to_string(c.powerOff));
        Forget();
        PowerOn(44, {{"optionunit.sleep", {c.sleep}}, {"optionunit.poweroff", {c.powerOff}}});
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
        if (!c.accepted) messages->Expect("Scanner request failed", IDOK);
        EXPECT_EQ(PressSleepModeOk(c.accepted), c.accepted);
        std::vector<Bytes> unitWrites;
        for (const WireCommand& w : wire)
            if (!w.cdb.empty() && w.cdb[0] == kOptionUnitWrite) unitWrites.push_back(w.dataOut);
        EXPECT_EQ(unitWrites, c.accepted ? (std::vector<Bytes>{{0, c.sleep}, {0, c.powerOff}}) : std::vector<Bytes>{});
        EXPECT_EQ(Stored("optionunit.sleep"), Bytes{c.sleep});
        EXPECT_EQ(Stored("optionunit.poweroff"), Bytes{c.powerOff});
    }
}

// The "counters" block: system, flatbed, after-clean, after-replace and
// paper-feed counts.
Bytes CountersBlock(DWORD system, DWORD flatbed, DWORD clean, DWORD replace, DWORD paperFeed) {
    Bytes block(20, 0);
    DWORD i = 0;
    for (DWORD value : {system, flatbed, clean, replace, paperFeed}) be::Put32(block.data() + 4 * i++, value);
    return block;
}

// "Counter setting...": the scanner's counters beside the column to write,
// the column written after the confirmation, the identifier the start-up
// word gives, and all of it read back by the next run of the program.
TEST_F(SettingsSleep, CounterSettingWritesTheColumnAndTheNextRunReadsItBack) {
    struct Case {
        int model;
        bool flatbedRow;
        bool paperFeedRow;
        const char* startWord;
        char prefix;  // of the identifier a write gives; 0: none
        const char* shot;
        // The counter write: system 600000, flatbed, 4 zero bytes, after
        // clean 0, after replace 5678, paper feed.
        Bytes written;
    };
    const Case cases[] = {
        {62, true, false, "RESET", 'P', "counter_setting",
         {0x00, 0x09, 0x27, 0xC0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x16, 0x2E, 0, 0, 0, 0}},
        {5, false, false, "", 0, "counter_setting_no_flatbed",
         {0x00, 0x09, 0x27, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x16, 0x2E, 0, 0, 0, 0}},
        {37, false, true, "RESET", 'P', "counter_setting_paper_feed",
         {0x00, 0x09, 0x27, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x16, 0x2E, 0, 0, 0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Forget();
        PowerOn(c.model, {{"counters", CountersBlock(500000, 7, 1234, 5678, 9012)}});
        const auto started = [&](CHarrowfeldDlg& dlg) { dlg.m_strInspection = c.startWord; };
        std::string usbIdBefore;
        std::string usbIdAfter;
        ClickButton(
            IDC_BUTTON_COUNTER_SETTING,
            [&](DialogTester& t) {
                EXPECT_EQ(t.Title(), "Counter Setting");
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_SYSTEM)), "500000");
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_CLEAN)), "1234");
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_REPLACE)), "5678");
                EXPECT_EQ(t.Visible(Id(IDC_EDIT_FB)), c.flatbedRow);
                EXPECT_EQ(t.Visible(Id(IDC_EDIT_AFTER_REPLACE2)), c.paperFeedRow);
                if (c.flatbedRow) {
                    EXPECT_EQ(t.Text(Id(IDC_COUNTER_FB)), "7");
                }
                if (c.paperFeedRow) {
                    EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_REPLACE2)), "9012");
                }
                usbIdBefore = t.Text(Id(IDC_COUNTER_SERIALNO));
                EXPECT_TRUE(t.Click(Id(IDC_BUTTON_SAVE_COUNTER)));
                EXPECT_EQ(t.Text(Id(IDC_EDIT_SYSTEM)), "500000");
                EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_SYSTEM), "600000"));
                EXPECT_TRUE(t.Type(Id(IDC_EDIT_AFTER_CLEAN), "0"));
                if (c.paperFeedRow) {
                    EXPECT_TRUE(t.Type(Id(IDC_EDIT_AFTER_REPLACE2), "100"));
                }
                EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
                messages->Expect(Text(IDS_CANT_RESTORE_COUNTER_WRITE).substr(0, 30), IDOK);
                EXPECT_TRUE(t.Click(Id(IDC_BUTTON_WRITE_COUNTER)));
                EXPECT_EQ(messages->pending(), 0u);
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_SYSTEM)), "600000");
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_CLEAN)), "0");
                EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_WRITE_COUNTER)));
                usbIdAfter = t.Text(Id(IDC_COUNTER_SERIALNO));
                EXPECT_TRUE(t.SaveScreenshot(Shot(c.shot)));
                EXPECT_TRUE(t.Click(IDCANCEL));
            },
            nullptr, started);
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
        EXPECT_EQ(Writes(wire, kCounterWritePage), std::vector<Bytes>{c.written});
        if (c.prefix) {
            ASSERT_EQ(usbIdAfter.size(), 15u);
            EXPECT_EQ(usbIdAfter[0], c.prefix);
            EXPECT_EQ(usbIdAfter.find_first_not_of("0123456789", 1), std::string::npos) << usbIdAfter;
        } else {
            EXPECT_EQ(usbIdAfter, usbIdBefore);
        }

        PowerOn(c.model);
        ClickButton(IDC_BUTTON_COUNTER_SETTING, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(Id(IDC_COUNTER_SYSTEM)), "600000");
            // A hidden flatbed row is written as 0.
            EXPECT_EQ(t.Text(Id(IDC_COUNTER_FB)), c.flatbedRow ? "7" : "0");
            EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_CLEAN)), "0");
            EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_REPLACE)), "5678");
            if (c.paperFeedRow) {
                EXPECT_EQ(t.Text(Id(IDC_COUNTER_AFTER_REPLACE2)), "100");
            }
            EXPECT_EQ(Trimmed(t.Text(Id(IDC_COUNTER_SERIALNO))), Trimmed(usbIdAfter));
            // The column kept from the last run.
            EXPECT_EQ(t.Text(Id(IDC_EDIT_SYSTEM)), "500000");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        for (const WireCommand& w : wire) EXPECT_NE(w.cdb.empty() ? 0 : w.cdb[0], kVendorWrite);
    }
}

}  // namespace

}  // namespace settings_sleep_test
