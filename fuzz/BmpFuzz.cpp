// The BMP loader over a file of the fuzzer's bytes, as a page is loaded
// from disk. What it accepts must be a bitmap whose rows lie inside the
// file, and must survive the writer: saved and loaded again, it is the same
// bitmap. An accepted 1-bit page is also searched for lines and flipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "device/model/CScannerInfo.h"
#include "imaging/BmpFile.h"
#include "imaging/CUScanRead.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        Scratch().Write("page.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
    static CScannerInfo info;
    CUScanRead scan(&info, nullptr);
    if (scan.LoadBmpPage(path, 0) == 0) {
        if (!scan.m_frontPage.Empty()) PropertyFailed("a refused file left a page behind");
        return 0;
    }
    const Dib& page = scan.m_frontPage;
    // A file may carry fewer palette entries than the page keeps, never fewer rows.
    if (kBmpFileHeaderSize + sizeof(BITMAPINFOHEADER) + page.ImageBytes() > size)
        PropertyFailed("an accepted bitmap's rows are larger than its file");

    const std::string again = (Scratch().Path() / "again.bmp").string();
    if (!SaveDibAsBmp(again, page)) PropertyFailed("an accepted bitmap cannot be saved");
    const auto reloaded = LoadBmpFile(again);
    if (!reloaded || !(*reloaded == page)) PropertyFailed("a saved bitmap loads back as another");

    if (page.BitCount() == 1) {
        const LONG x2 = page.Width() - 1;
        const LONG y2 = page.Height() - 1;
        (void)scan.FindLineColumnFromLeft(0, 0, x2, y2);
        (void)scan.FindLineColumnFromRight(0, 0, x2, y2);
        (void)scan.FindLineRowFromTop(0, 0, x2, y2);
        (void)scan.FindLineRowFromBottom(0, 0, x2, y2);
    }
    scan.FlipPages();
    return 0;
}
