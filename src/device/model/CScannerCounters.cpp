/*
 * Reads, resets and writes the scanner's counters and decides which roller warnings are due. The
 * model code and WrnDsp choose the page layouts, and a reply counts only if the whole page came.
 * Attach binds, reads both pages and then settles whether a third roller counter exists; warnings,
 * prompts and counter writes rely on that flag in the shared CScannerInfo. Resets and counter
 * writes reserve the scanner around their command, and the caller's reservation flag is updated to
 * match.
 */
#include "device/model/CScannerCounters.h"

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/NumberFormat.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

// These lengths must match what the read functions request, since PageCame compares the reply with
// them.
constexpr size_t COUNTER_PAGE_LONG_LEN = 20;
constexpr size_t COUNTER_PAGE_SHORT_LEN = 14;
constexpr size_t ROLLER_PAGE_FLAGS_LEN = 18;
constexpr size_t ROLLER_PAGE_THREE_LEN = 24;
constexpr size_t ROLLER_PAGE_TWO_LEN = 16;

// Models whose counter page carries the flatbed counter.
constexpr ModelCodeSet kFlatbedCounterRead{12, 13, 14, 16, {25, 29}, 32, 55, 56, {62, 66}};
// Models to which a counter write sends the flatbed counter.
constexpr ModelCodeSet kFlatbedCounterWritten{12, 13, 25, 28, 55, 56, {62, 66}};
// Two listed codes, whereas the doubled braces below give the inclusive range 37 to 43.
constexpr ModelCodeSet kNoRollerPage{33, 34};
constexpr ModelCodeSet kThreeRollers{{37, 43}};
// Models whose third counter is the double-feed prevention roller.
constexpr ModelCodeSet kSecondReplaceCounter{37, 38};
std::string Number(DWORD value) { return std::to_string(value); }

// The page the last read asked for came whole (the read is the command
// function's last command).
bool PageCame(size_t length) { return ReplyComplete(static_cast<DWORD>(length)); }

// The user confirms an operation that cannot be undone: only OK goes on.
bool Confirmed(UINT promptId) {
    // Cancel and closing the box both give something other than IDOK, so they stop the operation.
    return AfxMessageBox(AppIni().LoadStringEX(promptId), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

}  // namespace

CScannerCounters::CScannerCounters() = default;

bool CScannerCounters::IsValid() const { return m_pInfo && m_pInfo->valid; }

// Without a scanner the code is 0, which is in none of the sets above; such an object gets the
// short counter page and the two-roller layout.
BYTE CScannerCounters::ModelCode() const { return m_pInfo ? m_pInfo->modelCode : 0; }

// The old numbers stay in place; clearing the flag is what marks the roller values as not
// belonging to the new scanner.
void CScannerCounters::Bind(CScannerInfo* info) {
    m_pInfo = info;
    m_bRollersRead = FALSE;
}

BOOL CScannerCounters::Attach(CScannerInfo* info, BOOL quiet) {
    Bind(info);
    // The return value covers both pages, but the update below depends on the roller page alone,
    // so it also runs when only the counter page failed.
    const BOOL read = Read(quiet);
    // A roller page that was not read says nothing of the third counter.
    if (m_bRollersRead) UpdateSecondReplaceCounter();
    return read;
}

BOOL CScannerCounters::Read(BOOL quiet) {
    if (!IsValid()) return 0;
    // Both pages are read even if the first fails, so one can still supply values. Each method
    // checks its own reply before the next command replaces it.
    const BOOL countersRead = ReadCounterPage(quiet);
    const BOOL rollersRead = ReadRollerCounters(quiet);
    return countersRead && rollersRead ? 1 : 0;
}

BOOL CScannerCounters::ReadCounterPage(BOOL quiet) {
    if (!IsValid()) return 0;
    // Cleared before the read, so a failure leaves 0 rather than old counts. The roller values
    // behave differently: they survive a failed read and only m_bRollersRead drops.
    systemCounter = 0;
    flatbedCounter = 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    DWORD system = 0;
    DWORD flatbed = 0;
    int countersRead = 0;
    // The length stands for the model rule here: 20 bytes means there is a flatbed counter to
    // fetch, while with 14 the local flatbed stays 0.
    if (CounterPageLength() == COUNTER_PAGE_LONG_LEN) {
        countersRead = GetCounters(host, target, &system, &flatbed, quiet ? 1 : 0);
    } else {
        countersRead = GetSystemCounter(host, target, &system, quiet ? 1 : 0);
    }
    // A reply shorter than the page is a failed read, not counts of zero.
    if (countersRead && !PageCame(CounterPageLength())) countersRead = 0;
    if (countersRead) {
        systemCounter = system;
        flatbedCounter = flatbed;
    }
    return countersRead ? 1 : 0;
}

BOOL CScannerCounters::ReadRollerCounters(BOOL quiet) {
    // Dropped first, so every early return below leaves the roller values marked as unread.
    m_bRollersRead = FALSE;
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const int q = quiet ? 1 : 0;
    // The reads refuse a caution above the model's own limits.
    const BYTE code = ModelCode();
    ROLLER_COUNTERS rollers{};
    switch (GetRollerPageLayout()) {
    case RollerPageLayout::None:
        // With no page to fetch there is nothing that can fail, so this counts as read and the
        // roller members keep their values.
        m_bRollersRead = TRUE;
        return 1;
    case RollerPageLayout::WithFlags:
        if (!GetRollerCountersWithFlags(host, target, code, &rollers, q) || !PageCame(RollerPageLength()))
            return 0;
        cleanWarningOff = rollers.warningOff[0];
        replaceWarningOff = rollers.warningOff[1];
        paperFeedWarningOff = rollers.warningOff[2];
        // This page has no third roller. Zeroing the caution also makes UpdateSecondReplaceCounter
        // withdraw the third counter for codes 37 and 38.
        paperFeedCount = 0;
        paperFeedCaution = 0;
        break;
    case RollerPageLayout::ThreeRollers:
        if (!GetRollerCountersLong(host, target, code, &rollers, q) || !PageCame(RollerPageLength())) return 0;
        paperFeedCount = rollers.paperFeedCount;
        paperFeedCaution = rollers.paperFeedCycle;
        break;
    // Neither this layout nor the three-roller one touches the warning switches; GetRollerWarnings
    // consults them only with WrnDsp, when the page with flags is read.
    case RollerPageLayout::TwoRollers:
        if (!GetRollerCounters(host, target, code, &rollers, q) || !PageCame(RollerPageLength())) return 0;
        paperFeedCount = 0;
        paperFeedCaution = 0;
        break;
    }
    // Reached only after a complete page, so the shared values are never taken from a partial
    // reply.
    afterCleanCount = rollers.cleanCount;
    afterReplaceCount = rollers.replaceCount;
    cleanCaution = rollers.cleaningCycle;
    replaceCaution = rollers.replacementCycle;
    m_bRollersRead = TRUE;
    return 1;
}

// The roller resets: confirm, reserve unless the caller holds the scanner,
// reset, and release in every case (the caller's reservation included).
void CScannerCounters::ResetRoller(BYTE mask, DWORD& counter, UINT promptId, BOOL confirm, int* reserved) {
    if (!m_pInfo) return;
    // A refusal returns before anything is sent, and the caller keeps both its reservation and its
    // flag.
    if (confirm && !Confirmed(promptId)) return;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // A null reserved, or one pointing to 0, means the caller holds nothing and a reservation is
    // made here. With *reserved at 1 that step is skipped, yet the release below still gives the
    // scanner back, so the caller must reserve again before relying on it.
    if (!(reserved && *reserved) && !ReserveScanner(m_pInfo)) {
        if (reserved) *reserved = 0;
        return;
    }
    // The counter is a reference to the member matching the mask. It drops to 0 only when the
    // scanner accepted the reset, without a new read.
    if (ClearRollerCounter(host, target, mask)) counter = 0;
    ReleaseScanner(host, target);
    if (reserved) *reserved = 0;
}

void CScannerCounters::ResetCleanRoller(BOOL confirm, int* reserved) {
    // Mask, member and prompt must name the same roller; a mismatch would clear one counter in the
    // scanner and another here.
    ResetRoller(ROLLER_MASK_CLEAN, afterCleanCount, CleanResetPromptId(), confirm, reserved);
}

void CScannerCounters::ResetReplaceRoller(BOOL confirm, int* reserved) {
    ResetRoller(ROLLER_MASK_REPLACE, afterReplaceCount, ReplaceResetPromptId(), confirm, reserved);
}

void CScannerCounters::ResetPaperFeedRoller(int* reserved) {
    // This reset has no confirm parameter and always asks.
    ResetRoller(ROLLER_MASK_PAPER_FEED, paperFeedCount, PaperFeedResetPromptId(), TRUE, reserved);
}

BOOL CScannerCounters::WriteCounters(DWORD system, DWORD flatbed, DWORD afterClean, DWORD afterReplace,
                                     DWORD paperFeed, int* reserved) {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // The caller's reservation is given up before the question, so the scanner is not held while
    // the box waits. Even a refusal therefore costs the caller its reservation, and the flag is
    // set to 0 to say so.
    if (reserved && *reserved) ReleaseScanner(host, target);
    if (reserved) *reserved = 0;
    // A scanner the release found gone is asked nothing: the reservation
    // below says it is gone.
    if (!CmdScannerGone() && !Confirmed(IDS_CANT_RESTORE_COUNTER_WRITE)) return 0;
    // Taken afresh after the answer; from here each path releases it.
    if (!ReserveScanner(m_pInfo)) return 0;
    const CounterWriteValues v = SelectCounterWriteValues(system, flatbed, afterClean, afterReplace, paperFeed);
    const int written = SetCounters(host, target, v.systemCounter, v.flatbedCounter, v.afterCleanCount,
                                    v.afterReplaceCount, v.paperFeedCount);
    ReleaseScanner(host, target);
    // The members are not updated, so the caller must read again to show the written counts.
    return written ? 1 : 0;
}

BOOL CScannerCounters::WriteCautions(DWORD clean, DWORD replace, DWORD paperFeed) {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // For models outside codes 37 to 43 the paperFeed argument is ignored and paperFeedCaution
    // stays as it was.
    const bool three = HasPaperFeedCaution();
    const int written = three ? SetRollerCautions3(host, target, clean, replace, paperFeed)
                              : SetRollerCautions2(host, target, clean, replace);
    if (!written) return 0;
    // Stored only after the scanner accepted the write, so a failure leaves the previous cautions.
    cleanCaution = clean;
    replaceCaution = replace;
    if (three) paperFeedCaution = paperFeed;
    return 1;
}

BOOL CScannerCounters::WriteCautionsWithFlags(DWORD clean, DWORD replace, DWORD cleanOff, DWORD replaceOff,
                                              DWORD paperFeedOff) {
    if (!m_pInfo) return 0;
    // The switches travel as single bits: only 0 and 1 are stored.
    const BYTE cleanBit = cleanOff ? 1 : 0;
    const BYTE replaceBit = replaceOff ? 1 : 0;
    const BYTE paperFeedBit = paperFeedOff ? 1 : 0;
    if (!SetRollerCautionsWithFlags(m_pInfo->hostAdapterId, m_pInfo->targetId, clean, replace, cleanBit,
                                    replaceBit, paperFeedBit))
        return 0;
    // The members take the bits that were sent, not the arguments: a replaceOff of 5 is kept as 1.
    cleanCaution = clean;
    replaceCaution = replace;
    cleanWarningOff = cleanBit;
    replaceWarningOff = replaceBit;
    paperFeedWarningOff = paperFeedBit;
    return 1;
}

// Only clears the flag, never sets it. It needs a paperFeedCaution that was really read, because
// the initial 0 would withdraw a counter the scanner has.
void CScannerCounters::UpdateSecondReplaceCounter() {
    if (m_pInfo && kSecondReplaceCounter.Contains(m_pInfo->modelCode) && paperFeedCaution == 0)
        m_pInfo->secondReplaceCounter = 0;
}

size_t CScannerCounters::CounterPageLength() const {
    // Code 27 lies in the range 25 to 29 and gives 20; code 30 gives 14.
    return kFlatbedCounterRead.Contains(ModelCode()) ? COUNTER_PAGE_LONG_LEN : COUNTER_PAGE_SHORT_LEN;
}

RollerPageLayout CScannerCounters::GetRollerPageLayout() const {
    // Must come first: a scanner with code 38 and WrnDsp gets the 18-byte page, not the 24-byte
    // one.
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

int CScannerCounters::GetRollerWarnings() const {
    if (!m_pInfo) return 0;
    // Codes 39 to 43 also read a paper-feed count, but only 37 and 38 with the flag set can warn
    // about it.
    const bool paperFeedRoller =
        kSecondReplaceCounter.Contains(m_pInfo->modelCode) && m_pInfo->secondReplaceCounter;
    int warnings = 0;
    if (!m_pInfo->WrnDsp) {
        // Reaching the caution is enough: a count of 5000 with a caution of 5000 is due. No switch
        // applies in this branch, and a caution of 0 is not exempt.
        if (afterCleanCount >= cleanCaution) warnings |= ROLLER_WARNING_CLEAN;
        if (afterReplaceCount >= replaceCaution) warnings |= ROLLER_WARNING_REPLACE;
        if (paperFeedRoller && paperFeedCount >= paperFeedCaution) warnings |= ROLLER_WARNING_PAPER_FEED;
        return warnings;
    }
    // With WrnDsp a cleaning or replacement caution of 0 means no warning, and the switch can
    // silence one that is due.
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
    // For these models the replacement counter belongs to the double-feed prevention roller, so
    // the question names that roller.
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
    // With code 13 a flatbed value of 30 is sent as 30; with code 29, which reads that counter but
    // is not in the written set, 0 is sent. Code 40 with a paperFeedCount of 500 sends 500
    // whatever the argument.
    return {system, kFlatbedCounterWritten.Contains(ModelCode()) ? flatbed : 0, afterClean, afterReplace,
            paperFeedRoller ? paperFeed : paperFeedCount};
}

// Counters are unsigned: they show their full range, never a negative number.
std::string CScannerCounters::FormatSystemCounter() const { return IsValid() ? Number(systemCounter) : ""; }
// After a failed counter read a valid scanner shows 0 here, not an empty text, because
// ReadCounterPage cleared the member.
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
    // The list order must follow the string, count before caution: 1200 and 5000 give "1200
    // (Caution 5000)".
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
    // The stored value says "off", so the sense is reversed: 0 shows the ON string. The caller
    // chooses which roller's switch to pass.
    return load(warningOff ? IDS_STRING_OFF : IDS_STRING_ON);
}
