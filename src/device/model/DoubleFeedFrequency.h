#pragma once
// The ultrasonic double-feed detector's frequency codes, by the item of the
// frequency list that stands for each, lowest frequency first, and the
// models whose detector takes a frequency at all. The adjustment and the
// test of the detector offer the same lists.
#include <algorithm>
#include <array>
#include <span>

#include "device/model/CScannerInfo.h"
#include "device/model/ModelCodeSet.h"
#include "platform/WinTypes.h"
#include "resources/StringIds.h"

namespace double_feed {

// The three-step detector; its items are the dialogs' built-in texts.
inline constexpr std::array<BYTE, 3> kThreeStepCodes = {0xFF, 0x00, 0x01};
inline constexpr const char* kThreeStepItems[] = {"210", "220", "230"};
// The nine-step detector (the scanner's nine-step frequency flag). Its
// codes do not rise with the frequency.
inline constexpr std::array<BYTE, 9> kNineStepCodes = {0xFC, 0xFD, 0xFF, 0xFE, 0x00, 0x02, 0x01, 0x03, 0x04};
inline constexpr UINT kNineStepItems[] = {IDS_DF_FREQUENCY_1, IDS_DF_FREQUENCY_2, IDS_DF_FREQUENCY_3,
                                          IDS_DF_FREQUENCY_4, IDS_DF_FREQUENCY_5, IDS_DF_FREQUENCY_6,
                                          IDS_DF_FREQUENCY_7, IDS_DF_FREQUENCY_8, IDS_DF_FREQUENCY_9};
// Models whose detector settings carry the frequency code.
inline constexpr ModelCodeSet kFrequencyModels{{12, 14}, 16, {25, 29}, 32};
// Model 13 with the fifth-generation board has one fixed frequency: code 0.
inline constexpr BYTE kFixedFrequencyCode = 0;

// The detector has Left and Right channels besides the centre one.
inline bool HasSideChannels(const CScannerInfo& s) {
    constexpr ModelCodeSet kSideChannelModels{{19, 21}};
    return kSideChannelModels.Contains(s.modelCode) || s.IsModelCode57or59or60() || s.IsModelCode58or61();
}
// The scanner's detector has the one fixed frequency of kFixedFrequencyCode.
inline bool HasFixedFrequency(const CScannerInfo* s) {
    return s != nullptr && s->modelCode == 13 && s->IsModelCode13WithBoard5();
}

// The codes of the nine- or the three-step list.
inline std::span<const BYTE> StepCodes(bool nineSteps) {
    return nineSteps ? std::span<const BYTE>(kNineStepCodes) : std::span<const BYTE>(kThreeStepCodes);
}
// The code of list item `index`; no item chosen (below 0) or one past the
// list gives the first item's code, never a look-up outside the list.
inline BYTE StepCodeAt(int index, bool nineSteps) {
    const std::span<const BYTE> codes = StepCodes(nineSteps);
    return index >= 0 && index < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(index)] : codes[0];
}
// The list item of `code`, or -1 when the list lacks it.
inline int StepIndexOf(BYTE code, bool nineSteps) {
    const std::span<const BYTE> codes = StepCodes(nineSteps);
    const auto found = std::find(codes.begin(), codes.end(), code);
    return found == codes.end() ? -1 : static_cast<int>(found - codes.begin());
}

// Whether `code` is one the scanner's detector could hold: an item of the
// list its nine-step flag selects. The fixed-frequency board is written its
// one code whatever it held, so it may hold a code of either list (the
// nine-step list holds the three-step codes too).
inline bool IsOwnCode(const CScannerInfo& s, BYTE code) {
    return StepIndexOf(code, HasFixedFrequency(&s) || s.doubleFeedFrequencyFlag == 1) >= 0;
}

}  // namespace double_feed
