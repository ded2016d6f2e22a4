// Every family's flash shading image, pinned byte for byte: patterned
// arrays are packed and the image's digest compared with the one the
// packers gave when they were first trusted; a patterned image is unpacked
// and the arrays' digest compared likewise. A faster packer or unpacker
// must give the same bytes and values; a digest that changes is a changed
// flash image, which a scanner would carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

#include "device/model/CScannerInfo.h"
#include "device/model/ModelTable.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode54.h"
#include "shading/CShadingDataCode55.h"
#include "shading/CShadingDataCode57.h"
#include "shading/CShadingDataCode62.h"

namespace shading_image_digest_test {
namespace {

// FNV-1a, 64 bits.
class Digest {
public:
    // The XOR comes before the multiply, which is what makes this the 1a variant. The product
    // wraps modulo 2^64 by unsigned arithmetic, so the result is the same on every platform.
    void Add(BYTE b) {
        m_value ^= b;
        m_value *= 0x100000001B3ull;
    }
    // No length is mixed in here, unlike the overload for words: this one digests a whole image as
    // a plain run of bytes.
    void Add(std::span<const BYTE> bytes) {
        for (const BYTE b : bytes) Add(b);
    }
    // The length goes in ahead of the values, so an empty array still changes the digest and
    // values can't slide from one array into the next unnoticed. Low byte first is spelt out by
    // shifts, which keeps the result independent of the host's byte order: a length of 10000
    // (0x2710) adds 0x10, then 0x27. Only the low 16 bits of the length count.
    void Add(std::span<const WORD> values) {
        Add(static_cast<BYTE>(values.size()));
        Add(static_cast<BYTE>(values.size() >> 8));
        for (const WORD v : values) {
            Add(static_cast<BYTE>(v));
            Add(static_cast<BYTE>(v >> 8));
        }
    }
    std::uint64_t Value() const { return m_value; }

private:
    // The standard starting value. It isn't zero, and that leaves 0 free to mean "refused" in the
    // digest functions below.
    std::uint64_t m_value = 0xCBF29CE484222325ull;
};

// Values that reach every branch of the encoders: arrays of only 0 and
// 1023 (erased fields, words of three 1023s), arrays of full 16-bit values
// (bits above the tenth and above the eighth dropped), arrays of 10-bit
// values, and arrays whose stretches alternate between the two kinds.
void FillPatterned(std::span<WORD> values, size_t array, std::uint32_t& x) {
    // The generator's state is the caller's, so each array carries on where the last one stopped.
    // Changing the order or the size of the arrays therefore changes all later values, and with
    // them the expected digests.
    for (size_t i = 0; i < values.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        // The upper half is taken because the low bits of such a generator repeat after very short
        // periods.
        const WORD random = static_cast<WORD>(x >> 16);
        const WORD erased = (x >> 13) & 1 ? WORD{1023} : WORD{0};
        // The array's number picks the kind of values, so four consecutive arrays cover all four
        // kinds.
        switch (array % 4) {
        case 0: values[i] = erased; break;
        case 1: values[i] = random; break;
        case 2: values[i] = random & 0x3FF; break;
        // Stretches are 1296 entries long: 0 to 1295 hold only 0 and 1023, 1296 to 2591 hold full
        // random words, 2592 starts the first kind again.
        default: values[i] = (i / 1296) % 2 ? random : erased; break;
        }
    }
}

// Bytes of every kind, with the words a decoder treats apart sprinkled in:
// FF FF FF 3F and FF FF FF FF.
void FillPatterned(std::span<BYTE> image) {
    // The seed is fixed and local, so images of equal size are filled alike, whichever case runs
    // first.
    std::uint32_t x = 2026;
    for (size_t i = 0; i < image.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        image[i] = static_cast<BYTE>(x >> 24);
    }
    // The bound leaves a last partial word alone. Where both rules hit, the second copy wins: word
    // 5 becomes FF FF FF 3F, word 7 FF FF FF FF, and words 0 and 35, multiples of both, FF FF FF
    // FF.
    for (size_t word = 0; 4 * word + 4 <= image.size(); ++word) {
        if (word % 5 == 0) std::memcpy(&image[4 * word], "\xFF\xFF\xFF\x3F", 4);
        if (word % 7 == 0) std::memcpy(&image[4 * word], "\xFF\xFF\xFF\xFF", 4);
    }
}

// Overloads hide how each class exposes its image. For an exact type match a plain function is
// preferred to the template below.
std::span<BYTE> ImageOf(CShadingData& d) { return d.m_image; }
std::span<BYTE> ImageOf(CShadingDataCode40& d) { return d.Image(); }
std::span<BYTE> ImageOf(CShadingDataCode42& d) { return d.Image(); }
// Takes the remaining classes. They need a member m_image that converts to a span of bytes.
template <class T>
std::span<BYTE> ImageOf(T& d) {
    return d.m_image;
}

// Every array of an object, in a fixed order, then (code 40) its
// parameter blocks.
template <class T>
void ForEachArray(T& d, const std::function<void(size_t, std::span<WORD>)>& f) {
    // The number handed to f also selects the fill pattern, so it has to stay stable for each
    // array.
    for (size_t i = 0; i < T::kArrayCount; ++i) f(i, d.ArrayOf(static_cast<int>(i)));
    // The branch is discarded at compile time for other types, which then need no parameter block
    // members. Blocks are numbered on from the arrays: block 0 gets kArrayCount.
    if constexpr (std::is_same_v<T, CShadingDataCode40>)
        for (size_t b = 0; b < T::kParamBlockCount; ++b) f(T::kArrayCount + b, d.ParamBlockOf(static_cast<int>(b)));
}
// Code 42 addresses its arrays by set, side and slot, so they are flattened to one running number
// here. This overload must stand above the digest templates: their unqualified call finds it by
// ordinary lookup where they are defined, and otherwise the general template would be taken.
void ForEachArray(CShadingDataCode42& d, const std::function<void(size_t, std::span<WORD>)>& f) {
    using C = CShadingDataCode42;
    for (int set = 0; set < C::kSetCount; ++set)
        for (int side = 0; side < 2; ++side)
            for (int slot = 0; slot < C::kSlotsPerSide; ++slot)
                f(static_cast<size_t>(set * C::kSetArrays + side * C::kSlotsPerSide + slot),
                  d.ArrayOf(set, side, slot));
}

// An empty product name is the default, so most cases give only the model code.
struct Scanner {
    BYTE modelCode;
    std::string_view product = {};
};

// The copy is limited to one character less than the field, so a longer name is cut and the last
// byte is left as it was. string_view::copy adds no terminator of its own.
void Describe(CScannerInfo& info, Scanner scanner) {
    info.modelCode = scanner.modelCode;
    scanner.product.copy(info.productName, sizeof info.productName - 1);
}

// Attaches the scanner before allocating, so that the allocator can already consult it. The object
// keeps a raw pointer, so info must outlive it. EXPECT is used because a fatal ASSERT can't return
// from a function with a result.
template <class T>
std::unique_ptr<T> Held(CScannerInfo& info, BOOL (T::*alloc)()) {
    auto d = std::make_unique<T>();
    d->m_pScanner = &info;
    EXPECT_EQ(((*d).*alloc)(), 1);
    return d;
}

// The image's digest after `pack` over patterned arrays (0 when refused).
template <class T>
std::uint64_t PackDigest(Scanner scanner, BOOL (T::*alloc)(), BOOL (T::*pack)()) {
    // Declared before the object that points to it, and so destroyed after it.
    CScannerInfo info;
    Describe(info, scanner);
    auto d = Held(info, alloc);
    // A fresh state for each call keeps the cases independent of one another and of their order.
    std::uint32_t x = 57;
    ForEachArray(*d, [&](size_t i, std::span<WORD> a) { FillPatterned(a, i, x); });
    if (((*d).*pack)() != 1) return 0;
    Digest digest;
    // The whole image is digested, so bytes that pack leaves alone count as well.
    digest.Add(ImageOf(*d));
    return digest.Value();
}

// The arrays' digest after `unpack` of a patterned image (0 when refused).
template <class T>
std::uint64_t UnpackDigest(Scanner scanner, BOOL (T::*alloc)(), BOOL (T::*unpack)()) {
    CScannerInfo info;
    Describe(info, scanner);
    auto d = Held(info, alloc);
    // Filled after the allocation and just before unpacking, so that nothing done by alloc can
    // disturb the pattern.
    FillPatterned(ImageOf(*d));
    if (((*d).*unpack)() != 1) return 0;
    Digest digest;
    // Arrays that unpack doesn't write still count, through their length and the contents they
    // have.
    ForEachArray(*d, [&](size_t, std::span<WORD> a) { digest.Add(a); });
    return digest.Value();
}

// The std::function gives cases over different classes one common type, so a single loop can run
// them.
struct Case {
    const char* name;
    std::function<std::uint64_t()> digest;
    std::uint64_t want;
};

using D = CShadingData;
using D40 = CShadingDataCode40;
using D42 = CShadingDataCode42;
using D54 = CShadingDataCode54;
using D55 = CShadingDataCode55;
using D57 = CShadingDataCode57;
using D62 = CShadingDataCode62;

// A code-40 product that carries the parameter blocks whatever its flash
// says, so that no test here reads a scanner.
std::string_view BlockProduct() { return OemNameListB[0]; }

TEST(ShadingImageDigest, EveryFamilyPacksAndUnpacksTheSameBytes) {
    // The lambdas only run in the loop below, so a failure inside one is reported under its case's
    // name. Pack and unpack are pinned separately from independent patterns; neither case depends
    // on the other direction being right.
    const Case cases[] = {
        {"pack, default packed (code 37)", [] { return PackDigest<D>({37}, &D::AllocBuffers, &D::PackImagePacked10); },
         0x300F73915C02D25Dull},
        {"pack, default words (code 30)", [] { return PackDigest<D>({30}, &D::AllocBuffers, &D::PackImageBE32); },
         0x5390E08344598Bull},
        {"pack, code 40", [] { return PackDigest<D40>({40, BlockProduct()}, &D40::AllocBuffers, &D40::PackImage); },
         0x8884C44FFBDDDC2ull},
        {"pack, code 40 for the revision, with parameter blocks",
         [] { return PackDigest<D40>({40, BlockProduct()}, &D40::AllocBuffers, &D40::PackForRevise); },
         0x2C136321846795F0ull},
        {"pack, code 45", [] { return PackDigest<D40>({45}, &D40::AllocBuffers, &D40::PackImage45); },
         0x52EFBDD054052C0ull},
        {"pack, code 42", [] { return PackDigest<D42>({42}, &D42::AllocBuffers, &D42::PackImage); },
         0x1DD3FFC5B1B485FEull},
        {"pack, code 42 for the revision", [] { return PackDigest<D42>({42}, &D42::AllocBuffers, &D42::PackForRevise); },
         0x518C2141CF8E09A7ull},
        {"pack, code 47", [] { return PackDigest<D42>({47}, &D42::AllocBuffers47, &D42::PackImage47); },
         0xD7A0FBEEB4EB4BBFull},
        {"pack, code 54", [] { return PackDigest<D54>({54}, &D54::AllocBuffers, &D54::PackImage); },
         0xB1F4A290300134A8ull},
        {"pack, code 55", [] { return PackDigest<D55>({55}, &D55::AllocBuffers, &D55::PackImage); },
         0x227E81A0C983CF93ull},
        {"pack, code 57", [] { return PackDigest<D57>({57}, &D57::AllocBuffers, &D57::PackImage); },
         0x22C61A507A6DBFAFull},
        {"pack, code 62", [] { return PackDigest<D62>({62}, &D62::AllocBuffers, &D62::PackImage); },
         0x886FC11BB40C8BC5ull},
        {"pack, code 71 (tables lower)", [] { return PackDigest<D62>({71}, &D62::AllocBuffers, &D62::PackImage); },
         0xF4B87D1797F8AADDull},
        {"pack, code 62 for the revision", [] { return PackDigest<D62>({62}, &D62::AllocBuffers, &D62::PackForRevise); },
         0x48462B9EDC502F59ull},
        {"pack, code 84", [] { return PackDigest<D62>({84}, &D62::AllocBuffers84, &D62::PackImage84); },
         0xDAFCB4350A51FB04ull},
        {"unpack, default packed (code 37)",
         [] { return UnpackDigest<D>({37}, &D::AllocBuffers, &D::UnpackImagePacked10); },
         0x9927778B3ADED6FFull},
        {"unpack, default words (code 30)", [] { return UnpackDigest<D>({30}, &D::AllocBuffers, &D::UnpackImageBE32); },
         0x608FCF2EA14D990Dull},
        {"unpack, default for the revision", [] { return UnpackDigest<D>({30}, &D::AllocBuffers, &D::UnpackForRevise); },
         0xBF0D603D01D405A1ull},
        {"unpack, code 40", [] { return UnpackDigest<D40>({40, BlockProduct()}, &D40::AllocBuffers, &D40::UnpackImage); },
         0x38B78238CC008931ull},
        {"unpack, code 40 for the revision, with parameter blocks",
         [] { return UnpackDigest<D40>({40, BlockProduct()}, &D40::AllocBuffers, &D40::UnpackForRevise); },
         0xED22D292DFC4E2C4ull},
        {"unpack, code 45", [] { return UnpackDigest<D40>({45}, &D40::AllocBuffers, &D40::UnpackImage45); },
         0xDFBEDC160F337849ull},
        {"unpack, code 45 for the revision",
         [] { return UnpackDigest<D40>({45}, &D40::AllocBuffers, &D40::UnpackForRevise45); },
         0x6634CB927CCFDBAull},
        {"unpack, code 42", [] { return UnpackDigest<D42>({42}, &D42::AllocBuffers, &D42::UnpackImage); },
         0x8CE1FE399F8F748Dull},
        {"unpack, code 42 for the revision",
         [] { return UnpackDigest<D42>({42}, &D42::AllocBuffers, &D42::UnpackForRevise); },
         0x9BA653897EC21703ull},
        {"unpack, code 47", [] { return UnpackDigest<D42>({47}, &D42::AllocBuffers47, &D42::UnpackImage47); },
         0xD90A9CCCB73A05FEull},
        {"unpack, code 54", [] { return UnpackDigest<D54>({54}, &D54::AllocBuffers, &D54::UnpackImage); },
         0x199B08F6E57E3A6Dull},
        {"unpack, code 55", [] { return UnpackDigest<D55>({55}, &D55::AllocBuffers, &D55::UnpackImage); },
         0x2E8BA9BCF3DF8E57ull},
        {"unpack, code 57", [] { return UnpackDigest<D57>({57}, &D57::AllocBuffers, &D57::UnpackImage); },
         0x90248AC579B98F03ull},
        {"unpack, code 62", [] { return UnpackDigest<D62>({62}, &D62::AllocBuffers, &D62::UnpackImage); },
         0x3928303748D0AE7Bull},
        {"unpack, code 71 (tables lower)",
         [] { return UnpackDigest<D62>({71}, &D62::AllocBuffers, &D62::UnpackImage); },
         0x5BD78038A25538B6ull},
        {"unpack, code 84", [] { return UnpackDigest<D62>({84}, &D62::AllocBuffers84, &D62::UnpackImage84); },
         0x4E49FE75ED910AE3ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t got = c.digest();
        // A refusal gives 0 and then fails both checks; this one tells it apart from changed
        // bytes.
        EXPECT_NE(got, 0u) << "refused";
        // The actual digest is printed in hex for comparison with the table. Leading zeros aren't
        // printed, so a value may show fewer than 16 digits. As neither check is fatal, one run
        // reports every family that changed.
        EXPECT_EQ(got, c.want) << "0x" << std::hex << got;
    }
}

}  // namespace

}  // namespace shading_image_digest_test
