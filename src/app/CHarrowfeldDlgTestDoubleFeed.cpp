// The main window's Double feed button of the Test group: the detector test
// on the scanner's current send levels and frequency. The dialog writes and
// releases for itself; nothing is written back here.
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "app/ScopedPollStop.h"
#include "device/model/CDoubleFeedSensor.h"
#include "dialogs/selftest/CUDlgDoubleFeedTest2.h"

void CHarrowfeldDlg::OnButtonDoubleFeedDetectorTest() {
    // 10 ms after the dialog and after a failed read alike.
    ScopedPollStop poll(*this, IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST);
    CDoubleFeedSensor sensor(&m_scanner);
    if (!sensor.ReadSettings()) {
        RefreshScannerStatus(0);
        return;
    }
    BYTE s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, frequency = 0;
    sensor.GetSettings(&s1, &s2, &s3, &s4, &s5, &frequency);
    CUDlgDoubleFeedTest2 dlg;
    // Placed by the layout the scanner keeps them in, as the dialog places
    // its own read and writes them: a dialog that cannot read them again
    // writes these back to the slots they came from. (Models 57, 59 and 60
    // are not always five-channel, nor the five-channel ones always of them.)
    if (sensor.FiveChannelLayout())
        dlg.SetParam(s4, s2, s5, s1, s3, frequency, &sensor);
    else
        dlg.SetParam(s1, s2, s3, s4, s5, frequency, &sensor);
    dlg.DoModal();
}
