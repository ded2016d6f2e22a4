// Vendor write 0x45: the operation mode (OperationModes.h).
#include "emulator/CommandPages.h"
#include "emulator/OperationModes.h"
#include "emulator/TestPagesDoubleFeed.h"
#include "emulator/TestPagesSelfTests.h"
#include "emulator/TestPagesStartStop.h"
#include "emulator/TestPagesWireless.h"

namespace emu {

PageResult WriteOperationModePage(VendorContext& context, const VendorRequest& request) {
    constexpr std::size_t kLength = 2;
    if (request.length != kLength || request.data.size() != kLength)
        return CheckCondition(kSenseIllegalRequest, 0x1A);
    context.runtime.modes.Apply(request.data[0], request.data[1], context.status);
    // A test run just started counts its pages from now on the clock.
    AdvanceTestRun(context);
    NoteDoubleFeedTestMode(context, request.data[0]);
    SelfTestModeWritten(context, request.data[0], request.data[1]);
    StartStopModeWritten(context, request.data[0], request.data[1]);
    WirelessModeWritten(context, request.data[0], request.data[1]);
    PageResult result;
    result.transferred = kLength;
    return result;
}

}  // namespace emu
