// The unpack and the pack of the largest image of each shading encoding,
// against a memcpy of the same number of bytes (the anchor): what decoding
// the flash image into its arrays, and encoding it back, costs over merely
// moving its bytes. Each object holds arrays of varied values packed once
// into its image before the timing. The program prints one line per
// encoding after the table; the target is each within 3x of the memcpy.
// An encoding that cannot reach it is also timed against its floor, and
// the program prints that beside it.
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
    bool floor = false;  // also time the floor: the layout cannot come within the target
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
         Maker<D>(30, &D::AllocBuffers, &D::UnpackImageBE32, &D::PackImageBE32, D::kArrayCount), true},
        {"default packed (code 37)", D::kImageSize,
         Maker<D>(37, &D::AllocBuffers, &D::UnpackImagePacked10, &D::PackImagePacked10, D::kArrayCount)},
        {"bit fields (code 45)", D40::kImageSize45,
         Maker<D40>(45, &D40::AllocBuffers, &D40::UnpackImage45, &D40::PackImage45, D40::kArrayCount)},
        {"words (code 42)", D42::kImageSize,
         Maker<D42>(42, &D42::AllocBuffers, &D42::UnpackImage, &D42::PackImage,
                    D42::kSetCount * D42::kSetArrays, &Code42Array)},
        {"code 54", D54::kImageSize,
         Maker<D54>(54, &D54::AllocBuffers, &D54::UnpackImage, &D54::PackImage, D54::kArrayCount)},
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

// The floor, a second anchor for a layout the target is out of reach of:
// every 32-bit word of the image read once and its three 10-bit fields
// written once, to three arrays in order (and the other way for the pack).
// The layouts that reorder their fields or swap their bytes cannot do less.
void SplitWords(const BYTE* image, size_t words, WORD* first, WORD* second, WORD* third) {
    for (size_t n = 0; n < words; ++n) {
        std::uint32_t word;
        std::memcpy(&word, image + 4 * n, 4);
        first[n] = static_cast<WORD>(word & 0x3FF);
        second[n] = static_cast<WORD>((word >> 10) & 0x3FF);
        third[n] = static_cast<WORD>((word >> 20) & 0x3FF);
    }
}
void JoinWords(const WORD* first, const WORD* second, const WORD* third, size_t words, BYTE* image) {
    for (size_t n = 0; n < words; ++n) {
        const std::uint32_t word = (first[n] & 0x3FFu) | ((second[n] & 0x3FFu) << 10) | ((third[n] & 0x3FFu) << 20);
        std::memcpy(image + 4 * n, &word, 4);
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
        if (!e.floor) continue;
        for (const char* what : {"Floor unpack", "Floor pack"}) {
            const bool pack = std::strcmp(what, "Floor pack") == 0;
            benchmark::RegisterBenchmark(Name(what, e).c_str(),
                                         [&e, pack](benchmark::State& s) { Floor(s, e.imageBytes, pack); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2)
                ->Repetitions(kRepetitions);
        }
    }
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Encoding& e : Encodings()) {
        const std::string unpack = Name("Unpack", e), pack = Name("Pack", e), copy = Name("Memcpy", e);
        if (!reporter.Has(unpack, pack) || !reporter.Has(copy)) continue;
        const double u = reporter.Fastest(unpack) * 1e3, p = reporter.Fastest(pack) * 1e3,
                     c = reporter.Fastest(copy) * 1e3;
        std::printf("%-26s %7zu bytes: unpack %7.3f ms, pack %7.3f ms, memcpy %7.3f ms; ratios %5.2f, %5.2f "
                    "(target <= %.0f)\n",
                    e.name, e.imageBytes, u, p, c, u / c, p / c, kTarget);
        const std::string floorUnpack = Name("Floor unpack", e), floorPack = Name("Floor pack", e);
        if (!e.floor || !reporter.Has(floorUnpack, floorPack)) continue;
        const double fu = reporter.Fastest(floorUnpack) * 1e3, fp = reporter.Fastest(floorPack) * 1e3;
        std::printf("%-26s %7s        floor: unpack %7.3f ms, pack %7.3f ms; ratios %5.2f, %5.2f; "
                    "to the floor %5.2f, %5.2f\n",
                    "", "", fu, fp, fu / c, fp / c, u / fu, p / fp);
    }
    benchmark::Shutdown();
    return 0;
}
