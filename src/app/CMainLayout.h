#pragma once
// The model-dependent layout of the main window: which function buttons the
// connected model has, where they stand, how they are labelled and whether
// they are enabled; the Adjust and Test groups recorded in their snapshot
// records and replaced by their sub-menu buttons; the bottom row of buttons
// and the marker of an option-unit error. Acts on the main window's dialog
// through its controls; holds nothing between calls.
//
// The main window calls, on its UI thread:
//   EnableFunctionButtons      at the first paint (the information panel
//                              calls it itself after every fill)
//   PlaceBottomButtons         once in OnInitDialog, after m_rcCounterGroup
//                              is stored and while the window is unmoved
//   ShowOptionUnitErrorMarker  from its initialisation, ClearStatusDisplay and
//                              the status refresh
// ApplyModelLayout and its steps run from CInfoPanel::FillScannerInfoPanel.
#include "app/MainLayoutContext.h"
#include "platform/ui/Dialog.h"

class CMainLayout {
public:
    CMainLayout(CDialog& dialog, const MainLayoutContext& context);

    // Enables each function button for the connection state (m_scanner's
    // valid flag), gives the focus a home when nothing has it, and ends an
    // open sub-menu when no scanner is connected.
    void EnableFunctionButtons();
    // The whole layout in its fixed order: information rows, Scanner
    // Condition group, counter group, Test group, Adjust group, then the
    // cleaning-video button.
    void ApplyModelLayout();
    void LayoutScannerConditionGroup();
    void LayoutCounterGroup();
    // Per-model state and captions of the 25 Test buttons, recorded in the
    // test snapshot; then the group is hidden and "Test(&W)..." shown.
    void LayoutTestGroup();
    void SnapshotTestGroup();
    // The same for the 15 Adjust buttons and "Ad&just..."; also places the
    // About, Help, System Log, Error Log and shading-sheet buttons.
    void LayoutAdjustGroup();
    // The bottom row, the cleaning-video button and the window's size.
    void PlaceBottomButtons();
    // Shows or hides the option-unit error marker and puts the "Error Code:"
    // label in front of the first visible error field.
    void ShowOptionUnitErrorMarker(BOOL show);

private:
    void SnapshotAdjustGroup();

    CDialog& m_dialog;
    MainLayoutContext m_context;
};
