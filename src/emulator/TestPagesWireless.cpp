/*
 * Runs the transmit, receive and search tests of the wireless models and reports what they found.
 * A mode write stores the start time and the mode in the shared WirelessTestScript;
 * AdvanceWirelessTests works out the elapsed time at each call and decides by mode whether the
 * test is over. The result page reads the same script, so its packet count is as fresh as the last
 * advance or stop.
 */
#include "emulator/TestPagesWireless.h"

#include "emulator/EmulatorState.h"
#include "emulator/OperationModes.h"
#include "emulator/VendorPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr std::uint8_t kModeTransmit = 24;
constexpr std::uint8_t kModeReceive = 25;
constexpr std::uint8_t kModeSearch = 26;
constexpr std::size_t kResultLength = 20;

bool IsWirelessTest(std::uint8_t mode) { return mode >= kModeTransmit && mode <= kModeSearch; }
bool HasWireless(int model) { return model == 74 || model == 77 || model == 78; }

// Clears all error bytes before setting the first, so nothing from an earlier test remains beside
// the new end code.
void Finish(VendorContext& context, std::uint8_t endCode) {
    context.runtime.wireless.runningMode = 0;
    context.status.scannerState = 0;
    for (std::uint8_t& b : context.status.errorCode) b = 0;
    context.status.errorCode[0] = endCode;
}

void CountPackets(VendorContext& context) {
    WirelessTestScript& test = context.runtime.wireless;
    const std::uint64_t elapsed = context.runtime.clock.Now() - test.startedAt;
    // The total is recomputed from the start time instead of added up, so calling this often loses
    // no fractions: 2500 ms at 120 packets per second gives 300. The product is formed in 64 bits
    // before the division.
    test.packets = static_cast<std::uint32_t>(elapsed * test.packetsPerSecond / 1000);
}

}  // namespace

void WirelessModeWritten(VendorContext& context, std::uint8_t byte0, std::uint8_t /*parameter*/) {
    WirelessTestScript& test = context.runtime.wireless;
    const std::uint8_t mode = byte0 & 0x3F;
    const bool start = (byte0 & 0x80) != 0;
    // On a model without the module, a wireless mode is treated like any other foreign mode and
    // starts no test here.
    if (!IsWirelessTest(mode) || !HasWireless(context.profile.modelCode)) {
        if (StartsAnotherRun(byte0)) test.runningMode = 0;
        return;
    }
    if (!start) {
        // Counts up to the moment of the stop, because Finish clears the mode and no later advance
        // would update the total.
        if (test.runningMode == kModeReceive) CountPackets(context);
        // The stop ends whatever wireless test runs; a finished one stays idle.
        if (test.runningMode != 0) Finish(context, 0);
        return;
    }
    const std::optional<std::vector<std::uint8_t>> params = context.state.Get("wirelesstest");
    // A missing or short parameter block, or any value but 1 in byte 5, means a burst.
    test.continuous = params && params->size() > 5 && (*params)[5] == 1;
    test.runningMode = mode;
    test.startedAt = context.runtime.clock.Now();
    // Only a new receive test clears the count, so a transmit or search leaves the last one on the
    // result page.
    if (mode == kModeReceive) test.packets = 0;
    ShowRunStarted(context.status);
}

void AdvanceWirelessTests(VendorContext& context) {
    WirelessTestScript& test = context.runtime.wireless;
    if (test.runningMode == 0) return;
    const OperationModes& modes = context.runtime.modes;
    if (modes.Running() || modes.TimedRunBusy()) {
        test.runningMode = 0;
        return;
    }
    const std::uint64_t elapsed = context.runtime.clock.Now() - test.startedAt;
    switch (test.runningMode) {
        case kModeReceive:
            CountPackets(context);
            // The receive test has no time limit here; it ends by itself only when an end code has
            // been scripted, which is then used up.
            if (test.nextEndCode) {
                Finish(context, *test.nextEndCode);
                test.nextEndCode.reset();
            }
            break;
        case kModeSearch:
            if (elapsed >= test.searchMs) {
                Finish(context, test.nextEndCode.value_or(0));
                test.nextEndCode.reset();
            }
            break;
        default:
            // A burst ends on time, with the scripted code or 0. A continuous transmission ignores
            // the time and ends as soon as a code is scripted.
            if ((!test.continuous && elapsed >= test.burstMs) || (test.continuous && test.nextEndCode)) {
                Finish(context, test.nextEndCode.value_or(0));
                test.nextEndCode.reset();
            }
            break;
    }
}

PageResult ReadWirelessResultPage(VendorContext& context, const VendorRequest& request) {
    const WirelessTestScript& test = context.runtime.wireless;
    std::uint8_t page[kResultLength] = {};
    be::Put32(page + 8, test.packets);
    page[16] = static_cast<std::uint8_t>(test.foundChannel);
    // The cast keeps the two's complement bits of the signed level: -48 is sent as 0xD0.
    page[17] = static_cast<std::uint8_t>(test.strongestSignal);
    return ReplyWith(request, page);
}

}  // namespace emu
