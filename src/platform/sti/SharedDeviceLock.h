#pragma once
// The device lock of an emulated device, shared by every device object of
// that device in this process. Waits are bounded by the caller's time-out.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sti {

class SharedDeviceLock {
public:
    // True when `owner` holds the lock (now or already).
    bool Lock(const void* owner, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        const auto free = [&] { return m_owner == nullptr || m_owner == owner; };
        // A free lock, the usual case, is taken without a look at the clock.
        if (!free() && !m_released.wait_for(lock, timeout, free)) return false;
        m_owner = owner;
        return true;
    }
    void Unlock(const void* owner) {
        {
            std::lock_guard lock(m_mutex);
            if (m_owner != owner) return;
            m_owner = nullptr;
        }
        m_released.notify_all();
    }
    bool HeldByOther(const void* owner) const {
        std::lock_guard lock(m_mutex);
        return m_owner != nullptr && m_owner != owner;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    const void* m_owner = nullptr;
};

}  // namespace sti
