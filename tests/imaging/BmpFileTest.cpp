// Pages as BMP files: what is saved loads back the same and is a standard
// file a viewer opens; files whose headers disagree with themselves or with
// their length are refused; the names of saved pages; and the row and
// pixel operations on pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "imaging/BmpFile.h"
#include "imaging/CUScanRead.h"
#include "platform/ui/PictureFile.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace bmp_file_test {
namespace {

// create_directories accepts a folder that already exists, so the two tests that save into "bmp"
// can run in either order. Their file names differ, so neither overwrites the other's pages.
std::string OutputFolder(const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "imaging" / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Every byte of a row differs from its neighbours and from the other rows.
Dib Filled(LONG width, LONG height, int bits, LONG dpi = 300) {
    Dib dib(width, height, bits, dpi);
    const std::span<BYTE> rows = dib.Bits();
    // Only the DibLineBytes of each row are written; if the stride is longer, the rest of the row
    // stays as the constructor left it. Row 0 starts 1, 8, 15 and row 1 starts 32, 39, 46. Values
    // wrap at 256, but 31 is odd, so a column repeats only after 256 rows, far more than any page
    // here has.
    for (LONG r = 0; r < height; ++r)
        for (std::size_t i = 0; i < DibLineBytes(width, bits); ++i)
            rows[static_cast<std::size_t>(r) * dib.Stride() + i] = static_cast<BYTE>(r * 31 + i * 7 + 1);
    return dib;
}

// Binary mode keeps the bytes and the length exact on Windows too. A file that cannot be opened
// gives an empty vector, not an error, so callers check the size or a parse result before
// indexing.
std::vector<BYTE> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian value whatever the byte order of the host. Each byte is widened to DWORD
// before its shift, so a top byte of 0x80 or more does not run into a sign bit. Nothing checks the
// range: at + 4 must not exceed the size.
DWORD Le32(const std::vector<BYTE>& b, std::size_t at) {
    return DWORD{b[at]} | DWORD{b[at + 1]} << 8 | DWORD{b[at + 2]} << 16 | DWORD{b[at + 3]} << 24;
}

struct PageKind {
    const char* name;
    LONG width, height;
    int bits;
    // Four bytes for each of the 2^bits colours: 8 for 1 bit, 64 for 4 bits, 1024 for 8 bits. A
    // 24-bit page has no palette.
    DWORD paletteBytes;
};
// Each width leaves part of the row's last four bytes unused, so a mistake in the padding shows.
// 33 pixels of line art need 5 bytes of 8, 150 greys need 150 of 152, and 101 colour pixels need
// 303 of 304.
const PageKind kKinds[] = {
    {"line art of an odd width", 33, 17, 1, 8},
    {"line art of a page width", 3307, 40, 1, 8},
    {"sixteen greys", 7, 5, 4, 64},
    {"grey", 150, 20, 8, 1024},
    {"colour", 101, 13, 24, 0},
};

// The round trip alone would pass if saving and loading shared the same mistake, so the raw bytes
// are checked against the BMP layout as well.
TEST(BmpFile, APageSavedLoadsBackTheSameAndHasStandardHeaders) {
    const std::string folder = OutputFolder("bmp");
    for (const PageKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const Dib page = Filled(k.width, k.height, k.bits);
        const std::string path = folder + "/" + k.name + ".bmp";
        ASSERT_TRUE(SaveDibAsBmp(path, page));
        const auto loaded = LoadBmpFile(path);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_TRUE(*loaded == page);

        const std::vector<BYTE> file = ReadFile(path);
        // The 14-byte file header, the 40-byte info header and the palette come before the rows:
        // 62 bytes for line art, 1078 for 8-bit grey.
        const DWORD offset = 14 + 40 + k.paletteBytes;
        // This must stop the test on failure, because the header checks below index the vector
        // without looking at its size.
        ASSERT_EQ(file.size(), offset + page.Stride() * k.height);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(Le32(file, 2), file.size());
        EXPECT_EQ(Le32(file, 6), 0u);
        EXPECT_EQ(Le32(file, 10), offset);
        EXPECT_EQ(Le32(file, 14), 40u);
        EXPECT_EQ(Le32(file, 18), static_cast<DWORD>(k.width));
        // The height is stored positive, which in a BMP means that the first row in the file is
        // the bottom one.
        EXPECT_EQ(Le32(file, 22), static_cast<DWORD>(k.height));
        EXPECT_EQ(file[26] | file[27] << 8, 1);
        EXPECT_EQ(file[28] | file[29] << 8, k.bits);
        EXPECT_EQ(Le32(file, 30), 0u);
        // BMP states resolution in pixels per metre. Multiplying before the integer division keeps
        // the precision: 3000000 / 254 = 11811.
        EXPECT_EQ(Le32(file, 38), 300u * 10000 / 254);
        // Zero colours used means the full palette of the bit depth, which agrees with
        // paletteBytes.
        EXPECT_EQ(Le32(file, 46), 0u);
    }
}

// ReadPictureFile stands in for the viewer, counting y from the top. Row r of a page therefore
// appears at y = height - 1 - r: row 0 at y 3 of the four-row page and at y 1 of the two-row one.
TEST(BmpFile, AViewerShowsTheFirstRowAtTheBottom) {
    const std::string folder = OutputFolder("bmp");
    Dib art(33, 4, 1);
    art.Row(0)[0] = 0x80;  // first pixel of the first row black
    Dib colour(3, 2, 24);
    colour.Row(0)[0] = 10;  // blue
    colour.Row(0)[1] = 20;  // green
    colour.Row(0)[2] = 30;  // red
    ASSERT_TRUE(SaveDibAsBmp(folder + "/viewer-art.bmp", art));
    ASSERT_TRUE(SaveDibAsBmp(folder + "/viewer-colour.bmp", colour));

    using Rgb = std::array<std::uint8_t, 3>;
    const std::optional<RgbPicture> a = ReadPictureFile(folder + "/viewer-art.bmp");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->width, 33);
    EXPECT_EQ(a->height, 4);
    EXPECT_EQ(a->PixelAt(0, 3), (Rgb{0, 0, 0}));
    // Pixel 32 sits alone in the fifth byte of its row, so this also covers a last byte that is
    // only partly used.
    EXPECT_EQ(a->PixelAt(32, 3), (Rgb{255, 255, 255}));
    EXPECT_EQ(a->PixelAt(0, 0), (Rgb{255, 255, 255}));
    const std::optional<RgbPicture> c = ReadPictureFile(folder + "/viewer-colour.bmp");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->PixelAt(0, 1), (Rgb{30, 20, 10}));
    // A fresh page is expected to hold zeros, which show as black in 24-bit colour but as white in
    // line art, where a set bit is black.
    EXPECT_EQ(c->PixelAt(0, 0), (Rgb{0, 0, 0}));
}

// A sound 8-bit file of 5 × 3 pixels, then one change.
struct BrokenFile {
    const char* name;
    // Edits a private copy of the sound file in place; it may also change the length.
    std::function<void(std::vector<BYTE>&)> change;
};
// The inverse of Le32, lowest byte first. The four bytes must already exist, since the vector is
// not grown.
void Put32(std::vector<BYTE>& b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}
// The sound file has 1078 bytes before its rows and 3 rows of 8 bytes, 1102 in all. Values sit
// just past a limit where they can: 257 colours end at 54 + 1028 = 1082, a width of 9 needs
// 12-byte rows, while 8 would still fit. Where the length changes, the size field is corrected
// too, so that only the missing pixel byte is left to find. The huge page's size overflows 32-bit
// arithmetic.
const BrokenFile kBroken[] = {
    {"shorter than its headers", [](auto& b) { b.resize(40); }},
    {"not BM", [](auto& b) { b[1] = 'A'; }},
    {"one pixel byte short", [](auto& b) { b.pop_back(); Put32(b, 2, static_cast<DWORD>(b.size())); }},
    {"a file size beyond the length", [](auto& b) { Put32(b, 2, static_cast<DWORD>(b.size() + 1)); }},
    {"a file size short of the length", [](auto& b) { Put32(b, 2, static_cast<DWORD>(b.size() - 1)); }},
    {"a pixel offset past the end", [](auto& b) { Put32(b, 10, static_cast<DWORD>(b.size() + 4)); }},
    {"a core header", [](auto& b) { Put32(b, 14, 12); }},
    {"an info header running into the rows", [](auto& b) { Put32(b, 14, 2000); }},
    {"a palette running into the rows", [](auto& b) { Put32(b, 46, 257); }},
    {"a height beyond the rows", [](auto& b) { Put32(b, 22, 4); }},
    {"a width beyond the rows", [](auto& b) { Put32(b, 18, 9); }},
    {"a huge page in a small file", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); Put32(b, 22, 0x7FFFFFFF); }},
    {"top-down", [](auto& b) { Put32(b, 22, static_cast<DWORD>(-3)); }},
    {"no width", [](auto& b) { Put32(b, 18, 0); }},
    {"two planes", [](auto& b) { b[26] = 2; }},
    {"16 bits", [](auto& b) { b[28] = 16; }},
    {"run-length compressed", [](auto& b) { Put32(b, 30, 1); }},
};

TEST(BmpFile, AFileWhoseHeadersDisagreeIsRefused) {
    TempDir dir;
    ASSERT_TRUE(SaveDibAsBmp((dir.path() / "sound.bmp").string(), Filled(5, 3, 8)));
    const std::vector<BYTE> sound = ReadFile((dir.path() / "sound.bmp").string());
    // The unchanged file has to parse first; otherwise every refusal below would prove nothing
    // about its change.
    ASSERT_TRUE(ParseBmp(sound).has_value());
    for (const BrokenFile& c : kBroken) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> file = sound;
        c.change(file);
        std::string error;
        EXPECT_FALSE(ParseBmp(file, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(BmpFile, AFileThatCannotBeLoadedLeavesThePageAsItWas) {
    TempDir dir;
    const std::string broken = (dir.path() / "broken.bmp").string();
    // The temporary stream closes at the end of the statement, so the eight bytes are on disk
    // before the load.
    std::ofstream(broken, std::ios::binary) << "BM short";
    ASSERT_TRUE(SaveDibAsBmp((dir.path() / "back.bmp").string(), Filled(20, 6, 24)));
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    const Dib before = Filled(40, 10, 1);
    scan.m_frontPage = before;
    EXPECT_EQ(scan.LoadBmpPage(broken, 0), 0);
    EXPECT_EQ(scan.LoadBmpPage((dir.path() / "missing.bmp").string(), 0), 0);
    EXPECT_TRUE(scan.m_frontPage == before);
    // The second argument picks the page, 0 for the front and 1 for the back; the result is 1 when
    // the page was loaded and 0 when it was not.
    EXPECT_EQ(scan.LoadBmpPage((dir.path() / "back.bmp").string(), 1), 1);
    EXPECT_TRUE(scan.m_backPage == Filled(20, 6, 24));
    EXPECT_TRUE(scan.m_frontPage == before);
}

struct SaveCase {
    const char* name;
    int frontOnly, both, work;
    // Listed in sorted order, as the test sorts what it finds. With both sides saved, front() is
    // thus the back side's file and back() the front's.
    std::vector<std::string> files;
};

// The front page is 4 rows high and the back page 5, so the height of a loaded file tells which
// page was written to it. In the back-only case testBak.bmp must have 4 rows, as it comes from the
// front page.
TEST(BmpFile, SavedPagesAreNamedByTheSideTheyHold) {
    const SaveCase cases[] = {
        {"front", 1, 0, 0, {"testFront.bmp"}},
        {"both", 0, 1, 0, {"testBak.bmp", "testFront.bmp"}},
        // After a back-only read the front page holds the back side.
        {"back only", 0, 0, 0, {"testBak.bmp"}},
        {"work pages", 1, 1, 1, {"testBakWork.bmp", "testFrontWork.bmp"}},
    };
    CScannerInfo info;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CUScanRead scan(&info, nullptr);
        scan.m_imageFolder = dir.str();
        scan.m_frontOnly = c.frontOnly;
        (c.work ? scan.m_frontWorkPage : scan.m_frontPage) = Filled(16, 4, 8);
        (c.work ? scan.m_backWorkPage : scan.m_backPage) = Filled(16, 5, 8);
        c.work ? scan.SaveWorkPagesAsBmp(c.both, 0) : scan.SavePagesAsBmp(c.both, 0);
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            files.push_back(e.path().filename().string());
        // directory_iterator gives the entries in no fixed order.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
        // Each file has its own page's size.
        const auto first = LoadBmpFile(dir.str() + "/" + (c.work ? "testFrontWork.bmp" : c.files.back()));
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->Height(), 4);
        if (c.both) {
            const auto second = LoadBmpFile(dir.str() + "/" + c.files.front());
            ASSERT_TRUE(second.has_value());
            EXPECT_EQ(second->Height(), 5);
        }
    }
}

TEST(BmpFile, TimeStampedPagesAreNamedFOrBAndRemembered) {
    TempDir dir;
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    // Here the folder ends in a separator, while the other tests pass dir.str() as it is.
    scan.m_imageFolder = dir.str() + "/";
    scan.m_frontOnly = 0;
    scan.m_frontPage = Filled(16, 4, 8);
    scan.SavePagesAsBmp(0, 1);
    // One side letter, 14 further characters and the four of ".bmp" make 19. The assertion also
    // guards front() and substr(15), which need a name that long.
    ASSERT_EQ(scan.m_lastImageName.size(), 19u);
    EXPECT_EQ(scan.m_lastImageName.front(), 'B');
    EXPECT_EQ(scan.m_lastImageName.substr(15), ".bmp");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / scan.m_lastImageName));
}

TEST(BmpFile, AFolderThatCannotTakeTheFileIsTold) {
    TempDir dir;
    // An ordinary file takes the folder's place, so no file can be created beneath it on any
    // platform, whatever the user's rights.
    const std::string notAFolder = (dir.path() / "file").string();
    std::ofstream(notAFolder) << "x";
    CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    scan.m_imageFolder = notAFolder;
    scan.m_frontPage = Filled(16, 4, 8);
    ScriptedMessages messages;
    messages.Expect("Failed to create file !");
    scan.SavePagesAsBmp(0, 0);
    // Nothing pending means the expected message was really shown; without this check a silent
    // failure would pass.
    EXPECT_EQ(messages.pending(), 0u);
}

TEST(PageRows, FlipReversesWholeRowsOfEveryDepth) {
    CScannerInfo info;
    // 33 and 2500 pixels of line art: rows of 8 and 316 bytes, more than
    // the pixels' own bytes rounded to 4.
    for (const auto& [width, bits] : {std::pair{33, 1}, std::pair{2500, 1}, std::pair{7, 8}, std::pair{5, 24}}) {
        SCOPED_TRACE(width);
        CUScanRead scan(&info, nullptr);
        const Dib original = Filled(width, 5, bits);
        scan.m_frontPage = original;
        // The front has five rows and the back four, so both an odd count, whose middle row stays
        // in place, and an even one are flipped.
        scan.m_backPage = Filled(width, 4, bits);
        const Dib originalBack = scan.m_backPage;
        scan.FlipPages();
        // The whole stride is compared, padding included, so a flip that moves too few bytes per
        // row is noticed.
        for (LONG r = 0; r < 5; ++r)
            EXPECT_EQ(std::memcmp(scan.m_frontPage.Row(r), original.Row(4 - r), original.Stride()), 0) << r;
        for (LONG r = 0; r < 4; ++r)
            EXPECT_EQ(std::memcmp(scan.m_backPage.Row(r), originalBack.Row(3 - r), original.Stride()), 0) << r;
    }
}

// The first and third byte of each three-byte pixel trade places and the middle one stays. Seven
// bytes hold two pixels, so the seventh is left alone, and a line of two bytes holds none and does
// not change.
TEST(PageRows, SwapRedBlueTouchesWholePixelsOnly) {
    std::vector<BYTE> line = {1, 2, 3, 4, 5, 6, 7};
    CUScanRead::SwapRedBlue(line.data(), line.size());
    EXPECT_EQ(line, (std::vector<BYTE>{3, 2, 1, 6, 5, 4, 7}));
    std::vector<BYTE> two = {1, 2};
    CUScanRead::SwapRedBlue(two.data(), two.size());
    EXPECT_EQ(two, (std::vector<BYTE>{1, 2}));
}

}  // namespace

}  // namespace bmp_file_test
