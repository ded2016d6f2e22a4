#pragma once
// Fills a combo box with the language texts of a list of string ids.
#include "platform/WinTypes.h"

class CComboBox;

// Empties the combo box, then appends the text of each id (LoadStringEX of
// the program's language file) up to the first 0, in list order; a sorting
// combo box sorts them. An id without a text adds an empty entry. The
// selection is left to the caller. Nothing for a null combo box or list.
void FillComboFromStringIds(CComboBox* combo, const UINT* ids);
