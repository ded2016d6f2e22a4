/*
 * Measures how long the message loop goes without running a timer: each timeout closes the gap
 * since the one before, and LongestGap weighs the longest closed gap against the open one.
 */
#include "platform/power/LoopTicker.h"

#include <QTimer>

#include <algorithm>

#include "platform/ui/Wnd.h"

LoopTicker::LoopTicker(std::chrono::milliseconds interval)
    : m_timer(std::make_unique<QTimer>()), m_last(std::chrono::steady_clock::now()) {
    EnsureMessageLoop();
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        const auto now = std::chrono::steady_clock::now();
        // m_last is first set at construction, so the wait for the first tick counts too.
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    });
    m_timer->start(interval);
}

LoopTicker::~LoopTicker() = default;

std::chrono::milliseconds LoopTicker::LongestGap() const {
    // A gap still open counts as well: the loop may be held right now.
    const auto open = std::chrono::steady_clock::now() - m_last;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(m_longest, open));
}
