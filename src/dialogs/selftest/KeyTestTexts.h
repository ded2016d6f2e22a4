#pragma once
// How the key and sensor test words a state: the paper size a size
// detector reports with its five bits, and the bits of the bent-paper sensor
// in the order the model's family lists them (one bit's "ON"/"OFF" is
// GetOnOffText, shared with the adjustment dialogs).
#include <span>
#include <string>

#include "platform/WinTypes.h"

// The size name of `value` (SIZE ERROR for a pattern no paper gives), then
// its bits 0x10 down to 0x01 as "1"/"0" in brackets: "A4 (01000)".
std::string FormatSizeDetectorText(BYTE value);

// One space, then "1 " or "0 " for each mask of `order` in turn.
std::string FormatSensorBitsText(BYTE value, std::span<const BYTE> order);
