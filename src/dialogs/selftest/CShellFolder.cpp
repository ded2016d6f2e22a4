/*
 * Runs the folder picker and follows a chosen folder shortcut to its target, writing the caller's
 * path only after a folder has been chosen.
 */
#include "dialogs/selftest/CShellFolder.h"

#include "foundation/ShellUtil.h"
#include "platform/ui/MessageService.h"

bool CShellFolder::BrowseForFolder(std::string& path) {
    std::string chosen;
    if (!GetMessageService().ChooseFolder(GetAppTitle(), path, chosen) || chosen.empty()) return false;
    char target[260] = {};
    if (ResolveFolderShortcut(m_pOwner, chosen.c_str(), target, static_cast<int>(sizeof target)) && target[0])
        chosen = target;
    path = chosen;
    return true;
}
