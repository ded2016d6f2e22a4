// The start/stop test runner and the newer lamp test against emulated
// scanners: per kind and model the caption, the radios and the bytes START
// and STOP send; the motor runs watched on the scanner's clock until the
// user stops them or the scanner ends them (its panel, an error-table
// code; a code no row reports as an error ends nothing); every early end
// (status unreadable, the scanner gone, a refused start, a busy scanner),
// none with a stop command; Escape mid-run; the LED, display and lamp
// cycles; the sleep test's phases, in sleep and in standby. Each run leaves
// the scanner idle and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "device/model/ErrorCodeTables.h"
#include "dialogs/selftest/CUDlgStartStop.h"
#include "dialogs/selftest/CUDlgStartStopNew.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/VendorPages.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/DialogTester.h"
#include "resources/StringIds.h"
#include "support/TempDir.h"

namespace cu_dlg_start_stop_test {
namespace {

using Dlg = CUDlgStartStop;
using Bytes = std::vector<BYTE>;
using test_dlg::Writes;

using test_dlg::kVendorRead;
using test_dlg::kVendorWrite;
using test_dlg::kStatusPage;
using test_dlg::kModePage;
constexpr BYTE kLampPage = 0x32;
constexpr BYTE kLedPage = 0x34;
constexpr BYTE kPatternPage = 0x4D;
constexpr int kStart = static_cast<int>(IDC_BUTTON_START);
constexpr int kStop = static_cast<int>(IDC_BUTTON_STOP);
using test_dlg::kHardwareFault;

int Id(UINT id) { return static_cast<int>(id); }
std::string Shot(const std::string& name) { return test_dlg::Shot("startstop", name); }

class StartStopDialog : public TestDialog {
protected:
    void SetUp() override {
        TestDialog::SetUp();
        SetProgramFolderForTesting(program.str());
    }
    void TearDown() override {
        time.reset();
        SetProgramFolderForTesting("");
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        if (scanner) {
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            scanner->WithRuntime([](emu::DeviceRuntime& r) {
                EXPECT_EQ(r.startStop.runningMode, emu::StartStopTestScript::kNone) << "a motor left running";
                EXPECT_FALSE(r.startStop.asleep) << "the scanner left asleep";
            });
        }
        TestDialog::TearDown();
    }

    // A code without a profile of its own opens on its family's pages.
    void Open(int model, bool standby = false) {
        emu::ModelProfile profile = FamilyProfile(model);
        if (standby) profile.capabilityPage[24] |= 0x02;
        OpenScanner(profile);
        WireLog::Get().Clear();
    }

    template <class D>
    INT_PTR RunDialog(BYTE kind, const std::function<void(D&, DialogTester&)>& script) {
        D dlg;
        dlg.m_pScanner = &info;
        dlg.m_nKind = kind;
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
    }
    INT_PTR Run(BYTE kind, const std::function<void(Dlg&, DialogTester&)>& script) {
        return RunDialog<Dlg>(kind, script);
    }
    INT_PTR RunNew(const std::function<void(CUDlgStartStopNew&, DialogTester&)>& script) {
        return RunDialog<CUDlgStartStopNew>(Dlg::kKindLamp, script);
    }
    // One look of the status watch a second later on the scanner's clock.
    void Tick(DialogTester& t, UINT ms = Dlg::kWatchMs) {
        time->Advance(ms);
        ASSERT_TRUE(t.FireTimer(Dlg::kTimerId));
    }
    int Mode() {
        int mode = 0;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { mode = r.startStop.runningMode; });
        return mode;
    }

    TempDir program;
};

// ---- The kinds: caption, radios and the bytes START and STOP send ----

struct KindCase {
    const char* name;
    BYTE kind;
    int model;
    const char* title;
    std::vector<UINT> radios;  // the visible option radios
    std::vector<UINT> clicks;  // radios chosen before START
    Bytes start, stop;         // the operation-mode writes
    int shownCode = 0;         // the model code the dialog is told (0: the scanner's own)
};

const KindCase kKinds[] = {
    {"conveyor", Dlg::kKindConveyor, 12, "Conveyor motor", {}, {}, {0x80, 0}, {0x00, 0}},
    {"feed_reverse_57", Dlg::kKindFeed, 57, "Feed motor", {IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE},
     {IDC_RADIO_MOTOR_REVERSE}, {0x81, 1}, {0x01, 1}},
    {"feed_12", Dlg::kKindFeed, 12, "Feed motor", {}, {}, {0x81, 0}, {0x01, 0}},
    {"hopper_12", Dlg::kKindHopper, 12, "Hopper drive", {}, {}, {0x8A, 0}, {0x0A, 0}},
    {"gate_62", Dlg::kKindHopper, 62, "Gate Drive", {}, {}, {0x8A, 0}, {0x0A, 0}},
    {"dfp_pressure", Dlg::kKindDfpPressure, 45, "DFP pressure drive", {}, {}, {0x8E, 0}, {0x0E, 0}},
    {"platen_back_12", Dlg::kKindPlaten, 12, "Platen motor", {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY},
     {IDC_RADIO_STANDBY}, {0x92, 0}, {0x12, 0}},
    {"platen_front_12", Dlg::kKindPlaten, 12, "Platen motor", {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY},
     {IDC_RADIO_SLEEP}, {0x91, 0}, {0x11, 0}},
    {"platen_both_84", Dlg::kKindPlaten, 84, "Platen motor", {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY, IDC_RADIO_BOTH},
     {IDC_RADIO_BOTH}, {0x9C, 0}, {0x1C, 0}},
    {"background_plate_57", Dlg::kKindPlaten, 57, "Background plate motor", {}, {}, {0x91, 0}, {0x11, 0}},
    {"exit", Dlg::kKindExit, 13, "Exit motor", {}, {}, {0x93, 0}, {0x13, 0}},
    {"deskew_left_reverse_57", Dlg::kKindDeskew, 57, "Deskew assist motor",
     {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY, IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE},
     {IDC_RADIO_MOTOR_REVERSE}, {0x94, 0x11}, {0x14, 0x11}},
    {"deskew_right_58", Dlg::kKindDeskew, 58, "Deskew assist motor", {IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE},
     {IDC_RADIO_MOTOR_NORMAL}, {0x94, 0}, {0x14, 0}},
    // Right and Reverse: the reverse bit alone.
    {"deskew_right_reverse_60", Dlg::kKindDeskew, 57, "Deskew assist motor",
     {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY, IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE},
     {IDC_RADIO_STANDBY, IDC_RADIO_MOTOR_REVERSE}, {0x94, 0x01}, {0x14, 0x01}, 60},
    {"separation_57", Dlg::kKindSeparation, 57, "Separation motor", {IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE},
     {IDC_RADIO_MOTOR_REVERSE}, {0x95, 1}, {0x15, 1}},
    {"stacker_58", Dlg::kKindStacker, 58, "Stacker motor", {}, {}, {0x96, 0}, {0x16, 0}},
    {"dfp_motor_57", Dlg::kKindDfpMotor, 57, "DFP motor", {IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE}, {},
     {0x97, 0}, {0x17, 0}},
    {"dfp_motor_reverse_61", Dlg::kKindDfpMotor, 58, "DFP motor", {IDC_RADIO_MOTOR_NORMAL, IDC_RADIO_MOTOR_REVERSE},
     {IDC_RADIO_MOTOR_REVERSE}, {0x97, 1}, {0x17, 1}, 61},
};

TEST_F(StartStopDialog, EachMotorKindRunsItsModeUntilStop) {
    const UINT allRadios[] = {IDC_RADIO_SLEEP, IDC_RADIO_STANDBY, IDC_RADIO_BOTH, IDC_RADIO_MOTOR_NORMAL,
                              IDC_RADIO_MOTOR_REVERSE};
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        if (c.shownCode) info.modelCode = static_cast<BYTE>(c.shownCode);
        Run(c.kind, [&](Dlg& dlg, DialogTester& t) {
            EXPECT_EQ(t.Title(), c.title);
            for (UINT id : allRadios) {
                const bool shown = std::find(c.radios.begin(), c.radios.end(), id) != c.radios.end();
                EXPECT_EQ(t.Visible(Id(id)), shown) << id;
            }
            for (UINT id : c.clicks) ASSERT_TRUE(t.Click(Id(id)));
            ASSERT_TRUE(t.Click(kStart));
            EXPECT_EQ(Writes(kModePage), std::vector<Bytes>{c.start});
            EXPECT_EQ(dlg.m_bReserved, 1);
            EXPECT_EQ(Mode(), c.start[0] & 0x3F) << "the scanner runs the motor";
            EXPECT_EQ(scanner->Status().scannerState, emu::kStateBusy);
            EXPECT_EQ(t.TimerInterval(Dlg::kTimerId), Dlg::kWatchMs);
            // While it runs only STOP ends it: START, Close and the radios rest.
            EXPECT_FALSE(t.Enabled(kStart));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_FALSE(t.CloseEnabled());
            EXPECT_TRUE(t.Enabled(kStop));
            for (int i = 0; i < 3; ++i) Tick(t);
            EXPECT_TRUE(t.IsTimerSet(Dlg::kTimerId)) << "a busy scanner keeps the watch going";
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string(c.name) + "_running")));
            ASSERT_TRUE(t.Click(kStop));
            EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{c.start, c.stop}));
            EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.CloseEnabled());
            EXPECT_EQ(scanner->Status().scannerState, 0);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// ---- The scanner ends a motor run ----

TEST_F(StartStopDialog, TheScannersEndCodeEndsTheRunWithItsMessage) {
    struct Case {
        const char* name;
        BYTE code;
        std::string message;  // a part of the box's text
    };
    CResIni texts;
    const ErrorTableRow& jam = FindErrorRow(GetErrorTable(ErrorTableKind::Default), 0x11);
    const Case cases[] = {
        {"panel_stop", 0x0A, "User canceled operation."},
        {"jam_row", 0x11, AppIni().LoadStringEX(jam.messageId) + " " + AppIni().LoadStringEX(jam.remedyId)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(12);
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.startStop.endAfterMs = 2500;
            r.startStop.end = {c.code, 0, 0, 0};
        });
        messages->Expect(c.message);
        Run(Dlg::kKindConveyor, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            Tick(t);
            Tick(t);
            EXPECT_TRUE(t.IsTimerSet(Dlg::kTimerId));
            Tick(t);
            EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId)) << "the run has ended";
            EXPECT_EQ(dlg.m_bRunning, 0);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // The scanner has ended the run itself: nothing more is sent to it.
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{{0x80, 0}}));
    }
}

// An idle scanner whose end code no row reports as an error (a row without
// a code text, a code no table holds, the closing row's own code) ends
// nothing: the watch, or the sleep cycle, goes on silently until STOP.
TEST_F(StartStopDialog, AnIdleScannerWithAHarmlessCodeKeepsTheWatchGoing) {
    program.Write("Dorvik.ini", "[Debug]\nsleepOnOffTime=1\n");
    struct Case {
        const char* name;
        BYTE kind;
        BYTE code;
        std::vector<Bytes> modes;  // START, the ticks, STOP
    } cases[] = {
        {"no_paper_row", Dlg::kKindHopper, 0x10, {{0x8A, 0}, {0x0A, 0}}},
        {"unknown_code", Dlg::kKindHopper, 0xE7, {{0x8A, 0}, {0x0A, 0}}},
        {"closing_row_code", Dlg::kKindConveyor, 0xFF, {{0x80, 0}, {0x00, 0}}},
        // Asleep, awake, asleep again, woken by STOP.
        {"sleep_unknown_code", Dlg::kKindSleep, 0xE7, {{0x85, 0}, {0x05, 0}, {0x85, 0}, {0x05, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(12);
        if (c.kind == Dlg::kKindSleep) messages->Expect("On/Off Count = 1");
        Run(c.kind, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            emu::StatusPage page = scanner->Status();
            page.scannerState = 0;
            page.errorCode[0] = c.code;
            scanner->SetStatus(page);
            for (int i = 0; i < 4; ++i) Tick(t);
            EXPECT_TRUE(t.IsTimerSet(Dlg::kTimerId));
            EXPECT_EQ(dlg.m_bRunning, 1);
            ASSERT_TRUE(t.Click(kStop));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kModePage), c.modes);
        EXPECT_EQ(messages->pending(), 0u);
    }
}

// ---- Early ends ----

TEST_F(StartStopDialog, EveryEarlyEndLeavesTheScannerReleased) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> midRun;
        std::size_t boxes;  // what is said of the failed read and the stop
        bool vanished;
    };
    const Case cases[] = {
        // A scanner that vanished keeps its reservation in the emulator: the
        // last case's scanner is the one the fixture looks at. Only the
        // dialog's own box says it is gone.
        {"scanner_vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, 1, true},
        {"status_unreadable",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1); },
         1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(13);
        messages->AllowAny(IDOK);
        const std::size_t boxesBefore = messages->shown().size();
        Run(Dlg::kKindExit, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            Tick(t);
            c.midRun(*scanner);
            Tick(t);
            EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
            if (c.vanished) {
                // No stop reaches a scanner gone: the watch ends with the
                // box that says so, nothing more starts, and Close closes.
                EXPECT_NE(messages->shown().back().text.find("does not answer any more"), std::string::npos);
                EXPECT_FALSE(t.Enabled(kStop));
            }
            EXPECT_EQ(dlg.m_bRunning, 0);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_EQ(t.Enabled(kStart), !c.vanished);
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(messages->shown().size() - boxesBefore, c.boxes);
        // A failed look is no end of the run: the motor is told to stop,
        // unless the scanner is gone.
        const std::vector<Bytes> modes =
            c.vanished ? std::vector<Bytes>{{0x93, 0}} : std::vector<Bytes>{{0x93, 0}, {0x13, 0}};
        EXPECT_EQ(Writes(kModePage), modes);
        scanner->Faults().Clear();
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.startStop.runningMode = emu::StartStopTestScript::kNone; });
    }
}

TEST_F(StartStopDialog, ARefusedOrBusyStartRunsNothingAndReleases) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> arrange;
        const char* message;
        std::size_t modeWrites;
    };
    const Case cases[] = {
        {"start_refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, 1); },
         "", 1},
        {"in_use_by_another_program",
         [](emu::ScannerEmulator& s) { test_dlg::SetScannerState(s, 1); },
         "being used by another program", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(12);
        c.arrange(*scanner);
        messages->Expect(c.message);
        Run(Dlg::kKindConveyor, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Click(kStart));
            EXPECT_EQ(dlg.m_bRunning, 0);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kModePage).size(), c.modeWrites);
        scanner->Faults().Clear();
    }
}

// Escape while the motor runs (Close greyed) is ignored: the motor runs on
// until STOP, after which the dialog closes.
TEST_F(StartStopDialog, EscapeMidRunIsIgnoredUntilStop) {
    Open(12);
    const INT_PTR result = Run(Dlg::kKindConveyor, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        Tick(t);
        EXPECT_TRUE(t.PressEscape());
        ASSERT_TRUE(t.IsOpen());
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{{0x80, 0}}));
        Tick(t);
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{{0x80, 0}, {0x00, 0}}));
    EXPECT_EQ(scanner->Status().scannerState, 0);
}

// ---- The LED, display and lamp cycles ----

TEST_F(StartStopDialog, TheLedTestCyclesTheModelsValuesEvery500Ms) {
    struct Case {
        int model;
        Bytes values;  // START's value, then one per tick
        BYTE stop;
        int shownCode = 0;  // the model code the dialog is told (0: the scanner's own)
    };
    const Case cases[] = {
        {17, {127, 64, 32, 16, 8, 4, 2, 1, 0, 127}, 0x80},
        {13, {1, 0, 2, 3, 1}, 0x80},
        {57, {2, 32, 0, 2}, 0x80},
        {67, {2, 1, 3, 0, 2}, 0x80},
        {84, {1, 3, 0, 2, 1}, 0x80},
        {74, {2, 64, 1, 67, 0, 2}, 0x80},
        {75, {2, 0, 2}, 0x80},
        {85, {1, 32, 35, 0, 2, 1}, 0x80},
        {12, {1, 2, 3, 1}, 0x00},
        {41, {1, 2, 3, 4, 5, 6, 1}, 0x00},  // the OEM-branded code 41
        {22, {1, 2, 3, 1}, 0x80, 23},
        {44, {1, 2, 3, 1}, 0x00},
        {45, {1, 2, 3, 1}, 0x80},
        // Every other code of each cycle and of the stop value, most on their
        // family's pages.
        {18, {127, 64, 32, 16, 8, 4, 2, 1, 0, 127}, 0x80},
        {19, {127, 64, 32, 16, 8, 4, 2, 1, 0, 127}, 0x80},
        {20, {127, 64, 32, 16, 8, 4, 2, 1, 0, 127}, 0x80},
        {21, {127, 64, 32, 16, 8, 4, 2, 1, 0, 127}, 0x80},
        {28, {1, 0, 2, 3, 1}, 0x80},
        {29, {1, 0, 2, 3, 1}, 0x80},
        {58, {2, 32, 0, 2}, 0x80},
        {59, {2, 32, 0, 2}, 0x80},
        {60, {2, 32, 0, 2}, 0x80},
        {61, {2, 32, 0, 2}, 0x80},
        {68, {2, 1, 3, 0, 2}, 0x80},
        {69, {2, 1, 3, 0, 2}, 0x80},
        {70, {2, 1, 3, 0, 2}, 0x80},
        {71, {2, 1, 3, 0, 2}, 0x80},
        {72, {2, 1, 3, 0, 2}, 0x80},
        {73, {2, 1, 3, 0, 2}, 0x80},
        {76, {2, 0, 2}, 0x80},
        {77, {2, 0, 2}, 0x80},
        {78, {2, 0, 2}, 0x80},
        {23, {1, 2, 3, 1}, 0x80},
        {46, {1, 2, 3, 1}, 0x80},
        {47, {1, 2, 3, 1}, 0x80},
        {48, {1, 2, 3, 1}, 0x80},
        {49, {1, 2, 3, 1}, 0x80},
        {50, {1, 2, 3, 1}, 0x80},
        {51, {1, 2, 3, 1}, 0x80},
        {52, {1, 2, 3, 1}, 0x80},
        {53, {1, 2, 3, 1}, 0x80},
        {54, {1, 2, 3, 1}, 0x80},
        {55, {1, 2, 3, 1}, 0x80},
        {56, {1, 2, 3, 1}, 0x80},
        {62, {1, 2, 3, 1}, 0x80},
        {63, {1, 2, 3, 1}, 0x80},
        {64, {1, 2, 3, 1}, 0x80},
        {65, {1, 2, 3, 1}, 0x80},
        {66, {1, 2, 3, 1}, 0x80},
        {79, {1, 2, 3, 1}, 0x80},
        {80, {1, 2, 3, 1}, 0x80},
        {81, {1, 2, 3, 1}, 0x80},
        {82, {1, 2, 3, 1}, 0x80},
        {83, {1, 2, 3, 1}, 0x80},
        {40, {1, 2, 3, 1}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownCode ? c.shownCode : c.model);
        Open(c.model);
        if (c.shownCode) info.modelCode = static_cast<BYTE>(c.shownCode);
        Run(Dlg::kKindLed, [&](Dlg&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "LED");
            ASSERT_TRUE(t.Click(kStart));
            EXPECT_EQ(t.TimerInterval(Dlg::kTimerId), Dlg::kLedMs);
            for (std::size_t i = 1; i < c.values.size(); ++i) Tick(t, Dlg::kLedMs);
            if (c.model == 17) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("led_running")));
            }
            ASSERT_TRUE(t.Click(kStop));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        std::vector<Bytes> expected;
        for (BYTE v : c.values) expected.push_back({v, 0});
        expected.push_back({c.stop, 0});
        EXPECT_EQ(Writes(kLedPage), expected);
    }
}

TEST_F(StartStopDialog, ALedValueTheScannerRefusesEndsTheRunAndSaysSo) {
    Open(17);
    messages->Expect("did not take the test command");
    Run(Dlg::kKindLed, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        scanner->Faults().CheckConditionOnPage(kVendorWrite, kLedPage, kHardwareFault, 1);
        Tick(t, Dlg::kLedMs);
        EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kLedPage).back(), (Bytes{0x80, 0})) << "the LEDs are switched off";
}

TEST_F(StartStopDialog, EachStartShowsTheNextDisplayPattern) {
    struct Case {
        int model;
        const char* title;
        Bytes patterns;
    };
    const Case cases[] = {
        {62, "7-segment LED Test", {1, 2, 3, 1}},
        {45, "LCD test", {1, 2, 6, 7, 1}},
        {57, "LCD test", {1, 2, 3, 4, 5, 1}},
        {22, "LCD test", {1, 2, 3, 4, 5, 6, 7, 1}},
        {80, "7-segment LED Test", {1, 2, 3, 1}},
        {75, "LCD test", {1, 2, 3, 4, 5, 6, 1}},
        {84, "LCD test", {1, 2, 6, 7, 1}},
        // Every other code of each cycle and of the 7-segment title, most on
        // their family's pages.
        {47, "LCD test", {1, 2, 6, 7, 1}},
        {49, "LCD test", {1, 2, 6, 7, 1}},
        {54, "LCD test", {1, 2, 6, 7, 1}},
        {67, "LCD test", {1, 2, 6, 7, 1}},
        {68, "LCD test", {1, 2, 6, 7, 1}},
        {69, "LCD test", {1, 2, 6, 7, 1}},
        {70, "LCD test", {1, 2, 6, 7, 1}},
        {48, "7-segment LED Test", {1, 2, 3, 1}},
        {50, "7-segment LED Test", {1, 2, 3, 1}},
        {51, "7-segment LED Test", {1, 2, 3, 1}},
        {52, "7-segment LED Test", {1, 2, 3, 1}},
        {53, "7-segment LED Test", {1, 2, 3, 1}},
        {55, "7-segment LED Test", {1, 2, 3, 1}},
        {56, "7-segment LED Test", {1, 2, 3, 1}},
        {63, "7-segment LED Test", {1, 2, 3, 1}},
        {64, "7-segment LED Test", {1, 2, 3, 1}},
        {65, "7-segment LED Test", {1, 2, 3, 1}},
        {66, "7-segment LED Test", {1, 2, 3, 1}},
        {79, "7-segment LED Test", {1, 2, 3, 1}},
        {81, "7-segment LED Test", {1, 2, 3, 1}},
        {82, "7-segment LED Test", {1, 2, 3, 1}},
        {83, "7-segment LED Test", {1, 2, 3, 1}},
        {58, "LCD test", {1, 2, 3, 4, 5, 1}},
        {59, "LCD test", {1, 2, 3, 4, 5, 1}},
        {60, "LCD test", {1, 2, 3, 4, 5, 1}},
        {61, "LCD test", {1, 2, 3, 4, 5, 1}},
        {76, "LCD test", {1, 2, 3, 4, 5, 6, 1}},
        {77, "LCD test", {1, 2, 3, 4, 5, 6, 1}},
        {78, "LCD test", {1, 2, 3, 4, 5, 6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        Run(Dlg::kKindDisplay, [&](Dlg& dlg, DialogTester& t) {
            EXPECT_EQ(t.Title(), c.title);
            for (std::size_t i = 0; i < c.patterns.size(); ++i) ASSERT_TRUE(t.Click(kStart));
            EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId)) << "the display test has no timer";
            EXPECT_EQ(dlg.m_bReserved, 1);
            if (c.model == 62) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("seven_segment_running")));
            }
            ASSERT_TRUE(t.Click(kStop));
            EXPECT_EQ(dlg.m_bReserved, 0);
            // After STOP the patterns start again from the first.
            ASSERT_TRUE(t.Click(kStart));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        std::vector<Bytes> expected;
        for (BYTE p : c.patterns) expected.push_back({p, 0});
        expected.push_back({0, 0});
        expected.push_back({1, 0});
        expected.push_back({0, 0});  // Close resets the display
        EXPECT_EQ(Writes(kPatternPage), expected);
    }
}

TEST_F(StartStopDialog, TheLampTestStepsThroughItsSelectorsAndSwitchesOff) {
    Open(57);
    Run(Dlg::kKindLamp, [&](Dlg& dlg, DialogTester& t) {
        EXPECT_EQ(t.Title(), "CIS LED lamp test");
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(t.Click(kStart));
            Tick(t);
        }
        EXPECT_TRUE(t.IsTimerSet(Dlg::kTimerId));
        EXPECT_TRUE(t.SaveScreenshot(Shot("cis_led_lamp_running")));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kLampPage),
              (std::vector<Bytes>{{2, 0}, {1, 0}, {3, 0}, {0, 0}, {2, 0}, {0x83, 0}, {0x83, 0}}));
}

TEST_F(StartStopDialog, TheNewerLampTestLightsTheChosenColour) {
    struct Case {
        int model;
        Bytes selectors;
        BYTE off;
    };
    const Case cases[] = {
        {62, {2, 1, 4, 7, 0, 2}, 0x87},
        {67, {2, 1, 3, 0, 2}, 0x83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.model);
        RunNew([&](CUDlgStartStopNew& dlg, DialogTester& t) {
            EXPECT_EQ(t.Title(), "CIS LED Lamp Test");
            ASSERT_TRUE(t.Click(Id(IDC_RADIO_G)));
            for (std::size_t i = 0; i < c.selectors.size(); ++i) ASSERT_TRUE(t.Click(kStart));
            EXPECT_FALSE(t.Enabled(Id(IDC_RADIO_RGB))) << "the colour stays while the lamps are lit";
            EXPECT_TRUE(t.Enabled(kStart));
            EXPECT_TRUE(t.Enabled(IDCANCEL));
            Tick(t, CUDlgStartStopNew::kIdleMs);
            EXPECT_TRUE(t.IsTimerSet(CUDlgStartStopNew::kTimerId));
            if (c.model == 62) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("cis_led_lamp_new_running")));
            }
            ASSERT_TRUE(t.Click(kStop));
            EXPECT_TRUE(t.Enabled(Id(IDC_RADIO_RGB)));
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        std::vector<Bytes> expected;
        for (BYTE s : c.selectors) expected.push_back({s, 2});
        expected.push_back({c.off, 0});  // STOP
        expected.push_back({c.off, 0});  // Close
        EXPECT_EQ(Writes(kLampPage), expected);
    }
}

// STOP puts the newer lamp test back at its first selector; the colour
// chosen goes along as the second byte of each lighting.
TEST_F(StartStopDialog, AfterStopTheNewerLampTestStartsFromItsFirstSelector) {
    Open(67);
    RunNew([&](CUDlgStartStopNew&, DialogTester& t) {
        ASSERT_TRUE(t.Click(Id(IDC_RADIO_R)));
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.Click(kStop));
        ASSERT_TRUE(t.Click(kStart));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kLampPage),
              (std::vector<Bytes>{{2, 1}, {1, 1}, {0x83, 0}, {2, 1}, {0x83, 0}, {0x83, 0}}));
}

TEST_F(StartStopDialog, ALampTheScannerRefusesIsSaidAndReleases) {
    Open(62);
    scanner->Faults().CheckConditionOnPage(kVendorWrite, kLampPage, kHardwareFault, 1);
    messages->Expect("did not take the test command");
    RunNew([&](CUDlgStartStopNew& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_FALSE(t.IsTimerSet(CUDlgStartStopNew::kTimerId));
        EXPECT_TRUE(t.Enabled(Id(IDC_RADIO_RGB)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// ---- The sleep test ----

TEST_F(StartStopDialog, TheSleepTestAlternatesPhasesAndCountsTheCycles) {
    program.Write("Dorvik.ini", "[Debug]\nsleepOnOffTime=3\n");
    Open(12);
    messages->Expect("On/Off Count = 2");
    Run(Dlg::kKindSleep, [&](Dlg& dlg, DialogTester& t) {
        EXPECT_EQ(t.Title(), "Sleep mode");
        EXPECT_FALSE(t.Visible(Id(IDC_RADIO_SLEEP)));
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_EQ(dlg.m_bReserved, 0) << "the sleep test keeps no session";
        // Each phase lasts its length + 1 seconds: 4 s asleep, 4 s awake.
        for (int i = 0; i < 16; ++i) Tick(t);
        EXPECT_EQ(dlg.m_nOnOffCount, 2);
        EXPECT_EQ(dlg.m_bRunning, 1);
        EXPECT_TRUE(t.SaveScreenshot(Shot("sleep_running")));
        ASSERT_TRUE(t.Click(kStop));
        EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    const Bytes sleep{0x85, 0}, wake{0x05, 0};
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{sleep, wake, sleep, wake, sleep, wake}));
}

TEST_F(StartStopDialog, StandbyWithoutCyclingHoldsUntilStopAndMarksTheDroppedConnection) {
    Open(12, true);
    ASSERT_EQ(info.StandbySupport, 1);
    Run(Dlg::kKindSleep, [&](Dlg& dlg, DialogTester& t) {
        EXPECT_TRUE(t.Visible(Id(IDC_RADIO_STANDBY)));
        ASSERT_TRUE(t.Click(Id(IDC_RADIO_STANDBY)));
        ASSERT_TRUE(t.Click(kStart));
        EXPECT_EQ(dlg.m_bStandbyEntered, 1);
        EXPECT_FALSE(t.Enabled(kStop)) << "standby is not stopped from here";
        bool asleep = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { asleep = r.startStop.asleep; });
        EXPECT_TRUE(asleep);
        Tick(t);
        EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId)) << "no cycling: the timer ends after its first tick";
        EXPECT_TRUE(t.SaveScreenshot(Shot("standby_running")));
        // The scanner dropped its connection: Close sends nothing it could
        // not take (the opener's reconnection wakes it).
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{{0x90, 0}}));
    // Opening the scanner anew, as the opener does, wakes it.
    scanner->Disconnect(scanner->Connect());
}

// The cycling sleep test sends the mode chosen in every phase, Sleep (5) or
// Standby (16), and goes on cycling until STOP or Close, whichever mode it
// began with. The scanner here keeps answering in standby (the phases are
// read as in sleep); each phase lasts 2 s.
TEST_F(StartStopDialog, TheCyclingSleepTestUsesTheChosenModeInEveryPhase) {
    program.Write("Dorvik.ini", "[Debug]\nsleepOnOffTime=1\n");
    enum Step { Sleep, Standby, Start, Look, Stop };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // then Close
        std::vector<Bytes> modes;
        int standbyEntered;
    } cases[] = {
        {"sleep", {Sleep, Start, Look, Look, Look, Look, Look, Stop}, {{0x85, 0}, {0x05, 0}, {0x85, 0}, {0x05, 0}}, 0},
        // STOP rests while Standby is chosen: Close ends the run.
        {"standby", {Standby, Start, Look, Look, Look, Look, Look}, {{0x90, 0}, {0x10, 0}, {0x90, 0}}, 1},
        // A Sleep run after a Standby run in the same dialog cycles as well.
        {"standby_then_sleep",
         {Standby, Start, Look, Look, Sleep, Stop, Start, Look, Look, Look, Look, Stop},
         {{0x90, 0}, {0x10, 0}, {0x05, 0}, {0x85, 0}, {0x05, 0}, {0x85, 0}, {0x05, 0}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(12, true);
        messages->Expect("On/Off Count = 1");
        const auto answerInStandby = [&] {
            scanner->WithRuntime([](emu::DeviceRuntime& r) { r.startStop.asleep = false; });
        };
        Run(Dlg::kKindSleep, [&](Dlg& dlg, DialogTester& t) {
            for (Step step : c.steps) {
                switch (step) {
                    case Sleep: ASSERT_TRUE(t.Click(Id(IDC_RADIO_SLEEP))); break;
                    case Standby: ASSERT_TRUE(t.Click(Id(IDC_RADIO_STANDBY))); break;
                    case Start: ASSERT_TRUE(t.Click(kStart)); break;
                    case Look:
                        ASSERT_TRUE(t.IsTimerSet(Dlg::kTimerId)) << "the cycle goes on";
                        Tick(t);
                        break;
                    case Stop: ASSERT_TRUE(t.Click(kStop)); break;
                }
                answerInStandby();
            }
            EXPECT_EQ(dlg.m_bStandbyEntered, c.standbyEntered);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kModePage), c.modes);
        EXPECT_EQ(messages->pending(), 0u);
    }
}

// A scanner that drops its connection in standby cannot be read at the
// cycle's first look: the run ends as after any failed look, with STOP
// (whose wake-up cannot reach it either); the failure is said once.
TEST_F(StartStopDialog, ACyclingStandbyTheScannerCannotBeReadInEndsAtTheFirstLook) {
    program.Write("Dorvik.ini", "[Debug]\nsleepOnOffTime=1\n");
    Open(12, true);
    messages->Expect("An unexpected communication error occurred.");
    Run(Dlg::kKindSleep, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Click(Id(IDC_RADIO_STANDBY)));
        ASSERT_TRUE(t.Click(kStart));
        Tick(t);
        EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(dlg.m_bStandbyEntered, 1);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{{0x90, 0}, {0x10, 0}}));
    // Opening the scanner anew, as the opener does, wakes it.
    scanner->Disconnect(scanner->Connect());
}

}  // namespace

}  // namespace cu_dlg_start_stop_test
