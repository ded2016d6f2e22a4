#pragma once
// The model families that the predicates of CScannerInfo name. Each family
// is defined here and nowhere else; callers ask CScannerInfo.
#include "device/model/ModelCodeSet.h"

namespace ModelFamily {

inline constexpr ModelCodeSet Codes47to53{{47, 53}};
inline constexpr ModelCodeSet Codes57or59or60{57, 59, 60};
inline constexpr ModelCodeSet Codes58or61{58, 61};
inline constexpr ModelCodeSet Codes62to66{{62, 66}};
inline constexpr ModelCodeSet Codes67to70{{67, 70}};
inline constexpr ModelCodeSet Codes71to73{{71, 73}};
inline constexpr ModelCodeSet Code74{74};
inline constexpr ModelCodeSet Codes75to78{{75, 78}};
inline constexpr ModelCodeSet Codes79to83{{79, 83}};
inline constexpr ModelCodeSet Codes67to85 =
    Codes67to70 | Codes71to73 | Code74 | Codes75to78 | Codes79to83 | ModelCodeSet{84, 85};
inline constexpr ModelCodeSet Codes68or70or76or78{68, 70, 76, 78};
inline constexpr ModelCodeSet Codes67or69or75or77{67, 69, 75, 77};

// Network-capable models, and of them those without and those with wireless.
inline constexpr ModelCodeSet LanInterface{{67, 70}, 74, {75, 78}, 84};
inline constexpr ModelCodeSet WiredLanOnly{{67, 70}, 75, 76, 84};
inline constexpr ModelCodeSet WirelessLan{74, 77, 78};

// Models that take the flatbed option unit (the unit itself is code 44).
inline constexpr ModelCodeSet FlatbedOptionCapable =
    ModelCodeSet{2, 4, 5, 6, 14, {16, 20}, 22, {37, 43}, 45, 46, 54, 84, 85} | Codes47to53 |
    Codes57or59or60 | Codes58or61 | ModelCodeSet{{67, 83}};

// Models whose roller counters are told "after" cleaning and replacement
// (unless an OEM name of their list says otherwise).
inline constexpr ModelCodeSet AfterRollerCounters{5, 6, 13, {17, 20}, 22, {37, 39}, {42, 85}};
inline constexpr ModelCodeSet AfterRollerCountersOemB{40, 41};

// Models of which an OEM variant behaves differently in brand modes 1 and 3.
inline constexpr ModelCodeSet OemVariantForBrandMode{45, {57, 61}};

}  // namespace ModelFamily
