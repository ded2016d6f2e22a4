#pragma once
// The private profile functions the program reads and writes its INI files
// with (Dorvik.ini, ErrLogFolder.ini, ...), with the Windows semantics those
// files rely on (see ProfileFile.h for the reading rules).
#include "platform/WinTypes.h"

// The value of [section] key as a text, or the default (NULL = ""; its
// trailing blanks dropped) when the file, section or key is missing; a file
// name that is not a full path names no file. At most
// size - 1 bytes are copied and the text is always terminated; returns the
// number of bytes copied. A null section or key gives the empty text.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);

// The value of [section] key as an integer (see ParseProfileInt); the default
// when the file, section or key is missing or the value is empty. Negative
// values come back as their two's complement, as callers store the result in
// a signed integer.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Sets [section] key=value, keeping every other line of the file as it was
// (comments and blank lines included). An existing key's line is replaced; a
// new key goes after the last key of its section; a new section is added at
// the end of the file, which is created when missing. A null value removes the
// key; a null key removes the whole section. The file is replaced atomically.
// FALSE, and the file unchanged, when the file cannot be written or its name
// is not a full path (a bare name never means the current folder), or when a
// name or value would not read back as written (a line break in any of them,
// '=' in a key, ']' in a section name, a key starting with '[' or ';').
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
