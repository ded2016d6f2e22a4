#include "platform/power/SleepMonitor.h"

#include <fcntl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>

#include "platform/UniqueFd.h"
#include "platform/power/BusKnock.h"
#include "platform/ui/Wnd.h"

namespace power_detail {

namespace {
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
// An inhibitor call that has had no answer by then has failed.
constexpr int kInhibitTimeoutMs = 5000;

// The system bus as the D-Bus rules find it, read at every start: the
// bus library reads the variable only once a process.
QString SystemBusAddress() {
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket")
                             : QString::fromLocal8Bit(address);
}

QString NextConnectionName() {
    static std::atomic<unsigned> count{0};
    return QStringLiteral("harrowfeld-sleep-%1").arg(++count);
}
}  // namespace

// The connection, the signal's receiver and the lock; lives in the UI
// thread, where the bus's answers and signals are delivered.
class LoginWatch : public QObject {
    Q_OBJECT

public:
    LoginWatch(SleepMonitor::Handlers handlers, const std::string& busAddress)
        : m_handlers(std::move(handlers)),
          m_name(NextConnectionName()),
          m_address(busAddress.empty() ? SystemBusAddress() : QString::fromStdString(busAddress)) {
        EnsureMessageLoop();
        // The bus library's connect waits for as long as a daemon that took
        // the connection stays silent: it is made only once the daemon has
        // answered the knock.
        m_knock = std::make_unique<BusKnock>(m_address.toStdString(), [this] { Join(); });
    }

    ~LoginWatch() override {
        ++m_serial;  // answers still on their way are dropped with their watchers
        m_lock.Close();
        if (m_joined) QDBusConnection::disconnectFromBus(m_name);
    }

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

public slots:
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

private:
    enum class Lock { None, Delay, Block };

    void Join() {
        m_joined = true;
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_name);
        m_connected = bus.isConnected();
        if (!m_connected) return;
        bus.connect(kLoginService, kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"), this,
                    SLOT(OnPrepareForSleep(bool)));
        Update();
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
            ++m_serial;
            m_asked = Lock::None;
            m_lock.Close();
            m_held = Lock::None;
            return;
        }
        if (wanted == m_held) {
            if (m_asked != Lock::None) {
                ++m_serial;
                m_asked = Lock::None;
            }
            return;
        }
        if (wanted == m_asked || m_unavailable) return;
        Ask(wanted);
    }

    void Ask(Lock lock) {
        QDBusMessage call = QDBusMessage::createMethodCall(kLoginService, kLoginPath, kLoginManager,
                                                           QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << QStringLiteral("harrowfeld")
             << (lock == Lock::Block ? QStringLiteral("The scanner is being talked to")
                                     : QStringLiteral("The scanner is let go before the system sleeps"))
             << (lock == Lock::Block ? QStringLiteral("block") : QStringLiteral("delay"));
        const std::uint64_t serial = ++m_serial;
        m_asked = lock;
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection(m_name).asyncCall(call, kInhibitTimeoutMs), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, serial, lock](QDBusPendingCallWatcher* answer) {
                             answer->deleteLater();  // with it goes its copy of the descriptor
                             if (serial != m_serial) return;  // a later wish overtook it
                             m_asked = Lock::None;
                             const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
                             const int fd = reply.isError() ? -1 : reply.value().fileDescriptor();
                             UniqueFd own(fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
                             if (!own.valid()) {
                                 // No login manager, or it refused: not asked again
                                 // until it shows itself with a sleep or a wake.
                                 m_unavailable = true;
                                 return;
                             }
                             m_lock = std::move(own);  // the one held before is given back
                             m_held = lock;
                         });
    }

    SleepMonitor::Handlers m_handlers;
    QString m_name;
    QString m_address;
    std::unique_ptr<BusKnock> m_knock;
    bool m_joined = false;
    bool m_connected = false;
    bool m_keepAwake = false;
    bool m_checkQueued = false;
    bool m_suspending = false;
    bool m_sleeping = false;
    bool m_unavailable = false;
    UniqueFd m_lock;
    Lock m_held = Lock::None;
    Lock m_asked = Lock::None;
    std::uint64_t m_serial = 0;  // of the latest request; an answer of an older one is dropped
};

}  // namespace power_detail

SleepMonitor::SleepMonitor(Handlers handlers, const std::string& busAddress)
    : m_watch(std::make_unique<power_detail::LoginWatch>(std::move(handlers), busAddress)) {}

SleepMonitor::~SleepMonitor() = default;

void SleepMonitor::KeepAwake(bool keepAwake) { m_watch->KeepAwake(keepAwake); }

bool SleepMonitor::Connected() const { return m_watch->Connected(); }

#include "SleepMonitor.moc"
