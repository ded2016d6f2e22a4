#pragma once
// Resource ids of the application shell's dialogs. Several names may share
// a number with controls of other dialogs.
#include "platform/WinTypes.h"

// The About box.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDC_STATIC_ABOUT_ICON = 1166;
constexpr UINT IDC_STATIC_ABOUT_NAME = 1167;
constexpr UINT IDC_STATIC_VERSION_TITLE = 1438;
constexpr UINT IDC_STATIC_VERSION = 1093;
constexpr UINT IDC_STATIC_LANTOOL_NAME = 1433;
constexpr UINT IDC_STATIC_LANTOOL_VERSION_TITLE = 1434;
constexpr UINT IDC_STATIC_LANTOOL_VERSION = 1432;
constexpr UINT IDC_STATIC_COPYRIGHT = 1439;
constexpr UINT IDC_STATIC_1 = 1435;
constexpr UINT IDC_STATIC_2 = 1441;
constexpr UINT IDC_STATIC_3 = 1442;
constexpr UINT IDC_STATIC_4 = 1443;
constexpr UINT IDC_STATIC_5 = 1444;
constexpr UINT IDC_STATIC_6 = 1445;
constexpr UINT IDC_STATIC_7 = 1446;
constexpr UINT IDC_STATIC_IJG = 1440;

// The program's icons: service mode, and the user-mode variant.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_MAINFRAME_USER = 130;
