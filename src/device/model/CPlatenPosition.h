#pragma once
// The platen position adjustment: the front and back values, their read and
// write, and the scanner's automatic adjustment.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CPlatenPosition {
public:
    CScannerInfo* m_pInfo = nullptr;
    BYTE frontPosition = 0;
    BYTE backPosition = 0;

    // Binds the object to the scanner and clears both positions.
    void Init(CScannerInfo* info);
    BOOL Read();
    // A failed write ends the device session before it is reported.
    BOOL Write();
    BOOL StartAutoAdjust();
    // While the automatic adjustment runs: 2 running, 0 finished well,
    // 1 failed (the device session ended and the reason shown), 3 the status
    // page not read (the device session ended and the failure shown): the
    // scanner, which gave the reservation back, may go on adjusting.
    int PollAutoAdjust();
};
