#pragma once
// Shell services: the full-access grant and folder shortcuts.
#include "platform/WinTypes.h"

class CWnd;

// Grants the path's owner full access to it (with `subtree`, also to
// everything below it); others are given nothing. Bounded: nothing outside
// runs, nothing waits. TRUE when the path itself was granted.
BOOL GrantFullAccess(const char* path, BOOL subtree);

// Folder shortcuts of the network neighbourhood do not exist here: FALSE,
// with the buffer untouched.
BOOL ResolveFolderShortcut(CWnd* owner, const char* folder, char* target, int size);
// Shell shortcut files do not exist here: FALSE, with the buffer untouched.
BOOL ResolveShortcut(CWnd* owner, const char* shortcut, char* target, int size);
