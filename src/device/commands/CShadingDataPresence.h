#pragma once
// Whether the scanner holds shading data: the platen-position adjustment
// checks it before it starts.
#include "platform/WinTypes.h"

class CScannerInfo;

class CShadingDataPresence {
public:
    CScannerInfo* m_pInfo = nullptr;
    int present = 0;  // 0 = the scanner holds no shading data
    int reserved = 0; // read by nothing

    // Stores the pointer and clears both values.
    void Init(CScannerInfo* info);
    // GetShadingDataPresent with the scanner's ids into `present`; its result
    // (0 without a scanner).
    int Read();
};
