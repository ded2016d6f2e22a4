#pragma once
// What the main window's layout and information panel read and write of
// the main window besides its controls: its scanner, counters and settings,
// the command-line switches, the counter box as the template made it, the
// two snapshot records and the open sub-menus. The main window builds one
// from its members for each call; pointers left null are skipped.
#include "app/MenuButtons.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"

struct MainLayoutContext {
    CScannerInfo* scanner = nullptr;            // m_scanner (required)
    const CScannerCounters* counter = nullptr;  // m_counter (required by the panel)
    const DebugSettings* settings = nullptr;    // m_settings (required)
    int bFactorySwitch = 0;                     // m_bFactorySwitch: the engineering keyword "WQJ"
    int bInspection = 0;                        // m_bInspection: "INSPECTION" or "RESET"
    int bIndicator = 0;                         // the application's "Indicator" keyword
    CRect rcCounterGroup;                       // m_rcCounterGroup: box 1153 as the template made it
    ADJUST_MENU_BUTTONS* adjustButtons = nullptr;  // m_adjustButtons
    TEST_MENU_BUTTONS* testButtons = nullptr;      // m_testButtons
    // The open sub-menus (m_bTestMenuOpen, m_pTestMenu, m_bAdjustMenuOpen,
    // m_pAdjustMenu): a lost connection ends them.
    int* bTestMenuOpen = nullptr;
    CDialog** pTestMenu = nullptr;
    int* bAdjustMenuOpen = nullptr;
    CDialog** pAdjustMenu = nullptr;
};
