#include "foundation/WorkFolder.h"

#include "foundation/ShellUtil.h"
#include "platform/FileSystem.h"

namespace {

// The one place that names the work-folder root.
const std::string kWorkFolderRoot = "/tmp";
std::string g_rootOverride;

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A candidate is taken when it is a folder this process can write to, or
// when it can be made.
bool Usable(const std::string& path) {
    if (IsWritableFolder(path)) return true;
    if (PathExists(path)) return false;  // a file in the way, or a folder not ours
    return CreateFolder(path) && IsWritableFolder(path);
}

}  // namespace

const std::string& WorkFolderRoot() { return g_rootOverride.empty() ? kWorkFolderRoot : g_rootOverride; }

void SetWorkFolderRootForTesting(const std::string& root) { g_rootOverride = root; }

BOOL GetWorkFolder(std::string& folder, const char* name) {
    const std::string leaf = (name && *name) ? name : "ScanInfo";
    const std::string root = WorkFolderRoot();
    if (!PathExists(root)) CreateFolder(root);

    std::string chosen;
    for (const std::string& base :
         {root, GetUserTempFolder(), GetUserDocumentsFolder(), GetCurrentFolder()}) {
        if (base.empty()) continue;
        const std::string candidate = Join(base, leaf);
        if (Usable(candidate)) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.empty()) return FALSE;
    folder = chosen;
    GrantFullAccess(folder.c_str(), FALSE);
    return TRUE;
}
