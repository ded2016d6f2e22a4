#pragma once
// The check every test runs when START is pressed, once the scanner is held:
// its status page must be readable and no other program may be using it.
#include <functional>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"
#include "platform/ui/MessageService.h"

enum class TestStart {
    Go,
    Stop,  // the status page could not be read
    Busy,  // another program has the scanner: the user has been told
};

// Reads the status page (`lampFlag` as CScannerStatus::Read takes it). On
// Stop and Busy `release` runs first, to give back what START took; on Busy
// the user is then told in a box of `busyBoxType`.
TestStart CheckTestStart(CScannerInfo* scanner, BOOL lampFlag, const std::function<void()>& release,
                         UINT busyBoxType = MB_OK | MB_ICONSTOP);
