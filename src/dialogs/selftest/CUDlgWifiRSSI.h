#pragma once
// The wireless signal-strength search: switches the search test mode on as
// soon as the dialog opens (and again at SEARCH), watches the status page
// once a second and, when the scanner has finished, shows the channel and
// the strongest signal the module found. A wait box covers the dialog
// while a search runs unless the opener suppresses it.
#include <memory>

#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "platform/ui/WaitCursor.h"
#include "resources/CResIni.h"

class CUDlgLoadWrite;

class CUDlgWifiRSSI : public CDialog {
public:
    explicit CUDlgWifiRSSI(CWnd* parent = nullptr);
    ~CUDlgWifiRSSI() override;

    // Two minutes of polls: a search that reports busy for longer has hung.
    static constexpr int kPollsToFinish = 120;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    BOOL m_bSuppressWaitBox = FALSE;      // set by the opener
    BYTE m_nChannel = 0;                  // of the last result, signed
    BYTE m_nSignal = 0;
    int m_bRunning = 0;
    int m_bReserved = 0;
    // The last mode-off was not taken (sent twice): the dialog has said the
    // module may still search, and Close sends it again; a Close after that
    // leaves the dialog whatever the scanner answers.
    int m_bStopFailed = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override {}
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    // Ends the search: the wait box goes (unless closing), the test mode
    // is switched off. False when the scanner could not be reserved for it.
    // A scanner gone takes no mode-off: true, said once.
    bool StopTest(bool closing);
    void UpdateButtons();
    void ShowResult();
    void RemoveWaitBox();

    CFont m_font;
    int m_nPolls = 0;
    // Close has ended the dialog: the SEARCH it posted to itself at opening,
    // still queued, starts nothing.
    bool m_bClosed = false;
    std::unique_ptr<CUDlgLoadWrite> m_waitBox;
    std::unique_ptr<CWaitCursor> m_waitCursor;
    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgWifiRSSI> kMessages;
};
