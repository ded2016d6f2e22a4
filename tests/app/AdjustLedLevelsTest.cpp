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

// The page read as the dialog opens fails, or answers fewer bytes than the
// page holds: the levels beside the edited ones are not known, so START
// stays disabled and no level is written; the scanner keeps its page.
TEST_F(AdjustLedLevels, APageNotReadWholeAtOpeningIsNeverWritten) {
    struct Case {
        const char* name;
        int model;
        UINT button;
        Bytes reply;  // empty: the read fails with CHECK CONDITION
    };
    const Case cases[] = {
        {"black 45, short", 45, IDC_BUTTON_BLCKPEAK, Held(8)},
        {"LED 46, short", 46, IDC_BUTTON_LEDPEAK, Held(6)},
        {"black 45, failed", 45, IDC_BUTTON_BLCKPEAK, {}},
        {"LED 5, failed", 5, IDC_BUTTON_LEDPEAK, {}},
        {"black 8, short", 8, IDC_BUTTON_BLCKPEAK, Held(7)},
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
    }
}

}  // namespace adjust_led_levels_test
