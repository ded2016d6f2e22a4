// The planes of both layouts, both ways. The decoders and the packers walk
// the same table of planes, so each entry goes back exactly where it was
// read from.
#include <span>

#include "shading/CShadingDataCode42.h"
#include "shading/ShadingRuns.h"

namespace {

using A = CShadingDataCode42;

constexpr int kNoRun = -1;

// One kind of plane: where the word runs of the red, green, blue and fourth
// places begin (kNoRun for a place the kind has not), how many pixels each
// run holds and where the table lies.
struct PlaneKind {
    int runs[4];
    size_t pixels;
    DWORD table;
};
constexpr PlaneKind kColour600 = {{0x0000, 0x2980, 0x5300, 0x7C80}, A::kPixels600, 0xA600};
constexpr PlaneKind kColour300 = {{0x0000, 0x14C0, 0x2980, 0x3E40}, A::kPixels300, 0x5300};
constexpr PlaneKind kGrey600 = {{0x0000, kNoRun, kNoRun, 0x2980}, A::kPixels600, 0x5300};

struct PlaneOf {
    DWORD plane;
    const PlaneKind* kind;
    int set;
    int side;
};

// Codes 42 and 43: the factory half, then the user half in the same order.
constexpr PlaneOf kPlanes42[] = {
    {0, &kColour600, A::FACTORY_600, A::FRONT},  {1, &kColour600, A::FACTORY_600, A::BACK},
    {2, &kColour300, A::FACTORY_300, A::FRONT},  {3, &kColour300, A::FACTORY_300, A::BACK},
    {4, &kGrey600, A::FACTORY_GREY, A::FRONT},   {5, &kGrey600, A::FACTORY_GREY, A::BACK},
    {6, &kColour600, A::USER_600, A::FRONT},     {7, &kColour600, A::USER_600, A::BACK},
    {8, &kColour300, A::USER_300, A::FRONT},     {9, &kColour300, A::USER_300, A::BACK},
    {10, &kGrey600, A::USER_GREY, A::FRONT},     {11, &kGrey600, A::USER_GREY, A::BACK},
};
constexpr std::span<const PlaneOf> kUserPlanes42 = std::span<const PlaneOf>(kPlanes42).subspan(6);

// Codes 47-53: the first half, then the second half in the same order.
constexpr PlaneOf kPlanes47[] = {
    {0, &kColour600, A::FACTORY_600, A::FRONT}, {1, &kColour600, A::FACTORY_600, A::BACK},
    {2, &kColour300, A::FACTORY_300, A::FRONT}, {3, &kColour300, A::FACTORY_300, A::BACK},
    {4, &kColour600, A::SECOND_600, A::FRONT},  {5, &kColour600, A::SECOND_600, A::BACK},
    {6, &kColour300, A::SECOND_300, A::FRONT},  {7, &kColour300, A::SECOND_300, A::BACK},
};

// Whether the image reaches past every plane and each array the planes
// fill holds its entries.
bool Holds(const A& data, std::span<const PlaneOf> planes) {
    for (const PlaneOf& p : planes) {
        if (data.Image().size() < (p.plane + 1) * A::kPlaneSize) return false;
        for (int slot = 0; slot < 4; ++slot)
            if (p.kind->runs[slot] != kNoRun && data.ArrayOf(p.set, p.side, slot).size() < p.kind->pixels)
                return false;
        if (data.ArrayOf(p.set, p.side, A::TABLE).size() < A::kTableEntries) return false;
    }
    return true;
}

BOOL Decode(A& data, std::span<const PlaneOf> planes) {
    if (!Holds(data, planes)) return 0;
    for (const PlaneOf& p : planes) {
        const BYTE* base = data.Image().data() + p.plane * A::kPlaneSize;
        for (int slot = 0; slot < 4; ++slot)
            if (p.kind->runs[slot] != kNoRun)
                shading_runs::SplitLittleEndianWords({base + p.kind->runs[slot], 2 * p.kind->pixels},
                                                     data.ArrayOf(p.set, p.side, slot));
        shading_runs::SplitBytes({base + p.kind->table, A::kTableEntries}, data.ArrayOf(p.set, p.side, A::TABLE));
    }
    return 1;
}

BOOL Encode(A& data, std::span<const PlaneOf> planes) {
    if (!Holds(data, planes)) return 0;
    for (const PlaneOf& p : planes) {
        BYTE* base = data.Image().data() + p.plane * A::kPlaneSize;
        for (int slot = 0; slot < 4; ++slot)
            if (p.kind->runs[slot] != kNoRun)
                shading_runs::JoinLittleEndianWords(data.ArrayOf(p.set, p.side, slot).first(p.kind->pixels),
                                                    {base + p.kind->runs[slot], 2 * p.kind->pixels});
        shading_runs::JoinBytes(data.ArrayOf(p.set, p.side, A::TABLE).first(A::kTableEntries),
                                {base + p.kind->table, A::kTableEntries});
    }
    return 1;
}

}  // namespace

BOOL CShadingDataCode42::UnpackImage() { return Decode(*this, kPlanes42); }
BOOL CShadingDataCode42::UnpackImage47() { return Decode(*this, kPlanes47); }
BOOL CShadingDataCode42::UnpackForRevise() { return Decode(*this, kUserPlanes42); }
BOOL CShadingDataCode42::PackImage() { return Encode(*this, kPlanes42); }
BOOL CShadingDataCode42::PackImage47() { return Encode(*this, kPlanes47); }
BOOL CShadingDataCode42::PackForRevise() { return Encode(*this, kUserPlanes42); }
