// The default family's CSV files: saved and loaded again they give the same
// arrays and the same image; their exact shape; files the loaders refuse
// change nothing and say where; a failed save leaves no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shading/CShadingData.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace shading_csv_test {
namespace {

using SD = CShadingData;

// The 28 decoded columns in file order, written out here by name.
constexpr int kFileOrder[28] = {
    SD::FACTORY_FRONT_GAIN,   SD::FACTORY_FRONT_GAIN + 1,   SD::FACTORY_FRONT_GAIN + 2,
    SD::FACTORY_FRONT_SECOND, SD::FACTORY_FRONT_SECOND + 1, SD::FACTORY_FRONT_SECOND + 2,
    SD::FACTORY_BACK_GAIN,    SD::FACTORY_BACK_GAIN + 1,    SD::FACTORY_BACK_GAIN + 2,
    SD::FACTORY_BACK_SECOND,  SD::FACTORY_BACK_SECOND + 1,  SD::FACTORY_BACK_SECOND + 2,
    SD::USER_FRONT_GAIN,      SD::USER_FRONT_GAIN + 1,      SD::USER_FRONT_GAIN + 2,
    SD::USER_FRONT_SECOND,    SD::USER_FRONT_SECOND + 1,    SD::USER_FRONT_SECOND + 2,
    SD::USER_BACK_GAIN,       SD::USER_BACK_GAIN + 1,       SD::USER_BACK_GAIN + 2,
    SD::USER_BACK_SECOND,     SD::USER_BACK_SECOND + 1,     SD::USER_BACK_SECOND + 2,
    SD::USER_FRONT_TABLE,     SD::USER_BACK_TABLE,          SD::FACTORY_FRONT_TABLE,
    SD::FACTORY_BACK_TABLE,
};

// An image of bytes that differ everywhere (a simple generator).
void FillImage(SD& data, std::uint32_t seed) {
    // The top byte of each step is taken because the low bits of such a generator repeat after a
    // short period. Unsigned wraparound is well defined, so one seed gives the same image on each
    // run.
    std::uint32_t x = seed;
    for (BYTE& b : data.m_image) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<BYTE>(x >> 24);
    }
}

// Uses EXPECT rather than ASSERT because ASSERT returns without a value and so cannot stand in a
// function that returns a pointer. The fill goes to every array, the checker's included, so a test
// can tell written entries from untouched ones.
std::unique_ptr<SD> WithArrays(WORD fill) {
    auto data = std::make_unique<SD>();
    EXPECT_EQ(data->AllocBuffers(), 1);
    for (size_t a = 0; a < SD::kArrayCount; ++a)
        for (WORD& v : data->ArrayOf(static_cast<int>(a))) v = fill;
    return data;
}

// Keeps empty pieces, so "a,b," split at "," gives "a", "b" and "". A text that ends with its
// separator therefore ends with an empty piece, which the shape test looks for and then drops.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A good decoded file: row r, column c holds (r + 7c) mod the column's range.
std::vector<std::vector<std::string>> GoodCsvRows() {
    std::vector<std::vector<std::string>> rows(SD::kCsvRows, std::vector<std::string>(28));
    // Row 9 of the 24th column holds (9 + 7 * 23) mod 1024 = 170, the value the test of bad files
    // looks for after a good load. Columns 25 to 28 wrap at 256, since their values are bytes.
    for (int r = 0; r < SD::kCsvRows; ++r)
        for (int c = 0; c < 28; ++c) rows[r][c] = std::to_string((r + 7 * c) % (c < 24 ? 1024 : 256));
    return rows;
}

std::vector<std::vector<std::string>> GoodRawRows() {
    std::vector<std::vector<std::string>> rows(SD::kRawCsvRows, std::vector<std::string>(4));
    // Row 9 of the fourth column holds (9 * 3 + 3) mod 256 = 30, which the test of bad files
    // expects at 0x30000 + 9 of the image.
    for (int r = 0; r < SD::kRawCsvRows; ++r)
        for (int c = 0; c < 4; ++c) rows[r][c] = std::to_string((r * 3 + c) % 256);
    return rows;
}

// The line end follows the last row too. Given "\n\n" it puts a blank line after each row, which
// is how the case with blank lines is made.
std::string Join(const std::vector<std::vector<std::string>>& rows, const std::string& lineEnd = "\r\n") {
    std::string text;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + row[c];
        text += lineEnd;
    }
    return text;
}

class ShadingCsv : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.path() / name).string(); }
    // The iterator gives names in no fixed order, so a comparison with the result holds only while
    // at most one entry is expected, as in the tests here.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    TempDir m_dir;
};

// Takes arrays through the file and back for each encoding, then packs both objects and compares
// the images. The arrays come from unpacking random bytes, so the values are ones that encoding
// really yields.
TEST_F(ShadingCsv, DecodedFileGivesBackEveryArrayOfBothEncodings) {
    const struct {
        const char* name;
        BOOL (SD::*unpack)();
        BOOL (SD::*pack)();
    } encodings[] = {
        {"packed (codes 37-39)", &SD::UnpackImagePacked10, &SD::PackImagePacked10},
        {"word (other codes)", &SD::UnpackImageBE32, &SD::PackImageBE32},
    };
    // The member pointers are called as ((*saved).*e.unpack)(), where the outer parentheses are
    // needed because the call binds tighter than .* does.
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.name);
        auto saved = WithArrays(0);
        FillImage(*saved, 11);
        ASSERT_EQ(((*saved).*e.unpack)(), 1);
        // Rows past the used entries carry what the arrays hold.
        saved->ArrayOf(SD::FACTORY_BACK_SECOND + 2)[16383] = 1023;
        // 255 is the highest value a table column takes, as 1023 is for the gain and second
        // columns, so both limits also pass through the file at rows near its end.
        saved->ArrayOf(SD::USER_BACK_TABLE)[16000] = 255;
        const std::string path = PathOf("decoded.csv");
        ASSERT_EQ(saved->SaveCsv(path, 1), 1);

        // 0x5A5A is 23130, above both 1023 and 255. No value the loader accepts can equal it, so
        // an entry it left unwritten shows in the comparison.
        auto loaded = WithArrays(0x5A5A);
        ASSERT_EQ(loaded->LoadCsv(path, 1), 1);
        for (const int a : kFileOrder) {
            SCOPED_TRACE(a);
            const auto want = saved->ArrayOf(a);
            const auto got = loaded->ArrayOf(a);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end()));
        }
        // The checker's work arrays are no column of the file.
        for (int a = SD::CHECK_WORK; a < SD::CHECK_WORK + 6; ++a) EXPECT_EQ(loaded->ArrayOf(a)[0], 0x5A5A);
        for (int a = SD::CHECK_MEDIAN; a < SD::CHECK_MEDIAN + 6; ++a) EXPECT_EQ(loaded->ArrayOf(a)[9], 0x5A5A);
        // Packed again, the loaded arrays make the image the saved ones make.
        ASSERT_EQ(((*saved).*e.pack)(), 1);
        // Both objects are packed, so each image is built from arrays by the same routine.
        // Comparing with the random bytes first unpacked would also test bits that the arrays need
        // not carry.
        ASSERT_EQ(((*loaded).*e.pack)(), 1);
        EXPECT_TRUE(saved->m_image == loaded->m_image);
    }
}

// No arrays are allocated here: the raw file is made from the image alone and read back into it,
// so saving and loading must both work without AllocBuffers.
TEST_F(ShadingCsv, RawFileGivesBackTheImageByteForByte) {
    auto saved = std::make_unique<SD>();
    FillImage(*saved, 5);
    // Puts the two limits of a byte at the first and the last address, so the ends of the range
    // and of the image are covered whatever the generator gives.
    saved->m_image[0] = 0;
    saved->m_image[SD::kImageSize - 1] = 255;
    const std::string path = PathOf("raw.csv");
    ASSERT_EQ(saved->SaveRawCsv(path, 1), 1);
    auto loaded = std::make_unique<SD>();
    // Another seed gives the target different contents beforehand, so a load that did nothing, or
    // stopped early, could not pass as equal.
    FillImage(*loaded, 99);
    ASSERT_EQ(loaded->LoadRawCsv(path, 1), 1);
    EXPECT_TRUE(saved->m_image == loaded->m_image);
}

TEST_F(ShadingCsv, FilesHaveTheirRowsAndColumnsAndNoHeader) {
    auto data = WithArrays(0);
    std::string firstRow;
    for (int c = 0; c < 28; ++c) {
        // Gives 1000 to 1023 in the first 24 columns and 224 to 227 in the last four. Each column
        // has its own value within its range, so two columns exchanged would change the first row.
        const WORD value = static_cast<WORD>(c < 24 ? 1000 + c : 200 + c);
        data->ArrayOf(kFileOrder[c])[0] = value;
        firstRow += (c ? "," : "") + std::to_string(value);
    }
    // USER_FRONT_GAIN is entry 12 of kFileOrder, so 77 must appear as the thirteenth field of the
    // last row, with zeros around it.
    data->ArrayOf(SD::USER_FRONT_GAIN)[16383] = 77;
    ASSERT_EQ(data->SaveCsv(PathOf("decoded.csv"), 1), 1);
    // Splitting at CR LF also checks the line ends: lines ended by LF alone would stay in one
    // piece and fail the count below.
    std::vector<std::string> lines = Split(m_dir.Read("decoded.csv"), "\r\n");
    ASSERT_EQ(lines.back(), "");  // the last line ends with CR LF too
    lines.pop_back();
    ASSERT_EQ(lines.size(), 16384u);
    EXPECT_EQ(lines[0], firstRow);
    EXPECT_EQ(lines[16383], "0,0,0,0,0,0,0,0,0,0,0,0,77,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), 28u) << line;

    FillImage(*data, 3);
    // Row r of the raw file holds the bytes at r, 0x10000 + r, 0x20000 + r and 0x30000 + r. These
    // four addresses are therefore the four fields of the first row, not its neighbours in the
    // image.
    data->m_image[0x00000] = 1;
    data->m_image[0x10000] = 2;
    data->m_image[0x20000] = 3;
    data->m_image[0x30000] = 254;
    // 0x0FFFF and 0x3FFFF are the first and fourth fields of row 65535. The two fields between
    // them keep generated bytes, so only the front and the back of that row are compared.
    data->m_image[0x0FFFF] = 9;
    data->m_image[0x3FFFF] = 8;
    ASSERT_EQ(data->SaveRawCsv(PathOf("raw.csv"), 1), 1);
    lines = Split(m_dir.Read("raw.csv"), "\r\n");
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    ASSERT_EQ(lines.size(), 65536u);
    EXPECT_EQ(lines[0], "1,2,3,254");
    EXPECT_EQ(Split(lines[65535], ",").front(), "9");
    EXPECT_EQ(Split(lines[65535], ",").back(), "8");
    for (const std::string& line : lines) ASSERT_EQ(Split(line, ",").size(), 4u) << line;
}

TEST_F(ShadingCsv, BadFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    using Rows = std::vector<std::vector<std::string>>;
    // Messages count rows and columns from 1 while the lambdas index from 0, so r[100][5] is
    // reported as row 101, column 6. Several cases stand right at a limit, such as 1024 against
    // 1023 and 256 against 255.
    const struct {
        const char* name;
        bool raw;
        std::function<std::string(Rows&)> make;  // the file from good rows
        const char* message;                     // empty: the file loads
    } cases[] = {
        {"good", false, [](Rows& r) { return Join(r); }, ""},
        {"LF line ends and blank lines", false,
         [](Rows& r) { return "\n" + Join(r, "\n\n"); }, ""},
        {"the largest values", false,
         [](Rows& r) { r[9][23] = "1023"; r[9][27] = "255"; return Join(r); }, ""},
        {"empty", false, [](Rows&) { return std::string(); }, "The file holds 0 rows; a shading file holds 16384."},
        {"a row short", false, [](Rows& r) { r.pop_back(); return Join(r); }, "holds 16383 rows"},
        {"a row too many", false, [](Rows& r) { r.push_back(r[0]); return Join(r); }, "more than 16384 rows"},
        {"27 columns", false, [](Rows& r) { r[4].pop_back(); return Join(r); }, "Row 5 holds 27 values"},
        {"29 columns", false, [](Rows& r) { r[4].push_back("0"); return Join(r); }, "Row 5 holds more than 28"},
        {"an empty field", false, [](Rows& r) { r[6][2] = ""; return Join(r); }, "Row 7, column 3: \"\""},
        {"not a number", false, [](Rows& r) { r[100][5] = "12a"; return Join(r); }, "Row 101, column 6: \"12a\""},
        {"negative", false, [](Rows& r) { r[0][0] = "-1"; return Join(r); }, "Row 1, column 1"},
        {"above 10 bits", false, [](Rows& r) { r[16383][23] = "1024"; return Join(r); },
         "Row 16384, column 24: \"1024\" is not a number from 0 to 1023."},
        {"table above a byte", false, [](Rows& r) { r[2][24] = "256"; return Join(r); },
         "Row 3, column 25: \"256\" is not a number from 0 to 255."},
        {"beyond 16 bits", false, [](Rows& r) { r[2][0] = "70000"; return Join(r); }, "Row 3, column 1"},
        {"raw good", true, [](Rows& r) { return Join(r); }, ""},
        {"raw above a byte", true, [](Rows& r) { r[65535][3] = "300"; return Join(r); },
         "Row 65536, column 4: \"300\" is not a number from 0 to 255."},
        {"raw three columns", true, [](Rows& r) { r[0].pop_back(); return Join(r); }, "Row 1 holds 3 values"},
        {"raw image too short", true, [](Rows& r) { r.resize(65535); return Join(r); }, "holds 65535 rows"},
        {"raw image too long", true, [](Rows& r) { r.push_back(r[1]); return Join(r); }, "more than 65536 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are built anew for each case because make changes them in place.
        Rows rows = c.raw ? GoodRawRows() : GoodCsvRows();
        const std::string path = m_dir.Write("in.csv", c.make(rows)).string();
        const bool loads = std::string(c.message).empty();
        // Each file is loaded with and without messages. The result and the untouched data must be
        // the same both times; only the report depends on show.
        for (const BOOL show : {1, 0}) {
            auto data = WithArrays(0x5A5A);
            // Arrays and image both get a known pattern, since either loader must leave both alone
            // when it refuses a file.
            data->m_image.fill(0xA5);
            ScriptedMessages messages;
            if (!loads && show) messages.Expect(c.message);
            const BOOL result = c.raw ? data->LoadRawCsv(path, show) : data->LoadCsv(path, show);
            EXPECT_EQ(messages.pending(), 0u);
            ASSERT_EQ(result, loads ? 1 : 0);
            if (loads) {
                // Row 9 of the good rows, or the largest values put there.
                if (c.raw) {
                    EXPECT_EQ(data->m_image[0x30000 + 9], 30);
                } else {
                    // Zero-based row 9 is checked in the case with blank lines too, where 170
                    // shows that neither the leading blank line nor those between rows were
                    // counted as rows.
                    EXPECT_EQ(data->ArrayOf(kFileOrder[23])[9], std::string(c.name) == "the largest values" ? 1023 : 170);
                }
                continue;
            }
            // Looks at every entry, not just those near the fault. When the bad value stands in
            // row 16384, the 16383 good rows before it must not have reached the arrays either, so
            // nothing may be stored before the whole file has passed.
            for (size_t a = 0; a < SD::kArrayCount; ++a)
                for (const WORD v : data->ArrayOf(static_cast<int>(a))) ASSERT_EQ(v, 0x5A5A);
            for (const BYTE b : data->m_image) ASSERT_EQ(b, 0xA5);
        }
    }
}

TEST_F(ShadingCsv, LoadWithoutTheFileOrTheArraysFails) {
    auto data = WithArrays(0x5A5A);
    {
        ScriptedMessages messages;
        // One message is expected for two failing loads: the first is asked to show it, the second
        // must fail silently.
        messages.Expect("missing.csv");
        EXPECT_EQ(data->LoadCsv(PathOf("missing.csv"), 1), 0);
        EXPECT_EQ(data->LoadRawCsv(PathOf("missing.csv"), 0), 0);
        EXPECT_EQ(messages.pending(), 0u);
    }
    EXPECT_EQ(data->ArrayOf(SD::USER_FRONT_GAIN)[0], 0x5A5A);

    // The revision set alone is too short for a decoded file.
    auto revise = std::make_unique<SD>();
    ASSERT_EQ(revise->AllocReviseBuffers(), 1);
    // The file is a good one, so the refusal below comes from the size of the arrays and not from
    // the contents.
    const std::string path = m_dir.Write("in.csv", Join(GoodCsvRows())).string();
    ScriptedMessages messages;
    EXPECT_EQ(revise->LoadCsv(path, 1), 0);
    EXPECT_EQ(revise->SaveCsv(PathOf("out.csv"), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.csv")));
}

TEST_F(ShadingCsv, FailedSaveLeavesNoFileNorPartOfOne) {
    auto data = WithArrays(3);
    FillImage(*data, 1);
    // Both savers go through the same three situations, so they must agree on messages, results
    // and what stays in the folder.
    const struct {
        const char* name;
        std::function<BOOL(SD&, const std::string&, BOOL)> save;
    } savers[] = {
        {"decoded", [](SD& d, const std::string& p, BOOL show) { return d.SaveCsv(p, show); }},
        {"raw", [](SD& d, const std::string& p, BOOL show) { return d.SaveRawCsv(p, show); }},
    };
    for (const auto& s : savers) {
        SCOPED_TRACE(s.name);
        {
            // The folder does not exist: the open fails, reported when asked.
            const std::string path = PathOf("gone/out.csv");
            ScriptedMessages messages;
            // Expected once for two calls, because the second save passes show as 0 and only
            // returns its failure.
            messages.Expect("gone/out.csv");
            EXPECT_EQ(s.save(*data, path, 1), 0);
            EXPECT_EQ(s.save(*data, path, 0), 0);
            EXPECT_EQ(messages.pending(), 0u);
            EXPECT_FALSE(std::filesystem::exists(PathOf("gone")));
        }
        {
            // A folder stands at the name: written whole, then not renamed.
            std::filesystem::create_directory(PathOf("taken"));
            ScriptedMessages messages;
            // The save below passes show as 0, yet this message must come: a failure at the final
            // rename is reported even when messages were not asked for, unlike a failed open.
            messages.Expect("taken");
            EXPECT_EQ(s.save(*data, PathOf("taken"), 0), 0);
            EXPECT_EQ(messages.pending(), 0u);
            EXPECT_TRUE(std::filesystem::is_directory(PathOf("taken")));
            // The folder itself must be the only entry, so the file written under another name has
            // been removed after the failed rename.
            EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taken"});
            // Cleared so that the folder is empty again; the comparisons of entries that follow,
            // and those for the next saver, rely on it.
            std::filesystem::remove(PathOf("taken"));
        }
        {
            // A good save replaces an earlier file and leaves nothing else.
            m_dir.Write("out.csv", "earlier");
            ScriptedMessages messages;
            EXPECT_EQ(s.save(*data, PathOf("out.csv"), 1), 1);
            EXPECT_NE(m_dir.Read("out.csv"), "earlier");
            EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.csv"});
            std::filesystem::remove(PathOf("out.csv"));
        }
    }
}

}  // namespace

}  // namespace shading_csv_test
