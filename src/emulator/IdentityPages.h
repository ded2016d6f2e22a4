#pragma once
// The identification pages that the model fixes: the board page (vendor
// read 0x81) and the firmware-version page (vendor read 0x83), answered from
// the profile (rows in kVendorPages). The scanner sends as much of its page
// as the read asks for; bytes beyond the page read as zero.
#include "emulator/VendorPages.h"

namespace emu {

PageResult ReadBoardPage(VendorContext& context, const VendorRequest& request);    // 0x81 in
PageResult ReadVersionPage(VendorContext& context, const VendorRequest& request);  // 0x83 in

}  // namespace emu
