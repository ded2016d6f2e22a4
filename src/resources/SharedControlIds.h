#pragma once
// Control ids whose names more than one subsystem's dialogs use with the
// same number: defined once here, so that a source may include the
// resource headers of several subsystems.
#include "platform/WinTypes.h"

constexpr UINT IDC_BUTTON_SAVE = 1008;
constexpr UINT IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR = 1071;
// The paper title of the paper-size setting and of the feed, aging and key
// tests.
constexpr UINT IDC_STATIC_PAPER = 1050;
// START and STOP of the adjustment and test dialogs that run the scanner.
constexpr UINT IDC_BUTTON_START = 1042;
constexpr UINT IDC_BUTTON_STOP = 1043;
// The double-feed detector's send levels and frequency (its adjustment and
// its test).
constexpr UINT IDC_COMBO_FREQUENCY = 1164;
constexpr UINT IDC_EDIT_SENDLEVEL_LEFT = 1286;
constexpr UINT IDC_SPIN_SENDLEVEL_LEFT = 1287;
constexpr UINT IDC_EDIT_SENDLEVEL_CENTER = 1288;
constexpr UINT IDC_SPIN_SENDLEVEL_CENTER = 1289;
constexpr UINT IDC_EDIT_SENDLEVEL_RIGHT = 1290;
constexpr UINT IDC_SPIN_SENDLEVEL_RIGHT = 1291;
constexpr UINT IDC_STATIC_FREQUENCY_TITLE = 1309;
constexpr UINT IDC_STATIC_FD_LEFT_TITLE = 1310;
constexpr UINT IDC_STATIC_FD_CENTER_TITLE = 1311;
constexpr UINT IDC_STATIC_FD_RIGHT_TITLE = 1312;
constexpr UINT IDC_STATIC_SEND_LEVEL = 1500;
