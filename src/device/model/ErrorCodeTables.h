#pragma once
// The error-code tables: the scanner's error code (first status byte), the
// network error code and the flatbed option unit's error code turned into a
// short code text ("U11", "F40", "C00") and the string ids of the message
// and of the remedy. Each table ends with a row of code 0xFF, which is also
// the answer for a code the table does not hold.
#include <span>
#include <string_view>

#include "platform/WinTypes.h"

struct ErrorTableRow {
    BYTE code;
    char codeText[4];  // up to three characters; empty for the no-error rows
    UINT messageId;
    UINT remedyId;
};

enum class ErrorTableKind {
    Default,  // every model not listed below
    Group2,   // codes 7-10, 21, 23, 25-29, 32 and the OEM models of OemNameListB
    Group3,   // codes 37, 38
    Group4,   // codes 33, 34
    Network,  // the network error code
    Flatbed,  // the flatbed option unit's error code
};

// The rows of a table, its end row last.
std::span<const ErrorTableRow> GetErrorTable(ErrorTableKind kind);

// The table of a model's error codes: codes 33 and 34; then codes 7-10, 21,
// 23, 25-29, 32; then 37 and 38; then a product name on OemNameListB; else
// the default table.
ErrorTableKind ErrorTableForModel(BYTE modelCode, std::string_view productName);

// The row of `code`: the first row with that code, or the end row.
const ErrorTableRow& FindErrorRow(std::span<const ErrorTableRow> table, BYTE code);
