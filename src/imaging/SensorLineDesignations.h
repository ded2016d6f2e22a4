#pragma once
// The designations a sensor-line data file names its model by, after
// "MODEL:": per model code a base designation and the variants that the
// scanner's product identification selects, the forms (suffixes) the code
// is written in, and how many rows and columns each form holds; besides
// them, the test designations of the measurement modes and a few older
// designations of no model code that files may still carry. The writer
// builds line 1 from this list and the loader recognises line 1 by it, so
// the two cannot drift apart.
#include <span>
#include <string_view>
#include <vector>

// A row count the designation leaves open: the file's rows tell it.
constexpr int kRowsFromFile = -1;

struct SensorLineModel {
    int modelCode;
    std::string_view base;  // the name of the code's first model-table row
    // The code's later model-table rows are variants: each is written with
    // its own name when the product identification begins with it.
    bool rowVariants;
    int stemPixels;        // rows per side of the plain stem; 0: no plain form
    int imageOutPixels;    // rows per side of the " IMG_OUT" form; 0: none
    // Rows per side at 600 dpi of the " 600DPI"/" 300DPI" forms (half at
    // 300 dpi), kRowsFromFile, or 0 for a code written without them.
    int resolutionPixels;
    // Values per row: 1 or 3; 0 where the data mode chose it when the file
    // was written (one in focus-data mode, three in image-output mode), so
    // that the rows tell.
    int columns;
    bool grey;      // " GRAY" follows " 600DPI" when grey is chosen
    bool shading;   // " SH" ends the designation when shading correction is on
};

// The model codes with a designation of their own, by ascending code.
std::span<const SensorLineModel> SensorLineModels();
// The entry of a model code; null when the code is written with the test
// designation.
const SensorLineModel* FindSensorLineModel(int modelCode);

// The variant designations of a code: the names of its model-table rows
// after the first, in table order; none unless `rowVariants`.
std::vector<std::string_view> SensorLineVariants(const SensorLineModel& model);

// The stem for a product identification: the first variant that begins it,
// else the base.
std::string_view SensorLineStem(const SensorLineModel& model, std::string_view productId);

// The test designation of a measurement mode: modes 0 to 3 have one each,
// every other value shares the fifth.
std::string_view SensorLineTestDesignation(int measureMode);
// The measurement mode a test designation stands for, -1 for the fifth;
// false when the text is none of them.
bool FindSensorLineTestDesignation(std::string_view designation, int& measureMode);

// Designations of no model code that older files carry, with their fixed
// layout.
struct SensorLineOlderDesignation {
    std::string_view text;
    int columns;
    int rows;
};
std::span<const SensorLineOlderDesignation> SensorLineOlderDesignations();

// The suffix texts.
inline constexpr std::string_view kImageOutSuffix = " IMG_OUT";
inline constexpr std::string_view k600DpiSuffix = " 600DPI";
inline constexpr std::string_view k300DpiSuffix = " 300DPI";
inline constexpr std::string_view kGreySuffix = " GRAY";
inline constexpr std::string_view kShadingSuffix = " SH";
