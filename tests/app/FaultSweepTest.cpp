// After one fault the scanner keeps what it held. Every button of the main
// window and of its Adjust and Test sub-menus is pressed on an emulated
// scanner of each family, and the dialog it opens is driven by its script
// (START, STOP, OK, Set, Put, Go, Close; nothing typed):
//  - once without a fault, recording the reads the dialog and its opener
//    send, the stop and mode-off writes, and what the scanner holds after;
//  - then once for each fault: each of those reads failing once, coming
//    back short once, or garbled once (every byte 0xFF); the first
//    reservation refused; each stop or mode-off write refused once; and each
//    read the main window made at connection failing once.
// After the dialog closes, every stored block must be as it was, or as the
// fault-free run left it where that run changed it; no test, mode or
// reservation may be left, and no command may have gone out unreserved. A
// dialog opened and closed with nothing pressed but OK or Close leaves every
// block as it was, unless its action is to change it.
//
// The differences kept, each group with its reason, stand in kKept
// (FaultSweepKept.h); the sweep checks those rows exactly, so a row whose
// difference no longer occurs fails too and is taken out.
#include <algorithm>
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
#include "MainWindowFixture.h"
#include "UsableButtons.h"
#include "app/CAboutDlg.h"
#include "app/FunctionButtons.h"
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
constexpr std::uint8_t kAdjustValuesPage = 0x30;
constexpr std::uint8_t kOperationModePage = 0x45;
constexpr std::uint8_t kModeStart = 0x80;
constexpr std::uint8_t kMaintenanceMode = 5;
const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};


// ---------------------------------------------------------------------------
// The scripts. A step presses the push button whose caption (without its
// mnemonic) begins with `button` ("": none), then lets the dialog's timers
// run `ticks` times, a second of the scanner's clock each, while any is set.
// A dialog without a row is closed at once.
struct Step {
    Step(const char* button, int ticks = 0) : button(button), ticks(ticks) {}
    const char* button;
    int ticks;
};
using Steps = std::vector<Step>;

const Steps kStartStop = {{"START", 3}, {"STOP", 2}, {"Close"}};
const Steps kOk = {{"OK"}};
const Steps kClose = {{"Close"}};

const std::map<std::string, Steps> kScripts = {
    {"IDD_DLG_STARTSTOP", kStartStop},
    {"IDD_DLG_STARTSTOP_NEW", kStartStop},
    {"IDD_DLG_CCD_LEVEL", kStartStop},
    {"IDD_DLG_CISLEVEL", kStartStop},
    {"IDD_DLG_BLACKLEVELTEST", kStartStop},
    {"IDD_DLG_LEDLEVELTEST", kStartStop},
    {"IDD_DLG_DOUBLEFEED_TEST2", kStartStop},
    {"IDD_DLG_WIFI_RX", kStartStop},
    {"IDD_DLG_WIFI_SEND", kStartStop},
    {"IDD_DLG_DMA_TEST2", kStartStop},
    {"IDD_CIS_FOCUS", kStartStop},
    {"IDD_DLG_FEEDNAGING", kStartStop},
    // The long memory test of some models takes five minutes: Close waits
    // for its verdict.
    {"IDD_DLG_MEMORYTEST", {{"START", 310}, {"Close"}}},
    {"IDD_DLG_IONIZER_TEST", {{"START", 5}, {"Close"}}},
    {"IDD_DLG_DMATEST", {{"START", 5}, {"Close"}}},
    {"IDD_DLG_SETADJUST", kOk},
    {"IDD_DLG_MANSETADJUST", kOk},
    {"IDD_DLG_FEED_LENGTH", kOk},
    {"IDD_DLG_COMPATIBLE", kOk},
    {"IDD_DLG_FEED_SPEED", kOk},
    {"IDD_DLG_INDSPECIAL", kOk},
    {"IDD_DLG_SET_PAPER_SIZE", kOk},
    {"IDD_DLG_SET_BUZZER_SETTING", kOk},
    {"IDD_DLG_SETSLEEPMODE", kOk},
    {"IDD_DLG_SETSLEEPMODE_72H", kOk},
    {"IDD_DLG_SETSLEEPMODE_QE_T4412R", kOk},
    {"IDD_DLG_ROLLER_MAITENANCE", kOk},
    {"IDD_DLG_WARNIG", kOk},
    {"IDD_DLG_DOUBLEFEED_ADJUST2", {{"Adjust Automatically", 2}, {"OK"}}},
    {"IDD_DLG_MICROPHONE_LEVEL_ADJUST", {{"Adjust Automatically", 2}, {"OK"}}},
    {"IDD_DLG_PAPER_BENT_ADJUST", {{"Adjust Automatically", 2}, {"OK"}}},
    {"IDD_DLG_PLATENADJUST", {{"Adjust", 2}, {"Close"}}},
    {"IDD_DLG_SNSLEVTEST", {{"Adjust", 2}, {"Close"}}},
    {"IDD_DLG_CLEANINGMODE", {{"Enter", 1}, {"Exit", 1}, {"Close"}}},
    {"IDD_DLG_SET_DEFAULT", {{"Set Default", 1}, {"Close"}}},
    {"IDD_DLG_SET_SERIALNO", {{"Set", 1}, {"Close"}}},
    {"IDD_DLG_SET_SHIPMENT", {{"Initialize for shipping", 1}, {"Close"}}},
    {"IDD_DLG_SHADING_DATA", {{"Get Shading Data"}, {"Put Shading Data"}, {"Close"}}},
    {"IDD_DLG_ADJUSTING", {{"", 120}, {"OK"}}},
    {"IDD_DLG_SHADING_RESOL", kOk},
    {"IDD_DLG_LANG_INIT", kOk},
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

// Every family is swept fault-free, with its first reservation refused and
// with each of its stop writes refused. The reads' faults (each read of a
// button failing, short and garbled) take a run each: they are swept on one
// family of each kind of dialog set, within the sweep's time. Of those, the
// reads of the window's connection, each failing once under every button
// that writes, on the family whose window keeps the counters and cautions
// that dialogs write back.
const std::set<int> kReadFaults = {1, 12, 22, 37, 41, 57, 62, 84};
const std::set<int> kConnectionFaults = {41};

// Blocks the scanner counts on by itself while a run feeds paper: a run
// stopped sooner by a fault counts less, and that is no write of the
// program's.
const std::set<std::string> kCountedByTheScanner = {"counters", "slipcounters"};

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
    });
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
    std::vector<std::string> shown;
    std::vector<std::string> files;

private:
    IMessageService* m_previous;
};

// One fault of a run.
struct Fault {
    enum Kind { None, ReadFails, ReadShort, ReadGarbled, ReservationRefused, StopRefused, ConnectionReadFails };
    Fault(Kind kind = None, std::uint8_t opcode = 0, std::uint8_t page = 0, int after = 0)
        : kind(kind), opcode(opcode), page(page), after(after) {}
    Kind kind;
    std::uint8_t opcode;
    std::uint8_t page;
    int after;  // the commands of its page let through first
    Bytes reply;    // ReadShort, ReadGarbled

    // "read E0/30 #2 fails": with `occurrence`, which of the page's commands
    // met the fault; without it, the fault as the known differences name it
    // (a mend that reads a page once more does not rename them).
    std::string Name(bool occurrence = true) const {
        const std::string where =
            Hex2(opcode) + "/" + Hex2(page) + (occurrence ? " #" + std::to_string(after + 1) : "");
        switch (kind) {
        case None: return "none";
        case ReadFails: return "read " + where + " fails";
        case ReadShort: return "read " + where + " short";
        case ReadGarbled: return "read " + where + " garbled";
        case ReservationRefused: return "first reservation refused";
        case StopRefused: return "mode-off write " + where + " refused";
        case ConnectionReadFails: return "connection read " + where + " fails";
        }
        return "?";
    }
    void Arm(emu::ScannerEmulator& scanner) const {
        switch (kind) {
        case None: break;
        case ReadFails:
        case StopRefused:
        case ConnectionReadFails:
            scanner.Faults().CheckConditionOnPage(opcode, page, kHardwareFault, 1, after);
            break;
        case ReadShort:
        case ReadGarbled: scanner.Faults().ReplaceReplyOnPage(opcode, page, reply, 1, after); break;
        case ReservationRefused: scanner.Faults().CheckConditionOn(kReserveUnit, kHardwareFault, 1); break;
        }
    }
};

// A read as the wire carried it, and the reply it had.
struct Reply {
    Bytes cdb;
    Bytes data;
};

// What one run of a button left.
struct RunResult {
    bool pressed = false;  // the button was there and was pressed
    std::string opened;    // the template of the dialog it opened ("" none)
    Blocks before;
    Blocks after;
    std::vector<std::pair<std::string, Blocks>> afterStep;  // the step's button, the blocks after it
    std::vector<bool> stepClaims;  // per step: it said "Complete" or "Finished" (a box or a new text)
    std::string runningBefore;  // what ran before the press (the window's own modes)
    std::string running;
    bool reserved = false;
    std::vector<Bytes> unreserved;
    std::vector<WireCommand> connectionWire;  // up to the press
    std::vector<WireCommand> wire;            // from the press to the dialog's close
    std::vector<Reply> replies;               // the reads' replies from the press on
    std::vector<std::string> messages;        // the boxes shown from the press on
    std::multiset<Bytes> pollReads;           // what one status refresh of the window reads unreserved
};

bool IsRead(const WireCommand& c) {
    return c.direction == STI_DIRECTION_IN && !c.cdb.empty() && c.cdb[0] != kRequestSense && c.cdb[0] != kInquiry;
}
// A write that stops a mode (the maintenance mode's entry, written with
// its start bit clear, is none).
bool IsModeOff(const WireCommand& c) {
    return c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kOperationModePage && !c.dataOut.empty() &&
           (c.dataOut[0] & kModeStart) == 0 && (c.dataOut[0] & 0x3F) != kMaintenanceMode;
}

}  // namespace

class FaultSweep : public MainWindow {
protected:
    struct Difference {
        std::string key;     // "<code> <button> <dialog> | <fault> | <what>"
        std::string detail;  // bytes, step
    };

    // Presses `id` (on the main window or its sub-menu `where`) on a new
    // scanner of `code` with `fault` armed, drives what opens by its script.
    RunResult RunButton(int code, const std::string& where, UINT id, const Fault& fault, bool recordReplies) {
        RunResult result;
        RemoveScanners();
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(code);
        if (!profile) return result;
        // An OEM partner's product as its own driver shows it, opened under
        // every brand's lists.
        const sti::EmulatedDeviceOptions driver = DriverOf(*profile);
        WriteDorvik(driver.vendorDescription.empty() ? "" : "OEM=1\n");
        auto scanner = AddProfile(*profile, driver);
        if (!scanner) return result;
        EmulatedTime time(*scanner);
        m_time = &time;
        m_scanner = scanner.get();
        m_ticksLeft = kTicksPerRun;
        SweepMessages boxes;
        m_boxes = &boxes;
        std::vector<Reply> replies;
        bool recording = false;
        WireLog::Get().Clear();
        if (recordReplies)
            WireLog::Get().SetTamper([&](WireReply& reply) {
                if (!recording || reply.dataIn == nullptr || !IsRead(reply.command)) return;
                replies.push_back({reply.command.cdb,
                                   Bytes(reply.dataIn, reply.dataIn + reply.command.dataLength)});
            });
        if (fault.kind == Fault::ConnectionReadFails) fault.Arm(*scanner);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            if (dlg.m_scanner.valid != 1) {
                Close(t);
                return;
            }
            t.Pump();
            scanner->Faults().Clear();
            const std::size_t connection = WireLog::Get().Commands().size();
            const std::size_t unreserved = scanner->UnreservedCount();
            const std::size_t shown = boxes.shown.size();
            result.before = scanner->StoredBlocks();
            result.runningBefore = Running(*scanner);
            const auto script = [&](DialogTester& d) {
                if (Drained(d)) return;
                result.opened = TemplateOf(d);
                Drive(d, result, *scanner);
                // What the handler opens after this dialog closed.
                DialogTester::OnNextModal([this](DialogTester& next) { Nested(next); });
            };
            const auto press = [&](DialogTester& window) {
                if (!window.Exists(static_cast<int>(id)) || !window.Visible(static_cast<int>(id)) ||
                    !window.Enabled(static_cast<int>(id)))
                    return;
                result.pressed = true;
                if (fault.kind != Fault::ConnectionReadFails) fault.Arm(*scanner);
                recording = true;
                DialogTester::OnNextModal(script);
                window.Click(static_cast<int>(id));
                Drain();
            };
            if (where == "main") {
                press(t);
            } else {
                const UINT group = where == "adjust" ? IDC_BUTTON_ADJUSTGROUP : IDC_BUTTON_TESTGROUP;
                if (t.Visible(static_cast<int>(group)) && t.Enabled(static_cast<int>(group))) {
                    DialogTester::OnNextModal([&](DialogTester& menu) {
                        if (Drained(menu)) return;
                        press(menu);
                        if (menu.IsOpen()) menu.Click(IDCANCEL);
                    });
                    t.Click(static_cast<int>(group));
                    Drain();
                }
            }
            recording = false;
            scanner->Faults().Clear();
            result.after = scanner->StoredBlocks();
            result.running = Running(*scanner);
            result.reserved = scanner->ReservedBy().has_value();
            const std::size_t sent = scanner->UnreservedCount() - unreserved;
            const auto kept = scanner->UnreservedCommands();
            for (std::size_t i = kept.size() - std::min(sent, kept.size()); i < kept.size(); ++i)
                result.unreserved.push_back(kept[i]);
            const auto wire = WireLog::Get().Commands();
            result.connectionWire.assign(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(connection));
            result.wire.assign(wire.begin() + static_cast<std::ptrdiff_t>(connection), wire.end());
            result.messages.assign(boxes.shown.begin() + static_cast<std::ptrdiff_t>(shown), boxes.shown.end());
            // The window's status refresh is its poll: it reads the status
            // (and, asked to, the counters) without a reservation at every
            // tick, and after a failed command as well.
            if (recordReplies && dlg.m_scanner.valid == 1) {
                const std::size_t beforeRefresh = scanner->UnreservedCount();
                dlg.RefreshScannerStatus(1);
                const std::size_t polled = scanner->UnreservedCount() - beforeRefresh;
                const auto all = scanner->UnreservedCommands();
                for (std::size_t i = all.size() - std::min(polled, all.size()); i < all.size(); ++i)
                    result.pollReads.insert(all[i]);
            }
            if (dlg.m_scanner.valid == 1 || t.IsOpen()) Close(t);
        });
        WireLog::Get().SetTamper(nullptr);
        result.replies = std::move(replies);
        // A dialog its script could not close (a run that never ends within
        // the run's time) is a difference too.
        for (const std::string& problem : DialogTester::TakeProblems())
            Report({std::to_string(code) + " " + std::to_string(id) + " " +
                        (result.opened.empty() ? "-" : result.opened) + " | " + fault.Name(false) + " | dialog: " +
                        problem,
                    fault.Name()});
        m_time = nullptr;
        m_boxes = nullptr;
        m_scanner = nullptr;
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
            Drive(d, ignored, *m_scanner);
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

    void Drive(DialogTester& d, RunResult& result, emu::ScannerEmulator& scanner) {
        const auto row = kScripts.find(result.opened);
        const Steps& script = row == kScripts.end() ? kClose : row->second;
        if (const auto files = kFiles.find(result.opened); files != kFiles.end())
            for (const std::string& file : files->second) m_boxes->files.push_back((Dir().path() / file).string());
        for (const Step& step : script) {
            if (!d.IsOpen()) break;
            if (*step.button == 0) {
                const std::map<int, std::string> textsBefore = ControlTexts(d);
                const std::size_t boxesBefore = m_boxes->shown.size();
                for (int i = 0; i < step.ticks && d.IsOpen(); ++i)
                    if (!Tick(d)) break;
                result.afterStep.emplace_back("(its timers)", scanner.StoredBlocks());
                result.stepClaims.push_back(SaidDone(d, textsBefore, boxesBefore));
                continue;
            }
            const std::optional<int> button = ButtonOf(d, step.button);
            if (!button || !d.Enabled(*button)) {
                result.afterStep.emplace_back(std::string(step.button) + " (not there)", scanner.StoredBlocks());
                result.stepClaims.push_back(false);
                continue;
            }
            const std::map<int, std::string> textsBefore = ControlTexts(d);
            const std::size_t boxesBefore = m_boxes->shown.size();
            DialogTester::OnNextModal([this](DialogTester& nested) { Nested(nested); });
            d.Click(*button);
            Drain();
            for (int i = 0; i < step.ticks && d.IsOpen(); ++i)
                if (!Tick(d)) break;
            result.afterStep.emplace_back(step.button, scanner.StoredBlocks());
            result.stepClaims.push_back(SaidDone(d, textsBefore, boxesBefore));
        }
        // A dialog busy with a run closes when the run has ended.
        for (int i = 0; i < 120 && d.IsOpen(); ++i) {
            if (d.Click(IDCANCEL) || d.Click(IDOK)) continue;
            if (!Tick(d) && !d.PressEscape()) d.CloseBox();
        }
    }

    // The faults of a button's fault-free run.
    static std::vector<Fault> FaultsOf(const RunResult& clean, bool reads) {
        std::vector<Fault> faults;
        std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<const Reply*>> byPage;
        for (const Reply& r : clean.replies) byPage[{r.cdb[0], r.cdb.size() > 2 ? r.cdb[2] : std::uint8_t{0}}].push_back(&r);
        if (!reads) byPage.clear();
        for (const auto& [page, list] : byPage) {
            std::set<int> occurrences = {0};
            if (list.size() > 1) occurrences.insert(1);
            if (list.size() > 2) occurrences.insert(static_cast<int>(list.size() / 2));
            for (int n : occurrences) {
                const Bytes& data = list[static_cast<std::size_t>(n)]->data;
                Fault f{Fault::ReadFails, page.first, page.second, n};
                faults.push_back(f);
                if (!data.empty()) {
                    f.kind = Fault::ReadShort;
                    f.reply.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2));
                    faults.push_back(f);
                    f.kind = Fault::ReadGarbled;
                    f.reply.assign(data.size(), 0xFF);
                    faults.push_back(f);
                }
            }
        }
        faults.push_back({Fault::ReservationRefused});
        int modeWrites = 0;
        for (const WireCommand& c : clean.wire) {
            if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == kOperationModePage) {
                if (IsModeOff(c)) faults.push_back({Fault::StopRefused, kVendorWrite, kOperationModePage, modeWrites});
                ++modeWrites;
            }
        }
        return faults;
    }

    // The adjustment page as the scanner reported it in the fault-free run
    // (its first read), zero-filled to `size` as the scanner keeps it.
    static std::optional<Bytes> ReportedAdjustPage(const RunResult& clean, std::size_t size) {
        for (const Reply& r : clean.replies)
            if (r.cdb.size() > 2 && r.cdb[0] == kVendorRead && r.cdb[2] == kAdjustValuesPage) {
                Bytes page = r.data;
                page.resize(std::max(size, page.size()), 0);
                return page;
            }
        return std::nullopt;
    }

    // How a run differs from what the rule allows, judged against the
    // fault-free run.
    static std::vector<Difference> Judge(const std::string& prefix, const Fault& fault, const RunResult& run,
                                         const RunResult& clean, bool mayChange) {
        std::vector<Difference> found;
        const std::string head = prefix + " | " + fault.Name(false) + " | ";
        const std::string met = fault.kind == Fault::None ? "" : "(" + fault.Name() + ") ";
        std::set<std::string> names;
        for (const auto& [name, bytes] : run.before) names.insert(name);
        for (const auto& [name, bytes] : run.after) names.insert(name);
        const auto get = [](const Blocks& blocks, const std::string& name) -> std::optional<Bytes> {
            const auto it = blocks.find(name);
            if (it == blocks.end()) return std::nullopt;
            return it->second;
        };
        for (const std::string& name : names) {
            const auto before = get(run.before, name);
            const auto after = get(run.after, name);
            if (before == after) continue;
            const auto cleanBefore = get(clean.before, name);
            const auto cleanAfter = get(clean.after, name);
            const bool cleanChanged = cleanBefore != cleanAfter;
            if (mayChange && cleanChanged && after == cleanAfter) continue;
            if (cleanChanged && kCountedByTheScanner.contains(name)) continue;
            // A block the scanner held only as its defaults, written back
            // by a fault-free OK: what it read, as far as the emulator tells.
            if (&run == &clean && !before) continue;
            // An adjustment page never stored, written back as the scanner
            // reported it (the fault-free run's first read of it): unchanged.
            if (!before && after && name == "adjust" && *after == ReportedAdjustPage(clean, after->size())) continue;
            std::string step = "?";
            for (const auto& [button, blocks] : run.afterStep)
                if (get(blocks, name) != before) {
                    step = button;
                    break;
                }
            found.push_back({head + "block " + name,
                             met + "after step " + step + ": " + (before ? Hex(*before) : "none") + " -> " +
                                 (after ? Hex(*after) : "none") +
                                 (cleanChanged ? " (a fault-free run leaves " + (cleanAfter ? Hex(*cleanAfter) : "none") + ")"
                                               : " (a fault-free run leaves it)")});
        }
        // "Complete" and "Finished" only where the step's writes all landed:
        // every block the fault-free step changed holds what it wrote.
        for (std::size_t i = 0; &run != &clean && i < run.stepClaims.size() && i < clean.afterStep.size(); ++i) {
            if (!run.stepClaims[i] || i >= run.afterStep.size() || run.afterStep[i].first != clean.afterStep[i].first)
                continue;
            const Blocks& cleanBefore = i == 0 ? clean.before : clean.afterStep[i - 1].second;
            const Blocks& cleanAfter = clean.afterStep[i].second;
            std::set<std::string> stepNames;
            for (const auto& [name, bytes] : cleanBefore) stepNames.insert(name);
            for (const auto& [name, bytes] : cleanAfter) stepNames.insert(name);
            for (const std::string& name : stepNames) {
                if (kCountedByTheScanner.contains(name)) continue;
                const auto wrote = get(cleanAfter, name);
                if (get(cleanBefore, name) == wrote || get(run.afterStep[i].second, name) == wrote) continue;
                found.push_back({head + "said done, block " + name + " not written",
                                 met + "after step " + run.afterStep[i].first});
            }
        }
        if (run.running != run.runningBefore)
            found.push_back({head + "left running", met + run.runningBefore + " -> " + run.running});
        if (run.reserved) found.push_back({head + "left reserved", met});
        // The reads a fault-free run sends without a reservation are the
        // window's own; what comes unreserved beside them follows a fault.
        std::multiset<Bytes> expected(clean.unreserved.begin(), clean.unreserved.end());
        std::string cdbs;
        for (const Bytes& cdb : run.unreserved) {
            if (clean.pollReads.contains(cdb)) continue;
            const auto it = expected.find(cdb);
            if (it != expected.end()) expected.erase(it);
            else cdbs += "[" + Hex(cdb) + "] ";
        }
        if (!cdbs.empty()) found.push_back({head + "sent unreserved", met + cdbs});
        return found;
    }

    // Sweeps every button of `code`'s scanner.
    void SweepModel(int code) {
        SCOPED_TRACE("model " + std::to_string(code));
        // The buttons there are, on the window and its sub-menus.
        std::vector<std::pair<std::string, UINT>> buttons;
        DiscoverButtons(code, buttons);
        EXPECT_FALSE(buttons.empty());
        const std::set<UINT> only = OnlyButtons();
        for (const auto& [where, id] : buttons) {
            if (kNotSwept.contains(id)) continue;
            if (!only.empty() && !only.contains(id)) continue;
            if (std::getenv("HF_SWEEP_TRACE")) std::cout << "[sweep] pressing " << code << " " << id << std::endl;
            const RunResult clean = RunButton(code, where, id, {}, true);
            if (!clean.pressed) continue;
            const std::string prefix = std::to_string(code) + " " + std::to_string(id) + " " +
                                       (clean.opened.empty() ? "-" : clean.opened);
            ++m_buttonsSwept;
            const auto script = kScripts.find(clean.opened);
            // The action of a dialog closed with only OK or Close changes
            // nothing unless the fault-free run changes it: OK writes what
            // was shown, which must be what was read.
            bool onlyCloses = !clean.opened.empty();
            if (onlyCloses && script != kScripts.end())
                for (const Step& s : script->second)
                    onlyCloses = onlyCloses && (std::string(s.button) == "OK" || std::string(s.button) == "Close");
            for (Difference& d : Judge(prefix, {}, clean, clean, !onlyCloses)) Report(d);
            // HF_SWEEP_ALL_READS=1 arms the reads' faults on every family (a
            // long run, for a look beyond the families chosen).
            const bool allReads = std::getenv("HF_SWEEP_ALL_READS") != nullptr;
            std::vector<Fault> faults = FaultsOf(clean, allReads || kReadFaults.contains(code));
            const bool writes = std::any_of(clean.wire.begin(), clean.wire.end(), [](const WireCommand& c) {
                return c.direction == STI_DIRECTION_OUT &&
                       !(c.cdb.size() > 2 && c.cdb[2] == kOperationModePage && !c.dataOut.empty() &&
                         (c.dataOut[0] & 0x3F) == kMaintenanceMode);
            });
            // The reads at connection, each failing once.
            std::set<std::pair<std::uint8_t, std::uint8_t>> connectionPages;
            for (const WireCommand& c : clean.connectionWire)
                if (IsRead(c) && c.cdb.size() > 2) connectionPages.insert({c.cdb[0], c.cdb[2]});
            if (kConnectionFaults.contains(code) && writes)
                for (const auto& [op, page] : connectionPages)
                    faults.push_back({Fault::ConnectionReadFails, op, page});
            for (const Fault& fault : faults) {
                const RunResult run = RunButton(code, where, id, fault, false);
                ++m_runs;
                if (!run.pressed) continue;
                for (Difference& d : Judge(prefix, fault, run, clean, true)) Report(d);
            }
        }
    }

    void DiscoverButtons(int code, std::vector<std::pair<std::string, UINT>>& buttons) {
        RemoveScanners();
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(code);
        ASSERT_NE(profile, nullptr);
        const sti::EmulatedDeviceOptions driver = DriverOf(*profile);
        WriteDorvik(driver.vendorDescription.empty() ? "" : "OEM=1\n");
        auto scanner = AddProfile(*profile, driver);
        ASSERT_NE(scanner, nullptr);
        SweepMessages boxes;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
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
        });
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
    // be a known one, and every known one of those codes found.
    void SweepAndCompare(const std::vector<int>& codes) {
        for (int code : codes) SweepModel(code);
        const std::set<UINT> only = OnlyButtons();
        std::set<std::string> known;
        std::set<std::string> kept;
        for (const KeptGroup& group : kKept) kept.insert(group.rows.begin(), group.rows.end());
        for (const std::string& row : kept) {
            std::stringstream in(row);
            int code = 0;
            UINT button = 0;
            in >> code >> button;
            if (!only.empty() && !only.contains(button)) continue;
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) known.insert(row);
        }
        for (const std::string& key : m_found)
            if (!known.contains(key)) ADD_FAILURE() << "a difference: " << key;
        for (const std::string& key : known)
            if (!m_found.contains(key)) ADD_FAILURE() << "a kept difference no longer occurs: " << key;
        std::cout << "[sweep] " << m_buttonsSwept << " buttons, " << m_runs << " runs with a fault\n";
        EXPECT_GT(m_buttonsSwept, 0);
    }

    // The seconds a run's dialogs may let pass on the scanner's clock: a
    // shading run and its checks take less, the long memory test more.
    static constexpr int kTicksPerRun = 320;
    int m_ticksLeft = 0;
    EmulatedTime* m_time = nullptr;
    emu::ScannerEmulator* m_scanner = nullptr;
    bool m_draining = false;
    SweepMessages* m_boxes = nullptr;
    std::set<std::string> m_found;
    int m_buttonsSwept = 0;
    int m_runs = 0;
};

// One test per family, so that the shards spread them (a shard takes every
// fourth); the families swept with the reads' faults come first, so that
// each shard gets its share of them.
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
