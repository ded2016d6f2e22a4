#pragma once
// The focus profiles of the image sensors: one line of 10000 bytes per side.
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CFocusProfiles {
public:
    static constexpr size_t kSamples = 10000;

    explicit CFocusProfiles(CScannerInfo* info = nullptr);

    CScannerInfo* m_pInfo;
    std::vector<BYTE> front;
    std::vector<BYTE> back;

    // Clears both, then reads the front and the back; stops at the first
    // failure.
    BOOL Read();
    // The maintenance mode, then operation mode 11 with the start flag and
    // the parameter.
    BOOL SetFocusMode(BOOL start, BYTE parameter);
};
