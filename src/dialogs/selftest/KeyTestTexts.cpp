/*
 * Builds display texts from raw sensor bytes, testing single bits with masks and taking the size
 * name from the language texts.
 */
#include "dialogs/selftest/KeyTestTexts.h"

#include "resources/CResIni.h"
#include "resources/StringIds.h"

std::string FormatSizeDetectorText(BYTE value) {
    UINT name = IDS_SIZE_NONE;
    switch (value) {
        case 0: name = IDS_SIZE_A3; break;
        case 1: name = IDS_SIZE_BC; break;
        // 2 and 3 differ only in bit 0x01 and share a name, as 8 and 24 do with bit 0x10.
        case 2:
        case 3: name = IDS_SIZE_A6; break;
        case 4: name = IDS_SIZE_A5; break;
        case 6: name = IDS_SIZE_B6; break;
        case 8:
        case 24: name = IDS_SIZE_A4; break;
        case 12: name = IDS_SIZE_B5; break;
        case 16: name = IDS_SIZE_B4; break;
        default: break;
    }
    std::string text = AppIni().LoadStringEX(name) + " (";
    // The mask becomes 0 after 0x01, which ends the loop; 12 gives "01100".
    for (BYTE mask = 0x10; mask != 0; mask >>= 1) text += (value & mask) ? '1' : '0';
    return text + ")";
}

std::string FormatSensorBitsText(BYTE value, std::span<const BYTE> order) {
    std::string text = " ";
    for (BYTE mask : order) text += (value & mask) ? "1 " : "0 ";
    return text;
}
