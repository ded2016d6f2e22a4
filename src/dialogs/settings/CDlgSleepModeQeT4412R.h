#pragma once
// Sleep Mode of the two OEM products and of codes 21, 23 and 32: the sleep
// minutes and the power-off (or standby) time, as hours and minutes when
// the scanner keeps a long power-off time, each with its Disable box; no
// flatbed rows. A value holder: the opener reads the timers before DoModal
// and writes them after OK.
#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgSleepModeQeT4412R : public CDialog {
public:
    explicit CDlgSleepModeQeT4412R(CWnd* parent = nullptr);

    // Stores in the scanner whether its power-off time is shown as hours
    // and minutes (powerOffChoice); before the opener splits the time.
    void SetScanner(CScannerInfo* scanner);

    // ---- Set by the opener before DoModal, read after IDOK ----
    int m_bSleepDisable = 0;
    int m_bPowerOffDisable = 0;
    int m_nSleepMinutes = 15;
    int m_nPowerOffHours = 0;
    int m_nPowerOffMinutes = 30;

    // ---- Inputs ----
    CScannerInfo* m_pScanner = nullptr;
    const DebugSettings* m_pSettings = nullptr;
    int m_bFactorySwitch = 0;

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
    void EnableTimeRows();
    bool LongFlag() const;

    CSpinButtonCtrl m_spinSleep;
    CSpinButtonCtrl m_spinHours;
    CSpinButtonCtrl m_spinMinutes;

    static const MessageMap<CDlgSleepModeQeT4412R> kMessages;
};
