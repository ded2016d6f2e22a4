#pragma once
// The folder browser of the carriage drive test: the desktop's folder
// picker over the owner window, file-system folders only, with the given
// folder preselected.
#include <string>

class CWnd;

class CShellFolder {
public:
    explicit CShellFolder(CWnd* owner) : m_pOwner(owner) {}

    // Shows the browser with `path` preselected; true, with `path` the
    // chosen folder (a folder shortcut resolved to its target), or false,
    // with `path` unchanged, when the user cancels.
    bool BrowseForFolder(std::string& path);

private:
    CWnd* m_pOwner;
};
