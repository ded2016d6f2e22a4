/*
 * Decodes JPEG streams into bitmaps and compares the result with what the reference decoder gives
 * for the same picture. A stream is read from disk, recoded or encoded from a made picture, then
 * passes through Decode into a Dib; ExpectBitmapShape checks header, palette and padding, and
 * PictureOf turns the rows back into a top-first picture that can be compared byte for byte. Where
 * the expected values come from the source picture instead, small tolerances absorb the coding
 * loss. The closing test covers the helpers that find palette and rows in a packed bitmap. Tests
 * share no state, but the one over kFiles needs those files installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/DecodeJpegToDib.h"
#include "imaging/DibOperations.h"
#include "imaging/JpegStreams.h"

namespace decode_jpeg_to_dib_test {
namespace {

// Baseline colour JPEG files of odd and even size, with segments the decoder
// passes over (Exif, XMP, Adobe); qt6-base-dev ships them.
const char* const kFiles[] = {
    "/usr/share/qt6/doc/global/template/images/Qt-header-bg.jpg",  // 195 × 195
    "/usr/share/qt6/doc/global/template/images/Qt-footer-bg.jpg",  // 100 × 100
};

// Hands over the vector's own pointer and length, so the decoder is told exactly where the stream
// ends; an empty vector arrives as a length of 0.
int Decode(const std::vector<BYTE>& stream, Dib& dib, int rowOrder, int width) {
    return DecodeJpegToDib(stream.data(), stream.size(), dib, rowOrder, width);
}

// The bitmap's pixels as a picture: rows top first, RGB or grey.
Picture PictureOf(const Dib& dib, int rowOrder) {
    // 8 bits give 1 component and 24 bits give 3; the copy below handles just these two depths.
    const int components = dib.BitCount() / 8;
    Picture picture(dib.Width(), dib.Height(), components);
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* row = dib.Row(rowOrder == kJpegFirstLineFirst ? y : picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            const BYTE* from = row + x * components;
            BYTE* to = picture.At(x, y);
            // Bitmap pixels are stored blue, green, red, so bytes 0 and 2 change places to match
            // the RGB order of Picture.
            if (components == 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            } else {
                to[0] = from[0];
            }
        }
    }
    return picture;
}

// The header every decoded bitmap carries, and row padding of 0.
void ExpectBitmapShape(const Dib& dib, int width, int height, int bits) {
    const BITMAPINFOHEADER& h = dib.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, width);
    // The height is positive for both row orders; a caller cannot learn the order from its sign.
    EXPECT_EQ(h.biHeight, height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, bits);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    // A failed ASSERT leaves this helper but not the test that called it, so a caller may still go
    // on to its pixel comparison.
    ASSERT_EQ(dib.Palette().size(), bits == 8 ? 256u : 0u);
    for (std::size_t i = 0; i < dib.Palette().size(); ++i) {
        const RGBQUAD& q = dib.Palette()[i];
        EXPECT_TRUE(q.rgbBlue == i && q.rgbGreen == i && q.rgbRed == i && q.rgbReserved == 0) << "palette entry " << i;
    }
    // Padding lies between the last pixel byte and the stride: 37 grey pixels in a 40-byte row
    // leave bytes 37 to 39. Rows past the given height are not looked at, which lets a larger page
    // keep old bytes there.
    const std::size_t used = DibLineBytes(width, bits);
    for (int y = 0; y < height; ++y)
        for (std::size_t b = used; b < dib.Stride(); ++b) ASSERT_EQ(dib.Row(y)[b], 0) << "padding of row " << y;
}

// Some pixels with detail in every block.
Picture Pattern(int width, int height, int components) {
    Picture p(width, height, components);
    // Each component has its own multipliers, so swapped channels, rows or columns change the
    // picture. At x = 2, y = 3, c = 1 the value is 2 * 18 + 3 * 18 + 6 = 96; larger sums wrap at
    // 256.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                p.At(x, y)[c] = static_cast<BYTE>((x * (13 + c * 5) + y * (7 + c * 11) + (x * y) % 29) & 0xFF);
    return p;
}

// Steps from segment to segment, starting after the two-byte start marker, until the scan header
// (0xDA), and returns the offset of the first byte after that header. 0 means no scan header was
// found, which callers must check before using it as an offset.
std::size_t StartOfScanData(const std::vector<BYTE>& stream) {
    for (std::size_t i = 2; i + 3 < stream.size();) {
        // The length is big-endian and counts its own two bytes but not the marker's: 00 10 is 16,
        // so the next segment starts 18 bytes on.
        const std::size_t length = static_cast<std::size_t>(stream[i + 2] << 8 | stream[i + 3]);
        if (stream[i + 1] == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return 0;
}

// Returns the offset of the marker itself, baseline (0xC0) or progressive (0xC2), unlike
// StartOfScanData, which returns the end of a header. From that offset the sample precision is at
// +4, the height at +5 and the width at +7, both two bytes, high byte first.
std::size_t StartOfFrame(const std::vector<BYTE>& stream) {
    for (std::size_t i = 2; i + 3 < stream.size();) {
        if (stream[i + 1] == 0xC0 || stream[i + 1] == 0xC2) return i;
        // The walk does not stop at a scan header; it relies on the frame header coming before it,
        // as the format demands.
        i += 2 + static_cast<std::size_t>(stream[i + 2] << 8 | stream[i + 3]);
    }
    return 0;
}

// One way of storing the same picture; a default recoding asks for no change.
struct Arrangement {
    const char* name;
    JpegRecoding recoding;
};

TEST(DecodeJpegToDibTest, RealFilesInEveryArrangementDecodeAsTheLibraryDoes) {
    const Arrangement arrangements[] = {
        {"as shipped", {}},
        {"progressive", {.progressive = true}},
        {"restart marker after every block", {.restartInterval = 1}},
        {"progressive, restarts every 7 blocks", {.progressive = true, .restartInterval = 7}},
        {"luminance alone (greyscale)", {.luminanceOnly = true}},
    };
    for (const char* file : kFiles) {
        const std::vector<BYTE> shipped = ReadFileBytes(file);
        ASSERT_FALSE(shipped.empty()) << file << " (package qt6-base-dev)";
        for (const Arrangement& a : arrangements) {
            const bool grey = a.recoding.luminanceOnly;
            // The entry is recognised by its name, so renaming it in the table would send it
            // through RecodeJpeg. Its bytes go in as they are so that the segments the file came
            // with reach the decoder.
            const std::vector<BYTE> stream =
                std::string(a.name) == "as shipped" ? shipped : RecodeJpeg(shipped, a.recoding);
            // Taken from the shipped file rather than from the recoded stream: a recoding may
            // change how the coefficients are stored, but not the pixels they give.
            const Picture expected = DecodeJpegReference(shipped, grey);
            // Both orders are compared with the same picture, because PictureOf undoes the order.
            for (const int order : {kJpegFirstLineFirst, kJpegFirstLineLast}) {
                SCOPED_TRACE(std::string(file) + ", " + a.name + ", row order " + std::to_string(order));
                Dib dib;
                ASSERT_EQ(Decode(stream, dib, order, expected.width), kJpegDecodeOk);
                ExpectBitmapShape(dib, expected.width, expected.height, grey ? 8 : 24);
                EXPECT_TRUE(PictureOf(dib, order).pixels == expected.pixels);
            }
        }
    }
}

TEST(DecodeJpegToDibTest, MadeStreamsDecodeAsTheLibraryDoes) {
    struct Case {
        const char* name;
        int width, height, components;
        JpegSettings settings;
    };
    // Most sizes end inside a block. With 4:2:0 a coded unit covers 16 × 16 pixels, so 17 × 9
    // takes two units side by side, the second holding a single column of the picture. At 1,001
    // pixels a colour line has 3,003 bytes and needs one byte of padding.
    const Case cases[] = {
        {"one pixel", 1, 1, 3, {}},
        {"odd size, 4:2:0", 17, 9, 3, {.lumaH = 2, .lumaV = 2}},
        {"4:2:2, progressive", 33, 7, 3, {.progressive = true, .lumaH = 2}},
        {"grey, restarts every 2 blocks", 65, 3, 1, {.restartInterval = 2}},
        {"4:2:0, progressive, restart after every block", 31, 45, 3,
         {.progressive = true, .restartInterval = 1, .lumaH = 2, .lumaV = 2}},
        {"line of 1,001 pixels", 1001, 2, 3, {.quality = 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> stream = EncodeJpeg(Pattern(c.width, c.height, c.components), c.settings);
        // The reference decodes the very same stream, so coding loss is in both pictures and they
        // can be compared exactly, even at quality 50.
        const Picture expected = DecodeJpegReference(stream);
        Dib dib;
        ASSERT_EQ(Decode(stream, dib, kJpegFirstLineFirst, c.width), kJpegDecodeOk);
        ExpectBitmapShape(dib, c.width, c.height, c.components * 8);
        EXPECT_TRUE(PictureOf(dib, kJpegFirstLineFirst).pixels == expected.pixels);
    }
}

// Four flat quadrants at the highest quality: each colour lands where the
// row order puts it, in blue, green, red order.
TEST(DecodeJpegToDibTest, ColoursAreBlueGreenRedAndRowsFollowTheRowOrder) {
    struct Rgb {
        int r, g, b;
    };
    // The first three colours each light one channel, and the fourth has three different values,
    // so any exchange of channels moves some value far beyond the tolerance.
    const Rgb topLeft{255, 0, 0}, topRight{0, 255, 0}, bottomLeft{0, 0, 255}, bottomRight{40, 120, 200};
    Picture p(16, 16, 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The quadrants meet at pixel 8, on a block boundary, so no luminance block mixes two
            // colours and the decoded values stay close to the source.
            const Rgb& c = y < 8 ? (x < 8 ? topLeft : topRight) : (x < 8 ? bottomLeft : bottomRight);
            p.At(x, y)[0] = static_cast<BYTE>(c.r);
            p.At(x, y)[1] = static_cast<BYTE>(c.g);
            p.At(x, y)[2] = static_cast<BYTE>(c.b);
        }
    const std::vector<BYTE> stream = EncodeJpeg(p, {.quality = 100});
    // Takes a pointer to a pixel's blue byte. The margin of 4 allows for rounding in the colour
    // conversion and the quantisation.
    auto near = [](const BYTE* bgr, const Rgb& c) {
        return std::abs(bgr[0] - c.b) <= 4 && std::abs(bgr[1] - c.g) <= 4 && std::abs(bgr[2] - c.r) <= 4;
    };
    struct Case {
        int order;
        Rgb firstRowLeft, firstRowRight, lastRowLeft, lastRowRight;
    };
    const Case cases[] = {
        {kJpegFirstLineFirst, topLeft, topRight, bottomLeft, bottomRight},
        {kJpegFirstLineLast, bottomLeft, bottomRight, topLeft, topRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Dib dib;
        ASSERT_EQ(Decode(stream, dib, c.order, 16), kJpegDecodeOk);
        // Rows 0 and 7 are the edges of the upper half in memory, 8 and 15 those of the lower.
        // Columns 2 and 13 lie inside the left and right quadrants, at byte offsets 6 and 39.
        for (int row : {0, 7}) {
            EXPECT_TRUE(near(dib.Row(row) + 3 * 2, c.firstRowLeft)) << row;
            EXPECT_TRUE(near(dib.Row(row) + 3 * 13, c.firstRowRight)) << row;
        }
        for (int row : {8, 15}) {
            EXPECT_TRUE(near(dib.Row(row) + 3 * 2, c.lastRowLeft)) << row;
            EXPECT_TRUE(near(dib.Row(row) + 3 * 13, c.lastRowRight)) << row;
        }
    }
}

TEST(DecodeJpegToDibTest, GreyStreamGivesAnEightBitBitmapWithTheGreyPalette) {
    Picture p(37, 23, 1);
    // The largest value is 36 * 5 + 22 * 3 = 246, so the ramp does not wrap at 256; a jump there
    // would cost accuracy and break the comparison with the plain formula below.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.At(x, y)[0] = static_cast<BYTE>(x * 5 + y * 3);
    const std::vector<BYTE> stream = EncodeJpeg(p, {.quality = 100});
    Dib dib;
    ASSERT_EQ(Decode(stream, dib, kJpegFirstLineFirst, 37), kJpegDecodeOk);
    ExpectBitmapShape(dib, 37, 23, 8);
    // 37 bytes are rounded up to the next multiple of four.
    EXPECT_EQ(dib.Stride(), 40u);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ASSERT_LE(std::abs(dib.Row(y)[x] - (x * 5 + y * 3)), 3) << x << "," << y;
}

// The width asked for sets the rows: a narrower one cuts the lines, a wider
// one leaves the pixels past the stream's width black.
TEST(DecodeJpegToDibTest, WidthCutsOrWidensTheLines) {
    struct Case {
        int components;
        int width;
    };
    // The stream is 20 pixels wide, so 13, 1 and 19 cut its lines, 20 fits, and 30 and 27 widen
    // them.
    const Case cases[] = {{3, 13}, {3, 20}, {3, 30}, {1, 1}, {1, 19}, {1, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.components) + " components, width " + std::to_string(c.width));
        const std::vector<BYTE> stream = EncodeJpeg(Pattern(20, 6, c.components));
        const Picture expected = DecodeJpegReference(stream);
        Dib dib;
        ASSERT_EQ(Decode(stream, dib, kJpegFirstLineFirst, c.width), kJpegDecodeOk);
        ExpectBitmapShape(dib, c.width, 6, c.components * 8);
        const Picture got = PictureOf(dib, kJpegFirstLineFirst);
        // The expected picture has no pixels from x = 20 on; the condition in the comparison keeps
        // At from being called there.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < c.components; ++k)
                    ASSERT_EQ(got.At(x, y)[k], x < 20 ? expected.At(x, y)[k] : 0) << x << "," << y;
    }
}

// A stream cut short decodes: the lines it holds come out, the rest as the
// library completes blocks without data (mid-grey), and the caller's bytes,
// held in a buffer that ends where the stream ends, stay as they were.
TEST(DecodeJpegToDibTest, StreamCutShortDecodesWhatItHoldsAndLeavesTheStreamAlone) {
    struct Case {
        const char* name;
        int components;
        double keep;  // share of the scan data kept
    };
    const Case cases[] = {
        {"grey, half the scan", 1, 0.5},
        {"colour, half the scan", 3, 0.5},
        {"grey, no scan data", 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // White above and black below: a decoded line is near 255 or near 0, and neither can be
        // mistaken for the mid-grey of a block without data.
        Picture p(64, 64, c.components);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) std::memset(p.At(x, y), y < 32 ? 255 : 0, static_cast<std::size_t>(c.components));
        const std::vector<BYTE> whole = EncodeJpeg(p);
        const std::size_t scan = StartOfScanData(whole);
        ASSERT_GT(scan, 0u);
        // The share applies to the bytes after the scan header, so the headers stay whole. With a
        // scan starting at 600 in a stream of 1,000 bytes, 0.5 cuts at 800 and 0.0 at 600.
        const std::size_t cut = scan + static_cast<std::size_t>(static_cast<double>(whole.size() - scan) * c.keep);
        const std::vector<BYTE> stream(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::vector<BYTE> before = stream;

        Dib dib;
        ASSERT_EQ(Decode(stream, dib, kJpegFirstLineFirst, 64), kJpegDecodeOk);
        EXPECT_EQ(stream, before);
        ExpectBitmapShape(dib, 64, 64, c.components * 8);
        const std::size_t bytes = 64u * static_cast<std::size_t>(c.components);
        // With no scan data the first line has nothing to be decoded from, so it is checked only
        // when some was kept.
        if (c.keep > 0) {
            for (std::size_t b = 0; b < bytes; ++b) ASSERT_GE(dib.Row(0)[b], 250) << "first line, byte " << b;
        }
        // 128 is the middle of the 8-bit range, which a block with no coefficients decodes to; in
        // colour, neutral chroma gives it to all three bytes. The source is black here, so the
        // line cannot have come from the data.
        for (std::size_t b = 0; b < bytes; ++b) ASSERT_EQ(dib.Row(63)[b], 128) << "last line, byte " << b;
    }
}

// Streams the library refuses, or that this decoder cannot hold: a clear
// result, the bitmap as it was, the stream untouched and read no further
// than its end (each sits in a buffer of exactly its size).
TEST(DecodeJpegToDibTest, BadStreamsGiveAClearResultAndChangeNothing) {
    const std::vector<BYTE> good = EncodeJpeg(Pattern(24, 16, 3));
    const std::size_t sof = StartOfFrame(good);
    ASSERT_GT(sof, 0u);
    // Overwrites bytes in a copy of the good stream without inserting any, so segment lengths and
    // later offsets stay valid and one field alone is wrong.
    auto patched = [&](std::size_t at, std::vector<BYTE> bytes) {
        std::vector<BYTE> s = good;
        std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<std::ptrdiff_t>(at));
        return s;
    };
    // Four components make the encoder produce a CMYK stream, which has no counterpart among the
    // 8-bit grey and 24-bit colour bitmaps.
    auto cmyk = Pattern(8, 8, 4);
    // Its coefficients would take twice the bytes of its pixels, beyond the
    // library's limit.
    std::vector<BYTE> progressive = EncodeJpeg(Pattern(24, 16, 3), {.progressive = true});
    const std::size_t psof = StartOfFrame(progressive);
    // 0x4650 is 18,000, high byte first; it is written over both the height and the width of the
    // frame header.
    const BYTE side[] = {0x46, 0x50};
    std::copy(side, side + 2, progressive.begin() + static_cast<std::ptrdiff_t>(psof + 5));
    std::copy(side, side + 2, progressive.begin() + static_cast<std::ptrdiff_t>(psof + 7));
    struct Case {
        const char* name;
        std::vector<BYTE> stream;
        int result;
    };
    // The two results differ: kJpegDecodeRefused is expected where the library rejects the stream,
    // kJpegDecodeFailed where this decoder gives up on it. The cut at sof + 6 falls between the
    // two bytes of the height, and 0xFDE8 is 65,000.
    const Case cases[] = {
        {"no bytes", {}, kJpegDecodeRefused},
        {"not a JPEG stream", {'B', 'M', 0x36, 0, 0, 0, 0, 0}, kJpegDecodeRefused},
        {"start and end markers alone", {0xFF, 0xD8, 0xFF, 0xD9}, kJpegDecodeRefused},
        {"comment longer than the stream", {0xFF, 0xD8, 0xFF, 0xFE, 0x10, 0x00, 'a', 'b', 'c'}, kJpegDecodeRefused},
        {"application segment longer than the stream", {0xFF, 0xD8, 0xFF, 0xE5, 0xFF, 0xFF, 1, 2, 3}, kJpegDecodeRefused},
        {"cut inside the headers", std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sof + 6)),
         kJpegDecodeRefused},
        {"12-bit samples", patched(sof + 4, {12}), kJpegDecodeRefused},
        {"picture of 0 lines", patched(sof + 5, {0, 0}), kJpegDecodeRefused},
        {"picture of 65,000 × 65,000 pixels", patched(sof + 5, {0xFD, 0xE8, 0xFD, 0xE8}), kJpegDecodeFailed},
        {"CMYK", EncodeJpeg(cmyk), kJpegDecodeFailed},
        {"progressive 18,000 × 18,000 pixels", progressive, kJpegDecodeRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> before = c.stream;
        // The size differs from the stream's 24 × 16 and the fill is a recognisable byte, so a
        // bitmap resized, cleared or partly written before the failure no longer equals the copy.
        Dib dib(5, 3, 24, 300);
        std::fill(dib.Store().begin(), dib.Store().end(), BYTE{0x5A});
        const Dib untouched = dib;
        EXPECT_EQ(Decode(c.stream, dib, kJpegFirstLineFirst, 24), c.result);
        EXPECT_TRUE(dib == untouched);
        EXPECT_EQ(c.stream, before);
    }
}

TEST(DecodeJpegToDibTest, WidthOutOfRangeIsRefusedBeforeDecoding) {
    const std::vector<BYTE> stream = EncodeJpeg(Pattern(8, 8, 3));
    // A JPEG frame stores its width in 16 bits, so 65,536 is the first value no stream could have.
    for (const int width : {0, -8, 65536}) {
        Dib dib;
        EXPECT_EQ(Decode(stream, dib, kJpegFirstLineFirst, width), kJpegDecodeFailed) << width;
        EXPECT_TRUE(dib.Empty());
    }
    Dib dib;
    // A null pointer with a length counts as a failed call, whereas a stream of length 0 is
    // reported as refused in the test above.
    EXPECT_EQ(DecodeJpegToDib(nullptr, 10, dib, kJpegFirstLineFirst, 8), kJpegDecodeFailed);
}

// A page decoded into the work page made for it: the store stays, rows past
// the decoded lines keep their bytes, and the rows' own bytes past the
// stream's width are cleared; a page of another depth is made anew.
TEST(DecodeJpegToDibTest, BitmapKeepsItsStoreWhenTheLinesFit) {
    const std::vector<BYTE> colour = EncodeJpeg(Pattern(20, 6, 3));
    const Picture expected = DecodeJpegReference(colour);
    // The stream is 20 × 6, so 22 needs two cleared pixels on each line and 13 cuts the lines,
    // while the ten rows leave four unused.
    for (const int width : {22, 13}) {
        SCOPED_TRACE(width);
        Dib page(width, 10, 24, 400);
        std::fill(page.Store().begin(), page.Store().end(), BYTE{0x5A});
        const BYTE* store = page.Store().data();
        ASSERT_EQ(Decode(colour, page, kJpegFirstLineFirst, width), kJpegDecodeOk);
        // This must hold before going on: the header now says 6 lines, and rows 6 to 9 read below
        // exist only because the larger store was kept.
        ASSERT_EQ(page.Store().data(), store);
        ExpectBitmapShape(page, width, 6, 24);
        const Picture got = PictureOf(page, kJpegFirstLineFirst);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) ASSERT_EQ(got.At(x, y)[k], x < 20 ? expected.At(x, y)[k] : 0) << x << "," << y;
        for (int row = 6; row < 10; ++row)
            EXPECT_TRUE(std::all_of(page.Row(row), page.Row(row) + page.Stride(), [](BYTE b) { return b == 0x5A; }))
                << row;
    }

    // A page with fewer rows than the stream has lines is made anew, whole.
    Dib shortPage(20, 4, 24);
    ASSERT_EQ(Decode(colour, shortPage, kJpegFirstLineLast, 20), kJpegDecodeOk);
    ExpectBitmapShape(shortPage, 20, 6, 24);
    EXPECT_TRUE(PictureOf(shortPage, kJpegFirstLineLast).pixels == expected.pixels);

    // An 8-bit page with a palette of its own takes a grey stream with the
    // grey palette again; a colour stream needs a 24-bit page.
    Dib grey(20, 6, 8);
    // Deliberately not grey, so the shape check passes only if the decode writes the palette
    // again.
    std::fill(grey.Palette().begin(), grey.Palette().end(), RGBQUAD{1, 2, 3, 4});
    ASSERT_EQ(Decode(EncodeJpeg(Pattern(20, 6, 1)), grey, kJpegFirstLineFirst, 20), kJpegDecodeOk);
    ExpectBitmapShape(grey, 20, 6, 8);
    // The same object changes from 8 to 24 bits, and its palette must be gone afterwards, as the
    // shape check demands a size of 0.
    ASSERT_EQ(Decode(colour, grey, kJpegFirstLineFirst, 20), kJpegDecodeOk);
    ExpectBitmapShape(grey, 20, 6, 24);
}

TEST(DibOperationsTest, PaletteAndRowsOfAPackedBitmap) {
    struct Case {
        WORD bits;
        DWORD clrUsed;
        DWORD size;
        WORD colors;
    };
    // With no count given, up to 8 bits mean 2 to the power of the depth, and 16 or 24 bits mean
    // no palette. A given count is used at any depth, cut to 16 bits: 0x10005 gives 5. The header
    // of 124 bytes shows that the palette is looked for after biSize bytes, not after a fixed 40.
    const Case cases[] = {
        {1, 0, 40, 2}, {4, 0, 40, 16}, {8, 0, 40, 256}, {24, 0, 40, 0}, {16, 0, 40, 0},
        {8, 17, 40, 17}, {24, 3, 40, 3}, {8, 0x10005, 40, 5}, {8, 0, 124, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.clrUsed) + " used, header " +
                     std::to_string(c.size));
        BITMAPINFOHEADER h{};
        h.biSize = c.size;
        h.biBitCount = c.bits;
        h.biClrUsed = c.clrUsed;
        EXPECT_EQ(DibNumColors(h), c.colors);
        EXPECT_EQ(DibPaletteSize(h), c.colors * 4u);
        // Header, palette at four bytes a colour, then 8 bytes of rows. For 17 colours that is 40
        // + 68 + 8 = 116 bytes, with the rows starting at 108.
        std::vector<BYTE> packed(c.size + c.colors * 4u + 8, 0);
        std::memcpy(packed.data(), &h, sizeof h);
        const std::span<BYTE> bits = DibBits(std::span<BYTE>(packed));
        EXPECT_EQ(bits.data(), packed.data() + c.size + c.colors * 4u);
        EXPECT_EQ(bits.size(), 8u);
        // One byte short of header and palette: no rows.
        packed.resize(c.size + c.colors * 4u - 1);
        EXPECT_TRUE(DibBits(std::span<const BYTE>(packed)).empty());
    }
    std::vector<BYTE> small(64, 0);
    // biSize is the first field and little-endian, so setting one byte of the zeroed buffer makes
    // it 12.
    small[0] = 12;  // a header smaller than BITMAPINFOHEADER
    EXPECT_TRUE(DibBits(std::span<BYTE>(small)).empty());
    // 39 bytes are one too few to hold a BITMAPINFOHEADER, so there is no header to read.
    EXPECT_TRUE(DibBits(std::span<BYTE>(small.data(), 39)).empty());
}

}  // namespace

}  // namespace decode_jpeg_to_dib_test
