// After one fault the scanner keeps what it held. Every button of the main
// window and of its Adjust and Test sub-menus, in the service mode and in
// the modes that offer more (engineering, shipment, inspection), is pressed
// on an emulated scanner of each family, its settings seeded away from a new
// scanner's (FaultSweepSeeds.h), and the dialog it opens is driven
// by its script (START, STOP, OK, Set, Put, Go, Close; a value typed where
// a button waits for one); where
// a question decides what is written, once with each answer:
//  - once without a fault, numbering every command from the window's start
//    and keeping what the scanner holds after each step. The fault-free run
//    is judged too: every step's button is there, the action changes only
//    the blocks its dialog is meant to change, and no step writes a page
//    twice with other bytes first;
//  - then once for each fault: the first reservation refused, each stop or
//    mode-off write refused once (every family); and, on one family per
//    dialog, each command refused once, BUSY once, short or garbled (every
//    byte 0xFF) once for a read, the scanner vanishing after it, and each
//    seeded field of a page it writes back one step outside its limits.
// After every step, and at the end, every stored block must be as it was,
// or as the fault-free run left it at that point; after STOP nothing runs;
// no test, mode or reservation may be left; no command may go out
// unreserved but the window's own status refresh (told by when it runs)
// and what a dialog sends so by design. A run that changed something is
// tried again without a fault, and must end as the fault-free run does. With
// the scanner gone, the dialog shows at most one box, stops sending and
// closes.
//
// The differences kept, each group with its reason, stand in kKept
// (FaultSweepKept.h); those not mended yet, in kOpen (FaultSweepOpen.h).
// The sweep checks both: a difference in neither fails, and so does a kept
// row that no longer occurs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FaultSweepKept.h"
#include "FaultSweepOpen.h"
#include "FaultSweepSeeds.h"
#include "MainWindowFixture.h"
#include "UsableButtons.h"
#include "app/CAboutDlg.h"
#include "app/FunctionButtons.h"
#include "dialogs/selftest/TestResource.h"
#include "dialogs/settings/SettingsResource.h"
#include "device/commands/ReportCommandResult.h"
#include "emulator/DeviceRuntime.h"
#include "platform/sti/StiEscape.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Dialog.h"
#include "support/EmulatedTime.h"

namespace fault_sweep_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Blocks = std::map<std::string, Bytes>;

constexpr std::uint8_t kRequestSense = 0x03;
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kReserveUnit = 0x16;
constexpr std::uint8_t kVendorRead = 0xE0;
constexpr std::uint8_t kVendorWrite = 0xE1;
constexpr std::uint8_t kMemoryRead = 0xE2;
constexpr std::uint8_t kMemoryWrite = 0xE3;
constexpr std::uint8_t kOptionUnitWrite = 0xE9;
constexpr std::uint8_t kAdjustValuesPage = 0x30;
constexpr std::uint8_t kOperationModePage = 0x45;
constexpr std::uint8_t kModeStart = 0x80;
constexpr std::uint8_t kMaintenanceMode = 5;
// The bytes of a command kept for the judge: a settings page, not a flash
// or scan transfer.
constexpr std::size_t kKeptBytes = 256;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};


// ---------------------------------------------------------------------------
// The scripts. A step presses the push button whose caption (without its
// mnemonic) begins with `button` ("": none), then lets the dialog's timers
// run `ticks` times, a second of the scanner's clock each, while any is set.
// Every dialog a button opens has a row; a dialog opened without one is a
// difference. A row may hold several scripts: each is swept as a dialog of
// its own ("<dialog>#<n>" from the second on), for the buttons whose
// actions differ.
// A step may first type values into edits of the dialog, those it shows
// (a row the model has not is hidden).
// A step marked `whereOffered` presses a button that the dialog greys or
// hides by design on some scanners (the row says where); elsewhere a button
// the step names must be there and enabled, or the step is a difference.
struct Typed {
    UINT edit;
    const char* text;
};
struct Step {
    Step(const char* button, int ticks = 0, bool whereOffered = false, std::vector<Typed> typed = {})
        : button(button), ticks(ticks), whereOffered(whereOffered), typed(std::move(typed)) {}
    const char* button;
    int ticks;
    bool whereOffered;
    std::vector<Typed> typed;
};
constexpr bool kWhereOffered = true;
using Steps = std::vector<Step>;

const Steps kStartStop = {{"START", 3}, {"STOP", 2}, {"Close"}};
const Steps kOk = {{"OK"}};
const Steps kClose = {{"Close"}};
const Steps kWatch = {{"", 3}, {"Close"}};

const std::map<std::string, std::vector<Steps>> kScripts = {
    {"IDD_DLG_STARTSTOP", {kStartStop}},
    {"IDD_DLG_STARTSTOP_NEW", {kStartStop}},
    {"IDD_DLG_CCD_LEVEL", {kStartStop}},
    {"IDD_DLG_CISLEVEL", {kStartStop}},
    {"IDD_DLG_BLACKLEVELTEST", {kStartStop}},
    {"IDD_DLG_LEDLEVELTEST", {kStartStop}},
    {"IDD_DLG_DOUBLEFEED_TEST2", {kStartStop}},
    {"IDD_DLG_WIFI_RX", {kStartStop}},
    {"IDD_DLG_WIFI_SEND", {kStartStop}},
    {"IDD_DLG_WIFI_RSSI", {{{"SEARCH", 8}, {"Close"}}}},
    // The short memory test may end by itself before STOP. Its check size
    // is three transfers, the last one short: each of the test's commands,
    // without the whole memory (a gigabyte on some models) in every run.
    {"IDD_DLG_DMA_TEST2", {{{"START", 3, false, {{IDC_EDIT_DMA_CHECK, "40960"}}}, {"STOP", 2, kWhereOffered}, {"Close"}}}},
    {"IDD_CIS_FOCUS", {kStartStop}},
    {"IDD_DLG_FEEDNAGING", {kStartStop}},
    {"IDD_DLG_FB_STARTSTOP", {kStartStop}},
    {"IDD_DLG_FB_CARRIAGE_TEST", {kStartStop}},
    {"IDD_DLG_FB_BUTTON_TEST", {{{"", 2}, {"Retry", 2}, {"Close"}}}},
    {"IDD_DLG_FLATBEDTEST",
     {{{"Carriage Drive"}, {"Close"}}, {{"LED"}, {"Close"}}, {{"Sleep"}, {"Close"}}, {{"Start Button"}, {"Close"}}}},
    {"IDD_DLG_KEYTEST", {kWatch}},
    {"IDD_DLG_KEYTEST_QE", {kWatch}},
    {"IDD_DLG_KEYTEST_QE_T4412R", {kWatch}},
    {"IDD_DLG_ENCODER_TEST", {{{"", 2}, {"Reset", 1}, {"Close"}}, {{"", 2}, {"Reset(J)", 1}, {"Close"}}}},
    {"IDD_DLG_SCANNER_DATETIME_TEST", {{{"Update", 1}, {"Close"}}}},
    {"IDD_DLG_FEED_ROLLER_PRESSURE", {kWatch}},
    // The long memory test of some models takes five minutes: Close waits
    // for its verdict.
    {"IDD_DLG_MEMORYTEST", {{{"START", 310}, {"Close"}}}},
    {"IDD_DLG_IONIZER_TEST", {{{"START", 30}, {"Close"}}}},
    // The widest interval a technician may choose: every block of the
    // memory is still the same write and read, a sixth as many times.
    {"IDD_DLG_DMATEST", {{{"START", 5, false, {{IDC_INTERVAL, "1008"}}}, {"Close"}}}},
    {"IDD_DLG_SETADJUST", {kOk}},
    {"IDD_DLG_MANSETADJUST", {kOk}},
    {"IDD_DLG_FEED_LENGTH", {kOk}},
    {"IDD_DLG_COMPATIBLE", {kOk}},
    {"IDD_DLG_FEED_SPEED", {kOk}},
    {"IDD_DLG_INDSPECIAL", {kOk}},
    {"IDD_DLG_SET_PAPER_SIZE", {kOk}},
    {"IDD_DLG_SET_BUZZER_SETTING", {kOk}},
    {"IDD_DLG_SETSLEEPMODE", {kOk}},
    {"IDD_DLG_SETSLEEPMODE_72H", {kOk}},
    {"IDD_DLG_SETSLEEPMODE_QE_T4412R", {kOk}},
    {"IDD_DLG_ROLLER_MAITENANCE", {kOk}},
    {"IDD_DLG_WARNIG", {kOk}},
    {"IDD_DLG_DOUBLEFEED_ADJUST2", {{{"Adjust Automatically", 2}, {"OK"}}}},
    {"IDD_DLG_MICROPHONE_LEVEL_ADJUST", {{{"Adjust Automatically", 2}, {"OK"}}}},
    // The dialog's own caption, as it spells it.
    {"IDD_DLG_PAPER_BENT_ADJUST", {{{"Adjust Automaticaly", 30}, {"OK"}}}},
    {"IDD_DLG_PLATENADJUST", {{{"Adjust", 35}, {"Close"}}}},
    // Adjust is greyed on the scanners whose levels are only shown (17-21,
    // the 36 family; 55 and 56 outside the engineering mode).
    {"IDD_DLG_SNSLEVTEST", {{{"Adjust", 30, kWhereOffered}, {"Close"}}}},
    {"IDD_DLG_CLEANINGMODE", {{{"Enter", 1}, {"Exit", 1}, {"Close"}}}},
    {"IDD_DLG_SET_DEFAULT", {{{"Set Default", 1}, {"Close"}}}},
    // Set is greyed while the scanner holds an identifier, as a new one does.
    {"IDD_DLG_SET_SERIALNO", {{{"Set", 1, kWhereOffered}, {"Close"}}}},
    {"IDD_DLG_SET_SHIPMENT", {{{"Initialize for shipping", 1}, {"Close"}}}},
    // Write is greyed until a typed value differs from the scanner's: each
    // counter the model shows gets a count of its own, within the limits.
    {"IDD_DLG_COUNTER_SETTING",
     {{{"Get counter value", 1},
       {"Write counter value", 1, false,
        {{IDC_EDIT_SYSTEM, "1234567"},
         {IDC_EDIT_FB, "234567"},
         {IDC_EDIT_AFTER_CLEAN, "3456"},
         {IDC_EDIT_AFTER_REPLACE, "4567"},
         {IDC_EDIT_AFTER_REPLACE2, "5678"}}},
       {"Close"}}}},
    // Put is hidden without full access (outside the engineering mode on a
    // maker's or partner's scanner).
    {"IDD_DLG_SHADING_DATA", {{{"Get Shading Data"}, {"Put Shading Data", 0, kWhereOffered}, {"Close"}}}},
    {"IDD_DLG_SHADING_CHECKER", {{{"Get Data", 5}, {"Close"}}}},
    {"IDD_DLG_SHADING_CHECKER_3318R", {{{"Get Data", 5}, {"Close"}}}},
    {"IDD_DLG_SHADINGSHEETINFO", {kClose}},
    {"IDD_USER_SHADING", {{{"Start Shading", 120}, {"Close"}}, {{"Restore Default", 1}, {"Close"}}}},
    {"IDD_DLG_ADJUSTING", {{{"", 120}, {"OK"}}}},
    {"IDD_DLG_SHADING_RESOL", {kOk}},
    {"IDD_DLG_LANG_INIT", {kOk}},
};

// The files the pickers of a dialog are given, in order (in the test's
// folder); a picker beyond them is cancelled.
const std::map<std::string, std::vector<std::string>> kFiles = {
    {"IDD_DLG_SHADING_DATA", {"shading.csv", "shading.csv"}},
};

// The buttons not swept: what they open writes nothing to the scanner (the
// report and error log files, web pages, the scanner choice, the about box,
// the counters' refresh, the firmware download that does nothing).
const std::set<UINT> kNotSwept = {1008, 1014, 1042, 1076, 1078, 1079, 1158, 1549};

// The settings a window starts with: the usual service mode, and the modes
// that offer buttons of their own (the engineering switch, the shipment
// configuration, the inspection switch). A button is swept in the first mode
// that offers it, and again in a later one where it opens another dialog.
// A mode may also give the scanner a capability its model reports on some
// units only, where the window offers a button for it: such a mode is swept
// on the families named.
struct SweepMode {
    const char* name;
    const char* dorvik;
    void (*prepare)(CHarrowfeldDlg&);
    void (*unit)(emu::ModelProfile&) = nullptr;
    std::set<int> codes = {};
};
void Inspecting(CHarrowfeldDlg& dlg) {
    dlg.m_bInspection = 1;
    dlg.m_strInspection = "INSPECTION";
}
// The buttons swept again in a later mode: "Initialize for shipping..."
// opens the USB identifier dialog outside the shipment and engineering
// modes, and keeps the user's timers, paper size and caution through its
// run under InspectionMode; the shading data dialog offers Put with full
// access only.
const std::map<UINT, std::set<std::string>> kSweptAgainIn = {
    {IDC_BUTTON_SETSHIP, {"shipment", "shipment-inspection"}},
    {IDC_BUTTON_SHADING_DATA, {"engineering"}},
};
const std::vector<SweepMode> kModes = {
    {"", "", nullptr},
    {"engineering", "", [](CHarrowfeldDlg& dlg) { dlg.m_bFactorySwitch = 1; }},
    {"shipment", "Shipment=1\n", nullptr},
    {"shipment-inspection", "Shipment=1\nInspectionMode=1\n", nullptr},
    {"inspection", "", Inspecting},
    // The platen position button of the 57 family opens the jam microphone
    // level on the units that report the platen adjustment.
    {"platen", "", nullptr,
     [](emu::ModelProfile& p) {
         p.capabilityPage[emu::capability::kPlatenAdjust.byte] |= 1u << emu::capability::kPlatenAdjust.bit;
     },
     {57, 58}},
    // A flatbed model's counter setting, with its flatbed counter, on a unit
    // that reports the counters settable, as the inspection word offers it.
    {"counter", "", Inspecting,
     [](emu::ModelProfile& p) {
         p.capabilityPage[emu::capability::kConverValue.byte] |= 1u << emu::capability::kConverValue.bit;
     },
     {13}},
};

// Every family is swept fault-free, with its first reservation refused and
// with each of its stop writes refused. The faults at every command (each
// command refused, busy, short or garbled once, and the scanner vanishing
// after it) take a run each: they are swept on one family per dialog,
// within the sweep's time. The reads of the window's connection meet them
// under the dialogs that write back the counters and cautions the window
// read, on the family whose window keeps both.
//
// The family each dialog meets every fault at every command on, spread over
// the families so that no shard carries much more than another (a button
// that opens no dialog: "-<button>"). HF_SWEEP_FULL=1 sweeps them on every
// family, with the connection's commands too; only there the flatbed unit's
// tests, whose carriage runs take seconds each, and the language
// initialisation, whose every run waits for the scanner's restart.
const std::map<std::string, int> kEveryCommandAt = {
    {"-1021", 8},
    {"-1022", 28},
    {"-1041", 37},
    {"-1057", 55},
    {"-1066", 22},
    {"IDD_CIS_FOCUS", 62},
    {"IDD_DLG_ADJUSTING", 28},
    {"IDD_DLG_BLACKLEVELTEST", 1},
    {"IDD_DLG_CCD_LEVEL", 22},
    {"IDD_DLG_CISLEVEL", 12},
    {"IDD_DLG_CLEANINGMODE", 54},
    {"IDD_DLG_COMPATIBLE", 12},
    {"IDD_DLG_COUNTER_SETTING", 5},
    {"IDD_DLG_DMA_TEST2", 13},
    {"IDD_DLG_DOUBLEFEED_ADJUST2", 57},
    {"IDD_DLG_DOUBLEFEED_TEST2", 22},
    {"IDD_DLG_ENCODER_TEST", 17},
    {"IDD_DLG_FEEDNAGING", 13},
    {"IDD_DLG_FEED_ROLLER_PRESSURE", 58},
    {"IDD_DLG_FEED_SPEED", 33},
    {"IDD_DLG_IONIZER_TEST", 45},
    {"IDD_DLG_KEYTEST", 14},
    {"IDD_DLG_KEYTEST_QE_T4412R", 41},
    {"IDD_DLG_LEDLEVELTEST", 3},
    {"IDD_DLG_MEMORYTEST", 8},
    {"IDD_DLG_MICROPHONE_LEVEL_ADJUST", 58},
    {"IDD_DLG_PAPER_BENT_ADJUST", 58},
    {"IDD_DLG_PLATENADJUST", 84},
    {"IDD_DLG_ROLLER_MAITENANCE", 57},
    {"IDD_DLG_SCANNER_DATETIME_TEST", 68},
    {"IDD_DLG_SETADJUST", 62},
    {"IDD_DLG_SETSLEEPMODE", 44},
    {"IDD_DLG_SETSLEEPMODE_72H", 71},
    {"IDD_DLG_SETSLEEPMODE_QE_T4412R", 41},
    {"IDD_DLG_SET_BUZZER_SETTING", 75},
    {"IDD_DLG_SET_DEFAULT", 45},
    {"IDD_DLG_SET_PAPER_SIZE", 14},
    {"IDD_DLG_SET_SERIALNO", 33},
    {"IDD_DLG_SET_SHIPMENT", 57},
    {"IDD_DLG_SHADINGSHEETINFO", 44},
    {"IDD_DLG_SHADING_CHECKER", 37},
    {"IDD_DLG_SHADING_CHECKER_3318R", 47},
    {"IDD_DLG_SHADING_DATA", 71},
    {"IDD_DLG_SHADING_RESOL", 77},
    {"IDD_DLG_SNSLEVTEST", 84},
    {"IDD_DLG_STARTSTOP", 27},
    {"IDD_DLG_STARTSTOP_NEW", 67},
    {"IDD_DLG_WARNIG", 1},
    {"IDD_DLG_WIFI_RSSI", 74},
    {"IDD_DLG_WIFI_RX", 74},
    {"IDD_DLG_WIFI_SEND", 74},
    {"IDD_USER_SHADING", 8},
};
// Presses whose faults at every command are left to the full matrix, for
// the sweep's time: the second mode of a dialog its code sweeps in two
// (shipping without InspectionMode, shading data outside the engineering
// mode) and the runner's engineering shading beside its plain one on 28.
// A question's second answer ("/no") meets them there too; here it meets
// the reservation and stop faults.
const std::set<std::string> kEveryCommandFullOnly = {"1024@shipment", "1060", "1058@engineering"};
const std::set<int> kConnectionFaults = {41};
// The dialogs that write back what the window read at its connection: the
// counters and the cautions.
const std::set<std::string> kWriteBackConnectionReads = {
    "IDD_DLG_ROLLER_MAITENANCE", "IDD_DLG_WARNIG", "IDD_DLG_SET_DEFAULT", "IDD_DLG_SET_SHIPMENT",
    "IDD_DLG_COUNTER_SETTING", "-1021", "-1022"};
// Swept only with HF_SWEEP_FULL=1: the DMA memory tests, whose START writes
// and checks the scanner's whole memory in one run (minutes under the
// sanitizers, for each run of each family).
const std::set<UINT> kFullSweepOnly = {IDC_BUTTON_DMA_TEST};

// Blocks the scanner counts on by itself while a run feeds paper: a run
// stopped sooner by a fault counts less, and that is no write of the
// program's. Their 32-bit counts are compared as counts; every other byte
// as it stands.
const std::set<std::string> kCountedByTheScanner = {"counters", "slipcounters"};

// The blocks each dialog's fault-free action is meant to change (the
// dialog as the rows name it: "-<button>" for a button that opens none).
// Any other block it changes is a difference; a dialog closed with OK or
// Close and nothing typed changes none.
// A dialog's template row holds for its scripts and answers too; "*" is
// every block.
const std::map<std::string, std::set<std::string>> kChanges = {
    // The counter resets: their action is to zero the counts; the counter
    // setting writes the counts typed.
    {"-1021", {"counters"}},
    {"-1022", {"counters"}},
    // Under the inspection word it stamps a new USB identifier too.
    {"IDD_DLG_COUNTER_SETTING", {"counters", "usbid"}},
    // Initialising the EEPROM, the factory reset and the initialisation for
    // shipping restore every setting; Set Default the timers, the roller
    // cautions, the feed speed, the hopper and the sound.
    {"-1041", {"*"}},
    {"IDD_DLG_LANG_INIT", {"*"}},
    {"IDD_DLG_SET_SHIPMENT", {"*"}},
    {"IDD_DLG_SET_DEFAULT", {"sleep", "rollers", "feedspeed", "hopper", "sound"}},
    // The feed test and aging write their test conditions and feed paper,
    // and the scanner counts it.
    {"IDD_DLG_FEEDNAGING", {"counters", "testmode"}},
    // The adjustments store what they measured.
    {"IDD_DLG_ADJUSTING", {"adjust", "flash"}},
    {"IDD_DLG_SHADING_RESOL", {"flash"}},
    {"IDD_DLG_DOUBLEFEED_ADJUST2", {"adjust"}},
    {"IDD_DLG_PAPER_BENT_ADJUST", {"bentpaper", "page.32"}},
    {"IDD_DLG_PLATENADJUST", {"platen"}},
    {"IDD_DLG_SNSLEVTEST", {"page.33"}},
    // The slip sensor test's Reset buttons zero the counters they name.
    {"IDD_DLG_ENCODER_TEST", {"slipcounters"}},
    // Putting shading data and the user's shading store it in the flash.
    {"IDD_DLG_SHADING_DATA", {"flash"}},
    {"IDD_USER_SHADING", {"flash"}},
    // Restoring the default shading data switches to the factory's.
    {"IDD_USER_SHADING#2", {"shadingsource"}},
};

// What the emulator keeps of a command or a measurement rather than a
// setting the scanner stores: the last operation and initialisation asked,
// the restarts, the measured peaks, the test runs' controls and the modes
// switched (a mode left on is a run left running, judged as such).
const std::set<std::string> kRecords = {"operation",    "initialize",      "shipdestination", "restart",
                                        "rebootcount",  "levelpeaks",      "lamptest",        "testpattern",
                                        "testparameter", "wirelesstest",   "cleaningmode",    "imprintercleaning",
                                        "shadingcorrection"};

// Commands a dialog sends without the reservation in every run, by design,
// each with its reason: (operation code, CDB byte 2). Nothing else goes out
// unreserved but the window's own status refresh.
// The maintenance mode's entry (the operation-mode write of mode 5 with its
// start bit clear) is sent by the window's functions before their session,
// on purpose, and excused everywhere.
using Page = std::pair<std::uint8_t, std::uint8_t>;
const std::set<Page> kReopen = {{0x28, 0x93}, {0xE0, 0x81}, {0xE0, 0x83}, {0xE0, 0x97}, {0xE0, 0x9E},
                                {0xE0, 0xA1}, {0xE0, 0xC0}, {0xE0, 0xC1}, {0xE0, 0xC4}, {0xE0, 0xC5},
                                {0xE0, 0xC6}, {0xE0, 0xD0}, {0xE8, 0x04}};
std::set<Page> Joined(std::set<Page> a, const std::set<Page>& b) {
    a.insert(b.begin(), b.end());
    return a;
}
// In the shipment and factory modes the window shows the USB identifier
// and the power-off time again after a function that may change them,
// reading them after the function has given the scanner back.
const std::set<Page> kUsbIdShown = {{0xE0, 0x92}, {0xE0, 0x9E}};
const std::map<std::string, std::set<Page>> kUnreservedByDesign = {
    // The opener reads the pages before its dialog opens, and reserves
    // only for the write after OK.
    {"IDD_DLG_SETADJUST", {{0xE0, 0x30}}},
    {"IDD_DLG_DOUBLEFEED_ADJUST2", {{0xE0, 0x30}, {0xE0, 0x32}}},
    // The flatbed unit's times are read with the scanner's before the
    // dialog; the sleep range is asked while the dialog checks its input.
    {"IDD_DLG_SETSLEEPMODE", {{0xE0, 0x9E}, {0xE0, 0x7E}, {0xE8, 0x01}, {0xE8, 0x08}}},
    {"IDD_DLG_SETSLEEPMODE_72H", {{0xE0, 0x9E}, {0xE0, 0x7E}}},
    {"IDD_DLG_SETSLEEPMODE_QE_T4412R", {{0xE0, 0x9E}}},
    // The roller page, the hopper position (page 94 on the models that keep
    // it there), the sound and the counters are read quietly as the
    // dialogs open; the session is taken for the write.
    {"IDD_DLG_SET_BUZZER_SETTING", {{0xE0, 0xA1}}},
    {"IDD_DLG_SET_PAPER_SIZE", {{0xE0, 0x8A}, {0xE0, 0xA1}}},
    {"IDD_DLG_SET_DEFAULT",
     Joined(kUsbIdShown, {{0xE0, 0x7C}, {0xE0, 0x86}, {0xE0, 0x94}, {0xE0, 0x95}, {0xE0, 0x9C}, {0xE0, 0xA7}})},
    {"IDD_DLG_ROLLER_MAITENANCE", {{0xE0, 0x86}, {0xE0, 0x94}, {0xE0, 0x95}, {0xE0, 0x9C}, {0xE0, 0x9D}, {0xE0, 0xB3}}},
    {"IDD_DLG_WARNIG", {{0xE0, 0x86}, {0xE0, 0x9C}}},
    // The counter setting shows the USB identifier beside the counters.
    {"IDD_DLG_COUNTER_SETTING", {{0xE0, 0x86}, {0xE0, 0x9C}, {0xE0, 0x92}}},
    {"IDD_DLG_FEEDNAGING", {{0xE0, 0x41}, {0xE0, 0x86}, {0xE0, 0x9C}}},
    {"IDD_DLG_FEED_SPEED", {{0xE0, 0xA7}}},
    {"IDD_DLG_PLATENADJUST", {{0xE0, 0xBC}, {0xE0, 0xBD}}},
    {"IDD_DLG_PAPER_BENT_ADJUST", {{0xE0, 0x32}, {0xE0, 0x4C}}},
    {"IDD_DLG_SNSLEVTEST", {{0xE0, 0x32}, {0xE0, 0x33}}},
    {"IDD_DLG_SHADING_DATA", {{0xE0, 0x96}, {0xE0, 0xA4}}},
    {"IDD_DLG_SHADING_CHECKER", {{0xE0, 0x96}}},
    // The later models' checker takes no session: it reads the positions as
    // it opens, and Get Data the resolution and the shading lines.
    {"IDD_DLG_SHADING_CHECKER_3318R", {{0xE0, 0x30}, {0xE0, 0xBE}, {0xE0, 0xBF}}},
    // The rear paper exit is asked before the run on the model that has one.
    {"IDD_DLG_SHADING_RESOL", {{0xE0, 0x32}}},
    {"IDD_DLG_DOUBLEFEED_TEST2", {{0xE0, 0x47}}},
    // The focus dialog reads the gains, and in the engineering mode the
    // positions for its edge marks, as it opens; it reserves at START.
    {"IDD_CIS_FOCUS", {{0xE0, 0x43}, {0xE0, 0x30}}},
    {"IDD_USER_SHADING", {{0xE0, 0xA4}, {0x28, 0x93}}},
    // The compatible mode is written without a session of its own, as the
    // scanner takes it.
    {"IDD_DLG_COMPATIBLE", {{0xE0, 0xA2}, {0xE1, 0xA2}}},
    // Dialogs that look without a session: the level readings, the
    // clock, the slip counters and their reset, the simple memory test's
    // patterns and their check, the start/stop and ionizer tests' status.
    // The level dialogs hold no session at all: the technician's levels
    // are stored and the measurement's mode set as each is changed, each
    // command taking the device for itself.
    {"IDD_DLG_CCD_LEVEL", {{0xE0, 0x01}, {0xE0, 0x43}, {0xE0, 0x46}, {0xE1, 0x44}, {0xE1, 0x45}}},
    {"IDD_DLG_CISLEVEL", {{0xE0, 0x01}, {0xE0, 0x43}, {0xE0, 0x46}, {0xE1, 0x44}, {0xE1, 0x45}}},
    {"IDD_DLG_LEDLEVELTEST", {{0xE0, 0x01}, {0xE0, 0x43}, {0xE0, 0x46}, {0xE1, 0x44}, {0xE1, 0x45}}},
    {"IDD_DLG_BLACKLEVELTEST", {{0xE0, 0x01}, {0xE0, 0x43}, {0xE0, 0x46}, {0xE1, 0x44}, {0xE1, 0x45}}},
    {"IDD_DLG_SCANNER_DATETIME_TEST", {{0xE0, 0x7D}, {0xE0, 0x85}}},
    {"IDD_DLG_ENCODER_TEST", {{0xE0, 0x4A}, {0xE1, 0x4A}}},
    {"IDD_DLG_DMATEST", {{0xE0, 0x01}, {0xE2, 0x00}, {0xE3, 0x00}}},
    {"IDD_DLG_STARTSTOP", {{0xE0, 0x01}}},
    // The ionizer test starts and watches its run without a session.
    {"IDD_DLG_IONIZER_TEST", {{0xE0, 0x01}, {0xE1, 0x45}}},
    // The flatbed unit's tests hold no session between commands: each
    // command to the unit, and each of the carriage test's scans, takes the
    // device for itself.
    {"IDD_DLG_FLATBEDTEST",
     {{0x1B, 0x00}, {0x24, 0x00}, {0x28, 0x00}, {0x28, 0x80}, {0x34, 0x00}, {0xE8, 0x05}, {0xE8, 0x06},
      {0xE9, 0x03}, {0xE9, 0x07}}},
    {"IDD_DLG_CLEANINGMODE", {{0xE0, 0x01}}},
    // The scanner opened anew after its restart, before the session is
    // taken again.
    // After the initialisation the window fills its information panel
    // again (the compatible mode among it) and refreshes its counter panel,
    // as Update Counters does, without a session.
    {"-1041", Joined(Joined(kReopen, kUsbIdShown), {{0xE0, 0xA2}, {0xE0, 0x86}, {0xE0, 0x9C}})},
    {"IDD_DLG_ADJUSTING", {{0x28, 0x93}}},
    {"IDD_DLG_LANG_INIT", Joined(kReopen, kUsbIdShown)},
    // The USB identifier dialog shows the identifier as it opens, and Set
    // reads it again before it writes.
    {"IDD_DLG_SET_SERIALNO", {{0xE0, 0x92}}},
    // Initialize for shipping shows what the scanner holds as it opens and
    // after each sequence, without a session.
    {"IDD_DLG_SET_SHIPMENT",
     Joined(Joined(kReopen, kUsbIdShown), {{0xE0, 0x86}, {0xE0, 0x8A}, {0xE0, 0x94}, {0xE0, 0x95}, {0xE0, 0x9C},
                                           {0xE0, 0xA2}, {0xE0, 0xA7}, {0xE0, 0xA9}, {0xE0, 0xAA}})},
};

// ---------------------------------------------------------------------------

std::string Hex(const Bytes& bytes, std::size_t most = 48) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        if (i) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    if (bytes.size() > most) text += " ...(" + std::to_string(bytes.size()) + ")";
    return text;
}
std::string Hex2(std::uint8_t b) { return Hex(Bytes{b}); }

// A caption as a technician reads it: mnemonic marks and "(&X)" gone,
// spaces folded.
std::string Plain(const char* caption) {
    std::string text;
    for (const char* c = caption; *c; ++c) {
        if (*c == '&') continue;
        if (*c == '(' && c[1] == '&') break;
        if (*c == ' ' && !text.empty() && text.back() == ' ') continue;
        text += *c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

std::string TemplateOf(DialogTester& d) {
    const auto* dialog = dynamic_cast<const CDialog*>(&d.Window());
    return dialog ? dialog->GetTemplate().name : "?";
}

// The push button of an open dialog whose caption begins with `button`.
std::optional<int> ButtonOf(DialogTester& d, const std::string& button) {
    const auto* dialog = dynamic_cast<const CDialog*>(&d.Window());
    if (!dialog) return std::nullopt;
    for (const DialogControl& c : dialog->GetTemplate().controls)
        if (c.kind == DlgCtl::PushButton && c.caption && StartsWithNoCase(Plain(c.caption), button))
            return static_cast<int>(c.id);
    return std::nullopt;
}

// What the scanner has running: "" when nothing. The maintenance mode is
// left out: the window's functions enter it on purpose and the scanner keeps
// it until it is powered off.
std::string Running(emu::ScannerEmulator& scanner) {
    std::vector<std::string> parts;
    scanner.WithRuntime([&](emu::DeviceRuntime& r) {
        if (r.modes.TestRunning()) parts.push_back("test run");
        else if (r.modes.Running()) parts.push_back("run of its own");
        if (r.modes.LevelMeasuring()) parts.push_back("level measurement");
        if (r.modes.LineReading().mode != 0)
            parts.push_back("line-read mode " + std::to_string(r.modes.LineReading().mode));
        if (r.modes.TimedRunBusy()) parts.push_back("timed run");
        if (r.startStop.runningMode != emu::StartStopTestScript::kNone)
            parts.push_back("motor test mode " + std::to_string(r.startStop.runningMode));
        if (r.startStop.asleep) parts.push_back("standby");
        if (r.selfTests.runningMode != 0) parts.push_back("self-test mode " + std::to_string(r.selfTests.runningMode));
        if (r.wireless.runningMode != 0) parts.push_back("wireless test mode " + std::to_string(r.wireless.runningMode));
        if (r.doubleFeedTest.startedAt) parts.push_back("double-feed detector test");
        if (r.optionUnit.sleepTestRunning) parts.push_back("option unit sleep test");
        // The LED test's STOP leaves the unit's LED at 1, its resting
        // state; 2 and 3 are states only the running cycle writes.
        if (r.optionUnit.ledState > 1) parts.push_back("option unit LED " + std::to_string(r.optionUnit.ledState));
    });
    // A shading-correction mode a run set and did not end.
    if (const auto mode = scanner.StoredBlock("shadingcorrection"); mode && !mode->empty() && mode->at(0) != 0)
        parts.push_back("shading-correction mode " + std::to_string(mode->at(0)));
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

// The boxes and pickers of a run, answered as a technician going on with
// the action would: OK, Yes; a busy scanner's Retry is cancelled (a retry
// would only meet the same fault again); a picker gets the next file
// queued, else it is cancelled.
class SweepMessages final : public IMessageService {
public:
    SweepMessages() : m_previous(SetMessageService(this)) {}
    ~SweepMessages() override { SetMessageService(m_previous); }
    SweepMessages(const SweepMessages&) = delete;
    SweepMessages& operator=(const SweepMessages&) = delete;

    int ShowMessage(const std::string& text, const std::string&, UINT type) override {
        shown.push_back(text);
        shownAt.push_back(commands ? commands->load() : 0);
        failuresAt.push_back(WireLog::Get().Failures());
        const UINT kind = type & MB_TYPEMASK;
        if (kind == MB_YESNO || kind == MB_YESNOCANCEL || kind == MB_OKCANCEL) asked = true;
        if (answerNo && (kind == MB_YESNO || kind == MB_YESNOCANCEL)) return IDNO;
        if (answerNo && kind == MB_OKCANCEL) return IDCANCEL;
        // A box that keeps coming back (a sheet asked for again and again)
        // is at last cancelled, as a technician gives up.
        if (shown.size() > kGiveUpAfter) {
            switch (type & MB_TYPEMASK) {
            case MB_OK: return IDOK;
            case MB_YESNO: return IDNO;
            case MB_ABORTRETRYIGNORE: return IDABORT;
            default: return IDCANCEL;
            }
        }
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    }
    bool ChooseFile(const FileDialogRequest&, std::string& path) override {
        if (files.empty()) return false;
        path = files.front();
        files.erase(files.begin());
        return true;
    }
    bool ChooseFolder(const std::string&, const std::string&, std::string&) override { return false; }

    static constexpr std::size_t kGiveUpAfter = 20;
    bool answerNo = false;  // questions are answered No (Cancel), as a technician who thinks again
    bool asked = false;     // a question was shown
    std::vector<std::string> shown;
    std::vector<int> shownAt;  // the commands sent when each was shown
    std::vector<int> failuresAt;  // the accesses failed by then
    const std::atomic<int>* commands = nullptr;
    std::vector<std::string> files;

private:
    IMessageService* m_previous;
};

// One fault of a run. The faults at a command meet the command of that
// index in the run's numbering (the commands from the window's start,
// REQUEST SENSE left out), as the fault-free run numbered them.
struct Fault {
    enum Kind { None, ReservationRefused, StopRefused, Refused, Busy, Short, Garbled, Vanishes, OutsideLimits };
    Fault(Kind kind = None) : kind(kind) {}
    Kind kind;
    int at = -1;          // Refused .. Vanishes: the command met
    Bytes cdb;            // its command block, for the name
    bool connection = false;  // it is one of the window's connection
    int modeWrite = 0;    // StopRefused: the mode write met, counted from 0
    // OutsideLimits: the field of the reply set one step outside its
    // model's limits, the rest as the seeded scanner holds it.
    SeedField field{};
    unsigned outside = 0;

    bool AtCommand() const { return kind >= Refused; }
    // "command E0/30 #12 garbled": with `occurrence`, the command's number;
    // without it, the fault as the kept differences name it (a mend that
    // sends one command more does not rename them).
    std::string Name(bool occurrence = true) const {
        const std::string where = (connection ? "connection command " : "command ") + Hex2(cdb.empty() ? 0 : cdb[0]) +
                                  "/" + Hex2(cdb.size() > 2 ? cdb[2] : 0) +
                                  (occurrence ? " #" + std::to_string(at) : "");
        switch (kind) {
        case None: return "none";
        case ReservationRefused: return "first reservation refused";
        case StopRefused: return "mode-off write E1/45 refused";
        case Refused: return where + " refused";
        case Busy: return where + " busy";
        case Short: return where + " short";
        case Garbled: return where + " garbled";
        case Vanishes: return "scanner gone after " + where;
        case OutsideLimits:
            return where + " " + field.name + " outside its limits" +
                   (occurrence ? " (" + std::to_string(outside) + ")" : "");
        }
        return "?";
    }
};

// One command of a run, as the wire carried it.
struct Sent {
    Bytes cdb;
    DWORD dataLength = 0;
    bool in = false;          // it asked for data
    bool unreserved = false;  // the scanner carried it out without the reservation
    bool polling = false;     // the window's status refresh sent it
    bool maintenanceEntry = false;  // the operation-mode write that enters the maintenance mode
    Bytes dataOut;  // what a write brought
    Bytes reply;    // what a read of a settings page answered (short pages only)
};

// What the scanner held after a step of a dialog's script.
struct StepState {
    std::string button;
    Blocks blocks;
    std::string running;
    bool missing = false;  // its button was not there, or greyed where it is meant to be offered
    bool skipped = false;  // not pressed
    bool claims = false;   // it said "Complete" or "Finished" (a box or a new text)
    std::size_t sentEnd = 0;  // the commands of the run when the step had ended
};

// What one run of a button left.
struct RunResult {
    bool pressed = false;  // the button was there and was pressed
    std::string opened;    // the template of the dialog it opened ("" none)
    bool scripted = true;  // the dialog had a script
    Blocks before;
    Blocks after;
    std::vector<StepState> steps;
    std::string runningBefore;  // what ran before the press (the window's own modes)
    std::string running;
    bool reserved = false;
    std::vector<Sent> sent;   // every command from the window's start
    std::size_t pressAt = 0;  // the commands sent before the press
    std::size_t pressEnd = 0; // the commands sent up to the press's end
    std::vector<WireCommand> wireAfterPress;  // the commands of the press, as the wire carried them
    std::vector<std::string> messages;  // the boxes shown from the press on
    bool asked = false;                 // one of them was a question
    // The fault met, the boxes shown and the commands sent after it.
    bool met = false;
    std::vector<std::string> boxesAfterFault;
    std::size_t sentAfterFault = 0;
    bool closedByScript = false;  // its script's own steps closed the dialog (not Cancel after them)
    bool stuck = false;  // the dialog could not be closed
    std::string problem;
    // The same script once more without a fault.
    bool retried = false;
    Blocks afterRetry;
    std::string runningAfterRetry;
    bool reservedAfterRetry = false;
};

bool IsSense(const Bytes& cdb) { return !cdb.empty() && cdb[0] == kRequestSense; }

// The flash memory's pages are blocks of their own; a shading write changes
// hundreds of them, and the rows name them as one: "flash".
std::string BlockGroup(const std::string& name) { return name.rfind("flash.", 0) == 0 ? "flash" : name; }

// The USB identifier the counter setting stamps under the inspection word
// carries the PC's clock, a letter and 14 digits: two stamps of one letter
// are alike whenever each was made.
Bytes Unstamped(const std::string& name, Bytes bytes) {
    constexpr std::size_t kDigits = 14;
    if (name != "usbid" || bytes.size() <= kDigits || !std::isupper(bytes[0])) return bytes;
    for (std::size_t i = 1; i <= kDigits; ++i)
        if (!std::isdigit(bytes[i])) return bytes;
    std::fill(bytes.begin() + 1, bytes.begin() + 1 + kDigits, std::uint8_t{'#'});
    return bytes;
}

// A model's scanner as the sweep meets it in a mode: its factory pages,
// the mode's capability, then the seeded settings over them.
emu::ModelProfile Seeded(const emu::ModelProfile& profile, const SweepMode& mode) {
    emu::ModelProfile seeded = profile;
    if (mode.unit) mode.unit(seeded);
    for (const SeedBlock& seed : SeedsOf(profile.modelCode)) seeded.presetBlocks.push_back({seed.block, seed.bytes});
    return seeded;
}
// A write that stops a mode (the maintenance mode's entry, written with
// its start bit clear, is none).
bool IsModeOff(const WireCommand& c) {
    return c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kOperationModePage && !c.dataOut.empty() &&
           (c.dataOut[0] & kModeStart) == 0 && (c.dataOut[0] & 0x3F) != kMaintenanceMode;
}
bool IsMaintenanceEntry(const WireCommand& c) {
    return c.cdb.size() > 2 && c.cdb[2] == kOperationModePage && !c.dataOut.empty() &&
           (c.dataOut[0] & 0x3F) == kMaintenanceMode;
}

// Two states of a block alike, the counts of a block the scanner counts on
// by itself compared as counts: a count may stand anywhere between what it
// held and what the fault-free run left (a run stopped sooner counts less).
bool CountedAlike(const std::string& name, const Bytes& run, const Bytes& held, const Bytes& cleanAfter,
                  bool orMore = false) {
    if (!kCountedByTheScanner.contains(name) || run.size() != held.size() || run.size() != cleanAfter.size())
        return false;
    for (std::size_t at = 0; at < run.size(); at += 4) {
        const std::size_t n = std::min<std::size_t>(4, run.size() - at);
        std::uint64_t r = 0, h = 0, c = 0;
        for (std::size_t i = 0; i < n; ++i) {
            r = r << 8 | run[at + i];
            h = h << 8 | held[at + i];
            c = c << 8 | cleanAfter[at + i];
        }
        if (r == h || r == c) continue;
        if (n == 4 && h < c && h <= r && (r <= c || orMore)) continue;
        return false;
    }
    return true;
}

}  // namespace

class FaultSweep : public MainWindow {
protected:
    struct Difference {
        std::string key;     // "<code> <button> <dialog> | <fault> | <what>"
        std::string detail;  // bytes, step
    };
    // Which press of which button: the mode the window started in, the
    // script of its dialog, the answer its questions got.
    struct Press {
        std::size_t mode = 0;
        std::string where;
        UINT id = 0;
        std::size_t variant = 0;
        bool answerNo = false;
    };

    // Presses a button on a new scanner of `code` with `fault` armed, drives
    // what opens by its script; with `retry`, presses it once more without a
    // fault when the first press has ended.
    RunResult RunButton(int code, const Press& press, const Fault& fault, bool retry) {
        RunResult result;
        RemoveScanners();
        // Each run starts without the files a picker is given: a Put finds
        // only what this run's Get wrote, not a file an earlier run left.
        for (const auto& [dialog, files] : kFiles)
            for (const std::string& file : files) std::filesystem::remove(Dir().path() / file);
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(code);
        if (!profile) return result;
        const SweepMode& mode = kModes[press.mode];
        // An OEM partner's product as its own driver shows it, opened under
        // every brand's lists.
        const sti::EmulatedDeviceOptions driver = DriverOf(*profile);
        WriteDorvik(std::string(driver.vendorDescription.empty() ? "" : "OEM=1\n") + mode.dorvik);
        auto scanner = AddProfile(Seeded(*profile, mode), driver);
        if (!scanner) return result;
        EmulatedTime time(*scanner);
        m_time = &time;
        m_scanner = scanner.get();
        m_sentSoFar = &result.sent;
        m_ticksLeft = kTicksPerRun;
        m_variant = press.variant;
        SweepMessages boxes;
        boxes.answerNo = press.answerNo;
        m_boxes = &boxes;
        std::size_t lastUnreserved = scanner->UnreservedCount();
        int failuresAtFault = 0;
        std::atomic<int> commands{0};
        boxes.commands = &commands;
        bool armedAtCommand = fault.AtCommand();
        WireLog::Get().Clear();
        // Every command is numbered and kept as it went; the faults at a
        // command are armed as the command before it has returned (a refusal,
        // BUSY, a short reply: the scanner itself answers so) or as the
        // command itself returns (a garbled reply, the scanner vanishing).
        const auto armNext = [&] {
            switch (fault.kind) {
            case Fault::Refused: scanner->Faults().CheckConditionNext(1, kHardwareFault); break;
            case Fault::Busy: scanner->Faults().Busy(1); break;
            case Fault::Short:
                scanner->Faults().ShortTransfer(fault.cdb.empty() ? 0 : m_shortBytes, 1);
                break;
            default: break;
            }
        };
        WireLog::Get().SetTamper([&](WireReply& reply) {
            if (IsSense(reply.command.cdb)) return;
            const std::size_t count = scanner->UnreservedCount();
            Sent sent{reply.command.cdb, reply.command.dataLength, reply.command.direction == STI_DIRECTION_IN,
                      count != lastUnreserved, PollingInProgress != 0, IsMaintenanceEntry(reply.command),
                      reply.command.dataOut.size() <= kKeptBytes ? reply.command.dataOut : Bytes{}, {}};
            if (sent.in && reply.dataIn != nullptr && reply.command.dataLength <= kKeptBytes)
                sent.reply.assign(reply.dataIn, reply.dataIn + reply.command.dataLength);
            lastUnreserved = count;
            const int index = static_cast<int>(result.sent.size());
            result.sent.push_back(std::move(sent));
            commands = index + 1;
            if (result.met) ++result.sentAfterFault;
            if (!armedAtCommand) return;
            if (index + 1 == fault.at) armNext();
            if (index == fault.at) {
                result.met = true;
                failuresAtFault = WireLog::Get().Failures();
                if (fault.kind == Fault::Garbled && reply.dataIn != nullptr)
                    std::fill(reply.dataIn, reply.dataIn + reply.command.dataLength, std::uint8_t{0xFF});
                if (fault.kind == Fault::OutsideLimits && reply.dataIn != nullptr &&
                    fault.field.at + fault.field.width <= reply.command.dataLength)
                    for (std::size_t i = 0; i < fault.field.width; ++i)
                        reply.dataIn[fault.field.at + i] =
                            static_cast<std::uint8_t>(fault.outside >> (8 * (fault.field.width - 1 - i)));
                if (fault.kind == Fault::Vanishes) scanner->Faults().VanishAfter(0);
            }
        });
        if (fault.AtCommand() && fault.at == 0) armNext();
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                if (dlg.m_scanner.valid != 1) {
                    Close(t);
                    return;
                }
                t.Pump();
                if (!fault.AtCommand()) scanner->Faults().Clear();
                const std::size_t shown = boxes.shown.size();
                result.before = scanner->StoredBlocks();
                result.runningBefore = Running(*scanner);
                const auto pressOnce = [&](RunResult& into, bool armed) {
                    const auto script = [&](DialogTester& d) {
                        if (Drained(d)) return;
                        into.opened = TemplateOf(d);
                        Drive(d, into, *scanner, m_variant);
                        // What the handler opens after this dialog closed.
                        DialogTester::OnNextModal([this](DialogTester& next) { Nested(next); });
                    };
                    const auto click = [&](DialogTester& window) {
                        const int button = static_cast<int>(press.id);
                        if (!window.Exists(button) || !window.Visible(button) || !window.Enabled(button)) return;
                        into.pressed = true;
                        if (armed) {
                            if (fault.kind == Fault::ReservationRefused)
                                scanner->Faults().CheckConditionOn(kReserveUnit, kHardwareFault, 1);
                            if (fault.kind == Fault::StopRefused)
                                scanner->Faults().CheckConditionOnPage(kVendorWrite, kOperationModePage, kHardwareFault,
                                                                       1, fault.modeWrite);
                        }
                        DialogTester::OnNextModal(script);
                        window.Click(button);
                        Drain();
                    };
                    if (press.where == "main") {
                        click(t);
                    } else {
                        const UINT group = press.where == "adjust" ? IDC_BUTTON_ADJUSTGROUP : IDC_BUTTON_TESTGROUP;
                        if (t.Visible(static_cast<int>(group)) && t.Enabled(static_cast<int>(group))) {
                            DialogTester::OnNextModal([&](DialogTester& menu) {
                                if (Drained(menu)) return;
                                click(menu);
                                if (menu.IsOpen()) menu.Click(IDCANCEL);
                            });
                            t.Click(static_cast<int>(group));
                            Drain();
                        }
                    }
                };
                result.pressAt = result.sent.size();
                const std::size_t wireAtPress = WireLog::Get().Commands().size();
                pressOnce(result, true);
                result.pressEnd = result.sent.size();
                const auto wire = WireLog::Get().Commands();
                result.wireAfterPress.assign(wire.begin() + static_cast<std::ptrdiff_t>(wireAtPress), wire.end());
                armedAtCommand = false;
                if (!result.met || fault.kind != Fault::Vanishes) scanner->Faults().Clear();
                result.after = scanner->StoredBlocks();
                result.running = Running(*scanner);
                result.reserved = scanner->ReservedBy().has_value();
                result.messages.assign(boxes.shown.begin() + static_cast<std::ptrdiff_t>(shown), boxes.shown.end());
                result.asked = boxes.asked;
                // The scanner is found gone by the first access after the
                // fault that fails; a question asked before it cannot know.
                if (result.met)
                    for (std::size_t i = 0; i < boxes.shown.size(); ++i)
                        if (boxes.shownAt[i] > fault.at && boxes.failuresAt[i] > failuresAtFault)
                            result.boxesAfterFault.push_back(boxes.shown[i]);
                // The same script again, as a technician tries once more,
                // where the first attempt changed something: from the state
                // it held, the scanner ends as the fault-free run left it.
                if (retry && result.pressed && !(result.met && fault.kind == Fault::Vanishes) &&
                    dlg.m_scanner.valid == 1 && result.after != result.before) {
                    RunResult again;
                    m_ticksLeft = kTicksPerRun;
                    pressOnce(again, false);
                    result.retried = again.pressed;
                    result.afterRetry = scanner->StoredBlocks();
                    result.runningAfterRetry = Running(*scanner);
                    result.reservedAfterRetry = scanner->ReservedBy().has_value();
                }
                if (dlg.m_scanner.valid == 1 || t.IsOpen()) Close(t);
            },
            mode.prepare ? std::function<void(CHarrowfeldDlg&)>(mode.prepare) : nullptr);
        WireLog::Get().SetTamper(nullptr);
        scanner->Faults().Clear();
        // A dialog its script could not close (a run that never ends within
        // the run's time) is a difference too.
        for (const std::string& problem : DialogTester::TakeProblems()) {
            result.stuck = true;
            result.problem += problem + " ";
        }
        m_time = nullptr;
        m_boxes = nullptr;
        m_scanner = nullptr;
        m_sentSoFar = nullptr;
        return result;
    }

    // A script queued for a dialog that never opened is taken back by a
    // dialog of our own.
    void Drain() {
        m_draining = true;
        while (DialogTester::PendingScripts() != 0) {
            CAboutDlg drain;
            drain.DoModal();
        }
        m_draining = false;
    }
    // Closes a dialog of our own that took a script back.
    bool Drained(DialogTester& d) {
        if (!m_draining) return false;
        if (!d.Click(IDOK)) d.CloseBox();
        return true;
    }

    // Lets the open dialog's timers run once: a second on the scanner's
    // clock, then each timer set fires. False when none is set.
    bool Tick(DialogTester& d) {
        if (m_draining || m_ticksLeft <= 0) return false;
        --m_ticksLeft;
        bool any = false;
        if (m_time) m_time->Advance(1000);
        for (UINT_PTR timer = 1; timer <= 16 && d.IsOpen(); ++timer) {
            if (!d.IsTimerSet(timer)) continue;
            any = true;
            DialogTester::OnNextModal([this](DialogTester& nested) { Nested(nested); });
            d.FireTimer(timer);
            Drain();
        }
        return any;
    }

    // A dialog a step or a timer opened (a runner, a question): its timers
    // run until it closes by itself, else OK or Close closes it.
    void Nested(DialogTester& d) {
        if (Drained(d)) return;
        if (kScripts.contains(TemplateOf(d)) && m_scanner) {
            RunResult ignored;
            ignored.opened = TemplateOf(d);
            Drive(d, ignored, *m_scanner, 0);
            return;
        }
        for (int i = 0; i < 120 && d.IsOpen(); ++i)
            if (!Tick(d)) break;
        if (d.IsOpen() && !d.Click(IDOK) && !d.Click(IDCANCEL)) d.CloseBox();
    }

    // The texts of a dialog's controls other than its push buttons.
    static std::map<int, std::string> ControlTexts(DialogTester& d) {
        std::map<int, std::string> texts;
        const auto* dialog = dynamic_cast<const CDialog*>(&d.Window());
        if (!dialog || !d.IsOpen()) return texts;
        for (const DialogControl& c : dialog->GetTemplate().controls)
            if (c.kind != DlgCtl::PushButton) texts[static_cast<int>(c.id)] = d.Text(static_cast<int>(c.id));
        return texts;
    }
    static bool SaysDone(const std::string& text) {
        return text.find("Complete") != std::string::npos || text.find("Finished") != std::string::npos;
    }

    // A step said it was done: a box, or a text of the dialog's that changed.
    bool SaidDone(DialogTester& d, const std::map<int, std::string>& textsBefore, std::size_t boxesBefore) const {
        bool said = std::any_of(m_boxes->shown.begin() + static_cast<std::ptrdiff_t>(boxesBefore),
                                m_boxes->shown.end(), SaysDone);
        for (const auto& [id, text] : ControlTexts(d)) {
            const auto old = textsBefore.find(id);
            if (SaysDone(text) && (old == textsBefore.end() || old->second != text)) said = true;
        }
        return said;
    }

    void Drive(DialogTester& d, RunResult& result, emu::ScannerEmulator& scanner, std::size_t variant) {
        const auto row = kScripts.find(result.opened);
        result.scripted = row != kScripts.end();
        const Steps& script =
            !result.scripted ? kClose : row->second[std::min(variant, row->second.size() - 1)];
        if (const auto files = kFiles.find(result.opened); files != kFiles.end())
            for (const std::string& file : files->second) m_boxes->files.push_back((Dir().path() / file).string());
        for (const Step& step : script) {
            if (!d.IsOpen()) break;
            StepState state;
            state.button = *step.button ? step.button : "(its timers)";
            const std::map<int, std::string> textsBefore = ControlTexts(d);
            const std::size_t boxesBefore = m_boxes->shown.size();
            for (const Typed& typed : step.typed)
                if (d.Visible(static_cast<int>(typed.edit)) && d.Enabled(static_cast<int>(typed.edit)))
                    d.Type(static_cast<int>(typed.edit), typed.text);
            if (*step.button != 0) {
                const std::optional<int> button = ButtonOf(d, step.button);
                if (!button || !d.Visible(*button) || !d.Enabled(*button)) {
                    state.missing = !button || !step.whereOffered;
                    state.skipped = true;
                    state.blocks = scanner.StoredBlocks();
                    state.running = Running(scanner);
                    state.sentEnd = m_sentSoFar ? m_sentSoFar->size() : 0;
                    result.steps.push_back(std::move(state));
                    continue;
                }
                DialogTester::OnNextModal([this](DialogTester& nested) { Nested(nested); });
                d.Click(*button);
                Drain();
            }
            for (int i = 0; i < step.ticks && d.IsOpen(); ++i)
                if (!Tick(d)) break;
            state.blocks = scanner.StoredBlocks();
            state.running = Running(scanner);
            state.claims = SaidDone(d, textsBefore, boxesBefore);
            state.sentEnd = m_sentSoFar ? m_sentSoFar->size() : 0;
            result.steps.push_back(std::move(state));
        }
        result.closedByScript = !d.IsOpen();
        // A dialog busy with a run closes when the run has ended.
        for (int i = 0; i < 120 && d.IsOpen(); ++i) {
            if (d.Click(IDCANCEL) || d.Click(IDOK)) continue;
            if (!Tick(d) && !d.PressEscape()) d.CloseBox();
        }
        if (d.IsOpen()) result.stuck = true;
    }

    // The faults of a button's fault-free run: at each command from the
    // press on (from the window's start with `connection`), each kind of
    // fault that command can meet. A command sent again and again (a status
    // look at every tick) meets them at its first, second and middle
    // sending.
    static std::vector<Fault> FaultsOf(int code, const RunResult& clean, bool everyCommand, bool connection) {
        std::vector<Fault> faults;
        faults.push_back({Fault::ReservationRefused});
        int modeWrites = 0;
        for (const WireCommand& c : clean.wireAfterPress) {
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kOperationModePage) {
                if (IsModeOff(c)) {
                    Fault f{Fault::StopRefused};
                    f.modeWrite = modeWrites;
                    faults.push_back(f);
                }
                ++modeWrites;
            }
        }
        if (!everyCommand && !connection) return faults;
        std::map<Bytes, std::vector<std::size_t>> byCommand;
        const std::size_t from = connection ? 0 : clean.pressAt;
        const std::size_t to = everyCommand ? clean.pressEnd : clean.pressAt;
        for (std::size_t i = from; i < to && i < clean.sent.size(); ++i) byCommand[clean.sent[i].cdb].push_back(i);
        // Of the commands of one page that differ only in their address or
        // length (a flash or scan transfer of a thousand blocks), the first
        // three.
        std::map<Page, std::vector<const std::vector<std::size_t>*>> byPage;
        for (const auto& [cdb, list] : byCommand)
            if (!cdb.empty()) byPage[{cdb[0], cdb.size() > 2 ? cdb[2] : std::uint8_t{0}}].push_back(&list);
        std::set<std::size_t> chosen;
        for (auto& [page, lists] : byPage) {
            std::sort(lists.begin(), lists.end(), [](const auto* a, const auto* b) { return a->front() < b->front(); });
            for (std::size_t k = 0; k < lists.size() && k < 3; ++k) {
                const std::vector<std::size_t>& list = *lists[k];
                chosen.insert(list[0]);
                if (list.size() > 1) chosen.insert(list[1]);
                if (list.size() > 2) chosen.insert(list[list.size() / 2]);
            }
        }
        for (std::size_t i : chosen) {
            const Sent& s = clean.sent[i];
            const bool atConnection = i < clean.pressAt;
            for (Fault::Kind kind : {Fault::Refused, Fault::Busy, Fault::Short, Fault::Garbled, Fault::Vanishes}) {
                if ((kind == Fault::Short || kind == Fault::Garbled) && !(s.in && s.dataLength > 0)) continue;
                // At the connection, the reads a dialog may write back from:
                // refused or garbled (a scanner gone then has no window).
                if (atConnection && !(s.in && (kind == Fault::Refused || kind == Fault::Garbled))) continue;
                Fault f{kind};
                f.at = static_cast<int>(i);
                f.cdb = s.cdb;
                f.connection = i < clean.pressAt;
                faults.push_back(f);
            }
        }
        if (everyCommand) {
            std::vector<Fault> outside = OutsideLimitsOf(code, clean);
            faults.insert(faults.end(), outside.begin(), outside.end());
        }
        return faults;
    }

    // A reply a dialog writes back, one field at a time one step outside
    // its model's limits: the first read of each seeded page in the press
    // that a write follows.
    static std::vector<Fault> OutsideLimitsOf(int code, const RunResult& clean) {
        std::vector<Fault> faults;
        for (const SeedBlock& seed : SeedsOf(code)) {
            for (std::size_t i = clean.pressAt; i < clean.pressEnd && i < clean.sent.size(); ++i) {
                const Sent& s = clean.sent[i];
                if (!s.in || s.cdb.size() < 3 || s.cdb[0] != seed.readOpcode || s.cdb[2] != seed.readCode) continue;
                const bool writtenAfter =
                    std::any_of(clean.sent.begin() + static_cast<std::ptrdiff_t>(i), clean.sent.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(clean.pressEnd, clean.sent.size())),
                                [](const Sent& later) { return !later.in && !later.dataOut.empty() &&
                                                               !later.maintenanceEntry; });
                if (!writtenAfter) break;
                for (const SeedField& field : seed.fields) {
                    if (field.at + field.width > s.dataLength) continue;
                    Fault f{Fault::OutsideLimits};
                    f.at = static_cast<int>(i);
                    f.cdb = s.cdb;
                    f.field = field;
                    f.outside = OutsideOf(field);
                    faults.push_back(f);
                }
                break;
            }
        }
        return faults;
    }

    // How a run differs from what the rule allows, judged against the
    // fault-free run.
    static std::vector<Difference> Judge(const std::string& prefix, const std::string& dialogKey, const Fault& fault,
                                         const RunResult& run, const RunResult& clean) {
        std::vector<Difference> found;
        const bool isClean = &run == &clean;
        const std::string head = prefix + " | " + fault.Name(false) + " | ";
        const std::string met = fault.kind == Fault::None ? "" : "(" + fault.Name() + ") ";
        const auto get = [](const Blocks& blocks, const std::string& name) -> std::optional<Bytes> {
            const auto it = blocks.find(name);
            if (it == blocks.end()) return std::nullopt;
            return Unstamped(name, it->second);
        };
        const auto names = [](std::initializer_list<const Blocks*> sets) {
            std::set<std::string> all;
            for (const Blocks* b : sets)
                for (const auto& [name, bytes] : *b)
                    if (!kRecords.contains(BlockGroup(name))) all.insert(name);
            return all;
        };
        // A block stands as the scanner held it, or as the fault-free run
        // left it at the same point.
        const auto allowed = [&](const std::string& name, const std::optional<Bytes>& now, const Blocks& held,
                                 const Blocks* cleanThen) {
            const auto before = get(held, name);
            if (now == before) return true;
            if (!cleanThen) return false;
            const auto cleanNow = get(*cleanThen, name);
            if (now == cleanNow) return true;
            return now && before && cleanNow && CountedAlike(name, *now, *before, *cleanNow);
        };
        const bool gone = fault.kind == Fault::Vanishes && run.met;
        if (run.stuck) found.push_back({head + "the dialog could not be closed", met + run.problem});
        if (isClean) {
            if (!run.scripted && !run.opened.empty()) found.push_back({head + "no script", ""});
            for (const StepState& s : run.steps)
                if (s.missing) found.push_back({head + "step " + s.button + " missing or greyed", ""});
            // The fault-free action changes only the blocks its dialog is
            // meant to change.
            const auto meant = [&](const std::string& group) {
                for (const std::string& key : {dialogKey, TemplateKey(run.opened, dialogKey)}) {
                    const auto row = kChanges.find(key);
                    if (row != kChanges.end() && (row->second.contains(group) || row->second.contains("*")))
                        return true;
                }
                return false;
            };
            std::map<std::string, std::vector<std::string>> changedPages;  // of a group, by its name
            for (const std::string& name : names({&run.before, &run.after})) {
                const auto before = get(run.before, name);
                const auto after = get(run.after, name);
                if (before == after) continue;
                const std::string group = BlockGroup(name);
                if (meant(group)) continue;
                if (group != name) {
                    changedPages[group].push_back(name);
                    continue;
                }
                found.push_back({head + "block " + name + " changed",
                                 (before ? Hex(*before) : "none") + " -> " + (after ? Hex(*after) : "none")});
            }
            for (const auto& [group, pages] : changedPages)
                found.push_back({head + "block " + group + " changed",
                                 std::to_string(pages.size()) + " pages, " + pages.front() + " to " + pages.back()});
            for (Difference& d : WrittenTwice(head, run)) found.push_back(std::move(d));
        } else if (!gone) {
            // After every step, and at the end.
            for (std::size_t i = 0; i < run.steps.size(); ++i) {
                const StepState& s = run.steps[i];
                const Blocks* cleanThen = i < clean.steps.size() && clean.steps[i].button == s.button
                                              ? &clean.steps[i].blocks
                                              : nullptr;
                for (const std::string& name : names({&run.before, &s.blocks})) {
                    const auto now = get(s.blocks, name);
                    if (allowed(name, now, run.before, cleanThen) || allowed(name, now, run.before, &clean.after))
                        continue;
                    found.push_back({head + "block " + name + " after step " + s.button,
                                     met + (get(run.before, name) ? Hex(*get(run.before, name)) : "none") + " -> " +
                                         (now ? Hex(*now) : "none")});
                }
            }
            for (const std::string& name : names({&run.before, &run.after})) {
                const auto after = get(run.after, name);
                if (allowed(name, after, run.before, &clean.after)) continue;
                const auto cleanAfter = get(clean.after, name);
                found.push_back({head + "block " + name,
                                 met + (get(run.before, name) ? Hex(*get(run.before, name)) : "none") + " -> " +
                                     (after ? Hex(*after) : "none") + " (a fault-free run leaves " +
                                     (cleanAfter ? Hex(*cleanAfter) : "none") + ")"});
            }
            // What a step stored as the fault-free run's same step did is
            // not taken back by a later step, nor by what the opener writes
            // once the dialog has closed, to what the scanner held before
            // the press (a failed read after a run must not undo what the
            // run measured and stored).
            struct Stage {
                std::string name;
                const Blocks* run;
                const Blocks* clean;
            };
            std::vector<Stage> stages;
            for (std::size_t i = 0; i < run.steps.size() && i < clean.steps.size(); ++i) {
                if (run.steps[i].button != clean.steps[i].button) break;
                stages.push_back({"step " + run.steps[i].button, &run.steps[i].blocks, &clean.steps[i].blocks});
            }
            // The dialog's end as the script's steps closed it: what its
            // opener wrote then. A Cancel after a step that left the dialog
            // open (a refused OK) gives back what the dialog found, as the
            // technician asks with it.
            if (stages.size() == run.steps.size() && run.steps.size() == clean.steps.size() &&
                run.closedByScript && clean.closedByScript)
                stages.push_back({"the dialog's end", &run.after, &clean.after});
            for (std::size_t i = 1; i < stages.size(); ++i) {
                const Blocks& was = *stages[i - 1].run;
                const Blocks& now = *stages[i].run;
                for (const std::string& name : names({&was, &now})) {
                    if (kCountedByTheScanner.contains(name)) continue;
                    const auto stored = get(was, name);
                    const auto held = get(run.before, name);
                    if (stored == held || stored != get(*stages[i - 1].clean, name)) continue;
                    const auto back = get(now, name);
                    if (back != held || back == get(*stages[i].clean, name)) continue;
                    found.push_back({head + "block " + name + " undone by " + stages[i].name,
                                     met + (stored ? Hex(*stored) : "none") + " -> " + (back ? Hex(*back) : "none")});
                }
            }
            // "Complete" and "Finished" only where the step's writes all
            // landed: every block the fault-free step changed holds what it
            // wrote.
            for (std::size_t i = 0; i < run.steps.size() && i < clean.steps.size(); ++i) {
                if (!run.steps[i].claims || run.steps[i].button != clean.steps[i].button) continue;
                const Blocks& cleanBefore = i == 0 ? clean.before : clean.steps[i - 1].blocks;
                const Blocks& cleanAfter = clean.steps[i].blocks;
                for (const std::string& name : names({&cleanBefore, &cleanAfter})) {
                    if (kCountedByTheScanner.contains(name)) continue;
                    const auto wrote = get(cleanAfter, name);
                    if (get(cleanBefore, name) == wrote || get(run.steps[i].blocks, name) == wrote) continue;
                    found.push_back({head + "said done, block " + name + " not written",
                                     met + "after step " + run.steps[i].button});
                }
            }
            // The same script once more, without a fault, ends as the
            // fault-free run does: a failed attempt loses nothing.
            if (run.retried) {
                for (const std::string& name : names({&clean.after, &run.afterRetry})) {
                    const auto now = get(run.afterRetry, name);
                    const auto cleanAfter = get(clean.after, name);
                    if (now == cleanAfter) continue;
                    // Tried twice, a run that feeds paper counts more.
                    const auto heldBefore = get(clean.before, name);
                    if (now && heldBefore && cleanAfter && CountedAlike(name, *now, *heldBefore, *cleanAfter, true))
                        continue;
                    found.push_back({head + "tried again, block " + name,
                                     met + (now ? Hex(*now) : "none") + " (a fault-free run leaves " +
                                         (cleanAfter ? Hex(*cleanAfter) : "none") + ")"});
                }
                if (run.runningAfterRetry != run.runningBefore)
                    found.push_back({head + "tried again, left running", met + run.runningAfterRetry});
                if (run.reservedAfterRetry) found.push_back({head + "tried again, left reserved", met});
            }
        }
        if (gone) {
            // The scanner gone: the dialog stops what talks to it, says so
            // once, and closes.
            if (run.boxesAfterFault.size() > 1) {
                std::string texts;
                for (const std::string& text : run.boxesAfterFault) texts += "\"" + text.substr(0, 60) + "\" ";
                found.push_back({head + "scanner gone: more than one box", met + texts});
            }
            if (run.sentAfterFault > kSentAfterGone)
                found.push_back({head + "scanner gone: commands still sent",
                                 met + std::to_string(run.sentAfterFault) + " commands"});
        } else {
            // After STOP nothing runs.
            for (const StepState& s : run.steps)
                if (s.button == "STOP" && !s.skipped && s.running != run.runningBefore)
                    found.push_back({head + "running after STOP", met + s.running});
            if (run.running != run.runningBefore)
                found.push_back({head + "left running", met + run.runningBefore + " -> " + run.running});
            if (run.reserved) found.push_back({head + "left reserved", met});
        }
        // Unreserved: only the window's status refresh (told by when it
        // runs) and what a dialog sends unreserved by design.
        const auto excused = kUnreservedByDesign.find(TemplateKey(run.opened.empty() ? clean.opened : run.opened,
                                                                  dialogKey));
        std::string cdbs;
        for (std::size_t i = run.pressAt; i < run.pressEnd && i < run.sent.size(); ++i) {
            const Sent& s = run.sent[i];
            if (!s.unreserved || s.polling || s.maintenanceEntry) continue;
            // The memory reads and writes carry their address from byte 2
            // on: they are told by their operation code alone.
            const bool memory = s.cdb[0] == kMemoryRead || s.cdb[0] == kMemoryWrite;
            if (excused != kUnreservedByDesign.end() && s.cdb.size() > 2 &&
                excused->second.contains({s.cdb[0], memory ? std::uint8_t{0} : s.cdb[2]}))
                continue;
            if (gone) continue;
            cdbs += "[" + Hex(s.cdb) + "] ";
        }
        if (!cdbs.empty()) found.push_back({head + "sent unreserved", met + cdbs});
        return found;
    }

    // A page written twice within one step, the first time with other bytes
    // than the second and than the page held: the scanner held, for a
    // while, bytes nobody chose (a default or a zero before the value).
    static std::vector<Difference> WrittenTwice(const std::string& head, const RunResult& run) {
        std::vector<Difference> found;
        std::vector<std::pair<std::size_t, std::string>> ends;  // each step's last command, and its name
        for (const StepState& s : run.steps)
            if (!s.skipped && s.sentEnd > run.pressAt) ends.emplace_back(std::min(s.sentEnd, run.pressEnd), s.button);
        ends.emplace_back(run.pressEnd, "(the closing)");
        std::size_t from = run.pressAt;
        std::set<Page> reported;
        for (const auto& [to, step] : ends) {
            std::map<Page, std::vector<std::size_t>> writes;
            for (std::size_t i = from; i < to && i < run.sent.size(); ++i) {
                const Sent& s = run.sent[i];
                if (s.in || s.dataOut.empty() || !StoresAPage(s.cdb, s.dataOut)) continue;
                writes[{s.cdb[0], s.cdb[2]}].push_back(i);
            }
            for (const auto& [page, at] : writes) {
                if (at.size() < 2 || reported.contains(page)) continue;
                const Bytes& last = run.sent[at.back()].dataOut;
                for (std::size_t k = 0; k + 1 < at.size(); ++k) {
                    const Bytes& first = run.sent[at[k]].dataOut;
                    if (first == last || HeldAsRead(run, at[k], page, first)) continue;
                    // Set for a run (a scan, an operation) and put back as
                    // held after it; with nothing but the readiness checks
                    // and the reservation between the two, there was no run.
                    const auto aRun = [&](const Sent& s) {
                        static const std::set<std::uint8_t> kNoRun = {0x00, kRequestSense, kReserveUnit, 0x17};
                        return !s.cdb.empty() && !kNoRun.contains(s.cdb[0]) && !(s.cdb.size() > 2 && s.cdb[2] == page.second);
                    };
                    if (HeldAsRead(run, at.back(), page, last) &&
                        std::any_of(run.sent.begin() + static_cast<std::ptrdiff_t>(at[k]) + 1,
                                    run.sent.begin() + static_cast<std::ptrdiff_t>(at.back()), aRun))
                        continue;
                    reported.insert(page);
                    found.push_back({head + "page " + Hex2(page.first) + "/" + Hex2(page.second) + " written twice",
                                     "in step " + step + ": " + Hex(first, 16) + " then " + Hex(last, 16)});
                    break;
                }
            }
            from = std::max(from, to);
        }
        return found;
    }
    // A write that stores a page the scanner keeps, not a command that
    // starts, steps or stops something (an operation, a mode, a test's
    // parameter or pattern, a counter clear, a cleaning, a restart).
    static bool StoresAPage(const Bytes& cdb, const Bytes& data) {
        static const std::set<std::uint8_t> kCommands = {0x34, 0x40, 0x45, 0x4D, 0x91, 0xA0, 0xAB, 0xEF};
        if (cdb.size() < 3) return false;
        // Code 0x8A carries the settings initialisations, {0, selector}, and
        // the detected paper size, {size, 2}: only the latter is a page.
        if (cdb[0] == kVendorWrite && cdb[2] == 0x8A) return data.size() > 1 && data[1] == 2;
        if (cdb[0] == kVendorWrite) return !kCommands.contains(cdb[2]);
        // The flatbed unit's sleep and power-off times.
        return cdb[0] == kOptionUnitWrite && (cdb[2] == 0x02 || cdb[2] == 0x09);
    }
    // The bytes a write brought are those the page's last read answered
    // before it (a value put back as it was held).
    static bool HeldAsRead(const RunResult& run, std::size_t write, const Page& page, const Bytes& bytes) {
        // The pages read by one code and written by another.
        static const std::map<std::uint8_t, std::uint8_t> kReadBy = {
            {0x31, 0x30}, {0x42, 0x41}, {0x44, 0x43}, {0x48, 0x47}, {0x93, 0x92}, {0x9E, 0x9D}, {0x9F, 0x9E}};
        const auto pair = kReadBy.find(page.second);
        // The flatbed unit's times: written by 2 and 9, read by 1 and 8.
        const std::uint8_t readCode = page.first != kVendorWrite ? static_cast<std::uint8_t>(page.second - 1)
                                      : pair != kReadBy.end()    ? pair->second
                                                                 : page.second;
        const std::uint8_t readOpcode = page.first == kVendorWrite ? kVendorRead : std::uint8_t{0xE8};
        for (std::size_t i = write; i-- > 0;) {
            const Sent& s = run.sent[i];
            if (s.in && s.cdb.size() > 2 && s.cdb[0] == readOpcode && s.cdb[2] == readCode)
                return s.reply.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), s.reply.begin());
        }
        return false;
    }

    // The dialog's template, or "-<button>" for a button that opens none.
    static std::string TemplateKey(const std::string& opened, const std::string& dialogKey) {
        if (!opened.empty()) return opened;
        return dialogKey.substr(0, dialogKey.find_first_of("#/"));
    }
    // The dialog as the rows name it: its template, the script ("#2" from
    // the second on) and the answer its questions got ("/no").
    static std::string DialogKey(const RunResult& clean, const Press& press) {
        std::string key = clean.opened.empty() ? "-" + std::to_string(press.id) : clean.opened;
        if (press.variant) key += "#" + std::to_string(press.variant + 1);
        if (press.answerNo) key += "/no";
        return key;
    }

    // Sweeps one press of a button: fault-free, then under each fault.
    void SweepPress(int code, const Press& press, const RunResult& clean) {
        const std::string dialogKey = DialogKey(clean, press);
        const SweepMode& mode = kModes[press.mode];
        const std::string prefix = std::to_string(code) + " " + std::to_string(press.id) +
                                   (*mode.name ? std::string("@") + mode.name : "") + " " + dialogKey;
        ++m_buttonsSwept;
        for (Difference& d : Judge(prefix, dialogKey, {}, clean, clean)) Report(d);
        const bool full = std::getenv("HF_SWEEP_FULL") != nullptr;
        const auto at = kEveryCommandAt.find(clean.opened.empty() ? "-" + std::to_string(press.id) : clean.opened);
        const std::string pressKey = std::to_string(press.id) + (*mode.name ? std::string("@") + mode.name : "");
        const bool everyCommand = full || (at != kEveryCommandAt.end() && at->second == code && !press.answerNo &&
                                           !kEveryCommandFullOnly.contains(pressKey));
        const bool writes = std::any_of(clean.wireAfterPress.begin(), clean.wireAfterPress.end(),
                                        [](const WireCommand& c) {
                                            return c.direction == STI_DIRECTION_OUT && !IsMaintenanceEntry(c);
                                        });
        const bool connection =
            (full || (kConnectionFaults.contains(code) &&
                      kWriteBackConnectionReads.contains(TemplateKey(clean.opened, dialogKey)))) &&
            writes;
        const auto started = std::chrono::steady_clock::now();
        const int runsBefore = m_runs;
        for (const Fault& fault : FaultsOf(code, clean, everyCommand, connection)) {
            if (fault.kind == Fault::Short) m_shortBytes = clean.sent[static_cast<std::size_t>(fault.at)].dataLength / 2;
            const RunResult run = RunButton(code, press, fault, true);
            ++m_runs;
            if (fault.kind == Fault::OutsideLimits) ++m_outsideRuns;
            if (std::getenv("HF_SWEEP_TRACE")) std::cout << "[sweep]   run: " << fault.Name() << std::endl;
            if (!run.pressed) continue;
            for (Difference& d : Judge(prefix, dialogKey, fault, run, clean)) Report(d);
        }
        if (std::getenv("HF_SWEEP_TRACE"))
            std::cout << "[sweep] " << prefix << ": " << m_runs - runsBefore << " runs in "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               started)
                             .count()
                      << " ms" << std::endl;
    }

    // Sweeps every button of `code`'s scanner, in every mode that offers it.
    void SweepModel(int code) {
        SCOPED_TRACE("model " + std::to_string(code));
        const std::set<UINT> only = OnlyButtons();
        std::map<UINT, std::set<std::string>> opened;  // what each button opened in the modes before
        for (std::size_t m = 0; m < kModes.size(); ++m) {
            if (!kModes[m].codes.empty() && !kModes[m].codes.contains(code)) continue;
            std::vector<std::pair<std::string, UINT>> buttons;
            DiscoverButtons(code, m, buttons);
            if (m == 0) {
                EXPECT_FALSE(buttons.empty());
            }
            for (const auto& [where, id] : buttons) {
                if (kNotSwept.contains(id)) continue;
                if (!only.empty() && !only.contains(id)) continue;
                if (kFullSweepOnly.contains(id) && std::getenv("HF_SWEEP_FULL") == nullptr) continue;
                // In a later mode, the buttons it adds, and the one whose
                // dialog the mode chooses.
                const auto again = kSweptAgainIn.find(id);
                if (m != 0 && opened.contains(id) &&
                    (again == kSweptAgainIn.end() || !again->second.contains(kModes[m].name)))
                    continue;
                if (std::getenv("HF_SWEEP_TRACE"))
                    std::cout << "[sweep] pressing " << code << " " << id << " " << kModes[m].name << std::endl;
                Press press{m, where, id};
                RunResult clean = RunButton(code, press, {}, false);
                if (!clean.pressed) continue;
                opened[id].insert(clean.opened);
                const auto row = kScripts.find(clean.opened);
                const std::size_t variants = row == kScripts.end() ? 1 : row->second.size();
                for (std::size_t v = 0; v < variants; ++v) {
                    press.variant = v;
                    press.answerNo = false;
                    RunResult first = v == 0 ? clean : RunButton(code, press, {}, false);
                    SweepPress(code, press, first);
                    // Where a question decides what is written, both answers.
                    if (first.asked) {
                        press.answerNo = true;
                        RunResult no = RunButton(code, press, {}, false);
                        if (no.pressed) SweepPress(code, press, no);
                    }
                }
            }
        }
    }

    void DiscoverButtons(int code, std::size_t m, std::vector<std::pair<std::string, UINT>>& buttons) {
        RemoveScanners();
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(code);
        ASSERT_NE(profile, nullptr);
        const sti::EmulatedDeviceOptions driver = DriverOf(*profile);
        WriteDorvik(std::string(driver.vendorDescription.empty() ? "" : "OEM=1\n") + kModes[m].dorvik);
        auto scanner = AddProfile(Seeded(*profile, kModes[m]), driver);
        ASSERT_NE(scanner, nullptr);
        SweepMessages boxes;
        Run(
            [&](CHarrowfeldDlg& dlg, DialogTester& t) {
                ASSERT_EQ(dlg.m_scanner.valid, 1);
                for (UINT id : UsableButtons(t)) buttons.emplace_back("main", id);
                for (const auto& [group, where] : {std::pair{IDC_BUTTON_ADJUSTGROUP, "adjust"},
                                                   std::pair{IDC_BUTTON_TESTGROUP, "test"}}) {
                    if (!t.Visible(static_cast<int>(group)) || !t.Enabled(static_cast<int>(group))) continue;
                    DialogTester::OnNextModal([&](DialogTester& menu) {
                        if (Drained(menu)) return;
                        for (UINT id : UsableButtons(menu)) buttons.emplace_back(where, id);
                        menu.Click(IDCANCEL);
                    });
                    t.Click(static_cast<int>(group));
                    Drain();
                }
                Close(t);
            },
            kModes[m].prepare ? std::function<void(CHarrowfeldDlg&)>(kModes[m].prepare) : nullptr);
    }

    void Report(const Difference& d) {
        m_found.insert(d.key);
        std::cout << "[sweep] " << d.key << " :: " << d.detail << "\n";
    }

    // HF_SWEEP_BUTTONS="1006,1050" sweeps only those buttons, for a quick
    // look at one dialog; unset, every button is swept.
    static std::set<UINT> OnlyButtons() {
        std::set<UINT> only;
        const char* list = std::getenv("HF_SWEEP_BUTTONS");
        if (list == nullptr) return only;
        std::stringstream in(list);
        std::string id;
        while (std::getline(in, id, ','))
            if (!id.empty()) only.insert(static_cast<UINT>(std::stoul(id)));
        return only;
    }

    // Every difference found on `codes` (one scanner of a family each) must
    // be a kept one or one still open, and every such row of those codes
    // found.
    void SweepAndCompare(const std::vector<int>& codes) {
        for (int code : codes) SweepModel(code);
        const std::set<UINT> only = OnlyButtons();
        std::set<std::string> known;
        std::set<std::string> listed;
        for (const KeptGroup& group : kKept) listed.insert(group.rows.begin(), group.rows.end());
        listed.insert(kOpen.begin(), kOpen.end());
        for (const std::string& row : listed) {
            std::stringstream in(row);
            int code = 0;
            UINT button = 0;
            in >> code >> button;
            if (!only.empty() && !only.contains(button)) continue;
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) known.insert(row);
        }
        for (const std::string& key : m_found)
            if (!known.contains(key)) ADD_FAILURE() << "a difference: " << key;
        // A kept row that no longer occurs is a reason kept for nothing; an
        // open one, a mend to take out of the list.
        for (const std::string& key : known) {
            if (m_found.contains(key)) continue;
            if (kOpen.contains(key)) std::cout << "[sweep] an open difference no longer occurs: " << key << "\n";
            else ADD_FAILURE() << "a kept difference no longer occurs: " << key;
        }
        std::cout << "[sweep] " << m_buttonsSwept << " presses, " << m_runs << " runs with a fault, " << m_outsideRuns
                  << " of them a field outside its limits\n";
        EXPECT_GT(m_buttonsSwept, 0);
    }

    // The seconds a run's dialogs may let pass on the scanner's clock: a
    // shading run and its checks take less, the long memory test more.
    static constexpr int kTicksPerRun = 320;
    // The commands a dialog may still send once its scanner is gone: its
    // last look and the stop it tries.
    static constexpr std::size_t kSentAfterGone = 8;
    int m_ticksLeft = 0;
    EmulatedTime* m_time = nullptr;
    emu::ScannerEmulator* m_scanner = nullptr;
    bool m_draining = false;
    SweepMessages* m_boxes = nullptr;
    const std::vector<Sent>* m_sentSoFar = nullptr;  // the commands of the run under way
    std::size_t m_variant = 0;
    std::size_t m_shortBytes = 0;
    std::set<std::string> m_found;
    int m_buttonsSwept = 0;
    int m_runs = 0;
    int m_outsideRuns = 0;
};

// One test per family, each in a shard of its own.
TEST_F(FaultSweep, Family1) { SweepAndCompare({1}); }
TEST_F(FaultSweep, Family12) { SweepAndCompare({12}); }
TEST_F(FaultSweep, Family22) { SweepAndCompare({22}); }
TEST_F(FaultSweep, Family37) { SweepAndCompare({37}); }
TEST_F(FaultSweep, Family41) { SweepAndCompare({41}); }
TEST_F(FaultSweep, Family57) { SweepAndCompare({57}); }
TEST_F(FaultSweep, Family62) { SweepAndCompare({62}); }
TEST_F(FaultSweep, Family84) { SweepAndCompare({84}); }
TEST_F(FaultSweep, Family3) { SweepAndCompare({3}); }
TEST_F(FaultSweep, Family5) { SweepAndCompare({5}); }
TEST_F(FaultSweep, Family8) { SweepAndCompare({8}); }
TEST_F(FaultSweep, Family13) { SweepAndCompare({13}); }
TEST_F(FaultSweep, Family14) { SweepAndCompare({14}); }
TEST_F(FaultSweep, Family17) { SweepAndCompare({17}); }
TEST_F(FaultSweep, Family27) { SweepAndCompare({27}); }
TEST_F(FaultSweep, Family28) { SweepAndCompare({28}); }
TEST_F(FaultSweep, Family33) { SweepAndCompare({33}); }
TEST_F(FaultSweep, Family42) { SweepAndCompare({42}); }
TEST_F(FaultSweep, Family44) { SweepAndCompare({44}); }
TEST_F(FaultSweep, Family45) { SweepAndCompare({45}); }
TEST_F(FaultSweep, Family47) { SweepAndCompare({47}); }
TEST_F(FaultSweep, Family54) { SweepAndCompare({54}); }
TEST_F(FaultSweep, Family55) { SweepAndCompare({55}); }
TEST_F(FaultSweep, Family58) { SweepAndCompare({58}); }
TEST_F(FaultSweep, Family67) { SweepAndCompare({67}); }
TEST_F(FaultSweep, Family68) { SweepAndCompare({68}); }
TEST_F(FaultSweep, Family71) { SweepAndCompare({71}); }
TEST_F(FaultSweep, Family74) { SweepAndCompare({74}); }
TEST_F(FaultSweep, Family75) { SweepAndCompare({75}); }
TEST_F(FaultSweep, Family77) { SweepAndCompare({77}); }
TEST_F(FaultSweep, Family80) { SweepAndCompare({80}); }
TEST_F(FaultSweep, Family85) { SweepAndCompare({85}); }

}  // namespace fault_sweep_test
