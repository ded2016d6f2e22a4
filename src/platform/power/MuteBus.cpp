#include "platform/power/MuteBus.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

MuteBus::MuteBus(const std::string& folder, std::chrono::milliseconds holdLimit, Manner manner,
                 Transport transport) {
    if (transport == Transport::LocalTcp) {
        // A port of the system's choosing on the loopback interface.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_listener = UniqueFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!m_listener.valid() ||
            bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener.get(), 16) != 0 ||
            getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            m_problem = std::string("cannot listen on the loopback interface: ") + std::strerror(errno);
            return;
        }
        m_address = "tcp:host=127.0.0.1,port=" + std::to_string(ntohs(address.sin_port)) + ",family=ipv4";
    } else {
        const std::string path = folder + "/mute-bus.socket";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            m_problem = path + ": too long for a socket";
            return;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_listener = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!m_listener.valid() ||
            bind(m_listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener.get(), 16) != 0) {
            m_problem = path + ": cannot listen: " + std::strerror(errno);
            return;
        }
        m_address = "unix:path=" + path;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_problem = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    m_stopRead = UniqueFd(fds[0]);
    m_stopWrite = UniqueFd(fds[1]);
    m_thread = std::thread([this, holdLimit, manner] { Serve(holdLimit, manner); });
}

MuteBus::~MuteBus() {
    if (!m_thread.joinable()) return;
    m_stopWrite.Close();  // the thread sees the pipe's end
    m_thread.join();
}

namespace {

// The server's side of the login, as far as a client gets with it: its
// lines are answered until it begins to speak in messages, and what it
// says then is read and left unanswered.
constexpr char kAccepted[] = "OK 0123456789abcdef0123456789abcdef\r\n";

struct Login {
    bool answers = false;
    bool begun = false;
    std::string line;

    // What to send back for the bytes read.
    std::string Take(const char* bytes, std::size_t count) {
        std::string reply;
        for (std::size_t i = 0; i < count && answers && !begun; ++i) {
            if (bytes[i] == '\0' && line.empty()) continue;  // the credentials byte before the first line
            line += bytes[i];
            if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) continue;
            // The user is taken as the socket says, with or without the
            // client's own word for it (sent at once, or after an empty
            // challenge).
            if (line == "AUTH EXTERNAL\r\n") reply += "DATA\r\n";
            else if (line.rfind("AUTH EXTERNAL ", 0) == 0 || line.rfind("DATA", 0) == 0) reply += kAccepted;
            else if (line.rfind("AUTH", 0) == 0) reply += "REJECTED EXTERNAL\r\n";
            else if (line.rfind("NEGOTIATE_UNIX_FD", 0) == 0) reply += "AGREE_UNIX_FD\r\n";
            else if (line.rfind("BEGIN", 0) == 0) begun = true;
            else reply += "ERROR\r\n";
            line.clear();
        }
        return reply;
    }
};

}  // namespace

void MuteBus::Serve(std::chrono::milliseconds holdLimit, Manner manner) {
    using Clock = std::chrono::steady_clock;
    struct Held {
        UniqueFd socket;
        Clock::time_point until;
        Login login;
    };
    std::vector<Held> held;
    for (;;) {
        std::vector<pollfd> fds{{m_stopRead.get(), POLLIN, 0}, {m_listener.get(), POLLIN, 0}};
        int wait = -1;
        const Clock::time_point now = Clock::now();
        for (const Held& h : held) {
            fds.push_back({h.socket.get(), POLLIN, 0});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(h.until - now).count() + 1;
            if (wait < 0 || left < wait) wait = static_cast<int>(left > 0 ? left : 0);
        }
        if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
        if (fds[0].revents) break;
        // What is said is read and, beyond the login, left unanswered; a
        // closed one is dropped, and so is one held up to the limit.
        std::vector<Held> still;
        for (std::size_t i = 0; i < held.size(); ++i) {
            bool closed = Clock::now() >= held[i].until;
            if (!closed && fds[i + 2].revents) {
                char buffer[256];
                const ssize_t count = read(held[i].socket.get(), buffer, sizeof buffer);
                closed = count <= 0;
                if (!closed) {
                    const bool begunBefore = held[i].login.begun;
                    const std::string reply = held[i].login.Take(buffer, static_cast<std::size_t>(count));
                    closed = !reply.empty() &&
                             send(held[i].socket.get(), reply.data(), reply.size(), MSG_NOSIGNAL) < 0;
                    if (held[i].login.begun && !begunBefore) ++m_loggedIn;
                }
            }
            if (!closed) still.push_back(std::move(held[i]));
        }
        held = std::move(still);
        m_held = static_cast<int>(held.size());
        if (fds[1].revents & POLLIN) {
            UniqueFd taken(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (taken.valid()) {
                if (manner != Manner::ClosesAtOnce) {
                    Login login;
                    login.answers =
                        manner == Manner::LogsInOnly || (manner == Manner::LogsInFirstOnly && m_taken == 0);
                    held.push_back({std::move(taken), Clock::now() + holdLimit, login});
                }
                // Held before taken: whoever sees it taken sees it held too.
                m_held = static_cast<int>(held.size());
                ++m_taken;
            }
        }
    }
    m_held = 0;
}
