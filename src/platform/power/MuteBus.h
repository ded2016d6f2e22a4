#pragma once
// For tests: a bus that takes every connection and never says a word, as a
// stopped or hung bus daemon does. It listens on a socket in a folder of
// the test's own, on a thread of its own, so that a program waiting on it
// in the test's own thread cannot stop it. Each connection is held open,
// unanswered, until the object goes or, at the latest, the hold limit
// after it was taken: a program that waits for an answer is let go then
// rather than holding the test for ever.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/UniqueFd.h"

class MuteBus {
public:
    MuteBus(const std::string& folder, std::chrono::milliseconds holdLimit);
    ~MuteBus();
    MuteBus(const MuteBus&) = delete;
    MuteBus& operator=(const MuteBus&) = delete;

    bool Started() const { return m_thread.joinable(); }
    // The address to connect to ("unix:path=...").
    const std::string& Address() const { return m_address; }
    // Why it did not start.
    const std::string& Problem() const { return m_problem; }
    // Connections taken so far, and those of them held open now (neither
    // closed by the other side nor let go at the hold limit).
    int Taken() const { return m_taken; }
    int Held() const { return m_held; }

private:
    void Serve(std::chrono::milliseconds holdLimit);

    UniqueFd m_listener;
    UniqueFd m_stopRead;
    UniqueFd m_stopWrite;
    std::string m_address;
    std::string m_problem;
    std::atomic<int> m_taken{0};
    std::atomic<int> m_held{0};
    std::thread m_thread;  // the last member: it stops before the rest goes
};
