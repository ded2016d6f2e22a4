// The main window's counter actions: the three "Clear Counter" buttons of
// the roller counters and "&Update Counters". A clear asks first (the
// counter object does), and a counter that went from a count to 0 leaves a
// line in the error log; the counter panel shows what the window's counter
// record holds, which follows the scanner only after a clear it took.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"

namespace {

// One roller counter of the panel: how it is cleared, where its text goes,
// and which reset line the error log gets.
struct RollerCounter {
    UINT button;
    UINT field;
    DWORD CScannerCounters::*count;
    std::string (CScannerCounters::*format)(const StringLoader&) const;
    void (*clear)(CScannerCounters& counters, int* reserved);
    int logReplaceFlag;  // 0: the clean-roller text, 1: the replace-roller text
};

const RollerCounter kClean = {
    IDC_BUTTON_CLR_CLEAN, IDC_WARN_CLEANING, &CScannerCounters::afterCleanCount,
    &CScannerCounters::FormatCleanCountWithCaution,
    [](CScannerCounters& c, int* reserved) { c.ResetCleanRoller(TRUE, reserved); }, 0};
const RollerCounter kReplace = {
    IDC_BUTTON_CLR_REP, IDC_WARN_REPLACE, &CScannerCounters::afterReplaceCount,
    &CScannerCounters::FormatReplaceCountWithCaution,
    [](CScannerCounters& c, int* reserved) { c.ResetReplaceRoller(TRUE, reserved); }, 1};
// The paper-feed roller's reset logs the replace-roller event.
const RollerCounter kPaperFeed = {
    IDC_BUTTON_CLR_REP2, IDC_WARN_REPLACE2, &CScannerCounters::paperFeedCount,
    &CScannerCounters::FormatPaperFeedCountWithCaution,
    [](CScannerCounters& c, int* reserved) { c.ResetPaperFeedRoller(reserved); }, 1};

StringLoader WindowStrings() {
    return [](UINT id) { return AppIni().LoadStringEX(id); };
}

void ClearRollerCounter(CHarrowfeldDlg& window, const RollerCounter& roller) {
    ScopedPollStop poll(window, roller.button);
    CScannerCounters& counters = window.m_counter;
    const DWORD before = counters.*roller.count;
    // A declined confirmation sends nothing; a refused clear has been
    // reported and leaves the count as the scanner still holds it.
    roller.clear(counters, &window.m_bReserved);
    window.SetDlgItemText(static_cast<int>(roller.field), (counters.*roller.format)(WindowStrings()));
    if (before != 0 && counters.*roller.count == 0) window.WriteCounterResetLog(roller.logReplaceFlag);
    window.RefreshScannerStatus(0);
}

}  // namespace

void CHarrowfeldDlg::OnButtonClrClean() { ClearRollerCounter(*this, kClean); }

void CHarrowfeldDlg::OnButtonClrRep() { ClearRollerCounter(*this, kReplace); }

void CHarrowfeldDlg::OnButtonClrRep2() { ClearRollerCounter(*this, kPaperFeed); }

void CHarrowfeldDlg::OnButtonRedisp() {
    ScopedPollStop poll(*this, IDC_BUTTON_REDISP);
    RefreshCounterPanel();
    RefreshScannerStatus(0);
}

BOOL CHarrowfeldDlg::RefreshCounterPanel() {
    if (!m_counter.Read(FALSE)) return 0;
    const StringLoader load = WindowStrings();
    SetDlgItemText(static_cast<int>(IDC_SYS_COUNT), m_counter.FormatSystemCounter());
    SetDlgItemText(static_cast<int>(IDC_FB_COUNT), m_counter.FormatFlatbedCounter());
    SetDlgItemText(static_cast<int>(IDC_WARN_CLEANING), m_counter.FormatCleanCountWithCaution(load));
    SetDlgItemText(static_cast<int>(IDC_WARN_REPLACE), m_counter.FormatReplaceCountWithCaution(load));
    if (m_scanner.modelCode == 37 || m_scanner.modelCode == 38)
        SetDlgItemText(static_cast<int>(IDC_WARN_REPLACE2), m_counter.FormatPaperFeedCountWithCaution(load));
    return 1;
}
