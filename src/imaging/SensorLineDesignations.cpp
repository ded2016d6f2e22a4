/*
 * Holds the fixed tables behind the text that follows "MODEL:" in a sensor-line file, and the
 * lookups that both the writer and the loader run over them. The writer goes from a model code to
 * its entry, from there to a stem chosen by product identification, and falls back on a test
 * designation when the code has no entry. The loader goes the other way, comparing a designation
 * with the test texts, the older texts and then each model's base and variants. The tables are
 * constant, and variant names are read from the model table at each call.
 */
#include "imaging/SensorLineDesignations.h"

#include <algorithm>
#include <array>

#include "device/model/ModelTable.h"

namespace {

// Whether the code's later model-table rows are written with designations
// of their own.
constexpr bool kRowVariants = true;

// Fixed-pixel models: the plain stem over the focus count, " IMG_OUT" over
// the image-output count.
constexpr SensorLineModel Fixed(int code, std::string_view base, int stemPixels, int columns,
                                int imageOutPixels = 0, bool rowVariants = false) {
    // The zero for resolutionPixels sends the writer down its pixel-count branch and keeps the
    // loader from trying the dpi suffixes. For code 17, 5262 pixels give "QV-5530", 5616 give
    // "QV-5530 IMG_OUT", and 5000 give a test designation.
    return {code, base, rowVariants, stemPixels, imageOutPixels, 0, columns, false, false};
}
// Models with a resolution choice, in three columns.
constexpr SensorLineModel Resolution(int code, std::string_view base, int pixels600, bool shading,
                                     bool rowVariants = false, bool grey = false) {
    // The initialiser is positional and takes grey before shading, the reverse of the parameter
    // order. With both fixed counts zero, the loader refuses a bare stem that has no dpi suffix.
    return {code, base, rowVariants, 0, 0, pixels600, 3, grey, shading};
}

// Rows per side at 600 dpi; the loader halves them for 300 dpi, so 5184 becomes 2592 and 7344
// becomes 3672.
constexpr int kNarrow = 5184;
constexpr int kWide = 7344;

// Entries must stay in ascending code order without duplicates, because FindSensorLineModel
// searches by halving.
constexpr SensorLineModel kModels[] = {
    Fixed(12, "QV-4530", 7120, 1),
    Fixed(13, "QV-5900", 7134, 0, 7488, kRowVariants),
    Fixed(14, "QV-4630", 5360, 1),
    Fixed(16, "QV-4750", 7120, 1),
    Fixed(17, "QV-5530", 5262, 0, 5616),
    Fixed(18, "QV-5650", 7134, 0, 7488, kRowVariants),
    Fixed(19, "QV-5750", 5262, 0, 5616),
    Fixed(20, "QV-5950", 7134, 0, 7488, kRowVariants),
    Fixed(21, "QV-6100", 7134, 0, 7488),
    Fixed(22, "QV-6800", 7301, 0, 7488, kRowVariants),
    Fixed(23, "QV-6670", 7301, 0, 7488),
    Fixed(25, "QV-4860", 7120, 1),
    Fixed(26, "QV-4990", 7120, 1),
    Fixed(27, "QV-5110", 7120, 1),
    Fixed(28, "QV-4560C", 7134, 0, 7488),
    Fixed(29, "QV-5120C", 7134, 0, 7488),
    Fixed(32, "QV-5220", 7120, 1),
    Fixed(33, "QV-3970", 5000, 3),
    Fixed(34, "QV-3980", 5000, 3),
    Fixed(37, "QV-6140", 5400, 3),
    Fixed(38, "QV-6240", 5400, 3),
    Fixed(39, "QV-6340", 5400, 3),
    Resolution(40, "QV-6440", kNarrow, false, kRowVariants),
    Resolution(41, "QV-6540", kNarrow, false, kRowVariants),
    Resolution(42, "QV-6110", kNarrow, true, false, true),
    Resolution(43, "QV-6120", kNarrow, true, false, true),
    Resolution(45, "QV-6750", kWide, false, kRowVariants),
    Resolution(46, "QV-6770", kWide, false, kRowVariants),
    Resolution(47, "QV-7130", kNarrow, true),
    Resolution(48, "QV-7140", kNarrow, true),
    Resolution(49, "QV-7160", kNarrow, true),
    Resolution(50, "QV-7180", kNarrow, true),
    Resolution(51, "QV-7230", kNarrow, true),
    Resolution(52, "QV-7240", kNarrow, true),
    Resolution(53, "QV-7260", kNarrow, true),
    Resolution(54, "QV-7000", kNarrow, true),
    // Written with the resolution forms in the layout of the data mode, over
    // whatever pixel count the dialog had; older files carry the plain stem
    // and " IMG_OUT" forms.
    {55, "QV-5800", kRowVariants, 7488, 7488, kRowsFromFile, 0, false, true},
    {56, "QV-5810", kRowVariants, 7488, 7488, kRowsFromFile, 0, false, true},
    Resolution(57, "QV-7700", kWide, true, kRowVariants),
    Resolution(58, "QV-7800", kWide, true, kRowVariants),
    Resolution(59, "QV-7900", kWide, true),
    Resolution(60, "QV-7950", kWide, true),
    Resolution(61, "QV-7990", kWide, true),
    Resolution(62, "QV-8150", kNarrow, true),
    Resolution(63, "QV-8160", kNarrow, true),
    Resolution(64, "QV-8170", kNarrow, true),
    Resolution(65, "QV-8180", kNarrow, true),
    Resolution(66, "QV-8190", kNarrow, true),
    Resolution(67, "QV-8230", kNarrow, true),
    Resolution(68, "QV-8240", kNarrow, true),
    Resolution(69, "QV-8250", kNarrow, true),
    Resolution(70, "QV-8260", kNarrow, true),
    Resolution(71, "QV-8330", kNarrow, true),
    Resolution(72, "QV-8340", kNarrow, true),
    Resolution(73, "QV-8350", kNarrow, true),
    Resolution(74, "QV-8400", kNarrow, true),
    Resolution(75, "QV-8530", kNarrow, true),
    Resolution(76, "QV-8540", kNarrow, true),
    Resolution(77, "QV-8550", kNarrow, true),
    Resolution(78, "QV-8560", kNarrow, true),
    Resolution(79, "QV-8630", kNarrow, true),
    Resolution(80, "QV-8640", kNarrow, true),
    Resolution(81, "QV-8650", kNarrow, true),
    Resolution(82, "QV-8660", kNarrow, true),
    Resolution(83, "QV-8670", kNarrow, true),
    Resolution(84, "QV-9400", kWide, true),
    Resolution(85, "QV-9500", kWide, true, kRowVariants),
};

// Measurement modes 0 white, 1 MTF, 2 VMDK, 3 Ostra, then any other mode.
constexpr std::array<std::string_view, 5> kTestDesignations = {"TEST WHITE", "TEST MTF", "TEST VMDK",
                                                                "TEST OSTRA", "TEST"};

// The loader compares these texts whole, so "PROTO-B" does not catch "PROTO-B IMG_OUT", and a file
// whose row count differs from the entry is refused.
constexpr SensorLineOlderDesignation kOlder[] = {
    {"PROTO-A", 1, 7120},
    {"PROTO-B", 1, 7134},
    {"PROTO-B IMG_OUT", 3, 7488},
    {"PROTO-C", 3, 5000},
};

}  // namespace

std::span<const SensorLineModel> SensorLineModels() { return kModels; }

const SensorLineModel* FindSensorLineModel(int modelCode) {
    // Finds the first entry whose code is not below the one asked for: 24 lands on 25, and 86 runs
    // past the last entry.
    const auto it = std::lower_bound(std::begin(kModels), std::end(kModels), modelCode,
                                     [](const SensorLineModel& m, int code) { return m.modelCode < code; });
    // The end test has to come first, since there is no entry to read there; the equality test
    // then turns gaps such as 24 into null.
    return it != std::end(kModels) && it->modelCode == modelCode ? &*it : nullptr;
}

std::vector<std::string_view> SensorLineVariants(const SensorLineModel& model) {
    std::vector<std::string_view> variants;
    if (!model.rowVariants) return variants;
    bool first = true;
    for (const ModelTableRow& row : GetModelTable()) {
        // Rows of one code need not be adjacent, as the whole table is walked.
        if (row.modelCode != model.modelCode) continue;
        // The code's first row is passed over because the base already stands for it.
        if (!first) variants.push_back(row.name);
        first = false;
    }
    return variants;
}

std::string_view SensorLineStem(const SensorLineModel& model, std::string_view productId) {
    // Table order decides when several variants fit. An identification that fits none, even one
    // unlike the base, still gets the base.
    for (std::string_view variant : SensorLineVariants(model))
        if (productId.starts_with(variant)) return variant;
    return model.base;
}

std::string_view SensorLineTestDesignation(int measureMode) {
    // The range is checked before the cast, so a negative mode yields "TEST" and cannot become a
    // huge index.
    return measureMode >= 0 && measureMode < 4 ? kTestDesignations[static_cast<size_t>(measureMode)]
                                               : kTestDesignations[4];
}

bool FindSensorLineTestDesignation(std::string_view designation, int& measureMode) {
    for (size_t i = 0; i < kTestDesignations.size(); ++i) {
        // Whole texts are compared, so "TEST" cannot match "TEST MTF"; without a match measureMode
        // keeps its value.
        if (designation == kTestDesignations[i]) {
            // Many modes share the last text, so it cannot be turned back: mode 2 returns as 2,
            // but mode 7 returns as -1.
            measureMode = i < 4 ? static_cast<int>(i) : -1;
            return true;
        }
    }
    return false;
}

std::span<const SensorLineOlderDesignation> SensorLineOlderDesignations() { return kOlder; }
