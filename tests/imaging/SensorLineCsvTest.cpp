// The sensor-line data file: every form the writer produces loads back as
// the same lines and settings; the file's exact text; the designation rules;
// files the loader refuses change nothing; the writer's failures are shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "device/model/ModelTable.h"
#include "imaging/SensorLineCsv.h"
#include "imaging/SensorLineDesignations.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace sensor_line_csv_test {
namespace {

// Every entry differs from its neighbours, from the other arrays and from
// the garbage that loads start from; 0 and 65535 are among them.
std::unique_ptr<SensorLines> Measured() {
    // The six arrays lie at index 2 * column + side, the front side being 0 and the back 1.
    // make_unique zeroes them on the heap, which keeps some 120 KB off the stack.
    auto lines = std::make_unique<SensorLines>();
    // The sum is cut to 16 bits: entry 9 of array 0 is 9 * 7919 + 1 = 71272, stored as 5736.
    // Because 7919 is odd, the values within one array would repeat only after 65536 entries, far
    // beyond its 10000, so a row that is shifted or read twice shows up in the comparison.
    for (size_t a = 0; a < lines->size(); ++a)
        for (size_t i = 0; i < kSensorLineSamples; ++i)
            (*lines)[a][i] = static_cast<WORD>(i * 7919 + a * 1031 + 1);
    (*lines)[0][1] = 0;
    (*lines)[1][2] = 65535;
    (*lines)[4][3] = 65535;
    return lines;
}

std::unique_ptr<SensorLines> Garbage() {
    // Filled with a value other than 0, so that a load which leaves the entries past its last row
    // uncleared differs from the zeros AsWritten expects there.
    auto lines = std::make_unique<SensorLines>();
    for (auto& line : *lines) line.fill(0x5A5A);
    return lines;
}

// Values no load gives back, so that a setting stored by mistake shows.
SensorLineSettings Untouched() { return {-7, 1, 9, 9, 9, 9}; }

// Field by field, in the order the brace lists of this file use. A field added to the struct has
// to be added here as well, or a load that changes it by mistake would still pass.
bool SameSettings(const SensorLineSettings& a, const SensorLineSettings& b) {
    return a.pixels == b.pixels && a.focusMode == b.focusMode && a.resolution == b.resolution &&
           a.colorMode == b.colorMode && a.shadingRevice == b.shadingRevice && a.measureMode == b.measureMode;
}

// What a file of `rows` rows per side with `columns` values per row holds
// of the measured lines: the rest is 0.
std::unique_ptr<SensorLines> AsWritten(const SensorLines& measured, int columns, int rows) {
    // One column fills arrays 0 and 1 alone, the first column of front and back; three columns
    // fill all six. The count kLoadsEmpty would also fall into the six-array branch, so callers
    // have to handle it before they come here. The rows must not exceed kSensorLineSamples, since
    // copy_n checks nothing.
    auto expected = std::make_unique<SensorLines>();
    const size_t arrays = columns == 1 ? 2 : 6;
    for (size_t a = 0; a < arrays; ++a)
        std::copy_n(measured[a].begin(), rows, (*expected)[a].begin());
    return expected;
}

// Text without a CRLF comes back whole, because find then gives npos. A writer that ended its
// lines with a bare LF would therefore fail the header comparison.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

// One bit for each setting a load may store, combined with |. The focus mode has no bit: no form
// is expected to bring it back, even though it influences the layout that is written.
enum Stored : unsigned { kPixels = 1, kResolution = 2, kGrey = 4, kShading = 8, kMode = 16 };

// The columns of a form the loader has no layout for: it loads as a line of
// zeros and stores nothing.
constexpr int kLoadsEmpty = 0;

// One row of the round trip: what goes into the writer, the header that must come out, and what
// the loader must recover from it.
struct Form {
    const char* what;
    int modelCode;
    // Blank-padded to 16 characters, so the designation must be found without the padding getting
    // into the header.
    const char* productId;
    SensorLineSettings settings;  // pixels, focus mode, resolution, grey, shading correction, measurement mode
    const char* designation;
    // Values per row, 1 or 3, or kLoadsEmpty.
    int columns;
    // The settings the header or the row count gives back; the others must keep their Untouched
    // values.
    unsigned stored;
};

// In these rows resolution 1 is written as 600DPI and 0 as 300DPI. The last setting picks the test
// designation: 1 gives MTF, 2 VMDK, 3 OSTRA and 7 the bare TEST, while 0 gives WHITE for a code
// that has no name of its own. Of the test lines, VMDK and OSTRA alone load with data, and their
// row count supplies the pixels.
const Form kForms[] = {
    {"code 17 focus data", 17, "QV-5530         ", {5262, 1, 1, 0, 0, 0}, "QV-5530", 1, 0},
    {"code 17 image output", 17, "QV-5530         ", {5616, 0, 1, 0, 1, 0}, "QV-5530 IMG_OUT", 3, 0},
    {"code 13 image-output count in focus mode", 13, "QV-5900         ", {7488, 1, 1, 0, 0, 0},
     "QV-5900 IMG_OUT", 1, 0},
    {"code 13 variant, focus count in image mode", 13, "MX-5900 B       ", {7134, 0, 1, 0, 0, 0}, "MX-5900", 3, 0},
    {"code 22 variant", 22, "KT-6800         ", {7301, 1, 1, 0, 0, 0}, "KT-6800", 1, 0},
    {"code 12", 12, "QV-4530         ", {7120, 0, 1, 0, 0, 0}, "QV-4530", 1, 0},
    {"code 14, whatever the product name", 14, "SG-4630         ", {5360, 1, 1, 0, 0, 0}, "QV-4630", 1, 0},
    {"code 33 in three columns in focus mode", 33, "QV-3970         ", {5000, 1, 1, 0, 0, 0}, "QV-3970", 3, 0},
    {"code 38", 38, "QV-6240         ", {5400, 0, 1, 0, 0, 0}, "QV-6240", 3, 0},
    {"code 42 600 dpi grey shading", 42, "QV-6110         ", {5184, 0, 1, 1, 1, 0}, "QV-6110 600DPI GRAY SH", 3,
     kPixels | kResolution | kGrey | kShading},
    {"code 43 600 dpi colour", 43, "QV-6120         ", {5184, 0, 1, 0, 0, 0}, "QV-6120 600DPI", 3,
     kPixels | kResolution | kGrey | kShading},
    {"code 42 300 dpi: no grey", 42, "QV-6110         ", {2592, 0, 0, 1, 1, 0}, "QV-6110 300DPI SH", 3,
     kPixels | kResolution | kShading},
    {"code 40 variant ignores shading", 40, "BV-6440         ", {2592, 0, 0, 0, 1, 0}, "BV-6440 300DPI", 3,
     kPixels | kResolution},
    {"code 46 last variant", 46, "SG-6780         ", {7344, 0, 1, 0, 1, 0}, "SG-6780 600DPI", 3,
     kPixels | kResolution},
    {"code 47 shading", 47, "QV-7130         ", {5184, 0, 1, 0, 1, 0}, "QV-7130 600DPI SH", 3,
     kPixels | kResolution | kShading},
    {"code 79 second row", 79, "QV-8635         ", {2592, 0, 0, 0, 0, 0}, "QV-8630 300DPI", 3,
     kPixels | kResolution | kShading},
    {"code 85 variant 300 dpi", 85, "QV-9530         ", {3672, 0, 0, 1, 0, 0}, "QV-9530 300DPI", 3,
     kPixels | kResolution | kShading},
    {"code 55 focus data", 55, "QV-5800         ", {7488, 1, 1, 0, 1, 0}, "QV-5800 600DPI SH", 1,
     kPixels | kResolution | kShading},
    {"code 56 variant image output", 56, "KT-5810         ", {7488, 0, 0, 0, 0, 0}, "KT-5810 300DPI", 3,
     kPixels | kResolution | kShading},
    {"white test line of code 44 in image mode", 44, "QV-FB640        ", {7120, 0, 1, 0, 0, 0}, "TEST WHITE",
     kLoadsEmpty, 0},
    {"MTF test line", 5, "QV-4120         ", {3000, 1, 1, 0, 0, 1}, "TEST MTF", kLoadsEmpty, 0},
    {"code 17 at a length of its own", 17, "QV-5530         ", {5184, 1, 1, 0, 0, 2}, "TEST VMDK", 1,
     kPixels | kMode},
    {"Ostra test line", 30, "QV-4560         ", {5048, 0, 1, 0, 0, 3}, "TEST OSTRA", 1, kPixels | kMode},
    {"any other mode", 1, "QV-3091         ", {10000, 1, 1, 0, 0, 7}, "TEST", kLoadsEmpty, 0},
};

// gtest builds a new fixture for each test, so neither files nor expected messages carry over from
// one test to the next.
class SensorLineFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
    // Returns the full path, so a call can stand directly as the loader's argument.
    std::string Write(const std::string& name, const std::string& text) const { return dir.Write(name, text).string(); }

    TempDir dir;
    ScriptedMessages messages;  // every box is an unexpected one unless a test says otherwise
};

// Each form is written, its header compared, and the file loaded into garbage; lines and settings
// are then checked apart. A mismatch in either direction shows, whether something was lost or
// something was stored that the header cannot tell.
TEST_F(SensorLineFile, EveryFormTheWriterProducesLoadsBackTheSame) {
    const auto measured = Measured();
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(SensorLineDesignation(f.modelCode, f.productId, f.settings), f.designation);
        // All forms share one file name, so the writer must replace the old content. After the
        // 7120 rows of code 12, the 5360 rows of code 14 would otherwise be followed by leftovers.
        const std::string path = Path("saved.csv");
        ASSERT_TRUE(WriteSensorLineCsv(path, *measured, f.settings, f.modelCode, f.productId));
        EXPECT_EQ(FirstLine(dir.Read("saved.csv")), std::string("MODEL:") + f.designation);

        auto lines = Garbage();
        SensorLineSettings settings = Untouched();
        std::string error;
        ASSERT_EQ(LoadSensorLineCsv(path, *lines, settings, error), SensorLineLoad::Loaded) << error;
        // The temporaries on both branches live until the end of the full expression, so
        // dereferencing the unnamed pointers here is valid.
        EXPECT_TRUE(*lines == (f.columns == kLoadsEmpty ? *std::make_unique<SensorLines>()
                                                         : *AsWritten(*measured, f.columns, f.settings.pixels)));

        // Starts from what the load was given and changes just the flagged fields. For code 42 at
        // 300 dpi, {-7, 1, 9, 9, 9, 9} becomes {2592, 1, 0, 9, 1, 9}: the grey setting was 1 when
        // written, but the header does not carry it, so colorMode stays 9.
        SensorLineSettings expected = Untouched();
        if (f.stored & kPixels) expected.pixels = f.settings.pixels;
        if (f.stored & kResolution) expected.resolution = f.settings.resolution;
        if (f.stored & kGrey) expected.colorMode = f.settings.colorMode;
        if (f.stored & kShading) expected.shadingRevice = f.settings.shadingRevice;
        if (f.stored & kMode) expected.measureMode = f.settings.measureMode;
        EXPECT_TRUE(SameSettings(settings, expected))
            << settings.pixels << " " << settings.resolution << " " << settings.colorMode << " "
            << settings.shadingRevice << " " << settings.measureMode;
    }
}

TEST_F(SensorLineFile, TheFileIsExactlyTheModelLineTheBlocksAndTheirMarkers) {
    auto lines = std::make_unique<SensorLines>();
    // Indexed by colour, then sample, whereas the file is written by sample, then colour. The
    // first three-column front row is thus 0,1,40000, the first entry of each colour.
    const WORD front[3][3] = {{0, 65535, 12}, {1, 2, 3}, {40000, 5, 6}};
    const WORD back[3][3] = {{7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    // Front values go to the even arrays and back values to the odd ones: 40000 lands in array 4
    // and 13 in array 5.
    for (size_t colour = 0; colour < 3; ++colour)
        for (size_t i = 0; i < 3; ++i) {
            (*lines)[2 * colour][i] = front[colour][i];
            (*lines)[2 * colour + 1][i] = back[colour][i];
        }
    (*lines)[0][3] = 99;  // past the pixel count: never written

    // In this one-column form the second and third colours must not appear, although their arrays
    // are filled.
    ASSERT_TRUE(WriteSensorLineCsv(Path("one.csv"), *lines, {3, 1, 1, 0, 0, 0}, 44, "QV-FB650"));
    EXPECT_EQ(dir.Read("one.csv"), "MODEL:TEST WHITE\r\nFRONT_DATA\r\n0\r\n65535\r\n12\r\nBACK_DATA\r\n7\r\n8\r\n9\r\n");

    ASSERT_TRUE(WriteSensorLineCsv(Path("three.csv"), *lines, {3, 0, 1, 0, 0, 0}, 55, "QV-5800"));
    EXPECT_EQ(dir.Read("three.csv"),
              "MODEL:QV-5800 600DPI\r\nFRONT_DATA\r\n0,1,40000\r\n65535,2,5\r\n12,3,6\r\n"
              "BACK_DATA\r\n7,10,13\r\n8,11,14\r\n9,12,15\r\n");

    // A length of zero is a valid write: both markers stand in the file with no rows between them.
    ASSERT_TRUE(WriteSensorLineCsv(Path("empty.csv"), *lines, {0, 1, 1, 0, 0, 0}, 3, "QV-3096"));
    EXPECT_EQ(dir.Read("empty.csv"), "MODEL:TEST WHITE\r\nFRONT_DATA\r\nBACK_DATA\r\n");
}

// Ties three sources together: the designation list, the model table, and the set of codes that
// are written with a test designation instead.
TEST(SensorLineDesignations, TheListIsTheModelTablesNamesAndCoversEveryCodeOnce) {
    std::set<int> codes;
    std::set<std::string_view> stems;
    int previous = 0;
    for (const SensorLineModel& m : SensorLineModels()) {
        SCOPED_TRACE(m.modelCode);
        EXPECT_GT(m.modelCode, previous);  // the lookup relies on the order
        previous = m.modelCode;
        // Compares addresses: the lookup has to return the list's own entry, not a copy of it.
        EXPECT_EQ(FindSensorLineModel(m.modelCode), &m);
        codes.insert(m.modelCode);
        EXPECT_EQ(GetModelName(static_cast<BYTE>(m.modelCode)), m.base);
        // This insert goes unchecked, so two codes may share a base name; a variant further down
        // must be new to the set.
        stems.insert(m.base);
        const std::vector<std::string_view> variants = SensorLineVariants(m);
        // The codes with variant designations, and how many.
        static const std::map<int, std::size_t> kVariantCounts = {
            {13, 2}, {18, 1}, {20, 2}, {22, 2}, {40, 1}, {41, 1}, {45, 2},
            {46, 7}, {55, 1}, {56, 1}, {57, 1}, {58, 4}, {85, 5},
        };
        // A code missing from the map must have no variants, so a variant added to the list fails
        // here until its count is entered.
        EXPECT_EQ(variants.size(), kVariantCounts.count(m.modelCode) ? kVariantCounts.at(m.modelCode) : 0u);
        for (std::string_view v : variants) {
            const ModelTableRow* row = FindModelRow(v);
            ASSERT_NE(row, nullptr) << v;
            EXPECT_EQ(row->modelCode, m.modelCode) << v;
            EXPECT_TRUE(stems.insert(v).second) << v;
        }
    }
    // One stem never begins another: the loader tells them apart by the
    // suffixes that follow.
    for (std::string_view a : stems) {
        // The double loop meets each pair in both orders, so testing the prefix one way is enough.
        for (std::string_view b : stems) {
            if (a != b) {
                EXPECT_FALSE(b.starts_with(a)) << a << " / " << b;
            }
        }
    }

    // The codes written with the test designation.
    const std::set<int> testCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 24, 30, 31, 35, 36, 44};
    // Both counts are 0 or 1, so being unequal means that the code is in exactly one of the sets.
    // Code 44 has to be absent from the list and code 12 present in it.
    for (int code = 1; code <= 85; ++code)
        EXPECT_NE(codes.count(code), testCodes.count(code)) << code;
    // Just outside the range at either end, the lookup must return null and not the nearest entry.
    EXPECT_EQ(FindSensorLineModel(86), nullptr);
    EXPECT_EQ(FindSensorLineModel(0), nullptr);
}

TEST(SensorLineDesignations, VariantsAreTestedInOrderAsPrefixesOfTheProductId) {
    struct Case {
        int modelCode;
        const char* productId;
        const char* stem;
    };
    // A product ID that extends a variant matches it, as KT-5900 XYZ does. One that is too short,
    // such as KT-590, or empty falls back to the base name of the code.
    const Case cases[] = {
        {13, "KT-5900 XYZ     ", "KT-5900"}, {13, "QV-5900         ", "QV-5900"},
        {13, "KT-590          ", "QV-5900"}, {58, "QV-7810         ", "QV-7810"},
        {58, "", "QV-7800"},                 {85, "QV-9550X        ", "QV-9550"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        // The lookup result is dereferenced unchecked, so each code in the cases must be in the
        // list.
        EXPECT_EQ(SensorLineStem(*FindSensorLineModel(c.modelCode), c.productId), c.stem);
    }
}

TEST_F(SensorLineFile, OlderFormsOfTheLoaderTableStillLoad) {
    struct Case {
        const char* header;
        int columns;
        int rows;
        unsigned stored;
    };
    // Forms no writer of this program produces, that files may carry.
    const Case cases[] = {
        {"QV-5810", 1, 7488, 0},
        {"KT-5800 IMG_OUT", 3, 7488, 0},
        {"PROTO-A", 1, 7120, 0},
        {"PROTO-B IMG_OUT", 3, 7488, 0},
        {"PROTO-C", 3, 5000, 0},
        // A VMDK line 48 pixels longer than the dialog's, in three columns.
        {"TEST VMDK", 3, 5048, kPixels | kMode},
    };
    const auto measured = Measured();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The text is built by hand because the writer cannot make these headers. Columns come
        // from arrays side, 2 + side and 4 + side, the same layout AsWritten expects.
        std::string text = std::string("MODEL:") + c.header + "\r\nFRONT_DATA\r\n";
        for (int side = 0; side < 2; ++side) {
            if (side == 1) text += "BACK_DATA\r\n";
            for (size_t i = 0; i < static_cast<size_t>(c.rows); ++i) {
                text += std::to_string((*measured)[side][i]);
                if (c.columns == 3)
                    text += "," + std::to_string((*measured)[2 + side][i]) + "," +
                            std::to_string((*measured)[4 + side][i]);
                text += "\r\n";
            }
        }
        const std::string path = Write("older.csv", text);
        // Loaded twice: a longer test line does not grow on every load.
        for (int load = 0; load < 2; ++load) {
            auto lines = Garbage();
            SensorLineSettings settings = Untouched();
            // A count unlike the 5048 rows of the VMDK case, which must replace it; the forms with
            // a fixed length must leave it at 5000.
            settings.pixels = 5000;
            std::string error;
            ASSERT_EQ(LoadSensorLineCsv(path, *lines, settings, error), SensorLineLoad::Loaded) << error;
            EXPECT_TRUE(*lines == *AsWritten(*measured, c.columns, c.rows));
            EXPECT_EQ(settings.pixels, c.stored & kPixels ? c.rows : 5000);
            EXPECT_EQ(settings.measureMode, c.stored & kMode ? 2 : 9);
        }
    }
}

TEST_F(SensorLineFile, TheModelLineMayBeQuotedOrFollowedByFieldsAndLinesEndAnyWay) {
    // All four texts hold the same two rows per side, so one expectation serves them. They vary
    // the quotes, an extra field, bare LF with no end on the last line, and blank lines between
    // the rows.
    const char* const texts[] = {
        "\"MODEL:TEST VMDK\"\r\nFRONT_DATA\r\n5\r\n65535\r\nBACK_DATA\r\n0\r\n7\r\n",
        "MODEL:TEST VMDK,extra\r\nFRONT_DATA\r\n5\r\n65535\r\nBACK_DATA\r\n0\r\n7\r\n",
        "MODEL:TEST VMDK\nFRONT_DATA\n5\n65535\nBACK_DATA\n0\n7",
        "MODEL:TEST VMDK\r\n\r\nFRONT_DATA\r\n5\r\n\r\n65535\r\nBACK_DATA\r\n0\r\n7\r\n\r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto lines = Garbage();
        SensorLineSettings settings = Untouched();
        std::string error;
        ASSERT_EQ(LoadSensorLineCsv(Write("variant.csv", text), *lines, settings, error), SensorLineLoad::Loaded)
            << error;
        // The back side's first value is 0, which the zeroed array already holds; the garbage the
        // load starts from proves that it was really stored.
        auto expected = std::make_unique<SensorLines>();
        (*expected)[0][0] = 5;
        (*expected)[0][1] = 65535;
        (*expected)[1][1] = 7;
        EXPECT_TRUE(*lines == *expected);
        // Counted from the rows, with blank lines left out.
        EXPECT_EQ(settings.pixels, 2);
        EXPECT_EQ(settings.measureMode, 2);
    }
}

std::string Rows(const char* row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(row) + "\r\n";
    return text;
}

// Each refusal must name its reason and leave both outputs as they were, even when the fault comes
// late, as in a back block that follows a complete front block.
TEST_F(SensorLineFile, FilesThatAreNotSensorLinesAreRefusedAndChangeNothing) {
    // A test line: the rows tell its length and layout.
    const std::string testLine = "MODEL:TEST VMDK\r\nFRONT_DATA\r\n";
    // This designation fixes 5184 rows of three values, so count and layout are judged against the
    // model and not against the file's own first row.
    const std::string narrow600 = "MODEL:QV-7130 600DPI\r\nFRONT_DATA\r\n";
    struct Case {
        const char* what;
        std::string text;
        // A part of the error text, enough to show that the file was refused for the intended
        // reason and not for an earlier one.
        const char* reason;
    };
    // The large numbers are chosen to catch silent wrapping: 65536 cut to 16 bits is 0, and
    // 4294967297 cut to 32 bits is 1, both of which would pass as valid values. The last case
    // fills the front block to exactly 10000 rows, which is allowed, so that the back block's row
    // 10001 is the one refused.
    const Case cases[] = {
        {"an empty file", "", "empty"},
        {"blank lines only", "\r\n\r\n", "empty"},
        {"no model line", "FRONT_DATA\r\n1\r\nBACK_DATA\r\n1\r\n", "\"MODEL:\""},
        {"an unknown designation", "MODEL:QV-9999\r\nFRONT_DATA\r\n1\r\nBACK_DATA\r\n1\r\n", "no known layout"},
        {"a trailing blank", "MODEL:TEST WHITE \r\nFRONT_DATA\r\n1\r\nBACK_DATA\r\n1\r\n", "no known layout"},
        {"another letter case", "model:TEST WHITE\r\nFRONT_DATA\r\n1\r\nBACK_DATA\r\n1\r\n", "\"MODEL:\""},
        {"shading on a model that has none", "MODEL:QV-6750 600DPI SH\r\n", "no known layout"},
        {"grey at 300 dpi", "MODEL:QV-6110 300DPI GRAY\r\n", "no known layout"},
        {"a model line alone", "MODEL:TEST WHITE\r\n", "FRONT_DATA"},
        {"no FRONT_DATA", "MODEL:TEST WHITE\r\n1\r\nBACK_DATA\r\n1\r\n", "FRONT_DATA"},
        {"no BACK_DATA", testLine + "1\r\n2\r\n", "BACK_DATA"},
        {"a back block shorter than the front", testLine + "1\r\n2\r\nBACK_DATA\r\n1\r\n", "back block holds 1 row where the front block holds 2 rows"},
        {"a back block longer than the front", testLine + "1\r\nBACK_DATA\r\n1\r\n2\r\n", "back block holds 2 rows where the front block holds 1 row"},
        {"a second BACK_DATA", testLine + "1\r\nBACK_DATA\r\n1\r\nBACK_DATA\r\n", "Back row 2"},
        {"a fixed model short of rows", narrow600 + "1,2,3\r\nBACK_DATA\r\n1,2,3\r\n", "front block holds 1 row where \"MODEL:QV-7130 600DPI\" has 5184"},
        {"a model's rows in the wrong layout", narrow600 + "1\r\n", "Front row 1 holds 1 value where"},
        {"two values in a row", testLine + "1,2\r\nBACK_DATA\r\n1,2\r\n", "Front row 1 holds 2 values"},
        {"four values in a row", testLine + "1,2,3,4\r\nBACK_DATA\r\n1,2,3,4\r\n", "more than 3 values"},
        {"rows of mixed layout", testLine + "1\r\n1,2,3\r\nBACK_DATA\r\n1\r\n1\r\n", "Front row 2 holds 3 values"},
        {"a word", testLine + "1\r\nabc\r\nBACK_DATA\r\n1\r\n1\r\n", "Front row 2: \"abc\" is not a number"},
        {"a sign", testLine + "-1\r\nBACK_DATA\r\n1\r\n", "\"-1\" is not a number"},
        {"a blank before the digits", testLine + " 1\r\nBACK_DATA\r\n1\r\n", "is not a number"},
        {"an empty field", testLine + "1,,3\r\nBACK_DATA\r\n1,2,3\r\n", "\"\" is not a number"},
        {"a value above 65535", testLine + "65536\r\nBACK_DATA\r\n1\r\n", "\"65536\" is not a number"},
        {"a long number", testLine + "1\r\nBACK_DATA\r\n4294967297\r\n", "Back row 1"},
        {"more rows than the arrays hold", "MODEL:TEST VMDK\r\nFRONT_DATA\r\n" + Rows("1,2,3", 10001), "more than 10000"},
        {"more back rows than the arrays hold",
         "MODEL:TEST OSTRA\r\nFRONT_DATA\r\n" + Rows("1", 10000) + "BACK_DATA\r\n" + Rows("1", 10001),
         "more than 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lines = Garbage();
        SensorLineSettings settings = Untouched();
        std::string error;
        EXPECT_EQ(LoadSensorLineCsv(Write("bad.csv", c.text), *lines, settings, error), SensorLineLoad::Refused);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(*lines == *Garbage());
        EXPECT_TRUE(SameSettings(settings, Untouched()));
    }
}

TEST_F(SensorLineFile, AFileThatCannotBeOpenedChangesNothing) {
    // The second path is the folder itself. Some systems let a directory be opened and fail only
    // at the first read; it must still count as Unopenable, not as an empty file.
    for (const std::string& path : {Path("missing.csv"), dir.str()}) {
        SCOPED_TRACE(path);
        auto lines = Garbage();
        SensorLineSettings settings = Untouched();
        std::string error;
        EXPECT_EQ(LoadSensorLineCsv(path, *lines, settings, error), SensorLineLoad::Unopenable);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(*lines == *Garbage());
        EXPECT_TRUE(SameSettings(settings, Untouched()));
    }
    // The loader reports through its error string alone; showing a box is left to the caller.
    EXPECT_EQ(messages.shown().size(), 0u);
}

TEST_F(SensorLineFile, TheWriterShowsWhyItFailedAndReturnsFalse) {
    const auto measured = Measured();
    // The folder does not exist: nothing is made.
    messages.Expect("No such file or directory");
    EXPECT_FALSE(WriteSensorLineCsv(Path("none/line.csv"), *measured, {7120, 1, 1, 0, 0, 0}, 12, "QV-4530"));
    EXPECT_FALSE(std::filesystem::exists(Path("none")));

    // A line longer than the arrays is refused before the file is touched.
    const std::string kept = Write("kept.csv", "earlier content");
    // One past the upper limit and one below zero, the nearest lengths outside the allowed range.
    for (int pixels : {kSensorLineSamples + 1, -1}) {
        messages.Expect("Nothing was saved");
        EXPECT_FALSE(WriteSensorLineCsv(kept, *measured, {pixels, 1, 1, 0, 0, 0}, 3, "QV-3096"));
    }
    EXPECT_EQ(dir.Read("kept.csv"), "earlier content");
    // None of the three expected messages is left over, so each failed write showed its own.
    EXPECT_EQ(messages.pending(), 0u);
}

TEST_F(SensorLineFile, AFullDiskIsShownAndReportedAsAFailure) {
    // On Linux this device opens normally and fails every write with ENOSPC, which stands in for a
    // full disk.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const auto measured = Measured();
    messages.Expect("No space left on device");
    // With buffered output, a failed write may surface only at a flush or at the close, so the
    // writer's result has to cover those steps too.
    EXPECT_FALSE(WriteSensorLineCsv("/dev/full", *measured, {7344, 0, 1, 0, 1, 0}, 84, "QV-9400"));
    EXPECT_EQ(messages.pending(), 0u);
}

}  // namespace

}  // namespace sensor_line_csv_test
