#include "platform/power/SleepMonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/UniqueFd.h"
#include "platform/ui/Wnd.h"

namespace power_detail {

namespace {
constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginManager[] = "org.freedesktop.login1.Manager";
// An inhibitor call that has had no answer by then has failed.
constexpr std::chrono::milliseconds kInhibitLimit{5000};

// The system bus as the D-Bus rules find it, read at every start.
std::string SystemBusAddress() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address && *address ? address : "unix:path=/run/dbus/system_bus_socket";
}

// The entries of a bus address that reach the bus by a local socket, in
// their order. The lock comes back as a descriptor, which only such a
// socket carries; the library's other ways would start a program and wait
// for its end without limit, or look a host name up, on the loop. A value
// never holds a bare ';' (it is escaped), and the way is named before the
// first ':'.
std::string LocalEntries(const std::string& address) {
    std::string local;
    std::size_t begin = 0;
    while (begin < address.size()) {
        const std::size_t end = std::min(address.find(';', begin), address.size());
        if (address.compare(begin, 5, "unix:") == 0) {
            if (!local.empty()) local += ';';
            local.append(address, begin, end - begin);
        }
        begin = end + 1;
    }
    return local;
}

std::uint64_t Microseconds(std::chrono::milliseconds time) {
    return static_cast<std::uint64_t>(time.count()) * 1000u;
}

std::uint64_t MonotonicNowUsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

struct BusClose {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }  // never waits to flush
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }  // its answer is dropped
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
}  // namespace

// The connection, the signal's match and the lock. The connection is
// driven by the program's message loop alone: its socket and its time
// limit wake the loop, and every step of connecting, logging in, the
// greeting and the calls is taken without waiting. A bus that stops
// answering at any step, or answers nonsense, leaves the monitor idle.
class LoginWatch : public QObject {
public:
    LoginWatch(SleepMonitor::Handlers handlers, const std::string& busAddress, std::chrono::milliseconds busLimit)
        : m_handlers(std::move(handlers)) {
        EnsureMessageLoop();
        m_busTimer.setSingleShot(true);
        m_busTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_busTimer, &QTimer::timeout, this, [this] { Process(); });
        Start(busAddress.empty() ? SystemBusAddress() : busAddress, busLimit);
    }

    ~LoginWatch() override { Drop(); }

    bool Connected() const { return m_connected; }

    // The lock follows the wish as it stands when the loop runs next: one
    // made and dropped inside a single handler (a poll tick's) asks the
    // login manager nothing.
    void KeepAwake(bool keepAwake) {
        if (keepAwake == m_keepAwake) return;
        m_keepAwake = keepAwake;
        if (m_checkQueued) return;
        m_checkQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_checkQueued = false;
            Update();
        });
    }

private:
    enum class Lock { None, Delay, Block };

    void Start(const std::string& address, std::chrono::milliseconds busLimit) {
        // Without a local socket there is no bus for the monitor.
        const std::string local = LocalEntries(address);
        if (local.empty()) return;
        sd_bus* raw = nullptr;
        if (sd_bus_new(&raw) < 0) return;
        Bus bus(raw);
        // Every address of a list is tried in turn, as the bus rules have it.
        if (sd_bus_set_address(bus.get(), local.c_str()) < 0 || sd_bus_set_bus_client(bus.get(), 1) < 0 ||
            sd_bus_negotiate_fds(bus.get(), 1) < 0 ||
            sd_bus_set_method_call_timeout(bus.get(), Microseconds(busLimit)) < 0 || sd_bus_start(bus.get()) < 0)
            return;
        m_bus = std::move(bus);
        m_callLimit = std::min(busLimit, kInhibitLimit);
        // Logging in has a limit of the library's own that cannot be set:
        // the whole join is held to the monitor's.
        QTimer::singleShot(busLimit, this, [this] {
            if (!m_connected) Drop();
        });
        Rearm();
    }

    // Lets the connection take every step it can now, then waits for its
    // socket or its time limit again.
    // The library's callbacks only note what came (a handler runs later,
    // from the loop), so nothing here is entered again or dropped meanwhile.
    void Process() {
        if (!m_bus) return;
        int step;
        do {
            step = sd_bus_process(m_bus.get(), nullptr);
        } while (step > 0);
        if (step < 0) {
            Drop();
            return;
        }
        if (!m_connected && sd_bus_is_ready(m_bus.get()) > 0) Join();
        if (m_bus) Rearm();
    }

    void Rearm() {
        const int fd = sd_bus_get_fd(m_bus.get());
        const int events = sd_bus_get_events(m_bus.get());
        std::uint64_t until = 0;
        if (fd < 0 || events < 0 || sd_bus_get_timeout(m_bus.get(), &until) < 0) {
            Drop();
            return;
        }
        if (fd != m_fd) {
            m_read.reset();
            m_write.reset();
            m_fd = fd;
            m_read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            m_write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
            QObject::connect(m_read.get(), &QSocketNotifier::activated, this, [this] { Process(); });
            QObject::connect(m_write.get(), &QSocketNotifier::activated, this, [this] { Process(); });
        }
        m_read->setEnabled((events & POLLIN) != 0);
        m_write->setEnabled((events & POLLOUT) != 0);
        if (until == std::numeric_limits<std::uint64_t>::max()) {
            m_busTimer.stop();
            return;
        }
        const std::uint64_t now = MonotonicNowUsec();
        const std::uint64_t leftMs = until > now ? (until - now + 999) / 1000 : 0;
        m_busTimer.start(static_cast<int>(std::min<std::uint64_t>(leftMs, std::numeric_limits<int>::max())));
    }

    // The bus has greeted the monitor: the sleep signal is listened to and
    // the lock asked for.
    void Join() {
        m_connected = true;
        sd_bus_slot* match = nullptr;
        if (sd_bus_match_signal_async(m_bus.get(), &match, kLoginService, kLoginPath, kLoginManager,
                                      "PrepareForSleep", &LoginWatch::OnSignal, nullptr, this) < 0) {
            Drop();
            return;
        }
        m_match.reset(match);
        Update();
    }

    // Closes the connection; the monitor stays idle from then on.
    void Drop() {
        m_pending.reset();
        m_match.reset();
        m_read.reset();
        m_write.reset();
        m_busTimer.stop();
        m_bus.reset();
        m_fd = -1;
        m_lock.Close();
        m_held = m_asked = Lock::None;
        m_connected = false;
    }

    static int OnSignal(sd_bus_message* message, void* self, sd_bus_error*) {
        int start = 0;
        if (sd_bus_message_read(message, "b", &start) < 0) return 0;  // not the login manager's signal
        // The handlers run from the loop, outside the library: they may
        // call anything, the monitor included.
        auto* watch = static_cast<LoginWatch*>(self);
        QTimer::singleShot(0, watch, [watch, start] { watch->OnPrepareForSleep(start != 0); });
        return 0;
    }

    void OnPrepareForSleep(bool start) {
        // The login manager is there after all: it is asked again.
        m_unavailable = false;
        if (start) {
            if (m_sleeping || m_suspending) return;
            // The lock stays whatever the handler changes meanwhile.
            m_suspending = true;
            if (m_handlers.suspend) m_handlers.suspend();
            m_suspending = false;
            m_sleeping = true;
            Update();  // the clean-up is done: the delay ends
        } else {
            if (!m_sleeping) return;
            m_sleeping = false;
            Update();  // a lock again before anything else runs
            if (m_handlers.resume) m_handlers.resume();
        }
    }

    Lock Wanted() const {
        if (m_sleeping) return Lock::None;
        return m_keepAwake ? Lock::Block : Lock::Delay;
    }

    // Brings the lock held (or asked for) in line with the one wanted. The
    // lock held stays until its successor has come, so there is no moment
    // without one.
    void Update() {
        if (!m_connected) return;
        const Lock wanted = Wanted();
        if (wanted == Lock::None) {
            m_pending.reset();
            m_asked = Lock::None;
            m_lock.Close();
            m_held = Lock::None;
            return;
        }
        if (wanted == m_held) {
            m_pending.reset();  // a late answer to another wish is dropped
            m_asked = Lock::None;
            return;
        }
        if (wanted == m_asked || m_unavailable) return;
        Ask(wanted);
    }

    void Ask(Lock lock) {
        m_pending.reset();
        m_asked = Lock::None;
        sd_bus_message* raw = nullptr;
        if (sd_bus_message_new_method_call(m_bus.get(), &raw, kLoginService, kLoginPath, kLoginManager, "Inhibit") <
            0)
            return;
        Message call(raw);
        const bool block = lock == Lock::Block;
        sd_bus_slot* pending = nullptr;
        if (sd_bus_message_append(call.get(), "ssss", "sleep", "harrowfeld",
                                  block ? "The scanner is being talked to"
                                        : "The scanner is let go before the system sleeps",
                                  block ? "block" : "delay") < 0 ||
            sd_bus_call_async(m_bus.get(), &pending, call.get(), &LoginWatch::OnInhibitAnswer, this,
                              Microseconds(m_callLimit)) < 0) {
            m_unavailable = true;
            return;
        }
        m_pending.reset(pending);
        m_asked = lock;
        // The call is written when the loop runs next.
        QTimer::singleShot(0, this, [this] { Process(); });
    }

    static int OnInhibitAnswer(sd_bus_message* answer, void* self, sd_bus_error*) {
        auto* watch = static_cast<LoginWatch*>(self);
        watch->m_pending.reset();  // answered: the library lets go of it after this
        const Lock lock = std::exchange(watch->m_asked, Lock::None);
        int fd = -1;
        if (sd_bus_message_is_method_error(answer, nullptr) || sd_bus_message_read(answer, "h", &fd) < 0 || fd < 0) {
            // No login manager, or it refused: not asked again until it
            // shows itself with a sleep or a wake.
            watch->m_unavailable = true;
            return 0;
        }
        UniqueFd own(fcntl(fd, F_DUPFD_CLOEXEC, 0));  // the answer's own copy goes with it
        if (!own.valid()) {
            watch->m_unavailable = true;
            return 0;
        }
        watch->m_lock = std::move(own);  // the one held before is given back
        watch->m_held = lock;
        return 0;
    }

    SleepMonitor::Handlers m_handlers;
    Bus m_bus;
    Slot m_match;
    Slot m_pending;  // the inhibitor call waiting for its answer
    std::unique_ptr<QSocketNotifier> m_read;
    std::unique_ptr<QSocketNotifier> m_write;
    QTimer m_busTimer;
    std::chrono::milliseconds m_callLimit{kInhibitLimit};
    int m_fd = -1;
    bool m_connected = false;
    bool m_keepAwake = false;
    bool m_checkQueued = false;
    bool m_suspending = false;
    bool m_sleeping = false;
    bool m_unavailable = false;
    UniqueFd m_lock;
    Lock m_held = Lock::None;
    Lock m_asked = Lock::None;
};

}  // namespace power_detail

SleepMonitor::SleepMonitor(Handlers handlers, const std::string& busAddress, std::chrono::milliseconds busLimit)
    : m_watch(std::make_unique<power_detail::LoginWatch>(std::move(handlers), busAddress, busLimit)) {}

SleepMonitor::~SleepMonitor() = default;

void SleepMonitor::KeepAwake(bool keepAwake) { m_watch->KeepAwake(keepAwake); }

bool SleepMonitor::Connected() const { return m_watch->Connected(); }
