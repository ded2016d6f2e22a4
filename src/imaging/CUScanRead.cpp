#include "imaging/CUScanRead.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ImageCommands.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CScannerStatus.h"
#include "device/model/ModelCodeSet.h"
#include "foundation/WorkFolder.h"
#include "imaging/BmpFile.h"
#include "imaging/ImageReadResult.h"
#include "platform/LocalTime.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/Wnd.h"

namespace {

constexpr BYTE kFrontSide = 0x00;
constexpr BYTE kBackSide = 0x80;
constexpr LONG kSpareRows = 80;
constexpr LONG kBinarySpareRows = 20;
// Window lengths in 1/1200 inch: the page scan, the binary page and the
// flatbed of models 62-66.
constexpr DWORD kPageLength = 15435;
constexpr DWORD kBinaryPageLength = 14032;
constexpr DWORD kBinaryPageWidth = 9922;
constexpr DWORD kFlatbedLength62to66 = 14031;
constexpr DWORD kBinaryReadSize = 65536;
constexpr DWORD kSimulatedPixels = 2492;
constexpr DWORD kSimulatedLines = 1744;
// Messages the read loop lets through to the owner: the same as the scan wait.
constexpr UINT kLastReadMessage = 0x380;
// Reads that bring no line at all before a page is given up: a scanner that
// answers every read with nothing must not keep the loop going.
constexpr std::size_t kEmptyReadAllowance = 64;
// The number the allocation failure message carries.
constexpr int kAllocationErrorNumber = 1874;

// The largest page a model scans, 1/1200 inch: the models whose paper goes
// up to A3 take 420 mm and the wide sheet window (wider than A3); all others
// legal paper, 14 inches, and the standard sheet window (wider than legal).
const ModelCodeSet kA3Models{12, 13, 16, 18, {20, 23}, {25, 29}, 32, 45, 46, {55, 61}, 84, 85};
constexpr DWORD kA3PageWidth = 14688;
constexpr DWORD kA3PageLength = 19843;
constexpr DWORD kLegalPageWidth = 10752;
constexpr DWORD kLegalPageLength = 16800;

// Pixels or lines of `units` (1/1200 inch) at `dpi`, and what a scanner may
// add around its window: an eighth more, and 80 (the rows a page keeps for
// lines past its count).
std::uint64_t WithScannerMargin(DWORD units, int dpi) {
    const std::uint64_t n = std::uint64_t{units} * static_cast<std::uint64_t>(dpi > 0 ? dpi : 0) / 1200;
    return n + n / 8 + 80;
}

// The binary models that send each side in reads of its own; the others
// (1, 2, 6, 7, 8) send a front line and a back line in turn.
bool IsAlternatingFamily(BYTE code) {
    return code == 3 || code == 4 || code == 5 || code == 9 || code == 10;
}

BYTE ImageComposition(int bits) { return bits == 8 ? 2 : bits == 24 ? 5 : 0; }

void ShowAllocationError() {
    char text[96];
    std::snprintf(text, sizeof text, "Memory allocation error (%s, %d)\n", "CUScanRead.cpp",
                  kAllocationErrorNumber);
    AfxMessageBox(text);
}

// A page size the window cannot have came garbled on the way: refused as a
// failed read is, with the scanner released and the session ended (also
// while the main window polls, when the report lets every status pass).
int RefuseGarbledPageSize(BYTE host, BYTE target) {
    RefuseShortReply(FailureStyle::Reported);
    ReleaseScanner(host, target);
    return 0;
}

void ShowReadOverflow() { GetMessageService().ShowMessage("Read Data is Overflow \n", "debug", MB_OK); }

void ShowCreateFailed() { AfxMessageBox("Failed to create file !"); }

// Ends the device session on every path out of a scan that opened it.
class SessionEnd {
public:
    SessionEnd() = default;
    ~SessionEnd() { EndDeviceSession(); }
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;
};

// The rows written into one page during a read, and whether lines past its
// rows had to be dropped.
struct PageWriter {
    Dib* page = nullptr;
    LONG row = 0;
    bool overflowShown = false;

    // Copies `count` lines of `lineBytes` each; 24-bit lines arrive red,
    // green, blue and are stored blue, green, red.
    void Put(const BYTE* lines, DWORD count, DWORD lineBytes, bool swapRedBlue) {
        for (DWORD i = 0; i < count; ++i, lines += lineBytes) {
            BYTE* dst = page->Row(row);
            if (dst == nullptr) {
                if (!overflowShown) ShowReadOverflow();
                overflowShown = true;
                return;
            }
            if (swapRedBlue) {
                for (DWORD p = 0; p + 2 < lineBytes; p += 3) {
                    dst[p] = lines[p + 2];
                    dst[p + 1] = lines[p + 1];
                    dst[p + 2] = lines[p];
                }
            } else {
                std::memcpy(dst, lines, lineBytes);
            }
            ++row;
        }
    }
};

std::string TimeStamp() {
    const std::tm local = LocalTimeOf(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

}  // namespace

CUScanRead::CUScanRead(CScannerInfo* info, CWnd* owner) : m_pInfo(info), m_pOwner(owner) {}

CUScanRead::~CUScanRead() = default;

bool CUScanRead::HasTwoPages() const {
    return m_pInfo->SideID != 1 && m_flatbed == 0 && m_pInfo->modelCode != 44;
}

void CUScanRead::PumpOwnerMessages() const {
    if (m_pOwner != nullptr) PumpMessagesUpTo(kLastReadMessage);
}

// ---------------------------------------------------------------- pages

namespace {

// Both pages or neither: a failure leaves both empty.
int AllocPair(Dib& front, Dib& back, DWORD pixels, DWORD lines, int bits, int resolution,
              bool withBack, LONG spareRows) {
    front = Dib();
    back = Dib();
    if (pixels == 0 || pixels > 0x7FFFFFFF || lines > 0x7FFFFFFF - static_cast<DWORD>(spareRows)) return 0;
    try {
        Dib f(static_cast<LONG>(pixels), static_cast<LONG>(lines), bits, resolution, spareRows);
        Dib b;
        if (withBack) b = Dib(static_cast<LONG>(pixels), static_cast<LONG>(lines), bits, resolution, spareRows);
        front = std::move(f);
        back = std::move(b);
        return 1;
    } catch (const std::invalid_argument&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace

int CUScanRead::AllocPages(DWORD pixels, DWORD lines, int bits, BOOL withBack) {
    return AllocPair(m_frontPage, m_backPage, pixels, lines, bits, m_resolution, withBack != 0, kSpareRows);
}

int CUScanRead::AllocWorkPages(DWORD pixels, DWORD lines, int bits, BOOL withBack) {
    return AllocPair(m_frontWorkPage, m_backWorkPage, pixels, lines, bits, m_resolution, withBack != 0,
                     kSpareRows);
}

int CUScanRead::AllocBinaryPage(DWORD pixels, DWORD lines) {
    Dib unused;
    return AllocPair(m_frontPage, unused, pixels, lines, 1, m_resolution, false, kBinarySpareRows);
}

void CUScanRead::FreePages() {
    m_frontPage = Dib();
    m_backPage = Dib();
}

void CUScanRead::FreeWorkPages() {
    m_frontWorkPage = Dib();
    m_backWorkPage = Dib();
}

bool CUScanRead::FillDibHeader(Dib& page, DWORD pixels, DWORD lines, int resolution, int bits) {
    if (page.Empty() || page.BitCount() != bits || pixels > 0x7FFFFFFF || lines > 0x7FFFFFFF) return false;
    if (!page.Reshape(static_cast<LONG>(pixels), static_cast<LONG>(lines))) return false;
    page.SetResolution(resolution);
    return true;
}

// ---------------------------------------------------------------- window

int CUScanRead::SetScanWindow(int xResolution, int yResolution, DWORD width, DWORD length, int bits,
                              int bothSides, BYTE compression) {
    const BYTE code = m_pInfo->modelCode;
    SCAN_WINDOW w{};
    w.WindowId = kFrontSide;
    w.XResolution = static_cast<WORD>(xResolution);
    w.YResolution = static_cast<WORD>(yResolution);
    w.Width = width;
    // These models take whole groups of 4 pixels.
    if (m_pInfo->IsModelCode47to53() && xResolution > 0) {
        const DWORD x = static_cast<DWORD>(xResolution);
        w.Width = ((x * width / 1200) / 4) * 4800 / x;
    }
    w.Length = length;
    w.ImageComposition = ImageComposition(bits);
    w.BitsPerPixel = static_cast<BYTE>(bits);
    w.BitOrdering = (code == 42 || code == 43 || m_pInfo->IsModelCode47to53()) ? 0 : 1;
    w.CompressionType = compression;
    w.CompressionArgument = 0;
    w.Vendor1to5[0] = m_flatbed ? 0x80 : 0x00;
    if (m_flatbed) {
        w.Vendor6 = 0;
    } else if (bits == 8 || bits == 24) {
        w.Vendor6 = 0x40;
    } else {
        const bool option = code == 13 || code == 22 || code == 23 || (code >= 37 && code <= 43) ||
                            code == 45 || code == 46 || (code >= 54 && code <= 85);
        w.Vendor6 = option ? 0x40 : 0x00;
    }
    w.VendorW1 = width;
    w.VendorW2 = length;
    if (m_flatbed && m_pInfo->IsModelCode62to66()) w.Length = w.VendorW2 = kFlatbedLength62to66;

    m_window = WindowSet{xResolution, yResolution, width, w.Length, bothSides != 0};

    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (::SetScanWindow(host, target, &w) == 0) return 0;
    if (bothSides == 0 && (m_frontOnly != 0 || m_flatbed != 0)) return 1;
    w.WindowId = kBackSide;
    return ::SetScanWindow(host, target, &w);
}

int CUScanRead::SetFlatbedWindow(int xResolution, int yResolution, DWORD width, DWORD length, int bits) {
    SCAN_WINDOW w{};
    w.WindowId = kFrontSide;
    w.XResolution = static_cast<WORD>(xResolution);
    w.YResolution = static_cast<WORD>(yResolution);
    w.Width = width;
    w.Length = length;
    w.ImageComposition = ImageComposition(bits);
    w.BitsPerPixel = static_cast<BYTE>(bits);
    w.BitOrdering = 1;
    w.Vendor1to5[0] = 0x80;  // byte 49: flatbed
    w.Vendor1to5[4] = 0x02;  // bytes 52-53: mode word 2
    w.VendorW1 = width;
    w.VendorW2 = length;
    m_window = WindowSet{xResolution, yResolution, width, length, false};
    return ::SetScanWindow(m_pInfo->hostAdapterId, m_pInfo->targetId, &w);
}

int CUScanRead::ResetScanWindow() { return ::SetScanWindow(m_pInfo->hostAdapterId, m_pInfo->targetId, nullptr); }

// ---------------------------------------------------------------- start

bool CUScanRead::PageFitsWindow(DWORD pixels, DWORD lines) const {
    const bool a3 = kA3Models.Contains(m_pInfo->modelCode);
    const DWORD width = std::min(m_window.width, a3 ? kA3PageWidth : kLegalPageWidth);
    const DWORD length = std::min(m_window.length, a3 ? kA3PageLength : kLegalPageLength);
    // A page of no pixels is no page a scan can give.
    return pixels > 0 && lines > 0 && pixels <= WithScannerMargin(width, m_window.xResolution) &&
           lines <= WithScannerMargin(length, m_window.yResolution);
}

int CUScanRead::StartScan(int* retry, int* reserved, int bits) {
    if (retry) *retry = 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    PIXEL_SIZE size{};
    if (SimulationMode) {
        size.PixelsPerLine = kSimulatedPixels;
        size.Lines = kSimulatedLines;
    } else if (ReadPixelSize(host, target, &size, 0) == 0) {
        return 0;
    }
    FreePages();
    if (!SimulationMode && !PageFitsWindow(size.PixelsPerLine, size.Lines)) {
        if (reserved) *reserved = 0;
        return RefuseGarbledPageSize(host, target);
    }
    m_pixels = size.PixelsPerLine;
    m_lines = size.Lines;
    m_bytesPerLine = static_cast<DWORD>(DibLineBytes(m_pixels, bits));
    // Pages come zeroed from the allocator, and only for the sides read.
    if (AllocPages(m_pixels, m_lines, bits, HasTwoPages() && m_window.bothSides) == 0) {
        ShowAllocationError();
        return 0;
    }
    // Without a scanner there is no data to wait for.
    if (SimulationMode) return 1;
    int held = reserved ? *reserved : 0;
    int again = 0;
    const int result = ScanAndWaitForData(m_pInfo, &again, held);
    if (reserved) *reserved = held;
    if (retry) *retry = again;
    return result;
}

int CUScanRead::StartScanBinary() {
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    if (ScanAndWaitForDataNoPump(host, target) == 0) return 0;
    PIXEL_SIZE size{};
    if (ReadPixelSize(host, target, &size, 0) == 0) return 0;
    if (!PageFitsWindow(size.PixelsPerLine, size.Lines)) return RefuseGarbledPageSize(host, target);
    m_pixels = size.PixelsPerLine;
    m_bytesPerLine = static_cast<DWORD>(DibLineBytes(m_pixels, 1));
    m_lines = size.Lines;
    m_topOffset = 0;
    if (m_frontOnly == 0) {
        WORD readLength = 0;
        if (GetReadLength(host, target, &readLength) == 0) return 0;
        m_topOffset = static_cast<WORD>(DWORD{readLength} * static_cast<DWORD>(m_resolution) / 1200);
    }
    return 1;
}

int CUScanRead::TakePageSizeAfterScan(DWORD pixelsPerLine, DWORD lines) {
    // The size given again is held to the window as the one before the scan
    // was; and rows were laid out for the width read before the scan, which
    // another width cannot describe. Either came garbled on the way.
    if (pixelsPerLine == m_pixels && PageFitsWindow(pixelsPerLine, lines)) return 1;
    return RefuseGarbledPageSize(m_pInfo->hostAdapterId, m_pInfo->targetId);
}

// ---------------------------------------------------------------- reading

int CUScanRead::ReadImageData(BYTE* buffer, DWORD size, int resolution, int bits, int bothSides) {
    if (buffer == nullptr || !DibBitCountSupported(bits)) return 0;
    // A 1-bit line whose pixels are no multiple of 8 comes padded to whole
    // bytes. Counted without the padding byte, each line would be taken from
    // one byte further ahead of where it begins than the line before, and
    // the page would shear.
    m_bytesPerLine = static_cast<DWORD>(DibLineBytes(m_pixels, bits));
    m_rowStride = static_cast<DWORD>(DibStride(m_pixels, bits));
    // Back lines of a scanner without a back page have nowhere to go: dropped.
    const bool backPage = bothSides != 0 && !m_backPage.Empty();
    if (!FillDibHeader(m_frontPage, m_pixels, m_lines, resolution, bits)) return 0;
    if (backPage && !FillDibHeader(m_backPage, m_pixels, m_lines, resolution, bits)) return 0;

    if (SimulationMode) {
        LoadSimulatedPages();
        m_pixels = static_cast<DWORD>(m_frontPage.Width());
        m_lines = static_cast<DWORD>(m_frontPage.Height());
        m_bytesPerLine = static_cast<DWORD>(DibLineBytes(m_pixels, m_frontPage.BitCount()));
        m_rowStride = static_cast<DWORD>(m_frontPage.Stride());
        return 1;
    }

    if (m_bytesPerLine == 0) return 0;
    const DWORD linesPerRead = size / m_bytesPerLine;
    if (linesPerRead == 0) return 0;
    const DWORD asked = linesPerRead * m_bytesPerLine;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;

    PageWriter writers[2];
    writers[0].page = &m_frontPage;
    writers[1].page = backPage ? &m_backPage : nullptr;
    // Every read brings whole lines up to its page's rows, which bounds the
    // reads a sound scanner needs; beyond that it is delivering without end.
    const std::size_t rowsPerSide = static_cast<std::size_t>(m_frontPage.RowCapacity());
    std::size_t readsLeft = 2 * (2 * rowsPerSide / linesPerRead + 1) + kEmptyReadAllowance;

    std::optional<CWaitCursor> wait;
    if (m_pOwner != nullptr) wait.emplace();
    int side = 0;  // 0 front, 1 back
    bool ended[2] = {false, false};
    const bool alternate = bothSides != 0 || m_frontOnly == 0;
    for (;;) {
        if (readsLeft-- == 0) return 0;
        PumpOwnerMessages();
        if (wait) wait->Restore();
        if (ReadImageBlock(host, target, asked, buffer, 0, side == 0 ? kFrontSide : kBackSide) == 0) return 0;
        const ImageReadResult read = TakeImageRead(asked);
        if (!read.ok) return 0;
        const DWORD lines = read.bytes / m_bytesPerLine;

        PageWriter* writer = nullptr;
        if (bothSides != 0)
            writer = writers[side].page ? &writers[side] : nullptr;
        else if ((side == 0) == (m_frontOnly != 0))
            writer = &writers[0];
        if (writer) writer->Put(buffer, lines, m_bytesPerLine, bits == 24);

        if (read.endOfMedium) {
            ended[side] = true;
            if (!alternate || (ended[0] && ended[1])) break;
        }
        // A side that has ended has nothing more to give: the other goes on.
        if (read.pageEvent && alternate && !ended[1 - side]) side = 1 - side;
    }

    PIXEL_SIZE after{};
    if (ReadPixelSize(host, target, &after, 0) == 0) return 0;
    if (TakePageSizeAfterScan(after.PixelsPerLine, after.Lines) == 0) return 0;
    m_lines = after.Lines;
    if (!FillDibHeader(m_frontPage, m_pixels, m_lines, resolution, bits)) return 0;
    if (backPage && !FillDibHeader(m_backPage, m_pixels, m_lines, resolution, bits)) return 0;
    return 1;
}

int CUScanRead::ReadBinaryPage() {
    const BYTE code = m_pInfo->modelCode;
    const bool alternating = IsAlternatingFamily(code);
    const bool backWanted = m_frontOnly == 0;
    if (backWanted) m_lines = m_lines > m_topOffset ? m_lines - m_topOffset : 0;
    // Padded to whole bytes, as in ReadImageData.
    m_bytesPerLine = static_cast<DWORD>(DibLineBytes(m_pixels, 1));
    m_rowStride = static_cast<DWORD>(DibStride(m_pixels, 1));
    if (m_bytesPerLine == 0) return 0;
    // The page's width covers its whole rows.
    if (!FillDibHeader(m_frontPage, m_rowStride * 8, m_lines, m_resolution, 1)) return 0;

    const DWORD step = (backWanted && !alternating) ? 2 * m_bytesPerLine : m_bytesPerLine;
    const DWORD linesPerRead = (kBinaryReadSize / step) & ~DWORD{1};
    if (linesPerRead == 0) return 0;
    const DWORD asked = linesPerRead * step;
    std::vector<BYTE> buffer(kBinaryReadSize);
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;

    PageWriter writer;
    writer.page = &m_frontPage;
    const DWORD wantedSteps = m_topOffset + m_lines;
    std::size_t readsLeft =
        2 * (2 * static_cast<std::size_t>(wantedSteps) / linesPerRead + 1) + kEmptyReadAllowance;
    std::optional<CWaitCursor> wait;
    if (m_pOwner != nullptr) wait.emplace();
    DWORD frontSteps = 0;
    DWORD backSteps = 0;
    BYTE sideByte = kFrontSide;
    bool frontEnded = false;
    for (;;) {
        if (readsLeft-- == 0) return 0;
        PumpOwnerMessages();
        if (wait) wait->Restore();
        if (ReadImageBlock(host, target, asked, buffer.data(), 0, sideByte) == 0) return 0;
        const ImageReadResult read = TakeImageRead(asked);
        if (!read.ok) return 0;
        DWORD steps = read.bytes / step;
        const bool backRead = sideByte == kBackSide;
        // The page takes top offset + lines steps of a side; more are dropped.
        DWORD& counter = backRead ? backSteps : frontSteps;
        if ((!backRead || alternating) && counter + steps > wantedSteps) {
            if (!writer.overflowShown) ShowReadOverflow();
            writer.overflowShown = true;
            steps = counter < wantedSteps ? wantedSteps - counter : 0;
        }

        const BYTE* at = buffer.data();
        for (DWORD i = 0; i < steps; ++i, at += step) {
            if (!backWanted) {
                if (frontSteps < m_lines) writer.Put(at, 1, m_bytesPerLine, false);
                ++frontSteps;
            } else if (!alternating) {
                if (frontSteps >= m_topOffset) writer.Put(at + m_bytesPerLine, 1, m_bytesPerLine, false);
                ++frontSteps;
            } else if (backRead) {
                if (backSteps >= m_topOffset) writer.Put(at, 1, m_bytesPerLine, false);
                ++backSteps;
            } else {
                ++frontSteps;
            }
        }

        if (read.endOfMedium) {
            if (!alternating || !backWanted || backRead) break;
            frontEnded = true;
        }
        if (alternating && backWanted) {
            // The back goes on alone once the front has ended.
            sideByte = (backRead && !frontEnded) ? kFrontSide : kBackSide;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- scans

int CUScanRead::ScanPage(BYTE* buffer, DWORD size, int frontOnly, int flatbed, int* reserved) {
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    m_flatbed = flatbed;
    m_frontOnly = frontOnly;
    m_topOffset = 0;
    m_bothSides = frontOnly == 0 ? 1 : 0;
    FreePages();
    int held = reserved ? *reserved : 0;
    auto fail = [&] {
        if (held) ReleaseScanner(host, target);
        if (reserved) *reserved = 0;
        return 0;
    };

    int retry = 0;
    do {
        const int ready = WaitScannerReady(host, target, 1, 1000);
        if (ready != 0 && held) {
            ReleaseScanner(host, target);
            held = 0;
            if (reserved) *reserved = 0;
        }
        if (PromptScannerBusy(host, target, ready, 1) == 0) return fail();
        if (!held) {
            if (ReserveScanner(m_pInfo) == 0) return fail();
            held = 1;
        }
        if (CheckScannerReady(host, target) == 0) return fail();
        if (SetScanWindow(m_resolution, m_resolution, m_windowWidth, kPageLength, 1, m_bothSides, 0) == 0)
            return fail();
        retry = 0;
        if (StartScan(&retry, &held, 1) == 0 && retry == 0) return fail();
    } while (retry != 0);

    if (ReadImageData(buffer, size, m_resolution, 1, m_bothSides) == 0) return fail();
    if (m_saveImages) SavePagesAsBmp(1, 0);

    const BYTE code = m_pInfo->modelCode;
    if (code == 40 || code == 41) {
        // These models report their state busy a while after the page.
        CScannerStatus status(m_pInfo);
        for (int i = 0; i < 300; ++i) {
            if (!status.Read(FALSE, FALSE) || status.scannerState == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    if (reserved) *reserved = held;
    return 1;
}

int CUScanRead::ScanPageBinary(int frontOnly) {
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    m_frontOnly = frontOnly;
    FreePages();
    SessionEnd sessionEnd;
    if (PromptScannerBusy(host, target, WaitScannerReady(host, target, 1, 1000), 1) == 0) return 0;
    if (CheckScannerReady(host, target) == 0) return 0;
    if (SetScanWindow(m_resolution, m_resolution, m_windowWidth, kBinaryPageLength, 1, 0, 0) == 0) return 0;
    if (StartScanBinary() == 0) return 0;
    // The page holds the nominal page, or the lines the scanner announced
    // when it announces more.
    const DWORD nominalLines = static_cast<DWORD>(m_resolution) * kBinaryPageLength / 1200;
    const DWORD nominalPixels = static_cast<DWORD>(m_resolution) * kBinaryPageWidth / 1200;
    if (AllocBinaryPage(std::max(nominalPixels, m_pixels), std::max(nominalLines, m_lines)) == 0) {
        ShowAllocationError();
        return 0;
    }
    m_bothSides = 0;
    if (ReadBinaryPage() == 0) return 0;
    EndDeviceSession();
    if (m_saveImages) SavePagesAsBmp(1, 0);
    return 1;
}

int CUScanRead::ScanWindow(int xResolution, int yResolution, DWORD width, DWORD length, int bits) {
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    m_frontOnly = 1;
    FreePages();
    SessionEnd sessionEnd;
    if (PromptScannerBusy(host, target, WaitScannerReady(host, target, 1, 1000), 1) == 0) return 0;
    if (CheckScannerReady(host, target) == 0) return 0;
    int held = 0;
    // The window is reset and a reservation made again by the scan wait is
    // given back on every path.
    struct WindowReset {
        CUScanRead* self;
        int& held;
        ~WindowReset() {
            self->ResetScanWindow();
            if (held) ReleaseScanner(self->m_pInfo->hostAdapterId, self->m_pInfo->targetId);
        }
    } reset{this, held};

    int retry = 0;
    do {
        if (SetFlatbedWindow(xResolution, yResolution, width, length, bits) == 0) return 0;
        retry = 0;
        if (StartScan(&retry, &held, bits) == 0 && retry == 0) return 0;
    } while (retry != 0);

    const BYTE code = m_pInfo->modelCode;
    const bool large = code == 45 || code == 46 || code == 54 || code == 84 || code == 85;
    std::vector<BYTE> buffer;
    try {
        buffer.resize(large ? 1u << 20 : 256u << 10);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (ReadImageData(buffer.data(), static_cast<DWORD>(buffer.size()), xResolution, bits, 0) == 0) return 0;
    FlipPages();
    if (m_flatbedSave) SavePagesAsBmp(0, 1);
    return 1;
}

// ---------------------------------------------------------------- BMP files

void CUScanRead::SavePagesAsBmp(int both, int timeStamp) {
    SavePages(m_frontPage, m_backPage, both, timeStamp, "testFront.bmp", "testBak.bmp");
}

void CUScanRead::SaveWorkPagesAsBmp(int both, int timeStamp) {
    SavePages(m_frontWorkPage, m_backWorkPage, both, timeStamp, "testFrontWork.bmp", "testBakWork.bmp");
}

void CUScanRead::SavePages(const Dib& front, const Dib& back, int both, int timeStamp,
                           const char* frontName, const char* backName) {
    std::string folder = m_imageFolder;
    if (folder.empty() && !GetWorkFolder(folder, "ScanLog")) {
        ShowCreateFailed();
        return;
    }
    if (folder.back() != '/') folder += '/';

    auto save = [&](const Dib& page, std::string name) {
        if (!SaveDibAsBmp(folder + name, page)) {
            ShowCreateFailed();
            return;
        }
        if (timeStamp) m_lastImageName = name;
    };
    // The first file holds the front page, which holds the back side after
    // a back-only read.
    const bool frontSide = both != 0 || m_frontOnly != 0;
    if (timeStamp)
        save(front, (frontSide ? "F" : "B") + TimeStamp() + ".bmp");
    else
        save(front, frontSide ? frontName : backName);
    // A scanner with one side has no back page to save.
    if (both != 0 && !back.Empty()) save(back, timeStamp ? "B" + TimeStamp() + ".bmp" : backName);
}

int CUScanRead::LoadBmpPage(const std::string& path, int side) {
    std::optional<Dib> dib = LoadBmpFile(path);
    if (!dib) return 0;
    (side == 0 ? m_frontPage : m_backPage) = std::move(*dib);
    return 1;
}

void CUScanRead::LoadSimulatedPages() {
    std::string folder;
    if (GetWorkFolder(folder, "ScanLog")) {
        LoadBmpPage(folder + "/testFront2.bmp", 0);
        LoadBmpPage(folder + "/testBak2.bmp", 1);
    }
    const std::size_t width = m_frontPage.Empty() ? 0 : static_cast<std::size_t>(m_frontPage.Width());
    for (std::vector<DWORD>& averages : m_colorAverages) averages.assign(width, 0);
}

// ---------------------------------------------------------------- rows and pixels

void CUScanRead::FlipPages() {
    for (Dib* page : {&m_frontPage, &m_backPage}) {
        if (page->Empty()) continue;
        const std::size_t stride = page->Stride();
        for (LONG top = 0, bottom = page->Height() - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(page->Row(top), page->Row(top) + stride, page->Row(bottom));
    }
}

void CUScanRead::SwapRedBlue(BYTE* line, std::size_t bytes) {
    for (std::size_t p = 0; p + 2 < bytes; p += 3) std::swap(line[p], line[p + 2]);
}

// ---------------------------------------------------------------- line searches

namespace {

bool Black(const Dib& page, LONG x, LONG y) {
    return (page.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

bool ColumnBlack(const Dib& page, LONG x, LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y)
        if (!Black(page, x, y)) return false;
    return true;
}

bool RowBlack(const Dib& page, LONG y, LONG x1, LONG x2) {
    for (LONG x = x1; x <= x2; ++x)
        if (!Black(page, x, y)) return false;
    return true;
}

// Walks from `from` to `to` (either direction) and gives the middle of the
// first run of positions where `black` holds, once a position after it does
// not; none when no run ends inside the walk.
template <class IsBlack>
std::optional<LONG> MiddleOfFirstRun(LONG from, LONG to, IsBlack black) {
    const LONG dir = from <= to ? 1 : -1;
    std::optional<LONG> first;
    LONG last = from;
    for (LONG at = from;; at += dir) {
        if (black(at)) {
            if (!first) first = at;
            last = at;
        } else if (first) {
            const LONG low = std::min(*first, last);
            return low + (std::max(*first, last) - low) / 2;
        }
        if (at == to) return std::nullopt;
    }
}

}  // namespace

const Dib* CUScanRead::SearchPage(LONG x1, LONG y1, LONG x2, LONG y2) const {
    const Dib& page = (m_frontOnly == 0 && m_bothSides == 1) ? m_backPage : m_frontPage;
    if (page.Empty() || page.BitCount() != 1) return nullptr;
    if (x1 > x2 || y1 > y2 || x1 < 0 || y1 < 0 || x2 >= page.Width() || y2 >= page.Height()) return nullptr;
    return &page;
}

std::optional<LONG> CUScanRead::FindLineColumnFromLeft(LONG x1, LONG y1, LONG x2, LONG y2) const {
    const Dib* page = SearchPage(x1, y1, x2, y2);
    if (!page) return std::nullopt;
    return MiddleOfFirstRun(x1, x2, [&](LONG x) { return ColumnBlack(*page, x, y1, y2); });
}

std::optional<LONG> CUScanRead::FindLineColumnFromRight(LONG x1, LONG y1, LONG x2, LONG y2) const {
    const Dib* page = SearchPage(x1, y1, x2, y2);
    if (!page) return std::nullopt;
    return MiddleOfFirstRun(x2, x1, [&](LONG x) { return ColumnBlack(*page, x, y1, y2); });
}

std::optional<LONG> CUScanRead::FindLineRowFromTop(LONG x1, LONG y1, LONG x2, LONG y2) const {
    const Dib* page = SearchPage(x1, y1, x2, y2);
    if (!page) return std::nullopt;
    return MiddleOfFirstRun(y1, y2, [&](LONG y) { return RowBlack(*page, y, x1, x2); });
}

std::optional<LONG> CUScanRead::FindLineRowFromBottom(LONG x1, LONG y1, LONG x2, LONG y2) const {
    const Dib* page = SearchPage(x1, y1, x2, y2);
    if (!page) return std::nullopt;
    for (LONG y = y2; y >= y1; --y)
        if (RowBlack(*page, y, x1, x2)) return y;
    return std::nullopt;
}
