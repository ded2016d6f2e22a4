#pragma once
// Sleep Mode of the models whose power-off time is given in minutes: the
// sleep minutes, the power-off (or standby) minutes and the flatbed option
// unit's sleep and power-off minutes, with their Disable boxes. A value
// holder: the opener reads the timers before DoModal and writes them after
// OK; the dialog only asks the scanner which sleep range it keeps.
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgSleepMode : public CDialog {
public:
    explicit CDlgSleepMode(CWnd* parent = nullptr);

    // ---- Set by the opener before DoModal, read after IDOK ----
    int m_bSleepDisable = 0;
    int m_bPowerOffDisable = 0;
    int m_bFlatbedPowerOffDisable = 0;
    int m_nSleepMinutes = 15;
    int m_nPowerOffMinutes = 30;
    int m_nFlatbedSleepMinutes = 15;
    int m_nFlatbedPowerOffMinutes = 30;

    // ---- Inputs ----
    CScannerInfo* m_pScanner = nullptr;
    const DebugSettings* m_pSettings = nullptr;
    int m_bFactorySwitch = 0;
    int m_bFlatbedConnected = 0;
    int m_bFlatbedPowerOffPresent = 0;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnCheckSetsleep();
    void OnCheckPowerOff();
    void OnCheckFlatbedPowerOff();
    // A box checked while a field is out of range: that field gets its
    // default so that the dialog can close.
    void ResetWhenUnreadable(UINT box, int& minutes, int value);
    void EnableTimeRows();
    void LayoutPowerOffRows(bool powerOffSupport, bool standbySupport);
    void LayoutFlatbedRows(bool connected, bool powerOffPresent);
    int ModelCode() const;

    CSpinButtonCtrl m_spinSleep;
    CSpinButtonCtrl m_spinPowerOff;
    CSpinButtonCtrl m_spinFlatbedSleep;
    CSpinButtonCtrl m_spinFlatbedPowerOff;

    static const MessageMap<CDlgSleepMode> kMessages;
};
