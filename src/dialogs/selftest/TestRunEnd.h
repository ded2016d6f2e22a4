#pragma once
// What an idle scanner's end code says about a test run, read the same way
// by every test dialog that watches a run (feed and aging, start/stop,
// wireless): the error-table row of the code decides. A code no table holds
// is told apart: the feed and aging test ends on it as on an error, while
// the start/stop and wireless watches take it as a row without an error.
#include <string>

#include "device/model/ErrorCodeTables.h"
#include "platform/WinTypes.h"

enum class TestRunEnd {
    None,       // a row that reports no error: no end by itself
    Cancelled,  // 0x0A: stopped at the scanner's panel
    ErrorRow,   // a row with a code text: its message and remedy say why
    Unknown,    // no row of the table holds the code: the closing row answers, with blank texts
};

// `row` is the table's answer for `code` (CScannerStatus::FindErrorEntry).
TestRunEnd ClassifyTestRunEnd(BYTE code, const ErrorTableRow& row);

// The text of a run ended by a code no table holds: the code is all there
// is to say.
std::string UnknownTestEndText(BYTE code);
