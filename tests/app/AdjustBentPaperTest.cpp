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

}  // namespace

}  // namespace adjust_bent_paper_test
