#pragma once
// The scanner's flash ROM and shading planes. Every function sends TEST
// UNIT READY first (its status ignored) and reports a failure through
// ReportCommandResult; 1 done, 0 failed. `buffer` holds `length` bytes;
// a read that brings fewer is a failed transfer (reported as 0x104; the
// 32-bit read ends the device session first, as for any failure).
//
// Ranges are checked before anything is sent: a block that would run past
// the end of the addressed space (16 MiB for the 24-bit commands, 4 GiB for
// the 32-bit ones) is refused as a request the wire cannot carry (status
// 0x104, reported) instead of wrapping round to the start of the flash.
#include "platform/WinTypes.h"

// Vendor read 0x96 / write 0xA9: the 24-bit flash address in CDB bytes 3-5.
// Bit 31 of `address` is not sent (the 57-61 shading area's default address
// 0x80820000 reaches the flash as 0x820000); an address with any of bits
// 24-30 set is refused like a block past 16 MiB, never sent masked to
// another part of the flash.
int ReadFlashData(BYTE host, BYTE target, DWORD address, DWORD length, BYTE* buffer);
int WriteFlashData(BYTE host, BYTE target, DWORD address, DWORD length, const BYTE* buffer);

// Operation codes 0xF0 / 0xF1: the 32-bit address in CDB bytes 3-6, the
// length in bytes 7-9. A failure ends the device session before it is
// reported.
int ReadFlashData32(BYTE host, BYTE target, DWORD address, DWORD length, BYTE* buffer);
int WriteFlashData32(BYTE host, BYTE target, DWORD address, DWORD length, const BYTE* buffer);

// Shading-plane sizes: four planes of 5184 pixels (600 dpi) or 2592.
constexpr DWORD SHADING_PLANE_LENGTH_600 = 0x5100;
constexpr DWORD SHADING_PLANE_LENGTH_300 = 0x2880;

// Vendor read 0xBE: one side's shading plane (side 0 front, else back); a
// non-zero resolution flag selects 600 dpi. `buffer` holds
// SHADING_PLANE_LENGTH_600 or SHADING_PLANE_LENGTH_300 bytes accordingly.
int ReadShadingPlane(BYTE host, BYTE target, BYTE* buffer, BYTE resolution, BYTE side);
