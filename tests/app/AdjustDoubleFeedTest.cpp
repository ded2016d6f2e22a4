// The main window's Double feed button against emulated scanners: the
// detector's levels and frequency read from the adjustment record, shown in
// their slots (placed by the detector's layout: five channels or three),
// written back after OK only; the detection length of model 37; failed
// reads that open nothing; the poll and the reservation on every way out.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/CommandConventions.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgDoubleFeedAdjust2.h"
#include "dialogs/adjust/UDlgDoubleFeedLength.h"
#include "emulator/DeviceRuntime.h"
#include "resources/StringIds.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingResource.h"
#include "support/EmulatedTime.h"
#include "support/VanishAtCommand.h"

namespace adjust_double_feed_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kAdjustReadPage = 0x30;
constexpr BYTE kAdjustWritePage = 0x31;
constexpr BYTE kLengthPage = 0xAA;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;

// The capability byte of the detector's channels.
constexpr BYTE kThreeOfFive = 5 << 2;            // five channels counted, no flag: the three-channel layout
constexpr BYTE kFiveChannels = 0x02 | (5 << 2);  // the flag and five channels

constexpr int Id(UINT id) { return static_cast<int>(id); }

using adjust_window::Click;

std::string Shot(const std::string& name) {
    return (TestOutputDir() / ("adjust_doublefeed_" + name + ".png")).string();
}

using adjust_window::Count;

std::vector<Bytes> Writes(const Wire& wire, BYTE page) {
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) writes.push_back(c.dataOut);
    return writes;
}

// The adjustment page as the scanner keeps it (24 bytes whatever the
// model sends of it), with the bytes given.
Bytes Page(std::vector<std::pair<std::size_t, BYTE>> bytes) {
    Bytes page(24, 0);
    for (const auto& [at, value] : bytes) page[at] = value;
    return page;
}

// The adjustment write's data: `size` bytes, 0 but for the bytes given.
Bytes Block(std::size_t size, std::vector<std::pair<std::size_t, BYTE>> bytes) {
    Bytes block(size, 0);
    for (const auto& [at, value] : bytes) block.at(at) = value;
    return block;
}

// The scanner of `model`: the built-in profile, or for the codes no
// built-in profile answers as, one of the same family that does.
emu::ModelProfile ProfileOf(int model) {
    struct StandIn {
        int model;
        int family;  // the built-in profile it is made from
        const char* product;
    };
    static constexpr StandIn kStandIns[] = {{20, 17, "QV-5950"}, {38, 37, "QV-6240"}};
    for (const StandIn& s : kStandIns) {
        if (s.model != model) continue;
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(s.family);
        profile.modelCode = s.model;
        profile.product = s.product;
        return profile;
    }
    return *emu::ModelProfile::FindByModelCode(model);
}

// A vendor read or write as the wire carried it: its page and the data sent.
struct Vendor {
    BYTE opcode;
    BYTE page;
    Bytes data;
    bool operator==(const Vendor&) const = default;
    friend void PrintTo(const Vendor& v, std::ostream* os) {
        *os << std::hex << "{" << int{v.opcode} << "/" << int{v.page} << ":";
        for (BYTE b : v.data) *os << " " << int{b};
        *os << "}";
    }
};

class AdjustDoubleFeed : public MainWindow {
protected:
    // A new scanner of `model` with preset blocks; `layout`, when given, is
    // the capability byte of its detector's channels (bit 1 the
    // five-channel flag, bits 4-2 the channel count).
    void Attach(int model, std::vector<emu::PresetBlock> blocks = {}, std::optional<BYTE> layout = std::nullopt) {
        RemoveScanners();
        emu::ModelProfile profile = ProfileOf(model);
        attached = model;
        for (auto& block : blocks) profile.presetBlocks.push_back(std::move(block));
        if (layout) profile.capabilityPage[21] = *layout;
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
    }
    // Clicks the button; `dialog` drives the dialog that opens (none
    // expected when null: an unscripted dialog fails the test).
    void ClickButton(const DialogTester::Script& dialog = nullptr) {
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            ASSERT_EQ(dlg.m_scanner.modelCode, attached) << "the scanner answers as the model asked for";
            t.Pump();
            if (dialog) DialogTester::OnNextModal(dialog);
            arm();
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_DOUBLEFEED_CENSER);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            wire = WireLog::Get().Commands();
            pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
            reservedAfter = dlg.m_bReserved;
            scanner->Faults().Clear();
            Close(t);
        });
    }
    void ExpectLeftClean(int poll = static_cast<int>(kPollRestartAtOnceMs)) {
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Count(wire, kReleaseUnit), Count(wire, kReserveUnit));
        EXPECT_EQ(pollAfter, poll);
    }
    Bytes Stored(const std::string& block) const { return scanner->StoredBlock(block).value_or(Bytes{}); }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    int attached = 0;  // the model code of the scanner attached
    std::function<void()> arm = [] {};
    Wire wire;
    int pollAfter = -1;
    int reservedAfter = -1;
};

// ----------------------------------------------------------------- levels

struct LevelCase {
    const char* name;
    int model;
    std::string debug;  // [Debug] keys of Dorvik.ini
    Bytes page;         // the adjustment page the scanner holds
    std::vector<std::pair<int, std::string>> shown;  // edit and its text when the dialog opens
    int shownFrequency;                              // combo selection; -2 hidden
    std::function<void(DialogTester&)> edit;
    int button;
    std::vector<std::pair<std::size_t, BYTE>> after;  // page bytes the scanner then holds
    Bytes written;  // the data of the adjustment write; empty: none
    std::optional<BYTE> layout = std::nullopt;  // the detector's capability byte; none: the profile's
};

const LevelCase kLevels[] = {
    // The five-channel layout: the second slot, Left, holds level 4 of the
    // record, and is written back there.
    {"m57_five_channels_left_is_fourth_level", 57, "DobleFeedChangeEnableForDevelop=1\n",
     Page({{10, 0x50}, {13, 0x51}, {14, 0x52}, {16, 0x53}, {17, 0x54}}),
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "83"}, {Id(IDC_EDIT_SENDLEVEL_LEFTCENTER), "81"},
      {Id(IDC_EDIT_SENDLEVEL_CENTER), "80"}, {Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER), "82"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "84"}},
     -2, [](DialogTester& t) { EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_LEFT), "200")); }, IDOK,
     {{10, 0x50}, {13, 0x51}, {14, 0x52}, {16, 200}, {17, 0x54}},
     Block(24, {{10, 0x50}, {13, 0x51}, {14, 0x52}, {16, 200}, {17, 0x54}}), kFiveChannels},
    // A 57 without the five-channel flag keeps the three-channel order:
    // Left is the record's second level.
    {"m57_without_flag_left_is_second_level", 57, "DobleFeedChangeEnableForDevelop=1\n",
     Page({{10, 0x50}, {13, 0x51}, {14, 0x52}, {16, 0x53}, {17, 0x54}}),
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "81"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "80"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "82"}},
     -2, [](DialogTester& t) { EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_LEFT), "200")); }, IDOK,
     {{10, 0x50}, {13, 200}, {14, 0x52}, {16, 0x53}, {17, 0x54}},
     Block(24, {{10, 0x50}, {13, 200}, {14, 0x52}, {16, 0x53}, {17, 0x54}}), kThreeOfFive},
    // Models 58 and 61 keep the three-channel order: Left and Right are the
    // record's second and third levels.
    {"m58_left_and_right_are_second_and_third_levels", 58, "DobleFeedChangeEnableForDevelop=1\n",
     Page({{10, 0x50}, {13, 0x51}, {14, 0x52}, {16, 0x53}, {17, 0x54}}),
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "81"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "80"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "82"}},
     -2,
     [](DialogTester& t) {
         EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_LEFT), "200"));
         EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_RIGHT), "201"));
     },
     IDOK, {{10, 0x50}, {13, 200}, {14, 201}, {16, 0x53}, {17, 0x54}},
     Block(24, {{10, 0x50}, {13, 200}, {14, 201}, {16, 0x53}, {17, 0x54}})},
    // The sixteen-byte page of codes 17-21 keeps Left and Right apart, at 12
    // and 14; code 20 carries no frequency: byte 11 goes back as held.
    {"m20_left_and_right_at_twelve_and_fourteen", 20, "", Page({{10, 0x40}, {11, 0x07}, {12, 0x41}, {14, 0x42}}),
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "65"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "64"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "66"}},
     -2, [](DialogTester& t) { EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_LEFT), "100")); }, IDOK,
     {{10, 0x40}, {11, 0x07}, {12, 100}, {14, 0x42}}, Block(16, {{10, 0x40}, {11, 0x07}, {12, 100}, {14, 0x42}})},
    // The emulated model 13 has the fifth-generation board: no frequency
    // choice, and code 0 written whatever the scanner held.
    {"m13_board5_frequency_zero", 13, "", Page({{10, 0x30}, {11, 0xFE}}),
     {{Id(IDC_EDIT_SENDLEVEL_CENTER), "48"}}, -2,
     [](DialogTester& t) { EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), "49")); }, IDOK,
     {{10, 49}, {11, 0x00}}, Block(16, {{10, 49}})},
    {"m12_three_step_centre", 12, "", Page({{10, 0x20}, {11, 0x01}}),
     {{Id(IDC_EDIT_SENDLEVEL_CENTER), "32"}}, 2,
     [](DialogTester& t) { EXPECT_TRUE(t.Spin(Id(IDC_SPIN_SENDLEVEL_CENTER), 2)); }, IDOK,
     {{10, 0x22}, {11, 0x01}}, Block(12, {{10, 0x22}, {11, 0x01}})},
    {"m5_cancel_writes_nothing", 5, "", Page({{5, 0x33}}), {{Id(IDC_EDIT_SENDLEVEL_CENTER), "51"}}, -2,
     [](DialogTester& t) { EXPECT_TRUE(t.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), "9")); }, IDCANCEL, {{5, 0x33}}, {}},
};

class AdjustDoubleFeedLevels : public AdjustDoubleFeed, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(AdjustDoubleFeedLevels, ShowsTheRecordAndWritesItBackAfterOk) {
    const LevelCase& c = GetParam();
    if (!c.debug.empty()) WriteDorvik(c.debug);
    ASSERT_NO_FATAL_FAILURE(Attach(c.model, {{"adjust", c.page}}, c.layout));
    bool opened = false;
    ClickButton([&](DialogTester& d) {
        opened = dynamic_cast<CUDlgDoubleFeedAdjust2*>(&d.Window()) != nullptr;
        ASSERT_TRUE(opened);
        d.Pump();
        for (const auto& [id, text] : c.shown) EXPECT_EQ(d.Text(id), text) << id;
        if (c.shownFrequency == -2)
            EXPECT_FALSE(d.Visible(Id(IDC_COMBO_FREQUENCY)));
        else
            EXPECT_EQ(d.Selection(Id(IDC_COMBO_FREQUENCY)), c.shownFrequency);
        c.edit(d);
        EXPECT_TRUE(d.SaveScreenshot(Shot(c.name)));
        EXPECT_TRUE(d.Click(c.button));
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), c.button == IDOK ? 1 : 0);
    EXPECT_EQ(Writes(wire, kAdjustWritePage), c.written.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.written});
    const Bytes stored = Stored("adjust");
    for (const auto& [at, value] : c.after) {
        ASSERT_GT(stored.size(), at);
        EXPECT_EQ(stored[at], value) << "page byte " << at;
    }
    ExpectLeftClean();
}

INSTANTIATE_TEST_SUITE_P(Models, AdjustDoubleFeedLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------- automatic adjustment

// Adjust Automatically, then OK: the record goes back with every level in
// the byte the run stored it in. The scanner's detector layout (its
// five-channel flag), not its model code, says which byte is which
// channel: a 57 may lack the flag, a 58 or 62 may have it.
struct AutoCase {
    const char* name;
    int model;
    BYTE layout;  // the detector's capability byte
    std::vector<std::pair<int, std::string>> shown;  // edit and its text after the run
};

// Paper end (byte 12) and the first value are no levels: they go back as held.
const Bytes kHeldBeforeRun = Page({{0, 3}, {10, 0x50}, {12, 7}, {13, 0x51}, {14, 0x52}, {16, 0x53}, {17, 0x54}});
// What the emulated run stores: centre at byte 10, then 13, 14, 16, 17.
const std::vector<std::pair<std::size_t, BYTE>> kRunStored = {{0, 3},     {10, 0x6E}, {12, 7},   {13, 0x6A},
                                                              {14, 0x72}, {16, 0x6C}, {17, 0x70}};
// The adjustment write: E1 to page 0x31, 24 bytes.
const Bytes kAdjustWriteCdb = {kVendorWrite, 0x00, kAdjustWritePage, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00};

const AutoCase kAutos[] = {
    {"m57_without_flag", 57, kThreeOfFive,
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "106"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "110"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "114"}}},
    {"m58_with_flag", 58, kFiveChannels,
     {{Id(IDC_EDIT_SENDLEVEL_LEFT), "108"}, {Id(IDC_EDIT_SENDLEVEL_LEFTCENTER), "106"},
      {Id(IDC_EDIT_SENDLEVEL_CENTER), "110"}, {Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER), "114"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHT), "112"}}},
    {"m62_with_flag", 62, kFiveChannels,
     {{Id(IDC_EDIT_SENDLEVEL_LEFTCENTER), "106"}, {Id(IDC_EDIT_SENDLEVEL_CENTER), "110"},
      {Id(IDC_EDIT_SENDLEVEL_RIGHTCENTER), "114"}}},
};

class AdjustDoubleFeedAutomatic : public AdjustDoubleFeed, public ::testing::WithParamInterface<AutoCase> {
protected:
    void TearDown() override {
        time.reset();
        AdjustDoubleFeed::TearDown();
    }
    std::unique_ptr<EmulatedTime> time;  // the run's pauses move the scanner's clock
};

TEST_P(AdjustDoubleFeedAutomatic, OkWritesBackWhatTheRunStored) {
    const AutoCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Attach(c.model, {{"adjust", kHeldBeforeRun}}, c.layout));
    time = std::make_unique<EmulatedTime>(*scanner);
    Bytes afterRun;
    ClickButton([&](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgDoubleFeedAdjust2*>(&d.Window()), nullptr);
        DialogTester::OnNextModal([&](DialogTester& r) {
            ASSERT_NE(dynamic_cast<CUDlgAutoAdjust*>(&r.Window()), nullptr);
            EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            EXPECT_TRUE(r.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
        afterRun = Stored("adjust");
        for (const auto& [id, text] : c.shown) EXPECT_EQ(d.Text(id), text) << id;
        EXPECT_TRUE(d.SaveScreenshot(Shot(std::string("auto_") + c.name)));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(afterRun, Page(kRunStored)) << "the run stored its levels";
    std::vector<Bytes> cdbs;
    for (const WireCommand& w : wire)
        if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kAdjustWritePage) cdbs.push_back(w.cdb);
    EXPECT_EQ(cdbs, std::vector<Bytes>{kAdjustWriteCdb});
    EXPECT_EQ(Writes(wire, kAdjustWritePage), std::vector<Bytes>{Block(24, kRunStored)});
    EXPECT_EQ(Stored("adjust"), afterRun) << "OK keeps every level where the run put it";
    ExpectLeftClean();
}

INSTANTIATE_TEST_SUITE_P(Layouts, AdjustDoubleFeedAutomatic, ::testing::ValuesIn(kAutos),
                         [](const auto& info) { return std::string(info.param.name); });

// One status read lost while the scanner runs its adjustment (refused, or
// answered short) does not lose the scanner: the runner reserves it again
// and watches the run to its end, so the box never shows itself ended over
// a run still going, no command goes out unreserved, and the levels the run
// stored go back after OK as it stored them.
TEST_F(AdjustDoubleFeed, StatusReadLostDuringTheRunWatchesItToTheEnd) {
    constexpr BYTE kStatusPage = 0x01;
    struct Case {
        const char* name;
        int model;
        BYTE layout;
        bool shortReply;  // the status page answered with 4 bytes; else refused
    };
    const Case kCases[] = {
        {"m57_refused", 57, kThreeOfFive, false},
        {"m57_short", 57, kThreeOfFive, true},
        {"m62_refused", 62, kFiveChannels, false},
        {"m62_short", 62, kFiveChannels, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model, {{"adjust", kHeldBeforeRun}}, c.layout));
        EmulatedTime time(*scanner);
        bool armed = false;
        time.OnPause([&] {
            bool busy = false;
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { busy = r.modes.TimedRunBusy(); });
            if (armed || !busy) return;
            armed = true;
            if (c.shortReply)
                scanner->Faults().ReplaceReplyOnPage(kVendorRead, kStatusPage, Bytes(4, 0), 1);
            else
                scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1);
        });
        messages->AllowAny(IDOK);
        std::string endText;
        std::size_t unreservedBefore = 0;
        std::size_t unreservedAfter = 0;
        ClickButton([&](DialogTester& d) {
            DialogTester::OnNextModal([&](DialogTester& r) {
                unreservedBefore = scanner->UnreservedCount();
                EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                unreservedAfter = scanner->UnreservedCount();
                endText = r.Text(IDC_STATIC_ADJUST);
                EXPECT_TRUE(r.SaveScreenshot(Shot(std::string("status_lost_") + c.name)));
                EXPECT_TRUE(r.Click(IDOK));
            });
            EXPECT_TRUE(d.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_TRUE(armed) << "the run went busy";
        bool runningAfter = true;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { runningAfter = r.modes.TimedRunBusy(); });
        EXPECT_FALSE(runningAfter) << "left running: timed run";
        EXPECT_EQ(unreservedAfter, unreservedBefore) << "the runner sent a command unreserved";
        EXPECT_EQ(endText, "Finished Adjusting.");
        EXPECT_EQ(Writes(wire, kAdjustWritePage), std::vector<Bytes>{Block(24, kRunStored)});
        ExpectLeftClean();
    }
}

// After Adjust Automatically, OK writes the levels the run stored: a failed
// read-back is read again at once, and again at OK; a level typed after it
// is the technician's; while the levels stay unknown OK refuses with a
// message and writes nothing, so the levels from before the run never go
// over the measured ones. A failed read gives the scanner back: every read
// after the run goes out reserved.
TEST_F(AdjustDoubleFeed, OkNeverWritesThePreRunLevelsOverTheMeasuredOnes) {
    struct Model {
        int model;
        BYTE layout;
        Bytes held;  // the page before the run, a distinct byte in every slot
        std::size_t length;
    };
    Bytes held57(24);
    for (std::size_t i = 0; i < held57.size(); ++i) held57[i] = static_cast<BYTE>(0x20 + i);
    held57[8] = 0xF3;  // the widths inside their limits
    held57[9] = 0xF2;
    for (const auto& [at, value] : {std::pair<std::size_t, BYTE>{10, 0x50}, {13, 0x51}, {14, 0x52}, {16, 0x53}, {17, 0x54}})
        held57[at] = value;
    Bytes held28 = Bytes(held57.begin(), held57.begin() + 16);
    held28.resize(24, 0);
    held28[11] = 0x01;  // the frequency code: 230
    held28[12] = 0x51;
    const Model models[] = {{57, kThreeOfFive, held57, 24}, {28, 0, held28, 16}};
    struct Case {
        const char* name;
        int failedReads;   // reads of the page failing after the run
        const char* typed;  // typed into the centre level after the run, or null
        bool refused;       // OK refused with the message, then Cancel
    };
    const Case cases[] = {
        {"read back at once", 1, nullptr, false},
        {"read back at OK", 2, nullptr, false},
        {"typed after the failed read", 2, "120", false},
        {"never read back", 100, nullptr, true},
    };
    WriteDorvik("DobleFeedChangeEnableForDevelop=1\n");  // the levels of 57 editable
    for (const Model& m : models) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(m.model) + " " + c.name);
            ASSERT_NO_FATAL_FAILURE(
                Attach(m.model, {{"adjust", m.held}}, m.layout ? std::optional<BYTE>(m.layout) : std::nullopt));
            EmulatedTime time(*scanner);
            messages->AllowAny(IDOK);
            const std::size_t boxesBefore = messages->shown().size();
            Bytes afterRun;
            bool openAfterOk = false;
            std::size_t unreservedAtRunEnd = 0;
            std::size_t unreservedAtEnd = 0;
            ClickButton([&](DialogTester& d) {
                DialogTester::OnNextModal([&](DialogTester& r) {
                    EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                    EXPECT_EQ(r.Text(IDC_STATIC_ADJUST), "Finished Adjusting.");
                    afterRun = Stored("adjust");
                    unreservedAtRunEnd = scanner->UnreservedCount();
                    scanner->Faults().CheckConditionOnPage(kVendorRead, kAdjustReadPage, kHardwareFault,
                                                           c.failedReads);
                    EXPECT_TRUE(r.Click(IDOK));
                });
                EXPECT_TRUE(d.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
                if (c.typed) {
                    EXPECT_TRUE(d.Type(Id(IDC_EDIT_SENDLEVEL_CENTER), c.typed));
                }
                EXPECT_TRUE(d.Click(IDOK));
                openAfterOk = d.IsOpen();
                if (openAfterOk) {
                    EXPECT_TRUE(d.SaveScreenshot(Shot("not_read_back_m" + std::to_string(m.model))));
                    EXPECT_TRUE(d.Click(IDCANCEL));
                }
                unreservedAtEnd = scanner->UnreservedCount();
            });
            EXPECT_EQ(unreservedAtEnd, unreservedAtRunEnd) << "a read after the run went out unreserved";
            ASSERT_EQ(afterRun.size(), 24u);
            EXPECT_EQ(afterRun[10], 0x6E) << "the run stored its levels";
            Bytes written(afterRun.begin(), afterRun.begin() + static_cast<std::ptrdiff_t>(m.length));
            if (c.typed) written[10] = 120;
            EXPECT_EQ(Writes(wire, kAdjustWritePage), c.refused ? std::vector<Bytes>{} : std::vector<Bytes>{written});
            EXPECT_EQ(openAfterOk, c.refused);
            const std::string refusal = AppIni().LoadStringEX(IDS_DOUBLEFEED_NOT_READ_BACK);
            bool told = false;
            for (std::size_t i = boxesBefore; i < messages->shown().size(); ++i)
                told = told || messages->shown()[i].text == refusal;
            EXPECT_EQ(told, c.refused);
            Bytes kept = afterRun;
            if (c.typed) kept[10] = 120;
            EXPECT_EQ(Stored("adjust"), kept);
            ExpectLeftClean();
        }
    }
}

// A failed read of the record opens nothing and writes nothing; the poll
// comes back after the status refresh.
TEST_F(AdjustDoubleFeed, FailedReadOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(Attach(5, {{"adjust", Page({{5, 0x33}})}}));
    arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kAdjustReadPage, kHardwareFault, 1); };
    messages->AllowAny(IDOK);
    ClickButton();
    EXPECT_EQ(Count(wire, kVendorRead, kAdjustReadPage), 1);
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
    EXPECT_EQ(Stored("adjust")[5], 0x33);
    ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));
}

// ----------------------------------------------------------------- length

TEST_F(AdjustDoubleFeed, Model37EditsTheDetectionLength) {
    ASSERT_NO_FATAL_FAILURE(Attach(37));
    std::string shown;
    ClickButton([&](DialogTester& d) {
        ASSERT_NE(dynamic_cast<UDlgDoubleFeedLength*>(&d.Window()), nullptr);
        shown = d.Text(Id(IDC_EDIT_DFEED_LENGTH));
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_DFEED_LENGTH), "22"));
        EXPECT_TRUE(d.SaveScreenshot(Shot("m37_length")));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(shown, "15");
    EXPECT_EQ(Writes(wire, kLengthPage), (std::vector<Bytes>{{22, 0}}));
    EXPECT_EQ(Stored("special").at(0), 22);
    EXPECT_EQ(Count(wire, kReserveUnit), 0) << "the length is written without a reservation";
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
    ExpectLeftClean();
}

// Models 37 and 38 put the scanner into maintenance mode before the read
// and again before the write of the length.
TEST_F(AdjustDoubleFeed, LengthModelsEnterMaintenanceModeBeforeReadAndWrite) {
    constexpr BYTE kOperationModePage = 0x45;
    const std::vector<Vendor> expected = {{kVendorWrite, kOperationModePage, {0x05, 0x00}},
                                          {kVendorRead, kLengthPage, {}},
                                          {kVendorWrite, kOperationModePage, {0x05, 0x00}},
                                          {kVendorWrite, kLengthPage, {30, 0}}};
    for (int model : {37, 38}) {
        SCOPED_TRACE(model);
        ASSERT_NO_FATAL_FAILURE(Attach(model));
        std::string shown;
        ClickButton([&](DialogTester& d) {
            ASSERT_NE(dynamic_cast<UDlgDoubleFeedLength*>(&d.Window()), nullptr);
            shown = d.Text(Id(IDC_EDIT_DFEED_LENGTH));
            EXPECT_TRUE(d.Type(Id(IDC_EDIT_DFEED_LENGTH), "30"));
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(shown, "15");
        std::vector<Vendor> vendor;
        for (const WireCommand& c : wire)
            if (c.cdb.size() > 2 && (c.cdb[0] == kVendorRead || c.cdb[0] == kVendorWrite))
                vendor.push_back({c.cdb[0], c.cdb[2], c.dataOut});
        EXPECT_EQ(vendor, expected);
        EXPECT_EQ(Stored("special").at(0), 30);
        ExpectLeftClean();
    }
}

TEST_F(AdjustDoubleFeed, Model37CancelOrFailedReadWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Attach(37));
    ClickButton([&](DialogTester& d) {
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_DFEED_LENGTH), "22"));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_TRUE(Writes(wire, kLengthPage).empty());
    ExpectLeftClean();

    arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kLengthPage, kHardwareFault, 1); };
    messages->AllowAny(IDOK);
    ClickButton();
    EXPECT_EQ(Count(wire, kVendorRead, kLengthPage), 1);
    EXPECT_TRUE(Writes(wire, kLengthPage).empty());
    EXPECT_EQ(Stored("special").at(0), 15);
    ExpectLeftClean();
}

// --------------------------------------------------------- refused writes

// A write the scanner refuses is told and brings the dialog back with what
// the scanner holds; the next OK writes.
TEST_F(AdjustDoubleFeed, RefusedWriteReopensTheDialogWithWhatTheScannerHolds) {
    struct Case {
        const char* name;
        int model;
        BYTE page;  // the page written
        int edit;
        std::string shown;  // both times
        std::function<BYTE()> stored;
    };
    const Case cases[] = {
        {"levels", 5, kAdjustWritePage, Id(IDC_EDIT_SENDLEVEL_CENTER), "51",
         [this] { return Stored("adjust").at(5); }},
        {"length", 37, kLengthPage, Id(IDC_EDIT_DFEED_LENGTH), "15", [this] { return Stored("special").at(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model, {{"adjust", Page({{5, 0x33}})}}));
        std::vector<std::string> shown;
        auto edit = [&](const char* value) {
            return [&, value](DialogTester& d) {
                d.Pump();
                shown.push_back(d.Text(c.edit));
                EXPECT_TRUE(d.Type(c.edit, value));
                EXPECT_TRUE(d.Click(IDOK));
            };
        };
        arm = [&] {
            DialogTester::OnNextModal(edit("10"));
            scanner->Faults().CheckConditionOnPage(kVendorWrite, c.page, kHardwareFault, 1);
        };
        messages->AllowAny(IDOK);
        ClickButton(edit("9"));
        arm = [] {};
        EXPECT_EQ(shown, (std::vector<std::string>{c.shown, c.shown}));
        EXPECT_EQ(Count(wire, kVendorWrite, c.page), 2);
        EXPECT_EQ(c.stored(), 10);
        EXPECT_FALSE(messages->shown().empty()) << "the refused write is told";
        ExpectLeftClean();
    }
}

// The scanner goes (unplugged, switched off) right after the nth command of
// one kind that Adjust Automatically or the write after OK sends. It is
// said in one box; the dialog then reads nothing back, reserves nothing,
// writes nothing and says nothing more: OK and Adjust Automatically are
// greyed, and Cancel closes it.
TEST_F(AdjustDoubleFeed, TheScannerGoneIsSaidOnceAndCancelCloses) {
    constexpr BYTE kStatusPage = 0x01;
    constexpr BYTE kExecutePage = 0x40;
    constexpr BYTE kTestUnitReady = 0x00;
    struct Case {
        const char* name;
        BYTE opcode;
        int page;
        int nth;
        bool greyed;  // found gone inside the dialog (else at the write after OK)
        bool runs = true;  // the runner opens
    };
    const Case kCases[] = {
        {"the dialog's reservation", kTestUnitReady, -1, 2, true, false},
        {"the run's first status read", kVendorRead, kStatusPage, 1, true},
        {"the run's start", kVendorWrite, kExecutePage, 1, true},
        {"mid-run", kVendorRead, kStatusPage, 3, true},
        {"the run's release", kReleaseUnit, -1, 1, true},
        {"the write's reservation", kReserveUnit, -1, 3, false},
    };
    WriteDorvik("DobleFeedChangeEnableForDevelop=1\n");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(57, {{"adjust", kHeldBeforeRun}}, kThreeOfFive));
        EmulatedTime time(*scanner);
        messages->AllowAny(IDOK);
        ArmVanishAtCommand(c.opcode, c.page, c.nth, scanner.get(), messages.get());
        arm = [] { SetExecuteHookForTest(&VanishAtTheCommand); };
        bool okEnabled = true;
        bool adjustEnabled = true;
        bool openAfterOk = false;
        int cancels = 0;
        ClickButton([&](DialogTester& d) {
            if (c.runs) DialogTester::OnNextModal([&](DialogTester& r) {
                for (int tick = 0; tick < 3 && r.IsTimerSet(CUDlgAutoAdjust::kStartTimerId); ++tick) {
                    time.Advance(1000);
                    r.FireTimer(CUDlgAutoAdjust::kStartTimerId);
                }
                EXPECT_TRUE(r.Click(IDOK));
            });
            EXPECT_TRUE(d.Click(Id(IDC_BUTTON_AUTOFVADJUST)));
            okEnabled = d.Enabled(IDOK);
            adjustEnabled = d.Enabled(Id(IDC_BUTTON_AUTOFVADJUST));
            d.Click(IDOK);
            openAfterOk = d.IsOpen();
            while (d.IsOpen() && cancels < 3) {
                EXPECT_TRUE(d.Click(IDCANCEL));
                ++cancels;
            }
            EXPECT_FALSE(d.IsOpen()) << "Cancel does not close the dialog";
        });
        SetExecuteHookForTest(nullptr);
        arm = [] {};
        ASSERT_TRUE(g_vanishAtCommand.met) << "that command never went out";
        EXPECT_EQ(messages->shown().size() - g_vanishAtCommand.boxesAt, 1u)
            << "boxes after the scanner went: " << BoxesSinceVanish();
        // After the command that found it gone: no reservation, no read of
        // the record and no write of it.
        std::string sent;
        for (std::size_t i = g_vanishAtCommand.wireAt + 1; i < wire.size(); ++i) {
            const Bytes& cdb = wire[i].cdb;
            const bool record = cdb.size() > 2 && ((cdb[0] == kVendorRead && cdb[2] == kAdjustReadPage) ||
                                                   (cdb[0] == kVendorWrite && cdb[2] == kAdjustWritePage));
            if (cdb.empty() || (cdb[0] != kReserveUnit && !record)) continue;
            char name[8];
            std::snprintf(name, sizeof name, "%02X/%02X ", cdb[0], cdb.size() > 2 ? cdb[2] : 0);
            sent += name;
        }
        EXPECT_EQ(okEnabled, !c.greyed);
        EXPECT_EQ(adjustEnabled, !c.greyed);
        EXPECT_EQ(openAfterOk, c.greyed);
        EXPECT_EQ(cancels, c.greyed ? 1 : 0);
        EXPECT_EQ(reservedAfter, 0);
        g_vanishAtCommand = {};
    }
}

}  // namespace

}  // namespace adjust_double_feed_test
