#pragma once
// The page scan of the scanners that send each side as a JPEG stream (model
// codes 42, 43 and 47-53): both sides are scanned in colour, decoded, cut to
// the chart's width around the read offsets the scanner reports and turned
// into the 1-bit pages the other models deliver, so that the line searches
// of CUScanRead work on them unchanged.
//
// The reader's scanner and owner window are handed in beside it: they are
// the ones the reader was made with.
#include <cstddef>
#include <string>

#include "imaging/CUScanRead.h"
#include "imaging/Dib.h"
#include "platform/WinTypes.h"

class CScannerInfo;
class CWnd;

// Scans a page in a device session of its own and leaves two 1-bit pages of
// the cut width in the reader, as a 1-bit page scan does (both-sides flag 1).
// `frontOnly` 1: the front is cut around its centre (the back from column
// 0); 0: the back is. 1 done; 0 failed: a command failed (its message has
// been shown), or a page could not be measured (told here). A failure leaves
// no reservation behind.
int ScanPageJpeg(CUScanRead& scan, CScannerInfo& info, CWnd* owner, int frontOnly, int flatbed);

// Reads both sides' streams into the page buffers StartScan made (`bits` must
// be 24) and decodes them into the pages, of the size the scanner reports
// after the scan: the page's pixel count (the third word of the pixel size,
// not the window's pixels per line) by its lines. Back bytes of a scanner
// without a back page are dropped. 0, with the reason shown when no command
// failed, when a read fails, the size after the scan is one the window
// cannot have (refused as a failed read, as StartScan refuses one), a
// stream outgrows its page buffer, or a page cannot be decoded whole
// (DecodeJpegPage).
int ReadJpegPages(CUScanRead& scan, CScannerInfo& info, CWnd* owner, int bits, int both);

// Writes `height` into the baseline frame header (SOF0) of the stream, which
// the scanner writes before it knows how many lines will come. False, with
// the stream unchanged, when the stream is no JPEG stream or its segments
// reach the scan or the stream's end before a baseline frame header.
bool PatchJpegHeight(BYTE* stream, std::size_t length, WORD height);

// Decodes one side: `stream` (which may lie in the page's own store) is given
// the line count `lines`, decoded and replaces `page` (the buffer the scan
// made, of whatever width) by a 24-bit page of `pixels` × `lines` with rows
// in scan order. 0, with the reason in `error` when given and the page
// unchanged, when that page would need more bytes than the buffer holds,
// the stream has no baseline frame of `pixels` pixels, does not end with its
// end-of-image marker (it was cut short; fill bytes 0x00 or 0xFF after the
// marker are the scanner's padding and taken), does not decode to colour or
// fails to decode.
int DecodeJpegPage(BYTE* stream, std::size_t length, DWORD pixels, DWORD lines, Dib& page,
                   std::string* error = nullptr);
