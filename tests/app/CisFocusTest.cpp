// The CIS focus view as a technician opens it from the main window connected
// to an emulated scanner of each model group: the measurement runs, the
// graph follows the scanner's moving sensor line, and every way out leaves
// the scanner as it was found (line mode off, sleep timers back, no
// reservation). A picture of each group's view is kept for people.
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/DeviceSession.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/SettingsPages.h"
#include "imaging/CDlgCisFocus.h"
#include "imaging/ImagingResource.h"
#include "imaging/SensorLineCsv.h"
#include "platform/PrivateProfile.h"
#include "resources/StringIds.h"
#include "support/VanishAtCommand.h"

namespace cis_focus_test {
namespace {

void Click(CHarrowfeldDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

CDlgCisFocus& FocusOf(DialogTester& d) { return static_cast<CDlgCisFocus&>(d.Window()); }

struct ModeState {
    std::uint8_t mode = 0;
    bool started = false;
    // The line-read mode the scanner reads its lines in, 0 for none: the
    // maintenance-mode writes between leave it as it is.
    std::uint8_t lineMode = 0;
};

ModeState ModeOf(emu::ScannerEmulator& scanner) {
    ModeState state;
    scanner.WithRuntime([&](emu::DeviceRuntime& r) {
        state.mode = r.modes.Mode();
        state.started = r.modes.Started();
        state.lineMode = r.modes.LineReading().mode;
    });
    return state;
}

// The sleep timers' page as the scanner keeps it; a new scanner's until
// the first write.
std::vector<std::uint8_t> SleepOf(emu::ScannerEmulator& scanner) {
    return scanner.StoredBlock("sleep").value_or(emu::FactorySleepTimers(scanner.Profile()));
}

// The drawn points of one colour, as many as the graph drew.
std::vector<POINT> Drawn(const CDlgCisFocus& dlg, int colour) {
    const auto& points = dlg.GraphPoints(colour);
    return {points.begin(), points.begin() + dlg.GraphPointCount()};
}

bool SamePoints(const std::vector<POINT>& a, const std::vector<POINT>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
}

// The commands of the vendor pages (E0 reads, E1 writes) that reached the
// scanner while it was not reserved by anyone, from now until the guard ends.
class UnreservedWatch {
public:
    explicit UnreservedWatch(emu::ScannerEmulator& scanner) {
        WireLog::Get().SetTamper([this, &scanner](WireReply& reply) {
            const auto& cdb = reply.command.cdb;
            if (cdb.size() > 2 && (cdb[0] == 0xE0 || cdb[0] == 0xE1) && !scanner.ReservedBy().has_value())
                m_sent.push_back(cdb);
        });
    }
    ~UnreservedWatch() { WireLog::Get().SetTamper({}); }
    UnreservedWatch(const UnreservedWatch&) = delete;
    UnreservedWatch& operator=(const UnreservedWatch&) = delete;
    const std::vector<std::vector<BYTE>>& Sent() const { return m_sent; }

private:
    std::vector<std::vector<BYTE>> m_sent;
};

}  // namespace

class CisFocus : public MainWindow {
protected:
    // Attaches a scanner of `code` with Dorvik.ini's text, runs the main
    // window and clicks `button`; `script` sees the dialog. False when no
    // dialog opened.
    // `gains`, when given, is the gain block the scanner holds.
    // `arm`, when given, runs just before the click (the scanner's faults).
    bool Open(int code, UINT button, const std::string& dorvik,
              const std::function<void(DialogTester&, CDlgCisFocus&)>& script,
              const std::vector<std::uint8_t>& gains = {}, const std::function<void()>& arm = {}) {
        RemoveScanners();
        Dir().Write("program/Dorvik.ini", dorvik);
        // A code without a profile of its own runs on its family's pages.
        emu::ModelProfile profile = FamilyProfile(code);
        if (profile.modelCode != code) return false;
        if (!gains.empty()) profile.presetBlocks.push_back({"gains", gains});
        // An OEM partner's product (41) is listed under every brand's lists.
        const sti::EmulatedDeviceOptions driver = DriverOf(profile);
        scanner = AddProfile(profile, driver);
        if (!scanner) return false;
        bool opened = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            ASSERT_EQ(dlg.m_scanner.modelCode, code);
            // The window has handled what it posted itself at start-up (the
            // information panel's refill, which asks the driver under its
            // lock) before a technician's click, as on screen.
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                opened = true;
                script(d, FocusOf(d));
            });
            if (arm) arm();
            Click(dlg, button);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            // The poll follows at once after the dialog.
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(ScannerReserved, 0);
            Close(t);
        }, [&](CHarrowfeldDlg& dlg) {
            if (!driver.vendorDescription.empty()) dlg.m_settings.OEM = 1;
        });
        return opened;
    }
    std::string Dorvik(const char* section, const char* key) const {
        char value[1024] = {};
        GetPrivateProfileStringA(section, key, "", value, sizeof value,
                                 (Dir().path() / "program" / "Dorvik.ini").c_str());
        return value;
    }
    // The scanner is idle and given back: timer off, line mode off, no
    // reservation, sleep timers as they were.
    void ExpectIdle(DialogTester& d, const std::vector<std::uint8_t>& sleep) {
        const CDlgCisFocus& dlg = FocusOf(d);
        EXPECT_FALSE(d.IsTimerSet(CDlgCisFocus::kMeasureTimerId));
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_EQ(dlg.m_bReserved, 0);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_TRUE(d.Enabled(IDC_BUTTON_FOCUS_START));
        EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_STOP));
        EXPECT_TRUE(d.Enabled(IDCANCEL));
        EXPECT_TRUE(d.CloseEnabled());
        EXPECT_FALSE(ModeOf(*scanner).started);
        EXPECT_EQ(ModeOf(*scanner).lineMode, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(SleepOf(*scanner), sleep);
    }

    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(CisFocus, EachGroupMeasuresTheMovingLineAndGivesTheScannerBack) {
    struct GroupCase {
        const char* name;
        int code;
        UINT button;
        BOOL focusMode;
        int pixels;
        UINT title;          // 0: the template's "CIS Focus"
        bool colourChecks;   // R, G and B are offered
        int colour;          // a colour the graph draws
    };
    const GroupCase cases[] = {
        {"other_12", 12, IDC_BUTTON_CISFOCUS, 1, 7120, 0, false, 0},
        {"code_14", 14, IDC_BUTTON_CISFOCUS, 1, 5360, 0, false, 0},
        {"F_17_focus", 17, IDC_BUTTON_CISFOCUS, 1, 5262, 0, false, 0},
        {"F_17_image", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 0, 5616, IDS_IMAGE_SENSOR_OUT, true, 1},
        {"A_33", 33, IDC_BUTTON_CISFOCUS, 1, 5000, IDS_FOCUS_TITLE, true, 0},
        {"A_37", 37, IDC_BUTTON_CISFOCUS, 1, 5400, IDS_FOCUS_TITLE, true, 1},
        {"L_narrow_47", 47, IDC_BUTTON_CISFOCUS, 0, 5184, IDS_FOCUS_TITLE, true, 2},
        {"L_wide_45", 45, IDC_BUTTON_IMAGE_SENSOR_TEST, 0, 7344, IDS_FOCUS_TITLE, true, 0},
        {"M_55", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 0, 7488, IDS_FOCUS_TITLE, true, 2},
        {"L_42", 42, IDC_BUTTON_CISFOCUS, 0, 5184, IDS_FOCUS_TITLE, true, 0},
        // The background and paper-source choices of the later L models.
        {"L_narrow_62", 62, IDC_BUTTON_CISFOCUS, 0, 5184, IDS_FOCUS_TITLE, true, 1},
        {"L_wide_84", 84, IDC_BUTTON_IMAGE_SENSOR_TEST, 0, 7344, IDS_FOCUS_TITLE, true, 0},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> sleepBefore;
        const bool opened = Open(c.code, c.button, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& dlg) {
            sleepBefore = SleepOf(*scanner);
            EXPECT_EQ(dlg.m_bFocusMode, c.focusMode);
            EXPECT_EQ(dlg.m_nPixels, c.pixels);
            EXPECT_EQ(d.Text(IDC_STATIC_PIXELS), std::to_string(c.pixels));
            EXPECT_EQ(d.Title(), c.title ? Text(c.title) : std::string("CIS Focus"));
            EXPECT_EQ(d.Visible(IDC_CHECK_LINE_R), c.colourChecks);
            EXPECT_FALSE(d.Visible(IDC_EDIT_LINE_CYCLE));
            EXPECT_FALSE(d.Visible(IDC_RADIO_MEASURE_WHITE));
            EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_STOP));
            // A new 33 holds gain 0 in its last bytes, and the least gain is
            // shown: the technician raises it to see a line.
            if (c.code == 33) {
                EXPECT_EQ(d.Text(IDC_EDIT_GAIN), "0");
                ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, "128"));
            }

            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
            EXPECT_TRUE(dlg.m_bRunning);
            EXPECT_EQ(d.TimerInterval(CDlgCisFocus::kMeasureTimerId), 100u);
            EXPECT_TRUE(d.Enabled(IDC_BUTTON_FOCUS_STOP));
            EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_START));
            EXPECT_FALSE(d.Enabled(IDCANCEL));
            EXPECT_FALSE(d.CloseEnabled());
            EXPECT_TRUE(ModeOf(*scanner).started);
            EXPECT_TRUE(scanner->ReservedBy().has_value());

            std::vector<std::vector<POINT>> ticks;
            for (int tick = 0; tick < 4; ++tick) {
                ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
                ASSERT_TRUE(d.IsTimerSet(CDlgCisFocus::kMeasureTimerId)) << "tick " << tick;
                ticks.push_back(Drawn(dlg, c.colour));
            }
            ASSERT_EQ(static_cast<int>(ticks[0].size()), c.pixels);
            // The line the scanner sent is drawn: not all at the bottom,
            // and it moves from read to read.
            const int height = d.Rect(IDC_STATIC_FOCUS_DISP).Height();
            EXPECT_TRUE(std::any_of(ticks[3].begin(), ticks[3].end(), [&](POINT p) { return p.y < height - 4; }));
            EXPECT_FALSE(SamePoints(ticks[0], ticks[3])) << "the graph did not change between ticks";
            EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / ("cis_focus_" + std::string(c.name) + ".png")).string()));

            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
            ExpectIdle(d, sleepBefore);
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_TRUE(opened);
    }
}

TEST_F(CisFocus, EveryWayOutLeavesTheScannerAsItWasFound) {
    enum class Way { StopThenClose, Escape, FailedRead, Vanished };
    struct CloseCase {
        const char* name;
        int code;
        UINT button;
        Way way;
    };
    const CloseCase cases[] = {
        {"close after STOP, F", 17, IDC_BUTTON_CISFOCUS, Way::StopThenClose},
        {"Escape while running, then STOP, F", 17, IDC_BUTTON_CISFOCUS, Way::Escape},
        {"Escape while running, then STOP, L", 45, IDC_BUTTON_IMAGE_SENSOR_TEST, Way::Escape},
        {"failed read, other", 12, IDC_BUTTON_CISFOCUS, Way::FailedRead},
        {"failed read, L", 62, IDC_BUTTON_CISFOCUS, Way::FailedRead},
        {"scanner vanished, A", 37, IDC_BUTTON_CISFOCUS, Way::Vanished},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> sleepBefore;
        bool closed = false;
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
        if (c.way == Way::FailedRead) messages->AllowAny(IDOK);
        if (c.way == Way::Vanished) messages->Expect("does not answer any more");
        std::size_t wireAtVanish = 0;
        Open(c.code, c.button, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& dlg) {
            sleepBefore = SleepOf(*scanner);
            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
            ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
            ASSERT_TRUE(dlg.m_bRunning);
            // Close is not offered while the measurement runs.
            EXPECT_FALSE(d.Click(IDCANCEL));
            EXPECT_FALSE(d.CloseBox());
            switch (c.way) {
            case Way::StopThenClose:
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                ExpectIdle(d, sleepBefore);
                EXPECT_TRUE(d.Click(IDCANCEL));
                break;
            case Way::Escape:
                // Ignored like Close: the graph goes on until STOP.
                EXPECT_TRUE(d.PressEscape());
                ASSERT_TRUE(d.IsOpen());
                ASSERT_TRUE(dlg.m_bRunning);
                ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                ExpectIdle(d, sleepBefore);
                EXPECT_TRUE(d.Click(IDCANCEL));
                break;
            case Way::FailedRead:
                scanner->Faults().CheckConditionOnPage(0xE0, 0xA6, {.key = 4, .asc = 0x44}, 1);
                ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
                ExpectIdle(d, sleepBefore);
                EXPECT_FALSE(messages->shown().empty()) << "the failed read is reported";
                EXPECT_TRUE(d.Click(IDCANCEL));
                break;
            case Way::Vanished:
                // No stop is sent to a scanner that is gone: the view says
                // once that it is gone and may still be running what was
                // started, sends nothing more, and Close closes.
                scanner->Faults().VanishAfter(0);
                wireAtVanish = WireLog::Get().Commands().size();
                ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
                EXPECT_EQ(dlg.m_bRunning, 0);
                EXPECT_FALSE(d.IsTimerSet(CDlgCisFocus::kMeasureTimerId));
                EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_STOP));
                EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_START));
                EXPECT_TRUE(d.CloseEnabled());
                EXPECT_EQ(messages->pending(), 0u);
                // The line read that found it gone, and no write after it.
                for (std::size_t i = wireAtVanish; i < WireLog::Get().Commands().size(); ++i)
                    EXPECT_NE(WireLog::Get().Commands()[i].cdb.at(0), 0xE1) << "a write to a scanner gone";
                EXPECT_TRUE(d.Click(IDCANCEL));
                break;
            }
            closed = !d.IsOpen();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
        // A scanner gone holds what it held when it went.
        if (c.way == Way::Vanished) continue;
        EXPECT_FALSE(ModeOf(*scanner).started);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_EQ(SleepOf(*scanner), sleepBefore);
    }
}

// The scanner goes right after START has reserved it, on a model whose
// START enters and leaves the maintenance mode first: the first command
// after the reservation finds it gone, and START sends nothing more (no
// second mode write, no status look). One box says so, only Close is left.
TEST_F(CisFocus, AScannerGoneAsStartReservesItIsSentNothingMore) {
    messages->Expect("does not answer any more");
    std::vector<WireCommand> after;
    Open(37, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& dlg) {
        ArmVanishAtCommand(0x16, -1, 1, scanner.get(), messages.get());
        SetExecuteHookForTest(&VanishAtTheCommand);
        EXPECT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
        SetExecuteHookForTest(nullptr);
        ASSERT_TRUE(g_vanishAtCommand.met) << "START reserved nothing";
        const auto& wire = WireLog::Get().Commands();
        after.assign(wire.begin() + static_cast<std::ptrdiff_t>(g_vanishAtCommand.wireAt), wire.end());
        EXPECT_EQ(dlg.m_bRunning, 0);
        EXPECT_FALSE(d.IsTimerSet(CDlgCisFocus::kMeasureTimerId));
        EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_START));
        EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_STOP));
        EXPECT_TRUE(d.Click(IDCANCEL));
        EXPECT_FALSE(d.IsOpen()) << "Close does not close the view";
        scanner->Faults().Clear();
        if (const auto holder = scanner->ReservedBy()) scanner->Disconnect(*holder);
    });
    EXPECT_EQ(messages->pending(), 0u);
    EXPECT_EQ(messages->shown().size(), 1u);
    // The maintenance mode's start as it goes out (its test unit ready
    // first), then the reservation given back; the layer's sense requests
    // aside, nothing else.
    std::vector<WireCommand> sent;
    for (const WireCommand& c : after)
        if (c.cdb.at(0) != 0x03) sent.push_back(c);
    std::vector<std::vector<BYTE>> blocks;
    for (const WireCommand& c : sent) blocks.push_back(c.cdb);
    const std::vector<std::vector<BYTE>> expected = {
        {0x00, 0, 0, 0, 0, 0}, {0xE1, 0x00, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}, {0x17, 0, 0, 0, 0, 0}};
    EXPECT_EQ(blocks, expected);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1].dataOut, (std::vector<BYTE>{0x85, 0x00}));
    g_vanishAtCommand = {};
}

TEST_F(CisFocus, AScannerInUseByAnotherProgramIsNotMeasured) {
    EXPECT_TRUE(Open(17, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
        const auto sleep = SleepOf(*scanner);
        emu::StatusPage status = scanner->Status();
        status.scannerState = 2;
        scanner->SetStatus(status);
        messages->Expect("being used by another program");
        ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
        EXPECT_EQ(messages->pending(), 0u);
        ExpectIdle(d, sleep);
        EXPECT_NE(ModeOf(*scanner).mode, 11) << "no line mode was asked for";
        status.scannerState = 0;
        scanner->SetStatus(status);
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
}

TEST_F(CisFocus, TheGraphDrawsItsEdgeCasesAsTheTechnicianExpects) {
    // Lines set by hand, then drawn; what the graph shows is read back from
    // its points and pixels.
    struct GraphCase {
        const char* name;
        int code;
        UINT button;
        std::function<void(CDlgCisFocus&)> set;
        std::function<void(DialogTester&, CDlgCisFocus&, int w, int h)> check;
    };
    constexpr COLORREF kBlack = RGB(0, 0, 0);
    const GraphCase cases[] = {
        {"one sample", 12, IDC_BUTTON_CISFOCUS,
         [](CDlgCisFocus& g) {
             g.m_nDispMode = 1;
             g.m_nRangeStart = g.m_nRangeEnd = 1;
             g.m_line[0][0] = 255;
         },
         [](DialogTester&, CDlgCisFocus& g, int, int) {
             ASSERT_EQ(g.GraphPointCount(), 1);
             EXPECT_EQ(g.GraphPoints(0)[0].x, 0);
             EXPECT_EQ(g.GraphPoints(0)[0].y, 0);
         }},
        {"16-bit below the offset", 42, IDC_BUTTON_CISFOCUS,
         [](CDlgCisFocus& g) {
             g.m_nOffset = 1000;
             g.m_bShadingRevice = 0;
             g.m_line[0][0] = 999;
             g.m_line[0][1] = 1000;
             g.m_line[0][2] = 1000 + 65535 / 2;
         },
         [](DialogTester&, CDlgCisFocus& g, int, int h) {
             EXPECT_EQ(g.GraphPoints(0)[0].y, h);
             EXPECT_EQ(g.GraphPoints(0)[1].y, h);
             EXPECT_EQ(g.GraphPoints(0)[2].y, h - (32767 * h) / 65535);
         }},
        {"grey drawn with R off", 42, IDC_BUTTON_CISFOCUS,
         [](CDlgCisFocus& g) {
             g.m_nColorMode = 1;
             g.m_bShowR = 0;
             g.m_bShadingRevice = 1;  // 8-bit samples
             g.m_line[0].fill(128);
         },
         [](DialogTester& d, CDlgCisFocus& g, int w, int) {
             const POINT p = g.GraphPoints(0)[g.GraphPointCount() / 2];
             EXPECT_EQ(d.Pixel(IDC_STATIC_FOCUS_DISP, p.x, p.y), RGB(0x32, 0x32, 0x32));
         }},
        {"red not drawn in colour with R off", 42, IDC_BUTTON_CISFOCUS,
         [](CDlgCisFocus& g) {
             g.m_nColorMode = 0;
             g.m_bShowR = 0;
             g.m_bShowG = 0;
             g.m_bShowB = 0;
             g.m_bShadingRevice = 1;
             g.m_line[0].fill(128);
         },
         [](DialogTester& d, CDlgCisFocus& g, int, int) {
             const POINT p = g.GraphPoints(0)[g.GraphPointCount() / 2 + 3];
             EXPECT_NE(d.Pixel(IDC_STATIC_FOCUS_DISP, p.x, p.y), RGB(255, 0, 0));
         }},
        // Model 37 without adjustment: edges at 125 and 5275 of 5400.
        {"paper edge inside the range", 37, IDC_BUTTON_CISFOCUS,
         [](CDlgCisFocus& g) {
             g.m_nDispMode = 1;
             g.m_nRangeStart = 1;
             g.m_nRangeEnd = 250;
         },
         [&](DialogTester& d, CDlgCisFocus&, int w, int h) {
             const int x = (w * 125 + 125) / 250;
             EXPECT_EQ(d.Pixel(IDC_STATIC_FOCUS_DISP, x, h / 3), kBlack);
         }},
        {"paper edges outside the range", 37, IDC_BUTTON_CISFOCUS,
         [](CDlgCisFocus& g) {
             g.m_nDispMode = 1;
             g.m_nRangeStart = 1000;
             g.m_nRangeEnd = 2000;
         },
         [&](DialogTester& d, CDlgCisFocus&, int w, int h) {
             for (int x = 0; x < w; ++x) ASSERT_NE(d.Pixel(IDC_STATIC_FOCUS_DISP, x, h / 3), kBlack) << x;
         }},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Open(c.code, c.button, "[Debug]\nAging=1\n", [&](DialogTester& d, CDlgCisFocus& g) {
            ASSERT_EQ(g.m_bEdgeMarkers, 1);
            for (auto& line : g.m_line) line.fill(0);
            std::fill(std::begin(g.m_adjust.values), std::end(g.m_adjust.values), 0.0);
            c.set(g);
            g.DrawFocusGraph(0);
            const CRect graph = d.Rect(IDC_STATIC_FOCUS_DISP);
            CRect client;
            g.GetDlgItem(IDC_STATIC_FOCUS_DISP)->GetClientRect(&client);
            c.check(d, g, client.Width(), client.Height());
            EXPECT_GT(graph.Width(), 0);
            EXPECT_TRUE(d.Click(IDCANCEL));
        }));
    }
}

TEST_F(CisFocus, TheRangeFollowsEditsSpinsAndMovesAndIsKeptForTheNextOpening) {
    const std::string dorvik = "[Debug]\nCISFocusWidth=3000\n[Setup]\nCISFocusStart=100\nCISFocusEnd=0\n";
    EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, dorvik, [&](DialogTester& d, CDlgCisFocus& g) {
        EXPECT_EQ(g.m_nPixels, 3000);
        // End 0 opens with the full line.
        EXPECT_EQ(g.m_nRangeStart, 100);
        EXPECT_EQ(g.m_nRangeEnd, 3000);
        EXPECT_EQ(d.Text(IDC_EDIT_RANGE_END), "3000");
        EXPECT_FALSE(d.Enabled(IDC_EDIT_RANGE_START));
        EXPECT_FALSE(d.Visible(IDC_SCROLLBAR_RANGE));

        ASSERT_TRUE(d.Click(IDC_RADIO_PARTIAL_DISP));
        EXPECT_TRUE(d.Enabled(IDC_EDIT_RANGE_START));
        EXPECT_TRUE(d.Visible(IDC_SCROLLBAR_RANGE));
        struct Edit {
            const char* start;
            const char* end;
            int wantStart;
            int wantEnd;
        };
        const Edit edits[] = {
            {"200", "700", 200, 700},
            {"3001", "700", 200, 700},   // beyond the line: unchanged
            {"800", "700", 200, 700},    // start after end: ignored
            {"1", "3000", 1, 3000},
            {"50", "250", 50, 250},
        };
        for (const Edit& e : edits) {
            ASSERT_TRUE(d.Type(IDC_EDIT_RANGE_START, e.start));
            ASSERT_TRUE(d.Type(IDC_EDIT_RANGE_END, e.end));
            EXPECT_EQ(g.m_nRangeStart, e.wantStart) << e.start << ".." << e.end;
            EXPECT_EQ(g.m_nRangeEnd, e.wantEnd) << e.start << ".." << e.end;
        }
        ASSERT_TRUE(d.Spin(IDC_SPIN_RANGE_START, 3));
        EXPECT_EQ(g.m_nRangeStart, 53);
        ASSERT_TRUE(d.Spin(IDC_SPIN_RANGE_END, -2));
        EXPECT_EQ(g.m_nRangeEnd, 248);
        ASSERT_TRUE(d.Click(IDC_BUTTON_RANGE_TO_END));
        EXPECT_EQ(g.m_nRangeStart, 3000 - 195);
        EXPECT_EQ(g.m_nRangeEnd, 3000);
        ASSERT_TRUE(d.Click(IDC_BUTTON_RANGE_TO_MIDDLE));
        EXPECT_EQ(g.m_nRangeStart, 1500 - 97);
        ASSERT_TRUE(d.Scroll(IDC_SCROLLBAR_RANGE, SB_LINERIGHT));
        EXPECT_EQ(g.m_nRangeStart, 1500 - 96);
        EXPECT_EQ(g.m_nRangeEnd, 1500 - 96 + 195);
        ASSERT_TRUE(d.Click(IDC_BUTTON_RANGE_TO_START));
        EXPECT_EQ(g.m_nRangeStart, 1);
        EXPECT_EQ(g.m_nRangeEnd, 196);
        // Partial display of the whole line has nothing to scroll.
        ASSERT_TRUE(d.Type(IDC_EDIT_RANGE_END, "3000"));
        EXPECT_FALSE(d.Visible(IDC_SCROLLBAR_RANGE));
        // Text left invalid is replaced by the range when the edit is left.
        ASSERT_TRUE(d.Focus(IDC_EDIT_RANGE_START));
        ASSERT_TRUE(d.Type(IDC_EDIT_RANGE_START, "5000"));
        ASSERT_TRUE(d.Focus(IDC_EDIT_RANGE_END));
        EXPECT_EQ(d.Text(IDC_EDIT_RANGE_START), "1");
        EXPECT_EQ(g.m_nRangeStart, 1);
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
    EXPECT_EQ(Dorvik("Setup", "CISFocusStart"), "1");
    EXPECT_EQ(Dorvik("Setup", "CISFocusEnd"), "3000");
    EXPECT_EQ(Dorvik("Setup", "CISFocusDispMode"), "1");

    // A width beyond the line arrays is held to them.
    EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, "[Debug]\nCISFocusWidth=20000\n", [&](DialogTester& d, CDlgCisFocus& g) {
        EXPECT_EQ(g.m_nPixels, CDlgCisFocus::kMaxPixels);
        EXPECT_EQ(g.m_nRangeEnd, CDlgCisFocus::kMaxPixels);
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));

    // The resolution switch gives the model's own line over the width.
    EXPECT_TRUE(Open(47, IDC_BUTTON_CISFOCUS, "[Debug]\nCISFocusWidth=3000\n", [&](DialogTester& d, CDlgCisFocus& g) {
        EXPECT_EQ(g.m_nPixels, 3000);
        ASSERT_TRUE(d.Click(IDC_RADIO_300DPI));
        EXPECT_EQ(g.m_nPixels, 2592);
        EXPECT_EQ(d.Text(IDC_STATIC_PIXELS), "2592");
        ASSERT_TRUE(d.Click(IDC_RADIO_600DPI));
        EXPECT_EQ(g.m_nPixels, 5184);
        EXPECT_EQ(g.m_nRangeEnd, 2592);  // held to the 300-dpi line on the way
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
}

TEST_F(CisFocus, GainSpinAndSideKeepOneGainPerSide) {
    EXPECT_TRUE(Open(17, IDC_BUTTON_IMAGE_SENSOR_TEST, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
        const UINT front = g.m_nGain;
        ASSERT_TRUE(d.Spin(IDC_SPIN_GAIN, 2));
        EXPECT_EQ(g.m_nGain, front + 2);
        EXPECT_EQ(d.Text(IDC_EDIT_GAIN), std::to_string(front + 2));
        ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, "40"));
        EXPECT_EQ(g.m_gainLevel[0], 40);
        ASSERT_TRUE(d.Spin(IDC_SPIN_GAIN, -100));
        EXPECT_EQ(g.m_nGain, 0u);
        ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, "40"));
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
}

TEST_F(CisFocus, ASideResolutionOrPaperPathShowsItsOwnGain) {
    // A new 62 holds gains b0 0x80, b1 0x81, b4 0x84, b5 0x85, b8 and b9 0:
    // front and back at 300 dpi, at 600 dpi, and the flatbed's.
    struct Step {
        UINT click;
        UINT gain;
    };
    const Step steps[] = {
        {IDC_RADIO_BACK, 0x85},    {IDC_RADIO_FRONT, 0x81}, {IDC_RADIO_300DPI, 0x80},
        {IDC_RADIO_BACK, 0x84},    {IDC_RADIO_FLATBED, 0},  {IDC_RADIO_ADF, 0x84},
        {IDC_RADIO_600DPI, 0x85},
    };
    EXPECT_TRUE(Open(62, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.click);
            ASSERT_TRUE(d.Click(static_cast<int>(step.click)));
            EXPECT_EQ(g.m_nGain, step.gain);
            EXPECT_EQ(d.Text(IDC_EDIT_GAIN), std::to_string(step.gain));
        }
        // 300 dpi halves the line.
        ASSERT_TRUE(d.Click(IDC_RADIO_300DPI));
        EXPECT_EQ(g.m_nPixels, 2592);
        EXPECT_EQ(d.Text(IDC_STATIC_PIXELS), "2592");
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
}

TEST_F(CisFocus, StartWritesTheGainsTheScannerHeldForEverySideNotShown) {
    // Every byte differs from the others and from 128, the edit's first
    // text: the gains START does not set and the bytes beside them (the
    // LED levels, the gains of other paths) go back as the scanner held them.
    const std::vector<std::uint8_t> held = {0x61, 0x71, 0x62, 0x72, 0x64, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    using Block = std::vector<std::uint8_t>;
    struct GainCase {
        const char* name;
        int code;
        UINT button;
        std::vector<UINT> clicks;  // before START
        UINT shown;
        const char* typed;  // typed into the gain field before START; null: none
        Block written;      // START's gain block; empty: START writes none
    };
    constexpr UINT kImage = IDC_BUTTON_IMAGE_SENSOR_TEST;
    constexpr UINT kFocus = IDC_BUTTON_CISFOCUS;
    // The page as held with the bytes START sets.
    const auto over = [&](std::initializer_list<std::pair<int, std::uint8_t>> set) {
        Block page = held;
        for (const auto& [at, value] : set) page[static_cast<std::size_t>(at)] = value;
        return page;
    };
    // The first gain (front at 300 dpi) alone in both sides' bytes, or with
    // the back's (front and back at 300 dpi) as held; every paper path's
    // gains as held.
    const Block frontTwice = over({{0, 0x61}, {4, 0x61}});
    const Block frontAndBack = held;
    const Block paths = held;
    // A gain of 150 typed for both sides, for the back at 600 dpi (the
    // view's first resolution), and for the flatbed at 600 and at 300 dpi.
    const Block typedTwice = over({{0, 0x96}, {4, 0x96}});
    const Block back600Typed = over({{5, 0x96}});
    const Block flatbed600Typed = over({{9, 0x96}});
    const Block flatbed300Typed = over({{8, 0x96}});
    // The least gain of the front's (bytes 0, 2, 4) on every byte the
    // block carries for the model: six, or twelve.
    const Block leastOnSix = over({{0, 0x61}, {1, 0x61}, {2, 0x61}, {3, 0x61}, {4, 0x61}, {5, 0x61}});
    const Block leastOnTwelve(12, 0x61);
    const GainCase cases[] = {
        // One gain per side: the front's shown and sent, the back's sent as held.
        {"47", 47, kFocus, {}, 0x61, nullptr, frontAndBack},
        // Front and back at 300 and 600 dpi and the flatbed's: each as held.
        {"54", 54, kFocus, {}, 0x61, nullptr, paths},
        {"62", 62, kFocus, {}, 0x61, nullptr, paths},
        // Showing the back's gain leaves the front's as held.
        {"55 back", 55, kImage, {IDC_RADIO_BACK}, 0x64, nullptr, frontAndBack},
        // The image view of the F models sends the field's gain for both sides.
        {"13", 13, kImage, {}, 0x61, nullptr, frontTwice},
        {"17", 17, kImage, {}, 0x61, nullptr, frontTwice},
        {"18", 18, kImage, {}, 0x61, nullptr, frontTwice},
        {"19", 19, kImage, {}, 0x61, nullptr, frontTwice},
        {"20", 20, kImage, {}, 0x61, nullptr, frontTwice},
        {"21", 21, kImage, {}, 0x61, nullptr, frontTwice},
        {"28", 28, kImage, {}, 0x61, nullptr, frontTwice},
        {"29", 29, kImage, {}, 0x61, nullptr, frontTwice},
        {"17 typed", 17, kImage, {}, 0x61, "150", typedTwice},
        // 22 and 23: the least gain on all six.
        {"22", 22, kImage, {}, 0x61, nullptr, leastOnSix},
        {"23", 23, kImage, {}, 0x61, nullptr, leastOnSix},
        // 33 and 34 carry twelve gains, 37-39 six.
        {"33", 33, kImage, {}, 0x61, nullptr, leastOnTwelve},
        {"34", 34, kImage, {}, 0x61, nullptr, leastOnTwelve},
        {"37", 37, kImage, {}, 0x61, nullptr, leastOnSix},
        {"38", 38, kImage, {}, 0x61, nullptr, leastOnSix},
        {"39", 39, kImage, {}, 0x61, nullptr, leastOnSix},
        // The field's gain on both sides' bytes.
        {"40", 40, kImage, {}, 0x61, nullptr, frontTwice},
        {"41", 41, kImage, {}, 0x61, nullptr, frontTwice},
        {"42", 42, kImage, {}, 0x61, nullptr, frontTwice},
        {"43", 43, kImage, {}, 0x61, nullptr, frontTwice},
        {"45", 45, kImage, {}, 0x61, nullptr, frontTwice},
        {"46", 46, kImage, {}, 0x61, nullptr, frontTwice},
        // The back's gain of its own.
        {"48", 48, kImage, {}, 0x61, nullptr, frontAndBack},
        {"49", 49, kImage, {}, 0x61, nullptr, frontAndBack},
        {"50", 50, kImage, {}, 0x61, nullptr, frontAndBack},
        {"51", 51, kImage, {}, 0x61, nullptr, frontAndBack},
        {"52", 52, kImage, {}, 0x61, nullptr, frontAndBack},
        {"53", 53, kImage, {}, 0x61, nullptr, frontAndBack},
        {"56", 56, kImage, {}, 0x61, nullptr, frontAndBack},
        {"42 typed", 42, kImage, {}, 0x61, "150", typedTwice},
        {"45 typed", 45, kImage, {}, 0x61, "150", typedTwice},
        {"47 typed", 47, kImage, {}, 0x61, "150", typedTwice},
        {"55 typed", 55, kImage, {}, 0x61, "150", typedTwice},
        {"22 typed", 22, kImage, {}, 0x61, "150",
         over({{0, 0x96}, {1, 0x96}, {2, 0x96}, {3, 0x96}, {4, 0x96}, {5, 0x96}})},
        {"37 typed", 37, kFocus, {}, 0x61, "150",
         over({{0, 0x96}, {1, 0x96}, {2, 0x96}, {3, 0x96}, {4, 0x96}, {5, 0x96}})},
        // A gain typed for one side and resolution lands in its own byte.
        {"54 back 600", 54, kImage, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"57 back 600", 57, kImage, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"58 back 600", 58, kImage, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"59 back 600", 59, kImage, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"60 back 600", 60, kImage, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"61 back 600", 61, kImage, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"62 back 600", 62, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"63 back 600", 63, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"64 back 600", 64, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"65 back 600", 65, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"66 back 600", 66, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"67 back 600", 67, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"68 back 600", 68, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"69 back 600", 69, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"70 back 600", 70, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"71 back 600", 71, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"72 back 600", 72, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"73 back 600", 73, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"74 back 600", 74, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"75 back 600", 75, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"76 back 600", 76, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"77 back 600", 77, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"78 back 600", 78, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"79 back 600", 79, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"80 back 600", 80, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"81 back 600", 81, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"82 back 600", 82, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        {"83 back 600", 83, kFocus, {IDC_RADIO_BACK}, 0x74, "150", back600Typed},
        // The flatbed's gains at 600 and at 300 dpi, each in its own byte.
        {"62 flatbed 600", 62, kFocus, {IDC_RADIO_FLATBED}, 0x78, "150", flatbed600Typed},
        {"63 flatbed 600", 63, kFocus, {IDC_RADIO_FLATBED}, 0x78, "150", flatbed600Typed},
        {"64 flatbed 600", 64, kFocus, {IDC_RADIO_FLATBED}, 0x78, "150", flatbed600Typed},
        {"65 flatbed 600", 65, kFocus, {IDC_RADIO_FLATBED}, 0x78, "150", flatbed600Typed},
        {"66 flatbed 600", 66, kFocus, {IDC_RADIO_FLATBED}, 0x78, "150", flatbed600Typed},
        {"62 flatbed 300", 62, kFocus, {IDC_RADIO_300DPI, IDC_RADIO_FLATBED}, 0x68, "150", flatbed300Typed},
        {"63 flatbed 300", 63, kFocus, {IDC_RADIO_300DPI, IDC_RADIO_FLATBED}, 0x68, "150", flatbed300Typed},
        {"64 flatbed 300", 64, kFocus, {IDC_RADIO_300DPI, IDC_RADIO_FLATBED}, 0x68, "150", flatbed300Typed},
        {"65 flatbed 300", 65, kFocus, {IDC_RADIO_300DPI, IDC_RADIO_FLATBED}, 0x68, "150", flatbed300Typed},
        {"66 flatbed 300", 66, kFocus, {IDC_RADIO_300DPI, IDC_RADIO_FLATBED}, 0x68, "150", flatbed300Typed},
        // 84 and 85 keep the gains the scanner holds: none is read (the
        // hidden field keeps its first text) and START writes none.
        {"84", 84, kImage, {}, 128, nullptr, {}},
        {"85", 85, kImage, {}, 128, nullptr, {}},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Open(
            c.code, c.button, "[Debug]\n",
            [&](DialogTester& d, CDlgCisFocus& g) {
                for (UINT click : c.clicks) {
                    ASSERT_TRUE(d.Click(static_cast<int>(click)));
                }
                EXPECT_EQ(d.Text(IDC_EDIT_GAIN), std::to_string(c.shown));
                if (c.typed) {
                    ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, c.typed));
                }
                WireLog::Get().Clear();
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                EXPECT_TRUE(g.m_bRunning);
                std::vector<WireCommand> writes;
                for (const WireCommand& w : WireLog::Get().Commands())
                    if (w.cdb.size() >= 3 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x44) writes.push_back(w);
                if (c.written.empty()) {
                    EXPECT_TRUE(writes.empty());
                } else {
                    ASSERT_EQ(writes.size(), 1u);
                    EXPECT_EQ(writes[0].cdb, (Block{0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0}));
                    EXPECT_EQ(writes[0].dataOut, c.written);
                }
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            held));
    }
}

TEST_F(CisFocus, SaveWritesThePickedFileAndTheNextOpeningLoadsIt) {
    const std::string file = (Dir().path() / "F0000.csv").string();
    std::vector<WORD> saved;
    messages->ExpectFile(file);
    EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
        ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
        ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
        ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
        saved.assign(g.m_line[0].begin(), g.m_line[0].begin() + g.m_nPixels);
        ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_SAVE));
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
    ASSERT_EQ(messages->fileRequests().size(), 1u);
    EXPECT_EQ(messages->fileRequests()[0].fileName, "F0000.csv");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Dorvik("Setup", "CISFocusDataFile"), file);
    ASSERT_TRUE(std::any_of(saved.begin(), saved.end(), [](WORD v) { return v != 0; }));

    EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, "[Setup]\nCISFocusDataFile=" + file + "\n",
                     [&](DialogTester& d, CDlgCisFocus& g) {
                         EXPECT_TRUE(std::equal(saved.begin(), saved.end(), g.m_line[0].begin()));
                         EXPECT_TRUE(d.Click(IDCANCEL));
                     }));

    // A file this program cannot read is refused with the loader's reason;
    // the lines stay clear.
    const std::string bad = (Dir().path() / "bad.csv").string();
    std::ofstream(bad) << "not a sensor line file\n";
    messages->Expect("");
    EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, "[Setup]\nCISFocusDataFile=" + bad + "\n",
                     [&](DialogTester& d, CDlgCisFocus& g) {
                         EXPECT_TRUE(std::all_of(g.m_line[0].begin(), g.m_line[0].end(), [](WORD v) { return v == 0; }));
                         EXPECT_EQ(g.m_nPixels, 7120);
                         EXPECT_TRUE(d.Click(IDCANCEL));
                     }));
}

TEST_F(CisFocus, TimedSavesGoBesideTheRememberedDataFile) {
    const std::filesystem::path folder = Dir().path() / "lines";
    std::filesystem::create_directories(folder);
    const std::string dorvik =
        "[Debug]\nCISFocusTimerSave=1\n[Setup]\nCISFocusDataFile=" + (folder / "F0003.csv").string() + "\n";
    EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, dorvik, [&](DialogTester& d, CDlgCisFocus& g) {
        // The remembered file is gone: nothing loaded, no message.
        EXPECT_EQ(g.m_strDataFile, (folder / "F0003.csv").string());
        ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
        ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
        ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
    int timed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("FCS", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("FCS0000000000.csv").size()) << name;
        ++timed;
    }
    EXPECT_EQ(timed, 1);
}

TEST_F(CisFocus, TheOpenersSetTheModeAndTheEngineeringFlag) {
    struct OpenerCase {
        int code;
        UINT button;
        const char* dorvik;
        BOOL focusMode;
        BOOL edgeMarkers;
        BOOL backSide;
    };
    const OpenerCase cases[] = {
        {14, IDC_BUTTON_CISFOCUS, "[Debug]\n", 1, 0, 0},
        {14, IDC_BUTTON_CISFOCUS, "[Debug]\nCISFocusBack=1\n", 1, 0, 1},
        {14, IDC_BUTTON_IMAGE_SENSOR_TEST, "[Debug]\n", 0, 0, 1},
        {12, IDC_BUTTON_CISFOCUS, "[Debug]\nAging=1\n", 1, 1, 1},
        {42, IDC_BUTTON_CISFOCUS, "[Debug]\n", 0, 0, 1},
        {62, IDC_BUTTON_CISFOCUS, "[Debug]\n", 0, 0, 1},
        {22, IDC_BUTTON_CISFOCUS, "[Debug]\n", 1, 0, 1},
    };
    for (const OpenerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.button << " " << c.dorvik);
        EXPECT_TRUE(Open(c.code, c.button, c.dorvik, [&](DialogTester& d, CDlgCisFocus& g) {
            EXPECT_EQ(g.m_bFocusMode, c.focusMode);
            EXPECT_EQ(g.m_bEdgeMarkers, c.edgeMarkers);
            EXPECT_EQ(g.m_bBackSide, c.backSide);
            EXPECT_EQ(g.m_pFocusProfiles, &g.m_focusProfiles);
            EXPECT_EQ(g.m_pLineProfiles, &g.m_lineProfiles);
            EXPECT_NE(g.m_focusProfiles.m_pInfo, nullptr);
            EXPECT_EQ(g.m_focusProfiles.m_pInfo, g.m_lineProfiles.m_pInfo);
            EXPECT_NE(g.m_pSettings, nullptr);
            EXPECT_TRUE(d.Click(IDCANCEL));
        }));
    }
}

TEST_F(CisFocus, InVmdkModeTheLineCycleIsSentWhereTheGroupUsesOne) {
    struct CycleCase {
        int code;
        UINT button;
        BOOL focusMode;
        int pixels;       // the model's line
        bool fromFile;    // a data file of the VMDK test model, else the mode chosen
        bool sendsCycle;
    };
    const CycleCase cases[] = {
        {12, IDC_BUTTON_CISFOCUS, 1, 7120, true, true},
        {45, IDC_BUTTON_IMAGE_SENSOR_TEST, 0, 7344, false, false},
        {37, IDC_BUTTON_CISFOCUS, 1, 5400, false, false},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.code);
        std::string dorvik = "[Debug]\n";
        if (c.fromFile) {
            // The test model's line is 48 pixels longer than the model's.
            const std::string file = (Dir().path() / ("vmdk" + std::to_string(c.code) + ".csv")).string();
            SensorLines lines{};
            SensorLineSettings settings;
            settings.pixels = c.pixels + 48;
            settings.focusMode = c.focusMode;
            settings.measureMode = 2;
            ASSERT_TRUE(WriteSensorLineCsv(file, lines, settings, c.code,
                                           emu::ModelProfile::FindByModelCode(c.code)->product));
            dorvik = std::string("[Setup]\n") + (c.focusMode ? "CISFocusDataFile" : "IMGSensorOutFile") + "=" + file +
                     "\n";
        }
        EXPECT_TRUE(Open(c.code, c.button, dorvik, [&](DialogTester& d, CDlgCisFocus& g) {
            if (c.fromFile) {
                EXPECT_EQ(g.m_nMeasureMode, 2);
                EXPECT_EQ(g.m_nPixels, c.pixels + 48);
            } else {
                g.m_nMeasureMode = 2;
                g.UpdateData(FALSE);
            }
            WireLog::Get().Clear();
            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
            EXPECT_TRUE(g.m_bRunning);
            EXPECT_EQ(g.m_nMeasureMode, 2);
            int cycles = 0;
            for (const WireCommand& command : WireLog::Get().Commands()) {
                const std::string sent(command.dataOut.begin(), command.dataOut.end());
                if (sent.find("linecycle") != std::string::npos) {
                    ++cycles;
                    EXPECT_EQ(sent, "linecycle 2660\r");
                }
            }
            EXPECT_EQ(cycles, c.sendsCycle ? 1 : 0);
            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
            EXPECT_FALSE(ModeOf(*scanner).started);
            EXPECT_TRUE(d.Click(IDCANCEL));
        }));
    }
}

TEST_F(CisFocus, ResizingGrowsTheGraphAndKeepsTheControlsBesideIt) {
    EXPECT_TRUE(Open(62, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
        const CRect graph = d.Rect(IDC_STATIC_FOCUS_DISP);
        const CRect start = d.Rect(IDC_BUTTON_FOCUS_START);
        const CRect close = d.Rect(IDCANCEL);
        const CRect display = d.Rect(IDC_RADIO_FULL_DISP);
        const CRect bar = d.Rect(IDC_SCROLLBAR_RANGE);
        const CRect window = d.WindowRect();
        MINMAXINFO limits{};
        g.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, window.Width());
        EXPECT_EQ(limits.ptMinTrackSize.y, window.Height());

        g.MoveWindow(window.left, window.top, window.Width() + 20, window.Height() + 100);
        EXPECT_EQ(d.Rect(IDC_STATIC_FOCUS_DISP).TopLeft(), graph.TopLeft());
        EXPECT_EQ(d.Rect(IDC_STATIC_FOCUS_DISP).Width(), graph.Width() + 20);
        EXPECT_EQ(d.Rect(IDC_STATIC_FOCUS_DISP).Height(), graph.Height() + 100);
        EXPECT_EQ(d.Rect(IDC_BUTTON_FOCUS_START).left, start.left + 20);
        EXPECT_EQ(d.Rect(IDC_BUTTON_FOCUS_START).top, start.top);
        EXPECT_EQ(d.Rect(IDCANCEL).left, close.left + 20);
        EXPECT_EQ(d.Rect(IDCANCEL).top, close.top + 100);
        EXPECT_EQ(d.Rect(IDC_RADIO_FULL_DISP).left, display.left);
        EXPECT_EQ(d.Rect(IDC_RADIO_FULL_DISP).top, display.top + 100);
        EXPECT_EQ(d.Rect(IDC_SCROLLBAR_RANGE).Width(), bar.Width() + 20);
        EXPECT_EQ(d.Rect(IDC_STATIC_LEVEL_0).bottom, d.Rect(IDC_STATIC_FOCUS_DISP).bottom);
        EXPECT_EQ(d.Rect(IDC_STATIC_LEVEL_100).top, d.Rect(IDC_STATIC_FOCUS_DISP).top);
        EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "cis_focus_resized.png").string()));
        EXPECT_TRUE(d.Click(IDCANCEL));
    }));
}

// The gains START sends are the measurement's own: Close puts back the page
// the view found, the gains START replaced and the bytes beside them, on
// every model whose START sends gains.
TEST_F(CisFocus, CloseGivesBackTheGainPageTheViewFound) {
    using Block = std::vector<std::uint8_t>;
    const Block held = {0x61, 0x71, 0x62, 0x72, 0x64, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block kGainCdb = {0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0};
    constexpr UINT kImage = IDC_BUTTON_IMAGE_SENSOR_TEST;
    constexpr UINT kFocus = IDC_BUTTON_CISFOCUS;
    struct Case {
        const char* name;
        int code;
        UINT button;
        const char* typed;  // null: none
        Block during;       // START's gain block
    };
    const Block typed40 = {40, 40, 40, 40, 40, 40, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block least = {0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block leastOnTwelve(12, 0x61);
    const Block frontTwice = {0x61, 0x71, 0x62, 0x72, 0x61, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block typedTwice = {150, 0x71, 0x62, 0x72, 150, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Case cases[] = {
        {"22", 22, kImage, nullptr, least},
        {"23", 23, kImage, nullptr, least},
        {"22 typed", 22, kImage, "40", typed40},
        {"23 typed", 23, kImage, "40", typed40},
        // The least gain on twelve bytes (33) or six (37).
        {"33", 33, kFocus, nullptr, leastOnTwelve},
        {"37", 37, kFocus, nullptr, least},
        // The front's gain on the back's byte: the image view of the F
        // models, and 40-43, 45 and 46.
        {"13", 13, kImage, nullptr, frontTwice},
        {"17", 17, kImage, nullptr, frontTwice},
        {"28", 28, kImage, nullptr, frontTwice},
        {"41", 41, kFocus, nullptr, frontTwice},
        {"42", 42, kFocus, nullptr, frontTwice},
        {"45", 45, kImage, nullptr, frontTwice},
        {"17 typed", 17, kImage, "150", typedTwice},
        // Each side's (and path's) gain as held: the page goes back all the same.
        {"47", 47, kFocus, nullptr, held},
        {"55", 55, kImage, nullptr, held},
        {"57", 57, kImage, nullptr, held},
    };
    const auto gainWrites = [&] {
        std::vector<Block> writes;
        for (const WireCommand& w : WireLog::Get().Commands()) {
            if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x44) {
                EXPECT_EQ(w.cdb, kGainCdb);
                writes.push_back(w.dataOut);
            }
        }
        return writes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Open(
            c.code, c.button, "[Debug]\n",
            [&](DialogTester& d, CDlgCisFocus& g) {
                // The least of the front's gains, or the front's, is shown.
                EXPECT_EQ(g.m_nGain, 0x61u);
                if (c.typed) {
                    ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, c.typed));
                }
                WireLog::Get().Clear();
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                EXPECT_EQ(gainWrites(), std::vector<Block>{c.during});
                EXPECT_EQ(scanner->StoredBlock("gains"), std::optional<Block>(c.during));
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                WireLog::Get().Clear();
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            held));
        EXPECT_EQ(gainWrites(), std::vector<Block>{held}) << "Close puts the page back whole";
        EXPECT_EQ(scanner->StoredBlock("gains"), std::optional<Block>(held));
    }
}

// Those gains go back at Close as a stop does: reserved; refused once, once
// more reserved anew, and they land; refused twice, a box says the scanner
// still holds the measurement's gain, and it does.
TEST_F(CisFocus, TheGainPutBackIsSentReservedAndOnceMoreAfterARefusal) {
    using Block = std::vector<std::uint8_t>;
    const Block held = {0x61, 0x71, 0x62, 0x72, 0x64, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block least = {0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block frontTwice = {0x61, 0x71, 0x62, 0x72, 0x61, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    struct Case {
        const char* name;
        int code;
        int refusals;
        Block after;
        bool box;
    };
    const Case cases[] = {
        {"taken", 22, 0, held, false},
        {"refused once", 22, 1, held, false},
        {"refused twice", 22, 2, least, true},
        // The F models' image view as well.
        {"13 refused once", 13, 1, held, false},
        {"13 refused twice", 13, 2, frontTwice, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
        messages->AllowAny(IDOK);
        std::size_t unreservedBefore = 0;
        EXPECT_TRUE(Open(
            c.code, IDC_BUTTON_IMAGE_SENSOR_TEST, "[Debug]\n",
            [&](DialogTester& d, CDlgCisFocus&) {
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                if (c.refusals) scanner->Faults().CheckConditionOnPage(0xE1, 0x44, kHardwareFault, c.refusals);
                unreservedBefore = scanner->UnreservedCount();
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            held));
        std::size_t notBack = 0;
        for (const ScriptedMessages::Shown& box : messages->shown())
            if (box.text == AppIni().LoadStringEX(IDS_FOCUS_GAINS_NOT_PUT_BACK)) ++notBack;
        EXPECT_EQ(notBack, c.box ? 1u : 0u);
        EXPECT_EQ(scanner->StoredBlock("gains"), std::optional<Block>(c.after));
        // Every write of the put-back went out reserved: the window's own
        // look after the dialog may go unreserved, no gain write does.
        EXPECT_EQ(UnreservedSince(*scanner, unreservedBefore, 0xE1, 0x44), 0u) << "a gain write went out unreserved";
    }
}

// The shading-correction mode START sets goes off at STOP as a stop does:
// reserved; refused once, once more reserved anew, and the mode is off;
// refused twice, a box says the scanner may still be in the mode, and it
// is (62: all pixels, the plain mode).
TEST_F(CisFocus, TheCorrectionModeOffIsSentOnceMoreAfterARefusal) {
    using Block = std::vector<std::uint8_t>;
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    struct Case {
        const char* name;
        int code;
        int refusals;
        bool off;
    };
    // Each code's first row is taken: what it leaves is the mode off.
    const Case cases[] = {
        {"62 taken", 62, 0, true}, {"62 refused once", 62, 1, true}, {"62 refused twice", 62, 2, false},
    };
    std::map<int, Block> offOf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
        messages->AllowAny(IDOK);
        std::optional<Block> during;
        EXPECT_TRUE(Open(c.code, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus&) {
            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
            during = scanner->StoredBlock("shadingcorrection");
            if (c.refusals) scanner->Faults().CheckConditionOnPage(0xE1, 0xB1, kHardwareFault, c.refusals);
            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
            EXPECT_TRUE(d.Click(IDCANCEL));
        }));
        ASSERT_TRUE(during.has_value());
        const auto after = scanner->StoredBlock("shadingcorrection");
        ASSERT_TRUE(after.has_value());
        if (c.refusals == 0) {
            ASSERT_NE(*after, *during) << "STOP ends the mode START set";
            offOf[c.code] = *after;
        }
        EXPECT_EQ(*after, c.off ? offOf[c.code] : *during);
        std::size_t notOff = 0;
        for (const ScriptedMessages::Shown& box : messages->shown())
            if (box.text == AppIni().LoadStringEX(IDS_SHADING_MODE_NOT_PUT_BACK)) ++notOff;
        EXPECT_EQ(notOff, c.off ? 0u : 1u);
    }
}

// START turns the scanner's sleep off for the measurement, STOP puts the
// timers back. A refused sleep-off starts nothing and sends nothing with
// the scanner not held; the put-back goes as a stop: refused once, sent
// again reserved anew; refused twice, a box says sleep stays off, and the
// next START and STOP put back the technician's timers, not the
// measurement's.
TEST_F(CisFocus, TheSleepTimersGoBackAsAStopIsSent) {
    using Block = std::vector<std::uint8_t>;
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    constexpr BYTE kSleepPage = 0x9F;
    struct Case {
        const char* name;
        int startRefusals;  // of START's sleep-off
        int stopRefusals;   // of STOP's put-back
        bool started;
        std::size_t boxes;  // saying sleep stays off
    };
    const Case cases[] = {
        {"sleep-off refused", 1, 0, false, 0},
        {"put-back refused once", 0, 1, true, 0},
        {"put-back refused twice", 0, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.reset();
        messages = std::make_unique<ScriptedMessages>();
        messages->AllowAny(IDOK);
        Block before;
        std::optional<Block> leftByStop;
        std::size_t unreserved = 0;
        EXPECT_TRUE(Open(12, IDC_BUTTON_CISFOCUS, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& dlg) {
            before = SleepOf(*scanner);
            {
                UnreservedWatch watch(*scanner);
                if (c.startRefusals)
                    scanner->Faults().CheckConditionOnPage(0xE1, kSleepPage, kHardwareFault, c.startRefusals);
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                scanner->Faults().Clear();
                unreserved = watch.Sent().size();
            }
            EXPECT_EQ(dlg.m_bRunning != 0, c.started);
            if (c.started) {
                if (c.stopRefusals)
                    scanner->Faults().CheckConditionOnPage(0xE1, kSleepPage, kHardwareFault, c.stopRefusals);
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                scanner->Faults().Clear();
                leftByStop = SleepOf(*scanner);
                // Tried again without a fault.
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
            }
            ExpectIdle(d, before);
            EXPECT_TRUE(d.Click(IDCANCEL));
        }));
        EXPECT_EQ(unreserved, 0u) << "a command went out with the scanner not held";
        if (leftByStop) {
            EXPECT_EQ(*leftByStop == before, c.stopRefusals < 2);
        }
        std::size_t sleepOff = 0;
        for (const ScriptedMessages::Shown& box : messages->shown())
            if (box.text == AppIni().LoadStringEX(IDS_FOCUS_SLEEP_NOT_PUT_BACK)) ++sleepOff;
        EXPECT_EQ(sleepOff, c.boxes);
        EXPECT_EQ(SleepOf(*scanner), before);
    }
}

// The focus view of 45, 46, 55 and 56 reads no gains as it opens (the
// field's gain is the one START sets), but its gain block shares the page
// with bytes it does not set: START reads the page first and sends those
// as the scanner holds them. A read that fails, comes back short or garbled
// starts nothing and writes nothing.
TEST_F(CisFocus, TheFocusViewReadsThePageBeforeItsGainWrite) {
    using Block = std::vector<std::uint8_t>;
    const Block held = {0x61, 0x71, 0x62, 0x72, 0x64, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block kGainCdb = {0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0};
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    enum class Fault { None, Fails, Short, Garbled };
    struct Case {
        const char* name;
        int code;
        Fault fault;
        const char* typed;  // null: none
        Block written;      // START's gain block; empty: START starts nothing
    };
    const Block field128 = {0x80, 0x71, 0x62, 0x72, 0x80, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block typed150 = {0x96, 0x71, 0x62, 0x72, 0x96, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Case cases[] = {
        {"45", 45, Fault::None, nullptr, field128},
        {"46", 46, Fault::None, nullptr, field128},
        {"55", 55, Fault::None, nullptr, field128},
        {"56", 56, Fault::None, nullptr, field128},
        {"45 typed", 45, Fault::None, "150", typed150},
        {"55 typed", 55, Fault::None, "150", typed150},
        {"45 read fails", 45, Fault::Fails, nullptr, {}},
        {"55 read fails", 55, Fault::Fails, nullptr, {}},
        {"46 read short", 46, Fault::Short, nullptr, {}},
        {"56 read garbled", 56, Fault::Garbled, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        const bool starts = !c.written.empty();
        EXPECT_TRUE(Open(
            c.code, IDC_BUTTON_CISFOCUS, "[Debug]\n",
            [&](DialogTester& d, CDlgCisFocus& g) {
                EXPECT_EQ(g.m_bFocusMode, 1);
                EXPECT_EQ(d.Text(IDC_EDIT_GAIN), "128");
                if (c.typed) {
                    ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, c.typed));
                }
                switch (c.fault) {
                case Fault::None: break;
                case Fault::Fails: scanner->Faults().CheckConditionOnPage(0xE0, 0x43, kHardwareFault, 1); break;
                case Fault::Short:
                    scanner->Faults().ReplaceReplyOnPage(0xE0, 0x43, Block(held.begin(), held.begin() + 6), 1);
                    break;
                case Fault::Garbled: scanner->Faults().ReplaceReplyOnPage(0xE0, 0x43, Block(12, 0xFF), 1); break;
                }
                const std::vector<std::uint8_t> sleep = SleepOf(*scanner);
                const std::size_t shown = messages->shown().size();
                UnreservedWatch watch(*scanner);
                WireLog::Get().Clear();
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                EXPECT_EQ(g.m_bRunning, starts ? 1 : 0);
                int reads = 0;
                std::vector<Block> writes;
                for (const WireCommand& w : WireLog::Get().Commands()) {
                    if (w.cdb.size() > 2 && w.cdb[0] == 0xE0 && w.cdb[2] == 0x43) {
                        EXPECT_TRUE(writes.empty()) << "the page is read before the write";
                        ++reads;
                    }
                    if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x44) {
                        EXPECT_EQ(w.cdb, kGainCdb);
                        writes.push_back(w.dataOut);
                    }
                }
                EXPECT_EQ(reads, 1);
                EXPECT_TRUE(watch.Sent().empty()) << testing::PrintToString(watch.Sent());
                if (starts) {
                    EXPECT_EQ(writes, std::vector<Block>{c.written});
                    ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                } else {
                    EXPECT_TRUE(writes.empty());
                    EXPECT_EQ(messages->shown().size(), shown + 1) << "START says why it did not start";
                    ExpectIdle(d, sleep);
                    EXPECT_TRUE(d.SaveScreenshot(
                        (TestOutputDir() / ("cis_focus_page_unread_" + std::to_string(c.code) + ".png")).string()));
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            held));
        // Close puts the page back as START found it.
        EXPECT_EQ(scanner->StoredBlock("gains"), std::optional<Block>(held));
        scanner->Faults().Clear();
    }
}

// The gains cannot be read as the view opens (the read fails once, or comes
// back short): START reads them before it writes its gain block, so that
// every gain it carries is the scanner's own unless typed into the field
// (which shows no gain until one is read), and Close puts the page
// back. Where that read fails too, START starts nothing and writes no
// gain.
TEST_F(CisFocus, AfterAFailedGainReadStartWritesOnlyGainsTheScannerGave) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kGainPage = 0x43;
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    using Block = std::vector<std::uint8_t>;
    const Block held = {0x61, 0x71, 0x62, 0x72, 0x64, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    struct Case {
        const char* name;
        int code;
        UINT button;
        int failedReads;  // the gain reads that fail, from the opening's on
        Block written;    // START's gain block; empty: START starts nothing
        const char* shown = nullptr;  // the field once START has read the gains
        const char* typed = nullptr;  // typed into the gain field before START
        std::vector<UINT> clicks = {};  // before START
        bool shortReply = false;  // the failed reads come back short instead
    };
    // The page as held with the bytes START sets: the bytes beside the
    // gains go back as the scanner held them.
    const auto over = [&](std::initializer_list<std::pair<int, std::uint8_t>> set) {
        Block page = held;
        for (const auto& [at, value] : set) page[static_cast<std::size_t>(at)] = value;
        return page;
    };
    const auto onSix = [&](std::uint8_t gain) {
        return over({{0, gain}, {1, gain}, {2, gain}, {3, gain}, {4, gain}, {5, gain}});
    };
    // 22 and 23: the least of the front's gains on all six. Whatever START
    // sent, the scanner has its own page back once the view is closed.
    const Block leastOnSix = onSix(0x61);
    const Block frontAndBack = held;
    const Block frontTwice = over({{0, 0x61}, {4, 0x61}});
    const Block typed40OnSix = onSix(40);
    const Block typed144Twice = over({{0, 0x90}, {4, 0x90}});
    const Case cases[] = {
        {"22", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, leastOnSix, "97"},
        {"23", 23, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, leastOnSix, "97"},
        {"22 short", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, leastOnSix, "97", nullptr, {}, true},
        // Front and back each as held, whichever side is shown.
        {"47", 47, IDC_BUTTON_CISFOCUS, 1, frontAndBack, "97"},
        {"47 back", 47, IDC_BUTTON_CISFOCUS, 1, over({{0, 0x64}, {4, 0x64}}), "100", nullptr, {IDC_RADIO_BACK}},
        {"47 short", 47, IDC_BUTTON_CISFOCUS, 1, frontAndBack, "97", nullptr, {}, true},
        {"55", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, frontAndBack, "97"},
        {"55 back", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, frontAndBack, "100", nullptr, {IDC_RADIO_BACK}},
        // The field's gain on both sides' bytes, or on six.
        {"17", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, frontTwice, "97"},
        {"45", 45, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, frontTwice, "97"},
        {"37", 37, IDC_BUTTON_CISFOCUS, 1, leastOnSix, "97"},
        // A gain typed in the field goes where the field's gain goes.
        {"22 typed", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, typed40OnSix, "40", "40"},
        {"47 typed", 47, IDC_BUTTON_CISFOCUS, 1, typed144Twice, "144", "144"},
        {"17 typed", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, typed144Twice, "144", "144"},
        // 128 typed is a gain set, though the field once stood at 128.
        {"47 typed 128", 47, IDC_BUTTON_CISFOCUS, 1, over({{0, 0x80}, {4, 0x80}}), "128", "128"},
        {"62 typed 128", 62, IDC_BUTTON_CISFOCUS, 1, over({{1, 0x80}}), "128", "128"},
        // One gain per side, resolution and paper path: the field's first
        // text was never the scanner's, so every path goes as held...
        {"62", 62, IDC_BUTTON_CISFOCUS, 1, held, "113"},
        {"57", 57, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, held, "113"},
        // ...but a gain typed goes to the path shown (the front at 600 dpi).
        {"62 typed", 62, IDC_BUTTON_CISFOCUS, 1, over({{1, 0x90}}), "144", "144"},
        {"57 typed", 57, IDC_BUTTON_IMAGE_SENSOR_TEST, 1, over({{1, 0x7F}}), "127", "127"},
        {"22 read failing again", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 2, {}},
        {"23 read failing again", 23, IDC_BUTTON_IMAGE_SENSOR_TEST, 2, {}},
        {"47 read failing again", 47, IDC_BUTTON_CISFOCUS, 2, {}},
        {"47 back read failing again", 47, IDC_BUTTON_CISFOCUS, 2, {}, nullptr, nullptr, {IDC_RADIO_BACK}},
        {"55 read failing again", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 2, {}},
        {"17 read failing again", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 2, {}},
        {"37 read failing again", 37, IDC_BUTTON_CISFOCUS, 2, {}},
        {"62 read failing again", 62, IDC_BUTTON_CISFOCUS, 2, {}},
    };
    const auto gainReads = [&] {
        const auto& wire = WireLog::Get().Commands();
        return std::count_if(wire.begin(), wire.end(), [&](const WireCommand& w) {
            return w.cdb.size() > 2 && w.cdb[0] == kVendorRead && w.cdb[2] == kGainPage;
        });
    };
    const auto gainWrites = [&] {
        std::vector<Block> writes;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == kGainPage + 1) {
                EXPECT_EQ(w.cdb, (Block{0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0}));
                writes.push_back(w.dataOut);
            }
        return writes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        const std::size_t shownBefore = messages->shown().size();
        const bool starts = !c.written.empty();
        EXPECT_TRUE(Open(
            c.code, c.button, "[Debug]\n",
            [&](DialogTester& d, CDlgCisFocus& g) {
                ASSERT_EQ(messages->shown().size(), shownBefore + 1) << "the failed read says so";
                EXPECT_EQ(d.Text(IDC_EDIT_GAIN), "") << "no gain was read";
                for (UINT click : c.clicks) {
                    ASSERT_TRUE(d.Click(static_cast<int>(click)));
                }
                EXPECT_EQ(d.Text(IDC_EDIT_GAIN), "") << "no gain was read for the side shown";
                EXPECT_TRUE(d.SaveScreenshot(
                    (TestOutputDir() / ("cis_focus_gains_unread_" + std::to_string(c.code) + ".png")).string()));
                if (c.typed) {
                    ASSERT_TRUE(d.Type(IDC_EDIT_GAIN, c.typed));
                }
                const std::vector<std::uint8_t> sleep = SleepOf(*scanner);
                WireLog::Get().Clear();
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                EXPECT_EQ(g.m_bRunning, starts ? 1 : 0);
                EXPECT_EQ(gainReads(), 1) << "read again first";
                if (starts) {
                    EXPECT_EQ(gainWrites(), std::vector<Block>{c.written});
                    EXPECT_EQ(d.Text(IDC_EDIT_GAIN), c.shown);
                    EXPECT_TRUE(d.SaveScreenshot(
                        (TestOutputDir() / ("cis_focus_gains_read_at_start_" + std::to_string(c.code) + ".png"))
                            .string()));
                    ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                } else {
                    EXPECT_TRUE(gainWrites().empty());
                    EXPECT_EQ(messages->shown().size(), shownBefore + 2);
                    ExpectIdle(d, sleep);
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            held, [&] {
                if (c.shortReply) {
                    scanner->Faults().ReplaceReplyOnPage(kVendorRead, kGainPage, Block(held.begin(), held.begin() + 6),
                                                         c.failedReads);
                } else {
                    scanner->Faults().CheckConditionOnPage(kVendorRead, kGainPage, kHardwareFault, c.failedReads);
                }
            }));
        EXPECT_EQ(scanner->StoredBlock("gains"), std::optional<Block>(held));
    }
}

// A line read that fails or comes back short during the run gives the
// reservation back: the run is stopped as STOP stops it, every stop command
// reserved again, and the line mode is off.
TEST_F(CisFocus, ALineReadFailingMidRunIsStoppedWithTheScannerReservedAgain) {
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    struct Case {
        const char* name;
        int code;
        UINT button;
        BYTE page;   // the line read that fails
        bool short_;  // short reply instead of a refusal
    };
    const Case cases[] = {
        {"other 12, A5 fails", 12, IDC_BUTTON_CISFOCUS, 0xA5, false},
        {"F 17 focus, A6 short", 17, IDC_BUTTON_CISFOCUS, 0xA6, true},
        {"F 17 image, A5 fails", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 0xA5, false},
        {"22 image, A6 short", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 0xA6, true},
        {"A 37, A5 short", 37, IDC_BUTTON_CISFOCUS, 0xA5, true},
        {"L 47, A6 fails", 47, IDC_BUTTON_CISFOCUS, 0xA6, false},
        {"M 55, A5 fails", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 0xA5, false},
        {"L 62, A5 short", 62, IDC_BUTTON_CISFOCUS, 0xA5, true},
        {"L 74, A6 fails", 74, IDC_BUTTON_CISFOCUS, 0xA6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        EXPECT_TRUE(Open(c.code, c.button, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
            const std::vector<std::uint8_t> sleep = SleepOf(*scanner);
            ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
            ASSERT_TRUE(g.m_bRunning);
            UnreservedWatch watch(*scanner);
            if (c.short_)
                scanner->Faults().ReplaceReplyOnPage(0xE0, c.page, std::vector<std::uint8_t>(16, 0x40), 1);
            else
                scanner->Faults().CheckConditionOnPage(0xE0, c.page, kHardwareFault, 1);
            ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
            EXPECT_TRUE(watch.Sent().empty()) << "first sent unreserved: " << testing::PrintToString(watch.Sent());
            ExpectIdle(d, sleep);
            EXPECT_TRUE(d.Click(IDCANCEL));
        }));
        scanner->Faults().Clear();
    }
}

// STOP's line-mode-off write refused once is sent again after reserving
// again, and the scanner's line mode ends; refused twice, the view stays
// running with STOP enabled and says the scanner may still be running, and
// the next STOP ends it.
TEST_F(CisFocus, ARefusedStopIsSentAgainReservedAndARunThatMayGoOnStaysRunning) {
    const emu::SenseData kHardwareFault{.key = 0x04, .asc = 0x44};
    using Block = std::vector<std::uint8_t>;
    const Block kModeCdb = {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0};
    struct Case {
        const char* name;
        int code;
        UINT button;
        Block modeOff;  // the mode-off write's data
    };
    const Case cases[] = {
        {"other 12 (focus mode 11)", 12, IDC_BUTTON_CISFOCUS, {0x0B, 0}},
        {"F 17 focus", 17, IDC_BUTTON_CISFOCUS, {0x0B, 0}},
        {"22 image (line mode)", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, {0x0B, 0}},
        {"A 37", 37, IDC_BUTTON_CISFOCUS, {0x0B, 0}},
        {"L 47 at 600 dpi", 47, IDC_BUTTON_CISFOCUS, {0x4B, 0}},
        {"M 55", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, {0x4B, 0}},
        {"L 62 at 600 dpi", 62, IDC_BUTTON_CISFOCUS, {0x4B, 0}},
    };
    const auto modeOffs = [&](const Block& data) {
        int n = 0;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb == kModeCdb && w.dataOut == data) ++n;
        return n;
    };
    for (const Case& c : cases) {
        for (int refusals : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << ", refused " << refusals);
            messages->AllowAny(IDOK);
            const std::size_t shown = messages->shown().size();
            EXPECT_TRUE(Open(c.code, c.button, "[Debug]\n", [&](DialogTester& d, CDlgCisFocus& g) {
                const std::vector<std::uint8_t> sleep = SleepOf(*scanner);
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                ASSERT_TRUE(d.FireTimer(CDlgCisFocus::kMeasureTimerId));
                UnreservedWatch watch(*scanner);
                WireLog::Get().Clear();
                // The maintenance-mode write goes before each mode-off. The
                // second refusal lets through the two maintenance writes
                // only: the first mode-off is taken by the first refusal.
                scanner->Faults().CheckConditionOnPage(0xE1, 0x45, kHardwareFault, 1, 1);
                if (refusals == 2) scanner->Faults().CheckConditionOnPage(0xE1, 0x45, kHardwareFault, 1, 2);
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                EXPECT_TRUE(watch.Sent().empty()) << testing::PrintToString(watch.Sent());
                EXPECT_EQ(modeOffs(c.modeOff), 2) << "sent once more";
                if (refusals == 1) {
                    ExpectIdle(d, sleep);
                    EXPECT_EQ(messages->shown().size(), shown) << "the stop sent again was taken: nothing to report";
                } else {
                    EXPECT_EQ(ModeOf(*scanner).lineMode, 11) << "the scanner still reads its lines";
                    EXPECT_EQ(g.m_bRunning, 1);
                    EXPECT_TRUE(d.Enabled(IDC_BUTTON_FOCUS_STOP));
                    EXPECT_FALSE(d.Enabled(IDC_BUTTON_FOCUS_START));
                    EXPECT_FALSE(d.CloseEnabled());
                    ASSERT_FALSE(messages->shown().empty());
                    EXPECT_NE(messages->shown().back().text.find("may still be running"), std::string::npos);
                    EXPECT_TRUE(d.SaveScreenshot(
                        (TestOutputDir() / ("cis_focus_stop_refused_" + std::to_string(c.code) + ".png")).string()));
                    scanner->Faults().Clear();
                    ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                    ExpectIdle(d, sleep);
                }
                EXPECT_TRUE(d.Click(IDCANCEL));
            }));
            scanner->Faults().Clear();
        }
    }
}

// A gain page or sleep timers read back garbled (0xFF in every byte) are
// none the scanner holds: START reads the gains again and writes only those
// the scanner gave, or starts nothing; garbled sleep times start nothing and
// no sleep write goes out.
TEST_F(CisFocus, GarbledGainsOrSleepTimesAreNeverWrittenBack) {
    using Block = std::vector<std::uint8_t>;
    const Block held = {0x61, 0x71, 0x62, 0x72, 0x64, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A};
    const Block garbled(12, 0xFF);
    const Block kGainCdb = {0xE1, 0, 0x44, 0, 0, 0, 0, 0, 12, 0};
    struct Case {
        const char* name;
        int code;
        UINT button;
        BYTE page;      // 0x43 gains at opening, 0x9E sleep at START
        int garbledReads;
        Block written;  // START's gain block; empty: START starts nothing
    };
    const Case cases[] = {
        // The gains read again at START, the bytes beside them as held.
        {"22 gains", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x43, 1,
         {0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A}},
        {"17 gains", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x43, 1,
         {0x61, 0x71, 0x62, 0x72, 0x61, 0x74, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A}},
        {"37 gains", 37, IDC_BUTTON_CISFOCUS, 0x43, 1,
         {0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x66, 0x76, 0x68, 0x78, 0x6A, 0x7A}},
        {"47 gains", 47, IDC_BUTTON_CISFOCUS, 0x43, 1, held},
        {"55 gains", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x43, 1, held},
        {"62 gains", 62, IDC_BUTTON_CISFOCUS, 0x43, 1, held},
        {"62 gains garbled again", 62, IDC_BUTTON_CISFOCUS, 0x43, 2, {}},
        {"22 gains garbled again", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x43, 2, {}},
        {"17 gains garbled again", 17, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x43, 2, {}},
        {"47 gains garbled again", 47, IDC_BUTTON_CISFOCUS, 0x43, 2, {}},
        {"55 gains garbled again", 55, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x43, 2, {}},
        // The sleep timers of the models that keep them.
        {"12 sleep", 12, IDC_BUTTON_CISFOCUS, 0x9E, 1, {}},
        {"17 sleep", 17, IDC_BUTTON_CISFOCUS, 0x9E, 1, {}},
        {"22 sleep", 22, IDC_BUTTON_IMAGE_SENSOR_TEST, 0x9E, 1, {}},
        {"37 sleep", 37, IDC_BUTTON_CISFOCUS, 0x9E, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages->AllowAny(IDOK);
        const bool starts = !c.written.empty();
        Block gainsAfter;
        EXPECT_TRUE(Open(
            c.code, c.button, "[Debug]\n",
            [&](DialogTester& d, CDlgCisFocus& g) {
                const std::vector<std::uint8_t> sleep = SleepOf(*scanner);
                if (c.page == 0x9E) scanner->Faults().ReplaceReplyOnPage(0xE0, 0x9E, garbled, c.garbledReads);
                UnreservedWatch watch(*scanner);
                WireLog::Get().Clear();
                const std::size_t shown = messages->shown().size();
                ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_START));
                EXPECT_EQ(g.m_bRunning, starts ? 1 : 0);
                std::vector<Block> gainWrites;
                int sleepWrites = 0;
                for (const WireCommand& w : WireLog::Get().Commands()) {
                    if (w.cdb == kGainCdb) gainWrites.push_back(w.dataOut);
                    if (w.cdb.size() > 2 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x9F) ++sleepWrites;
                }
                if (starts) {
                    EXPECT_EQ(gainWrites, std::vector<Block>{c.written});
                    ASSERT_TRUE(d.Click(IDC_BUTTON_FOCUS_STOP));
                } else {
                    EXPECT_TRUE(gainWrites.empty());
                    EXPECT_EQ(sleepWrites, 0);
                    EXPECT_EQ(messages->shown().size(), shown + 1) << "START says why it did not start";
                    ExpectIdle(d, sleep);
                }
                EXPECT_TRUE(watch.Sent().empty()) << testing::PrintToString(watch.Sent());
                EXPECT_EQ(SleepOf(*scanner), sleep);
                EXPECT_TRUE(d.Click(IDCANCEL));
            },
            held,
            [&] {
                if (c.page == 0x43) scanner->Faults().ReplaceReplyOnPage(0xE0, 0x43, garbled, c.garbledReads);
            }));
        if (c.page == 0x43 && !starts) {
            EXPECT_EQ(scanner->StoredBlock("gains"), std::optional<Block>(held));
        }
        scanner->Faults().Clear();
    }
}

}  // namespace cis_focus_test
