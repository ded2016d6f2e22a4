/*
 * Passes the code-54 object itself to the shared shading-area routines for set-up and Get.
 */
#include "shading/CShadingDataCode54.h"

#include "shading/ShadingAreaFile.h"

CShadingDataCode54::CShadingDataCode54() = default;

void CShadingDataCode54::Init(CScannerInfo* scanner) { InitShadingArea(*this, scanner); }

BOOL CShadingDataCode54::GetShadingDataFile(const std::string& path) { return GetShadingAreaFile(*this, path); }
