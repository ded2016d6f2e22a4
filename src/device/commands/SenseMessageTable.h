#pragma once
// The sense-message tables: which message string a sense triple shows. Three
// tables exist; the model group of SenseTableModelCode chooses one.
#include <span>

#include "platform/WinTypes.h"

struct SenseMessageRow {
    DWORD key;      // sense key << 16 | ASC << 8 | ASCQ
    WORD stringId;  // 0 ends the table
};

constexpr DWORD SenseKeyOf(BYTE senseKey, BYTE asc, BYTE ascq) {
    return (DWORD{senseKey} << 16) | (DWORD{asc} << 8) | ascq;
}

// The table for a model code, ended by a row whose string id is 0:
// the multifeed table, the paper-jam table or the general table.
std::span<const SenseMessageRow> SenseMessageTableFor(int modelCode);

// The string id of the first row with the key, or 0.
WORD FindSenseMessage(std::span<const SenseMessageRow> table, DWORD key);
