/*
 * Forwards each command, then lowers the width and line count of a pixel-size reply inside the
 * caller's own buffer; the result itself goes back unchanged.
 */
#include "PixelSizeCap.h"

#include <algorithm>

namespace {

DWORD Get32(const BYTE* p) { return DWORD{p[0]} << 24 | DWORD{p[1]} << 16 | DWORD{p[2]} << 8 | p[3]; }

void Put32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

}  // namespace

sti::TargetResult PixelSizeCap::Execute(std::span<const BYTE> cdb, sti::Direction direction, std::span<BYTE> data,
                                        DWORD timeoutMs) {
    const sti::TargetResult result = m_inner->Execute(cdb, direction, data, timeoutMs);
    const bool pixelSize = cdb.size() >= 3 && cdb[0] == 0x28 && cdb[2] == 0x80;
    // Both four-byte fields must have arrived in full before they are read.
    if (!pixelSize || !result.answered || result.transferred < 8) return result;
    // Pixels and lines: big-endian, bytes 0-3 and 4-7.
    const DWORD pixels = std::min(Get32(data.data()), kMaxPixels);
    // Divides by the width already capped: 10000 x 10000 becomes 8192 x 512. A width of 0 counts
    // as 1 here, which avoids a division by zero.
    const DWORD lines = std::min(Get32(data.data() + 4), kMaxArea / std::max<DWORD>(pixels, 1));
    Put32(data.data(), pixels);
    Put32(data.data() + 4, lines);
    return result;
}
