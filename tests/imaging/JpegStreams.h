#pragma once
// JPEG streams for the tests, made and read with libjpeg directly: pictures
// of known pixels encoded with chosen settings, lossless re-encodings of a
// stream (progressive, with restart markers, its luminance alone), and the
// library's own decoding as the reference. A library error throws
// std::runtime_error with the library's message.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Pixels with rows top first: grey (1 component), RGB (3) or CMYK (4).
struct Picture {
    int width = 0;
    int height = 0;
    int components = 3;
    std::vector<BYTE> pixels;

    Picture() = default;
    Picture(int w, int h, int c) : width(w), height(h), components(c), pixels(static_cast<std::size_t>(w * h * c)) {}
    BYTE* At(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * components; }
    const BYTE* At(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * components;
    }
};

struct JpegSettings {
    int quality = 90;
    bool progressive = false;
    int restartInterval = 0;  // MCUs between restart markers; 0: none
    int lumaH = 1;            // sampling factors of the first component (the others 1 × 1)
    int lumaV = 1;
};

std::vector<BYTE> EncodeJpeg(const Picture& picture, const JpegSettings& settings = {});

struct JpegRecoding {
    bool progressive = false;
    int restartInterval = 0;
    bool luminanceOnly = false;  // a greyscale stream of the first component
};

// The same coefficients in another arrangement: decodes to the same pixels.
std::vector<BYTE> RecodeJpeg(const std::vector<BYTE>& stream, const JpegRecoding& recoding);

// The library's decoding: RGB for a colour stream, or grey when asked (a
// colour stream's luminance).
Picture DecodeJpegReference(const std::vector<BYTE>& stream, bool grey = false);

// The bytes of a file; empty when it cannot be read.
std::vector<BYTE> ReadFileBytes(const std::string& path);
