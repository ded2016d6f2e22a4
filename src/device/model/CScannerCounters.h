#pragma once
// The scanner's counters: pages fed, flatbed scans, and up to three roller
// counters with their caution values and warning switches; which roller
// warnings are due; the values a counter write sends.
#include <string>

#include "device/model/CScannerInfo.h"
#include "device/model/StringLoader.h"
#include "platform/WinTypes.h"

// Masks of the roller-counter reset.
constexpr BYTE ROLLER_MASK_CLEAN = 0x80;
constexpr BYTE ROLLER_MASK_REPLACE = 0x40;
constexpr BYTE ROLLER_MASK_PAPER_FEED = 0x20;

// Bits of GetRollerWarnings.
constexpr int ROLLER_WARNING_CLEAN = 0x1;
constexpr int ROLLER_WARNING_REPLACE = 0x2;
constexpr int ROLLER_WARNING_PAPER_FEED = 0x4;

// The layout of the roller page a model reads.
enum class RollerPageLayout {
    WithFlags,     // 18 bytes: two rollers and the warning switches (WrnDsp)
    None,          // codes 33, 34 without WrnDsp: nothing is read
    ThreeRollers,  // 24 bytes: codes 37-43 without WrnDsp
    TwoRollers,    // 16 bytes: every other model
};

// The values a counter write sends, after the model rules.
struct CounterWriteValues {
    DWORD systemCounter;
    DWORD flatbedCounter;
    DWORD afterCleanCount;
    DWORD afterReplaceCount;
    DWORD paperFeedCount;
};

class CScannerCounters {
public:
    CScannerCounters();

    CScannerInfo* m_pInfo = nullptr;
    DWORD systemCounter = 0;
    DWORD flatbedCounter = 0;
    DWORD afterCleanCount = 0;
    DWORD afterReplaceCount = 0;  // codes 37, 38 with the third counter: double-feed prevention roller
    DWORD cleanCaution = 0;
    DWORD replaceCaution = 0;
    DWORD paperFeedCount = 0;     // codes 37-43 only
    DWORD paperFeedCaution = 0;
    DWORD cleanWarningOff = 0;
    DWORD replaceWarningOff = 0;
    DWORD paperFeedWarningOff = 0;

    // ---- Reads, resets and writes of the scanner (command functions) ----
    BOOL Attach(CScannerInfo* info, BOOL quiet);
    // The counter page and the roller page; 1 only when both came.
    BOOL Read(BOOL quiet);
    // Each page alone, for a caller that shows what one page gave when the
    // other failed.
    BOOL ReadCounterPage(BOOL quiet);
    BOOL ReadRollerCounters(BOOL quiet);
    // The roller values are the scanner's: the last read of the roller page
    // since Bind came whole. A caller that writes them back reads the page
    // again first when not.
    BOOL RollersRead() const { return m_bRollersRead; }
    void ResetCleanRoller(BOOL confirm, int* reserved);
    void ResetReplaceRoller(BOOL confirm, int* reserved);
    void ResetPaperFeedRoller(int* reserved);
    BOOL WriteCounters(DWORD system, DWORD flatbed, DWORD afterClean, DWORD afterReplace,
                       DWORD paperFeed, int* reserved);
    BOOL WriteCautions(DWORD clean, DWORD replace, DWORD paperFeed);
    BOOL WriteCautionsWithFlags(DWORD clean, DWORD replace, DWORD cleanOff, DWORD replaceOff,
                                DWORD paperFeedOff);

    // ---- What they do with the pages and values ----
    // Binds the record to the scanner information (the first step of Attach).
    void Bind(CScannerInfo* info);
    // Attach's last step: codes 37 and 38 without a paper-feed caution have
    // no third roller counter (Attach leaves the flag when the roller page
    // was not read).
    void UpdateSecondReplaceCounter();

    // The counter page: 20 bytes (system and flatbed counter) for the models
    // with a flatbed counter, 14 (system counter only) for the others. A
    // page shorter than its layout is a failed read.
    size_t CounterPageLength() const;

    // The roller page a model reads; a page shorter than its layout is a
    // failed read that changes nothing.
    RollerPageLayout GetRollerPageLayout() const;
    size_t RollerPageLength() const;  // 0 for RollerPageLayout::None

    // The roller warnings that are due (ROLLER_WARNING_* bits).
    int GetRollerWarnings() const;

    // The string ids of the reset confirmations.
    UINT CleanResetPromptId() const;
    UINT ReplaceResetPromptId() const;
    UINT PaperFeedResetPromptId() const;

    // The caution write carries the paper-feed caution (codes 37-43).
    BOOL HasPaperFeedCaution() const;
    // The values a counter write sends: the flatbed value only for the
    // models that keep it (0 otherwise); the paper-feed value for 37 and 38
    // with the third counter, else the paper-feed count as last read, so
    // that a counter no one was shown keeps what the scanner held.
    CounterWriteValues SelectCounterWriteValues(DWORD system, DWORD flatbed, DWORD afterClean,
                                                DWORD afterReplace, DWORD paperFeed) const;

    // ---- Formatters: empty without a valid scanner ----
    std::string FormatSystemCounter() const;
    std::string FormatFlatbedCounter() const;
    std::string FormatCleanCount() const;
    std::string FormatReplaceCount() const;
    std::string FormatPaperFeedCount() const;
    std::string FormatCleanCaution() const;
    std::string FormatReplaceCaution() const;
    std::string FormatPaperFeedCaution() const;
    // String 2002 "%d (Caution %d)" with the count and its caution.
    std::string FormatCleanCountWithCaution(const StringLoader& load) const;
    std::string FormatReplaceCountWithCaution(const StringLoader& load) const;
    std::string FormatPaperFeedCountWithCaution(const StringLoader& load) const;
    // "OFF" (string 2044) for a non-zero warning-off value, else "ON" (2043).
    std::string FormatWarningSwitch(DWORD warningOff, const StringLoader& load) const;

private:
    BOOL m_bRollersRead = FALSE;
    void ResetRoller(BYTE mask, DWORD& counter, UINT promptId, BOOL confirm, int* reserved);
    bool IsValid() const;
    BYTE ModelCode() const;
};
