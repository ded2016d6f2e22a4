#include "device/model/ModelTable.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr RowBrand kOem = RowBrand::Oem;

// Lookup order matters: the first row whose name begins the product
// identification wins. "QV-4560C" and "QV-5120C" stand before "QV-4560" and
// "QV-5120", the monochrome models they share their start with. The rows
// carrying the maker's "QV-" names are the maker's own brand; the others are
// the OEM partners'. Code 58 has its first maker row, three further maker
// rows (each sold to one destination only) and its OEM row, in this order.
// Codes 21, 23, 40, 41, 45, 57 and 58 have OEM rows the maintenance dialogs
// tell apart (code 45 two: one on list A, one on the simulation list).
constexpr ModelTableRow kModelTable[] = {
    {"QV-3091", 1}, {"QV-3093", 2}, {"QV-3096", 3}, {"QV-3097", 4}, {"QV-4120", 5}, {"QV-4220", 6},
    {"QV-3099", 7}, {"QV-4340", 8}, {"QV-3101", 9}, {"QV-4350", 10}, {"QV-4530", 12}, {"QV-5900", 13},
    {"KT-5900", 13, kOem}, {"MX-5900", 13, kOem}, {"QV-4630", 14}, {"SG-4630", 14, kOem}, {"QV-4750", 16},
    {"QV-5530", 17}, {"QV-5650", 18}, {"KT-5650", 18, kOem}, {"QV-5750", 19}, {"QV-5950", 20},
    {"KT-5950", 20, kOem}, {"MX-5950", 20, kOem}, {"QV-6100", 21}, {"BV-6100", 21, kOem}, {"QV-6800", 22},
    {"KT-6800", 22, kOem}, {"MX-6800", 22, kOem}, {"QV-6670", 23}, {"BV-6670", 23, kOem}, {"QV-4860", 25},
    {"QV-4990", 26}, {"QV-5110", 27}, {"QV-4560C", 28},
    {"QV-5120C", 29}, {"QV-4560", 30}, {"QV-5120", 31}, {"QV-5220", 32}, {"QV-3970", 33}, {"QV-3980", 34},
    {"QV-6140", 37}, {"QV-6240", 38}, {"QV-6340", 39}, {"QV-6440", 40}, {"BV-6440", 40, kOem}, {"QV-6540", 41},
    {"BV-6540", 41, kOem}, {"QV-6110", 42}, {"QV-6120", 43}, {"QV-FB640", 44}, {"QV-FB650", 44},
    {"QV-6750", 45}, {"KT-6750", 45, kOem}, {"LQ-6750", 45, kOem}, {"QV-6770", 46}, {"QV-6780", 46},
    {"QV-6790", 46}, {"KT-6770", 46, kOem}, {"RN-6770", 46, kOem}, {"RN-6780", 46, kOem}, {"SG-6770", 46, kOem},
    {"SG-6780", 46, kOem}, {"QV-7130", 47}, {"QV-7140", 48}, {"QV-7160", 49}, {"QV-7180", 50}, {"QV-7230", 51},
    {"QV-7240", 52}, {"QV-7260", 53}, {"QV-7000", 54}, {"QV-5800", 55}, {"KT-5800", 55, kOem}, {"QV-5810", 56},
    {"KT-5810", 56, kOem}, {"QV-7700", 57}, {"LQ-7700", 57, kOem}, {"QV-7800", 58}, {"QV-7805", 58},
    {"QV-7808", 58}, {"QV-7810", 58}, {"LQ-7800", 58, kOem}, {"QV-7900", 59}, {"QV-7950", 60}, {"QV-7990", 61},
    {"QV-8150", 62}, {"RN-8150", 62, kOem}, {"QV-8160", 63}, {"RN-8160", 63, kOem}, {"QV-8170", 64},
    {"SG-8170", 64, kOem}, {"QV-8180", 65}, {"QV-8190", 66}, {"QV-8230", 67}, {"QV-8240", 68}, {"QV-8250", 69},
    {"QV-8260", 70}, {"QV-8330", 71}, {"QV-8340", 72}, {"QV-8350", 73}, {"QV-8400", 74}, {"QV-8530", 75},
    {"QV-8540", 76}, {"QV-8550", 77}, {"QV-8560", 78}, {"QV-8630", 79}, {"QV-8635", 79}, {"QV-8640", 80},
    {"QV-8650", 81}, {"QV-8660", 82}, {"QV-8670", 83}, {"QV-9400", 84}, {"QV-9500", 85}, {"QV-9510", 85},
    {"QV-9520", 85}, {"QV-9530", 85}, {"QV-9540", 85}, {"QV-9550", 85},
};
// Every product identification knows, the OEM rows of codes 21 and 23
// (shipped with a typed serial number) among them.
static_assert(std::size(kModelTable) == 118);
static_assert(
    [] {
        int maker = 0;
        int oem = 0;
        for (const ModelTableRow& row : kModelTable) {
            if (row.modelCode != 58) continue;
            if (row.brand == RowBrand::Oem) ++oem;
            else if (oem == 0) ++maker;
            else return false;
        }
        return maker == 4 && oem == 1;
    }(),
    "code 58: four maker rows, then its OEM row");

constexpr ProductIdPair kProductIdNormalisation[] = {
    {"TQ 8250         ", "QV-8250"}, {"TQ 8260         ", "QV-8260"},
    {"TQ 8350         ", "QV-8350"}, {"TQ 8630         ", "QV-8630"},
    {"TQ 8635         ", "QV-8635"}, {"TQ 8640         ", "QV-8640"},
    {"TQ 8650         ", "QV-8650"}, {"TQ 8660         ", "QV-8660"},
    {"TQ 8670         ", "QV-8670"}, {"TQ 9510         ", "QV-9510"},
    {"TQ 9520         ", "QV-9520"}, {"TQ 9530         ", "QV-9530"},
    {"TQ 9540         ", "QV-9540"}, {"TQ 9550         ", "QV-9550"},
};
static_assert(std::size(kProductIdNormalisation) == 14);

// The first eight characters of a text as one number (missing ones zero) and
// the mask of the characters a row name has there: identification tries the
// rows in order, so each row is first tested with one compare instead of a
// character loop, and only a row that passes is compared in full.
struct RowKey {
    uint64_t bytes;
    uint64_t mask;
};

constexpr uint64_t LeadingBytes(std::string_view text) {
    uint64_t bytes = 0;
    for (size_t i = 0; i < std::min<size_t>(text.size(), 8); ++i)
        bytes |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return bytes;
}

constexpr auto kRowKeys = [] {
    std::array<RowKey, std::size(kModelTable)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string_view name = kModelTable[i].name;
        keys[i].bytes = LeadingBytes(name);
        for (size_t j = 0; j < std::min<size_t>(name.size(), 8); ++j)
            keys[i].mask |= uint64_t{0xFF} << (8 * j);
    }
    return keys;
}();

}  // namespace

const std::array<std::string_view, 3> OemNameListA = {"LQ-7700", "LQ-7800", "LQ-6750"};
const std::array<std::string_view, 2> OemNameListB = {"BV-6540", "BV-6440"};
const std::array<std::string_view, 16> SimulationOemNameList = {
    "KT-5900", "KT-5650", "KT-5950", "KT-6800", "KT-6750", "KT-6770", "KT-5800", "KT-5810",
    "MX-5900", "MX-5950", "MX-6800",
    "LQ-7700", "LQ-7800", "LQ-6750",
    "BV-6540", "BV-6440",
};

std::span<const ModelTableRow> GetModelTable() { return kModelTable; }

std::span<const ProductIdPair> GetProductIdNormalisation() { return kProductIdNormalisation; }

bool IsOnNameList(std::string_view productName, std::span<const std::string_view> list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view name) {
        return productName.starts_with(name);
    });
}

std::string NormalizeProductId(std::string_view source) {
    std::string id(source.substr(0, std::min(source.find('\0'), PRODUCT_ID_LEN)));
    if (!id.starts_with("TQ ")) return id;
    for (const ProductIdPair& pair : kProductIdNormalisation) {
        if (id.starts_with(pair.productId)) {
            id.replace(0, pair.name.size(), pair.name);
            break;
        }
    }
    return id;
}

std::string_view InquiryProductId(const BYTE* inquiry) {
    std::string_view bytes(reinterpret_cast<const char*>(inquiry) + 16, PRODUCT_ID_LEN);
    return bytes.substr(0, bytes.find('\0'));
}

const ModelTableRow* FindModelRow(std::string_view productName) {
    const uint64_t leading = LeadingBytes(productName);
    for (size_t i = 0; i < kRowKeys.size(); ++i) {
        if (((leading ^ kRowKeys[i].bytes) & kRowKeys[i].mask) != 0) continue;
        if (productName.starts_with(kModelTable[i].name)) return &kModelTable[i];
    }
    return nullptr;
}

int BrandRank(const ModelTableRow& row) {
    int rank = 0;
    for (const ModelTableRow& other : kModelTable) {
        if (other.modelCode != row.modelCode || other.brand != row.brand) continue;
        ++rank;
        if (&other == &row) return rank;
    }
    return 0;
}

BYTE FindModelCodeForProductId(std::string_view productId) {
    const ModelTableRow* row = FindModelRow(NormalizeProductId(productId));
    return row ? row->modelCode : 0;
}

std::string_view GetModelName(BYTE modelCode) {
    for (const ModelTableRow& row : kModelTable) {
        if (row.modelCode == modelCode) return row.name;
    }
    return {};
}
