/*
 * Answers the panel information page from the stored block or four default bytes, and refuses
 * other models with code 0x24.
 */
#include "emulator/ReportPagesStatus.h"

#include "emulator/SettingsPages.h"
#include "emulator/VendorPages.h"

namespace emu {

PageResult ReadPanelInfoPage(VendorContext& context, const VendorRequest& request) {
    if (context.profile.modelCode != 84 && context.profile.modelCode != 85) return IllegalRequest(0x24);
    return ReplyWith(request, StoredOr(context.state, "panelinfo", {1, 1, 0, 0}));
}

}  // namespace emu
