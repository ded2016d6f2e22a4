/*
 * Turns the platform layer's owner grant into a BOOL call that refuses null or empty paths;
 * shortcuts never resolve.
 */
#include "foundation/ShellUtil.h"

#include "platform/FullAccess.h"

BOOL GrantFullAccess(const char* path, BOOL subtree) {
    if (!path || !*path) return FALSE;
    return GrantOwnerFullAccess(path, subtree != FALSE) ? TRUE : FALSE;
}

BOOL ResolveFolderShortcut(CWnd*, const char*, char*, int) { return FALSE; }

BOOL ResolveShortcut(CWnd*, const char*, char*, int) { return FALSE; }
