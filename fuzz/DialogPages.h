#pragma once
// The pages the adjustment, test and settings dialogs read from the scanner
// and what they make of them, read in turn from the scanner the road
// opened: the line and focus profiles, the counter and roller pages with
// their texts, every layout of the sensor-level page, the test-mode page
// with its texts, the built-in clock and the flatbed option unit's pages.
// Flags: bit 0 the first colour's line profiles only, bit 1 the 16-bit
// profiles, bit 2 model 84's clock read.
//
// A record read has the size its layout gives it, and its texts stay
// within the widths of what they show.
#include "platform/WinTypes.h"

class CScannerInfo;

void ReadDialogPages(CScannerInfo& info, BYTE flags);
