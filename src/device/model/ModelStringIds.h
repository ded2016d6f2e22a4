#pragma once
// String ids of the texts the scanner's formatters and counters take from the
// string table (names as the string table keys them).
#include "platform/WinTypes.h"

constexpr UINT IDS_WARN_COUNT = 2002;          // "%d (Caution %d)"
constexpr UINT IDS_SLEEP_TIME = 2003;          // "%dmin."
constexpr UINT IDS_STRING_ENABLE = 2041;       // "Enable"
constexpr UINT IDS_STRING_DISABLE = 2042;      // "Disable"
constexpr UINT IDS_STRING_ON = 2043;           // "ON"
constexpr UINT IDS_STRING_OFF = 2044;          // "OFF"
constexpr UINT IDS_TEST_NONE = 3080;           // "None"
constexpr UINT IDS_COLOR_OPTION = 3198;        // "+Color Option"
constexpr UINT IDS_CLEAR_CLEAN_COUNTER = 3201;
constexpr UINT IDS_CLEAR_REPLACE_COUNTER = 3202;
constexpr UINT IDS_CANT_RESTORE_COUNTER_WRITE = 3203;
constexpr UINT IDS_CLEAR_REPLACE_DFP_COUNTER = 3232;
constexpr UINT IDS_CLEAR_REPLACE_PF_COUNTER = 3233;
constexpr UINT IDS_LAN_CONNECT_KIND_WIRED = 3413;     // "Wired LAN"
constexpr UINT IDS_LAN_CONNECT_KIND_WIRELESS = 3414;  // "Wireless LAN"
constexpr UINT IDS_STRING_WIFIMODE_STATION = 3425;    // "Station Mode"
constexpr UINT IDS_STRING_WIFIMODE_SIMPLEAP = 3426;   // "Simple AP Mode"
constexpr UINT IDS_ERR_BecomeReady = 5015;     // "Scanner is becoming ready."
constexpr UINT IDS_ERR_ScanBusy = 5094;        // the scanner is used by another program
constexpr UINT IDS_NULL = 5114;                // " "
constexpr UINT IDS_ROLLER_EXCHANGE_KIT = 5162; // "Parts number of Roller Exchange Kit:"
constexpr UINT IDS_CLEAR_CLEAN_COUNTER2 = 5188;
constexpr UINT IDS_CLEAR_REPLACE_COUNTER2 = 5189;
constexpr UINT IDS_CLEAR_REPLACE_PF_COUNTER2 = 5190;
constexpr UINT IDS_CLEAR_REPLACE_DFP_COUNTER2 = 5191;
