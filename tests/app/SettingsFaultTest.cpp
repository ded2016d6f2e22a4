// The main window's settings buttons against scanners whose replies go
// wrong: a value outside its range is a bad reply, so nothing is shown as
// if the scanner held it and nothing is written back over what it holds;
// a mode the program started is left before the dialog says so.
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "dialogs/settings/CDlgCleaningMode.h"
#include "dialogs/settings/SettingsResource.h"

namespace settings_fault_test {
namespace {

using namespace settings_window;

constexpr BYTE kPaperPage = 0x8A;
constexpr BYTE kBuzzerPage = 0xA1;
constexpr BYTE kCleaningPage = 0xAB;
constexpr BYTE kStatusPage = 0x01;
constexpr BYTE kReserveUnit = 0x16;
const Bytes kOn = {1, 0};
const Bytes kOff = {0, 0};

class SettingsFault : public SettingsWindow {};

// Paper Mode / Buzzer Setting on a reply garbled on the way: the scanner
// holds sound values, the program reads one out of range.
struct GarbledReply {
    int model;
    BYTE page;      // the read that comes back garbled
    Bytes garbled;  // what the program receives in its place
};

TEST_F(SettingsFault, PaperAndBuzzerOutOfRangeOpenNoDialogAndWriteNothing) {
    const GarbledReply cases[] = {
        // The paper-size models: 0 Letter, 1 and 2 A4; the buzzer 0 off, 1 on.
        {33, kPaperPage, {3, 0}},
        {33, kPaperPage, {0xFF, 0}},
        {33, kBuzzerPage, {2, 0}},
        {33, kBuzzerPage, {5, 0}},
        {14, kBuzzerPage, {0x80, 0}},
        // The buzzer-only models with a volume: 0 off, 2 to 4 on low,
        // middle, high; on without a volume is not theirs.
        {84, kBuzzerPage, {5, 0}},
        {84, kBuzzerPage, {1, 0}},
        {57, kBuzzerPage, {1, 0}},
        {58, kBuzzerPage, {1, 0}},
        {75, kBuzzerPage, {1, 0}},
        {85, kBuzzerPage, {9, 0}},
        {57, kBuzzerPage, {0xFF, 0}},
        {58, kBuzzerPage, {5, 0}},
        {75, kBuzzerPage, {5, 0}},
        // Without a volume: 0 off, 1 on; a volume byte is not theirs.
        {13, kBuzzerPage, {2, 0}},
        {13, kBuzzerPage, {7, 0}},
        {22, kBuzzerPage, {2, 0}},
        {45, kBuzzerPage, {4, 0}},
        {55, kBuzzerPage, {3, 0}},
    };
    const Bytes heldPaper = {1, 0};
    const Bytes heldBuzzer = {1, 0};
    for (const GarbledReply& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " page " + std::to_string(c.page) + " byte " +
                     std::to_string(c.garbled[0]));
        Forget();
        PowerOn(FamilyProfile(c.model), {{"detectpaper", heldPaper}, {"buzzer", heldBuzzer}});
        // The read refuses it: the command layer's message, and no dialog.
        messages->Expect("Scanner request failed", IDOK);
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, nullptr,
                    [&] { scanner->Faults().ReplaceReplyOnPage(kVendorRead, c.page, c.garbled, 1); });
        EXPECT_TRUE(Writes(wire, kPaperPage).empty());
        EXPECT_TRUE(Writes(wire, kBuzzerPage).empty());
        EXPECT_EQ(Stored("detectpaper"), heldPaper);
        EXPECT_EQ(Stored("buzzer"), heldBuzzer);
    }
}

// The top and the bottom of each model's list still open the dialog, shown
// as held; OK gives back the byte the choice stands for, which for a byte
// held is that byte (A4 held as 2 goes back as 1, the byte A4 is written as).
TEST_F(SettingsFault, PaperAndBuzzerAtTheEndsOfTheirListsAreShownAndWrittenBack) {
    struct Case {
        int model;
        Bytes paper;
        Bytes buzzer;
        UINT checkedPaper;   // 0: the buzzer-only dialog
        UINT checkedBuzzer;
        UINT checkedVolume;  // 0: no volume group
        std::vector<Bytes> paperWrites;
        Bytes buzzerWrite;
    };
    const Case cases[] = {
        {33, {2, 0}, {1, 0}, IDC_RADIO_A4, IDC_RADIO_BUZZER_ON, 0, {{1, 2}}, {1, 0}},
        {33, {0, 0}, {0, 0}, IDC_RADIO_LETTER, IDC_RADIO_BUZZER_OFF, 0, {{0, 2}}, {0, 0}},
        {84, {0, 0}, {4, 0}, 0, IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_LARGE, {}, {4, 0}},
        {84, {0, 0}, {0, 0}, 0, IDC_RADIO_BUZZER_OFF, IDC_RADIO_BUZZER_SMALL, {}, {0, 0}},
        {57, {0, 0}, {4, 0}, 0, IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_LARGE, {}, {4, 0}},
        {75, {0, 0}, {2, 0}, 0, IDC_RADIO_BUZZER_ON, IDC_RADIO_BUZZER_SMALL, {}, {2, 0}},
        {13, {0, 0}, {1, 0}, 0, IDC_RADIO_BUZZER_ON, 0, {}, {1, 0}},
        {22, {0, 0}, {0, 0}, 0, IDC_RADIO_BUZZER_OFF, 0, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " buzzer " + std::to_string(c.buzzer[0]));
        Forget();
        PowerOn(FamilyProfile(c.model), {{"detectpaper", c.paper}, {"buzzer", c.buzzer}});
        bool opened = false;
        ClickButton(IDC_BUTTON_SET_DETECT_PAPAER_SIZE, [&](DialogTester& t) {
            opened = true;
            if (c.checkedPaper != 0) {
                EXPECT_TRUE(t.Checked(Id(c.checkedPaper)));
            }
            EXPECT_TRUE(t.Checked(Id(c.checkedBuzzer)));
            if (c.checkedVolume != 0) {
                EXPECT_TRUE(t.Checked(Id(c.checkedVolume)));
            }
            EXPECT_TRUE(t.Click(IDOK));
        });
        EXPECT_TRUE(opened);
        EXPECT_EQ(Writes(wire, kPaperPage), c.paperWrites);
        EXPECT_EQ(Writes(wire, kBuzzerPage), (std::vector<Bytes>{c.buzzerWrite}));
        EXPECT_EQ(Stored("buzzer"), c.buzzerWrite);
    }
}

// Compatible Mode on a garbled reply: a device class without a list of
// models, or a model its class does not list, is a bad reply. No dialog
// opens and nothing is written over the model the scanner answers as.
TEST_F(SettingsFault, CompatibleModeOutOfRangeOpensNoDialogAndWritesNothing) {
    constexpr BYTE kCompatiblePage = 0xA2;
    struct Case {
        int model;
        Bytes garbled;  // device class, model answered as
    };
    const Case cases[] = {
        {12, {0xFF, 0xFF}},  // all 0xFF: neither is a value of the page
        {12, {16, 0xFF}},
        {12, {16, 17}},      // class 16 lists 5, 9 and 16
        {14, {17, 5}},       // class 17 lists 2, 6, 16 and 17
        {12, {18, 0}},       // class 18 lists 3, 7, 16, 17 and 18
        {14, {19, 18}},      // a class with no list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " class " + std::to_string(c.garbled[0]) + " answered as " +
                     std::to_string(c.garbled[1]));
        Forget();
        PowerOn(c.model);
        const Bytes held = Stored("compatible");
        messages->Expect("outside the values it can hold", IDOK);
        ClickButton(IDC_BUTTON_CPMPATIBLE_MODE, nullptr,
                    [&] { scanner->Faults().ReplaceReplyOnPage(kVendorRead, kCompatiblePage, c.garbled, 1); });
        EXPECT_EQ(Writes(wire, kCompatiblePage), std::vector<Bytes>{});
        EXPECT_EQ(Stored("compatible"), held);
    }
}

// Feed speed: a speed outside its model's own limits is a bad reply, refused
// by the read with the command layer's message; no dialog opens and the
// scanner keeps what it holds. A speed at a limit is shown and OK writes it
// back unchanged.
TEST_F(SettingsFault, FeedSpeedOutsideTheModelsLimitsIsRefusedAtTheLimitWrittenBack) {
    constexpr BYTE kFeedSpeedPage = 0xA7;
    struct Case {
        int model;
        WORD speed;  // what the scanner holds
        bool accepted;
    };
    const Case cases[] = {
        // 500 to 1750 pages per second.
        {33, 499, false}, {33, 500, true}, {33, 1750, true}, {33, 1751, false},
        // 300 to 800.
        {14, 299, false}, {14, 300, true}, {14, 800, true}, {14, 801, false},
        // Per cent of the full speed, 10 to 100, on each family that takes a share.
        {22, 9, false}, {22, 10, true}, {22, 100, true}, {22, 101, false},
        {84, 101, false}, {84, 100, true},
        {57, 9, false}, {62, 101, false}, {62, 10, true},
        // The dialog's own limits, 500 to 1750, where no other is given.
        {40, 499, false}, {40, 500, true}, {47, 1751, false}, {70, 1750, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " speed " + std::to_string(c.speed));
        const Bytes held = {static_cast<BYTE>(c.speed >> 8), static_cast<BYTE>(c.speed & 0xFF), 0, 0, 0, 0, 0x12, 0x34};
        Forget();
        PowerOn(FamilyProfile(c.model), {{"feedspeed", held}});
        if (!c.accepted) messages->Expect("Scanner request failed", IDOK);
        // No dialog may open for a refused reply: one would find no script.
        bool opened = false;
        const DialogTester::Script run = [&](DialogTester& t) {
            opened = true;
            EXPECT_EQ(t.Text(Id(IDC_EDIT_FEED_SPEED)), std::to_string(c.speed));
            EXPECT_TRUE(t.Click(IDOK));
            if (t.IsOpen()) {
                EXPECT_TRUE(t.Click(IDCANCEL));
            }
        };
        ClickButton(IDC_BUTTON_FEED_SPEED, c.accepted ? run : nullptr);
        EXPECT_EQ(opened, c.accepted);
        EXPECT_EQ(Stored("feedspeed"), held);
        if (c.accepted) {
            EXPECT_EQ(Writes(wire, kFeedSpeedPage), (std::vector<Bytes>{{held[0], held[1], 0, 0, 0, 0, 0, 0}}));
        } else {
            EXPECT_EQ(Writes(wire, kFeedSpeedPage), std::vector<Bytes>{});
        }
    }
}

// The reservations taken before each write of the page, since the write
// before it.
std::vector<int> ReservesBeforeWrites(const Wire& wire, BYTE page) {
    std::vector<int> counts;
    int reserves = 0;
    for (const WireCommand& c : wire) {
        if (c.cdb.empty()) continue;
        if (c.cdb[0] == kReserveUnit) ++reserves;
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite && c.cdb[2] == page) {
            counts.push_back(reserves);
            reserves = 0;
        }
    }
    return counts;
}

// Cleaning Mode: the scanner leaves the mode before the dialog shows itself
// out of it or closes, through one failed status read and one refused
// stop; when the stop is refused again the dialog stays in the mode.
TEST_F(SettingsFault, CleaningModeIsLeftBeforeTheDialogSaysSo) {
    enum class Step { Tick, Exit, Close };
    struct Case {
        const char* name;
        Step step;
        int failedStatusReads;
        int refusedStops;
        std::vector<Bytes> writes;
        Bytes held;         // the scanner's mode afterwards
        bool open;          // the dialog after the step
        bool inMode;        // Exit enabled, Enter not
        bool mayStillRun;   // the message that the scanner may still be in the mode
    };
    const Case cases[] = {
        {"status read fails once", Step::Tick, 1, 0, {kOn, kOff}, kOff, false, false, false},
        {"stop refused once at Exit", Step::Exit, 0, 1, {kOn, kOff, kOff}, kOff, true, false, false},
        {"stop refused once at Close", Step::Close, 0, 1, {kOn, kOff, kOff}, kOff, false, false, false},
        {"stop refused once after a failed status read", Step::Tick, 1, 1, {kOn, kOff, kOff}, kOff, false, false,
         false},
        {"stop refused twice at Exit", Step::Exit, 0, 2, {kOn, kOff, kOff}, kOn, true, true, true},
        {"stop refused twice at Close", Step::Close, 0, 2, {kOn, kOff, kOff}, kOn, true, true, true},
        {"stop refused twice after a failed status read", Step::Tick, 1, 2, {kOn, kOff, kOff}, kOn, true, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        PowerOn(22);
        messages->AllowAny(IDOK);
        const size_t before = messages->shown().size();
        Bytes heldAfterStep;
        ClickButton(IDC_BUTTON_CLEANING_MODE, [&](DialogTester& t) {
            EXPECT_TRUE(t.Click(Id(IDC_BUTTON_ENTER)));
            ASSERT_EQ(Stored("cleaningmode"), kOn);
            if (c.failedStatusReads > 0)
                scanner->Faults().CheckConditionOnPage(kVendorRead, kStatusPage, kHardwareFault, c.failedStatusReads);
            if (c.refusedStops > 0)
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kCleaningPage, kHardwareFault, c.refusedStops);
            switch (c.step) {
            case Step::Tick: EXPECT_TRUE(t.FireTimer(CDlgCleaningMode::kStatusTimer)); break;
            case Step::Exit: EXPECT_TRUE(t.Click(Id(IDC_BUTTON_EXIT))); break;
            case Step::Close: EXPECT_TRUE(t.Click(IDCANCEL)); break;
            }
            heldAfterStep = Stored("cleaningmode");
            EXPECT_EQ(t.IsOpen(), c.open);
            if (!t.IsOpen()) return;
            EXPECT_EQ(t.Enabled(Id(IDC_BUTTON_EXIT)), c.inMode);
            EXPECT_EQ(t.Enabled(Id(IDC_BUTTON_ENTER)), !c.inMode);
            if (c.mayStillRun) {
                EXPECT_TRUE(t.SaveScreenshot(Shot("cleaning_stop_refused")));
                // The scanner answers again: Exit leaves the mode.
                scanner->Faults().Clear();
                EXPECT_TRUE(t.Click(Id(IDC_BUTTON_EXIT)));
                EXPECT_EQ(Stored("cleaningmode"), kOff);
                // A dialog whose status read failed ends when the mode is left.
                EXPECT_EQ(t.IsOpen(), c.step != Step::Tick);
                if (!t.IsOpen()) return;
                EXPECT_TRUE(t.Enabled(Id(IDC_BUTTON_ENTER)));
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(heldAfterStep, c.held);
        std::vector<Bytes> writes = Writes(wire, kCleaningPage);
        if (c.mayStillRun) writes.resize(c.writes.size());
        EXPECT_EQ(writes, c.writes);
        // A refused stop gave the reservation back: the stop sent again is
        // reserved anew.
        const std::vector<int> reserves = ReservesBeforeWrites(wire, kCleaningPage);
        for (size_t i = 2; i < reserves.size(); ++i) EXPECT_GE(reserves[i], 1) << "write " << i;
        // So did the failed status read: the leave after it is reserved anew.
        if (c.failedStatusReads > 0 && reserves.size() > 1) {
            EXPECT_GE(reserves[1], 1) << "the leave after a failed status read";
        }
        EXPECT_EQ(Stored("cleaningmode"), kOff);
        bool saidMayRun = false;
        for (size_t i = before; i < messages->shown().size(); ++i)
            saidMayRun = saidMayRun || messages->shown()[i].text.find("may still be in cleaning mode") != std::string::npos;
        EXPECT_EQ(saidMayRun, c.mayStillRun);
    }
}

}  // namespace
}  // namespace settings_fault_test
