// The main window's Bent paper sensor button against an emulated scanner:
// the dialog opens on the window's scanner with the poll stopped, an
// adjustment runs to its end from there, and the poll restarts at once
// with the scanner released.
#include <memory>
#include <string>
#include <vector>

#include "AdjustWindowFixture.h"
#include "app/FunctionButtons.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/adjust/AdjustResource.h"
#include "dialogs/adjust/CUDlgAdjustBentPaperSensor.h"
#include "emulator/DeviceRuntime.h"
#include "support/EmulatedTime.h"

namespace adjust_bent_paper_test {
namespace {

using Dlg = CUDlgAdjustBentPaperSensor;

constexpr BYTE kReserveUnit = 0x16;
constexpr BYTE kReleaseUnit = 0x17;

using adjust_window::Click;
using adjust_window::Count;

class AdjustBentPaper : public AdjustWindow {
protected:
    void Attach(int model) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(model);
        profile.presetBlocks.push_back({"bentpaper", {0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xC1, 0, 0}});
        AdjustWindow::Attach(profile);
    }
};

TEST_F(AdjustBentPaper, TheButtonOpensTheDialogOnTheWindowsScannerAndRestartsThePoll) {
    for (int model : {62, 22}) {
        SCOPED_TRACE(model);
        Attach(model);
        messages->Expect("Finished Adjusting.");
        bool opened = false;
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            ASSERT_EQ(dlg.m_scanner.valid, 1);
            t.Pump();
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* bent = dynamic_cast<Dlg*>(&d.Window());
                opened = bent != nullptr;
                ASSERT_TRUE(opened);
                EXPECT_EQ(bent->m_pScannerInfo, &dlg.m_scanner);
                EXPECT_FALSE(t.IsTimerSet(kPollTimerId));  // the poll waits for the dialog
                EXPECT_EQ(d.Text(static_cast<int>(IDC_EDIT_LEFT1)), "193");
                EXPECT_EQ(d.Visible(static_cast<int>(IDC_EDIT_RIGHT3)), model == 62);
                EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR)));
                for (int i = 0; i < 500 && bent->IsAdjusting(); ++i) {
                    time->Advance(Dlg::kSettleMs);
                    if (d.IsTimerSet(Dlg::kPollTimerId)) d.FireTimer(Dlg::kPollTimerId);
                    if (d.IsTimerSet(Dlg::kSettleTimerId)) d.FireTimer(Dlg::kSettleTimerId);
                }
                EXPECT_EQ(d.Text(static_cast<int>(IDC_STATIC_LEFT1_STATUS)), "ON");
                if (model == 62) {
                    EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / "adjust_bent_paper_dialog.png").string()));
                }
                EXPECT_TRUE(d.Click(IDOK));
            });
            WireLog::Get().Clear();
            Click(dlg, IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(t.TimerInterval(kPollTimerId), kPollRestartAtOnceMs);
            EXPECT_EQ(Count(kReleaseUnit), Count(kReserveUnit));
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        EXPECT_TRUE(opened);
        // The adjusted levels stay in the scanner (OK wrote them back as read).
        const std::vector<BYTE> stored = scanner->StoredBlock("bentpaper").value_or(std::vector<BYTE>{});
        ASSERT_EQ(stored.size(), 8u);
        EXPECT_EQ(stored[5], 0xAC);
    }
}

// Opened from its main-window button: Update writes under the dialog's own
// reservation, and a read-back of the levels that fails or comes back short
// gives that reservation back. Nothing more goes out then (the sensor states
// are not read unreserved); the dialog holds nothing, the scanner neither.
TEST_F(AdjustBentPaper, AFailedReadBackAfterUpdateSendsNothingUnreserved) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kLevelPage = 0x4C;
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    struct Row {
        const char* name;
        int model;
        bool fails;  // else short
    };
    const Row rows[] = {
        {"read back fails", 22, true},
        {"read back short", 22, false},
        {"read back fails", 57, true},
        {"read back short", 84, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", model " + std::to_string(row.model));
        Attach(row.model);
        messages->AllowAny(IDOK);
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            std::size_t unreservedBefore = 0;
            std::size_t unreservedAfter = 0;
            int reservedAfter = -1;
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* bent = dynamic_cast<Dlg*>(&d.Window());
                ASSERT_NE(bent, nullptr);
                if (row.fails)
                    scanner->Faults().CheckConditionOnPage(kVendorRead, kLevelPage, hardwareFault, 1);
                else
                    scanner->Faults().ReplaceReplyOnPage(kVendorRead, kLevelPage, {0xC6, 0xC5}, 1);
                WireLog::Get().Clear();
                unreservedBefore = scanner->UnreservedCount();
                EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_UPDATE)));
                unreservedAfter = scanner->UnreservedCount();
                reservedAfter = bent->m_bReserved;
                EXPECT_EQ(Count(WireLog::Get().Commands(), kVendorWrite, kLevelPage), 1) << "the levels were written";
                EXPECT_FALSE(scanner->ReservedBy().has_value());
                scanner->Faults().Clear();
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(unreservedAfter, unreservedBefore) << "a command went out unreserved after the failed read";
            EXPECT_EQ(reservedAfter, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
    }
}

}  // namespace

}  // namespace adjust_bent_paper_test
