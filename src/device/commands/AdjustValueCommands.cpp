#include "device/commands/AdjustValueCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/DoubleFeedFrequency.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelFamilies.h"

namespace {

using V = ADJUST_VALUE_SET;

enum class Layout { L1, L2, L3, L4, L5, L6, L7 };

constexpr ModelCodeSet kLayout1{12, 14, 16, 25, 26, 27, 32};
constexpr ModelCodeSet kLayout2{37, 38};
constexpr ModelCodeSet kLayout3 = ModelCodeSet{{39, 43}} | ModelFamily::Codes47to53;
constexpr ModelCodeSet kLayout4 = ModelCodeSet{45, 46, 84, 85, 55, 56, 54} |
                                  ModelFamily::Codes57or59or60 | ModelFamily::Codes58or61 |
                                  ModelFamily::Codes62to66 | ModelFamily::Codes71to73 |
                                  ModelFamily::Code74 | ModelFamily::Codes67to70 |
                                  ModelFamily::Codes75to78 | ModelFamily::Codes79to83;
constexpr ModelCodeSet kLayout5{{17, 21}, 13, 28, 29};
constexpr ModelCodeSet kLayout6{22, 23};
constexpr ModelCodeSet kLayout5Extended{13, 28, 29};
constexpr ModelCodeSet kLayout7Centre{5, 6, 8, 10};
// The models whose horizontal positions the position dialog keeps narrower.
constexpr ModelCodeSet kNarrowHorizontal{{37, 39}};

Layout LayoutOf(BYTE modelCode) {
    if (kLayout1.Contains(modelCode)) return Layout::L1;
    if (kLayout2.Contains(modelCode)) return Layout::L2;
    if (kLayout3.Contains(modelCode)) return Layout::L3;
    if (kLayout4.Contains(modelCode)) return Layout::L4;
    if (kLayout5.Contains(modelCode)) return Layout::L5;
    if (kLayout6.Contains(modelCode)) return Layout::L6;
    return Layout::L7;
}

struct ValueAt {
    int byte;
    int value;
};
struct OptionAt {
    int byte;
    int option;
};

// Where a layout keeps its values and its unscaled bytes, in one direction.
struct PageMap {
    DWORD length = 8;
    bool callerQualifier = false;
    std::vector<ValueAt> values;
    std::vector<OptionAt> options;
};

PageMap MapOf(BYTE modelCode, bool paperEnd, bool writing) {
    PageMap map;
    map.values = {{0, V::FrontH}, {1, V::FrontV}, {2, V::BackH}, {3, V::BackV}, {4, V::PaperLength}};
    switch (LayoutOf(modelCode)) {
        case Layout::L1:
            map.length = 12;
            map.values.insert(map.values.end(),
                              {{5, V::FlatbedLength}, {6, V::FlatbedH}, {7, V::FlatbedV}});
            map.options = {{10, V::DfCentre}, {11, V::DfFrequency}};
            break;
        case Layout::L2:
        case Layout::L3:
            map.length = 12;
            map.values.insert(map.values.end(),
                              {{5, V::FrontWidth}, {6, V::BackWidth}, {7, V::PaperEnd}});
            if (LayoutOf(modelCode) == Layout::L3) map.options = {{8, V::DfCentre}};
            break;
        case Layout::L4:
            map.length = 24;
            map.values.insert(map.values.end(),
                              {{5, V::FlatbedLength}, {6, V::FlatbedH}, {7, V::FlatbedV},
                               {8, V::FrontWidth}, {9, V::BackWidth}, {12, V::PaperEnd}});
            map.options = {{10, V::DfCentre}, {13, V::DfLeft}, {14, V::DfRight},
                           {16, V::DfLeft2}, {17, V::DfRight2}};
            break;
        case Layout::L5: {
            map.length = 16;
            map.callerQualifier = true;
            map.options = {{10, V::DfCentre}, {12, V::DfLeft}, {14, V::DfRight}};
            const bool extended = kLayout5Extended.Contains(modelCode);
            // Model 29 is the sibling without a flatbed: it reports the
            // flatbed bytes, but a write leaves them and the paper end as
            // the scanner holds them.
            if (extended && !(writing && modelCode == 29)) {
                map.values.insert(map.values.end(),
                                  {{5, V::FlatbedLength}, {6, V::FlatbedH}, {7, V::FlatbedV}});
                if (paperEnd) map.values.push_back({8, V::PaperEnd});
            }
            // Only the extended models keep a frequency code there; on the
            // others the byte goes back as held.
            if (extended) map.options.push_back({11, V::DfFrequency});
            break;
        }
        case Layout::L6:
            map.length = 16;
            map.values.insert(map.values.end(),
                              {{8, V::FrontWidth}, {9, V::BackWidth}, {12, V::PaperEnd}});
            map.options = {{10, V::DfCentre}};
            break;
        case Layout::L7:
            if (kLayout7Centre.Contains(modelCode)) map.options = {{5, V::DfCentre}};
            break;
    }
    return map;
}

// The tenths of a value as the signed byte the scanner stores, or false when
// they do not fit one. Truncated toward zero; a value that is a whole tenth
// but held a hair nearer zero in binary (-1.5 + 1.4) counts as that tenth.
bool ToTenths(double value, BYTE& byte) {
    if (!std::isfinite(value)) return false;
    const double tenths = std::trunc(value * 10.0 + (value > 0 ? 1e-9 : -1e-9));
    if (tenths < -128.0 || tenths > 127.0) return false;
    byte = static_cast<BYTE>(static_cast<signed char>(tenths));
    return true;
}

int RefuseValue(double value) {
    char text[200];
    std::snprintf(text, sizeof(text),
                  "The adjustment value %.2f cannot be written: the scanner takes values "
                  "from -12.8 to 12.7.\r\nNothing was written.",
                  value);
    return RefuseUnwritableValue(text);
}

// Whether a page's values lie within the model's limits and its frequency
// code is one the detector knows.
bool WithinLimits(BYTE modelCode, const PageMap& map, const BYTE* page) {
    for (const ValueAt& at : map.values) {
        const int tenths = static_cast<signed char>(page[at.byte]);
        const AdjustValueLimits limits = AdjustValueLimitsOf(modelCode, static_cast<V::Value>(at.value));
        if (tenths < limits.lowerTenths || tenths > limits.upperTenths) return false;
    }
    for (const OptionAt& at : map.options) {
        if (at.option != V::DfFrequency) continue;
        const BYTE code = page[at.byte];
        if (double_feed::StepIndexOf(code, false) < 0 && double_feed::StepIndexOf(code, true) < 0) return false;
    }
    return true;
}

}  // namespace

AdjustValueLimits AdjustValueLimitsOf(BYTE modelCode, ADJUST_VALUE_SET::Value value) {
    switch (value) {
        case V::FrontH:
        case V::BackH:
            if (kNarrowHorizontal.Contains(modelCode)) return {-40, 70};
            return {-100, 100};
        case V::FrontWidth:
        case V::BackWidth:
            return {-30, 0};
        default:
            return {-100, 100};
    }
}

DWORD AdjustValuePageLength(BYTE modelCode) { return MapOf(modelCode, false, false).length; }

int GetAdjustValues(BYTE host, BYTE target, BYTE modelCode, int paperEnd, ADJUST_VALUE_SET* values,
                    BYTE qualifier) {
    TestUnitReadyFirst(host, target);
    const PageMap map = MapOf(modelCode, paperEnd != 0, false);
    BYTE page[24] = {};
    const DWORD status = CmdVendorRead(0x30, host, target, page, map.length,
                                       map.callerQualifier ? qualifier : 0);
    if (!ReadSucceeded(status, map.length, FailureStyle::Reported)) return 0;
    // What comes back here is shown and written back: a value no dialog of
    // this model could have set is a garbled reply, never a value to keep.
    if (!WithinLimits(modelCode, map, page)) return RefuseShortReply(FailureStyle::Reported);
    if (values == nullptr) return 1;
    for (const ValueAt& at : map.values)
        values->values[at.value] = static_cast<signed char>(page[at.byte]) * 0.1;
    for (const OptionAt& at : map.options) values->options[at.option] = page[at.byte];
    std::copy(page, page + map.length, values->held);
    values->heldLength = map.length;
    return 1;
}

int SetAdjustValues(BYTE host, BYTE target, BYTE modelCode, int paperEnd,
                    const ADJUST_VALUE_SET* values, BYTE qualifier) {
    if (values == nullptr) {
        TestUnitReadyFirst(host, target);
        return 0;
    }
    const PageMap map = MapOf(modelCode, paperEnd != 0, true);
    BYTE fields[24] = {};
    for (const ValueAt& at : map.values) {
        if (!ToTenths(values->values[at.value], fields[at.byte]))
            return RefuseValue(values->values[at.value]);
    }
    // The bytes beside the record's fields are the scanner's: without its
    // page they are not known, and never sent as zeros.
    BYTE page[24] = {};
    if (values->heldLength == map.length) {
        std::copy(values->held, values->held + map.length, page);
    } else {
        ADJUST_VALUE_SET read = *values;
        if (!GetAdjustValues(host, target, modelCode, paperEnd, &read, qualifier)) return 0;
        std::copy(read.held, read.held + map.length, page);
    }
    TestUnitReadyFirst(host, target);
    for (const ValueAt& at : map.values) page[at.byte] = fields[at.byte];
    for (const OptionAt& at : map.options) page[at.byte] = values->options[at.option];

    if (modelCode == 45 || modelCode == 46) {
        // These models keep further sensor bytes in the same page: send back
        // what the scanner holds instead of the record's bytes.
        WORD levels[24] = {};
        if (!GetSensorLevels54(host, target, levels)) return 0;
        // Slots 16-23 are page bytes 36, 38, 37, 39, 40, 43, 41, 42.
        page[16] = static_cast<BYTE>(levels[16]);  // page byte 36
        page[19] = static_cast<BYTE>(levels[19]);  // page byte 39
        page[21] = static_cast<BYTE>(levels[22]);  // page byte 41
        page[23] = static_cast<BYTE>(levels[21]);  // page byte 43
        if (modelCode == 45) {
            page[17] = static_cast<BYTE>(levels[18]);  // page byte 37
            page[18] = static_cast<BYTE>(levels[17]);  // page byte 38
        }
    }
    const DWORD status = CmdVendorWrite(0x31, host, target, page, map.length,
                                        map.callerQualifier ? qualifier : 0);
    return CommandSucceeded(status, FailureStyle::Reported);
}
