#pragma once
// The shading checker's windowed median over the white coefficients of one
// side: three colour lines filtered together, every index replaced by the
// median of the window of its line centred on it.
//
// A width W gives a window of w = 2 * (W / 2) + 1 entries (15 stays 15, 16
// becomes 17, 0 and 1 give 1; a width below 0 is taken as 0). Window places
// that fall before the first or after the last index of the line hold 1023
// at the window's even places (counting from 0) and 0 at its odd places, so
// that padding pulls the median neither way. The same functions serve the
// 10-bit coefficients and the 16-bit ones of codes 42 and 43; values are
// compared as unsigned 16-bit numbers.
#include <span>

#include "platform/WinTypes.h"

// The median of the w entries from `window`: they are sorted ascending in
// place and entry w / 2 is returned. 0, with nothing touched, when w < 1.
WORD MedianOfWindow(WORD* window, int w);

// Fills the three windows for index i of lines of `count` values (sources
// from place i - W / 2 on, padding outside 0..count - 1). 0, with nothing
// written, when a window holds fewer than w entries, a source fewer than
// `count` values, or `count` is negative.
BOOL FillMedianWindows(int i, std::span<WORD> windowR, std::span<WORD> windowG, std::span<WORD> windowB,
                       std::span<const WORD> sourceR, std::span<const WORD> sourceG, std::span<const WORD> sourceB,
                       int width, int count);

// For every index below `count`: output X[i] = the median of the window of
// source X around i. The three windows are allocated once per call. 0, with
// the outputs unchanged, when the windows cannot be allocated, `count` is
// negative or larger than a source or an output holds, or an output
// overlaps a source (the later windows would read filtered values).
BOOL MedianFilterRgb(std::span<const WORD> sourceR, std::span<const WORD> sourceG, std::span<const WORD> sourceB,
                     std::span<WORD> outR, std::span<WORD> outG, std::span<WORD> outB, int count, int width);
