#pragma once
// JPEG streams held in memory decoded into bitmaps by the system's libjpeg
// (the IJG version-62 interface). The library never ends the program and
// never prints: a stream it refuses is a result code.
#include <cstddef>

#include "imaging/Dib.h"
#include "platform/WinTypes.h"

// Results of DecodeJpegToDib.
constexpr int kJpegDecodeOk = 0;
// A width out of range, an output colour space other than grey or RGB, a
// picture that decodes to more than a bitmap may hold (Dib::kMaxStoreBytes),
// a bitmap or line buffer that cannot be had, or the library's message code
// JERR_BAD_ALLOC_CHUNK.
constexpr int kJpegDecodeFailed = -1;
// Any other error of the library: not a JPEG stream, data it cannot decode,
// a feature it does not support, more memory of its own than a bitmap may
// hold.
constexpr int kJpegDecodeRefused = -7;

// The row-order flag: where the first decoded line goes.
constexpr int kJpegFirstLineFirst = 1;  // row 0, as page images keep their lines
constexpr int kJpegFirstLineLast = 0;   // the last row: an ordinary bottom-up bitmap

// Decodes the complete JPEG stream stream[0, length) into `dib`: `width`
// pixels per row (1 to 65535; a narrower stream leaves the pixels past its
// width 0, a wider one is cut) and as many rows as the stream decodes to;
// 8 bits with the grey palette for a greyscale stream, 24 bits (blue, green,
// red) for a colour one; resolution 0. Row padding is 0.
//
// The stream is only read. One cut short is no error: it ends where its
// bytes end, as at an end-of-image marker (the library's "Premature end of
// JPEG file" warning, not shown), and the lines it no longer covers come out
// as the library completes them.
//
// The bitmap keeps its store when it already has this depth and room for
// the rows; otherwise it is made anew. A failure before the first line
// leaves it unchanged; a later one leaves the lines decoded so far, and the
// rows not reached keep their bytes.
int DecodeJpegToDib(const BYTE* stream, std::size_t length, Dib& dib, int rowOrder, int width);
