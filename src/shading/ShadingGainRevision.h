#pragma once
// What the shading objects' gain revisions share: gain codes to gains and
// back, the three ways a measured row changes a gain, and the revision log
// "SHRevice.log". Each family names its arrays and its rules; the loops over
// sides, pixels and colours live here once.
//
// Measured rows are three signed 32-bit integers per pixel (red, green,
// blue); a missing list (null) leaves its side as it is. Every product is
// taken in 64 bits: a level times 100 times 523776, or a coefficient times
// a difference times 65535, does not fit in 32.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/WinTypes.h"

namespace shading_gain {

// 10-bit gain codes: gain (hundredths) = 52377600 / (code + 512).
constexpr std::int64_t kGainScale = 52377600;
constexpr std::int64_t kGainMin = 34100;
constexpr std::int64_t kGainMax = 102300;
constexpr int kCodeMax = 1023;
// 16-bit gain values (codes 42, 43): gain = (134215680 / value) x 10.
constexpr std::int64_t kGain42Scale = 1342156800;
constexpr std::int64_t kGain42Min = 20480;
constexpr std::int64_t kGain42Max = 655350;
constexpr WORD kErased42 = 0xFFFF;

std::int64_t GainOfCode(int code);
// The code of a gain limited to kGainMin..kGainMax: 0 to 1024 (the lowest
// gain gives 1024, one past the largest code).
int CodeOfGain(std::int64_t gain);
std::int64_t GainOfValue42(int value);  // a value of 0 counts as 1
int ValueOfGain42(std::int64_t gain);   // limited first: 2048 to 65535

// How a difference row changes a gain.
enum class DifRule {
    Rounded,     // default family: d = (c x Dif x 1023 + 128) / 255, new code limited to 0..1023
    Normalised,  // codes 40, 62: d = c x Dif x 1023 / 255, scaled by gain / largest gain of the array,
                 // a new code outside 0..1023 leaves the old one
    Values16,    // codes 42, 43: d = (c / 10) x Dif x 65535 / 255 on 16-bit values
};

// The arrays one revision changes: [side][colour], front then back; a set
// of one colour (the code-42 grey set) uses colour 0 only. Every array
// holds at least `count` entries.
struct RevisionSet {
    std::array<std::array<std::span<WORD>, 3>, 2> arrays{};
    int colours = 3;
    size_t count = 0;
};

// Whether every pixel below count has `erased` in both the front and the
// back first-colour array: nothing was ever measured into this set.
bool IsErasedSet(const RevisionSet& set, WORD erased);

// The level-ratio revision: gain = (level x 100 / target) x 523776 /
// (code + 512), limited, back to a code. `keepOutOfRange`: a code outside
// 0..1023 leaves the old one (codes 40, 41); else it is limited (default).
// A level of 0 (a pixel the engine found clean) leaves the code. The number
// of codes changed; target must be above 0.
int ReviseByRatio(RevisionSet& set, const int* front, const int* back, int target, bool keepOutOfRange,
                  std::FILE* log);
// The difference revision by `rule`; the number of codes (values) changed.
int ReviseByDifference(RevisionSet& set, const int* front, const int* back, int coefficient, DifRule rule,
                       std::FILE* log);

// Colour means of pixels [start, end) of a line of red, green, blue bytes,
// truncated; the range is cut to the line; all 0 when it is empty.
std::array<BYTE, 3> RgbMean(std::span<const BYTE> line, int start, int end);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// "SHRevice.log" created anew in `folder` when [Debug] Shipment of
// Dorvik.ini is not 0; null when it is 0, the folder is empty or the file
// cannot be created (the revision goes on without it).
LogFile OpenReviseLog(const std::string& folder);
// The log's folder for the families without one of their own: the folder
// of the remembered CSV file when it exists, else the ScanLog work folder.
std::string ReviseLogFolder(std::string& csvPath);

}  // namespace shading_gain
