#include "device/connection/ButtonEventThread.h"

#include <cstring>
#include <system_error>

bool ButtonEventThread::Start(const BYTE* internalName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started) return false;
    if (!m_thread.joinable()) {
        // Nothing needs the thread to be up before the start returns: it
        // looks for its end under the mutex, whenever it runs.
        m_end = false;
        try {
            m_thread = std::thread(&ButtonEventThread::Run, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    std::memcpy(m_name, internalName, sizeof(m_name));
    m_lastButton = 0;
    m_started = true;
    return true;
}

void ButtonEventThread::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing is ever being handled (no notifications come), so there is
    // nothing to wait for: the thread parks until the next start.
    m_started = false;
    std::memset(m_name, 0, sizeof(m_name));
}

void ButtonEventThread::End() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = false;
        std::memset(m_name, 0, sizeof(m_name));
        if (!m_thread.joinable()) return;
        m_end = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    // The thread waits only on this object's wake, so it leaves at once.
    thread.join();
}

bool ButtonEventThread::Running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

bool ButtonEventThread::HasThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

int ButtonEventThread::LastButtonCode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastButton;
}

void ButtonEventThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_end; });
}
