#include "platform/power/StandInLogin.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <atomic>
#include <mutex>

#include "platform/UniqueFd.h"
#include "platform/ui/Wnd.h"

namespace {
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
}  // namespace

namespace power_detail {

// The manager object: answers Inhibit with the write end of a pipe and
// keeps the read end, which reports a hang-up once every copy of the write
// end has been closed, i.e. once the taker has let go. A hung one notes the
// request and sends nothing back.
class LoginManagerObject : public QDBusVirtualObject {
public:
    struct Lock {
        InhibitRequest request;
        UniqueFd readEnd;  // none where nothing was handed out
    };

    explicit LoginManagerObject(bool answers) : answers(answers) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kLoginManager || message.member() != QStringLiteral("Inhibit")) return false;
        const QList<QVariant> args = message.arguments();
        if (args.size() != 4) return false;
        InhibitRequest request{args[0].toString().toStdString(), args[1].toString().toStdString(),
                               args[2].toString().toStdString(), args[3].toString().toStdString()};
        if (!answers) {
            std::lock_guard<std::mutex> guard(mutex);
            locks.push_back({std::move(request), UniqueFd()});
            return true;  // taken, so that no error goes back either
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        UniqueFd writeEnd(fds[1]);
        std::lock_guard<std::mutex> guard(mutex);
        locks.push_back({std::move(request), UniqueFd(fds[0])});
        // The descriptor object keeps a copy of its own for the reply.
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd.get()))));
        return true;
    }

    const bool answers;  // a hung one answers nothing
    // The bus library may hand the calls over on a thread of its own, while
    // the test reads the list on its own.
    std::mutex mutex;
    std::vector<Lock> locks;
};

}  // namespace power_detail

namespace {
QString NextConnectionName() {
    static std::atomic<unsigned> count{0};
    return QStringLiteral("harrowfeld-stand-in-login-%1").arg(++count);
}
}  // namespace

StandInLogin::StandInLogin(const std::string& busAddress, Manner manner)
    : m_name(NextConnectionName().toStdString()),
      m_object(std::make_unique<power_detail::LoginManagerObject>(manner == Manner::Answers)) {
    EnsureMessageLoop();
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), QString::fromStdString(m_name));
    m_registered = bus.isConnected() &&
                   bus.registerVirtualObject(kLoginPath, m_object.get(), QDBusConnection::SingleNode) &&
                   bus.registerService(kLoginService);
}

StandInLogin::~StandInLogin() {
    QDBusConnection bus(QString::fromStdString(m_name));
    bus.unregisterObject(kLoginPath);
    QDBusConnection::disconnectFromBus(QString::fromStdString(m_name));
}

bool StandInLogin::Registered() const { return m_registered; }

std::vector<InhibitRequest> StandInLogin::Requests() const {
    std::vector<InhibitRequest> requests;
    std::lock_guard<std::mutex> guard(m_object->mutex);
    for (const auto& lock : m_object->locks) requests.push_back(lock.request);
    return requests;
}

int StandInLogin::Held(const std::string& mode) const {
    int held = 0;
    std::lock_guard<std::mutex> guard(m_object->mutex);
    for (const auto& lock : m_object->locks) {
        if (lock.request.mode != mode || !lock.readEnd.valid()) continue;
        pollfd p{lock.readEnd.get(), POLLIN, 0};
        if (poll(&p, 1, 0) == 0) ++held;  // no hang-up: a write end is still open
    }
    return held;
}

void StandInLogin::PrepareForSleep(bool start) {
    QDBusMessage signal = QDBusMessage::createSignal(kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"));
    signal << start;
    QDBusConnection(QString::fromStdString(m_name)).send(signal);
}
