#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "CommandLayerFixture.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/FeedSettingReads.h"
#include "device/commands/SensorReadCommands.h"

namespace device_session_test {
namespace {

using Sessions = CommandLayer;

// What ReserveScanner reads of the scanner-information object.
struct Info {
    BYTE hostAdapterId = 0;
    BYTE targetId = 0;
    BYTE connectionKind = 3;
    bool lan = false;
    bool HasLanInterface() const { return lan; }
};

// Another program's device object on the same scanner.
class OtherOpener {
public:
    explicit OtherOpener(const DeviceRecord& record) {
        StiCreateInstance(nullptr, STI_VERSION, &m_service, nullptr);
        m_service->CreateDevice(reinterpret_cast<const WCHAR*>(record.InternalName),
                                STI_DEVICE_CREATE_STATUS, &m_device, nullptr);
    }
    ~OtherOpener() {
        m_device->Release();
        m_service->Release();
    }
    HRESULT Lock() { return m_device->LockDevice(10); }
    void Unlock() { m_device->UnLockDevice(); }
    // TEST UNIT READY from this opener: its status word.
    DWORD TestUnitReady() {
        DWORD status = 0;
        StiPackedRequest request{};
        request.cdbLength = 6;
        request.status = &status;
        m_device->Escape(STI_ESCAPE_EXECUTE, &request, sizeof(request), nullptr, 0, nullptr);
        return status;
    }

private:
    IStillImage* m_service = nullptr;
    IStiDevice* m_device = nullptr;
};

TEST_F(Sessions, ReserveAndReleaseBracketTheSession) {
    Info info;
    ScriptedMessages messages;
    ASSERT_EQ(ReserveScanner(&info), 1);
    EXPECT_EQ(DeviceSessionOpen, 1);
    EXPECT_EQ(ScannerReserved, 1);
    EXPECT_TRUE(scanner->ReservedBy().has_value());
    EXPECT_EQ(DevGetLockTimeout(), DEV_DEFAULT_LOCK_TIMEOUT_MS);

    // Held: a second opener is refused the lock and the scanner.
    OtherOpener other(record);
    EXPECT_EQ(other.Lock(), STIERR_DEVICE_LOCKED);
    EXPECT_EQ(other.TestUnitReady(), STI_STATUS_BUSY);

    // A second reservation skips the lock and reserves again.
    WireLog::Get().Clear();
    ASSERT_EQ(ReserveScanner(&info), 1);
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x16}));

    WireLog::Get().Clear();
    EXPECT_EQ(ReleaseScanner(0, 0), 1);
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x17}));
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
    EXPECT_EQ(other.Lock(), S_OK);
    other.Unlock();
    // Nothing reserved: no command, but a lock-only session still ends.
    ASSERT_EQ(WaitScannerReady(0, 0, 1, 1000), 0);
    WireLog::Get().Clear();
    EXPECT_EQ(ReleaseScanner(0, 0), 1);
    EXPECT_TRUE(Opcodes().empty());
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_EQ(other.Lock(), S_OK);
    other.Unlock();
}

// A release the scanner refuses leaves it reserved to this program, and
// every other program locked out: it is sent once more. Refused again, or
// with the scanner gone, nothing more is sent and nothing is held here.
TEST_F(Sessions, ARefusedReleaseIsSentOnceMore) {
    const emu::SenseData hardware{.key = 0x04, .asc = 0x44};
    struct Case {
        const char* name;
        std::function<void(emu::FaultInjector&)> arm;
        std::vector<BYTE> sent;
        bool reservedAfter;
    } cases[] = {
        {"refused once", [&](emu::FaultInjector& f) { f.CheckConditionOn(0x17, hardware, 1); }, {0x17, 0x03, 0x17}, false},
        {"busy once", [](emu::FaultInjector& f) { f.Busy(1); }, {0x17, 0x17}, false},
        {"refused twice", [&](emu::FaultInjector& f) { f.CheckConditionOn(0x17, hardware, 2); }, {0x17, 0x03, 0x17, 0x03}, true},
        {"taken", [](emu::FaultInjector&) {}, {0x17}, false},
        // Gone, the scanner keeps what it held; the program holds nothing.
        {"scanner gone", [](emu::FaultInjector& f) { f.VanishAfter(0); }, {0x17, 0x03}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Info info;
        ScriptedMessages messages;
        ASSERT_EQ(ReserveScanner(&info), 1);
        c.arm(scanner->Faults());
        WireLog::Get().Clear();
        EXPECT_EQ(ReleaseScanner(0, 0), 1);
        EXPECT_EQ(Opcodes(), c.sent);
        EXPECT_EQ(scanner->ReservedBy().has_value(), c.reservedAfter);
        EXPECT_EQ(ScannerReserved, 0);
        EXPECT_EQ(DeviceSessionOpen, 0);
        const bool gone = scanner->IsVanished();
        scanner->Faults().Clear();
        if (c.reservedAfter && !gone) {
            // The next session of this program takes it back and gives it up.
            ASSERT_EQ(ReserveScanner(&info), 1);
            ReleaseScanner(0, 0);
            EXPECT_FALSE(scanner->ReservedBy().has_value());
        }
    }
}

TEST_F(Sessions, ReservationArgumentFollowsLanAndAttachment) {
    struct Case {
        bool lan;
        BYTE connectionKind;
        std::vector<BYTE> cdb;
    } cases[] = {
        {true, 3, {0x16, 0, 0xC0, 0, 0, 0}},
        {true, 5, {0x16, 0, 0xC0, 0, 0, 0}},
        {true, 6, {0x16, 0, 0, 0, 0, 0}},
        {false, 3, {0x16, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Info info;
        info.lan = c.lan;
        info.connectionKind = c.connectionKind;
        WireLog::Get().Clear();
        ASSERT_EQ(ReserveScanner(&info), 1);
        const auto wire = WireLog::Get().Commands();
        ASSERT_FALSE(wire.empty());
        EXPECT_EQ(wire.back().cdb, c.cdb);
        ReleaseScanner(0, 0);
    }
}

TEST_F(Sessions, BusyPromptCancelGivesUpAndHoldsNothing) {
    scanner->Faults().Busy();  // another initiator keeps the scanner busy
    ScriptedMessages messages;
    messages.Expect("The scanner is being used by another program.", IDCANCEL);
    EXPECT_EQ(ReserveScannerWith(0, 0, 0), 0);
    EXPECT_EQ(messages.shown()[0].type & MB_TYPEMASK, MB_RETRYCANCEL);
    EXPECT_EQ(Pauses(), (std::vector<DWORD>{1000}));  // one try, one pause
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_EQ(DevGetLockTimeout(), DEV_DEFAULT_LOCK_TIMEOUT_MS);
    scanner->Faults().Clear();
    OtherOpener other(record);
    EXPECT_EQ(other.Lock(), S_OK);  // nothing is held
    other.Unlock();
}

// Passes boxes to the scripted service and lets the other program go of
// the scanner (`free`) when Retry is chosen the second time.
class FreeingMessages final : public IMessageService {
public:
    FreeingMessages(ScriptedMessages& scripted, std::function<void()> free)
        : m_scripted(scripted), m_free(std::move(free)), m_previous(SetMessageService(this)) {}
    ~FreeingMessages() override { SetMessageService(m_previous); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override {
        const int answer = m_scripted.ShowMessage(text, caption, type);
        if (answer == IDRETRY && ++m_retries == 2) m_free();
        return answer;
    }
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override {
        return m_scripted.ChooseFile(request, path);
    }
    bool ChooseFolder(const std::string& title, const std::string& folder, std::string& path) override {
        return m_scripted.ChooseFolder(title, folder, path);
    }

private:
    ScriptedMessages& m_scripted;
    std::function<void()> m_free;
    IMessageService* m_previous;
    int m_retries = 0;
};

TEST_F(Sessions, BusyPromptRetryReallyRetries) {
    scanner->Faults().Busy();
    ScriptedMessages messages;
    FreeingMessages freeing(messages, [this] { scanner->Faults().Clear(); });
    messages.Expect("being used by another program", IDRETRY);  // still held: asked again
    messages.Expect("being used by another program", IDRETRY);  // now free
    EXPECT_EQ(ReserveScannerWith(0, 0, 0), 1);
    EXPECT_EQ(Pauses().size(), 2u);
    EXPECT_EQ(DeviceSessionOpen, 1);
    EXPECT_EQ(ScannerReserved, 1);
    EXPECT_TRUE(scanner->ReservedBy().has_value());
    ReleaseScanner(0, 0);
}

TEST_F(Sessions, NoDeviceAsksToRetryWithItsOwnText) {
    scanner->Faults().SetOffline(true);
    ScriptedMessages messages;
    messages.Expect("No Target Device!!", IDCANCEL);
    EXPECT_EQ(ReserveScannerWith(0, 0, 0), 0);
    EXPECT_EQ(DeviceSessionOpen, 0);

    // No second box for a scanner said to be gone, with Retry or without;
    // one box once it has answered since, none while the report is silent.
    EXPECT_EQ(PromptScannerBusy(0, 0, 4, 0), 0);
    EXPECT_EQ(PromptScannerBusy(0, 0, 4, 1), 0);
    EXPECT_EQ(messages.shown().size(), 1u);
    scanner->Faults().Clear();
    ASSERT_EQ(CmdTestUnitReady(0, 0), 0u);
    messages.Expect("No Target Device!!");
    EXPECT_EQ(PromptScannerBusy(0, 0, 4, 0), 0);
    EXPECT_EQ(messages.shown().size(), 2u);
    ReportSilent = 1;
    EXPECT_EQ(PromptScannerBusy(0, 0, 3, 0), 0);
    EXPECT_EQ(PromptScannerBusy(0, 0, 0, 0), 1);
}

// While a dialog says it itself, a scanner gone shows no box of the command
// layer: not at the reservation, not at a command of the session. The
// scanner is given back all the same. A refusal, BUSY and a short reply
// show their boxes as ever; without the dialog a scanner gone shows its own.
TEST_F(Sessions, AScannerGoneIsLeftToTheDialogThatSaysIt) {
    struct Case {
        const char* name;
        std::function<void(emu::ScannerEmulator&)> fault;
        const char* box;  // the box shown while the dialog says "gone" itself; null: none
    };
    const Case cases[] = {
        {"vanished", [](emu::ScannerEmulator& s) { s.Faults().VanishAfter(0); }, nullptr},
        {"offline", [](emu::ScannerEmulator& s) { s.Faults().SetOffline(true); }, nullptr},
        {"refused",
         [](emu::ScannerEmulator& s) { s.Faults().CheckConditionNext(1, {.key = 4, .asc = 0x44, .ascq = 0x80}); },
         "Internal RAM error"},
        {"busy", [](emu::ScannerEmulator& s) { s.Faults().Busy(1); }, "being used by another program"},
        {"short reply", [](emu::ScannerEmulator& s) { s.Faults().ShortTransfer(2); }, "Error code=104"},
    };
    Info info;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        {
            ScannerGoneUnreported quiet;
            ASSERT_EQ(ReserveScanner(&info), 1);
            c.fault(*scanner);
            if (c.box) messages.Expect(c.box);
            EXPECT_EQ(GetDoubleFeedLevels5(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(messages.shown().size(), c.box ? 1u : 0u);
            EXPECT_EQ(ScannerReserved, 0) << "the scanner is given back all the same";
            EXPECT_EQ(DeviceSessionOpen, 0);
            // Reserving a scanner gone asks nothing either.
            if (!c.box) {
                EXPECT_EQ(ReserveScanner(&info), 0);
                EXPECT_EQ(messages.shown().size(), 0u);
            }
        }
        scanner->Faults().Clear();
        if (c.box) continue;
        // Without the dialog, the command layer says it, once: the
        // reservation asked next asks nothing more of a scanner said gone.
        ASSERT_EQ(ReserveScanner(&info), 1);
        c.fault(*scanner);
        messages.Expect("Error code=104");
        EXPECT_EQ(GetDoubleFeedLevels5(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        const std::size_t said = messages.shown().size();
        EXPECT_EQ(ReserveScanner(&info), 0);
        EXPECT_EQ(messages.shown().size(), said);
        scanner->Faults().Clear();
    }
}

TEST_F(Sessions, FailedReserveEndsTheLockAndReports) {
    scanner->Faults().CheckConditionOn(0x16, {.key = 5, .asc = 0x20, .ascq = 0});
    ScriptedMessages messages;
    messages.Expect("Scanner received invalid command operation code.");
    EXPECT_EQ(ReserveScannerWith(0, 0, 0), 0);
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_EQ(ScannerReserved, 0);
    OtherOpener other(record);
    EXPECT_EQ(other.Lock(), S_OK);
    other.Unlock();
}

TEST_F(Sessions, ReserveThatCountsAsGoodKeepsItsLockAndOneThatFailsHoldsNothing) {
    struct Case {
        BYTE senseKey;
        int polling;
        int result;
    } cases[] = {
        {0, 0, 1},  // sense key 0: no error, the reservation and its lock stand
        {0, 1, 1},
        {5, 1, 0},  // a real failure passed without a message while polling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << int(c.senseKey) << " polling " << c.polling);
        scanner->Faults().CheckConditionOn(0x16, {.key = c.senseKey, .asc = 0x20, .ascq = 0});
        PollingInProgress = c.polling;
        ScriptedMessages messages;  // no box in any case
        EXPECT_EQ(ReserveScannerWith(0, 0, 0), c.result);
        PollingInProgress = 0;
        scanner->Faults().Clear();
        EXPECT_EQ(ScannerReserved, c.result);
        EXPECT_EQ(DeviceSessionOpen, c.result);
        OtherOpener other(record);
        if (c.result == 1) {
            EXPECT_EQ(other.Lock(), STIERR_DEVICE_LOCKED);
            EXPECT_EQ(ReleaseScanner(0, 0), 1);
            EXPECT_EQ(DeviceSessionOpen, 0);
        }
        EXPECT_EQ(other.Lock(), S_OK);
        other.Unlock();
    }
}

TEST_F(Sessions, ScopedReleaseReleasesWhenAnExceptionLeaves) {
    ScriptedMessages messages;
    try {
        ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
        ScopedScannerRelease release(0, 0);
        throw std::runtime_error("a function failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ScannerReserved, 0);
    EXPECT_EQ(DeviceSessionOpen, 0);
    EXPECT_FALSE(scanner->ReservedBy().has_value());
    OtherOpener other(record);
    EXPECT_EQ(other.Lock(), S_OK);
    other.Unlock();
}

TEST_F(Sessions, SimulationReservesWithoutAnyCommand) {
    SimulationMode = 1;
    ScriptedMessages messages;
    EXPECT_EQ(ReserveScannerWith(0, 0, 0xC0000000), 1);
    EXPECT_EQ(ScannerReserved, 1);
    EXPECT_EQ(DeviceSessionOpen, 0);
    ReleaseScanner(0, 0);
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

TEST_F(Sessions, WaitScannerReadyRestoresTheLockTimeOutOnEveryOutcome) {
    DevSetLockTimeout(500);
    EXPECT_EQ(WaitScannerReady(0, 0, 1, 1000), 0);
    EXPECT_EQ(DevGetLockTimeout(), DEV_DEFAULT_LOCK_TIMEOUT_MS);
    EndDeviceSession();
    scanner->Faults().Busy(3);
    DevSetLockTimeout(500);
    EXPECT_EQ(WaitScannerReady(0, 0, 3, 250), 3);
    EXPECT_EQ(Pauses(), (std::vector<DWORD>{250, 250, 250}));
    EXPECT_EQ(DevGetLockTimeout(), DEV_DEFAULT_LOCK_TIMEOUT_MS);
    EXPECT_EQ(DeviceSessionOpen, 0);
}

TEST_F(Sessions, CheckScannerReadyTriesFourTimes) {
    struct Case {
        int notReady;
        int result;
        size_t commands;
    } cases[] = {{0, 1, 1}, {3, 1, 4}, {4, 0, 4}};
    for (const Case& c : cases) {
        WireLog::Get().Clear();
        if (c.notReady) scanner->Faults().CheckConditionNext(c.notReady, {.key = 2, .asc = 4, .ascq = 1});
        EXPECT_EQ(CheckScannerReady(0, 0), c.result);
        size_t turs = 0;
        for (BYTE op : Opcodes()) turs += op == 0x00;
        EXPECT_EQ(turs, c.commands) << c.notReady;
    }
}

TEST_F(Sessions, FeedSettingReadsReportOrStayQuiet) {
    ScriptedMessages messages;
    BYTE mode = 9;
    // The scanner refuses the vendor read: ILLEGAL REQUEST.
    scanner->Faults().CheckConditionOn(0xE0, {.key = 5, .asc = 0x24, .ascq = 0});
    EXPECT_EQ(GetFeedAssistMode(0, 0, &mode, 1), 0);
    messages.Expect("Scanner detected invalid field in command descriptor block.");
    EXPECT_EQ(GetHopperPosition(0, 0, &mode, 0), 0);
    EXPECT_EQ(mode, 9);
    scanner->Faults().Clear();
    WireLog::Get().Clear();
    WireLog::Get().SetTamper([](WireReply& reply) {
        if (reply.command.cdb[0] != 0xE0) return;
        reply.dataIn[0] = 0x02;
        *reply.statusWord = STI_STATUS_COMPLETED;
        *reply.result = S_OK;
    });
    EXPECT_EQ(GetFeedAssistMode(0, 0, &mode, 0), 1);
    EXPECT_EQ(mode, 2);
    const auto wire = WireLog::Get().Commands();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].cdb[0], 0x00);
    EXPECT_EQ(wire[1].cdb, (std::vector<BYTE>{0xE0, 0, 0x9D, 0, 0, 0, 0, 0, 2, 0}));
}

}  // namespace

}  // namespace device_session_test
