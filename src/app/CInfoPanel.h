#pragma once
// The "Scanner Information" panel of the main window and the counter
// values: fills the labels and values for the connected model from the
// scanner's and the counters' formatters, stacks the rows the model has
// without gaps, and runs the model-dependent layout after each fill.
// Acts on the main window's dialog through its controls; holds nothing
// between calls.
//
// The main window calls FillScannerInfoPanel(0) on its UI thread: in
// OnInitDialog, on its message 0x504, after a connection that identified a
// scanner, from the status refresh when it finds the scanner gone or the
// option unit in error, after the factory reset and after a scanner choice.
#include "app/MainLayoutContext.h"
#include "platform/ui/Dialog.h"

class CInfoPanel {
public:
    CInfoPanel(CDialog& dialog, const MainLayoutContext& context);

    // With "Indicator" or [Setup] DispOnly = 1: only the dialog's data
    // exchange towards the controls; the template stays as it is. Otherwise
    // the data exchange in the direction of `saveFlag`; with a non-zero flag
    // only the layout and the enabling follow; with 0 the labels and values
    // are written first.
    void FillScannerInfoPanel(int saveFlag);
    // Shows and stacks the rows of the connected model (the first step of
    // CMainLayout::ApplyModelLayout).
    void LayoutInfoPanelRows();

private:
    void WriteLabelsAndValues();

    CDialog& m_dialog;
    MainLayoutContext m_context;
};
