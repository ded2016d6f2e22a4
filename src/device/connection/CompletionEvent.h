#pragma once
// A manual-reset event: the completion signal of a request block. Set wakes
// every waiter and stays set until Reset; every wait has a bound.
//
// Setting an event nobody waits for is the common case (the library
// completes a block before its caller could wait): it costs one atomic store
// and a look at the waiter count, no lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class CompletionEvent {
public:
    void Set() {
        m_set.store(true);
        // A waiter counts itself under the mutex before it looks at the
        // flag: either it sees the flag, or this sees the waiter and wakes it
        // under the mutex, so the wake-up cannot slip between its look and
        // its sleep.
        if (m_waiters.load() != 0) {
            { std::lock_guard<std::mutex> lock(m_mutex); }
            m_cv.notify_all();
        }
    }
    void Reset() { m_set.store(false); }
    bool IsSet() const { return m_set.load(); }
    // True when the event is (or becomes) set before the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) const {
        if (m_set.load()) return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiters.fetch_add(1);
        const bool set = m_cv.wait_until(lock, deadline, [this] { return m_set.load(); });
        m_waiters.fetch_sub(1);
        return set;
    }
    bool WaitFor(std::chrono::milliseconds timeout) const {
        return WaitUntil(std::chrono::steady_clock::now() + timeout);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::atomic<bool> m_set{false};
    mutable std::atomic<int> m_waiters{0};
};
