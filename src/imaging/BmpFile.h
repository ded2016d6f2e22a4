#pragma once
// Bitmaps as BMP files: the 14-byte file header ("BM", file size, pixel
// offset), the 40-byte info header, the palette and the rows, as every
// viewer reads them. Pages are written as they are held; a file is checked
// against its own length before anything of it is taken.
#include <optional>
#include <span>
#include <string>

#include "imaging/Dib.h"
#include "platform/WinTypes.h"

constexpr DWORD kBmpFileHeaderSize = 14;

// The file's bytes ahead of the pixel rows: file header, info header, palette.
std::string BmpFileHeaders(const Dib& dib);

// Writes the bitmap to `path`, replacing a file there (never through a
// symbolic link at that name). False, with the reason in `error` when given,
// when the file cannot be created or written; an empty bitmap is refused.
bool SaveDibAsBmp(const std::string& path, const Dib& dib, std::string* error = nullptr);

// The bitmap of a whole BMP file: uncompressed, bottom-up, 1, 4, 8 or 24
// bits. None, with the reason in `error` when given, when the headers
// disagree with each other or with the file's length.
std::optional<Dib> ParseBmp(std::span<const BYTE> file, std::string* error = nullptr);

// Reads and parses the file at `path`.
std::optional<Dib> LoadBmpFile(const std::string& path, std::string* error = nullptr);
