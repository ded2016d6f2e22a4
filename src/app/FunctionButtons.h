#pragma once
// The main window's function buttons as data: every button, the handler its
// click runs, what that handler does with the status poll, and what it
// opens and hands over. The main window's message map and the Adjust and
// Test sub-menus reach every handler through this one table, so that a
// function is wired by naming its handler in its row.
#include <span>

#include "platform/WinTypes.h"

class CHarrowfeldDlg;
using FunctionHandler = void (CHarrowfeldDlg::*)();

// What a handler does with the status poll: stopped (the status display
// cleared) before its work, restarted after it with the interval given.
enum class PollRule {
    LeftRunning,          // neither stopped nor restarted: the poll runs during the function
    LeftRunningThen10,    // left running, set to 10 ms when the dialog has closed
    ByShadingRunner,      // stopped; the shading runner stops, clears and restarts with 10 ms itself
    Restart10,            // stopped, restarted with 10 ms: the next poll follows at once
    Restart5000,          // stopped, restarted with 5000 ms on every path after a status refresh
    Restart5000Else10,    // stopped, 5000 ms after its work, 10 ms on the failures its action names
    Restart10Else5000,    // stopped, 5000 ms when its first read fails, else 10 ms
};

struct FunctionButton {
    UINT id;
    const char* key;          // the language key; null for the wireless receiver test
    const char* handlerName;  // the main window's handler, named as the message map names it
    FunctionHandler handler;  // null while the function is not built: the click does nothing
    PollRule poll;
    const char* action;       // what the handler opens and hands over
};

// The range of control ids the function buttons lie in.
constexpr UINT kFirstFunctionButtonId = 1003;
constexpr UINT kLastFunctionButtonId = 1549;

// Every function button of the main window, in control-id order.
std::span<const FunctionButton> FunctionButtons();
// The row of a control id; null when it is no function button.
const FunctionButton* FindFunctionButton(UINT id);

// The interval a stopped poll restarts with: 10 ms makes the next poll
// follow at once; 5000 ms after the functions that refreshed the status.
constexpr UINT kPollRestartAtOnceMs = 10;
constexpr UINT kPollRestartAfterRefreshMs = 5000;
