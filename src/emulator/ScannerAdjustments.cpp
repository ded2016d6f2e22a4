/*
 * Decodes a scanner's page of adjustment values. LayoutOf picks the model's table, which gives the
 * byte position of each of eleven values, and Decode reads those bytes as signed tenths into named
 * fields. Table columns and the assignments in Decode are tied only by position, so they must
 * change together. UnstretchedLeadTenths is a separate lookup by model.
 */
#include "emulator/ScannerAdjustments.h"

#include <array>

#include "device/model/ModelCodeSet.h"

namespace emu {

namespace {

// Where each of the eleven values sits in the page (-1: not held).
using Layout = std::array<int, 11>;

//                               fH fV bH bV len fW bW end fbH fbV fbL
constexpr Layout kFirstFive{     0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1};
constexpr Layout kWithFlatbed{   0, 1, 2, 3, 4, -1, -1, -1, 6, 7, 5};
constexpr Layout kFirstEight{    0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1};
constexpr Layout kFlatbedAndEnd{ 0, 1, 2, 3, 4, -1, -1, 8, 6, 7, 5};
constexpr Layout kWidthsApart{   0, 1, 2, 3, 4, 8, 9, 12, -1, -1, -1};
constexpr Layout kEverything{    0, 1, 2, 3, 4, 8, 9, 12, 6, 7, 5};

// The sets do not overlap, so the order of the tests is free. A model in none of them, such as 1
// or 44, gets the first five values.
const Layout& LayoutOf(int model) {
    static constexpr ModelCodeSet kFlatbedFamily{12, 14, 16, 25, 26, 27, 32};
    static constexpr ModelCodeSet kEightValues{{37, 43}, {47, 53}};
    static constexpr ModelCodeSet kSixteenBytes{{17, 21}};
    static constexpr ModelCodeSet kSixteenWithFlatbed{28, 29};
    static constexpr ModelCodeSet kWidthsApartFamily{22, 23};
    static constexpr ModelCodeSet kLatest{45, 46, {54, 85}};
    if (kFlatbedFamily.Contains(model)) return kWithFlatbed;
    if (kEightValues.Contains(model)) return kFirstEight;
    if (model == 13) return kFlatbedAndEnd;
    if (kSixteenWithFlatbed.Contains(model)) return kWithFlatbed;
    if (kSixteenBytes.Contains(model)) return kFirstFive;
    if (kWidthsApartFamily.Contains(model)) return kWidthsApart;
    if (kLatest.Contains(model)) return kEverything;
    return kFirstFive;
}

}  // namespace

ScannerAdjustments ScannerAdjustments::Decode(int modelCode, std::span<const std::uint8_t> page) {
    const Layout& layout = LayoutOf(modelCode);
    double values[11] = {};
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const int at = layout[i];
        // A value marked -1 or lying past the end of a short page stays 0. The signed cast
        // matters: 0xF6 is -10 and gives -1.0.
        if (at >= 0 && static_cast<std::size_t>(at) < page.size())
            values[i] = static_cast<std::int8_t>(page[static_cast<std::size_t>(at)]) * 0.1;
    }
    ScannerAdjustments a;
    a.frontHorizontal = values[0];
    a.frontVertical = values[1];
    a.backHorizontal = values[2];
    a.backVertical = values[3];
    a.paperLength = values[4];
    a.frontWidth = values[5];
    a.backWidth = values[6];
    a.paperEnd = values[7];
    a.flatbedHorizontal = values[8];
    a.flatbedVertical = values[9];
    a.flatbedLength = values[10];
    return a;
}

int UnstretchedLeadTenths(int modelCode) {
    static constexpr ModelCodeSet kLongLead{13, 22, 23, 45, 46, {54, 85}};
    static constexpr ModelCodeSet kShortLead{{37, 41}};
    if (kLongLead.Contains(modelCode)) return 476;
    if (kShortLead.Contains(modelCode)) return 70;
    // 42 and 43 share a layout with 37 to 41 in LayoutOf but have their own figure here.
    if (modelCode == 42 || modelCode == 43) return 175;
    return 0;
}

}  // namespace emu
