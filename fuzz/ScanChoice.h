#pragma once
// Which scan of CUScanRead the scan-read target runs, and how, as one byte
// of its input:
//   bits 0-2  the scan (modulo 5): a 1-bit page (ScanPage), a 1-bit page of
//             the oldest models (ScanPageBinary), a flatbed window
//             (ScanWindow), a colour or a grey shading sheet
//   bit 3     only the front side (else the back as well)
//   bits 4-5  the resolution: 25, 50, 100 or 200 dpi
//   bits 6-7  a flatbed window's depth: 1, 8, 24 or 1 bits
// The reply recorder writes the same byte before the replies it records.
#include "platform/WinTypes.h"

class CScannerInfo;

struct ScanChoice {
    enum class Kind { Page, BinaryPage, FlatbedWindow, SheetColor, SheetGray };

    Kind kind = Kind::Page;
    bool frontOnly = true;
    int resolution = 50;
    int bits = 1;

    static ScanChoice FromByte(BYTE byte);
    BYTE ToByte() const;
    // Runs the scan with the scanner the road opened, as its callers run
    // it (their buffer sizes), and checks what a scan that succeeded left.
    void Scan(CScannerInfo& info) const;
};
