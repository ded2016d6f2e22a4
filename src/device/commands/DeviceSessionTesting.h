#pragma once
// A seam for tests: the pause between tries of WaitScannerReady. Null
// restores the real sleep.
#include "platform/WinTypes.h"

using SessionPauseFn = void (*)(DWORD milliseconds);
void SetSessionPauseForTest(SessionPauseFn pause);
