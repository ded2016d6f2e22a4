// The main window's "Counter setting..." button: the counter dialog on the
// window's own counters, so that what it writes and re-reads is what the
// counter panel shows afterwards.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "dialogs/settings/CUDlgCounterSetting.h"

void CHarrowfeldDlg::OnButtonCounterSetting() {
    ScopedPollStop poll(*this, IDC_BUTTON_COUNTER_SETTING);
    CUDlgCounterSetting dlg;
    dlg.SetParam(&m_counter, m_strInspection, &m_scanner);
    dlg.DoModal();
    ClearStatusDisplay();
}
