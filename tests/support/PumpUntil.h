#pragma once
// Runs the program's message loop until the condition holds or the limit
// has passed: for answers that arrive from outside the process (a bus, the
// device manager) at a moment of their own. True when it held.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/ui/Wnd.h"

inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        PumpMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs the loop for the whole time: what must not happen had its chance.
inline void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

// The bus layer keeps its own copy of an answer's lock until the loop
// gets round to deleting the answer: a moment more, so that what the
// stand-in login manager sees held is the monitor's lock alone.
inline void SettleAnswers() { PumpFor(std::chrono::milliseconds(30)); }
