#pragma once
// For tests: a D-Bus bus daemon of the test's own, on a socket in a folder
// of the test's own, so that nothing a test does reaches the machine's
// system bus (and a machine without one, as CI is, still runs the tests).
// The daemon is ended with the object, on every path.
#include <sys/types.h>

#include <string>

class PrivateBus {
public:
    // Starts the daemon with a configuration written into `folder`; waits
    // at most a few seconds for it to say its address.
    explicit PrivateBus(const std::string& folder);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Started() const { return !m_address.empty(); }
    // The address to connect to ("unix:path=...,guid=...").
    const std::string& Address() const { return m_address; }
    // Why it did not start.
    const std::string& Problem() const { return m_problem; }

private:
    void Stop();

    pid_t m_pid = -1;
    std::string m_address;
    std::string m_problem;
};
