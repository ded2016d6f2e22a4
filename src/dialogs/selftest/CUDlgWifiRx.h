#pragma once
// The wireless receiver test: sends the channel, antenna and band width,
// switches the receive test mode on and shows, once a second, the number
// of packets the module has received, until STOP, Close or the scanner's
// end.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgWifiRx : public CDialog {
public:
    explicit CUDlgWifiRx(CWnd* parent = nullptr);
    ~CUDlgWifiRx() override;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    DebugSettings m_settings{};
    int m_nAntenna = 0;   // 0 "-a", 1 "-b", 2 "-ab"
    int m_nChannel = 6;   // index into the channel list
    int m_nBandWidth = 0;
    DWORD m_nPackets = 0;
    int m_bRunning = 0;
    int m_bReserved = 0;
    // The last stop could not reserve the scanner: Close is offered too, and
    // a second Close leaves the scanner as it is.
    int m_bStopFailed = 0;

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
    // reserved for it. A scanner gone takes no stop: true, said once.
    bool StopTest();
    void UpdateButtons();
    void FillChannels();
    void ShowPackets();

    CFont m_font;
    CComboBox m_comboChannel;
    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgWifiRx> kMessages;
};
