#include "device/model/ScannerFilters.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "device/model/ModelCodeSet.h"
#include "device/model/ModelTable.h"

namespace {

struct StiRow {
    const char* vendorDescription;
    const char* deviceDescription;
};
struct ScsiRow {
    const char* vendor;
    const char* product;
};

// ---- the maker's own brand ----

constexpr StiRow kMakerSti[] = {{"Morvessan", "TQ"}, {"Morvessan", "Morvessan Document Scanner"}};
// The OEM whose driver the maker's brand also accepts.
constexpr StiRow kBravellSti = {"Bravell", "BV"};

// Older SCSI models report the maker's former vendor identification.
constexpr ScsiRow kMakerRtz[] = {
    {"R.T.Z.", "QV-3093"}, {"R.T.Z.", "QV-3096"}, {"R.T.Z.", "QV-3097"},
    {"R.T.Z.", "QV-3099"}, {"R.T.Z.", "QV-3101"}, {"R.T.Z.", "QV-4340"},
};
constexpr ScsiRow kMakerRtzAll[] = {{"R.T.Z.", "QV-4350"}, {"R.T.Z.", "QV-4220"}};
// The maker's models under its vendor identification; the legacy "TQ "
// identifications are one prefix row, and so are the maker's code-58 rows
// "QV-7800", "QV-7805" and "QV-7808".
constexpr const char* kMakerProducts[] = {
    "QV-3091", "TQ ",     "QV-4120", "QV-4530", "QV-5900", "QV-4630", "QV-4750", "QV-5530",
    "QV-5650", "QV-5750", "QV-5950", "QV-6100", "QV-6800", "QV-6670", "QV-4860", "QV-4990",
    "QV-5110", "QV-4560", "QV-5120", "QV-5220", "QV-3970", "QV-3980", "QV-6140", "QV-6240",
    "QV-6340", "QV-6440", "QV-6540", "QV-6110", "QV-6120", "QV-FB640", "QV-FB650", "QV-6750",
    "QV-6770", "QV-6780", "QV-6790", "QV-7130", "QV-7140", "QV-7160", "QV-7180", "QV-7230",
    "QV-7240", "QV-7260", "QV-7000", "QV-5800", "QV-5810", "QV-7700", "QV-780",  "QV-7810",
    "QV-7900", "QV-7950", "QV-7990", "QV-8150", "QV-8160", "QV-8170", "QV-8180", "QV-8190",
    "QV-8230", "QV-8240", "QV-8250", "QV-8260", "QV-8330", "QV-8340", "QV-8350", "QV-8400",
    "QV-8530", "QV-8540", "QV-8550", "QV-8560", "QV-8630", "QV-8635", "QV-8640", "QV-8650",
    "QV-8660", "QV-8670", "QV-9400", "QV-9500", "QV-9510",
};
static_assert(std::size(kMakerProducts) == 77);
// Served under every brand only.
constexpr const char* kMakerProductsAll[] = {"QV-9520", "QV-9530", "QV-9540", "QV-9550"};
constexpr ScsiRow kBravellScsi = {"BRAVELL", "BV-6"};

// ---- the OEM partners, brand kinds 2-6 ----

constexpr StiRow kBrand2Sti[] = {{"Kestrel", "KT"}};
constexpr ScsiRow kBrand2Scsi[] = {
    {"KESTREL", "KT-5900"}, {"KESTREL", "KT-5650"}, {"KESTREL", "KT-5950"}, {"KESTREL", "KT-6800"},
    {"KESTREL", "KT-6750"}, {"KESTREL", "KT-6770"}, {"KESTREL", "KT-5800"}, {"KESTREL", "KT-5810"},
};
constexpr StiRow kBrand3Sti[] = {{"Rondell", "RN"}, {"Rondell", "Rondell Document Scanner"}};
// The partners' products are those the model table names: a product listed
// here must be one identification knows, or it would be offered and then
// fail to open.
constexpr ScsiRow kBrand3Scsi[] = {
    {"RONDELL", "RN-6770"}, {"RONDELL", "RN-6780"}, {"RONDELL", "RN-8150"}, {"RONDELL", "RN-8160"},
};
constexpr StiRow kBrand4Sti[] = {{"Luquent", "LQ"}};
// The third row only with includeSpecial.
constexpr ScsiRow kBrand4Scsi[] = {{"LUQUENT", "LQ-7700"}, {"LUQUENT", "LQ-7800"}, {"LUQUENT", "LQ-6750"}};
constexpr StiRow kBrand5Sti[] = {{"Maxovia", "MX"}};
constexpr ScsiRow kBrand5Scsi[] = {{"MAXOVIA", "MX-5900"}, {"MAXOVIA", "MX-5950"}, {"MAXOVIA", "MX-6800"}};
constexpr StiRow kBrand6Sti[] = {
    {"Sigmora", "SG-4630"}, {"Sigmora", "SG-4750"}, {"Sigmora", "SG-5650"}, {"Sigmora", "SG-6770"},
    {"Sigmora", "SG-6780"}, {"Sigmora", "SG-6800"}, {"Sigmora", "SG-7800"}, {"Sigmora", "SG-8150"},
    {"Sigmora", "SG-8160"}, {"Sigmora", "SG-8170"},
};
constexpr ScsiRow kBrand6Scsi[] = {
    {"SIGMORA", "SG-4630"}, {"SIGMORA", "SG-6770"}, {"SIGMORA", "SG-6780"}, {"SIGMORA", "SG-8170"},
};

template <size_t N>
void Copy(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

void Add(BrandFilterLists& lists, std::span<const StiRow> rows) {
    for (const StiRow& row : rows) {
        StiFilterRow r{};
        Copy(r.VendorDescription, row.vendorDescription);
        Copy(r.DeviceDescription, row.deviceDescription);
        lists.sti.push_back(r);
    }
}

void Add(BrandFilterLists& lists, std::span<const ScsiRow> rows) {
    for (const ScsiRow& row : rows) {
        InquiryFilterRow r{};
        Copy(r.Vendor, row.vendor);
        Copy(r.Product, row.product);
        lists.scsi.push_back(r);
    }
}

void AddMaker(BrandFilterLists& lists, std::span<const char* const> products) {
    for (const char* product : products) {
        const ScsiRow row{"QORVANTE", product};
        Add(lists, std::span<const ScsiRow>(&row, 1));
    }
}

// ---- classification ----

// The products serviced directly: the model table's rows of these codes,
// and older identifications that no table row names. The second list is
// tried after the option units.
constexpr ModelCodeSet kDirectCodes{{1, 4}, {7, 10}, 13, 18, {20, 23}, {25, 32}, {37, 43}, {45, 68},
                                    71, 72, {74, 79}, 84, 85};
constexpr std::string_view kDirectExtra[] = {"TQ 8430", "TQ 8440", "TQ 8450"};
constexpr ModelCodeSet kSecondDirectCodes{5, 6, 13, {17, 20}, 22, 45, 46};
constexpr std::string_view kSecondDirectExtra[] = {"KT-5530", "KT-5750"};
constexpr ModelCodeSet kOptionUnitCodes{44};
constexpr ModelCodeSet kSpecialCodes{33, 34};

// The first eight characters of a text as one number (missing ones zero).
constexpr uint64_t LeadingBytes(std::string_view text) {
    uint64_t bytes = 0;
    for (size_t i = 0; i < std::min<size_t>(text.size(), 8); ++i)
        bytes |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return bytes;
}

// A list of names compared with a product identification over each name's
// own length: the table's names of a set of codes and the extra names. Each
// name's leading characters and their mask are worked out once, so that a
// name of up to eight characters costs one compare.
class PrefixList {
public:
    PrefixList(const ModelCodeSet& codes, std::span<const std::string_view> extra) {
        for (const ModelTableRow& row : GetModelTable())
            if (codes.Contains(row.modelCode)) Add(row.name);
        for (std::string_view name : extra) Add(name);
    }
    bool Begins(std::string_view productId) const {
        const uint64_t leading = LeadingBytes(productId);
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (((leading ^ m_bytes[i]) & m_masks[i]) != 0) continue;
            // Up to eight characters the compare was the whole test (a
            // shorter identification reads zeros where the name has none).
            if (m_names[i].size() <= 8 || productId.starts_with(m_names[i])) return true;
        }
        return false;
    }

private:
    void Add(std::string_view name) {
        uint64_t mask = 0;
        for (size_t j = 0; j < std::min<size_t>(name.size(), 8); ++j) mask |= uint64_t{0xFF} << (8 * j);
        m_names.push_back(name);
        m_bytes.push_back(LeadingBytes(name));
        m_masks.push_back(mask);
    }
    std::vector<std::string_view> m_names;
    std::vector<uint64_t> m_bytes;
    std::vector<uint64_t> m_masks;
};

// The lists, built from the model table at their first use.
struct ProductLists {
    PrefixList direct{kDirectCodes, kDirectExtra};
    PrefixList optionUnit{kOptionUnitCodes, {}};
    PrefixList secondDirect{kSecondDirectCodes, kSecondDirectExtra};
    PrefixList special{kSpecialCodes, {}};
};

const ProductLists& Lists() {
    static const ProductLists lists;
    return lists;
}

BrandFilterLists BuildBrandFilterLists(int brandKind, int includeSpecial) {
    BrandFilterLists lists;
    switch (brandKind) {
    case 0:
    case 7:
        Add(lists, kMakerSti);
        Add(lists, std::span<const StiRow>(&kBravellSti, 1));
        AddMaker(lists, kMakerProducts);
        Add(lists, kMakerRtz);
        break;
    case 2:
        Add(lists, kBrand2Sti);
        Add(lists, kBrand2Scsi);
        break;
    case 3:
        Add(lists, kBrand3Sti);
        Add(lists, kBrand3Scsi);
        break;
    case 4:
        Add(lists, kBrand4Sti);
        Add(lists, std::span<const ScsiRow>(kBrand4Scsi, includeSpecial ? 3 : 2));
        break;
    case 5:
        Add(lists, kBrand5Sti);
        Add(lists, kBrand5Scsi);
        break;
    case 6:
        Add(lists, kBrand6Sti);
        Add(lists, kBrand6Scsi);
        break;
    default:
        Add(lists, kMakerSti);
        Add(lists, std::span<const StiRow>(&kBravellSti, 1));
        Add(lists, kBrand2Sti);
        Add(lists, kBrand3Sti);
        Add(lists, kBrand4Sti);
        Add(lists, kBrand5Sti);
        Add(lists, kBrand6Sti);
        AddMaker(lists, kMakerProducts);
        AddMaker(lists, kMakerProductsAll);
        Add(lists, kMakerRtz);
        Add(lists, kMakerRtzAll);
        Add(lists, kBrand2Scsi);
        Add(lists, kBrand3Scsi);
        Add(lists, kBrand4Scsi);
        Add(lists, kBrand5Scsi);
        Add(lists, kBrand6Scsi);
        Add(lists, std::span<const ScsiRow>(&kBravellScsi, 1));
        break;
    }
    return lists;
}

// The lists never change while the program runs: each brand kind's lists
// are built once, at their first use, for every later opening.
enum ListSet { kOwn, kBrand2, kBrand3, kBrand4, kBrand4Special, kBrand5, kBrand6, kEvery, kListSets };

ListSet ListSetOf(int brandKind, int includeSpecial) {
    switch (brandKind) {
    case 0:
    case 7: return kOwn;
    case 2: return kBrand2;
    case 3: return kBrand3;
    case 4: return includeSpecial ? kBrand4Special : kBrand4;
    case 5: return kBrand5;
    case 6: return kBrand6;
    default: return kEvery;
    }
}

}  // namespace

const BrandFilterLists& GetBrandFilterLists(int brandKind, int includeSpecial) {
    static const std::array<BrandFilterLists, kListSets> lists = [] {
        std::array<BrandFilterLists, kListSets> built;
        built[kOwn] = BuildBrandFilterLists(0, 0);
        built[kBrand2] = BuildBrandFilterLists(2, 0);
        built[kBrand3] = BuildBrandFilterLists(3, 0);
        built[kBrand4] = BuildBrandFilterLists(4, 0);
        built[kBrand4Special] = BuildBrandFilterLists(4, 1);
        built[kBrand5] = BuildBrandFilterLists(5, 0);
        built[kBrand6] = BuildBrandFilterLists(6, 0);
        built[kEvery] = BuildBrandFilterLists(1, 0);
        for (BrandFilterLists& set : built) {
            for (const StiFilterRow& row : set.sti) set.stiRows.push_back(&row);
            for (const InquiryFilterRow& row : set.scsi) set.scsiRows.push_back(&row);
        }
        return built;
    }();
    return lists[ListSetOf(brandKind, includeSpecial)];
}

ProductClass ClassifyProduct(std::string_view productId) {
    const ProductLists& lists = Lists();
    if (lists.direct.Begins(productId)) return ProductClass::Direct;
    if (lists.optionUnit.Begins(productId)) return ProductClass::OptionUnit;
    if (lists.secondDirect.Begins(productId)) return ProductClass::Direct;
    if (lists.special.Begins(productId)) return ProductClass::Special;
    return ProductClass::Other;
}

bool IsOptionUnitProduct(std::string_view productId) { return Lists().optionUnit.Begins(productId); }
