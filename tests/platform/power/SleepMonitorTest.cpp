// Sleep and wake from the login manager, on a private bus with a stand-in
// login manager: the delay lock held while awake and given back once the
// suspend has been handled, the block lock while kept awake, and silence
// where there is no bus or no login manager.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/power/LoopTicker.h"
#include "platform/power/MuteBus.h"
#include "platform/power/PrivateBus.h"
#include "platform/power/SleepMonitor.h"
#include "platform/power/StandInLogin.h"
#include "support/PumpUntil.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace sleep_monitor_test {
namespace {

using std::chrono::milliseconds;

// A value of a bus address: every byte but the few that may stand as they
// are is escaped.
std::string AddressValue(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string value;
    for (const unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
            c == '/' || c == '.' || c == '\\' || c == '*') {
            value += static_cast<char>(c);
        } else {
            value += '%';
            value += kHex[c >> 4];
            value += kHex[c & 15];
        }
    }
    return value;
}

class SleepMonitorOnABus : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.Started()) << bus.Problem(); }

    // A monitor whose handlers count, the suspend handler also noting how
    // many delay locks the login manager saw held while it ran.
    SleepMonitor MakeMonitor(const StandInLogin* login) {
        return SleepMonitor({[this, login] {
                                 ++suspends;
                                 if (login) delayHeldDuringSuspend = login->Held("delay");
                             },
                             [this] { ++resumes; }},
                            bus.Address());
    }
    std::vector<std::string> Modes(const StandInLogin& login) const {
        std::vector<std::string> modes;
        for (const InhibitRequest& r : login.Requests()) modes.push_back(r.what + "/" + r.mode);
        return modes;
    }

    TempDir dir;
    PrivateBus bus{dir.str()};
    int suspends = 0;
    int resumes = 0;
    int delayHeldDuringSuspend = -1;
};

TEST_F(SleepMonitorOnABus, TheDelayLockIsGivenBackOnceTheSuspendIsHandledAndTakenAgainAfterTheWake) {
    StandInLogin login(bus.Address());
    ASSERT_TRUE(login.Registered());
    SleepMonitor monitor = MakeMonitor(&login);
    ASSERT_TRUE(PumpUntil([&] { return monitor.Connected(); }));
    ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
    const std::vector<InhibitRequest> first = login.Requests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].what, "sleep");
    EXPECT_EQ(first[0].mode, "delay");
    EXPECT_EQ(first[0].who, "harrowfeld");

    SettleAnswers();
    login.PrepareForSleep(true);
    ASSERT_TRUE(PumpUntil([&] { return suspends == 1; }));
    EXPECT_EQ(delayHeldDuringSuspend, 1);  // the clean-up ran while the sleep waited
    EXPECT_EQ(login.Held("delay"), 0);     // and the sleep goes on at once after it
    EXPECT_EQ(resumes, 0);

    login.PrepareForSleep(false);
    ASSERT_TRUE(PumpUntil([&] { return resumes == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
    EXPECT_EQ(Modes(login), (std::vector<std::string>{"sleep/delay", "sleep/delay"}));
    EXPECT_EQ(suspends, 1);
}

TEST_F(SleepMonitorOnABus, KeepingAwakeHoldsABlockLockInsteadAndGivesItBack) {
    StandInLogin login(bus.Address());
    ASSERT_TRUE(login.Registered());
    SleepMonitor monitor = MakeMonitor(&login);
    ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
    monitor.KeepAwake(true);
    ASSERT_TRUE(PumpUntil([&] { return login.Held("block") == 1 && login.Held("delay") == 0; }));
    monitor.KeepAwake(true);  // already so: nothing asked
    monitor.KeepAwake(false);
    ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1 && login.Held("block") == 0; }));
    EXPECT_EQ(Modes(login), (std::vector<std::string>{"sleep/delay", "sleep/block", "sleep/delay"}));

    // Kept awake and put to sleep all the same (the login manager may be
    // told to ignore locks): the handler runs, every lock goes, and after
    // the wake the sleep is refused again.
    monitor.KeepAwake(true);
    ASSERT_TRUE(PumpUntil([&] { return login.Held("block") == 1; }));
    SettleAnswers();
    login.PrepareForSleep(true);
    ASSERT_TRUE(PumpUntil([&] { return suspends == 1; }));
    EXPECT_EQ(login.Held("block") + login.Held("delay"), 0);
    login.PrepareForSleep(false);
    ASSERT_TRUE(PumpUntil([&] { return resumes == 1 && login.Held("block") == 1; }));
    EXPECT_EQ(login.Held("delay"), 0);
}

TEST_F(SleepMonitorOnABus, AStayAwakeShorterThanTheAnswerLeavesTheDelayLockAsItWas) {
    StandInLogin login(bus.Address());
    ASSERT_TRUE(login.Registered());
    SleepMonitor monitor = MakeMonitor(&login);
    ASSERT_TRUE(PumpUntil([&] { return login.Held("delay") == 1; }));
    SettleAnswers();  // the monitor holds the delay lock, not only asked for it
    monitor.KeepAwake(true);
    PumpMessages();            // the block lock is asked for
    monitor.KeepAwake(false);  // before it could come
    ASSERT_TRUE(PumpUntil([&] { return login.Requests().size() >= 2; }));
    // The block lock was asked for after the delay lock; its late answer is
    // given back and a delay lock is held. (On a loaded machine the delay
    // answer itself may still be on its way when the block is asked for;
    // the monitor then asks for the delay lock once more.)
    const std::vector<std::string> modes = Modes(login);
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(modes.begin(), modes.begin() + 2),
              (std::vector<std::string>{"sleep/delay", "sleep/block"}));
    EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == 1 && login.Held("block") == 0; }));
}

TEST_F(SleepMonitorOnABus, WithoutALoginManagerNothingIsHeldNothingWaitsAndNothingIsSaid) {
    testing::internal::CaptureStderr();
    std::chrono::steady_clock::time_point start;  // once connected: the calls are what is bounded
    {
        SleepMonitor monitor = MakeMonitor(nullptr);
        EXPECT_TRUE(PumpUntil([&] { return monitor.Connected(); }));
        start = std::chrono::steady_clock::now();
        monitor.KeepAwake(true);
        monitor.KeepAwake(false);
        PumpFor(milliseconds(200));
    }
    // Not a timing: a call left waiting for an answer would take the
    // monitor's whole answer limit (5 s); this allows for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(4000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(suspends + resumes, 0);
}

// A login manager that takes its name and never answers: the call is given
// up at the monitor's limit, and the lock is not asked for again with each
// change of the wish, which would leave one more call waiting every time.
TEST_F(SleepMonitorOnABus, AnInhibitCallNeverAnsweredIsGivenUpAndNotAskedAgain) {
    StandInLogin login(bus.Address(), StandInLogin::Manner::NeverAnswers);
    ASSERT_TRUE(login.Registered());
    constexpr auto kBusLimit = milliseconds(2000);  // the call's limit as well
    testing::internal::CaptureStderr();
    {
        SleepMonitor monitor({[this] { ++suspends; }, [this] { ++resumes; }}, bus.Address(), kBusLimit);
        EXPECT_TRUE(PumpUntil([&] { return login.Requests().size() == 1; }));
        PumpFor(kBusLimit + milliseconds(500));  // past the limit: given up
        for (const bool keepAwake : {true, false, true}) {
            monitor.KeepAwake(keepAwake);
            PumpFor(milliseconds(200));
        }
        EXPECT_EQ(Modes(login), (std::vector<std::string>{"sleep/delay"}));
        EXPECT_TRUE(monitor.Connected());  // only the call was given up
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(suspends + resumes, 0);
}

TEST(SleepMonitorWithoutABus, StaysIdleAndQuietAndNeverWaits) {
    TempDir dir;
    const std::string missing = "unix:path=" + dir.str() + "/no-bus";
    // Held past the bound below: a monitor that waited for it fails that.
    MuteBus mute(dir.str(), std::chrono::seconds(15));
    ASSERT_TRUE(mute.Started()) << mute.Problem();
    struct Case {
        const char* name;
        std::string address;           // for the monitor
        std::optional<std::string> system;  // DBUS_SYSTEM_BUS_ADDRESS meanwhile
    };
    const std::vector<Case> cases = {
        {"an address nobody listens on", missing, std::nullopt},
        {"the system bus, not there", "", missing},
        {"a bus that takes the connection and never answers", mute.Address(), std::nullopt},
        {"the system bus, stopped", "", mute.Address()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> systemBus;
        if (c.system) systemBus.emplace("DBUS_SYSTEM_BUS_ADDRESS", c.system);
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        int events = 0;
        {
            SleepMonitor monitor({[&] { ++events; }, [&] { ++events; }}, c.address);
            EXPECT_FALSE(monitor.Connected());
            monitor.KeepAwake(true);
            monitor.KeepAwake(false);
            PumpFor(milliseconds(50));
        }
        // Not a timing: a connection left waiting for a bus would take the
        // bus library's limit (25 s); this allows for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(10000));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(events, 0);
    }
}

// Buses that break down at each step of joining: the loop's own timers keep
// ticking on time throughout, the process lives on, and where a working bus
// follows in the address list the monitor joins it and takes its delay
// lock. The monitor's bus limit is shortened to a second, so that the
// broken buses are given up within the test. Only a local socket is a way
// to the bus: a program to start for it never runs, and a bus over tcp is
// never connected to.
TEST(SleepMonitorOnABrokenBus, NeverHoldsTheLoopAndJoinsAWorkingBusThatFollows) {
    TempDir dir;
    PrivateBus working(dir.str());
    ASSERT_TRUE(working.Started()) << working.Problem();
    StandInLogin login(working.Address());
    ASSERT_TRUE(login.Registered());
    const std::string missing = "unix:path=" + dir.str() + "/no-bus";
    constexpr auto kBusLimit = milliseconds(1000);
    // What the monitor is given.
    enum class Given {
        Broken,              // the broken bus
        MissingThenWorking,  // an address nobody listens on, then the private bus
        Program,             // a program to start that would speak for the bus
        OthersThenWorking,   // the program, the broken bus and the private bus
    };
    struct Case {
        const char* name;
        MuteBus::Manner manner;
        int monitors;  // started side by side
        Given given = Given::Broken;
        MuteBus::Transport transport = MuteBus::Transport::UnixSocket;
    };
    const std::vector<Case> cases = {
        {"silent", MuteBus::Manner::Silent, 1},
        {"logs in and never answers the greeting", MuteBus::Manner::LogsInOnly, 1},
        {"answers only the first connection", MuteBus::Manner::LogsInFirstOnly, 2},
        {"closes at once", MuteBus::Manner::ClosesAtOnce, 1},
        {"a missing address before the private bus", MuteBus::Manner::Silent, 1, Given::MissingThenWorking},
        {"a tcp address with a listener", MuteBus::Manner::LogsInOnly, 1, Given::Broken, MuteBus::Transport::LocalTcp},
        {"a program to start", MuteBus::Manner::Silent, 1, Given::Program},
        {"a program and a tcp address before the private bus", MuteBus::Manner::LogsInOnly, 1,
         Given::OthersThenWorking, MuteBus::Transport::LocalTcp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir muteDir;
        // Held past the monitor's limit: a monitor that waited for it shows.
        MuteBus broken(muteDir.str(), std::chrono::seconds(30), c.manner, c.transport);
        ASSERT_TRUE(broken.Started()) << broken.Problem();
        // A program that notes it ran, then ignores being asked to end and
        // stays a while: one waited for would hold the loop.
        const std::filesystem::path ran = muteDir.path() / "ran";
        const std::filesystem::path program =
            muteDir.Write("bus-program", "trap '' TERM\n: > '" + ran.string() + "'\nexec sleep 3\n");
        const std::string started = "unixexec:path=/bin/sh,argv0=sh,argv1=" + AddressValue(program.string());
        const bool joins = c.given == Given::MissingThenWorking || c.given == Given::OthersThenWorking;
        std::string address = broken.Address();
        if (c.given == Given::MissingThenWorking) address = missing + ";" + working.Address();
        if (c.given == Given::Program) address = started;
        if (c.given == Given::OthersThenWorking) address = started + ";" + broken.Address() + ";" + working.Address();
        const int heldBefore = login.Held("delay");
        testing::internal::CaptureStderr();
        int events = 0;
        {
            LoopTicker ticker(milliseconds(20));
            std::vector<std::unique_ptr<SleepMonitor>> monitors;
            for (int i = 0; i < c.monitors; ++i)
                monitors.push_back(std::make_unique<SleepMonitor>(
                    SleepMonitor::Handlers{[&] { ++events; }, [&] { ++events; }}, address, kBusLimit));
            if (joins) {
                EXPECT_TRUE(PumpUntil([&] { return login.Held("delay") == heldBefore + 1; }));
                EXPECT_TRUE(monitors[0]->Connected());
            } else {
                // Past the limit: the broken bus has been given up meanwhile,
                // its connections closed, not only left unused.
                PumpFor(kBusLimit + milliseconds(500));
                for (const auto& monitor : monitors) EXPECT_FALSE(monitor->Connected());
                EXPECT_TRUE(PumpUntil([&] { return broken.Held() == 0; })) << broken.Held() << " still open";
                EXPECT_EQ(login.Held("delay"), heldBefore);
            }
            PumpFor(milliseconds(300));  // the loop runs on with the monitors
            monitors.clear();
            PumpFor(milliseconds(50));
            // Not a timing: a call that waited on the bus would hold the
            // loop for the bus library's limit (25 s) or at least the
            // monitor's (1 s); this allows for a slow machine.
            EXPECT_GT(ticker.Ticks(), 10);
            EXPECT_LT(ticker.LongestGap(), milliseconds(700));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(events, 0);
        // Each broken bus was reached, as far as its manner goes; one over
        // tcp never, nor was a program started.
        if (c.transport == MuteBus::Transport::LocalTcp) {
            EXPECT_EQ(broken.Taken(), 0);
        } else if (c.given == Given::Broken) {
            EXPECT_GE(broken.Taken(), c.monitors);
            if (c.manner == MuteBus::Manner::LogsInOnly || c.manner == MuteBus::Manner::LogsInFirstOnly) {
                EXPECT_EQ(broken.LoggedIn(), 1);
            }
        }
        if (c.given == Given::Program || c.given == Given::OthersThenWorking) {
            EXPECT_FALSE(std::filesystem::exists(ran)) << "the program ran";
        }
    }
}

}  // namespace
}  // namespace sleep_monitor_test
