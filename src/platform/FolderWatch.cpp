#include "platform/FolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace {

constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

FolderWatch::FolderWatch(const std::string& folder)
    : m_notify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!m_notify.valid() || !m_stop.valid() ||
        ::inotify_add_watch(m_notify.get(), folder.c_str(),
                            kEntryChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        // Nothing to watch: hold no descriptors for it.
        m_notify.Close();
        m_stop.Close();
        return;
    }
    m_watching.store(true, std::memory_order_release);
    try {
        m_thread = std::thread(&FolderWatch::Run, this);
    } catch (const std::system_error&) {
        m_watching.store(false, std::memory_order_release);
    }
}

FolderWatch::~FolderWatch() {
    if (!m_thread.joinable()) return;
    const std::uint64_t one = 1;
    // The eventfd counter cannot overflow from one write: the thread wakes.
    [[maybe_unused]] const ssize_t written = ::write(m_stop.get(), &one, sizeof one);
    m_thread.join();
}

std::optional<std::uint64_t> FolderWatch::Generation() const {
    // The generation is read first: a watch lost after it was read is seen
    // by the next call, and the changes before the loss were counted.
    const std::uint64_t generation = m_generation.load(std::memory_order_acquire);
    if (!m_watching.load(std::memory_order_acquire)) return std::nullopt;
    return generation;
}

void FolderWatch::Run() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_notify.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        bool changed = false;
        bool lost = false;
        for (;;) {
            const ssize_t length = ::read(m_notify.get(), buffer, sizeof buffer);
            if (length < 0 && errno == EINTR) continue;
            if (length <= 0) {
                if (length < 0 && errno != EAGAIN) lost = true;
                break;
            }
            for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(length);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An overflowed queue lost changes: count one, the listing is read again.
                if (event->mask & (kEntryChanges | IN_Q_OVERFLOW)) changed = true;
                if (event->mask & kWatchLost) lost = true;
                at += sizeof(inotify_event) + event->len;
            }
        }
        if (changed || lost) m_generation.fetch_add(1, std::memory_order_acq_rel);
        if (lost) break;
    }
    m_watching.store(false, std::memory_order_release);
}
