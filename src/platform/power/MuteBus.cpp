#include "platform/power/MuteBus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

MuteBus::MuteBus(const std::string& folder, std::chrono::milliseconds holdLimit) {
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
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_problem = "no pipe";
        return;
    }
    m_stopRead = UniqueFd(fds[0]);
    m_stopWrite = UniqueFd(fds[1]);
    m_address = "unix:path=" + path;
    m_thread = std::thread([this, holdLimit] { Serve(holdLimit); });
}

MuteBus::~MuteBus() {
    if (!m_thread.joinable()) return;
    m_stopWrite.Close();  // the thread sees the pipe's end
    m_thread.join();
}

void MuteBus::Serve(std::chrono::milliseconds holdLimit) {
    using Clock = std::chrono::steady_clock;
    struct Held {
        UniqueFd socket;
        Clock::time_point until;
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
        // What is said is read and left unanswered; a closed one is dropped,
        // and so is one held up to the limit.
        std::vector<Held> still;
        for (std::size_t i = 0; i < held.size(); ++i) {
            bool closed = Clock::now() >= held[i].until;
            if (fds[i + 2].revents) {
                char buffer[256];
                closed = closed || read(held[i].socket.get(), buffer, sizeof buffer) <= 0;
            }
            if (!closed) still.push_back(std::move(held[i]));
        }
        held = std::move(still);
        m_held = static_cast<int>(held.size());
        if (fds[1].revents & POLLIN) {
            UniqueFd taken(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (taken.valid()) {
                held.push_back({std::move(taken), Clock::now() + holdLimit});
                // Held before taken: whoever sees it taken sees it held too.
                m_held = static_cast<int>(held.size());
                ++m_taken;
            }
        }
    }
    m_held = 0;
}
