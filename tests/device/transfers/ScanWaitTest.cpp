// The scan and its wait for data: polls with pauses and message dispatch,
// the adjustment-paper question, the reservation handling and the bound
// that ends a wait for data that never comes.
#include <gtest/gtest.h>

#include <algorithm>

#include "TransferFixture.h"
#include "platform/ui/Dialog.h"

namespace scan_wait_test {
namespace {

// The scanner-information fields the wait reads.
struct Info {
    BYTE hostAdapterId = 0;
    BYTE targetId = 0;
    BYTE connectionKind = 3;
    bool HasLanInterface() const { return false; }
};

class ScanWait : public TransferLayer {
protected:
    void SetUp() override {
        TransferLayer::SetUp();
        const SCAN_WINDOW window = GreyWindow(0, 100, 1, 1);
        ASSERT_EQ(SetScanWindow(0, 0, &window), 1);
        ClearWire();
    }
    static std::vector<BYTE> Opcodes() {
        std::vector<BYTE> ops;
        for (const WireCommand& c : Wire())
            if (c.cdb[0] != 0x03) ops.push_back(c.cdb[0]);  // REQUEST SENSE is the driver's
        return ops;
    }
};

// Both waits: with the dialog's messages and the reservation, and without.
struct WaitKind {
    const char* name;
    int (*wait)();
};
const WaitKind kWaitKinds[] = {
    {"with messages",
     [] {
         Info info;
         int retry = -1, reserved = 0;
         return ScanAndWaitForData(&info, &retry, reserved);
     }},
    {"without messages", [] { return ScanAndWaitForDataNoPump(0, 0); }},
};

TEST_F(ScanWait, PollsWithPausesAndDispatchUntilDataIsThere) {
    Runtime([](emu::DeviceRuntime& r) { r.scan.pollsUntilReady = 3; });
    Info info;
    int retry = 7, reserved = 1;
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    ClearWire();
    EXPECT_EQ(ScanAndWaitForData(&info, &retry, reserved), 1);
    EXPECT_EQ(retry, 0);
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x1B, 0x34, 0x34, 0x34, 0x34}));
    ASSERT_EQ(PollPauses().size(), 3u);
    for (DWORD ms : PollPauses()) {
        EXPECT_GE(ms, 11u);
        EXPECT_LE(ms, 20u);
    }
    EXPECT_EQ(Pumps(), 4);
}

// The dialog that started a scan: records the messages it posted to itself
// as it handles them.
class CScanningDialog : public CDialog {
public:
    CScanningDialog() : CDialog(kTemplate) {}
    static const DialogTemplate kTemplate;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kRepaintAsked || message == kOwnMessage) {
            handled.push_back(message);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    static constexpr UINT kRepaintAsked = 0x0380;  // the highest the wait dispatches
    static constexpr UINT kOwnMessage = 0x0504;
    std::vector<UINT> handled;
};
const DialogTemplate CScanningDialog::kTemplate = {
    "IDD_DLG_SCAN", 903, 120, 40, "Scanning", {"MS Shell Dlg", 8},
    {{IDCANCEL, DlgCtl::PushButton, "Cancel", 35, 20, 50, 14}}};

TEST_F(ScanWait, MessagesTheDialogPostedToItselfWaitUntilTheScanIsOver) {
    SetMessagePumpForTest(nullptr);  // the wait's own dispatch
    static CScanningDialog* dlg = nullptr;
    static std::vector<std::vector<UINT>> seenAtPauses;
    seenAtPauses.clear();
    SetPollPauseForTest([](DWORD) { seenAtPauses.push_back(dlg->handled); });
    CScanningDialog scanning;
    dlg = &scanning;
    ASSERT_TRUE(scanning.Create());
    scanning.PostMessage(CScanningDialog::kOwnMessage);
    scanning.PostMessage(CScanningDialog::kRepaintAsked);
    Runtime([](emu::DeviceRuntime& r) { r.scan.pollsUntilReady = 3; });
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    Info info;
    int retry = 7, reserved = 1;
    EXPECT_EQ(ScanAndWaitForData(&info, &retry, reserved), 1);
    ASSERT_EQ(seenAtPauses.size(), 3u);
    for (const auto& seen : seenAtPauses) EXPECT_EQ(seen, (std::vector<UINT>{CScanningDialog::kRepaintAsked}));
    EXPECT_EQ(scanning.handled, (std::vector<UINT>{CScanningDialog::kRepaintAsked}));
    PumpMessages();  // the dialog's message loop again
    EXPECT_EQ(scanning.handled,
              (std::vector<UINT>{CScanningDialog::kRepaintAsked, CScanningDialog::kOwnMessage}));
    scanning.DestroyWindow();
    dlg = nullptr;
    ReleaseScanner(0, 0);
}

TEST_F(ScanWait, NoPaperAsksAndTellsTheCallerWhetherToRetry) {
    Runtime([](emu::DeviceRuntime& r) { r.scan.pagesInFeeder = 0; });
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        Info info;
        int retry = -1, reserved = 1;
        ScriptedMessages messages;
        messages.Expect("Please set the paper.", answer);
        ClearWire();
        EXPECT_EQ(ScanAndWaitForData(&info, &retry, reserved), 0);
        EXPECT_EQ(retry, answer == IDOK ? 1 : 0);
        // Asked at the first failed SCAN, whose own sense the report reads:
        // not passed as good and scanned again under a new reservation.
        const std::vector<BYTE> ops = Opcodes();
        EXPECT_EQ(std::count(ops.begin(), ops.end(), BYTE{0x1B}), 1);
        EXPECT_EQ(reserved, 0);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_FALSE(scanner->ReservedBy().has_value());
    }
}

TEST_F(ScanWait, WithoutPumpOkScansAgainAtOnce) {
    scanner->Faults().CheckConditionOn(0x1B, {.key = 3, .asc = 0x3A}, 1);
    ScriptedMessages messages;
    messages.Expect("Please set the paper.", IDOK);
    EXPECT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    // The failed SCAN, TEST UNIT READY, a new SCAN and its polls.
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x1B, 0x00, 0x1B, 0x34, 0x34}));
    EXPECT_EQ(Pumps(), 0);

    scanner->Faults().CheckConditionOn(0x1B, {.key = 3, .asc = 0x3A}, 1);
    messages.Expect("Please set the paper.", IDCANCEL);
    EXPECT_EQ(ScanAndWaitForDataNoPump(0, 0), 0);
}

// A clock that stands still: the wait's time is its pauses alone, whatever
// the commands take on a busy machine.
std::chrono::steady_clock::time_point StoppedClock() { return {}; }

TEST_F(ScanWait, DataThatNeverComesEndsWithATimeOut) {
    Runtime([](emu::DeviceRuntime& r) { r.scan.pollsUntilReady = 1 << 30; });
    SetScanWaitClockForTest(&StoppedClock);
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    Info info;
    int retry = -1, reserved = 1;
    ScriptedMessages messages;
    messages.Expect("A timeout error occurred");
    EXPECT_EQ(ScanAndWaitForData(&info, &retry, reserved), 0);
    EXPECT_EQ(retry, 0);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(ScannerReserved, 0);
    DWORD waited = 0;
    for (DWORD ms : PollPauses()) waited += ms;
    EXPECT_GE(waited, SCAN_DATA_WAIT_LIMIT_MS);
    EXPECT_LT(waited, SCAN_DATA_WAIT_LIMIT_MS + 20);

    messages.Expect("A timeout error occurred");
    PollPauses().clear();
    EXPECT_EQ(ScanAndWaitForDataNoPump(0, 0), 0);
    EXPECT_FALSE(PollPauses().empty());
    SetScanWaitClockForTest(nullptr);
}

TEST_F(ScanWait, ScanFailuresPassedAsGoodAreNotRepeatedForever) {
    // While the main window polls, every status counts as good: a SCAN that
    // keeps failing must not spin for ever.
    for (const WaitKind& kind : kWaitKinds) {
        SCOPED_TRACE(kind.name);
        ClearWire();
        scanner->Faults().CheckConditionOn(0x1B, {.key = 4, .asc = 0x44, .ascq = 0x80});
        PollingInProgress = 1;
        ScriptedMessages messages;
        messages.Expect("A timeout error occurred");
        EXPECT_EQ(kind.wait(), 0);
        PollingInProgress = 0;
        std::size_t scans = 0;
        for (BYTE op : Opcodes()) scans += op == 0x1B;
        EXPECT_EQ(scans, static_cast<std::size_t>(SCAN_RESTART_LIMIT) + 1);
        EXPECT_EQ(ScannerReserved, 0);
        scanner->Faults().Clear();
    }
}

// A clock on which every look finds a second gone: the scanner answers each
// poll slowly, while the pauses between polls return at once.
std::chrono::steady_clock::time_point SlowScannerClock() {
    static std::chrono::steady_clock::time_point now{};
    now += std::chrono::seconds(1);
    return now;
}

TEST_F(ScanWait, AScannerThatAnswersEachPollSlowlyStillEndsTheWaitInTime) {
    Runtime([](emu::DeviceRuntime& r) { r.scan.pollsUntilReady = 1 << 30; });
    SetScanWaitClockForTest(&SlowScannerClock);
    for (const WaitKind& kind : kWaitKinds) {
        SCOPED_TRACE(kind.name);
        ClearWire();
        PollPauses().clear();
        ScriptedMessages messages;
        messages.Expect("A timeout error occurred");
        EXPECT_EQ(kind.wait(), 0);
        std::size_t polls = 0;
        for (BYTE op : Opcodes()) polls += op == 0x34;
        // Counted in its pauses alone, the wait would poll about 4,000 times.
        EXPECT_GT(polls, 5u);
        EXPECT_LE(polls, SCAN_DATA_WAIT_LIMIT_MS / 1000);
    }
    SetScanWaitClockForTest(nullptr);
}

TEST_F(ScanWait, AReservationMadeAgainIsTheCallersToRelease) {
    // One SCAN fails with a status that counts as good: the wait releases the
    // caller's reservation, reserves again and scans again. The caller learns
    // that it holds the new reservation, so the scanner is not left reserved.
    scanner->Faults().CheckConditionOn(0x1B, {.key = 0, .asc = 0x00, .ascq = 0x00}, 1);
    Info info;
    int retry = -1, reserved = 1;
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    ClearWire();
    EXPECT_EQ(ScanAndWaitForData(&info, &retry, reserved), 1);
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(ScannerReserved, 1);
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x1B, 0x17, 0x00, 0x16, 0x00, 0x1B, 0x34, 0x34}));
    if (reserved) ReleaseScanner(0, 0);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_EQ(DeviceSessionOpen, 0);
}

TEST_F(ScanWait, AWholePageReadsBackInBlocks) {
    ASSERT_EQ(ScanAndWaitForDataNoPump(0, 0), 1);
    std::vector<BYTE> page;
    BYTE block[4096];
    for (const DWORD length : {4096u, 4096u, 1808u}) {
        std::fill(std::begin(block), std::end(block), 0);
        ASSERT_EQ(ReadImageBlock(0, 0, length, block, 0, 0), 1);
        page.insert(page.end(), block, block + length);
    }
    ASSERT_EQ(page.size(), 10000u);  // 100 lines of 100 grey pixels
    EXPECT_EQ(std::count(page.begin(), page.end(), 0xFF), 10000);
    // The page is over: a further read is out of sequence.
    ScriptedMessages messages;
    messages.Expect("");
    EXPECT_EQ(ReadImageBlock(0, 0, sizeof(block), block, 0, 0), 0);
}

}  // namespace

}  // namespace scan_wait_test
