#pragma once
// Sleep Mode of the models whose power-off time may run to 72 hours: the
// sleep minutes, the power-off hours and minutes, and the flatbed option
// unit's sleep and power-off minutes, each time with its Disable box. A
// value holder: the opener reads the timers before DoModal and writes them
// after OK; the dialog only asks the scanner which sleep range it keeps.
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgSleepMode72 : public CDialog {
public:
    explicit CDlgSleepMode72(CWnd* parent = nullptr);

    // Stores in the scanner whether its power-off time is shown as hours
    // and minutes (powerOffChoice); before the opener splits the time.
    void SetScanner(CScannerInfo* scanner);

    // ---- Set by the opener before DoModal, read after IDOK ----
    int m_bSleepDisable = 0;
    int m_bPowerOffDisable = 0;
    int m_bFlatbedPowerOffDisable = 0;
    int m_nSleepMinutes = 15;
    int m_nPowerOffHours = 0;
    int m_nPowerOffMinutes = 30;
    int m_nFlatbedSleepMinutes = 15;
    int m_nFlatbedPowerOffMinutes = 30;

    // ---- Inputs ----
    CScannerInfo* m_pScanner = nullptr;
    const DebugSettings* m_pSettings = nullptr;
    int m_bFactorySwitch = 0;            // the engineering keyword was given
    int m_bFlatbedConnected = 0;
    int m_bFlatbedPowerOffPresent = 0;   // the unit keeps a power-off time

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnCheckSetsleep();
    void OnCheckPowerOff();
    void OnCheckFlatbedPowerOff();
    void EnableTimeRows();
    void LayoutFlatbedRows(bool connected, bool powerOffPresent);
    bool LongFlag() const;
    int ModelCode() const;

    CSpinButtonCtrl m_spinSleep;
    CSpinButtonCtrl m_spinHours;
    CSpinButtonCtrl m_spinMinutes;
    CSpinButtonCtrl m_spinFlatbedSleep;
    CSpinButtonCtrl m_spinFlatbedPowerOff;

    static const MessageMap<CDlgSleepMode72> kMessages;
};
