// The main window's openers of the scanner's self-tests: the Memory button
// runs the memory test on every model; the roller pressure button opens, by
// model, the ionizer test, the built-in clock test or the roller pressure
// level. Each stops the poll around its dialog, which takes what it needs
// of the scanner itself.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/CUDlgBuiltInClockTest.h"
#include "dialogs/selftest/CUDlgFeedRollerPressureLevel.h"
#include "dialogs/selftest/CUDlgIonizerTest.h"
#include "dialogs/selftest/CUDlgMemTest.h"

namespace {

constexpr ModelCodeSet kIonizerModels{22, 23, 45, 46};

template <class Dlg>
void RunWithScanner(CHarrowfeldDlg& window) {
    Dlg dlg;
    dlg.m_pScanner = &window.m_scanner;
    dlg.DoModal();
}

}  // namespace

void CHarrowfeldDlg::OnButtonMemoryTest() {
    ScopedPollStop poll(*this, IDC_BUTTON_MEMORY_TEST);
    RunWithScanner<CUDlgMemTest>(*this);
}

void CHarrowfeldDlg::OnButtonFeedRolerPressureLevel() {
    ScopedPollStop poll(*this, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL);
    const CScannerInfo& s = m_scanner;
    if (kIonizerModels.Contains(s.modelCode))
        RunWithScanner<CUDlgIonizerTest>(*this);
    else if (s.IsModelCode74() || s.IsModelCode67to70() || s.IsModelCode75to78() || s.modelCode == 84)
        RunWithScanner<CUDlgBuiltInClockTest>(*this);
    else
        RunWithScanner<CUDlgFeedRollerPressureLevel>(*this);
}
