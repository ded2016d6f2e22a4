#pragma once
// Turns the reader's 24-bit pages into the 1-bit pages the line searches
// take: a pixel is black when its luminance, 30 red + 59 green + 11 blue in
// hundredths, is below 128.
#include "imaging/CUScanRead.h"

// Replaces each present page by its 1-bit page (set bit = black) and leaves
// bytes per line (width / 8) and row stride of the new pages. With the
// save-images flag the 1-bit pages are saved as "testFrontWork.bmp" and
// "testBakWork.bmp". 0, with the pages unchanged, when a page is not 24-bit,
// the two differ in size, or the memory cannot be had (told).
int ConvertToBinary(CUScanRead& scan);
