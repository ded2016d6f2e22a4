#pragma once
// The system's sleep and wake as the login manager announces them on the
// D-Bus (its PrepareForSleep signal), and the lock by which the program
// holds a sleep back: while it asks the system to stay awake it holds a
// lock that refuses the sleep; otherwise one that only delays it until the
// program has let go of the device, given back at once when it has and
// taken again after the wake.
//
// Without a bus or a login manager the monitor does nothing and says
// nothing. Nothing waits on the bus or the login manager: the monitor joins
// the bus once it has answered (a bus that takes the connection and stays
// silent leaves it idle), and every call to the login manager is answered
// later, by the program's message loop, which also delivers the events.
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

    // Listens on the bus at `busAddress` (a D-Bus address), or on the
    // system bus when it is empty.
    explicit SleepMonitor(Handlers handlers, const std::string& busAddress = {});
    ~SleepMonitor();
    SleepMonitor(const SleepMonitor&) = delete;
    SleepMonitor& operator=(const SleepMonitor&) = delete;

    // While set, a sleep is refused (a lock in "block" mode); while clear,
    // it is delayed until the suspend handler has returned ("delay" mode).
    // The lock changes when the message loop runs next, to the state then.
    void KeepAwake(bool keepAwake);

    // Connected to the bus (whether or not a login manager is on it); not
    // before the message loop has seen the bus answer.
    bool Connected() const;

private:
    std::unique_ptr<power_detail::LoginWatch> m_watch;
};
