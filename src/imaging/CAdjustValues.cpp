#include "imaging/CAdjustValues.h"

#include "device/commands/CommandConventions.h"
#include "device/model/DoubleFeedFrequency.h"

CAdjustValues::CAdjustValues(CScannerInfo* info) : ADJUST_VALUE_SET{}, m_pInfo(info) {}

BOOL CAdjustValues::Read() {
    if (!m_pInfo) return 0;
    // Decode into a copy: whatever a failed or short reply left behind never
    // reaches the record.
    ADJUST_VALUE_SET read = *this;
    if (!GetAdjustValues(m_pInfo->hostAdapterId, m_pInfo->targetId, m_pInfo->modelCode,
                         m_pInfo->model13Option, &read,
                         static_cast<BYTE>(m_pInfo->doubleFeedFrequencyFlag)))
        return 0;
    // The page goes back whole: a frequency code of the other detector's
    // list is a garbled reply, never a setting to write back.
    if (double_feed::kFrequencyModels.Contains(m_pInfo->modelCode) &&
        !double_feed::IsOwnCode(*m_pInfo, read.options[DfFrequency]))
        return RefuseShortReply(FailureStyle::Reported);
    static_cast<ADJUST_VALUE_SET&>(*this) = read;
    return 1;
}

BOOL CAdjustValues::Write() {
    if (!m_pInfo) return 0;
    return SetAdjustValues(m_pInfo->hostAdapterId, m_pInfo->targetId, m_pInfo->modelCode,
                           m_pInfo->model13Option, this,
                           static_cast<BYTE>(m_pInfo->doubleFeedFrequencyFlag))
               ? 1
               : 0;
}

int CAdjustValues::ValueOfMode(int mode) {
    switch (mode) {
        case 1: return FrontH;
        case 2: return FrontV;
        case 3: return BackH;
        case 4: return BackV;
        case 5: return PaperLength;
        case 8: return FlatbedH;
        case 9: return FlatbedV;
        case 10: return FlatbedLength;
        case 12: return FrontWidth;
        case 13: return BackWidth;
        case 15: return PaperEnd;
        default: return -1;
    }
}
