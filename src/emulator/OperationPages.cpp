// What the scanner does when told: the execute-operation page that starts
// its own adjustment and shading runs, the start/stop test controls and
// the restart with its count.
#include "emulator/OperationModes.h"
#include "emulator/SettingsPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

bool WriteIs(const VendorRequest& request, std::size_t length) {
    return request.length == length && request.data.size() == length;
}

// A two-byte control the scanner acts on; kept so that it can be looked at.
PageResult KeepControl(VendorContext& context, const VendorRequest& request, const char* block) {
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
    if ((request.data[0] & 0x80) == 0) return IllegalRequest(0x26);
    context.state.Set("operation", {request.data[0], request.data[1]});
    context.runtime.modes.StartRun(context.status);
    return Took(2);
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
    if (request.length != 0) return WrongLength();
    auto count = StoredOr(context.state, kRebootCountBlock, {0, 0});
    be::Put16(count.data(), static_cast<std::uint16_t>(be::Get16(count.data()) + 1));
    context.state.Set({{kRebootCountBlock, count}, {"restart", {request.cdb[4]}}});
    return Took(0);
}

PageResult ReadRebootCountPage(VendorContext& context, const VendorRequest& request) {
    return ReplyWith(request, StoredOr(context.state, kRebootCountBlock, {0, 0}));
}

}  // namespace emu
