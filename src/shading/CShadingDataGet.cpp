// The default family's part of the shading data dialog's Get.
#include "shading/CShadingData.h"
#include "shading/ShadingObjectKind.h"

BOOL CShadingData::GetShadingDataFile(const std::string& path) {
    if (!m_pScanner) return 0;
    m_image.fill(0);
    m_pScanner->EnterMaintenanceMode();  // the read follows whatever it answers
    if (!ReadWholeArea()) return 0;
    if (m_bRawData) return SaveRawCsv(path, 1);

    if (!AllocBuffers()) return 0;
    const BOOL unpacked = UsesPackedShadingEncoding(m_pScanner->modelCode) ? UnpackImagePacked10() : UnpackImageBE32();
    const BOOL saved = unpacked ? SaveCsv(path, 1) : 0;
    FreeBuffers();
    return saved;
}
