#pragma once
// The button-event thread of an open device whose driver supports sessions.
// It waits for the device's notifications and turns them into button codes;
// the STI service here delivers no notifications and nothing in the program
// subscribes, so it waits until it is stopped. Start and Stop are bounded.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

class ButtonEventThread {
public:
    ButtonEventThread() = default;
    ~ButtonEventThread() { Stop(); }
    ButtonEventThread(const ButtonEventThread&) = delete;
    ButtonEventThread& operator=(const ButtonEventThread&) = delete;

    // Starts the thread for the device's internal name (first 128 bytes);
    // false when one runs already.
    bool Start(const BYTE* internalName);
    void Stop();
    bool Running() const;
    // The button code of the last notification (0: none).
    int LastButtonCode() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    int m_lastButton = 0;
    BYTE m_name[128] = {};
};
