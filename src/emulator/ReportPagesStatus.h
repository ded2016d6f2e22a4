#pragma once
// The operation panel's information page (0xAC in), which only the models
// with the large operation panel (84, 85) answer: byte 0 the hopper position
// code, byte 1 the ADF mode, byte 2 the feed mode, byte 3 unused. Stored as
// the block "panelinfo" (4 bytes); a new scanner holds hopper code 1, ADF
// mode auto and the normal feed mode.
namespace emu {

struct VendorContext;
struct VendorRequest;
struct PageResult;

PageResult ReadPanelInfoPage(VendorContext& context, const VendorRequest& request);  // 0xAC in

}  // namespace emu
