#include "device/model/CScannerCounters.h"

#include "device/model/ModelCodeSet.h"
#include "device/model/NumberFormat.h"
#include "platform/BigEndian.h"
#include "resources/StringIds.h"

namespace {

constexpr size_t COUNTER_PAGE_LONG_LEN = 20;
constexpr size_t COUNTER_PAGE_SHORT_LEN = 14;
constexpr size_t ROLLER_PAGE_FLAGS_LEN = 18;
constexpr size_t ROLLER_PAGE_THREE_LEN = 24;
constexpr size_t ROLLER_PAGE_TWO_LEN = 16;

// Models whose counter page carries the flatbed counter.
constexpr ModelCodeSet kFlatbedCounterRead{12, 13, 14, 16, {25, 29}, 32, 55, 56, {62, 66}};
// Models to which a counter write sends the flatbed counter.
constexpr ModelCodeSet kFlatbedCounterWritten{12, 13, 25, 28, 55, 56, {62, 66}};
constexpr ModelCodeSet kNoRollerPage{33, 34};
constexpr ModelCodeSet kThreeRollers{{37, 43}};
// Models whose third counter is the double-feed prevention roller.
constexpr ModelCodeSet kSecondReplaceCounter{37, 38};

std::string Number(DWORD value) { return std::to_string(value); }

}  // namespace

CScannerCounters::CScannerCounters() = default;

bool CScannerCounters::IsValid() const { return m_pInfo && m_pInfo->valid; }

BYTE CScannerCounters::ModelCode() const { return m_pInfo ? m_pInfo->modelCode : 0; }

void CScannerCounters::Bind(CScannerInfo* info) { m_pInfo = info; }

void CScannerCounters::UpdateSecondReplaceCounter() {
    if (m_pInfo && kSecondReplaceCounter.Contains(m_pInfo->modelCode) && paperFeedCaution == 0)
        m_pInfo->secondReplaceCounter = 0;
}

size_t CScannerCounters::CounterPageLength() const {
    return kFlatbedCounterRead.Contains(ModelCode()) ? COUNTER_PAGE_LONG_LEN : COUNTER_PAGE_SHORT_LEN;
}

BOOL CScannerCounters::ApplyCounterPage(std::span<const BYTE> page) {
    const size_t length = CounterPageLength();
    if (page.size() < length) return FALSE;
    systemCounter = be::Get32(page.data());
    flatbedCounter = length == COUNTER_PAGE_LONG_LEN ? be::Get32(page.data() + 16) : 0;
    return TRUE;
}

RollerPageLayout CScannerCounters::GetRollerPageLayout() const {
    if (m_pInfo && m_pInfo->WrnDsp) return RollerPageLayout::WithFlags;
    if (kNoRollerPage.Contains(ModelCode())) return RollerPageLayout::None;
    if (kThreeRollers.Contains(ModelCode())) return RollerPageLayout::ThreeRollers;
    return RollerPageLayout::TwoRollers;
}

size_t CScannerCounters::RollerPageLength() const {
    switch (GetRollerPageLayout()) {
    case RollerPageLayout::WithFlags: return ROLLER_PAGE_FLAGS_LEN;
    case RollerPageLayout::ThreeRollers: return ROLLER_PAGE_THREE_LEN;
    case RollerPageLayout::TwoRollers: return ROLLER_PAGE_TWO_LEN;
    case RollerPageLayout::None: break;
    }
    return 0;
}

BOOL CScannerCounters::ApplyRollerPage(std::span<const BYTE> page) {
    const RollerPageLayout layout = GetRollerPageLayout();
    if (layout == RollerPageLayout::None) return TRUE;
    if (page.size() < RollerPageLength()) return FALSE;
    const BYTE* p = page.data();
    afterCleanCount = be::Get32(p);
    afterReplaceCount = be::Get32(p + 4);
    cleanCaution = be::Get32(p + 8);
    replaceCaution = be::Get32(p + 12);
    if (layout == RollerPageLayout::ThreeRollers) {
        paperFeedCount = be::Get32(p + 16);
        paperFeedCaution = be::Get32(p + 20);
        return TRUE;
    }
    paperFeedCount = 0;
    paperFeedCaution = 0;
    if (layout == RollerPageLayout::WithFlags) {
        cleanWarningOff = p[16] & 1;
        paperFeedWarningOff = (p[16] >> 1) & 1;
        replaceWarningOff = p[17] & 1;
    }
    return TRUE;
}

int CScannerCounters::GetRollerWarnings() const {
    if (!m_pInfo) return 0;
    const bool paperFeedRoller =
        kSecondReplaceCounter.Contains(m_pInfo->modelCode) && m_pInfo->secondReplaceCounter;
    int warnings = 0;
    if (!m_pInfo->WrnDsp) {
        if (afterCleanCount >= cleanCaution) warnings |= ROLLER_WARNING_CLEAN;
        if (afterReplaceCount >= replaceCaution) warnings |= ROLLER_WARNING_REPLACE;
        if (paperFeedRoller && paperFeedCount >= paperFeedCaution) warnings |= ROLLER_WARNING_PAPER_FEED;
        return warnings;
    }
    if (!cleanWarningOff && cleanCaution != 0 && afterCleanCount >= cleanCaution)
        warnings |= ROLLER_WARNING_CLEAN;
    // The replacement switch silences both the replacement and the paper-feed warning.
    if (replaceWarningOff) return warnings;
    if (replaceCaution != 0 && afterReplaceCount >= replaceCaution) warnings |= ROLLER_WARNING_REPLACE;
    if (paperFeedRoller && paperFeedCount >= paperFeedCaution) warnings |= ROLLER_WARNING_PAPER_FEED;
    return warnings;
}

UINT CScannerCounters::CleanResetPromptId() const {
    return m_pInfo && m_pInfo->hasAfterRollerCounters ? IDS_CLEAR_CLEAN_COUNTER2 : IDS_CLEAR_CLEAN_COUNTER;
}

UINT CScannerCounters::ReplaceResetPromptId() const {
    const bool after = m_pInfo && m_pInfo->hasAfterRollerCounters;
    if (m_pInfo && kSecondReplaceCounter.Contains(m_pInfo->modelCode) && m_pInfo->secondReplaceCounter)
        return after ? IDS_CLEAR_REPLACE_DFP_COUNTER2 : IDS_CLEAR_REPLACE_DFP_COUNTER;
    return after ? IDS_CLEAR_REPLACE_COUNTER2 : IDS_CLEAR_REPLACE_COUNTER;
}

UINT CScannerCounters::PaperFeedResetPromptId() const {
    return m_pInfo && m_pInfo->hasAfterRollerCounters ? IDS_CLEAR_REPLACE_PF_COUNTER2
                                                      : IDS_CLEAR_REPLACE_PF_COUNTER;
}

BOOL CScannerCounters::HasPaperFeedCaution() const { return kThreeRollers.Contains(ModelCode()); }

CounterWriteValues CScannerCounters::SelectCounterWriteValues(DWORD system, DWORD flatbed, DWORD afterClean,
                                                              DWORD afterReplace, DWORD paperFeed) const {
    const bool paperFeedRoller = m_pInfo && kSecondReplaceCounter.Contains(m_pInfo->modelCode) &&
                                 m_pInfo->secondReplaceCounter;
    return {system, kFlatbedCounterWritten.Contains(ModelCode()) ? flatbed : 0, afterClean, afterReplace,
            paperFeedRoller ? paperFeed : 0};
}

// Counters are unsigned: they show their full range, never a negative number.
std::string CScannerCounters::FormatSystemCounter() const { return IsValid() ? Number(systemCounter) : ""; }
std::string CScannerCounters::FormatFlatbedCounter() const { return IsValid() ? Number(flatbedCounter) : ""; }
std::string CScannerCounters::FormatCleanCount() const { return IsValid() ? Number(afterCleanCount) : ""; }
std::string CScannerCounters::FormatReplaceCount() const { return IsValid() ? Number(afterReplaceCount) : ""; }
std::string CScannerCounters::FormatPaperFeedCount() const { return IsValid() ? Number(paperFeedCount) : ""; }
std::string CScannerCounters::FormatCleanCaution() const { return IsValid() ? Number(cleanCaution) : ""; }
std::string CScannerCounters::FormatReplaceCaution() const { return IsValid() ? Number(replaceCaution) : ""; }
std::string CScannerCounters::FormatPaperFeedCaution() const {
    return IsValid() ? Number(paperFeedCaution) : "";
}

std::string CScannerCounters::FormatCleanCountWithCaution(const StringLoader& load) const {
    if (!IsValid()) return "";
    return FormatNumbers(load(IDS_WARN_COUNT), {afterCleanCount, cleanCaution});
}

std::string CScannerCounters::FormatReplaceCountWithCaution(const StringLoader& load) const {
    if (!IsValid()) return "";
    return FormatNumbers(load(IDS_WARN_COUNT), {afterReplaceCount, replaceCaution});
}

std::string CScannerCounters::FormatPaperFeedCountWithCaution(const StringLoader& load) const {
    if (!IsValid()) return "";
    return FormatNumbers(load(IDS_WARN_COUNT), {paperFeedCount, paperFeedCaution});
}

std::string CScannerCounters::FormatWarningSwitch(DWORD warningOff, const StringLoader& load) const {
    if (!IsValid()) return "";
    return load(warningOff ? IDS_STRING_OFF : IDS_STRING_ON);
}
