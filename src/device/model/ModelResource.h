#pragma once
// Dialog and control ids of the scanner-device dialogs.
#include "platform/WinTypes.h"

constexpr UINT IDD_DLG_SELECTSCANNER = 161;
constexpr UINT IDC_COMBO_SELSCAN = 1098;
