#pragma once
// The wireless transmitter test: sends the test parameters (channel, rate,
// band width, short guard interval, burst or continuous), switches the
// transmit test mode on and watches the status page once a second until
// STOP, Close or the scanner's end. An end that reports no error (a burst
// sent) ends only the watch: the test mode stays on until STOP or Close
// switches it off. Without the engineering keyword (or
// [Debug] Aging) only the channel can be chosen, from the short list.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgWifiTx : public CDialog {
public:
    explicit CUDlgWifiTx(CWnd* parent = nullptr);
    ~CUDlgWifiTx() override;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    BOOL m_bEngineering = FALSE;          // the engineering keyword was given
    DebugSettings m_settings{};
    int m_nChannel = 10;  // index into the channel list
    int m_nRate = 2;      // index into the rate list
    int m_nBandWidth = 0;
    int m_nShortGI = 0;
    int m_nMode = 0;  // 0 burst, 1 continuous
    int m_bRunning = 0;
    int m_bReserved = 0;
    // The last stop could not reserve the scanner: Close is offered too, and
    // a second Close leaves the scanner as it is.
    int m_bStopFailed = 0;

    // The full form: every parameter can be chosen.
    BOOL FullForm() const { return m_bEngineering || m_settings.Aging; }

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override {}
    // Close: ignored while the test runs (Close is greyed then), until a
    // STOP has failed; then it tries the stop once more and closes.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    // Switches the test mode off; false (a running dialog stays running,
    // STOP enabled, to be stopped again) when the scanner could not be
    // reserved for it.
    bool StopTest();
    void UpdateButtons();
    void FillLists();

    CFont m_font;
    CComboBox m_comboChannel;
    CComboBox m_comboRate;
    // A scanner gone ends the test where it stands, said once; Close closes.
    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgWifiTx> kMessages;
};
