#pragma once
// Control ids whose names more than one subsystem's dialogs use with the
// same number: defined once here, so that a source may include the
// resource headers of several subsystems.
#include "platform/WinTypes.h"

constexpr UINT IDC_BUTTON_SAVE = 1008;
constexpr UINT IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR = 1071;
