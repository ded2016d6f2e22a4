// The CSV reader over a file of the fuzzer's bytes, through one of its
// readers: line by line with the fields of each line, or a row reader of
// byte or word columns. Input: one byte choosing the reader, two giving the
// rows it is asked for, then the file.
//
// What the reader gives back must also survive the writer: the fields of a
// line, written with AddField and WriteLine, read back as the same fields
// (the writer quotes every field that needs it); and the same file read in
// place, its plain fields taken where they stand, gives the same lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "foundation/CCsvFile.h"
#include "platform/CException.h"
#include "platform/CFile.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

std::vector<std::string> FieldsOfCurrentLine(CCsvFile& csv) {
    std::vector<std::string> fields;
    std::string field;
    while (csv.GetField(field)) fields.push_back(field);
    return fields;
}

// Writes the fields as one line and reads them back.
void CheckRoundTrip(const std::vector<std::string>& fields) {
    // A line of one empty field is an empty line, which the writer leaves
    // out and the reader skips.
    if (fields.size() == 1 && fields[0].empty()) return;
    const std::string path = (Scratch().Path() / "written.csv").string();
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CCsvFile writer;
        writer.BeginLine(out);
        for (const std::string& field : fields) writer.AddField(field);
        writer.WriteLine(out);
        out.Close();
    }
    CFile in(path.c_str(), CFile::modeRead);
    CCsvFile reader;
    try {
        reader.ReadLine(in);
    } catch (const CUserException&) {
        // Not the end of the file being read: the line written is lost.
        PropertyFailed("a line written from the fields read does not read back");
    }
    if (FieldsOfCurrentLine(reader) != fields) PropertyFailed("a line written from the fields read reads back as other fields");
}

// Every line's fields, read line by line.
std::vector<std::vector<std::string>> ReadLines(CFile& file) {
    std::vector<std::vector<std::string>> lines;
    CCsvFile csv;
    try {
        for (;;) {
            csv.ReadLine(file);
            lines.push_back(FieldsOfCurrentLine(csv));
            if (lines.size() <= 4) CheckRoundTrip(lines.back());
        }
    } catch (const CUserException&) {
        // No further line.
    }
    return lines;
}

// The value GetPlainFields gives a field: 1 to 7 decimal digits alone.
UINT NumberOf(std::string_view field) {
    if (field.empty() || field.size() > 7) return CCsvFile::kNoNumber;
    UINT value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return CCsvFile::kNoNumber;
        value = value * 10 + static_cast<UINT>(c - '0');
    }
    return value;
}

// The same file read in place, each line's plain fields taken first and
// the rest field by field: the lines and fields of line-by-line reading.
void CheckReadInPlace(CFile& file, const std::vector<std::vector<std::string>>& expected) {
    file.SeekToBegin();
    CCsvFile csv;
    size_t line = 0;
    csv.ReadEachLine(file, [&] {
        std::vector<std::string> fields;
        constexpr int kStep = 5;
        std::string_view plain[kStep];
        UINT numbers[kStep];
        int taken = 0;
        do {
            taken = csv.GetPlainFields(plain, kStep, numbers);
            for (int k = 0; k < taken; ++k) {
                if (numbers[k] != NumberOf(plain[k]))
                    PropertyFailed("a plain field's number is not its digits' value");
                fields.emplace_back(plain[k]);
            }
        } while (taken == kStep);
        std::string field;
        while (csv.GetField(field)) fields.push_back(field);
        if (line >= expected.size() || fields != expected[line])
            PropertyFailed("a line read in place splits otherwise than line by line");
        ++line;
        return true;
    });
    if (line != expected.size()) PropertyFailed("reading in place found another number of lines");
}

template <class T>
std::vector<T*> Columns(std::vector<std::vector<T>>& storage, size_t count, size_t rows) {
    storage.assign(count, std::vector<T>(rows));
    std::vector<T*> columns;
    for (std::vector<T>& column : storage) columns.push_back(column.data());
    return columns;
}

// One row reader, the buffers exactly as large as the call says, then the
// lines the reader left, one at a time.
void ReadRows(CFile& file, uint8_t which, int rows) {
    const size_t n = static_cast<size_t>(rows);
    std::vector<std::vector<BYTE>> bytes;
    std::vector<std::vector<WORD>> words;
    CCsvFile csv;
    try {
        switch (which % 12) {
            case 0: csv.ReadByteColumn(Columns(bytes, 1, n)[0], rows); break;
            case 1: csv.ReadWordColumn(Columns(words, 1, n)[0], rows); break;
            case 2: {
                auto c = Columns(bytes, 3, n);
                csv.ReadByteColumns3(c[0], c[1], c[2], rows);
                break;
            }
            case 3: {
                auto c = Columns(words, 3, n);
                csv.ReadWordColumns3(c[0], c[1], c[2], rows);
                break;
            }
            case 4: {
                auto c = Columns(bytes, 4, n);
                csv.ReadByteColumns4(c[0], c[1], c[2], c[3], rows);
                break;
            }
            case 5: {
                // The first and third columns hold only the full rows.
                const int fullRows = rows / 2;
                std::vector<BYTE> a(static_cast<size_t>(fullRows)), c(static_cast<size_t>(fullRows));
                auto bd = Columns(bytes, 2, n);
                csv.ReadByteColumns4Partial(a.data(), bd[0], c.data(), bd[1], fullRows, rows);
                break;
            }
            case 6: {
                auto c = Columns(bytes, 5, n);
                csv.ReadByteColumns5(c[0], c[1], c[2], c[3], c[4], rows);
                break;
            }
            case 7: csv.ReadByteColumns10(Columns(bytes, 10, n).data(), rows); break;
            case 8: csv.ReadByteColumns12(Columns(bytes, 12, n).data(), rows); break;
            case 9: csv.ReadWordColumns28(Columns(words, 28, n).data(), rows); break;
            case 10: {
                const int count = 1 + which / 12 % 16;
                csv.ReadByteTable(Columns(bytes, static_cast<size_t>(count), n).data(), count, rows);
                break;
            }
            case 11: {
                const int count = 1 + which / 12 % 16;
                csv.ReadWordTable(Columns(words, static_cast<size_t>(count), n).data(), count, rows);
                break;
            }
        }
    } catch (const CUserException&) {
        // The file ran out of rows.
    }
    std::string line;
    for (int i = 0; i < 64 && csv.LoadLine(file, line) > 0; ++i) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t which = data[0];
    const int rows = 1 + (data[1] | data[2] << 8) % 4096;
    const std::string path =
        Scratch().Write("input.csv", std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
    CFile file(path.c_str(), CFile::modeRead);
    if (which < 24) CheckReadInPlace(file, ReadLines(file));
    else ReadRows(file, static_cast<uint8_t>(which - 24), rows);
    return 0;
}
