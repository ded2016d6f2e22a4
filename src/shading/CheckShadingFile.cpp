#include "shading/CheckShadingFile.h"

#include <filesystem>

#include "foundation/PathUtil.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

// The language text with the path in place of each "%s"; a translated text
// never reaches a printf-style formatter.
BOOL Refuse(UINT id, const std::string& path) {
    const std::string format = AppIni().LoadStringEX(id);
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            text += path;
            ++i;
        } else {
            text += format[i];
        }
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

}  // namespace

BOOL CheckShadingFile(const std::string& path) {
    if (path.empty() || !IsValidFullPath(path)) return Refuse(IDS_AFX_IDP_FILE_BAD_PATH, path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return Refuse(IDS_AFX_IDP_FILE_NOT_FOUND, path);
    // A folder is no file to read.
    if (!std::filesystem::is_regular_file(status)) return Refuse(IDS_AFX_IDP_FILE_BAD_PATH, path);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Refuse(IDS_AFX_IDP_FILE_NOT_FOUND, path);
    // Too short to hold shading data: refused as a path that cannot be used.
    if (size < kMinShadingFileBytes) return Refuse(IDS_AFX_IDP_FILE_BAD_PATH, path);
    return 1;
}
