#pragma once
// The CIS LED lamp test of the newer model families: each START lights the
// next lamp selector in the chosen colour; STOP and Close switch the lamps
// off and release the scanner. On a scanner gone the lamps are left as they
// are, said once in a box, and Close closes.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgStartStopNew : public CDialog {
public:
    explicit CUDlgStartStopNew(CWnd* parent = nullptr);
    ~CUDlgStartStopNew() override;

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kIdleMs = 1000;

    int m_nColor = 0;  // 0 RGB, 1 R, 2 G, 3 B
    CScannerInfo* m_pScanner = nullptr;
    int m_bRunning = 0;
    UINT_PTR m_nTimerId = 0;
    BYTE m_nKind = 0xF8;
    int m_nLampStep = 0;
    int m_bReserved = 0;

    CFont m_font;
    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    // The lamps off: {0x87, 0} on the families of codes 62-66, else {0x83, 0}.
    int SendLampsOff();
    // The lamps off, reserved (again after a refusal, StopTestRun). Refused
    // twice, the dialog stays running with STOP enabled and says so; false.
    // A scanner gone takes no lamps-off: true, said once.
    bool LampsOffAtScanner();
    // After a failed command: true when the scanner is gone (said once);
    // the run then ends where it stands and nothing more starts.
    bool ScannerGone();
    // Back to idle after a failed status read or a refused command.
    void EndRun();
    void EnableColors(bool enable);
    void Release();
    bool Family62() const;

    ScannerGoneWatch m_gone;

    static const MessageMap<CUDlgStartStopNew> kMessages;
};
