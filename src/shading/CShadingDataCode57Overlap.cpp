// Where the items of model codes 57-61 lie, for the check of the shared
// bytes of a decoded file: straight from the item table the unpack and the
// pack walk.
#include "shading/CShadingDataCode57.h"
#include "shading/ShadingOverlap.h"

std::vector<shading_overlap::Place> CShadingDataCode57::OverlapPlaces() {
    std::vector<shading_overlap::Place> places;
    places.reserve(kArrayCount);
    for (int index = 0; index < static_cast<int>(kArrayCount); ++index) {
        const Item item = ItemOf(index);
        places.push_back({item.offset, item.table ? kTableEntries : kRunValues, item.table});
    }
    return places;
}
