// Vertical line reduction (mode 14): clean white sheets are read a few
// times per resolution, averaged per column, and the streak and dust
// engine's revision rows correct the gains of the scanner's user shading
// data. The default family revises and writes in one step; the later
// families revise pass by pass and write the packed image at the end.
// This file is UTF-8: the debug box speaks Japanese, as the service staff
// read it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "imaging/CUScanRead.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WaitCursor.h"
#include "resources/StringIds.h"
#include "shading/CSHRevise.h"
#include "shading/CUDlgAutoAdjust.h"

namespace {

constexpr DWORD kSimulatedRunMs = 10000;
constexpr DWORD kSmallTransfer = 256 * 1024;
constexpr DWORD kLargeTransfer = 1024 * 1024;
constexpr int kColourResolution = 600;
// Pass indexes in their full order; the index selects the revised set.
constexpr int kPass300 = 0;
constexpr int kPass600 = 1;
constexpr int kPass600Grey = 2;

bool In(BYTE code, int first, int last) { return code >= first && code <= last; }

// Runs `action` when the scope ends, on every path out of a procedure.
template <class Action>
class OnScopeExit {
public:
    explicit OnScopeExit(Action action) : m_action(std::move(action)) {}
    ~OnScopeExit() {
        if (m_armed) m_action();
    }
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;
    void Disarm() { m_armed = false; }

private:
    Action m_action;
    bool m_armed = true;
};

// The engine's own rule for the two parameters the reads divide and scan by:
// a value below 1 counts as its default.
std::uint32_t ReadsOf(const CSHRevise& engine) { return engine.ReadCount > 0 ? engine.ReadCount : 3; }
int LineDivisorOf(const CSHRevise& engine) { return engine.SubScanMag > 0 ? engine.SubScanMag : 2; }

// The transfer buffer of the sheet scans; false when the memory cannot be had.
bool AllocTransfer(std::vector<BYTE>& buffer, DWORD size) {
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool RangeUsable(std::int32_t start, std::int32_t end, std::uint32_t pixels) {
    return start >= 0 && start < end && static_cast<std::int64_t>(end) <= std::int64_t{pixels};
}

void ShowDebugRevision(const CSHRevise& engine) {
    char text[96];
    std::snprintf(text, sizeof text, "Revice Type = %d 倍率 %d\n", static_cast<int>(engine.ReviceType),
                  static_cast<int>(engine.ReviceCoff));
    AfxMessageBox(text, MB_OK);
}

}  // namespace

// The steps in which the families revised pass by pass differ.
struct CUDlgAutoAdjust::LineReductionFamily {
    std::vector<int> passes;     // pass indexes, in order
    DWORD transferSize = kSmallTransfer;
    bool releasesForPrompts = false;  // the user works at the scanner unreserved (Code62, not 67-85)
    bool reservedColourScans = false; // the colour scans keep the runner's reservation flag current
    std::function<BOOL()> getShadingData;
    // (front rows, back rows or null, pixel count, coefficient, pass index, changed): the result
    std::function<int(const int*, const int*, int, int, int, int*)> revise;
    // Colour means of the pass (Code40, Code62); empty where the family keeps none.
    std::function<void(int, int, int, int, int, std::span<const BYTE>, std::span<const BYTE>)> storeRgbMeans;
    std::function<BOOL()> pack;
    std::function<BOOL()> checkComplete;
    std::function<BOOL()> write;
    std::function<void()> freeBuffers;
};

int CUDlgAutoAdjust::ReadWhiteSheets(CUScanRead& scan, std::vector<BYTE>& buffer, int resolution, BOOL grey,
                                     int* reserved, BOOL variantB, const std::function<BOOL()>& firstRead,
                                     int& stop) {
    CSHRevise& engine = *m_pEngine;
    const std::uint32_t reads = ReadsOf(engine);
    const DWORD size = static_cast<DWORD>(buffer.size());
    // The scan read's averages go with the pass, whichever way it ends.
    OnScopeExit freeAverages([&scan] {
        scan.FreeAverages(1);
        scan.FreeAverages(0);
    });
    std::uint32_t held = 0;  // pixels of the engine's buffers, from the pass's first read
    for (std::uint32_t read = 0; read < reads; ++read) {
        const int scanned = grey ? scan.ScanShadingSheetGray(buffer.data(), size, resolution)
                                 : scan.ScanShadingSheetColor(buffer.data(), size, resolution, reserved);
        if (!scanned) return 0;
        // Front channels 1-3, back channels 1-3; a grey read fills channel 1.
        DWORD* averages[6] = {};
        int count = 0;
        if (grey)
            scan.GetGrayAverages(&averages[0], &averages[3], &count);
        else
            scan.GetColorAverages(&averages[0], &averages[1], &averages[2], &averages[3], &averages[4],
                                  &averages[5], &count);
        if (count <= 0) return 0;
        const auto pixels = static_cast<std::uint32_t>(count);
        if (read > 0 && pixels > held) {
            // The sums of the earlier reads have no room for it.
            AfxMessageBox(AppIni().LoadStringEX(IDS_VLINE_READ_WIDER), MB_OK | MB_ICONSTOP);
            return 0;
        }
        if (!engine.AllocBuffers(pixels)) return 0;
        if (read == 0) held = pixels;

        // The ranges examined are those every read found white.
        const CUScanRead::SheetArea& front = scan.m_frontArea;
        const CUScanRead::SheetArea& back = scan.m_backArea;
        const auto larger = [](std::int32_t a, LONG b) {
            return static_cast<std::int32_t>(std::max(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
        };
        const auto smaller = [](std::int32_t a, LONG b) {
            return static_cast<std::int32_t>(std::min(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
        };
        if (read == 0) {
            engine.FrontStart = static_cast<std::int32_t>(front.left);
            engine.FrontEnd = static_cast<std::int32_t>(front.right);
            engine.BackStart = static_cast<std::int32_t>(back.left);
            engine.BackEnd = static_cast<std::int32_t>(back.right);
        } else {
            engine.FrontStart = larger(engine.FrontStart, front.left);
            engine.FrontEnd = smaller(engine.FrontEnd, front.right);
            engine.BackStart = larger(engine.BackStart, back.left);
            engine.BackEnd = smaller(engine.BackEnd, back.right);
        }

        if (read == 0 && firstRead && !firstRead()) return 0;

        for (int k = 0; k < 6; ++k) {
            if (averages[k] == nullptr) continue;
            std::vector<std::int32_t>& sums = engine.AverageSums[static_cast<size_t>(k)];
            for (std::uint32_t i = 0; i < engine.PixelCount; ++i) sums[i] += static_cast<std::int32_t>(averages[k][i]);
        }
    }

    const std::uint32_t pixels = engine.PixelCount;
    for (int k = 0; k < 6; ++k) {
        std::vector<std::int32_t>& sums = engine.AverageSums[static_cast<size_t>(k)];
        std::vector<BYTE>& bytes = k < 3 ? engine.FrontAverageBytes : engine.BackAverageBytes;
        for (std::uint32_t i = 0; i < pixels; ++i) {
            sums[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sums[i]) / reads);
            bytes[3 * size_t{i} + static_cast<size_t>(k % 3)] = static_cast<BYTE>(sums[i] & 0xFF);
        }
    }
    engine.HasBackSide = m_pScannerInfo->SideID != 1 ? 1 : 0;

    // Reads that share no white columns leave nothing to average a line
    // mean over: the pass fails before the engine divides by its width.
    if (!RangeUsable(engine.FrontStart, engine.FrontEnd, pixels) ||
        (engine.HasBackSide && !RangeUsable(engine.BackStart, engine.BackEnd, pixels))) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_VLINE_NO_COMMON_AREA), MB_OK | MB_ICONSTOP);
        return 0;
    }
    engine.MedianFilterLines();
    if (!(variantB ? engine.DetectAndReviseB() : engine.DetectAndReviseA())) {
        AfxMessageBox(AppIni().LoadStringEX(IDS_VLINE_NO_COMMON_AREA), MB_OK | MB_ICONSTOP);
        return 0;
    }
    stop = variantB ? engine.WriteDustDetectLogB(resolution) : engine.WriteDustDetectLog();
    if (engine.DebugMode) ShowDebugRevision(engine);
    return 1;
}

int CUDlgAutoAdjust::ReduceLinesDefault() {
    m_nResult = 2;
    if (SimulationMode) {
        CommandPause(kSimulatedRunMs);
        return 1;
    }
    if (!m_pEngine || !m_pScannerInfo) return 0;
    CSHRevise& engine = *m_pEngine;
    CShadingData& data = m_shadingData;
    // The engine keeps its rows after a finished run (the dialog dumps
    // them); a failed one gives everything back.
    OnScopeExit freeEngine([&engine] { engine.FreeBuffers(); });
    OnScopeExit freeData([&data] { data.FreeReviseBuffers(); });

    data.m_bDebug = engine.DebugMode;
    if (!data.GetShadingData()) return 0;

    CWaitCursor wait;
    CUScanRead scan(m_pScannerInfo, this);
    scan.m_saveImages = engine.DebugMode;
    scan.m_lineDivisor = LineDivisorOf(engine);
    const BYTE code = ModelCode();
    const bool large = In(code, 45, 53) || In(code, 62, 70) || In(code, 75, 83);
    std::vector<BYTE> buffer;
    if (!AllocTransfer(buffer, large ? kLargeTransfer : kSmallTransfer)) return 0;

    int stop = 0;
    if (!ReadWhiteSheets(scan, buffer, kColourResolution, FALSE, nullptr, FALSE, {}, stop)) return 0;

    // Rows carry the 24 pixels ahead of the first scanned one.
    const int rows = static_cast<int>(engine.PixelCount) + CSHRevise::kRowOffsetA;
    const int* front = engine.FrontRevision.data();
    const int* back = engine.HasBackSide ? engine.BackRevision.data() : nullptr;
    const int result = engine.ReviceType == 1
                           ? data.ReviseShadingGain(front, back, rows, engine.ReviceCoff, stop)
                           : data.ReviseShadingGainByDif(front, back, rows, engine.ReviceCoff, stop);
    // A dust verdict revised nothing into the scanner.
    if (stop || !result) return 0;
    freeEngine.Disarm();
    return result;
}

int CUDlgAutoAdjust::ReduceLinesByPasses(const LineReductionFamily& family) {
    m_nResult = 2;
    if (!m_pEngine || !m_pScannerInfo) return 0;
    CSHRevise& engine = *m_pEngine;
    OnScopeExit freeAll([&engine, &family] {
        engine.FreeBuffers();
        family.freeBuffers();
    });
    CWaitCursor wait;
    CUScanRead scan(m_pScannerInfo, this);
    scan.m_saveImages = engine.DebugMode;
    scan.m_lineDivisor = LineDivisorOf(engine);

    if (family.releasesForPrompts) ReleaseReservation();
    if (!PromptLineReductionClean()) return 0;

    std::vector<BYTE> buffer;
    if (!AllocTransfer(buffer, family.transferSize)) return 0;

    int result = 1;  // where no revision runs, the pass counts as revised
    bool first = true;
    for (const int pass : family.passes) {
        if (family.releasesForPrompts) ReleaseReservation();
        if (!PromptWhiteSheets()) return 0;
        if (family.releasesForPrompts && !ReserveIfNeeded()) return 0;
        wait.Restore();

        engine.FreeBuffers();
        const BOOL grey = pass == kPass600Grey;
        const int resolution = pass == kPass300 ? 300 : 600;
        int* reserved = (family.reservedColourScans && !grey) ? &Reserved() : nullptr;
        int stop = 0;
        const std::function<BOOL()> none;
        if (!ReadWhiteSheets(scan, buffer, resolution, grey, reserved, TRUE, first ? family.getShadingData : none,
                             stop))
            return 0;
        first = false;
        if (stop) return 0;

        const int pixels = static_cast<int>(engine.PixelCount);
        const int* back = engine.HasBackSide ? engine.BackRevision.data() : nullptr;
        int changed = 0;
        result = family.revise(engine.FrontRevision.data(), back, pixels, engine.ReviceCoff, pass, &changed);

        if (family.storeRgbMeans) {
            const int quarter = pixels / 4;
            family.storeRgbMeans(pass, quarter, pixels - quarter, quarter, pixels - quarter,
                                 std::span<const BYTE>(engine.FrontAverageBytes),
                                 std::span<const BYTE>(engine.BackAverageBytes));
        }
        if (engine.DebugMode) {
            engine.DumpAverages();
            engine.DumpMedians();
            engine.DumpAverageBytes();
            engine.DumpRevision();
        }
    }

    // A last set the scanner never measured was not revised and fails the
    // run, but what the earlier passes revised is written first.
    if (!family.pack()) return 0;
    if (family.checkComplete() != 1) return 0;
    if (!family.write()) return 0;
    return result;
}

namespace {

// Passes of DpiMode: 1 the 300-dpi pass, 2 the 600-dpi pass, 3 (Code42
// only) the 600-dpi grey pass, anything else every pass of the family.
std::vector<int> PassesOf(int dpiMode, bool withGrey) {
    if (dpiMode == 1) return {kPass300};
    if (dpiMode == 2) return {kPass600};
    if (withGrey && dpiMode == 3) return {kPass600Grey};
    if (withGrey) return {kPass300, kPass600, kPass600Grey};
    return {kPass300, kPass600};
}

// The family object's part of a line reduction: its debug flag follows the
// engine, and the passes reach its reading, colour means (where it keeps
// them), pack, check, write and release through `family`.
template <class Family, class Data>
void BindObject(Family& family, Data& data, const CSHRevise& engine) {
    data.m_bDebug = engine.DebugMode;
    family.getShadingData = [&data] { return data.GetShadingData(); };
    if constexpr (requires { &Data::StoreRgbMeans; }) {
        family.storeRgbMeans = [&data](int set, int s1, int e1, int s2, int e2, std::span<const BYTE> l1,
                                       std::span<const BYTE> l2) { data.StoreRgbMeans(set, s1, e1, s2, e2, l1, l2); };
    }
    family.pack = [&data] { return data.PackForRevise(); };
    family.checkComplete = [&data] { return data.CheckReviseComplete(); };
    family.write = [&data] { return data.WriteShadingImage(); };
    family.freeBuffers = [&data] { data.FreeBuffers(); };
}

}  // namespace

int CUDlgAutoAdjust::ReduceLinesCode40() {
    m_nResult = 2;
    if (!m_pEngine) return 0;
    CShadingDataCode40& data = m_shadingCode40;
    const CSHRevise& engine = *m_pEngine;
    LineReductionFamily family;
    BindObject(family, data, engine);
    family.passes = PassesOf(engine.DpiMode, false);
    family.transferSize = In(ModelCode(), 45, 53) ? kLargeTransfer : kSmallTransfer;
    family.revise = [&data, &engine](const int* front, const int* back, int count, int coefficient, int pass,
                                     int* changed) {
        return engine.ReviceType == 1 ? data.ReviseShadingGain(front, back, count, coefficient, pass, changed)
                                      : data.ReviseShadingGainByDif(front, back, count, coefficient, pass, changed);
    };
    return ReduceLinesByPasses(family);
}

int CUDlgAutoAdjust::ReduceLinesCode42() {
    m_nResult = 2;
    if (!m_pEngine) return 0;
    CShadingDataCode42& data = m_shadingCode42;
    const CSHRevise& engine = *m_pEngine;
    LineReductionFamily family;
    BindObject(family, data, engine);
    family.passes = PassesOf(engine.DpiMode, true);
    family.transferSize = In(ModelCode(), 45, 53) ? kLargeTransfer : kSmallTransfer;
    family.revise = [&data, &engine](const int* front, const int* back, int count, int coefficient, int pass,
                                     int* changed) {
        if (engine.ReviceType == 1) return data.ReviseStubTrue();
        return data.ReviseShadingGainByDif(front, back, count, coefficient, pass, changed,
                                           pass == kPass600Grey ? 1 : 0);
    };
    return ReduceLinesByPasses(family);
}

int CUDlgAutoAdjust::ReduceLinesCode62() {
    m_nResult = 2;
    if (!m_pEngine) return 0;
    CShadingDataCode62& data = m_shadingCode62;
    const CSHRevise& engine = *m_pEngine;
    LineReductionFamily family;
    BindObject(family, data, engine);
    family.passes = PassesOf(engine.DpiMode, false);
    family.transferSize = kLargeTransfer;
    family.releasesForPrompts = !In(ModelCode(), 67, 85);
    family.reservedColourScans = true;
    family.revise = [&data, &engine](const int* front, const int* back, int count, int coefficient, int pass,
                                     int* changed) {
        if (engine.ReviceType == 1) return 1;
        int changedSecond = 0;
        data.ReviseShadingGainByDif(front, back, count, coefficient, pass, changed);
        const int result = data.ReviseShadingGainByDifPass2(front, back, count, coefficient, pass, &changedSecond);
        if (changed && changedSecond) *changed = 1;
        return result;
    };
    return ReduceLinesByPasses(family);
}
