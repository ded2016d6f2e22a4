// The newest families' writes into the scanner, by the 32-bit flash write:
// the dialog's Put of both layouts and the revision's write-back of the
// user part.
#include <cstdint>
#include <cstdio>

#include "platform/ui/MessageService.h"
#include "shading/CShadingDataCode62.h"
#include "shading/ShadingFlashPut.h"

namespace {

using C = CShadingDataCode62;

// The four planes of a layout in image order, each one write.
struct PlanePieces {
    ShadingWritePiece pieces[4];
};
PlanePieces PiecesOf(C::Layout layout) {
    PlanePieces plan{};
    const DWORD size = C::LayoutImageSize(layout);
    for (int plane = 0; plane < 4; ++plane) {
        const DWORD from = C::PlaneOffset(layout, plane);
        const DWORD to = plane < 3 ? C::PlaneOffset(layout, plane + 1) : size;
        plan.pieces[plane] = {from, to - from};
    }
    return plan;
}

// Whether the area the scanner reports can take the layout; when not,
// says so. Writing the layout into a smaller area would overwrite what
// follows it in the flash.
bool AreaTakesLayout(const CScannerInfo& scanner, DWORD layoutSize) {
    const std::uint64_t area =
        std::uint64_t{scanner.memoryMap[C::kMapFactorySize]} + scanner.memoryMap[C::kMapUserSize];
    if (area >= layoutSize) return true;
    char text[240];
    std::snprintf(text, sizeof(text),
                  "The scanner reports a shading area of 0x%llX bytes; the shading data of this model needs 0x%X "
                  "bytes. Nothing was written.",
                  static_cast<unsigned long long>(area), static_cast<unsigned>(layoutSize));
    AfxMessageBox(text, MB_OK);
    return false;
}

}  // namespace

BOOL CShadingDataCode62::PutShadingDataFile(const std::string& path) {
    if (!m_pScanner || !AreaTakesLayout(*m_pScanner, kImageSize)) return 0;
    if (!AllocBuffers()) return 0;
    BOOL written = 0;
    if (m_bRawData ? LoadRawCsv(path, 1) : (LoadCsv(path, 1) && PackImage())) {
        const PlanePieces plan = PiecesOf(Layout::Codes62to83);
        written = PutShadingImage(*m_pScanner, &m_bReserved, ShadingFlashCommand::Write32, m_dwFlashAddress,
                                  plan.pieces, m_image);
    }
    FreeBuffers();
    return written;
}

BOOL CShadingDataCode62::PutShadingDataFile84(const std::string& path) {
    if (!m_pScanner || !AreaTakesLayout(*m_pScanner, kImageSize84)) return 0;
    if (!AllocBuffers84()) return 0;
    BOOL written = 0;
    if (m_bRawData ? LoadRawCsv84(path, 1) : (LoadCsv84(path, 1) && PackImage84())) {
        const PlanePieces plan = PiecesOf(Layout::Codes84to85);
        written = PutShadingImage(*m_pScanner, &m_bReserved, ShadingFlashCommand::Write32, m_dwFlashAddress,
                                  plan.pieces, m_image);
    }
    FreeBuffers();
    return written;
}

BOOL CShadingDataCode62::WriteShadingImage() {
    if (!m_pScanner || m_image.size() < kImageSize) return 0;
    // The user part goes where the Get reads it and the Put writes it: the
    // area's address + 0xC0000. The memory map's user address is no guide
    // on these models, which report their area's address in its place, so
    // the factory part would be overwritten.
    const DWORD user300 = PlaneOffset(Layout::Codes62to83, 2);
    const DWORD user600 = PlaneOffset(Layout::Codes62to83, 3);
    // The 600-dpi plane only after the 300-dpi one was written.
    const ShadingWritePiece planes[] = {{user300, user600 - user300}, {user600, kImageSize - user600}};
    m_pScanner->EnterMaintenanceMode();
    return WriteShadingPieces(*m_pScanner, ShadingFlashCommand::Write32, m_dwFlashAddress, planes, m_image);
}
