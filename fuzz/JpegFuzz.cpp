// DecodeJpegToDib over the fuzzer's bytes. Input: two bytes giving the
// width asked for (1 to 2,048, little-endian, modulo) and, in the top bit,
// the row order; then the stream, in a buffer of exactly its size.
//
// Whatever the bytes, the decoder gives one of its results, never writes
// the stream, and a decoded bitmap has the width asked for, 8 or 24 bits
// and at least one row.
//
// Streams whose frame header announces more than 4 megapixels are not
// decoded: a few bytes can ask for a picture of 4 gigapixels, which the
// decoder rightly works through line by line, and the fuzzer's time would
// go there rather than into the parser.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PropertyFailed.h"
#include "imaging/DecodeJpegToDib.h"

namespace {

constexpr uint64_t kMaxPixels = 4u << 20;

// Every frame header the library could come to: a start-of-frame marker
// anywhere, its size read as the library would, past the end as the end
// marker the source then supplies.
bool AnnouncesLargePicture(const uint8_t* data, size_t size) {
    auto at = [&](size_t i) -> uint32_t { return i < size ? data[i] : ((i - size) % 2 ? 0xD9 : 0xFF); };
    for (size_t i = 0; i + 1 < size; ++i) {
        const uint8_t marker = data[i + 1];
        if (data[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
            continue;
        const uint64_t height = at(i + 5) << 8 | at(i + 6);
        const uint64_t width = at(i + 7) << 8 | at(i + 8);
        if (width * height > kMaxPixels) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned word = data[0] | data[1] << 8;
    const int width = 1 + static_cast<int>(word & 0x7FFF) % 2048;
    const int rowOrder = word & 0x8000 ? kJpegFirstLineLast : kJpegFirstLineFirst;
    const std::vector<BYTE> stream(data + 2, data + size);
    if (AnnouncesLargePicture(stream.data(), stream.size())) return 0;
    const std::vector<BYTE> before = stream;

    Dib dib;
    const int result = DecodeJpegToDib(stream.data(), stream.size(), dib, rowOrder, width);
    if (result != kJpegDecodeOk && result != kJpegDecodeFailed && result != kJpegDecodeRefused)
        PropertyFailed("a result other than 0, -1 and -7");
    if (stream != before) PropertyFailed("the stream was written");
    if (result == kJpegDecodeOk &&
        (dib.Width() != width || (dib.BitCount() != 8 && dib.BitCount() != 24) || dib.Height() < 1))
        PropertyFailed("a decoded bitmap of another width, depth or no rows");
    return 0;
}
