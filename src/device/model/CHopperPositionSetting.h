#pragma once
// The hopper-position setting (one byte), for scanners with HopperPositionSetting.
// Without the capability every operation succeeds without a command, so a
// dialog may call them unconditionally.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CHopperPositionSetting {
public:
    CScannerInfo* m_pInfo = nullptr;
    BYTE hopperPosition = 0;

    // Binds the object and reads the setting with the quiet flag.
    BOOL Attach(CScannerInfo* info, BOOL quiet);
    // The value is stored only when the read brought the page whole.
    BOOL Read(BOOL quiet = FALSE);
    // A failed write ends the device session before it is reported. The
    // page's second byte goes back as the scanner held it: a page never
    // read is read first, and nothing is written when that fails.
    BOOL Write();

private:
    BOOL Supported() const;

    BYTE m_heldSecond = 0;
    bool m_pageRead = false;
};
