/*
 * Turns an error code into a row of code text, message id and remedy id. ErrorTableForModel picks
 * a table kind from the model code and product name, GetErrorTable hands out that table, and
 * FindErrorRow searches it. BuildDefaultTable gives the base list; three model groups get edited
 * copies of it through DeriveTable, while the network and flatbed tables are written out in full.
 * The same code value can mean different things in different tables, so a code has to be looked up
 * in the table of the source it came from.
 */
#include "device/model/ErrorCodeTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"

namespace {

constexpr BYTE END_CODE = 0xFF;

// Message and remedy ids the tables share.
constexpr UINT MSG_NO_ERROR = 5073;       // "Scanner has no error."
constexpr UINT BLANK = 5114;              // " "
constexpr UINT MSG_JAM = 5120;            // "A paper jam has occurred."
constexpr UINT DEAL_JAM = 5121;           // open the door, remove the documents, ...
constexpr UINT MSG_DOOR_OPEN = 5021;      // "Scanner Door is open!"
constexpr UINT DEAL_DOOR_OPEN = 5004;     // "Please close the door."
constexpr UINT MSG_SYSTEM_ERROR = 5031;   // "System error occurred!"
constexpr UINT DEAL_SERVICE = 5005;       // "Please consult with a service representative."

// Copies at most three characters; the zero-filled array keeps its fourth byte as the terminator.
// "F40" fits exactly, anything longer loses its end.
ErrorTableRow Row(BYTE code, const char* text, UINT message, UINT remedy) {
    ErrorTableRow row{code, {}, message, remedy};
    const std::string_view t(text);
    std::memcpy(row.codeText, t.data(), std::min(t.size(), sizeof row.codeText - 1));
    return row;
}

// "F" followed by a number, for the runs of system errors.
ErrorTableRow SystemError(BYTE code, int number) {
    // The number may have two digits at most: 100 would be cut by Row to "F10".
    char text[8];
    std::snprintf(text, sizeof text, "F%d", number);
    return Row(code, text, MSG_SYSTEM_ERROR, DEAL_SERVICE);
}

// Builds a new list on each call, so a derived table can drop or overwrite rows without touching
// another. The end row has to be pushed last: DeriveTable inserts just before the final row, and
// FindErrorRow stops at the end row's code.
std::vector<ErrorTableRow> BuildDefaultTable() {
    std::vector<ErrorTableRow> t;
    // These five codes count as no error here, yet 0x0A is system error F51 in the flatbed table.
    for (BYTE code : {0x00, 0x0A, 0x0B, 0x08, 0x10}) t.push_back(Row(code, "", MSG_NO_ERROR, BLANK));
    // Code and text rise together: n = 0 gives 0x11 and U11, n = 6 gives 0x17 and U17.
    for (int n = 0; n < 7; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "U%d", 11 + n);
        t.push_back(Row(static_cast<BYTE>(0x11 + n), text, MSG_JAM, DEAL_JAM));
    }
    t.push_back(Row(0x18, "U18", 5126, DEAL_JAM));  // paper remains in the scanner
    // From here the text no longer follows the code (0x19 is U20, 0x1A is U19), so the rows are
    // spelled out.
    t.push_back(Row(0x19, "U20", 5128, DEAL_JAM));  // skew
    t.push_back(Row(0x1A, "U19", MSG_JAM, DEAL_JAM));
    t.push_back(Row(0x1B, "U22", 5255, DEAL_JAM));  // double feed (length)
    t.push_back(Row(0x1C, "U23", 5028, DEAL_JAM));  // double feed
    t.push_back(Row(0x1D, "U24", 5138, DEAL_JAM));  // stapled document (skew detection)
    t.push_back(Row(0x1E, "U25", 5139, DEAL_JAM));  // stapled document (double-feed detection)
    t.push_back(Row(0x1F, "U26", 5140, DEAL_JAM));  // stapled document (bent-paper detection)
    t.push_back(Row(0x20, "U30", MSG_DOOR_OPEN, DEAL_DOOR_OPEN));
    t.push_back(Row(0x22, "U32", MSG_DOOR_OPEN, DEAL_DOOR_OPEN));
    t.push_back(Row(0x24, "U34", MSG_DOOR_OPEN, DEAL_DOOR_OPEN));
    t.push_back(Row(0x26, "U28", 5202, 5203));      // feed tray full
    t.push_back(Row(0x62, "U40", 5194, BLANK));     // ion outlets dirty
    // Three runs in step: 0x30 to 0x35 give F40 to F45, 0x40 to 0x47 give F50 to F57, 0x50 to 0x53
    // give F60 to F63.
    for (int n = 0; n < 6; ++n) t.push_back(SystemError(static_cast<BYTE>(0x30 + n), 40 + n));
    for (int n = 0; n < 8; ++n) t.push_back(SystemError(static_cast<BYTE>(0x40 + n), 50 + n));
    for (int n = 0; n < 4; ++n) t.push_back(SystemError(static_cast<BYTE>(0x50 + n), 60 + n));
    // The numbers jump here, 0x54 being F68 but 0x56 F64, so a longer loop above would mislabel
    // these codes.
    t.push_back(SystemError(0x54, 68));
    t.push_back(SystemError(0x55, 69));
    t.push_back(SystemError(0x56, 64));
    t.push_back(SystemError(0x57, 65));
    t.push_back(SystemError(0x60, 80));
    t.push_back(SystemError(0x61, 81));
    t.push_back(SystemError(0x63, 82));
    // Both ends are included, which makes 23 rows: 0x87 is F17 and 0x9D, at n = 22, is F39.
    for (int n = 0; n <= 0x9D - 0x87; ++n) t.push_back(SystemError(static_cast<BYTE>(0x87 + n), 17 + n));
    t.push_back(SystemError(0x9E, 90));
    t.push_back(SystemError(0x9F, 71));
    t.push_back(Row(END_CODE, "F", BLANK, BLANK));
    return t;
}

// A model group's table: the default table without some rows, with some rows
// changed and some added (before the end row).
std::vector<ErrorTableRow> DeriveTable(const ModelCodeSet& removed,
                                       std::initializer_list<ErrorTableRow> changed) {
    std::vector<ErrorTableRow> t;
    for (const ErrorTableRow& row : BuildDefaultTable()) {
        // The set type for model codes serves for error codes too, as both are byte values. The
        // end row stays even if the set holds 0xFF, because the insertion below relies on it.
        if (row.code != END_CODE && removed.Contains(row.code)) continue;
        t.push_back(row);
    }
    for (const ErrorTableRow& change : changed) {
        // A code already present is overwritten in place; one that is absent or was just removed
        // goes in before the end row, which so stays last. Rows inserted earlier are searched too,
        // so of two changes to one code the later wins.
        auto it = std::find_if(t.begin(), t.end(), [&](const ErrorTableRow& r) { return r.code == change.code; });
        if (it != t.end()) *it = change;
        else t.insert(t.end() - 1, change);
    }
    return t;
}

// A removed code falls through to the end row, with text "F" and blank message and remedy. The
// range 0x33 to 0x35 takes out F43 to F45 and leaves F40 to F42.
std::vector<ErrorTableRow> BuildGroup2Table() {
    return DeriveTable({0x1A, 0x1B, 0x26, {0x33, 0x35}, 0x47, 0x56, 0x57, 0x62, 0x63, 0x9F},
                       {Row(0x1C, "U23", 5137, DEAL_JAM)});  // "A multifeed has been detected."
}

// U11 to U17 and U23 share one message, so only the code text tells them apart. With 0x08 removed,
// that code no longer reads as no error but gets the end row.
std::vector<ErrorTableRow> BuildGroup3Table() {
    constexpr UINT MSG_JAM_OR_DOUBLE_FEED = 5125;
    return DeriveTable({0x08, 0x1A, 0x1B, {0x1D, 0x1F}, 0x26, {0x32, 0x35}, 0x47, 0x56, 0x57,
                        {0x61, 0x63}, 0x89, 0x99, {0x9D, 0x9F}},
                       {Row(0x11, "U11", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x12, "U12", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x13, "U13", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x14, "U14", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x15, "U15", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x16, "U16", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x17, "U17", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM),
                        Row(0x1C, "U23", MSG_JAM_OR_DOUBLE_FEED, DEAL_JAM)});
}

// The door codes are numbered differently from the base: 0x22 is U34 instead of U32, and 0x24 is
// U35 instead of U34. Only 0x21 is new and gets inserted; the other changes overwrite base rows,
// 0x47 turning from F57 into F70.
std::vector<ErrorTableRow> BuildGroup4Table() {
    constexpr UINT MSG_JAM_SHORT = 5056;  // "Jam occurred!"
    constexpr UINT DEAL_REMOVE = 5009;    // "Please open the door and remove the paper."
    return DeriveTable({0x08, 0x1A, 0x1B, {0x1D, 0x1F}, 0x26, {0x32, 0x35}, {0x54, 0x57},
                        {0x61, 0x63}, {0x89, 0x94}, 0x99, {0x9D, 0x9F}},
                       {Row(0x11, "U11", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x12, "U12", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x13, "U13", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x14, "U14", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x15, "U15", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x16, "U16", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x17, "U17", MSG_JAM_SHORT, DEAL_REMOVE),
                        Row(0x18, "U18", 5091, DEAL_REMOVE),  // "Paper remains in the Scanner!"
                        Row(0x19, "U20", 5105, DEAL_REMOVE),  // "Skew error occurred!"
                        Row(0x1C, "U23", 5027, DEAL_REMOVE),  // "Double Feed occurred!"
                        Row(0x20, "U30", MSG_DOOR_OPEN, DEAL_DOOR_OPEN),
                        Row(0x21, "U32", MSG_DOOR_OPEN, DEAL_DOOR_OPEN),
                        Row(0x22, "U34", MSG_DOOR_OPEN, DEAL_DOOR_OPEN),
                        Row(0x24, "U35", MSG_DOOR_OPEN, DEAL_DOOR_OPEN),
                        Row(0x47, "F70", MSG_SYSTEM_ERROR, DEAL_SERVICE)});
}

// Code 0x00 has a text and a remedy of its own here, unlike the no-error row of the other tables.
std::vector<ErrorTableRow> BuildNetworkTable() {
    return {
        Row(0x00, "C00", 5207, 5218), Row(0x08, "C08", 5229, 5231), Row(0x09, "C09", 5230, 5232),
        Row(0x10, "C10", 5208, 5219), Row(0x20, "C20", 5209, BLANK), Row(0x21, "C21", 5210, BLANK),
        Row(0x22, "C22", 5211, 5222), Row(0x23, "C23", 5212, 5223), Row(0x24, "C24", 5213, BLANK),
        Row(0x30, "C30", 5214, 5225), Row(0x40, "C40", 5290, 5291), Row(0x41, "C41", 5292, 5293),
        Row(0x60, "C60", 5245, 5249), Row(0x61, "C61", 5246, 5250), Row(0x62, "C62", 5247, 5251),
        Row(0x63, "C63", 5248, 5242), Row(0x64, "C64", 5288, 5289), Row(0x70, "C70", 5233, 5238),
        Row(0x71, "C71", 5234, 5239), Row(0x72, "C72", 5235, 5241), Row(0x73, "C73", 5236, 5241),
        Row(0x74, "C74", 5252, 5253), Row(0x80, "C80", 5215, 5226), Row(0x81, "C81", 5216, 5227),
        Row(0x90, "C90", 5217, 5228), Row(END_CODE, "F", BLANK, BLANK),
    };
}

// The end row carries the system error message and the service remedy instead of blanks, so an
// unlisted flatbed code is still reported as a failure. Rows need no code order, since the search
// is linear.
std::vector<ErrorTableRow> BuildFlatbedTable() {
    constexpr UINT MSG_FB_START = 5144;   // "The Flatbed Scanner could not start scanning."
    constexpr UINT DEAL_FB_LOCK = 5145;   // "Please unlock the LOCK/UNLOCK Selector."
    constexpr UINT MSG_FB_SYSTEM = 5146;  // "System error occurred in Flatbed Scanner!"
    return {
        Row(0x00, "", MSG_NO_ERROR, BLANK),
        Row(0xB1, "U90", MSG_FB_START, DEAL_FB_LOCK), Row(0xB3, "U91", MSG_FB_START, DEAL_FB_LOCK),
        Row(0xAC, "F11", MSG_FB_SYSTEM, DEAL_SERVICE), Row(0xAD, "F12", MSG_FB_SYSTEM, DEAL_SERVICE),
        Row(0x04, "F21", MSG_FB_SYSTEM, DEAL_SERVICE), Row(0x0A, "F51", MSG_FB_SYSTEM, DEAL_SERVICE),
        Row(0xB0, "F52", MSG_FB_SYSTEM, DEAL_SERVICE), Row(0x07, "F61", MSG_FB_SYSTEM, DEAL_SERVICE),
        Row(0x9C, "F62", MSG_FB_SYSTEM, DEAL_SERVICE), Row(0x9D, "F63", MSG_FB_SYSTEM, DEAL_SERVICE),
        Row(0xAF, "F64", MSG_FB_SYSTEM, DEAL_SERVICE), Row(0xB2, "F65", MSG_FB_SYSTEM, DEAL_SERVICE),
        Row(0xB4, "F66", MSG_FB_SYSTEM, DEAL_SERVICE), Row(0xB7, "F67", MSG_FB_SYSTEM, DEAL_SERVICE),
        Row(END_CODE, "F", MSG_FB_SYSTEM, DEAL_SERVICE),
    };
}

// The three sets share no code, so the order in which they are tested does not affect the result.
constexpr ModelCodeSet kGroup4Models{33, 34};
constexpr ModelCodeSet kGroup2Models{{7, 10}, 21, 23, {25, 29}, 32};
constexpr ModelCodeSet kGroup3Models{37, 38};

}  // namespace

std::span<const ErrorTableRow> GetErrorTable(ErrorTableKind kind) {
    // Built once, on the first call, and not changed afterwards, so the spans handed out stay
    // valid while the program runs. The order must match ErrorTableKind, whose value is the index.
    static const std::vector<ErrorTableRow> tables[] = {
        BuildDefaultTable(), BuildGroup2Table(), BuildGroup3Table(),
        BuildGroup4Table(),  BuildNetworkTable(), BuildFlatbedTable(),
    };
    return tables[static_cast<int>(kind)];
}

ErrorTableKind ErrorTableForModel(BYTE modelCode, std::string_view productName) {
    if (kGroup4Models.Contains(modelCode)) return ErrorTableKind::Group4;
    if (kGroup2Models.Contains(modelCode)) return ErrorTableKind::Group2;
    if (kGroup3Models.Contains(modelCode)) return ErrorTableKind::Group3;
    // Reached only by codes outside the three sets. The name then decides between models of one
    // code: code 41 as "BV-6540" gets Group2, as "QV-6540" the default table.
    if (IsOnNameList(productName, OemNameListB)) return ErrorTableKind::Group2;
    return ErrorTableKind::Default;
}

// The result refers into the caller's table and lives only as long as its rows. In the default
// table 0x36 matches nothing and yields the end row.
const ErrorTableRow& FindErrorRow(std::span<const ErrorTableRow> table, BYTE code) {
    for (const ErrorTableRow& row : table) {
        if (row.code == code || row.code == END_CODE) return row;
    }
    // Reached only when a table has no end row; the table must not be empty.
    return table.back();
}
