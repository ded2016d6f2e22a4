#include "device/connection/ButtonEventThread.h"

#include <cstring>

bool ButtonEventThread::Start(const BYTE* internalName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable()) return false;
    std::memcpy(m_name, internalName, sizeof(m_name));
    m_stop = false;
    m_lastButton = 0;
    m_thread = std::thread(&ButtonEventThread::Run, this);
    return true;
}

void ButtonEventThread::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_stop = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    // The thread waits only on this object's wake, so it leaves at once.
    thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memset(m_name, 0, sizeof(m_name));
}

bool ButtonEventThread::Running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

int ButtonEventThread::LastButtonCode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastButton;
}

void ButtonEventThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop; });
}
