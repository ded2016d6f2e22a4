// The unpack and the pack of the largest image of each shading encoding,
// against a memcpy of the same number of bytes (the anchor): what decoding
// the flash image into its arrays, and encoding it back, costs over merely
// moving its bytes. Each object holds arrays of varied values packed once
// into its image before the timing. The program prints one line per
// encoding after the table; the target is each within 3x of the memcpy.
// An encoding whose image holds words of three 10-bit fields is also timed
// against its floor, one pass over those words alone; where that floor is
// itself above 3x the memcpy, the target is within 1.5x of the floor. The
// last line says whether every target was met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode54.h"
#include "shading/CShadingDataCode55.h"
#include "shading/CShadingDataCode57.h"
#include "shading/CShadingDataCode62.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kRepetitions = 5;
constexpr double kTarget = 3.0;
constexpr double kFloorTarget = 1.5;

// One shading object with its buffers held, seen through what the timing
// needs.
class Subject {
public:
    virtual ~Subject() = default;
    virtual bool Held() const = 0;
    virtual bool Unpack() = 0;
    virtual bool Pack() = 0;
    virtual size_t ArrayCount() const = 0;
    virtual std::span<WORD> Array(size_t index) = 0;
};

template <class T>
class Adapter final : public Subject {
public:
    using Op = BOOL (T::*)();
    using ArrayAt = std::span<WORD> (*)(T&, size_t);

    Adapter(BYTE modelCode, Op alloc, Op unpack, Op pack, size_t arrays, ArrayAt arrayAt)
        : m_object(std::make_unique<T>()), m_unpack(unpack), m_pack(pack), m_arrays(arrays), m_arrayAt(arrayAt) {
        m_info.modelCode = modelCode;
        m_object->m_pScanner = &m_info;
        m_held = ((*m_object).*alloc)() == 1;
    }
    ~Adapter() override { m_object->FreeBuffers(); }

    bool Held() const override { return m_held; }
    bool Unpack() override { return ((*m_object).*m_unpack)() == 1; }
    bool Pack() override { return ((*m_object).*m_pack)() == 1; }
    size_t ArrayCount() const override { return m_arrays; }
    std::span<WORD> Array(size_t index) override { return m_arrayAt(*m_object, index); }

private:
    CScannerInfo m_info;
    std::unique_ptr<T> m_object;
    Op m_unpack;
    Op m_pack;
    size_t m_arrays;
    ArrayAt m_arrayAt;
    bool m_held = false;
};

template <class T>
std::span<WORD> ByIndex(T& object, size_t index) {
    return object.ArrayOf(static_cast<int>(index));
}

std::span<WORD> Code42Array(CShadingDataCode42& object, size_t index) {
    const int i = static_cast<int>(index);
    constexpr int perSet = CShadingDataCode42::kSetArrays;
    constexpr int perSide = CShadingDataCode42::kSlotsPerSide;
    return object.ArrayOf(i / perSet, i % perSet / perSide, i % perSide);
}

struct Encoding {
    const char* name;
    size_t imageBytes;
    std::function<std::unique_ptr<Subject>()> make;
    size_t fieldBytes = 0;  // the image's bytes in words of three 10-bit fields: its floor's work
};

template <class T>
std::function<std::unique_ptr<Subject>()> Maker(BYTE code, typename Adapter<T>::Op alloc,
                                                typename Adapter<T>::Op unpack, typename Adapter<T>::Op pack,
                                                size_t arrays, typename Adapter<T>::ArrayAt arrayAt = &ByIndex<T>) {
    return [=] { return std::make_unique<Adapter<T>>(code, alloc, unpack, pack, arrays, arrayAt); };
}

using D = CShadingData;
using D40 = CShadingDataCode40;
using D42 = CShadingDataCode42;
using D54 = CShadingDataCode54;
using D55 = CShadingDataCode55;
using D57 = CShadingDataCode57;
using D62 = CShadingDataCode62;

// The largest layout of each encoding.
const std::vector<Encoding>& Encodings() {
    static const std::vector<Encoding> encodings = {
        {"default words (code 30)", D::kImageSize,
         Maker<D>(30, &D::AllocBuffers, &D::UnpackImageBE32, &D::PackImageBE32, D::kArrayCount),
         4 * 6 * 2496 * 4},  // four planes of six runs of 2,496 words
        {"default packed (code 37)", D::kImageSize,
         Maker<D>(37, &D::AllocBuffers, &D::UnpackImagePacked10, &D::PackImagePacked10, D::kArrayCount),
         2 * 24576 * 4},  // two halves of 24,576 words
        {"bit fields (code 45)", D40::kImageSize45,
         Maker<D40>(45, &D40::AllocBuffers, &D40::UnpackImage45, &D40::PackImage45, D40::kArrayCount),
         8 * 4 * (5184 + 10368)},  // eight sides of each resolution, four lines of 3,888 or 7,776 values
        {"words (code 42)", D42::kImageSize,
         Maker<D42>(42, &D42::AllocBuffers, &D42::UnpackImage, &D42::PackImage,
                    D42::kSetCount * D42::kSetArrays, &Code42Array)},
        {"code 54", D54::kImageSize,
         Maker<D54>(54, &D54::AllocBuffers, &D54::UnpackImage, &D54::PackImage, D54::kArrayCount),
         2 * (20 * 1728 + 24 * 3456)},  // two runs a slot: 20 slots of 2,592 values, 24 of 5,184
        {"code 55", D55::kImageSize,
         Maker<D55>(55, &D55::AllocBuffers, &D55::UnpackImage, &D55::PackImage, D55::kArrayCount)},
        {"big-endian runs (code 57)", D57::kImageSize,
         Maker<D57>(57, &D57::AllocBuffers, &D57::UnpackImage, &D57::PackImage, D57::kArrayCount)},
        {"items (code 62)", D62::kImageSize,
         Maker<D62>(62, &D62::AllocBuffers, &D62::UnpackImage, &D62::PackImage, D62::kArrayCount)},
        {"items (code 84)", D62::kImageSize84,
         Maker<D62>(84, &D62::AllocBuffers84, &D62::UnpackImage84, &D62::PackImage84, D62::kArrayCount)},
    };
    return encodings;
}

// Arrays of varied values packed into the image, so that no run is erased
// or left as it was; then unpacked, so that the arrays hold what the image
// carries. Checks that a second pack and unpack give the same arrays.
bool Prepare(Subject& subject) {
    if (!subject.Held()) return false;
    std::uint32_t x = 12345;
    for (size_t a = 0; a < subject.ArrayCount(); ++a) {
        for (WORD& value : subject.Array(a)) {
            x = x * 1664525u + 1013904223u;
            value = static_cast<WORD>(x >> 16);
        }
    }
    if (!subject.Pack() || !subject.Unpack()) return false;
    std::vector<std::vector<WORD>> first;
    for (size_t a = 0; a < subject.ArrayCount(); ++a) first.emplace_back(subject.Array(a).begin(), subject.Array(a).end());
    if (!subject.Pack() || !subject.Unpack()) return false;
    for (size_t a = 0; a < subject.ArrayCount(); ++a) {
        const auto array = subject.Array(a);
        if (!std::equal(array.begin(), array.end(), first[a].begin(), first[a].end())) return false;
    }
    return true;
}

void Run(benchmark::State& state, const Encoding& encoding, bool pack) {
    const auto subject = encoding.make();
    if (!Prepare(*subject)) return state.SkipWithError("the object does not unpack and pack its own image");
    for (auto _ : state) {
        if (!(pack ? subject->Pack() : subject->Unpack())) return state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoding.imageBytes));
}

void Copy(benchmark::State& state, size_t bytes) {
    std::vector<BYTE> from(bytes, 0x5A);
    std::vector<BYTE> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The floor, a second anchor for the layouts of 10-bit fields: every word
// of the field bytes read once and its three fields written once, to three
// arrays in order (and the other way for the pack), eight words at a time
// through blocks on the stack so that the compiler vectorises the pass.
// The layouts that reorder their fields or swap their bytes cannot do less.
constexpr size_t kBlock = 8;
void SplitWords(const BYTE* image, size_t words, WORD* first, WORD* second, WORD* third) {
    for (size_t n = 0; n + kBlock <= words; n += kBlock) {
        std::uint32_t block[kBlock];
        std::memcpy(block, image + 4 * n, sizeof block);
        WORD a[kBlock], b[kBlock], c[kBlock];
        for (size_t k = 0; k < kBlock; ++k) {
            a[k] = static_cast<WORD>(block[k] & 0x3FF);
            b[k] = static_cast<WORD>((block[k] >> 10) & 0x3FF);
            c[k] = static_cast<WORD>((block[k] >> 20) & 0x3FF);
        }
        std::memcpy(first + n, a, sizeof a);
        std::memcpy(second + n, b, sizeof b);
        std::memcpy(third + n, c, sizeof c);
    }
}
void JoinWords(const WORD* first, const WORD* second, const WORD* third, size_t words, BYTE* image) {
    for (size_t n = 0; n + kBlock <= words; n += kBlock) {
        WORD a[kBlock], b[kBlock], c[kBlock];
        std::memcpy(a, first + n, sizeof a);
        std::memcpy(b, second + n, sizeof b);
        std::memcpy(c, third + n, sizeof c);
        std::uint32_t block[kBlock];
        for (size_t k = 0; k < kBlock; ++k)
            block[k] = (a[k] & 0x3FFu) | ((b[k] & 0x3FFu) << 10) | ((c[k] & 0x3FFu) << 20);
        std::memcpy(image + 4 * n, block, sizeof block);
    }
}

void Floor(benchmark::State& state, size_t bytes, bool pack) {
    const size_t words = bytes / 4;
    std::vector<BYTE> image(bytes, 0x5A);
    std::vector<WORD> fields(3 * words, 0x2A5);
    WORD* first = fields.data();
    WORD* second = first + words;
    WORD* third = second + words;
    for (auto _ : state) {
        if (pack)
            JoinWords(first, second, third, words, image.data());
        else
            SplitWords(image.data(), words, first, second, third);
        benchmark::DoNotOptimize(image.data());
        benchmark::DoNotOptimize(fields.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

std::string Name(const char* what, const Encoding& encoding) { return std::string(what) + " " + encoding.name; }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Encoding& e : Encodings()) {
        for (const char* what : {"Unpack", "Pack"}) {
            const bool pack = std::strcmp(what, "Pack") == 0;
            benchmark::RegisterBenchmark(Name(what, e).c_str(), [&e, pack](benchmark::State& s) { Run(s, e, pack); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2)
                ->Repetitions(kRepetitions);
        }
        benchmark::RegisterBenchmark(Name("Memcpy", e).c_str(), [&e](benchmark::State& s) { Copy(s, e.imageBytes); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2)
            ->Repetitions(kRepetitions);
        if (e.fieldBytes == 0) continue;
        for (const char* what : {"Floor unpack", "Floor pack"}) {
            const bool pack = std::strcmp(what, "Floor pack") == 0;
            benchmark::RegisterBenchmark(Name(what, e).c_str(),
                                         [&e, pack](benchmark::State& s) { Floor(s, e.fieldBytes, pack); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2)
                ->Repetitions(kRepetitions);
        }
    }
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    int measured = 0, missed = 0;
    for (const Encoding& e : Encodings()) {
        const std::string unpack = Name("Unpack", e), pack = Name("Pack", e), copy = Name("Memcpy", e);
        if (!reporter.Has(unpack, pack) || !reporter.Has(copy)) continue;
        const double u = reporter.Fastest(unpack) * 1e3, p = reporter.Fastest(pack) * 1e3,
                     c = reporter.Fastest(copy) * 1e3;
        std::printf("%-26s %7zu bytes: unpack %7.3f ms, pack %7.3f ms, memcpy %7.3f ms; ratios %5.2f, %5.2f "
                    "(target <= %.0f)\n",
                    e.name, e.imageBytes, u, p, c, u / c, p / c, kTarget);
        const std::string floorUnpack = Name("Floor unpack", e), floorPack = Name("Floor pack", e);
        const bool hasFloor = e.fieldBytes != 0 && reporter.Has(floorUnpack, floorPack);
        const double fu = hasFloor ? reporter.Fastest(floorUnpack) * 1e3 : 0,
                     fp = hasFloor ? reporter.Fastest(floorPack) * 1e3 : 0;
        if (hasFloor)
            std::printf("%-26s %7zu field bytes, floor: unpack %7.3f ms, pack %7.3f ms; ratios %5.2f, %5.2f; "
                        "to the floor %5.2f, %5.2f\n",
                        "", e.fieldBytes, fu, fp, fu / c, fp / c, u / fu, p / fp);
        // Within 3x the memcpy; or, where one pass over the field words
        // alone already takes more than that, within 1.5x of that pass.
        const auto verdict = [&](const char* what, double t, double floor) {
            ++measured;
            if (t <= kTarget * c) return std::printf("  %s: met, %.2fx the memcpy\n", what, t / c);
            if (floor > kTarget * c && t <= kFloorTarget * floor)
                return std::printf("  %s: met against the floor: %.2fx the floor (target <= %.1f), which is itself "
                                   "%.2fx the memcpy, above %.0fx: no layout of these words can come within %.0fx\n",
                                   what, t / floor, kFloorTarget, floor / c, kTarget, kTarget);
            ++missed;
            if (!hasFloor) return std::printf("  %s: MISSED, %.2fx the memcpy\n", what, t / c);
            return std::printf("  %s: MISSED, %.2fx the memcpy and %.2fx the floor, which is %.2fx the memcpy\n", what,
                               t / c, t / floor, floor / c);
        };
        verdict("unpack", u, fu);
        verdict("pack", p, fp);
    }
    if (missed == 0)
        std::printf("every target met (%d of %d)\n", measured, measured);
    else
        std::printf("%d of %d targets MISSED\n", missed, measured);
    benchmark::Shutdown();
    return 0;
}
