// The code-40 family's writes into the scanner: the dialog's Put and the
// revision's write-back of the user half.
#include "shading/CShadingDataCode40.h"
#include "shading/ShadingFlashPut.h"

BOOL CShadingDataCode40::PutShadingDataFile(const std::string& path) {
    if (!m_pScanner) return 0;
    if (!AllocBuffers()) return 0;
    BOOL loaded = 0;
    if (m_bRawData)
        loaded = LoadRawCsv(path, 1);
    else if (IsLayout45())
        loaded = LoadCsv45(path, 1) && PackImage45();
    else
        loaded = LoadCsv(path, 1) && PackImage();
    BOOL written = 0;
    if (loaded) {
        const ShadingWritePiece whole[] = {{0, ImageSize()}};
        written = PutShadingImage(*m_pScanner, nullptr, ShadingFlashCommand::Write24, m_dwFlashAddress, whole, m_image);
    }
    FreeBuffers();
    return written;
}

BOOL CShadingDataCode40::WriteShadingImage() {
    if (!m_pScanner || m_image.size() != ImageSize()) return 0;
    // The user half of the layout: codes 45, 46 keep theirs in the upper
    // 0x60000 bytes, as their factory half is copied there.
    const DWORD half = ImageSize() / 2;
    const ShadingWritePiece userHalf[] = {{half, half}};
    m_pScanner->EnterMaintenanceMode();
    return WriteShadingPieces(*m_pScanner, ShadingFlashCommand::Write24, m_dwFlashAddress, userHalf, m_image);
}
