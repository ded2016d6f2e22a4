// The code-42 family's writes into the scanner, all in chunks of 8192
// bytes: the dialog's Put of both layouts and the revision's write-back.
#include "shading/CShadingDataCode42.h"
#include "shading/ShadingFlashPut.h"

BOOL CShadingDataCode42::PutShadingDataFile(const std::string& path) {
    if (!m_pScanner) return 0;
    if (!AllocBuffers()) return 0;
    BOOL written = 0;
    if (m_bRawData ? LoadRawCsv(path, 1) : (LoadCsv(path, 1) && PackImage()))
        written = PutShadingImage(*m_pScanner, nullptr, ShadingFlashCommand::Write24, m_dwFlashAddress,
                                  ShadingWriteChunks(kImageSize), m_image);
    FreeBuffers();
    return written;
}

BOOL CShadingDataCode42::PutShadingDataFile47(const std::string& path) {
    if (!m_pScanner) return 0;
    if (!AllocBuffers47()) return 0;
    BOOL written = 0;
    if (m_bRawData ? LoadRawCsv47(path, 1) : (LoadCsv47(path, 1) && PackImage47()))
        written = PutShadingImage(*m_pScanner, nullptr, ShadingFlashCommand::Write24, m_dwFlashAddress,
                                  ShadingWriteChunks(kImageSize47), m_image);
    FreeBuffers47();
    return written;
}

BOOL CShadingDataCode42::WriteShadingImage() {
    if (!m_pScanner || m_image.size() != kImageSize) return 0;
    m_pScanner->EnterMaintenanceMode();
    // The chunks of the user half, placed from the area's address, so that
    // the plan's check sees the whole range (no sum that wraps first).
    return WriteShadingPieces(*m_pScanner, ShadingFlashCommand::Write24, m_dwFlashAddress,
                              ShadingWriteChunks(kUserHalf, kUserHalf), m_image);
}
