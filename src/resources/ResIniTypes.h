#pragma once
// The records of the language-file model: text-table rows, parsed lines and
// the parsed forms of control, list-column and message entries.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

// One row of a text table: a control, command or string id and where its
// text lies in the language file. Dialog tables start with the rows ID_TITLE
// and ID_FONT (id 0). Tables are constant data of their owners.
struct _res_def {
    UINT id;
    const char* section;
    const char* key;
};

// Line kinds of a parsed language file.
constexpr BYTE INI_TYPE_SECTION = 1;
constexpr BYTE INI_TYPE_KEY = 2;
constexpr BYTE INI_TYPE_OTHER = 3;  // comment, blank line, text without "="

// One line of a parsed language file, in file order. Its text (escapes
// replaced; for a section header the name alone) lies in the parsed file's
// text buffer at [offset, offset + length).
struct INI_ENTRY {
    BYTE type = INI_TYPE_OTHER;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t keyLength = 0;    // key lines: the key, trailing blanks trimmed
    std::uint32_t valueOffset = 0;  // key lines: where the value starts, from offset
};

// The split form of one key line. It owns copies of its key and value, so
// it frees them itself when it goes out of scope: no free routine needed.
struct INI_KEYVALUE {
    std::string key;
    std::string value;
};

// One row of the message string table and of the tool-tip table.
struct STRING_ENTRY {
    UINT id = 0;
    std::string text;  // at most RESINI_VALUE_MAX bytes
};

// A parsed control or dialog entry: text, x, y, cx, cy in dialog units.
struct _wnd_info {
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    std::string text;
};

// A parsed list-column entry: title and width in pixels.
struct _column_info {
    int width = 0;
    std::string text;
};

// Every value that leaves the language file for a caller passes through a
// buffer of this size, so at most RESINI_VALUE_MAX bytes of it are used.
constexpr int RESINI_BUFFER_SIZE = 518;
constexpr int RESINI_VALUE_MAX = RESINI_BUFFER_SIZE - 1;

// A keyboard accelerator: flags (FVIRTKEY, FSHIFT, FCONTROL, FALT), the key
// (virtual-key code in the low byte, shift state in the high byte) and the
// command id.
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};
