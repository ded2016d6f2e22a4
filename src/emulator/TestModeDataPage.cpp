#include "emulator/TestModeDataPage.h"

#include "emulator/SettingsPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr const char* kTestModeDataBlock = "testmodedata";
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;

}  // namespace

PageResult WriteTestModeDataCommand(VendorContext& context, const CommandRequest& request) {
    // The length in CDB bytes 6-8, data out; the scanner knows one block of
    // nine bytes and refuses any other length.
    if (request.direction != DataDirection::Out)
        return CheckCondition(kSenseIllegalRequest, kAscInvalidFieldInCdb);
    const std::uint32_t length = be::Get24(request.cdb.data() + 6);
    if (length != kTestModeDataLength || request.data.size() != kTestModeDataLength)
        return WrongLength();
    context.state.Set(kTestModeDataBlock, {request.data.begin(), request.data.end()});
    return Took(kTestModeDataLength);
}

}  // namespace emu
