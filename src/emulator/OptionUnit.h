#pragma once
// The flatbed option unit behind a sheet-fed scanner, as the option-unit
// read (0xE8) and write (0xE9) reach it. Its sleep and power-off times are
// settings the unit keeps (stored in the emulator's state by the pages);
// everything here is what it holds while powered.
#include <cstdint>

namespace emu {

class OptionUnit {
public:
    bool attached = false;
    // Option-unit status page: state byte 0, error-code bytes 4-7.
    std::uint8_t state = 0;
    std::uint8_t errorCode[4] = {};
    bool buttonPressed = false;
    std::uint8_t ledState = 0;
    bool sleepTestRunning = false;
    // The last sleep-test write's first byte (0x80 start, 0 stop).
    std::uint8_t sleepTestValue = 0;
};

}  // namespace emu
