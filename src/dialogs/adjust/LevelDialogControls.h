#pragma once
// What the gain and level dialogs share: the check that the scanner is free
// before a measurement starts, the enabling of START, STOP and Close by the
// measurement's state, the peak timer's cycle, and the peak texts.
#include <initializer_list>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"

// The level measurement polls its peaks at this period (timer 1).
constexpr UINT_PTR kLevelPeakTimer = 1;
constexpr UINT kLevelPeakPeriodMs = 500;

// Whether the scanner reads both sides: the back controls are its own.
BOOL LevelScannerTwoSided(const CScannerInfo* scanner);

// Reads the status page. False when it cannot be read, and false after the
// busy message when another program uses the scanner.
BOOL LevelScannerIsFree(CScannerInfo* scanner);

// START while idle (and only once the values were read from the scanner),
// STOP while measuring, Close and the system menu's Close while idle.
void ShowLevelRunState(CDialog& dialog, BOOL running, BOOL valuesRead);

// Enables or disables each control that exists.
void EnableLevelControls(CDialog& dialog, std::initializer_list<UINT> ids, BOOL enable);

// Gives `id` the focus when no enabled control of the dialog has it.
void FocusLevelControlIfNone(CDialog& dialog, UINT id);

// A peak value as shown: the unsigned 16-bit word in decimal.
void ShowLevelPeak(CDialog& dialog, UINT id, WORD peak);

// START: `begin` stores the values and starts the scanner's measurement;
// the peak timer runs only when it succeeded. `running` is already set
// while `begin` runs, so a refused value stops the measurement it began.
template <class Begin>
void StartLevelRun(CDialog& dialog, int& running, UINT_PTR& timerId, Begin begin) {
    running = 1;
    if (begin()) {
        timerId = dialog.SetTimer(kLevelPeakTimer, kLevelPeakPeriodMs);
    } else {
        running = 0;
    }
}

// STOP's first step: no more peak ticks.
void EndLevelRun(CDialog& dialog, int& running, UINT_PTR& timerId);

// One peak tick: `readAndShow` reads the peaks and shows them, false when
// they could not be read, and then `stop` ends the measurement. The next
// tick is set only while the measurement still runs.
template <class ReadAndShow, class Stop>
void PollLevelPeaks(CDialog& dialog, const int& running, UINT_PTR& timerId, ReadAndShow readAndShow, Stop stop) {
    dialog.KillTimer(kLevelPeakTimer);
    if (!readAndShow()) stop();
    dialog.Invalidate();
    dialog.UpdateWindow();
    if (running) timerId = dialog.SetTimer(kLevelPeakTimer, kLevelPeakPeriodMs);
}
