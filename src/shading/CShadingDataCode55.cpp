/*
 * Passes the code-55 object itself to the shared shading-area routines for set-up and Get.
 */
#include "shading/CShadingDataCode55.h"

#include "shading/ShadingAreaFile.h"

CShadingDataCode55::CShadingDataCode55() = default;

void CShadingDataCode55::Init(CScannerInfo* scanner) { InitShadingArea(*this, scanner); }

BOOL CShadingDataCode55::GetShadingDataFile(const std::string& path) { return GetShadingAreaFile(*this, path); }
