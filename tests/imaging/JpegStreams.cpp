/*
 * Encodes, rearranges and decodes JPEG streams held in memory. The three JPEG functions build a
 * Compressor, a Decompressor or both, set the parameters in the order libjpeg needs and run the
 * job to its end. What they return no longer depends on the library's memory, and no state is
 * shared between calls.
 */
#include "imaging/JpegStreams.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// The library's messages become exceptions; its frames carry unwind
// tables, and nothing of the library is used again after one.
[[noreturn]] void ThrowError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    throw std::runtime_error(text);
}

// Warnings, such as a stream that ends early, arrive here and are dropped; only error_exit throws,
// so decoding goes on after a warning.
void Quiet(j_common_ptr) {}

// jpeg_std_error fills in every handler, so the two replacements must come after it.
jpeg_error_mgr* Errors(jpeg_error_mgr& manager) {
    jpeg_std_error(&manager);
    manager.error_exit = ThrowError;
    manager.output_message = Quiet;
    return &manager;
}

// Must stay where it was built: the library keeps the addresses of errors, buffer and size.
struct Compressor {
    Compressor() {
        // The error manager comes first because creating the compressor can already report an
        // error.
        cinfo.err = Errors(errors);
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &buffer, &size);
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        // jpeg_mem_dest allocates the output itself when given a null buffer, and
        // jpeg_destroy_compress leaves that memory to the caller.
        std::free(buffer);
    }
    // Valid only after jpeg_finish_compress, which stores the final address and length in buffer
    // and size.
    std::vector<BYTE> Bytes() const { return std::vector<BYTE>(buffer, buffer + size); }

    jpeg_error_mgr errors{};
    jpeg_compress_struct cinfo{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

struct Decompressor {
    explicit Decompressor(const std::vector<BYTE>& stream) {
        cinfo.err = Errors(errors);
        jpeg_create_decompress(&cinfo);
        // The stream is not copied, so it must outlive this object.
        jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }

    jpeg_error_mgr errors{};
    jpeg_decompress_struct cinfo{};
};

}  // namespace

std::vector<BYTE> EncodeJpeg(const Picture& picture, const JpegSettings& settings) {
    Compressor c;
    c.cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    c.cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    c.cinfo.input_components = picture.components;
    c.cinfo.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : picture.components == 4 ? JCS_CMYK : JCS_RGB;
    // Derives the stream's colour space from in_color_space and resets the other parameters, so
    // the settings below must follow it.
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, settings.quality, TRUE);
    c.cinfo.comp_info[0].h_samp_factor = settings.lumaH;
    c.cinfo.comp_info[0].v_samp_factor = settings.lumaV;
    for (int i = 1; i < c.cinfo.num_components; ++i)
        c.cinfo.comp_info[i].h_samp_factor = c.cinfo.comp_info[i].v_samp_factor = 1;
    c.cinfo.restart_interval = static_cast<unsigned>(settings.restartInterval);
    if (settings.progressive) jpeg_simple_progression(&c.cinfo);
    jpeg_start_compress(&c.cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * picture.components;
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        // Rows are packed without padding: 10 RGB pixels make a stride of 30, so row 2 starts at
        // byte 60.
        JSAMPROW row = const_cast<BYTE*>(picture.pixels.data()) + stride * c.cinfo.next_scanline;
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return c.Bytes();
}

std::vector<BYTE> RecodeJpeg(const std::vector<BYTE>& stream, const JpegRecoding& recoding) {
    Decompressor d(stream);
    jpeg_read_header(&d.cinfo, TRUE);
    // The coefficient arrays belong to d, which must live until c has finished:
    // jpeg_write_coefficients only sets up the job, and jpeg_finish_compress reads them.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d.cinfo);
    Compressor c;
    jpeg_copy_critical_parameters(&d.cinfo, &c.cinfo);
    if (recoding.luminanceOnly) jpeg_set_colorspace(&c.cinfo, JCS_GRAYSCALE);
    // The scan script depends on the number of components, so this follows the switch to
    // greyscale.
    if (recoding.progressive) jpeg_simple_progression(&c.cinfo);
    c.cinfo.restart_interval = static_cast<unsigned>(recoding.restartInterval);
    jpeg_write_coefficients(&c.cinfo, coefficients);
    jpeg_finish_compress(&c.cinfo);
    return c.Bytes();
}

Picture DecodeJpegReference(const std::vector<BYTE>& stream, bool grey) {
    Decompressor d(stream);
    jpeg_read_header(&d.cinfo, TRUE);
    // The output colour space must be chosen between reading the header and starting. A CMYK
    // stream decoded without grey throws, as libjpeg does not convert it to RGB.
    if (grey) d.cinfo.out_color_space = JCS_GRAYSCALE;
    else if (d.cinfo.out_color_space != JCS_GRAYSCALE) d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    Picture picture(static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height),
                    d.cinfo.output_components);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = picture.At(0, static_cast<int>(d.cinfo.output_scanline));
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return picture;
}

std::vector<BYTE> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
