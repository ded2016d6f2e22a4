// The main window's "Individual position..." and "Adjust Scan Position..."
// buttons against emulated scanners: each value of the adjustment record
// shown in its own field, written back after OK only (the individual one
// under a session of its own, the manual one without), nothing shown when
// the first read fails, and the poll and the reservation on every way out.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgIndvAdjust.h"
#include "dialogs/adjust/CUDlgManSetAdjust.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "emulator/TestChartSource.h"
#include "imaging/CAdjustValues.h"
#include "resources/StringIds.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/ShadingResource.h"
#include "support/CommaLocale.h"
#include "support/EmulatedTime.h"
#include "support/VanishAtCommand.h"

namespace adjust_position_test {
namespace {

constexpr BYTE kVendorRead = 0xE0;
constexpr BYTE kVendorWrite = 0xE1;
constexpr BYTE kAdjustReadPage = 0x30;
constexpr BYTE kAdjustWritePage = 0x31;
constexpr BYTE kShadingModePage = 0xB1;
constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};

using V = ADJUST_VALUE_SET;
using Bytes = std::vector<BYTE>;
using Wire = std::vector<WireCommand>;
using Values = std::vector<std::pair<V::Value, double>>;

constexpr int Id(UINT id) { return static_cast<int>(id); }
using adjust_window::Click;

using adjust_window::Count;

// A value of the record and the field that shows it.
struct Shown {
    V::Value value;
    UINT edit;
};
const Shown kIndvFields[] = {
    {V::FrontH, IDC_EDIT_FHPOSITION},      {V::FrontV, IDC_EDIT_FVPOSOTION},   {V::BackH, IDC_EDIT_BHPOSITION},
    {V::BackV, IDC_EDIT_BVPOSITION},       {V::PaperLength, IDC_EDIT_LENGTH},  {V::FrontWidth, IDC_EDIT_WIDTH_FRONT},
    {V::BackWidth, IDC_EDIT_WIDTH_BACK},   {V::PaperEnd, IDC_EDIT_PAPER_END},
};
const Shown kManSetFields[] = {
    {V::FrontH, IDC_EDIT_FHPOSITION}, {V::FrontV, IDC_EDIT_FVPOSOTION}, {V::BackH, IDC_EDIT_BHPOSITION},
    {V::BackV, IDC_EDIT_BVPOSITION},  {V::PaperLength, IDC_EDIT_LENGTH},
};
// Distinct values, so that a field showing another value's is seen.
const Values kStored = {{V::FrontH, 3.0},    {V::FrontV, 1.5},     {V::BackH, -0.7},    {V::BackV, 0.4},
                        {V::PaperLength, -1.2}, {V::FrontWidth, -0.5}, {V::BackWidth, -1.0}, {V::PaperEnd, 2.5}};

std::string Format(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

class AdjustPosition : public MainWindow {
protected:
    void Attach(int model) {
        RemoveScanners();
        const emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
    }
    // Stores kStored in the scanner, clicks `button` with `dialog` driving
    // what opens (none expected when null) and reads the record back.
    void ClickButton(UINT button, const DialogTester::Script& dialog = nullptr) {
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            CAdjustValues record(&dlg.m_scanner);
            ASSERT_TRUE(record.Read());
            for (const auto& [value, v] : preset) record.values[value] = v;
            ASSERT_TRUE(record.Write());
            if (dialog) DialogTester::OnNextModal([&](DialogTester& d) {
                pollDuring = t.IsTimerSet(kPollTimerId);
                dialog(d);
            });
            if (reservedBefore) {
                ASSERT_EQ(ReserveScanner(&dlg.m_scanner), 1);
                dlg.m_bReserved = 1;
            }
            arm();
            WireLog::Get().Clear();
            const std::size_t unreservedBefore = scanner->UnreservedCount();
            Click(dlg, button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            wire = WireLog::Get().Commands();
            const auto kept = scanner->UnreservedCommands();
            const std::size_t sent = std::min(scanner->UnreservedCount() - unreservedBefore, kept.size());
            unreserved.assign(kept.end() - static_cast<std::ptrdiff_t>(sent), kept.end());
            scanner->Faults().Clear();
            pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
            reservedAfter = dlg.m_bReserved;
            CAdjustValues after(&dlg.m_scanner);
            ASSERT_TRUE(after.Read());
            stored = after;
            pressed(dlg);
            if (pressAgain) {
                // The technician presses once more in the same window.
                if (dialog) DialogTester::OnNextModal(dialog);
                WireLog::Get().Clear();
                Click(dlg, button);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                wireAgain = WireLog::Get().Commands();
            }
            Close(t);
        });
    }
    void ExpectLeftClean(int poll = static_cast<int>(kPollRestartAtOnceMs)) {
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(Count(wire, kReleaseUnit), Count(wire, kReserveUnit));
        EXPECT_EQ(pollAfter, poll);
    }
    void ExpectStoredAsBefore(V::Value except = V::ValueCount) {
        for (const auto& [value, v] : kStored)
            if (value != except) {
                EXPECT_DOUBLE_EQ(stored.values[value], v) << value;
            }
    }

    std::shared_ptr<emu::ScannerEmulator> scanner;
    std::function<void()> arm = [] {};
    std::function<void(CHarrowfeldDlg&)> pressed = [](CHarrowfeldDlg&) {};  // right after the press
    Values preset = kStored;  // the values the scanner holds before the click
    int reservedBefore = 0;
    Wire wire;
    bool pressAgain = false;  // the button pressed a second time, without faults
    Wire wireAgain;           // what that press sent
    std::vector<Bytes> unreserved;  // command blocks the click sent unreserved
    ADJUST_VALUE_SET stored{};
    bool pollDuring = true;
    int pollAfter = -1;
    int reservedAfter = -1;
};

// ----------------------------------------------------------------- individual

TEST_F(AdjustPosition, IndividualShowsEachValueInItsFieldAndWritesTheEditAfterOk) {
    ASSERT_NO_FATAL_FAILURE(Attach(22));
    std::vector<std::string> shown;
    ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgIndvAdjust*>(&d.Window()), nullptr);
        for (const Shown& field : kIndvFields) shown.push_back(d.Text(Id(field.edit)));
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_BVPOSITION), "-2.5"));
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_position_individual_m22.png").string()));
        EXPECT_TRUE(d.Click(IDOK));
    });
    std::vector<std::string> expected;
    for (const Shown& field : kIndvFields)
        for (const auto& [value, v] : kStored)
            if (value == field.value) expected.push_back(Format(v));
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(pollDuring);
    EXPECT_DOUBLE_EQ(stored.values[V::BackV], -2.5);
    ExpectStoredAsBefore(V::BackV);
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 1);
    EXPECT_EQ(Count(wire, kReserveUnit), 1) << "written under a session of its own";
    ExpectLeftClean();
}

TEST_F(AdjustPosition, IndividualWritesNothingAfterCancelOrAFailedRead) {
    ASSERT_NO_FATAL_FAILURE(Attach(22));
    // Cancel, also with a session the window held: it ends with the dialog.
    for (int held : {0, 1}) {
        SCOPED_TRACE(held);
        reservedBefore = held;
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
            EXPECT_TRUE(d.Type(Id(IDC_EDIT_FVPOSOTION), "4"));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
        ExpectStoredAsBefore();
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
    }
    reservedBefore = 0;
    arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kAdjustReadPage, kHardwareFault, 1); };
    messages->AllowAny(IDOK);
    ClickButton(IDC_BUTTON_INDADJUST);
    EXPECT_EQ(Count(wire, kVendorRead, kAdjustReadPage), 1);
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
    ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));
}

TEST_F(AdjustPosition, IndividualWritesNothingWhenTheScannerIsHeldElsewhere) {
    ASSERT_NO_FATAL_FAILURE(Attach(22));
    ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_FVPOSOTION), "4"));
        scanner->Faults().CheckConditionOn(kReserveUnit, {.key = 2, .asc = 0x04, .ascq = 0x00});
        messages->AllowAny(IDCANCEL);
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
    ExpectStoredAsBefore();
    EXPECT_EQ(reservedAfter, 0);
    EXPECT_EQ(pollAfter, static_cast<int>(kPollRestartAtOnceMs));
}

TEST_F(AdjustPosition, IndividualCorrectsTheHorizontalPositionsOfSomeModelsBeforeWriting) {
    // The correction may only lower the horizontal positions; the write
    // follows under the handler's session either way.
    for (int model : {42, 71, 74}) {
        SCOPED_TRACE(model);
        ASSERT_NO_FATAL_FAILURE(Attach(model));
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 1);
        // Each correction measures only on its own models: the line is read
        // in shading-correction mode, which is left again afterwards.
        EXPECT_GE(Count(wire, kVendorWrite, kShadingModePage), 2);
        EXPECT_LE(stored.values[V::FrontH], 3.0);
        EXPECT_LE(stored.values[V::BackH], -0.7);
        EXPECT_DOUBLE_EQ(stored.values[V::FrontV], 1.5);
        ExpectLeftClean();
    }
}

// The correction's measurement failing on the way (a read failed, short or
// garbled, the line reading's stop refused): every put-back goes out
// reserved again, the scanner ends with its gains and without the line
// reading, and the values are written only when the correction was made.
TEST_F(AdjustPosition, IndividualWritesNothingUncorrectedAndPutsTheScannerBackReserved) {
    constexpr BYTE kGainReadPage = 0x43;
    constexpr BYTE kGainWritePage = 0x44;
    constexpr BYTE kModePage = 0x45;
    constexpr BYTE kFrontLinePage = 0xA5;
    constexpr BYTE kBackLinePage = 0xA6;
    // Bytes 0 and 4 not 128, so that the fixed-gain write shows.
    const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    const Bytes kAllFF(12, 0xFF);
    const Bytes kShort = {0x80, 0x81};
    using Arm = std::function<void(emu::ScannerEmulator&)>;
    struct Row {
        const char* name;
        int model;
        Arm fault;
        bool written;        // the adjustment page went in
        int lineLeft;        // the line-read mode the scanner is left in
        const char* message; // a box that must be shown, or nullptr
    };
    const char* kNotCorrected = "could not be corrected";
    const char* kStillReading = "may still be reading lines";
    const Row rows[] = {
        {"gain read fails", 41,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kGainReadPage, kHardwareFault, 1); },
         false, 0, kNotCorrected},
        {"gain read short", 41,
         [&](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(kVendorRead, kGainReadPage, kShort, 1); }, false, 0,
         kNotCorrected},
        {"gain page all 0xFF", 41,
         [&](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(kVendorRead, kGainReadPage, kAllFF, 1); }, false,
         0, kNotCorrected},
        {"front line fails", 41,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kFrontLinePage, kHardwareFault, 1); },
         false, 0, kNotCorrected},
        {"back line short", 42,
         [&](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(kVendorRead, kBackLinePage, kShort, 1); }, false, 0,
         kNotCorrected},
        {"one-colour line fails", 71,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kFrontLinePage, kHardwareFault, 1); },
         false, 0, kNotCorrected},
        // Mode writes of 41: maintenance, line start, maintenance, line stop.
        {"line stop refused once", 41,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, 1, 3); },
         true, 0, nullptr},
        {"line stop refused once", 71,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, 1, 1); },
         true, 0, nullptr},
        // The stop again after a maintenance write: refused as well.
        {"line stop refused twice", 41,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, 3, 3); },
         false, 11, kStillReading},
        {"line stop refused twice", 74,
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, 2, 1); },
         false, 11, kStillReading},
    };
    messages->AllowAny(IDOK);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", model " + std::to_string(row.model));
        // An OEM partner's product is opened as its own driver shows it.
        WriteDorvik(DriverOf(*emu::ModelProfile::FindByModelCode(row.model)).vendorDescription.empty() ? ""
                                                                                                        : "OEM=1\n");
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(row.model);
        profile.presetBlocks.push_back({"gains", kGains});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        arm = [&] { row.fault(*scanner); };
        const std::size_t shownBefore = messages->shown().size();
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        std::vector<std::string> shown;
        for (std::size_t i = shownBefore; i < messages->shown().size(); ++i) shown.push_back(messages->shown()[i].text);
        const auto has = [&shown](const char* part) {
            return std::any_of(shown.begin(), shown.end(),
                               [part](const std::string& t) { return t.find(part) != std::string::npos; });
        };
        EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), row.written ? 1 : 0);
        if (row.message) {
            EXPECT_TRUE(has(row.message)) << row.message;
        }
        if (row.written) {
            EXPECT_FALSE(has(kNotCorrected));
        } else {
            ExpectStoredAsBefore();
        }
        for (const Bytes& cdb : unreserved) EXPECT_NE(cdb[0], kVendorWrite) << "a write went out unreserved";
        if (row.model <= 43) {
            EXPECT_EQ(scanner->StoredBlock("gains").value_or(Bytes{}), kGains);
        }
        if (std::string(row.name) == "gain page all 0xFF") {
            EXPECT_EQ(Count(wire, kVendorWrite, kGainWritePage), 0) << "nothing is started on unusable gains";
        }
        int lineMode = -1;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { lineMode = r.modes.LineReading().mode; });
        EXPECT_EQ(lineMode, row.lineLeft);
        EXPECT_EQ(reservedAfter, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// The put-back after a line read that failed, byte for byte on each kind
// of correction: reserved again first, then the maintenance mode (where the
// model takes it), the line reading's stop, the shading mode off and the
// scanner's own gains; nothing after them.
TEST_F(AdjustPosition, IndividualPutBackAfterAFailedLineReadByteForByte) {
    constexpr BYTE kFrontLinePage = 0xA5;
    const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    struct Write {
        Bytes cdb;
        Bytes data;
    };
    const auto mode = [](BYTE byte0) { return Write{{0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {byte0, 0}}; };
    const Write shadingOff = {{0xE1, 0, 0xB1, 0, 0, 0, 0, 0, 0, 0}, {}};
    const Write gains = {{0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0}, kGains};
    struct Row {
        int model;
        std::vector<Write> writes;
    };
    const Row rows[] = {
        // 8-bit lines: maintenance (5), line mode 11 stopped with option A.
        {41, {mode(0x05), mode(0x4B), shadingOff, gains}},
        // 16-bit lines: the same put-back.
        {42, {mode(0x05), mode(0x4B), shadingOff, gains}},
        // One colour: no maintenance mode, the line mode's stop as 12; the
        // gains were never changed.
        {71, {mode(0x4C), shadingOff}},
    };
    messages->AllowAny(IDOK);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        WriteDorvik(DriverOf(*emu::ModelProfile::FindByModelCode(row.model)).vendorDescription.empty() ? ""
                                                                                                        : "OEM=1\n");
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(row.model);
        profile.presetBlocks.push_back({"gains", kGains});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kFrontLinePage, kHardwareFault, 1); };
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        const auto failed = std::find_if(wire.begin(), wire.end(), [](const WireCommand& c) {
            return c.cdb.size() > 2 && c.cdb[0] == kVendorRead && c.cdb[2] == kFrontLinePage;
        });
        ASSERT_NE(failed, wire.end());
        const auto reserve = std::find_if(failed, wire.end(), [](const WireCommand& c) { return c.cdb[0] == kReserveUnit; });
        std::vector<Bytes> cdbs, data;
        for (auto c = failed; c != wire.end(); ++c)
            if (c->cdb[0] == kVendorWrite) {
                EXPECT_LT(reserve - wire.begin(), c - wire.begin()) << "a put-back before reserving again";
                cdbs.push_back(c->cdb);
                data.push_back(c->dataOut);
            }
        std::vector<Bytes> wantCdbs, wantData;
        for (const Write& w : row.writes) {
            wantCdbs.push_back(w.cdb);
            wantData.push_back(w.data);
        }
        EXPECT_EQ(cdbs, wantCdbs);
        EXPECT_EQ(data, wantData);
    }
}

// The correction's put-backs (the shading-correction mode off; on 40-43 the
// scanner's own gains) on every model that takes a correction, a code
// without a profile of its own on its family's pages. One refused is sent
// once more, reserved anew and byte for byte the same: taken then, the
// scanner ends as it held, out of the correction mode, and the corrected
// values go in. Refused again, a box names what the scanner now holds and
// nothing is written; on 40-43 the next press puts the scanner's own gains
// back, never the measurement's that the refused put-back left.
TEST_F(AdjustPosition, IndividualRefusedPutBackIsSentOnceMoreReservedAnew) {
    constexpr BYTE kGainWritePage = 0x44;
    const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    const Bytes kMeasurementGains = {0x80, 0x81, 0x82, 0x83, 0x80, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    struct PutBack {
        const char* name;
        BYTE page;
        Bytes cdb;
        Bytes data;
    };
    const PutBack kModeOff{"mode off", kShadingModePage, {0xE1, 0, 0xB1, 0, 0, 0, 0, 0, 0, 0}, {}};
    const PutBack kOwnGains{"own gains", kGainWritePage, {0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0}, kGains};
    struct Row {
        int model;
        BYTE correctionMode;  // the shading-correction mode the line is read in
        std::vector<PutBack> putBacks;
    };
    const Row rows[] = {
        {40, 1, {kModeOff, kOwnGains}}, {41, 1, {kModeOff, kOwnGains}}, {42, 3, {kModeOff, kOwnGains}},
        {43, 3, {kModeOff, kOwnGains}}, {71, 1, {kModeOff}},            {72, 1, {kModeOff}},
        {73, 1, {kModeOff}},            {74, 1, {kModeOff}},
    };
    const std::string modeLeft = AppIni().LoadStringEX(IDS_SHADING_MODE_NOT_PUT_BACK);
    const std::string gainsLeft =
        "The scanner did not take its own gains back, sent twice: it now holds gains 0 and 4 at 128, set for the "
        "measurement, in place of its own 97 and 100.\r\nThe next correction puts its own back.";
    messages->AllowAny(IDOK);
    // The writes of `page` on the wire after the first (the mode taken or
    // the gains set for the measurement), and whether a reservation stands
    // between each of them and the one it sends again.
    const auto putBacksOf = [](const Wire& sent, BYTE page, std::vector<Bytes>& cdbs, std::vector<Bytes>& data) {
        bool reservedSince = false, allReserved = true;
        int writes = 0;
        for (const WireCommand& c : sent) {
            if (c.cdb.empty()) continue;
            if (c.cdb[0] == kReserveUnit) reservedSince = true;
            if (c.cdb[0] != kVendorWrite || c.cdb.size() <= 2 || c.cdb[2] != page) continue;
            if (writes++ > 0) {
                if (writes > 2) allReserved = allReserved && reservedSince;
                cdbs.push_back(c.cdb);
                data.push_back(c.dataOut);
            }
            reservedSince = false;
        }
        return allReserved;
    };
    for (const Row& row : rows) {
        for (const PutBack& putBack : row.putBacks) {
            for (int refusals : {1, 2}) {
                SCOPED_TRACE("model " + std::to_string(row.model) + ", " + putBack.name + " refused " +
                             std::to_string(refusals));
                emu::ModelProfile profile = FamilyProfile(row.model);
                ASSERT_EQ(profile.modelCode, row.model);
                WriteDorvik(DriverOf(profile).vendorDescription.empty() ? "" : "OEM=1\n");
                RemoveScanners();
                profile.presetBlocks.push_back({"gains", kGains});
                scanner = AddProfile(profile, DriverOf(profile));
                ASSERT_TRUE(scanner);
                arm = [&] {
                    scanner->Faults().CheckConditionOnPage(kVendorWrite, putBack.page, kHardwareFault, refusals, 1);
                };
                pressAgain = refusals == 2 && putBack.page == kGainWritePage;
                Bytes mode, gains;
                pressed = [&](CHarrowfeldDlg&) {
                    mode = scanner->StoredBlock("shadingcorrection").value_or(Bytes{});
                    gains = scanner->StoredBlock("gains").value_or(Bytes{});
                };
                const std::size_t shownBefore = messages->shown().size();
                ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
                arm = [] {};
                pressAgain = false;
                pressed = [](CHarrowfeldDlg&) {};
                std::vector<std::string> shown;
                for (std::size_t i = shownBefore; i < messages->shown().size(); ++i)
                    shown.push_back(messages->shown()[i].text);
                const auto told = [&shown](const std::string& text) {
                    return std::find(shown.begin(), shown.end(), text) != shown.end();
                };
                std::vector<Bytes> cdbs, data;
                EXPECT_TRUE(putBacksOf(wire, putBack.page, cdbs, data)) << "sent again without reserving anew";
                EXPECT_EQ(cdbs, std::vector<Bytes>(2, putBack.cdb));
                EXPECT_EQ(data, std::vector<Bytes>(2, putBack.data));
                for (const Bytes& cdb : unreserved) EXPECT_NE(cdb[0], kVendorWrite) << "a write went out unreserved";
                if (refusals == 1) {
                    EXPECT_EQ(mode, Bytes{0});
                    EXPECT_EQ(gains, kGains);
                    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 1);
                    EXPECT_FALSE(told(modeLeft));
                    EXPECT_FALSE(told(gainsLeft));
                } else {
                    const bool modeRefused = putBack.page == kShadingModePage;
                    EXPECT_EQ(mode, modeRefused ? Bytes{row.correctionMode} : Bytes{0});
                    if (row.model <= 43) {
                        EXPECT_EQ(gains, modeRefused ? kGains : kMeasurementGains);
                    }
                    EXPECT_EQ(told(modeLeft), modeRefused);
                    EXPECT_EQ(told(gainsLeft), !modeRefused);
                    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
                    ExpectStoredAsBefore();
                }
                EXPECT_EQ(reservedAfter, 0);
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                if (refusals == 1 || putBack.page != kGainWritePage) continue;

                // The next press: the gains the scanner held before the
                // refused put-back go back, not the measurement's it reads.
                cdbs.clear();
                data.clear();
                putBacksOf(wireAgain, kGainWritePage, cdbs, data);
                EXPECT_EQ(data, std::vector<Bytes>{kGains});
                EXPECT_EQ(scanner->StoredBlock("gains").value_or(Bytes{}), kGains);
                EXPECT_EQ(scanner->StoredBlock("shadingcorrection").value_or(Bytes{}), Bytes{0});
                EXPECT_EQ(Count(wireAgain, kVendorWrite, kAdjustWritePage), 1);
            }
        }
    }

    // Gains written between the presses (another dialog's) are the
    // scanner's own from then on: the next press puts those back.
    const Bytes kWrittenSince = {0x70, 0x81, 0x82, 0x83, 0x72, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    for (int model : {41, 42}) {
        SCOPED_TRACE("gains written since, model " + std::to_string(model));
        emu::ModelProfile profile = FamilyProfile(model);
        WriteDorvik(DriverOf(profile).vendorDescription.empty() ? "" : "OEM=1\n");
        RemoveScanners();
        profile.presetBlocks.push_back({"gains", kGains});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorWrite, kGainWritePage, kHardwareFault, 2, 1); };
        pressAgain = true;
        pressed = [&](CHarrowfeldDlg& dlg) {
            ASSERT_EQ(ReserveScanner(&dlg.m_scanner), 1);
            EXPECT_EQ(WriteGainLevels(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId, kWrittenSince.data()), 1);
            ReleaseScanner(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId);
        };
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        arm = [] {};
        pressAgain = false;
        pressed = [](CHarrowfeldDlg&) {};
        std::vector<Bytes> cdbs, data;
        putBacksOf(wireAgain, kGainWritePage, cdbs, data);
        EXPECT_EQ(data, std::vector<Bytes>{kWrittenSince});
        EXPECT_EQ(scanner->StoredBlock("gains").value_or(Bytes{}), kWrittenSince);
    }
}

// The scanner goes (unplugged, switched off) right after any one command
// that OK sends on the models whose horizontal positions are corrected
// first: the reservation, the correction's reads and mode writes, and its
// put-backs. That is said in one box; nothing more is written or reserved,
// no box says the positions were not corrected or that the scanner holds
// what the measurement set, and nothing is left held.
TEST_F(AdjustPosition, IndividualWithTheScannerGoneSaysSoOnceAndSendsNothingMore) {
    const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    messages->AllowAny(IDOK);
    const auto page = [](const Bytes& cdb) {
        return cdb.size() > 2 && (cdb[0] == kVendorRead || cdb[0] == kVendorWrite) ? cdb[2] : -1;
    };
    for (int model : {41, 42, 71, 74}) {
        emu::ModelProfile profile = FamilyProfile(model);
        ASSERT_EQ(profile.modelCode, model);
        profile.presetBlocks.push_back({"gains", kGains});
        const auto attach = [&] {
            WriteDorvik(DriverOf(profile).vendorDescription.empty() ? "" : "OEM=1\n");
            RemoveScanners();
            scanner = AddProfile(profile, DriverOf(profile));
        };
        // The commands OK sends on a scanner that stays: each in turn is the
        // one the scanner goes after.
        attach();
        ASSERT_TRUE(scanner);
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) { EXPECT_TRUE(d.Click(IDOK)); });
        const Wire faultFree = wire;
        ASSERT_EQ(Count(faultFree, kVendorWrite, kAdjustWritePage), 1);
        const auto reserve = std::find_if(faultFree.begin(), faultFree.end(),
                                          [](const WireCommand& c) { return c.cdb[0] == kReserveUnit; });
        ASSERT_NE(reserve, faultFree.end());
        for (auto c = reserve; c != faultFree.end(); ++c) {
            if (c->cdb[0] == kVendorWrite && page(c->cdb) == kAdjustWritePage) break;
            const int nth = static_cast<int>(std::count_if(faultFree.begin(), c + 1, [&](const WireCommand& w) {
                return w.cdb[0] == c->cdb[0] && page(w.cdb) == page(c->cdb);
            }));
            char name[32];
            std::snprintf(name, sizeof name, "model %d, %02X/%02X #%d", model, c->cdb[0], std::max(page(c->cdb), 0),
                          nth);
            SCOPED_TRACE(name);
            attach();
            ASSERT_TRUE(scanner);
            ArmVanishAtCommand(c->cdb[0], page(c->cdb), nth, scanner.get(), messages.get());
            arm = [] { SetExecuteHookForTest(&VanishAtTheCommand); };
            bool openAfterOk = true;
            ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
                EXPECT_TRUE(d.Click(IDOK));
                openAfterOk = d.IsOpen();
            });
            SetExecuteHookForTest(nullptr);
            arm = [] {};
            ASSERT_TRUE(g_vanishAtCommand.met) << "that command never went out";
            EXPECT_EQ(messages->shown().size() - g_vanishAtCommand.boxesAt, 1u)
                << "boxes after the scanner went: " << BoxesSinceVanish();
            // After it, only the step that finds it gone (a line mode goes
            // with its maintenance mode, on one page): no put-back into
            // nothing, no reservation.
            std::string sent;
            int firstPage = -1;
            bool more = false;
            int writes = 0;
            for (std::size_t i = g_vanishAtCommand.wireAt; i < wire.size(); ++i) {
                const Bytes& cdb = wire[i].cdb;
                if (cdb.empty() || (cdb[0] != kVendorWrite && cdb[0] != kReserveUnit)) continue;
                std::snprintf(name, sizeof name, "%02X/%02X ", cdb[0], std::max(page(cdb), 0));
                sent += name;
                if (firstPage < 0 && cdb[0] == kVendorWrite) firstPage = page(cdb);
                more = more || cdb[0] == kReserveUnit || page(cdb) != firstPage || ++writes > 2;
            }
            EXPECT_FALSE(more) << "sent after the scanner went: " << sent;
            EXPECT_FALSE(openAfterOk);
            ExpectStoredAsBefore();
            // The window holds nothing; a scanner gone took no release, so
            // its own record of the reservation is not asked.
            EXPECT_EQ(reservedAfter, 0);
            g_vanishAtCommand = {};
        }
    }
}

// The flatbed values of a flatbed model: each shown in its field and
// written to its own byte of the model's twelve-byte page.
TEST_F(AdjustPosition, IndividualWritesTheFlatbedValuesToTheirBytes) {
    ASSERT_NO_FATAL_FAILURE(Attach(12));
    preset = {{V::FrontH, 3.0},      {V::FrontV, 1.5},   {V::BackH, -0.7},  {V::BackV, 0.4},
              {V::PaperLength, -1.2}, {V::FlatbedH, 0.6}, {V::FlatbedV, -0.3}, {V::FlatbedLength, 1.1}};
    std::vector<std::string> shown;
    ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
        for (UINT edit : {IDC_EDIT_BHPOSITION_FB, IDC_EDIT_BVPOSITION_FB, IDC_EDIT_LENGTH_FB})
            shown.push_back(d.Text(Id(edit)));
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_BVPOSITION_FB), "-2.5"));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"0.6", "-0.3", "1.1"}));
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kAdjustWritePage) writes.push_back(c.dataOut);
    // Front H and V, back H and V, length; flatbed length, H, V; the
    // double-feed bytes 10 and 11 as the scanner held them.
    const Bytes written = {0x1E, 0x0F, 0xF9, 0x04, 0xF4, 0x0B, 0x06, 0xE7, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(writes, std::vector<Bytes>{written});
    ExpectLeftClean();
}

// A decimal typed into a position field is written as its tenths, and the
// fields show their values with a decimal point: also under a locale whose
// numbers have a decimal comma (run again so below).
TEST_F(AdjustPosition, IndividualWritesATypedDecimalAsItsTenths) {
    ASSERT_NO_FATAL_FAILURE(Attach(22));
    std::string shown;
    ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
        shown = d.Text(Id(IDC_EDIT_FVPOSOTION));
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_BVPOSITION), "1.5"));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(shown, "1.5");
    std::vector<Bytes> writes;
    for (const WireCommand& c : wire)
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kAdjustWritePage) writes.push_back(c.dataOut);
    // Sixteen bytes: front H 3.0 and V 1.5, back H -0.7 and V 1.5 as typed,
    // length -1.2; front width -0.5 and back width -1.0 at 8 and 9, the
    // double-feed level at 10 as the scanner held it, paper end 2.5 at 12.
    const Bytes written = {0x1E, 0x0F, 0xF9, 0x0F, 0xF4, 0x00, 0x00, 0x00,
                           0xFB, 0xF6, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00};
    EXPECT_EQ(writes, std::vector<Bytes>{written});
    ExpectLeftClean();
}

// A technician whose desktop writes numbers with a decimal comma types and
// sees the same numbers as any other: the position tests again under such
// a locale, in a process of their own.
TEST(AdjustPositionUnderCommaLocale, TypedAndShownValuesKeepTheirDecimalPoint) {
    if (CommaLocale::ThisRunIsUnderIt()) {
        CommaLocale::ExpectTakenFromTheEnvironment();
        return;
    }
    const CommaLocale locale;
    if (!locale.Problem().empty()) GTEST_SKIP() << locale.Problem();
    locale.ExpectEachPasses({"AdjustPositionUnderCommaLocale.TypedAndShownValuesKeepTheirDecimalPoint",
                             "AdjustPosition.IndividualWritesATypedDecimalAsItsTenths",
                             "AdjustPosition.IndividualShowsEachValueInItsFieldAndWritesTheEditAfterOk",
                             "AdjustPosition.ManualShowsFiveValuesAndWritesThemBackAfterOkWithoutASession"});
}

// ------------------------------------------------------ automatic adjustment

// The dialog's "Adjust Automatically" from the window's button: the runner
// measures on a chart printed off by known amounts, its pauses moving only
// the emulated clock.
class AdjustPositionRun : public AdjustPosition {
protected:
    void SetUp() override {
        AdjustPosition::SetUp();
        SetPollPauseForTest([](DWORD) {});
        SetMessagePumpForTest([] {});
    }
    void TearDown() override {
        time.reset();
        SetPollPauseForTest(nullptr);
        SetMessagePumpForTest(nullptr);
        AdjustPosition::TearDown();
    }
    void AttachWithChart(int model) {
        time.reset();
        ASSERT_NO_FATAL_FAILURE(Attach(model));
        time = std::make_unique<EmulatedTime>(*scanner);
        auto chart = std::make_shared<emu::TestChartSource>();
        chart->front = {.offsetXmm = -1.4, .offsetYmm = -0.6};
        chart->back = {.offsetXmm = -0.5, .offsetYmm = 0.4};
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
    }
    // A new scanner of `model` holding `page` as its adjustment page, its
    // scans showing the test chart; with `brand`, an OEM partner's product
    // opened under its own driver's lists.
    void AttachHoldingWithChart(int model, const Bytes& page, bool brand) {
        time.reset();
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        if (brand) WriteDorvik(DriverOf(profile).vendorDescription.empty() ? "" : "OEM=1\n");
        profile.presetBlocks.push_back({"adjust", page});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
        time = std::make_unique<EmulatedTime>(*scanner);
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.scan.source = std::make_shared<emu::TestChartSource>(); });
    }
    // Queues the runner's script: start it, let it finish, note what it
    // measured and where the wire stands, then `after`.
    void NextRunnerRuns(CScannerInfo* info, const std::function<void()>& after) {
        DialogTester::OnNextModal([this, info, after](DialogTester& r) {
            r.Pump();
            EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
            runnerEnd = r.Text(IDC_STATIC_ADJUST);
            CAdjustValues record(info);
            EXPECT_TRUE(record.Read());
            measured = record.values[V::FrontH];
            runEnd = WireLog::Get().Commands().size();
            after();
            EXPECT_TRUE(r.Click(IDOK));
        });
    }
    // The data of every write of the adjustment page on the wire after the run.
    std::vector<Bytes> WritesAfterRun() const {
        std::vector<Bytes> writes;
        for (size_t i = runEnd; i < wire.size(); ++i) {
            const WireCommand& c = wire[i];
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kAdjustWritePage)
                writes.push_back(c.dataOut);
        }
        return writes;
    }

    std::unique_ptr<EmulatedTime> time;
    size_t runEnd = 0;
    std::string runnerEnd;
    double measured = 0;
};

// After a run, OK writes what the scanner holds for the measured value: a
// failed read-back is read again (at once, or at OK), and when the value
// cannot be read at all OK refuses and writes nothing, so the values from
// before the run never go over the measured one. A value the technician
// typed after the failed read-back is his.
TEST_F(AdjustPositionRun, OkNeverWritesThePreRunValueOverTheMeasuredOne) {
    // Front H 0.5 (05) before the run; the chart gives 1.3 (0D).
    const Bytes measuredPage = {0x0D, 0x0F, 0xF9, 0x04, 0xF4, 0x00, 0x00, 0x00,
                                0xFB, 0xF6, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00};
    const Bytes typedPage = {0x0C, 0x0F, 0xF9, 0x04, 0xF4, 0x00, 0x00, 0x00,
                             0xFB, 0xF6, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        int failedReads;     // read-backs of the page failing after the run
        const char* typed;   // typed into the front H field after the run, or null
        const char* shown;   // the front H field after the run
        std::vector<Bytes> writes;
        bool refused;        // OK refused with the message, then Cancel
    };
    const Case cases[] = {
        {"read back at once", 1, nullptr, "1.3", {measuredPage}, false},
        {"read back at OK", 2, nullptr, "0.5", {measuredPage}, false},
        {"typed after the failed read", 2, "1.2", "0.5", {typedPage}, false},
        {"never read back", 100, nullptr, "0.5", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(AttachWithChart(22));
        preset = kStored;
        preset[0] = {V::FrontH, 0.5};
        messages->AllowAny(IDOK);
        const size_t messagesBefore = messages->shown().size();
        std::string shown;
        bool openAfterOk = false;
        ClickButton(IDC_BUTTON_INDADJUST, [&](DialogTester& d) {
            NextRunnerRuns(static_cast<CUDlgIndvAdjust&>(d.Window()).m_pScanner, [&] {
                scanner->Faults().CheckConditionOnPage(kVendorRead, kAdjustReadPage, kHardwareFault, c.failedReads);
            });
            EXPECT_TRUE(d.Click(Id(IDC_BUTTON_AUTOFHADJUST)));
            EXPECT_EQ(runnerEnd, "Finished Adjusting.");
            shown = d.Text(Id(IDC_EDIT_FHPOSITION));
            if (c.typed) {
                EXPECT_TRUE(d.Type(Id(IDC_EDIT_FHPOSITION), c.typed));
            }
            EXPECT_TRUE(d.Click(IDOK));
            openAfterOk = d.IsOpen();
            if (openAfterOk) {
                EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_position_not_read_back_m22.png").string()));
                EXPECT_TRUE(d.Click(IDCANCEL));
            }
        });
        EXPECT_DOUBLE_EQ(measured, 1.3);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(WritesAfterRun(), c.writes);
        EXPECT_EQ(openAfterOk, c.refused);
        const std::string refusal = AppIni().LoadStringEX(IDS_POSITION_NOT_READ_BACK);
        bool told = false;
        for (size_t i = messagesBefore; i < messages->shown().size(); ++i)
            told = told || messages->shown()[i].text == refusal;
        EXPECT_EQ(told, c.refused);
        EXPECT_DOUBLE_EQ(stored.values[V::FrontH], c.typed ? 1.2 : 1.3);
        ExpectStoredAsBefore(V::FrontH);
        ExpectLeftClean();
    }
}

// All position: a scan read that fails or comes back short ends the run,
// and the values the scanner held before it go back in one write. The
// failed read gave the reservation back, so that write goes out only after
// reserving again: nothing reaches the scanner unreserved, and the record
// is left byte for byte as it was. Each row is a length of the page the
// models write.
TEST_F(AdjustPositionRun, AllPositionPutsTheHeldValuesBackReservedAfterAFailedScanRead) {
    constexpr BYTE kScanRead = 0x28;
    // Five values every layout carries: 0.5, -0.5, 0.3, 0.2, -0.2.
    const std::vector<std::pair<std::size_t, BYTE>> held = {{0, 0x05}, {1, 0xFB}, {2, 0x03}, {3, 0x02}, {4, 0xFE}};
    struct Case {
        int model;
        BYTE length;  // the page as the model writes it
    };
    const Case cases[] = {{1, 0x08}, {12, 0x0C}, {17, 0x10}, {74, 0x18}};
    struct Fault {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> arm;
    };
    const Fault faults[] = {
        {"fails", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kScanRead, 0x00, kHardwareFault, 1); }},
        {"short", [](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(kScanRead, 0x00, {0x00, 0x00}, 1); }},
    };
    for (const Case& c : cases) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::to_string(c.model) + " scan read " + f.name);
            Bytes page(24, 0);
            for (const auto& [at, value] : held) page[at] = value;
            ASSERT_NO_FATAL_FAILURE(AttachHoldingWithChart(c.model, page, false));
            messages->AllowAny(IDOK);
            std::string endText;
            Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& r) {
                    ASSERT_NE(dynamic_cast<CUDlgAutoAdjust*>(&r.Window()), nullptr);
                    r.Pump();
                    f.arm(*scanner);
                    EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                    endText = r.Text(IDC_STATIC_ADJUST);
                    EXPECT_TRUE(r.SaveScreenshot(
                        (TestOutputDir() / ("adjust_position_all_scan_" + std::string(f.name) + "_m" +
                                            std::to_string(c.model) + ".png"))
                            .string()));
                    EXPECT_TRUE(r.Click(IDOK));
                });
                WireLog::Get().Clear();
                Click(dlg, IDC_BUTTON_AUTOADJUST);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                wire = WireLog::Get().Commands();
                pollAfter = t.IsTimerSet(kPollTimerId) ? static_cast<int>(t.TimerInterval(kPollTimerId)) : -1;
                reservedAfter = dlg.m_bReserved;
                Close(t);
            });
            EXPECT_NE(endText, "Finished Adjusting.");
            // The failed read gave the reservation back: a reservation must
            // stand between it and the write that puts the values back.
            std::vector<Bytes> cdbs;
            std::vector<Bytes> data;
            bool reservedSinceScan = false;
            bool writtenUnreserved = false;
            for (const WireCommand& w : wire) {
                if (w.cdb.empty()) continue;
                if (w.cdb[0] == kScanRead) reservedSinceScan = false;
                if (w.cdb[0] == kReserveUnit) reservedSinceScan = true;
                if (w.cdb[0] == kReleaseUnit) reservedSinceScan = false;
                if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kAdjustWritePage) {
                    cdbs.push_back(w.cdb);
                    data.push_back(w.dataOut);
                    writtenUnreserved = !reservedSinceScan;
                }
            }
            EXPECT_FALSE(writtenUnreserved) << "the values went back unreserved after the failed read";
            Bytes heldWrite(c.length, 0);
            for (const auto& [at, value] : held) heldWrite[at] = value;
            const Bytes cdb = {kVendorWrite, 0x00, kAdjustWritePage, 0x00, 0x00, 0x00, 0x00, 0x00, c.length, 0x00};
            ASSERT_FALSE(cdbs.empty());
            EXPECT_EQ(cdbs.back(), cdb);
            EXPECT_EQ(data.back(), heldWrite) << "the values held before the run go back";
            EXPECT_EQ(scanner->StoredBlock("adjust").value_or(Bytes{}), page);
            EXPECT_EQ(reservedAfter, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(Count(wire, kReleaseUnit), Count(wire, kReserveUnit));
        }
    }
}

// All position: the values the run cleared go back after a failed scan read
// as a stop does. Refused once, they are sent once more, reserved anew and
// byte for byte the same, and the scanner ends with its own; refused again,
// a box says the scanner now holds the values the run set.
TEST_F(AdjustPositionRun, AllPositionSendsARefusedPutBackOfTheHeldValuesOnceMore) {
    constexpr BYTE kScanRead = 0x28;
    // Front H 0.5, front V -0.5, back H 0.3, back V 0.2, length -0.2.
    const std::vector<std::pair<std::size_t, BYTE>> held = {{0, 0x05}, {1, 0xFB}, {2, 0x03}, {3, 0x02}, {4, 0xFE}};
    struct Case {
        int model;
        BYTE length;  // the page as the model writes it
    };
    const Case cases[] = {{41, 0x0C}, {74, 0x18}};
    const std::string notBack = AppIni().LoadStringEX(IDS_ADJUST_VALUES_NOT_PUT_BACK);
    for (const Case& c : cases) {
        for (int refusals : {1, 2}) {
            SCOPED_TRACE("model " + std::to_string(c.model) + ", refused " + std::to_string(refusals));
            Bytes page(24, 0);
            for (const auto& [at, value] : held) page[at] = value;
            ASSERT_NO_FATAL_FAILURE(AttachHoldingWithChart(c.model, page, true));
            messages->AllowAny(IDOK);
            const std::size_t shownBefore = messages->shown().size();
            std::string endText;
            std::size_t unreservedSent = 0;
            Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                t.Pump();
                DialogTester::OnNextModal([&](DialogTester& r) {
                    r.Pump();
                    scanner->Faults().CheckConditionOnPage(kScanRead, 0x00, kHardwareFault, 1);
                    // The first write clears the values to be measured.
                    scanner->Faults().CheckConditionOnPage(kVendorWrite, kAdjustWritePage, kHardwareFault, refusals, 1);
                    EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                    endText = r.Text(IDC_STATIC_ADJUST);
                    EXPECT_TRUE(r.Click(IDOK));
                });
                WireLog::Get().Clear();
                const std::size_t unreservedBefore = scanner->UnreservedCount();
                Click(dlg, IDC_BUTTON_AUTOADJUST);
                EXPECT_EQ(DialogTester::PendingScripts(), 0);
                wire = WireLog::Get().Commands();
                unreservedSent = scanner->UnreservedCount() - unreservedBefore;
                reservedAfter = dlg.m_bReserved;
                Close(t);
            });
            bool told = false;
            for (std::size_t i = shownBefore; i < messages->shown().size(); ++i)
                told = told || messages->shown()[i].text == notBack;
            std::vector<Bytes> cdbs, data;
            bool reservedSince = false, allReserved = true;
            for (const WireCommand& w : wire) {
                if (w.cdb.empty()) continue;
                if (w.cdb[0] == kReserveUnit) reservedSince = true;
                if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kAdjustWritePage) {
                    if (!cdbs.empty()) allReserved = allReserved && reservedSince;
                    cdbs.push_back(w.cdb);
                    data.push_back(w.dataOut);
                    reservedSince = false;
                }
            }
            Bytes heldWrite(c.length, 0);
            for (const auto& [at, value] : held) heldWrite[at] = value;
            const Bytes cdb = {kVendorWrite, 0x00, kAdjustWritePage, 0x00, 0x00, 0x00, 0x00, 0x00, c.length, 0x00};
            // Cleared for the run, then the held values, twice.
            ASSERT_EQ(cdbs.size(), 3u);
            EXPECT_EQ(cdbs[1], cdb);
            EXPECT_EQ(cdbs[2], cdb);
            EXPECT_EQ(data[1], heldWrite);
            EXPECT_EQ(data[2], heldWrite);
            EXPECT_TRUE(allReserved) << "a put-back went out without reserving anew";
            EXPECT_EQ(unreservedSent, 0u);
            EXPECT_NE(endText, "Finished Adjusting.");
            Bytes cleared = page;
            for (std::size_t at = 0; at < 5; ++at) cleared[at] = 0;
            EXPECT_EQ(scanner->StoredBlock("adjust").value_or(Bytes{}), refusals == 1 ? page : cleared);
            EXPECT_EQ(told, refusals == 2);
            EXPECT_EQ(reservedAfter, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
    }
}

// The horizontal-position correction that ends a chart run on the models
// that take one: when it cannot be made (its gain read failed, came back
// short or as no gains at all, its line read failed or came back short, its
// line reading's stop was refused twice) the run fails. The positions it
// would have corrected are never written: the scanner gets back, reserved
// again, the values it held before the run, byte for byte, the technician is
// told why, and the runner does not say Finished. The fault-free run of each
// model shows the corrected values it writes; its wire tells where the
// correction begins (after the last scan read), so that each fault hits the
// correction's own command.
TEST_F(AdjustPositionRun, AllPositionWritesNothingUncorrectedWhenTheCorrectionFails) {
    constexpr BYTE kScanRead = 0x28;
    constexpr BYTE kGainReadPage = 0x43;
    constexpr BYTE kModePage = 0x45;
    constexpr BYTE kFrontLinePage = 0xA5;
    constexpr BYTE kBackLinePage = 0xA6;
    const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    // Front H 0.5, front V -0.5, back H 0.3, back V 0.2, length -0.2.
    const std::vector<std::pair<std::size_t, BYTE>> held = {{0, 0x05}, {1, 0xFB}, {2, 0x03}, {3, 0x02}, {4, 0xFE}};
    const auto heldPage = [&held](std::size_t length) {
        Bytes page(length, 0);
        for (const auto& [at, value] : held) page[at] = value;
        return page;
    };
    struct Fault {
        const char* name;
        BYTE opcode;
        BYTE page;
        std::optional<Bytes> reply;  // garbled or short; none: CHECK CONDITION
        int count;
        int into;  // commands of that page into the correction before the fault
        bool measurementGainsLeft = false;  // the gains' put-back refused for good
    };
    const Fault kGainFails{"gain read fails", kVendorRead, kGainReadPage, std::nullopt, 1, 0};
    const Fault kGainShort{"gain read short", kVendorRead, kGainReadPage, Bytes{0x61, 0x81}, 1, 0};
    const Fault kGainAllFF{"gain page all 0xFF", kVendorRead, kGainReadPage, Bytes(12, 0xFF), 1, 0};
    const Fault kFrontLineFails{"front line fails", kVendorRead, kFrontLinePage, std::nullopt, 1, 0};
    const Fault kBackLineShort{"back line short", kVendorRead, kBackLinePage, Bytes{0x80, 0x81}, 1, 0};
    // The correction's mode writes: maintenance, line start, maintenance,
    // line stop on 40-43; line start, line stop on 71-74. The stop is
    // refused, and again after the maintenance write sent before it anew.
    const Fault kStopRefused4x{"line stop refused twice", kVendorWrite, kModePage, std::nullopt, 3, 3};
    const Fault kStopRefused2x{"line stop refused twice", kVendorWrite, kModePage, std::nullopt, 2, 1};
    // The put-backs after the line reading: the correction mode's end (after
    // the mode taken) and the scanner's own gains (after the measurement's).
    constexpr BYTE kGainWritePage = 0x44;
    const Fault kModeOffRefused2x{"mode off refused twice", kVendorWrite, kShadingModePage, std::nullopt, 2, 1};
    const Fault kGainsRefused2x{"gains put-back refused twice", kVendorWrite, kGainWritePage, std::nullopt, 2, 1, true};
    const Fault kModeOffRefused1x{"mode off refused once", kVendorWrite, kShadingModePage, std::nullopt, 1, 1};
    const Fault kGainsRefused1x{"gains put-back refused once", kVendorWrite, kGainWritePage, std::nullopt, 1, 1};
    struct Row {
        int model;
        BYTE length;            // the adjustment page as the model writes it
        Bytes corrected;        // what the fault-free run writes last
        std::vector<Fault> faults;
        std::vector<Fault> landing;  // refused once: taken the second time, the run ends well
    };
    const Row rows[] = {
        // Front H, front V, back H, back V, length; paper end at 7 of the
        // twelve-byte page, at 12 of the twenty-four-byte one.
        {41, 0x0C, {0x0D, 0x05, 0x04, 0xFC, 0, 0, 0, 0xFB, 0, 0, 0, 0},
         {kGainFails, kGainAllFF, kBackLineShort, kStopRefused4x, kModeOffRefused2x, kGainsRefused2x},
         {kModeOffRefused1x, kGainsRefused1x}},
        {42, 0x0C, {0x0E, 0x06, 0x05, 0xFC, 0, 0, 0, 0xFB, 0, 0, 0, 0},
         {kGainShort, kFrontLineFails, kStopRefused4x, kModeOffRefused2x, kGainsRefused2x},
         {kModeOffRefused1x, kGainsRefused1x}},
        {71, 0x18, {0x0D, 0x05, 0x04, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {kFrontLineFails, kStopRefused2x, kModeOffRefused2x}, {kModeOffRefused1x}},
        {74, 0x18, {0x0D, 0x05, 0x04, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {kBackLineShort, kStopRefused2x, kModeOffRefused2x}, {kModeOffRefused1x}},
    };

    struct Outcome {
        Wire wire;
        std::string endText;
        std::vector<std::string> shown;
        std::size_t unreserved = 0;
    };
    // The All position button on a fresh scanner holding `page` and kGains,
    // the chart printed off by known amounts; `arm` once the runner is open.
    const auto allPosition = [&](int model, const Bytes& page, const std::function<void()>& arm) {
        WriteDorvik(DriverOf(*emu::ModelProfile::FindByModelCode(model)).vendorDescription.empty() ? "" : "OEM=1\n");
        time.reset();
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"adjust", page});
        profile.presetBlocks.push_back({"gains", kGains});
        scanner = AddProfile(profile, DriverOf(profile));
        Outcome out;
        if (!scanner) {
            ADD_FAILURE() << "no scanner";
            return out;
        }
        time = std::make_unique<EmulatedTime>(*scanner);
        auto chart = std::make_shared<emu::TestChartSource>();
        chart->front = {.offsetXmm = -1.4, .offsetYmm = -0.6};
        chart->back = {.offsetXmm = -0.5, .offsetYmm = 0.4};
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
        messages->AllowAny(IDOK);
        const std::size_t shownBefore = messages->shown().size();
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& r) {
                ASSERT_NE(dynamic_cast<CUDlgAutoAdjust*>(&r.Window()), nullptr);
                r.Pump();
                arm();
                EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                out.endText = r.Text(IDC_STATIC_ADJUST);
                EXPECT_TRUE(r.SaveScreenshot(
                    (TestOutputDir() / ("adjust_position_all_correction_m" + std::to_string(model) + ".png"))
                        .string()));
                EXPECT_TRUE(r.Click(IDOK));
            });
            WireLog::Get().Clear();
            const std::size_t unreservedBefore = scanner->UnreservedCount();
            Click(dlg, IDC_BUTTON_AUTOADJUST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            out.wire = WireLog::Get().Commands();
            out.unreserved = scanner->UnreservedCount() - unreservedBefore;
            EXPECT_EQ(dlg.m_bReserved, 0);
            Close(t);
        });
        for (std::size_t i = shownBefore; i < messages->shown().size(); ++i) out.shown.push_back(messages->shown()[i].text);
        return out;
    };
    const auto lastWrite = [](const Wire& w) {
        std::pair<Bytes, Bytes> last;
        for (const WireCommand& c : w)
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kAdjustWritePage) last = {c.cdb, c.dataOut};
        return last;
    };
    const std::string notCorrected = AppIni().LoadStringEX(IDS_HPOSITION_NOT_CORRECTED);
    const auto told = [&notCorrected](const Outcome& o) {
        return std::find(o.shown.begin(), o.shown.end(), notCorrected) != o.shown.end();
    };
    const Bytes page = heldPage(24);
    const Bytes kMeasurementGains = {0x80, 0x81, 0x82, 0x83, 0x80, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    const std::string modeNotEnded = AppIni().LoadStringEX(IDS_SHADING_MODE_NOT_PUT_BACK);
    const std::string gainsLeft =
        "The scanner did not take its own gains back, sent twice: it now holds gains 0 and 4 at 128, set for the "
        "measurement, in place of its own 97 and 100.\r\nThe next correction puts its own back.";

    for (const Row& row : rows) {
        const Bytes cdb = {kVendorWrite, 0, kAdjustWritePage, 0, 0, 0, 0, 0, row.length, 0};
        SCOPED_TRACE("model " + std::to_string(row.model));
        const Outcome clean = allPosition(row.model, page, [] {});
        EXPECT_EQ(clean.endText, "Finished Adjusting.");
        EXPECT_FALSE(told(clean));
        EXPECT_EQ(lastWrite(clean.wire), std::make_pair(cdb, row.corrected));
        const auto scanEnd = std::find_if(clean.wire.rbegin(), clean.wire.rend(), [](const WireCommand& c) {
            return !c.cdb.empty() && c.cdb[0] == kScanRead;
        });
        ASSERT_NE(scanEnd, clean.wire.rend());
        const Wire scanned(clean.wire.begin(), scanEnd.base());

        for (const Fault& fault : row.faults) {
            SCOPED_TRACE(fault.name);
            const int before = Count(scanned, fault.opcode, fault.page);
            const Outcome o = allPosition(row.model, page, [&] {
                if (fault.reply)
                    scanner->Faults().ReplaceReplyOnPage(fault.opcode, fault.page, *fault.reply, fault.count,
                                                         before + fault.into);
                else
                    scanner->Faults().CheckConditionOnPage(fault.opcode, fault.page, kHardwareFault, fault.count,
                                                           before + fault.into);
            });
            EXPECT_GT(Count(o.wire, fault.opcode, fault.page), before + fault.into) << "the fault was never met";
            EXPECT_NE(o.endText, "Finished Adjusting.");
            EXPECT_TRUE(told(o));
            EXPECT_EQ(lastWrite(o.wire), std::make_pair(cdb, heldPage(row.length)))
                << "the values held before the run go back";
            EXPECT_EQ(scanner->StoredBlock("adjust").value_or(Bytes{}), page);
            if (row.model <= 43) {
                EXPECT_EQ(scanner->StoredBlock("gains").value_or(Bytes{}),
                          fault.measurementGainsLeft ? kMeasurementGains : kGains);
                EXPECT_EQ(std::find(o.shown.begin(), o.shown.end(), gainsLeft) != o.shown.end(),
                          fault.measurementGainsLeft);
            }
            const bool modeLeft = fault.page == kShadingModePage;
            // Never taken (nothing started on failed gains) or ended.
            const Bytes mode = scanner->StoredBlock("shadingcorrection").value_or(Bytes{0});
            EXPECT_EQ(mode, Bytes{modeLeft ? (row.model == 42 ? BYTE{3} : BYTE{1}) : BYTE{0}});
            EXPECT_EQ(std::find(o.shown.begin(), o.shown.end(), modeNotEnded) != o.shown.end(), modeLeft);
            EXPECT_EQ(o.unreserved, 0u) << "a command went out unreserved";
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_EQ(Count(o.wire, kReleaseUnit), Count(o.wire, kReserveUnit));
        }
        for (const Fault& fault : row.landing) {
            SCOPED_TRACE(fault.name);
            const int before = Count(scanned, fault.opcode, fault.page);
            const Outcome o = allPosition(row.model, page, [&] {
                scanner->Faults().CheckConditionOnPage(fault.opcode, fault.page, kHardwareFault, 1, before + 1);
            });
            // The put-back goes out twice, the same bytes each time.
            EXPECT_EQ(Count(o.wire, fault.opcode, fault.page), Count(clean.wire, fault.opcode, fault.page) + 1);
            EXPECT_EQ(o.endText, "Finished Adjusting.");
            EXPECT_FALSE(told(o));
            EXPECT_EQ(lastWrite(o.wire), std::make_pair(cdb, row.corrected));
            if (row.model <= 43) {
                EXPECT_EQ(scanner->StoredBlock("gains").value_or(Bytes{}), kGains);
            }
            EXPECT_EQ(scanner->StoredBlock("shadingcorrection").value_or(Bytes{}), Bytes{0});
            EXPECT_EQ(o.unreserved, 0u) << "a command went out unreserved";
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
    }
}

// Individual position's Adjust Automatically for a horizontal position runs
// the same correction after measuring: when it cannot be made the runner
// does not say Finished, the scanner gets back the page it held before the
// run, byte for byte, reserved again, and the field shows that held value.
// The fault-free run writes the measured value into its own byte.
TEST_F(AdjustPositionRun, IndividualAutomaticPositionWritesNothingUncorrected) {
    constexpr BYTE kScanRead = 0x28;
    constexpr BYTE kGainReadPage = 0x43;
    constexpr BYTE kFrontLinePage = 0xA5;
    const Bytes kGains = {0x61, 0x81, 0x82, 0x83, 0x64, 0x85, 0x86, 0x87, 0, 0, 0, 0};
    // Front H 0.5, front V -0.5, back H 0.3, back V 0.2, length -0.2.
    Bytes page(24, 0);
    for (const auto& [at, value] : std::vector<std::pair<std::size_t, BYTE>>{
             {0, 0x05}, {1, 0xFB}, {2, 0x03}, {3, 0x02}, {4, 0xFE}})
        page[at] = value;
    struct Row {
        int model;
        UINT button;
        UINT edit;
        const char* held;  // the field after a failed run
        std::size_t at;    // the value's byte
        BYTE measured;     // what the fault-free run writes there
        BYTE length;       // the page as the model writes it
        BYTE faultPage;    // read once, garbled short, in the correction
    };
    const Row rows[] = {
        {42, IDC_BUTTON_AUTOFHADJUST, IDC_EDIT_FHPOSITION, "0.5", 0, 0x0E, 0x0C, kGainReadPage},
        {41, IDC_BUTTON_AUTOBHADJUST, IDC_EDIT_BHPOSITION, "0.3", 2, 0x04, 0x0C, kFrontLinePage},
        {74, IDC_BUTTON_AUTOBHADJUST, IDC_EDIT_BHPOSITION, "0.3", 2, 0x04, 0x18, kFrontLinePage},
        {71, IDC_BUTTON_AUTOFHADJUST, IDC_EDIT_FHPOSITION, "0.5", 0, 0x0D, 0x18, kFrontLinePage},
    };
    struct Outcome {
        Wire wire;
        std::string endText;
        std::string field;
        std::size_t unreserved = 0;
        bool told = false;
    };
    const std::string notCorrected = AppIni().LoadStringEX(IDS_HPOSITION_NOT_CORRECTED);
    const auto adjust = [&](const Row& row, const std::function<void()>& arm) {
        WriteDorvik(DriverOf(*emu::ModelProfile::FindByModelCode(row.model)).vendorDescription.empty() ? ""
                                                                                                        : "OEM=1\n");
        time.reset();
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(row.model);
        profile.presetBlocks.push_back({"adjust", page});
        profile.presetBlocks.push_back({"gains", kGains});
        scanner = AddProfile(profile, DriverOf(profile));
        Outcome out;
        if (!scanner) {
            ADD_FAILURE() << "no scanner";
            return out;
        }
        time = std::make_unique<EmulatedTime>(*scanner);
        auto chart = std::make_shared<emu::TestChartSource>();
        chart->front = {.offsetXmm = -1.4, .offsetYmm = -0.6};
        chart->back = {.offsetXmm = -0.5, .offsetYmm = 0.4};
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.scan.source = chart; });
        messages->AllowAny(IDOK);
        const std::size_t shownBefore = messages->shown().size();
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                ASSERT_NE(dynamic_cast<CUDlgIndvAdjust*>(&d.Window()), nullptr);
                DialogTester::OnNextModal([&](DialogTester& r) {
                    r.Pump();
                    arm();
                    const std::size_t unreservedBefore = scanner->UnreservedCount();
                    EXPECT_TRUE(r.FireTimer(CUDlgAutoAdjust::kStartTimerId));
                    out.unreserved = scanner->UnreservedCount() - unreservedBefore;
                    out.wire = WireLog::Get().Commands();
                    out.endText = r.Text(IDC_STATIC_ADJUST);
                    scanner->Faults().Clear();
                    EXPECT_TRUE(r.Click(IDOK));
                });
                WireLog::Get().Clear();
                EXPECT_TRUE(d.Click(Id(row.button)));
                out.field = d.Text(Id(row.edit));
                EXPECT_TRUE(d.SaveScreenshot(
                    (TestOutputDir() / ("adjust_position_individual_auto_m" + std::to_string(row.model) + ".png"))
                        .string()));
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_INDADJUST);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(dlg.m_bReserved, 0);
            Close(t);
        });
        for (std::size_t i = shownBefore; i < messages->shown().size(); ++i)
            out.told = out.told || messages->shown()[i].text == notCorrected;
        return out;
    };
    const auto lastWrite = [](const Wire& w) {
        std::pair<Bytes, Bytes> last;
        for (const WireCommand& c : w)
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kAdjustWritePage) last = {c.cdb, c.dataOut};
        return last;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model));
        const Bytes cdb = {kVendorWrite, 0, kAdjustWritePage, 0, 0, 0, 0, 0, row.length, 0};
        const Bytes held(page.begin(), page.begin() + row.length);
        Bytes measured = held;
        measured[row.at] = row.measured;

        const Outcome clean = adjust(row, [] {});
        EXPECT_EQ(clean.endText, "Finished Adjusting.");
        EXPECT_FALSE(clean.told);
        EXPECT_EQ(lastWrite(clean.wire), std::make_pair(cdb, measured));
        const auto scanEnd = std::find_if(clean.wire.rbegin(), clean.wire.rend(), [](const WireCommand& c) {
            return !c.cdb.empty() && c.cdb[0] == kScanRead;
        });
        ASSERT_NE(scanEnd, clean.wire.rend());
        const int before = Count(Wire(clean.wire.begin(), scanEnd.base()), kVendorRead, row.faultPage);

        const Outcome o = adjust(row, [&] {
            scanner->Faults().ReplaceReplyOnPage(kVendorRead, row.faultPage, {0x80, 0x81}, 1, before);
        });
        EXPECT_GT(Count(o.wire, kVendorRead, row.faultPage), before) << "the fault was never met";
        EXPECT_NE(o.endText, "Finished Adjusting.");
        EXPECT_TRUE(o.told);
        EXPECT_EQ(lastWrite(o.wire), std::make_pair(cdb, held)) << "the values held before the run go back";
        EXPECT_EQ(scanner->StoredBlock("adjust").value_or(Bytes{}), page);
        EXPECT_EQ(o.field, row.held);
        EXPECT_EQ(o.unreserved, 0u) << "a command went out unreserved";
        EXPECT_EQ(Count(o.wire, kReleaseUnit), Count(o.wire, kReserveUnit));
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

// ----------------------------------------------------------------- manual

TEST_F(AdjustPosition, ManualShowsFiveValuesAndWritesThemBackAfterOkWithoutASession) {
    ASSERT_NO_FATAL_FAILURE(Attach(22));
    std::vector<std::string> shown;
    ClickButton(IDC_BUTTON_SET_ADJUST, [&](DialogTester& d) {
        ASSERT_NE(dynamic_cast<CUDlgManSetAdjust*>(&d.Window()), nullptr);
        for (const Shown& field : kManSetFields) shown.push_back(d.Text(Id(field.edit)));
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_position_manual_m22.png").string()));
        EXPECT_TRUE(d.Click(IDOK));
    });
    std::vector<std::string> expected;
    for (const Shown& field : kManSetFields)
        for (const auto& [value, v] : kStored)
            if (value == field.value) expected.push_back(Format(v));
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(pollDuring);
    // Unchanged values are still written back, and nothing else changes.
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 1);
    EXPECT_EQ(Count(wire, kReserveUnit), 0);
    ExpectStoredAsBefore();
    ExpectLeftClean();

    ClickButton(IDC_BUTTON_SET_ADJUST, [&](DialogTester& d) {
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_LENGTH), "-9.9"));
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_DOUBLE_EQ(stored.values[V::PaperLength], -9.9);
    ExpectStoredAsBefore(V::PaperLength);
}

TEST_F(AdjustPosition, ManualWritesNothingAfterCancelOrAFailedRead) {
    ASSERT_NO_FATAL_FAILURE(Attach(22));
    ClickButton(IDC_BUTTON_SET_ADJUST, [&](DialogTester& d) {
        EXPECT_TRUE(d.Type(Id(IDC_EDIT_LENGTH), "5"));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
    ExpectStoredAsBefore();
    ExpectLeftClean();

    arm = [&] { scanner->Faults().CheckConditionOnPage(kVendorRead, kAdjustReadPage, kHardwareFault, 1); };
    messages->AllowAny(IDOK);
    ClickButton(IDC_BUTTON_SET_ADJUST);
    EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 0);
    ExpectLeftClean(static_cast<int>(kPollRestartAfterRefreshMs));
}

// ------------------------------------------------------------ refused writes

// A write the scanner refuses is told and brings the dialog back with what
// the scanner holds; the next OK writes.
TEST_F(AdjustPosition, RefusedWriteReopensTheDialogWithWhatTheScannerHolds) {
    struct Case {
        const char* name;
        UINT button;
        int reserves;  // the individual values are written under a session
    };
    const Case cases[] = {
        {"individual", IDC_BUTTON_INDADJUST, 2},
        {"manual", IDC_BUTTON_SET_ADJUST, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(22));
        std::vector<std::string> shown;
        auto edit = [&](const char* value) {
            return [&, value](DialogTester& d) {
                d.Pump();
                shown.push_back(d.Text(Id(IDC_EDIT_BVPOSITION)));
                EXPECT_TRUE(d.Type(Id(IDC_EDIT_BVPOSITION), value));
                EXPECT_TRUE(d.Click(IDOK));
            };
        };
        arm = [&] {
            DialogTester::OnNextModal(edit("-2.5"));
            scanner->Faults().CheckConditionOnPage(kVendorWrite, kAdjustWritePage, kHardwareFault, 1);
        };
        messages->AllowAny(IDOK);
        ClickButton(c.button, edit("1.5"));
        arm = [] {};
        EXPECT_EQ(shown, (std::vector<std::string>{Format(0.4), Format(0.4)}));
        EXPECT_EQ(Count(wire, kVendorWrite, kAdjustWritePage), 2);
        EXPECT_EQ(Count(wire, kReserveUnit), c.reserves);
        EXPECT_DOUBLE_EQ(stored.values[V::BackV], -2.5);
        ExpectStoredAsBefore(V::BackV);
        EXPECT_FALSE(messages->shown().empty()) << "the refused write is told";
        ExpectLeftClean();
    }
}

}  // namespace

}  // namespace adjust_position_test
