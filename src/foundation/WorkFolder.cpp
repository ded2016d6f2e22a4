#include "foundation/WorkFolder.h"

#include "foundation/ShellUtil.h"
#include "platform/FileSystem.h"

namespace {

std::string g_rootOverride;

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A candidate is taken when it is a folder of this process's user that it
// can write to, or when it can be made. A symbolic link or another user's
// folder is passed over: it may have been planted in the shared root to have
// its target granted to everyone. Making the folder never follows a link
// nor replaces what is in the way.
bool Usable(const std::string& path) {
    return IsOwnWritableFolder(path) || (CreateFolder(path) && IsOwnWritableFolder(path));
}

}  // namespace

std::string WorkFolderRoot() { return g_rootOverride.empty() ? GetUserDocumentsFolder() : g_rootOverride; }

void SetWorkFolderRootForTesting(const std::string& root) { g_rootOverride = root; }

BOOL GetWorkFolder(std::string& folder, const char* name) {
    const std::string leaf = (name && *name) ? name : "ScanInfo";
    const std::string root = WorkFolderRoot();
    if (!PathExists(root)) CreateFolder(root);

    // Each base is looked up only when the ones before it failed: the
    // documents folder is made when it is looked up.
    std::string (*const bases[])() = {[] { return WorkFolderRoot(); }, GetUserTempFolder, GetUserDocumentsFolder,
                                      GetCurrentFolder};
    std::string chosen;
    for (const auto baseOf : bases) {
        const std::string base = baseOf();
        // A base every user may write to is shared: what is made in it
        // can be made first, replaced or linked by anyone.
        if (base.empty() || IsWritableByOthers(base)) continue;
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
