// Vendor write 0x45: the operation mode (OperationModes.h).
#include "emulator/CommandPages.h"

namespace emu {

PageResult WriteOperationModePage(VendorContext& context, const VendorRequest& request) {
    constexpr std::size_t kLength = 2;
    if (request.length != kLength || request.data.size() != kLength)
        return CheckCondition(kSenseIllegalRequest, 0x1A);
    context.runtime.modes.Apply(request.data[0], request.data[1], context.status);
    PageResult result;
    result.transferred = kLength;
    return result;
}

}  // namespace emu
