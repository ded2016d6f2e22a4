#pragma once
// Shell services: the full-access grant and folder shortcuts.
#include "platform/WinTypes.h"

class CWnd;

// Grants every user of the machine full access to the path (with `subtree`,
// also to everything below it). Bounded: nothing outside runs, nothing waits.
// TRUE when the path itself was granted.
BOOL GrantFullAccess(const char* path, BOOL subtree);

// Folder shortcuts of the network neighbourhood do not exist here: FALSE,
// with the buffer untouched.
BOOL ResolveFolderShortcut(CWnd* owner, const char* folder, char* target, int size);
// Shell shortcut files do not exist here: FALSE, with the buffer untouched.
BOOL ResolveShortcut(CWnd* owner, const char* shortcut, char* target, int size);
