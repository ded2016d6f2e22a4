#pragma once
// The emulated scanner's sense of time, in milliseconds since it was
// powered on. It follows real time, so that a person trying the program
// waits for a run as with a scanner; a test freezes it and moves it on by
// hand, so that a run of forty seconds takes none.
//
// Not thread-safe by itself: it lives in DeviceRuntime and is used under
// the emulator's lock (ScannerEmulator::WithRuntime).
#include <chrono>
#include <cstdint>

namespace emu {

class EmulatorClock {
public:
    using Milliseconds = std::uint64_t;

    EmulatorClock();

    Milliseconds Now() const;
    // Stops the clock at the current time; from then on only Advance moves it.
    void Freeze();
    // Moves the clock on by `ms`, frozen or not (a running clock skips ahead).
    void Advance(Milliseconds ms);
    bool Frozen() const { return m_frozen; }

private:
    Milliseconds RealElapsed() const;

    std::chrono::steady_clock::time_point m_poweredOn;
    bool m_frozen = false;
    Milliseconds m_frozenAt = 0;  // the time shown while frozen
    Milliseconds m_skipped = 0;   // added to real time while running
};

}  // namespace emu
