#pragma once
// Runs of the emulated scanner on a clock the test moves: binds one
// ScannerEmulator, freezes its clock and makes every CommandPause of the
// command layer advance that clock by the time paused, at once, so that a
// runner polling a forty-second shading run once a second finishes in no
// time. The pauses are counted. The destructor restores the real sleep.
//
// CommandPause's seam takes a plain function pointer, so the bound helper
// is kept in one static pointer (s_bound); one EmulatedTime at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "device/commands/CommandConventions.h"
#include "emulator/ScannerEmulator.h"

class EmulatedTime {
public:
    explicit EmulatedTime(emu::ScannerEmulator& scanner) : m_scanner(scanner) {
        EXPECT_EQ(s_bound, nullptr) << "one EmulatedTime at a time";
        s_bound = this;
        m_scanner.WithRuntime([](emu::DeviceRuntime& r) { r.clock.Freeze(); });
        SetCommandPauseForTest(&Pause);
    }
    ~EmulatedTime() {
        SetCommandPauseForTest(nullptr);
        s_bound = nullptr;
    }
    EmulatedTime(const EmulatedTime&) = delete;
    EmulatedTime& operator=(const EmulatedTime&) = delete;

    // Moves the scanner's clock on, as a pause would (not counted).
    void Advance(std::uint64_t ms) {
        m_scanner.WithRuntime([ms](emu::DeviceRuntime& r) { r.clock.Advance(ms); });
    }
    // The scanner's time in ms since it was powered on.
    std::uint64_t Now() const {
        std::uint64_t now = 0;
        m_scanner.WithRuntime([&now](emu::DeviceRuntime& r) { now = r.clock.Now(); });
        return now;
    }
    // Runs after every pause has moved the clock: a test arms a fault at
    // the moment the scanner's run is under way.
    void OnPause(std::function<void()> hook) { m_onPause = std::move(hook); }
    // CommandPause calls since binding, and the ms they paused in all.
    int Pauses() const { return m_pauses; }
    std::uint64_t PausedMs() const { return m_pausedMs; }

private:
    static void Pause(DWORD milliseconds) {
        if (s_bound == nullptr) return;
        ++s_bound->m_pauses;
        s_bound->m_pausedMs += milliseconds;
        s_bound->Advance(milliseconds);
        if (s_bound->m_onPause) s_bound->m_onPause();
    }

    static inline EmulatedTime* s_bound = nullptr;
    emu::ScannerEmulator& m_scanner;
    int m_pauses = 0;
    std::uint64_t m_pausedMs = 0;
    std::function<void()> m_onPause;
};
