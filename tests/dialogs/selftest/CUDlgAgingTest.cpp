// The feed and aging test against emulated scanners: the layout each model
// family gets; a feed test started, its fed pages counted on the scanner's
// clock, stopped by the user or ended by the scanner (finished, no paper,
// cancelled at the scanner, a jam, a code no table knows); the aging cycle;
// the flatbed scan-count limit; every early end (status unreadable, the
// scanner gone, a refused start, a busy or never-ready scanner); and the
// deskew information file. Each run leaves the scanner idle and released.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CTestModeSettings.h"
#include "dialogs/selftest/CUDlgAging.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "emulator/VendorPages.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/DialogTester.h"
#include "resources/StringIds.h"
#include "support/TempDir.h"

namespace cu_dlg_aging_test {
namespace {

using Dlg = CUDlgAging;
using Bytes = std::vector<BYTE>;
using test_dlg::Writes;

using test_dlg::kVendorRead;
using test_dlg::kVendorWrite;
using test_dlg::kStatusPage;
using test_dlg::kModePage;
constexpr BYTE kTestConditionPage = 0x42;
using test_dlg::kTestUnitReady;
const Bytes kStartTest{0x84, 0};
const Bytes kStopTest{0x04, 0};
// The command block of every operation-mode write (two bytes).
const Bytes kModeCdb{0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0};
using test_dlg::kHardwareFault;
const emu::SenseData kNotReady{.key = 0x02, .asc = 0x04};

int Id(UINT id) { return static_cast<int>(id); }
std::string Shot(const std::string& name) { return test_dlg::Shot("aging", name); }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AgingDialog : public TestDialog {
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
            scanner->WithRuntime([](emu::DeviceRuntime& r) { EXPECT_FALSE(r.modes.TestRunning()) << "test left running"; });
        }
        TestDialog::TearDown();
    }

    // A scanner of `model` whose feed tests feed `pages` pages, one every
    // 1.5 s of its clock, and then end with `endCode`.
    void Open(int model, std::uint32_t pages = 10, BYTE endCode = emu::kEndCodeTestFinished, std::uint32_t detail = 0) {
        OpenScanner(*emu::ModelProfile::FindByModelCode(model));
        scanner->WithRuntime([&](emu::DeviceRuntime& r) {
            r.modes.testRun.pageMs = 1500;
            r.modes.testRun.pages = pages;
            r.modes.testRun.endCode = endCode;
            r.modes.testRun.endDetail = detail;
        });
        WireLog::Get().Clear();
    }

    INT_PTR Run(int engineering, const std::function<void(Dlg&, DialogTester&)>& script, int scanLimit = -1) {
        CTestModeSettings settings(&info);
        Dlg dlg;
        dlg.m_pTestMode = &settings;
        dlg.m_bEngineering = engineering;
        dlg.m_nScanCountLimit = scanLimit;
        return DialogTester::RunModal(dlg, [&](DialogTester& t) {
            t.Pump();
            script(dlg, t);
        });
    }
    // One progress tick half a second later on the scanner's clock.
    void Tick(DialogTester& t, UINT ms = Dlg::kProgressIntervalMs) {
        time->Advance(ms);
        ASSERT_TRUE(t.FireTimer(Dlg::kProgressTimerId));
    }
    // Ticks until the dialog stops watching; the number of ticks.
    int TickUntilIdle(DialogTester& t, int most) {
        int ticks = 0;
        while (t.IsTimerSet(Dlg::kProgressTimerId) && ticks < most) {
            Tick(t);
            ++ticks;
        }
        return ticks;
    }
    void WriteDorvik(const std::string& text) {
        std::ofstream(std::filesystem::path(program.str()) / "Dorvik.ini") << text;
    }
    // The scanner holds the test conditions its page has now, changed by
    // `change`: written straight to the page, as another program would.
    void HoldConditions(const std::function<void(Bytes&)>& change) {
        const DWORD length = CTestModeSettings(&info).UsesLongPage() ? 18 : 16;
        Bytes page(length, 0);
        ASSERT_EQ(CmdVendorRead(0x41, info.hostAdapterId, info.targetId, page.data(), length, 0), 0u);
        change(page);
        ASSERT_EQ(CmdVendorWrite(kTestConditionPage, info.hostAdapterId, info.targetId, page.data(), length, 0), 0u);
        WireLog::Get().Clear();
    }
    void ExpectIdleAndReleased(Dlg& dlg, DialogTester& t) {
        EXPECT_FALSE(dlg.IsRunning());
        EXPECT_FALSE(dlg.IsReserved());
        EXPECT_FALSE(t.IsTimerSet(Dlg::kProgressTimerId));
        EXPECT_FALSE(t.IsTimerSet(Dlg::kCycleTimerId));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_TESTSTART)));
        EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_TESTEND)));
        EXPECT_TRUE(t.Enabled(IDCANCEL));
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(scanner->Status().scannerState, 0);
    }

    TempDir program;
};

// ---- The layout of each model family ----

TEST_F(AgingDialog, EachFamilyGetsItsListsAndControls) {
    struct Case {
        const char* name;
        int model;
        int engineering;
        std::vector<std::string> modes;
        std::size_t sizes, images;
        std::vector<std::string> speeds;
        bool deskew, background, set, stapled;
    };
    const std::vector<std::string> full{"None", "Feed", "Imitation Feed", "Aging"};
    const Case cases[] = {
        {"short_layout_5", 5, 1, full, 9, 4, {"Normal", "Fast"}, false, false, true, false},
        {"flatbed_13", 13, 1, {"None", "Feed", "Imitation Feed", "Aging", "Flatbed"}, 11, 5, {"Normal", "Slow"},
         false, false, true, false},
        {"flatbed_13_no_engineering", 13, 0, {"Feed", "Flatbed"}, 11, 5, {"Normal", "Slow"}, false, false, false,
         false},
        {"normal_only_42", 42, 1, full, 9, 2, {"Normal"}, false, false, true, false},
        {"deskew_57", 57, 1, full, 11, 5, {"Normal", "Slow"}, true, true, true, true},
        {"no_aging_84", 84, 1, {"None", "Feed", "Imitation Feed"}, 11, 5, {"Normal", "Slow"}, false, true, true, true},
        {"plain_22_no_engineering", 22, 0, {"Feed"}, 11, 5, {"Normal", "Slow"}, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        Run(c.engineering, [&](Dlg&, DialogTester& t) {
            EXPECT_EQ(t.Title(), "Feed");
            EXPECT_EQ(t.Items(Id(IDC_COMBO_TESTMODE)), c.modes);
            EXPECT_EQ(t.Items(Id(IDC_COMBO_SIZE)).size(), c.sizes);
            EXPECT_EQ(t.Items(Id(IDC_COMBO_DATATYPE)).size(), c.images);
            EXPECT_EQ(t.Items(Id(IDC_COMBO_FEEDSPEED)), c.speeds);
            EXPECT_EQ(t.Visible(Id(IDC_BUTTON_DESKEWINFO)), c.deskew);
            EXPECT_EQ(t.Visible(Id(IDC_RADIO_BACKGROUND_WHITE)), c.background);
            EXPECT_EQ(t.Visible(Id(IDC_BUTTON_SETTESTMODE)), c.set);
            EXPECT_EQ(t.Visible(Id(IDC_CHECK_STARTSTOP)), c.set);
            EXPECT_EQ(t.Visible(Id(IDC_CHECK_DETECT_STAPLED_DOC)), c.stapled);
            EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Feed Count: 0");
            EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_TESTEND)));
            EXPECT_TRUE(t.SaveScreenshot(Shot(std::string("layout_") + c.name)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// ---- The conditions written to the scanner ----

// Each paper-size entry reaches the scanner as the scanner's own paper code,
// and a scanner holding a code opens with that entry chosen, whichever list
// the combo shows and whichever numbering the model's page uses.
TEST_F(AgingDialog, EachPaperSizeIsTheScannersOwnCode) {
    // Letter, Legal, (A3,) A4, A5, A6, (B4,) B5, B6, business card, minimum.
    const std::vector<BYTE> shortList{7, 15, 4, 5, 6, 13, 14, 1, 16};
    const std::vector<BYTE> longList{7, 15, 3, 4, 5, 6, 12, 13, 14, 1, 16};
    struct Case {
        const char* name;
        int model;
        const std::vector<BYTE>& codes;
        bool recordNamesEntry;  // the record (and the report) name the chosen entry
    };
    const Case cases[] = {
        {"short_layout_5", 5, shortList, true},
        // The long page's eleven-entry numbering behind the nine-entry combo;
        // the report names its index from the nine-entry list.
        {"short_list_long_numbers_17", 17, shortList, false},
        {"short_list_62", 62, shortList, true},
        {"long_list_22", 22, longList, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            const std::vector<std::string> entries = t.Items(Id(IDC_COMBO_SIZE));
            ASSERT_EQ(entries.size(), c.codes.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                SCOPED_TRACE(entries[i]);
                ASSERT_TRUE(t.Choose(Id(IDC_COMBO_SIZE), static_cast<int>(i)));
                ASSERT_TRUE(t.Click(Id(IDC_BUTTON_SETTESTMODE)));
                const std::vector<Bytes> writes = Writes(kTestConditionPage);
                ASSERT_EQ(writes.size(), i + 1);
                EXPECT_EQ(writes.back()[6], c.codes[i]);
                if (c.recordNamesEntry) {
                    EXPECT_EQ(dlg.m_pTestMode->FormatPaperSize(), entries[i]);
                }
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            SCOPED_TRACE("held " + std::to_string(c.codes[i]));
            HoldConditions([&](Bytes& page) { page[6] = c.codes[i]; });
            Run(1, [&](Dlg&, DialogTester& t) {
                EXPECT_EQ(t.Selection(Id(IDC_COMBO_SIZE)), static_cast<int>(i));
                EXPECT_TRUE(t.Click(IDCANCEL));
            });
        }
    }
}

// The whole condition page each layout gets from the technician's choices.
// The scanner starts from its own page: no test, 150 dpi, black and white,
// Letter, length control and double-feed detection on, start/stop 10 mm
// and 100 ms. SET writes with the set flag, START without it.
TEST_F(AgingDialog, TheConditionsGoToTheScannerByteForByte) {
    using Step = std::function<void(DialogTester&)>;
    struct Case {
        const char* name;
        int model;
        int engineering;
        std::function<void(Bytes&)> held;  // the scanner's page changed first, or none
        Step choose;
        UINT button;                // SET, or START and then STOP
        std::vector<Bytes> writes;  // every condition write, in order
        bool postImprinter = false; // the scanner has a post-imprinter fitted
    };
    auto mode = [](int index) { return [index](DialogTester& t) { ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), index)); }; };
    auto steps = [](std::vector<Step> all) {
        return [all](DialogTester& t) {
            for (const Step& step : all) step(t);
        };
    };
    auto pick = [](UINT id, int index) { return [id, index](DialogTester& t) { ASSERT_TRUE(t.Choose(Id(id), index)); }; };
    auto click = [](UINT id) { return [id](DialogTester& t) { ASSERT_TRUE(t.Click(Id(id))); }; };
    auto type = [](UINT id, const char* text) { return [id, text](DialogTester& t) { ASSERT_TRUE(t.Type(Id(id), text)); }; };
    const UINT set = IDC_BUTTON_SETTESTMODE;
    const UINT start = IDC_BUTTON_TESTSTART;
    const Case cases[] = {
        // Short page: 305 dpi and 1234 ms written as 300 and 1230; 16-level
        // gray 4, Fast 1, A4 4, pre-imprinter 1, duplex, green LED 2.
        {"short_5_all_fields", 5, 1, nullptr,
         steps({mode(1), type(IDC_EDIT_RESOL, "305"), pick(IDC_COMBO_DATATYPE, 1), pick(IDC_COMBO_FEEDSPEED, 1),
                pick(IDC_COMBO_SIZE, 2), click(IDC_CHECK_LC), click(IDC_CHECK_IMPRINTER), pick(IDC_COMBO_LEDCOLLOR, 2),
                click(IDC_RADIO_FACE1), type(IDC_EDIT_PITCH, "55"), type(IDC_EDIT_WAIT, "1234")}),
         set, {{0x80, 1, 0x01, 0x2C, 4, 1, 4, 0, 1, 1, 2, 0x01, 1, 55, 0x04, 0xCE}}},
        // Without the engineering flag START writes the feed test without
        // the set flag and start/stop off; STOP writes it again with no test.
        {"short_5_start_without_engineering", 5, 0, nullptr, pick(IDC_COMBO_DATATYPE, 3), start,
         {{0x00, 1, 0x00, 0x96, 24, 0, 7, 1, 1, 0, 0, 0, 0, 10, 0x00, 0x00},
          {0x00, 0, 0x00, 0x96, 24, 0, 7, 1, 1, 0, 0, 0, 0, 10, 0x00, 0x00}}},
        // A one-sided scanner is written simplex whatever its page held.
        {"one_sided_1_duplex_held", 1, 1, [](Bytes& page) { page[9] = 1; },
         steps({mode(1), [](DialogTester& t) { EXPECT_FALSE(t.Enabled(Id(IDC_RADIO_FACE1))); }}), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 1, 0, 0, 0, 1, 10, 0x00, 0x64}}},
        // Long page: aging at 600 dpi, binary and gray 136 at 1/3 (19),
        // Slow 16, B4 12, double feed Stop with stapled Standard (2 | 1 << 2),
        // pre-imprinter 1, start/stop 100 mm and 10000 ms.
        {"long_22_aging", 22, 1, nullptr,
         steps({mode(3), type(IDC_EDIT_RESOL, "600"), pick(IDC_COMBO_DATATYPE, 3), pick(IDC_COMBO_MSTRIP, 2),
                pick(IDC_COMBO_FEEDSPEED, 1), pick(IDC_COMBO_SIZE, 6), click(IDC_RADIO_DOUBLE_FEED_STOP),
                click(IDC_CHECK_DETECT_STAPLED_DOC), click(IDC_CHECK_IMPRINTER), type(IDC_EDIT_PITCH, "100"),
                type(IDC_EDIT_WAIT, "10000")}),
         set, {{0x80, 3, 0x02, 0x58, 0x88, 0x10, 12, 1, 0x06, 0, 0, 0x01, 1, 100, 0x27, 0x10, 19, 0}}},
        // Enhanced stapled detection takes double-feed detection off.
        {"long_22_enhanced_stapled", 22, 1, nullptr,
         steps({mode(1), click(IDC_CHECK_DETECT_STAPLED_DOC), click(IDC_RADIO_DETECT_STAPLED_ENHANCED)}), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x08, 0, 0, 0, 1, 10, 0x00, 0x64, 17, 0}}},
        // On 17 even Standard does; the post-imprinter is 0x10.
        {"long_17_stapled_post_imprinter", 17, 1, nullptr,
         steps({mode(1), click(IDC_CHECK_DETECT_STAPLED_DOC), click(IDC_CHECK_IMPRINTER),
                click(IDC_RADIO_POST_IMPRINTER)}),
         set, {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x04, 0, 0, 0x10, 1, 10, 0x00, 0x64, 17, 0}}},
        // Model 12 writes any imprinter as 1, also the post one it held.
        {"long_12_imprinter_as_one", 12, 1, [](Bytes& page) { page[11] = 0x10; }, mode(1), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x01, 0, 0, 0x01, 1, 10, 0x00, 0x64, 17, 0}}},
        // Model 54: output control 0x10 and white 0x80 in byte 8; its
        // imprinter is always the post one.
        {"long_54_output_white_imprinter", 54, 1, nullptr,
         steps({mode(1), click(IDC_CHECK_DOCOUTMODE), click(IDC_CHECK_IMPRINTER), click(IDC_RADIO_BACKGROUND_WHITE)}),
         set, {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x91, 0, 0, 0x10, 1, 10, 0x00, 0x64, 17, 0}}, true},
        // Mechanical deskew off is bit 6; on, with white, only bit 7.
        {"long_57_deskew_off", 57, 1, nullptr, steps({mode(1), click(IDC_CHECK_SKEWADJUST)}), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x41, 0, 0, 0, 1, 10, 0x00, 0x64, 17, 0}}},
        {"long_57_deskew_on_white", 57, 1, nullptr, steps({mode(1), click(IDC_RADIO_BACKGROUND_WHITE)}), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x81, 0, 0, 0, 1, 10, 0x00, 0x64, 17, 0}}},
        // Jam detection by sound, High: 3 in byte 17.
        {"long_85_jam_high", 85, 1, nullptr,
         steps({mode(1), click(IDC_CHECK_DETECTNOISEJAM), click(IDC_RADIO_NOISEJAM_HIGH)}), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x01, 0, 0, 0, 1, 10, 0x00, 0x64, 17, 3}}},
        // Two image types: 24 bit colour is 24; the blue lamp 3.
        {"long_42_colour_blue", 42, 1, nullptr,
         steps({mode(1), pick(IDC_COMBO_DATATYPE, 1), pick(IDC_COMBO_LEDCOLLOR, 3)}), set,
         {{0x80, 1, 0x00, 0x96, 24, 0, 7, 1, 0x01, 0, 3, 0, 1, 10, 0x00, 0x64, 17, 0}}},
        // Thin paper is bit 5, double feed Stop 2.
        {"long_55_thin_paper_stop", 55, 1, nullptr,
         steps({mode(1), click(IDC_CHECK_THINPAPERFEEDMODE), click(IDC_RADIO_DOUBLE_FEED_STOP)}), set,
         {{0x80, 1, 0x00, 0x96, 1, 0, 7, 1, 0x22, 0, 0, 0, 1, 10, 0x00, 0x64, 17, 0}}},
        // No test and the flatbed take start/stop off: 0, 10 mm, 0 ms.
        {"long_22_none_resets_start_stop", 22, 1, nullptr,
         steps({mode(1), type(IDC_EDIT_PITCH, "55"), type(IDC_EDIT_WAIT, "1230"), mode(0)}), set,
         {{0x80, 0, 0x00, 0x96, 1, 0, 7, 1, 0x01, 0, 0, 0, 0, 10, 0x00, 0x00, 17, 0}}},
        {"long_62_flatbed_resets_start_stop", 62, 1, nullptr,
         steps({mode(1), type(IDC_EDIT_PITCH, "55"), type(IDC_EDIT_WAIT, "1230"), pick(IDC_COMBO_SIZE, 3), mode(4)}),
         set, {{0x80, 5, 0x00, 0x96, 1, 0, 5, 1, 0x01, 0, 0, 0, 0, 10, 0x00, 0x00, 17, 0}}},
        // A scanner holding the flatbed test (5) opens with it chosen.
        {"long_13_flatbed_held", 13, 1, [](Bytes& page) { page[1] = 5; },
         [](DialogTester& t) { EXPECT_EQ(t.Selection(Id(IDC_COMBO_TESTMODE)), 4); }, set,
         {{0x80, 5, 0x00, 0x96, 1, 0, 7, 1, 0x01, 0, 0, 0, 0, 10, 0x00, 0x00, 17, 0}}},
        {"long_13_flatbed_held_without_engineering", 13, 0, [](Bytes& page) { page[1] = 5; },
         [](DialogTester& t) { EXPECT_EQ(t.Selection(Id(IDC_COMBO_TESTMODE)), 1); }, start,
         {{0x00, 5, 0x00, 0x96, 1, 0, 7, 1, 0x01, 0, 0, 0, 0, 10, 0x00, 0x00, 17, 0},
          {0x00, 0, 0x00, 0x96, 1, 0, 7, 1, 0x01, 0, 0, 0, 0, 10, 0x00, 0x00, 17, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.model);
        if (c.postImprinter) {
            const emu::CapabilityBit post = emu::capability::kPostImprinter;
            profile.capabilityPage[static_cast<std::size_t>(post.byte)] |= static_cast<BYTE>(1u << post.bit);
        }
        OpenScanner(profile);
        if (c.held) HoldConditions(c.held);
        WireLog::Get().Clear();
        Run(c.engineering, [&](Dlg&, DialogTester& t) {
            c.choose(t);
            ASSERT_TRUE(t.Click(Id(c.button)));
            if (c.button == start) {
                ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kTestConditionPage), c.writes);
    }
}

// Conditions whose feeding speed or LED colour the model's lists do not
// hold are a bad reply: the communication error is shown, the dialog closes
// at once and the scanner keeps its page; nothing is written or started.
// Beside them, what the lists hold opens the dialog as usual.
TEST_F(AgingDialog, ConditionsTheModelDoesNotOfferCloseTheDialogWithNothingWritten) {
    struct Case {
        const char* name;
        int model;
        std::size_t at;
        BYTE value;
        bool opens;
    };
    const Case cases[] = {
        {"42 LED colour 4", 42, 10, 4, false},   {"42 Fast", 42, 5, 1, false},
        {"37 speed 2", 37, 5, 2, false},         {"13 speed 1", 13, 5, 1, false},
        {"37 Fast as 16", 37, 5, 16, true},      {"13 Slow", 13, 5, 16, true},
        {"42 Blue", 42, 10, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.model);
        HoldConditions([&](Bytes& page) { page[c.at] = c.value; });
        const Bytes held = scanner->StoredBlock("testmode").value_or(Bytes{});
        messages->AllowAny(IDOK);
        const std::size_t boxesBefore = messages->shown().size();
        bool open = false;
        Run(1, [&](Dlg&, DialogTester& t) {
            open = t.IsOpen();
            if (open) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        });
        EXPECT_EQ(open, c.opens);
        EXPECT_EQ(messages->shown().size() - boxesBefore, c.opens ? 0u : 1u);
        EXPECT_TRUE(Writes(kTestConditionPage).empty());
        EXPECT_TRUE(Writes(kModePage).empty());
        EXPECT_EQ(scanner->StoredBlock("testmode").value_or(Bytes{}), held);
    }
}

// A resolution, interval or waiting time out of range is refused with its
// range and nothing is written or started.
TEST_F(AgingDialog, OutOfRangeConditionsAreRefused) {
    struct Case {
        UINT edit;
        const char* text;
        const char* message;
        UINT button;
    };
    const Case cases[] = {
        {IDC_EDIT_RESOL, "99", "Enter an integer between 100 and 600.", IDC_BUTTON_SETTESTMODE},
        {IDC_EDIT_RESOL, "601", "Enter an integer between 100 and 600.", IDC_BUTTON_SETTESTMODE},
        {IDC_EDIT_PITCH, "9", "Enter an integer between 10 and 100.", IDC_BUTTON_SETTESTMODE},
        {IDC_EDIT_PITCH, "101", "Enter an integer between 10 and 100.", IDC_BUTTON_SETTESTMODE},
        {IDC_EDIT_WAIT, "10001", "Enter an integer between 0 and 10000.", IDC_BUTTON_SETTESTMODE},
        {IDC_EDIT_RESOL, "601", "Enter an integer between 100 and 600.", IDC_BUTTON_TESTSTART},
    };
    Open(22);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.button == IDC_BUTTON_TESTSTART ? " START" : " SET"));
        messages->Expect(c.message);
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            ASSERT_TRUE(t.Type(Id(c.edit), c.text));
            WireLog::Get().Clear();
            ASSERT_TRUE(t.Click(Id(c.button)));
            EXPECT_FALSE(dlg.IsRunning());
            EXPECT_FALSE(dlg.IsReserved());
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_TRUE(Writes(kTestConditionPage).empty());
        EXPECT_TRUE(Writes(kModePage).empty());
    }
}

// ---- A feed test run ----

// Started, counted at the scanner's pace with the window live, stopped by
// the user: the stop reaches the scanner and the session is released.
TEST_F(AgingDialog, FeedTestCountsPagesAndStopEndsIt) {
    Open(22, 100);
    Run(1, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_TRUE(dlg.IsReserved());
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest}));
        EXPECT_EQ(t.TimerInterval(Dlg::kProgressTimerId), Dlg::kProgressIntervalMs);
        EXPECT_FALSE(t.Enabled(IDCANCEL));
        EXPECT_FALSE(t.Enabled(Id(IDC_COMBO_TESTMODE)));
        EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_TESTEND)));
        for (int i = 0; i < 6; ++i) Tick(t);  // 3 s: two pages
        EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Feed Count: 2");
        // A message posted mid-run is handled before the run ends.
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(Id(IDC_CHECK_LC), BN_CLICKED), 0);
        t.Pump();
        EXPECT_TRUE(dlg.IsRunning());
        for (int i = 0; i < 6; ++i) Tick(t);
        EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Feed Count: 4");
        EXPECT_EQ(scanner->Status().statusWord, 4u);
        EXPECT_TRUE(t.SaveScreenshot(Shot("feed_running")));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
        ExpectIdleAndReleased(dlg, t);
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest, kStopTest}));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

TEST_F(AgingDialog, TheScannersEndIsReportedAndTheRunEnds) {
    struct Case {
        const char* name;
        std::uint32_t pages;
        BYTE code;
        std::uint32_t detail;
        std::string message;
        int ticks;
    };
    const Case cases[] = {
        {"finished", 3, emu::kEndCodeTestFinished, 0, "Feed Test Finished.", 9},
        {"no_paper", 0, emu::kEndCodeTestFinished, 0, "No Paper! Please set the paper.", 1},
        {"cancelled_at_scanner", 2, emu::kEndCodeCancelled, 0, "User canceled operation.", 6},
        {"paper_jam_with_detail", 2, 0x11, 0x000203, "-11000203\n\nA paper jam has occurred.", 6},
        // A code no error table holds ends the run as every test's does.
        {"unknown_end_code", 2, 0x77, 0, "The scanner ended the test. (end code 77h)", 6},
        // A code whose row reports no error is no end by itself: the scanner
        // has finished only once it stays idle.
        {"no_error_code", 2, 0x0B, 0, "Feed Test Finished.", 6 + Dlg::kIdleTicksToEnd - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(22, c.pages, c.code, c.detail);
        messages->Expect(c.message);
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            EXPECT_EQ(TickUntilIdle(t, 100), c.ticks);
            ExpectIdleAndReleased(dlg, t);
            if (c.pages > 0) {
                EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Feed Count: " + std::to_string(c.pages));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        // The scanner ended the run itself: no stop command is needed.
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest}));
    }
}

// A scanner that goes idle without any code has ended the run too; the
// dialog waits a few ticks (between pages) and then says it finished.
TEST_F(AgingDialog, AnIdleScannerWithoutACodeEndsTheRunAfterAWhile) {
    Open(22, 100);
    messages->Expect("Feed Test Finished.");
    Run(1, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
        Tick(t);
        // The run stops at the scanner without an end code.
        emu::StatusPage page = scanner->Status();
        scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.modes.Apply(0x04, 0, page); });
        scanner->SetStatus(page);
        ASSERT_EQ(page.scannerState, 0);
        ASSERT_EQ(page.errorCode[0], 0);
        EXPECT_EQ(TickUntilIdle(t, 100), Dlg::kIdleTicksToEnd);
        ExpectIdleAndReleased(dlg, t);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// A run with an imprinter ends with the closing command the imprinter
// needs: operation code 0xE4, nine bytes, 0x1B and 0xFF last. A run
// without one sends none.
TEST_F(AgingDialog, AnImprinterRunEndsWithItsClosingCommand) {
    struct Case {
        const char* name;
        bool imprinter;
        std::vector<Bytes> closing;
    };
    const Case cases[] = {
        {"imprinter", true, {{0, 0, 0, 0, 0, 0, 0, 0x1B, 0xFF}}},
        {"no_imprinter", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(22, 2);
        messages->Expect("Feed Test Finished.");
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            if (c.imprinter) {
                ASSERT_TRUE(t.Click(Id(IDC_CHECK_IMPRINTER)));
            }
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            TickUntilIdle(t, 100);
            ExpectIdleAndReleased(dlg, t);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        std::vector<Bytes> closing;
        for (const WireCommand& w : WireLog::Get().Commands()) {
            if (w.cdb.empty() || w.cdb[0] != 0xE4) continue;
            EXPECT_EQ(w.cdb, (Bytes{0xE4, 0, 0, 0, 0, 0, 0, 0, 9, 0}));
            closing.push_back(w.dataOut);
        }
        EXPECT_EQ(closing, c.closing);
    }
}

// ---- Early ends ----

// A status look that fails mid-run ends the watch and the run: the stop
// reaches a scanner that still answers. One that vanished is sent no stop:
// the dialog says once that it is gone, offers neither START nor STOP, and
// Close closes at once.
TEST_F(AgingDialog, AFailureMidRunEndsItAndReleases) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> midRun;
        bool answers;  // the scanner takes the stop
    };
    // A scanner that vanished keeps its reservation and its run in the
    // emulator: the last case's scanner is the one the fixture looks at.
    const Case cases[] = {
        {"scanner_vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, false},
        {"status_unreadable",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(22, 100);
        if (c.answers)
            messages->AllowAny(IDOK);
        else
            messages->Expect("does not answer any more");
        std::size_t modeWrites = 0;
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            Tick(t);
            c.midRun(*scanner);
            modeWrites = Writes(kModePage).size();
            Tick(t);
            if (c.answers) {
                ExpectIdleAndReleased(dlg, t);
            } else {
                EXPECT_FALSE(dlg.IsRunning());
                EXPECT_FALSE(dlg.IsReserved());
                EXPECT_FALSE(t.IsTimerSet(Dlg::kProgressTimerId));
                EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_TESTSTART)));
                EXPECT_FALSE(t.Enabled(Id(IDC_BUTTON_TESTEND)));
                EXPECT_TRUE(t.Enabled(IDCANCEL));
                EXPECT_EQ(Writes(kModePage).size(), modeWrites) << "a stop sent to a scanner gone";
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
            EXPECT_FALSE(t.IsOpen());
        });
        EXPECT_EQ(messages->pending(), 0u);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
    }
}

// What ends the dialog's watch ends the run at the scanner too: a status
// look that failed (the status page refused, or no TEST UNIT READY taken)
// stops the run as STOP does, and a stop the scanner refuses (which gives
// the reservation back) is sent once more after reserving again. Refused
// twice, the dialog stays running with STOP enabled and says the scanner
// may still be running; STOP then tries again. The dialog's reservation is
// the scanner's throughout, and no command goes out unreserved after a
// refusal.
TEST_F(AgingDialog, ARunIsStoppedAtTheScannerWhateverEndsTheWatch) {
    enum class Trigger { StatusRefused, NeverReady, Stop };
    struct Row {
        const char* name;
        Trigger trigger;
        int stopRefusals;
        // From the trigger on: RESERVE, RELEASE and the mode writes.
        std::vector<std::string> wire;
    };
    const std::vector<Row> rows = {
        {"status refused", Trigger::StatusRefused, 0, {"RELEASE", "RESERVE", "stop", "RELEASE"}},
        // No TEST UNIT READY taken gives nothing back: the stop goes out held.
        {"never ready at a look", Trigger::NeverReady, 0, {"stop", "RELEASE"}},
        {"stop", Trigger::Stop, 0, {"stop", "RELEASE"}},
        {"stop refused once", Trigger::Stop, 1, {"stop", "RELEASE", "RESERVE", "stop", "RELEASE"}},
        {"status refused, stop refused once", Trigger::StatusRefused, 1,
         {"RELEASE", "RESERVE", "stop", "RELEASE", "RESERVE", "stop", "RELEASE"}},
        {"stop refused twice", Trigger::Stop, 2, {"stop", "RELEASE", "RESERVE", "stop", "RELEASE"}},
        {"status refused, stop refused twice", Trigger::StatusRefused, 2,
         {"RELEASE", "RESERVE", "stop", "RELEASE", "RESERVE", "stop", "RELEASE"}},
    };
    const auto trace = [] {
        std::vector<std::string> seen;
        for (const WireCommand& w : WireLog::Get().Commands()) {
            if (w.cdb.empty()) continue;
            if (w.cdb[0] == test_dlg::kReserveUnit) seen.push_back("RESERVE");
            if (w.cdb[0] == test_dlg::kReleaseUnit) seen.push_back("RELEASE");
            if (w.cdb[0] == kVendorWrite && w.cdb.size() > 2 && w.cdb[2] == kModePage) {
                const bool block = w.cdb == kModeCdb;
                seen.push_back(block && w.dataOut == kStopTest ? "stop" : block && w.dataOut == kStartTest ? "start" : "mode?");
            }
        }
        return seen;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(22, 100);
        messages->AllowAny(IDOK);
        const size_t boxesBefore = messages->shown().size();
        const bool stopped = row.stopRefusals < 2;
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            Tick(t);
            WireLog::Get().Clear();
            if (row.stopRefusals > 0)
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, row.stopRefusals);
            switch (row.trigger) {
            case Trigger::StatusRefused:
                scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, 1);
                Tick(t);
                break;
            case Trigger::NeverReady:
                scanner->Faults().CheckConditionOn(kTestUnitReady, kNotReady, 4);
                Tick(t);
                break;
            case Trigger::Stop:
                ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
                break;
            }
            EXPECT_EQ(trace(), row.wire);
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { EXPECT_EQ(r.modes.TestRunning(), !stopped); });
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            EXPECT_FALSE(dlg.IsReserved());
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_EQ(dlg.IsRunning(), !stopped);
            EXPECT_EQ(t.Enabled(Id(IDC_BUTTON_TESTEND)), !stopped);
            EXPECT_EQ(t.Enabled(IDCANCEL), stopped);
            EXPECT_FALSE(t.IsTimerSet(Dlg::kProgressTimerId));
            int stillRunningBoxes = 0;
            for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
                stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
            EXPECT_EQ(stillRunningBoxes, stopped ? 0 : 1);
            if (!stopped) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("stop_refused_twice")));
                // STOP again, taken this time.
                ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
                scanner->WithRuntime([](emu::DeviceRuntime& r) { EXPECT_FALSE(r.modes.TestRunning()); });
            }
            ExpectIdleAndReleased(dlg, t);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(AgingDialog, AStartThatCannotRunHoldsNothing) {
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
         [](emu::ScannerEmulator& s) { test_dlg::SetScannerState(s, 2); },
         "being used by another program", 0},
        {"becoming_ready",
         [](emu::ScannerEmulator& s) { test_dlg::SetScannerState(s, 3); },
         "becoming ready", 0},
        // The session taken for a scanner that never becomes ready is given
        // back at once, not held until Close.
        {"never_ready", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOn(kTestUnitReady, kNotReady, 5); },
         nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(22);
        if (c.message) messages->Expect(c.message);
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            WireLog::Get().Clear();
            c.arrange(*scanner);
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            EXPECT_FALSE(dlg.IsRunning());
            EXPECT_FALSE(dlg.IsReserved());
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_EQ(DeviceSessionOpen, 0);
            EXPECT_FALSE(t.IsTimerSet(Dlg::kProgressTimerId));
            EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_TESTSTART)));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(Writes(kModePage).size(), c.modeWrites);
        scanner->Faults().Clear();
        test_dlg::SetScannerState(*scanner, 0);
    }
}

// Outside the engineering mode a start the scanner refuses leaves no test
// mode behind: the conditions went out with it, and it goes back to none as
// after a run; refused, once more reserved anew.
TEST_F(AgingDialog, AStartRefusedPutsTheTestModeBackToNone) {
    for (const int clearRefusals : {0, 1}) {
        SCOPED_TRACE(clearRefusals);
        Open(22);
        messages->AllowAny(IDOK);
        Run(0, [&](Dlg& dlg, DialogTester& t) {
            scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, 1);
            if (clearRefusals)
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kTestConditionPage, kHardwareFault, 1, 1);
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            EXPECT_FALSE(dlg.IsRunning());
            EXPECT_EQ(ScannerReserved, 0);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        const std::vector<Bytes> writes = Writes(kTestConditionPage);
        ASSERT_EQ(writes.size(), 2u + static_cast<std::size_t>(clearRefusals));
        EXPECT_EQ(writes.front()[1], 1);  // the feed test
        EXPECT_EQ(writes.back()[1], 0);   // none again
        EXPECT_EQ(scanner->StoredBlock("testmode").value_or(Bytes{0, 0xEE}).at(1), 0);
        scanner->Faults().Clear();
    }
}

// Escape while running is ignored: the run goes on, nothing is sent, and
// only STOP ends it; then the dialog closes.
TEST_F(AgingDialog, EscapeMidRunIsIgnoredUntilStop) {
    Open(22, 100);
    Run(1, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
        Tick(t);
        EXPECT_TRUE(t.PressEscape());
        ASSERT_TRUE(t.IsOpen());
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_TRUE(dlg.IsReserved());
        EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest}));
        Tick(t);
        EXPECT_TRUE(dlg.IsRunning());
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
        ExpectIdleAndReleased(dlg, t);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest, kStopTest}));
}

// ---- The aging cycle and the other modes ----

// Moving 3 s, pausing 2 s: the test mode is stopped and started again on
// the cycle timer while the progress ticks go on; an aging run never ends
// by itself.
TEST_F(AgingDialog, AgingAlternatesMovingAndPausing) {
    WriteDorvik("[Debug]\nAgingIntervalTimeMove=3\nAgingIntervalTimeSleep=2\n");
    Open(22, 2);
    Run(1, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 3));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
        EXPECT_EQ(t.TimerInterval(Dlg::kCycleTimerId), 3000u);
        EXPECT_FALSE(t.Visible(Id(IDC_STATIC_FEEDCOUNT)));
        for (int i = 0; i < 6; ++i) Tick(t);
        EXPECT_EQ(scanner->Status().statusWord, 2u);
        EXPECT_TRUE(t.FireTimer(Dlg::kCycleTimerId));  // pause
        EXPECT_EQ(t.TimerInterval(Dlg::kCycleTimerId), 2000u);
        for (int i = 0; i < 4; ++i) Tick(t);
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_TRUE(t.FireTimer(Dlg::kCycleTimerId));  // move again
        EXPECT_EQ(t.TimerInterval(Dlg::kCycleTimerId), 3000u);
        for (int i = 0; i < 20; ++i) Tick(t);
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_EQ(scanner->Status().statusWord, 6u);  // beyond the feed test's 2 pages
        EXPECT_TRUE(t.SaveScreenshot(Shot("aging_running")));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
        ExpectIdleAndReleased(dlg, t);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest, kStopTest, kStartTest, kStopTest}));
}

// The aging cycle's pause stops the test mode like STOP: refused once, the
// stop is sent again after reserving again and the pause goes on; refused
// twice, the run stays on with STOP enabled, unwatched, and a message says
// the scanner may still be running, until STOP is taken.
TEST_F(AgingDialog, APauseTheScannerRefusesIsSentAgain) {
    struct Row {
        const char* name;
        int refusals;
        std::vector<Bytes> modeWrites;  // from the pause on
    };
    const std::vector<Row> rows = {
        {"refused once", 1, {kStopTest, kStopTest}},
        {"refused twice", 2, {kStopTest, kStopTest}},
    };
    WriteDorvik("[Debug]\nAgingIntervalTimeMove=3\nAgingIntervalTimeSleep=2\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(22, 100);
        messages->AllowAny(IDOK);
        const size_t boxesBefore = messages->shown().size();
        const bool paused = row.refusals < 2;
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 3));
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            Tick(t);
            WireLog::Get().Clear();
            scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, row.refusals);
            EXPECT_TRUE(t.FireTimer(Dlg::kCycleTimerId));
            EXPECT_EQ(Writes(kModePage), row.modeWrites);
            for (const WireCommand& w : WireLog::Get().Commands()) {
                if (w.cdb.size() > 2 && w.cdb[0] == kVendorWrite && w.cdb[2] == kModePage) {
                    EXPECT_EQ(w.cdb, kModeCdb);
                }
            }
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { EXPECT_EQ(r.modes.TestRunning(), !paused); });
            EXPECT_EQ(scanner->ReservedBy().has_value(), paused);
            EXPECT_EQ(dlg.IsReserved() != 0, paused);
            EXPECT_TRUE(dlg.IsRunning());
            EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_TESTEND)));
            EXPECT_FALSE(t.Enabled(IDCANCEL));
            EXPECT_EQ(t.IsTimerSet(Dlg::kCycleTimerId), paused);
            EXPECT_EQ(t.IsTimerSet(Dlg::kProgressTimerId), paused);
            if (paused) {
                EXPECT_EQ(t.TimerInterval(Dlg::kCycleTimerId), 2000u);
            }
            int stillRunningBoxes = 0;
            for (size_t i = boxesBefore; i < messages->shown().size(); ++i)
                stillRunningBoxes += messages->shown()[i].text.find("may still be running") != std::string::npos;
            EXPECT_EQ(stillRunningBoxes, paused ? 0 : 1);
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
            ExpectIdleAndReleased(dlg, t);
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

// The flatbed test counts scans on the flatbed counter and stops at the
// [Debug] CarriageTest limit.
TEST_F(AgingDialog, FlatbedTestStopsAtTheScanLimit) {
    Open(13);
    Run(
        1,
        [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 4));
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            for (int i = 0; i < 3; ++i) Tick(t);
            EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Scan Count: 1");
            EXPECT_TRUE(t.SaveScreenshot(Shot("flatbed_running")));
            EXPECT_EQ(TickUntilIdle(t, 100), 3);
            EXPECT_EQ(t.Text(Id(IDC_STATIC_FEEDCOUNT)), "Scan Count: 2");
            ExpectIdleAndReleased(dlg, t);
            EXPECT_TRUE(t.Click(IDCANCEL));
        },
        2);
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest, kStopTest}));
}

// Without the engineering flag STOP also writes the conditions once more
// with no test mode, so the scanner does not start one on its own later;
// the write goes out while the scanner is still held, also after a stop
// that was refused once and sent again reserved anew.
TEST_F(AgingDialog, StopWithoutEngineeringClearsTheTestMode) {
    struct Row {
        const char* name;
        int stopRefusals;
        int clearRefusals;              // of the conditions that clear the mode
        std::vector<std::string> wire;  // from STOP on
        BYTE modeLeft;                  // the scanner's test mode after
        bool box;                       // the mode was not cleared, said so
    };
    const std::vector<Row> rows = {
        {"stop taken", 0, 0, {"stop", "conditions", "RELEASE"}, 0, false},
        {"stop refused once", 1, 0, {"stop", "RELEASE", "RESERVE", "stop", "conditions", "RELEASE"}, 0, false},
        // The clearing is a put-back: sent once more, reserved anew.
        {"clearing refused once", 0, 1, {"stop", "conditions", "RELEASE", "RESERVE", "conditions", "RELEASE"}, 0, false},
        {"clearing refused twice", 0, 2, {"stop", "conditions", "RELEASE", "RESERVE", "conditions", "RELEASE"}, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(22, 100);
        messages->AllowAny(IDOK);
        std::vector<std::string> seen;
        Run(0, [&](Dlg&, DialogTester& t) {
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            Tick(t);
            if (row.stopRefusals > 0)
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kModePage, kHardwareFault, row.stopRefusals);
            if (row.clearRefusals > 0)
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kTestConditionPage, kHardwareFault,
                                                       row.clearRefusals);
            const size_t from = WireLog::Get().Commands().size();
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
            const std::vector<WireCommand> wire = WireLog::Get().Commands();
            for (size_t i = from; i < wire.size(); ++i) {
                const WireCommand& w = wire[i];
                if (w.cdb.empty()) continue;
                if (w.cdb[0] == test_dlg::kReserveUnit) seen.push_back("RESERVE");
                if (w.cdb[0] == test_dlg::kReleaseUnit) seen.push_back("RELEASE");
                if (w.cdb[0] == kVendorWrite && w.cdb.size() > 2 && w.cdb[2] == kModePage)
                    seen.push_back(w.dataOut == kStopTest ? "stop" : "mode?");
                if (w.cdb[0] == kVendorWrite && w.cdb.size() > 2 && w.cdb[2] == kTestConditionPage)
                    seen.push_back("conditions");
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(seen, row.wire);
        const std::vector<Bytes> writes = Writes(kTestConditionPage);
        ASSERT_EQ(writes.size(), 2u + (row.clearRefusals > 0 ? 1u : 0u));
        EXPECT_EQ(writes[0][1], 1);  // the feed test
        for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_EQ(writes[i][1], 0);  // none
        EXPECT_EQ(scanner->StoredBlock("testmode").value_or(Bytes{0, 0xEE}).at(1), row.modeLeft);
        std::size_t notCleared = 0;
        for (const ScriptedMessages::Shown& box : messages->shown())
            if (box.text == AppIni().LoadStringEX(IDS_TEST_MODE_NOT_PUT_BACK)) ++notCleared;
        EXPECT_EQ(notCleared, row.box ? 1u : 0u);
    }
}

TEST_F(AgingDialog, SpinsStepByTensAndStayInRange) {
    struct Case {
        UINT edit, spin;
        const char* from;
        int steps;
        const char* to;
    };
    const Case cases[] = {
        {IDC_EDIT_RESOL, IDC_SPIN_RESOL, "300", 1, "310"},
        {IDC_EDIT_RESOL, IDC_SPIN_RESOL, "600", 1, "600"},
        {IDC_EDIT_RESOL, IDC_SPIN_RESOL, "100", -1, "100"},
        {IDC_EDIT_WAIT, IDC_SPIN_WAIT, "9990", 1, "10000"},
        {IDC_EDIT_WAIT, IDC_SPIN_WAIT, "0", -1, "0"},
    };
    Open(22);
    Run(1, [&](Dlg&, DialogTester& t) {
        ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
        if (!t.Checked(Id(IDC_CHECK_STARTSTOP))) {
            ASSERT_TRUE(t.Click(Id(IDC_CHECK_STARTSTOP)));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.steps));
            ASSERT_TRUE(t.Type(Id(c.edit), c.from));
            ASSERT_TRUE(t.Spin(Id(c.spin), c.steps));
            EXPECT_EQ(t.Text(Id(c.edit)), c.to);
        }
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// ---- The deskew information file ----

TEST_F(AgingDialog, DeskewInformationOfAFeedTestIsSaved) {
    struct Case {
        int model;
        bool twoPairs;
    };
    for (const Case c : {Case{57, true}, Case{58, false}}) {
        SCOPED_TRACE(c.model);
        Open(c.model, 3);
        const std::filesystem::path file = std::filesystem::path(program.str()) / "deskew.csv";
        messages->Expect("Feed Test Finished.");
        messages->ExpectFile(file.string());
        Run(1, [&](Dlg& dlg, DialogTester& t) {
            ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
            TickUntilIdle(t, 100);
            ASSERT_TRUE(t.Click(Id(IDC_BUTTON_DESKEWINFO)));
            EXPECT_EQ(dlg.Deskew().pageCount, 3);
            EXPECT_EQ(dlg.DeskewPath(), file.string());
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        const std::string text = ReadFile(file);
        EXPECT_NE(text.find("<< Date >>"), std::string::npos);
        EXPECT_NE(text.find("L1-R1 Pitch: 200\n"), std::string::npos);
        EXPECT_EQ(text.find("L2-R2 Pitch") != std::string::npos, c.twoPairs);
        EXPECT_NE(text.find("Page Count: 3\n"), std::string::npos);
        // Page 1: a = 1, b = 2, c = 0, d = 1 over pitches 200 and 180.
        if (c.twoPairs) {
            EXPECT_NE(text.find("Page: 01, Before L1-R1 Angle: 0.29, L2-R2 Angle: 0.64\n"), std::string::npos);
            EXPECT_NE(text.find("Page: 01, Before L1-R1 Angle: 0.00, L2-R2 Angle: 0.32\n"), std::string::npos);
        } else {
            EXPECT_NE(text.find("Page: 01, Before L1-R1 Angle: 0.29\nPage: 01, Before L1-R1 Angle: 0.00\n"),
                      std::string::npos);
        }
        EXPECT_NE(text.find("Page: 03,"), std::string::npos);
        EXPECT_EQ(text.find("Page: 04,"), std::string::npos);
    }
}

// The deskew page is one READ(10) of data type 0x98, qualifier 1 in byte 4,
// 408 bytes.
TEST_F(AgingDialog, TheDeskewReadAsksForTheWholePage) {
    Open(57);
    const std::filesystem::path file = std::filesystem::path(program.str()) / "page.csv";
    messages->ExpectFile(file.string());
    Run(1, [&](Dlg&, DialogTester& t) {
        WireLog::Get().Clear();
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_DESKEWINFO)));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    std::vector<Bytes> reads;
    for (const WireCommand& w : WireLog::Get().Commands())
        if (w.cdb.size() > 2 && w.cdb[0] == 0x28 && w.cdb[2] == 0x98) reads.push_back(w.cdb);
    EXPECT_EQ(reads, (std::vector<Bytes>{{0x28, 0, 0x98, 0, 0x01, 0, 0, 0x01, 0x98, 0}}));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// Read while a feed test runs: the test keeps the session it holds and goes
// on; STOP then ends it and gives the scanner back.
TEST_F(AgingDialog, DeskewReadMidRunLeavesTheTestItsSession) {
    Open(57, 100);
    const std::filesystem::path file = std::filesystem::path(program.str()) / "midrun.csv";
    messages->ExpectFile(file.string());
    Run(1, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Choose(Id(IDC_COMBO_TESTMODE), 1));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTSTART)));
        Tick(t);
        ASSERT_TRUE(dlg.IsRunning());
        ASSERT_TRUE(dlg.IsReserved());
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_DESKEWINFO)));
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_TRUE(dlg.IsReserved());
        EXPECT_TRUE(scanner->ReservedBy().has_value());
        Tick(t);
        EXPECT_TRUE(dlg.IsRunning());
        EXPECT_TRUE(scanner->ReservedBy().has_value());
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_TESTEND)));
        ExpectIdleAndReleased(dlg, t);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Writes(kModePage), (std::vector<Bytes>{kStartTest, kStopTest}));
}

// A page count beyond the reply is cut to the 50 pages it carries; a file
// that cannot be created is reported; a cancelled picker writes nothing.
TEST_F(AgingDialog, DeskewBadInputAndUnwritableFile) {
    Open(57);
    scanner->WithRuntime([](emu::DeviceRuntime& r) {
        r.scan.deskewInfo.assign(408, 0);
        r.scan.deskewInfo[0] = 0xFF;
        r.scan.deskewInfo[3] = 100;  // L1-R1 pitch
    });
    const std::filesystem::path good = std::filesystem::path(program.str()) / "many.csv";
    const std::filesystem::path missing = std::filesystem::path(program.str()) / "no_such_folder" / "d.csv";
    messages->ExpectFile(good.string());
    messages->ExpectFile(missing.string());
    messages->Expect("cannot be created");
    messages->ExpectFile("");
    Run(1, [&](Dlg& dlg, DialogTester& t) {
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_DESKEWINFO)));
        EXPECT_EQ(dlg.Deskew().pageCount, 50);
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_DESKEWINFO)));
        ASSERT_TRUE(t.Click(Id(IDC_BUTTON_DESKEWINFO)));
        EXPECT_FALSE(dlg.IsReserved());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    const std::string text = ReadFile(good);
    EXPECT_NE(text.find("Page Count: 50\n"), std::string::npos);
    EXPECT_NE(text.find("Page: 50,"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace

}  // namespace cu_dlg_aging_test
