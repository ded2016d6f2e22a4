// Shading-sheet scans: the white sheet is scanned with a window wider than
// the sheet, found inside its dark border and averaged per column, so the
// shading procedures see what every sensor element makes of plain white.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/TestRunStop.h"
#include "imaging/CUScanRead.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

// Window length, 1/1200 inch, and the window widths by model.
constexpr DWORD kSheetLength = 14030;
constexpr DWORD kSheetWidth = 10752;
constexpr DWORD kSheetWidthNarrow = 10368;
constexpr DWORD kSheetWidthWide = 14688;
// Distances in 1/600 inch, scaled by the resolution: the rows skipped at
// top and bottom, the narrowest sheet (also the farthest an edge walk goes,
// in pixels), how near the window's edge the border must start, and the
// margin kept inside the back side's right edge.
constexpr int kTopRows = 708;
constexpr int kMinSheet = 628;
constexpr int kEdgeAllowance = 40;
constexpr int kBackMargin = 10;
constexpr LONG kEdgeInset = 10;
// More dark mean columns than this inside the front edges: not a clean sheet.
constexpr LONG kMaxDarkColumns = 80;
constexpr BYTE kDark = 128;

class SessionEnd {
public:
    SessionEnd() = default;
    ~SessionEnd() { EndDeviceSession(); }
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;
};

bool UsesCorrectionMode(const CScannerInfo& info) {
    const BYTE c = info.modelCode;
    return (c >= 37 && c <= 41) || c == 45 || c == 46 || c == 84 || c == 85 || info.IsModelCode62to66() ||
           info.IsModelCode67to70() || info.IsModelCode71to73() || info.IsModelCode74() ||
           info.IsModelCode75to78() || info.IsModelCode79to83();
}

// The narrow window is for codes 40-43 and the later families; codes 37-39
// scan the standard width although their correction mode is on.
DWORD ColorSheetWidth(const CScannerInfo& info) {
    const BYTE c = info.modelCode;
    if (c == 45 || c == 46 || c == 84 || c == 85) return kSheetWidthWide;
    if ((c >= 40 && c <= 43) || info.IsModelCode62to66() || info.IsModelCode67to70() ||
        info.IsModelCode71to73() || info.IsModelCode74() || info.IsModelCode75to78() || info.IsModelCode79to83())
        return kSheetWidthNarrow;
    return kSheetWidth;
}

// 0 when the divisor leaves no resolution to scan at.
int SheetYResolution(const CScannerInfo& info, int resolution, int divisor) {
    if (resolution <= 0 || divisor <= 0) return 0;
    const int y = resolution / divisor;
    if (y <= 0) return 0;
    return (info.modelCode == 42 || info.modelCode == 43) ? y + 50 : y;
}

// A page being averaged: its pixels, depth and the rows averaged.
struct SheetPage {
    const Dib& page;
    bool color;
    LONG width;
    LONG first;  // first averaged row
    LONG end;    // end row, exclusive

    bool Dark(LONG row, LONG x) const {
        const BYTE* p = page.Row(row);
        if (!color) return p[x] < kDark;
        p += 3 * static_cast<std::size_t>(x);
        return p[0] < kDark && p[1] < kDark && p[2] < kDark;
    }

    // The largest dark column the rows reach walking in from column 0; the
    // first row that shows the border must show it before `allowance`, and
    // after it every row is followed only while it starts dark.
    LONG LeftEdge(LONG allowance) const {
        const LONG limit = std::min<LONG>(kMinSheet, width);
        bool seen = false;
        LONG edge = 0;
        for (LONG row = first; row < end; ++row) {
            LONG x = 0;
            if (!seen) {
                while (x < limit && !Dark(row, x)) ++x;
                if (x >= limit || x >= allowance) continue;
                seen = true;
            }
            while (x < limit && Dark(row, x)) ++x;
            if (x > 0 && Dark(row, x - 1)) edge = std::max(edge, x - 1);
        }
        return edge;
    }

    // The same from the last column inwards: the smallest dark column reached.
    LONG RightEdge(LONG allowance) const {
        const LONG stop = std::max<LONG>(0, width - kMinSheet);
        bool seen = false;
        LONG edge = width - 1;
        for (LONG row = first; row < end; ++row) {
            LONG x = width - 1;
            if (!seen) {
                while (x >= stop && !Dark(row, x)) --x;
                if (x < stop || x <= width - allowance) continue;
                seen = true;
            }
            while (x >= stop && Dark(row, x)) --x;
            if (x < width - 1 && Dark(row, x + 1)) edge = std::min(edge, x + 1);
        }
        return edge;
    }

    // Each byte column's sum over the averaged rows, divided by their count.
    // The sums are taken in 32 bits over blocks of rows that cannot overflow
    // them, which keeps the inner loop a plain vector add.
    void ColumnMeans(std::vector<DWORD>& means) const {
        const std::size_t bytes = DibLineBytes(width, color ? 24 : 8);
        std::vector<std::uint64_t> total(bytes, 0);
        std::vector<std::uint32_t> block(bytes, 0);
        constexpr LONG kBlockRows = static_cast<LONG>(std::numeric_limits<std::uint32_t>::max() / 255);
        for (LONG row = first; row < end;) {
            const LONG blockEnd = std::min<LONG>(end, row + std::min<LONG>(kBlockRows, end - row));
            std::fill(block.begin(), block.end(), 0);
            std::uint32_t* sums = block.data();
            for (; row < blockEnd; ++row) {
                const BYTE* p = page.Row(row);
                for (std::size_t i = 0; i < bytes; ++i) sums[i] += p[i];
            }
            for (std::size_t i = 0; i < bytes; ++i) total[i] += block[i];
        }
        const std::uint64_t rows = static_cast<std::uint64_t>(end - first);
        means.resize(bytes);
        for (std::size_t i = 0; i < bytes; ++i) means[i] = static_cast<DWORD>(total[i] / rows);
    }
};

void ShowMargins(bool back, LONG top, LONG bottom, LONG left, LONG right) {
    char text[256];
    std::snprintf(text, sizeof text,
                  back ? "裏面上余白:%ld 裏面下余白：%ld\n裏面左余白：%ld 裏面右余白：%ld"
                       : "表面上余白:%ld 表面下余白：%ld\n表面左余白：%ld 表面右余白：%ld",
                  static_cast<long>(top), static_cast<long>(bottom), static_cast<long>(left),
                  static_cast<long>(right));
    AfxMessageBox(text);
}

}  // namespace

// ---------------------------------------------------------------- arrays

int CUScanRead::AllocAverages(int color) {
    if (m_frontPage.Empty()) return 0;
    FreeAverages(color);
    const auto width = static_cast<std::size_t>(m_frontPage.Width());
    std::vector<DWORD>* arrays = color ? m_colorAverages : m_grayAverages;
    const int count = color ? 6 : 2;
    try {
        for (int i = 0; i < count; ++i) arrays[i].assign(width, 0);
    } catch (const std::bad_alloc&) {
        FreeAverages(color);
        return 0;
    }
    return 1;
}

void CUScanRead::FreeAverages(int color) {
    std::vector<DWORD>* arrays = color ? m_colorAverages : m_grayAverages;
    const int count = color ? 6 : 2;
    for (int i = 0; i < count; ++i) std::vector<DWORD>().swap(arrays[i]);
}

void CUScanRead::GetColorAverages(DWORD** frontRed, DWORD** frontGreen, DWORD** frontBlue, DWORD** backRed,
                                  DWORD** backGreen, DWORD** backBlue, int* count) {
    DWORD** out[6] = {frontRed, frontGreen, frontBlue, backRed, backGreen, backBlue};
    for (int i = 0; i < 6; ++i)
        if (out[i] != nullptr) *out[i] = m_colorAverages[i].empty() ? nullptr : m_colorAverages[i].data();
    if (count != nullptr) *count = m_pageWidth;
}

void CUScanRead::GetGrayAverages(DWORD** front, DWORD** back, int* count) {
    if (front != nullptr) *front = m_grayAverages[0].empty() ? nullptr : m_grayAverages[0].data();
    if (back != nullptr) *back = m_grayAverages[1].empty() ? nullptr : m_grayAverages[1].data();
    if (count != nullptr) *count = m_pageWidth;
}

// ---------------------------------------------------------------- averaging

int CUScanRead::AverageShadingSheet(int color, int xResolution, int yResolution, int lineOffset) {
    const int bits = color ? 24 : 8;
    const Dib& front = m_frontPage;
    if (front.Empty() || front.BitCount() != bits) return 0;
    if (xResolution <= 0 || yResolution <= 0 || lineOffset < 0) return 0;
    const LONG width = front.Width();
    const LONG lines = front.Height();
    const bool withBack = !m_backPage.Empty();
    if (withBack && (m_backPage.BitCount() != bits || m_backPage.Width() != width || m_backPage.Height() != lines))
        return 0;
    std::vector<DWORD>* arrays = color ? m_colorAverages : m_grayAverages;
    const int count = color ? 6 : 2;
    for (int i = 0; i < count; ++i)
        if (arrays[i].size() != static_cast<std::size_t>(width)) return 0;

    const std::int64_t o64 = (std::int64_t{lineOffset} + kTopRows) * yResolution / 600;
    const std::int64_t m64 = std::int64_t{xResolution} * kMinSheet / 600;
    // Rows to average must remain between the skipped top and bottom.
    if (2 * o64 >= lines) return 0;
    const auto o = static_cast<LONG>(o64);
    const auto m = static_cast<LONG>(std::min<std::int64_t>(m64, std::numeric_limits<LONG>::max() / 4));
    const auto a = static_cast<LONG>(std::int64_t{xResolution} * kEdgeAllowance / 600);
    const auto g = static_cast<LONG>(std::int64_t{xResolution} * kBackMargin / 600);

    // A sheet too short or too narrow to measure is refused before the
    // earlier results are touched.
    if (color && static_cast<std::int64_t>(lines) < 3 * o64) return 0;
    if (static_cast<std::int64_t>(width) < 3 * std::int64_t{m}) return 0;

    m_pageWidth = width;
    m_frontArea = SheetArea{0, lines - 1, 0, width - 1};
    m_backArea = SheetArea{0, lines - 1, 0, width - 1};
    for (int i = 0; i < count; ++i) std::fill(arrays[i].begin(), arrays[i].end(), 0);

    std::vector<DWORD> means;
    for (int side = 0; side < (withBack ? 2 : 1); ++side) {
        const bool back = side == 1;
        const Dib& page = back ? m_backPage : front;
        const SheetPage sheet{page, color != 0, width, o, lines - o};

        LONG left = sheet.LeftEdge(a);
        if (left != 0) left += kEdgeInset;
        LONG right = width - 1;
        if (!(color && back)) {
            right = sheet.RightEdge(a);
            if (right < width - 1) right -= kEdgeInset;
        }

        sheet.ColumnMeans(means);
        if (color) {
            // The page holds blue, green, red.
            DWORD* red = arrays[back ? 3 : 0].data();
            DWORD* green = arrays[back ? 4 : 1].data();
            DWORD* blue = arrays[back ? 5 : 2].data();
            for (LONG x = 0; x < width; ++x) {
                blue[x] = means[3 * x];
                green[x] = means[3 * x + 1];
                red[x] = means[3 * x + 2];
            }
            auto darkMean = [&](LONG x) { return red[x] < kDark && green[x] < kDark && blue[x] < kDark; };
            if (!back) {
                LONG dark = 0;
                for (LONG x = left; x < width / 2 && darkMean(x); ++x) ++dark;
                if (dark > kMaxDarkColumns) return 0;
                dark = 0;
                for (LONG x = right; x > width / 2 && darkMean(x); --x) ++dark;
                if (dark > kMaxDarkColumns) return 0;
            } else {
                right = width - 1;
                for (LONG x = std::max<LONG>(0, width - m + 1); x <= width - 1; ++x) {
                    if (darkMean(x)) {
                        right = x;
                        break;
                    }
                }
                if (right < width - 1) right -= g;
            }
        } else {
            std::copy(means.begin(), means.begin() + width, arrays[side].begin());
        }

        if (right - left < m) return 0;
        (back ? m_backArea : m_frontArea) = SheetArea{o, lines - o, left, right};
        if (m_saveImages) ShowMargins(back, o, o, left, width - right);
    }
    return 1;
}

// ---------------------------------------------------------------- scans

int CUScanRead::ScanShadingSheetColor(BYTE* buffer, DWORD size, int resolution, int* reserved) {
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const int yResolution = SheetYResolution(*m_pInfo, resolution, m_lineDivisor);
    if (buffer == nullptr || yResolution == 0) return 0;
    FreePages();
    int held = reserved ? *reserved : 0;
    // A reservation the caller's dialog already holds stays with it.
    const bool heldBefore = ScannerReserved == 1;
    auto setHeld = [&](int value) {
        held = value;
        if (reserved) *reserved = value;
    };
    int lineOffset = 0;
    {
        SessionEnd sessionEnd;
        // Without a caller to hand it to, a reservation the scan took ends
        // with the scan.
        struct Release {
            const CScannerInfo* info;
            const int* callerFlag;
            int& held;
            bool heldBefore;
            ~Release() {
                if (callerFlag == nullptr && held && !heldBefore) ReleaseScanner(info->hostAdapterId, info->targetId);
            }
        } release{m_pInfo, reserved, held, heldBefore};
        if (PromptScannerBusy(host, target, WaitScannerReady(host, target, 1, 1000), 1) == 0) return 0;
        if (CheckScannerReady(host, target) == 0) return 0;
        const int bothSides = m_pInfo->SideID != 1 ? 1 : 0;
        const bool correction = UsesCorrectionMode(*m_pInfo);
        // A refused command has released the scanner: the caller holds nothing.
        if (correction && SetShadingCorrectionMode(host, target, 1) == 0) {
            setHeld(0);
            return 0;
        }
        const DWORD width = ColorSheetWidth(*m_pInfo);

        // A failed command has released the scanner: it is reserved again for
        // the caller and the correction mode switched back off. 1 when the
        // caller's work may go on.
        auto reserveAfterFailure = [&] {
            if (ReserveScanner(m_pInfo) == 0) {
                setHeld(0);
                return false;
            }
            setHeld(1);
            return true;
        };
        // The correction mode goes off as a stop does: reserved, and after
        // a refusal once more, reserved anew; a mode the scanner kept is
        // said. The reservation the stop leaves is the scan's.
        auto correctionOff = [&] {
            if (!correction) return true;
            BOOL stopHeld = (held || ScannerReserved) ? TRUE : FALSE;
            const bool off =
                StopTestRun(*m_pInfo, stopHeld, [host, target] { return SetShadingCorrectionMode(host, target, 0) != 0; });
            setHeld(stopHeld ? 1 : 0);
            if (!off && !CmdScannerGone())
                AfxMessageBox(AppIni().LoadStringEX(IDS_SHADING_MODE_NOT_PUT_BACK), MB_OK | MB_ICONEXCLAMATION);
            return off;
        };
        auto failAfterCommand = [&] {
            if (correction) correctionOff();
            else reserveAfterFailure();
            return 0;
        };

        int retry = 0;
        do {
            const int ready = WaitScannerReady(host, target, 1, 1000);
            if (ready != 0 && held) {
                ReleaseScanner(host, target);
                setHeld(0);
            }
            // Giving up here leaves no correction mode on: the scanner's
            // next pages would come out corrected.
            if (PromptScannerBusy(host, target, ready, 1) == 0) {
                if (held) ReleaseScanner(host, target);
                setHeld(0);
                correctionOff();
                return 0;
            }
            if (!held) {
                if (ReserveScanner(m_pInfo) == 0) {
                    setHeld(0);
                    correctionOff();
                    return 0;
                }
                setHeld(1);
            }
            retry = 0;
            if (SetScanWindow(resolution, yResolution, width, kSheetLength, 24, bothSides, 0) == 0)
                return failAfterCommand();
            if (StartScan(&retry, &held, 24) == 0) {
                if (reserved) *reserved = held;
                if (retry == 0) return failAfterCommand();
                if (!reserveAfterFailure()) return 0;
            }
        } while (retry != 0);
        if (reserved) *reserved = held;

        if (ReadImageData(buffer, size, resolution, 24, bothSides) == 0) return failAfterCommand();
        if (m_pInfo->modelCode == 42 || m_pInfo->modelCode == 43) {
            WORD offset1 = 0, offset2 = 0, offset3 = 0;
            // Averaging from the wrong row would pass for a good measurement.
            if (GetReadOffsets(host, target, &offset1, &offset2, &offset3, 0) == 0) return failAfterCommand();
            lineOffset = offset3;
        }
        if (m_saveImages) SavePagesAsBmp(1, 0);
        if (reserved != nullptr && *reserved == 0 && ReserveScanner(m_pInfo) != 0) setHeld(1);
        // Averages of a scan whose mode stayed on go nowhere: the run fails.
        if (!correctionOff()) return 0;
    }
    if (AllocAverages(1) == 0) return 0;
    return AverageShadingSheet(1, resolution, yResolution, lineOffset);
}

int CUScanRead::ScanShadingSheetGray(BYTE* buffer, DWORD size, int resolution) {
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const int yResolution = SheetYResolution(*m_pInfo, resolution, m_lineDivisor);
    if (buffer == nullptr || yResolution == 0) return 0;
    {
        SessionEnd sessionEnd;
        if (PromptScannerBusy(host, target, WaitScannerReady(host, target, 1, 1000), 1) == 0) return 0;
        if (CheckScannerReady(host, target) == 0) return 0;
        const int bothSides = m_pInfo->SideID != 1 ? 1 : 0;
        int held = 0;
        // A reservation the scan wait made is given back on every path.
        struct Release {
            const CScannerInfo* info;
            int& held;
            ~Release() {
                if (held) ReleaseScanner(info->hostAdapterId, info->targetId);
            }
        } release{m_pInfo, held};
        int retry = 0;
        do {
            if (SetScanWindow(resolution, yResolution, kSheetWidth, kSheetLength, 8, bothSides, 0) == 0) return 0;
            retry = 0;
            if (StartScan(&retry, &held, 8) == 0 && retry == 0) return 0;
        } while (retry != 0);
        if (ReadImageData(buffer, size, resolution, 8, bothSides) == 0) return 0;
    }
    if (AllocAverages(0) == 0) return 0;
    if (AverageShadingSheet(0, resolution, yResolution, 0) == 0) return 0;
    if (m_saveImages) SavePagesAsBmp(1, 0);
    return 1;
}
