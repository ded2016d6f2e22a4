// Comparing the copies of shared flash bytes in a decoded shading file.
#include "shading/ShadingOverlap.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "platform/ui/MessageService.h"

namespace shading_overlap {

namespace {

// The part of an entry that lies on one image byte.
enum class Part { Byte, High, Low };

// Column and entry count from 0; EntryName adds 1 to both for the messages.
struct Reader {
    size_t column;
    size_t entry;
    Part part;
};

// Words take two image bytes an entry and tables one, so 10 entries cover 20 bytes or 10.
size_t BytesOf(const Place& place) { return place.table ? place.entries : 2 * place.entries; }

// The address must not lie before place.offset, or the unsigned subtraction wraps. With offset
// 100, address 103 is the low byte of word entry 1, or entry 3 of a table; even distances are high
// bytes because the words are big-endian.
Reader ReaderAt(size_t column, const Place& place, size_t address) {
    const size_t at = address - place.offset;
    if (place.table) return {column, at, Part::Byte};
    return {column, at / 2, at % 2 == 0 ? Part::High : Part::Low};
}

// Byte and Low share the second branch, so a table entry above 255 is compared by its low byte
// alone.
unsigned ByteOf(WORD value, Part part) {
    return part == Part::High ? static_cast<unsigned>(value >> 8) : static_cast<unsigned>(value & 0xFF);
}

std::string EntryName(const Reader& reader) {
    return "row " + std::to_string(reader.entry + 1) + ", column " + std::to_string(reader.column + 1);
}

std::string ByteName(const Reader& reader) {
    switch (reader.part) {
    case Part::High:
        return "the high byte of " + EntryName(reader);
    case Part::Low:
        return "the low byte of " + EntryName(reader);
    case Part::Byte:
        break;
    }
    return EntryName(reader);
}

// Equal parts on two words mean that both start at the same address, so whole values are shown:
// 258 and 259, not the low bytes 2 and 3. Words shifted by one byte, and pairs with a table, are
// told byte by byte.
std::string Describe(const Reader& a, WORD va, const Reader& b, WORD vb) {
    std::string text;
    if (a.part == b.part && a.part != Part::Byte) {
        // Two words over the same two bytes: their values as the file holds them.
        text = EntryName(a) + " and " + EntryName(b) + " hold the same flash bytes but differ: " +
               std::to_string(va) + " and " + std::to_string(vb) + ".";
    } else {
        text = ByteName(a) + " and " + ByteName(b) + " hold the same flash byte but differ: " +
               std::to_string(ByteOf(va, a.part)) + " and " + std::to_string(ByteOf(vb, b.part)) + ".";
    }
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::string FindDisagreement(std::span<const Place> places, const std::vector<WORD>& table, size_t rows) {
    // Only what the file carries can disagree.
    std::vector<Place> carried(places.begin(), places.end());
    // Beyond rows an index would run into the next column, or past the table's end in the last
    // one.
    for (Place& place : carried) place.entries = std::min(place.entries, rows);
    if (table.size() < carried.size() * rows) return {};
    for (size_t a = 0; a < carried.size(); ++a) {
        for (size_t b = a + 1; b < carried.size(); ++b) {
            // The shared range is half-open: words at 100 and 110 with 10 entries each share bytes
            // 110 to 119. Starting at the larger offset keeps ReaderAt's subtraction from
            // wrapping; without overlap the loop does not run.
            const size_t from = std::max(carried[a].offset, carried[b].offset);
            const size_t to =
                std::min(carried[a].offset + BytesOf(carried[a]), carried[b].offset + BytesOf(carried[b]));
            for (size_t address = from; address < to; ++address) {
                const Reader ra = ReaderAt(a, carried[a], address);
                const Reader rb = ReaderAt(b, carried[b], address);
                const WORD va = table[a * rows + ra.entry];
                const WORD vb = table[b * rows + rb.entry];
                if (ByteOf(va, ra.part) != ByteOf(vb, rb.part)) return Describe(ra, va, rb, vb);
            }
        }
    }
    return {};
}

// The comparison waits for the whole table, since copies of a byte can stand in different rows and
// columns. Places must not outnumber layout.columns: FindDisagreement returns empty for a table
// too short for them.
bool ReadAgreeingTable(const std::string& path, BOOL showErrors, const shading_csv::Layout& layout,
                       const shading_csv::RuleOf& ruleOf, std::span<const Place> places, std::vector<WORD>& table) {
    const size_t rows = static_cast<size_t>(layout.rows);
    try {
        table.assign(rows * static_cast<size_t>(layout.columns), 0);
    } catch (const std::bad_alloc&) {
        if (showErrors) AfxMessageBox(path + "\nThere is not enough memory to read the file. Nothing was loaded.", MB_OK);
        return false;
    }
    if (!shading_csv::ReadRows(path, showErrors, layout, ruleOf, [&](int row, int column, unsigned value) {
            table[static_cast<size_t>(column) * rows + static_cast<size_t>(row)] = static_cast<WORD>(value);
        }))
        return false;
    const std::string disagreement = FindDisagreement(places, table, rows);
    if (disagreement.empty()) return true;
    if (showErrors) AfxMessageBox(path + "\n" + disagreement + " Nothing was loaded.", MB_OK);
    return false;
}

}  // namespace shading_overlap
