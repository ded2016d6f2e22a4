#pragma once
// One running copy of the program: a named mutex that the first copy holds
// while it runs, and a local socket on the mutex's name through which a
// later start asks the first copy to bring its main window to the front.
// The main window is the top-level dialog that carries the window property
// given to Claim.
#include <memory>
#include <string>

#include "platform/NamedMutex.h"

class SingleInstance {
public:
    enum class Result {
        First,   // this copy holds the mutex and listens for later starts
        Other,   // another copy holds it
        Failed,  // the mutex could not be made
    };

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the mutex. As the first copy it answers later starts by bringing
    // the window that carries `windowProperty` to the front, while its
    // messages are handled (the main window's loop).
    Result Claim(const std::string& mutexName, const std::string& windowProperty);
    // Another copy runs: asks it to bring its window forward. True when the
    // request reached it within the time.
    bool ActivateRunning(int timeoutMs = 2000) const;
    // Gives the mutex and the socket up (also done by the destructor).
    void Release();

    bool IsFirst() const { return m_mutex.IsHeld(); }
    // The lock file of the last Claim (held, or the running copy's) and why
    // the last Claim failed (NamedMutex::LockFile and Problem).
    const std::string& LockFile() const { return m_mutex.LockFile(); }
    const std::string& Problem() const { return m_mutex.Problem(); }
    // Where the socket of the last Claim lives: beside the lock file it
    // found, the one this copy holds or the running copy's; empty without one.
    std::string SocketPath() const;

private:
    struct Listener;
    NamedMutex m_mutex;
    std::unique_ptr<Listener> m_listener;
};
