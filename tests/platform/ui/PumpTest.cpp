// The filtered message pump: posted messages above its limit stay queued,
// in their order, until an unfiltered pump or the message loop runs.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTester.h"

namespace pump_test {
namespace {

constexpr UINT kLimit = 0x380;
constexpr UINT kPumpInside = 0x0300;  // its handler pumps all messages
constexpr UINT kOpenBox = 0x0301;     // its handler runs a modal dialog

// Records the posted messages it handles, with their wParam.
class CRecordingDialog : public CDialog {
public:
    CRecordingDialog() : CDialog(kTemplate) {}
    static const DialogTemplate kTemplate;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= kPumpInside && message < 0x8000) {
            handled.emplace_back(message, wParam);
            if (message == kPumpInside) PumpMessages();
            if (message == kOpenBox && box) box->DoModal();
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> handled;
    CDialog* box = nullptr;
};
const DialogTemplate CRecordingDialog::kTemplate = {
    "IDD_DLG_PUMP", 902, 120, 40, "Scanning", {"MS Shell Dlg", 8},
    {{IDCANCEL, DlgCtl::PushButton, "Cancel", 35, 20, 50, 14}}};

using Handled = std::vector<std::pair<UINT, WPARAM>>;

TEST(FilteredPump, HoldsMessagesAboveItsLimitUntilAnUnfilteredPump) {
    CRecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.PostMessage(0x504, 1);
    dlg.PostMessage(kLimit, 2);
    dlg.PostMessage(kLimit + 1, 3);
    dlg.PostMessage(0x504, 4);

    PumpMessagesUpTo(kLimit);
    EXPECT_EQ(dlg.handled, (Handled{{kLimit, 2}}));
    // Still queued at the next filtered pump, also when a handler pumps
    // every message meanwhile.
    dlg.PostMessage(kPumpInside, 5);
    dlg.PostMessage(0x504, 7);  // reached by the handler's own pump
    PumpMessagesUpTo(kLimit);
    EXPECT_EQ(dlg.handled, (Handled{{kLimit, 2}, {kPumpInside, 5}}));

    PumpMessages();
    EXPECT_EQ(dlg.handled, (Handled{{kLimit, 2}, {kPumpInside, 5}, {0x504, 1}, {kLimit + 1, 3}, {0x504, 4},
                                   {0x504, 7}}));
    dlg.handled.clear();
    PumpMessages();
    EXPECT_TRUE(dlg.handled.empty());  // each is handled once

    // A held message goes with its window.
    dlg.PostMessage(0x504, 6);
    PumpMessagesUpTo(kLimit);
    EXPECT_TRUE(dlg.DestroyWindow());
    PumpMessages();
    EXPECT_TRUE(dlg.handled.empty());
}

// A modal dialog opened by a handler during a filtered pump gets every
// message in its own loop, also after a filtered wait of its own; the
// messages the outer pump held stay held until that pump is over.
TEST(FilteredPump, AModalDialogOpenedMeanwhileGetsItsOwnMessages) {
    const struct {
        const char* name;
        bool boxWaitsFirst;  // the box runs a filtered pump before its loop pumps
    } cases[] = {{"the box's loop only", false}, {"a filtered wait of the box's own first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingDialog scan;
        CRecordingDialog box;
        scan.box = &box;
        ASSERT_TRUE(scan.Create());
        Handled scanInTheBox;
        Handled inTheBox;
        DialogTester::OnNextModal([&](DialogTester& t) {
            box.PostMessage(0x504, 1);
            if (c.boxWaitsFirst) PumpMessagesUpTo(kLimit);
            t.Pump();
            scanInTheBox = scan.handled;
            inTheBox = box.handled;
            box.EndDialog(IDCANCEL);
        });
        scan.PostMessage(0x504, 2);  // held by the outer pump
        scan.PostMessage(kOpenBox, 3);
        PumpMessagesUpTo(kLimit);
        EXPECT_EQ(scanInTheBox, (Handled{{kOpenBox, 3}}));
        // What the box's own wait held, its loop gets after the wait.
        EXPECT_EQ(inTheBox, (Handled{{0x504, 1}}));
        EXPECT_EQ(scan.handled, (Handled{{kOpenBox, 3}}));
        PumpMessages();
        EXPECT_EQ(scan.handled, (Handled{{kOpenBox, 3}, {0x504, 2}}));
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
        EXPECT_TRUE(scan.DestroyWindow());
    }
}

}  // namespace

}  // namespace pump_test
