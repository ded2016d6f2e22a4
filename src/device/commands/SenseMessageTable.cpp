/*
 * Maps a sense triple, packed into one number, to the id of its message string, with a table that
 * depends on the model code. The general rows are the single source: the multifeed and paper-jam
 * tables are derived from them by leaving rows out and swapping ids, so a row added there reaches
 * all three unless a filter catches it. SenseMessageTableFor chooses the table and
 * FindSenseMessage searches it from the top. A result of 0 means no row, which leaves the caller
 * to word the error itself.
 */
#include "device/commands/SenseMessageTable.h"

#include <algorithm>
#include <vector>

namespace {

// Packs the triple as key, ASC, ASCQ from high to low byte, so K(3, 0x80, 0x0D) is 0x03800D; the
// filters below take it apart with the same shifts.
constexpr DWORD K(BYTE key, BYTE asc, BYTE ascq) { return SenseKeyOf(key, asc, ascq); }

// The general table, in its order; the first matching row wins.
const SenseMessageRow kGeneral[] = {
    {K(2, 0x00, 0x00), 5080},
    {K(2, 0x04, 0x01), 5015},
    {K(2, 0x04, 0x80), 5022},
    {K(2, 0x04, 0x81), 5023},
    {K(2, 0x04, 0x82), 5024},
    {K(2, 0x04, 0x83), 5025},
    {K(2, 0x04, 0x84), 5026},
    {K(3, 0x3A, 0x00), 5075},
    {K(3, 0x80, 0x01), 5122}, {K(3, 0x80, 0x02), 5122}, {K(3, 0x80, 0x03), 5122},
    {K(3, 0x80, 0x06), 5122}, {K(3, 0x80, 0x07), 5122}, {K(3, 0x80, 0x08), 5122},
    {K(3, 0x80, 0x09), 5122},
    {K(3, 0x80, 0x04), 5087},
    {K(3, 0x80, 0x0A), 5128},
    {K(3, 0x80, 0x0B), 5069},
    {K(3, 0x80, 0x0C), 5063},
    {K(3, 0x80, 0x0D), 5028},
    {K(3, 0x80, 0x0E), 5014},
    {K(3, 0x80, 0x0F), 5138},
    {K(3, 0x80, 0x10), 5139},
    {K(3, 0x80, 0x11), 5140},
    {K(4, 0x08, 0x80), 5047},
    {K(4, 0x08, 0x81), 5046},
    {K(4, 0x08, 0x82), 5044},
    {K(4, 0x08, 0x83), 5045},
    {K(4, 0x44, 0x80), 5049},
    {K(4, 0x44, 0x81), 5029},
    {K(4, 0x44, 0x82), 5031}, {K(4, 0x80, 0x08), 5031}, {K(4, 0x80, 0x0A), 5031},
    {K(4, 0x80, 0x0B), 5031}, {K(4, 0x80, 0x0C), 5031}, {K(4, 0x80, 0x0D), 5031},
    {K(4, 0x47, 0x00), 5096},
    {K(4, 0x80, 0x01), 5103},
    {K(4, 0x80, 0x02), 5085},
    {K(4, 0x80, 0x03), 5104},
    {K(4, 0x80, 0x04), 5042},
    {K(4, 0x80, 0x05), 5099},
    {K(4, 0x80, 0x06), 5020},
    {K(4, 0x80, 0x0E), 5194},
    {K(5, 0x1A, 0x00), 5060},
    {K(5, 0x20, 0x00), 5052},
    {K(5, 0x24, 0x00), 5051},
    {K(5, 0x25, 0x00), 5062},
    {K(5, 0x26, 0x00), 5054},
    {K(5, 0x2C, 0x01), 5110},
    {K(5, 0x2C, 0x02), 5055},
    {K(5, 0x2C, 0x80), 5013},
    {K(5, 0x2C, 0x81), 5072},
    {K(5, 0x2C, 0x82), 5074},
    {K(5, 0x2C, 0x83), 5088},
    {K(5, 0x2C, 0x89), 5102},
    {K(5, 0x2C, 0x91), 5076}, {K(5, 0x2C, 0x92), 5076},
    {K(0x0B, 0x81, 0x00), 5076}, {K(0x0B, 0x81, 0x01), 5076}, {K(0x0B, 0x81, 0x02), 5076},
    {K(0x0B, 0x81, 0x03), 5076}, {K(0x0B, 0x81, 0x04), 5076}, {K(0x0B, 0x81, 0x05), 5076},
    {K(0x0B, 0x81, 0x06), 5076}, {K(0x0B, 0x81, 0x07), 5076}, {K(0x0B, 0x81, 0x08), 5076},
    {K(0x0B, 0x81, 0x09), 5076}, {K(0x0B, 0x81, 0x0A), 5076}, {K(0x0B, 0x81, 0x0B), 5076},
    {K(0x0B, 0x81, 0x0C), 5076}, {K(0x0B, 0x81, 0x0D), 5076}, {K(0x0B, 0x81, 0x0E), 5076},
    {K(0x0B, 0x81, 0x0F), 5076},
    {K(5, 0x3D, 0x00), 5050},
    {K(6, 0x29, 0x00), 5111},
    {K(0x0B, 0x1B, 0x00), 5109},
    {K(0x0B, 0x43, 0x00), 5067},
    {K(0x0B, 0x49, 0x00), 5053},
    {K(0x0B, 0x80, 0x01), 5043},
    {K(4, 0x0C, 0x80), 5068},
    {K(4, 0x81, 0x01), 5030},
    {K(2, 0x80, 0x01), 5095}, {K(2, 0x80, 0x02), 5095},
    {K(2, 0xF0, 0x01), 5147}, {K(2, 0xF0, 0x65), 5147}, {K(2, 0xF0, 0xAC), 5147},
    {K(2, 0xF0, 0xAD), 5147}, {K(2, 0xF0, 0x9C), 5147}, {K(2, 0xF0, 0x9D), 5147},
    {K(2, 0xF0, 0xAF), 5147}, {K(2, 0xF0, 0xB2), 5147},
    {K(2, 0xF0, 0xB1), 5148}, {K(2, 0xF0, 0xB3), 5148},
    {K(2, 0xF0, 0xA2), 5149}, {K(2, 0xF0, 0x96), 5149},
    {K(2, 0xF0, 0xA4), 5150},
    {K(2, 0xF0, 0x08), 5152}, {K(2, 0xF0, 0x98), 5152}, {K(2, 0xF1, 0x04), 5152},
    {K(2, 0xF1, 0x05), 5152}, {K(2, 0xF1, 0x06), 5152},
    {K(2, 0xF0, 0x97), 5153}, {K(2, 0xF0, 0x9E), 5153}, {K(2, 0xF0, 0xA3), 5153},
    {K(2, 0xF1, 0x07), 5153},
    {K(4, 0xF0, 0x04), 5146}, {K(4, 0xF0, 0x0A), 5146}, {K(4, 0xF0, 0xB0), 5146},
    {K(4, 0xF0, 0x07), 5146}, {K(4, 0xF0, 0xB4), 5146}, {K(4, 0xF0, 0xB7), 5146},
    {K(5, 0x2C, 0x88), 5151},
    {K(0x0F, 0x00, 0x00), 5206},
};

// The multifeed table: no time-out row, and a double feed is a multifeed.
std::vector<SenseMessageRow> BuildMultifeed() {
    std::vector<SenseMessageRow> rows;
    for (const SenseMessageRow& row : kGeneral) {
        if (row.key == K(0x0F, 0, 0)) continue;
        // The key and the position stay, just the id changes: 0x03800D gives 5137 here and 5028 in
        // the general table.
        rows.push_back(row.key == K(3, 0x80, 0x0D) ? SenseMessageRow{row.key, 5137} : row);
    }
    // The closing row with id 0 is where FindSenseMessage stops, so it has to be added last; rows
    // behind it would never be found.
    rows.push_back({0, 0});
    return rows;
}

// The paper-jam table: jams and double feeds share one message, and the
// stapled-document, system-error, ionizer, memory, communication and
// time-out rows are left out.
std::vector<SenseMessageRow> BuildPaperJam() {
    // A dropped triple is not silenced: the lookup gives 0 for it, and SenseText then falls back
    // to the text with the raw numbers.
    auto dropped = [](DWORD key) {
        const BYTE senseKey = static_cast<BYTE>(key >> 16);
        const BYTE asc = static_cast<BYTE>(key >> 8);
        const BYTE ascq = static_cast<BYTE>(key);
        if (senseKey == 3 && asc == 0x80 && ascq >= 0x0F && ascq <= 0x11) return true;
        if (key == K(4, 0x44, 0x82) || key == K(4, 0x80, 0x08)) return true;
        // Together with the two keys above, this removes all six rows of id 5031 and the one of
        // 5194; 4/80/01 to 4/80/06 stay.
        if (senseKey == 4 && asc == 0x80 && ascq >= 0x0A && ascq <= 0x0E) return true;
        if (key == K(5, 0x2C, 0x89) || key == K(5, 0x2C, 0x91) || key == K(5, 0x2C, 0x92)) return true;
        // Covers the whole run 0x00 to 0x0F of this ASC, sixteen rows that share id 5076.
        if (senseKey == 0x0B && asc == 0x81 && ascq <= 0x0F) return true;
        return key == K(0x0F, 0, 0);
    };
    auto jam = [](DWORD key) {
        const BYTE ascq = static_cast<BYTE>(key);
        // Shifting by 8 drops the ASCQ, so sense key and ASC are compared in one go: 0x038006 and
        // 0x038000 both give 0x0380. The listed ASCQs match eight rows; 0x04, 0x0A, 0x0B, 0x0C and
        // 0x0E keep their own messages.
        return (key >> 8) == (K(3, 0x80, 0) >> 8) &&
               (ascq == 0x01 || ascq == 0x02 || ascq == 0x03 || (ascq >= 0x06 && ascq <= 0x09) ||
                ascq == 0x0D);
    };
    std::vector<SenseMessageRow> rows;
    for (const SenseMessageRow& row : kGeneral) {
        if (dropped(row.key)) continue;
        // The two tests do not overlap, since under 3/80 the dropped ASCQs begin at 0x0F and the
        // jam ones end at 0x0D; a new range must keep them apart or the drop wins.
        rows.push_back(jam(row.key) ? SenseMessageRow{row.key, 5125} : row);
    }
    rows.push_back({0, 0});
    return rows;
}

std::vector<SenseMessageRow> BuildGeneral() {
    std::vector<SenseMessageRow> rows(std::begin(kGeneral), std::end(kGeneral));
    rows.push_back({0, 0});
    return rows;
}

}  // namespace

// All three tables are built on the first call, whatever the model, and live until the program
// ends. The returned span points into them, so a caller may keep it, and the vectors must not be
// changed afterwards.
std::span<const SenseMessageRow> SenseMessageTableFor(int modelCode) {
    static const std::vector<SenseMessageRow> general = BuildGeneral();
    static const std::vector<SenseMessageRow> multifeed = BuildMultifeed();
    static const std::vector<SenseMessageRow> paperJam = BuildPaperJam();
    // The list has gaps and is not a range: 21 and 23 are in it, while 22 and 24 get the general
    // table.
    static constexpr int kMultifeedModels[] = {7, 8, 9, 10, 21, 23, 25, 26, 27, 28, 29, 32};
    if (std::find(std::begin(kMultifeedModels), std::end(kMultifeedModels), modelCode) !=
        std::end(kMultifeedModels))
        return multifeed;
    if (modelCode == 37 || modelCode == 38) return paperJam;
    // Every other code ends here, including the 0 that SenseTableModelCode holds before a model is
    // set.
    return general;
}

// A linear search in which the first match wins, so a second row with the same key would have no
// effect. For example 0x0B4900 gives 5053 in each of the three tables, and 0x02F005 gives 0.
WORD FindSenseMessage(std::span<const SenseMessageRow> table, DWORD key) {
    for (const SenseMessageRow& row : table) {
        if (row.stringId == 0) break;
        if (row.key == key) return row.stringId;
    }
    return 0;
}
