#pragma once
// What one READ of image data delivered, judged by its sense: the page
// reads of every scan kind share it.
#include "platform/WinTypes.h"

struct ImageReadResult {
    bool ok = false;
    DWORD bytes = 0;
    bool endOfMedium = false;
    bool pageEvent = false;  // end of medium or incorrect length: the side pauses here
};

// The bytes the last read delivered by its sense: all that were asked, or
// the request less the residue at the end of a side. A residue larger than
// the request, or more bytes claimed than arrived, is a broken reply (not ok).
ImageReadResult TakeImageRead(DWORD asked);
