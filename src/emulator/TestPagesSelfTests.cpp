/*
 * Runs the timed self-tests and answers the clock and roller pressure reads. A mode write records
 * the running mode and an end time in the shared SelfTestScript and shows the scanner busy. No
 * timer fires: AdvanceSelfTests compares that end time with the emulator's clock whenever it is
 * called, and Finish then puts the scripted end bytes on the status page.
 */
#include "emulator/TestPagesSelfTests.h"

#include <ctime>

#include "emulator/OperationModes.h"
#include "emulator/VendorPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kModeMemoryTest = 7;
constexpr std::uint8_t kModeIonizerTest = 15;

bool IsSelfTest(std::uint8_t mode) { return mode == kModeMemoryTest || mode == kModeIonizerTest; }

bool TestsMuchMemory(int model) { return (model >= 3 && model <= 6) || model == 9 || model == 10; }

// Both a stop and a timed end come through here, so the running mode and the busy state are
// cleared together.
void Finish(VendorContext& context, const std::array<std::uint8_t, 4>& end) {
    SelfTestScript& tests = context.runtime.selfTests;
    tests.runningMode = 0;
    context.status.scannerState = 0;
    for (std::size_t i = 0; i < end.size(); ++i) context.status.errorCode[i] = end[i];
    context.status.statusWord = 0;
}

}  // namespace

void SelfTestModeWritten(VendorContext& context, std::uint8_t byte0, std::uint8_t /*parameter*/) {
    SelfTestScript& tests = context.runtime.selfTests;
    // The low six bits are the mode and bit 7 is the start flag: 0x87 starts mode 7, 0x07 stops
    // it.
    const std::uint8_t mode = byte0 & 0x3F;
    const bool start = (byte0 & 0x80) != 0;
    if (!IsSelfTest(mode)) {
        // Another run takes the scanner.
        if (StartsAnotherRun(byte0)) tests.runningMode = 0;
        return;
    }
    if (!start) {
        // A stop for a mode that isn't running changes nothing, so the end bytes of a finished
        // test stay readable.
        if (tests.runningMode == mode) Finish(context, {kEndCodeSelfTestStopped, 0, 0, 0});
        return;
    }
    std::uint32_t length = tests.ionizerMs;
    if (mode == kModeMemoryTest)
        length = TestsMuchMemory(context.profile.modelCode) ? tests.slowMemoryMs : tests.memoryMs;
    tests.runningMode = mode;
    // With the default times, a memory test started at 1000 ms on model code 9 ends at 241000.
    tests.endsAt = context.runtime.clock.Now() + length;
    ShowRunStarted(context.status);
}

void AdvanceSelfTests(VendorContext& context) {
    SelfTestScript& tests = context.runtime.selfTests;
    if (tests.runningMode == 0) return;
    const OperationModes& modes = context.runtime.modes;
    if (modes.Running() || modes.TimedRunBusy()) {
        // Only the mode is cleared; the status page is left as it is, because the other run now
        // has the scanner.
        tests.runningMode = 0;
        return;
    }
    if (tests.neverIdle || context.runtime.clock.Now() < tests.endsAt) return;
    Finish(context, tests.runningMode == kModeMemoryTest ? tests.memoryEnd : tests.ionizerEnd);
}

PageResult ReadBuiltInClockPage(VendorContext& context, const VendorRequest& request) {
    const SelfTestScript& tests = context.runtime.selfTests;
    const std::time_t now =
        static_cast<std::time_t>(tests.clockAtPowerOn + static_cast<std::int64_t>(context.runtime.clock.Now() / 1000));
    std::tm parts{};
    std::uint8_t page[10] = {};
    // If the conversion fails, the page stays all zero. tm_year counts from 1900 and tm_mon from
    // 0, hence the additions; bytes 7-9 are always zero.
    if (gmtime_r(&now, &parts) != nullptr) {
        be::Put16(page, static_cast<std::uint16_t>(parts.tm_year + 1900));
        page[2] = static_cast<std::uint8_t>(parts.tm_mon + 1);
        page[3] = static_cast<std::uint8_t>(parts.tm_mday);
        page[4] = static_cast<std::uint8_t>(parts.tm_hour);
        page[5] = static_cast<std::uint8_t>(parts.tm_min);
        page[6] = static_cast<std::uint8_t>(parts.tm_sec);
    }
    return ReplyWith(request, page);
}

PageResult ReadRollerPressurePage(VendorContext& context, const VendorRequest& request) {
    std::uint8_t page[4] = {};
    be::Put16(page, context.runtime.selfTests.rollerPressure);
    return ReplyWith(request, page);
}

}  // namespace emu
