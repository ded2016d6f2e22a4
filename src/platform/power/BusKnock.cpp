#include "platform/power/BusKnock.h"

#include <sys/socket.h>

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <optional>

#include "platform/power/BusAddress.h"

BusKnock::BusKnock(const std::string& address, std::function<void()> answered)
    : m_answered(std::move(answered)), m_context(std::make_unique<QObject>()) {
    const std::optional<UnixSocketAddress> target = FirstUnixSocket(address);
    if (!target) {
        QMetaObject::invokeMethod(m_context.get(), [this] { Answered(); }, Qt::QueuedConnection);
        return;
    }
    m_socket = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Nobody there (or a backlog so full it takes nobody in): nothing to join.
    if (!m_socket.valid() ||
        connect(m_socket.get(), reinterpret_cast<const sockaddr*>(&target->address), target->length) != 0) {
        m_socket.Close();
        return;
    }
    // An authentication command without a mechanism: the daemon answers
    // with those it offers, and nothing is logged in.
    static const char kAsk[] = "\0AUTH\r\n";
    if (send(m_socket.get(), kAsk, sizeof kAsk - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kAsk - 1)) {
        m_socket.Close();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_socket.get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_context.get(), [this] { Read(); });
}

BusKnock::~BusKnock() = default;

void BusKnock::Read() {
    char answer[64];
    const ssize_t n = recv(m_socket.get(), answer, sizeof answer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    m_notifier->setEnabled(false);
    m_socket.Close();
    if (n > 0) Answered();  // a close or an error: nobody there to join
}

void BusKnock::Answered() {
    if (m_answered) m_answered();
}
