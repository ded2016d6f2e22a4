#pragma once
// Notices, on a thread of its own, when entries of one folder are created,
// removed or renamed. A caller that keeps a listing of the folder compares
// generations to know whether the listing may be stale, without a system
// call of its own: on a busy machine every system call costs more than the
// comparison it saves.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/UniqueFd.h"

class FolderWatch {
public:
    // Starts watching at once: every change after the constructor returns
    // is counted.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // A count that grows with every change of the folder's entries. None
    // when the folder is not watched: it could not be, or the watch was lost
    // (the folder removed, renamed or unmounted); the caller then looks at
    // the folder itself. A change is counted once the watching thread has
    // been woken for it, a moment after it happened.
    std::optional<std::uint64_t> Generation() const;

private:
    void Run();

    UniqueFd m_notify;
    UniqueFd m_stop;
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<bool> m_watching{false};
    std::thread m_thread;
};
