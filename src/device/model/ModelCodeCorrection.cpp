/*
 * Replaces a model code by the one its device class points to. The incoming code selects a rule
 * list and FindRule searches that list by class alone, so class 16 means 25 within codes 25-29 but
 * 12 under the general rules. A match sets takeName even if the code stays the same.
 */
#include "device/model/ModelCodeCorrection.h"

#include <span>

namespace {

struct ClassRule {
    BYTE deviceClass;
    BYTE modelCode;
};

// Codes 25-29 know one another by device class.
constexpr ClassRule kDuplexFamilyRules[] = {{16, 25}, {24, 26}, {25, 27}, {31, 28}, {32, 29}};
// Codes 30 and 31 are 28 and 29 under another product identification.
constexpr ClassRule kColourRules[] = {{31, 28}, {32, 29}};
// Every other corrected code.
constexpr ClassRule kGeneralRules[] = {{15, 12}, {16, 12}, {17, 14}, {18, 16},
                                       {19, 34}, {20, 34}, {21, 33}};

struct SimulatedClass {
    BYTE modelCode;
    BYTE deviceClass;
};
// Fed back into CorrectModelCode, each class returns its own model code, except that 30 becomes 28
// and 31 becomes 29.
constexpr SimulatedClass kSimulatedClasses[] = {
    {12, 16}, {25, 16}, {14, 17}, {16, 18}, {26, 24}, {27, 25},
    {28, 31}, {30, 31}, {29, 32}, {31, 32},
};

const ClassRule* FindRule(std::span<const ClassRule> rules, BYTE deviceClass) {
    for (const ClassRule& rule : rules) {
        if (rule.deviceClass == deviceClass) return &rule;
    }
    return nullptr;
}

}  // namespace

BOOL HasDeviceClassCorrection(BYTE modelCode) {
    return (modelCode >= 1 && modelCode <= 36) || (modelCode >= 44 && modelCode <= 46);
}

BOOL NeedsDeviceClass(BYTE modelCode) { return modelCode == 30 || modelCode == 31; }

ModelCodeCorrection CorrectModelCode(BYTE modelCode, BYTE deviceClass) {
    const ModelCodeCorrection unchanged{modelCode, FALSE};
    if (!HasDeviceClassCorrection(modelCode)) return unchanged;
    switch (modelCode) {
    // Without these cases the general rules would apply, and class 16 would turn code 32 into 12.
    case 21:
    case 23:
    case 32:
        return unchanged;
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
        if (const ClassRule* rule = FindRule(kDuplexFamilyRules, deviceClass))
            return {rule->modelCode, TRUE};
        return unchanged;
    case 30:
    case 31:
        if (const ClassRule* rule = FindRule(kColourRules, deviceClass))
            return {rule->modelCode, TRUE};
        // No rule matched, yet the code still changes; only the product name is kept.
        return {static_cast<BYTE>(modelCode == 30 ? 28 : 29), FALSE};
    default:
        if (const ClassRule* rule = FindRule(kGeneralRules, deviceClass))
            return {rule->modelCode, TRUE};
        return unchanged;
    }
}

BOOL GetSimulatedDeviceClass(BYTE modelCode, BYTE* deviceClass) {
    for (const SimulatedClass& entry : kSimulatedClasses) {
        if (entry.modelCode == modelCode) {
            // Written only on a match; a null pointer just asks whether the model has an entry.
            if (deviceClass) *deviceClass = entry.deviceClass;
            return TRUE;
        }
    }
    return FALSE;
}
