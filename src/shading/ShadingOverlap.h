#pragma once
// Decoded shading files whose items share flash bytes. Where a run is
// longer than its spacing, the unpack gives the shared bytes to every item
// that covers them, so a decoded file holds them more than once; the pack
// keeps only the later copy. A file whose copies disagree would lose an
// edit without a word, so the loaders refuse it before the arrays change.
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "shading/ShadingCsvFile.h"

namespace shading_overlap {

// Where an item lies in the image, as the unpack reads it: `entries`
// big-endian words from `offset`, or `entries` bytes for a table.
struct Place {
    size_t offset;
    size_t entries;
    bool table;
};

// Compares every image byte that two of `places` cover. Column c of
// `table` (its `rows` values from c * rows) holds the item at places[c];
// entries from `rows` on are not looked at. Empty when every shared byte
// agrees; else a sentence naming both entries by row and column (counted
// from 1) and the values that differ.
std::string FindDisagreement(std::span<const Place> places, const std::vector<WORD>& table, size_t rows);

// Reads a decoded file whose every field is a number into `table`, column
// after column (column c from c * layout.rows), and refuses it, like any
// other bad file (its reason shown with the path when `showErrors`), when
// its copies of shared bytes disagree. False when the file is not taken;
// `table` is then to be thrown away.
bool ReadAgreeingTable(const std::string& path, BOOL showErrors, const shading_csv::Layout& layout,
                       const shading_csv::RuleOf& ruleOf, std::span<const Place> places, std::vector<WORD>& table);

}  // namespace shading_overlap
