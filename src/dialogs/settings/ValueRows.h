#pragma once
// Rows of a title and its value label in a settings dialog's group: the
// rows a model has are stacked from the group's first row down, so that the
// rows it does not have leave no empty bands between the others.
#include <span>
#include <utility>

#include "platform/ui/Dialog.h"

// One row: the title's id and the value label's id.
using ValueRow = std::pair<UINT, UINT>;

// Moves every row whose title is shown (a greyed title counts) to the next
// free place: `firstTop` dialog units for the first, `pitch` more for each
// further one. Hidden rows keep their place; they are not seen.
void StackShownRows(CDialog& dlg, std::span<const ValueRow> rows, int firstTop, int pitch);
