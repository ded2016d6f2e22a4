// The slip-detect sensor counters against an emulated scanner: the two
// counters read at once and every 500 ms, each reset clearing only its own
// counter, and a failed read or reset ending the polling with the last
// values kept.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestDialogFixture.h"
#include "device/commands/DeviceSession.h"
#include "dialogs/selftest/CUDlgSlipDetectSensor.h"
#include "dialogs/selftest/TestResource.h"
#include "emulator/VendorPages.h"
#include "platform/ui/DialogTester.h"

namespace cu_dlg_slip_detect_sensor_test {
namespace {

using Dlg = CUDlgSlipDetectSensor;
using Bytes = std::vector<BYTE>;
using test_dlg::Count;
using test_dlg::Writes;

using test_dlg::kVendorRead;
using test_dlg::kVendorWrite;
// Both the counter reads and the resets use this page, so tests have to tell them apart by opcode.
constexpr BYTE kSlipPage = 0x4A;
// The control ids carry unlike names, but they belong together by number: the first reset button
// clears the first counter, and the second clears the other.
constexpr int kCount1 = static_cast<int>(IDC_STATIC_SLIP_ENCODER_LEVEL);
constexpr int kCount2 = static_cast<int>(IDC_STATIC_JAM_ENCODER_LEVEL2);
constexpr int kReset1 = static_cast<int>(IDC_BUTTON_SLIP_DETECT_SENSOR_RESET);
constexpr int kReset2 = static_cast<int>(IDC_BUTTON_SLIP_DETECT_SENSOR1_RESET);
using test_dlg::kHardwareFault;

class SlipDetectDialog : public TestDialog {
protected:
    // Every test in this group therefore also checks that the dialog gave the scanner back and
    // closed its session, whichever way the test ended the polling.
    void TearDown() override {
        time.reset();
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        TestDialog::TearDown();
    }
    void Open(const Bytes& counters) {
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(12);
        // The counters are preset in a copy of the model 12 profile. The first two bytes are the
        // two counter values, so {7, 9, 0, 0, 0, 0} shows as 7 and 9.
        profile.presetBlocks.push_back({"slipcounters", counters});
        OpenScanner(profile);
        WireLog::Get().Clear();
    }
    INT_PTR Run(const std::function<void(Dlg&, DialogTester&)>& script) { return test_dlg::RunOn<Dlg>(info, script); }
};

TEST_F(SlipDetectDialog, ShowsTheCountersAndPollsThem) {
    Open({7, 9, 0, 0, 0, 0});
    Run([&](Dlg&, DialogTester& t) {
        EXPECT_EQ(t.Title(), "Slip detect sensor");
        EXPECT_EQ(t.Text(kCount1), "7");
        EXPECT_EQ(t.Text(kCount2), "9");
        EXPECT_EQ(t.TimerInterval(Dlg::kTimerId), Dlg::kPollMs);
        // The opening read is already in the log, so the ticks are counted from here: three ticks
        // have to add three reads, one for each.
        const int reads = Count(kVendorRead, kSlipPage);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.FireTimer(Dlg::kTimerId));
        EXPECT_EQ(Count(kVendorRead, kSlipPage), reads + 3);
        EXPECT_TRUE(t.IsTimerSet(Dlg::kTimerId));
        EXPECT_TRUE(t.SaveScreenshot(test_dlg::Shot("slip_detect", "counters")));
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

// The vendor writes on the wire, page and data, in order.
std::vector<std::pair<BYTE, Bytes>> VendorWrites() {
    std::vector<std::pair<BYTE, Bytes>> writes;
    // Reads and readiness checks are skipped. The size test comes first because byte 2, the page,
    // must exist before it is used.
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb.size() > 2 && c.cdb[0] == kVendorWrite) writes.emplace_back(c.cdb[2], c.dataOut);
    return writes;
}

// Each reset puts the scanner in maintenance mode first, then clears its
// counter alone.
TEST_F(SlipDetectDialog, EachResetClearsOnlyItsCounter) {
    struct Case {
        int button;
        Bytes mask;
        const char *count1, *count2;
    };
    // The first data byte selects the counter: 1 turns 7 and 9 into 0 and 9, while 2 turns them
    // into 7 and 0.
    const Case cases[] = {{kReset1, {1, 0}, "0", "9"}, {kReset2, {2, 0}, "7", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Opened afresh for each button, so the second case starts from 7 and 9 again and not from
        // the first reset's result.
        Open({7, 9, 0, 0, 0, 0});
        Run([&](Dlg&, DialogTester& t) {
            WireLog::Get().Clear();
            ASSERT_TRUE(t.Click(c.button));
            const std::vector<std::pair<BYTE, Bytes>> expected = {{test_dlg::kModePage, {0x05, 0x00}},
                                                                  {kSlipPage, c.mask}};
            EXPECT_EQ(VendorWrites(), expected);
            // No timer tick is fired after the click, so the reset itself has to bring the new
            // values to the screen.
            EXPECT_EQ(t.Text(kCount1), c.count1);
            EXPECT_EQ(t.Text(kCount2), c.count2);
            EXPECT_TRUE(t.IsTimerSet(Dlg::kTimerId));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(SlipDetectDialog, AFailedReadOrResetEndsThePollingWithTheLastValues) {
    struct Case {
        const char* name;
        BYTE opcode;
        int button;  // 0: the failure comes on a poll
    };
    // The reset case fails at the write to the counter page, after the maintenance mode write to
    // its own page has gone through.
    const Case cases[] = {{"read", kVendorRead, 0}, {"reset", kVendorWrite, kReset2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open({7, 9, 0, 0, 0, 0});
        messages->AllowAny(IDOK);
        Run([&](Dlg&, DialogTester& t) {
            // Armed once the dialog is open, so the first read has succeeded and there are values,
            // 7 and 9, to be kept.
            scanner->Faults().CheckConditionOnPage(c.opcode, kSlipPage, kHardwareFault, 1);
            if (c.button) ASSERT_TRUE(t.Click(c.button));
            else ASSERT_TRUE(t.FireTimer(Dlg::kTimerId));
            EXPECT_FALSE(t.IsTimerSet(Dlg::kTimerId));
            EXPECT_EQ(t.Text(kCount1), "7");
            EXPECT_EQ(t.Text(kCount2), "9");
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_FALSE(messages->shown().empty()) << "the command layer says what failed";
    }
}

}  // namespace

}  // namespace cu_dlg_slip_detect_sensor_test
