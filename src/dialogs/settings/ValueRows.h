#pragma once
// Rows of a settings dialog that a model may not have: the rows it has close
// up, so that those it does not have leave no empty bands between the others.
#include <span>
#include <utility>

#include "platform/ui/Dialog.h"

// One row: the title's id and the value label's id.
using ValueRow = std::pair<UINT, UINT>;

// Moves every row whose title is shown (a greyed title counts) to the next
// free place: `firstTop` dialog units for the first, `pitch` more for each
// further one. Hidden rows keep their place; they are not seen. Gives the
// number of rows shown.
int StackShownRows(CDialog& dlg, std::span<const ValueRow> rows, int firstTop, int pitch);

// Takes the band of template rows from `top` (dialog units) `height` high out
// of the dialog: every control below it moves up, the group boxes that reach
// over it get shorter, and the window gets as much shorter. Bands are taken
// out lowest first, so that each is still where the template put it.
void CloseUpBand(CDialog& dlg, const DialogTemplate& layout, int top, int height);
