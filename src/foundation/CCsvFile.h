#pragma once
// Comma-separated text files, one line at a time, over a file object that the
// caller opens, positions and closes. Reading: ReadLine for the first line,
// then GetField/GetFieldString, or a row reader that goes on line by line by
// itself. Writing: BeginLine, AddField..., WriteLine, BeginLine ..., or a row
// writer. Lines are written with CR LF; CR LF, LF and CR are read. Fields
// holding a comma, a double quote or a line break, or starting with a zero
// byte, are written in double quotes with inner quotes doubled, and such a
// quoted line break is read back as part of its field.
//
// The readers read ahead in large pieces and the row writers hand the file
// many lines at once, but every call leaves the file where reading or writing
// one line at a time leaves it: right after the last line taken, or with
// every line written.
//
// Failures are raised: a CUserException when ReadLine finds no further line
// (the row readers raise it after their last row, with every value stored:
// callers catch it), a CMemoryException when a buffer cannot grow, and the
// file's own CFileException. The failure's text is kept as the last error.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/CFile.h"
#include "platform/WinTypes.h"

class CCsvFile {
public:
    CCsvFile();
    ~CCsvFile();
    CCsvFile(const CCsvFile&) = delete;
    CCsvFile& operator=(const CCsvFile&) = delete;

    // ---- reading
    // Binds the file and makes its next non-empty line the current line.
    void ReadLine(CFile& file);
    // Reads the next non-empty line from the file's position into `line`
    // and returns its length; 0 at the end of the file. The file is left
    // right after the line's end.
    int LoadLine(CFile& file, std::string& line);
    // Empties the current line; the file does not move.
    void ClearLine(CFile& file);
    // The next field of the current line: TRUE with its text, or FALSE (text
    // untouched) when the line holds no further field.
    BOOL GetField(std::string& field);
    // Empties the text, then takes the next field into it when there is one.
    void GetFieldString(std::string& field);
    // The next fields, up to `count` of them, while they are not quoted:
    // each into `fields` as its bytes stand in the current line, valid while
    // the line is current, and into `numbers` (when given) its value when it
    // is 1 to 7 decimal digits alone, else kNoNumber. Returns how many were
    // taken; it stops before a quoted field (GetField takes that) and at the
    // line's end.
    int GetPlainFields(std::string_view* fields, int count, UINT* numbers = nullptr);
    static constexpr UINT kNoNumber = 0xFFFFFFFF;
    // Binds the file and makes its next non-empty lines the current line one
    // after another, calling `take` for each, until `take` returns false, the
    // file ends or a line starts with a zero byte (where ReadLine finds no
    // further line). The file is read ahead in large pieces but left right
    // after the last line read, as line by line reading leaves it, also when
    // `take` throws. Failures as LoadLine's.
    void ReadEachLine(CFile& file, const std::function<bool()>& take);

    // ---- writing
    // Binds the file and starts an empty output line; the file does not move.
    BOOL BeginLine(CFile& file);
    void AddField(std::string_view text);
    void AddFieldString(const std::string& text) { AddField(text); }
    // Writes the output line and CR LF: 1; an empty line writes nothing: 0.
    // The line stays: callers follow with BeginLine.
    BOOL WriteLine(CFile& file);
    // Writes the text and CR LF.
    BOOL WriteLineData(CFile& file, std::string_view text);
    // Makes room in the output line for `needed` bytes (in whole MiB),
    // keeping its first `current` bytes.
    BOOL Reserve(size_t current, size_t needed);

    void SetError(const std::string& text);
    const std::string& GetLastError() const { return m_lastError; }

    // ---- row readers: decimal fields, the low 8 or 16 bits stored
    void ReadByteColumn(BYTE* values, int count);
    void ReadWordColumn(WORD* values, int count);
    void ReadByteColumns3(BYTE* a, BYTE* b, BYTE* c, int rows);
    void ReadWordColumns3(WORD* a, WORD* b, WORD* c, int rows);
    void ReadByteColumns4(BYTE* a, BYTE* b, BYTE* c, BYTE* d, int rows);
    // The first and third columns are stored only in rows below fullRows.
    void ReadByteColumns4Partial(BYTE* a, BYTE* b, BYTE* c, BYTE* d, int fullRows, int rows);
    void ReadByteColumns5(BYTE* a, BYTE* b, BYTE* c, BYTE* d, BYTE* e, int rows);
    void ReadByteColumns10(BYTE* const columns[10], int rows);
    void ReadByteColumns12(BYTE* const columns[12], int rows);
    void ReadWordColumns28(WORD* const columns[28], int rows);
    void ReadByteTable(BYTE* const* columns, int columnCount, int rows);
    void ReadWordTable(WORD* const* columns, int columnCount, int rows);

    // ---- row writers: one line per row, values as unsigned decimals
    void WriteByteColumn(const BYTE* values, int count);
    void WriteWordColumn(const WORD* values, int count);
    void WriteByteColumns3(const BYTE* a, const BYTE* b, const BYTE* c, int rows);
    void WriteWordColumns3(const WORD* a, const WORD* b, const WORD* c, int rows);
    void WriteByteColumns4(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d, int rows);
    // Rows at or above fullRows have empty first and third fields.
    void WriteByteColumns4Partial(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d,
                                  int fullRows, int rows);
    void WriteByteColumns5(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d,
                           const BYTE* e, int rows);
    void WriteByteColumns10(const BYTE* const columns[10], int rows);
    void WriteByteColumns12(const BYTE* const columns[12], int rows);
    void WriteWordColumns28(const WORD* const columns[28], int rows);
    void WriteByteTable(const BYTE* const* columns, int columnCount, int rows);
    void WriteWordTable(const WORD* const* columns, int columnCount, int rows);

    // The last-error texts.
    static const char* const kMemoryErrorText;
    static const char* const kShortFileErrorText;

private:
    // The next field's bytes as they stand in the line (quotes included) and
    // whether it is quoted; false when the line holds no further field.
    bool NextRawField(std::string_view& raw, bool& quoted);
    // A next field of digits alone, taken as a number; false (nothing
    // taken) for any other field.
    bool NextPlainNumber(UINT& value);
    // The next field as a number (0 without one); false when there is none.
    bool NextNumber(UINT& value);
    // The ReadWordTable reading of the next field; false when there is none.
    bool NextWordTableNumber(UINT& value);
    // Clears the line and reads the next one of the bound file (the row
    // readers' step); raises the short-file failure at the end.
    void NextLine();
    [[noreturn]] void ThrowMemory();
    [[noreturn]] void ThrowShortFile();

    // ---- the read block: bytes read from the file ahead of the line reader.
    // It holds nothing between calls: every reading call puts the file back
    // right after the last line it took (Settle).
    // Moves the bytes still needed (from m_blockBegin on) to the front and
    // reads up to `want` more; returns how far the bytes moved.
    size_t Fill(CFile& file, size_t want);
    // Splits the next non-empty line off the block, reading as needed: its
    // bytes are [begin, end) of the block until the next Fill. False at the
    // end of the file.
    bool TakeLine(CFile& file, size_t want, size_t& begin, size_t& end);
    // Whether the line break at `at` of the block lies where an earlier
    // search of this file found every line break inside a quote that never
    // closed. A search that meets such a break inside quotes itself is from
    // then on in the same state as that search was: its quote never closes
    // either, and it need not search to the end of the file again.
    bool InOpenQuote(const CFile& file, size_t at);
    // Takes rows of `columns` numbers of digits alone, one row a line, as
    // the row writers write them: from row `row` on, while there are lines
    // of that kind and fewer than `rows` rows, with store(row, column, value)
    // for each. Returns the next row; the line it stopped at is left for the
    // full rules (values of it may have been stored, which those store
    // again). The current line is cleared.
    template <class Store>
    int TakePlainRows(CFile& file, int columns, int row, int rows, Store store);
    // Runs a row reader: the file is put back after the last line taken on
    // every path, and failures are recorded as LoadLine records them.
    template <class Body>
    void ReadAhead(Body body);
    void Settle(CFile& file);
    void DropReadAhead(CFile& file) noexcept;
    // `take` reads the next field as a number.
    template <class T, class Store>
    void ReadRows(int columns, int rows, bool shortRowEndsRead, bool (CCsvFile::*take)(UINT&), Store store);
    template <class T>
    void ReadColumn(T* values, int count);

    // ---- writing
    // Row writers: value(row, column) gives a value of 0 to 65535, or a
    // negative one for an empty field.
    template <class Value>
    void WriteRows(int columnCount, int rows, Value value);
    // Writes the complete rows before `upTo` of the output buffer and moves
    // the rest to its front.
    void WriteOut(CFile& file, size_t upTo);
    void AddNumber(UINT value);

    std::string_view m_line;   // the current input line
    std::string m_lineStore;   // its bytes, when they are not in the block
    bool m_lineInBlock = false;
    bool m_hasLine = false;    // a line was read
    std::unique_ptr<char[]> m_out;  // the output line, grown in whole MiB
    size_t m_outCapacity = 0;
    size_t m_outLength = 0;
    size_t m_position = 0;     // next field (reading)
    int m_fieldCount = 0;      // fields taken or added
    CFile* m_file = nullptr;   // the bound file, not owned
    std::string m_lastError;
    size_t m_chunkHint = 256;  // read size that fits the lines seen so far
    std::unique_ptr<char[]> m_block;  // the read block, with zero bytes after its data
    size_t m_blockCapacity = 0;
    size_t m_blockBegin = 0;   // first byte not yet taken
    size_t m_blockEnd = 0;     // end of the bytes read
    bool m_atEnd = false;      // the file gave no further bytes
    ULONGLONG m_blockOffset = 0;  // the file offset of the block's first byte
    ULONGLONG m_readOn = 0;    // the file offset right after the last line taken
    // The last search that ended in a quote that never closed: the file,
    // its name and length then, and the offset of its first line break from
    // which on every line break was inside quotes. No file when none.
    const CFile* m_openQuoteFile = nullptr;
    std::string m_openQuotePath;
    ULONGLONG m_openQuoteLength = 0;
    ULONGLONG m_openQuoteFrom = 0;
};

// The four instances the program shares: the CIS focus correction data, one
// kept for nothing, the shading checker's sensor-line file, and every
// shading CSV file.
extern CCsvFile g_csvCisFocus;
extern CCsvFile g_csvSpare;
extern CCsvFile g_csvShadingChecker;
extern CCsvFile g_csvShading;
