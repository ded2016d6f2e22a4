#pragma once
// The button-event thread of an open device whose driver supports sessions.
// While started for a device, it waits for the device's notifications and
// turns them into button codes; the STI service here delivers none and
// nothing in the program subscribes, so it only waits until it is stopped.
//
// Every open of a device stops and starts it again. Rather than a thread per
// start, one thread is created at the first start and parks between a stop
// and the next start; End (at the transport's shutdown) ends it. Start and
// Stop keep their meaning: a start while started fails, a stop forgets the
// device, and neither waits for anything without a bound.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

class ButtonEventThread {
public:
    ButtonEventThread() = default;
    ~ButtonEventThread() { End(); }
    ButtonEventThread(const ButtonEventThread&) = delete;
    ButtonEventThread& operator=(const ButtonEventThread&) = delete;

    // Starts waiting for the notifications of the device of that internal
    // name (first 128 bytes); false when started already, or when the thread
    // cannot be created.
    bool Start(const BYTE* internalName);
    // Stops waiting for the device and forgets it; the thread stays parked.
    void Stop();
    // Stops and ends the thread; a later Start creates a new one.
    void End();
    // Started for a device.
    bool Running() const;
    // The thread exists (started or parked).
    bool HasThread() const;
    // The button code of the last notification (0: none).
    int LastButtonCode() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;   // the thread's wake: the end, or a notification
    std::thread m_thread;
    bool m_end = false;
    bool m_started = false;
    int m_lastButton = 0;
    BYTE m_name[128] = {};
};
