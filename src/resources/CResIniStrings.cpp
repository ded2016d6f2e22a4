// The message string table: every translatable text resolved once at
// start-up, and the lookups by string id.
#include <algorithm>

#include "resources/CResIni.h"
#include "platform/Utf8Cut.h"

int CResIni::InitStringTable(const _res_def* table, int count, const StringResources* resources) {
    if (!table) return 0;
    std::vector<STRING_ENTRY> rows;
    rows.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        STRING_ENTRY row;
        row.id = table[i].id;
        row.text = ReadValue(table[i].section, table[i].key);
        // A missing key or an empty value keeps the built-in text.
        if (row.text.empty()) row.text = LoadResourceString(resources, row.id, RESINI_VALUE_MAX);
        rows.push_back(std::move(row));
    }
    m_pStringTable = std::move(rows);
    return 1;
}

std::string CResIni::LoadStringEX(UINT id, const StringResources* resources) const {
    for (const STRING_ENTRY& row : m_pStringTable)
        if (row.id == id) return row.text;
    return LoadResourceString(resources, id, MAX_PATH - 1);
}

void CResIni::GetString(UINT id, char* buffer, int size, const StringResources* resources) const {
    if (!buffer) return;
    for (const STRING_ENTRY& row : m_pStringTable) {
        if (row.id == id) {
            if (size > 0) Utf8CopyCut(buffer, static_cast<size_t>(size), row.text);
            return;
        }
    }
    LoadResourceString(resources, id, buffer, size);
}
