#include "LayoutTestDialog.h"

#include "app/CHarrowfeldDlg.h"

// The main window's own template: the layout steps are tried on its
// controls without the main window's connection and poll.
const DialogTemplate& MainLayoutTemplate() { return CHarrowfeldDlg::kTemplate; }
