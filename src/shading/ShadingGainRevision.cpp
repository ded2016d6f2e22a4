/*
 * Corrects stored shading gains from measured rows, either by the ratio of a level to its target
 * or by a difference. Both revisions hand a rule to ReviseEach, which walks the set, stores the
 * accepted results in place and counts them. The rules turn a code into a gain, change the gain
 * and convert it back; since code and gain are inversely related, a higher gain means a lower
 * code. The remaining functions average line colours, detect an unused set and open the optional
 * log.
 */
#include "shading/ShadingGainRevision.h"

#include <algorithm>

#include "foundation/DebugSettings.h"
#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "shading/ShadingCsvFile.h"

namespace shading_gain {

namespace {

constexpr char kColourLetters[3] = {'R', 'G', 'B'};
constexpr const char* kSideNames[2] = {"Fr", "Bk"};

void LogRatio(std::FILE* log, int side, size_t pixel, int colour, int before, int after) {
    if (!log) return;
    std::fprintf(log, "[%s:%05d:%c] %05d -> %05d\n", kSideNames[side], static_cast<int>(pixel),
                 kColourLetters[colour], before, after);
}

void LogDif(std::FILE* log, int side, size_t pixel, int colour, int dif, int before, int after) {
    if (!log) return;
    std::fprintf(log, "[%s:%05d][%c:Dif:%04d] %05d -> %05d\n", kSideNames[side], static_cast<int>(pixel),
                 kColourLetters[colour], dif, before, after);
}

// The largest gain of each array below count (codes 40, 62 normalise by it).
std::array<std::array<std::int64_t, 3>, 2> LargestGains(const RevisionSet& set) {
    // An array that is not visited keeps 0, which DifferenceResult takes as "do not scale".
    std::array<std::array<std::int64_t, 3>, 2> largest{};
    for (int side = 0; side < 2; ++side)
        for (int colour = 0; colour < set.colours; ++colour)
            for (size_t i = 0; i < set.count; ++i)
                largest[side][colour] = std::max(largest[side][colour], GainOfCode(set.arrays[side][colour][i]));
    return largest;
}

// The new code or value of one entry; -1 when it stays.
int DifferenceResult(DifRule rule, int coefficient, int dif, int old, std::int64_t largest) {
    switch (rule) {
    case DifRule::Rounded: {
        // The 128 rounds positive products to nearest. Coefficient 10 and dif 5 give d = 201; code
        // 512 (gain 51150) then becomes gain 51351, code 507.
        const std::int64_t d = (std::int64_t{coefficient} * dif * 1023 + 128) / 255;
        if (d == 0) return -1;
        return std::min(CodeOfGain(GainOfCode(old) + d), kCodeMax);
    }
    case DifRule::Normalised: {
        // Smaller gains move less. With coefficient 10 and dif 5, d = 200; for code 512 and a
        // largest gain of 102300 it shrinks to 100, giving gain 51250 and code 510.
        std::int64_t d = std::int64_t{coefficient} * dif * 1023 / 255;
        if (d == 0) return -1;
        const std::int64_t gain = GainOfCode(old);
        if (largest != 0) d = d * gain / largest;
        const int code = CodeOfGain(gain + d);
        return code <= kCodeMax ? code : -1;
    }
    case DifRule::Values16: {
        // The division by 10 comes first and drops the remainder, so a coefficient below 10
        // changes nothing. Coefficient 20 and dif 1 give d = 514, which takes value 32768 to
        // 32369.
        const std::int64_t d = std::int64_t{coefficient / 10} * dif * 65535 / 255;
        // No change asked, none made: the round trip through the gain
        // would move large values by its truncation alone.
        if (d == 0) return -1;
        return ValueOfGain42(GainOfValue42(old) + d);
    }
    }
    return -1;
}

// Runs `revise` (side, pixel, colour, measured value, code) over every entry
// of the set whose side has a list, pixel by pixel, front then back, and
// stores the code it returns; -1 (or the same code) leaves the entry. The
// number of entries changed.
template <class Revise>
int ReviseEach(RevisionSet& set, const int* front, const int* back, Revise revise) {
    const int* lists[2] = {front, back};
    int changed = 0;
    for (int side = 0; side < 2; ++side) {
        if (!lists[side]) continue;
        for (size_t i = 0; i < set.count; ++i) {
            for (int colour = 0; colour < set.colours; ++colour) {
                WORD& code = set.arrays[side][colour][i];
                // Measured rows hold three values per pixel even when the set has one colour,
                // hence the fixed step of 3.
                const int next = revise(side, i, colour, lists[side][3 * i + static_cast<size_t>(colour)], code);
                if (next < 0 || next == code) continue;
                code = static_cast<WORD>(next);
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace

// Code 0 gives 102300 and code 1023 gives 34122. Despite the truncation, CodeOfGain returns every
// code from 0 to 1023 unchanged.
std::int64_t GainOfCode(int code) { return kGainScale / (std::int64_t{code} + 512); }

// The clamp also keeps a zero or negative gain, possible after a negative difference, out of the
// division.
int CodeOfGain(std::int64_t gain) {
    return static_cast<int>(kGainScale / std::clamp(gain, kGainMin, kGainMax) - 512);
}

// Dividing before the multiplication makes each gain a multiple of 10, so a round trip is not
// exact: 60000 gives 22360 and comes back as 60024.
std::int64_t GainOfValue42(int value) { return (134215680 / std::max<std::int64_t>(value, 1)) * 10; }

int ValueOfGain42(std::int64_t gain) {
    return static_cast<int>(kGain42Scale / std::clamp(gain, kGain42Min, kGain42Max));
}

// Only colour 0 of each side is compared, and a set with count 0 counts as erased.
bool IsErasedSet(const RevisionSet& set, WORD erased) {
    for (size_t i = 0; i < set.count; ++i)
        if (set.arrays[0][0][i] != erased || set.arrays[1][0][i] != erased) return false;
    return true;
}

int ReviseByRatio(RevisionSet& set, const int* front, const int* back, int target, bool keepOutOfRange,
                  std::FILE* log) {
    if (target <= 0) return 0;
    return ReviseEach(set, front, back, [&](int side, size_t pixel, int colour, int level, WORD code) {
        // The engine leaves 0 in the rows of the pixels it found clean:
        // nothing was measured there, so the code stays (a ratio of 0 would
        // give it the lowest gain).
        if (level == 0) return -1;
        // 523776 x 100 is kGainScale, so a level equal to the target keeps the code. Level 180 for
        // target 200 gives 90 per cent; code 512 then gets gain 46035 and becomes 625.
        const std::int64_t gain = (std::int64_t{level} * 100 / target) * 523776 / (std::int64_t{code} + 512);
        int next = CodeOfGain(gain);
        // Only 1024, the result of the lowest gain, can get here.
        if (next > kCodeMax) {
            if (keepOutOfRange) return -1;
            next = kCodeMax;
        }
        if (next != code) LogRatio(log, side, pixel, colour, code, next);
        return next;
    });
}

int ReviseByDifference(RevisionSet& set, const int* front, const int* back, int coefficient, DifRule rule,
                       std::FILE* log) {
    // Taken once before the loop, so that entries already revised do not shift the scale for later
    // ones.
    const auto largest = rule == DifRule::Normalised ? LargestGains(set) : decltype(LargestGains(set)){};
    return ReviseEach(set, front, back, [&](int side, size_t pixel, int colour, int dif, WORD code) {
        const int next = DifferenceResult(rule, coefficient, dif, code, largest[side][colour]);
        if (next >= 0 && next != code) LogDif(log, side, pixel, colour, dif, code, next);
        return next;
    });
}

std::array<BYTE, 3> RgbMean(std::span<const BYTE> line, int start, int end) {
    const std::int64_t pixels = static_cast<std::int64_t>(line.size() / 3);
    const std::int64_t from = std::max(start, 0);
    const std::int64_t to = std::min<std::int64_t>(end, pixels);
    // An empty or reversed range must leave here, as the means below divide by its length.
    if (from >= to) return {0, 0, 0};
    std::array<std::int64_t, 3> sums{};
    for (std::int64_t i = from; i < to; ++i)
        for (size_t c = 0; c < 3; ++c) sums[c] += line[static_cast<size_t>(3 * i) + c];
    return {static_cast<BYTE>(sums[0] / (to - from)), static_cast<BYTE>(sums[1] / (to - from)),
            static_cast<BYTE>(sums[2] / (to - from))};
}

LogFile OpenReviseLog(const std::string& folder) {
    DebugSettings settings{};
    settings.ReadDebugSettings();
    if (settings.Shipment == 0 || folder.empty()) return nullptr;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + "SHRevice.log";
    // When the open yields null, the LogFile is empty and its closer is not called; LogRatio and
    // LogDif accept the null.
    return LogFile(OpenFileToWrite(path));
}

std::string ReviseLogFolder(std::string& csvPath) {
    // This call may replace the caller's csvPath with the remembered path.
    std::string folder = shading_csv::RememberedCsvFolder(csvPath);
    if (folder.empty()) GetWorkFolder(folder, "ScanLog");
    return folder;
}

}  // namespace shading_gain
