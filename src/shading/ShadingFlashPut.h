#pragma once
// Writing a shading image into the scanner's flash: the pieces of a write
// plan, checked whole before the first one is sent, and the put's frame of
// maintenance mode and reservation around them. Every family's Put and
// revision write-back goes through these, so no family can write a part of
// its area and then find that the rest does not fit.
#include <span>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

// Which flash write carries the pieces: the vendor write with a 24-bit
// address (WriteFlashData) or the 32-bit write (WriteFlashData32).
enum class ShadingFlashCommand { Write24, Write32 };

// One command of a write plan: `length` bytes from image offset `offset`
// to the area's address + `offset`.
struct ShadingWritePiece {
    DWORD offset;
    DWORD length;
};

// `length` bytes in pieces of 8192 from image offset `from` on; a
// remainder below 8192 bytes makes no piece.
std::vector<ShadingWritePiece> ShadingWriteChunks(DWORD length, DWORD from = 0);

// Sends the pieces in order and stops at the first that fails (the device
// layer has shown why and released the scanner). Before anything is sent
// the whole plan is checked: a piece outside `image`, or one whose flash
// range the command cannot address (past 16 MiB, or with address bits
// 24-30 set, for the 24-bit write; past 4 GiB for the 32-bit one), refuses
// the plan with a message and sends nothing. 1 when every piece was written.
BOOL WriteShadingPieces(const CScannerInfo& scanner, ShadingFlashCommand command, DWORD address,
                        std::span<const ShadingWritePiece> pieces, std::span<const BYTE> image);

// The put's writing steps: the plan checked (as above; nothing is sent when
// it cannot be carried), maintenance mode, the scanner reserved unless a
// reservation is already held (by the caller, or through `reservedFlag`
// when it is set), the pieces written, and a reservation taken here
// released again, on every path. `reservedFlag` (may be null) is set while
// this holds the reservation. 0 when the reservation was refused or a piece
// failed; 1 when every piece was written.
BOOL PutShadingImage(CScannerInfo& scanner, int* reservedFlag, ShadingFlashCommand command, DWORD address,
                     std::span<const ShadingWritePiece> pieces, std::span<const BYTE> image);
