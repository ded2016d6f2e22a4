/*
 * Nothing here ticks: a running clock adds the skipped total to the steady-clock time since
 * construction, and a frozen one returns a stored value.
 */
#include "emulator/EmulatorClock.h"

namespace emu {

EmulatorClock::EmulatorClock() : m_poweredOn(std::chrono::steady_clock::now()) {}

EmulatorClock::Milliseconds EmulatorClock::RealElapsed() const {
    const auto elapsed = std::chrono::steady_clock::now() - m_poweredOn;
    return static_cast<Milliseconds>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

EmulatorClock::Milliseconds EmulatorClock::Now() const {
    return m_frozen ? m_frozenAt : RealElapsed() + m_skipped;
}

void EmulatorClock::Freeze() {
    if (m_frozen) return;
    // Taken before the flag is set, because Now() would otherwise return the old m_frozenAt.
    m_frozenAt = Now();
    m_frozen = true;
}

void EmulatorClock::Advance(Milliseconds ms) {
    if (m_frozen) m_frozenAt += ms;
    else m_skipped += ms;
}

}  // namespace emu
