// The code-55 family's Put: the whole area in one write.
#include "shading/CShadingDataCode55.h"
#include "shading/ShadingAreaFile.h"

BOOL CShadingDataCode55::PutShadingDataFile(const std::string& path) { return PutShadingAreaFile(*this, path); }
