#pragma once
// The program's built-in English string table (language 1033) and the
// message table that maps each string id to its key in the language file.
#include <span>
#include <string>

#include "platform/WinTypes.h"
#include "resources/ResIniTypes.h"

// One built-in string: its id, its key in the "Message" section (null for
// the framework's own texts, which are never translated) and its text.
struct STRING_RESOURCE {
    UINT id;
    const char* key;
    const char* text;
};

// A set of string resources: the fallback texts of a message string table.
// The rows are sorted by id.
class StringResources {
public:
    explicit constexpr StringResources(std::span<const STRING_RESOURCE> rows) : m_rows(rows) {}
    // The text of the id, or null when the set has none.
    const char* Find(UINT id) const;
    std::span<const STRING_RESOURCE> Rows() const { return m_rows; }

private:
    std::span<const STRING_RESOURCE> m_rows;
};

// The program's own string resources.
const StringResources& BuiltInStrings();

// Copies the text of the id, cut to size - 1 bytes (never inside a UTF-8
// character) and terminated, into the buffer; null resources mean the
// program's own. Returns the bytes copied, 0 when there is no such text or
// no room.
int LoadResourceString(const StringResources* resources, UINT id, char* buffer, int size);
// The same, returning at most maxBytes bytes of the text.
std::string LoadResourceString(const StringResources* resources, UINT id, size_t maxBytes);

// The message table: one row per translatable string, section "Message",
// the string id's own name as key. Handed to CResIni::SetIniFile at start-up.
extern const std::span<const _res_def> MessageTable;
constexpr int MESSAGE_TABLE_COUNT = 724;
