// The code-55 family's Put: the whole area in one write.
#include "shading/CShadingDataCode55.h"
#include "shading/ShadingFlashPut.h"

BOOL CShadingDataCode55::PutShadingDataFile(std::string path) {
    if (!m_pScanner) return 0;
    if (!AllocBuffers()) return 0;
    BOOL written = 0;
    if (m_bRawData ? LoadRawCsv(path, 1) : (LoadCsv(path, 1) && PackImage())) {
        static constexpr ShadingWritePiece kWhole[] = {{0, kImageSize}};
        written =
            PutShadingImage(*m_pScanner, nullptr, ShadingFlashCommand::Write24, m_dwFlashAddress, kWhole, m_image);
    }
    FreeBuffers();
    return written;
}
