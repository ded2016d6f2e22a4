#include "platform/power/BusKnock.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace {

// The unix socket of the first address of a D-Bus address list
// ("unix:path=/run/dbus/system_bus_socket,guid=..." or
// "unix:abstract=name"), with its length; none for any other transport.
struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value with its %xx escapes undone; none when an escape is broken.
std::optional<std::string> Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = HexDigit(value[i + 1]);
        const int low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<UnixSocketAddress> FirstUnixSocket(const std::string& list) {
    const std::string entry = list.substr(0, list.find(';'));
    const std::string kUnix = "unix:";
    if (entry.compare(0, kUnix.size(), kUnix) != 0) return std::nullopt;
    std::size_t begin = kUnix.size();
    while (begin <= entry.size()) {
        std::size_t end = entry.find(',', begin);
        if (end == std::string::npos) end = entry.size();
        const std::string pair = entry.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") continue;
        const std::optional<std::string> name = Unescape(pair.substr(equals + 1));
        UnixSocketAddress socket;
        socket.address.sun_family = AF_UNIX;
        // An abstract name begins with a zero byte and has no end mark.
        const std::size_t offset = key == "abstract" ? 1 : 0;
        if (!name || name->empty() || offset + name->size() >= sizeof socket.address.sun_path) return std::nullopt;
        std::memcpy(socket.address.sun_path + offset, name->data(), name->size());
        socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name->size() +
                                               (key == "path" ? 1 : 0));
        return socket;
    }
    return std::nullopt;
}

}  // namespace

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
