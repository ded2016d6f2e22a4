#pragma once
// Picture files through the desktop's own image readers and writers, for
// the tests: a file the program writes must open in an ordinary viewer, and
// the pages a test scans are left as PNG files for people to look at.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // red, green, blue; rows from the top

    RgbPicture() = default;
    RgbPicture(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}
    std::uint8_t* Pixel(int x, int y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    std::array<std::uint8_t, 3> PixelAt(int x, int y) const {
        const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// The picture of a file in any format the desktop reads; none when it
// cannot be read.
std::optional<RgbPicture> ReadPictureFile(const std::string& path);
// Writes the picture as a PNG file; false when it cannot be written.
bool WritePngFile(const std::string& path, const RgbPicture& picture);
