/*
 * Keeps four globals describing the sheet an adjustment is at; one function stores them together,
 * the other puts back the values they start with.
 */
#include "device/commands/AdjustPaperProgress.h"

int AdjustSheetCount = 0;
int AdjustSheetIndex = 0;
int AdjustFrontFace = 1;
int AdjustBothFaces = 0;

void SetAdjustPaperProgress(int sheetCount, int sheetIndex, int frontFace, int bothFaces) {
    AdjustSheetCount = sheetCount;
    AdjustSheetIndex = sheetIndex;
    AdjustFrontFace = frontFace;
    AdjustBothFaces = bothFaces;
}

void ClearAdjustPaperProgress() {
    AdjustSheetCount = 0;
    AdjustSheetIndex = 0;
    AdjustFrontFace = 1;
    AdjustBothFaces = 0;
}
