#pragma once
// For tests: a bus that takes every connection and never answers a call,
// as a stopped, hung or broken bus daemon does. It listens on a socket in a
// folder of the test's own (or on a loopback port), on a thread of its own,
// so that a program waiting on it in the test's own thread cannot stop it.
// How far it gets with a connection is its manner: it stays silent, logs
// the client in and then says nothing more (not even to the greeting every
// client sends first), does that for the first connection only, or closes
// each one at once. A connection is held open until the object goes or, at
// the latest, the hold limit after it was taken: a program that waits for
// an answer is let go then rather than holding the test for ever.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/UniqueFd.h"

class MuteBus {
public:
    enum class Manner {
        Silent,             // not a word, from the first byte on
        LogsInOnly,         // accepts the login, never answers the greeting
        LogsInFirstOnly,    // as LogsInOnly for the first connection, later ones silent
        ClosesAtOnce,       // each connection closed as soon as it is taken
    };

    enum class Transport {
        UnixSocket,  // a socket in the folder
        LocalTcp,    // a port of the loopback interface
    };

    MuteBus(const std::string& folder, std::chrono::milliseconds holdLimit, Manner manner = Manner::Silent,
            Transport transport = Transport::UnixSocket);
    ~MuteBus();
    MuteBus(const MuteBus&) = delete;
    MuteBus& operator=(const MuteBus&) = delete;

    bool Started() const { return m_thread.joinable(); }
    // The address to connect to ("unix:path=..." or "tcp:host=...").
    const std::string& Address() const { return m_address; }
    // Why it did not start.
    const std::string& Problem() const { return m_problem; }
    // Connections taken so far, and those of them held open now (neither
    // closed by the other side nor let go at the hold limit).
    int Taken() const { return m_taken; }
    int Held() const { return m_held; }
    // Connections logged in so far: their client went on to its greeting.
    int LoggedIn() const { return m_loggedIn; }

private:
    void Serve(std::chrono::milliseconds holdLimit, Manner manner);

    UniqueFd m_listener;
    UniqueFd m_stopRead;
    UniqueFd m_stopWrite;
    std::string m_address;
    std::string m_problem;
    std::atomic<int> m_taken{0};
    std::atomic<int> m_held{0};
    std::atomic<int> m_loggedIn{0};
    std::thread m_thread;  // the last member: it stops before the rest goes
};
