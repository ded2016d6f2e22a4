#include "foundation/CCsvFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <cstring>
#include <new>
#include <stdexcept>

const char* const CCsvFile::kMemoryErrorText = "メモリ確保エラー";
const char* const CCsvFile::kShortFileErrorText = "読み込む設定ファイル内のデータ数が不足しています";

CCsvFile g_csvCisFocus;
CCsvFile g_csvSpare;
CCsvFile g_csvShadingChecker;
CCsvFile g_csvShading;

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kMaxBlock = 10240;  // the largest piece read at once
constexpr size_t kMinBlock = 64;
constexpr size_t kMaxErrorText = 255;

// Where the line scanner stands within the fields of a line.
enum class Scan { FieldStart, Unquoted, Quoted, QuoteInQuoted };

// The bytes that end a run of an unquoted field: the comma and line ends.
constexpr auto kStopsUnquoted = [] {
    std::array<bool, 256> stops{};
    stops[','] = stops['\r'] = stops['\n'] = true;
    return stops;
}();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal number as formatted input of "%d" reads it: blanks, a sign,
// digits up to the first other character; 0 without digits. The value is
// kept modulo 2^32, so any length of digits gives a defined result.
inline bool ParseDecimal(std::string_view text, UINT& value) {
    // The common case first: nothing but digits.
    if (!text.empty() && text.size() <= 9) {
        UINT v = 0;
        size_t k = 0;
        for (; k < text.size(); ++k) {
            const unsigned d = static_cast<unsigned char>(text[k]) - '0';
            if (d > 9) break;
            v = v * 10u + d;
        }
        if (k == text.size()) {
            value = v;
            return true;
        }
    }
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        value = 0;
        return false;
    }
    UINT v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10u + UINT(text[i] - '0');
    value = negative ? 0u - v : v;
    return true;
}

// The text of a quoted field: without its first and last character, each
// pair of double quotes made one.
std::string Unquote(std::string_view raw) {
    std::string out;
    if (raw.size() < 2) return out;
    const std::string_view inner = raw.substr(1, raw.size() - 2);
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
}

std::string Cut(const std::string& text) { return text.substr(0, kMaxErrorText); }

}  // namespace

CCsvFile::CCsvFile() = default;
CCsvFile::~CCsvFile() = default;

void CCsvFile::SetError(const std::string& text) { m_lastError = text; }

[[noreturn]] void CCsvFile::ThrowMemory() {
    SetError(kMemoryErrorText);
    throw CMemoryException();
}

// ------------------------------------------------------------------ reading

int CCsvFile::LoadLine(CFile& file, std::string& line) {
    line.clear();
    try {
        Scan state = Scan::FieldStart;
        // The first line break met inside a quoted field: if the quote never
        // closes, the line ends there after all, as if it had not been quoted.
        bool breakInQuotes = false;
        size_t breakLength = 0;
        ULONGLONG breakResume = 0;
        ULONGLONG lineStart = file.GetPosition();  // file position of line[0]
        size_t want = std::clamp(m_chunkHint, kMinBlock, kMaxBlock);
        for (;;) {
            // The bytes are read straight into the line, one byte of room
            // kept for the look past a CR at the end of what was read.
            const size_t old = line.size();
            line.resize(old + want + 1);
            const UINT got = file.Read(line.data() + old, static_cast<UINT>(want));
            size_t n = old + got;
            if (got == 0) {
                line.resize(old);
                if (state == Scan::Quoted && breakInQuotes) {
                    line.resize(breakLength);
                    file.Seek(static_cast<LONGLONG>(breakResume), CFile::begin);
                }
                break;
            }
            bool ended = false;
            size_t lineEnd = 0, resume = 0;
            size_t i = old;
            while (i < n) {
                if (state == Scan::Unquoted) {
                    while (i < n && !kStopsUnquoted[static_cast<unsigned char>(line[i])]) ++i;
                    if (i == n) break;
                }
                const char c = line[i];
                if (c == '\r' || c == '\n') {
                    size_t after = i + 1;
                    if (c == '\r') {
                        if (after == n && n < line.size() && file.Read(line.data() + n, 1) == 1) ++n;
                        if (after < n && line[after] == '\n') ++after;
                    }
                    if (state == Scan::Quoted) {
                        if (!breakInQuotes) {
                            breakInQuotes = true;
                            breakLength = i;
                            breakResume = lineStart + after;
                        }
                        i = after;
                        continue;
                    }
                    if (i == 0) {  // an empty line: skipped
                        line.erase(0, after);
                        n -= after;
                        lineStart += after;
                        state = Scan::FieldStart;
                        continue;
                    }
                    lineEnd = i;
                    resume = after;
                    ended = true;
                    break;
                }
                switch (state) {
                    case Scan::FieldStart:
                        state = c == '"' ? Scan::Quoted : (c == ',' ? Scan::FieldStart : Scan::Unquoted);
                        break;
                    case Scan::Unquoted:
                        state = Scan::FieldStart;  // only a comma stops the skip above
                        break;
                    case Scan::Quoted:
                        if (c == '"') state = Scan::QuoteInQuoted;
                        break;
                    case Scan::QuoteInQuoted:
                        state = c == '"' ? Scan::Quoted : (c == ',' ? Scan::FieldStart : Scan::Unquoted);
                        break;
                }
                ++i;
            }
            if (ended) {
                // Put the file right after the line end.
                if (resume < n) file.Seek(-static_cast<LONGLONG>(n - resume), CFile::current);
                line.resize(lineEnd);
                break;
            }
            line.resize(n);
            want = kMaxBlock;
        }
        m_chunkHint = std::min(line.size() + kMinBlock, kMaxBlock);
    } catch (const std::bad_alloc&) {
        line.clear();
        line.shrink_to_fit();
        ThrowMemory();
    } catch (const CUserException&) {
        line.clear();
        throw;
    } catch (const CMemoryException&) {
        line.clear();
        throw;
    } catch (const CException& e) {
        SetError(Cut(e.GetMessage()));
        line.clear();
        throw;
    }
    return static_cast<int>(line.size());
}

void CCsvFile::ReadLine(CFile& file) {
    m_file = &file;
    m_hasLine = false;
    m_position = 0;
    m_fieldCount = 0;
    LoadLine(file, m_line);
    if (m_line.empty() || m_line[0] == '\0') {
        m_line.clear();
        SetError(kShortFileErrorText);
        throw CUserException(kShortFileErrorText);
    }
    m_hasLine = true;
}

void CCsvFile::ClearLine(CFile& file) {
    m_file = &file;
    m_line.clear();
    m_position = 0;
    m_fieldCount = 0;
}

bool CCsvFile::NextRawField(std::string_view& raw, bool& quoted) {
    const size_t length = m_line.size();
    // A cleared (empty) line holds no field.
    if (!m_hasLine || length == 0 || m_position > length) return false;
    const char* s = m_line.data();
    const size_t start = m_position;
    size_t end = length;
    quoted = start < length && s[start] == '"';
    if (quoted) {
        // The closing quote is one not doubled; only when a comma follows it
        // does the field end there. The last character is never taken for it.
        size_t i = start + 1;
        while (i + 1 < length) {
            if (s[i] != '"') {
                ++i;
                continue;
            }
            if (s[i + 1] == '"') {
                i += 2;
                continue;
            }
            if (s[i + 1] == ',') {
                end = i + 1;
                break;
            }
            i += 2;
        }
    } else {
        size_t i = start;
        while (i < length && s[i] != ',') ++i;
        end = i;
    }
    raw = std::string_view(s + start, end - start);
    m_position = end + 1;
    ++m_fieldCount;
    return true;
}

BOOL CCsvFile::GetField(std::string& field) {
    std::string_view raw;
    bool quoted = false;
    if (!NextRawField(raw, quoted)) return FALSE;
    field = quoted ? Unquote(raw) : std::string(raw);
    return TRUE;
}

void CCsvFile::GetFieldString(std::string& field) {
    field.clear();
    std::string text;
    if (GetField(text) && !text.empty()) field = text;
}

bool CCsvFile::NextPlainNumber(UINT& value) {
    const size_t length = m_line.size();
    size_t i = m_position;
    if (!m_hasLine || i >= length) return false;
    const char* s = m_line.data();
    UINT v = 0;
    unsigned d;
    while (i < length && (d = static_cast<unsigned char>(s[i]) - '0') <= 9) {
        v = v * 10u + d;
        ++i;
    }
    if (i == m_position || (i < length && s[i] != ',')) return false;  // not digits alone
    value = v;
    m_position = i + 1;
    ++m_fieldCount;
    return true;
}

bool CCsvFile::NextNumber(UINT& value) {
    if (NextPlainNumber(value)) return true;
    std::string_view raw;
    bool quoted = false;
    if (!NextRawField(raw, quoted)) return false;
    if (quoted) raw = raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::string_view();
    ParseDecimal(raw, value);
    return true;
}

void CCsvFile::NextLine() {
    CFile* file = m_file;
    if (!file) {
        SetError(kShortFileErrorText);
        throw CUserException(kShortFileErrorText);
    }
    ClearLine(*file);
    ReadLine(*file);
}

template <class T>
void CCsvFile::ReadColumn(T* values, int count) {
    for (int i = 0; i < count; ++i) {
        UINT v = 0;
        while (!NextNumber(v)) NextLine();  // raises when the file ends
        values[i] = static_cast<T>(v);
    }
}

// Fixed-column rows: a missing field ends the whole read at once; after a
// complete row (also the last) the next line is read.
template <class T, class Store>
void CCsvFile::ReadRows(int columns, int rows, Store store) {
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            UINT v = 0;
            if (!NextNumber(v)) return;
            store(row, col, static_cast<T>(v));
        }
        NextLine();
    }
}

void CCsvFile::ReadByteColumn(BYTE* values, int count) { ReadColumn(values, count); }
void CCsvFile::ReadWordColumn(WORD* values, int count) { ReadColumn(values, count); }

void CCsvFile::ReadByteColumns3(BYTE* a, BYTE* b, BYTE* c, int rows) {
    BYTE* cols[] = {a, b, c};
    ReadRows<BYTE>(3, rows, [&](int r, int k, BYTE v) { cols[k][r] = v; });
}

void CCsvFile::ReadWordColumns3(WORD* a, WORD* b, WORD* c, int rows) {
    WORD* cols[] = {a, b, c};
    ReadRows<WORD>(3, rows, [&](int r, int k, WORD v) { cols[k][r] = v; });
}

void CCsvFile::ReadByteColumns4(BYTE* a, BYTE* b, BYTE* c, BYTE* d, int rows) {
    BYTE* cols[] = {a, b, c, d};
    ReadRows<BYTE>(4, rows, [&](int r, int k, BYTE v) { cols[k][r] = v; });
}

void CCsvFile::ReadByteColumns4Partial(BYTE* a, BYTE* b, BYTE* c, BYTE* d, int fullRows, int rows) {
    BYTE* cols[] = {a, b, c, d};
    ReadRows<BYTE>(4, rows, [&](int r, int k, BYTE v) {
        if ((k == 0 || k == 2) && r >= fullRows) return;
        cols[k][r] = v;
    });
}

void CCsvFile::ReadByteColumns5(BYTE* a, BYTE* b, BYTE* c, BYTE* d, BYTE* e, int rows) {
    BYTE* cols[] = {a, b, c, d, e};
    ReadRows<BYTE>(5, rows, [&](int r, int k, BYTE v) { cols[k][r] = v; });
}

void CCsvFile::ReadByteColumns10(BYTE* const columns[10], int rows) {
    ReadRows<BYTE>(10, rows, [&](int r, int k, BYTE v) { columns[k][r] = v; });
}

void CCsvFile::ReadByteColumns12(BYTE* const columns[12], int rows) {
    ReadRows<BYTE>(12, rows, [&](int r, int k, BYTE v) { columns[k][r] = v; });
}

void CCsvFile::ReadWordColumns28(WORD* const columns[28], int rows) {
    ReadRows<WORD>(28, rows, [&](int r, int k, WORD v) { columns[k][r] = v; });
}

void CCsvFile::ReadByteTable(BYTE* const* columns, int columnCount, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columnCount; ++col) {
            UINT v = 0;
            if (!NextNumber(v)) break;  // the rest of the row stays as it was
            columns[col][row] = static_cast<BYTE>(v);
        }
        NextLine();
    }
}

void CCsvFile::ReadWordTable(WORD* const* columns, int columnCount, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columnCount; ++col) {
            UINT plain;
            if (NextPlainNumber(plain)) {
                columns[col][row] = static_cast<WORD>(plain);
                continue;
            }
            std::string_view raw;
            bool quoted = false;
            if (!NextRawField(raw, quoted)) break;
            size_t length = raw.size();
            std::string text;
            if (quoted) {
                text = Unquote(raw);
                raw = text;
                length = text.size();
            }
            // A field without a number stands for 0xFFFF when it is longer
            // than six characters (a value that did not fit), else for 0.
            UINT v = 0;
            if (!ParseDecimal(raw, v)) v = length > 6 ? 0xFFFF : 0;
            columns[col][row] = static_cast<WORD>(v);
        }
        NextLine();
    }
}

// ------------------------------------------------------------------ writing

BOOL CCsvFile::Reserve(size_t current, size_t needed) {
    // Whole MiB, strictly above what is needed: a row of the widest layout
    // never makes the buffer grow.
    const size_t size = (needed / kMiB + 1) * kMiB;
    if (m_out && m_outCapacity >= size) return TRUE;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    if (!grown) ThrowMemory();
    if (m_out && current > 0) std::memcpy(grown.get(), m_out.get(), std::min(current, m_outLength));
    m_out = std::move(grown);
    m_outCapacity = size;
    return TRUE;
}

BOOL CCsvFile::BeginLine(CFile& file) {
    m_file = &file;
    Reserve(0, 1);
    m_outLength = 0;
    m_fieldCount = 0;
    return TRUE;
}

void CCsvFile::AddField(std::string_view text) {
    // Commas, quotes and line breaks are kept inside quotes, so that the
    // field reads back whole.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos;
    size_t fieldLength = text.size();
    if (quote) fieldLength += 2 + static_cast<size_t>(std::count(text.begin(), text.end(), '"'));
    Reserve(m_outLength, m_outLength + fieldLength + 2);
    char* out = m_out.get() + m_outLength;
    if (m_fieldCount > 0) *out++ = ',';
    if (!quote) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    } else {
        *out++ = '"';
        for (char c : text) {
            if (c == '"') *out++ = '"';
            *out++ = c;
        }
        *out++ = '"';
    }
    m_outLength = static_cast<size_t>(out - m_out.get());
    ++m_fieldCount;
}

void CCsvFile::AddNumber(UINT value) {
    // Digits never need quotes.
    if (!m_out || m_outLength + 16 >= m_outCapacity) Reserve(m_outLength, m_outLength + 16);
    char* out = m_out.get() + m_outLength;
    if (m_fieldCount > 0) *out++ = ',';
    out = std::to_chars(out, out + 11, value).ptr;
    m_outLength = static_cast<size_t>(out - m_out.get());
    ++m_fieldCount;
}

BOOL CCsvFile::WriteLineData(CFile& file, std::string_view text) {
    try {
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Write("\r\n", 2);
    } catch (const CException& e) {
        SetError(Cut(e.GetMessage()));
        throw;
    }
    return TRUE;
}

BOOL CCsvFile::WriteLine(CFile& file) {
    if (!m_out || m_outLength == 0) return FALSE;
    // The buffer always has room past the line for its CR LF: one write.
    m_out[m_outLength] = '\r';
    m_out[m_outLength + 1] = '\n';
    try {
        file.Write(m_out.get(), static_cast<UINT>(m_outLength + 2));
    } catch (const CException& e) {
        SetError(Cut(e.GetMessage()));
        throw;
    }
    return TRUE;
}

void CCsvFile::EndRow() {
    if (!m_file) return;
    WriteLine(*m_file);
    BeginLine(*m_file);
}

template <class T>
void CCsvFile::WriteRows(const T* const* columns, int columnCount, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columnCount; ++col) AddNumber(columns[col][row]);
        EndRow();
    }
}

void CCsvFile::WriteByteColumn(const BYTE* values, int count) {
    const BYTE* cols[] = {values};
    WriteRows(cols, 1, count);
}

void CCsvFile::WriteWordColumn(const WORD* values, int count) {
    const WORD* cols[] = {values};
    WriteRows(cols, 1, count);
}

void CCsvFile::WriteByteColumns3(const BYTE* a, const BYTE* b, const BYTE* c, int rows) {
    const BYTE* cols[] = {a, b, c};
    WriteRows(cols, 3, rows);
}

void CCsvFile::WriteWordColumns3(const WORD* a, const WORD* b, const WORD* c, int rows) {
    const WORD* cols[] = {a, b, c};
    WriteRows(cols, 3, rows);
}

void CCsvFile::WriteByteColumns4(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d, int rows) {
    const BYTE* cols[] = {a, b, c, d};
    WriteRows(cols, 4, rows);
}

void CCsvFile::WriteByteColumns4Partial(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d,
                                        int fullRows, int rows) {
    const BYTE* cols[] = {a, b, c, d};
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < 4; ++col) {
            if ((col == 0 || col == 2) && row >= fullRows) AddField("");
            else AddNumber(cols[col][row]);
        }
        EndRow();
    }
}

void CCsvFile::WriteByteColumns5(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d,
                                 const BYTE* e, int rows) {
    const BYTE* cols[] = {a, b, c, d, e};
    WriteRows(cols, 5, rows);
}

void CCsvFile::WriteByteColumns10(const BYTE* const columns[10], int rows) { WriteRows(columns, 10, rows); }
void CCsvFile::WriteByteColumns12(const BYTE* const columns[12], int rows) { WriteRows(columns, 12, rows); }
void CCsvFile::WriteWordColumns28(const WORD* const columns[28], int rows) { WriteRows(columns, 28, rows); }

void CCsvFile::WriteByteTable(const BYTE* const* columns, int columnCount, int rows) {
    WriteRows(columns, columnCount, rows);
}

void CCsvFile::WriteWordTable(const WORD* const* columns, int columnCount, int rows) {
    WriteRows(columns, columnCount, rows);
}
