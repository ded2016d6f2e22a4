#pragma once
// The LCD contrast and brightness, for scanners with LCDContrastSetting or LCDBrightnessSetting.
// Without the capability every operation succeeds without a command, so a
// dialog may call them unconditionally.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CLcdSetting {
public:
    CScannerInfo* m_pInfo = nullptr;
    BYTE contrast = 0;
    BYTE brightness = 0;

    // Binds the object and reads the setting with the quiet flag.
    BOOL Attach(CScannerInfo* info, BOOL quiet);
    // The value is stored only when the read succeeds.
    BOOL Read(BOOL quiet = FALSE);
    // A failed write ends the device session before it is reported.
    BOOL Write();

private:
    BOOL Supported() const;
};
