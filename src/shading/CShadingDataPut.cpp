// The default family's writes into the scanner: the dialog's Put, the
// chunked write and the revision's write-back of the user half.
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/ui/MessageService.h"
#include "shading/CShadingData.h"
#include "shading/ShadingFlashPut.h"
#include "shading/ShadingObjectKind.h"

namespace {

using A = CShadingData;

// Widest value one colour can have in a packed word; the mask keeps a larger one from spilling
// into its neighbour's bits.
constexpr DWORD kTenBits = 0x3FF;

// The packed encoding's runs of a half, as the decoder reads them: the
// first array of the revision triple, its first pixel, the word count.
struct PackedRun {
    // A byte offset from the start of the user half, while firstPixel and words count pixels of
    // four bytes each.
    DWORD halfOffset;
    int triple;
    DWORD firstPixel;
    DWORD words;
};
// Front rows are split: gain pixels 0 to 4095 fill 0x8000 to 0xBFFF, and pixels 4096 to 6143 lie
// below them from 0x4000 to 0x5FFF. Back rows lie whole, 6144 words each. No run covers 0xC000 to
// 0xFFFF.
constexpr PackedRun kUserRuns[] = {
    {0x08000, A::USER_FRONT_GAIN, 0, 4096},   {0x04000, A::USER_FRONT_GAIN, 4096, 2048},
    {0x06000, A::USER_FRONT_SECOND, 0, 2048}, {0x00000, A::USER_FRONT_SECOND, 2048, 4096},
    {0x10000, A::USER_BACK_GAIN, 0, 6144},    {0x16000, A::USER_BACK_SECOND, 0, 6144},
};

void PutLe32(BYTE* p, std::uint32_t v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

}  // namespace

// The image is cleared first, so a byte that loading and packing leave unset goes out as zero. A
// refused step returns 0 before PutShadingImage is reached.
BOOL CShadingData::PutShadingDataFile(const std::string& path) {
    if (!m_pScanner) return 0;
    m_image.fill(0);
    if (m_bRawData) {
        if (!LoadRawCsv(path, 1)) return 0;
    } else {
        // A failed allocation leaves no arrays, and the load then refuses.
        AllocBuffers();
        if (!LoadCsv(path, 1)) return 0;
        if (!(UsesPackedShadingEncoding(m_pScanner->modelCode) ? PackImagePacked10() : PackImageBE32())) return 0;
    }
    static constexpr ShadingWritePiece kWhole[] = {{0, kImageSize}};
    return PutShadingImage(*m_pScanner, nullptr, ShadingFlashCommand::Write24, m_dwFlashAddress, kWhole, m_image);
}

// The caller vouches for length: the span is built from it with no check against the buffer.
BOOL CShadingData::WriteFlashChunked(const CScannerInfo& scanner, DWORD address, DWORD length, const BYTE* data) {
    if (data == nullptr) return 0;
    return WriteShadingPieces(scanner, ShadingFlashCommand::Write24, address, ShadingWriteChunks(length),
                              std::span<const BYTE>(data, length));
}

// Only the words under kUserRuns are rebuilt from the arrays. The rest of the user half goes out
// as m_image already holds it, so the image must be filled beforehand.
BOOL CShadingData::SetFlashRomData() {
    if (!m_pScanner) return 0;
    // Checked before the first word is packed, so a refusal leaves m_image as it was.
    for (size_t i = 0; i < kReviseArrayCount; ++i)
        if (m_arrays[i].size() < kPackedPixels) return 0;
    BYTE* user = m_image.data() + kHalfSize;
    for (const PackedRun& run : kUserRuns) {
        const auto& red = m_arrays[static_cast<size_t>(run.triple)];
        const auto& green = m_arrays[static_cast<size_t>(run.triple + 1)];
        const auto& blue = m_arrays[static_cast<size_t>(run.triple + 2)];
        for (DWORD n = 0; n < run.words; ++n) {
            const DWORD i = run.firstPixel + n;
            // Red takes bits 0 to 9, green 10 to 19, blue 20 to 29. Red 1, green 2 and blue 3 give
            // 0x300801, stored as 01 08 30 00.
            PutLe32(user + run.halfOffset + 4 * n, (red[i] & kTenBits) | ((green[i] & kTenBits) << 10) |
                                                       (std::uint32_t{blue[i] & kTenBits} << 20));
        }
    }
    if (m_bDebug) {
        char text[96];
        std::snprintf(text, sizeof(text), "SetFlashRomData シェーディングデータVersion[%d]\n",
                      user[kVersionOffset]);
        AfxMessageBox(text, MB_OK);
    }
    m_pScanner->EnterMaintenanceMode();
    static constexpr ShadingWritePiece kUserHalf[] = {{kHalfSize, kHalfSize}};
    const BOOL written =
        WriteShadingPieces(*m_pScanner, ShadingFlashCommand::Write24, m_dwFlashAddress, kUserHalf, m_image);
    if (m_bDebug) AfxMessageBox("書き込み完了\n", MB_OK);
    return written;
}
