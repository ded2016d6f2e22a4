// The gain and level buttons of the main window on emulated scanners of
// each kind: which dialog each model gets, the measurement run from it, a
// gain page that cannot be read, and the status poll restarted after every
// dialog. (The models whose buttons run the start/stop tests instead:
// TestStartStopTest.cpp.)
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "dialogs/adjust/AdjustResource.h"
#include "emulator/DeviceRuntime.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace adjust_levels_test {
namespace {

using adjust_window::Click;

constexpr UINT kMarkedPollMs = 777;

}  // namespace

class AdjustLevels : public MainWindow {
protected:
    bool Measuring() {
        bool measuring = false;
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { measuring = r.modes.LevelMeasuring(); });
        return measuring;
    }
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(AdjustLevels, EachModelGetsItsDialogAndThePollFollowsIt) {
    struct Case {
        int model;
        UINT button;
        const char* title;  // "": the button does nothing yet
        const char* shot;   // the picture of the dialog while it measures, or ""
    };
    const Case cases[] = {
        {22, IDC_BUTTON_CISLEVEL, "CCD Level", "adjust_levels_ccd.png"},
        {37, IDC_BUTTON_CISLEVEL, "CCD Level", ""},
        {17, IDC_BUTTON_CISLEVEL, "CIS Level", "adjust_levels_cis.png"},
        {5, IDC_BUTTON_BLCKPEAK, "CIS Black Level", "adjust_levels_black.png"},
        {62, IDC_BUTTON_BLCKPEAK, "CIS Black Level", ""},
        {5, IDC_BUTTON_LEDPEAK, "CIS LED Level", "adjust_levels_led.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " button " + std::to_string(c.button));
        RemoveScanners();
        scanner = AddProfile(c.model);
        ASSERT_TRUE(scanner);
        const bool opens = *c.title != '\0';
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.modelCode, c.model);
            t.Pump();
            dlg.KillPollTimer(dlg.m_nTimerId);
            dlg.m_nTimerId = dlg.SetPollTimer(static_cast<int>(kPollTimerId), kMarkedPollMs);
            if (opens) {
                DialogTester::OnNextModal([&](DialogTester& d) {
                    EXPECT_EQ(d.Title(), c.title);
                    // The window's poll stays stopped while the dialog is open.
                    EXPECT_FALSE(t.IsTimerSet(kPollTimerId));
                    ASSERT_TRUE(d.Click(IDC_BUTTON_START));
                    EXPECT_TRUE(Measuring());
                    EXPECT_TRUE(d.FireTimer(1));
                    if (*c.shot != '\0') {
                        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / c.shot).string()));
                    }
                    ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
                    EXPECT_FALSE(Measuring());
                    EXPECT_TRUE(d.Click(IDCANCEL));
                });
            }
            Click(dlg, c.button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), opens ? kPollRestartAtOnceMs : kMarkedPollMs);
            Close(t);
        });
    }
}

TEST_F(AdjustLevels, GainsThatCannotBeReadOpenNoDialog) {
    scanner = AddProfile(17);
    ASSERT_TRUE(scanner);
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        t.Pump();
        messages->AllowAny(IDOK);
        scanner->Faults().CheckConditionOnPage(0xE0, 0x43, emu::SenseData{0x04, 0x44, 0x00});
        Click(dlg, IDC_BUTTON_CISLEVEL);
        scanner->Faults().Clear();
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
        Close(t);
    });
}

// The gain page as a scanner holds it in these tests: a distinct byte in
// every slot, so that a slot written from another, or zeroed, shows. Beside
// the gains it holds bytes no gain dialog edits (the 600-dpi gains, the LED
// levels), which every gain write must carry back as they were.
const std::vector<BYTE> kHeldGainPage = {0x51, 0x62, 0x73, 0x84, 0x95, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C};

class AdjustLevelsWrites : public AdjustLevels {
protected:
    using Bytes = std::vector<BYTE>;
    // One gain write as it went out: "command block | data", in hex.
    using GainWrite = std::string;
    static std::string Hex(const Bytes& bytes) {
        std::string text;
        char part[4];
        for (BYTE b : bytes) {
            std::snprintf(part, sizeof(part), "%02X ", b);
            text += part;
        }
        return text;
    }
    static GainWrite Write(const Bytes& data) {
        return Hex({0xE1, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(data.size()), 0x00}) + "| " +
               Hex(data);
    }
    // The held page, its first `length` bytes, with `changes` (byte, value).
    static Bytes Held(std::size_t length, std::initializer_list<std::pair<int, BYTE>> changes = {}) {
        Bytes page(kHeldGainPage.begin(), kHeldGainPage.begin() + static_cast<std::ptrdiff_t>(length));
        for (const auto& [at, value] : changes) page[static_cast<std::size_t>(at)] = value;
        return page;
    }
    void Attach(int model) {
        RemoveScanners();
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"gains", kHeldGainPage});
        scanner = AddProfile(profile, DriverOf(profile));
        ASSERT_TRUE(scanner);
    }
    // Clicks the level button with `dialog` driving what opens; the gain
    // writes from the click to the end of the handler.
    std::vector<GainWrite> ClickLevel(const DialogTester::Script& dialog) {
        std::vector<GainWrite> writes;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            DialogTester::OnNextModal(dialog);
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_CISLEVEL);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            scanner->Faults().Clear();
            for (const WireCommand& w : WireLog::Get().Commands())
                if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x44)
                    writes.push_back(Hex(w.cdb) + "| " + Hex(w.dataOut));
            Close(t);
        });
        return writes;
    }
    // The page the scanner holds after the test, whole.
    Bytes StoredPage() const { return scanner->StoredBlock("gains").value_or(Bytes{}); }
};

// Whatever the gain dialog returns, the window then writes the gains the
// object holds: after a Close with nothing changed, the page as the scanner
// held it, every byte the dialogs do not edit included, in the length of
// the model's write (the six gains, the pair in 12 bytes, the pair in 8).
TEST_F(AdjustLevelsWrites, OpeningAndClosingWritesThePageBackAsTheScannerHeldIt) {
    struct Case {
        int model;
        std::vector<Bytes> writes;
    };
    const Case cases[] = {
        // The CCD dialog of 22 writes its opening gains itself as it
        // closes; the window writes them once more.
        {22, {Held(12), Held(12)}},
        {37, {Held(12)}},
        {17, {Held(12)}},
        {42, {Held(12)}},
        {62, {Held(8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        const auto writes = ClickLevel([&](DialogTester& d) {
            if (c.model == 62) {
                EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_levels_cis_m62.png").string()));
            }
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        std::vector<GainWrite> want;
        for (const Bytes& data : c.writes) want.push_back(Write(data));
        EXPECT_EQ(writes, want);
        EXPECT_EQ(StoredPage(), kHeldGainPage);
    }
}

// The window's write of the object's gains after the dialog goes as a stop
// does: reserved; refused once, once more reserved anew, and it lands;
// refused twice, a box says the scanner keeps the gains it held, and it
// does. A reply row per try: the command block and the data.
TEST_F(AdjustLevelsWrites, TheWindowsGainWriteAfterTheDialogIsSentReservedAndOnceMore) {
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    struct Case {
        const char* name;
        int refusals;
        std::size_t writes;
        bool box;
    };
    const Case cases[] = {
        {"taken", 0, 1, false},
        {"refused once", 1, 2, false},
        {"refused twice", 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Attach(17));
        messages->AllowAny(IDOK);
        const std::size_t shownBefore = messages->shown().size();
        std::size_t unreservedBefore = 0;
        const auto writes = ClickLevel([&](DialogTester& d) {
            if (c.refusals) scanner->Faults().CheckConditionOnPage(0xE1, 0x44, kHardwareFault, c.refusals);
            unreservedBefore = scanner->UnreservedCount();
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(writes, std::vector<GainWrite>(c.writes, Write(Held(12))));
        EXPECT_EQ(StoredPage(), kHeldGainPage);
        std::size_t notBack = 0;
        for (std::size_t i = shownBefore; i < messages->shown().size(); ++i)
            if (messages->shown()[i].text == AppIni().LoadStringEX(IDS_LEVEL_GAINS_NOT_PUT_BACK)) ++notBack;
        EXPECT_EQ(notBack, c.box ? 1u : 0u);
        EXPECT_EQ(UnreservedSince(*scanner, unreservedBefore, 0xE1, 0x44), 0u) << "the gain write went out unreserved";
    }
}

// A gain spun during a measurement changes its own byte and no other: the
// writes of START, of the spin, of the store as STOP takes the focus, and
// the window's after Close. 22 gets its opening gains back as it closes.
TEST_F(AdjustLevelsWrites, ASpunGainChangesItsOwnByteOnly) {
    struct Case {
        int model;
        int spin;
        int delta;
        std::vector<Bytes> writes;
    };
    const Case cases[] = {
        // Red front gain: byte 0.
        {22, IDC_SPIN_FORWARD, 1, {Held(12), Held(12, {{0, 0x52}}), Held(12, {{0, 0x52}}), Held(12), Held(12)}},
        // The third front gain: byte 2.
        {37, IDC_SPIN_FORWARD3, -1, {Held(12), Held(12, {{2, 0x72}}), Held(12, {{2, 0x72}}), Held(12, {{2, 0x72}})}},
        // The pair: the front gain in byte 0, the back gain in byte 4.
        {17, IDC_SPIN_FORWARD, 1, {Held(12), Held(12, {{0, 0x52}}), Held(12, {{0, 0x52}}), Held(12, {{0, 0x52}})}},
        {42, IDC_SPIN_BACK, -1, {Held(12), Held(12, {{4, 0x94}}), Held(12, {{4, 0x94}}), Held(12, {{4, 0x94}})}},
        {62, IDC_SPIN_BACK, 1, {Held(8), Held(8, {{4, 0x96}}), Held(8, {{4, 0x96}}), Held(8, {{4, 0x96}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        const auto writes = ClickLevel([&](DialogTester& d) {
            ASSERT_TRUE(d.Click(IDC_BUTTON_START));
            ASSERT_TRUE(d.Spin(c.spin, c.delta));
            ASSERT_TRUE(d.Click(IDC_BUTTON_STOP));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        std::vector<GainWrite> want;
        for (const Bytes& data : c.writes) want.push_back(Write(data));
        EXPECT_EQ(writes, want);
    }
}

// The dialog reads the page again as it opens; when that read fails it
// starts nothing, and the window writes back the page of its own read.
TEST_F(AdjustLevelsWrites, AFailedReadInTheDialogLeavesThePageAsTheWindowReadIt) {
    for (int model : {17, 62}) {
        SCOPED_TRACE(model);
        ASSERT_NO_FATAL_FAILURE(Attach(model));
        messages->AllowAny(IDOK);
        scanner->Faults().CheckConditionOnPage(0xE0, 0x43, emu::SenseData{0x04, 0x44, 0x00}, 1, 1);
        bool startEnabled = true;
        const auto writes = ClickLevel([&](DialogTester& d) {
            startEnabled = d.Enabled(IDC_BUTTON_START);
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_FALSE(startEnabled);
        EXPECT_EQ(writes, std::vector<GainWrite>{Write(Held(model == 62 ? 8 : 12))});
        EXPECT_EQ(StoredPage(), kHeldGainPage);
    }
}

// The dialog's own read of the page answers 0xFF in every byte: no page a
// scanner holds (every gain and every byte beside them at the top at
// once), but a garbled reply. The dialog says it cannot use it and keeps
// START disabled; the window writes back the page of its own read.
TEST_F(AdjustLevelsWrites, AnAllFFPageReadInTheDialogIsNeverWritten) {
    struct Case {
        int model;
        std::size_t length;  // of the model's gain page
    };
    // Six gains (22, 37), the pair in 12 bytes (42), the pair in 8 (12).
    const Case cases[] = {{22, 12}, {37, 12}, {42, 12}, {12, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        messages->AllowAny(IDOK);
        const std::size_t shownBefore = messages->shown().size();
        scanner->Faults().ReplaceReplyOnPage(0xE0, 0x43, Bytes(c.length, 0xFF), 1, 1);
        bool startEnabled = true;
        const auto writes = ClickLevel([&](DialogTester& d) {
            startEnabled = d.Enabled(IDC_BUTTON_START);
            d.Click(IDC_BUTTON_START);
            EXPECT_FALSE(Measuring());
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_FALSE(startEnabled);
        ASSERT_EQ(messages->shown().size(), shownBefore + 1);
        EXPECT_NE(messages->shown().back().text.find("values it cannot hold"), std::string::npos);
        EXPECT_EQ(writes, std::vector<GainWrite>{Write(Held(c.length))});
        EXPECT_EQ(StoredPage(), kHeldGainPage);
    }
}

// The measurement's stop refused: the refusal gave the reservation back, so
// the stop goes out once more with the scanner reserved again, and the
// scanner is released after. Refused twice, the dialog stays measuring with
// STOP enabled and Close disabled and says the scanner may still be
// running; STOP then ends the measurement. The commands from STOP's click
// on: RESERVE (16), RELEASE (17) and the operation-mode writes (the gains
// are stored first, in maintenance mode, as STOP's first click takes the
// focus from the gain edit).
TEST_F(AdjustLevelsWrites, ARefusedStopIsSentAgainReservedAndTwiceKeepsTheDialogRunning) {
    struct Case {
        int model;
        int refusals;  // of the stop, from its first on
        std::vector<std::string> sent;
    };
    const std::string reserve = "16", release = "17", stop = "45 06 00", maintenance = "45 05 00";
    const std::vector<std::string> once = {maintenance, reserve, stop, release, reserve, stop, release};
    const std::vector<std::string> twice = {maintenance, reserve, stop, release, reserve,
                                            stop,        release, reserve, stop, release};
    const Case cases[] = {{22, 1, once}, {37, 2, twice}, {17, 2, twice}, {12, 1, once}, {42, 1, once}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(Attach(c.model));
        std::vector<std::string> sent;
        ClickLevel([&](DialogTester& d) {
            ASSERT_TRUE(d.Click(IDC_BUTTON_START));
            ASSERT_TRUE(Measuring());
            scanner->Faults().CheckConditionOnPage(0xE1, 0x45, emu::SenseData{0x04, 0x44, 0x00}, c.refusals, 1);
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
                    (TestOutputDir() / ("adjust_levels_stop_refused_m" + std::to_string(c.model) + ".png")).string()));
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

}  // namespace adjust_levels_test
