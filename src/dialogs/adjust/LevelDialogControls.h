#pragma once
// What the gain and level dialogs share: the check that the scanner is free
// before a measurement starts, the enabling of START, STOP and Close by the
// measurement's state, the peak timer's cycle, and the peak texts.
#include <functional>
#include <initializer_list>

#include "device/model/CGainLevels.h"
#include "device/model/CLedLevels.h"
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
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

// The six gain peak texts emptied: nothing measured yet.
void ClearGainPeaks(CDialog& dialog);

// Reads the gain peaks and shows them, the back ones only on a two-sided
// scanner. False when they could not be read.
bool ShowGainPeaks(CDialog& dialog, CGainLevels* levels);

// Reads the LED peak page and shows four of its words in the front CIS,
// front digital-gain, back CIS and back digital-gain texts, the back ones
// only on a two-sided scanner. False when the page could not be read for
// the scanner gone (any other failure reads as zeros).
bool ShowLedPeaks(CDialog& dialog, CLedLevels* levels, const int (&words)[4]);

// START: `begin` stores the values and starts the scanner's measurement;
// the peak timer runs only when it succeeded. `running` is already set
// while `begin` runs, so a refused value stops the measurement it began.
// A scanner found gone on the way is said once.
template <class Begin>
void StartLevelRun(CDialog& dialog, ScannerGoneWatch& gone, int& running, UINT_PTR& timerId, Begin begin) {
    running = 1;
    if (begin()) {
        timerId = dialog.SetTimer(kLevelPeakTimer, kLevelPeakPeriodMs);
    } else {
        running = 0;
        gone.Gone();
    }
}

// STOP's first step: no more peak ticks.
void EndLevelRun(CDialog& dialog, int& running, UINT_PTR& timerId);

// STOP's last step: START gets the focus when no control has it, and the
// device session the measurement opened ends.
void FinishLevelStop(CDialog& dialog);

// Ends the scanner's level measurement: `stop` sends the mode's stop (true
// when the scanner took it) with the scanner reserved, once more after a
// refusal, and the scanner is released after. False when the scanner may
// still measure.
bool EndLevelMeasurement(const CScannerInfo* scanner, const std::function<bool()>& stop);

// A stop refused twice: STOP keeps the focus, and the message says the
// scanner may still be running.
void ShowLevelStopRefused(CDialog& dialog);

// STOP: no more peak ticks, `end` ends the scanner's measurement (false:
// the scanner may still measure), `update` sets the controls for the
// state, then the last step. A measurement that may go on keeps the
// dialog measuring, with STOP to try again, and says so. A scanner gone
// (found by the command that failed before, or by the stop itself) takes
// no stop: the measurement ends where it stands, said once, and Close
// closes.
template <class End, class Update>
void StopLevelRun(CDialog& dialog, ScannerGoneWatch& gone, int& running, UINT_PTR& timerId, End end, Update update) {
    EndLevelRun(dialog, running, timerId);
    if (!gone.Gone() && !end() && !gone.Gone()) {
        running = 1;
        update();
        ShowLevelStopRefused(dialog);
        return;
    }
    update();
    FinishLevelStop(dialog);
}

// A value left during the measurement: `store` writes it and handles a
// refused one. The refused value's message moves the focus, which would
// bring the focus-loss notice again from the edit that had it: `inStore`
// keeps it from running inside itself.
template <class Store>
void StoreLeftLevel(const int& running, int& inStore, Store store) {
    if (!running || inStore) return;
    inStore = 1;
    store();
    inStore = 0;
}

// One peak tick: `readAndShow` reads the peaks and shows them, false when
// they could not be read, and then `stop` ends the measurement. The next
// tick is set only after peaks were read and while the measurement still
// runs (a stop refused leaves it to STOP).
template <class ReadAndShow, class Stop>
void PollLevelPeaks(CDialog& dialog, const int& running, UINT_PTR& timerId, ReadAndShow readAndShow, Stop stop) {
    dialog.KillTimer(kLevelPeakTimer);
    const bool read = readAndShow();
    if (!read) stop();
    dialog.Invalidate();
    dialog.UpdateWindow();
    if (read && running) timerId = dialog.SetTimer(kLevelPeakTimer, kLevelPeakPeriodMs);
}
