// The main window's counter actions against emulated scanners: each
// "Clear Counter" asks, clears the counter in the scanner (kept when the
// program starts again on the same state file), shows it and logs the
// reset; a declined, refused or needless clear logs nothing; "&Update
// Counters" shows what the scanner holds now.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SettingsWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"

namespace settings_counters_test {
namespace {

using settings_window::kHardwareFault;
using settings_window::kVendorRead;
using settings_window::kVendorWrite;

constexpr BYTE kClearPage = 0x91;
constexpr BYTE kCounterPage = 0x86;

using adjust_window::Click;
using adjust_window::Count;

// The "counters" block: system, flatbed, after-clean, after-replace and
// paper-feed counts.
std::vector<std::uint8_t> CountersBlock(DWORD clean, DWORD replace, DWORD paperFeed) {
    std::vector<std::uint8_t> block(20, 0);
    be::Put32(block.data(), 500000);
    be::Put32(block.data() + 4, 7);
    be::Put32(block.data() + 8, clean);
    be::Put32(block.data() + 12, replace);
    be::Put32(block.data() + 16, paperFeed);
    return block;
}

// The count a roller field shows ("%d (Caution %d)").
std::string CountOf(const std::string& fieldText) { return fieldText.substr(0, fieldText.find(' ')); }

struct Roller {
    const char* name;
    int model;
    UINT button;
    UINT field;
    UINT (CScannerCounters::*prompt)() const;
    UINT logText;
    BYTE mask;  // the roller reset's counter mask
};
const Roller kRollers[] = {
    {"after clean", 62, IDC_BUTTON_CLR_CLEAN, IDC_WARN_CLEANING, &CScannerCounters::CleanResetPromptId,
     IDS_RESET_CLEAN_COUNTER, 0x80},
    {"after replace", 62, IDC_BUTTON_CLR_REP, IDC_WARN_REPLACE, &CScannerCounters::ReplaceResetPromptId,
     IDS_RESET_REPLACE_COUNTER, 0x40},
    // The paper-feed roller logs the replace-roller event.
    {"paper feed", 37, IDC_BUTTON_CLR_REP2, IDC_WARN_REPLACE2, &CScannerCounters::PaperFeedResetPromptId,
     IDS_RESET_REPLACE_COUNTER, 0x20},
};
constexpr UINT kRollerFields[] = {IDC_WARN_CLEANING, IDC_WARN_REPLACE, IDC_WARN_REPLACE2};

class SettingsCounters : public SettingsWindow {
protected:
    void SetUp() override {
        SettingsWindow::SetUp();
        m_logFolder = Dir().path() / "logs";
        std::filesystem::create_directories(m_logFolder);
        std::ofstream(Dir().path() / "program" / "ErrLogFolder.ini")
            << "[Setup]\nerrLogFolder=" << m_logFolder.string() << "\n";
    }
    // A scanner of `model` on the test's state file: a new one with the
    // counts given, or (no counts) the same one started again.
    void Start(int model, const std::optional<std::vector<std::uint8_t>>& counters) {
        if (counters) {
            Forget();
            PowerOn(model, {{"counters", *counters}});
        } else {
            PowerOn(model);
        }
    }
    // The roller fields' counts as a program started again on the state
    // file shows them.
    std::vector<std::string> ShownAfterRestart(int model) {
        Start(model, std::nullopt);
        std::vector<std::string> shown;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            EXPECT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            for (UINT field : kRollerFields) shown.push_back(CountOf(t.Text(static_cast<int>(field))));
            Close(t);
        });
        return shown;
    }
    std::string Log() const {
        std::ifstream in(m_logFolder / "ScannerErr.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static int Occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

private:
    std::filesystem::path m_logFolder;
};

TEST_F(SettingsCounters, AConfirmedClearZeroesTheCounterInTheScannerShowsItAndLogsTheReset) {
    for (const Roller& r : kRollers) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(Start(r.model, CountersBlock(1234, 5678, 9012)));
        std::filesystem::remove(Dir().path() / "logs" / "ScannerErr.log");
        std::vector<std::string> before;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            for (UINT field : kRollerFields) before.push_back(CountOf(t.Text(static_cast<int>(field))));
            messages->Expect(Text((dlg.m_counter.*r.prompt)()), IDOK);
            WireLog::Get().Clear();
            Click(dlg, r.button);
            EXPECT_EQ(Count(WireLog::Get().Commands(), kVendorWrite, kClearPage), 1);
            EXPECT_EQ(settings_window::Writes(WireLog::Get().Commands(), kClearPage),
                      (std::vector<settings_window::Bytes>{{r.mask, 0, 0, 0}}));
            EXPECT_EQ(CountOf(t.Text(static_cast<int>(r.field))), "0");
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAfterRefreshMs);
            EXPECT_EQ(dlg.m_bReserved, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        EXPECT_EQ(Occurrences(Log(), Text(r.logText)), 1) << Log();
        // Only the cleared counter changed, and it stays cleared.
        std::vector<std::string> expected = before;
        for (size_t i = 0; i < std::size(kRollerFields); ++i)
            if (kRollerFields[i] == r.field) expected[i] = "0";
        EXPECT_EQ(ShownAfterRestart(r.model), expected);
    }
}

TEST_F(SettingsCounters, ADeclinedRefusedOrNeedlessClearLogsNothing) {
    struct Case {
        const char* name;
        DWORD clean;
        int answer;
        bool refused;
        int clears;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"declined", 1234, IDCANCEL, false, 0, "1234"},
        {"refused by the scanner", 1234, IDOK, true, 1, "1234"},
        {"already 0", 0, IDOK, false, 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start(62, CountersBlock(c.clean, 5678, 0)));
        std::filesystem::remove(Dir().path() / "logs" / "ScannerErr.log");
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            messages->Expect(Text(dlg.m_counter.CleanResetPromptId()), c.answer);
            if (c.refused) {
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kClearPage, kHardwareFault, 1);
                messages->Expect("", IDOK);  // the command layer's report
            }
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_CLR_CLEAN);
            EXPECT_EQ(messages->pending(), 0u);
            EXPECT_EQ(Count(WireLog::Get().Commands(), kVendorWrite, kClearPage), c.clears);
            EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_CLEANING))), c.shown);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAfterRefreshMs);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        EXPECT_EQ(Log(), "");
        EXPECT_EQ(ShownAfterRestart(62)[0], c.shown);
    }
}

TEST_F(SettingsCounters, UpdateCountersShowsWhatTheScannerHoldsNow) {
    ASSERT_NO_FATAL_FAILURE(Start(37, CountersBlock(1234, 5678, 9012)));
    Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
        ASSERT_EQ(dlg.m_scanner.valid, 1);
        t.Pump();
        EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_REPLACE2))), "9012");
        // Cleared behind the window's back (the scanner's own panel).
        ASSERT_TRUE(ClearRollerCounter(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId,
                                       ROLLER_MASK_CLEAN | ROLLER_MASK_PAPER_FEED));
        EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_CLEANING))), "1234");
        Click(dlg, IDC_BUTTON_REDISP);
        EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_CLEANING))), "0");
        EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_REPLACE))), "5678");
        EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_REPLACE2))), "0");
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAfterRefreshMs);

        // A failed read is reported and leaves every text as it was.
        ASSERT_TRUE(ClearRollerCounter(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId, ROLLER_MASK_REPLACE));
        scanner->Faults().CheckConditionOnPage(kVendorRead, kCounterPage, kHardwareFault, 1);
        messages->Expect("", IDOK);
        Click(dlg, IDC_BUTTON_REDISP);
        EXPECT_EQ(CountOf(t.Text(static_cast<int>(IDC_WARN_REPLACE))), "5678");
        EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAfterRefreshMs);
        Close(t);
    });
}

// The paper-feed roller's field is written only on codes 37 and 38; the
// other codes with the long roller page (39-43) read a paper-feed count too,
// but the window has no field for it.
TEST_F(SettingsCounters, UpdateCountersWritesThePaperFeedFieldOnlyOnCodes37And38) {
    struct Case {
        int code;
        const char* paperFeedField;
    };
    const Case cases[] = {{37, "0 (Caution 300000)"}, {38, "0 (Caution 300000)"}, {39, ""}, {43, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Forget();
        std::vector<std::uint8_t> rollers(14, 0);
        be::Put32(rollers.data(), 100000);
        be::Put32(rollers.data() + 4, 200000);
        be::Put32(rollers.data() + 8, 300000);
        emu::ModelProfile profile = c.code == 37 ? *emu::ModelProfile::FindByModelCode(37) : ProfileAs(c.code, 37);
        PowerOn(profile, {{"counters", CountersBlock(1234, 5678, 9012)}, {"rollers", rollers}});
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            ASSERT_EQ(dlg.m_scanner.modelCode, c.code);
            t.Pump();
            // Cleared behind the window's back (the scanner's own panel).
            ASSERT_TRUE(ClearRollerCounter(dlg.m_scanner.hostAdapterId, dlg.m_scanner.targetId,
                                           ROLLER_MASK_PAPER_FEED));
            Click(dlg, IDC_BUTTON_REDISP);
            EXPECT_EQ(dlg.m_counter.paperFeedCount, 0u);
            EXPECT_EQ(t.Text(static_cast<int>(IDC_WARN_CLEANING)), "1234 (Caution 100000)");
            EXPECT_EQ(t.Text(static_cast<int>(IDC_WARN_REPLACE2)), c.paperFeedField);
            Close(t);
        });
    }
}

}  // namespace

}  // namespace settings_counters_test
