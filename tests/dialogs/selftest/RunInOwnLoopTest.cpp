// Every dialog that runs its procedure inside a handler, pumping its
// messages between the scanner's commands, against emulated scanners:
// Escape (Cancel) and the close box that arrive while the procedure runs
// are handled by that loop and ignored, so the dialog stays up, the run
// goes on to its end and holds the scanner until then; afterwards the
// dialog closes as always.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgDmaTest.h"
#include "dialogs/selftest/CUDlgDmaTestT6630R.h"
#include "dialogs/selftest/CUDlgFbCarriageTest.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/DeviceRuntime.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/WinUser.h"
#include "shading/CUDlgAutoAdjust.h"
#include "shading/CUDlgShadingChecker_3318R.h"
#include "shading/ShadingResource.h"

namespace run_in_own_loop_test {
namespace {

// Escape and the close box, as the window layer turns them into messages,
// waiting for the next pump: the run's own.
void PostCancelAndClose(CWnd& dlg) {
    dlg.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
    dlg.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

class RunInOwnLoop : public ReleasingTestDialog {};

TEST_F(RunInOwnLoop, CancelAndTheCloseBoxWaitForTheRunToEnd) {
    struct Case {
        const char* name;
        int model;
        std::function<std::unique_ptr<CDialog>(CScannerInfo&, int&)> make;
        // What the run needs first (the tester pumps after each step).
        std::function<void(DialogTester&)> prepare;
        // Starts the run; the handler returns when the run has ended.
        std::function<void(DialogTester&)> run;
        // What the finished run shows.
        std::function<void(DialogTester&)> finished;
        // Closes the dialog once the run is over.
        std::function<void(DialogTester&)> close;
    };
    const Case cases[] = {
        {"shading run", 1,
         [](CScannerInfo& info, int& reserved) {
             auto dlg = std::make_unique<CUDlgAutoAdjust>();
             dlg->SetParam(6, &info, 0, 0, 0, &reserved);
             return dlg;
         },
         [](DialogTester&) {}, [](DialogTester& t) { EXPECT_TRUE(t.FireTimer(CUDlgAutoAdjust::kStartTimerId)); },
         [](DialogTester& t) {
             EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_ADJUST)), "Finished Adjusting.");
             EXPECT_TRUE(t.Enabled(IDOK));
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(IDOK)); }},
        {"shading checker, line after a shading run", 47,
         [](CScannerInfo& info, int&) {
             auto dlg = std::make_unique<CUDlgShadingChecker_3318R>();
             dlg->SetScanner(&info);
             return dlg;
         },
         [](DialogTester& t) { ASSERT_TRUE(t.Click(static_cast<int>(IDC_CHECK_SHADING_CORRECTION))); },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_GET))); },
         [](DialogTester& t) {
             EXPECT_EQ(static_cast<CUDlgShadingChecker_3318R&>(t.Window()).m_bPlanesRead, 1);
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); }},
        {"memory block test", 1,
         [](CScannerInfo& info, int&) {
             info.memoryMb = 1;
             auto dlg = std::make_unique<CUDlgDmaTest>();
             dlg->m_pScanner = &info;
             return dlg;
         },
         [](DialogTester&) {}, [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_DMA_BUTTON_GO))); },
         [](DialogTester& t) {
             EXPECT_EQ(t.Text(static_cast<int>(IDC_DMA_EDIT_STATUS)), "Completed. Result: OK.");
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); }},
        {"memory test of the larger families", 13,
         [](CScannerInfo& info, int&) {
             info.memoryMb = 64;
             auto dlg = std::make_unique<CUDlgDmaTestT6630R>();
             dlg->SetScanner(&info);
             return dlg;
         },
         [](DialogTester& t) { ASSERT_TRUE(t.Type(static_cast<int>(IDC_EDIT_DMA_CHECK), "32768")); },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_DMA_TESTSTART))); },
         [](DialogTester& t) {
             EXPECT_NE(t.Text(static_cast<int>(IDC_DMA_EDIT_STATUS)).find("<<<<<< repeat:1 complete:1 error:0 >>>>>>"),
                       std::string::npos);
             EXPECT_TRUE(t.Enabled(static_cast<int>(IDC_BUTTON_DMA_TESTSTART)));
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); }},
        // STOP ends the passes at the loop's next pump; Escape and the close
        // box behind it still find the loop on its way out.
        {"memory test stopped", 13,
         [](CScannerInfo& info, int&) {
             info.memoryMb = 64;
             auto dlg = std::make_unique<CUDlgDmaTestT6630R>();
             dlg->SetScanner(&info);
             return dlg;
         },
         [](DialogTester& t) {
             ASSERT_TRUE(t.Type(static_cast<int>(IDC_EDIT_DMA_CHECK), "32768"));
             t.Window().PostMessage(WM_COMMAND,
                                    MAKEWPARAM(static_cast<WORD>(IDC_BUTTON_DMA_TESTEND), BN_CLICKED), 0);
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_DMA_TESTSTART))); },
         [](DialogTester& t) {
             EXPECT_NE(t.Text(static_cast<int>(IDC_DMA_EDIT_STATUS)).find("<<<<<< repeat:0 complete:0 error:0 >>>>>>"),
                       std::string::npos);
         },
         [](DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); }},
        {"flatbed carriage scan", 42,
         [](CScannerInfo& info, int&) {
             auto dlg = std::make_unique<CUDlgFbCarriageTest>();
             dlg->m_pScanner = &info;
             return dlg;
         },
         [](DialogTester& t) { ASSERT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_START))); },
         [](DialogTester& t) { EXPECT_TRUE(t.FireTimer(CUDlgFbCarriageTest::kScanTimerId)); },
         [](DialogTester& t) { EXPECT_EQ(t.Text(static_cast<int>(IDC_STATIC_CARRIGE_TEST_COUNT)), "1"); },
         [](DialogTester& t) {
             EXPECT_TRUE(t.Click(static_cast<int>(IDC_BUTTON_STOP)));
             EXPECT_TRUE(t.Click(IDCANCEL));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenScanner(*emu::ModelProfile::FindByModelCode(c.model));
        scanner->WithRuntime([](emu::DeviceRuntime& r) { r.optionUnit.attached = true; });
        int reserved = 0;
        std::unique_ptr<CDialog> dlg = c.make(info, reserved);
        bool closedAfter = false;
        DialogTester::RunModal(*dlg, [&](DialogTester& t) {
            t.Pump();
            c.prepare(t);
            PostCancelAndClose(t.Window());
            c.run(t);
            EXPECT_TRUE(t.IsOpen()) << "closed under its running procedure";
            // Both arrived during the run: none is left to close it now.
            t.Pump();
            ASSERT_TRUE(t.IsOpen());
            c.finished(t);
            c.close(t);
            closedAfter = !t.IsOpen();
        });
        EXPECT_TRUE(closedAfter);
        EXPECT_EQ(reserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

}  // namespace

}  // namespace run_in_own_loop_test
