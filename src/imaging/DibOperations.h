#pragma once
// Operations on a packed bitmap: the 40-byte header, its palette and the
// pixel rows in one block, as a BMP file holds them after its file header.
#include <span>

#include "imaging/Dib.h"
#include "platform/WinTypes.h"

// Palette entries the header announces: biClrUsed (its low 16 bits) when
// not 0, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
WORD DibNumColors(const BITMAPINFOHEADER& header);

// Bytes of that palette: DibNumColors × 4.
DWORD DibPaletteSize(const BITMAPINFOHEADER& header);

// The block past the header (biSize bytes) and the palette: the pixel rows.
// Empty when the block is shorter than either, or its biSize is smaller
// than a BITMAPINFOHEADER.
std::span<BYTE> DibBits(std::span<BYTE> packed);
std::span<const BYTE> DibBits(std::span<const BYTE> packed);
