#pragma once
// Operation code 0xE4: the test-mode data the program sends at the end of a
// feed test when an imprinter is fitted. The scanner takes the nine bytes
// and keeps them (state block "testmodedata").
#include "emulator/CommandPages.h"

namespace emu {

// The length of the test-mode data.
constexpr std::size_t kTestModeDataLength = 9;

PageResult WriteTestModeDataCommand(VendorContext& context, const CommandRequest& request);

}  // namespace emu
