// What the scanner does when told: the execute-operation page that starts
// its own adjustment and shading runs, the start/stop test controls and
// the restart with its count.
#include "emulator/AdjustPagesBentPaper.h"
#include "emulator/AdjustPagesDoubleFeed.h"
#include "emulator/AdjustPagesPlaten.h"
#include "emulator/AdjustPagesSensorLevel.h"
#include "emulator/OperationModes.h"
#include "emulator/SettingsPages.h"
#include "emulator/ShadingSensor.h"
#include "emulator/TestPagesSelfTests.h"
#include "emulator/TestPagesStartStop.h"
#include "emulator/TestPagesWireless.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

// Checks both the length the command declares and the bytes that came with it, so callers can
// index the data up to that length.
bool WriteIs(const VendorRequest& request, std::size_t length) {
    return request.length == length && request.data.size() == length;
}

// A two-byte control the scanner acts on; kept so that it can be looked at.
PageResult KeepControl(VendorContext& context, const VendorRequest& request, const char* block) {
    // A write of the wrong length is refused before the block is touched, so the earlier value
    // stays.
    if (!WriteIs(request, 2)) return WrongLength();
    context.state.Set(block, {request.data.begin(), request.data.end()});
    return Took(2);
}

constexpr const char* kRebootCountBlock = "rebootcount";

}  // namespace

PageResult WriteExecuteOperationPage(VendorContext& context, const VendorRequest& request) {
    // {operation, option}: the scanner runs the adjustment or shading
    // procedure by itself, busy on the status page until it is done.
    if (!WriteIs(request, 2)) return WrongLength();
    const std::uint8_t operation = request.data[0];
    const std::uint8_t option = request.data[1];
    // Operations have bit 7 set: 0x05 is refused and nothing is stored or started, while 0x85 goes
    // on.
    if ((operation & 0x80) == 0) return IllegalRequest(0x26);
    context.state.Set("operation", {operation, option});
    DeviceRuntime& runtime = context.runtime;
    // Operations that are not timed, such as 0x90, stay busy for a number of commands instead of a
    // time on the clock.
    if (OperationModes::IsTimedRun(operation, option))
        runtime.modes.StartTimedRun(operation, option, runtime.shadingRuns, runtime.clock.Now(), context.status);
    else
        runtime.modes.StartRun(context.status);
    // Called for each accepted bent-paper start, even when the script's ending keeps the scanner
    // from going busy.
    if (IsBentPaperAdjustRun(operation, option)) BentPaperAdjustStarted(context);
    return Took(2);
}

void AdvanceTimedRuns(VendorContext& context) {
    // The tests are brought up to the clock first, then the timed run. Each call can finish at
    // most one timed run, since only one is held.
    AdvanceTestRun(context);
    AdvanceSelfTests(context);
    AdvanceStartStopTests(context);
    AdvanceWirelessTests(context);
    const std::optional<TimedRunStart> finished =
        context.runtime.modes.AdvanceTimedRun(context.runtime.clock.Now(), context.status);
    // Empty while a run is still going and also when it failed or was cancelled, so stored
    // adjustment values change only after a run that did its work.
    if (!finished) return;
    // The branches must cover each adjustment that IsTimedRun names. One left out would fall to
    // the last branch and be handled as a shading run.
    if (OperationModes::IsPlatenRun(finished->operation, finished->option))
        PlatenRunFinished(context);
    else if (IsDoubleFeedAdjustRun(finished->operation, finished->option))
        DoubleFeedAdjustFinished(context);
    else if (IsBentPaperAdjustRun(finished->operation, finished->option))
        BentPaperAdjustFinished(context);
    else if (IsSensorLevelAdjustRun(finished->operation, finished->option))
        SensorLevelAdjustFinished(context);
    else
        ShadingRunFinished(context, finished->operation, finished->option);
}

PageResult WriteLampTestPage(VendorContext& context, const VendorRequest& request) {
    return KeepControl(context, request, "lamptest");
}

PageResult WriteTestParameterPage(VendorContext& context, const VendorRequest& request) {
    return KeepControl(context, request, "testparameter");
}

PageResult WriteTestPatternPage(VendorContext& context, const VendorRequest& request) {
    return KeepControl(context, request, "testpattern");
}

PageResult WriteRestartPage(VendorContext& context, const VendorRequest& request) {
    // The restart carries no data; its parameter is byte 4 of the CDB, kept below in the "restart"
    // block.
    if (request.length != 0) return WrongLength();
    auto count = StoredOr(context.state, kRebootCountBlock, {0, 0});
    // The count is two bytes, high byte first: {0x00, 0xFF} becomes {0x01, 0x00}. The cast makes
    // 0xFFFF wrap to 0.
    be::Put16(count.data(), static_cast<std::uint16_t>(be::Get16(count.data()) + 1));
    context.state.Set({{kRebootCountBlock, count}, {"restart", {request.cdb[4]}}});
    return Took(0);
}

PageResult ReadRebootCountPage(VendorContext& context, const VendorRequest& request) {
    // Uses the same fallback as the restart write, so the count reads as zero until the first
    // restart is stored.
    return ReplyWith(request, StoredOr(context.state, kRebootCountBlock, {0, 0}));
}

}  // namespace emu
