#include "imaging/DecodeJpegToDib.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h names FILE
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

// The message codes the results are told apart by are those of this
// interface's table.
static_assert(JPEG_LIB_VERSION == 62, "DecodeJpegToDib is written against the IJG version-62 interface");

namespace {

// The library's standard error manager (its message table, trace level 0),
// with a way back into the decoder. The way back is the decoder's own, one
// per decompression, so decodings on different threads do not meet.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// A fatal error returns to the decoder's last setjmp instead of ending the
// program. Its message code stays in the manager for the result.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, -1);
}

// Messages are neither shown nor written: the result code is the report.
void JpegOutputMessage(j_common_ptr) {}

// What the source gives once the stream's bytes are used up. The stream
// itself is never written: it is the caller's, and its end may be the end
// of its buffer.
constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The block is attached ready to read (JpegMemorySource).
void JpegMemInitSource(j_decompress_ptr) {}

// Asked for only when the library wants more than the block holds: the
// stream was cut short. It ends as a complete stream ends, after the
// library's warning, so the lines decoded so far stand.
boolean JpegMemFillInputBuffer(j_decompress_ptr cinfo) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

// A segment the library passes over. One longer than what is left of the
// stream leaves nothing to skip to: the stream ends there.
void JpegMemSkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
        src->bytes_in_buffer = 0;
        JpegMemFillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void JpegMemTermSource(j_decompress_ptr) {}

// Reads the stream from the one block; the manager comes from the object's
// permanent pool the first time.
void JpegMemorySource(j_decompress_ptr cinfo, const BYTE* block, std::size_t length) {
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = JpegMemInitSource;
    src->fill_input_buffer = JpegMemFillInputBuffer;
    src->skip_input_data = JpegMemSkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = JpegMemTermSource;
    src->next_input_byte = block;
    src->bytes_in_buffer = length;
}

// One decompression; its library object is released however the decoding
// ends. The object starts zeroed, so releasing one the library never made
// is harmless.
struct JpegDecompression {
    JpegDecompression() {
        cinfo.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = JpegErrorExit;
        error.pub.output_message = JpegOutputMessage;
    }
    ~JpegDecompression() { jpeg_destroy_decompress(&cinfo); }
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;

    JpegErrorManager error{};
    jpeg_decompress_struct cinfo{};
};

int LibraryFailure(const JpegDecompression& d) {
    return d.error.pub.msg_code == JERR_BAD_ALLOC_CHUNK ? kJpegDecodeFailed : kJpegDecodeRefused;
}

// The steps that call the library. A fatal error long-jumps back into the
// step that called; between there and the library nothing has a destructor
// to skip. Everything they touch lives in the caller's frame.

// Creates the object, reads the header, chooses the depth (8 bits for grey,
// 24 for RGB, delivered blue, green, red as the bitmap keeps them) and
// starts the decompression, which takes in all of a multi-scan stream.
// Nothing is decoded of a picture larger than any page a bitmap holds, and
// the library's own buffers stay within the same bound.
int StartDecompress(JpegDecompression& d, const BYTE* stream, std::size_t length, int& bits) {
    if (setjmp(d.error.jump)) return LibraryFailure(d);
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = static_cast<long>(Dib::kMaxStoreBytes);
    JpegMemorySource(&d.cinfo, stream, length);
    jpeg_read_header(&d.cinfo, TRUE);
    if (d.cinfo.out_color_space == JCS_GRAYSCALE) {
        bits = 8;
    } else if (d.cinfo.out_color_space == JCS_RGB) {
        bits = 24;
        d.cinfo.out_color_space = JCS_EXT_BGR;
    } else {
        return kJpegDecodeFailed;
    }
    jpeg_calc_output_dimensions(&d.cinfo);
    const unsigned long long decoded = static_cast<unsigned long long>(d.cinfo.output_width) *
                                       static_cast<unsigned long long>(d.cinfo.output_components) *
                                       d.cinfo.output_height;
    if (decoded > Dib::kMaxStoreBytes) return kJpegDecodeFailed;
    jpeg_start_decompress(&d.cinfo);
    return kJpegDecodeOk;
}

// The rows, in the order the lines are decoded, and how a line reaches its
// row: straight into it when the row holds the whole line, else through
// `line` with the row's first `copyBytes` taken from it.
struct RowPlan {
    JSAMPROW* rows;
    JSAMPROW line;
    std::size_t copyBytes;
    std::size_t stride;
};

int DecodeLines(JpegDecompression& d, const RowPlan& plan) {
    if (setjmp(d.error.jump)) return LibraryFailure(d);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION first = d.cinfo.output_scanline;
        if (plan.line) {
            JSAMPROW line = plan.line;
            if (jpeg_read_scanlines(&d.cinfo, &line, 1) != 1) return kJpegDecodeRefused;
            std::memcpy(plan.rows[first], plan.line, plan.copyBytes);
        } else {
            // The source never suspends; no progress would be a library fault.
            if (jpeg_read_scanlines(&d.cinfo, plan.rows + first, d.cinfo.output_height - first) == 0)
                return kJpegDecodeRefused;
        }
        for (JDIMENSION row = first; row < d.cinfo.output_scanline; ++row)
            std::memset(plan.rows[row] + plan.copyBytes, 0, plan.stride - plan.copyBytes);
    }
    return kJpegDecodeOk;
}

// Describes the bitmap as width × height at `bits`, in its own store when
// that has the depth and the room. False (unchanged) when a new store
// cannot be had.
bool ShapeBitmap(Dib& dib, LONG width, LONG height, int bits) {
    if (!dib.Empty() && dib.BitCount() == bits && dib.Reshape(width, height)) {
        dib.SetResolution(0);
        const std::vector<RGBQUAD> palette = Dib::StandardPalette(bits);
        std::copy(palette.begin(), palette.end(), dib.Palette().begin());
        return true;
    }
    try {
        dib = Dib(width, height, bits);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

int DecodeJpegToDib(const BYTE* stream, std::size_t length, Dib& dib, int rowOrder, int width) {
    if ((!stream && length != 0) || width < 1 || width > 0xFFFF) return kJpegDecodeFailed;

    JpegDecompression d;
    int bits = 0;
    if (const int result = StartDecompress(d, stream, length, bits); result != kJpegDecodeOk) return result;

    const LONG height = static_cast<LONG>(d.cinfo.output_height);
    const std::size_t decodedBytes =
        static_cast<std::size_t>(d.cinfo.output_width) * static_cast<std::size_t>(d.cinfo.output_components);
    const std::size_t lineBytes = DibLineBytes(width, bits);
    std::vector<JSAMPROW> rows;
    std::vector<JSAMPLE> line;
    try {
        rows.resize(static_cast<std::size_t>(height));
        // A row narrower than the decoded line takes its start from a line
        // buffer of the whole line.
        if (lineBytes < decodedBytes) line.assign(decodedBytes, 0);
    } catch (const std::bad_alloc&) {
        return kJpegDecodeFailed;
    }
    if (!ShapeBitmap(dib, width, height, bits)) return kJpegDecodeFailed;
    const bool firstLineFirst = rowOrder != kJpegFirstLineLast;
    for (LONG i = 0; i < height; ++i) rows[static_cast<std::size_t>(i)] = dib.Row(firstLineFirst ? i : height - 1 - i);

    const RowPlan plan{rows.data(), line.empty() ? nullptr : line.data(),
                       line.empty() ? decodedBytes : lineBytes, dib.Stride()};
    return DecodeLines(d, plan);
}
