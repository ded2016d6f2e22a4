#include "imaging/ScanPageJpeg.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "imaging/ConvertToBinary.h"
#include "imaging/CutOffColorImageByPosValue.h"
#include "imaging/DecodeJpegToDib.h"
#include "imaging/ImageReadResult.h"
#include "platform/BigEndian.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/Wnd.h"

namespace {

constexpr BYTE kFrontSide = 0x00;
constexpr BYTE kBackSide = 0x80;
constexpr DWORD kPageLength = 15435;  // 1/1200 inch
constexpr BYTE kJpegCompression = 0x81;
constexpr DWORD kReadSize = 0x40000;
// Messages the read loop lets through to the owner, as the other page reads.
constexpr UINT kLastReadMessage = 0x380;
// Reads that bring nothing before a page is given up.
constexpr std::size_t kEmptyReadAllowance = 64;

void ShowRefusal(const std::string& reason) { AfxMessageBox("The scanned page cannot be used: " + reason + "\n"); }

// Ends the device session on every path out of the scan, and gives back a
// reservation the scan wait made on its way.
class SessionEnd {
public:
    SessionEnd(const CScannerInfo& info, int& reserved) : m_info(info), m_reserved(reserved) {}
    ~SessionEnd() {
        if (m_reserved) ReleaseScanner(m_info.hostAdapterId, m_info.targetId);
        EndDeviceSession();
    }
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    const CScannerInfo& m_info;
    int& m_reserved;
};

// The stream of one side as it grows in its page buffer.
struct StreamWriter {
    Dib* page = nullptr;  // null: the side's bytes have nowhere to go
    std::size_t length = 0;

    // False when the bytes would pass the end of the buffer.
    bool Append(const BYTE* bytes, std::size_t count) {
        if (page == nullptr) return true;
        const std::span<BYTE> store = page->Store();
        if (count > store.size() - length) return false;
        if (count != 0) std::memcpy(store.data() + length, bytes, count);
        length += count;
        return true;
    }
};


// The offset of the baseline frame header's marker, walking the segments
// from the start-of-image marker on; none when a segment is broken or runs
// past the end, or the scan comes first.
std::optional<std::size_t> FindBaselineFrame(const BYTE* stream, std::size_t length) {
    if (stream == nullptr || length < 4 || stream[0] != 0xFF || stream[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    // Room for the marker and the segment length.
    while (at + 4 <= length) {
        if (stream[at] != 0xFF) return std::nullopt;
        const BYTE marker = stream[at + 1];
        const std::size_t segment = be::Get16(stream + at + 2);
        if (segment < 2 || segment > length - at - 2) return std::nullopt;
        // Precision, height and width lie inside the segment.
        if (marker == 0xC0) return segment >= 8 ? std::optional(at) : std::nullopt;
        // Another kind of frame (the decoder would take its size), or the
        // scan or the end before any frame.
        const bool otherFrame = marker > 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (otherFrame || marker == 0xDA || marker == 0xD9) return std::nullopt;
        at += segment + 2;
    }
    return std::nullopt;
}

// The stream's length up to and with its end-of-image marker, past the
// fill bytes (0x00 or 0xFF) a scanner may pad its last transfer with; none
// when no marker stands before them (the stream was cut short).
std::optional<std::size_t> LengthToEndOfImage(const BYTE* stream, std::size_t length) {
    std::size_t end = length;
    while (end > 0 && (stream[end - 1] == 0x00 || stream[end - 1] == 0xFF)) --end;
    if (end < 2 || stream[end - 2] != 0xFF || stream[end - 1] != 0xD9) return std::nullopt;
    return end;
}

}  // namespace

bool PatchJpegHeight(BYTE* stream, std::size_t length, WORD height) {
    const std::optional<std::size_t> frame = FindBaselineFrame(stream, length);
    if (!frame) return false;
    be::Put16(stream + *frame + 5, height);
    return true;
}

int DecodeJpegPage(BYTE* stream, std::size_t length, DWORD pixels, DWORD lines, Dib& page, std::string* error) {
    auto fail = [&](const char* reason) {
        if (error) *error = reason;
        return 0;
    };
    if (page.Empty()) return fail("no page buffer");
    if (pixels == 0) return fail("a page without pixels");
    if (lines == 0) return fail("a page without lines");
    const std::optional<std::size_t> frame = FindBaselineFrame(stream, length);
    if (!frame) return fail("no baseline JPEG frame");
    if (be::Get16(stream + *frame + 7) != pixels) return fail("a JPEG frame of another width");
    // The buffer was made before the scan, for the window's width; the page
    // the scanner reports after it must still fit (a frame is at most 65535
    // pixels and lines, so the product cannot overflow).
    if (lines > 0xFFFF || DibStride(pixels, 24) * lines > page.Store().size())
        return fail("more lines than the page was made for");
    const std::optional<std::size_t> whole = LengthToEndOfImage(stream, length);
    if (!whole) return fail("the JPEG stream ended early");
    PatchJpegHeight(stream, length, static_cast<WORD>(lines));

    // The fill after the marker is no part of the picture.
    Dib decoded;
    if (DecodeJpegToDib(stream, *whole, decoded, kJpegFirstLineFirst, static_cast<int>(pixels)) != kJpegDecodeOk)
        return fail("the JPEG stream does not decode");
    if (decoded.BitCount() != 24) return fail("a JPEG stream without colour");
    if (decoded.Height() != static_cast<LONG>(lines)) return fail("the JPEG stream ended early");
    decoded.SetPelsPerMeter(page.Header().biXPelsPerMeter, page.Header().biYPelsPerMeter);
    page = std::move(decoded);
    return 1;
}

int ReadJpegPages(CUScanRead& scan, CScannerInfo& info, CWnd* owner, int bits, int both) {
    // The pages are cut as 24-bit colour: nothing else can be measured.
    if (bits != 24 || scan.m_frontPage.Empty()) return 0;
    if (SimulationMode) {
        scan.LoadSimulatedPages();
        scan.m_pixels = static_cast<DWORD>(scan.m_frontPage.Width());
        scan.m_lines = static_cast<DWORD>(scan.m_frontPage.Height());
        return 1;
    }
    const BYTE host = info.hostAdapterId;
    const BYTE target = info.targetId;

    StreamWriter writers[2];
    writers[0].page = &scan.m_frontPage;
    writers[1].page = (both != 0 && !scan.m_backPage.Empty()) ? &scan.m_backPage : nullptr;
    // A stream fits its page buffer, which bounds the reads a sound scanner
    // needs; beyond that it is delivering without end.
    std::size_t readsLeft = 2 * (scan.m_frontPage.Store().size() / kReadSize + 1) + kEmptyReadAllowance;

    std::vector<BYTE> buffer(kReadSize);
    std::optional<CWaitCursor> wait;
    if (owner != nullptr) wait.emplace();
    int side = 0;
    bool ended[2] = {false, false};
    const bool alternate = both != 0 || scan.m_frontOnly == 0;
    for (;;) {
        if (readsLeft-- == 0) {
            ShowRefusal("the scanner does not end its JPEG stream");
            return 0;
        }
        if (owner != nullptr) PumpMessagesUpTo(kLastReadMessage);
        if (wait) wait->Restore();
        if (ReadImageBlock(host, target, kReadSize, buffer.data(), 0, side == 0 ? kFrontSide : kBackSide) == 0)
            return 0;
        const ImageReadResult read = TakeImageRead(kReadSize);
        if (!read.ok) return 0;
        StreamWriter& writer = (both == 0 || side == 0) ? writers[0] : writers[1];
        if (!writer.Append(buffer.data(), read.bytes)) {
            ShowRefusal(side == 0 ? "the front's JPEG stream outgrows its page"
                                  : "the back's JPEG stream outgrows its page");
            return 0;
        }
        if (read.endOfMedium) {
            ended[side] = true;
            if (!alternate || (ended[0] && ended[1])) break;
        }
        if (read.pageEvent && alternate && !ended[1 - side]) side = 1 - side;
    }

    // A JPEG page is as wide as the page's pixel count (the third word) says,
    // which need not be the window's pixels per line the buffers were made
    // for; its lines are the second word.
    PIXEL_SIZE after{};
    if (ReadPixelSize(host, target, &after, 0) == 0) return 0;
    // Held to the window as after any other scan: a size it cannot have
    // came garbled.
    if (scan.TakePageSizeAfterScan(after.PixelsPerLine, after.Lines) == 0) return 0;
    scan.m_pixels = after.PagePixels;
    scan.m_lines = after.Lines;
    scan.m_bytesPerLine = static_cast<DWORD>(DibLineBytes(scan.m_pixels, bits));
    scan.m_rowStride = static_cast<DWORD>(DibStride(scan.m_pixels, bits));

    // Each side's stream is decoded into its page; a side that cannot be
    // decoded fails the whole read, and the caller measures nothing.
    for (int s = 0; s < 2; ++s) {
        if (writers[s].page == nullptr) continue;
        std::string reason;
        if (DecodeJpegPage(writers[s].page->Store().data(), writers[s].length, scan.m_pixels, scan.m_lines,
                           *writers[s].page, &reason) == 0) {
            ShowRefusal((s == 0 ? "front: " : "back: ") + reason);
            return 0;
        }
    }
    return 1;
}

int ScanPageJpeg(CUScanRead& scan, CScannerInfo& info, CWnd* owner, int frontOnly, int flatbed) {
    const BYTE host = info.hostAdapterId;
    const BYTE target = info.targetId;
    scan.m_frontOnly = frontOnly;
    scan.m_flatbed = flatbed;
    scan.m_topOffset = 0;
    scan.m_bothSides = 1;
    scan.FreePages();
    const int resolution = scan.m_resolution;
    if (resolution <= 0) return 0;
    {
        int reserved = 0;
        SessionEnd sessionEnd(info, reserved);
        if (PromptScannerBusy(host, target, WaitScannerReady(host, target, 1, 1000), 1) == 0) return 0;
        if (CheckScannerReady(host, target) == 0) return 0;
        // These models take whole groups of 4 pixels; the width stays so.
        if (info.IsModelCode47to53()) {
            const long long width = static_cast<long long>(scan.m_windowWidth);
            scan.m_windowWidth = static_cast<DWORD>(((width * resolution / 1200) / 4) * 4800 / resolution);
        }
        int retry = 0;
        do {
            if (scan.SetScanWindow(resolution, resolution, scan.m_windowWidth, kPageLength, 24, 1,
                                   kJpegCompression) == 0)
                return 0;
            retry = 0;
            if (scan.StartScan(&retry, &reserved, 24) == 0 && retry == 0) return 0;
        } while (retry != 0);
        if (ReadJpegPages(scan, info, owner, 24, 1) == 0) return 0;
    }
    if (scan.m_saveImages) scan.SavePagesAsBmp(1, 1);

    WORD frontCentre = static_cast<WORD>(scan.m_pixels / 2);
    WORD backCentre = frontCentre;
    WORD lineOffset = 0;
    if (info.modelCode == 42 || info.modelCode == 43) {
        // Offsets that cannot be read cannot place the cut.
        if (GetReadOffsets(host, target, &frontCentre, &backCentre, &lineOffset, 0) == 0) return 0;
    }
    const DWORD cutWidth = static_cast<DWORD>(static_cast<unsigned long long>(scan.m_windowWidth) *
                                              static_cast<unsigned>(resolution) / 1200);
    if (lineOffset >= scan.m_lines) {
        ShowRefusal("the back side starts past the page's end");
        return 0;
    }
    if (CutOffColorImageByPosValue(scan, frontCentre, backCentre, lineOffset, cutWidth, scan.m_lines - lineOffset,
                                   frontOnly) == 0)
        return 0;
    if (ConvertToBinary(scan) == 0) return 0;
    if (scan.m_saveImages) scan.SavePagesAsBmp(1, 0);
    return 1;
}
