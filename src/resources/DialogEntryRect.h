#pragma once
// Where a language file's position and size entry puts a window: the
// numbers a translator typed, held to what a dialog and the screen can
// hold, so that a typo gives a sane window and never an overflow.
#include "platform/ui/Dialog.h"
#include "resources/ResIniTypes.h"

// The screen's size in pixels; a generous bound when there is none.
CSize ScreenSize();

// The entry's rectangle in pixels of the dialog. A position lies at most a
// screen's width or height from the dialog's corner and a size is at most
// the screen's, so a typo never gives a window larger than the screen; a
// negative size is none.
CRect MapDialogEntryRect(const CDialog& dialog, const _wnd_info& info);
