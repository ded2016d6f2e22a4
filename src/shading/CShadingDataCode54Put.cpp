// The code-54 family's Put: the whole area in one write.
#include "shading/CShadingDataCode54.h"
#include "shading/ShadingAreaFile.h"

BOOL CShadingDataCode54::PutShadingDataFile(const std::string& path) { return PutShadingAreaFile(*this, path); }
