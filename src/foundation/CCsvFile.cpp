#include "foundation/CCsvFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char* const CCsvFile::kMemoryErrorText = "メモリ確保エラー";
const char* const CCsvFile::kShortFileErrorText = "読み込む設定ファイル内のデータ数が不足しています";

CCsvFile g_csvCisFocus;
CCsvFile g_csvSpare;
CCsvFile g_csvShadingChecker;
CCsvFile g_csvShading;

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kMaxBlock = 10240;  // the piece read at once for a single line
constexpr size_t kMinBlock = 64;
constexpr size_t kRowBlock = 128 * 1024;  // the piece the row readers read at once
constexpr size_t kMaxKeptBlock = 4 * kRowBlock;  // a larger block is let go after use
constexpr size_t kPadding = 64;           // zero bytes after the block's data
constexpr size_t kWriteBatch = 256 * 1024;  // rows written together
constexpr size_t kMaxErrorText = 255;

// The eight-bytes-at-a-time number steps below assume the first byte of a
// word is its lowest; elsewhere the byte-by-byte path does all the work.
constexpr bool kWordSteps = std::endian::native == std::endian::little;

// Where the line scanner stands within the fields of a line.
enum class Scan { FieldStart, Unquoted, Quoted, QuoteInQuoted };

// The first byte from `i` on and before `end` that is a line break or a
// double quote; `end` when there is none. The block's zero padding lets the
// last 16-byte load run past `end`.
inline size_t NextBreakOrQuote(const char* s, size_t i, size_t end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"');
    for (; i < end; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)), _mm_cmpeq_epi8(b, quote));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (hits != 0) return std::min(end, i + static_cast<size_t>(std::countr_zero(hits)));
    }
    return end;
#else
    while (i < end && s[i] != '\r' && s[i] != '\n' && s[i] != '"') ++i;
    return i;
#endif
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The length of the run of decimal digits that 8 bytes start with (8 when
// all are digits), and the bytes made digit values. A byte that is no digit
// sets its top bit in `other`; a carry of the addition only runs towards
// later bytes, past the first one flagged, so that one is found exactly.
inline unsigned DigitRun(uint64_t word, uint64_t& values) {
    values = word ^ 0x3030303030303030ull;
    const uint64_t other = ((values + 0x7676767676767676ull) | values) & 0x8080808080808080ull;
    return other ? static_cast<unsigned>(std::countr_zero(other)) >> 3 : 8;
}

// The number of the first `length` (1 to 7) digit values of DigitRun:
// moved to the top as if led by zeros, then pairs, fours and eights of
// digits combined by multiplication.
inline UINT DigitsValue(uint64_t values, unsigned length) {
    uint64_t v = values << (8 * (8 - length));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return static_cast<UINT>(v);
}

// One bit per byte of the 64 at `s`, set for each byte that is no decimal
// digit.
inline uint64_t NonDigits(const char* s) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9);
    for (int k = 0; k < 4; ++k) {
        const __m128i t = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k)), zero);
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(t, nine), t);
        mask |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(digit))) << (16 * k);
    }
#else
    for (int k = 0; k < 8; ++k) {
        uint64_t word;
        std::memcpy(&word, s + 8 * k, 8);
        const uint64_t t = word ^ 0x3030303030303030ull;
        // Top bit of each byte that is no digit, without carries between bytes.
        const uint64_t other = ((((t & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | t) & 0x8080808080808080ull) >> 7;
        mask |= ((other * 0x0102040810204080ull) >> 56) << (8 * k);
    }
#endif
    return mask;
}

// The value of a field of 1 to 7 decimal digits alone, else
// CCsvFile::kNoNumber. `wordLoad`: 8 bytes may be read from `p`.
inline UINT FieldNumber(const char* p, size_t length, bool wordLoad) {
    if (length - 1 > 6) return CCsvFile::kNoNumber;
    if (kWordSteps && wordLoad) {
        uint64_t word, values;
        std::memcpy(&word, p, 8);
        return DigitRun(word, values) < length ? CCsvFile::kNoNumber
                                               : DigitsValue(values, static_cast<unsigned>(length));
    }
    UINT v = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(p[i])) - '0';
        if (d > 9) return CCsvFile::kNoNumber;
        v = v * 10 + d;
    }
    return v;
}

// The row writers' fields: the text of each value of 0 to 65535, its
// digits and a comma, in 8 bytes of which the last gives the text's length.
// A field is then one 8-byte copy. The table lies in the program's zeroed
// storage and is filled on first use, so it cannot be missing.
using FieldText = std::array<char, 8>;

const FieldText* FieldTexts() {
    static FieldText texts[65536];
    [[maybe_unused]] static const bool filled = [] {
        for (UINT v = 0; v < 65536; ++v) {
            FieldText& text = texts[v];
            char* end = std::to_chars(text.data(), text.data() + 5, v).ptr;
            *end++ = ',';
            text[7] = static_cast<char>(end - text.data());
        }
        return true;
    }();
    return texts;
}

// A decimal number as formatted input of "%d" reads it: blanks, a sign,
// digits up to the first other character; 0 without digits. The value is
// kept modulo 2^32, so any length of digits gives a defined result.
inline bool ParseDecimal(std::string_view text, UINT& value) {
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


[[noreturn]] void CCsvFile::ThrowShortFile() {
    SetError(kShortFileErrorText);
    throw CUserException(kShortFileErrorText);
}

// ------------------------------------------------------------------ the read block

size_t CCsvFile::Fill(CFile& file, size_t want) {
    const size_t shift = m_blockBegin;
    const size_t kept = m_blockEnd - m_blockBegin;
    if (shift > 0 && kept > 0) std::memmove(m_block.get(), m_block.get() + shift, kept);
    m_blockBegin = 0;
    m_blockEnd = kept;
    if (!m_block || kept + want > m_blockCapacity) {
        const size_t capacity = std::max({kept + want, 2 * m_blockCapacity, kMaxBlock});
        std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity + kPadding]);
        if (!grown) throw std::bad_alloc();
        if (kept > 0) std::memcpy(grown.get(), m_block.get(), kept);
        m_block = std::move(grown);
        m_blockCapacity = capacity;
    }
    m_blockOffset = file.GetPosition() - kept;
    const UINT got = file.Read(m_block.get() + kept, static_cast<UINT>(want));
    m_blockEnd = kept + got;
    std::memset(m_block.get() + m_blockEnd, 0, kPadding);
    if (got == 0) m_atEnd = true;
    return shift;
}

void CCsvFile::Settle(CFile& file) {
    if (m_lineInBlock) {
        // The current line outlives the block's bytes.
        m_lineStore.assign(m_line);
        m_line = m_lineStore;
        m_lineInBlock = false;
    }
    const size_t ahead = m_blockEnd - m_blockBegin;
    m_blockBegin = m_blockEnd = 0;
    m_atEnd = false;
    if (m_blockCapacity > kMaxKeptBlock) {
        // Grown for one long line: not kept for the lines to come.
        m_block.reset();
        m_blockCapacity = 0;
    }
    if (ahead > 0) file.Seek(-static_cast<LONGLONG>(ahead), CFile::current);
}

void CCsvFile::DropReadAhead(CFile& file) noexcept {
    try {
        Settle(file);
    } catch (...) {
        // The file's own failure is the one reported.
        m_blockBegin = m_blockEnd = 0;
        m_atEnd = false;
    }
}

bool CCsvFile::InOpenQuote(const CFile& file, size_t at) {
    if (m_openQuoteFile != &file) return false;
    // Only while the same file is read on forwards: a file opened anew or
    // read again from further back may hold other bytes.
    if (m_blockOffset + m_blockBegin < m_readOn || file.GetFilePath() != m_openQuotePath ||
        file.GetLength() != m_openQuoteLength) {
        m_openQuoteFile = nullptr;
        return false;
    }
    return m_blockOffset + at >= m_openQuoteFrom;
}

bool CCsvFile::TakeLine(CFile& file, size_t want, size_t& begin, size_t& end) {
    Scan state = Scan::FieldStart;
    // The first line break met inside a quoted field, from the line's
    // start: if the quote never closes, the line ends there after all, as if
    // it had not been quoted.
    bool breakInQuotes = false;
    size_t breakLength = 0, breakResume = 0;
    size_t i = m_blockBegin;  // m_blockBegin is the line's first byte
    for (;;) {
        if (i == m_blockEnd) {
            if (!m_atEnd) {
                i -= Fill(file, want);
                // A long line: read on in pieces as long as what it has.
                want = std::max(want, std::min<size_t>(m_blockEnd - m_blockBegin, 64 * kMiB));
                continue;
            }
            begin = m_blockBegin;
            if (state == Scan::Quoted && breakInQuotes) {
                // Every later line break up to here was inside quotes too:
                // kept, so that the lines after this one need not search
                // to the end again.
                m_openQuoteFile = &file;
                m_openQuotePath = file.GetFilePath();
                m_openQuoteLength = file.GetLength();
                m_openQuoteFrom = m_blockOffset + begin + breakLength;
                end = begin + breakLength;
                m_blockBegin = begin + breakResume;
                m_readOn = m_blockOffset + m_blockBegin;
                return true;
            }
            end = i;
            m_blockBegin = i;
            m_readOn = m_blockOffset + m_blockBegin;
            return i > begin;
        }
        const char* const s = m_block.get();
        if (state == Scan::FieldStart || state == Scan::Unquoted) {
            // Outside quotes only a line break or a quote changes what the
            // scan does; the last byte skipped gives the state after them.
            const size_t next = NextBreakOrQuote(s, i, m_blockEnd);
            if (next != i) {
                state = s[next - 1] == ',' ? Scan::FieldStart : Scan::Unquoted;
                i = next;
            }
            if (i == m_blockEnd) continue;
        }
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            // The look past a CR needs the byte after it.
            if (c == '\r' && i + 1 == m_blockEnd && !m_atEnd) {
                i -= Fill(file, want);
                continue;
            }
            size_t after = i + 1;
            if (c == '\r' && after < m_blockEnd && s[after] == '\n') ++after;
            if (state == Scan::Quoted) {
                if (!breakInQuotes) {
                    breakInQuotes = true;
                    breakLength = i - m_blockBegin;
                    breakResume = after - m_blockBegin;
                }
                if (InOpenQuote(file, i)) {
                    // From here on this search runs as the one that ended in
                    // the open quote: the quote never closes.
                    begin = m_blockBegin;
                    end = begin + breakLength;
                    m_blockBegin = begin + breakResume;
                    m_readOn = m_blockOffset + m_blockBegin;
                    return true;
                }
                i = after;
                continue;
            }
            if (i == m_blockBegin) {  // an empty line: skipped
                m_blockBegin = i = after;
                state = Scan::FieldStart;
                continue;
            }
            begin = m_blockBegin;
            end = i;
            m_blockBegin = after;
            m_readOn = m_blockOffset + m_blockBegin;
            return true;
        }
        switch (state) {
            case Scan::FieldStart:
                state = c == '"' ? Scan::Quoted : (c == ',' ? Scan::FieldStart : Scan::Unquoted);
                break;
            case Scan::Unquoted:
                if (c == ',') state = Scan::FieldStart;  // a quote here is part of the field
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
}

template <class Store>
int CCsvFile::TakePlainRows(CFile& file, int columns, int row, int rows, Store store) {
    m_line = {};
    m_lineInBlock = false;
    m_hasLine = false;
    m_position = 0;
    m_fieldCount = 0;
    if constexpr (!kWordSteps) return row;
    if (columns <= 0) return row;
    // The bytes that are no digit are found 4 KiB at a time, as a bit map;
    // the fields are the runs between them. A row is taken when its fields
    // are 1 to 7 digits, separated by commas, and the last ends its line.
    constexpr size_t kWords = 64;
    uint64_t bits[kWords];
    while (row < rows) {  // once more after reading on
        if (m_blockBegin == m_blockEnd) {
            if (m_atEnd) return row;
            Fill(file, kRowBlock);
            continue;
        }
        const char* const s = m_block.get();
        const size_t n = m_blockEnd;
        size_t rowStart = m_blockBegin;  // the row being taken
        size_t fieldStart = rowStart;
        int col = 0;
        for (size_t base = rowStart; base < n; base += 64 * kWords) {
            const size_t words = std::min(kWords, (n - base + 63) / 64);
            for (size_t w = 0; w < words; ++w) bits[w] = NonDigits(s + base + 64 * w);
            for (size_t w = 0; w < words; ++w) {
                for (uint64_t mask = bits[w]; mask != 0; mask &= mask - 1) {
                    const size_t end = base + 64 * w + static_cast<size_t>(std::countr_zero(mask));
                    if (end >= n) goto endOfBytes;
                    const size_t length = end - fieldStart;
                    const char c = s[end];
                    const bool lineEnd = c == '\r' || c == '\n';
                    if (length - 1 > 6) {
                        if (length == 0 && col == 0 && lineEnd) {  // an empty line, or the LF of a CR LF
                            m_blockBegin = rowStart = fieldStart = end + 1;
                            continue;
                        }
                        m_blockBegin = rowStart;
                        return row;
                    }
                    uint64_t word;
                    std::memcpy(&word, s + fieldStart, 8);
                    const UINT value = DigitsValue(word ^ 0x3030303030303030ull, static_cast<unsigned>(length));
                    if (col + 1 < columns) {
                        if (c != ',') {
                            m_blockBegin = rowStart;
                            return row;
                        }
                        store(row, col, value);
                        ++col;
                    } else {
                        if (!lineEnd) {
                            m_blockBegin = rowStart;
                            return row;
                        }
                        store(row, col, value);
                        col = 0;
                        ++row;
                        // (The LF of a CR LF comes next, taken as an empty line.)
                        m_blockBegin = rowStart = end + 1;
                        if (row == rows) {
                            if (c == '\r') {
                                if (end + 1 == n && !m_atEnd) Fill(file, kRowBlock);
                                if (m_blockBegin < m_blockEnd && m_block[m_blockBegin] == '\n') ++m_blockBegin;
                            }
                            return row;
                        }
                    }
                    fieldStart = end + 1;
                }
            }
        }
    endOfBytes:
        if (!m_atEnd) {
            m_blockBegin = rowStart;
            Fill(file, kRowBlock);
            continue;
        }
        // The file's last line, without a line end.
        if (col + 1 == columns && n - fieldStart - 1 <= 6) {
            uint64_t word;
            std::memcpy(&word, s + fieldStart, 8);
            store(row, col, DigitsValue(word ^ 0x3030303030303030ull, static_cast<unsigned>(n - fieldStart)));
            ++row;
            m_blockBegin = n;
        } else {
            m_blockBegin = rowStart;
        }
        return row;
    }
    return row;
}

template <class Body>
void CCsvFile::ReadAhead(Body body) {
    CFile* const file = m_file;
    try {
        body();
        if (file) Settle(*file);
    } catch (const std::bad_alloc&) {
        if (file) DropReadAhead(*file);
        ThrowMemory();
    } catch (const CUserException&) {
        if (file) DropReadAhead(*file);
        throw;
    } catch (const CMemoryException&) {
        if (file) DropReadAhead(*file);
        throw;
    } catch (const CException& e) {
        SetError(Cut(e.GetMessage()));
        if (file) DropReadAhead(*file);
        throw;
    } catch (...) {
        // A caller's own failure, raised from within the reading.
        if (file) DropReadAhead(*file);
        throw;
    }
}

// ------------------------------------------------------------------ reading

int CCsvFile::LoadLine(CFile& file, std::string& line) {
    line.clear();
    try {
        size_t begin = 0, end = 0;
        if (TakeLine(file, std::clamp(m_chunkHint, kMinBlock, kMaxBlock), begin, end))
            line.assign(m_block.get() + begin, end - begin);
        Settle(file);
        m_chunkHint = std::min(line.size() + kMinBlock, kMaxBlock);
    } catch (const std::bad_alloc&) {
        DropReadAhead(file);
        line.clear();
        line.shrink_to_fit();
        ThrowMemory();
    } catch (const CUserException&) {
        DropReadAhead(file);
        line.clear();
        throw;
    } catch (const CMemoryException&) {
        DropReadAhead(file);
        line.clear();
        throw;
    } catch (const CException& e) {
        SetError(Cut(e.GetMessage()));
        DropReadAhead(file);
        line.clear();
        throw;
    }
    return static_cast<int>(line.size());
}

void CCsvFile::ReadLine(CFile& file) {
    m_file = &file;
    m_hasLine = false;
    m_line = {};
    m_lineInBlock = false;
    m_position = 0;
    m_fieldCount = 0;
    LoadLine(file, m_lineStore);
    if (m_lineStore.empty() || m_lineStore[0] == '\0') {
        m_lineStore.clear();
        ThrowShortFile();
    }
    m_line = m_lineStore;
    m_hasLine = true;
}

void CCsvFile::ClearLine(CFile& file) {
    m_file = &file;
    m_line = {};
    m_lineInBlock = false;
    m_lineStore.clear();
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
        const void* comma = std::memchr(s + start, ',', length - start);
        end = comma ? static_cast<size_t>(static_cast<const char*>(comma) - s) : length;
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

int CCsvFile::GetPlainFields(std::string_view* fields, int count, UINT* numbers) {
    const size_t length = m_line.size();
    // As NextRawField: a cleared (empty) line holds no field.
    if (!m_hasLine || length == 0) return 0;
    const char* const s = m_line.data();
    size_t start = m_position;  // the next field's first byte
    size_t scan = start;        // no comma lies in [start, scan)
    int taken = 0;
    // The bytes that may be read from the line's start: a line in the read
    // block has the block's zero padding after it.
    const size_t readable =
        m_lineInBlock ? static_cast<size_t>(m_block.get() + m_blockEnd - s) + kPadding : length;
    const auto take = [&](size_t end) {
        fields[taken] = std::string_view(s + start, end - start);
        if (numbers) numbers[taken] = FieldNumber(s + start, end - start, start + 8 <= readable);
        ++taken;
    };
    const auto goesOn = [&] { return taken < count && start <= length && (start == length || s[start] != '"'); };
    bool more = goesOn();
#if defined(__SSE2__)
    // The commas 16 bytes at a time, while whole loads stay inside the line.
    const __m128i comma = _mm_set1_epi8(',');
    for (; more && scan + 16 <= length; scan += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + scan));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, comma))); more && mask != 0;
             mask &= mask - 1) {
            const size_t end = scan + static_cast<size_t>(std::countr_zero(mask));
            take(end);
            start = end + 1;
            more = goesOn();
        }
    }
#endif
    while (more) {
        size_t end = std::max(scan, start);
        while (end < length && s[end] != ',') ++end;
        take(end);
        start = scan = end + 1;
        more = goesOn();
    }
    m_position = start;
    m_fieldCount += taken;
    return taken;
}

void CCsvFile::ReadEachLine(CFile& file, const std::function<bool()>& take) {
    ClearLine(file);
    ReadAhead([&] {
        for (;;) {
            // The line before is let go first: reading on may move the block.
            ClearLine(file);
            m_hasLine = false;
            size_t begin = 0, end = 0;
            if (!TakeLine(file, kRowBlock, begin, end) || m_block[begin] == '\0') return;
            m_line = std::string_view(m_block.get() + begin, end - begin);
            m_lineInBlock = true;
            m_hasLine = true;
            if (!take()) return;
        }
    });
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

bool CCsvFile::NextWordTableNumber(UINT& value) {
    if (NextPlainNumber(value)) return true;
    std::string_view raw;
    bool quoted = false;
    if (!NextRawField(raw, quoted)) return false;
    std::string text;
    if (quoted) {
        text = Unquote(raw);
        raw = text;
    }
    // A field without a number stands for 0xFFFF when it is longer than six
    // characters (a value that did not fit), else for 0.
    if (!ParseDecimal(raw, value)) value = raw.size() > 6 ? 0xFFFF : 0;
    return true;
}

void CCsvFile::NextLine() {
    CFile* file = m_file;
    if (!file) ThrowShortFile();
    ClearLine(*file);
    m_hasLine = false;
    size_t begin = 0, end = 0;
    if (!TakeLine(*file, kRowBlock, begin, end) || m_block[begin] == '\0') ThrowShortFile();
    m_line = std::string_view(m_block.get() + begin, end - begin);
    m_lineInBlock = true;
    m_hasLine = true;
}

template <class T>
void CCsvFile::ReadColumn(T* values, int count) {
    ReadAhead([&] {
        auto put = [values](int row, int, UINT v) { values[row] = static_cast<T>(v); };
        int i = 0;
        while (i < count) {
            UINT v = 0;
            if (NextNumber(v)) {
                values[i++] = static_cast<T>(v);
                continue;
            }
            // The line is used up: lines of one number each are taken
            // straight from the read block, others by the full rules.
            if (m_file) {
                i = TakePlainRows(*m_file, 1, i, count, put);
                if (i == count) break;
            }
            NextLine();  // raises when the file ends
        }
    });
}

// Rows: the fields of each row from one line, after each complete row (also
// the last) the next line. A missing field ends the whole read at once
// (shortRowEndsRead) or leaves the rest of its row as it was. Lines that are
// rows of plain numbers, as the row writers write them, are taken straight
// from the read block.
template <class T, class Store>
void CCsvFile::ReadRows(int columns, int rows, bool shortRowEndsRead, bool (CCsvFile::*take)(UINT&), Store store) {
    ReadAhead([&] {
        auto put = [store](int row, int col, UINT v) { store(row, col, static_cast<T>(v)); };
        bool lineDone = false;  // the current line's row is complete
        int row = 0;
        while (row < rows) {
            if (lineDone) {
                if (m_file) {
                    row = TakePlainRows(*m_file, columns, row, rows, put);
                    if (row == rows) break;
                }
                NextLine();
            }
            lineDone = true;
            for (int col = 0; col < columns; ++col) {
                UINT v = 0;
                if (!(this->*take)(v)) {
                    if (shortRowEndsRead) return;
                    break;
                }
                store(row, col, static_cast<T>(v));
            }
            ++row;
        }
        if (lineDone) NextLine();
    });
}

namespace {

// Stores into column arrays.
template <class T>
auto Into(T* const* columns) {
    return [columns](int row, int col, T v) { columns[col][row] = v; };
}

}  // namespace

void CCsvFile::ReadByteColumn(BYTE* values, int count) { ReadColumn(values, count); }
void CCsvFile::ReadWordColumn(WORD* values, int count) { ReadColumn(values, count); }

void CCsvFile::ReadByteColumns3(BYTE* a, BYTE* b, BYTE* c, int rows) {
    BYTE* cols[] = {a, b, c};
    ReadRows<BYTE>(3, rows, true, &CCsvFile::NextNumber, Into(cols));
}

void CCsvFile::ReadWordColumns3(WORD* a, WORD* b, WORD* c, int rows) {
    WORD* cols[] = {a, b, c};
    ReadRows<WORD>(3, rows, true, &CCsvFile::NextNumber, Into(cols));
}

void CCsvFile::ReadByteColumns4(BYTE* a, BYTE* b, BYTE* c, BYTE* d, int rows) {
    BYTE* cols[] = {a, b, c, d};
    ReadRows<BYTE>(4, rows, true, &CCsvFile::NextNumber, Into(cols));
}

void CCsvFile::ReadByteColumns4Partial(BYTE* a, BYTE* b, BYTE* c, BYTE* d, int fullRows, int rows) {
    BYTE* cols[] = {a, b, c, d};
    ReadRows<BYTE>(4, rows, true, &CCsvFile::NextNumber, [&](int r, int k, BYTE v) {
        if ((k == 0 || k == 2) && r >= fullRows) return;
        cols[k][r] = v;
    });
}

void CCsvFile::ReadByteColumns5(BYTE* a, BYTE* b, BYTE* c, BYTE* d, BYTE* e, int rows) {
    BYTE* cols[] = {a, b, c, d, e};
    ReadRows<BYTE>(5, rows, true, &CCsvFile::NextNumber, Into(cols));
}

void CCsvFile::ReadByteColumns10(BYTE* const columns[10], int rows) {
    ReadRows<BYTE>(10, rows, true, &CCsvFile::NextNumber, Into(columns));
}

void CCsvFile::ReadByteColumns12(BYTE* const columns[12], int rows) {
    ReadRows<BYTE>(12, rows, true, &CCsvFile::NextNumber, Into(columns));
}

void CCsvFile::ReadWordColumns28(WORD* const columns[28], int rows) {
    ReadRows<WORD>(28, rows, true, &CCsvFile::NextNumber, Into(columns));
}

void CCsvFile::ReadByteTable(BYTE* const* columns, int columnCount, int rows) {
    ReadRows<BYTE>(columnCount, rows, false, &CCsvFile::NextNumber, Into(columns));
}

void CCsvFile::ReadWordTable(WORD* const* columns, int columnCount, int rows) {
    ReadRows<WORD>(columnCount, rows, false, &CCsvFile::NextWordTableNumber,
                   Into(columns));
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
    m_openQuoteFile = nullptr;  // the file may change under the writes
    Reserve(0, 1);
    m_outLength = 0;
    m_fieldCount = 0;
    return TRUE;
}

void CCsvFile::AddField(std::string_view text) {
    // Commas, quotes and line breaks are kept inside quotes, so that the
    // field reads back whole; so is a text that starts with a zero byte,
    // which would otherwise start its line with one: the readers take such
    // a line for the end of the file.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && text.front() == '\0');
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

void CCsvFile::WriteOut(CFile& file, size_t upTo) {
    if (upTo == 0) return;
    try {
        file.Write(m_out.get(), static_cast<UINT>(upTo));
    } catch (const CException& e) {
        SetError(Cut(e.GetMessage()));
        throw;
    }
    const size_t rest = m_outLength - upTo;
    if (rest > 0) std::memmove(m_out.get(), m_out.get() + upTo, rest);
    m_outLength = rest;
}

// Each row is one line, ended with CR LF (a line without a field writes
// nothing), and the line begun anew: what WriteLine and BeginLine after each
// row give. The lines gather in the output buffer and go to the file in
// large pieces; the fields the caller added before stay at the front of the
// first row's line.
template <class Value>
void CCsvFile::WriteRows(int columnCount, int rows, Value value) {
    if (!m_file) {
        // Nowhere to write the lines to: the fields only gather.
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columnCount; ++col) {
                const int v = value(row, col);
                if (v < 0) AddField("");
                else AddNumber(static_cast<UINT>(v));
            }
        return;
    }
    CFile& file = *m_file;
    if (rows <= 0) return;
    const FieldText* const texts = FieldTexts();
    // "65535," per field, CR LF, and the eight bytes a field is copied with.
    const size_t rowBytes = static_cast<size_t>(std::max(columnCount, 0)) * 6 + 2 + kPadding;
    size_t lineStart = 0;  // the current line's first byte in the buffer
    for (int row = 0; row < rows; ++row) {
        if (!m_out || m_outLength + rowBytes >= m_outCapacity) {
            WriteOut(file, lineStart);
            lineStart = 0;
            Reserve(m_outLength, m_outLength + rowBytes);
        }
        char* const base = m_out.get();
        char* out = base + m_outLength;
        if (m_fieldCount > 0 && columnCount > 0) *out++ = ',';
        // Every field is followed by a comma; the last one's is taken back.
        for (int col = 0; col < columnCount; ++col) {
            const int v = value(row, col);
            if (v < 0) {
                *out++ = ',';  // an empty field
                continue;
            }
            const FieldText& text = texts[v];
            std::memcpy(out, text.data(), 8);
            out += text[7];
        }
        if (columnCount > 0) --out;
        if (out != base + lineStart) {
            *out++ = '\r';
            *out++ = '\n';
        }
        m_outLength = static_cast<size_t>(out - base);
        lineStart = m_outLength;
        m_fieldCount = 0;
        if (m_outLength >= kWriteBatch) {
            WriteOut(file, lineStart);
            lineStart = 0;
        }
    }
    WriteOut(file, lineStart);
}

namespace {

// The values of column arrays, row by row.
template <class T>
auto From(const T* const* columns) {
    return [columns](int row, int col) { return static_cast<int>(columns[col][row]); };
}

}  // namespace

void CCsvFile::WriteByteColumn(const BYTE* values, int count) {
    const BYTE* cols[] = {values};
    WriteRows(1, count, From(cols));
}

void CCsvFile::WriteWordColumn(const WORD* values, int count) {
    const WORD* cols[] = {values};
    WriteRows(1, count, From(cols));
}

void CCsvFile::WriteByteColumns3(const BYTE* a, const BYTE* b, const BYTE* c, int rows) {
    const BYTE* cols[] = {a, b, c};
    WriteRows(3, rows, From(cols));
}

void CCsvFile::WriteWordColumns3(const WORD* a, const WORD* b, const WORD* c, int rows) {
    const WORD* cols[] = {a, b, c};
    WriteRows(3, rows, From(cols));
}

void CCsvFile::WriteByteColumns4(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d, int rows) {
    const BYTE* cols[] = {a, b, c, d};
    WriteRows(4, rows, From(cols));
}

void CCsvFile::WriteByteColumns4Partial(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d,
                                        int fullRows, int rows) {
    const BYTE* cols[] = {a, b, c, d};
    WriteRows(4, rows, [&](int row, int col) {
        if ((col == 0 || col == 2) && row >= fullRows) return -1;  // an empty field
        return static_cast<int>(cols[col][row]);
    });
}

void CCsvFile::WriteByteColumns5(const BYTE* a, const BYTE* b, const BYTE* c, const BYTE* d,
                                 const BYTE* e, int rows) {
    const BYTE* cols[] = {a, b, c, d, e};
    WriteRows(5, rows, From(cols));
}

void CCsvFile::WriteByteColumns10(const BYTE* const columns[10], int rows) { WriteRows(10, rows, From(columns)); }
void CCsvFile::WriteByteColumns12(const BYTE* const columns[12], int rows) { WriteRows(12, rows, From(columns)); }
void CCsvFile::WriteWordColumns28(const WORD* const columns[28], int rows) { WriteRows(28, rows, From(columns)); }

void CCsvFile::WriteByteTable(const BYTE* const* columns, int columnCount, int rows) {
    WriteRows(columnCount, rows, From(columns));
}

void CCsvFile::WriteWordTable(const WORD* const* columns, int columnCount, int rows) {
    WriteRows(columnCount, rows, From(columns));
}
