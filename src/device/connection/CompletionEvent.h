#pragma once
// A manual-reset event: the completion signal of a request block. Set wakes
// every waiter and stays set until Reset; every wait has a bound.
#include <chrono>
#include <condition_variable>
#include <mutex>

class CompletionEvent {
public:
    void Set() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_set = true;
        }
        m_cv.notify_all();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = false;
    }
    bool IsSet() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_set;
    }
    // True when the event is (or becomes) set before the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_until(lock, deadline, [this] { return m_set; });
    }
    bool WaitFor(std::chrono::milliseconds timeout) const {
        return WaitUntil(std::chrono::steady_clock::now() + timeout);
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_set = false;
};
