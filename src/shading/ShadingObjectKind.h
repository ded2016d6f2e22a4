#pragma once
// Which shading data object serves a scanner, and where its flash shading
// area lies. Seven classes hold the layouts of the model families; the
// newest class has two objects, one per layout. Every caller picks the
// object by the model code through these functions.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

enum class ShadingObjectKind {
    ShadingData,   // the default family: codes 1-39 and 44
    Code40,        // codes 40, 41, 45, 46
    Code42,        // codes 42, 43, 47-53
    Code54,        // code 54
    Code55,        // codes 55, 56
    Code57,        // codes 57-61
    Code62,        // codes 62-83: the first CShadingDataCode62 object
    Code62Second,  // codes 84, 85: the second CShadingDataCode62 object
};

// The shading data dialog's choice, tested in its order (the groups do not
// overlap, so the order never changes the answer).
ShadingObjectKind ShadingObjectFor(const CScannerInfo& info);

// The shading checker's three-way choice: codes 40 and 41, codes 42 and 43,
// and the default object for every other code.
ShadingObjectKind CheckerShadingObjectFor(const CScannerInfo& info);

// The flash address the object that ShadingObjectFor picks uses unless
// [Debug] ShadingDataAddress overrides it. Codes 62-85 take the shading-area
// address the scanner reported at identification (the first memory-map entry).
DWORD DefaultShadingAddress(const CScannerInfo& info);

// The default object's own rule, also for codes that other callers hand it:
// 0x180000 for codes 13, 17-23, 28 and 29, 0x350000 for 55 and 56, else 0xC0000.
DWORD DefaultFamilyShadingAddress(BYTE modelCode);

// The address after the [Debug] ShadingDataAddress override: any value but
// -1 is taken as it is (0 included).
DWORD ShadingAddressWithOverride(int debugAddress, DWORD defaultAddress);

// The default family decodes model codes 37-39 in the packed encoding and
// every other code in the word encoding.
BOOL UsesPackedShadingEncoding(BYTE modelCode);
