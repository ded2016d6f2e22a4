// The code-57 family's Put: the four regions, each in one write.
#include "shading/CShadingDataCode57.h"
#include "shading/ShadingFlashPut.h"

BOOL CShadingDataCode57::PutShadingDataFile(const std::string& path) {
    if (!m_pScanner) return 0;
    if (!AllocBuffers()) return 0;
    BOOL written = 0;
    if (m_bRawData ? LoadRawCsv(path, 1) : (LoadCsv(path, 1) && PackImage())) {
        // The default address 0x80820000 reaches the flash by its low 24 bits.
        static constexpr ShadingWritePiece kRegions[] = {{kRegionOffsets[REGION_A1], kRegionASize},
                                                         {kRegionOffsets[REGION_B1], kRegionBSize},
                                                         {kRegionOffsets[REGION_A2], kRegionASize},
                                                         {kRegionOffsets[REGION_B2], kRegionBSize}};
        written = PutShadingImage(*m_pScanner, &m_bReserved, ShadingFlashCommand::Write24, m_dwFlashAddress,
                                  kRegions, m_image);
    }
    FreeBuffers();
    return written;
}
