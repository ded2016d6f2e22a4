#pragma once
// What the gain and level dialogs share: the check that the scanner is free
// before a measurement starts, the enabling of START, STOP and Close by the
// measurement's state, and the peak texts.
#include <initializer_list>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"

// The level measurement polls its peaks at this period (timer 1).
constexpr UINT_PTR kLevelPeakTimer = 1;
constexpr UINT kLevelPeakPeriodMs = 500;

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
