#pragma once
// For tests: a timer of the program's message loop that ticks at a short
// interval and notes the longest gap between two ticks, from its start
// on: a call that holds the loop shows as a gap of its length.
#include <chrono>
#include <memory>

class QTimer;

class LoopTicker {
public:
    explicit LoopTicker(std::chrono::milliseconds interval);
    ~LoopTicker();
    LoopTicker(const LoopTicker&) = delete;
    LoopTicker& operator=(const LoopTicker&) = delete;

    int Ticks() const { return m_ticks; }
    // The longest time the loop went without a tick, up to now.
    std::chrono::milliseconds LongestGap() const;

private:
    std::unique_ptr<QTimer> m_timer;
    std::chrono::steady_clock::time_point m_last;
    std::chrono::steady_clock::duration m_longest{};
    int m_ticks = 0;
};
