#include "imaging/CutOffColorImageByPosValue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ui/MessageService.h"

namespace {

struct Cut {
    Dib* page = nullptr;
    LONG startColumn = 0;
    LONG firstRow = 0;
};

// Why the page cannot give the cut; empty when it can.
std::string CheckPage(const Dib& page, DWORD cutWidth, DWORD firstRow, DWORD cutLines) {
    if (page.BitCount() != 24) return "the page is not 24-bit colour";
    if (cutWidth == 0 || cutWidth > static_cast<DWORD>(page.Width())) return "the cut does not fit the page's width";
    if (cutLines == 0 || firstRow + std::uint64_t{cutLines} > static_cast<std::uint64_t>(page.Height()))
        return "the cut has more lines than the page";
    return {};
}

// Where the cut starts: centred on `centre`, inside the row.
LONG StartColumn(LONG width, WORD centre, DWORD cutWidth) {
    const LONG start = static_cast<LONG>(centre) - static_cast<LONG>(cutWidth / 2);
    return std::clamp<LONG>(start, 0, width - static_cast<LONG>(cutWidth));
}

// A kept row never lies before the place it moves to, nor does a moved row
// reach a row still to come (the new stride is no wider), so moving them in
// order from the first is safe.
void CutInPlace(const Cut& cut, DWORD cutWidth, DWORD cutLines) {
    Dib& page = *cut.page;
    const std::size_t oldStride = page.Stride();
    const std::size_t newStride = DibStride(cutWidth, 24);
    const std::size_t lineBytes = std::size_t{cutWidth} * 3;
    BYTE* store = page.Store().data();
    for (DWORD r = 0; r < cutLines; ++r) {
        BYTE* dst = store + newStride * r;
        const BYTE* src = store + oldStride * (static_cast<std::size_t>(cut.firstRow) + r) +
                          static_cast<std::size_t>(cut.startColumn) * 3;
        if (dst != src) std::memmove(dst, src, lineBytes);
        std::memset(dst + lineBytes, 0, newStride - lineBytes);
    }
    page.Reshape(static_cast<LONG>(cutWidth), static_cast<LONG>(cutLines));
}

}  // namespace

int CutOffColorImageByPosValue(CUScanRead& scan, WORD frontCentre, WORD backCentre, WORD lineOffset,
                               DWORD cutWidth, DWORD cutLines, int frontOnly) {
    if (scan.m_frontPage.Empty()) return 0;
    Cut cuts[2];
    cuts[0].page = &scan.m_frontPage;
    if (!scan.m_backPage.Empty()) cuts[1].page = &scan.m_backPage;

    // Both pages are checked before either is touched.
    for (int side = 0; side < 2; ++side) {
        if (cuts[side].page == nullptr) continue;
        const DWORD firstRow = side == 0 ? 0 : lineOffset;
        const std::string reason = CheckPage(*cuts[side].page, cutWidth, firstRow, cutLines);
        if (!reason.empty()) {
            AfxMessageBox(std::string(side == 0 ? "The front page cannot be cut: " : "The back page cannot be cut: ") +
                          reason + "\n");
            return 0;
        }
        const bool centred = side == 0 ? frontOnly != 0 : frontOnly == 0;
        cuts[side].firstRow = static_cast<LONG>(firstRow);
        cuts[side].startColumn =
            centred ? StartColumn(cuts[side].page->Width(), side == 0 ? frontCentre : backCentre, cutWidth) : 0;
    }
    for (const Cut& cut : cuts)
        if (cut.page != nullptr) CutInPlace(cut, cutWidth, cutLines);

    if (scan.m_saveImages) scan.SavePagesAsBmp(1, 1);
    scan.m_pixels = cutWidth;
    scan.m_lines = cutLines;
    scan.m_bytesPerLine = cutWidth * 3;
    scan.m_rowStride = static_cast<DWORD>(DibStride(cutWidth, 24));
    return 1;
}
