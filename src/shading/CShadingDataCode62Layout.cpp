// The two layouts of the newest families' shading image, both ways. The
// unpack and the pack walk the same item table, so each value goes back
// exactly where it was read from.
#include <algorithm>
#include <array>

#include "shading/CShadingDataCode62.h"
#include "shading/ShadingOverlap.h"
#include "shading/ShadingRuns.h"

namespace {

using C = CShadingDataCode62;
using Layout = C::Layout;

constexpr DWORD kTableBytes = 256;

struct Item {
    int plane;     // 0: the part's 300-dpi plane, 1: its 600-dpi plane
    DWORD offset;  // within the plane
    DWORD values;  // 16-bit values of a run; 0 for a table
};
using Items = std::array<Item, C::kItems>;

// The 58 items of a part in item order, which is also their address order
// within each plane. The pixel runs of codes 84 and 85 are longer than
// their spacing; the other runs are the same in both layouts.
constexpr Items MakeItems(Layout layout, bool lowTables) {
    const bool codes84 = layout == Layout::Codes84to85;
    const DWORD pixels300 = codes84 ? 3672 : 2592;
    const DWORD pixels600 = codes84 ? 7344 : 5184;
    const DWORD further300[6] = {100, 100, 12, 100, 100, 12};
    const DWORD further600[6] = {200, 200, 12, 200, 200, 12};
    const DWORD furtherOffsets600[6] = {0x3F000, 0x3F200, 0x3F400, 0x3F500, 0x3F700, 0x3F900};
    const DWORD tables600 = lowTables ? 0xFC00 : 0x1FC00;

    Items items{};
    size_t n = 0;
    for (DWORD k = 0; k < 12; ++k) items[n++] = {0, 0x1500 * k, pixels300};           // items 1-12
    for (DWORD k = 0; k < 4; ++k) items[n++] = {0, 0xFC00 + kTableBytes * k, 0};      // 13-16
    for (DWORD k = 0; k < 6; ++k) items[n++] = {0, 0x10000 + 0x1500 * k, pixels300};  // 17-22
    for (DWORD k = 0; k < 6; ++k) items[n++] = {0, 0x1F000 + 0x100 * k, further300[k]};  // 23-28
    items[n++] = {0, 0x2FF00, 0};                                                      // 29
    for (DWORD k = 0; k < 6; ++k) items[n++] = {1, 0x2A00 * k, pixels600};            // 30-35
    for (DWORD k = 0; k < 6; ++k) items[n++] = {1, 0x10000 + 0x2A00 * k, pixels600};  // 36-41
    for (DWORD k = 0; k < 4; ++k) items[n++] = {1, tables600 + kTableBytes * k, 0};   // 42-45
    for (DWORD k = 0; k < 6; ++k)                                                      // 46-51
        items[n++] = {1, (k < 3 ? 0x20000 : 0x30000) + 0x2A00 * (k % 3), pixels600};
    for (DWORD k = 0; k < 6; ++k) items[n++] = {1, furtherOffsets600[k], further600[k]};  // 52-57
    items[n++] = {1, 0x4FF00, 0};                                                      // 58
    return items;
}

constexpr Items kItems62 = MakeItems(Layout::Codes62to83, false);
constexpr Items kItems62LowTables = MakeItems(Layout::Codes62to83, true);
constexpr Items kItems84 = MakeItems(Layout::Codes84to85, false);

constexpr DWORD LongestRun(const Items& items) {
    DWORD longest = kTableBytes;
    for (const Item& item : items) longest = std::max(longest, item.values);
    return longest;
}

// Every item lies inside its plane, and inside the image.
constexpr bool ItemsFit(const Items& items, Layout layout) {
    for (const Item& item : items) {
        const DWORD bytes = item.values ? 2 * item.values : kTableBytes;
        const DWORD planeEnd = C::PlaneOffset(layout, item.plane + 1) - C::PlaneOffset(layout, item.plane);
        if (item.offset + bytes > planeEnd) return false;
    }
    return true;
}

const Items& ItemsOf(Layout layout, bool lowTables) {
    if (layout == Layout::Codes84to85) return kItems84;
    return lowTables ? kItems62LowTables : kItems62;
}

}  // namespace

BOOL CShadingDataCode62::Unpack(Layout layout) {
    const Items& items = ItemsOf(layout, LowTables());
    if (!HoldsImage(layout) || !HoldsArrays(LongestRun(items))) return 0;
    for (int part = 0; part < 2; ++part) {
        for (int n = 0; n < kItems; ++n) {
            const Item& item = items[static_cast<size_t>(n)];
            const BYTE* at = m_image.data() + PlaneOffset(layout, 2 * part + item.plane) + item.offset;
            std::vector<WORD>& array = m_arrays[static_cast<size_t>(part * kItems + n)];
            if (item.values)
                shading_runs::SplitBigEndianWords({at, 2 * size_t{item.values}}, {array.data(), item.values});
            else
                shading_runs::SplitBytes({at, kTableBytes}, array);
        }
    }
    return 1;
}

BOOL CShadingDataCode62::UnpackImage() { return Unpack(Layout::Codes62to83); }
BOOL CShadingDataCode62::UnpackImage84() { return Unpack(Layout::Codes84to85); }

BOOL CShadingDataCode62::Pack(Layout layout, bool userPartOnly) {
    const Items& items = ItemsOf(layout, LowTables());
    if (!HoldsImage(layout) || !HoldsArrays(LongestRun(items))) return 0;
    for (int part = userPartOnly ? 1 : 0; part < 2; ++part) {
        // In item order at full length: where a run covers the start of the
        // next item, the next item's values stand.
        for (int n = 0; n < kItems; ++n) {
            const Item& item = items[static_cast<size_t>(n)];
            BYTE* at = m_image.data() + PlaneOffset(layout, 2 * part + item.plane) + item.offset;
            const std::vector<WORD>& array = m_arrays[static_cast<size_t>(part * kItems + n)];
            if (item.values)
                shading_runs::JoinBigEndianWords({array.data(), item.values}, {at, 2 * size_t{item.values}});
            else
                shading_runs::JoinBytes({array.data(), kTableBytes}, {at, kTableBytes});
        }
    }
    return 1;
}

BOOL CShadingDataCode62::PackImage() { return Pack(Layout::Codes62to83, false); }
BOOL CShadingDataCode62::PackImage84() { return Pack(Layout::Codes84to85, false); }

BOOL CShadingDataCode62::PackForRevise() {
    const Layout layout = Layout::Codes62to83;
    if (!HoldsImage(layout) || !HoldsArrays(LongestRun(ItemsOf(layout, LowTables())))) return 0;
    const size_t user = PlaneOffset(layout, 2);
    const size_t userSize = m_pScanner ? m_pScanner->memoryMap[kMapUserSize] : m_image.size() - user;
    std::fill_n(m_image.begin() + static_cast<std::ptrdiff_t>(user), std::min(userSize, m_image.size() - user),
                kFillByte);
    return Pack(layout, true);
}

static_assert(ItemsFit(kItems62, Layout::Codes62to83));
static_assert(ItemsFit(kItems62LowTables, Layout::Codes62to83));
static_assert(ItemsFit(kItems84, Layout::Codes84to85));

std::vector<shading_overlap::Place> CShadingDataCode62::OverlapPlaces84() {
    std::vector<shading_overlap::Place> places;
    places.reserve(kArrayCount);
    for (int part = 0; part < 2; ++part) {
        for (const Item& item : kItems84) {
            const size_t at = PlaneOffset(Layout::Codes84to85, 2 * part + item.plane) + item.offset;
            places.push_back({at, item.values ? item.values : kTableBytes, item.values == 0});
        }
    }
    return places;
}
