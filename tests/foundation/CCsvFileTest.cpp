#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CCsvFile.h"
#include "support/TempDir.h"

namespace c_csv_file_test {
namespace {

class CCsvFileTest : public testing::Test {
protected:
    // Opens a file holding `bytes` for reading.
    CFile& Open(const std::string& bytes) {
        const std::string path = dir.Write("in.csv", bytes).string();
        file.Open(path.c_str(), CFile::modeRead);
        return file;
    }
    // All fields of the current line.
    std::vector<std::string> Fields() {
        std::vector<std::string> out;
        std::string f;
        while (csv.GetField(f)) out.push_back(f);
        return out;
    }
    TempDir dir;
    CFile file;
    CCsvFile csv;
};

using Strings = std::vector<std::string>;

TEST_F(CCsvFileTest, FieldsFollowTheQuotingRules) {
    struct Case {
        std::string line;
        Strings fields;
    };
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"a\"\"b", {"a\"\"b"}},                       // quotes inside an unquoted field stay
        {"\"x,\"\"y\"\"\"", {"x,\"y\""}},             // quoted: comma kept, pairs made one
        {"\"ab\"cd,e", {"ab\"cd,"}},                  // no comma after the close: runs on
        {"\"abc", {"ab"}},                            // unterminated: loses its last character
        {"\"\",x", {"", "x"}},
        {"\"a,b\",\"c\"", {"a,b", "c"}},
        {"\xe6\x97\xa5\xe6\x9c\xac,\xc3\xa9t\xc3\xa9", {"\xe6\x97\xa5\xe6\x9c\xac", "\xc3\xa9t\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        file.Abort();
        csv.ReadLine(Open(c.line + "\r\n"));
        EXPECT_EQ(Fields(), c.fields) << c.line;
    }
    // GetFieldString empties the text when the field is empty or missing.
    csv.ReadLine(Open("x,,\n"));
    std::string s = "old";
    csv.GetFieldString(s);
    EXPECT_EQ(s, "x");
    csv.GetFieldString(s);
    EXPECT_EQ(s, "");
    s = "old";
    csv.GetFieldString(s);  // the empty last field
    csv.GetFieldString(s);  // none left
    EXPECT_EQ(s, "");
}

TEST_F(CCsvFileTest, LineEndsAndEmptyLines) {
    struct Case {
        std::string bytes;
        Strings lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},  // the last line needs no line end
        {"a\rb\r", {"a", "b"}},
        {"\r\n\r\na\n\n\nb\r\n\r\n", {"a", "b"}},
    };
    for (const Case& c : cases) {
        file.Abort();
        Open(c.bytes);
        Strings got;
        try {
            for (;;) {
                csv.ReadLine(file);
                got.push_back(Fields().at(0));
            }
        } catch (const CUserException&) {
            EXPECT_EQ(csv.GetLastError(), CCsvFile::kShortFileErrorText);
        }
        EXPECT_EQ(got, c.lines);
    }
    file.Abort();
    EXPECT_THROW(csv.ReadLine(Open("\r\n\n\r\n")), CUserException);  // only empty lines
    file.Abort();
    EXPECT_THROW(csv.ReadLine(Open(std::string("\0abc\n", 5))), CUserException);
}

TEST_F(CCsvFileTest, TheFileIsLeftRightAfterEachLine) {
    Open("first,1\r\nsecond\nthird");
    std::string line;
    EXPECT_EQ(csv.LoadLine(file, line), 7);
    EXPECT_EQ(file.GetPosition(), 9u);
    EXPECT_EQ(csv.LoadLine(file, line), 6);
    EXPECT_EQ(file.GetPosition(), 16u);
    EXPECT_EQ(csv.LoadLine(file, line), 5);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(csv.LoadLine(file, line), 0);
}

TEST_F(CCsvFileTest, ACrLfAcrossTheReadBlockEndsTheLineOnce) {
    // Lines around the 10240-byte block size, their CR LF split by it.
    for (size_t length : {10239u, 10240u, 10241u, 20479u}) {
        file.Abort();
        const std::string longLine(length, 'x');
        Open(longLine + "\r\nnext\r\n");
        std::string line;
        EXPECT_EQ(csv.LoadLine(file, line), static_cast<int>(length));
        EXPECT_EQ(csv.LoadLine(file, line), 4);
        EXPECT_EQ(line, "next");
    }

    // The reader reads little at first and more as a line goes on, so its
    // reads end at offsets that do not follow from the block size. Lines of
    // every length in a range, each read by a fresh reader from where the
    // one before stopped, put a line end's CR as the last byte of each of
    // the first reads. The line ends once, the file right after its LF; a
    // lone CR ends its line there too, without taking the next line's first
    // byte.
    for (const std::string lineEnd : {"\r\n", "\r"}) {
        std::string text;
        for (size_t length = 60; length <= 1100; ++length)
            text += std::string(length - 1, 'x') + 'z' + lineEnd + "next" + lineEnd;
        file.Abort();
        Open(text + "last");
        ULONGLONG at = 0;
        for (size_t length = 60; length <= 1100; ++length) {
            CCsvFile fresh;
            std::string line;
            ASSERT_EQ(fresh.LoadLine(file, line), static_cast<int>(length)) << length << ", " << lineEnd.size();
            EXPECT_EQ(line, std::string(length - 1, 'x') + 'z');
            at += length + lineEnd.size();
            EXPECT_EQ(file.GetPosition(), at) << length << ", " << lineEnd.size();
            ASSERT_EQ(fresh.LoadLine(file, line), 4) << length << ", " << lineEnd.size();
            EXPECT_EQ(line, "next");
            at += 4 + lineEnd.size();
        }
        std::string line;
        EXPECT_EQ(csv.LoadLine(file, line), 4);
        EXPECT_EQ(line, "last");
        EXPECT_EQ(csv.LoadLine(file, line), 0);
    }
}

TEST_F(CCsvFileTest, LinesOfAMegabyteAndGarbage) {
    const std::string big(1 << 20, '7');
    Open(big + ",\"" + big + "\"\n1,2\n");
    csv.ReadLine(file);
    const Strings fields = Fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0], big);
    EXPECT_EQ(fields[1], big);
    BYTE a[1] = {}, b[1] = {};
    csv.ClearLine(file);
    csv.ReadLine(file);
    EXPECT_NO_THROW(csv.ReadByteColumns3(a, b, b, 1));  // a short row ends the read quietly
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(b[0], 2);

    // Binary garbage: every line is read, none overruns, the end is the short-file failure.
    std::string garbage = "x";
    for (int i = 0; i < 50000; ++i) garbage += static_cast<char>((i * 2654435761u) >> 13);
    file.Abort();
    Open(garbage);
    int lines = 0;
    try {
        for (;; ++lines) {
            csv.ReadLine(file);
            std::string f;
            while (csv.GetField(f)) {
            }
        }
    } catch (const CUserException&) {
    }
    EXPECT_GT(lines, 0);
}

TEST_F(CCsvFileTest, RoundTripOfAwkwardTexts) {
    // First a text that starts with a zero byte: unquoted, it would start
    // its line with one, which reads as the end of the file.
    const Strings texts = {std::string("\0lead", 5), "plain", std::string("mid\0zero", 8),
                           "with,comma", "say \"hi\"", "two\r\nlines", "lf\nonly", "cr\ronly",
                           "", "\"", ",", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e,\xe2\x82\xac",
                           " blanks ", "end\""};
    const std::string path = (dir.path() / "out.csv").string();
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        csv.BeginLine(out);
        for (const std::string& t : texts) csv.AddFieldString(t);
        EXPECT_TRUE(csv.WriteLine(out));
        csv.BeginLine(out);
        csv.AddField("after");
        csv.WriteLine(out);
        out.Close();
    }
    CFile in(path.c_str(), CFile::modeRead);
    csv.ReadLine(in);
    EXPECT_EQ(Fields(), texts);
    csv.ClearLine(in);
    csv.ReadLine(in);
    EXPECT_EQ(Fields(), Strings{"after"});
}

TEST_F(CCsvFileTest, AnUnterminatedQuoteEndsAtItsLineEnd) {
    // The quote never closes: the line ends where it would without quoting,
    // and the following lines are read as they stand.
    Open("\"abc,1\r\n2,3,4\r\n5,6,7\r\n");
    csv.ReadLine(file);
    EXPECT_EQ(Fields(), Strings{"abc,"});
    BYTE a[2] = {}, b[2] = {};
    csv.ClearLine(file);
    csv.ReadLine(file);
    EXPECT_THROW(csv.ReadByteColumns3(a, b, b, 2), CUserException);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 5);
}

TEST_F(CCsvFileTest, ManyUnterminatedQuotesEachEndAtTheirLineEnd) {
    // Every line opens a quote that never closes: each line ends at its own
    // line end, the first one (a real quoted line break) still reads whole.
    // Searching to the end of the file for each line again would take
    // minutes on this size.
    constexpr int kLines = 60000;
    std::string bytes = "\"x\r\ny\",5\r\n";
    for (int i = 0; i < kLines; ++i) bytes += i % 2 ? "\"a\",\"\r\n" : "\"a\",\"\n";
    Open(bytes);
    csv.ReadLine(file);
    EXPECT_EQ(Fields(), (Strings{"x\r\ny", "5"}));
    int lines = 0, wrong = 0;
    try {
        for (;;) {
            csv.ClearLine(file);
            csv.ReadLine(file);
            ++lines;
            if (Fields() != Strings{"a", ""}) ++wrong;
        }
    } catch (const CUserException&) {
    }
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(wrong, 0);

    // The row readers read such lines one row each as well.
    file.Abort();
    std::string rows;
    for (int i = 0; i < kLines; ++i) rows += "\"" + std::to_string(i % 200) + "\",\"\r\n";
    Open(rows + "7,8\r\n");
    std::vector<BYTE> first(kLines + 1), second(kLines + 1, 99);
    BYTE* columns[] = {first.data(), second.data()};
    csv.ReadLine(file);
    EXPECT_THROW(csv.ReadByteTable(columns, 2, kLines + 1), CUserException);
    int mismatched = 0;
    for (int i = 0; i < kLines; ++i) mismatched += first[i] != i % 200 || second[i] != 0;
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(first[kLines], 7);
    EXPECT_EQ(second[kLines], 8);
}

TEST_F(CCsvFileTest, AddFieldQuotesOnlyWhatNeedsIt) {
    const std::string path = (dir.path() / "out.csv").string();
    CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    csv.BeginLine(out);
    EXPECT_FALSE(csv.WriteLine(out));  // an empty line writes nothing
    csv.AddField("he said \"hi\"");
    csv.AddField("12");
    csv.AddField("a\nb");
    csv.WriteLine(out);
    out.Close();
    EXPECT_EQ(dir.Read("out.csv"), "\"he said \"\"hi\"\"\",12,\"a\nb\"\r\n");
}

TEST_F(CCsvFileTest, RowReadersStoreTheLowBits) {
    BYTE a[2] = {}, b[2] = {}, c[2] = {};
    Open("1,2,3\r\n4,5,6");
    csv.ReadLine(file);
    EXPECT_THROW(csv.ReadByteColumns3(a, b, c, 2), CUserException);  // raised after the last row
    EXPECT_EQ((std::vector<int>{a[0], a[1], b[0], b[1], c[0], c[1]}), (std::vector<int>{1, 4, 2, 5, 3, 6}));

    file.Abort();
    BYTE r[5] = {}, s[5] = {}, t[5] = {9, 9, 9, 9, 9};
    csv.ReadLine(Open("7,8\n1,1,1\n"));
    csv.ReadByteColumns3(r, s, t, 5);  // a missing field ends the read quietly
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(s[0], 8);
    EXPECT_EQ(t[0], 9);
    EXPECT_EQ(r[1], 0);

    file.Abort();
    BYTE col[3] = {};
    csv.ReadLine(Open("9,10,11\n"));
    csv.ReadByteColumn(col, 3);  // several values from one line
    EXPECT_EQ((std::vector<int>{col[0], col[1], col[2]}), (std::vector<int>{9, 10, 11}));

    file.Abort();
    BYTE bytes[4] = {};
    WORD words[2] = {};
    csv.ReadLine(Open("300,-1, 7x,junk\n70000,\"65\"\n"));
    csv.ReadByteColumn(bytes, 4);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{44, 255, 7, 0}));
    csv.ReadWordColumn(words, 2);  // goes on to the next line by itself
    EXPECT_EQ(words[0], 4464);
    EXPECT_EQ(words[1], 65);
}

TEST_F(CCsvFileTest, WordTableTellsOverlongFieldsApart) {
    WORD c0[1] = {1}, c1[1] = {1}, c2[1] = {1}, c3[1] = {1}, c4[1] = {1}, c5[1] = {1};
    WORD* cols[] = {c0, c1, c2, c3, c4, c5};
    csv.ReadLine(Open(",abcdefgh,65535,abcdef,70000\n"));
    EXPECT_THROW(csv.ReadWordTable(cols, 6, 1), CUserException);
    EXPECT_EQ(c0[0], 0);
    EXPECT_EQ(c1[0], 65535);
    EXPECT_EQ(c2[0], 65535);
    EXPECT_EQ(c3[0], 0);
    EXPECT_EQ(c4[0], 4464);
    EXPECT_EQ(c5[0], 1);  // missing: left as it was
}

TEST_F(CCsvFileTest, RowWritersAndReadersAgree) {
    const std::string path = (dir.path() / "rows.csv").string();
    BYTE a[3] = {1, 5, 9}, b[3] = {2, 6, 10}, c[3] = {3, 7, 11}, d[3] = {4, 8, 12};
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        csv.BeginLine(out);
        csv.AddField("MODEL:X");
        csv.WriteLine(out);
        csv.BeginLine(out);
        csv.WriteByteColumns4Partial(a, b, c, d, 2, 3);
        out.Close();
    }
    EXPECT_EQ(dir.Read("rows.csv"), "MODEL:X\r\n1,2,3,4\r\n5,6,7,8\r\n,10,,12\r\n");

    BYTE ra[3] = {0, 0, 77}, rb[3] = {}, rc[3] = {0, 0, 77}, rd[3] = {};
    CFile in(path.c_str(), CFile::modeRead);
    csv.ReadLine(in);
    std::string header;
    csv.GetFieldString(header);
    EXPECT_EQ(header, "MODEL:X");
    csv.ClearLine(in);
    csv.ReadLine(in);
    EXPECT_THROW(csv.ReadByteColumns4Partial(ra, rb, rc, rd, 2, 3), CUserException);
    EXPECT_EQ((std::vector<int>{ra[0], ra[1], ra[2], rb[2], rc[2], rd[2]}),
              (std::vector<int>{1, 5, 77, 10, 77, 12}));

    // 28 columns of 16-bit values, table layout: row i holds element i of each column.
    std::vector<std::vector<WORD>> data(28, std::vector<WORD>(4));
    const WORD* wcols[28];
    for (int k = 0; k < 28; ++k) {
        for (int r = 0; r < 4; ++r) data[k][r] = static_cast<WORD>(k * 2000 + r);
        wcols[k] = data[k].data();
    }
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        csv.BeginLine(out);
        csv.WriteWordColumns28(wcols, 4);
        out.Close();
    }
    std::vector<std::vector<WORD>> back(28, std::vector<WORD>(4));
    WORD* rcols[28];
    for (int k = 0; k < 28; ++k) rcols[k] = back[k].data();
    CFile in2(path.c_str(), CFile::modeRead);
    csv.ReadLine(in2);
    EXPECT_THROW(csv.ReadWordColumns28(rcols, 4), CUserException);
    EXPECT_EQ(back, data);
}

TEST_F(CCsvFileTest, FileFailuresKeepTheirMessage) {
    CFile full("/dev/full", CFile::modeWrite);
    csv.BeginLine(full);
    csv.AddField(std::string(100000, '1'));  // larger than the file's buffer: written at once
    EXPECT_THROW(csv.WriteLine(full), CFileException);
    EXPECT_NE(csv.GetLastError().find("/dev/full"), std::string::npos);
    full.Abort();
    // The object stays usable.
    csv.ReadLine(Open("ok\n"));
    EXPECT_EQ(Fields(), Strings{"ok"});
}

// ---- files larger than one read: the row readers take plain rows straight
// from the bytes read ahead, and must leave the file and the current line
// exactly where the line-by-line reading leaves them.

// Rows of `columns` values with digits of every length, written as text.
struct TextTable {
    std::vector<std::vector<uint32_t>> values;  // [row][column], as written
    std::string text;
};

TextTable MakeTable(int rows, int columns, uint32_t seed, const std::string& lineEnd) {
    TextTable t;
    uint32_t x = seed;
    for (int r = 0; r < rows; ++r) {
        std::vector<uint32_t> row;
        for (int c = 0; c < columns; ++c) {
            x = x * 1664525u + 1013904223u;
            static const uint32_t kLimits[] = {10, 100, 1000, 10000, 65536, 1000000, 10000000, 4000000000u};
            const uint32_t v = (x >> 8) % kLimits[(x >> 3) % 8];
            row.push_back(v);
            if (c > 0) t.text += ',';
            t.text += std::to_string(v);
        }
        t.text += lineEnd;
        t.values.push_back(row);
    }
    return t;
}

TEST_F(CCsvFileTest, LargeTablesReadTheSameWhereverTheReadsEnd) {
    // Different seeds put the ends of the reads at different places within
    // the rows: inside digits, on a comma, between CR and LF.
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            const TextTable t = MakeTable(12000, 7, seed, lineEnd);
            file.Abort();
            csv.ReadLine(Open("MODEL:T" + lineEnd + t.text));
            std::vector<std::vector<WORD>> back(7, std::vector<WORD>(12000, 1));
            WORD* cols[7];
            for (int c = 0; c < 7; ++c) cols[c] = back[c].data();
            std::string header;
            csv.GetFieldString(header);
            EXPECT_EQ(header, "MODEL:T");
            csv.ClearLine(file);
            csv.ReadLine(file);
            EXPECT_THROW(csv.ReadWordTable(cols, 7, 12000), CUserException);
            int wrong = 0;
            for (int r = 0; r < 12000; ++r)
                for (int c = 0; c < 7; ++c)
                    if (back[c][r] != static_cast<WORD>(t.values[r][c])) ++wrong;
            EXPECT_EQ(wrong, 0) << "seed " << seed << ", line end " << lineEnd.size();
        }
    }
}

TEST_F(CCsvFileTest, RowReadersStopRightAfterTheLineAfterTheirLastRow) {
    struct Case {
        const char* name;
        std::string lineEnd;
        std::string between;  // before the line after the last row
    };
    const Case cases[] = {
        {"CR LF", "\r\n", ""}, {"LF", "\n", ""}, {"CR", "\r", ""}, {"empty lines", "\r\n", "\r\n\n\r\n"}};
    for (const Case& c : cases) {
        const TextTable t = MakeTable(30000, 3, 7, c.lineEnd);
        const std::string tail = c.between + "after,1" + c.lineEnd + "next line" + c.lineEnd;
        file.Abort();
        csv.ReadLine(Open(t.text + tail));
        std::vector<BYTE> a(30000), b(30000), d(30000);
        csv.ReadByteColumns3(a.data(), b.data(), d.data(), 30000);  // no short file: a line follows
        EXPECT_EQ(a[29999], static_cast<BYTE>(t.values[29999][0])) << c.name;
        EXPECT_EQ(d[12345], static_cast<BYTE>(t.values[12345][2])) << c.name;
        // The line after the last row is the current line, and the file
        // stands right after it.
        std::string field;
        EXPECT_TRUE(csv.GetField(field));
        EXPECT_EQ(field, "after") << c.name;
        EXPECT_EQ(file.GetPosition(), t.text.size() + tail.size() - std::string("next line").size() - c.lineEnd.size())
            << c.name;
        std::string line;
        EXPECT_EQ(csv.LoadLine(file, line), 9);
        EXPECT_EQ(line, "next line");
    }
    // A single-column read ends on its last value's line.
    const std::string ones = MakeTable(40000, 1, 9, "\r\n").text;
    file.Abort();
    csv.ReadLine(Open(ones + "tail\r\n"));
    std::vector<WORD> w(40000);
    csv.ReadWordColumn(w.data(), 40000);
    EXPECT_EQ(file.GetPosition(), ones.size());
    std::string line;
    EXPECT_EQ(csv.LoadLine(file, line), 4);

    // The current line a row reader leaves stays whole while further lines
    // are read past it.
    file.Abort();
    csv.ReadLine(Open("1,2,3\nx,y\nz\n"));
    BYTE a[1], b[1], d[1];
    csv.ReadByteColumns3(a, b, d, 1);
    EXPECT_EQ(csv.LoadLine(file, line), 1);
    EXPECT_EQ(Fields(), (Strings{"x", "y"}));
}

TEST_F(CCsvFileTest, OddLinesAmongPlainRowsFollowTheFullRules) {
    // Row 20000 of a long file of 3-value rows is replaced by `odd`.
    struct Case {
        std::string odd;
        std::vector<int> row;  // what the table reader stores for it
    };
    const Case cases[] = {
        {"\"12\",7,8", {12, 7, 8}},
        {" 5,+6,-1", {5, 6, 65535}},
        {"1,2,3,4", {1, 2, 3}},                 // an extra field is ignored
        {"123456789,2,3", {52501, 2, 3}},       // digits beyond the quick path's reach
        {"1,,3", {1, 0, 3}},
        {"1,abcdefgh,3", {1, 65535, 3}},
        {"4,5", {4, 5, -1}},                    // short: the third stays as it was
        {"\"a,\"\"b\",6,7", {0, 6, 7}},
    };
    const TextTable t = MakeTable(30000, 3, 11, "\r\n");
    for (const Case& c : cases) {
        std::string text;
        size_t pos = 0;
        for (int r = 0; r < 30000; ++r) {
            const size_t end = t.text.find("\r\n", pos) + 2;
            text += r == 20000 ? c.odd + "\r\n" : t.text.substr(pos, end - pos);
            pos = end;
        }
        file.Abort();
        csv.ReadLine(Open(text));
        std::vector<WORD> a(30000, 0xAAAA), b(30000, 0xAAAA), d(30000, 0xAAAA);
        WORD* cols[] = {a.data(), b.data(), d.data()};
        EXPECT_THROW(csv.ReadWordTable(cols, 3, 30000), CUserException);
        for (int k = 0; k < 3; ++k) {
            const int expected = c.row[k] < 0 ? 0xAAAA : c.row[k];
            EXPECT_EQ(cols[k][20000], expected) << c.odd << " column " << k;
        }
        EXPECT_EQ(a[19999], static_cast<WORD>(t.values[19999][0])) << c.odd;
        EXPECT_EQ(d[20001], static_cast<WORD>(t.values[20001][2])) << c.odd;
        EXPECT_EQ(b[29999], static_cast<WORD>(t.values[29999][1])) << c.odd;
    }
    // A short row ends a fixed-column read there, the later rows untouched.
    std::string text = t.text.substr(0, t.text.find("\r\n") + 2) + "4,5\r\n" + t.text;
    file.Abort();
    csv.ReadLine(Open(text));
    std::vector<BYTE> a(100, 0xAA), b(100, 0xAA), d(100, 0xAA);
    csv.ReadByteColumns3(a.data(), b.data(), d.data(), 100);
    EXPECT_EQ((std::vector<int>{a[1], b[1], d[1], a[2]}), (std::vector<int>{4, 5, 0xAA, 0xAA}));
}

TEST_F(CCsvFileTest, RowWritersWriteWhatTheLineByLineWritingWrites) {
    const std::string path = (dir.path() / "big.csv").string();
    // 28 columns of 16-bit values, enough rows for many pieces written.
    std::vector<std::vector<WORD>> data(28, std::vector<WORD>(20000));
    const WORD* cols[28];
    std::string expected = "MODEL:X,1\r\n";
    for (int r = 0; r < 20000; ++r)
        for (int k = 0; k < 28; ++k) {
            data[k][r] = static_cast<WORD>((r * 7919u + k * 104729u) % 65536u);
            if (r % 1000 == 0) data[k][r] = static_cast<WORD>(k % 2 ? 0 : 65535);
        }
    for (int r = 0; r < 20000; ++r)
        for (int k = 0; k < 28; ++k) expected += std::to_string(data[k][r]) + (k == 27 ? "\r\n" : ",");
    for (int k = 0; k < 28; ++k) cols[k] = data[k].data();
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        csv.BeginLine(out);
        csv.AddField("MODEL:X");
        csv.AddField("1");
        csv.WriteLine(out);
        csv.BeginLine(out);
        csv.WriteWordColumns28(cols, 20000);
        EXPECT_FALSE(csv.WriteLine(out));  // the line is begun anew after the rows
        out.Close();
    }
    EXPECT_TRUE(dir.Read("big.csv") == expected);

    // Fields added before a row writer stay at the front of its first line;
    // rows without columns write nothing.
    const BYTE v[] = {1, 2, 255};
    const BYTE* one[] = {v};
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        csv.BeginLine(out);
        csv.AddField("x");
        csv.WriteByteColumn(v, 3);
        csv.WriteByteTable(one, 0, 3);
        out.Close();
    }
    EXPECT_EQ(dir.Read("big.csv"), "x,1\r\n2\r\n255\r\n");

    // A failing write keeps the file's message.
    CFile full("/dev/full", CFile::modeWrite);
    csv.BeginLine(full);
    EXPECT_THROW(csv.WriteWordColumns28(cols, 20000), CFileException);
    EXPECT_NE(csv.GetLastError().find("/dev/full"), std::string::npos);
    full.Abort();
}

// ---- reading lines in place: each line is read straight from the read
// block, and must split and end exactly as line-by-line reading does.

// The fields of every line, read line by line.
std::vector<Strings> LinesOneByOne(CCsvFile& csv, CFile& file) {
    std::vector<Strings> lines;
    for (;;) {
        try {
            csv.ReadLine(file);
        } catch (const CUserException&) {
            return lines;
        }
        Strings fields;
        std::string f;
        while (csv.GetField(f)) fields.push_back(f);
        lines.push_back(fields);
    }
}

TEST_F(CCsvFileTest, LinesReadInPlaceSplitAsLineByLine) {
    // Long plain runs put quotes and line breaks at every place within the
    // scanner's 16-byte steps; lines of over a read block cross its ends.
    std::string text;
    for (int k = 0; k < 300; ++k) {
        const std::string run(static_cast<size_t>(k % 37), static_cast<char>('a' + k % 26));
        const char* lineEnd = k % 3 == 0 ? "\r\n" : (k % 3 == 1 ? "\n" : "\r");
        text += run + ",1" + run + "\"x," + run + lineEnd;                  // a quote inside a plain field
        text += run + ",\"q" + run + "\r\nstill q\"\",\"," + run + lineEnd;  // a quoted line break
        text += std::string(k % 5, ',') + lineEnd + lineEnd;
        if (k % 100 == 0) text += std::string(200000 + static_cast<size_t>(k), '9') + ",\"\"" + lineEnd;
    }
    text += "\"never closed," + std::string(40, 'z') + "\nlast,1\nafter";
    Open(text);
    const std::vector<Strings> expected = LinesOneByOne(csv, file);
    ASSERT_GT(expected.size(), 800u);
    file.SeekToBegin();
    std::vector<Strings> lines;
    csv.ReadEachLine(file, [&] {
        lines.push_back(Fields());
        return true;
    });
    EXPECT_TRUE(lines == expected);
    EXPECT_EQ(file.GetPosition(), text.size());
}

TEST_F(CCsvFileTest, ReadingInPlaceLeavesTheFileAfterTheLastLineTaken) {
    const std::string text = "a,1\r\n\r\nb,2\r\nc,3\nd\n";
    // Stopped by `take`: the file right after the line it stopped at.
    Open(text);
    Strings firsts;
    csv.ReadEachLine(file, [&] {
        firsts.push_back(Fields().at(0));
        return firsts.size() < 2;
    });
    EXPECT_EQ(firsts, (Strings{"a", "b"}));
    EXPECT_EQ(file.GetPosition(), 12u);
    EXPECT_EQ(Fields(), Strings{});  // the fields were taken; the line stays current
    std::string line;
    EXPECT_EQ(csv.LoadLine(file, line), 3);
    EXPECT_EQ(line, "c,3");

    // A failure of `take` leaves it there too and reaches the caller.
    file.SeekToBegin();
    int calls = 0;
    EXPECT_THROW(csv.ReadEachLine(file,
                                  [&]() -> bool {
                                      if (++calls == 3) throw std::runtime_error("stop");
                                      return true;
                                  }),
                 std::runtime_error);
    EXPECT_EQ(file.GetPosition(), 16u);
    EXPECT_EQ(csv.LoadLine(file, line), 1);

    // A line that starts with a zero byte ends the reading, as ReadLine ends there.
    file.Abort();
    Open(std::string("x\n\0y\nz\n", 7));
    Strings all;
    csv.ReadEachLine(file, [&] {
        all.push_back(Fields().at(0));
        return true;
    });
    EXPECT_EQ(all, Strings{"x"});
    EXPECT_EQ(file.GetPosition(), 5u);
}

TEST_F(CCsvFileTest, PlainFieldsAreTakenInPlaceWithTheirNumbers) {
    constexpr UINT kNo = CCsvFile::kNoNumber;
    struct Case {
        std::string line;
        int count;
        Strings fields;
        std::vector<UINT> numbers;
        Strings rest;  // what GetField gives afterwards
    };
    const Case cases[] = {
        {"12,345,x1,,0000007,12345678,65535", 10,
         {"12", "345", "x1", "", "0000007", "12345678", "65535"}, {12, 345, kNo, kNo, 7, kNo, 65535}, {}},
        {"1,2,", 10, {"1", "2", ""}, {1, 2, kNo}, {}},
        {"1,\"2\",3", 10, {"1"}, {1}, {"2", "3"}},  // stops before a quoted field
        {"\"a\",b", 10, {}, {}, {"a", "b"}},
        {"7,8,9", 2, {"7", "8"}, {7, 8}, {"9"}},
        {"+5, 5,5 ,1a,ab\"c", 10, {"+5", " 5", "5 ", "1a", "ab\"c"}, {kNo, kNo, kNo, kNo, kNo}, {}},
        // Past one 16-byte step, the last field at the line's very end.
        {"1,22,333,4444,55555,666666,7777777,8", 10,
         {"1", "22", "333", "4444", "55555", "666666", "7777777", "8"}, {1, 22, 333, 4444, 55555, 666666, 7777777, 8},
         {}},
    };
    for (const bool inPlace : {false, true}) {
        for (const Case& c : cases) {
            file.Abort();
            Open(c.line);
            const auto check = [&] {
                std::vector<std::string_view> fields(static_cast<size_t>(c.count));
                std::vector<UINT> numbers(static_cast<size_t>(c.count), 1234);
                const int taken = csv.GetPlainFields(fields.data(), c.count, numbers.data());
                ASSERT_EQ(taken, static_cast<int>(c.fields.size())) << c.line;
                for (int k = 0; k < taken; ++k) {
                    EXPECT_EQ(fields[static_cast<size_t>(k)], c.fields[static_cast<size_t>(k)]) << c.line;
                    EXPECT_EQ(numbers[static_cast<size_t>(k)], c.numbers[static_cast<size_t>(k)]) << c.line;
                }
                EXPECT_EQ(Fields(), c.rest) << c.line;
            };
            if (inPlace) {
                csv.ReadEachLine(file, [&] {
                    check();
                    return true;
                });
            } else {
                csv.ReadLine(file);
                check();
            }
        }
    }
    // A cleared line holds none.
    csv.ClearLine(file);
    std::string_view none;
    EXPECT_EQ(csv.GetPlainFields(&none, 1), 0);
}

}  // namespace

}  // namespace c_csv_file_test
