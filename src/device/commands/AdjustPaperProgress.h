#pragma once
// Progress of an automatic adjustment that asks the user for test sheets:
// ReportCommandResult words its no-paper prompt with it. The adjustment
// keeps these while it runs; they are the least the command layer needs
// until the adjustment itself is built.
#include "platform/WinTypes.h"

extern int AdjustSheetCount;  // sheets in the run; 0 when no such run is going on
extern int AdjustSheetIndex;  // 0-based sheet being read
extern int AdjustFrontFace;   // initially 1
extern int AdjustBothFaces;

// Stores the four values before each sheet the adjustment asks for.
void SetAdjustPaperProgress(int sheetCount, int sheetIndex, int frontFace, int bothFaces);
// Back to the plain no-paper texts: front face 1, the others 0.
void ClearAdjustPaperProgress();
