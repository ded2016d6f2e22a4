#include "shading/ShadingFlashPut.h"

#include <cstdint>
#include <cstdio>

#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/FlashCommands.h"

namespace {

constexpr DWORD kChunkSize = 8192;
constexpr std::uint64_t kSpace24 = std::uint64_t{1} << 24;
constexpr std::uint64_t kSpace32 = std::uint64_t{1} << 32;
// Address bits the 24-bit write never carries; bit 31 alone names the
// same flash through the processor's upper window.
constexpr DWORD kUncarriedBits24 = 0x7F000000;
constexpr DWORD kAddress24Mask = 0xFFFFFF;

// Whether the command can carry the piece to the flash it names, without
// the address wrapping round to another area.
bool Addressable(ShadingFlashCommand command, DWORD address, const ShadingWritePiece& piece) {
    const std::uint64_t end = std::uint64_t{piece.offset} + piece.length;
    if (command == ShadingFlashCommand::Write32) return std::uint64_t{address} + end <= kSpace32;
    if ((address & kUncarriedBits24) != 0) return false;
    return std::uint64_t{address & kAddress24Mask} + end <= kSpace24;
}

bool PlanFits(ShadingFlashCommand command, DWORD address, std::span<const ShadingWritePiece> pieces,
              std::span<const BYTE> image) {
    for (const ShadingWritePiece& piece : pieces) {
        if (std::uint64_t{piece.offset} + piece.length > image.size()) return false;
        if (!Addressable(command, address, piece)) return false;
    }
    return true;
}

int RefusePlan(DWORD address, std::span<const ShadingWritePiece> pieces) {
    std::uint64_t end = 0;
    for (const ShadingWritePiece& piece : pieces)
        if (std::uint64_t{piece.offset} + piece.length > end) end = std::uint64_t{piece.offset} + piece.length;
    char text[200];
    std::snprintf(text, sizeof(text),
                  "The shading data (0x%llX bytes) cannot be written at flash address 0x%08X: the write command "
                  "cannot reach that range. Nothing was written.",
                  static_cast<unsigned long long>(end), static_cast<unsigned>(address));
    return RefuseUnwritableValue(text);
}

}  // namespace

std::vector<ShadingWritePiece> ShadingWriteChunks(DWORD length, DWORD from) {
    std::vector<ShadingWritePiece> chunks;
    for (DWORD k = 0; k < length / kChunkSize; ++k) chunks.push_back({from + k * kChunkSize, kChunkSize});
    return chunks;
}

BOOL WriteShadingPieces(const CScannerInfo& scanner, ShadingFlashCommand command, DWORD address,
                        std::span<const ShadingWritePiece> pieces, std::span<const BYTE> image) {
    if (!PlanFits(command, address, pieces, image)) return RefusePlan(address, pieces);
    for (const ShadingWritePiece& piece : pieces) {
        const BYTE* data = image.data() + piece.offset;
        const int written =
            command == ShadingFlashCommand::Write32
                ? WriteFlashData32(scanner.hostAdapterId, scanner.targetId, address + piece.offset, piece.length, data)
                : WriteFlashData(scanner.hostAdapterId, scanner.targetId, address + piece.offset, piece.length, data);
        if (written != 1) return 0;
    }
    return 1;
}

BOOL PutShadingImage(CScannerInfo& scanner, int* reservedFlag, ShadingFlashCommand command, DWORD address,
                     std::span<const ShadingWritePiece> pieces, std::span<const BYTE> image) {
    if (!PlanFits(command, address, pieces, image)) return RefusePlan(address, pieces);
    scanner.EnterMaintenanceMode();
    // The flash is written only with the scanner reserved, on every model,
    // so that no other program's commands come between its pieces. A
    // reservation the caller holds stays with the caller; one taken here is
    // given back whatever the writes do.
    const bool held = ScannerReserved == 1 || (reservedFlag != nullptr && *reservedFlag != 0);
    if (!held) {
        if (!ReserveScanner(&scanner)) return 0;
        if (reservedFlag != nullptr) *reservedFlag = 1;
    }
    struct Release {
        CScannerInfo& scanner;
        int* flag;
        bool taken;
        ~Release() {
            if (!taken) return;
            ReleaseScanner(scanner.hostAdapterId, scanner.targetId);
            if (flag != nullptr) *flag = 0;
        }
    } release{scanner, reservedFlag, !held};
    return WriteShadingPieces(scanner, command, address, pieces, image);
}
