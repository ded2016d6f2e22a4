#pragma once
// The scanner's operation modes (vendor write 0x45) and the runs they start,
// as the status page shows them:
//  - maintenance mode (5): a flag; the scanner stays idle;
//  - the test run (4 started): the scanner is busy (state byte 4) and its
//    fed-page count (status bytes 8-11) grows by one every few commands until
//    the run has fed its pages; then it stops by itself with end code 0x10
//    (status byte 4) and keeps the count; mode 4 stopped ends the run;
//  - a run of the scanner's own (a shading or adjustment procedure, or the
//    level measurement, mode 6 started): busy with the status value 0 for a
//    number of commands, then idle with status code 0 and value 1.
//  - a line-read mode (11, 12, 13 or 27 started): the sensor lines show
//    what the sensor sees, read with the options of that start, until a
//    line-read mode is stopped or another mode than maintenance starts.
// Time is counted in commands, not in seconds, so tests never wait: the
// emulator calls Tick once per command it answers.
#include <cstdint>

namespace emu {

struct StatusPage;

// Status page state byte while the scanner runs something of its own.
constexpr std::uint8_t kStateBusy = 4;
// Status page byte 4 when the test run has fed all its pages.
constexpr std::uint8_t kEndCodeTestFinished = 0x10;

class OperationModes {
public:
    // Commands a run stays busy; a test run feeds one page per
    // commandsPerPage commands, pagesPerTest pages in all.
    int runCommands = 3;
    int commandsPerPage = 2;
    std::uint32_t pagesPerTest = 10;

    // Vendor write 0x45: byte 0 = mode (bits 0-5) | start 0x80 | option A
    // 0x40 | option B 0x20; byte 1 = parameter.
    void Apply(std::uint8_t byte0, std::uint8_t parameter, StatusPage& status);
    // Starts a run of the scanner's own (also for the execute-operation
    // page): busy for runCommands commands, then idle with value 1.
    void StartRun(StatusPage& status);
    // One command answered: advances a run.
    void Tick(StatusPage& status);

    std::uint8_t Mode() const { return m_mode; }
    bool Started() const { return m_started; }
    std::uint8_t Parameter() const { return m_parameter; }
    bool OptionA() const { return m_optionA; }
    bool OptionB() const { return m_optionB; }
    bool Maintenance() const { return m_maintenance; }
    bool Running() const { return m_run != Run::None; }
    // Mode writes received since power-on.
    int Writes() const { return m_writes; }

    // The line-read mode the scanner reads its lines in, 0 for none, and
    // the parameter and options it was started with (option A: 600 dpi,
    // option B: grey).
    struct LineRead {
        std::uint8_t mode = 0;
        std::uint8_t parameter = 0;
        bool optionA = false;
        bool optionB = false;
    };
    const LineRead& LineReading() const { return m_lineRead; }

private:
    enum class Run { None, Test, Own };
    void Finish(StatusPage& status, std::uint8_t endCode, std::uint32_t value);

    std::uint8_t m_mode = 0;
    bool m_started = false;
    std::uint8_t m_parameter = 0;
    bool m_optionA = false;
    bool m_optionB = false;
    bool m_maintenance = false;
    int m_writes = 0;
    LineRead m_lineRead;
    Run m_run = Run::None;
    int m_commandsLeft = 0;  // Own: until idle; Test: until the next page
    std::uint32_t m_pagesFed = 0;
};

}  // namespace emu
