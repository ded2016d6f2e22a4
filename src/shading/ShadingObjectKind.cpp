/*
 * Maps a scanner's model code to the shading data object that serves it and to the address of its
 * shading area. ShadingObjectFor makes the choice, and DefaultShadingAddress builds on it, so a
 * code moved to another group changes its address too. ShadingAddressWithOverride then lets a
 * debug setting replace that result.
 */
#include "shading/ShadingObjectKind.h"

namespace {

bool Is(BYTE code, BYTE low, BYTE high) { return code >= low && code <= high; }

}  // namespace

ShadingObjectKind ShadingObjectFor(const CScannerInfo& info) {
    const BYTE code = info.modelCode;
    if (code == 40 || code == 41 || code == 45 || code == 46) return ShadingObjectKind::Code40;
    if (code == 42 || code == 43) return ShadingObjectKind::Code42;
    if (info.IsModelCode47to53()) return ShadingObjectKind::Code42;
    if (code == 54) return ShadingObjectKind::Code54;
    if (code == 55 || code == 56) return ShadingObjectKind::Code55;
    if (info.IsModelCode57or59or60() || info.IsModelCode58or61()) return ShadingObjectKind::Code57;
    if (info.IsModelCode62to66() || info.IsModelCode79to83() || info.IsModelCode67to70() ||
        info.IsModelCode75to78())
        return ShadingObjectKind::Code62;
    if (code == 84 || code == 85) return ShadingObjectKind::Code62Second;
    if (info.IsModelCode71to73() || info.IsModelCode74()) return ShadingObjectKind::Code62;
    // Codes that match no group above, 44 among them, end here.
    return ShadingObjectKind::ShadingData;
}

// Narrower than ShadingObjectFor: code 45 gives Code40 there but ShadingData here, so the two are
// not interchangeable.
ShadingObjectKind CheckerShadingObjectFor(const CScannerInfo& info) {
    const BYTE code = info.modelCode;
    if (code == 40 || code == 41) return ShadingObjectKind::Code40;
    if (code == 42 || code == 43) return ShadingObjectKind::Code42;
    return ShadingObjectKind::ShadingData;
}

DWORD DefaultFamilyShadingAddress(BYTE modelCode) {
    if (modelCode == 13 || Is(modelCode, 17, 23) || modelCode == 28 || modelCode == 29) return 0x180000;
    // DefaultShadingAddress answers codes 55 and 56 itself, so this case serves direct callers.
    if (modelCode == 55 || modelCode == 56) return 0x350000;
    return 0xC0000;
}

DWORD DefaultShadingAddress(const CScannerInfo& info) {
    const BYTE code = info.modelCode;
    // Two kinds cover groups with different addresses, so the code is tested again inside them: 42
    // gives 0x740000, while 47 shares its kind but gives 0x300000.
    switch (ShadingObjectFor(info)) {
    case ShadingObjectKind::Code40:
        return (code == 45 || code == 46) ? 0x330000 : 0x1B0000;
    case ShadingObjectKind::Code42:
        return (code == 42 || code == 43) ? 0x740000 : 0x300000;
    case ShadingObjectKind::Code54:
        return 0x3A0000;
    case ShadingObjectKind::Code55:
        return 0x350000;
    case ShadingObjectKind::Code57:
        return 0x80820000;
    case ShadingObjectKind::Code62:
    case ShadingObjectKind::Code62Second:
        // Read from the scanner's data, so info must be filled in before this call.
        return info.memoryMap[0];
    case ShadingObjectKind::ShadingData:
        break;
    }
    return DefaultFamilyShadingAddress(code);
}

DWORD ShadingAddressWithOverride(int debugAddress, DWORD defaultAddress) {
    // Other negative values convert to high addresses: -2 becomes 0xFFFFFFFE.
    return debugAddress != -1 ? static_cast<DWORD>(debugAddress) : defaultAddress;
}

BOOL UsesPackedShadingEncoding(BYTE modelCode) { return Is(modelCode, 37, 39) ? TRUE : FALSE; }
