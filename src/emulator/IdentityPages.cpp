/*
 * Answers the two identification reads from the scanner's profile, both through one helper that
 * pads the reply.
 */
#include "emulator/IdentityPages.h"

#include <algorithm>

namespace emu {

namespace {

// Zeroes go in before the page, or they would erase it. The whole reply counts as transferred,
// padding included.
PageResult ReplyPadded(const VendorRequest& request, std::span<const std::uint8_t> page) {
    std::fill(request.reply.begin(), request.reply.end(), std::uint8_t{0});
    ReplyWith(request, page);
    PageResult result;
    result.transferred = request.reply.size();
    return result;
}

}  // namespace

PageResult ReadBoardPage(VendorContext& context, const VendorRequest& request) {
    return ReplyPadded(request, context.profile.boardPage);
}

PageResult ReadVersionPage(VendorContext& context, const VendorRequest& request) {
    return ReplyPadded(request, context.profile.versionPage);
}

}  // namespace emu
