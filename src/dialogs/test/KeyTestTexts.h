#pragma once
// How the key and sensor test words a state: "ON"/"OFF" for one bit, the
// paper size a size detector reports with its five bits, and the bits of
// the bent-paper sensor in the order the model's family lists them.
#include <span>
#include <string>

#include "platform/WinTypes.h"

// The language's "ON" for a set bit, "OFF" for a clear one.
std::string KeyStateText(int bit);

// The size name of `value` (SIZE ERROR for a pattern no paper gives), then
// its bits 0x10 down to 0x01 as "1"/"0" in brackets: "A4 (01000)".
std::string FormatSizeDetectorText(BYTE value);

// One space, then "1 " or "0 " for each mask of `order` in turn.
std::string FormatSensorBitsText(BYTE value, std::span<const BYTE> order);
