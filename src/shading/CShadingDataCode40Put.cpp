// The code-40 family's writes into the scanner: the dialog's Put and the
// revision's write-back of the user half.
#include "platform/ui/MessageService.h"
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
    if (!m_pScanner) return 0;
    if (IsLayout45()) {
        // The revision's pack lays out the user half of codes 40, 41 only;
        // written here it would put that layout over the 45/46 area.
        AfxMessageBox("The revised shading data of this model cannot be written: its shading area has a layout "
                      "the revision does not make. Nothing was written.",
                      MB_OK);
        return 0;
    }
    if (m_image.size() != kImageSize40) return 0;
    const ShadingWritePiece userHalf[] = {{kImageSize40 / 2, kImageSize40 / 2}};
    m_pScanner->EnterMaintenanceMode();
    return WriteShadingPieces(*m_pScanner, ShadingFlashCommand::Write24, m_dwFlashAddress, userHalf, m_image);
}
