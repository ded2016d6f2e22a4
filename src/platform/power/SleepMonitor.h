#pragma once
// The system's sleep and wake as the login manager announces them on the
// D-Bus (its PrepareForSleep signal), and the lock by which the program
// holds a sleep back: while it asks the system to stay awake it holds a
// lock that refuses the sleep; otherwise one that only delays it until the
// program has let go of the device, given back at once when it has and
// taken again after the wake.
//
// Without a bus or a login manager the monitor does nothing and says
// nothing. Nothing waits on the bus or the login manager: connecting,
// logging in, the bus's greeting and every call to the login manager go on
// in the program's message loop, which also delivers the events, and the
// monitor joins the bus once it has greeted. A bus that stays silent at any
// step, or fails, leaves it idle; none ends the process.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace power_detail {
class LoginWatch;
}

class SleepMonitor {
public:
    struct Handlers {
        // The system is about to sleep. When this returns, whatever must
        // not sleep with the system has been let go: the delay ends then.
        std::function<void()> suspend;
        // The system has woken up.
        std::function<void()> resume;
    };

    // Listens on the bus at `busAddress` (a D-Bus address, or a list of
    // them tried in turn), or on the system bus when it is empty. Only a
    // local socket ("unix:") is a way to it: any other entry is passed over
    // as missing, so no program is started and no host looked up. A bus that
    // has not greeted the monitor within `busLimit` is given up, and so is
    // a call to it not answered by then.
    explicit SleepMonitor(Handlers handlers, const std::string& busAddress = {},
                          std::chrono::milliseconds busLimit = std::chrono::seconds(25));
    ~SleepMonitor();
    SleepMonitor(const SleepMonitor&) = delete;
    SleepMonitor& operator=(const SleepMonitor&) = delete;

    // While set, a sleep is refused (a lock in "block" mode); while clear,
    // it is delayed until the suspend handler has returned ("delay" mode).
    // The lock changes when the message loop runs next, to the state then.
    void KeepAwake(bool keepAwake);

    // Connected to the bus (whether or not a login manager is on it); not
    // before the message loop has seen the bus greet the monitor.
    bool Connected() const;

private:
    std::unique_ptr<power_detail::LoginWatch> m_watch;
};
