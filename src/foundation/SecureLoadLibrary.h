#pragma once
// Loading of run-time libraries from fixed folders only.
#include "platform/DynamicLibrary.h"

// The folders MySecureLoadLibrary may take a library from.
constexpr int LOAD_NOSECURE = 0;   // the platform's library folders, with a debug notice
constexpr int LOAD_MODULEDIR = 1;  // the folder of the given module's file
constexpr int LOAD_SYSTEMDIR = 2;  // the system's library folders

// Loads the library `fileName` (a bare file name) from the folder the flag
// chooses, and only when the file exists there; null otherwise, and for a
// name holding a folder separator. `module` is used only with
// LOAD_MODULEDIR (null: the program itself). Nothing ever searches the
// current folder or the environment's library path.
HMODULE MySecureLoadLibrary(const char* fileName, int flag, HMODULE module = nullptr);
