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

// Update with the level write refused: the refused command gave the
// dialog's reservation back, so the read-back of what the scanner holds
// goes out only after reserving again (and not at all when that is refused
// too: the dialog then holds nothing and says why). The write's bytes on
// each kind of sensor row: four sensors with the third rows held at 153 and
// written as 0 (22), four with the lower limit 0 (84), six with the first
// and third left rows exchanged on the page (57).
TEST_F(AdjustBentPaper, ARefusedLevelWriteIsReadBackOnlyReservedAgain) {
    constexpr BYTE kVendorRead = 0xE0;
    constexpr BYTE kVendorWrite = 0xE1;
    constexpr BYTE kLevelPage = 0x4C;
    const emu::SenseData hardwareFault{.key = 0x04, .asc = 0x44};
    const emu::SenseData inUse{.key = 0x02, .asc = 0x04};
    using Bytes = std::vector<BYTE>;
    struct Row {
        int model;
        bool reserveRefused;  // the reservation taken again is refused as well
        Bytes written;        // the refused write's data: levels 6..1, then two zeros
    };
    // Typed: Left 1 200, Left 2 190, Right 1 170, Right 2 160; on six-sensor
    // models also Left 3 180 and Right 3 150.
    const Row rows[] = {
        {22, false, {0x00, 0xA0, 0xAA, 0x00, 0xBE, 0xC8, 0, 0}},
        {84, false, {0x00, 0xA0, 0xAA, 0x00, 0xBE, 0xC8, 0, 0}},
        {57, false, {0x96, 0xA0, 0xAA, 0xC8, 0xBE, 0xB4, 0, 0}},
        {22, true, {0x00, 0xA0, 0xAA, 0x00, 0xBE, 0xC8, 0, 0}},
        {57, true, {0x96, 0xA0, 0xAA, 0xC8, 0xBE, 0xB4, 0, 0}},
    };
    const std::pair<UINT, const char*> typed[] = {
        {IDC_EDIT_LEFT1, "200"},  {IDC_EDIT_LEFT2, "190"},  {IDC_EDIT_LEFT3, "180"},
        {IDC_EDIT_RIGHT1, "170"}, {IDC_EDIT_RIGHT2, "160"}, {IDC_EDIT_RIGHT3, "150"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + (row.reserveRefused ? ", reserve refused" : ""));
        Attach(row.model);
        messages->AllowAny(IDOK);
        const std::size_t shownBefore = messages->shown().size();
        Run([&](CHarrowfeldDlg& dlg, DialogTester& t) {
            t.Pump();
            std::vector<WireCommand> wire;
            std::size_t unreservedBefore = 0;
            std::size_t unreservedAfter = 0;
            int reservedAfter = -1;
            std::string left1;
            DialogTester::OnNextModal([&](DialogTester& d) {
                auto* bent = dynamic_cast<Dlg*>(&d.Window());
                ASSERT_NE(bent, nullptr);
                for (const auto& [edit, text] : typed) {
                    if (d.Visible(static_cast<int>(edit))) {
                        EXPECT_TRUE(d.Type(static_cast<int>(edit), text));
                    }
                }
                scanner->Faults().CheckConditionOnPage(kVendorWrite, kLevelPage, hardwareFault, 1);
                if (row.reserveRefused) scanner->Faults().CheckConditionOnPage(kReserveUnit, 0x00, inUse, 1, 1);
                WireLog::Get().Clear();
                unreservedBefore = scanner->UnreservedCount();
                EXPECT_TRUE(d.Click(static_cast<int>(IDC_BUTTON_UPDATE)));
                unreservedAfter = scanner->UnreservedCount();
                wire = WireLog::Get().Commands();
                reservedAfter = bent->m_bReserved;
                left1 = d.Text(static_cast<int>(IDC_EDIT_LEFT1));
                EXPECT_TRUE(d.SaveScreenshot((TestOutputDir() / ("adjust_bent_paper_write_refused_m" +
                                                                  std::to_string(row.model) + ".png"))
                                                 .string()));
                scanner->Faults().Clear();
                EXPECT_TRUE(d.Click(IDCANCEL));
            });
            Click(dlg, IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR);
            EXPECT_EQ(DialogTester::PendingScripts(), 0);
            EXPECT_EQ(unreservedAfter, unreservedBefore) << "a command went out unreserved after the refused write";
            // Reserve, the refused write (the command layer releases), reserve
            // again, then the read-back.
            std::vector<BYTE> order;
            Bytes data;
            for (const WireCommand& c : wire) {
                if (c.cdb.empty() || c.cdb[0] == 0x00 || c.cdb[0] == 0x03) continue;  // ready tests, sense
                order.push_back(c.cdb[0]);
                if (c.cdb[0] == kVendorWrite && c.cdb.size() > 2 && c.cdb[2] == kLevelPage) data = c.dataOut;
            }
            EXPECT_EQ(data, row.written);
            ASSERT_GE(order.size(), 4u);
            EXPECT_EQ((std::vector<BYTE>(order.begin(), order.begin() + 4)),
                      (std::vector<BYTE>{kReserveUnit, kVendorWrite, kReleaseUnit, kReserveUnit}));
            EXPECT_EQ(Count(wire, kVendorRead, kLevelPage), row.reserveRefused ? 0 : 1);
            if (row.reserveRefused) {
                EXPECT_EQ(order.size(), 4u) << "a command after the refused reservation";
            }
            // Read back, the field shows the level the scanner holds.
            if (!row.reserveRefused) {
                EXPECT_EQ(left1, row.model == 57 ? "195" : "193");
            }
            EXPECT_EQ(reservedAfter, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
            Close(t);
        });
        EXPECT_GT(messages->shown().size(), shownBefore) << "the refusal is told";
    }
}

}  // namespace

}  // namespace adjust_bent_paper_test
