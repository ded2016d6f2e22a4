#include "emulator/JpegPage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/BigEndian.h"

namespace emu {

namespace {

// The library reports a fatal error through error_exit, which must not
// return: it jumps back to the encoder, which cleans up.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void NoMessages(j_common_ptr) {}

// The library's memory destination; freed on every path.
struct MemoryDestination {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~MemoryDestination() { std::free(data); }
};

// Everything the encoder touches after setjmp lives here, so a jump back
// finds it as the library left it.
struct Encoder {
    jpeg_compress_struct info{};
    ErrorJump error{};
    MemoryDestination destination;
    std::vector<std::uint8_t> row;   // a line of the stream
    std::vector<std::uint8_t> line;  // the window's part of it as the page paints it
    std::size_t lineAt = 0;          // where that part starts in the row
    bool created = false;
    ~Encoder() {
        if (created) jpeg_destroy_compress(&info);
    }
};

bool Encode(Encoder& e, PageRender& page, const ScanWindow& window, const JpegOptions& options,
            std::uint32_t lines) {
    e.info.err = jpeg_std_error(&e.error.manager);
    e.error.manager.error_exit = JumpOnError;
    e.error.manager.output_message = NoMessages;
    if (setjmp(e.error.jump) != 0) return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_mem_dest(&e.info, &e.destination.data, &e.destination.size);
    e.info.image_width = JpegLinePixels(window, options);
    e.info.image_height = lines;
    const bool colour = window.bitsPerPixel == 24;
    e.info.input_components = colour ? 3 : 1;
    e.info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, std::clamp(options.quality, 1, 100), TRUE);
    jpeg_start_compress(&e.info, TRUE);
    for (std::uint32_t line = 0; line < lines; ++line) {
        page.RenderLine(line, e.line);
        std::copy(e.line.begin(), e.line.end(), e.row.begin() + static_cast<std::ptrdiff_t>(e.lineAt));
        JSAMPROW row = e.row.data();
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

}  // namespace

std::uint32_t JpegLinePixels(const ScanWindow& window, const JpegOptions& options) {
    const std::uint64_t pixels = window.PixelsPerLine() + 2 * std::uint64_t{options.overscanPixels};
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pixels, 0xFFFFFFFF));
}

std::optional<std::vector<std::uint8_t>> EncodeJpegPage(PageRender& page, const ScanWindow& window,
                                                        const JpegOptions& options) {
    if (window.bitsPerPixel != 8 && window.bitsPerPixel != 24) return std::nullopt;
    const std::uint32_t pixels = JpegLinePixels(window, options);
    if (window.PixelsPerLine() == 0 || pixels > kMaxJpegSide) return std::nullopt;
    const std::uint32_t lines = page.Lines();
    if (lines == 0 || lines > kMaxJpegSide) return std::nullopt;
    if (std::uint64_t{lines} * pixels > kMaxJpegPixels) return std::nullopt;
    Encoder encoder;
    const std::size_t components = window.bitsPerPixel / 8;
    encoder.line.resize(window.BytesPerLine());
    encoder.row.assign(std::size_t{pixels} * components, 0xFF);
    encoder.lineAt = std::size_t{options.overscanPixels} * components;
    if (!Encode(encoder, page, window, options, lines)) return std::nullopt;
    std::vector<std::uint8_t> stream(encoder.destination.data,
                                     encoder.destination.data + encoder.destination.size);
    if (!options.headerHasLines) SetJpegFrameLines(stream, 0);
    return stream;
}

bool SetJpegFrameLines(std::span<std::uint8_t> stream, std::uint16_t lines) {
    // Segments after the start-of-image marker: marker, then a big-endian
    // length that counts itself.
    std::size_t at = 2;
    while (at + 4 <= stream.size()) {
        if (stream[at] != 0xFF) return false;
        const std::uint8_t marker = stream[at + 1];
        if (marker == 0xC0) {
            if (at + 7 > stream.size()) return false;
            be::Put16(&stream[at + 5], lines);
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // image data or the end: no frame header
        at += 2 + be::Get16(&stream[at + 2]);
    }
    return false;
}

}  // namespace emu
