#pragma once
// The adjustment values the scanner keeps (vendor page 0x30 / 0x31) as the
// scanner itself applies them to what it reads: where the image starts on
// each side, how much it stretches the page along and across the feed, and
// how soon it ends the page. The page holds them as signed tenths at
// positions that depend on the model's family.
#include <cstdint>
#include <span>

namespace emu {

struct ScannerAdjustments {
    double frontHorizontal = 0;    // mm: the image moves right by this much
    double frontVertical = 0;      // mm: the image moves down (later lines)
    double backHorizontal = 0;
    double backVertical = 0;
    double paperLength = 0;        // %: the page is stretched along the feed
    double frontWidth = 0;         // %: the page is stretched across the feed
    double backWidth = 0;
    double paperEnd = 0;           // mm: the page ends this much sooner
    double flatbedHorizontal = 0;
    double flatbedVertical = 0;
    double flatbedLength = 0;

    // The values of a stored page of `modelCode`'s family; bytes the family
    // does not use are ignored, missing bytes read as 0.
    static ScannerAdjustments Decode(int modelCode, std::span<const std::uint8_t> page);
};

// The length (in 1/10 mm) at the start of a page that the paper-length
// correction leaves as it is: the distance from the paper-end sensor to the
// read line on the models that stop the page by that sensor.
int UnstretchedLeadTenths(int modelCode);

}  // namespace emu
