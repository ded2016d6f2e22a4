// The CIS Black Level and CIS LED Level buttons of the main window, against
// a scanner holding a distinct byte in every slot of its gain and LED page:
// every write a measurement makes, whole, on each layout the LED write
// knows (45 and 46: one front and one back byte in a 12-byte page; the
// others: eight level bytes), and a page read at opening that fails or
// comes short, which must leave the scanner's page as it was.
#include <cstdio>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "dialogs/adjust/AdjustResource.h"
#include "emulator/DeviceRuntime.h"

namespace adjust_led_levels_test {
namespace {

using adjust_window::Click;
using Bytes = std::vector<BYTE>;

// Beside the levels a dialog edits, the 12-byte page of 45 and 46 holds
// bytes no level dialog edits, which every write must carry back.
const Bytes kHeldPage = {0x51, 0x62, 0x73, 0x84, 0x95, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C};

std::string Hex(const Bytes& bytes) {
    std::string text;
    char part[4];
    for (BYTE b : bytes) {
        std::snprintf(part, sizeof(part), "%02X ", b);
        text += part;
    }
    return text;
}

// A vendor write as it goes out: "command block | data".
std::string VendorWrite(BYTE page, const Bytes& data) {
    return Hex({0xE1, 0x00, page, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(data.size()), 0x00}) + "| " +
           Hex(data);
}

// The held page, its first `length` bytes, with `changes` (byte, value).
Bytes Held(std::size_t length, std::initializer_list<std::pair<int, BYTE>> changes = {}) {
    Bytes page(kHeldPage.begin(), kHeldPage.begin() + static_cast<std::ptrdiff_t>(length));
    for (const auto& [at, value] : changes) page[static_cast<std::size_t>(at)] = value;
    return page;
}

std::string LevelPage(const Bytes& data) { return VendorWrite(0x44, data); }
std::string Mode(BYTE first, BYTE second) { return VendorWrite(0x45, {first, second}); }
const std::string kMaintenance = Mode(0x05, 0x00);

}  // namespace

class AdjustLedLevels : public MainWindow {
protected:
    // The window's only scanner: `model`, holding the page above. 46 runs
    // on the pages of 45.
    void Attach(int model) {
        RemoveScanners();
        emu::ModelProfile profile = model == 46 ? ProfileAs(46, 45) : *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"gains", kHeldPage});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
    }
    // Clicks `button` with `dialog` driving what opens; the vendor writes
    // from the click to the end of the handler. `arm` sets the scanner's
    // faults once the window is connected.
    std::vector<std::string> ClickButton(UINT button, const DialogTester::Script& dialog,
                                         const std::function<void()>& arm = {}) {
        std::vector<std::string> writes;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            if (arm) arm();
            DialogTester::OnNextModal(dialog);
            WireLog::Get().Clear();
            Click(dlg, button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            scanner->Faults().Clear();
            for (const WireCommand& w : WireLog::Get().Commands())
                if (!w.cdb.empty() && w.cdb[0] == 0xE1) writes.push_back(Hex(w.cdb) + "| " + Hex(w.dataOut));
            Close(t);
        });
        return writes;
    }
    bool Measuring() {
        bool measuring = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { measuring = r.modes.LevelMeasuring(); });
        return measuring;
    }
    Bytes StoredPage() const { return scanner->StoredBlock("gains").value_or(Bytes{}); }

    std::shared_ptr<emu::ScannerEmulator> scanner;
};

// START, one spin during the measurement, STOP and Close. The writes: the
// maintenance mode of the page read as the dialog opens; at START the
// maintenance mode, the page and the measurement's start; the spin's page;
// the black level dialog's store as STOP takes the focus from its front
// edit; the measurement's stop. On 45 and 46 the black level shares the
// red pair's bytes (0 and 4) and the write carries that pair as read; on
// the others the black offsets are bytes 6 and 7, and where the back
// offset follows the front one, byte 7 goes out as byte 6.
TEST_F(AdjustLedLevels, EveryWriteOfAMeasurementHeldWholeAndTheRestOfThePageKept) {
    struct Case {
        const char* name;
        int model;
        UINT button;
        int spin;
        int delta;
        std::vector<std::string> writes;
        Bytes stored;  // the scanner's page afterwards, whole
        const char* shot;  // "": none
    };
    const std::string startBlack = Mode(0x86, 0xFF), stopBlack = Mode(0x06, 0xFF);
    const std::string startRed = Mode(0x86, 0x01), stopRed = Mode(0x06, 0x01);
    const Case cases[] = {
        {"black 45", 45, IDC_BUTTON_BLCKPEAK, IDC_SPIN_FORWARD, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(12)), startBlack, kMaintenance, LevelPage(Held(12)),
          kMaintenance, LevelPage(Held(12)), stopBlack},
         kHeldPage, ""},
        {"black 46", 46, IDC_BUTTON_BLCKPEAK, IDC_SPIN_BACK, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(12)), startBlack, kMaintenance, LevelPage(Held(12)),
          kMaintenance, LevelPage(Held(12)), stopBlack},
         kHeldPage, "adjust_led_levels_black_m46.png"},
        {"black 5", 5, IDC_BUTTON_BLCKPEAK, IDC_SPIN_BACK, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(8)), startBlack, kMaintenance,
          LevelPage(Held(8, {{7, 0xC9}})), kMaintenance, LevelPage(Held(8, {{7, 0xC9}})), stopBlack},
         Held(12, {{7, 0xC9}}), ""},
        {"black 8", 8, IDC_BUTTON_BLCKPEAK, IDC_SPIN_FORWARD, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(8, {{7, 0xB7}})), startBlack, kMaintenance,
          LevelPage(Held(8, {{6, 0xB8}, {7, 0xB8}})), kMaintenance, LevelPage(Held(8, {{6, 0xB8}, {7, 0xB8}})),
          stopBlack},
         Held(12, {{6, 0xB8}, {7, 0xB8}}), ""},
        // A 12-byte page of which the levels are the first eight.
        {"black 62", 62, IDC_BUTTON_BLCKPEAK, IDC_SPIN_FORWARD, -1,
         {kMaintenance, kMaintenance, LevelPage(Held(8, {{7, 0xB7}})), startBlack, kMaintenance,
          LevelPage(Held(8, {{6, 0xB6}, {7, 0xB6}})), kMaintenance, LevelPage(Held(8, {{6, 0xB6}, {7, 0xB6}})),
          stopBlack},
         Held(12, {{6, 0xB6}, {7, 0xB6}}), ""},
        // Red, colour code 1: bytes 0 and 4 on 45 and 46, 0 and 1 on the
        // others.
        {"LED 45", 45, IDC_BUTTON_LEDPEAK, IDC_SPIN_BACK, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(12)), startRed, kMaintenance,
          LevelPage(Held(12, {{4, 0x96}})), stopRed},
         Held(12, {{4, 0x96}}), ""},
        {"LED 46", 46, IDC_BUTTON_LEDPEAK, IDC_SPIN_FORWARD, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(12)), startRed, kMaintenance,
          LevelPage(Held(12, {{0, 0x52}})), stopRed},
         Held(12, {{0, 0x52}}), "adjust_led_levels_led_m46.png"},
        {"LED 5", 5, IDC_BUTTON_LEDPEAK, IDC_SPIN_BACK, 1,
         {kMaintenance, kMaintenance, LevelPage(Held(8)), startRed, kMaintenance, LevelPage(Held(8, {{1, 0x63}})),
          stopRed},
         Held(12, {{1, 0x63}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        const auto writes = ClickButton(c.button, [&](DialogTester& d) {
            ASSERT_TRUE(d.Click(IDC_BUTTON_START));
            EXPECT_TRUE(Measuring());
            ASSERT_TRUE(d.Spin(c.spin, c.delta));
            if (*c.shot != '\0') {
                EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / c.shot).string()));
            }
            ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
            EXPECT_FALSE(Measuring());
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(StoredPage(), c.stored);
    }
}

// The page read as the dialog opens fails, answers fewer bytes than the
// page holds, or answers 0xFF in every byte (no page the scanner holds: a
// garbled reply, which the dialog says it cannot use): the levels beside
// the edited ones are not known, so START stays disabled and no level is
// written; the scanner keeps its page.
TEST_F(AdjustLedLevels, APageNotReadWholeAtOpeningIsNeverWritten) {
    struct Case {
        const char* name;
        int model;
        UINT button;
        Bytes reply;  // empty: the read fails with CHECK CONDITION
        const char* said = "";  // a part of the message the dialog shows itself ("": none checked)
    };
    const char* unusable = "values it cannot hold";
    const Case cases[] = {
        {"black 45, short", 45, IDC_BUTTON_BLCKPEAK, Held(8)},
        {"LED 46, short", 46, IDC_BUTTON_LEDPEAK, Held(6)},
        {"black 45, failed", 45, IDC_BUTTON_BLCKPEAK, {}},
        {"LED 5, failed", 5, IDC_BUTTON_LEDPEAK, {}},
        {"black 8, short", 8, IDC_BUTTON_BLCKPEAK, Held(7)},
        {"LED 1, garbled", 1, IDC_BUTTON_LEDPEAK, Bytes(8, 0xFF), unusable},
        {"LED 45, garbled", 45, IDC_BUTTON_LEDPEAK, Bytes(12, 0xFF), unusable},
        {"black 3, garbled", 3, IDC_BUTTON_BLCKPEAK, Bytes(8, 0xFF), unusable},
        {"black 46, garbled", 46, IDC_BUTTON_BLCKPEAK, Bytes(12, 0xFF), unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        messages->AllowAny(IDOK);
        bool startEnabled = true;
        const auto writes = ClickButton(
            c.button,
            [&](DialogTester& d) {
                scanner->Faults().Clear();
                startEnabled = d.Enabled(IDC_BUTTON_START);
                d.Click(IDC_BUTTON_START);
                EXPECT_FALSE(Measuring());
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            [&] {
                if (c.reply.empty())
                    scanner->Faults().CheckConditionOnPage(0xE0, 0x43, emu::SenseData{0x04, 0x44, 0x00});
                else
                    scanner->Faults().ReplaceReplyOnPage(0xE0, 0x43, c.reply);
            });
        EXPECT_FALSE(startEnabled);
        EXPECT_EQ(writes, std::vector<std::string>{kMaintenance});
        EXPECT_EQ(StoredPage(), kHeldPage);
        if (*c.said != '\0') {
            ASSERT_FALSE(messages->shown().empty());
            EXPECT_NE(messages->shown().back().text.find(c.said), std::string::npos)
                << messages->shown().back().text;
        }
    }
}

// The measurement's stop refused: the refusal gave the reservation back, so
// the stop goes out once more with the scanner reserved again, and the
// scanner is released after. Refused twice, the dialog stays measuring with
// STOP enabled and Close disabled and says the scanner may still be
// running; STOP then ends the measurement. The commands from STOP's click
// on: RESERVE (16), RELEASE (17) and the operation-mode writes (the black
// level dialog stores its levels first, in maintenance mode, as STOP's
// first click takes the focus from its edit).
TEST_F(AdjustLedLevels, ARefusedStopIsSentAgainReservedAndTwiceKeepsTheDialogRunning) {
    struct Case {
        const char* name;
        int model;
        UINT button;
        int before;    // mode writes STOP sends before its stop
        int refusals;  // of the stop, from its first on
        std::vector<std::string> sent;  // from STOP's first click
    };
    const std::string reserve = "16", release = "17";
    const std::string stopBlack = "45 06 FF", stopRed = "45 06 01", maintenance = "45 05 00";
    const Case cases[] = {
        {"black 5, once", 5, IDC_BUTTON_BLCKPEAK, 1, 1,
         {maintenance, reserve, stopBlack, release, reserve, stopBlack, release}},
        {"black 45, twice", 45, IDC_BUTTON_BLCKPEAK, 1, 2,
         {maintenance, reserve, stopBlack, release, reserve, stopBlack, release, reserve, stopBlack, release}},
        {"LED 1, once", 1, IDC_BUTTON_LEDPEAK, 0, 1, {reserve, stopRed, release, reserve, stopRed, release}},
        {"LED 8, twice", 8, IDC_BUTTON_LEDPEAK, 0, 2,
         {reserve, stopRed, release, reserve, stopRed, release, reserve, stopRed, release}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        std::vector<std::string> sent;
        ClickButton(c.button, [&](DialogTester& d) {
            ASSERT_TRUE(d.Click(IDC_BUTTON_START));
            ASSERT_TRUE(Measuring());
            scanner->Faults().CheckConditionOnPage(0xE1, 0x45, emu::SenseData{0x04, 0x44, 0x00}, c.refusals,
                                                   c.before);
            WireLog::Get().Clear();
            if (c.refusals > 1) messages->Expect("may still be running");
            ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
            EXPECT_EQ(messages->pending(), 0u);
            if (c.refusals > 1) {
                EXPECT_TRUE(Measuring());
                EXPECT_TRUE(d.Enabled(IDC_BUTTON_STOP));
                EXPECT_FALSE(d.Enabled(IDC_BUTTON_START));
                EXPECT_FALSE(d.Enabled(IDCANCEL));
                EXPECT_TRUE(d.SaveScreenshot(
                    (TestOutputDir() / ("adjust_led_levels_stop_refused_m" + std::to_string(c.model) + ".png"))
                        .string()));
                ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
            }
            EXPECT_FALSE(Measuring());
            EXPECT_TRUE(d.Enabled(IDC_BUTTON_START));
            EXPECT_FALSE(d.Enabled(IDC_BUTTON_STOP));
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            for (const WireCommand& w : WireLog::Get().Commands()) {
                if (w.cdb.empty()) continue;
                if (w.cdb[0] == 0x16 || w.cdb[0] == 0x17) sent.push_back(Hex({w.cdb[0]}).substr(0, 2));
                if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x45)
                    sent.push_back(Hex({w.cdb[2]}) + Hex(w.dataOut).substr(0, 5));
            }
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(sent, c.sent);
    }
}

// A colour chosen during the LED measurement ends the old colour's
// measurement first, reserved as STOP ends it. Its stop refused once goes
// out again and the new colour is measured; refused twice, the scanner may
// still measure the old colour: the dialog stays on it, measuring, and
// says so, and starts no other.
TEST_F(AdjustLedLevels, AColourChosenWhoseStopIsRefusedTwiceKeepsTheOldColour) {
    struct Case {
        int model;
        int refusals;
        int measured;           // the colour code measured afterwards
        const char* shown;      // the colour the list shows afterwards
        std::size_t messages;   // shown by the choice
        std::vector<std::string> sent;  // by the choice: RESERVE (16), RELEASE (17), mode writes
    };
    const std::string reserve = "16", release = "17", stopRed = "45 06 01";
    const std::vector<std::string> refusedTwice = {reserve, stopRed, release, reserve, stopRed, release};
    const Case cases[] = {
        // The stop sent again, the green levels read in maintenance mode,
        // maintenance mode, and green's measurement.
        {5, 1, 2, "Green", 0,
         {reserve, stopRed, release, reserve, stopRed, release, "45 05 00", "45 05 00", "45 86 02"}},
        {45, 2, 1, "Red", 1, refusedTwice},
        {8, 2, 1, "Red", 1, refusedTwice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        messages->AllowAny(IDOK);
        ClickButton(IDC_BUTTON_LEDPEAK, [&](DialogTester& d) {
            ASSERT_TRUE(d.Click(IDC_BUTTON_START));
            ASSERT_TRUE(Measuring());
            scanner->Faults().CheckConditionOnPage(0xE1, 0x45, emu::SenseData{0x04, 0x44, 0x00}, c.refusals, 0);
            const std::size_t before = messages->shown().size();
            WireLog::Get().Clear();
            ASSERT_TRUE(d.Choose(IDC_COMBO_LED, "Green"));
            std::vector<std::string> sent;
            for (const WireCommand& w : WireLog::Get().Commands()) {
                if (w.cdb.empty()) continue;
                if (w.cdb[0] == 0x16 || w.cdb[0] == 0x17) sent.push_back(Hex({w.cdb[0]}).substr(0, 2));
                if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x45)
                    sent.push_back(Hex({w.cdb[2]}) + Hex(w.dataOut).substr(0, 5));
            }
            EXPECT_EQ(sent, c.sent);
            ASSERT_EQ(messages->shown().size(), before + c.messages);
            if (c.messages > 0) {
                EXPECT_NE(messages->shown().back().text.find("may still be running"), std::string::npos);
            }
            EXPECT_TRUE(Measuring());
            int parameter = -1;
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { parameter = r.modes.LevelParameter(); });
            EXPECT_EQ(parameter, c.measured);
            EXPECT_EQ(d.Text(IDC_COMBO_LED), c.shown);
            EXPECT_TRUE(d.Enabled(IDC_BUTTON_STOP));
            EXPECT_FALSE(d.Enabled(IDCANCEL));
            ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
            EXPECT_FALSE(Measuring());
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
    }
}

}  // namespace adjust_led_levels_test
