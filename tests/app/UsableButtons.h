#pragma once
// The function buttons a technician can press on a window (the main window
// or an open sub-menu): each visible and enabled one, the two sub-menu
// buttons left out.
#include <vector>

#include "app/AppResource.h"
#include "app/FunctionButtons.h"
#include "platform/ui/DialogTester.h"

inline std::vector<UINT> UsableButtons(DialogTester& window) {
    std::vector<UINT> ids;
    for (const FunctionButton& row : FunctionButtons()) {
        if (row.id == IDC_BUTTON_TESTGROUP || row.id == IDC_BUTTON_ADJUSTGROUP) continue;
        const int id = static_cast<int>(row.id);
        if (window.Exists(id) && window.Visible(id) && window.Enabled(id)) ids.push_back(row.id);
    }
    return ids;
}
