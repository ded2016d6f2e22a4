#include "dialogs/selftest/TestRunEnd.h"

#include <cstdio>

#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {
constexpr BYTE kEndCancelled = 0x0A;
// The code of the tables' closing row.
constexpr BYTE kClosingRowCode = 0xFF;
}  // namespace

TestRunEnd ClassifyTestRunEnd(BYTE code, const ErrorTableRow& row) {
    if (code == kEndCancelled) return TestRunEnd::Cancelled;
    if (row.code != code || code == kClosingRowCode) return TestRunEnd::Unknown;
    return row.codeText[0] != '\0' ? TestRunEnd::ErrorRow : TestRunEnd::None;
}

std::string UnknownTestEndText(BYTE code) {
    // The language text is no printf format: only its one "%02X" is filled.
    const std::string format = AppIni().LoadStringEX(IDS_TEST_END_CODE);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", code);
    std::string text = format;
    const size_t at = text.find("%02X");
    if (at != std::string::npos) text.replace(at, 4, hex);
    return text;
}
