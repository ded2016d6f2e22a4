/*
 * Unpacks one input byte into a scan's settings, packs them back, and runs that scan on a fresh
 * CUScanRead. Scan sets the reader's members, calls the method for the kind, and only when that
 * reports success passes the reader to CheckPages or CheckSheet. Those compare the pages, averages
 * and areas left in it and report a mismatch through PropertyFailed.
 */
#include "ScanChoice.h"

#include <vector>

#include "PropertyFailed.h"
#include "device/commands/DeviceSession.h"
#include "device/model/CScannerInfo.h"
#include "imaging/CUScanRead.h"

namespace {

constexpr int kResolutions[4] = {25, 50, 100, 200};
// The second 1 fills the fourth two-bit code, so byte 0xC0 comes back from ToByte as 0x00, which
// means the same scan.
constexpr int kDepths[4] = {1, 8, 24, 1};
// The transfer buffer of the page and sheet scans' callers.
constexpr DWORD kTransferBuffer = 256 * 1024;
// A flatbed window of A4, 1/1200 inch.
constexpr DWORD kWindowWidth = 9921;
// 14031 / 1200 is 11.69 inches, or 297 mm; the width, 9921 / 1200, is 8.27 inches, or 210 mm.
constexpr DWORD kWindowLength = 14031;

// The first match wins; a value not in the table gives 0, so ToByte writes an unlisted resolution
// as 25.
int IndexOf(const int (&values)[4], int value) {
    for (int i = 0; i < 4; ++i)
        if (values[i] == value) return i;
    return 0;
}

// The pages as a scan that succeeded leaves them: the size the scanner
// reported after the scan.
void CheckPages(const CUScanRead& scan) {
    const Dib& front = scan.m_frontPage;
    if (front.Empty()) PropertyFailed("a scan that succeeded left no front page");
    // The page may be wider than m_pixels but not narrower, while its height must match m_lines
    // exactly.
    if (static_cast<DWORD>(front.Width()) < scan.m_pixels || static_cast<DWORD>(front.Height()) != scan.m_lines)
        PropertyFailed("the front page does not describe the lines read");
    if (!scan.m_backPage.Empty() &&
        (scan.m_backPage.Width() != front.Width() || scan.m_backPage.Height() != front.Height()))
        PropertyFailed("the back page differs from the front page");
}

// A sheet found lies inside its page, and every column has its average.
void CheckSheet(const CUScanRead& scan, bool color) {
    const Dib& front = scan.m_frontPage;
    const LONG width = front.Width();
    if (scan.m_pageWidth != width) PropertyFailed("the averages' width is not the page's");
    // Must agree with the sizes of the two average arrays in CUScanRead, as the loop below indexes
    // them by this count.
    const int count = color ? 6 : 2;
    const std::vector<DWORD>* arrays = color ? scan.m_colorAverages : scan.m_grayAverages;
    for (int i = 0; i < count; ++i)
        if (arrays[i].size() != static_cast<std::size_t>(width)) PropertyFailed("an average array misses columns");
    for (const CUScanRead::SheetArea* area : {&scan.m_frontArea, &scan.m_backArea}) {
        // The right edge is a column inside the page, so it stays below the width, while the
        // bottom may equal the height.
        if (area->left < 0 || area->left > area->right || area->right >= width || area->top < 0 ||
            area->top > area->bottom || area->bottom > front.Height())
            PropertyFailed("the sheet found lies outside its page");
    }
}

}  // namespace

// Every byte gives a valid choice, as kinds 5 to 7 wrap to 0 to 2. 0x9A gives kind 2
// (FlatbedWindow), front only, 50 dpi, 24 bits.
ScanChoice ScanChoice::FromByte(BYTE byte) {
    ScanChoice choice;
    choice.kind = static_cast<Kind>((byte & 7) % 5);
    choice.frontOnly = (byte & 8) != 0;
    choice.resolution = kResolutions[(byte >> 4) & 3];
    choice.bits = kDepths[(byte >> 6) & 3];
    return choice;
}

BYTE ScanChoice::ToByte() const {
    return static_cast<BYTE>(static_cast<int>(kind) | (frontOnly ? 8 : 0) | IndexOf(kResolutions, resolution) << 4 |
                             IndexOf(kDepths, bits) << 6);
}

void ScanChoice::Scan(CScannerInfo& info) const {
    CUScanRead scan(&info, nullptr);
    scan.m_resolution = resolution;
    scan.m_frontOnly = frontOnly ? 1 : 0;
    std::vector<BYTE> buffer(kTransferBuffer);
    const DWORD size = static_cast<DWORD>(buffer.size());
    switch (kind) {
        case Kind::Page: {
            int reserved = 0;
            const int scanned = scan.ScanPage(buffer.data(), size, frontOnly ? 1 : 0, 0, &reserved);
            // Comes before the success test, so a scanner still reserved after a failed scan is
            // released too.
            if (reserved) ReleaseScanner(info.hostAdapterId, info.targetId);
            if (scanned) CheckPages(scan);
            break;
        }
        case Kind::BinaryPage:
            if (scan.ScanPageBinary(frontOnly ? 1 : 0)) CheckPages(scan);
            break;
        case Kind::FlatbedWindow:
            // Set before ScanWindow runs; the other kinds leave the member as constructed.
            scan.m_flatbed = 1;
            if (scan.ScanWindow(resolution, resolution, kWindowWidth, kWindowLength, bits)) CheckPages(scan);
            break;
        case Kind::SheetColor:
            if (scan.ScanShadingSheetColor(buffer.data(), size, resolution, nullptr)) CheckSheet(scan, true);
            break;
        case Kind::SheetGray:
            if (scan.ScanShadingSheetGray(buffer.data(), size, resolution)) CheckSheet(scan, false);
            break;
    }
}
