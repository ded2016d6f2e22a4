#pragma once
// Cuts the reader's 24-bit pages to the chart's width: the wanted side
// around its centre column, the other from column 0, the back from the line
// where its picture starts. The pages are cut where they lie: each kept row
// moves towards the store's start, so no second page is needed.
#include "imaging/CUScanRead.h"
#include "platform/WinTypes.h"

// `frontOnly` 1: the front is cut around `frontCentre` and the back from
// column 0; 0: the back around `backCentre` and the front from column 0. A
// centre near an edge moves the cut inside the page. The front keeps its
// rows 0 to `cutLines` - 1, the back its rows from `lineOffset` on. Leaves
// pixels, lines, bytes per line and row stride of the cut. 0, with the
// reason shown and the pages unchanged, when a page is not 24-bit, the cut
// is wider than a page or has no width, or a page has fewer rows than the
// cut asks for.
int CutOffColorImageByPosValue(CUScanRead& scan, WORD frontCentre, WORD backCentre, WORD lineOffset,
                               DWORD cutWidth, DWORD cutLines, int frontOnly);
