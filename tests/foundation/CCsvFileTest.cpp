#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CCsvFile.h"
#include "support/TempDir.h"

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
    const Strings texts = {"plain", "with,comma", "say \"hi\"", "two\r\nlines", "lf\nonly", "cr\ronly",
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

}  // namespace
